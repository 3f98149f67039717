#include "common/filelock.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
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

bool FileLock::take(bool wait)
{
    if (m_fd >= 0)
        return true;
    int fd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
    m_fd = fd;
    return true;
}

bool FileLock::lock() { return take(true); }
bool FileLock::tryLock() { return take(false); }

void FileLock::unlock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
