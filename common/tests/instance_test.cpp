#include "common/instance.h"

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
