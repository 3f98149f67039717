#include "common/textfile.h"
#include "common/codec.h"
#include "common/filelock.h"
#include "common/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

namespace {

thread_local int t_lastWriteError = 0;

// Writes go to the disk in pieces of this size at most, so a streamed writer
// holds little in memory and a failure is seen soon.
constexpr qint64 BufferSize = 64 * 1024;

QByteArray nativeName(const QString &path) { return QFile::encodeName(path); }

// The file a rename must replace: the one a symbolic link names, so the link stays.
QString renamedFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.symLinkTarget();
    return target.isEmpty() ? path : target;
}

// Makes a new file beside target under a name of its own (target.XXXXXX), with
// the mode the umask leaves of 0666, as any new file of the program gets.
int createBeside(const QString &target, QString *name)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray tail(6, '\0');
        for (char &c : tail)
            c = letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)];
        const QByteArray path = nativeName(target) + '.' + tail;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            *name = QFile::decodeName(path);
            return fd;
        }
    }
    return -1;
}

} // namespace

// A file system that cannot sync a folder says EINVAL: nothing more is to be had.
int syncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    ::close(fd);
    return error;
}

AtomicFile::AtomicFile(const QString &path, Sync sync) : m_path(path), m_sync(sync) {}

AtomicFile::AtomicFile(const QString &path, Sync sync, const QString &temporary)
    : m_path(path), m_temporary(temporary), m_fixedTemporary(true), m_sync(sync)
{
}

AtomicFile::~AtomicFile() { cancelWriting(); }

bool AtomicFile::fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    t_lastWriteError = m_error;
    setErrorString(writeErrorReason(m_error));
    return false;
}

bool AtomicFile::open(OpenMode)
{
    cancelWriting();
    m_error = 0;
    m_buffer.clear();
    m_target = renamedFile(m_path);
    struct stat old;
    const bool exists = ::stat(nativeName(m_target).constData(), &old) == 0;
    // A file its owner made read-only stays as it is.
    if (exists && ::access(nativeName(m_target).constData(), W_OK) != 0)
        return fail(errno);
    if (m_fixedTemporary) {
        ::unlink(nativeName(m_temporary).constData()); // a part left by an earlier process of this number
        m_fd = ::open(nativeName(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } else {
        m_fd = createBeside(m_target, &m_temporary);
    }
    if (m_fd < 0)
        return fail(errno);
    if (exists && ::fchmod(m_fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        cancelWriting();
        return fail(error);
    }
    QIODevice::open(WriteOnly | Unbuffered);
    return true;
}

bool AtomicFile::writeOut(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        // a short write is followed by another, which tells why it stopped
        data += n;
        size -= n;
    }
    return true;
}

qint64 AtomicFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_error != 0)
        return -1;
    if (m_buffer.size() + size > BufferSize) {
        if (!writeOut(m_buffer.constData(), m_buffer.size()))
            return -1;
        m_buffer.clear();
    }
    if (size >= BufferSize) {
        if (!writeOut(data, size))
            return -1;
    } else {
        m_buffer.append(data, size);
    }
    return size;
}

bool AtomicFile::finish()
{
    if (m_fd < 0)
        return fail(EBADF);
    bool ok = m_error == 0 && writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    if (ok && m_sync == Sync::ToDisk && ::fsync(m_fd) != 0)
        ok = fail(errno);
    if (::close(m_fd) != 0 && ok)
        ok = fail(errno);
    m_fd = -1;
    QIODevice::close();
    if (!ok) {
        ::unlink(nativeName(m_temporary).constData());
        return false;
    }
    m_finished = true;
    return true;
}

bool AtomicFile::place()
{
    if (!m_finished)
        return fail(EBADF);
    m_finished = false;
    if (std::rename(nativeName(m_temporary).constData(), nativeName(m_target).constData()) != 0) {
        const int error = errno;
        ::unlink(nativeName(m_temporary).constData());
        return fail(error);
    }
    if (m_sync == Sync::ToDisk) {
        if (const int error = syncFolderOf(m_target))
            return fail(error);
    }
    t_lastWriteError = 0;
    return true;
}

void AtomicFile::cancelWriting()
{
    if (m_fd < 0 && !m_finished)
        return;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_finished = false;
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
    ::unlink(nativeName(m_temporary).constData());
}

QString AtomicFile::errorReason() const { return writeErrorReason(m_error); }

namespace {

// The temporary name of an unsynced rewrite: it carries the process number,
// so the part of a killed program is told from one still being written.
QString partFileOf(const QString &path)
{
    return path + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
}

} // namespace

ReplacingFile::ReplacingFile(const QString &path) : m_file(path, AtomicFile::Sync::None, partFileOf(path)) {}

namespace {

bool writeWhole(AtomicFile &f, const QByteArray &bytes, int *error)
{
    const bool ok = f.open() && f.write(bytes) == bytes.size() && f.commit();
    if (!ok)
        f.cancelWriting();
    t_lastWriteError = ok ? 0 : (f.error() != 0 ? f.error() : EIO);
    if (error)
        *error = t_lastWriteError;
    return ok;
}

} // namespace

bool writeFileAtomic(const QString &path, const QByteArray &bytes, int *error)
{
    AtomicFile f(path);
    return writeWhole(f, bytes, error);
}

bool writeRebuiltFileAtomic(const QString &path, const QByteArray &bytes, int *error)
{
    AtomicFile f(path, AtomicFile::Sync::None, partFileOf(path));
    return writeWhole(f, bytes, error);
}

int lastWriteError() { return t_lastWriteError; }

QString writeErrorReason(int error)
{
    return fileErrorReason(error, QStringLiteral("ファイルを書き込めませんでした"));
}

bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

QString failedWriteMessage(const QString &what)
{
    if (!diskFull(lastWriteError()))
        return what;
    return what + QStringLiteral("(") + writeErrorReason(lastWriteError()) + QStringLiteral(")");
}

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    int start = 0;
    const int n = int(bytes.size());
    int i = 0;
    while (i < n) {
        char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            lines << bytes.mid(start, i - start);
            if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines << bytes.mid(start);
    return lines;
}

std::optional<QStringList> readLines(const QString &path, int maxLines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList out;
    const QList<QByteArray> lines = splitLines(f.readAll());
    for (const QByteArray &l : lines) {
        if (maxLines > 0 && out.size() >= maxLines)
            break;
        out << codec::fromSjis(l);
    }
    return out;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines) {
        bytes.append(codec::toSjis(l));
        bytes.append("\r\n");
    }
    return writeFileAtomic(path, bytes);
}

bool appendLine(const QString &path, const QString &line)
{
    FileLock lock(path);
    if (!lock.lock())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    QByteArray b = codec::toSjis(line);
    b.append("\r\n");
    const qint64 before = f.size();
    if (f.write(b) == b.size())
        return true;
    f.resize(before); // no part of a line stays for the next one to run on from
    return false;
}

} // namespace textfile
