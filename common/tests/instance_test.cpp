#include "common/instance.h"
#include "common/context.h"
#include "common/filelock.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

// The child side: reports whether it found another copy running.
TEST(Instance, ChildReports)
{
    const QString code = qEnvironmentVariable("TAV_INSTANCE_CHILD");
    if (code.isEmpty())
        GTEST_SKIP() << "run by SecondCopyIsRecognised";
    printf("ANOTHER=%d\n", SP_IsAnotherInstanceRunning(code) ? 1 : 0);
}

TEST(Instance, SecondCopyIsRecognised)
{
    // Without an installation the locks are in the runtime folder: the test's own.
    QTemporaryDir runtime;
    const tavtest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString code = QStringLiteral("TAVTEST%1").arg(QCoreApplication::applicationPid());
    auto childSays = [&]() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAV_INSTANCE_CHILD", code);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Instance.ChildReports"});
        p.waitForFinished(20000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    EXPECT_TRUE(childSays().contains("ANOTHER=0"));
    ASSERT_FALSE(SP_IsAnotherInstanceRunning(code));
    EXPECT_FALSE(SP_IsAnotherInstanceRunning(code)); // the holder itself is not "another"
    EXPECT_TRUE(childSays().contains("ANOTHER=1"));
    releaseInstanceLock(code);
    EXPECT_TRUE(childSays().contains("ANOTHER=0"));
}

TEST(Instance, LockOfAGoneProgramNeverBlocksAndStaysWithTheInstallation)
{
    QTemporaryDir dir;
    tav::ctx().paths.settingsFolder = dir.path() + "/TAV/INI/";
    const QString code = QStringLiteral("TAVSTALE");
    const QString folder = dir.path() + "/TAV/.instances/";
    QDir().mkpath(folder);
    // A process that inherited the lock of a killed copy still holds it; the copy's number names a finished process.
    QProcess finished;
    finished.start("true");
    ASSERT_TRUE(finished.waitForFinished(5000));
    ASSERT_TRUE(tavtest::writeAll(folder + code + ".pid", QByteArray::number(finished.processId())));
    QProcess inheritor;
    inheritor.start("flock", {"-n", FileLock::lockPathFor(folder + code), "sleep", "30"});
    ASSERT_TRUE(inheritor.waitForStarted(5000));
    QTest::qWait(300);
    EXPECT_FALSE(SP_IsAnotherInstanceRunning(code));
    EXPECT_EQ(tavtest::readAll(folder + code + ".pid"), QByteArray::number(QCoreApplication::applicationPid()));
    releaseInstanceLock(code);
    inheritor.kill();
    inheritor.waitForFinished(5000);
    tav::ctx().paths.settingsFolder.clear();
}
