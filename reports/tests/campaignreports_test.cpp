/*
 * Runs the campaign reports, the analysis settings and the analysis screen against a test
 * installation and compares their exact output. Helpers insert campaigns, recipients, customers
 * and visits; a Body then couples a print state, a recording writer and a report with a fixed
 * clock, and the job fields set on it choose the range and options. Most report tests read the
 * recorded lines by index, so a change in the number of heading lines shifts many expectations.
 * One test goes through the whole program run to a PDF.
 */
#include "reports/campaignanalysis.h"
#include "reports/campaignprograms.h"
#include "reports/campaignreports.h"

#include "common/codec.h"
#include "common/formkit.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/recordfile.h"
#include "data/analysissource.h"
#include "data/tests/fixture.h"
#include "reports/tests/reportfixture.h"
#include "printing/p3keis.h"
#include "printing/printformat.h"
#include "printing/reportjob.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <ostream>

// Failures show the text itself.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using reports::CampaignReport;
using reports::ReportPrintState;

// What a body handed to the report writer, without the page feeds.
struct Recorder : reporttest::Recorder {
    // Counts calls of the report's plainRuledLines callback, which Body connects.
    int plainSwitches = 0;
    // Indexes here match those of calls only up to the first entry that is not "PRN", such as a
    // page feed.
    QStringList printed() const
    {
        QStringList out;
        for (const reporttest::Call &c : calls)
            if (c.fcd == "PRN")
                out << c.text;
        return out;
    }
    int feeds() const
    {
        return int(std::count_if(calls.begin(), calls.end(), [](const reporttest::Call &c) { return c.fcd == "KAI"; }));
    }
};

// The report refers to the print state and to the recorder's writer, so both are declared before
// it and are built first. The callback captures this, so a Body must stay where it was created.
// The fixed clock makes the title line comparable as text.
struct Body {
    ReportPrintState st;
    Recorder rec;
    CampaignReport r{st, rec.writer()};
    explicit Body(int linesPerPage = 60)
    {
        st.linesPerPage = qint16(linesPerPage);
        r.clock = [] { return QDateTime(QDate(2026, 12, 19), QTime(9, 5, 7)); };
        r.plainRuledLines = [this] { ++rec.plainSwitches; };
    }
    // Fields 5 and 6 carry the first and last number of the range; for the shop sheet they carry
    // shop codes.
    void range(const QString &first, const QString &last)
    {
        st.job.setField(5, first);
        st.job.setField(6, last);
    }
};

// The defaults describe a campaign that was never printed: blank last date and time and a count of
// 0.
void addDm(Database &db, const QString &number, const QString &planned, qint32 plannedCount, const QString &memo,
           const QString &lastDate = {}, qint32 lastCount = 0, const QString &lastTime = {})
{
    DmMasterRecord d;
    d.M4DmmBan = number;
    d.M4KihYot = planned;
    d.M4TyuYts = plannedCount;
    d.M4KihMem = memo;
    d.M4TyuOvf = "1";
    d.M4PrnYMD = lastDate;
    d.M4PrnHMS = lastTime;
    d.M4PrnKaz = lastCount;
    Statement st = db.prepare(tables::insertSql(tables::dmMasterTable()));
    SP_PutDmMasterRecord(st, d);
    st.exec();
}

// The planned count is 10 and the option "2" for each mail campaign; the content test expects both
// in its first line.
void addMail(Database &db, const QString &number, const QString &planned, const QString &subject, const QString &body,
             qint32 lastCount = 0)
{
    MailMasterRecord m;
    m.M6EmlBan = number;
    m.M6KihYot = planned;
    m.M6KihMem = subject;
    m.M6HbnFnm = body;
    m.M6TyuYts = 10;
    m.M6TyuOvf = "2";
    m.M6PrnKaz = lastCount;
    Statement st = db.prepare(tables::insertSql(tables::mailMasterTable()));
    SP_PutMailMasterRecord(st, m);
    st.exec();
}

// Makes the member a recipient of the campaign. An empty date gives a history row that the target
// list does not treat as printed.
void sentDm(Database &db, const QString &number, const QString &member, const QString &date = "20260101")
{
    DmHistoryRecord h{number, member, date, "120000"};
    Statement st = db.prepare(tables::insertSql(tables::dmHistoryTable()));
    SP_PutDmHistoryRecord(st, h);
    st.exec();
}

// Only member, date and time are filled, since the visit counts tested here depend on when a
// member came and not on amounts.
void visit(Database &db, const QString &member, const QString &date, const QString &time = "100000")
{
    PointHistoryRecord p;
    p.M2CusCod = member;
    p.M2BuyYmd = date;
    p.M2BuyHks = time;
    Statement st = db.prepare(tables::insertSql(tables::pointHistoryTable()));
    SP_PutPointHistoryRecord(st, p);
    st.exec();
}

// The fixed counts, dates and address parts reappear in the target list's expected line. M1KhADD2
// stays empty on purpose, so that line shows two separators side by side.
void addCustomer(Database &db, const QString &member, const QString &name, const QString &zip = "1234567")
{
    CustomerRecord c;
    c.M1KaiBan = member;
    c.M1KhNamZ = name;
    c.M1KhZIPC = zip;
    c.M1KhADD1 = "東京都";
    c.M1KhADD3 = "１－２";
    c.M1EmaAdr = member + "@example.jp";
    c.M1SakDmk = 2;
    c.M1SakDmH = "20261001";
    c.M1SakHby = "20261111";
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}

// Each target is a 48-byte record without a line end: a 7-character number plus 41 blanks, cut to
// 48 in case the number is longer. The file is flushed and closed when QFile goes out of scope. A
// failed ASSERT leaves only this helper, so the calling test would carry on.
void writeTargets(const QString &path, const QStringList &members)
{
    QByteArray bytes;
    for (const QString &m : members)
        bytes += (m.toLatin1() + QByteArray(41, ' ')).left(48);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The base class is constructed first, so its data folder is already set when the paths are built
// from it. The folder for mail bodies gets a path but is not created; the content test supplies
// body lines through a callback instead.
struct CampaignInstallation : DataInstallation {
    CampaignInstallation()
    {
        auto &p = tav::ctx().paths;
        p.dmConditionFolder = data + "DMFR/";
        p.dmTargetFolder = data + "DMDT/";
        p.mailConditionFolder = data + "ELFR/";
        p.mailTargetFolder = data + "ELDT/";
        p.mailBodyFolder = data + "ELHB/";
        for (const QString &f : {p.dmConditionFolder, p.dmTargetFolder, p.mailConditionFolder, p.mailTargetFolder})
            QDir().mkpath(f);
    }
};

// Needs pdftotext on the search path. If it can't start or takes longer than 20 seconds the text
// is empty or incomplete, which shows up as failed text checks. The "-" sends the text to standard
// output.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Campaigns go in out of order and one lies outside the range, so the expected lines prove both
// sorting and selection.
TEST(CampaignReports, SendHistoryLinesHeaderAndTotals)
{
    CampaignInstallation inst;
    // The blanks around this memo are there to be trimmed: the expected line has the same spacing
    // around it as the other two.
    addDm(inst.db(), "00003", "20260105", 120, " 冬の案内 ", "20260110", 118, "093000");
    addDm(inst.db(), "00002", "20260105", 80, "新春");
    addDm(inst.db(), "00001", "20251201", 5, "歳末");
    addDm(inst.db(), "00009", "20250101", 1, "範囲外");
    Body b;
    b.range("00001", "00003");
    EXPECT_EQ(reports::SP_PrintSendHistory(b.r, inst.db(), CampaignKind::DirectMail), "");
    const QStringList lines = b.rec.printed();
    // One title, five heading lines, three campaigns, then the rule and the totals.
    ASSERT_EQ(lines.size(), 1 + 5 + 3 + 2);
    EXPECT_EQ(lines[0], QStringLiteral(" (TAVP170P) ＤＭ発送履歴") + QString(75, ' ') + QStringLiteral("2026年12月19日 09:05:07    1頁"));
    EXPECT_EQ(b.rec.calls[0].font, 2);
    EXPECT_EQ(lines[4], QStringLiteral("  SEQ DM番号 発送予定日(曜) 予定枚数   最終印刷日   最終印刷数  メモ"));
    // by planned date, then number; a campaign never printed shows blanks and 0
    EXPECT_EQ(lines[6], QStringLiteral("   1: 00001  2025/12/01(月)        5            (　)         0  歳末 "));
    EXPECT_EQ(lines[7], QStringLiteral("   2: 00002  2026/01/05(月)       80            (　)         0  新春 "));
    EXPECT_EQ(lines[8], QStringLiteral("   3: 00003  2026/01/05(月)      120  2026/01/10(土)       118  冬の案内 "));
    EXPECT_EQ(lines[9], QString(65, QChar(0x2500)));
    // 5 + 80 + 120 = 205; campaign 00009 would make it 206 if the range let it through. Only 00003
    // was ever printed, so the second sum is its 118.
    EXPECT_EQ(lines[10], QString(16, ' ') + QStringLiteral("合計") + QString(7, ' ') + "      205" + QString(17, ' ') +
                             "      118" + QString(7, ' '));
    EXPECT_EQ(b.rec.feeds(), 0);

    // A range without campaigns must answer "NG" and leave the writer untouched, without even a
    // title.
    Body none;
    none.range("00004", "00008");
    EXPECT_EQ(reports::SP_PrintSendHistory(none.r, inst.db(), CampaignKind::DirectMail), "NG");
    EXPECT_TRUE(none.rec.calls.isEmpty());
}

TEST(CampaignReports, SendHistoryPagesAndBreak)
{
    CampaignInstallation inst;
    for (int i = 1; i <= 12; ++i)
        addDm(inst.db(), QString("%1").arg(i, 5, 10, QChar('0')), "20260101", i, "m");
    Body b(12); // header uses lines 1-6: lines 7 to 9 fit before a new page
    b.range("00001", "00012");
    reports::SP_PrintSendHistory(b.r, inst.db(), CampaignKind::DirectMail);
    EXPECT_EQ(b.rec.feeds(), 3);
    EXPECT_EQ(b.st.page, 4);
    Body stopped;
    stopped.range("00001", "00012");
    stopped.rec.breakAfter = 8; // title + 5 headings + two campaigns
    reports::SP_PrintSendHistory(stopped.r, inst.db(), CampaignKind::DirectMail);
    const QStringList lines = stopped.rec.printed();
    // the third campaign answered "BR": reading stops, rule and totals are still handed on
    EXPECT_TRUE(lines[lines.size() - 3].startsWith("   3:"));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("合計")));
}

// Each campaign has the same four recipients, and the visits sit on the edges of its one-month
// window. The first campaign tests a month end that the next month lacks, the second a last run
// that printed nothing.
TEST(CampaignReports, EffectivenessWindowDistinctVisitorsAndZeroCounts)
{
    CampaignInstallation inst;
    Database &db = inst.db();
    addDm(db, "00001", "20240131", 10, "一月末", "20240131", 4);
    addDm(db, "00002", "20250331", 10, "三月末", "20250331", 0);
    for (const char *m : {"0000001", "0000002", "0000003", "0000004"}) {
        sentDm(db, "00001", m);
        sentDm(db, "00002", m);
    }
    visit(db, "0000001", "20240131");                   // the planned date counts
    visit(db, "0000001", "20240215");                   // the same member again: still one
    visit(db, "0000002", "20240228");                   // the end of the window counts
    visit(db, "0000003", "20240229");                   // one month on from the 31st ends on the 28th
    visit(db, "0000004", "20240130");                   // the day before does not count
    visit(db, "0000009", "20240201");                   // not a recipient
    visit(db, "0000001", "20250430"); // 31 March + 1 month: all of April counts
    visit(db, "0000002", "20250401");
    // Members 0000001 and 0000002 count. The others fall out one by one: 0000003 came a day late,
    // 0000004 a day early, and 0000009 never received the mailing.
    EXPECT_EQ(reports::SP_CountCampaignVisitors(db, CampaignKind::DirectMail, "00001", "20240131", "20240228"), 2);
    // The count leaves its work table behind in the database.
    EXPECT_TRUE(db.tableExists("WorkDM抽出A"));
    Body b;
    b.range("00001", "00002");
    // Field 10 is the number of months in the window, shown in the third heading line.
    b.st.job.setField(10, "1");
    EXPECT_EQ(reports::SP_RunEffectivenessReport(b.r, db, CampaignKind::DirectMail), "");
    const QStringList lines = b.rec.printed();
    ASSERT_EQ(lines.size(), 6 + 2 + 2);
    // The heading states the period and the counting rule, so it has to follow the value of field
    // 10.
    EXPECT_EQ(lines[2], QStringLiteral("      ＤＭ有効期間 ＤＭ発送予定日から 　１ ヵ月間の来店数（同一会員番号で複数回来店は１回とカウント）"));
    // Two visitors out of 4 printed give 50.0%, and the column behind it is 4 - 2 = 2. The rate is
    // based on the 4 printed, not on the 10 planned.
    EXPECT_EQ(lines[6], QStringLiteral("   1: 00001  2024/01/31(水)       10          4         2     50.0% ") +
                            QStringLiteral("      2 一月末"));
    // nothing in the last run: 0.0 %, never a division, and *1 is 0 - 2
    EXPECT_EQ(lines[7], QStringLiteral("   2: 00002  2025/03/31(月)       10          0         2      0.0% ") +
                            QStringLiteral("     -2 三月末"));
    // Planned 10 + 10, printed 4 + 0, visitors 2 + 2.
    EXPECT_TRUE(lines[9].startsWith(QString(16, ' ') + QStringLiteral("合計") + QString(7, ' ') + "       20  " +
                                    "        4 " + "        4"));
}

// Three campaigns lie in the range, but one has no visits and one no planned date, so a single
// campaign is left to print. Unlike the effectiveness report, this one counts visits and not
// distinct members.
TEST(CampaignReports, VisitTrendDaysLabelsAndBars)
{
    CampaignInstallation inst;
    Database &db = inst.db();
    addDm(db, "00001", "20260102", 3, "新年", "20260102", 3);
    addDm(db, "00002", "20260601", 3, "来店なし");
    addDm(db, "00003", "", 3, "予定日なし");
    sentDm(db, "00001", "0000001");
    sentDm(db, "00001", "0000002");
    sentDm(db, "00002", "0000001");
    visit(db, "0000001", "20251230", "100000");
    visit(db, "0000001", "20251230", "150000"); // two visits of one member on one day count 2
    visit(db, "0000002", "20251230");
    visit(db, "0000002", "20260102");
    visit(db, "0000002", "20260110"); // outside the window
    Body b;
    b.range("00001", "00003");
    // Field 11 is the number of days on each side of the planned date: 3 gives seven rows, from -3
    // to +3.
    b.st.job.setField(11, "3");
    EXPECT_EQ(reports::SP_RunVisitTrendReport(b.r, db, CampaignKind::DirectMail), "");
    const QStringList lines = b.rec.printed();
    ASSERT_EQ(lines.size(), 6 + 7 + 2); // only the campaign with visits prints
    EXPECT_EQ(lines[2], QStringLiteral("      ＤＭ発送予定日(2026/01/02) の前後　３日の来店数"));
    // Two visits of member 0000001 and one of 0000002 make 3, the highest count and so the scale
    // for the other bars.
    EXPECT_EQ(lines[6].left(32), QStringLiteral("  -3: 2025/12/30(火)        3    "));
    EXPECT_EQ(lines[6].mid(32), QString(55, '|')); // the busiest day has the full bar
    // The row of the planned date has a blank label where the others show their distance in days.
    EXPECT_EQ(lines[9].left(32), QStringLiteral("    : 2026/01/02(金)        1    "));
    EXPECT_EQ(lines[9].mid(32).trimmed(), QString(18, '|')); // 1 / (3 / 55) = 18.33
    // The day before the planned date had no visits, so its bar is empty.
    EXPECT_EQ(lines[8].mid(32).trimmed(), QString());
    // Six heading lines, then three days before the planned one. This indexes the raw calls, which
    // works only while no page feed comes before the row.
    const reporttest::Call &planned = b.rec.calls[6 + 3];
    EXPECT_EQ(planned.font, 2);
    EXPECT_EQ(planned.colour, 0xC00000);
    EXPECT_EQ(b.rec.calls[6].colour, 0);
    EXPECT_TRUE(lines[12].startsWith("   3: 2026/01/05"));
    // 3 visits on the first day plus 1 on the planned day; the visit of 10 January is eight days
    // out and is not included.
    EXPECT_EQ(lines[14], QString(12, ' ') + QStringLiteral("合計") + QString(4, ' ') + "        4   ");

    // With 0 days and only the campaigns that have no visits or no date, the report has nothing to
    // show and answers "NG".
    Body none;
    none.range("00002", "00003");
    none.st.job.setField(11, "0");
    EXPECT_EQ(reports::SP_RunVisitTrendReport(none.r, db, CampaignKind::DirectMail), "NG");
    EXPECT_TRUE(none.rec.printed().isEmpty());
}

// The first campaign takes its details from condition lines, the second from an external data
// file, and the mail campaign adds its body. Conditions and bodies come in through callbacks, so
// no condition or body file is needed.
TEST(CampaignReports, ContentLinesConditionsSourcesAndBody)
{
    CampaignInstallation inst;
    Database &db = inst.db();
    addDm(db, "00001", "20260105", 1200, QString(30, u'あ'), "20260106", 1180, "1305");
    addDm(db, "00002", "20260105", 5, QStringLiteral("分析パック：上位顧客"));
    // Only campaign 00002 gets a source file; its path and item name are looked for in the output
    // below.
    ASSERT_EQ(SP_WriteAnalysisSourceFile(SP_AnalysisTargetFilePath("00002", CampaignKind::DirectMail), "/home/a/RFM.xls",
                                         "顧客一覧", "会員番号"),
              "OK");
    reports::ContentSources src;
    // Returns lines for 00001 alone, so a condition heading after the first campaign's page would
    // be an error.
    src.conditionLines = [](const QString &n) { return n == "00001" ? QStringList{"基本情報性別指定（かつ）男"} : QStringList{}; };
    Body b;
    b.range("00001", "00002");
    EXPECT_EQ(reports::SP_PrintCampaignContents(b.r, db, reports::ContentVariant::Dm, src), "");
    const QStringList lines = b.rec.printed();
    // The count of 1200 gets a thousands separator, and the four-digit time "1305" is printed as
    // 13:05.
    EXPECT_EQ(lines[5], QStringLiteral("   1:00001  2026/01/05(月)     1,200  1:そのまま       2026/01/06 13:05         1,180 "));
    // The memo of 30 characters wraps after 24, leaving 6 for the next line, both under the same
    // indent.
    EXPECT_EQ(lines[6], QString(35, ' ') + QString(24, u'あ') + "  ");
    EXPECT_EQ(lines[7], QString(35, ' ') + QString(6, u'あ') + "  ");
    EXPECT_EQ(lines[8], QStringLiteral("     抽出条件"));
    EXPECT_EQ(lines[9], QStringLiteral("     基本情報性別指定（かつ）男"));
    EXPECT_EQ(lines[10], " ");
    EXPECT_EQ(b.rec.feeds(), 1); // the second campaign on a page of its own
    // The first campaign ends with line index 10, so everything from 11 on belongs to the second.
    EXPECT_FALSE(lines.mid(11).contains(QStringLiteral("     抽出条件")));
    EXPECT_TRUE(lines.contains(QStringLiteral("     外部データ:/home/a/RFM.xls")));
    EXPECT_TRUE(lines.contains(QStringLiteral("     項　目　名:会員番号")));

    // an e-mail campaign prints its body, blank lines left out, ruled lines as text
    addMail(db, "00007", "20260201", QStringLiteral("二月のお知らせ"), "/body/HN00007.TXT", 3);
    // The path must reach the callback exactly as stored in the campaign record; any other gives
    // an empty body and fails the checks below.
    src.bodyLines = [](const QString &path) {
        return path == "/body/HN00007.TXT" ? QStringList{"いつもありがとうございます。", "", "┌─┐"} : QStringList{};
    };
    Body m;
    m.range("00007", "00007");
    EXPECT_EQ(reports::SP_PrintCampaignContents(m.r, db, reports::ContentVariant::Mail, src), "");
    const QStringList ml = m.rec.printed();
    // This campaign has a last count but no last date, so blanks stand in the date columns and the
    // 3 is still printed.
    EXPECT_EQ(ml[5], QStringLiteral("   1:00007      2026/02/01(日)     10  2:予定数にあわす ") + QString(21, ' ') +
                         QString(7, ' ') + "     3 ");
    EXPECT_EQ(ml[6], QString(16, ' ') + QStringLiteral("二月のお知らせ  "));
    // The body has three lines and two are printed after its heading, because the empty one is
    // dropped.
    EXPECT_EQ(ml.mid(ml.size() - 3), (QStringList{QStringLiteral("     本文内容 "), QStringLiteral("     いつもありがとうございます。"),
                                                  QStringLiteral("     ┌─┐")}));
    // Printing this one body calls the callback exactly twice.
    EXPECT_EQ(m.rec.plainSwitches, 2);
}

// One target file is printed under each of the four options. It is unsorted, names a number
// without a customer (0000008), and has one member already printed and one whose history row lacks
// a date.
TEST(CampaignReports, TargetListRangesAndDoneTargets)
{
    CampaignInstallation inst;
    Database &db = inst.db();
    addDm(db, "00001", "20260105", 4, QStringLiteral("案内"));
    for (const char *m : {"0000001", "0000002", "0000003", "0000004"})
        addCustomer(db, m, QStringLiteral("山田花子"));
    addCustomer(db, "0000005", QStringLiteral("郵便なし"), "");
    // 0000008 has no customer record and so appears in none of the expected lists.
    writeTargets(SP_DmTargetFilePath("00001"), {"0000004", "0000002", "0000003", "0000001", "0000008", "0000005"});
    sentDm(db, "00001", "0000002", "20260105");
    sentDm(db, "00001", "0000003", ""); // a history row without a print date is not done
    // Option and its parameters go to job fields 12 to 15: n is a number of targets, a and b are
    // the first and last position.
    struct Case {
        QString option, n, a, b;
        QStringList members;
        QString heading;
    };
    // Sorted, the customers are 1 to 5. Option 2 leaves out 0000002, which has a dated history
    // row. Option 3 takes the first two of what is left, so 1 and 3. Option 4 goes by position in
    // the full list, so 2 to 3 includes the member already printed.
    const Case cases[] = {
        {"1", "", "", "", {"0000001", "0000002", "0000003", "0000004", "0000005"}, ""},
        {"2", "", "", "", {"0000001", "0000003", "0000004", "0000005"}, QStringLiteral("未印刷全て")},
        {"3", "2", "", "", {"0000001", "0000003"}, QStringLiteral("未印刷を  2 件印刷")},
        {"4", "", "2", "3", {"0000002", "0000003"}, QStringLiteral("範囲指定  2 ～  3")},
    };
    for (const Case &k : cases) {
        Body b;
        b.range("00001", "00001");
        b.st.job.setField(12, k.option);
        b.st.job.setField(13, k.n);
        b.st.job.setField(14, k.a);
        b.st.job.setField(15, k.b);
        EXPECT_EQ(reports::SP_PrintTargetLists(b.r, db, CampaignKind::DirectMail), "") << k.option.toStdString();
        const QStringList lines = b.rec.printed();
        EXPECT_EQ(lines[1], QStringLiteral("  対象ＤＭ番号 00001:") + k.heading);
        // Each row starts with a four-digit sequence, a colon and a blank, so the member number is
        // the 7 characters from index 6. The first six lines are headings.
        QStringList members;
        for (const QString &l : lines.mid(6))
            members << l.mid(6, 7);
        EXPECT_EQ(members, k.members) << k.option.toStdString();
    }
    Body b;
    b.range("00001", "00001");
    b.st.job.setField(12, "1");
    reports::SP_PrintTargetLists(b.r, db, CampaignKind::DirectMail);
    const QStringList lines = b.rec.printed();
    // The address field is 60 columns wide. The 8 full-width characters printed take 16 of them,
    // which leaves 44 blanks.
    EXPECT_EQ(lines[6], QStringLiteral("   1: 0000001         2 2026/10/01 2026/11/11 山田花子       123-4567 東京都｜｜１－２") +
                            QString(60 - 16, ' '));
    // A customer without a postal code stays in the list, with only the hyphen in that column.
    EXPECT_TRUE(lines[10].contains(QStringLiteral("郵便なし       - 東京都")));
    // Asking for the first 0 unprinted targets leaves nothing to print, which is answered like an
    // empty range.
    Body zero;
    zero.range("00001", "00001");
    zero.st.job.setField(12, "3");
    zero.st.job.setField(13, "0");
    EXPECT_EQ(reports::SP_PrintTargetLists(zero.r, db, CampaignKind::DirectMail), "NG");
}

// Prints one shop whose mail address and account are empty, so their labels must still appear with
// nothing behind them.
TEST(CampaignReports, ShopSheetHidesThePassword)
{
    CampaignInstallation inst;
    ShopRecord s;
    s.M3ShpCod = "0001";
    s.M3ShpNam = QStringLiteral("本店");
    s.M3ShpZip = "1000001";
    s.M3ShpAd1 = QStringLiteral("千代田区");
    s.M3EmaSMP = "smtp.example.jp";
    s.M3EmaPsw = "secret12";
    // The empty line in the middle is there to be dropped: the expected sheet has the two text
    // lines directly under each other.
    s.M3EmaSym = QStringLiteral("本店\r\n\r\n電話 03-0000-0000");
    Statement st = inst.db().prepare(tables::insertSql(tables::shopTable()));
    SP_PutShopRecord(st, s);
    st.exec();
    Body b;
    b.range("0001", "0001");
    reports::SP_PrintShopInformation(b.r, inst.db());
    const QStringList lines = b.rec.printed();
    const QStringList expected = {
        QStringLiteral("   1:0001  本店  "),
        QString(12, ' ') + QStringLiteral("〒100-0001 千代田区  "),
        QString(11, ' ') + QStringLiteral("Ｅメール（差出人情報）"),
        QString(21, ' ') + QStringLiteral("送信サーバ：smtp.example.jp"),
        QString(21, ' ') + QStringLiteral("Emailｱﾄﾞﾚｽ："),
        QString(21, ' ') + QStringLiteral("アカウント："),
        QString(21, ' ') + QStringLiteral("パスワード：********"),
        QString(11, ' ') + QStringLiteral("Ｅメールの署名"),
        QString(21, ' ') + QStringLiteral("本店"),
        QString(21, ' ') + QStringLiteral("電話 03-0000-0000"),
        "  "};
    // The four heading lines are skipped. Comparing the whole list also catches an extra or
    // missing line at the end.
    EXPECT_EQ(lines.mid(4), expected);
    // Searches the complete output, headings included, so the password may not turn up outside its
    // own row either.
    EXPECT_FALSE(lines.join("").contains("secret12"));
}

// Follows the analysis inputs through their life: defaults, storage in the parameter file, checks,
// and the job request built from them.
TEST(CampaignAnalysis, SettingsChecksAndJob)
{
    CampaignInstallation inst;
    tav::ctx().settings.outputPort = "LPT";
    tav::ctx().settings.outputTarget = "PRN1";
    // Nothing has been saved yet, so these are the defaults: report 10 and order "1".
    reports::AnalysisInputs fresh = reports::SP_AnalysisLoadSettings(CampaignKind::DirectMail);
    EXPECT_EQ(fresh.report, 10);
    EXPECT_EQ(fresh.order, "1");
    // The fields in order are report, first number, order, last number, months and days.
    reports::AnalysisInputs in{8, "00001", "2", "00005", "3", "7"};
    ASSERT_TRUE(reports::SP_AnalysisSaveSettings(CampaignKind::DirectMail, in));
    QFile f(inst.work + "TAVP030.PRM");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file has a fixed size, however short the stored values are.
    EXPECT_EQ(bytes.size(), 2560);
    // Layout: the report as two digits, then each text behind a two-byte length with the low byte
    // first, so 5 is 05 00. That makes 2 + 7 + 3 + 7 + 3 + 3 = 25 bytes. The length is passed
    // explicitly because the zero bytes would otherwise end the string, and the literals are split
    // so that a digit is not read as part of a hex escape.
    EXPECT_EQ(bytes.left(25), QByteArray("08\x05\x00" "00001\x01\x00" "2\x05\x00" "00005\x01\x00" "3\x01\x00" "7", 25));
    in.report = 0; // none chosen: the stored one stays
    ASSERT_TRUE(reports::SP_AnalysisSaveSettings(CampaignKind::DirectMail, in));
    EXPECT_EQ(reports::SP_AnalysisLoadSettings(CampaignKind::DirectMail).report, 8);

    struct Case {
        reports::AnalysisInputs in;
        QString message, field;
    };
    // Each row breaks one rule and names the field that is to be reported. "00000" counts as no
    // number, 0 months as no entry, and a first number above the last is blamed on the last one.
    const Case cases[] = {
        {{7, "", "1", "00002", "", ""}, QStringLiteral("指定してください"), "txtDmmBan"},
        {{7, "00001", "1", "00000", "", ""}, QStringLiteral("指定してください"), "txtDmmBanA"},
        {{7, "00003", "1", "00002", "", ""}, QStringLiteral("範囲の指定が間違っています"), "txtDmmBanA"},
        {{8, "00001", "1", "00001", "0", ""}, QStringLiteral("指定してください"), "txtYum"},
        {{8, "00001", "1", "00001", "1.5", ""}, QStringLiteral("数字以外は指定できません(マイナスも指定できません)"), "txtYum"},
        {{9, "00001", "1", "00001", "", ""}, QStringLiteral("指定してください"), "txtZeg"},
        {{7, "00001", "1", "00001", "", ""}, "", ""}, // months and days matter only to their reports
    };
    for (const Case &k : cases) {
        const reports::AnalysisCheck c = reports::SP_AnalysisValidate(CampaignKind::DirectMail, k.in);
        EXPECT_EQ(c.message, k.message) << k.in.first.toStdString() << "/" << k.in.months.toStdString();
        EXPECT_EQ(c.field, k.field);
    }
    // The mail variant names a different program in field 1, and the target in field 4 comes from
    // the settings made at the top. Months and days travel in fields 10 and 11, where the
    // effectiveness and trend reports read them.
    const tav::JobRequestRecord job = reports::analysisJob(CampaignKind::Mail, {10, "00002", "1", "00004", "3", "5"}, "LPT");
    EXPECT_EQ(job.field(1), "TAVP040");
    EXPECT_EQ(job.field(2), "LPT");
    EXPECT_EQ(job.field(4), "PRN1");
    EXPECT_EQ(job.field(5), "00002");
    EXPECT_EQ(job.field(6), "00004");
    EXPECT_EQ(job.field(10), "3");
    EXPECT_EQ(job.field(11), "5");
    EXPECT_EQ(reports::SP_AnalysisReportProgram(CampaignKind::DirectMail, 10), "TAVD010p");
    EXPECT_EQ(reports::SP_AnalysisReportProgram(CampaignKind::Mail, 9), "TAVP290P");
    EXPECT_EQ(kit::zeroPadded("12", 5), "00012");
    // Text that is no number becomes all zeros, which the check above rejects as missing.
    EXPECT_EQ(kit::zeroPadded("x", 5), "00000");
}

// Takes the full path from a written job request through the program run to a PDF, once with data
// and once with an empty range.
TEST(CampaignPrograms, EffectivenessPrintsToPdfAndAnEmptyRangeSaysSo)
{
    CampaignInstallation inst;
    const QString formats = inst.settings + "FPRINTSYO.SYS";
    // The run needs a print format file, so one is written and entered in the paths before the
    // first job.
    ASSERT_TRUE(printing::SP_WriteDefaultPrintFormatFile(formats));
    tav::ctx().paths.printFormatFile = formats;
    addDm(inst.db(), "00001", "20260105", 3, QStringLiteral("冬の案内"), "20260105", 3);
    sentDm(inst.db(), "00001", "0000001");
    visit(inst.db(), "0000001", "20260110");
    // The program run does not return but ends with EndProgram, so the exception is expected in
    // both cases. The PDF target is global to the print engine and is cleared afterwards, so it
    // does not carry over to a later print.
    auto run = [&](const QString &first, const QString &pdf) {
        tav::JobRequestRecord job;
        job.setField(2, "LPT"); // no caller: nothing to start again
        job.setField(3, "OUT");
        job.setField(5, first);
        job.setField(6, "00001");
        job.setField(10, "1");
        EXPECT_TRUE(tav::WriteJobRequest(job));
        printing::engine().pdfTarget = pdf;
        bool ended = false;
        try {
            reports::SP_CampaignReportMain("TAVP180P");
        } catch (const EndProgram &) {
            ended = true;
        }
        printing::engine().pdfTarget.clear();
        EXPECT_TRUE(ended);
    };
    run("00001", inst.work + "eff.pdf");
    const QString text = pdfText(inst.work + "eff.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("ＤＭ有効率"))) << text.toStdString();
    // One visitor out of the 3 printed: 1 / 3 = 33.3%.
    EXPECT_TRUE(text.contains(QStringLiteral("33.3%"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("冬の案内")));
    // A program run expects open databases, so they are opened again before the second one.
    SP_OpenDatabases();

    // Collects message boxes in place of showing them, so the test is not held up by the one it
    // provokes.
    msgbox::Recorder boxes;
    // From 00002 to 00001 no campaign fits, so the body finds nothing and the user must be told
    // exactly once.
    run("00002", inst.work + "none.pdf");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("条件にあてはまるデータはありませんでした"));
    EXPECT_EQ(boxes.shown[0].icon, msgbox::Icon::None);
}

#include "reports/campaignanalysisform.h"
#include "common/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Drives the real screen with clicks and keys. Months belong to report 8 and days to report 9, so
// with the default report 10 the months input is off.
TEST(CampaignAnalysisScreen, ReportChoiceEnablesItsInputAndChecksStopTheRun)
{
    CampaignInstallation inst;
    addDm(inst.db(), "00004", "20260105", 3, QStringLiteral("冬の案内"));
    tav::ctx().settings.graphMode = "KN";
    reports::CampaignAnalysisScreen screen(CampaignKind::DirectMail);
    screen.showInputs(reports::SP_AnalysisLoadSettings(CampaignKind::DirectMail));
    screen.show();
    auto *months = screen.findChild<QWidget *>("txtYum");
    auto *days = screen.findChild<QWidget *>("txtZeg");
    // findChild returns null for an unknown name, so this stops the test before the pointers are
    // used.
    ASSERT_TRUE(months && days);
    EXPECT_TRUE(screen.findChild<QRadioButton *>("optPrnSybt_10")->isChecked());
    EXPECT_FALSE(months->isEnabled());
    EXPECT_TRUE(screen.findChild<QCheckBox *>("chkKani")->isChecked());
    // Choosing report 9 switches on the days input and leaves months off.
    screen.findChild<QRadioButton *>("optPrnSybt_9")->click();
    EXPECT_TRUE(days->isEnabled());
    EXPECT_FALSE(months->isEnabled());
    EXPECT_TRUE(screen.findChild<QCheckBox *>("chkKani")->isEnabled());

    // "最新を" fills both numbers and memos; a typed change clears the memo
    screen.findChild<QPushButton *>("Command4")->click();
    // 00004 is the only campaign in the database and therefore also the latest.
    EXPECT_EQ(screen.txtFirst->text(), "00004");
    EXPECT_EQ(screen.findChild<QLabel *>("lblFrmmemoA")->text(), QStringLiteral("冬の案内"));
    screen.txtLast->setFocus();
    // Backspace shortens the last number by a character, which must clear the memo because it no
    // longer belongs to the number shown. The shortened number stays in place for the F7 check
    // below.
    QTest::keyClick(screen.txtLast, Qt::Key_Backspace);
    EXPECT_TRUE(screen.lblFrmmemoA->text().isEmpty());

    msgbox::Recorder boxes;
    QTest::keyClick(&screen, Qt::Key_F7); // days missing for report 9
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("指定してください"));
    EXPECT_EQ(screen.focusWidget(), static_cast<QWidget *>(screen.txtLast)) << "the shortened last number is checked first";
    // A failed check keeps the screen open with the inputs as they were typed.
    EXPECT_TRUE(screen.isVisible());
}
