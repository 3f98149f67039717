// The real programs on a temporary installation: from the main menu to the
// data-maintenance menu and the three pack menus and back, with and without
// the maintenance right. Driven through TAV_TEST_SCRIPT (menus/testdrive.h).
#include "menus/tests/menufixture.h"

#include "common/testsupport/testsupport.h"
#include "common/database.h"
#include "common/settings.h"
#include "common/textfile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// The order of the members matters. run keeps a reference to inst and builds its paths from it, so
// inst comes first; on the way out run is destroyed first and ends leftover programs while their
// folder still exists. The three references are shorthand for run's own paths.
struct MaintProcessTest : ::testing::Test {
    MenuInstallation inst;
    ProgramRun run{inst};
    const QString &script = run.script, &log = run.log, &messages = run.messages;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        for (const char *code : {"TAVM000", "TAVM010", "TAVM910", "TAVZM10", "TAVYM10", "TAVFM20"})
            ASSERT_TRUE(run.copyProgram(code)) << code;
        textfile::writeLines(inst.program("verdata_e.dat"), {"Ver 1.0.1", "初版"});
    }
    QStringList lines(const QString &path) const { return run.lines(path); }
    bool waitFor(const QString &path, const QString &line, int ms = 20000) const { return run.waitFor(path, line, ms); }
    void start(QProcess &p, const QString &code) const { run.start(p, code); }
    // Starts only TAVM000; the menus start one another from there. The end is recognised by the
    // last log line, not by the end of the process, since the later TAVM000 is a different
    // process. Each script must therefore finish with that step.
    void visit(const QStringList &steps)
    {
        ASSERT_TRUE(textfile::writeLines(script, steps));
        QProcess p;
        start(p, "TAVM000");
        ASSERT_TRUE(p.waitForStarted(5000));
        ASSERT_TRUE(waitFor(log, "TAVM000 click cmdEsc")) << lines(log).join('\n').toStdString() << "\n"
                                                         << lines(messages).join('\n').toStdString();
        // The result is not checked, as this first process may have ended long before.
        p.waitForFinished(5000);
    }
};

} // namespace

TEST_F(MaintProcessTest, MaintenanceRightReachesEveryMenu)
{
    // A program takes its next script line each time it is started: the five lines for TAVM010
    // belong to its five starts, the last of which goes back with Esc.
    visit({"TAVM000 login BOSS pass2; click cmdTAVM000", "TAVM010 click cmdTAVM910",
           "TAVM910 click cmdKensu; click cmdESC", "TAVM010 click cmdTAVZM10", "TAVZM10 click cmdESC",
           "TAVM010 click cmdTAVYM10", "TAVYM10 click cmdAboutUs; click cmdESC", "TAVM010 click cmdTAVFM20",
           "TAVFM20 click cmdESC", "TAVM010 key esc", "TAVM000 click cmdEsc"});
    // Compares the complete log in order, so an extra start or a missing return fails as well. The
    // parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ(lines(log),
              (QStringList{"TAVM000 start", "TAVM000 login BOSS", "TAVM000 click cmdTAVM000", "TAVM010 start",
                           "TAVM010 click cmdTAVM910", "TAVM910 start", "TAVM910 click cmdKensu",
                           "TAVM910 click cmdESC", "TAVM010 start", "TAVM010 click cmdTAVZM10", "TAVZM10 start",
                           "TAVZM10 click cmdESC", "TAVM010 start", "TAVM010 click cmdTAVYM10", "TAVYM10 start",
                           "TAVYM10 click cmdAboutUs", "TAVYM10 click cmdESC", "TAVM010 start",
                           "TAVM010 click cmdTAVFM20", "TAVFM20 start", "TAVFM20 click cmdESC", "TAVM010 start",
                           "TAVM010 key esc", "TAVM000 start", "TAVM000 click cmdEsc"}));
    EXPECT_TRUE(lines(messages).isEmpty()) << lines(messages).join('\n').toStdString();
    // Each pack menu kept its picture menu with background 2 on the way out.
    for (const char *code : {"TAVZM10", "TAVYM10", "TAVFM20"})
        EXPECT_EQ(tavtest::readAll(inst.work(QString(code) + ".PRM")).mid(3, 1), QByteArray("2")) << code;
}

TEST_F(MaintProcessTest, WithoutTheRightTheMaintenanceMenuAndTheAboutBoxStayClosed)
{
    // Both clicks of TAVM010 stand on one line because the refused one does not leave the menu;
    // the same process goes on to the next.
    visit({"TAVM000 login CLERK pass1; click cmdTAVM000", "TAVM010 click cmdTAVM910; click cmdTAVYM10",
           "TAVYM10 click cmdAboutUs; click cmdESC", "TAVM010 key esc", "TAVM000 click cmdEsc"});
    EXPECT_FALSE(lines(log).contains("TAVM910 start"));
    EXPECT_TRUE(lines(log).contains("TAVYM10 start"));
    const QStringList msgs = lines(messages);
    // One message for each refusal, in the order of the clicks: first the maintenance menu, then
    // the about box.
    ASSERT_EQ(msgs.size(), 2) << msgs.join('\n').toStdString();
    EXPECT_TRUE(msgs[0].startsWith("TAVM010: "));
    EXPECT_EQ(msgs[1], QString::fromUtf8("TAVYM10: 保守が可能な者以外は使用できません"));
}

TEST_F(MaintProcessTest, ASecondMaintenanceMenuIsRefused)
{
    // TAVM910 is started directly here, so the test itself writes the login record that the
    // start-up program would have left, with the level that has the right.
    tav::ctx().login = {"BOSS", "2"};
    tav::SP_SaveLoginRecord();
    Database::open(tav::ctx().paths.workDatabase, true)->exec("PRAGMA user_version = 1"); // as the start-up program leaves it
    ASSERT_TRUE(textfile::writeLines(script, {"TAVM910 key none"}));
    QProcess first;
    start(first, "TAVM910");
    // The first copy must be up before the second starts; otherwise the second could be the one
    // that gets in.
    ASSERT_TRUE(waitFor(log, "TAVM910 key none")) << lines(messages).join('\n').toStdString();
    QProcess second;
    start(second, "TAVM910");
    // The second copy has to end by itself, without a script step telling it to.
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_TRUE(waitFor(messages, QString::fromUtf8("TAVM910: システムは、すでに起動されています"), 3000))
        << lines(messages).join('\n').toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    // Nothing in the script closes the first copy, and a program still running at the end would
    // fail the test in run's destructor.
    first.kill();
    first.waitForFinished(5000);
}
