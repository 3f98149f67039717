// The real programs on a temporary installation: TAVM000 hands over to TAVM010,
// an item starts its program through MENU.DAT and MODORI.DAT, its end brings
// the menu back, and a second start-up program is refused. The programs are
// driven through TAV_TEST_SCRIPT (menus/testdrive.h).
#include "menus/tests/menufixture.h"

#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "common/database.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

struct ProcessTest : ::testing::Test {
    MenuInstallation inst;
    ProgramRun run{inst};
    const QString &script = run.script, &log = run.log, &messages = run.messages;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        for (const char *code : {"TAVM000", "TAVM010"})
            ASSERT_TRUE(run.copyProgram(code)) << code;
        // The test program stands in for customer registration.
        ASSERT_TRUE(run.copyProgram("TAVT001", "TAVA010"));
    }
    void startTavm000(QProcess &p) const
    {
        run.start(p, "TAVM000");
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    QStringList lines(const QString &path) const { return run.lines(path); }
    bool waitFor(const QString &path, const QString &line, int ms = 15000) const { return run.waitFor(path, line, ms); }
};

} // namespace

TEST_F(ProcessTest, VisitThroughTheMenuAndBack)
{
    ASSERT_TRUE(textfile::writeLines(script, {"TAVM000 login BOSS pass2; click cmdTAVM000", "TAVM010 click cmdTAVA010",
                                              "TAVM010 key esc", "TAVM000 click cmdEsc"}));
    QProcess first;
    startTavm000(first);
    ASSERT_TRUE(waitFor(log, "TAVM000 click cmdEsc")) << lines(log).join('\n').toStdString();
    EXPECT_EQ(lines(log), (QStringList{"TAVM000 start", "TAVM000 login BOSS", "TAVM000 click cmdTAVM000",
                                       "TAVM010 start", "TAVM010 click cmdTAVA010", "TAVA010 start token=ARI",
                                       "TAVM010 start", "TAVM010 key esc", "TAVM000 start", "TAVM000 click cmdEsc"}));
    EXPECT_TRUE(lines(messages).isEmpty()) << lines(messages).join('\n').toStdString();
    first.waitForFinished(5000); // the first TAVM000 ended when it started the menu
    EXPECT_EQ(first.state(), QProcess::NotRunning);
    // The menu remembered the item (tab position 2) and the background.
    EXPECT_EQ(tavtest::readAll(inst.work("TAVM010.PRM")).left(4), QByteArray("0022"));
    // TAVA010 deleted the token on its way back; the new visit emptied the return table.
    EXPECT_EQ(SP_FileExists(tav::launchTokenPath()), "NAS");
    EXPECT_EQ(tav::SP_LookupCaller("TAVA010"), "");
}

TEST_F(ProcessTest, SecondStartUpProgramIsRefused)
{
    ASSERT_TRUE(textfile::writeLines(script, {"TAVM000 key none"}));
    QProcess first;
    startTavm000(first);
    ASSERT_TRUE(waitFor(log, "TAVM000 key none")); // the first copy waits on its welcome screen
    QProcess second;
    startTavm000(second);
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_TRUE(waitFor(messages, QString::fromUtf8("TAVM000: すでに起動されています"), 3000))
        << lines(messages).join('\n').toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

TEST_F(ProcessTest, StartUpWhileAnotherProgramHoldsTheWorkDatabase)
{
    // A program of this PC has the work database open: the new visit must not
    // delete it under that program.
    QProcess holder;
    holder.start("flock", {"-s", inUseLockPath(tav::ctx().paths.workDatabase), "sleep", "30"});
    ASSERT_TRUE(holder.waitForStarted());
    QTest::qWait(150);
    ASSERT_TRUE(textfile::writeLines(script, {"TAVM000 login BOSS pass2; click cmdTAVM000"}));
    QProcess p;
    startTavm000(p);
    EXPECT_TRUE(p.waitForFinished(15000));
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(lines(messages).contains(QString::fromUtf8("TAVM000: このＰＣで他のポイントシステムが稼働しています")))
        << lines(messages).join('\n').toStdString();
    EXPECT_FALSE(lines(log).contains("TAVM010 start"));
}
