/*
 * Tests the number counter kept per key in M5_発番マスタ: counting from one, rolling back with the
 * caller's transaction, refusing to overflow, and staying unique between processes. For the last,
 * the test program starts itself twice with environment variables that turn NumberCounterChild
 * from a skipped test into a worker. The workers wait for a common start file, take numbers from
 * the same database and leave them in text files, which the parent then compares.
 */
#include "data/counters.h"
#include "fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Reads the stored value directly, without going through SP_NextNumber; -1 means the key has no
// row yet.
qint64 counterValue(Database &db, const QString &key)
{
    Statement s = db.prepare(QStringLiteral("SELECT M5HatBan FROM \"M5_発番マスタ\" WHERE M5HatKey = ?1"));
    s.bind(1, key);
    return s.next() ? s.int64(0) : -1;
}

constexpr int NumbersPerProgram = 150;

} // namespace

TEST(NumberCounter, CountsPerKeyFromOne)
{
    DataInstallation inst;
    Database &db = inst.db();
    EXPECT_EQ(SP_NextNumber(db, QLatin1String(DmNumberKey)), 1);
    EXPECT_EQ(counterValue(db, QLatin1String(DmNumberKey)), 1);
    EXPECT_EQ(SP_NextNumber(db, QLatin1String(DmNumberKey)), 2);
    EXPECT_EQ(SP_NextNumber(db, QLatin1String(MailNumberKey)), 1);
    EXPECT_EQ(SP_NextNumber(db, QLatin1String(DmNumberKey)), 3);
    EXPECT_EQ(counterValue(db, QLatin1String(MailNumberKey)), 1);
    EXPECT_FALSE(db.inTransaction());

    // Inside a caller's batch the number goes with the batch.
    {
        Transaction tx(db);
        // The transaction ends without a commit, so 4 is given back and the stored value returns
        // to 3.
        EXPECT_EQ(SP_NextNumber(db, QLatin1String(DmNumberKey)), 4);
    }
    EXPECT_EQ(counterValue(db, QLatin1String(DmNumberKey)), 3);
}

TEST(NumberCounter, OverflowLeavesTheCounterAsItWas)
{
    DataInstallation inst;
    Database &db = inst.db();
    Statement s = db.prepare(QStringLiteral("INSERT INTO \"M5_発番マスタ\" VALUES ('00001', ?1)"));
    // 2147483647 is the largest value a 32-bit counter can hold, so the next number must fail
    // instead of wrapping.
    s.bind(1, qint64(std::numeric_limits<qint32>::max()));
    s.exec();
    EXPECT_THROW(SP_NextNumber(db, QLatin1String(DmNumberKey)), DbError);
    EXPECT_EQ(counterValue(db, QLatin1String(DmNumberKey)), std::numeric_limits<qint32>::max());
    EXPECT_FALSE(db.inTransaction());
}

// Run by the test below as one of two programs taking numbers at the same time.
TEST(NumberCounterChild, TakesNumbers)
{
    const QString dir = qEnvironmentVariable("TAV_COUNTER_CHILD");
    if (dir.isEmpty())
        GTEST_SKIP() << "run by NumberCounter.TwoProgramsNeverGetTheSameNumber";
    auto &c = tav::ctx();
    c.settings.workFolder = dir + QStringLiteral("/work/");
    c.paths.masterDatabase = dir + QStringLiteral("/data/DATA/TAV_MST.MDB");
    c.paths.workDatabase = dir + QStringLiteral("/work/TAV_TRN.MDB");
    SP_OpenDatabases();
    QElapsedTimer t;
    t.start();
    // The start file makes both programs begin together; after 20 seconds the loop goes on
    // regardless, so a lost parent cannot leave it hanging.
    while (!QFile::exists(dir + QStringLiteral("/go")) && t.elapsed() < 20000)
        QThread::msleep(2);
    QStringList numbers;
    for (int i = 0; i < NumbersPerProgram; ++i)
        numbers << QString::number(SP_NextNumber(SP_Db(), QLatin1String(DmNumberKey)));
    QFile out(dir + QStringLiteral("/numbers-") + qEnvironmentVariable("TAV_COUNTER_ID"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // There is no newline after the last number, so the parent's split gives exactly 150 pieces.
    out.write(numbers.join(QLatin1Char('\n')).toLatin1());
    out.close();
    SP_CloseDatabases();
}

TEST(NumberCounter, TwoProgramsNeverGetTheSameNumber)
{
    DataInstallation inst;
    SP_CloseDatabases();
    QProcess a, b;
    for (auto [proc, id] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAV_COUNTER_CHILD"), inst.dir.path());
        env.insert(QStringLiteral("TAV_COUNTER_ID"), QLatin1String(id));
        proc->setProcessEnvironment(env);
        // The filter limits the child to the one worker test, so it does not start children of its
        // own.
        proc->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=NumberCounterChild.TakesNumbers")});
        ASSERT_TRUE(proc->waitForStarted(10000));
    }
    QThread::msleep(200);
    QFile go(inst.dir.path() + QStringLiteral("/go"));
    go.open(QIODevice::WriteOnly);
    go.close();
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    // A skipped test also exits with 0; in that case opening the numbers file below fails.
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardOutput().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardOutput().toStdString();

    QSet<int> all;
    int count = 0;
    for (const char *id : {"a", "b"}) {
        QFile f(inst.dir.path() + QStringLiteral("/numbers-") + QLatin1String(id));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        EXPECT_EQ(lines.size(), NumbersPerProgram);
        int previous = 0;
        for (const QByteArray &l : lines) {
            const int n = l.toInt();
            EXPECT_GT(n, previous); // each program sees its numbers rise
            previous = n;
            all.insert(n);
            ++count;
        }
    }
    // Set and count agree only if no number occurs twice. With 300 distinct numbers, the loop
    // below also shows that 1 to 300 were used without a gap.
    EXPECT_EQ(all.size(), count);
    EXPECT_EQ(count, 2 * NumbersPerProgram);
    for (int n = 1; n <= 2 * NumbersPerProgram; ++n)
        EXPECT_TRUE(all.contains(n)) << n;
    SP_OpenDatabases();
    EXPECT_EQ(counterValue(SP_Db(), QLatin1String(DmNumberKey)), 2 * NumbersPerProgram);
}
