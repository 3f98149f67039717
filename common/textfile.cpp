#include "common/textfile.h"
#include "common/codec.h"
#include "common/filelock.h"
#include "common/files.h"
#include "common/instance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace textfile {

namespace {

thread_local int t_lastWriteError = 0;
thread_local bool t_lastWritePlaced = false;

std::atomic<bool> g_unnamedFiles{true};
bool useUnnamedFiles() { return g_unnamedFiles.load(std::memory_order_relaxed); }

// What is true of a file put in place whose folder could not be synced.
QString placedUnsyncedReason(int error)
{
    return QStringLiteral("新しい内容に置き換えましたが、ディスクへの書き込みを確かめられませんでした(") +
           writeErrorReason(error) + QStringLiteral(")。停電があると失われることがあります");
}

// Writes go to the disk in pieces of this size at most, so a streamed writer
// holds little in memory and a failure is seen soon.
constexpr qint64 BufferSize = 64 * 1024;

QByteArray nativeName(const QString &path) { return QFile::encodeName(path); }

// A symbolic link is followed this many times at most, as the system does.
constexpr int MaxLinks = 40;

// The file a rename must replace: the one at the end of a chain of symbolic
// links, so every link stays, reached as the system reaches it. Each step is
// taken from the real folder of its name (every link in the folders followed,
// a ".." after a linked folder leading to that folder's real parent), and a
// link's relative target counts from the real folder the link is in. The
// folder of the result is real, so its name may be taken apart as text. Empty
// with an errno value when a folder is not there, with ELOOP for a loop or a
// chain too long.
QString renamedFile(const QString &path, int *error)
{
    QByteArray p = nativeName(path);
    for (int links = 0;; ++links) {
        const int slash = int(p.lastIndexOf('/'));
        const QByteArray name = p.mid(slash + 1);
        if (name.isEmpty() || name == "." || name == "..")
            return QFile::decodeName(p); // a folder: nothing is renamed over it
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : p.left(slash);
        char *real = ::realpath(folder.constData(), nullptr);
        if (!real) {
            *error = errno;
            return QString();
        }
        QByteArray file(real);
        ::free(real);
        if (!file.endsWith('/'))
            file += '/';
        const QByteArray realFolder = file;
        file += name;
        struct stat st;
        if (::lstat(file.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return QFile::decodeName(file); // a missing one is made here
        if (links == MaxLinks) {
            *error = ELOOP;
            return QString();
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(file.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) {
            *error = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            return QString();
        }
        target.truncate(n);
        p = target.startsWith('/') ? target : realFolder + target;
    }
}

// A stable short tag of a file name (FNV-1a), for temporary names of files
// whose own names leave no room for a suffix.
QByteArray nameTag(const QByteArray &name)
{
    quint64 h = 14695981039346656037ULL;
    for (const char c : name) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    return QByteArray::number(h, 16).rightJustified(16, '0');
}

// A temporary name beside target ending in "." and the tail: target's own name
// with the tail, or, when that would pass the longest name a folder takes, a
// short one made of its tag.
QByteArray besideName(const QString &target, const QByteArray &tail)
{
    const QByteArray full = nativeName(target);
    const int slash = int(full.lastIndexOf('/'));
    const QByteArray folder = full.left(slash + 1);
    const QByteArray name = full.mid(slash + 1);
    if (name.size() + 1 + tail.size() <= NAME_MAX)
        return full + '.' + tail;
    return folder + ".~" + nameTag(name) + '.' + tail;
}

// The tail of the one temporary name a file has beside it. A write killed
// before its rename leaves its file under that name (a whole one, or a part
// where the file system has no unnamed files), and the next write of the same
// file takes it away, whichever account's write left it; no file of the shop
// is named so. A writer holds the name's lock (flock) for as long as the name
// is its own, so a name whose lock nobody holds is one a killed write left.
constexpr char SharedTail[] = "tavtmp";

QByteArray sharedName(const QString &target) { return besideName(target, SharedTail); }

// How long a write waits for another writer that holds the file's temporary
// name (another program writing the same file), looking again every little
// while: a writer of a file system with unnamed files holds it only for its
// rename. A name of another account left unchanged that long is a killed
// write's (see makeWay).
constexpr int HeldNameWaitMs = 60 * 1000;
constexpr int HeldNameLookMs = 20;
std::atomic<int> g_heldNameWaitMs{HeldNameWaitMs};
int heldNameWaitMs() { return g_heldNameWaitMs.load(std::memory_order_relaxed); }

// A second descriptor of fd that holds its lock; like every descriptor of
// the writer, it is not handed on to a program this one starts.
int lockDescriptorOf(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// The temporary names the writers of this thread hold: another writer of the
// same file in the same thread cannot wait for them. A child process made
// by fork holds none of them.
QSet<QByteArray> &heldNames()
{
    thread_local QSet<QByteArray> names;
    thread_local pid_t holder = 0;
    if (holder != ::getpid()) {
        names.clear();
        holder = ::getpid();
    }
    return names;
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes name where it still names the file st was taken of: 0 once that is
// gone (another writer's file under the name now stays); EACCES where the
// folder keeps the files of other accounts.
int removeIfStill(const QByteArray &name, const struct stat &st)
{
    struct stat now;
    if (::lstat(name.constData(), &now) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!sameFile(now, st) || ::unlink(name.constData()) == 0 || errno == ENOENT)
        return 0;
    return errno == EPERM ? EACCES : errno;
}

// Whether the system's table of locks has a lock on the file of inode ino.
// The table names files by device and inode; the inode alone is compared, so
// that a lock is never missed. True when the table cannot be read.
bool lockedInTable(ino_t ino)
{
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return true;
    const QByteArray tail = ':' + QByteArray::number(quint64(ino));
    for (const QByteArray &line : table.readAll().split('\n'))
        for (const QByteArray &field : line.simplified().split(' '))
            if (field.count(':') == 2 && field.endsWith(tail))
                return true;
    return false;
}

// Whether the file st was taken of has not changed (its content, mode or
// names) for the whole of the wait for a held name. A change time ahead of
// the clock counts as a change just now.
bool unchangedForTheWait(const struct stat &st)
{
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const qint64 changed = qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000;
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - changed >= heldNameWaitMs();
}

// Makes way for this writer under the temporary name: a file a killed write
// left there goes, one a live writer holds stays. 0 once the name was free
// (the caller tries for it again); EBUSY while a writer holds it; EEXIST for
// a name that is no writer's file; else an errno value.
int makeWay(const QByteArray &name)
{
    struct stat there;
    if (::lstat(name.constData(), &there) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(there.st_mode))
        return EEXIST;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return 0;
        if (errno != EACCES)
            return errno;
        // Another account's, which this one may not open. A lock in the
        // system's table says its writer is at it; the table does not show
        // one held on another computer sharing the disk, or from another
        // process namespace, so a name without one is a killed write's only
        // once it has not changed for the whole wait (a writer still writing
        // changes it with every write, and holds it a moment before it locks).
        if (lockedInTable(there.st_ino) || !unchangedForTheWait(there))
            return EBUSY;
        return removeIfStill(name, there);
    }
    // Nobody holds it: if it is still under the name, its writer is gone. It
    // goes while its lock is held, so no other writer takes a newer one for it.
    struct stat held;
    const int error = ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? (errno == EWOULDBLOCK ? EBUSY : errno)
                      : ::fstat(fd, &held) != 0          ? errno
                                                         : removeIfStill(name, held);
    ::close(fd);
    return error;
}

// Tried again: the name changed hands meanwhile.
constexpr int Again = -1;

// Runs step until it gives anything but Again: 0 when done, or an errno
// value. While it gives EBUSY it is tried again every little while, until
// the wait for a held name has passed, and once more after that: a name of
// another account unchanged since the wait began is a killed write's by then.
template <class Step>
int untilDone(Step step)
{
    QElapsedTimer waited;
    waited.start();
    bool over = false;
    for (int tries = 0; tries < 10000; ++tries) {
        const int result = step();
        if (result == EBUSY) {
            if (over)
                return EBUSY;
            ::usleep(HeldNameLookMs * 1000);
            over = waited.elapsed() >= heldNameWaitMs();
        } else if (result != Again) {
            return result;
        }
    }
    return EBUSY;
}

// Locks the file of fd, and tells whether name still names it: a writer that
// found it under the name before it was locked took it for a killed write's.
bool holdsName(int fd, const QByteArray &name)
{
    struct stat mine, there;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &there) == 0 &&
           sameFile(mine, there);
}

// Opens the temporary name for this writer alone, once a writer that holds
// it has put its file in place (on a file system without unnamed files).
int openShared(const QByteArray &name, int *fd)
{
    return untilDone([&] {
        const int made = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made < 0) {
            if (errno != EEXIST)
                return errno;
            const int cleared = makeWay(name);
            return cleared == 0 ? Again : cleared;
        }
        if (holdsName(made, name)) {
            *fd = made;
            return 0;
        }
        ::close(made);
        return Again;
    });
}

// Removes the parts beside path that rebuilt-file writers killed before their
// rename left (named with their process number, see partFileOf): a process
// that is gone, or one that started after the part was last written, is
// writing none of them.
void removeKilledParts(const QString &path)
{
    const QByteArray native = nativeName(path);
    const int slash = int(native.lastIndexOf('/'));
    const QByteArray folder = slash < 0 ? QByteArray("./") : native.left(slash + 1);
    const QByteArray prefix = native.mid(slash + 1) + '.';
    const QByteArray suffix = ".part";
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const qint64 own = QCoreApplication::applicationPid();
    QList<QByteArray> killed;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        const QByteArray number = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (number.size() > 10 || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const qint64 pid = number.toLongLong();
        struct stat st;
        if (pid <= 0 || pid == own || ::lstat((folder + name).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QDateTime written =
            QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        if (!SP_ProcessMayHaveWritten(pid, written))
            killed << folder + name;
    }
    ::closedir(dir);
    for (const QByteArray &name : killed)
        ::unlink(name.constData());
}

// Whether this account is a member of the group gid.
bool memberOf(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    std::vector<gid_t> groups(size_t(qMax(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(qMax(::getgroups(int(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Gives the new file of fd the owner and group of the old one, as far as
// this account may: the administrator both, another account the group where
// it is a member of it (a file's owner is not another account's to give), so
// the accounts of a shop that share a folder through a group keep reaching
// its files. 0, or the errno value of a change this account may make that
// failed: the file is not written then, since its owner or group might no
// longer reach it.
int keepOwnerAndGroup(int fd, const struct stat &old)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return errno;
    const bool administrator = ::geteuid() == 0;
    const uid_t owner = administrator && now.st_uid != old.st_uid ? old.st_uid : uid_t(-1);
    const gid_t group = now.st_gid != old.st_gid && (administrator || memberOf(old.st_gid)) ? old.st_gid : gid_t(-1);
    if ((owner == uid_t(-1) && group == gid_t(-1)) || ::fchown(fd, owner, group) == 0)
        return 0;
    return errno;
}

// A refusal to write path told apart from one of its folder: the system says
// EACCES of both, this writer EPERM of a file whose own mode refuses this
// account (its owner made it read-only), so the shop is told which to mend.
int refusalOf(const QByteArray &path, int error)
{
    struct stat st;
    if (error == EACCES && ::stat(path.constData(), &st) == 0 && ::access(path.constData(), W_OK) != 0 &&
        errno == EACCES)
        return EPERM;
    return error;
}

// An unnamed file in the folder of target (where the file system has them):
// one a killed program leaves goes with it. -1 with errno EOPNOTSUPP where
// the file system has none.
int openUnnamed(const QString &target)
{
#ifdef O_TMPFILE
    if (!useUnnamedFiles())
        return errno = EOPNOTSUPP, -1;
    const QByteArray folder = nativeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EISDIR || errno == EINVAL))
        errno = EOPNOTSUPP; // a system that does not know them
    return fd;
#else
    Q_UNUSED(target);
    return errno = EOPNOTSUPP, -1;
#endif
}

// Gives the unnamed file of fd the name path (which must not exist).
int linkUnnamed(int fd, const QByteArray &path)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
#ifdef AT_EMPTY_PATH
    if (error == ENOENT && ::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
        return 0; // no /proc here
#endif
    return error;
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
    : m_path(path), m_givenTemporary(temporary), m_fixedTemporary(true), m_sync(sync)
{
}

AtomicFile::~AtomicFile() { cancelWriting(); }

bool AtomicFile::fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    t_lastWriteError = m_error;
    t_lastWritePlaced = m_placedUnsynced;
    setErrorString(errorReason());
    return false;
}

bool AtomicFile::open(OpenMode)
{
    cancelWriting();
    m_error = 0;
    m_placedUnsynced = false;
    m_buffer.clear();
    int linkError = 0;
    m_target = renamedFile(m_path, &linkError);
    if (linkError != 0)
        return fail(linkError);
    struct stat old;
    const bool exists = ::stat(nativeName(m_target).constData(), &old) == 0;
    // A file its owner made read-only stays as it is.
    if (exists && ::access(nativeName(m_target).constData(), W_OK) != 0)
        return fail(refusalOf(nativeName(m_target), errno));
    if (m_sync == Sync::None) // a rebuilt file, whose writers name their parts so
        removeKilledParts(m_path);
    m_unnamed = false;
    m_temporary.clear();
    m_mine = {};
    int error = 0;
    // A given name that the folder cannot take is left for one of our own.
    if (m_fixedTemporary && QFile::encodeName(QFileInfo(m_givenTemporary).fileName()).size() <= NAME_MAX) {
        m_temporary = m_givenTemporary;
        ::unlink(nativeName(m_temporary).constData()); // a part left by an earlier process of this number
        m_fd = ::open(nativeName(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            error = errno;
            m_temporary.clear(); // not this writer's to remove
        }
    } else if ((m_fd = openUnnamed(m_target)) >= 0) {
        m_unnamed = true;
        // Held until the file is in place: it has the temporary name meanwhile.
        if (::flock(m_fd, LOCK_EX) != 0 || (m_lockFd = lockDescriptorOf(m_fd)) < 0)
            error = errno;
        else
            makeWay(sharedName(m_target)); // the room a killed write's file takes
    } else if (errno != EOPNOTSUPP) {
        error = errno;
    } else if (const QByteArray name = sharedName(m_target); heldNames().contains(name)) {
        error = EBUSY; // this thread writes the file already
    } else if ((error = openShared(name, &m_fd)) == 0) {
        m_temporary = QFile::decodeName(name);
        m_heldName = name;
        heldNames().insert(name);
        if ((m_lockFd = lockDescriptorOf(m_fd)) < 0) // holds the name for this writer until it is in place
            error = errno;
    }
    if (m_fd >= 0 && ::fstat(m_fd, &m_mine) != 0 && error == 0)
        error = errno;
    if (error == 0 && exists)
        error = keepOwnerAndGroup(m_fd, old);
    // after the owner, whose change may take the set-id bits
    if (error == 0 && exists && ::fchmod(m_fd, old.st_mode & 07777) != 0)
        error = errno;
    if (error != 0) {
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
    QIODevice::close();
    if (!ok) {
        cancelWriting();
        return false;
    }
    // An unnamed file stays open: it is reached through its descriptor alone.
    if (!m_unnamed) {
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0) {
            const int error = errno;
            cancelWriting();
            return fail(error);
        }
    }
    m_finished = true;
    return true;
}

bool AtomicFile::nameUnnamed(bool *direct)
{
    const QByteArray target = nativeName(m_target);
    *direct = false;
    // A file that is not there yet gets its name at once, with nothing to remove.
    if (::access(target.constData(), F_OK) != 0 && errno == ENOENT) {
        const int error = linkUnnamed(m_fd, target);
        if (error == 0) {
            *direct = true;
            return true;
        }
        if (error != EEXIST)
            return fail(error);
    }
    const QByteArray name = sharedName(m_target);
    if (heldNames().contains(name))
        return fail(EBUSY); // this thread writes the file already
    const int error = untilDone([&] {
        const int linked = linkUnnamed(m_fd, name);
        if (linked != EEXIST)
            return linked;
        const int cleared = makeWay(name);
        return cleared == 0 ? Again : cleared;
    });
    if (error != 0)
        return fail(error);
    m_temporary = QFile::decodeName(name);
    return true;
}

bool AtomicFile::place()
{
    if (!m_finished)
        return fail(EBADF);
    if (m_unnamed) {
        bool direct = false;
        const bool named = nameUnnamed(&direct);
        const int closed = ::close(m_fd);
        const int closeError = errno;
        m_fd = -1;
        if (!named) { // nothing has a name: the old file stays as it was
            cancelWriting();
            return false;
        }
        if (closed != 0) {
            // what was just named goes (a file named directly was not there before)
            if (direct)
                removeIfStill(nativeName(m_target), m_mine);
            cancelWriting();
            return fail(closeError);
        }
    }
    m_finished = false;
    // The name must still be this writer's file: renaming what another
    // writer put there would place a file this one never wrote.
    if (!m_temporary.isEmpty() && !stillUnderItsName()) {
        cancelWriting();
        return fail(EBUSY);
    }
    if (!m_temporary.isEmpty() &&
        std::rename(nativeName(m_temporary).constData(), nativeName(m_target).constData()) != 0) {
        const int error = errno;
        cancelWriting();
        return fail(error);
    }
    m_temporary.clear();
    releaseName();
    if (m_sync == Sync::ToDisk) {
        if (const int error = syncFolderOf(m_target)) {
            m_placedUnsynced = true; // the new file is there, its name maybe not yet on the disk
            return fail(error);
        }
    }
    t_lastWriteError = 0;
    t_lastWritePlaced = false;
    return true;
}

bool AtomicFile::stillUnderItsName() const
{
    struct stat held = m_mine, there;
    if (m_lockFd >= 0 && ::fstat(m_lockFd, &held) != 0)
        return false;
    return ::lstat(nativeName(m_temporary).constData(), &there) == 0 && sameFile(held, there);
}

void AtomicFile::releaseName()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (!m_heldName.isEmpty())
        heldNames().remove(m_heldName);
    m_heldName.clear();
}

void AtomicFile::cancelWriting()
{
    if (m_fd < 0 && !m_finished && m_lockFd < 0 && m_temporary.isEmpty())
        return;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_finished = false;
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
    if (!m_temporary.isEmpty())
        removeIfStill(nativeName(m_temporary), m_mine);
    m_temporary.clear();
    releaseName(); // after the name went, so no other writer takes over this part
}

QString AtomicFile::errorReason() const
{
    return m_placedUnsynced ? placedUnsyncedReason(m_error) : writeErrorReason(m_error);
}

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
    t_lastWritePlaced = !ok && f.placedUnsynced();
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
    AtomicFile f(path, AtomicFile::Sync::None);
    return writeWhole(f, bytes, error);
}

int lastWriteError() { return t_lastWriteError; }

void setHeldNameWait(int milliseconds)
{
    g_heldNameWaitMs.store(milliseconds > 0 ? milliseconds : HeldNameWaitMs, std::memory_order_relaxed);
}

bool lastWritePlaced() { return t_lastWritePlaced; }

void setUnnamedFiles(bool use) { g_unnamedFiles.store(use, std::memory_order_relaxed); }

QString writeErrorReason(int error)
{
    switch (error) {
    case ELOOP:
        return QStringLiteral("シンボリックリンクが循環しているか、長く続きすぎています");
    case EPERM:
        return QStringLiteral("ファイルに書き込む権限がありません");
    case EFBIG:
        return QStringLiteral("ファイルがこのアカウントで書き込める大きさを超えました");
    default:
        break;
    }
    return fileErrorReason(error, QStringLiteral("ファイルを書き込めませんでした"));
}

bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

QString failedWriteMessage(const QString &what)
{
    if (lastWritePlaced())
        return placedUnsyncedReason(lastWriteError());
    // a size this account may not pass is told like a full disk
    if (!diskFull(lastWriteError()) && lastWriteError() != EFBIG)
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
    const auto failed = [](int error) {
        t_lastWriteError = error != 0 ? error : EIO;
        t_lastWritePlaced = false;
        return false;
    };
    FileLock lock(path);
    if (!lock.lock())
        return failed(errno);
    const int fd = ::open(nativeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(refusalOf(nativeName(path), errno));
    QByteArray b = codec::toSjis(line);
    b.append("\r\n");
    struct stat st;
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    const char *data = b.constData();
    qint64 left = b.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= n;
    }
    if (error != 0 && before >= 0) {
        // no part of a line stays for the next one to run on from
        const int cut = ::ftruncate(fd, before);
        Q_UNUSED(cut);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return failed(error);
    t_lastWriteError = 0;
    t_lastWritePlaced = false;
    return true;
}

} // namespace textfile
