// The number-content writers: visitors counted once per campaign within the
// window, the log, and one campaign sheet with its data, its conditions or
// analysis source and the start of its mail body.
#include "workbooks/campaign/numbercontent.h"
#include "workbooks/campaignlauncher.h"
#include "menus/tests/menufixture.h"

#include "common/codec.h"
#include "common/jobrequest.h"
#include "common/switching.h"
#include "common/files.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"
#include "data/analysissource.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "data/mailbody.h"
#include "common/textfile.h"
#include "excel/spreadsheet.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

// Record is deduced from both r and put, so a record passed with the putter of another record type
// does not compile. The table is not tied to them: a caller has to name the table whose columns
// the putter fills.
template <class Record>
void insert(Database &db, const tables::Table &table, const Record &r, void (*put)(Statement &, const Record &))
{
    Statement st = db.prepare(tables::insertSql(table));
    put(st, r);
    st.exec();
}

// A temporary installation plus short helpers that each add one master, history or visit row. inst
// is declared first because the constructor builds the paths from it.
struct CampaignData {
    DataInstallation inst;

    CampaignData()
    {
        // Taken by reference, since the code under test finds its folders through this shared
        // context; a copy would leave the context unchanged. The folder names are appended without
        // a separator, so inst.data has to end in a slash for them to be subfolders.
        auto &p = tav::ctx().paths;
        p.dmConditionFolder = inst.data + QStringLiteral("DMFR/");
        p.dmTargetFolder = inst.data + QStringLiteral("DMDT/");
        p.mailConditionFolder = inst.data + QStringLiteral("ELFR/");
        p.mailTargetFolder = inst.data + QStringLiteral("ELDT/");
        p.mailBodyFolder = inst.data + QStringLiteral("ELHB/");
        // The folders have to exist before the tests write condition, source and body files into
        // them. mkpath also succeeds on a folder that is already there.
        for (const QString &f : {p.dmConditionFolder, p.dmTargetFolder, p.mailConditionFolder, p.mailTargetFolder,
                                 p.mailBodyFolder})
            QDir().mkpath(f);
    }
    Database &db() { return inst.db(); }
    // Planned and printed counts are fixed at 10 and 8, two different values, so a test can tell
    // which one ended up in planned and which in last.
    void dm(const char *number, const char *planned, const char *memo)
    {
        DmMasterRecord m;
        m.M4DmmBan = QString::fromUtf8(number);
        m.M4KihYot = QString::fromUtf8(planned);
        m.M4KihMem = QString::fromUtf8(memo);
        m.M4TyuYts = 10;
        m.M4PrnKaz = 8;
        m.M4PrnYMD = QStringLiteral("20101125");
        m.M4PrnHMS = QStringLiteral("093000");
        insert(db(), tables::dmMasterTable(), m, SP_PutDmMasterRecord);
    }
    // body is the path of the body text file, not the text itself.
    void mail(const char *number, const char *planned, const QString &body)
    {
        MailMasterRecord m;
        m.M6EmlBan = QString::fromUtf8(number);
        m.M6KihYot = QString::fromUtf8(planned);
        m.M6KihMem = QStringLiteral("件名");
        m.M6HbnFnm = body;
        insert(db(), tables::mailMasterTable(), m, SP_PutMailMasterRecord);
    }
    // The send date is the same early day in every row. Visits of November 2010 still count for
    // campaign 00001, which shows that the window starts at the planned date of the master and not
    // at this one.
    void sent(bool mail, const char *number, const char *member)
    {
        if (mail)
            insert(db(), tables::mailHistoryTable(),
                   MailHistoryRecord{QString::fromUtf8(number), QString::fromUtf8(member), QStringLiteral("20100101"),
                                     QStringLiteral("0900")},
                   SP_PutMailHistoryRecord);
        else
            insert(db(), tables::dmHistoryTable(),
                   DmHistoryRecord{QString::fromUtf8(number), QString::fromUtf8(member), QStringLiteral("20100101"),
                                   QStringLiteral("0900")},
                   SP_PutDmHistoryRecord);
    }
    void visit(const char *member, const char *date)
    {
        // Shared by all fixtures of the process, so every visit gets a number of its own, the
        // first being 100001. Several visits of one member on different days are therefore
        // separate rows.
        static int n = 0;
        PointHistoryRecord p;
        p.M2CusCod = QString::fromUtf8(member);
        p.M2BuyYmd = QString::fromUtf8(date);
        p.M2BuyHks = QStringLiteral("%1").arg(100000 + ++n);
        p.M2FlgSyu = QStringLiteral("1");
        insert(db(), tables::pointHistoryTable(), p, SP_PutPointHistoryRecord);
    }
};

// Compared as raw bytes, so the trailing comma and the CR LF of each line are part of what the
// tests fix.
QByteArray logOf(const NumberContentKind &kind)
{
    return tavtest::readAll(numberContentLogPath(kind));
}

} // namespace

TEST(NumberContent, VisitorsCountOncePerCampaignWithinTheWindow)
{
    CampaignData d;
    // The blanks around the memo are there to be trimmed; the expected text further down has none.
    d.dm("00001", "20101130", "  冬の案内 ");
    d.dm("00002", "20100131", "分析パック：上位顧客");
    d.dm("00003", "20100101", "範囲の外");
    for (const char *m : {"0000001", "0000002", "0000003"})
        d.sent(false, "00001", m);
    d.sent(false, "00002", "0000001");
    // Campaign 00003 lies beyond the requested range, so its recipient must add neither a campaign
    // nor a log line.
    d.sent(false, "00003", "0000001");
    // Member 1 came on the planned date, later and on the last day of the
    // window (30 November plus three months: 28 February); member 2 only just
    // before and just after it; member 3 not at all; member 4 got no DM.
    for (const char *day : {"20101130", "20101201", "20110228"})
        d.visit("0000001", day);
    d.visit("0000001", "20100430"); // within 31 January plus three months
    d.visit("0000002", "20101129");
    d.visit("0000002", "20110301");
    d.visit("0000004", "20101201");
    // A mail campaign of the same number has recipients of its own.
    d.mail("00001", "20101129", QString());
    d.sent(true, "00001", "0000002");

    const NumberContentKind &dm = dmNumberContentKind();
    // Old contents in the log show that a run replaces the file instead of appending to it.
    ASSERT_TRUE(tavtest::writeAll(numberContentLogPath(dm), "old lines\r\n"));
    // Range 00001 to 00002, three months, log switched on; the callback is set separately below.
    // The same object is changed and reused for all later runs of this test.
    NumberContentStep step{QStringLiteral("00001"), QStringLiteral("00002"), 3, true, {}};
    QStringList steps;
    // The callback stays in step for the later runs and keeps adding to steps, so the list has to
    // be compared before the second build.
    step.onStep = [&](const QString &t) { steps << t; };
    QList<NumberContentCampaign> c = SP_BuildNumberContentData(d.db(), dm, step);
    ASSERT_EQ(c.size(), 2);
    // One entry for the start, then one for each campaign found.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Step １"), QStringLiteral("DM 1"), QStringLiteral("DM 2")}));
    EXPECT_EQ(c[0].number, QStringLiteral("00001"));
    EXPECT_EQ(c[0].memo, QStringLiteral("冬の案内"));
    EXPECT_EQ(c[0].planned, 10);
    EXPECT_EQ(c[0].last, 8);
    // Three members got the DM. Member 1 came three times inside the window and counts once; both
    // visits of member 2 miss it by a day; member 3 never came. That leaves 1.
    EXPECT_EQ(c[0].visitors, 1);
    // Only member 1 got campaign 00002. The visit of 30 April is the last day of its window,
    // because 31 January plus three months is cut to the end of April; the visits from November on
    // are too late.
    EXPECT_EQ(c[1].visitors, 1);
    // One line per counted visitor, not per visit: campaign, member and a closing comma.
    EXPECT_EQ(logOf(dm), QByteArray("00001,0000001,\r\n00002,0000001,\r\n"));

    // Months 0 (or no number): the planned date alone; no log lines without slot 34 "1".
    step.months = 0;
    step.log = false;
    // Campaign 00001 keeps member 1, who came on 30 November itself. Campaign 00002 drops to 0, as
    // nobody came on 31 January.
    c = SP_BuildNumberContentData(d.db(), dm, step);
    EXPECT_EQ(c[0].visitors, 1);
    EXPECT_EQ(c[1].visitors, 0);
    // With logging off the file is still emptied, so the two lines of the run before are gone
    // while the file stays. Existence is checked apart from the contents because both matter.
    EXPECT_TRUE(QFile::exists(numberContentLogPath(dm)));
    EXPECT_EQ(logOf(dm), QByteArray());

    const NumberContentKind &mail = mailNumberContentKind();
    step.log = true;
    // Still months 0 and range 00001 to 00002, which holds a single mail campaign. Its planned
    // date is 29 November, the day member 2 came; member 1 has no mail history row and is not
    // counted.
    c = SP_BuildNumberContentData(d.db(), mail, step);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].visitors, 1);
    EXPECT_EQ(logOf(mail), QByteArray("00001,0000002,\r\n"));

    // Nothing in the range: no campaign, an empty log.
    step.from = step.to = QStringLiteral("00009");
    EXPECT_TRUE(SP_BuildNumberContentData(d.db(), dm, step).isEmpty());
    EXPECT_EQ(logOf(dm), QByteArray());
}

namespace {

// Opens the template book of one writer in the in-memory spreadsheet and fills campaign sheets
// from it. Members are destroyed in reverse order, so the writer state with its books goes before
// the application, and both before the folder.
struct SheetRun {
    CampaignData d;
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;

    explicit SheetRun(const NumberContentKind &kind)
    {
        // The template has to be written before openWriterBooks looks for it; only the one of the
        // requested program is needed.
        for (const excel::TemplateDefinition &t : numberContentTemplates())
            if (t.program == kind.program)
                excel::writeTemplateBook(*app, t, dir.path());
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // opening is reported and the test carries on.
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), kind.program)));
    }
    // The model sheet is copied first, because the writer fills the copy that is current in w. The
    // tests pass a new campaign number on each call, since the number is handed over for the new
    // sheet. The returned pointer keeps the sheet usable after a further call.
    std::shared_ptr<excel::Sheet> write(const NumberContentKind &kind, const NumberContentCampaign &c)
    {
        EXPECT_EQ(copyModelSheet(w, c.number), std::nullopt);
        EXPECT_EQ(SP_WriteNumberContentSheet(w, kind, c, ClassificationTable()), QStringLiteral("OK"));
        return w.current;
    }
    // The name is looked up in the template but the value is read from the filled sheet at the
    // same position, which works because the sheet is a copy of the model. An unknown name fails
    // the test and yields an empty value.
    QVariant named(const excel::Sheet &s, const QString &name) const
    {
        const auto place = w.templ->namedRange(name);
        EXPECT_TRUE(place) << name.toStdString();
        return place ? s.value(place->range.row, place->range.col) : QVariant();
    }
    // Both ends are included, and an empty cell gives an empty string. Column D is checked on the
    // way: a text split over several cells instead of joined in C would fail here.
    static QStringList columnC(const excel::Sheet &s, int from, int to)
    {
        QStringList out;
        for (int r = from; r <= to; ++r) {
            out << s.value(r, 3).toString();
            EXPECT_EQ(s.value(r, 4), QVariant()) << r;
        }
        return out;
    }
};

} // namespace

TEST(NumberContent, CampaignSheetShowsDataConditionsAndSource)
{
    const NumberContentKind &dm = dmNumberContentKind();
    SheetRun run(dm);
    NumberContentCampaign c{QStringLiteral("00001"), QStringLiteral("20101130"), QStringLiteral("冬の案内"), QString(),
                            10, 8, 3, QStringLiteral("20101125"), QStringLiteral("093000")};
    auto s = run.write(dm, c);
    // In the order of dm.cellNames, which differs from the member order of the campaign: planned
    // count 10, then print date and time, then last count 8 and visitors 3. The dates get slashes,
    // 30 November 2010 is a Tuesday, and 093000 loses its seconds.
    const QVariantList expected{QStringLiteral("00001"), QStringLiteral("2010/11/30"), QStringLiteral("火"),
                                QStringLiteral("冬の案内"), 10, QStringLiteral("2010/11/25"), QStringLiteral("09:30"), 8, 3};
    // expected needs a value at the same position for each cell name, so a name added to the kind
    // needs one here too.
    for (int i = 0; i < dm.cellNames.size(); ++i)
        EXPECT_EQ(run.named(*s, dm.cellNames[i]), expected[i]) << dm.cellNames[i].toStdString();
    EXPECT_EQ(s->value(QStringLiteral("B1")), QStringLiteral("抽出条件へ")); // the split clears it when asked
    // No condition file: the default DM conditions are described, and no
    // empty file is left behind.
    const QStringList defaults = campaignConditionLines(dm, c.number, ClassificationTable());
    // An empty list would make the row range below empty and the comparison meaningless.
    ASSERT_FALSE(defaults.isEmpty());
    EXPECT_FALSE(QFile::exists(SP_DmConditionFilePath(c.number)));
    // Conditions start in row 7, so n lines end in row 6 + n; the row after that has to be empty.
    // With three lines that is rows 7 to 9 and an empty row 10.
    EXPECT_EQ(SheetRun::columnC(*s, 7, 6 + int(defaults.size())), defaults);
    EXPECT_EQ(s->value(6 + int(defaults.size()) + 1, 3), QVariant());

    // The stored conditions of the campaign, one line each, parts run together.
    selection::ConditionRecord record =
        selection::SP_ResetConditionsForMode(selection::ConditionRecord(), QStringLiteral("DM"));
    // The record returned by the write is the one described below, so the expected text follows
    // what the write hands back.
    record = selection::SP_WriteConditionFile(SP_DmConditionFilePath(QStringLiteral("00005")), record);
    const QList<QStringList> table = selection::SP_DescribeConditionsAsTable(
        selection::SP_DescribeConditions(record, ClassificationTable()), ClassificationTable());
    const QStringList lines = campaignConditionLines(dm, QStringLiteral("00005"), ClassificationTable());
    // Stops here on a mismatch, before first() is called on a list that might be empty.
    ASSERT_EQ(lines.size(), table.size());
    EXPECT_EQ(lines.first(), table.first().join(QString()));

    // Made from an analysis workbook: where the list came from instead, each
    // writer from its own data folder.
    ASSERT_EQ(SP_WriteAnalysisSourceFile(SP_AnalysisTargetFilePath(QStringLiteral("00002"), CampaignKind::DirectMail),
                                         QStringLiteral("C:\\分析\\上位.XLS"), QStringLiteral("上位"),
                                         QStringLiteral("会員番号")),
              QStringLiteral("OK"));
    // The same number as the DM source but other texts, so reading from the wrong data folder
    // would show in the lines.
    ASSERT_EQ(SP_WriteAnalysisSourceFile(SP_AnalysisTargetFilePath(QStringLiteral("00002"), CampaignKind::Mail),
                                         QStringLiteral("C:\\分析\\メール.XLS"), QStringLiteral("M"), QStringLiteral("番号")),
              QStringLiteral("OK"));
    c.number = QStringLiteral("00002");
    c.memo = QStringLiteral("分析パック：上位顧客");
    s = run.write(dm, c);
    // Three source lines take the place of the conditions from row 7 on, and row 10 stays empty.
    EXPECT_EQ(SheetRun::columnC(*s, 7, 10),
              (QStringList{QStringLiteral("外部データ:C:\\分析\\上位.XLS"), QStringLiteral("シート名  :上位"),
                           QStringLiteral("項　目　名:会員番号"), QString()}));
    EXPECT_EQ(analysisSourceLines(mailNumberContentKind(), QStringLiteral("00002")).first(),
              QStringLiteral("外部データ:C:\\分析\\メール.XLS"));
    // No such file: the labels alone.
    EXPECT_EQ(analysisSourceLines(dm, QStringLiteral("00003")),
              (QStringList{QStringLiteral("外部データ:"), QStringLiteral("シート名  :"), QStringLiteral("項　目　名:")}));
}

TEST(NumberContent, MailSheetShowsTheStartOfTheBody)
{
    const NumberContentKind &mail = mailNumberContentKind();
    SheetRun run(mail);
    // Each line carries its own number, so a cell tells which body line it holds. The folder comes
    // from the paths set by run, which therefore has to exist first. A failed write can only be an
    // EXPECT here, as the lambda returns a value.
    auto bodyOf = [&](int lines) {
        QStringList body;
        for (int i = 1; i <= lines; ++i)
            body << QStringLiteral("本文%1行目").arg(i);
        const QString path = mailBodyFolder() + QStringLiteral("HN%1.TXT").arg(lines);
        EXPECT_TRUE(textfile::writeLines(path, body));
        return path;
    };
    NumberContentCampaign c;
    c.number = QStringLiteral("00030");
    c.plannedDate = QStringLiteral("20101130");
    c.bodyPath = bodyOf(30);
    auto s = run.write(mail, c);
    // Rows 28 to 57 are 30 rows, so a body of 30 lines just fits and needs no note at the end.
    QStringList all = SheetRun::columnC(*s, 28, 57);
    EXPECT_EQ(all.first(), QStringLiteral("本文1行目"));
    EXPECT_EQ(all.last(), QStringLiteral("本文30行目"));
    EXPECT_EQ(s->value(58, 3), QVariant());
    EXPECT_EQ(run.named(*s, QStringLiteral("メール番号")), QStringLiteral("00030"));

    c.number = QStringLiteral("00031");
    c.bodyPath = bodyOf(31);
    s = run.write(mail, c);
    all = SheetRun::columnC(*s, 28, 57);
    EXPECT_EQ(all.at(28), QStringLiteral("本文29行目"));
    EXPECT_EQ(all.last(), QStringLiteral("◆以下省略◆"));
    EXPECT_EQ(s->value(58, 3), QVariant());

    // A long condition list is not overwritten: the body follows it.
    selection::ConditionRecord many =
        selection::SP_ResetConditionsForMode(selection::ConditionRecord(), QStringLiteral("EL"));
    // Setting every mode slot gives the description as many lines as these slots can add, to push
    // the list past the usual start of the body.
    for (int slot : selection::ModeSlots)
        many[slot] = QString::fromUtf8(selection::ModeInclude);
    selection::SP_WriteConditionFile(SP_MailConditionFilePath(QStringLiteral("00040")), many);
    const QStringList conditions = campaignConditionLines(mail, QStringLiteral("00040"), ClassificationTable());
    // Between the first condition row 7 and the usual body row 28 there are 21 rows. Only a longer
    // list makes the body move, so a shorter one would leave this case untested.
    ASSERT_GT(conditions.size(), 21);
    c.number = QStringLiteral("00040");
    c.bodyPath = bodyOf(3);
    s = run.write(mail, c);
    // The body begins in the row directly after the last condition, without a gap.
    const int bodyRow = ConditionFirstRow + int(conditions.size());
    EXPECT_EQ(SheetRun::columnC(*s, ConditionFirstRow, bodyRow - 1), conditions);
    EXPECT_EQ(SheetRun::columnC(*s, bodyRow, bodyRow + 3),
              (QStringList{QStringLiteral("本文1行目"), QStringLiteral("本文2行目"), QStringLiteral("本文3行目"), QString()}));
    // The label in column B moves down together with the body.
    EXPECT_EQ(s->value(bodyRow, 2), QStringLiteral("本文"));

    // No body file, or no path: the block stays empty.
    for (const QString &path : {QString(), mailBodyFolder() + QStringLiteral("HN99999.TXT")}) {
        // Gives 00091 for the empty path and 00092 for the missing file, so each pass writes a
        // sheet of its own.
        c.number = QStringLiteral("0009%1").arg(path.isEmpty() ? 1 : 2);
        c.bodyPath = path;
        s = run.write(mail, c);
        EXPECT_EQ(s->value(28, 3), QVariant());
    }
}

// The real programs on a temporary installation: the job request of the
// launcher, the books saved by the real office and read back, the log, the
// launcher started again and the first book shown.
TEST(NumberContentProcess, MailWriterSplitsTheCampaignsOverBooks)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP20X")));
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP10X")));
    inst.fakeProgram(QStringLiteral("TAVYP04"));
    inst.fakeProgram(QStringLiteral("TAVYP03"));
    {
        auto app = excel::createOfficeApplication();
        for (const excel::TemplateDefinition &d : numberContentTemplates())
            if (d.program == QLatin1String("TAVYP20X"))
                excel::writeTemplateBook(*app, d, inst.layout.programFolder);
        // The office is closed before the writer starts its own and opens the saved template.
        app->quit();
    }

    const QString body = mailBodyFolder() + QStringLiteral("HN00001.TXT");
    ASSERT_TRUE(textfile::writeLines(body, {QStringLiteral("お客様各位"), QStringLiteral("=========="),
                                            QStringLiteral("00123")}));
    ASSERT_EQ(SP_WriteAnalysisSourceFile(SP_AnalysisTargetFilePath(QStringLiteral("00002"), CampaignKind::Mail),
                                         QStringLiteral("/home/shop/分析.XLS"), QStringLiteral("上位"),
                                         QStringLiteral("会員番号")),
              QStringLiteral("OK"));
    // The databases are open only while the rows are inserted; they are closed again before the
    // writer process works on them.
    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    Database &db = SP_Db();
    auto mail = [&](const char *number, const char *memo) {
        MailMasterRecord m;
        m.M6EmlBan = QString::fromUtf8(number);
        m.M6KihYot = QStringLiteral("20101130");
        m.M6KihMem = QString::fromUtf8(memo);
        m.M6HbnFnm = body;
        m.M6TyuYts = 2;
        insert(db, tables::mailMasterTable(), m, SP_PutMailMasterRecord);
    };
    mail("00001", "冬の案内");
    mail("00002", "分析パック：上位顧客");
    // Two recipients, of whom only member 1 comes, and twice. The expected visitor count is
    // therefore 1 and the log has a single line.
    for (const char *m : {"0000001", "0000002"})
        insert(db, tables::mailHistoryTable(),
               MailHistoryRecord{QStringLiteral("00001"), QString::fromUtf8(m), QStringLiteral("20101130"),
                                 QStringLiteral("0900")},
               SP_PutMailHistoryRecord);
    for (const char *day : {"20101201", "20101215"}) {
        PointHistoryRecord p;
        p.M2CusCod = QStringLiteral("0000001");
        p.M2BuyYmd = QString::fromUtf8(day);
        p.M2BuyHks = QStringLiteral("100000");
        p.M2FlgSyu = QStringLiteral("1");
        insert(db, tables::pointHistoryTable(), p, SP_PutPointHistoryRecord);
    }
    // For the DM run at the end of the test. No DM history goes with it, so that run has no
    // recipients and leaves its log empty.
    DmMasterRecord dm;
    dm.M4DmmBan = QStringLiteral("00001");
    dm.M4KihYot = QStringLiteral("20101130");
    dm.M4KihMem = QStringLiteral("ＤＭの案内");
    insert(db, tables::dmMasterTable(), dm, SP_PutDmMasterRecord);
    SP_CloseDatabases();

    // Without the extension, because the numbered parts are named from it: the requested name
    // ending in .xls becomes -001.XLS and -002.XLS.
    const QString base = inst.dir.path() + QStringLiteral("/分析/メール番号内容");
    CampaignJob job{QStringLiteral("00001"), QStringLiteral("00002"), QStringLiteral("3"), QStringLiteral("7"),
                    QStringLiteral("1"), true, base + QStringLiteral(".xls")};
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP20X"), campaignJobRequest(mailLauncherKind(), job), 90000));
    // Both are read once here so that a failed check can print what the program did.
    const QString log = run.lines(run.log).join('\n'), msgs = run.lines(run.messages).join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("show-book ") + base + QStringLiteral("-001.XLS")))
        << log.toStdString() << "\n" << msgs.toStdString();
    EXPECT_TRUE(msgs.contains(QStringLiteral("対象データが２件あります。"))) << msgs.toStdString();
    EXPECT_EQ(tavtest::readAll(inst.work(QStringLiteral("TAVYP20.LOG"))), QByteArray("00001,0000001,\r\n"));

    const QJsonObject first = tavtest::readXlsBook(base + QStringLiteral("-001.XLS"));
    const QJsonObject second = tavtest::readXlsBook(base + QStringLiteral("-002.XLS"));
    EXPECT_EQ(first["sheets"].toArray().toVariantList(), (QVariantList{QStringLiteral("00001"), QStringLiteral("抽出条件")}));
    EXPECT_EQ(second["sheets"].toArray().toVariantList(), (QVariantList{QStringLiteral("00002"), QStringLiteral("抽出条件")}));
    const QJsonArray s1 = first["cells"].toObject()[QStringLiteral("00001")].toArray();
    // Takes row and column counted from 1 as in the sheet. A position beyond the stored data gives
    // an undefined value, which reads as an empty text or as 0.
    auto cell = [](const QJsonArray &rows, int row, int col) { return rows.at(row - 1).toArray().at(col - 1); };
    EXPECT_EQ(cell(s1, 1, 2).toString(), QStringLiteral("抽出条件へ"));
    EXPECT_EQ(cell(s1, 2, 4).toString(), QStringLiteral("00001")); // the number stays a text
    EXPECT_EQ(cell(s1, 2, 6).toString(), QStringLiteral("2010/11/30"));
    EXPECT_EQ(cell(s1, 5, 6).toDouble(), 1); // visitors
    EXPECT_FALSE(cell(s1, 7, 3).toString().isEmpty());
    // Body lines go in as written, even those that look like a formula or a number.
    EXPECT_EQ(cell(s1, 28, 3).toString(), QStringLiteral("お客様各位"));
    EXPECT_EQ(cell(s1, 29, 3).toString(), QStringLiteral("=========="));
    EXPECT_EQ(cell(s1, 30, 3).toString(), QStringLiteral("00123"));
    const QJsonArray s2 = second["cells"].toObject()[QStringLiteral("00002")].toArray();
    EXPECT_EQ(cell(s2, 7, 3).toString(), QStringLiteral("外部データ:/home/shop/分析.XLS"));
    // Campaign 00002 has no history rows, so there is nobody to count.
    EXPECT_EQ(cell(s2, 5, 6).toDouble(), 0);
    const QJsonArray index = first["cells"].toObject()[QStringLiteral("抽出条件")].toArray();
    EXPECT_EQ(cell(index, 1, 3).toString(), QStringLiteral("メール番号内容"));
    // The index names the whole requested range, although this book holds only the first campaign.
    EXPECT_EQ(cell(index, 3, 3).toString(), QStringLiteral("00001～00002"));
    EXPECT_EQ(cell(index, 6, 3).toString(), QStringLiteral("00001"));
    EXPECT_EQ(cell(index, 6, 4).toString(), QStringLiteral("冬の案内"));

    // The DM writer on the in-memory spreadsheet: no back link asked for, one
    // book, an empty log.
    qputenv("TAV_SPREADSHEET", "memory");
    auto memory = excel::createMemoryApplication();
    for (const excel::TemplateDefinition &d : numberContentTemplates())
        if (d.program == QLatin1String("TAVYP10X"))
            excel::writeTemplateBook(*memory, d, inst.layout.programFolder);
    const QString dmBook = inst.dir.path() + QStringLiteral("/分析/ＤＭ番号内容");
    job.sheets = QStringLiteral("250");
    job.hyperlink = false;
    // No extension this time; the writer adds .XLS, and a single book gets no number suffix.
    job.book = dmBook;
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP10X"), campaignJobRequest(dmLauncherKind(), job), 30000));
    qunsetenv("TAV_SPREADSHEET");
    EXPECT_TRUE(run.lines(run.log).contains(QStringLiteral("show-book ") + dmBook + QStringLiteral(".XLS")))
        << run.lines(run.messages).join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(inst.work(QStringLiteral("TAVYP10.LOG"))));
    EXPECT_EQ(tavtest::readAll(inst.work(QStringLiteral("TAVYP10.LOG"))), QByteArray());
    auto book = memory->open(dmBook + QStringLiteral(".XLS"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheetNames(), (QStringList{QStringLiteral("00001"), QStringLiteral("抽出条件")}));
    // The cell holds the link text in the template and is cleared when no back link is wanted;
    // compare the mail book above, where it stays.
    EXPECT_EQ(book->sheet(1)->value(QStringLiteral("B1")), QVariant());
    EXPECT_EQ(book->sheet(1)->value(QStringLiteral("C1")), QStringLiteral("ＤＭ番号内容"));

    // No campaign in the range: the message, then a book with the index alone.
    job.from = job.to = QStringLiteral("00009");
    // The request and the launch token are written by hand and have to be there before the program
    // starts, since it takes its range from the request.
    ASSERT_TRUE(tav::WriteJobRequest(campaignJobRequest(dmLauncherKind(), job)));
    tav::SP_WriteLaunchToken(QStringLiteral("MN"));
    qputenv("TAV_SPREADSHEET", "memory");
    QProcess none;
    run.start(none, QStringLiteral("TAVYP10X"));
    // The message and the book are complete only once the program has ended.
    ASSERT_TRUE(none.waitForFinished(30000));
    qunsetenv("TAV_SPREADSHEET");
    EXPECT_TRUE(run.lines(run.messages).join('\n').contains(QStringLiteral("条件にあてはまるデータはありませんでした")));
    // The same book name as in the run before, so the campaign sheet of that run has to be gone as
    // well.
    auto empty = memory->open(dmBook + QStringLiteral(".XLS"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->sheetNames(), QStringList{QStringLiteral("抽出条件")});
    EXPECT_EQ(empty->sheet(1)->value(QStringLiteral("C3")), QStringLiteral("00009～00009"));
}
