#include "common/testsupport/testsupport.h"
#include "common/codec.h"
#include "common/endprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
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
    static const QRegularExpression phrase(QStringLiteral("(^|[^A-Za-z./_-])[A-Za-z]{2,}[ ,;]+[A-Za-z]{2,}"));
    return message.contains(japanese) && !message.contains(phrase);
}

QString endMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EndProgram &e) {
        return e.message().isEmpty() ? QStringLiteral("<ended>") : e.message();
    }
    return QString();
}

QList<qint64> processesWithEnvironment(const QByteArray &name, const QByteArray &value)
{
    QList<qint64> found;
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

bool namedPart(const char *name) { return name && QByteArray(name).contains(sqliteExit().part); }

int exitingSync(sqlite3_file *f, int flags)
{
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
    sqlite3_vfs_register(&e.vfs, 1);
}

// ---- A disk of a few bytes -------------------------------------------------

namespace {
constexpr char NoTmpfs[] = "NO-TMPFS-HERE:";
}

NamespaceRun runInOwnMountNamespace(const QString &test)
{
    NamespaceRun run;
    QStringList args = ::geteuid() == 0 ? QStringList{"--mount"} : QStringList{"--map-root-user", "--mount"};
    args << QCoreApplication::applicationFilePath() << "--gtest_also_run_disabled_tests" << "--gtest_filter=" + test;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), args);
    if (!child.waitForStarted(30000)) {
        run.skipped = QStringLiteral("unshare cannot be started here: ") + child.errorString();
        return run;
    }
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished(10000);
    }
    run.output = QString::fromUtf8(child.readAll());
    if (!run.output.contains(QStringLiteral("[ RUN      ] ") + test))
        run.skipped = QStringLiteral("no mount namespace can be made here: ") + run.output.trimmed();
    else if (const qsizetype at = run.output.indexOf(QLatin1String(NoTmpfs)); at >= 0)
        run.skipped = QStringLiteral("no tmpfs can be mounted here:") + run.output.mid(at + qsizetype(std::strlen(NoTmpfs))).section('\n', 0, 0);
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    return run;
}

bool tmpfsOver(const QString &folder, const QByteArray &size)
{
    QTemporaryDir keep;
    QStringList names;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        writeAll(keep.filePath(name), readAll(path));
        names << name;
    }
    const QByteArray options = "size=" + size + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        std::printf("%s %s\n", NoTmpfs, std::strerror(errno));
        std::fflush(stdout);
        return false;
    }
    for (const QString &name : names)
        writeAll(QDir(folder).filePath(name), readAll(keep.filePath(name)));
    return true;
}

TmpfsMount::~TmpfsMount() { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); }

DiskFiller::DiskFiller(const QString &folder) : m_path(QDir(folder).filePath(QStringLiteral("zz-filler"))) {}

DiskFiller::~DiskFiller() { QFile::remove(m_path); }

bool DiskFiller::fill(bool pageFree)
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(1 << 16, 'f');
    for (qsizetype piece = block.size(); piece >= 1; piece /= 4)
        while (::write(fd, block.constData(), size_t(piece)) == ssize_t(piece)) {
        }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // the last page, partly used or whole, is the one given back
    const bool ok = !pageFree || (size > 0 && ::ftruncate(fd, (size - 1) / 4096 * 4096) == 0);
    ::close(fd);
    return ok;
}

} // namespace tavtest
