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
    QString script, log, messages;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        const QString bin = tavtest::binDir().isEmpty() ? QStringLiteral(TAV_BUILD_BIN_DIR) : tavtest::binDir();
        for (const char *code : {"TAVM000", "TAVM010"})
            ASSERT_TRUE(QFile::copy(bin + "/" + code, inst.program(code))) << code;
        // The test program stands in for customer registration.
        ASSERT_TRUE(QFile::copy(bin + "/TAVT001", inst.program("TAVA010")));
        script = inst.dir.path() + "/script";
        log = inst.dir.path() + "/log";
        messages = inst.dir.path() + "/messages";
        QDir().mkpath(inst.dir.path() + "/runtime");
        QFile::setPermissions(inst.dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TAV_TEST_SCRIPT", script);
        env.insert("TAV_TEST_LOG", log);
        env.insert("TAV_TEST_MESSAGES", messages);
        env.insert("TAV_TEST_MODE", "exit");
        env.insert("TAV_DRIVE", inst.dir.path() + "/");
        env.insert("XDG_CONFIG_HOME", inst.dir.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", inst.dir.path() + "/runtime"); // single-copy locks of this test
        return env;
    }
    void startTavm000(QProcess &p) const
    {
        p.setProcessEnvironment(environment());
        p.setProgram(inst.program("TAVM000"));
        p.start();
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    QStringList lines(const QString &path) const { return textfile::readLines(path).value_or(QStringList()); }
    // Waits until the file has the line; the programs run detached from the test.
    bool waitFor(const QString &path, const QString &line, int ms = 15000) const
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (lines(path).contains(line))
                return true;
            QTest::qWait(25);
        }
        return false;
    }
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
