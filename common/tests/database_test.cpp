/*
 * Exercises the SQLite wrapper, and the opening, rebuilding, compacting and closing of the work
 * and master databases, on real files in temporary folders. Installation lays out the folders and
 * points the process-wide context at them; the SP_ functions find their files through that
 * context, so it has to be set first. A rebuild creates the work database, and SP_OpenDatabases
 * then gives one connection that reaches the tables of both files. Other programs are real
 * processes: this binary started again and steered by marker files, or a forked child that ends in
 * mid-commit.
 */
#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A work folder and a data folder with a master database that has the eight
// master tables (a column each is enough here).
struct Installation {
    // Declared first and therefore destroyed last; the folder is removed after the destructor body
    // has closed the databases.
    QTemporaryDir dir;
    QString work, data, master, workDb;

    // Creates the master only. A test that needs the work database calls SP_RebuildWorkDatabase,
    // and one that wants it missing does nothing.
    Installation()
    {
        work = dir.path() + QStringLiteral("/work/");
        data = dir.path() + QStringLiteral("/data/");
        QDir().mkpath(work);
        QDir().mkpath(data + QStringLiteral("DATA"));
        master = data + QStringLiteral("DATA/TAV_MST.MDB");
        workDb = work + QStringLiteral("TAV_TRN.MDB");
        // The second argument lets open create the file; without it a missing file throws.
        auto db = Database::open(master, true);
        for (const QString &t : masterTableNames())
            db->exec(QStringLiteral("CREATE TABLE ") + quoteId(t) + QStringLiteral(" (k CHAR(7) PRIMARY KEY, v INTEGER)"));
        use();
    }
    // Resets before filling in, so no setting of an earlier test stays behind.
    void use() const
    {
        tav::resetContext();
        auto &c = tav::ctx();
        c.settings.workFolder = work;
        c.settings.dataFolder = data;
        c.paths.masterDatabase = master;
        c.paths.workDatabase = workDb;
    }
    // Runs also when an ASSERT leaves the test early, so open databases and paths do not reach the
    // next test. Closing is allowed when nothing is open.
    ~Installation()
    {
        SP_CloseDatabases();
        tav::resetContext();
    }
};

// Another program of the system: this test binary run again as the child case
// below, holding the databases of the installation open until told to stop.
class OtherProgram {
public:
    // Returns when the child has written its "ready" file or after 20 seconds. A timeout is not
    // reported here, so the caller has to check ready() before relying on the child.
    explicit OtherProgram(const Installation &inst) : m_dir(inst.dir.path())
    {
        // The child gets its folder through this variable, added to a copy of the parent's
        // environment. Without the variable the child case skips itself.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAV_DB_CHILD"), m_dir);
        m_proc.setProcessEnvironment(env);
        m_proc.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=DatabaseChild.HoldsDatabasesOpen")});
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(m_dir + QStringLiteral("/ready")) && t.elapsed() < 20000)
            QThread::msleep(10);
    }
    bool ready() const { return QFile::exists(m_dir + QStringLiteral("/ready")); }
    // The "stop" file is the signal. Waiting for the process to end means its databases are closed
    // once this returns, unless the 20 seconds run out.
    void stop()
    {
        QFile f(m_dir + QStringLiteral("/stop"));
        f.open(QIODevice::WriteOnly);
        f.close();
        m_proc.waitForFinished(20000);
    }
    // Ends a child that the test did not stop itself, for example after a failed ASSERT. The
    // Installation has to outlive this object because the "stop" file is written into its folder;
    // declaring it earlier in the test ensures that.
    ~OtherProgram()
    {
        if (m_proc.state() != QProcess::NotRunning)
            stop();
    }

private:
    QString m_dir;
    QProcess m_proc;
};

} // namespace

TEST(DatabaseChild, HoldsDatabasesOpen)
{
    const QString dir = qEnvironmentVariable("TAV_DB_CHILD");
    // In an ordinary run of all tests the variable is not set and this case does nothing.
    if (dir.isEmpty())
        GTEST_SKIP() << "run by the tests that need another program";
    auto &c = tav::ctx();
    c.settings.workFolder = dir + QStringLiteral("/work/");
    c.paths.masterDatabase = dir + QStringLiteral("/data/DATA/TAV_MST.MDB");
    c.paths.workDatabase = dir + QStringLiteral("/work/TAV_TRN.MDB");
    SP_OpenDatabases();
    // Written only after the databases are open, so a parent that sees the file can count on them
    // being held.
    QFile ready(dir + QStringLiteral("/ready"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    QElapsedTimer t;
    t.start();
    // The time limit lets the child end by itself if the parent dies without writing "stop".
    while (!QFile::exists(dir + QStringLiteral("/stop")) && t.elapsed() < 30000)
        QThread::msleep(10);
    SP_CloseDatabases();
}

TEST(Statement, BindsByPositionAndNameAndReadsNullAsEmpty)
{
    QTemporaryDir dir;
    auto db = Database::open(dir.path() + QStringLiteral("/a.db"), true);
    db->exec(QStringLiteral("CREATE TABLE \"表\" (\"名前\" CHAR(10), n INTEGER, m INTEGER)"));
    Statement ins = db->prepare(QStringLiteral("INSERT INTO \"表\" VALUES (?1, :n, :m)"));
    // A name is accepted with or without its colon. The number is beyond 32 bits, so a narrowing
    // on the way in or out would show.
    ins.bind(1, QStringLiteral("山田 ")).bind(QStringLiteral("n"), qint64(5000000000LL)).bindNull(QStringLiteral(":m"));
    ins.exec();
    // The statement is bound and run again straight after exec, with no reset by the caller.
    ins.bindNull(1).bind(QStringLiteral("n"), -120).bindNull(QStringLiteral("m"));
    ins.exec();
    EXPECT_THROW(ins.bind(QStringLiteral("nothere"), 1), DbError);

    // Ordering by rowid returns the rows as they were inserted.
    Statement sel = db->prepare(QStringLiteral("SELECT \"名前\", n, m FROM \"表\" ORDER BY rowid"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text(QStringLiteral("名前")), QStringLiteral("山田 ")); // trailing space kept
    EXPECT_EQ(sel.int64(1), 5000000000LL);
    EXPECT_TRUE(sel.isNull(2));
    // NULL reads as 0 and as empty text, so only isNull tells it from a stored 0.
    EXPECT_EQ(sel.int64(2), 0);
    EXPECT_EQ(sel.text(2), QString());
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text(0), QString());
    EXPECT_EQ(sel.int32(QStringLiteral("n")), -120);
    EXPECT_FALSE(sel.next());
    // Looking up an unknown column gives -1, while reading it throws.
    EXPECT_EQ(sel.columnIndex(QStringLiteral("nope")), -1);
    EXPECT_THROW(sel.text(QStringLiteral("nope")), DbError);

    // A value with quotes is data, never SQL.
    Statement q = db->prepare(QStringLiteral("SELECT count(*) FROM \"表\" WHERE \"名前\" = ?1"));
    q.bind(1, QStringLiteral("' OR '1'='1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.int64(0), 0);
}

TEST(Statement, TextsOfEveryWidthAreStoredAsTheirUtf8AndReadBack)
{
    QTemporaryDir dir;
    auto db = Database::open(dir.path() + QStringLiteral("/a.db"), true);
    db->exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
    // One statement for all, so a shorter text follows a longer one in the
    // same parameter's buffer.
    const QString texts[] = {
        QStringLiteral("ヤマダ　タロウ"),          // three bytes each
        QStringLiteral("abc"),                     // ASCII after a longer text
        QStringLiteral("Zoë ÅÆ"),                  // two bytes after ASCII
        QStringLiteral("12ﾔﾏﾀﾞ"),                  // half-width kana after digits
        QStringLiteral("𠮷野家 様"),               // a surrogate pair
        QString(QChar(0xD800)) + QStringLiteral("あ"), // a lone surrogate
        QString(),
    };
    Statement ins = db->prepare(QStringLiteral("INSERT INTO t VALUES (?1)"));
    // hex(v) shows the bytes really stored, apart from how text() decodes them. last_insert_rowid
    // belongs to the connection, so both statements have to come from the same db.
    Statement sel = db->prepare(QStringLiteral("SELECT v, hex(v) FROM t WHERE rowid = last_insert_rowid()"));
    for (const QString &t : texts) {
        ins.bind(1, t);
        ins.exec();
        ASSERT_TRUE(sel.next());
        // SQLite's hex() prints capitals, hence toUpper.
        EXPECT_EQ(sel.text(1), QString::fromLatin1(t.toUtf8().toHex().toUpper())) << t.toStdString();
        // A lone surrogate has no UTF-8 form and cannot come back as it was, so for that text only
        // the stored bytes are compared.
        if (!t.contains(QChar(0xD800)))
            EXPECT_EQ(sel.text(0), t);
        // The select still stands on its row; reset makes the next round run it afresh.
        sel.reset();
    }
}

TEST(Transaction, RollsBackUnlessCommittedAndNests)
{
    QTemporaryDir dir;
    auto db = Database::open(dir.path() + QStringLiteral("/a.db"), true);
    db->exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    auto count = [&] {
        Statement s = db->prepare(QStringLiteral("SELECT count(*) FROM t"));
        s.next();
        return s.int64(0);
    };
    {
        // Leaves its scope without commit, which has to undo the insert and end the transaction.
        Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db->inTransaction());
    {
        Transaction outer(*db);
        db->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        {
            Transaction inner(*db);
            db->exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        } // inner rolled back alone
        {
            Transaction inner(*db);
            db->exec(QStringLiteral("INSERT INTO t VALUES (3)"));
            inner.commit();
        }
        outer.commit();
    }
    // Rows 1 and 3 remain; row 2 went with the inner transaction that was not committed.
    EXPECT_EQ(count(), 2);
}

TEST(Database, RefusesMissingFilesAndNonDatabases)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/none.MDB");
    EXPECT_THROW(Database::open(missing), DbError);
    EXPECT_FALSE(QFile::exists(missing));
    auto db = Database::open(dir.path() + QStringLiteral("/a.db"), true);
    EXPECT_THROW(db->attach(missing, QStringLiteral("x")), DbError);
    EXPECT_FALSE(QFile::exists(missing)); // attaching never creates a master database
    QFile junk(dir.path() + QStringLiteral("/junk.MDB"));
    junk.open(QIODevice::WriteOnly);
    // SQLite by itself reads a file only when it first needs it, so open has to look into the file
    // to refuse it here.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(Database::open(junk.fileName()), DbError);
}

// The engine's errors that a disk causes reach the shop in Japanese: a disk
// with no room, one with no file left for the journal, a file not there.
TEST(Database, ErrorsADiskCausesAreToldInJapanese)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    struct Case {
        const char *what;
        bool noFileLeft;
        const char *sql;
    };
    const Case cases[] = {
        {"no room", false, "INSERT INTO t VALUES (randomblob(400000))"},
        {"no file left", true, "INSERT INTO t VALUES (1)"},
    };
    for (const Case &c : cases) {
        tinydisk::TinyDisk disk(QStringLiteral("1m"), 16);
        if (!disk.mounted)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        const QString path = disk.path + QStringLiteral("/TAV_MST.MDB");
        auto db = Database::open(path, true);
        // Made while there is still room, so that only the insert below meets the full disk.
        db->exec(QStringLiteral("CREATE TABLE t (v BLOB)"));
        c.noFileLeft ? disk.useUpFiles() : disk.fillUpTo(0);
        // Stays empty if the insert goes through.
        QString message;
        try {
            db->exec(QString::fromLatin1(c.sql));
        } catch (const DbError &e) {
            message = e.message();
        }
        tinydisk::expectToldDiskFull(false, message, c.what);
    }
    QTemporaryDir dir;
    try {
        Database::open(dir.filePath(QStringLiteral("none.MDB")));
        // FAIL returns from the test and throws nothing, so the handler below does not see it.
        FAIL() << "a missing file was opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(tavtest::readsAsJapanese(e.message())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("見つかりません"))) << e.message().toStdString();
    }
}

// A new database on a disk that has no file left is told as the full disk it
// is; a folder that is not there, on that disk as well, stays a missing folder.
TEST(Database, ANewDatabaseWhereNoFileCanBeMadeIsToldAsAFullDisk)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    tinydisk::TinyDisk disk(QStringLiteral("1m"), 16);
    if (!disk.mounted)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    disk.useUpFiles();
    // Gives the error text, or a marker when the open succeeds, so an unexpected success shows up
    // in the failure output.
    const auto messageOf = [](const QString &path) {
        try {
            Database::open(path, true);
        } catch (const DbError &e) {
            return e.message();
        }
        return QStringLiteral("(opened)");
    };
    const QString onFull = messageOf(disk.path + QStringLiteral("/TAV_MST.MDB"));
    tinydisk::expectToldDiskFull(false, onFull, "no file left");
    // The failed attempt may not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(disk.path + QStringLiteral("/TAV_MST.MDB")));
    const QString noFolder = messageOf(disk.path + QStringLiteral("/NONE/TAV_MST.MDB"));
    EXPECT_TRUE(noFolder.contains(QStringLiteral("見つかりません"))) << noFolder.toStdString();
}

TEST(OpenDatabases, MissingMasterEndsTheProgramWithItsPath)
{
    Installation inst;
    // The work database was never built, so both files are missing now, and the message still has
    // to name the master.
    QFile::remove(inst.master);
    try {
        SP_OpenDatabases();
        FAIL() << "no EndProgram";
    } catch (const EndProgram &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\rデータベース OPEN ERR ") + inst.master)) << e.message().toStdString();
    }
    EXPECT_FALSE(SP_DatabasesOpen());
    // A failed start may not create an empty master in place of the missing one.
    EXPECT_FALSE(QFile::exists(inst.master));
}

TEST(OpenDatabases, MissingWorkDatabaseEndsTheProgramWithItsPath)
{
    Installation inst;
    // Here the master exists and only the work database is missing, so the message ends with the
    // other path.
    try {
        SP_OpenDatabases();
        FAIL() << "no EndProgram";
    } catch (const EndProgram &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("データベース OPEN ERR ") + inst.workDb));
    }
    EXPECT_FALSE(SP_DatabasesOpen());
}

TEST(OpenDatabases, ClosingBeforeOpeningAndTwiceDoesNoHarm)
{
    Installation inst;
    SP_CloseDatabases();
    ASSERT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK"));
    SP_OpenDatabases();
    EXPECT_TRUE(SP_DatabasesOpen());
    SP_CloseDatabases();
    SP_CloseDatabases();
    EXPECT_FALSE(SP_DatabasesOpen());
    // With nothing open, asking for the database throws.
    EXPECT_THROW(SP_Db(), DbError);
}

TEST(RebuildWorkDatabase, CreatesAFreshWorkDatabaseReachingTheMasterTables)
{
    Installation inst;
    // A work table of an earlier run is gone after the rebuild.
    {
        // The inner scope lets go of the file before the rebuild replaces it.
        auto old = Database::open(inst.workDb, true);
        old->exec(QStringLiteral("CREATE TABLE W_OLD (x)"));
    }
    DbResult r = SP_RebuildWorkDatabase();
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    // The rebuild leaves the databases closed; opening them is a separate step for the caller.
    EXPECT_FALSE(SP_DatabasesOpen());
    SP_OpenDatabases();
    Database &db = SP_Db();
    // Without an argument tableNames lists the work database, which starts empty; with the
    // master's schema name it lists the master's tables.
    EXPECT_TRUE(db.tableNames().isEmpty());
    EXPECT_EQ(db.tableNames(QLatin1String(MasterSchema)), masterTableNames());
    // Master tables by their own names, and one transaction over both files.
    {
        Transaction tx(db);
        db.exec(QStringLiteral("CREATE TABLE W_WORK (k)"));
        // The unqualified name reaches the master because the work database has no table called
        // that.
        db.exec(QStringLiteral("INSERT INTO \"M5_発番マスタ\" VALUES ('00001', 7)"));
        db.exec(QStringLiteral("INSERT INTO W_WORK SELECT k FROM \"M5_発番マスタ\""));
        tx.commit();
    }
    SP_CloseDatabases();
    // Reading the master through a connection of its own proves that the row is in that file and
    // not only visible from the work database.
    auto m = Database::open(inst.master);
    Statement s = m->prepare(QStringLiteral("SELECT v FROM \"M5_発番マスタ\""));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.int64(0), 7);
}

// A program killed inside a commit over the work database and the master:
// at the next start the master's half is rolled back and no super-journal of
// the work database is left, whether the kill came while the super-journal
// was being made (no journal names it yet) or at the commit's last step.
TEST(RebuildWorkDatabase, AKillInsideACommitOverBothFilesLeavesNoSuperJournal)
{
    for (const tavtest::SqliteStep step : {tavtest::SqliteStep::AfterSync, tavtest::SqliteStep::BeforeDelete}) {
        SCOPED_TRACE(int(step));
        Installation inst;
        ASSERT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK"));
        // Nothing is open at this point, as a SQLite connection may not be carried across a fork;
        // the child opens its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set in the child alone, so SQLite in the parent keeps running normally.
            tavtest::exitAtSqliteStep(step, "-mj");
            SP_OpenDatabases();
            Transaction tx(SP_Db());
            SP_Db().exec(QStringLiteral("INSERT INTO \"M5_発番マスタ\" VALUES ('00001', 7)"));
            tx.commit();
            // _exit runs no destructors. Returning from the test here would destroy inst and
            // delete the folder the parent still needs.
            _exit(3); // the commit went through: the step was never met
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Status 0 means the child ended at the chosen step; 3 would mean the commit finished.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QDir work(inst.work);
        // Makes sure a super-journal really was left over, without which the check after the
        // rebuild would prove nothing.
        ASSERT_FALSE(work.entryList({QStringLiteral("TAV_TRN.MDB-mj*")}, QDir::Files).isEmpty());

        ASSERT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK"));
        EXPECT_EQ(work.entryList({QStringLiteral("TAV_TRN.MDB-mj*")}, QDir::Files), QStringList());
        Statement s = Database::open(inst.master)->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M5_発番マスタ\""));
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.int64(0), 0) << "the killed commit's rows are rolled back";
    }
}

TEST(RebuildWorkDatabase, AMissingMasterTableStopsTheStartUp)
{
    Installation inst;
    Database::open(inst.master)->exec(QStringLiteral("DROP TABLE \"M6_メールマスタ\""));
    DbResult r = SP_RebuildWorkDatabase();
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    // The message has to name the table that is missing.
    EXPECT_TRUE(r.message.contains(QStringLiteral("M6_メールマスタ")));
    EXPECT_FALSE(SP_DatabasesOpen());
}

TEST(RebuildWorkDatabase, RefusedWhileAnotherProgramHasTheDatabasesOpen)
{
    Installation inst;
    ASSERT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK"));
    SP_CloseDatabases();
    {
        // A marker table: it survives a refused rebuild and is gone after one that succeeds.
        Database::open(inst.workDb)->exec(QStringLiteral("CREATE TABLE W_KEEP (x)"));
    }
    OtherProgram other(inst);
    ASSERT_TRUE(other.ready());
    DbResult r = SP_RebuildWorkDatabase();
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_EQ(r.message, QStringLiteral("このＰＣで他のポイントシステムが稼働しています"));
    EXPECT_TRUE(Database::open(inst.workDb)->tableExists(QStringLiteral("W_KEEP")));

    // The master database is not compacted under the other program either.
    EXPECT_EQ(SP_CompactMasterDatabase(), QStringLiteral("NG"));

    // Returns after the child has ended, so the second attempt finds the databases free.
    other.stop();
    EXPECT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK"));
    EXPECT_FALSE(Database::open(inst.workDb)->tableExists(QStringLiteral("W_KEEP")));
}

TEST(RebuildWorkDatabase, SendersOwnWorkDatabase)
{
    // "Work" goes in before the extension, in the same folder.
    EXPECT_EQ(sendWorkDatabasePath(QStringLiteral("/home/shop/TAV/WORK/TAV_TRN.MDB")),
              QStringLiteral("/home/shop/TAV/WORK/TAV_TRNWork.MDB"));
    Installation inst;
    // Only the context is changed; inst.workDb keeps the ordinary path, so the last check can show
    // that file was not created.
    tav::ctx().paths.workDatabase = sendWorkDatabasePath(inst.workDb);
    EXPECT_EQ(SP_RebuildSendWorkDatabase().status, QStringLiteral("OK"));
    EXPECT_TRUE(QFile::exists(inst.work + QStringLiteral("TAV_TRNWork.MDB")));
    EXPECT_FALSE(QFile::exists(inst.workDb));
}

TEST(CompactMasterDatabase, ShrinksTheMasterAndKeepsItsRows)
{
    Installation inst;
    {
        auto m = Database::open(inst.master);
        // One transaction for all 5000 rows; otherwise each insert would be a commit of its own
        // with its own disk sync.
        Transaction tx(*m);
        Statement ins = m->prepare(QStringLiteral("INSERT INTO \"M2_ポイント履歴\" VALUES (?1, ?2)"));
        for (int i = 0; i < 5000; ++i) {
            // Keys are padded to seven digits, 42 becoming "0000042".
            ins.bind(1, QString::number(i).rightJustified(7, QLatin1Char('0'))).bind(2, i);
            ins.exec();
        }
        tx.commit();
        // Leaves the rows 0 to 9. By default SQLite keeps the freed pages in the file, so it
        // shrinks only when compacted.
        m->exec(QStringLiteral("DELETE FROM \"M2_ポイント履歴\" WHERE v >= 10"));
    }
    const qint64 before = QFileInfo(inst.master).size();
    ASSERT_EQ(SP_RebuildWorkDatabase().status, QStringLiteral("OK"));
    SP_OpenDatabases(); // the bulk deletion compacts with its databases open
    EXPECT_EQ(SP_CompactMasterDatabase(), QStringLiteral("OK"));
    // The databases have to be usable again after compacting, without another SP_OpenDatabases.
    Statement s = SP_Db().prepare(QStringLiteral("SELECT count(*) FROM \"M2_ポイント履歴\""));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.int64(0), 10);
    SP_CloseDatabases();
    // A new QFileInfo is made for this size, as an existing one may answer from its cache.
    EXPECT_LT(QFileInfo(inst.master).size(), before);
}

TEST(Database, ASaveThatWaitsForAnotherProgramTellsTheHookAndSaysItWasNotSaved)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("m.db");
    {
        auto d = Database::open(path, true);
        d->exec("CREATE TABLE t (a INTEGER)");
    }
    // SQLite locks two connections to one file against each other even within one process, so no
    // second program is needed here.
    auto importing = Database::open(path);
    auto saving = Database::open(path);
    // Waits 300 ms beyond the point where the notice is due, so the hook is told before the save
    // gives up.
    saving->setBusyTimeout(Database::BusyNoticeAfterMs + 300);
    QList<bool> told;
    Database::setBusyHook([&](bool waiting) {
        // Repeated calls with the same value are folded into one, so the list holds only the
        // changes.
        if (told.isEmpty() || told.last() != waiting)
            told << waiting;
    });
    // The insert takes the write lock, which is held until commitTrans.
    importing->beginTrans();
    importing->exec("INSERT INTO t VALUES (1)");
    try {
        saving->exec("INSERT INTO t VALUES (2)");
        // Unlike FAIL this does not return, so the hook is still taken off at the end.
        ADD_FAILURE() << "the save went through while another program held the database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isBusy());
        EXPECT_TRUE(e.message().contains(QStringLiteral("データは保存されていません"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("locked"))) << "the engine's English text";
    }
    // The hook also hears that the waiting is over when it ended in failure.
    EXPECT_EQ(told, (QList<bool>{true, false}));
    importing->commitTrans();
    // Nothing to wait for: the hook hears nothing.
    told.clear();
    saving->exec("INSERT INTO t VALUES (3)");
    EXPECT_TRUE(told.isEmpty());
    // The hook belongs to the class, not to one connection, and refers to the local list told, so
    // it has to be removed before the test returns.
    Database::setBusyHook({});
}
