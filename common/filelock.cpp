#include "common/filelock.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

FileLock::FileLock(const QString &path) : m_lockPath(lockPathFor(path)) {}

FileLock::~FileLock() { unlock(); }

std::unique_ptr<FileLock> FileLock::onLockFile(const QString &lockFilePath)
{
    std::unique_ptr<FileLock> l(new FileLock());
    l->m_lockPath = lockFilePath;
    return l;
}

QString FileLock::lockPathFor(const QString &path)
{
    QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".lock");
}

bool FileLock::isMarkName(const QString &fileName)
{
    return fileName.size() > 1 && fileName.startsWith(QLatin1Char('.')) &&
           (fileName.endsWith(QLatin1String(".lock")) || fileName.endsWith(QLatin1String(".inuse")));
}

bool FileLock::take(bool wait)
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_lockPath);
    for (;;) {
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd);
            return false;
        }
        // A holder that removes its lock file may have done so while we
        // waited: the lock on the removed file counts for nothing, take the new one.
        struct stat held, named;
        const bool gone = ::fstat(fd, &held) == 0 &&
                          (::stat(path.constData(), &named) != 0 ? errno == ENOENT
                                                                 : held.st_dev != named.st_dev || held.st_ino != named.st_ino);
        if (!gone) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
}

bool FileLock::lock() { return take(true); }
bool FileLock::tryLock() { return take(false); }

void FileLock::unlock()
{
    if (m_fd >= 0) {
        // Removed while still held, so no one takes a lock on a file about to go.
        if (m_remove)
            ::unlink(QFile::encodeName(m_lockPath).constData());
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
