/*
 * Takes the place of the C library's fdatasync and fsync in the test program and passes the calls
 * on to the kernel, noting what reached the disk. A descriptor is turned back into its path, and
 * noteSync sorts by that path: the send mark, a send log or the master database. The findings land
 * in an atomic for the mark and in records under one mutex, which the query functions read. Log
 * sizes and commits are noted only after watchUnsyncedUnconfirmedLines has been called; folder
 * syncs are counted from the start.
 */
#include "email/tests/syncseam.h"
#include "email/sendclock.h"
#include "email/sendmark.h"
#include "common/context.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace syncseam {

std::atomic<int> syncedMarkState{-1};
std::atomic<bool> failDataEndMarkSync{false};

namespace {

std::mutex watchMutex;
bool watching = false;
bool unsyncedAtCommit = false;
QHash<QString, qint64> syncedLogBytes; // by the log's real path
QHash<QString, int> folderSyncCounts;  // by the folder's real path

QString pathOf(int fd)
{
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    // readlink writes no terminating zero, which is why one byte of the buffer was held back for
    // it.
    if (n <= 0)
        return {};
    target[n] = '\0';
    return QString::fromLocal8Bit(target);
}

void noteSync(int fd, const QString &path)
{
    if (path.contains(QLatin1String("/TAVL020.SND"))) {
        const std::optional<email::SendMarkRecord> m = email::readSendMark(path);
        syncedMarkState = m ? int(m->state) : -1;
    }
    std::lock_guard<std::mutex> g(watchMutex);
    if (!watching)
        return;
    if (path.contains(QLatin1String("/ELOG/ELG"))) {
        struct stat st{};
        if (::fstat(fd, &st) == 0)
            syncedLogBytes[path] = qint64(st.st_size);
    } else if (path.contains(QLatin1String("TAV_MST.MDB"))) {
        const QString log = QFileInfo(tav::ctx().paths.sendLogFolder + QStringLiteral("ELG")
                                      + sendclock::now().toString(QStringLiteral("yyyyMM"))
                                      + QStringLiteral(".TXT"))
                                .canonicalFilePath();
        // Only the bytes past the last synced size are searched. With 300 bytes synced and 360 in
        // the file, the last 60 count as not yet on disk; a log without a noted sync is searched
        // from 0.
        QFile f(log);
        if (!log.isEmpty() && f.open(QIODevice::ReadOnly) && f.seek(syncedLogBytes.value(log, 0))
            && f.readAll().contains("ST-UK"))
            unsyncedAtCommit = true;
    }
}

} // namespace

void watchUnsyncedUnconfirmedLines()
{
    std::lock_guard<std::mutex> g(watchMutex);
    watching = true;
    unsyncedAtCommit = false;
    syncedLogBytes.clear();
}

int folderSyncs(const QString &folder)
{
    std::lock_guard<std::mutex> g(watchMutex);
    return folderSyncCounts.value(folder);
}

bool aCommitLeftAnUnconfirmedLineUnsynced()
{
    std::lock_guard<std::mutex> g(watchMutex);
    return unsyncedAtCommit;
}

} // namespace syncseam

extern "C" int fdatasync(int fd)
{
    const QString path = syncseam::pathOf(fd);
    if (syncseam::failDataEndMarkSync && path.contains(QLatin1String("/TAVL020.SND"))) {
        const std::optional<email::SendMarkRecord> m = email::readSendMark(path);
        if (m && m->state == email::SendMarkState::DataEndHandedOver) {
            errno = EIO;
            return -1;
        }
    }
    // Calling fdatasync by name would enter this function again, so the kernel is asked directly.
    const int rc = int(::syscall(SYS_fdatasync, fd));
    if (!path.isEmpty())
        syncseam::noteSync(fd, path);
    return rc;
}

extern "C" int fsync(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        const QString path = syncseam::pathOf(fd);
        std::lock_guard<std::mutex> g(syncseam::watchMutex);
        ++syncseam::folderSyncCounts[path];
    }
    return int(::syscall(SYS_fsync, fd));
}
