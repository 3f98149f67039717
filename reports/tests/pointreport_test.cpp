// The point-customer analyses: bins from real history rows, the lines as
// printed, the text file byte for byte and the PDF read back.
#include "reports/pointreport.h"
#include "reports/tests/reportfixture.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"
#include "data/classification.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"
#include "printing/previewsource.h"

#include <QApplication>
#include <QDialog>

using namespace reporttest;
using reports::PointReportKind;

namespace {

QString sp(int n) { return QString(n, ' '); }

// Three selected customers (aged 44, 78 and unknown on 2024/03/15) and one
// that is not selected.
struct PointFixture : ::testing::Test {
    ReportInstallation inst;
    void SetUp() override
    {
        CustomerRecord a = customer("0000001", "顧客一"), b = customer("0000002", "顧客二"),
                       c = customer("0000003", "顧客三"), d = customer("0000004", "顧客四");
        b.M1KhBart = "19460101";
        c.M1KhBart = "";
        c.M1KhSraB = "";
        for (const CustomerRecord &r : {a, b, c, d})
            addCustomer(inst.db(), r);
        const History rows[] = {
            {"0000001", "20100115", "093000", "6", "09", "1", "", 1000},
            {"0000001", "20110120", "101500", "5", "10", "1", "", 2000},
            {"0000001", "20240310", "120000", "1", "12", "3", "", -500},  // cancelled purchase
            {"0000001", "20240311", "120000", "2", "12", "0", "1", -300}, // return
            {"0000001", "20240312", "120000", "3", "12", "2", "", 5000},  // point use: no purchase
            {"0000001", "20240313", "120000", "4", "12", "0", "", 700},   // neither
            {"0000002", "20280101", "230000", "7", "23", "1", "", 3000},  // later than 2027/05/17
            {"0000002", "2024ab01", "240000", "", "24", "1", "", 400},    // no month, no weekday
            {"0000003", "20240305", "000000", "3", "", "1", "", 100},
            {"0000004", "20240101", "120000", "2", "12", "1", "", 99999}, // not selected
        };
        for (const History &h : rows)
            addHistory(inst.db(), h);
        writeMembers(inst.work + "TAVP020.KEY", {"0000001", "0000002", "0000003"});
    }
    reports::PointAggregate aggregate(PointReportKind kind, const QString &from = {}, const QString &to = {})
    {
        selection::SP_LoadMemberListTable(inst.db(), inst.work + "TAVP020.KEY", "WorkT_1");
        selection::SP_JoinMemberListWithCustomers(inst.db(), "WorkT_1", "WorkT_2");
        reports::PointReportOptions o;
        o.from = from;
        o.to = to;
        o.today = QDate(2024, 3, 15);
        return reports::aggregatePointHistory(inst.db(), kind, "WorkT_2", o);
    }
};

struct BinCase {
    int bin;
    qint32 visits;
    qint64 total;
};

void expectBins(const reports::PointAggregate &a, int count, std::initializer_list<BinCase> filled, const char *what)
{
    ASSERT_EQ(a.bins.size(), count) << what;
    QList<reports::PointBin> expected(count);
    for (const BinCase &c : filled) {
        expected[c.bin - 1].visits = c.visits;
        expected[c.bin - 1].total = c.total;
    }
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(a.bins[i].visits, expected[i].visits) << what << " bin " << i + 1;
        EXPECT_EQ(a.bins[i].total, expected[i].total) << what << " bin " << i + 1;
    }
}

// What a report prints of the bins on pages of the given length.
QList<Call> printCalls(PointReportKind kind, const reports::PointAggregate &a, qint16 linesPerPage,
                       bool skipZeroDays = false, const QStringList &conditions = {})
{
    reports::ReportPrintState st;
    st.linesPerPage = linesPerPage;
    st.conditionLines = conditions;
    Recorder rec;
    reports::PointReport report(kind, st, rec.writer());
    report.printAggregate(a, skipZeroDays);
    return rec.calls;
}

QStringList printLines(PointReportKind kind, const reports::PointAggregate &a, qint16 linesPerPage)
{
    Recorder rec;
    rec.calls = printCalls(kind, a, linesPerPage);
    return rec.printed();
}

} // namespace

TEST_F(PointFixture, EveryRowLandsInItsBinOrNowhere)
{
    expectBins(aggregate(PointReportKind::Month), 12, {{1, 3, 6000}, {3, 1, -700}}, "month");
    expectBins(aggregate(PointReportKind::Weekday), 7, {{1, 0, -500}, {2, 0, -300}, {3, 1, 100}, {5, 1, 2000}, {6, 1, 1000}, {7, 1, 3000}},
               "weekday");
    // before ten, 24 and an empty hour all count as "10時前"
    const reports::PointAggregate hours = aggregate(PointReportKind::Hour);
    expectBins(hours, 15, {{1, 3, 1500}, {2, 1, 2000}, {4, 0, -800}, {15, 1, 3000}}, "hour");
    EXPECT_EQ(hours.bins[14].runningVisits, 5);
    EXPECT_EQ(hours.bins[14].runningTotal, 5700);
    EXPECT_EQ(hours.bins[3].runningTotal, 2700);
    // 44 years, 78 years (the band of 71 to 80) and no dates at all
    expectBins(aggregate(PointReportKind::Age), 15, {{8, 2, 2200}, {14, 2, 3400}, {1, 1, 100}}, "age");
}

TEST_F(PointFixture, TheDayReportCoversTheWholePeriod)
{
    // The screen's default period runs past 2027/05/17; the purchase of 2028 still counts.
    const reports::PointAggregate a = aggregate(PointReportKind::Day, "20000101", "20300101");
    ASSERT_EQ(a.days.size(), QDate(2000, 1, 1).daysTo(QDate(2030, 1, 1)) + 1);
    EXPECT_EQ(a.days.last(), "20300101");
    const int at = int(a.days.indexOf("20280101"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(a.bins[at].total, 3000);

    const reports::PointAggregate march = aggregate(PointReportKind::Day, "20240301", "20240331");
    expectBins(march, 31, {{5, 1, 100}, {10, 0, -500}, {11, 0, -300}}, "march");
    EXPECT_EQ(march.days.first(), "20240301");

    struct { QString from, to, first; int days; } periods[] = {
        {"20240315", "20240301", "20240315", 1}, // to before from: the from date alone
        {"", "20000103", "20000101", 3},         // no from date
        {"20240228", "20240301", "20240228", 3}, // leap day
    };
    for (const auto &p : periods) {
        const QStringList t = reports::dayTable(p.from, p.to);
        EXPECT_EQ(t.size(), p.days) << p.from.toStdString();
        EXPECT_EQ(t.first(), p.first);
    }
}

TEST(PointReport, AgeBandsAveragesAndBars)
{
    struct { int age, band; } ages[] = {{0, 1}, {1, 2}, {10, 2}, {11, 3}, {30, 5}, {31, 6}, {70, 13},
                                        {71, 14}, {75, 14}, {76, 14}, {80, 14}, {81, 15}, {99, 15}};
    for (const auto &a : ages)
        EXPECT_EQ(reports::ageBand(a.age), a.band) << a.age;
    struct { qint64 total; qint32 visits; Currency average; } averages[] = {
        {1000, 3, 3333333}, {5, 2, 25000}, {-5, 2, -25000}, {700, 0, 0}, {0, 0, 0}};
    for (const auto &a : averages)
        EXPECT_EQ(reports::averagePerVisit(a.total, a.visits), a.average) << a.total;
    EXPECT_EQ(reports::barScale(0, 88), 999999 * kCurrencyScale);
    EXPECT_EQ(reports::barScale(-40, 88), 999999 * kCurrencyScale);
    const Currency s = reports::barScale(6000, 88);
    EXPECT_EQ(reports::barLength(6000, s), 88);
    EXPECT_EQ(reports::barLength(3000, s), 44);
    EXPECT_EQ(reports::barLength(-700, s), 0);
    EXPECT_EQ(reports::barLength(5, reports::barScale(0, 88)), 0);
}

TEST(PointReport, LinesOfEveryReport)
{
    reports::PointAggregate a;
    a.bins.resize(12);
    a.bins[0] = {3, 1000, 0, 0};
    a.bins[1] = {2, 5, 0, 0};
    a.bins[2] = {2, -5, 0, 0};
    a.bins[9] = {0, 0, 0, 0};
    const QStringList out = printLines(PointReportKind::Month, a, 40);
    ASSERT_EQ(out.size(), 6 + 12 + 2);
    EXPECT_EQ(out[6], QStringLiteral("１月") + sp(1) + sp(8) + "3" + sp(1) + sp(8) + "1,000" + sp(1) + sp(7) + "333 " +
                          QString(88, '|') + " ");
    EXPECT_EQ(out[7], QStringLiteral("２月") + sp(9) + "2" + sp(13) + "5" + sp(10) + "3 " + " ");
    EXPECT_EQ(out[8], QStringLiteral("３月") + sp(9) + "2" + sp(12) + "-5" + sp(9) + "-3 " + " ");
    EXPECT_EQ(out[15], QStringLiteral("10月") + sp(9) + "0" + sp(13) + "0" + sp(10) + "0 " + " ");
    EXPECT_EQ(out[18], QString(65, QChar(0x2500)));
    EXPECT_EQ(out[19], QStringLiteral("合計") + sp(9) + "7" + sp(1) + sp(8) + "1,000" + " ");

    // Weekday, hour band and age band lines keep their columns.
    struct Case {
        PointReportKind kind;
        int bins;
        QString firstLine, total;
    };
    const Case cases[] = {
        {PointReportKind::Weekday, 7, QStringLiteral(" 日 ") + sp(9) + "3" + sp(9) + "1,000" + sp(8) + "333 " + QString(88, '|') + " ",
         QStringLiteral("合計") + sp(9) + "3" + sp(9) + "1,000 "},
        {PointReportKind::Age, 15, QStringLiteral(" 　不　明　 ") + sp(9) + "3" + sp(9) + "1,000" + sp(8) + "333 " + QString(82, '|') + " ",
         QStringLiteral("　　　合 計 ") + sp(9) + "3" + sp(9) + "1,000 "},
        {PointReportKind::Hour, 15,
         QStringLiteral(" 10時前 ") + sp(9) + "3" + sp(9) + "3" + sp(9) + "1,000" + sp(8) + "333" + sp(9) + "1,000 " +
             sp(22) + " " + sp(22) + " " + QString(22, '|') + " " + QString(22, '|') + " ",
         QStringLiteral("  合 計 ") + sp(9) + "3" + sp(11) + sp(8) + "1,000 "},
    };
    for (const Case &c : cases) {
        reports::PointAggregate b;
        b.bins.resize(c.bins);
        b.bins[0] = {3, 1000, 3, 1000};
        const QStringList lines = printLines(c.kind, b, 60);
        ASSERT_EQ(lines.size(), 6 + c.bins + 2);
        EXPECT_EQ(lines[6], c.firstLine);
        EXPECT_EQ(lines.last(), c.total);
        EXPECT_EQ(lines[5].size(), c.kind == PointReportKind::Hour ? 80 : 65);
    }
}

TEST(PointReport, HourBarsScaleByVisitsAndStopAt22)
{
    reports::PointAggregate a;
    a.bins.resize(15);
    a.bins[0] = {30, 100, 30, 100};
    a.bins[1] = {22, 50, 52, 150};
    a.bins[2] = {11, 0, 63, 150};
    const QStringList lines = printLines(PointReportKind::Hour, a, 60);
    // the label holds two full-width characters, so cell 69 is character 67
    auto barOf = [&](int bin, int k) { return lines[5 + bin].mid(66 + 23 * k, 22).toStdString(); };
    EXPECT_EQ(barOf(1, 0), std::string(22, '|'));      // 30 visits over a scale of 1
    EXPECT_EQ(barOf(2, 0), std::string(22, '|'));
    EXPECT_EQ(barOf(3, 0), std::string(11, '|') + std::string(11, ' '));
    EXPECT_EQ(barOf(1, 2), std::string(22, '|'));      // the largest purchase total
    EXPECT_EQ(barOf(2, 2), std::string(11, '|') + std::string(11, ' '));
    EXPECT_EQ(barOf(3, 3), std::string(22, '|'));      // running totals
    EXPECT_EQ(SP_ByteLength(lines[5 + 1]), 160);
    a.bins[0] = {11, 100, 11, 100}; // largest visit count 11: no visit bars at all
    a.bins[1] = a.bins[2] = {};
    EXPECT_EQ(printLines(PointReportKind::Hour, a, 60)[6].mid(66, 22), sp(22));
}

TEST(PointReport, DayLinesSkipZeroDaysAndTurnPages)
{
    reports::PointAggregate a;
    a.days = reports::dayTable("20240301", "20240331");
    a.bins.resize(31);
    for (int i = 0; i < 31; i += 2)
        a.bins[i] = {1, 100 * (i + 1), 0, 0};
    a.bins[1] = {2, 0, 0, 0}; // visits cancelled out: still a day without purchases
    for (bool skip : {false, true}) {
        const QList<Call> calls = printCalls(PointReportKind::Day, a, 20, skip, {"条件"});
        QStringList rows;
        for (const Call &c : calls)
            if (c.text.contains(":2024/03/"))
                rows << c.text;
        ASSERT_EQ(rows.size(), skip ? 16 : 31);
        EXPECT_EQ(rows[0], QStringLiteral("   1:2024/03/01 金 ") + sp(8) + "1" + sp(11) + "100" + sp(8) + "100 " +
                               QString(3, '|') + " ");
        EXPECT_TRUE(rows[1].startsWith(skip ? QStringLiteral("   2:2024/03/03 日") : QStringLiteral("   2:2024/03/02 土")));
        EXPECT_TRUE(rows.last().startsWith(QString("%1:2024/03/31 日").arg(rows.size(), 4)));
        // page 1: 8 heading lines; a row goes on while line + 3 fits in 20
        const int kai = int(std::count_if(calls.begin(), calls.end(), [](const Call &c) { return c.fcd == "KAI"; }));
        EXPECT_EQ(kai, skip ? 1 : 2);
        for (const Call &c : calls)
            EXPECT_LE(c.line, 20);
        EXPECT_EQ(calls.last().text, sp(8) + QStringLiteral("合計") + sp(7) + sp(8) + "18" + sp(8) + "25,600 ");
    }
}

TEST_F(PointFixture, TheMonthReportAsATextFile)
{
    writeQuarterConditions(inst.work + "TAVP020.KQX");
    reports::ReportJobFields f;
    f.device = "FIL";
    f.emptyDays = "1";
    inst.run(f, inst.work + "month.txt", [] { reports::SP_StartPointReport(PointReportKind::Month); });

    const ClassificationTable table = SP_ReadClassificationFile();
    const QStringList described = selection::SP_ConditionSummaryLines(
        selection::SP_DescribeConditions(selection::SP_ReadConditionFile(inst.work + "TAVP020.KQX", "P1"), table), table);
    ASSERT_FALSE(described.isEmpty());
    QStringList lines;
    lines << QStringLiteral(" (TAVP120P) ポイント顧客月別購買額") + sp(64) + QStringLiteral("2024年03月15日 10:20:30    1頁") << "";
    lines << QStringLiteral("     抽出条件");
    for (const QString &d : described)
        lines << "     " + d;
    lines << "" << QStringLiteral(" 月   利用回数        購買額     平均額                購買比率 ") << QString(65, QChar(0x3000));
    const QString zero = sp(8) + "0" + sp(13) + "0" + sp(10) + "0  ";
    lines << QStringLiteral("１月") + sp(9) + "3" + sp(9) + "6,000" + sp(6) + "2,000 " + QString(88, '|') + " ";
    lines << QStringLiteral("２月 ") + zero;
    lines << QStringLiteral("３月") + sp(9) + "1" + sp(10) + "-700" + sp(7) + "-700  ";
    for (int m = 4; m <= 12; ++m)
        lines << (m < 10 ? textutil::toFullWidth(QString::number(m)) : QString::number(m)) + QStringLiteral("月 ") + zero;
    lines << QString(65, QChar(0x3000)) << QStringLiteral("合計") + sp(9) + "4" + sp(9) + "5,300 ";
    // the closing page end feeds the last page
    const QByteArray expected = codec::toSjis(lines.join("\r\n") + "\r\n\f\r\n");
    const QByteArray got = tavtest::readAll(inst.work + "month.txt");
    EXPECT_EQ(got, expected) << codec::fromSjis(got).toStdString();
}

TEST_F(PointFixture, TheAgeReportOnPaper)
{
    reports::ReportJobFields f;
    f.device = "LPT";
    inst.run(f, inst.work + "age.pdf", [] { reports::SP_StartPointReport(PointReportKind::Age); });
    const QString text = pdfText(inst.work + "age.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("(TAVP160P) ポイント顧客年代別購買額"))) << text.toStdString();
    // the reader turns the full-width tilde into a wave dash
    const QStringList lines = text.split('\n');
    const auto band = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.contains(QStringLiteral("７１")); });
    ASSERT_NE(band, lines.end()) << text.toStdString();
    EXPECT_TRUE(band->contains(QStringLiteral("８０")) && band->contains("3,400")) << band->toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("８１以上"))) << text.toStdString();
    EXPECT_FALSE(text.contains("nan"));
}

// The wait window shows while the report is prepared and is gone before the
// preview shows the first page, so it covers no report line.
TEST_F(PointFixture, ThePreviewPageIsNotCoveredByTheWaitWindow)
{
    QStringList pages;
    bool waiting = false, prepared = false;
    printing::setPreviewRunner([&](QDialog &) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            waiting = waiting || (w->objectName() == "OMATI_LONG" && w->isVisible());
            prepared = prepared || w->objectName() == "OMATI_LONG";
        }
        pages << printing::engine().preview().pageLabel;
        printing::engine().previewNextPage(0);
    });
    reports::ReportJobFields f;
    f.device = "SCR";
    inst.run(f, QString(), [] { reports::SP_StartPointReport(PointReportKind::Weekday); });
    printing::setPreviewRunner({});
    EXPECT_EQ(pages, QStringList{QStringLiteral("1頁")});
    EXPECT_TRUE(prepared); // it was there, hidden
    EXPECT_FALSE(waiting);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "OMATI_LONG");
}
