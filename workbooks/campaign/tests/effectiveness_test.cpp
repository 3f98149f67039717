// The effectiveness workbooks: the visitors of each campaign within the window
// after its planned date (each member once), the log of the counted members
// made anew by every run, the campaign and totals rows, the condition sheet
// with its raw data, and the stop on the cancel flag.
#include "workbooks/campaign/effectiveness.h"

#include "menus/tests/menufixture.h"

#include "common/codec.h"
#include "common/jobrequest.h"
#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "excel/cells.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

// The lookup gives a pointer that is dereferenced at once, so the program name must be one it
// knows.
const EffectivenessWriterInfo &dmInfo()
{
    return *effectivenessWriterInfo(QStringLiteral("TAVYP18X"));
}

const EffectivenessWriterInfo &mailInfo()
{
    return *effectivenessWriterInfo(QStringLiteral("TAVYP28X"));
}

// Rows of the open databases.
struct CampaignRows {
    // Writes through SP_Db(), so the databases must be open. The table, the record type and the
    // put function have to belong together, since put binds the record's fields to the insert
    // statement of that table.
    template <class Record, class Put>
    void insert(const tables::Table &t, const Record &r, Put put)
    {
        Statement st = SP_Db().prepare(tables::insertSql(t));
        put(st, r);
        st.exec();
    }

    // finalCount is the number printed or sent, the divisor of the ratio in the workbook.
    void campaign(CampaignKind kind, const char *number, const char *planned, qint32 plannedCount, qint32 finalCount,
                  const char *memo = "")
    {
        if (kind == CampaignKind::DirectMail) {
            DmMasterRecord r;
            r.M4DmmBan = QString::fromUtf8(number);
            r.M4KihYot = QString::fromUtf8(planned);
            r.M4KihMem = QString::fromUtf8(memo);
            r.M4TyuYts = plannedCount;
            r.M4PrnKaz = finalCount;
            insert(tables::dmMasterTable(), r, SP_PutDmMasterRecord);
        } else {
            MailMasterRecord r;
            r.M6EmlBan = QString::fromUtf8(number);
            r.M6KihYot = QString::fromUtf8(planned);
            r.M6KihMem = QString::fromUtf8(memo);
            r.M6TyuYts = plannedCount;
            r.M6PrnKaz = finalCount;
            insert(tables::mailMasterTable(), r, SP_PutMailMasterRecord);
        }
    }

    // The send date is the same early day for every recipient, a year before the planned dates.
    // The visits still count, which shows that the window starts at the planned date and not at
    // the day of sending.
    void recipient(CampaignKind kind, const char *number, const char *member)
    {
        if (kind == CampaignKind::DirectMail)
            insert(tables::dmHistoryTable(),
                   DmHistoryRecord{QString::fromUtf8(number), QString::fromUtf8(member), QStringLiteral("20100101"),
                                   QStringLiteral("100000")},
                   SP_PutDmHistoryRecord);
        else
            insert(tables::mailHistoryTable(),
                   MailHistoryRecord{QString::fromUtf8(number), QString::fromUtf8(member), QStringLiteral("20100101"),
                                     QStringLiteral("100000")},
                   SP_PutMailHistoryRecord);
    }

    // Only the member and the date vary, the two values by which the tests tell counted visits
    // from others.
    void visit(const char *member, const char *date)
    {
        PointHistoryRecord h;
        h.M2CusCod = QString::fromUtf8(member);
        h.M2BuyYmd = QString::fromUtf8(date);
        h.M2BuyHks = QStringLiteral("100000");
        h.M2FlgSyu = QStringLiteral("1");
        h.M2FlgHpn = QStringLiteral("0");
        insert(tables::pointHistoryTable(), h, SP_PutPointHistoryRecord);
    }

    // The same campaigns for both kinds:
    // 00001 planned 2011/01/15 (window to 2011/02/15 with one month): 0000001
    //   three visits inside, 0000002 on the planned date, 0000003 on the last
    //   day, 0000004 only before and after, 0000005 never; 0000006 visits
    //   but got nothing.
    // 00002 the same planned date, nothing printed or sent.
    // 00004 planned earlier (2011/01/31: the window ends 2011/02/28):
    //   0000007 on 2/28, 0000008 on 3/1.
    // 00009 is outside the range 00001 to 00005.
    void campaigns(CampaignKind kind)
    {
        // The spaces around the memo are there to show that the data step hands it on untrimmed.
        campaign(kind, "00001", "20110115", 120, 100, " 春の案内 ");
        campaign(kind, "00002", "20110115", 50, 0);
        campaign(kind, "00004", "20110131", 10, 8);
        campaign(kind, "00009", "20110101", 10, 10);
        for (const char *m : {"0000001", "0000002", "0000003", "0000004", "0000005"})
            recipient(kind, "00001", m);
        recipient(kind, "00004", "0000007");
        recipient(kind, "00004", "0000008");
        // 0000001 also visits within a month of this campaign's planned date, so 00009 would show
        // up with a visitor if the range let it through.
        recipient(kind, "00009", "0000001");
    }

    void visits()
    {
        // Counting visits instead of members would give 00001 five visitors, not three.
        for (const char *d : {"20110120", "20110201", "20110210"})
            visit("0000001", d);
        visit("0000002", "20110115");
        visit("0000003", "20110215");
        // One day before the window and, in the next line, one day after it: both ends are tested
        // from outside.
        visit("0000004", "20110114");
        visit("0000004", "20110216");
        visit("0000006", "20110120");
        // One month after 2011/01/31 is cut to the end of February, so this visit falls on the
        // last day and the next one, on 3/1, is too late.
        visit("0000007", "20110228");
        visit("0000008", "20110301");
    }

};

// Holds the installation whose databases the inherited insert functions write to, so each fixture
// starts with its own data.
struct EffectFixture : CampaignRows {
    DataInstallation inst;

    QStringList logLines(const EffectivenessWriterInfo &info) const
    {
        // The log is Shift-JIS with CR LF line ends. Skipping empty parts drops the piece after
        // the last line end, so the size of the list is the number of logged members.
        const QByteArray bytes = tavtest::readAll(effectivenessLogPath(info));
        return codec::fromSjis(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

// The range is fixed so that 00009 stays outside it.
EffectivenessJob job(qint16 months, bool raw)
{
    return {QStringLiteral("00001"), QStringLiteral("00005"), months, raw};
}

} // namespace

TEST(Effectiveness, JobSlots)
{
    tav::JobRequestRecord r(tav::JobLayout::Workbook);
    r.setField(5, QStringLiteral("00001"));
    r.setField(8, QStringLiteral("00020"));
    // A fraction of months is rounded, so 2.6 gives 3.
    r.setField(14, QStringLiteral("2.6"));
    r.setField(34, QStringLiteral("1"));
    EffectivenessJob j = effectivenessJob(r);
    EXPECT_EQ(j.from, QStringLiteral("00001"));
    EXPECT_EQ(j.to, QStringLiteral("00020"));
    EXPECT_EQ(j.months, 3);
    EXPECT_TRUE(j.rawData);
    // A text that is not a number gives 0 months, not an error.
    r.setField(14, QStringLiteral("三"));
    r.setField(34, QStringLiteral("0"));
    j = effectivenessJob(r);
    EXPECT_EQ(j.months, 0);
    EXPECT_FALSE(j.rawData);
}

TEST(Effectiveness, EachRecipientCountsOnceWithinTheWindow)
{
    // Both writers get the same campaigns and visits and must give the same figures. A new fixture
    // for each keeps their rows apart.
    for (const EffectivenessWriterInfo *info : {&dmInfo(), &mailInfo()}) {
        SCOPED_TRACE(info->program.toStdString());
        EffectFixture f;
        f.campaigns(info->kind);
        f.visits();
        QList<qint32> seen;
        EffectivenessStepOptions o;
        o.onCampaign = [&](qint32 n) { seen << n; };
        const QList<EffectivenessCampaign> c = SP_BuildEffectivenessData(f.inst.db(), *info, job(1, true), o);
        ASSERT_EQ(c.size(), 3);
        // The callback gets the running number of each campaign, also for 00002, which has no
        // recipients.
        EXPECT_EQ(seen, (QList<qint32>{1, 2, 3}));
        // Planned date first, then the number.
        EXPECT_EQ(c.at(0).number, QStringLiteral("00001"));
        // 00001 and 00002 share the planned date, so their order comes from the number.
        EXPECT_EQ(c.at(1).number, QStringLiteral("00002"));
        EXPECT_EQ(c.at(2).number, QStringLiteral("00004"));
        EXPECT_EQ(c.at(0).memo, QStringLiteral(" 春の案内 "));
        EXPECT_EQ(c.at(0).planned, 120);
        EXPECT_EQ(c.at(0).final, 100);
        // 0000001, 0000002 and 0000003. 0000004 misses the window on both sides, 0000005 never
        // came and 0000006 is no recipient.
        EXPECT_EQ(c.at(0).visitors, 3);
        EXPECT_EQ(c.at(1).visitors, 0);
        // Only 0000007 on 2/28.
        EXPECT_EQ(c.at(2).visitors, 1);
        QStringList lines = f.logLines(*info);
        // Sorted because the order of the members in the log is not part of what is tested.
        lines.sort();
        EXPECT_EQ(lines, (QStringList{"00001,0000001,", "00001,0000002,", "00001,0000003,", "00004,0000007,"}));

        // No months: only the visits on the planned date.
        const QList<EffectivenessCampaign> none = SP_BuildEffectivenessData(f.inst.db(), *info, job(0, false));
        // The window shrinks to 2011/01/15 alone, where only 0000002 came.
        EXPECT_EQ(none.at(0).visitors, 1);
        // Neither recipient of 00004 came on its planned date, 2011/01/31.
        EXPECT_EQ(none.at(2).visitors, 0);
        // The work table of the last campaign stays for a look after the run.
        EXPECT_TRUE(f.inst.db().tableExists(QString::fromUtf8(EffectivenessWorkTable)));
    }
}

TEST(Effectiveness, TheLogIsMadeAnewByEveryRun)
{
    EffectFixture f;
    f.campaigns(CampaignKind::DirectMail);
    f.visits();
    const QString log = effectivenessLogPath(dmInfo());
    // A line left by an earlier run, which must not survive the next one.
    ASSERT_TRUE(tavtest::writeAll(log, "99999,0000099,\r\n"));
    SP_BuildEffectivenessData(f.inst.db(), dmInfo(), job(1, false));
    // Without raw data the log is emptied, not deleted. Checking that it exists keeps a missing
    // file from passing as an empty one.
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_EQ(tavtest::readAll(log), QByteArray());

    SP_BuildEffectivenessData(f.inst.db(), dmInfo(), job(1, true));
    // Three members of 00001 and one of 00004.
    EXPECT_EQ(f.logLines(dmInfo()).size(), 4);
    // A range without campaigns leaves an empty log too.
    EffectivenessJob empty = job(1, true);
    // Compared as a text, "00100" lies beyond every campaign of the fixture.
    empty.from = empty.to = QStringLiteral("00100");
    EXPECT_TRUE(SP_BuildEffectivenessData(f.inst.db(), dmInfo(), empty).isEmpty());
    EXPECT_EQ(tavtest::readAll(log), QByteArray());
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(f.inst.work).entryList({QStringLiteral("*TAVYP18*")}, QDir::Files),
              QStringList{QStringLiteral("TAVYP18.LOG")});
}

namespace {

// The members are destroyed in reverse order: the writer state lets go of its books before the
// application goes, and the folder is removed last.
struct SheetFixture {
    DataInstallation inst;
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;

    // Writes only the template of the wanted program into the temporary folder and opens the
    // writer's books from it.
    explicit SheetFixture(const EffectivenessWriterInfo &info)
    {
        for (const excel::TemplateDefinition &d : effectivenessTemplateDefinitions())
            if (d.program == info.program)
                excel::writeTemplateBook(*app, d, dir.path());
        // EXPECT and not ASSERT, because a constructor cannot use the returning form.
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), info.program)));
    }
    std::shared_ptr<excel::Sheet> sheet(const QString &name) { return w.output->sheet(name); }
};

QList<EffectivenessCampaign> tenCampaigns()
{
    QList<EffectivenessCampaign> out;
    // Campaign 3 is "00003" with 30 planned, 15 sent and 3 visitors, so a row in the wrong place
    // shows in its numbers.
    for (int i = 1; i <= 10; ++i)
        out << EffectivenessCampaign{QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("20110131"),
                                     QStringLiteral("memo"), 10 * i, 5 * i, i};
    return out;
}

} // namespace

TEST(Effectiveness, CampaignRowsTotalsAndConditions)
{
    SheetFixture f(dmInfo());
    QList<EffectivenessCampaign> c = tenCampaigns().mid(0, 3);
    // Half-width spaces at both ends and a full-width one inside them: only the half-width ones
    // are trimmed, so the expected cell still ends with the full-width space.
    c[0].memo = QStringLiteral(" 春の案内　 ");
    c[1].final = 0;
    c[1].visitors = 0;
    QList<qint32> progress;
    EffectivenessBookOptions o;
    // Packs both arguments into one number: 203 is campaign 2 of 3.
    o.progress = [&](qint32 done, qint32 total) { progress << done * 100 + total; };
    EXPECT_TRUE(writeEffectivenessBook(f.w, dmInfo(), job(3, false), c, o));
    EXPECT_EQ(progress, (QList<qint32>{103, 203, 303}));
    auto data = f.sheet(QStringLiteral("ＤＭ有効率"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->value(1, 2), QStringLiteral("ＤＭ番号")); // the template's header row
    EXPECT_EQ(data->values(QStringLiteral("A2:J2")),
              (excel::Table{{QStringLiteral("   1:"), QStringLiteral("00001"), QStringLiteral("2011/01/31"),
                             QStringLiteral("月"), 10, 5, 1, QStringLiteral("=IF(F2<>0,G2/F2,)"),
                             QStringLiteral("=F2-G2"), QStringLiteral("春の案内　")}}));
    // Nothing sent: the formula's empty else-branch shows 0.
    EXPECT_EQ(data->value(3, 8), QStringLiteral("=IF(F3<>0,G3/F3,)"));
    // The text format is what keeps the leading zeros of the campaign number.
    EXPECT_EQ(data->numberFormat(QStringLiteral("B4")), QStringLiteral("@"));
    // Three campaigns fill rows 2 to 4, so the totals stand in row 5. Their ratio is worked out
    // from the sums, and the difference and memo columns stay empty.
    EXPECT_EQ(data->values(QStringLiteral("A5:J5")),
              (excel::Table{{QVariant(), QVariant(), QStringLiteral("合計"), QVariant(), QStringLiteral("=SUM(E2:E4)"),
                             QStringLiteral("=SUM(F2:F4)"), QStringLiteral("=SUM(G2:G4)"),
                             QStringLiteral("=IF(F5<>0,G5/F5,)"), QVariant(), QVariant()}}));
    // The colour reaches the last column of the totals row and does not spill into the campaign
    // row above.
    EXPECT_EQ(data->interiorColorIndex(QStringLiteral("J5")), 34);
    EXPECT_EQ(data->interiorColorIndex(QStringLiteral("J4")), 0);

    auto cond = f.sheet(QStringLiteral("抽出条件"));
    ASSERT_TRUE(cond);
    EXPECT_EQ(cond->values(QStringLiteral("B1:B4")),
              (excel::Table{{QStringLiteral("ＤＭ有効率")},
                            {QStringLiteral("抽出条件:ＤＭ番号")},
                            {QStringLiteral("00001～00005")},
                            {QStringLiteral("ＤＭ有効期間　：　ＤＭ発送予定日から ３ ヵ月間の来店数"
                                            "（同一会員番号で複数回来店は１回とカウント）")}}));
    // Without the raw data the sheet ends with line 4, even with a log there.
    EXPECT_EQ(cond->usedRange().rows, 4);

    // The mail writer's texts, and twelve months in full width.
    SheetFixture m(mailInfo());
    // A number of two digits checks that each digit is turned into its full-width form.
    EffectivenessJob j = job(12, false);
    writeEffectivenessBook(m.w, mailInfo(), j, {});
    EXPECT_EQ(m.sheet(QStringLiteral("抽出条件"))->value(4, 2),
              QStringLiteral("メール有効期間　：　メール送信予定日から １２ ヵ月間の来店数"
                             "（同一会員番号で複数回来店は１回とカウント）"));
    // No campaign row: the totals row stands in row 2 with nothing to add up.
    auto mailData = m.sheet(QStringLiteral("メール有効率"));
    // The sums are plain zeros here, since a sum from row 2 up to the row above would take in the
    // headings and the totals row itself. The ratio formula stays and gives 0.
    EXPECT_EQ(mailData->values(QStringLiteral("C2:H2")),
              (excel::Table{{QStringLiteral("合計"), QVariant(), 0, 0, 0, QStringLiteral("=IF(F2<>0,G2/F2,)")}}));
}

TEST(Effectiveness, CancelAfterTheThirdRowStillGivesTotalsAndConditions)
{
    SheetFixture f(dmInfo());
    int asked = 0;
    EffectivenessBookOptions o;
    // True at the third question only, so the writer has to stop at the first yes and must not ask
    // again and go on.
    o.cancelled = [&] { return ++asked == 3; };
    EXPECT_FALSE(writeEffectivenessBook(f.w, dmInfo(), job(1, false), tenCampaigns(), o));
    auto data = f.sheet(QStringLiteral("ＤＭ有効率"));
    // The third campaign is still written: the stop comes after its row, not before it.
    EXPECT_EQ(data->value(4, 2), QStringLiteral("00003"));
    EXPECT_EQ(data->value(5, 3), QStringLiteral("合計"));
    // The sums cover just the three rows written, and the totals row is the last one in use.
    EXPECT_EQ(data->value(5, 5), QStringLiteral("=SUM(E2:E4)"));
    EXPECT_EQ(data->usedRange().rows, 5);
    // The note follows the four condition lines, in B5.
    EXPECT_EQ(f.sheet(QStringLiteral("抽出条件"))->value(5, 2), incompleteNote());

    // A sheet that holds only four campaign rows stops with a message and
    // keeps its totals on its last row.
    SheetFixture full(dmInfo());
    QStringList messages;
    EffectivenessBookOptions small;
    // Row 1 holds the headings and row 6 is kept for the totals, which leaves rows 2 to 5 for
    // campaigns. This is the 4 in the message below.
    small.lastRow = 6;
    small.message = [&](const QString &m) { messages << m; };
    EXPECT_FALSE(writeEffectivenessBook(full.w, dmInfo(), job(1, false), tenCampaigns(), small));
    EXPECT_EQ(messages, QStringList{QStringLiteral("4 件を超えたためこれで中止します")});
    auto fullData = full.sheet(QStringLiteral("ＤＭ有効率"));
    EXPECT_EQ(fullData->usedRange().rows, 6);
    EXPECT_EQ(fullData->value(6, 5), QStringLiteral("=SUM(E2:E5)"));
    EXPECT_EQ(full.sheet(QStringLiteral("抽出条件"))->value(5, 2), incompleteNote());
}

TEST(Effectiveness, RawDataUnderTheConditionsInBlocks)
{
    struct Case {
        int lines;
        // The headings of the raw data stand in row 8, so n log lines end in row 8 + n: 150 lines
        // in row 158, none in row 8.
        int lastRow;
    };
    for (const Case &c : {Case{150, 158}, Case{100, 108}, Case{0, 8}}) {
        SCOPED_TRACE(c.lines);
        SheetFixture f(dmInfo());
        QByteArray log;
        // The log is written by hand, without the data step, because the book writer takes the raw
        // data from the file and not from the campaigns it is given.
        for (int i = 1; i <= c.lines; ++i)
            log += QStringLiteral("00012,%1,\r\n").arg(i, 7, 10, QLatin1Char('0')).toLatin1();
        ASSERT_TRUE(tavtest::writeAll(effectivenessLogPath(dmInfo()), log));
        writeEffectivenessBook(f.w, dmInfo(), job(1, true), tenCampaigns().mid(0, 1));
        auto cond = f.sheet(QStringLiteral("抽出条件"));
        EXPECT_EQ(cond->value(7, 2), QStringLiteral("以降は原始データ"));
        EXPECT_EQ(cond->values(QStringLiteral("B8:C8")), (excel::Table{{QStringLiteral("DM番号"), QStringLiteral("会員番号")}}));
        EXPECT_EQ(cond->usedRange().rows, c.lastRow);
        // An empty log still gives the marker line and the headings, but no data row to look at.
        if (c.lines > 0) {
            // The comma at the end of a log line must not produce a third value, so D9 stays
            // empty.
            EXPECT_EQ(cond->values(QStringLiteral("B9:D9")),
                      (excel::Table{{QStringLiteral("00012"), QStringLiteral("0000001"), QVariant()}}));
            // Checks the last line, as a block lost or shifted on the way would show there first.
            EXPECT_EQ(cond->value(c.lastRow, 3), QStringLiteral("%1").arg(c.lines, 7, 10, QLatin1Char('0')));
            EXPECT_EQ(cond->numberFormat(QStringLiteral("C%1").arg(c.lastRow)), QStringLiteral("@"));
        }
    }

    // A log that cannot be read leaves the block out without a word.
    SheetFixture f(mailInfo());
    QFile::remove(effectivenessLogPath(mailInfo()));
    writeEffectivenessBook(f.w, mailInfo(), job(1, true), {});
    // Not even the marker line or the headings appear, only the four condition lines.
    EXPECT_EQ(f.sheet(QStringLiteral("抽出条件"))->usedRange().rows, 4);
}

namespace {

// A launcher stand-in that notes each start.
void noteStarts(MenuInstallation &inst, const QString &code, const QString &note)
{
    // Appends a line at each start. The path is quoted for the shell, so a folder name with spaces
    // works.
    ASSERT_TRUE(tavtest::writeAll(inst.program(code),
                                  (QStringLiteral("#!/bin/sh\necho started >> '") + note + "'\n").toUtf8()));
    // Without the execute permission the writer could not start the script.
    QFile::setPermissions(inst.program(code), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(EffectivenessProcess, WritersSaveTheBookAndStartTheLauncherAgain)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP18X")));
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP28X")));
    const QString note = inst.dir.path() + QStringLiteral("/started");
    // The scripts stand in for the two launchers, so the test sees that a writer starts its
    // launcher without opening the real one.
    noteStarts(inst, QStringLiteral("TAVYP03"), note);
    noteStarts(inst, QStringLiteral("TAVYP04"), note);
    {
        // The application lives in its own block and is quit before the writer runs, so the
        // template book is no longer open here when the writer needs it.
        auto app = excel::createOfficeApplication();
        for (const excel::TemplateDefinition &d : effectivenessTemplateDefinitions())
            if (d.program == QLatin1String("TAVYP18X"))
                excel::writeTemplateBook(*app, d, inst.layout.programFolder);
        app->quit();
    }

    // 00012: three sent, 0000001 came twice, 0000002 once, 0000003 not;
    // 00013: nothing sent yet.
    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    CampaignRows rows;
    // Both masters are filled now, so that the mail run further down needs no second round of
    // inserts. The visits are shared by both.
    for (CampaignKind kind : {CampaignKind::DirectMail, CampaignKind::Mail}) {
        rows.campaign(kind, "00012", "20110115", 120, 3, "春の案内");
        rows.campaign(kind, "00013", "20110120", 50, 0);
        for (const char *m : {"0000001", "0000002", "0000003"})
            rows.recipient(kind, "00012", m);
    }
    for (const char *d : {"20110120", "20110201"})
        rows.visit("0000001", d);
    // The last day of the one-month window; the next visit is one day late.
    rows.visit("0000002", "20110215");
    rows.visit("0000003", "20110216");
    // Closed before the writer starts, which opens the databases in a process of its own.
    SP_CloseDatabases();

    tav::JobRequestRecord req(tav::JobLayout::Workbook);
    // Slot 1 names the launcher to start again once the book is done.
    req.setField(1, QStringLiteral("TAVYP03"));
    req.setField(5, QStringLiteral("00010"));
    req.setField(8, QStringLiteral("00020"));
    req.setField(14, QStringLiteral("1"));
    req.setField(34, QStringLiteral("1"));
    const QString book = inst.dir.path() + QStringLiteral("/分析/ＤＭ有効率.XLS");
    req.setField(35, book);
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP18X"), req, 90000));
    const QString msgs = run.lines(run.messages).join('\n');
    EXPECT_TRUE(run.lines(run.log).contains(QStringLiteral("show-book ") + book)) << msgs.toStdString();
    EXPECT_TRUE(msgs.isEmpty()) << msgs.toStdString();
    // The launcher is a separate process, so its mark may come a little after the writer has
    // ended.
    EXPECT_TRUE(run.waitFor(note, QStringLiteral("started")));

    const QJsonObject read = tavtest::readXlsBook(book);
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray().toVariantList(), (QVariantList{QStringLiteral("ＤＭ有効率"), QStringLiteral("抽出条件")}));
    const QJsonArray data = tavtest::xlsRows(read, QStringLiteral("ＤＭ有効率"));
    // The headings, two campaigns and the totals row.
    ASSERT_EQ(data.size(), 4);
    const QVariantList first = data.at(1).toArray().toVariantList();
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first.at(0).toString(), QStringLiteral("   1:"));
    EXPECT_EQ(first.at(1).toString(), QStringLiteral("00012")); // leading zeros kept
    EXPECT_EQ(first.at(2).toString(), QStringLiteral("2011/01/15"));
    EXPECT_EQ(first.at(3).toString(), QStringLiteral("土"));
    // Planned 120, sent 3, visitors 2, the ratio 2/3 and the difference 3 - 2 = 1, read back as
    // calculated values and not as formulas.
    EXPECT_EQ(first.mid(4, 5), (QVariantList{120.0, 3.0, 2.0, 2.0 / 3.0, 1.0}));
    EXPECT_EQ(first.at(9).toString(), QStringLiteral("春の案内"));
    // Nothing sent: a ratio of 0, not a division error.
    const QVariantList unsent = data.at(2).toArray().toVariantList();
    EXPECT_EQ(unsent.mid(4, 5), (QVariantList{50.0, 0.0, 0.0, 0.0, 0.0}));
    const QVariantList totals = data.at(3).toArray().toVariantList();
    EXPECT_EQ(totals.at(2).toString(), QStringLiteral("合計"));
    // 120 + 50 = 170. The ratio is 2/3 from the sums; the average of the two campaign ratios would
    // be 1/3.
    EXPECT_EQ(totals.mid(4, 4), (QVariantList{170.0, 3.0, 2.0, 2.0 / 3.0}));

    const QJsonArray cond = tavtest::xlsRows(read, QStringLiteral("抽出条件"));
    // Four condition lines, two blank rows, the marker, the headings and two raw lines. The array
    // counts from 0, so index 6 is row 7 and the raw lines are at 8 and 9.
    ASSERT_EQ(cond.size(), 10);
    EXPECT_EQ(cond.at(2).toArray().at(1).toString(), QStringLiteral("00010～00020"));
    EXPECT_EQ(cond.at(6).toArray().at(1).toString(), QStringLiteral("以降は原始データ"));
    QStringList raw;
    for (int r = 8; r < 10; ++r)
        raw << cond.at(r).toArray().at(1).toString() + QLatin1Char(',') + cond.at(r).toArray().at(2).toString();
    raw.sort();
    EXPECT_EQ(raw, (QStringList{QStringLiteral("00012,0000001"), QStringLiteral("00012,0000002")}));

    // The mail writer on the in-memory spreadsheet, started by TAVYP04.
    qputenv("TAV_SPREADSHEET", "memory");
    auto memory = excel::createMemoryApplication();
    for (const excel::TemplateDefinition &d : effectivenessTemplateDefinitions())
        if (d.program == QLatin1String("TAVYP28X"))
            excel::writeTemplateBook(*memory, d, inst.layout.programFolder);
    // Removes the mark of the first run, which would otherwise satisfy the wait for the second
    // launcher.
    QFile::remove(note);
    const QString mail = inst.dir.path() + QStringLiteral("/分析/メール有効率.XLS");
    req.setField(1, QStringLiteral("TAVYP04"));
    req.setField(34, QStringLiteral("0"));
    req.setField(35, mail);
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP28X"), req, 30000));
    // Taken back so that later tests in this process get their usual spreadsheet.
    qunsetenv("TAV_SPREADSHEET");
    EXPECT_TRUE(run.lines(run.log).contains(QStringLiteral("show-book ") + mail)) << run.lines(run.messages).join('\n').toStdString();
    EXPECT_TRUE(run.waitFor(note, QStringLiteral("started")));
    // The book was saved by another process, so opening it here also shows that the in-memory
    // spreadsheet really writes its file.
    auto m = memory->open(mail);
    EXPECT_EQ(m->sheetNames(), (QStringList{QStringLiteral("メール有効率"), QStringLiteral("抽出条件")}));
    EXPECT_EQ(m->sheet(1)->values(QStringLiteral("B2:G2")),
              (excel::Table{{QStringLiteral("00012"), QStringLiteral("2011/01/15"), QStringLiteral("土"), 120, 3, 2}}));
    EXPECT_EQ(m->sheet(2)->usedRange().rows, 4);
    // Slot 34 was "0" in this run, so the condition sheet has no raw data and the log is empty,
    // although two members were counted.
    EXPECT_EQ(tavtest::readAll(inst.work(QStringLiteral("TAVYP28.LOG"))), QByteArray());
}
