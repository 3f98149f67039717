#pragma once
// The suite's databases: SQLite files under the names the shop has always had
// (TAV_MST.MDB, TAV_TRN.MDB). A program opens one connection on the work
// database of its PC and attaches the master database to it, so the master
// tables are reached by their own names and one transaction covers both.
// This is the only place that talks to SQLite; everything else goes through
// Database, Statement and Transaction. Every value from outside is bound as a
// parameter; SQL text comes from code only.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// An engine error. The message is the engine's own description.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, int code = 0);
    const QString &message() const { return m_message; }
    int code() const { return m_code; }
    // A key or NOT NULL rule was broken (a duplicate key, for one).
    bool isConstraint() const;
    // Another program held the database longer than the busy time-out.
    bool isBusy() const;

private:
    QString m_message;
    int m_code;
};

// What the user reads when another program held the database past the wait:
// that nothing of the step was saved, or, given kept, what the program kept
// instead (the mails a sender sent before are in its log).
QString databaseBusyNotice(const QString &kept = QString());

// One prepared statement. Parameters count from 1 (or go by name, ":NAME");
// columns count from 0. Reading a Null column gives "" or 0.
class Statement {
public:
    Statement() = default;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }

    Statement &bind(int pos, const QString &value);
    Statement &bind(int pos, const char *utf8) { return bind(pos, QString::fromUtf8(utf8)); }
    Statement &bind(int pos, qint64 value);
    Statement &bind(int pos, int value) { return bind(pos, qint64(value)); }
    Statement &bindNull(int pos);
    // By name: "M1KaiBan" and ":M1KaiBan" both name the parameter :M1KaiBan.
    // A name the statement does not have is an error.
    Statement &bind(const QString &name, const QString &value);
    Statement &bind(const QString &name, const char *utf8) { return bind(name, QString::fromUtf8(utf8)); }
    Statement &bind(const QString &name, qint64 value);
    Statement &bind(const QString &name, int value) { return bind(name, qint64(value)); }
    Statement &bindNull(const QString &name);
    // Index of a named parameter (":" added when missing); 0 when absent.
    int parameterIndex(const QString &name) const;
    int parameterCount() const;

    // Steps to the next row; false when there is none (the statement is done).
    bool next();
    // Runs a statement that gives no rows (or skips them) and resets it, keeping
    // its bindings, so it can be run again with new values.
    void exec();
    // Back to the start; bindings stay.
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int col) const;
    // Index of a result column by name (exact), -1 when absent.
    int columnIndex(const QString &name) const;
    bool isNull(int col) const;
    QString text(int col) const;
    // The column's text as the engine holds it (UTF-8), without a copy; valid
    // until the statement steps or resets. Empty for Null. For passes over
    // many rows that only compare or key the text.
    QByteArrayView utf8(int col) const;
    qint64 int64(int col) const;
    qint32 int32(int col) const { return qint32(int64(col)); }
    bool isNull(const QString &name) const;
    QString text(const QString &name) const;
    qint64 int64(const QString &name) const;
    qint32 int32(const QString &name) const { return qint32(int64(name)); }

    // For the record routines: the result column of each name (-1 when absent)
    // and the parameter of each name (0 when absent), worked out once per
    // statement and list. key identifies the list (its address).
    const std::vector<int> &columnsFor(const void *key, const std::vector<QString> &names) const;
    const std::vector<int> &parametersFor(const void *key, const std::vector<QString> &names) const;

private:
    friend class Database;
    Statement(sqlite3_stmt *stmt, sqlite3 *db) : m_stmt(stmt), m_db(db) {}
    void check(int rc) const;
    int requireParameter(const QString &name) const;
    int requireColumn(const QString &name) const;
    sqlite3_stmt *m_stmt = nullptr;
    sqlite3 *m_db = nullptr;
    std::vector<QByteArray> m_buffers; // bound texts, one per parameter
    mutable std::vector<std::pair<const void *, std::vector<int>>> m_columnMaps;
    mutable std::vector<std::pair<const void *, std::vector<int>>> m_parameterMaps;
};

struct ColumnInfo {
    QString name;
    QString type; // as declared, e.g. "CHAR(64)"
    bool notNull = false;
    int primaryKeyPosition = 0; // 1-based position in the primary key, 0 when not a key column
};

// One connection.
class Database {
public:
    // Opens a database file; create=false refuses a missing file. Throws DbError
    // (also for a file that is not a database).
    static std::shared_ptr<Database> open(const QString &path, bool create = false);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }

    // Runs SQL text from code (one or more statements, no parameters).
    void exec(const QString &sql);
    Statement prepare(const QString &sql);
    // A statement kept prepared on this connection for SQL run again and again
    // (reset, bindings cleared). The caller resets it when done and does not
    // nest two uses of the same text.
    Statement &cached(const QString &sql);

    // Attaches an existing database file under a schema name; a missing file is
    // an error (never created by attaching).
    void attach(const QString &path, const QString &schema);
    void detach(const QString &schema);

    bool tableExists(const QString &table, const QString &schema = QStringLiteral("main"));
    QStringList tableNames(const QString &schema = QStringLiteral("main"));
    QList<ColumnInfo> columns(const QString &table, const QString &schema = QStringLiteral("main"));
    QStringList columnNames(const QString &table, const QString &schema = QStringLiteral("main"));

    // The workspace transaction: BEGIN IMMEDIATE takes the write lock at once,
    // so two programs never read the same value to change it.
    void beginTrans();
    // BEGIN DEFERRED, for a batch whose first statement writes: only the
    // files it changes are locked, so a commit that changes one file is the
    // plain commit of that file (BEGIN IMMEDIATE locks every attached file, and
    // SQLite then commits all of them through a super-journal, which costs a
    // file made and removed and several disk syncs more).
    void beginDeferredTrans();
    void commitTrans();
    void rollback();
    bool inTransaction() const;

    int changes() const;
    qint64 lastInsertRowId() const;
    void setBusyTimeout(int milliseconds);

    // Default wait for another program's lock before a statement gives up.
    static constexpr int DefaultBusyTimeoutMs = 15000;
    // After this long waiting for another program's lock, the program's busy
    // hook is told (a frozen screen shows a wait window instead).
    static constexpr int BusyNoticeAfterMs = 300;
    // Called with true while a statement waits for another program's lock
    // (again every few hundredths of a second, so the screen can repaint) and
    // with false once it goes on or gives up. One hook for the program.
    static void setBusyHook(std::function<void(bool waiting)> hook);
    // Ends a wait the hook was told of (the statements call it when they return).
    static void endBusyWait();

private:
    Database(sqlite3 *db, const QString &path) : m_db(db), m_path(path) {}
    static int busyWait(void *self, int count);
    sqlite3 *m_db;
    QString m_path;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    qint64 m_busyStartedMs = 0;
    std::vector<std::pair<QString, std::unique_ptr<Statement>>> m_cache;
};

// A transaction for one batch: BEGIN IMMEDIATE, or a savepoint inside a
// transaction the caller already has. Rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Database &m_db;
    QString m_savepoint; // empty for an outermost transaction
    bool m_done = false;
};

// An identifier in double quotes (table and column names from code).
QString quoteId(const QString &name);

// ---- The program's databases -------------------------------------------------

// Schema name under which the master database is attached to the work database.
inline constexpr const char *MasterSchema = "mst";

// The master tables every work database reaches, in the order of the rebuild.
QStringList masterTableNames();

// Opens the work database (tav::ctx().paths.workDatabase) with the master
// database (tav::ctx().paths.masterDatabase) attached into tav::ctx().db, and
// marks the work database as in use by this program. On failure throws
// EndProgram with the engine's description, CR, "データベース OPEN ERR " and the
// path that failed (the master path is tried first).
void SP_OpenDatabases();
// Closes them when open; closing twice does no harm.
void SP_CloseDatabases();
// True while tav::ctx().db is open.
bool SP_DatabasesOpen();
// The open database; throws DbError when the program has not opened it.
Database &SP_Db();

// Makes the master table reachable from the work database. With the master
// database attached every master table already is; this checks that the table
// is there and throws DbError naming it when it is not.
void SP_AttachMasterTable(const QString &table);

struct DbResult {
    QString status;  // "OK" or "NG"
    QString message; // text to show when "NG"
};

// Deletes and recreates the work database (start-up program). Refused with
// "このＰＣで他のポイントシステムが稼働しています" while any other program has it
// open. Afterwards this program keeps the work database marked in use until it
// ends, as the start-up program's hold on it did.
DbResult SP_RebuildWorkDatabase();
// The same for the automatic sender's own work database (its path is already in
// tav::ctx().paths.workDatabase); refused with "送信処理中です。しばらくお待ちください。".
DbResult SP_RebuildSendWorkDatabase();
// The automatic sender's work database: the work path without ".MDB", then "Work.MDB".
QString sendWorkDatabasePath(const QString &workPath);
// Gives up the in-use mark of the work database that a rebuild keeps until
// the program ends (the databases closed already): a program that stays on
// after its work, a message waiting for OK, lets the next copy rebuild it.
void SP_ReleaseWorkDatabase();

// Compacts the master database in place (VACUUM, which the engine protects by
// its journal). "NG", master unchanged, when another program has it open or
// the engine refuses; "OK" otherwise.
QString SP_CompactMasterDatabase();

// The file that marks a database as in use (a shared lock on it while open).
QString inUseLockPath(const QString &databasePath);
