// The visit-trend books: the day window around the planned date, the visits
// of a campaign's recipients per day, the campaign sheet with its header, day
// rows, totals and chart, and the two writers as real programs.
#include "menus/tests/menufixture.h"
#include "workbooks/campaign/visittrend.h"
#include "workbooks/writerframe.h"

#include "common/database.h"
#include "common/jobrequest.h"
#include "common/switching.h"
#include "common/testsupport/xlsreadback.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "excel/spreadsheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

// Picks the dates out of a window so that a whole list can be compared in one check, where a
// missing, extra or misplaced day shows at once. An empty window gives an empty list.
QStringList datesOf(const QList<VisitDay> &days)
{
    QStringList out;
    for (const VisitDay &d : days)
        out << d.date;
    return out;
}

// Drops the dates and keeps the counts in window order, so index i belongs to the day i - n from
// the planned date. With n = 3, index 3 is the planned day.
QList<qint32> visitsOf(const QList<VisitDay> &days)
{
    QList<qint32> out;
    for (const VisitDay &d : days)
        out << d.visits;
    return out;
}

// Stores one DM campaign. The memo ends in the campaign number, so a memo read back also tells
// which row it came from. The two counts differ, 120 and 98, so that a swap of planned and final
// count would be noticed.
void addDmCampaign(Database &db, const QString &number, const QString &planned)
{
    DmMasterRecord m;
    m.M4DmmBan = number;
    m.M4KihYot = planned;
    m.M4KihMem = QStringLiteral("春の案内") + number;
    m.M4TyuYts = 120;
    m.M4PrnKaz = 98;
    Statement st = db.prepare(tables::insertSql(tables::dmMasterTable()));
    SP_PutDmMasterRecord(st, m);
    st.exec();
}

// The mail counterpart writes to the mail master with another memo prefix and other counts, 50 and
// 47. A value read from the wrong master therefore cannot pass for the right one.
void addMailCampaign(Database &db, const QString &number, const QString &planned)
{
    MailMasterRecord m;
    m.M6EmlBan = number;
    m.M6KihYot = planned;
    m.M6KihMem = QStringLiteral("件名") + number;
    m.M6TyuYts = 50;
    m.M6PrnKaz = 47;
    Statement st = db.prepare(tables::insertSql(tables::mailMasterTable()));
    SP_PutMailMasterRecord(st, m);
    st.exec();
}

// Links a member to a DM campaign. The date and time are the same for each row, so in these tests
// recipients differ by campaign number and member alone.
void addDmRecipient(Database &db, const QString &number, const QString &member)
{
    DmHistoryRecord h{number, member, QStringLiteral("20100420"), QStringLiteral("100000")};
    Statement st = db.prepare(tables::insertSql(tables::dmHistoryTable()));
    SP_PutDmHistoryRecord(st, h);
    st.exec();
}

void addMailRecipient(Database &db, const QString &number, const QString &member)
{
    MailHistoryRecord h{number, member, QStringLiteral("20100420"), QStringLiteral("100000")};
    Statement st = db.prepare(tables::insertSql(tables::mailHistoryTable()));
    SP_PutMailHistoryRecord(st, h);
    st.exec();
}

// Records one visit in the point history. The time is a parameter so that one member can have two
// distinct entries on the same day, which the counts must add up rather than merge.
void addVisit(Database &db, const QString &member, const QString &date, const QString &time)
{
    PointHistoryRecord p;
    p.M2CusCod = member;
    p.M2BuyYmd = date;
    p.M2BuyHks = time;
    p.M2FlgSyu = QStringLiteral("1");
    Statement st = db.prepare(tables::insertSql(tables::pointHistoryTable()));
    SP_PutPointHistoryRecord(st, p);
    st.exec();
}

} // namespace

TEST(VisitTrend, DayWindowAroundThePlannedDate)
{
    // A valid date gives 2n + 1 days, n before and n after, so n = 3 gives seven. The cases cross
    // a month end, a year end and the leap day of 2012. A seven-character text and 31 February
    // both give an empty list rather than a nearby day.
    const struct {
        const char *planned;
        int n;
        QStringList dates;
    } cases[] = {
        {"20100501", 3, {"20100428", "20100429", "20100430", "20100501", "20100502", "20100503", "20100504"}},
        {"20100501", 0, {"20100501"}},
        {"20101230", 3, {"20101227", "20101228", "20101229", "20101230", "20101231", "20110101", "20110102"}},
        {"20120301", 1, {"20120229", "20120301", "20120302"}},
        {"2010051", 3, {}},  // no date: no day
        {"20100231", 3, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(datesOf(visitDayWindow(QString::fromUtf8(c.planned), qint16(c.n))), c.dates) << c.planned;
    // A window of more than 9,999 days lists its first 9,999.
    const QList<VisitDay> wide = visitDayWindow(QStringLiteral("20100501"), 6000);
    // With n = 6000 the full window would be 12,001 days. The cut falls at the far end: the list
    // still starts 6,000 days before the planned date, but its last entry is day 9,998 after the
    // start, only 3,998 days past the planned date.
    ASSERT_EQ(wide.size(), VisitDayMax);
    EXPECT_EQ(wide.first().date, QStringLiteral("19931126"));
    EXPECT_EQ(wide.last().date, QStringLiteral("20210411"));

    // The slot is text. Empty or non-numeric text and a negative number all give 0, which means
    // the planned day alone. Halves go to the even neighbour, so 2.5 becomes 2 while 3.5 becomes
    // 4.
    for (const auto &[slot, n] : {std::pair{"7", 7}, {"", 0}, {"abc", 0}, {"2.5", 2}, {"3.5", 4}, {"-3", 0}})
        EXPECT_EQ(visitTrendDays(QString::fromUtf8(slot)), n) << slot;

    // The day count appears in full-width digits, one or two of them, while the date in the
    // brackets keeps half-width digits and gains slashes.
    EXPECT_EQ(visitTrendRangeText(dmVisitTrendKind(), QStringLiteral("20100501"), 7),
              QStringLiteral("ＤＭ発送予定日(2010/05/01) の前後７日の来店数"));
    EXPECT_EQ(visitTrendRangeText(mailVisitTrendKind(), QStringLiteral("20100501"), 14),
              QStringLiteral("メール送信予定日(2010/05/01) の前後１４日の来店数"));
    // A day row is the offset from the planned date, the date with slashes, the weekday, the
    // visits and an empty fifth cell. The offset is passed in, not worked out from the date.
    EXPECT_EQ(visitTrendDayRow({QStringLiteral("20100428"), 12}, -3),
              (QVariantList{-3, QStringLiteral("2010/04/28"), QStringLiteral("水"), qint64(12), QString()}));
    // A day without visits shows the number 0, not an empty cell. The comparison covers the first
    // four cells only.
    EXPECT_EQ(visitTrendDayRow({QStringLiteral("20100501"), 0}, 0).mid(0, 4),
              (QVariantList{0, QStringLiteral("2010/05/01"), QStringLiteral("土"), qint64(0)}));
}

TEST(VisitTrend, VisitsOfTheRecipientsPerDay)
{
    // Four campaigns are stored, but 00003 lies below the range asked for later. 00013 shares
    // member 0000001 with 00012, and 00020 has no recipient.
    DataInstallation inst;
    Database &db = inst.db();
    addDmCampaign(db, QStringLiteral("00003"), QStringLiteral("20100501"));
    addDmCampaign(db, QStringLiteral("00012"), QStringLiteral("20100501"));
    addDmCampaign(db, QStringLiteral("00013"), QStringLiteral("20100601"));
    addDmCampaign(db, QStringLiteral("00020"), QStringLiteral("20100601"));
    for (const char *m : {"0000001", "0000002", "0000003"})
        addDmRecipient(db, QStringLiteral("00012"), QString::fromUtf8(m));
    addDmRecipient(db, QStringLiteral("00013"), QStringLiteral("0000001"));
    // Two entries on one day count twice; three days once each; the days just
    // outside the window and a member who got no mail count nothing.
    addVisit(db, QStringLiteral("0000001"), QStringLiteral("20100501"), QStringLiteral("100000"));
    addVisit(db, QStringLiteral("0000001"), QStringLiteral("20100501"), QStringLiteral("150000"));
    addVisit(db, QStringLiteral("0000002"), QStringLiteral("20100428"), QStringLiteral("100000"));
    addVisit(db, QStringLiteral("0000002"), QStringLiteral("20100430"), QStringLiteral("100000"));
    addVisit(db, QStringLiteral("0000002"), QStringLiteral("20100504"), QStringLiteral("100000"));
    addVisit(db, QStringLiteral("0000003"), QStringLiteral("20100427"), QStringLiteral("100000"));
    addVisit(db, QStringLiteral("0000003"), QStringLiteral("20100505"), QStringLiteral("100000"));
    addVisit(db, QStringLiteral("0000009"), QStringLiteral("20100501"), QStringLiteral("100000"));

    // The callback gets the running number of campaigns read so far, so three campaigns report 1,
    // 2, 3. The range 00012 to 00020 includes both of its ends.
    QList<qint32> counted;
    const QList<VisitTrendCampaign> campaigns = SP_BuildVisitTrendData(
        db, dmVisitTrendKind(), QStringLiteral("00012"), QStringLiteral("00020"), [&](qint32 k) { counted << k; });
    ASSERT_EQ(campaigns.size(), 3);
    EXPECT_EQ(counted, (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(campaigns[0].number, QStringLiteral("00012"));
    EXPECT_EQ(campaigns[0].memo, QStringLiteral("春の案内00012"));
    EXPECT_EQ(campaigns[0].planned, QStringLiteral("20100501"));
    EXPECT_EQ(campaigns[0].plannedCount, 120);
    EXPECT_EQ(campaigns[0].finalCount, 98);
    EXPECT_EQ(campaigns[2].number, QStringLiteral("00020"));

    // With n = 3 the window runs from 28 April to 4 May. Member 0000001 gives the 2 on 1 May;
    // member 0000002 gives the 1s on 28 April, 30 April and 4 May.
    const QList<VisitDay> days = SP_CountVisitsByDay(db, dmVisitTrendKind(), campaigns[0], 3);
    EXPECT_EQ(visitsOf(days), (QList<qint32>{1, 0, 1, 2, 0, 0, 1}));
    // The work table holds the recipients' whole history and stays.
    {
        // Seven rows are 2 + 3 + 2 visits of the three recipients, so 27 April and 5 May are in
        // the table and the window is applied only when counting. The block ends the statement's
        // lifetime before the next count makes the table again.
        Statement work = db.prepare(QStringLiteral("SELECT COUNT(*), MIN(MBDmmBan) FROM \"WorkDM抽出A\""));
        ASSERT_TRUE(work.next());
        EXPECT_EQ(work.int32(0), 7);
        EXPECT_EQ(work.text(1), QStringLiteral("00012"));
    }

    // Made again for the next campaign; a campaign never printed has only zeros.
    EXPECT_EQ(visitsOf(SP_CountVisitsByDay(db, dmVisitTrendKind(), campaigns[1], 1)), (QList<qint32>{0, 0, 0}));
    // This campaign has no recipients, so its count must leave the work table empty. Rows left
    // from 00012 or 00013 would show in the check below.
    EXPECT_EQ(visitsOf(SP_CountVisitsByDay(db, dmVisitTrendKind(), campaigns[2], 1)), (QList<qint32>{0, 0, 0}));
    {
        Statement again = db.prepare(QStringLiteral("SELECT COUNT(*) FROM \"WorkDM抽出A\""));
        ASSERT_TRUE(again.next());
        EXPECT_EQ(again.int32(0), 0);
    }

    // The mail writer reads its own master and history.
    addMailCampaign(db, QStringLiteral("00012"), QStringLiteral("20100502"));
    // The mail campaign has the same number as a DM campaign but just one recipient. Mixing the
    // two histories would bring in the visits of members 0000001 and 0000003 as well.
    addMailRecipient(db, QStringLiteral("00012"), QStringLiteral("0000002"));
    const QList<VisitTrendCampaign> mails =
        SP_BuildVisitTrendData(db, mailVisitTrendKind(), QStringLiteral("00001"), QStringLiteral("99999"));
    // The range takes in all four DM campaign numbers, yet one entry comes back, so the kind
    // decides which master is read.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].memo, QStringLiteral("件名00012"));
    EXPECT_EQ(mails[0].finalCount, 47);
    // Two days around 2 May run from 30 April to 4 May, and member 0000002 came on the first and
    // the last of them.
    EXPECT_EQ(visitsOf(SP_CountVisitsByDay(db, mailVisitTrendKind(), mails[0], 2)),
              (QList<qint32>{1, 0, 0, 0, 1}));
    EXPECT_TRUE(db.tableExists(QStringLiteral("WorkEml抽出A")));
    // A range without campaigns gives an empty list, not an error.
    EXPECT_TRUE(
        SP_BuildVisitTrendData(db, dmVisitTrendKind(), QStringLiteral("00100"), QStringLiteral("00200")).isEmpty());
}

namespace {

// Writes the template whose program name matches into the folder. A name that matches no
// definition writes nothing and reports nothing here, so the mistake shows later, when the book is
// opened.
void writeTrendTemplate(excel::Application &app, const QString &program, const QString &folder)
{
    for (const excel::TemplateDefinition &d : visitTrendTemplateDefinitions())
        if (d.program == program)
            excel::writeTemplateBook(app, d, folder);
}

// Holds one writer's opened books on the in-memory spreadsheet. Members are destroyed in reverse
// order, so the writer state goes before the application its books were opened with, and the
// folder goes last. Keep that order when adding members.
struct SheetRun {
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;

    explicit SheetRun(const VisitTrendKind &kind)
    {
        // The template must be in the folder before the books are opened from it. A constructor
        // cannot use ASSERT, so a failed open is recorded but does not stop the test.
        writeTrendTemplate(*app, kind.program, dir.path());
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), kind.program)));
    }
};

} // namespace

TEST(VisitTrend, CampaignSheetRowsTotalsAndChart)
{
    SheetRun run(dmVisitTrendKind());
    // An empty result means the copy succeeded. The new sheet becomes the current one, and the two
    // writing steps below work on it, so this has to come first.
    ASSERT_FALSE(copyModelSheet(run.w, QStringLiteral("00012")).has_value());
    VisitTrendCampaign c{QStringLiteral("00012"), QStringLiteral("20100501"), QStringLiteral("春の案内"), 120, 98};
    QList<VisitDay> days = visitDayWindow(c.planned, 3);
    // Day rows start at row 6, so index i lands in row 6 + i: index 3, the planned day, in row 9
    // and index 6, the last day, in row 12.
    days[3].visits = 2;
    days[6].visits = 1;
    ASSERT_EQ(SP_WriteVisitTrendSheet(run.w, dmVisitTrendKind(), c, days, 3), QStringLiteral("OK"));
    excel::ChartOptionsRecord options;
    options.chartType = QStringLiteral("2");
    options.xGrid = QStringLiteral("1");
    options.dataTable = QStringLiteral("1");
    // This call is given no day list, so it relies on the day rows already being on the sheet; it
    // puts the totals below them and points the chart at them.
    SP_WriteVisitTrendTotals(run.w, run.w.current->name(), options);

    excel::Sheet &s = *run.w.current;
    EXPECT_EQ(s.name(), QStringLiteral("00012"));
    EXPECT_EQ(s.value(QStringLiteral("A2")).toString(), QStringLiteral("00012:春の案内"));
    EXPECT_EQ(s.value(QStringLiteral("A3")).toString(), QStringLiteral("ＤＭ発送予定日(2010/05/01) の前後３日の来店数"));
    EXPECT_EQ(s.value(QStringLiteral("H2")).toInt(), 120);
    EXPECT_EQ(s.value(QStringLiteral("H3")).toInt(), 98);
    // Seven days fill rows 6 to 12. Offsets run from -3 to 3, so the 0 stands in the fourth row of
    // this block, together with the two visits set above.
    const excel::Table rows = s.values(QStringLiteral("A6:D12"));
    EXPECT_EQ(rows.first(), (QVariantList{-3, QStringLiteral("2010/04/28"), QStringLiteral("水"), qint64(0)}));
    EXPECT_EQ(rows.at(3).at(0).toInt(), 0);
    EXPECT_EQ(rows.at(3).at(3).toString(), QStringLiteral("2"));
    EXPECT_EQ(rows.last().at(1).toString(), QStringLiteral("2010/05/04"));
    EXPECT_EQ(s.value(QStringLiteral("A13")).toString(), QStringLiteral("合計"));
    // The in-memory sheet hands back the formula text, not its result. The calculated sum is
    // checked on the saved book in the last test.
    EXPECT_EQ(s.value(QStringLiteral("D13")).toString(), QStringLiteral("=SUM(D6:D12)"));
    // The fill of the totals row reaches column E, one past the numbers, and must not spill into
    // the last day row above it.
    EXPECT_EQ(s.interiorColorIndex(QStringLiteral("E13")), 34);
    EXPECT_EQ(s.interiorColorIndex(QStringLiteral("A12")), 0);
    // The planned day's row stands out in blue.
    EXPECT_EQ(s.fontColorIndex(QStringLiteral("E9")), 5);
    EXPECT_EQ(s.fontColorIndex(QStringLiteral("A8")), 0);
    EXPECT_EQ(s.value(QStringLiteral("A14")), QVariant());

    // The sheet name is all digits: the references quote it.
    std::shared_ptr<excel::Chart> chart = s.chart(QString::fromUtf8(VisitTrendChart));
    ASSERT_TRUE(chart);
    // Column 4 holds the visits and column 1 the offsets. Both ranges stop at row 12, because
    // including the total in row 13 would add a bar as high as all the others together.
    EXPECT_EQ(chart->seriesValues(1), QStringLiteral("='00012'!R6C4:R12C4"));
    EXPECT_EQ(chart->seriesXValues(1), QStringLiteral("='00012'!R6C1:R12C1"));
    EXPECT_EQ(chart->type(), excel::chart_type::ColumnClustered);
    // Only the options that were set take effect: the category axis has gridlines, while the value
    // axis stays without them.
    EXPECT_TRUE(chart->majorGridlines(excel::CategoryAxis));
    EXPECT_FALSE(chart->majorGridlines(excel::ValueAxis));
    EXPECT_TRUE(chart->hasDataTable());

    // n = 0 on the mail sheet: the planned day alone, totals in row 7; the
    // chart keeps the template's line type without the option.
    SheetRun mail(mailVisitTrendKind());
    ASSERT_FALSE(copyModelSheet(mail.w, QStringLiteral("00001")).has_value());
    VisitTrendCampaign m{QStringLiteral("00001"), QStringLiteral("20100501"), QStringLiteral("件名"), 50, 47};
    ASSERT_EQ(SP_WriteVisitTrendSheet(mail.w, mailVisitTrendKind(), m, visitDayWindow(m.planned, 0), 0),
              QStringLiteral("OK"));
    SP_WriteVisitTrendTotals(mail.w, mail.w.current->name(), {});
    excel::Sheet &ms = *mail.w.current;
    EXPECT_EQ(ms.value(QStringLiteral("A3")).toString(), QStringLiteral("メール送信予定日(2010/05/01) の前後０日の来店数"));
    EXPECT_EQ(ms.value(QStringLiteral("H3")).toInt(), 47);
    EXPECT_EQ(ms.value(QStringLiteral("D7")).toString(), QStringLiteral("=SUM(D6:D6)"));
    std::shared_ptr<excel::Chart> line = ms.chart(QString::fromUtf8(VisitTrendChart));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->type(), excel::chart_type::Line);
    // A single day makes the reference one cell, R6C4, without a colon and a second corner.
    EXPECT_EQ(line->seriesValues(1), QStringLiteral("='00001'!R6C4"));

    // A planned date that is no date: no day row, and the totals add nothing
    // of the header above them.
    ASSERT_FALSE(copyModelSheet(mail.w, QStringLiteral("00002")).has_value());
    // The window for this date is empty, so no row is written and the totals move up to row 6. A
    // sum from row 6 back to row 5 would be read as D5:D6 and take in the header and the total
    // itself.
    VisitTrendCampaign bad{QStringLiteral("00002"), QStringLiteral("2010"), QString(), 0, 0};
    ASSERT_EQ(SP_WriteVisitTrendSheet(mail.w, mailVisitTrendKind(), bad, visitDayWindow(bad.planned, 3), 3),
              QStringLiteral("OK"));
    SP_WriteVisitTrendTotals(mail.w, mail.w.current->name(), {});
    // The second copy made another sheet current. The reference ms still names the first one, so
    // these checks go through the writer state.
    EXPECT_EQ(mail.w.current->value(QStringLiteral("A6")).toString(), QStringLiteral("合計"));
    EXPECT_EQ(mail.w.current->value(QStringLiteral("D6")).toInt(), 0);
}

namespace {

// Takes row and column counted from 1, as on the sheet, and turns them into array positions
// counted from 0. A column past the end of its row gives an invalid value, which reads as empty
// text or 0.
QVariant cellOf(const QJsonObject &book, const QString &sheet, int row, int col)
{
    return tavtest::xlsRows(book, sheet).at(row - 1).toArray().at(col - 1).toVariant();
}

} // namespace

TEST(VisitTrend, WritersSaveTheirBooksAndRestartTheLauncher)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP19X")));
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP29X")));
    // These stand in for the two launchers. The request names one of them in field 1: TAVYP03 for
    // the DM run and TAVYP04 for the mail run.
    inst.fakeProgram(QStringLiteral("TAVYP03"));
    inst.fakeProgram(QStringLiteral("TAVYP04"));
    {
        // The template has to be in the program folder before the writer starts. The block quits
        // this office instance first, so it is not still running beside the writer's own.
        auto app = excel::createOfficeApplication();
        writeTrendTemplate(*app, QStringLiteral("TAVYP19X"), inst.layout.programFolder);
        app->quit();
    }

    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    Database &db = SP_Db();
    addDmCampaign(db, QStringLiteral("00012"), QStringLiteral("20100501"));
    addDmCampaign(db, QStringLiteral("00013"), QStringLiteral("20100601"));
    addDmRecipient(db, QStringLiteral("00012"), QStringLiteral("0000001"));
    addDmRecipient(db, QStringLiteral("00012"), QStringLiteral("0000002"));
    addVisit(db, QStringLiteral("0000001"), QStringLiteral("20100501"), QStringLiteral("100000"));
    addVisit(db, QStringLiteral("0000001"), QStringLiteral("20100501"), QStringLiteral("150000"));
    addVisit(db, QStringLiteral("0000002"), QStringLiteral("20100503"), QStringLiteral("100000"));
    // The writer runs as a separate program on the same data, so the test closes its databases
    // before starting it.
    SP_CloseDatabases();

    // Slot 34 "0" takes the link back off every campaign sheet.
    const QString base = inst.dir.path() + QStringLiteral("/分析/ＤＭ来店推移");
    tav::JobRequestRecord req(tav::JobLayout::Workbook);
    req.setField(1, QStringLiteral("TAVYP03"));
    // Fields 5 and 8 are the first and last campaign number, field 15 is the number of days as
    // text and field 35 is the path of the book.
    req.setField(5, QStringLiteral("00012"));
    req.setField(8, QStringLiteral("00013"));
    req.setField(15, QStringLiteral("3"));
    req.setField(34, QStringLiteral("0"));
    req.setField(35, base + QStringLiteral(".xls"));
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP19X"), req, 90000));
    // The request asks for .xls, but the book is saved with the extension in capitals. The log
    // entry and the reading below use that name.
    const QString book = base + QStringLiteral(".XLS");
    const QString log = run.lines(run.log).join('\n'), msgs = run.lines(run.messages).join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("show-book ") + book)) << log.toStdString() << "\n" << msgs.toStdString();
    EXPECT_TRUE(msgs.isEmpty()) << msgs.toStdString();

    const QJsonObject read = tavtest::readXlsBook(book);
    // Two campaign sheets and the index sheet make three, so the model sheet they were copied from
    // is not left in the book.
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray().size(), 3);
    const QString s = QStringLiteral("00012");
    EXPECT_EQ(cellOf(read, s, 1, 2).toString(), QString());
    EXPECT_EQ(cellOf(read, s, 2, 1).toString(), QStringLiteral("00012:春の案内00012"));
    EXPECT_EQ(cellOf(read, s, 2, 8).toDouble(), 120);
    EXPECT_EQ(cellOf(read, s, 6, 1).toDouble(), -3);
    EXPECT_EQ(cellOf(read, s, 6, 3).toString(), QStringLiteral("水"));
    // Row 6 is 28 April, so 1 May is row 9 with two visits and 3 May is row 11 with one. The total
    // in row 13 is therefore 3.
    EXPECT_EQ(cellOf(read, s, 9, 4).toDouble(), 2);
    EXPECT_EQ(cellOf(read, s, 11, 4).toDouble(), 1);
    EXPECT_EQ(cellOf(read, s, 13, 1).toString(), QStringLiteral("合計"));
    EXPECT_EQ(cellOf(read, s, 13, 4).toDouble(), 3); // the sum, calculated
    EXPECT_EQ(cellOf(read, QStringLiteral("00013"), 13, 4).toDouble(), 0);
    const QString index = QStringLiteral("抽出条件");
    EXPECT_EQ(cellOf(read, index, 1, 3).toString(), QStringLiteral("ＤＭ発送前後来店者数推移"));
    EXPECT_EQ(cellOf(read, index, 3, 3).toString(), QStringLiteral("00012～00013"));
    // The index lists one campaign per row from row 6 on, the number in column 3 and the memo in
    // column 4, so 00013 stands in row 7.
    EXPECT_EQ(cellOf(read, index, 6, 3).toString(), QStringLiteral("00012"));
    EXPECT_EQ(cellOf(read, index, 7, 4).toString(), QStringLiteral("春の案内00013"));

    // The office's own view: sheets in campaign order, the chart on the
    // campaign's own rows although the sheet name is all digits.
    auto office = excel::createOfficeApplication();
    auto b = office->open(book, true);
    EXPECT_EQ(b->sheetNames(), (QStringList{s, QStringLiteral("00013"), index}));
    auto sheet = b->sheet(s);
    // This has to stop the test when there is no chart, because taking the first name of an empty
    // list is not allowed.
    ASSERT_EQ(sheet->chartNames().size(), 1);
    auto chart = sheet->chart(sheet->chartNames().first());
    EXPECT_EQ(chart->seriesValues(1), QStringLiteral("='00012'!R6C4:R12C4"));
    EXPECT_EQ(chart->seriesXValues(1), QStringLiteral("='00012'!R6C1:R12C1"));
    office->quit();

    // The mail writer with no campaign in the range: the message, then a
    // book with the index sheet alone (memory spreadsheet).
    qputenv("TAV_SPREADSHEET", "memory");
    auto memory = excel::createMemoryApplication();
    writeTrendTemplate(*memory, QStringLiteral("TAVYP29X"), inst.layout.programFolder);
    const QString mailBook = inst.dir.path() + QStringLiteral("/分析/メール来店推移.XLS");
    // Only the launcher and the path change; the range 00012 to 00013 carries over. Both numbers
    // exist as DM campaigns but not as mail campaigns, so the mail writer has to find nothing.
    req.setField(1, QStringLiteral("TAVYP04"));
    req.setField(35, mailBook);
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP29X"), req, 30000));
    // The setting reaches the writer through the environment it inherits. It is taken back so that
    // later tests in this process do not run on the memory spreadsheet.
    qunsetenv("TAV_SPREADSHEET");
    EXPECT_TRUE(run.lines(run.log).contains(QStringLiteral("show-book ") + mailBook));
    // The DM run left no message, so the list holds exactly one line, which starts with the name
    // of the writer. Finding no data still counts as a completed run: the book is saved and shown.
    EXPECT_EQ(run.lines(run.messages), (QStringList{QStringLiteral("TAVYP29X: 条件にあてはまるデータはありませんでした")}));
    auto m = memory->open(mailBook);
    EXPECT_EQ(m->sheetNames(), (QStringList{index}));
    // Sheets are counted from 1. The label names the mail number as the condition, so the index
    // text follows the kind of writer.
    EXPECT_EQ(m->sheet(1)->value(QStringLiteral("C2")).toString(), QStringLiteral("抽出条件:メール番号"));
}
