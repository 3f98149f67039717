#include "common/instance.h"
#include "common/context.h"
#include "common/filelock.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <cerrno>
#include <limits>
#include <memory>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

QHash<QString, std::shared_ptr<FileLock>> &held()
{
    static QHash<QString, std::shared_ptr<FileLock>> h;
    return h;
}

// Beside the installation's settings folder (not inside it, so a backup never
// carries the locks to another machine); the user's runtime folder only while
// no installation is known.
QString lockFolder()
{
    const QString settings = tav::ctx().paths.settingsFolder;
    if (!settings.isEmpty())
        return QDir::cleanPath(settings + QStringLiteral("/../.instances"));
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/tav-instances");
}

QString executableOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

// The copy that took the lock is still running: its process exists and runs our program.
bool holderAlive(const QString &pidFile)
{
    QFile f(pidFile);
    if (!f.open(QIODevice::ReadOnly))
        return true; // taken a moment ago, the number not written yet
    bool ok = false;
    const qint64 pid = f.readAll().trimmed().toLongLong(&ok);
    return ok && SP_ProcessRunsProgram(pid, SP_OwnProgramName());
}

} // namespace

QString SP_OwnProgramName()
{
    return QFileInfo(executableOf(QCoreApplication::applicationPid())).fileName();
}

bool SP_ProcessExists(qint64 pid)
{
    // Another user's process answers "not permitted": it is there all the same.
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool SP_ProcessMayHaveWritten(qint64 pid, const QDateTime &lastWritten)
{
    if (!SP_ProcessExists(pid))
        return false;
    // The process's start in clock ticks since boot: the 22nd field of its
    // stat line, counted after the program name's closing parenthesis.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // cannot tell: taken as the writer
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    bool ok = false;
    const qint64 ticks = fields.size() > 19 ? fields.at(19).toLongLong(&ok) : 0;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec boot{};
    if (!ok || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return true;
    const qint64 startMs = ticks * 1000 / perSecond;
    const qint64 nowBootMs = qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
    const qint64 writtenBootMs = nowBootMs - lastWritten.msecsTo(QDateTime::currentDateTime());
    // A second's slack for the clocks' steps: a writer starts well before it writes.
    return startMs <= writtenBootMs + 1000;
}

bool SP_ProcessRunsProgram(qint64 pid, const QString &programName)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    return QFileInfo(executableOf(pid)).fileName() == programName;
}

bool SP_IsAnotherInstanceRunning(const QString &programCode)
{
    if (held().contains(programCode))
        return false;
    const QString folder = lockFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lockPath = folder + QLatin1Char('/') + programCode;
    const QString pidFile = lockPath + QStringLiteral(".pid");
    auto lock = std::make_shared<FileLock>(lockPath);
    if (!lock->tryLock()) {
        // A lock kept by something other than a running copy (a process that
        // inherited it from a killed one) is dropped and taken afresh.
        if (holderAlive(pidFile))
            return true;
        QFile::remove(FileLock::lockPathFor(lockPath));
        lock = std::make_shared<FileLock>(lockPath);
        if (!lock->tryLock())
            return true;
    }
    textfile::AtomicFile pid(pidFile);
    if (pid.open(QIODevice::WriteOnly)) {
        pid.write(QByteArray::number(QCoreApplication::applicationPid()));
        pid.commit();
    }
    held().insert(programCode, lock);
    return false;
}

bool SP_IsProgramRunning(const QString &programCode)
{
    // The executables carry their program codes as their names.
    QFile f(lockFolder() + QLatin1Char('/') + programCode + QStringLiteral(".pid"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = f.readAll().trimmed().toLongLong(&ok);
    return ok && SP_ProcessRunsProgram(pid, programCode);
}

void releaseInstanceLock(const QString &programCode)
{
    held().remove(programCode);
}

QString SP_InstanceChannelPath(const QString &programCode)
{
    const QString folder = lockFolder();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + programCode + QStringLiteral(".sock");
}
