/*
 * Gives tests their file, environment and message helpers, a way to find and end leftover
 * processes, and a way to die inside a SQLite commit. Processes are recognised by an environment
 * entry in /proc, which started programs inherit. The SQLite part registers a wrapper around the
 * default VFS; its hooks share one static record holding the chosen step, the file name part and
 * the real methods.
 */
#include "common/testsupport/testsupport.h"
#include "common/codec.h"
#include "common/endprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QDeadlineTimer>

#include <csignal>
#include <sqlite3.h>
#include <unistd.h>

namespace tavtest {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QString binDir()
{
    const QString env = qEnvironmentVariable("TAV_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(TAV_BUILD_BIN_DIR) : env;
}

QByteArray sjis(const char *utf8)
{
    return codec::toSjis(QString::fromUtf8(utf8));
}

// Keeps the name pointer without copying the text, so the name must outlive the object; a string
// literal does. m_had tells a variable that was unset from one that was set but empty.
ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

bool peersRequired()
{
    const QString ci = qEnvironmentVariable("CI").trimmed().toLower();
    return ci == QLatin1String("true") || ci == QLatin1String("1");
}

bool readsAsJapanese(const QString &message)
{
    static const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
    // Matches "disk full" but not "/home/user one", because the first word may not follow a slash,
    // dot, hyphen, underscore or another letter.
    static const QRegularExpression phrase(QStringLiteral("(^|[^A-Za-z./_-])[A-Za-z]{2,}[ ,;]+[A-Za-z]{2,}"));
    return message.contains(japanese) && !message.contains(phrase);
}

QString endMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EndProgram &e) {
        // The placeholder keeps an end without a message apart from no end at all. Other
        // exceptions pass through to the caller.
        return e.message().isEmpty() ? QStringLiteral("<ended>") : e.message();
    }
    return QString();
}

QList<qint64> processesWithEnvironment(const QByteArray &name, const QByteArray &value)
{
    QList<qint64> found;
    // Compared with whole NUL-separated entries, so A=1 does not match A=10.
    const QByteArray wanted = name + '=' + value;
    const qint64 self = qint64(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == self)
            continue;
        QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        if (!environ.open(QIODevice::ReadOnly)) // another account's, or gone meanwhile
            continue;
        if (environ.readAll().split('\0').contains(wanted))
            found.append(pid);
    }
    return found;
}

QStringList endProcessesWithEnvironment(const QByteArray &name, const QByteArray &value, int ms)
{
    QDeadlineTimer deadline(ms);
    QList<qint64> left = processesWithEnvironment(name, value);
    while (!left.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(50);
        left = processesWithEnvironment(name, value);
    }
    QStringList killed;
    for (const qint64 pid : left) {
        // Read before the kill, since the /proc entry may be gone afterwards. A process that can
        // no longer be signalled is left out of the result.
        const QByteArray program = readAll(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
        if (::kill(pid_t(pid), SIGKILL) == 0)
            killed << QStringLiteral("%1 %2").arg(pid).arg(QString::fromLocal8Bit(program));
    }
    return killed;
}

namespace {

struct SqliteExit {
    sqlite3_vfs vfs{};
    sqlite3_vfs *real = nullptr;
    SqliteStep step = SqliteStep::AfterSync;
    QByteArray part;
    const sqlite3_io_methods *realMethods = nullptr;
    sqlite3_io_methods methods{};
};

SqliteExit &sqliteExit()
{
    static SqliteExit e;
    return e;
}

// SQLite passes a null name for some temporary files, which never match. "shop.db" also matches
// "shop.db-journal", and an empty part matches every named file.
bool namedPart(const char *name) { return name && QByteArray(name).contains(sqliteExit().part); }

int exitingSync(sqlite3_file *f, int flags)
{
    // The real sync runs first, so the file's data is handed to the disk before the process dies;
    // _exit then skips destructors and exit handlers.
    const int rc = sqliteExit().realMethods->xSync(f, flags);
    _exit(0);
    return rc;
}

int exitingOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    SqliteExit &e = sqliteExit();
    const int rc = e.real->xOpen(e.real, name, f, flags, outFlags);
    if (rc == SQLITE_OK && e.step == SqliteStep::AfterSync && namedPart(name) && f->pMethods) {
        e.realMethods = f->pMethods;
        // The real method table is const and may serve other files, so a copy is changed and only
        // this file is pointed at it.
        e.methods = *f->pMethods;
        e.methods.xSync = exitingSync;
        f->pMethods = &e.methods;
    }
    return rc;
}

int exitingDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    SqliteExit &e = sqliteExit();
    if (e.step == SqliteStep::BeforeDelete && namedPart(name))
        _exit(0);
    const int rc = e.real->xDelete(e.real, name, syncDir);
    if (e.step == SqliteStep::AfterDelete && namedPart(name))
        _exit(0);
    return rc;
}

} // namespace

void exitAtSqliteStep(SqliteStep step, const QByteArray &part)
{
    SqliteExit &e = sqliteExit();
    e.real = sqlite3_vfs_find(nullptr);
    e.vfs = *e.real;
    e.vfs.zName = "tavtest-exit";
    e.vfs.xOpen = exitingOpen;
    e.vfs.xDelete = exitingDelete;
    e.step = step;
    e.part = part;
    // Registered as the default, so only connections opened afterwards without naming a VFS pass
    // through the hooks. Call once per process: a second call would find this wrapper as the
    // default and take it for the real VFS.
    sqlite3_vfs_register(&e.vfs, 1);
}

} // namespace tavtest
