// A test whose peer is missing (the office, dovecot, a display ...) skips on a
// developer's machine but fails where the set-up installs every peer (CI=true,
// read when the test runs), so a broken set-up cannot pass unnoticed.
#include "common/testsupport/testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

TEST(MissingPeer, WorkerLackingItsPeer)
{
    if (qEnvironmentVariable("TAV_MISSING_PEER_WORKER") != QLatin1String("1"))
        GTEST_SKIP() << "runs only as the worker of MissingPeer.SkipsOnADevelopersMachineAndFailsInCi";
    TAV_SKIP_FOR_MISSING_PEER("no such peer: " << 42);
}

TEST(MissingPeer, SkipsOnADevelopersMachineAndFailsInCi)
{
    const struct {
        QByteArray ci; // null: not set
        bool fails;
    } cases[] = {{QByteArray(), false}, {"false", false}, {"", false}, {"true", true}, {"1", true}};
    for (const auto &c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAV_MISSING_PEER_WORKER"), QStringLiteral("1"));
        if (c.ci.isNull())
            env.remove(QStringLiteral("CI"));
        else
            env.insert(QStringLiteral("CI"), QString::fromLatin1(c.ci));
        QProcess worker;
        worker.setProcessEnvironment(env);
        worker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=MissingPeer.WorkerLackingItsPeer")});
        ASSERT_TRUE(worker.waitForFinished(60000)) << c.ci.constData();
        const QByteArray out = worker.readAllStandardOutput();
        EXPECT_EQ(worker.exitCode() != 0, c.fails) << c.ci.constData() << "\n" << out.constData();
        EXPECT_TRUE(out.contains(c.fails ? "[  FAILED  ] MissingPeer.WorkerLackingItsPeer"
                                         : "[  SKIPPED ] MissingPeer.WorkerLackingItsPeer"))
            << c.ci.constData() << "\n" << out.constData();
        EXPECT_TRUE(out.contains("no such peer: 42")) << c.ci.constData();
    }
}
