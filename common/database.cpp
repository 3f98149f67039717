#include "common/database.h"

#include "common/context.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <algorithm>
#include <unistd.h>
#include <cerrno>
#include <cstring>

// ---- DbError ------------------------------------------------------------------

QString databaseBusyNotice(const QString &kept)
{
    const QString held = QStringLiteral("他のプログラムがデータベースを使用中で、待ちきれませんでした。");
    if (!kept.isEmpty())
        return held + QLatin1Char('\r') + kept;
    return held + QStringLiteral("データは保存されていません。\rしばらくしてからもう一度行ってください");
}

namespace {
// What the user reads when another program held the database too long. The
// engine's own text ("database is locked") says nothing more, and in English.
QString withBusyNotice(const QString &message, int code)
{
    if ((code & 0xff) != SQLITE_BUSY && (code & 0xff) != SQLITE_LOCKED)
        return message;
    return databaseBusyNotice();
}
} // namespace

DbError::DbError(const QString &message, int code)
    : std::runtime_error(withBusyNotice(message, code).toStdString()), m_message(withBusyNotice(message, code)),
      m_code(code)
{
}

bool DbError::isConstraint() const { return (m_code & 0xff) == SQLITE_CONSTRAINT; }
bool DbError::isBusy() const { return (m_code & 0xff) == SQLITE_BUSY || (m_code & 0xff) == SQLITE_LOCKED; }

namespace {

// Whether the disk of path has no room left, or no file left.
bool diskHasNoRoom(const QString &path)
{
    return !path.isEmpty() && diskFullError(QFileInfo(path).absolutePath()) != 0;
}

// The engine's error as the shop reads it. Its own texts are English; those a
// disk causes ("database or disk is full", "unable to open database file":
// no file left for the journal) say in Japanese what is wrong, and that the
// disk is full where that is the cause. path: the database, when known;
// making: a new database file was to be made there.
DbError engineError(sqlite3 *db, int code, const QString &engineText, QString path = QString(), bool making = false)
{
    const int primary = code & 0xff;
    const int system = db ? sqlite3_system_errno(db) : 0;
    if (path.isEmpty() && db)
        path = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    // The engine's errno may be that of a later look (the journal, or a new
    // database, not found after it could not be made): a database that is
    // there, or one to be made in a folder that is there, on a disk with no
    // room or no file left could not be opened for that. A folder that is not
    // there has no disk to look at.
    const bool full = primary == SQLITE_FULL ||
                      ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) &&
                       (textfile::diskFull(system) ||
                        (diskHasNoRoom(path) && (system != ENOENT || making || QFileInfo::exists(path)))));
    if (full)
        return DbError(QStringLiteral("データベースに書き込めません(") + textfile::writeErrorReason(ENOSPC) +
                           QLatin1Char(')'),
                       code);
    if (primary == SQLITE_CANTOPEN)
        return DbError(QStringLiteral("データベースファイルを開けません(") +
                           fileErrorReason(system, QStringLiteral("ファイルを開けませんでした")) + QLatin1Char(')'),
                       code);
    return DbError(engineText, code);
}

[[noreturn]] void throwDb(sqlite3 *db, int rc)
{
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw engineError(db, db ? sqlite3_extended_errcode(db) : rc, msg);
}

QString withColon(const QString &name)
{
    if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char('$')))
        return name;
    return QLatin1Char(':') + name;
}

} // namespace

// ---- Statement ----------------------------------------------------------------

Statement::Statement(Statement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_db(other.m_db), m_buffers(std::move(other.m_buffers)),
      m_columnMaps(std::move(other.m_columnMaps)), m_parameterMaps(std::move(other.m_parameterMaps))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = other.m_db;
        m_buffers = std::move(other.m_buffers);
        m_columnMaps = std::move(other.m_columnMaps);
        m_parameterMaps = std::move(other.m_parameterMaps);
    }
    return *this;
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throwDb(m_db, rc);
}

Statement &Statement::bind(int pos, const QString &value)
{
    // The text is kept in a buffer of the statement per parameter, reused from
    // row to row, so a batch of inserts costs no allocation per value.
    if (pos < 1 || pos > sqlite3_bind_parameter_count(m_stmt))
        throw DbError(QStringLiteral("パラメータ %1 がありません").arg(pos), SQLITE_RANGE);
    if (m_buffers.size() < size_t(pos))
        m_buffers.resize(size_t(sqlite3_bind_parameter_count(m_stmt)));
    QByteArray &buf = m_buffers[size_t(pos - 1)];
    const qsizetype n = value.size();
    const char16_t *u = reinterpret_cast<const char16_t *>(value.utf16());
    qsizetype i = 0;
    buf.resize(n);
    char *out = buf.data();
    for (; i < n && u[i] < 0x80; ++i)
        out[i] = char(u[i]);
    if (i < n) {
        // The rest as UTF-8 into the same buffer (names are mostly full-width);
        // a surrogate goes through Qt's own conversion.
        buf.resize(i + (n - i) * 3);
        out = buf.data();
        qsizetype o = i;
        for (; i < n; ++i) {
            const char16_t c = u[i];
            if (c < 0x80) {
                out[o++] = char(c);
            } else if (c < 0x800) {
                out[o++] = char(0xC0 | (c >> 6));
                out[o++] = char(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                break;
            } else {
                out[o++] = char(0xE0 | (c >> 12));
                out[o++] = char(0x80 | ((c >> 6) & 0x3F));
                out[o++] = char(0x80 | (c & 0x3F));
            }
        }
        if (i < n)
            buf = value.toUtf8();
        else
            buf.resize(o);
    }
    check(sqlite3_bind_text(m_stmt, pos, buf.constData(), int(buf.size()), SQLITE_STATIC));
    return *this;
}

Statement &Statement::bind(int pos, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, pos, value));
    return *this;
}

Statement &Statement::bindNull(int pos)
{
    check(sqlite3_bind_null(m_stmt, pos));
    return *this;
}

int Statement::parameterIndex(const QString &name) const
{
    return sqlite3_bind_parameter_index(m_stmt, withColon(name).toUtf8().constData());
}

int Statement::requireParameter(const QString &name) const
{
    int i = parameterIndex(name);
    if (i == 0)
        throw DbError(QStringLiteral("パラメータ %1 がありません").arg(withColon(name)), SQLITE_RANGE);
    return i;
}

Statement &Statement::bind(const QString &name, const QString &value) { return bind(requireParameter(name), value); }
Statement &Statement::bind(const QString &name, qint64 value) { return bind(requireParameter(name), value); }
Statement &Statement::bindNull(const QString &name) { return bindNull(requireParameter(name)); }

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

bool Statement::next()
{
    int rc = sqlite3_step(m_stmt);
    Database::endBusyWait();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const DbError error = engineError(m_db, sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(m_stmt);
    throw error;
}

void Statement::exec()
{
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    Database::endBusyWait();
    if (rc != SQLITE_DONE) {
        const DbError error = engineError(m_db, sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_reset(m_stmt);
        throw error;
    }
    sqlite3_reset(m_stmt);
}

void Statement::reset() { sqlite3_reset(m_stmt); }
void Statement::clearBindings() { sqlite3_clear_bindings(m_stmt); }

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, col)); }

int Statement::columnIndex(const QString &name) const
{
    QByteArray n = name.toUtf8();
    int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        if (qstrcmp(sqlite3_column_name(m_stmt, i), n.constData()) == 0)
            return i;
    }
    return -1;
}

int Statement::requireColumn(const QString &name) const
{
    int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("列 %1 がありません").arg(name), SQLITE_RANGE);
    return i;
}

bool Statement::isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

QString Statement::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    if (!p)
        return QString();
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
}

QByteArrayView Statement::utf8(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    if (!p)
        return QByteArrayView();
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, col));
}

qint64 Statement::int64(int col) const { return sqlite3_column_int64(m_stmt, col); }

bool Statement::isNull(const QString &name) const { return isNull(requireColumn(name)); }
QString Statement::text(const QString &name) const { return text(requireColumn(name)); }
qint64 Statement::int64(const QString &name) const { return int64(requireColumn(name)); }

const std::vector<int> &Statement::columnsFor(const void *key, const std::vector<QString> &names) const
{
    for (const auto &m : m_columnMaps)
        if (m.first == key)
            return m.second;
    std::vector<int> map;
    map.reserve(names.size());
    for (const QString &n : names)
        map.push_back(columnIndex(n));
    m_columnMaps.emplace_back(key, std::move(map));
    return m_columnMaps.back().second;
}

const std::vector<int> &Statement::parametersFor(const void *key, const std::vector<QString> &names) const
{
    for (const auto &m : m_parameterMaps)
        if (m.first == key)
            return m.second;
    std::vector<int> map;
    map.reserve(names.size());
    for (const QString &n : names)
        map.push_back(parameterIndex(n));
    m_parameterMaps.emplace_back(key, std::move(map));
    return m_parameterMaps.back().second;
}

// ---- Database -----------------------------------------------------------------

std::shared_ptr<Database> Database::open(const QString &path, bool create)
{
    sqlite3 *db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | (create ? SQLITE_OPEN_CREATE : 0);
    const bool making = create && !QFileInfo::exists(path);
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const DbError error = engineError(db, db ? sqlite3_extended_errcode(db) : rc, msg, path, making);
        sqlite3_close_v2(db);
        throw DbError(error.message(), rc);
    }
    std::shared_ptr<Database> d(new Database(db, path));
    d->setBusyTimeout(DefaultBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // A file that is not a database opens without complaint; reading its schema tells.
    d->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return d;
}

Database::~Database()
{
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

Statement &Database::cached(const QString &sql)
{
    for (auto &entry : m_cache) {
        if (entry.first == sql) {
            entry.second->reset();
            entry.second->clearBindings();
            return *entry.second;
        }
    }
    m_cache.emplace_back(sql, std::make_unique<Statement>(prepare(sql)));
    return *m_cache.back().second;
}

void Database::exec(const QString &sql)
{
    char *err = nullptr;
    int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    endBusyWait();
    if (rc != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw engineError(m_db, sqlite3_extended_errcode(m_db), msg);
    }
}

Statement Database::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        throwDb(m_db, rc);
    if (!stmt)
        throw DbError(QStringLiteral("空のSQL文です"), SQLITE_MISUSE);
    return Statement(stmt, m_db);
}

void Database::attach(const QString &path, const QString &schema)
{
    // mode=rw: attaching must never create an empty master database by mistake.
    QString uri = QStringLiteral("file:") +
                  QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
                  QStringLiteral("?mode=rw");
    Statement st = prepare(QStringLiteral("ATTACH DATABASE ?1 AS ") + quoteId(schema));
    st.bind(1, uri);
    st.exec();
    // The same check as open(): a file that is not a database.
    exec(QStringLiteral("SELECT count(*) FROM ") + quoteId(schema) + QStringLiteral(".sqlite_master"));
}

void Database::detach(const QString &schema) { exec(QStringLiteral("DETACH DATABASE ") + quoteId(schema)); }

bool Database::tableExists(const QString &table, const QString &schema)
{
    Statement st = prepare(QStringLiteral("SELECT 1 FROM ") + quoteId(schema) +
                           QStringLiteral(".sqlite_master WHERE type='table' AND name=?1"));
    st.bind(1, table);
    return st.next();
}

QStringList Database::tableNames(const QString &schema)
{
    Statement st = prepare(QStringLiteral("SELECT name FROM ") + quoteId(schema) +
                           QStringLiteral(".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
                                          "ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (st.next())
        names << st.text(0);
    return names;
}

QList<ColumnInfo> Database::columns(const QString &table, const QString &schema)
{
    Statement st = prepare(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    st.bind(1, table).bind(2, schema);
    QList<ColumnInfo> list;
    while (st.next())
        list.append({st.text(0), st.text(1), st.int64(2) != 0, int(st.int64(3))});
    return list;
}

QStringList Database::columnNames(const QString &table, const QString &schema)
{
    QStringList names;
    for (const ColumnInfo &c : columns(table, schema))
        names << c.name;
    return names;
}

void Database::beginTrans() { exec(QStringLiteral("BEGIN IMMEDIATE")); }
void Database::beginDeferredTrans() { exec(QStringLiteral("BEGIN DEFERRED")); }
void Database::commitTrans() { exec(QStringLiteral("COMMIT")); }
void Database::rollback()
{
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}
bool Database::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }
int Database::changes() const { return sqlite3_changes(m_db); }
qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
namespace {
std::function<void(bool)> &busyHook()
{
    static std::function<void(bool)> hook;
    return hook;
}
bool &busyNoticed()
{
    static bool noticed = false;
    return noticed;
}
} // namespace

void Database::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    if (milliseconds <= 0)
        sqlite3_busy_handler(m_db, nullptr, nullptr);
    else
        sqlite3_busy_handler(m_db, &Database::busyWait, this);
}

void Database::setBusyHook(std::function<void(bool waiting)> hook) { busyHook() = std::move(hook); }

void Database::endBusyWait()
{
    if (!busyNoticed())
        return;
    busyNoticed() = false;
    if (busyHook())
        busyHook()(false);
}

// Waits in small steps for another program's lock, up to the time-out; past
// a moment the program's hook hears of it at each step.
int Database::busyWait(void *self, int count)
{
    auto *db = static_cast<Database *>(self);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0)
        db->m_busyStartedMs = now;
    const qint64 waited = now - db->m_busyStartedMs;
    if (waited >= db->m_busyTimeoutMs)
        return 0;
    if (waited >= BusyNoticeAfterMs && busyHook()) {
        busyNoticed() = true;
        busyHook()(true);
    }
    sqlite3_sleep(int(std::min<qint64>(20, db->m_busyTimeoutMs - waited)));
    return 1;
}

// ---- Transaction --------------------------------------------------------------

Transaction::Transaction(Database &db) : m_db(db)
{
    if (db.inTransaction()) {
        // One name for every level (savepoints nest in order), so that the
        // statement is prepared once: a send run takes one per mail.
        m_savepoint = QStringLiteral("tav_sp");
        db.cached(QStringLiteral("SAVEPOINT tav_sp")).exec();
    } else {
        db.beginTrans();
    }
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty())
        m_db.commitTrans();
    else
        m_db.cached(QStringLiteral("RELEASE tav_sp")).exec();
    m_done = true;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (m_savepoint.isEmpty())
        m_db.rollback();
    else
        m_db.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint + QStringLiteral("; RELEASE ") + m_savepoint);
}

QString quoteId(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---- In-use marks ---------------------------------------------------------------
// On Linux a database file that another program has open can still be deleted,
// so "in use" is a shared lock on a companion file: every program holds it while
// it has the databases open, and the rebuild or the compaction takes it
// exclusively, without waiting, to know that nobody else has.

namespace {

class UseLock {
public:
    ~UseLock() { release(); }

    bool holds(const QString &path) const { return m_fd >= 0 && m_path == path; }

    // Shared hold; waits while a rebuild elsewhere holds it exclusively.
    bool shared(const QString &path)
    {
        if (!openFor(path))
            return false;
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_SH);
        } while (rc != 0 && errno == EINTR);
        m_exclusive = false;
        return rc == 0;
    }

    // Exclusive hold only when nobody else holds it. On refusal this program's
    // own shared hold (if it had one) is taken again.
    bool exclusive(const QString &path)
    {
        bool hadShared = holds(path);
        if (!openFor(path))
            return false;
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            m_exclusive = true;
            return true;
        }
        if (hadShared)
            ::flock(m_fd, LOCK_SH | LOCK_NB);
        else
            release();
        return false;
    }

    void release()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
        m_fd = -1;
        m_path.clear();
        m_exclusive = false;
        pinned = false;
    }

    bool pinned = false; // kept until the program ends

private:
    bool openFor(const QString &path)
    {
        if (m_fd >= 0 && m_path == path)
            return true;
        release();
        int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        m_fd = fd;
        m_path = path;
        return true;
    }

    QString m_path;
    int m_fd = -1;
    bool m_exclusive = false;
};

UseLock &workLock()
{
    static UseLock l;
    return l;
}

UseLock &masterLock()
{
    static UseLock l;
    return l;
}

QString openErrorMessage(const QString &description, const QString &path)
{
    return description + QLatin1Char('\r') + QStringLiteral("データベース OPEN ERR ") + path;
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Whether a rollback journal still names the super-journal (the name SQLite
// writes at the journal's end: the name, its length, a checksum and the
// journal's magic number). One that cannot be read is taken as naming it.
bool journalNames(const QString &journal, const QByteArray &superName)
{
    QFile f(journal);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        return true;
    static const char magic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    const qint64 size = f.size();
    if (size < 16 || !f.seek(size - 16))
        return false;
    const QByteArray tail = f.read(16);
    if (tail.size() != 16 || std::memcmp(tail.constData() + 8, magic, 8) != 0)
        return false;
    const quint32 len = qFromBigEndian<quint32>(tail.constData());
    if (len == 0 || len > size - 16 || len > 65536 || !f.seek(size - 16 - len))
        return false;
    const QByteArray named = f.read(len);
    return named.endsWith(superName) || named.endsWith(superName + '\0');
}

// A commit that writes the work database and the attached master goes through
// a super-journal beside the work database ("-mj" and a random tail). A
// program killed while making it leaves one that SQLite never removes. With
// the work database held alone nobody is inside such a commit; a super-journal
// that a journal still names stays (it is the pending rollback of that
// database, which SQLite carries out at its next opening and then removes the
// super-journal itself), any other goes.
void removeStaleSuperJournals(const QString &databasePath)
{
    const QFileInfo db(databasePath);
    QDir dir(db.absolutePath());
    for (const QString &name : dir.entryList({db.fileName() + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden)) {
        QFile super(dir.filePath(name));
        if (!super.open(QIODevice::ReadOnly))
            continue;
        const QByteArray children = super.readAll();
        super.close();
        bool named = false;
        for (const QByteArray &child : children.split('\0'))
            if (!child.isEmpty() && journalNames(QFile::decodeName(child), QFile::encodeName(name)))
                named = true;
        if (!named)
            QFile::remove(dir.filePath(name));
    }
}

DbResult rebuildWorkDatabase(const QString &busyMessage)
{
    const QString path = tav::ctx().paths.workDatabase;
    UseLock &lock = workLock();
    if (!lock.exclusive(inUseLockPath(path)))
        return {QStringLiteral("NG"), busyMessage};

    if (SP_FileExists(path) == QLatin1String("ARI"))
        removeDatabaseFiles(path);
    removeStaleSuperJournals(path);
    try {
        std::shared_ptr<Database> created = Database::open(path, true);
        created->exec(QStringLiteral("PRAGMA user_version = 0"));
    } catch (const DbError &e) {
        lock.shared(inUseLockPath(path));
        lock.pinned = true;
        return {QStringLiteral("NG"), openErrorMessage(e.message(), path)};
    }
    lock.pinned = true;

    SP_OpenDatabases();
    try {
        for (const QString &table : masterTableNames())
            SP_AttachMasterTable(table);
    } catch (const DbError &e) {
        SP_CloseDatabases();
        return {QStringLiteral("NG"), e.message()};
    }
    SP_CloseDatabases();
    return {QStringLiteral("OK"), QString()};
}

} // namespace

QString inUseLockPath(const QString &databasePath)
{
    QFileInfo fi(databasePath);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".inuse");
}

QStringList masterTableNames()
{
    return {QStringLiteral("M1_お客様マスタ"), QStringLiteral("M2_ポイント履歴"), QStringLiteral("M3_店番マスタ"),
            QStringLiteral("M4_ＤＭマスタ"),   QStringLiteral("M5_発番マスタ"),   QStringLiteral("M6_メールマスタ"),
            QStringLiteral("MB_お客様ＤＭ履歴"), QStringLiteral("MC_お客様メール履歴")};
}

void SP_OpenDatabases()
{
    tav::ProgramContext &c = tav::ctx();
    c.db.reset();
    const QString master = c.paths.masterDatabase;
    const QString work = c.paths.workDatabase;

    // The master database first, so that its path is the one reported when it is missing.
    try {
        Database::open(master, false);
    } catch (const DbError &e) {
        throw EndProgram(openErrorMessage(e.message(), master), false);
    }
    std::shared_ptr<Database> db;
    try {
        db = Database::open(work, false);
    } catch (const DbError &e) {
        throw EndProgram(openErrorMessage(e.message(), work), false);
    }
    if (!workLock().shared(inUseLockPath(work)))
        throw EndProgram(openErrorMessage(QStringLiteral("使用中の印を付けられません"), work), false);
    try {
        masterLock().shared(inUseLockPath(master));
        db->attach(master, QLatin1String(MasterSchema));
    } catch (const DbError &e) {
        masterLock().release();
        if (!workLock().pinned)
            workLock().release();
        throw EndProgram(openErrorMessage(e.message(), master), false);
    }
    c.db = std::move(db);
}

void SP_CloseDatabases()
{
    tav::ProgramContext &c = tav::ctx();
    if (!c.db)
        return;
    c.db.reset();
    masterLock().release();
    if (!workLock().pinned)
        workLock().release();
}

void SP_ReleaseWorkDatabase()
{
    if (!tav::ctx().db)
        workLock().release();
}

bool SP_DatabasesOpen() { return tav::ctx().db != nullptr; }

Database &SP_Db()
{
    if (!tav::ctx().db)
        throw DbError(QStringLiteral("データベースが開かれていません"), SQLITE_MISUSE);
    return *tav::ctx().db;
}

void SP_AttachMasterTable(const QString &table)
{
    if (!SP_Db().tableExists(table, QLatin1String(MasterSchema)))
        throw DbError(QStringLiteral("マスタテーブル %1 がありません").arg(table), SQLITE_ERROR);
}

DbResult SP_RebuildWorkDatabase()
{
    return rebuildWorkDatabase(QStringLiteral("このＰＣで他のポイントシステムが稼働しています"));
}

DbResult SP_RebuildSendWorkDatabase()
{
    return rebuildWorkDatabase(QStringLiteral("送信処理中です。しばらくお待ちください。"));
}

QString sendWorkDatabasePath(const QString &workPath)
{
    return workPath.left(workPath.size() - 4) + QStringLiteral("Work.MDB");
}

QString SP_CompactMasterDatabase()
{
    tav::ProgramContext &c = tav::ctx();
    const QString master = c.paths.masterDatabase;
    const QString lockPath = inUseLockPath(master);
    const bool wasOpen = c.db != nullptr;
    UseLock &lock = masterLock();
    if (!lock.exclusive(lockPath))
        return QStringLiteral("NG");
    QString result = QStringLiteral("OK");
    try {
        if (wasOpen) {
            if (c.db->inTransaction())
                result = QStringLiteral("NG");
            else
                c.db->exec(QStringLiteral("VACUUM ") + quoteId(QLatin1String(MasterSchema)));
        } else {
            Database::open(master, false)->exec(QStringLiteral("VACUUM"));
        }
    } catch (const DbError &) {
        result = QStringLiteral("NG");
    }
    if (wasOpen)
        lock.shared(lockPath);
    else
        lock.release();
    return result;
}
