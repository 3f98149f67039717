// The send-history books on the in-memory spreadsheet: campaigns of the range
// in order of planned date, the cells of a row, the totals row, the condition
// sheet, and the stops at the row limit and the cancel flag.
#include "workbooks/campaign/sendhistory.h"
#include "menus/tests/menufixture.h"

#include "common/jobrequest.h"
#include "common/switching.h"
#include "common/testsupport/xlsreadback.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "excel/cells.h"
#include "workbooks/campaignlauncher.h"
#include "workbooks/launcher.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

// Serves both writers: info decides which template is opened and which master table is filled. It
// is held as a reference, so the object passed in has to outlive the fixture. The writer state is
// declared last and so is destroyed before the application and the folder.
struct SendHistoryFixture {
    DataInstallation inst;
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;
    const SendHistoryWriterInfo &info;

    explicit SendHistoryFixture(const SendHistoryWriterInfo &i) : info(i)
    {
        // The template has to be in the folder before openWriterBooks opens it.
        for (const excel::TemplateDefinition &d : sendHistoryTemplateDefinitions())
            if (d.program == info.program)
                excel::writeTemplateBook(*app, d, dir.path());
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), info.program)));
    }

    // A campaign in the master of the writer.
    void campaign(const char *number, const char *planned, qint32 count, const char *printed = "",
                  qint32 printedCount = 0, const char *over = "1", const char *memo = "")
    {
        const QString n = QString::fromLatin1(number), memoText = QString::fromUtf8(memo);
        // The table chosen here must match the record and putter chosen below, as one statement
        // serves both branches and is executed once after them.
        Statement st = inst.db().prepare(tables::insertSql(info.mail ? tables::mailMasterTable() : tables::dmMasterTable()));
        if (info.mail) {
            MailMasterRecord m;
            m.M6EmlBan = n;
            m.M6KihYot = QString::fromLatin1(planned);
            m.M6TyuYts = count;
            m.M6PrnYMD = QString::fromLatin1(printed);
            m.M6PrnKaz = printedCount;
            m.M6TyuOvf = QString::fromLatin1(over);
            m.M6KihMem = memoText;
            SP_PutMailMasterRecord(st, m);
        } else {
            DmMasterRecord d;
            d.M4DmmBan = n;
            d.M4KihYot = QString::fromLatin1(planned);
            d.M4TyuYts = count;
            d.M4PrnYMD = QString::fromLatin1(printed);
            d.M4PrnKaz = printedCount;
            d.M4TyuOvf = QString::fromLatin1(over);
            d.M4KihMem = memoText;
            SP_PutDmMasterRecord(st, d);
        }
        st.exec();
    }

    // Numbers 00001 to n, all with one planned date, so the order in the book falls back to the
    // number and the last row shows how far the writer came. The planned counts are 10, 20, 30 and
    // so on.
    void campaigns(int n)
    {
        for (int i = 1; i <= n; ++i)
            campaign(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')).toLatin1().constData(), "20110301", 10 * i);
    }

    // The first sheet is the data sheet whether or not deleteDefaultSheets has run; tests read it
    // in both states.
    std::shared_ptr<excel::Sheet> data() { return w.output->sheet(1); }
    std::shared_ptr<excel::Sheet> conditions() { return w.output->sheet(QString::fromUtf8(ConditionSheetName)); }
    // Starts at row 2, below the headings, and includes lastRow. Numbers come back as text.
    QStringList column(int col, int lastRow)
    {
        QStringList out;
        for (const QVariantList &row : data()->values(excel::SP_RangeAddress(2, col, lastRow, col)))
            out << row.value(0).toString();
        return out;
    }
};

} // namespace

TEST(SendHistory, DmCampaignsInPlannedDateOrderWithTotals)
{
    SendHistoryFixture f(dmSendHistoryInfo());
    // Inserted out of order on purpose. 00002 and 00003 share a planned date and are ordered by
    // number; 00001 has the lowest number but the latest date and goes last.
    f.campaign("00003", "20110301", 1234, "20110228", 1200, "2", " 春の案内 ");
    f.campaign("00001", "20110401", 5, "", 0, "");
    f.campaign("00002", "20110301", 100, "20110227", 90, "1", "新商品");
    f.campaign("00004", "20110101", 7); // outside the range
    QList<std::pair<int, int>> progress;
    SendHistoryOptions o;
    // Collects each call so that the number of calls, their order and the total can be compared in
    // one go.
    o.progress = [&](qint32 done, qint32 total) { progress << std::pair{int(done), int(total)}; };
    EXPECT_EQ(writeSendHistoryBook(f.w, f.inst.db(), f.info, QStringLiteral("00001"), QStringLiteral("00003"), o), 3);
    // Removes the sheets a new book starts with; the list of sheet names below expects just the
    // two that were written.
    deleteDefaultSheets(f.w);

    EXPECT_EQ(f.w.output->sheetNames(), (QStringList{QStringLiteral("ＤＭ発送履歴"), QStringLiteral("抽出条件")}));
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(f.data()->value(QStringLiteral("B1")), QStringLiteral("ＤＭ番号"));
    // A campaign not yet printed shows ten blanks, the width of a date such as 2011/02/27, and a
    // full-width blank for the weekday.
    const QString blank10(10, QLatin1Char(' '));
    // Row 4 is the sparse campaign: its empty over-count option reads as option 2 and its empty
    // memo leaves the cell empty. Three campaigns fill rows 2 to 4, so the totals stand in row 5
    // and sum E2:E4 and H2:H4.
    const excel::Table expected{
        {"   1:", "00002", "2011/03/01", "火", 100, "2011/02/27", "日", 90, "1:そのまま", "新商品"},
        {"   2:", "00003", "2011/03/01", "火", 1234, "2011/02/28", "月", 1200, "2:予定数にあわす", "春の案内"},
        {"   3:", "00001", "2011/04/01", "金", 5, blank10, "　", 0, "2:予定数にあわす", QVariant()},
        {QVariant(), QVariant(), "合計", QVariant(), "=SUM(E2:E4)", QVariant(), QVariant(), "=SUM(H2:H4)", QVariant(),
         QVariant()},
    };
    const excel::Table got = f.data()->values(QStringLiteral("A2:J5"));
    // Compared as texts, which lets an empty cell equal an empty string and a number equal its
    // digits; the type of a count is therefore checked separately below.
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(got[r][c].toString(), expected[r][c].toString()) << "row " << r + 2 << " column " << c + 1;
    EXPECT_EQ(got[1][4].typeId(), QMetaType::Int); // counts are numbers the totals add up
    EXPECT_EQ(f.data()->value(QStringLiteral("A6")), QVariant());
    // Leading zeros of campaign numbers and number-like memos stay.
    EXPECT_EQ(f.data()->numberFormat(QStringLiteral("B2")), QStringLiteral("@"));
    EXPECT_EQ(f.data()->numberFormat(QStringLiteral("J3")), QStringLiteral("@"));
    EXPECT_EQ(f.data()->numberFormat(QStringLiteral("E3")), QStringLiteral("#,##0"));
    EXPECT_EQ(f.data()->numberFormat(QStringLiteral("H5")), QStringLiteral("#,##0"));
    EXPECT_EQ(f.data()->numberFormat(QStringLiteral("E5")), QStringLiteral("#,##0"));
    // Only the totals row is coloured, over A to J.
    EXPECT_EQ(f.data()->interiorColorIndex(QStringLiteral("A5")), 34);
    EXPECT_EQ(f.data()->interiorColorIndex(QStringLiteral("J5")), 34);
    EXPECT_EQ(f.data()->interiorColorIndex(QStringLiteral("K5")), 0);
    EXPECT_EQ(f.data()->interiorColorIndex(QStringLiteral("A4")), 0);

    EXPECT_EQ(f.conditions()->values(QStringLiteral("C1:C3")),
              (excel::Table{{QStringLiteral("ＤＭ発送履歴")}, {QStringLiteral("抽出条件:ＤＭ番号")},
                            {QStringLiteral("00001～00003")}}));
    // Cell E1 is where the note about an incomplete book goes, so it has to be empty after a full
    // run.
    EXPECT_EQ(f.conditions()->value(QStringLiteral("E1")), QVariant());
}

TEST(SendHistory, MailRowsHaveNineCellsWithTheSubject)
{
    SendHistoryFixture f(mailSendHistoryInfo());
    // The over-count options 1 and 2 are stored for these campaigns but appear nowhere in the
    // expected row: the mail book has no column for them.
    f.campaign("00002", "20110301", 50, "20110301", 48, "1", " 夏のセール ");
    f.campaign("00001", "20110302", 20, "", 0, "2", "0012");
    // Called without options, so neither a progress, cancel nor message function is needed.
    EXPECT_EQ(writeSendHistoryBook(f.w, f.inst.db(), f.info, QStringLiteral("00001"), QStringLiteral("00002")), 2);
    deleteDefaultSheets(f.w);
    EXPECT_EQ(f.w.output->sheetNames(), (QStringList{QStringLiteral("メール送信履歴"), QStringLiteral("抽出条件")}));
    // Reads one column more than the mail row has, to show that J stays empty where the DM book
    // has its memo.
    EXPECT_EQ(f.data()->values(QStringLiteral("A2:J2")),
              (excel::Table{{QStringLiteral("   1:"), QStringLiteral("00002"), QStringLiteral("2011/03/01"),
                             QStringLiteral("火"), 50, QStringLiteral("2011/03/01"), QStringLiteral("火"), 48,
                             QStringLiteral("夏のセール"), QVariant()}}));
    // Campaign 00001 has the later date and stands in row 3. Its number-like subject must not turn
    // into 12.
    EXPECT_EQ(f.data()->value(QStringLiteral("I3")), QStringLiteral("0012"));
    EXPECT_EQ(f.data()->numberFormat(QStringLiteral("I3")), QStringLiteral("@"));
    EXPECT_EQ(f.data()->value(QStringLiteral("E4")), QStringLiteral("=SUM(E2:E3)"));
    EXPECT_EQ(f.data()->value(QStringLiteral("H4")), QStringLiteral("=SUM(H2:H3)"));
    EXPECT_EQ(f.data()->interiorColorIndex(QStringLiteral("I4")), 34);
    EXPECT_EQ(f.data()->interiorColorIndex(QStringLiteral("J4")), 0);
    EXPECT_EQ(f.conditions()->value(QStringLiteral("C2")), QStringLiteral("抽出条件:メール番号"));
}

TEST(SendHistory, StopsStillFinishTheBook)
{
    // written counts campaigns and totalsRow is always written + 2, for the heading above and the
    // totals below: 3 gives row 5, 230 gives row 232. A cancelAt of 0 means no cancel, as the
    // reported count starts at 1.
    struct Case {
        const char *what;
        int campaigns, rowLimit, cancelAt;
        int written, totalsRow;
        bool message;
    };
    // The first two cases fix the limit: five campaigns with a limit of 3 stop with a message,
    // while exactly three pass without one. In the cancel case the flag rises when 3 is reported;
    // campaign 3 is still written and the fourth is not.
    const Case cases[] = {
        {"row limit", 5, 3, 0, 3, 5, true},
        {"exactly at the limit", 3, 3, 0, 3, 5, false},
        {"cancel answered before campaign 3", 5, 100, 3, 3, 5, false},
        {"longer than one block", 230, 65000, 0, 230, 232, false},
    };
    for (const Case &c : cases) {
        // A new fixture for each case, so the campaigns and sheets of one case cannot reach the
        // next.
        SendHistoryFixture f(mailSendHistoryInfo());
        f.campaigns(c.campaigns);
        bool cancel = false;
        QStringList messages;
        SendHistoryOptions o;
        o.rowLimit = c.rowLimit;
        // Once set, cancel stays set, whatever later progress calls report.
        o.progress = [&](qint32 done, qint32) { cancel = cancel || done == c.cancelAt; };
        o.cancelled = [&] { return cancel; };
        o.message = [&](const QString &m) { messages << m; };
        EXPECT_EQ(writeSendHistoryBook(f.w, f.inst.db(), f.info, QStringLiteral("00001"), QStringLiteral("99999"), o),
                  c.written)
            << c.what;
        // The sums must end at the last row really written, not at the number of campaigns in the
        // range: three written of five gives E2:E4.
        const QString last = QString::number(c.totalsRow - 1);
        EXPECT_EQ(f.data()->value(c.totalsRow, 3), QStringLiteral("合計")) << c.what;
        EXPECT_EQ(f.data()->value(c.totalsRow, 5), QStringLiteral("=SUM(E2:E") + last + ")") << c.what;
        EXPECT_EQ(f.data()->value(c.totalsRow + 1, 1), QVariant()) << c.what;
        // With equal planned dates the campaigns come in number order, so the last number equals
        // the count written.
        EXPECT_EQ(f.column(2, c.totalsRow - 1).last(), QStringLiteral("%1").arg(c.written, 5, 10, QLatin1Char('0')))
            << c.what;
        // Only the row limit gives a message, with the limit in its text; a cancel stays silent.
        EXPECT_EQ(messages, c.message ? QStringList{QStringLiteral("%1 件を超えたためこれで中止します").arg(c.rowLimit)}
                                      : QStringList())
            << c.what;
        // Either kind of stop leaves the note on the condition sheet, so an incomplete book can be
        // recognised later.
        const bool stopped = c.written < c.campaigns;
        EXPECT_EQ(f.conditions()->value(QStringLiteral("E1")), stopped ? QVariant(incompleteNote()) : QVariant())
            << c.what;
    }
}

TEST(SendHistory, EmptyRangeGivesHeadingsAndZeroTotals)
{
    SendHistoryFixture f(dmSendHistoryInfo());
    f.campaigns(3);
    // Three campaigns exist, but the range runs backwards, from 00003 to 00001, and so matches
    // none.
    EXPECT_EQ(writeSendHistoryBook(f.w, f.inst.db(), f.info, QStringLiteral("00003"), QStringLiteral("00001")), 0);
    EXPECT_EQ(f.data()->value(QStringLiteral("A1")), QStringLiteral("No."));
    // Plain zeros instead of formulas. With no rows the totals move up to row 2, where the usual
    // sum would be E2:E1 and take in its own cell.
    EXPECT_EQ(f.data()->values(QStringLiteral("C2:H2")),
              (excel::Table{{QStringLiteral("合計"), QVariant(), 0, QVariant(), QVariant(), 0}}));
    EXPECT_EQ(f.data()->value(QStringLiteral("C3")), QVariant());
    // The range is shown as it was given, not put in order.
    EXPECT_EQ(f.conditions()->value(QStringLiteral("C3")), QStringLiteral("00003～00001"));
}

TEST(SendHistory, CellTexts)
{
    // Right-aligned to four places before the colon; a number of five digits makes the text wider
    // and is not cut.
    const std::pair<int, const char *> numbers[] = {{1, "   1:"}, {999, " 999:"}, {12345, "12345:"}};
    for (const auto &[k, text] : numbers)
        EXPECT_EQ(sendHistoryRunningNumber(k), QString::fromLatin1(text));
    // Only 1 selects the first text. Everything else, including an empty or unknown option, reads
    // as option 2.
    const std::pair<const char *, const char *> options[] = {
        {"1", "1:そのまま"}, {"2", "2:予定数にあわす"}, {"", "2:予定数にあわす"}, {"9", "2:予定数にあわす"}};
    for (const auto &[option, text] : options)
        EXPECT_EQ(overCountText(QString::fromLatin1(option)), QString::fromUtf8(text)) << option;
}

namespace {

// The launcher's last inputs: report 7 over the range, into the book.
void prepareLauncher(const CampaignLauncherKind &kind, const QString &book)
{
    // Written to the settings file of the given launcher, which reads it at its start, so this has
    // to run before the process is started. Switching on the report name turns the book 結果.XLS
    // into 結果_ＤＭ発送履歴.XLS or 結果_メール送信履歴.XLS.
    CampaignLauncherSettings s;
    s.reportNumber = QStringLiteral("07");
    s.fromNumber = QStringLiteral("00001");
    s.toNumber = QStringLiteral("00003");
    s.outputBook = book;
    s.addReportName = QStringLiteral("1");
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(writeCampaignLauncherSettings(launcherSettingsPath(kind.own), s));
}

} // namespace

// The launchers start the writers: TAVYP03 the DM writer with the office, the
// book read back; TAVYP04 the mail writer on the in-memory spreadsheet. Both
// writers start their launcher again and show the book.
TEST(SendHistoryProcess, LaunchersStartTheWritersAndTheBooksAreSaved)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    // The launchers are real programs here, as the test begins with a click in them.
    for (const char *code : {"TAVYP03", "TAVYP17X", "TAVYP04", "TAVYP27X"})
        ASSERT_TRUE(run.copyProgram(QString::fromLatin1(code))) << code;
    {
        auto app = excel::createOfficeApplication();
        // Entry 0 is the template of the DM writer and entry 1, used further down, that of the
        // mail writer.
        excel::writeTemplateBook(*app, sendHistoryTemplateDefinitions().at(0), inst.layout.programFolder);
        app->quit();
    }
    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    // Uses the open database of the process, so it can only be called between SP_OpenDatabases and
    // SP_CloseDatabases.
    auto put = [](const tables::Table &t, auto record, auto putter) {
        Statement st = SP_Db().prepare(tables::insertSql(t));
        putter(st, record);
        st.exec();
    };
    put(tables::dmMasterTable(), DmMasterRecord{"00003", "20110301", "春の案内", 1234, "2", "20110228", "", 1200},
        SP_PutDmMasterRecord);
    put(tables::dmMasterTable(), DmMasterRecord{"00001", "20110401", "", 5, "1", "", "", 0}, SP_PutDmMasterRecord);
    put(tables::dmMasterTable(), DmMasterRecord{"00002", "20110301", "12", 100, "1", "20110227", "", 90},
        SP_PutDmMasterRecord);
    // The mail record has one member more than the DM record: the body path after the subject,
    // left empty here.
    put(tables::mailMasterTable(), MailMasterRecord{"00002", "20110301", "夏のセール", "", 50, "1", "20110301", "", 48},
        SP_PutMailMasterRecord);
    // Closed before the launcher and the writer, which are processes of their own, use the
    // databases.
    SP_CloseDatabases();

    const QString book = inst.dir.path() + QStringLiteral("/分析/結果.XLS");
    const QString saved = inst.dir.path() + QStringLiteral("/分析/結果_ＤＭ発送履歴.XLS");
    QDir().mkpath(inst.dir.path() + QStringLiteral("/分析"));
    prepareLauncher(dmLauncherKind(), book);
    // Two lines for each launcher because it appears twice: the click starts the writer, and the
    // escape closes the launcher that the writer starts again.
    ASSERT_TRUE(textfile::writeLines(run.script, {"TAVYP03 click cmdF12", "TAVYP03 key esc", "TAVYP04 click cmdF12",
                                                  "TAVYP04 key esc"}));
    tav::SP_WriteLaunchToken(QStringLiteral("MN"));
    QProcess p;
    run.start(p, QStringLiteral("TAVYP03"));
    ASSERT_TRUE(p.waitForStarted(5000));
    // This line is logged by the restarted launcher, so by then the writer has finished and the
    // book can be read.
    EXPECT_TRUE(run.waitFor(run.log, QStringLiteral("TAVYP03 key esc"), 90000))
        << run.lines(run.log).join('\n').toStdString() << "\n" << run.lines(run.messages).join('\n').toStdString();
    const QStringList log = run.lines(run.log);
    EXPECT_TRUE(log.contains(QStringLiteral("show-book ") + saved)) << log.join('\n').toStdString();
    EXPECT_TRUE(run.lines(run.messages).isEmpty()) << run.lines(run.messages).join('\n').toStdString();

    const QJsonObject read = tavtest::readXlsBook(saved);
    EXPECT_EQ(read["sheets"].toArray().toVariantList(),
              (QVariantList{QStringLiteral("ＤＭ発送履歴"), QStringLiteral("抽出条件")}));
    const QJsonArray data = read["cells"].toObject()[QStringLiteral("ＤＭ発送履歴")].toArray();
    // Heading, three campaigns and the totals. Index 0 is the heading row, so campaigns have the
    // indexes 1 to 3.
    ASSERT_EQ(data.size(), 5);
    QStringList numbers;
    for (int r = 1; r <= 3; ++r)
        numbers << data.at(r).toArray().at(1).toString();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("00002"), QStringLiteral("00003"), QStringLiteral("00001")}));
    EXPECT_EQ(data.at(1).toArray().at(9).toString(), QStringLiteral("12")); // a memo stays text
    EXPECT_EQ(data.at(2).toArray().at(0).toString(), QStringLiteral("   2:"));
    EXPECT_EQ(data.at(2).toArray().at(4).toDouble(), 1234);
    const QJsonArray totals = data.at(4).toArray();
    EXPECT_EQ(totals.at(2).toString(), QStringLiteral("合計"));
    // 100 + 1234 + 5 planned; the printed counts below add up to 90 + 1200 + 0 = 1290.
    EXPECT_EQ(totals.at(4).toDouble(), 1339); // the office calculated the sums
    EXPECT_EQ(totals.at(7).toDouble(), 1290);
    const QJsonArray cond = read["cells"].toObject()[QStringLiteral("抽出条件")].toArray();
    ASSERT_EQ(cond.size(), 3);
    EXPECT_EQ(cond.at(2).toArray().at(2).toString(), QStringLiteral("00001～00003"));

    // The mail launcher and writer on the in-memory spreadsheet.
    qputenv("TAV_SPREADSHEET", "memory");
    auto memory = excel::createMemoryApplication();
    excel::writeTemplateBook(*memory, sendHistoryTemplateDefinitions().at(1), inst.layout.programFolder);
    // The same output book as for the DM launcher; the appended report name keeps the two results
    // apart.
    prepareLauncher(mailLauncherKind(), book);
    tav::SP_WriteLaunchToken(QStringLiteral("MN"));
    QProcess p4;
    run.start(p4, QStringLiteral("TAVYP04"));
    // The result is kept first so that the variable can be removed before anything is checked.
    const bool back = run.waitFor(run.log, QStringLiteral("TAVYP04 key esc"), 30000);
    qunsetenv("TAV_SPREADSHEET");
    EXPECT_TRUE(back) << run.lines(run.log).join('\n').toStdString();
    const QString mailBook = inst.dir.path() + QStringLiteral("/分析/結果_メール送信履歴.XLS");
    EXPECT_TRUE(run.lines(run.log).contains(QStringLiteral("show-book ") + mailBook));
    auto b = memory->open(mailBook);
    EXPECT_EQ(b->sheetNames(), (QStringList{QStringLiteral("メール送信履歴"), QStringLiteral("抽出条件")}));
    EXPECT_EQ(b->sheet(1)->value(QStringLiteral("I2")), QStringLiteral("夏のセール"));
    // With a single mail campaign in row 2 the totals follow in row 3.
    EXPECT_EQ(b->sheet(1)->value(QStringLiteral("C3")), QStringLiteral("合計"));
}
