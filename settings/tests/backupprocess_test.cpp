// The real TAVR010 and TAVR100: started with the launch token from a caller,
// ESC on the drive screen brings the caller back with the drive remembered.
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/switching.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFile>
#include <QProcess>

TEST(BackupProcess, EscOnTheDriveScreenReturnsToTheCaller)
{
    for (const char *code : {"TAVR010", "TAVR100"}) {
        MenuInstallation inst;
        ASSERT_TRUE(inst.ok);
        ProgramRun run{inst};
        if (!QFile::exists(tavtest::binDir() + "/" + code) || !QFile::exists(tavtest::binDir() + "/TAVM910"))
            TAV_SKIP_FOR_MISSING_PEER("programs not built");
        ASSERT_TRUE(run.copyProgram(code));
        ASSERT_TRUE(run.copyProgram("TAVM910"));
        ASSERT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK")); // the menu opens it
        tav::ctx().login = {QStringLiteral("BOSS"), QStringLiteral("2")}; // the maintenance menu needs the right
        tav::SP_SaveLoginRecord();
        tav::SP_WriteLaunchToken(QStringLiteral("MN"));
        tav::SP_RegisterCaller(QStringLiteral("TAVM910"), QLatin1String(code));
        ASSERT_TRUE(textfile::writeLines(run.script, {QLatin1String(code) + QStringLiteral(" click cmdEsc"),
                                                      QStringLiteral("TAVM910 key esc")}));
        QProcess p;
        run.start(p, code);
        ASSERT_TRUE(p.waitForStarted(5000));
        ASSERT_TRUE(run.waitFor(run.log, "TAVM910 key esc")) << run.lines(run.log).join('\n').toStdString() << "\n"
            << run.lines(run.messages).join('\n').toStdString() << "\n"
            << run.lines(inst.dir.path() + "/stderr").join('\n').toStdString();
        EXPECT_EQ(run.lines(run.log).mid(0, 3), (QStringList{QLatin1String(code) + QStringLiteral(" start"),
                                                             QLatin1String(code) + QStringLiteral(" click cmdEsc"),
                                                             QStringLiteral("TAVM910 start")}));
        p.waitForFinished(5000);
        EXPECT_EQ(p.state(), QProcess::NotRunning);
        QTest::qWait(300);
        EXPECT_TRUE(QFile::exists(inst.work(QLatin1String(code) + QStringLiteral(".PRM"))));
    }
}
