#include "common/textfile.h"
#include "common/files.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <cstdio>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// While it lives, no file of this process may grow past limit bytes: a write
// beyond it is cut short and the next one fails with EFBIG, as a disk that
// fills up under the write does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit l = m_old;
        l.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

QStringList namesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// While set, syncing a folder fails as on a disk that stopped answering.
std::atomic<bool> g_folderSyncFails{false};

// Writes with unnamed files or as on a file system without them while it lives.
struct UnnamedFiles {
    explicit UnnamedFiles(bool use) { textfile::setUnnamedFiles(use); }
    ~UnnamedFiles() { textfile::setUnnamedFiles(true); }
    UnnamedFiles(const UnnamedFiles &) = delete;
    UnnamedFiles &operator=(const UnnamedFiles &) = delete;
};

// Writes as on a file system without unnamed files while it lives.
struct WithoutUnnamedFiles : UnnamedFiles {
    WithoutUnnamedFiles() : UnnamedFiles(false) {}
};

// While set, a file's owner and group cannot be changed, as on a disk whose
// owners the system does not keep (one shared over the network, say).
std::atomic<bool> g_ownersNotKept{false};

// While set, this process is killed as it is about to rename a file: a
// writer killed between naming its whole file and putting it in place.
std::atomic<bool> g_killAtRename{false};

// While set, a file given the file's temporary name by linkat is swapped at
// once for another file under that name: another writer that took the name.
std::atomic<bool> g_swapAtNaming{false};

// While it lives, a write waits this long for another writer's temporary
// name, and a name of another account that long unchanged is a killed
// write's. Set before the writers' processes start.
struct HeldNameWait {
    explicit HeldNameWait(int milliseconds) { textfile::setHeldNameWait(milliseconds); }
    ~HeldNameWait() { textfile::setHeldNameWait(0); }
    HeldNameWait(const HeldNameWait &) = delete;
    HeldNameWait &operator=(const HeldNameWait &) = delete;
};

// Puts a file of its own, holding bytes, under name: the file another writer
// put there.
bool putAnotherFile(const QByteArray &name, const QByteArray &bytes)
{
    const QByteArray other = name + ".another";
    return tavtest::writeAll(QFile::decodeName(other), bytes) && std::rename(other.constData(), name.constData()) == 0;
}

// Accounts of no one on a test machine, for files of other accounts.
constexpr uid_t OtherOwner = 4242;
constexpr gid_t OtherGroup = 4343;
constexpr uid_t OtherWriter = 4545;
constexpr gid_t OtherWritersGroup = 4444;

bool asAdministrator() { return ::geteuid() == 0; }

// Runs f in a child process and gives its result, -1 for a child that did
// not end by itself. With an account given (the administrator only), the
// child runs as that account with those groups, as a program its user starts.
int inChild(const std::function<int()> &f, std::optional<std::pair<uid_t, gid_t>> account = std::nullopt,
            const std::vector<gid_t> &groups = {})
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (account) {
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(account->second, account->second, account->second) != 0 ||
                ::setresuid(account->first, account->first, account->first) != 0)
                _exit(120);
            ::prctl(PR_SET_DUMPABLE, 1); // its /proc/self as a program of that account has it
        }
        _exit(f());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process that runs f once it is told to start, from a process that
// holds nothing of what the test does meanwhile; one never told ends as the
// test does.
class WaitingChild {
public:
    explicit WaitingChild(const std::function<int()> &f)
    {
        if (::pipe(m_go) != 0 || ::pipe(m_done) != 0 || (m_pid = ::fork()) < 0)
            return;
        if (m_pid == 0) {
            ::close(m_go[1]);
            ::close(m_done[0]);
            char c;
            const char result = ::read(m_go[0], &c, 1) == 1 ? char(f()) : char(-1);
            _exit(::write(m_done[1], &result, 1) == 1 ? 0 : 1);
        }
        ::close(m_go[0]);
        ::close(m_done[1]);
    }
    ~WaitingChild() { result(); }
    WaitingChild(const WaitingChild &) = delete;
    WaitingChild &operator=(const WaitingChild &) = delete;
    pid_t pid() const { return m_pid; }
    void start()
    {
        if (m_pid > 0 && ::write(m_go[1], "g", 1) != 1)
            ADD_FAILURE() << "the child could not be started";
    }
    // What f gave; -1 for a child never started or that did not tell.
    int result()
    {
        if (m_pid <= 0)
            return -1;
        ::close(m_go[1]);
        char result = -1;
        if (::read(m_done[0], &result, 1) != 1)
            result = -1;
        ::close(m_done[0]);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        return result;
    }

private:
    int m_go[2] = {-1, -1};
    int m_done[2] = {-1, -1};
    pid_t m_pid = 0;
};

// Opens dir to every account, where every folder above it lets them through;
// the folder that does not otherwise.
QString openToEveryAccount(const QTemporaryDir &dir)
{
    for (QString up = QFileInfo(dir.path()).absolutePath(); ; up = QFileInfo(up).absolutePath()) {
        struct stat st {};
        if (::stat(QFile::encodeName(up).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return up;
        if (up == QLatin1String("/"))
            break;
    }
    return ::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0 ? QString() : dir.path();
}

} // namespace

// The system's fsync, but for folders while g_folderSyncFails is set.
extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (g_folderSyncFails.load() && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

// The system's fchown, but while g_ownersNotKept is set.
extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    using Chown = int (*)(int, uid_t, gid_t);
    static const Chown real = reinterpret_cast<Chown>(::dlsym(RTLD_NEXT, "fchown"));
    if (g_ownersNotKept.load()) {
        errno = EPERM;
        return -1;
    }
    return real(fd, owner, group);
}

// The system's rename, but for a process that is to be killed at it.
extern "C" int rename(const char *from, const char *to)
{
    using Rename = int (*)(const char *, const char *);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    if (g_killAtRename.load())
        ::raise(SIGKILL);
    return real(from, to);
}

// The system's linkat, but while g_swapAtNaming is set.
extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    using Link = int (*)(int, const char *, int, const char *, int);
    static const Link real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "linkat"));
    const int linked = real(fromFolder, from, toFolder, to, flags);
    if (linked == 0 && g_swapAtNaming.load() && QByteArray(to).endsWith(".tavtmp") &&
        !putAnotherFile(QByteArray(to), "another writer's"))
        return -1;
    return linked;
}

// Every way of writing a whole file, cut short by the disk: false with the
// reason, the old file byte for byte and no temporary file left beside it.
TEST(AtomicFile, AWriteCutShortKeepsTheOldFile)
{
    struct Case {
        const char *name;
        std::function<bool(const QString &, const QByteArray &, int *)> write;
    };
    const Case cases[] = {
        {"writeFileAtomic", [](const QString &p, const QByteArray &b, int *e) { return textfile::writeFileAtomic(p, b, e); }},
        {"writeRebuiltFileAtomic",
         [](const QString &p, const QByteArray &b, int *e) { return textfile::writeRebuiltFileAtomic(p, b, e); }},
        {"AtomicFile in pieces",
         [](const QString &p, const QByteArray &b, int *e) {
             textfile::AtomicFile f(p);
             bool ok = f.open(QIODevice::WriteOnly);
             for (qsizetype i = 0; ok && i < b.size(); i += 100) // each piece is taken into the buffer
                 ok = f.write(b.mid(i, 100)) == qMin<qsizetype>(100, b.size() - i);
             ok = ok && f.commit();
             *e = f.error();
             return ok;
         }},
        {"ReplacingFile, its writes unchecked",
         [](const QString &p, const QByteArray &b, int *e) {
             textfile::ReplacingFile f(p);
             bool ok = f.open();
             f.write(b);
             ok = ok && f.commit();
             *e = f.error();
             return ok;
         }},
        {"writeLines",
         [](const QString &p, const QByteArray &b, int *e) {
             const bool ok = textfile::writeLines(p, {QString::fromLatin1(b)});
             *e = textfile::lastWriteError();
             return ok;
         }},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("DMLHA_A.QXS");
        const QByteArray old = "old numbers\r\n";
        ASSERT_TRUE(tavtest::writeAll(path, old));
        for (const qsizetype size : {qsizetype(10000), qsizetype(200000)}) {
            int error = 0;
            bool written = true;
            {
                FileSizeLimit limit(4096);
                ASSERT_TRUE(limit.set());
                written = c.write(path, QByteArray(size, 'n'), &error);
            }
            EXPECT_FALSE(written) << c.name << " " << size;
            EXPECT_EQ(error, EFBIG) << c.name << " " << size;
            EXPECT_EQ(tavtest::readAll(path), old) << c.name << " " << size;
            EXPECT_EQ(namesIn(dir.path()), QStringList{"DMLHA_A.QXS"}) << c.name << " " << size;
        }
    }
}

// A file that cannot take the new one's place (a folder of that name): false
// with the reason, nothing left behind; a full disk reads as the shop's reason.
TEST(AtomicFile, AFailedRenameIsToldAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("L.KEY");
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    int error = 0;
    EXPECT_FALSE(textfile::writeFileAtomic(path, "12345", &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(textfile::lastWriteError(), EISDIR);
    EXPECT_EQ(namesIn(dir.path()), QStringList());
    EXPECT_EQ(textfile::failedWriteMessage("対象者リストに書き込めません"), "対象者リストに書き込めません");
    EXPECT_EQ(textfile::writeErrorReason(ENOSPC), "ディスクに空きがありません");
    EXPECT_EQ(textfile::writeErrorReason(EDQUOT), "ディスクに空きがありません");
    EXPECT_TRUE(textfile::writeFileAtomic(dir.filePath("other"), "x"));
    EXPECT_EQ(textfile::lastWriteError(), 0);
}

// A file written again keeps its mode, and a link keeps naming it.
TEST(AtomicFile, AFileWrittenAgainKeepsItsModeAndItsLink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TAVSYS.DAT");
    ASSERT_TRUE(tavtest::writeAll(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QString link = dir.filePath("link.DAT");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(textfile::writeFileAtomic(link, "new settings"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(tavtest::readAll(path), "new settings");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(dir.path()).size(), 2);
}

// A chain of links is followed to the file at its end, every link staying; a
// loop is refused and the shop told why.
TEST(AtomicFile, AChainOfLinksIsFollowedToItsEnd)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("TAVSYS.DAT");
    ASSERT_TRUE(tavtest::writeAll(file, "old"));
    ASSERT_TRUE(QFile::link(file, dir.filePath("l2")));
    ASSERT_TRUE(QFile::link("l2", dir.filePath("l1"))); // relative to its folder
    ASSERT_TRUE(textfile::writeFileAtomic(dir.filePath("l1"), "new"));
    EXPECT_EQ(tavtest::readAll(file), "new");
    EXPECT_TRUE(QFileInfo(dir.filePath("l1")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("l2")).isSymLink());
    EXPECT_EQ(namesIn(dir.path()).size(), 3);

    ASSERT_TRUE(QFile::link(dir.filePath("b"), dir.filePath("a")));
    ASSERT_TRUE(QFile::link(dir.filePath("a"), dir.filePath("b")));
    int error = 0;
    EXPECT_FALSE(textfile::writeFileAtomic(dir.filePath("a"), "x", &error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_TRUE(tavtest::readsAsJapanese(textfile::writeErrorReason(error))) << textfile::writeErrorReason(error).toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("a")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("b")).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"a", "b", "l1", "l2", "TAVSYS.DAT"}));
}

namespace {

// What a folder holds below it, by path: each file's bytes, each link's
// target; a link is never followed, so nothing is counted twice.
std::map<std::string, std::string> treeOf(const QString &folder, const QString &below = QString())
{
    std::map<std::string, std::string> tree;
    const QString here = below.isEmpty() ? folder : folder + QLatin1Char('/') + below;
    for (const QString &name : QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString relative = below.isEmpty() ? name : below + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + relative);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(native.constData(), target.data(), target.size());
            tree[relative.toStdString()] = "-> " + target.left(qMax<ssize_t>(n, 0)).toStdString();
        } else if (S_ISDIR(st.st_mode)) {
            tree[relative.toStdString() + "/"] = std::string();
            tree.merge(treeOf(folder, relative));
        } else {
            tree[relative.toStdString()] = tavtest::readAll(folder + QLatin1Char('/') + relative).toStdString();
        }
    }
    return tree;
}

} // namespace

// A name reached through links in its folders and in its chain is written
// where the system reaches it: a ".." after a linked folder leads to that
// folder's real parent, a link's relative target counts from the real folder
// the link is in, and a missing file is made where the chain points. Every
// other file and every link stays as it was.
TEST(AtomicFile, LinksAreFollowedAsTheSystemFollowsThem)
{
    struct Case {
        const char *written;
        const char *reached;
    };
    const Case cases[] = {
        {"sub/l", "real/f"},   // a link to "../f" in a linked folder
        {"abs", "real/f"},     // an absolute target through a linked folder, then ".."
        {"l1", "real/f"},      // a chain on to that link
        {"sub/../f", "real/f"}, // the name itself has ".." after a linked folder
        {"c/ab/l", "real/f"},  // a linked folder inside a real one
        {"sub/n", "real/new"}, // a missing file, made where the chain points
    };
    for (const bool unnamed : {true, false}) {
        UnnamedFiles files(unnamed);
        for (const Case &c : cases) {
            const std::string how = std::string(c.written) + (unnamed ? "" : ", no unnamed files");
            QTemporaryDir dir;
            const QString d = dir.path() + QLatin1Char('/');
            ASSERT_TRUE(tavtest::writeAll(d + "f", "top f"));
            ASSERT_TRUE(tavtest::writeAll(d + "real/f", "real f"));
            ASSERT_TRUE(tavtest::writeAll(d + "real/deep/f", "deep f"));
            ASSERT_TRUE(tavtest::writeAll(d + "c/f", "c f"));
            ASSERT_TRUE(QFile::link("real/deep", d + "sub"));
            ASSERT_TRUE(QFile::link("../real/deep", d + "c/ab"));
            ASSERT_TRUE(QFile::link("../f", d + "real/deep/l"));
            ASSERT_TRUE(QFile::link("../new", d + "real/deep/n"));
            ASSERT_TRUE(QFile::link(d + "c/ab/../f", d + "abs"));
            ASSERT_TRUE(QFile::link("sub/l", d + "l1"));
            std::map<std::string, std::string> expected = treeOf(dir.path());
            const QByteArray bytes = "new " + QByteArray(c.written);
            expected[c.reached] = bytes.toStdString();

            int error = 0;
            EXPECT_TRUE(textfile::writeFileAtomic(d + c.written, bytes, &error)) << how << " " << error;
            EXPECT_EQ(tavtest::readAll(d + c.written).toStdString(), bytes.toStdString()) << how;
            struct stat opened {}, there {};
            ASSERT_EQ(::stat(QFile::encodeName(d + c.written).constData(), &opened), 0) << how;
            ASSERT_EQ(::stat(QFile::encodeName(d + c.reached).constData(), &there), 0) << how;
            EXPECT_EQ(opened.st_ino, there.st_ino) << how;
            EXPECT_EQ(treeOf(dir.path()), expected) << how;
        }
    }
}

// Writers killed in the middle of a file leave nothing that piles up, on a
// file system with unnamed files and on one without, and names as long as a
// folder takes are written like any other.
TEST(AtomicFile, KilledWritersLeaveNothingBehindAndLongNamesAreWritten)
{
    for (const bool unnamed : {true, false}) {
        std::optional<WithoutUnnamedFiles> without;
        if (!unnamed)
            without.emplace();
        const char *how = unnamed ? "unnamed files" : "no unnamed files";
        QTemporaryDir dir;
        const QString path = dir.filePath("TAV_EXPORT.CSV");
        ASSERT_TRUE(tavtest::writeAll(path, "old"));
        for (int kill = 0; kill < 5; ++kill) {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                textfile::AtomicFile f(path);
                if (!f.open())
                    _exit(1);
                const QByteArray piece(256 * 1024, 'n');
                f.write(piece);
                if (::write(ready[1], "w", 1) != 1)
                    _exit(2);
                for (;;)
                    f.write(piece), ::usleep(1000);
            }
            char c;
            ASSERT_EQ(::read(ready[0], &c, 1), 1) << how;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(ready[0]);
            ::close(ready[1]);
        }
        EXPECT_EQ(tavtest::readAll(path), "old") << how;
        // Writers of the same file at once each put a whole file of their own in place.
        std::vector<pid_t> writers;
        for (int w = 0; w < 4; ++w) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const QByteArray mine(20000 + w, char('a' + w));
                for (int i = 0; i < 40; ++i)
                    if (!textfile::writeFileAtomic(path, mine) || tavtest::readAll(path).size() < 20000)
                        _exit(1);
                _exit(0);
            }
            writers.push_back(child);
        }
        for (const pid_t w : writers) {
            int status = 0;
            ::waitpid(w, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << how;
        }
        const QByteArray last = tavtest::readAll(path);
        ASSERT_FALSE(last.isEmpty()) << how;
        EXPECT_EQ(last, QByteArray(last.size(), last.at(0))) << how;
        EXPECT_EQ(last.size(), 20000 + (last.at(0) - 'a')) << how;
        ASSERT_TRUE(textfile::writeFileAtomic(path, "new")) << how;
        EXPECT_EQ(tavtest::readAll(path), "new") << how;
        EXPECT_EQ(namesIn(dir.path()), QStringList{"TAV_EXPORT.CSV"}) << how;

        for (const int length : {248, 249, 252, 255}) {
            const QString name = QString(length - 4, QLatin1Char('n')) + ".CSV";
            const QString longPath = dir.filePath(name);
            EXPECT_TRUE(textfile::writeFileAtomic(longPath, "first")) << how << " " << length;
            EXPECT_TRUE(textfile::writeFileAtomic(longPath, "again")) << how << " " << length;
            EXPECT_TRUE(textfile::writeRebuiltFileAtomic(longPath, "rebuilt")) << how << " " << length;
            EXPECT_EQ(tavtest::readAll(longPath), "rebuilt") << how << " " << length;
            QFile::remove(longPath);
        }
        EXPECT_EQ(namesIn(dir.path()), QStringList{"TAV_EXPORT.CSV"}) << how;
    }
}

namespace {

// Every way of writing a whole file, on a file system with unnamed files and
// on one without.
struct Writer {
    const char *name;
    bool unnamed;
    std::function<bool(const QString &, const QByteArray &)> write;
};

std::vector<Writer> everyWriter()
{
    std::vector<Writer> writers;
    for (const bool unnamed : {true, false}) {
        writers.push_back({"writeFileAtomic", unnamed, [](const QString &p, const QByteArray &b) { return textfile::writeFileAtomic(p, b); }});
        writers.push_back({"writeRebuiltFileAtomic", unnamed,
                           [](const QString &p, const QByteArray &b) { return textfile::writeRebuiltFileAtomic(p, b); }});
        writers.push_back({"ReplacingFile", unnamed, [](const QString &p, const QByteArray &b) {
                               textfile::ReplacingFile f(p);
                               return f.open() && f.write(b) == b.size() && f.commit();
                           }});
    }
    return writers;
}

std::string described(const Writer &w) { return std::string(w.name) + (w.unnamed ? "" : ", no unnamed files"); }

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// Every way of writing a whole file, killed after its file was whole and
// before it was put in place, three times: the next write takes away what
// those left; the part of a rebuilt file that a live program writes and the
// shop's own files beside it that merely look alike stay.
TEST(AtomicFile, WhatAKilledWriteLeftIsTakenAwayByTheNextWrite)
{
    WaitingChild live([] { return 0; });
    ASSERT_GT(live.pid(), 0);
    const QStringList shops = {"MAILSEND.BRK", "MAILSEND.BRK.abc123", "MAILSEND.BRK.tavtmp.txt", "MAILSEND.BRK.1.part.old",
                               QStringLiteral("MAILSEND.BRK.%1.part").arg(live.pid())};
    for (const Writer &w : everyWriter()) {
        UnnamedFiles files(w.unnamed);
        const std::string how = described(w);
        QTemporaryDir dir;
        const QString path = dir.filePath("MAILSEND.BRK");
        for (const QString &name : shops)
            ASSERT_TRUE(tavtest::writeAll(dir.filePath(name), "the shop's")) << how;
        for (int kill = 0; kill < 3; ++kill) {
            const int ended = inChild([&] {
                g_killAtRename = true;
                w.write(path, QByteArray(100000, 'k'));
                return 0;
            });
            ASSERT_EQ(ended, -1) << how << ": the writer was not killed at its rename";
        }
        EXPECT_GT(namesIn(dir.path()).size(), shops.size()) << how << ": nothing was left to take away";
        EXPECT_TRUE(w.write(path, "next")) << how;
        EXPECT_EQ(tavtest::readAll(path), "next") << how;
        QStringList expected = shops;
        expected.sort();
        EXPECT_EQ(namesIn(dir.path()).join(' ').toStdString(), expected.join(' ').toStdString()) << how;
    }
}

// The temporary name of a write another account left (killed, or a release
// before this one), which this one may not even open, is taken over by the
// next write once it stood unchanged for the wait; while its writer still
// writes, the next write waits for it and then puts its own file in place. As the administrator the other account is
// a real one; as any other account a name it may not open stands for it.
TEST(AtomicFile, ATemporaryNameOfAnotherAccountIsTakenOverOnceItsWriterIsGone)
{
    QTemporaryDir dir;
    if (const QString closed = openToEveryAccount(dir); !closed.isEmpty())
        GTEST_SKIP() << "another account cannot reach the temporary folder here: " << closed.toStdString();
    const QString path = dir.filePath("TAVSYS.DAT");
    const QByteArray shared = QFile::encodeName(path + ".tavtmp");
    std::optional<std::pair<uid_t, gid_t>> owner;
    if (asAdministrator())
        owner.emplace(OtherOwner, OtherGroup);
    for (const bool unnamed : {true, false}) {
        const std::string how = unnamed ? "unnamed files" : "no unnamed files";
        ASSERT_TRUE(tavtest::writeAll(path, "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        if (owner) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner->first, owner->second), 0);
        }

        // Left by a write of another account that was killed.
        ASSERT_TRUE(tavtest::writeAll(QFile::decodeName(shared), "a killed write's"));
        ASSERT_EQ(::chmod(shared.constData(), owner ? 0600 : 0), 0);
        const auto writeAs = [&](const QByteArray &bytes) {
            return inChild([&] {
                textfile::setUnnamedFiles(unnamed);
                int error = 0;
                return textfile::writeFileAtomic(path, bytes, &error) ? 0 : error;
            }, owner);
        };
        {
            HeldNameWait wait(200);
            ::usleep(300 * 1000);
            EXPECT_EQ(writeAs("taken over"), 0) << how;
        }
        EXPECT_EQ(tavtest::readAll(path), "taken over") << how;
        EXPECT_EQ(namesIn(dir.path()).join(' ').toStdString(), "TAVSYS.DAT") << how;

        // Held by a writer that is still writing. The next write starts once
        // the name is held, from a process that holds nothing of that writer.
        WaitingChild next([&] { return writeAs("second"); });
        {
            WithoutUnnamedFiles without;
            textfile::AtomicFile writing(path);
            ASSERT_TRUE(writing.open()) << how;
            ASSERT_EQ(writing.write("first", 5), 5);
            ASSERT_EQ(::chmod(shared.constData(), 0), 0);
            next.start();
            ::usleep(500 * 1000); // the next write meets the name held, and one it may not open
            ASSERT_EQ(::chmod(shared.constData(), 0666), 0);
            EXPECT_TRUE(writing.commit()) << how << " " << writing.error();
        }
        EXPECT_EQ(next.result(), 0) << how;
        EXPECT_EQ(tavtest::readAll(path), "second") << how;
        EXPECT_EQ(namesIn(dir.path()).join(' ').toStdString(), "TAVSYS.DAT") << how;
    }
}

// The temporary name of another account's write whose lock this account
// cannot see (one held on another computer sharing the disk, or from another
// process namespace): a name that stood unchanged for the wait is a killed
// write's and is taken over; a fresh one is waited for, and the write is
// refused while it keeps changing. As the administrator the other account is
// a real one; as any other account a name it may not open stands for it.
TEST(AtomicFile, ANameOfAnotherAccountWithNoLockInSightIsTakenOnlyOnceItStoodUnchanged)
{
    QTemporaryDir dir;
    if (const QString closed = openToEveryAccount(dir); !closed.isEmpty())
        GTEST_SKIP() << "another account cannot reach the temporary folder here: " << closed.toStdString();
    const QString path = dir.filePath("TAVSYS.DAT");
    const QByteArray target = QFile::encodeName(path);
    const QByteArray shared = target + ".tavtmp";
    std::optional<std::pair<uid_t, gid_t>> owner;
    if (asAdministrator())
        owner.emplace(OtherOwner, OtherGroup);
    const mode_t closedMode = owner ? 0600 : 0;
    constexpr int Wait = 1500;
    HeldNameWait wait(Wait);
    // What the other account's writer does meanwhile, from a process of its
    // own: 0 when it did all of it.
    enum class Theirs { KilledLongAgo, KilledJustNow, PutInPlace, StillWriting };
    struct Case {
        const char *what;
        Theirs theirs;
        int result; // of this account's write
        bool waits; // the whole wait
        QByteArray content;
        std::string names;
    };
    const Case cases[] = {
        {"a name unchanged for the wait", Theirs::KilledLongAgo, 0, false, "ours", "TAVSYS.DAT"},
        {"a fresh name left as it is", Theirs::KilledJustNow, 0, true, "ours", "TAVSYS.DAT"},
        {"a fresh name its writer puts in place", Theirs::PutInPlace, 0, false, "ours", "TAVSYS.DAT"},
        {"a fresh name its writer keeps changing", Theirs::StillWriting, EBUSY, true, "old", "TAVSYS.DAT TAVSYS.DAT.tavtmp"},
    };
    for (const bool unnamed : {true, false}) {
        for (const Case &c : cases) {
            const std::string how = std::string(c.what) + (unnamed ? "" : ", no unnamed files");
            ASSERT_TRUE(tavtest::writeAll(path, "old"));
            ASSERT_EQ(::chmod(target.constData(), 0666), 0);
            if (owner) {
                ASSERT_EQ(::chown(target.constData(), owner->first, owner->second), 0);
            }
            ASSERT_TRUE(tavtest::writeAll(QFile::decodeName(shared), "theirs"));
            ASSERT_EQ(::chmod(shared.constData(), closedMode), 0);
            if (c.theirs == Theirs::KilledLongAgo)
                ::usleep((Wait + 200) * 1000);
            const bool killed = c.theirs == Theirs::KilledLongAgo || c.theirs == Theirs::KilledJustNow;
            const pid_t writer = killed ? 0 : ::fork();
            ASSERT_GE(writer, 0);
            if (writer == 0 && c.theirs == Theirs::PutInPlace) {
                ::usleep(300 * 1000);
                _exit(std::rename(shared.constData(), target.constData()) == 0 ? 0 : 1);
            }
            if (writer == 0 && c.theirs == Theirs::StillWriting) {
                for (;;) { // each write changes the file; its mode stands for them
                    if (::chmod(shared.constData(), closedMode) != 0)
                        _exit(1);
                    ::usleep(20 * 1000);
                }
            }
            QElapsedTimer took;
            took.start();
            const int result = inChild([&] {
                textfile::setUnnamedFiles(unnamed);
                int error = 0;
                return textfile::writeFileAtomic(path, "ours", &error) ? 0 : error;
            }, owner);
            const qint64 tookMs = took.elapsed();
            int status = 0;
            if (writer > 0) {
                if (c.theirs == Theirs::StillWriting)
                    ::kill(writer, SIGKILL);
                ::waitpid(writer, &status, 0);
            }
            EXPECT_EQ(result, c.result) << how;
            if (c.waits)
                EXPECT_GE(tookMs, Wait) << how;
            else if (c.theirs == Theirs::KilledLongAgo)
                EXPECT_LT(tookMs, Wait) << how << ": it waited for a name long left";
            EXPECT_EQ(tavtest::readAll(path), c.content) << how;
            EXPECT_EQ(namesIn(dir.path()).join(' ').toStdString(), c.names) << how;
            if (c.theirs == Theirs::PutInPlace)
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << how << ": their name was taken from them";
            ::unlink(shared.constData());
        }
    }
}

// A write whose temporary name came to hold another file between its taking
// the name and its rename (another writer took it for a killed write's) is
// refused: the old file stays, and so does the other writer's file.
TEST(AtomicFile, AWriteWhoseTemporaryNameCameToHoldAnotherFileIsRefused)
{
    struct Case {
        const char *what;
        bool unnamed;
        bool replacing;
    };
    for (const Case &c : {Case{"unnamed files", true, false}, Case{"no unnamed files", false, false},
                          Case{"ReplacingFile", true, true}}) {
        UnnamedFiles files(c.unnamed);
        QTemporaryDir dir;
        const QString path = dir.filePath("MAILSEND.BRK");
        ASSERT_TRUE(tavtest::writeAll(path, "old"));
        const QByteArray temporary = QFile::encodeName(
            c.replacing ? path + QStringLiteral(".%1.part").arg(::getpid()) : path + QStringLiteral(".tavtmp"));
        std::optional<textfile::AtomicFile> atomic;
        std::optional<textfile::ReplacingFile> replacing;
        bool ok = false;
        if (c.replacing) {
            replacing.emplace(path);
            ok = replacing->open() && replacing->write("new") == 3 && replacing->finish();
        } else {
            atomic.emplace(path);
            ok = atomic->open() && atomic->write("new", 3) == 3 && atomic->finish();
        }
        ASSERT_TRUE(ok) << c.what;
        if (c.unnamed && !c.replacing)
            g_swapAtNaming = true; // the name is given only as the file is put in place
        else
            ASSERT_TRUE(putAnotherFile(temporary, "another writer's")) << c.what;
        const bool placed = c.replacing ? replacing->place() : atomic->place();
        g_swapAtNaming = false;
        EXPECT_FALSE(placed) << c.what;
        EXPECT_EQ(c.replacing ? replacing->error() : atomic->error(), EBUSY) << c.what;
        EXPECT_EQ(tavtest::readAll(path), "old") << c.what;
        EXPECT_EQ(tavtest::readAll(QFile::decodeName(temporary)), "another writer's") << c.what;
        EXPECT_EQ(namesIn(dir.path()).size(), 2) << c.what;
    }
}

// The descriptors a write holds (its file, the lock of its temporary name)
// are not handed on to a program started meanwhile, which would hold the
// name's lock after the write.
TEST(AtomicFile, AWritesDescriptorsAreNotHandedToAProgramItStarts)
{
    const auto descriptors = [] {
        std::map<int, bool> fds; // each one, and whether it goes at a program's start
        for (const QString &n : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
            const int fd = n.toInt();
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0)
                fds[fd] = flags & FD_CLOEXEC;
        }
        return fds;
    };
    for (const bool unnamed : {true, false}) {
        UnnamedFiles files(unnamed);
        QTemporaryDir dir;
        const std::map<int, bool> before = descriptors();
        textfile::AtomicFile f(dir.filePath("MAILSEND.BRK"));
        ASSERT_TRUE(f.open());
        int added = 0;
        for (const auto &[fd, closed] : descriptors())
            if (!before.count(fd)) {
                ++added;
                EXPECT_TRUE(closed) << (unnamed ? "unnamed files" : "no unnamed files") << ": descriptor " << fd;
            }
        EXPECT_EQ(added, 2) << "the file and its lock";
        f.cancelWriting();
    }
}

// A file the administrator writes again keeps its owner, its group and its
// mode, so the account it belongs to still reads and writes it. Where they
// cannot be kept, the file is not written and the shop is told why.
TEST(AtomicFile, AFileTheAdministratorWritesKeepsItsOwnerAndGroup)
{
    if (!asAdministrator())
        GTEST_SKIP() << "only the administrator may give a file to another account";
    for (const Writer &w : everyWriter()) {
        UnnamedFiles files(w.unnamed);
        QTemporaryDir dir;
        const QString path = dir.filePath("TAVSYS.DAT");
        ASSERT_TRUE(tavtest::writeAll(path, "old"));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), OtherOwner, OtherGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        EXPECT_TRUE(w.write(path, "new")) << described(w);
        const struct stat st = statOf(path);
        EXPECT_EQ(st.st_uid, OtherOwner) << described(w);
        EXPECT_EQ(st.st_gid, OtherGroup) << described(w);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << described(w);

        g_ownersNotKept = true;
        const bool written = w.write(path, "newer");
        const int error = textfile::lastWriteError();
        g_ownersNotKept = false;
        EXPECT_FALSE(written) << described(w);
        EXPECT_EQ(tavtest::readAll(path), "new") << described(w);
        EXPECT_EQ(statOf(path).st_uid, OtherOwner) << described(w);
        EXPECT_TRUE(tavtest::readsAsJapanese(textfile::writeErrorReason(error))) << described(w) << " " << error;
        EXPECT_EQ(namesIn(dir.path()).join(' ').toStdString(), "TAVSYS.DAT") << described(w);
    }
}

// A file in a folder the shop's accounts share through a group keeps that
// group when another member writes it, so its owner still reads it and
// writes it next; where the group cannot be kept, the file is not written.
// As the administrator the members are accounts of their own; as any other
// account, one of its other groups stands for the shared one.
TEST(AtomicFile, AFileOfASharedFolderKeepsItsGroup)
{
    QTemporaryDir dir;
    std::optional<std::pair<uid_t, gid_t>> member, owner;
    std::vector<gid_t> groups;
    gid_t shared = 0;
    if (asAdministrator()) {
        if (const QString closed = openToEveryAccount(dir); !closed.isEmpty())
            GTEST_SKIP() << "another account cannot reach the temporary folder here: " << closed.toStdString();
        shared = OtherGroup;
        member.emplace(OtherWriter, OtherWritersGroup);
        owner.emplace(OtherOwner, OtherOwner);
        groups = {OtherGroup};
    } else {
        std::vector<gid_t> mine(size_t(qMax(::getgroups(0, nullptr), 0)));
        mine.resize(size_t(qMax(::getgroups(int(mine.size()), mine.data()), 0)));
        const auto other = std::find_if(mine.begin(), mine.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == mine.end())
            GTEST_SKIP() << "this account is a member of no group besides its own";
        shared = *other;
    }
    const QString folder = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), shared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    for (const Writer &w : everyWriter()) {
        const QString path = folder + "/TAVC010.LST";
        ASSERT_TRUE(tavtest::writeAll(path, "the owner's"));
        if (owner) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner->first, shared), 0);
        } else {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), shared), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        const auto writeAs = [&](const std::optional<std::pair<uid_t, gid_t>> &account, const QByteArray &bytes,
                                 bool ownersKept) {
            return inChild([&] {
                textfile::setUnnamedFiles(w.unnamed);
                g_ownersNotKept = !ownersKept;
                const bool ok = w.write(path, bytes) && tavtest::readAll(path) == bytes;
                return ok ? 0 : qMax(textfile::lastWriteError(), 1);
            }, account, groups);
        };
        EXPECT_EQ(writeAs(member, "a member's", true), 0) << described(w);
        struct stat st = statOf(path);
        EXPECT_EQ(st.st_gid, shared) << described(w);
        EXPECT_EQ(st.st_mode & 07777, 0660u) << described(w);
        if (owner) {
            EXPECT_EQ(writeAs(owner, "the owner's again", true), 0) << described(w);
            EXPECT_EQ(statOf(path).st_gid, shared) << described(w);
        }
        const QByteArray before = tavtest::readAll(path);
        EXPECT_NE(writeAs(member, "not kept", false), 0) << described(w);
        EXPECT_EQ(tavtest::readAll(path), before) << described(w);
        EXPECT_EQ(statOf(path).st_gid, shared) << described(w);
        EXPECT_EQ(namesIn(folder).join(' ').toStdString(), "TAVC010.LST") << described(w);
    }
}

// A folder that could not be synced after the rename: the new file is in
// place, and the shop is told so, not that the old one was kept.
TEST(AtomicFile, AFolderSyncFailingAfterTheRenameSaysTheNewFileIsInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TAVSYS.DAT");
    ASSERT_TRUE(tavtest::writeAll(path, "old"));
    textfile::AtomicFile f(path);
    bool placed = true;
    bool written = true;
    QString message;
    {
        g_folderSyncFails = true;
        placed = f.open() && f.write("new", 3) == 3 && f.commit();
        written = textfile::writeFileAtomic(path, "newer");
        message = textfile::failedWriteMessage(QStringLiteral("設定ファイルに書き込めません"));
        g_folderSyncFails = false;
    }
    EXPECT_FALSE(placed);
    EXPECT_TRUE(f.placedUnsynced());
    EXPECT_EQ(f.error(), EIO);
    EXPECT_TRUE(f.errorReason().contains(QStringLiteral("置き換えました"))) << f.errorReason().toStdString();
    EXPECT_FALSE(written);
    EXPECT_TRUE(textfile::lastWritePlaced());
    EXPECT_EQ(tavtest::readAll(path), "newer");
    EXPECT_EQ(message, f.errorReason());
    EXPECT_FALSE(message.contains(QStringLiteral("書き込めません")));
    EXPECT_TRUE(textfile::writeFileAtomic(path, "last"));
    EXPECT_FALSE(textfile::lastWritePlaced());
    EXPECT_EQ(namesIn(dir.path()), QStringList{"TAVSYS.DAT"});
}

// A program of the suite whose file grows past the size its account may
// write is told so and goes on (the system would end it without a word);
// the programs it starts get the system's way with that limit back.
TEST(TextFile, AFileGrownPastTheSizeTheAccountMayWriteIsToldWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TAVC010.LST");
    ASSERT_TRUE(tavtest::writeAll(path, "old"));
    const int result = inChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        keepNewFilesPrivate(); // as every program does when it starts
        rlimit l{};
        ::getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &l) != 0)
            return 2;
        if (textfile::writeFileAtomic(path, QByteArray(10000, 'n')) || textfile::lastWriteError() != EFBIG)
            return 3;
        if (textfile::failedWriteMessage(QStringLiteral("対象者リストに書き込めません")) !=
            QStringLiteral("対象者リストに書き込めません(") + textfile::writeErrorReason(EFBIG) + QStringLiteral(")"))
            return 4;
        // what a program started from here ignores
        FILE *started = ::popen("grep '^SigIgn:' /proc/self/status", "r");
        char line[128] = {};
        const bool read = started && std::fgets(line, sizeof line, started);
        if (started)
            ::pclose(started);
        if (!read || (QByteArray(line).mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGXFSZ - 1))))
            return 5;
        return 0;
    });
    EXPECT_EQ(result, 0) << "-1: ended by the limit; 2-5: the step that failed";
    EXPECT_EQ(tavtest::readAll(path), "old");
    const QString reason = textfile::writeErrorReason(EFBIG);
    EXPECT_NE(reason, QStringLiteral("ファイルを書き込めませんでした"));
    EXPECT_TRUE(tavtest::readsAsJapanese(reason)) << reason.toStdString();
}

// A file its owner made read-only is told as such, a folder that may not be
// written as the folder, by the whole-file writers and a log line alike; the
// files stay as they were. As the administrator, who may write anything, the
// writes are those of another account.
TEST(TextFile, AFileThatMayNotBeWrittenIsToldApartFromItsFolder)
{
    QTemporaryDir dir;
    std::optional<std::pair<uid_t, gid_t>> account;
    if (asAdministrator()) {
        if (const QString closed = openToEveryAccount(dir); !closed.isEmpty())
            GTEST_SKIP() << "another account cannot reach the temporary folder here: " << closed.toStdString();
        account.emplace(OtherOwner, OtherGroup);
    }
    const QString readOnly = dir.filePath("TAVSYS.DAT");
    const QString closedFolder = dir.filePath("closed");
    const QString inClosed = closedFolder + "/TAVSYS.DAT";
    ASSERT_TRUE(tavtest::writeAll(readOnly, "old"));
    ASSERT_TRUE(tavtest::writeAll(inClosed, "old"));
    for (const QString &p : {readOnly, closedFolder, inClosed}) {
        if (account) {
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), account->first, account->second), 0);
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(inClosed).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closedFolder).constData(), 0555), 0);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const int result = inChild([&] {
        QStringList lines;
        for (const QString &path : {readOnly, inClosed}) {
            QStringList reasons;
            for (const bool unnamed : {true, false}) {
                textfile::setUnnamedFiles(unnamed);
                textfile::writeFileAtomic(path, "new");
                reasons << textfile::writeErrorReason(textfile::lastWriteError());
            }
            textfile::appendLine(path, "new");
            reasons << textfile::writeErrorReason(textfile::lastWriteError());
            lines << QFileInfo(path).dir().dirName() + "/" + QFileInfo(path).fileName() + ": " + reasons.join(" / ");
        }
        const QByteArray bytes = lines.join('\n').toUtf8();
        return ::write(told[1], bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 1;
    }, account, {account ? account->second : ::getegid()});
    ::close(told[1]);
    QByteArray reasons;
    char buffer[4096];
    for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
        reasons.append(buffer, n);
    ::close(told[0]);
    ::chmod(QFile::encodeName(closedFolder).constData(), 0755);
    EXPECT_EQ(result, 0);
    const QString file = QStringLiteral("ファイルに書き込む権限がありません");
    const QString folder = QStringLiteral("フォルダに書き込む権限がありません");
    EXPECT_EQ(QString::fromUtf8(reasons).toStdString(),
              (QFileInfo(dir.path()).fileName() + "/TAVSYS.DAT: " + QStringList{file, file, file}.join(" / ") +
               "\nclosed/TAVSYS.DAT: " + QStringList{folder, folder, folder}.join(" / "))
                  .toStdString());
    EXPECT_EQ(tavtest::readAll(readOnly), "old");
    EXPECT_EQ(tavtest::readAll(inClosed), "old");
    EXPECT_EQ(namesIn(dir.path()).join(' ').toStdString(), ".TAVSYS.DAT.lock TAVSYS.DAT"); // the log's lock
    EXPECT_EQ(namesIn(closedFolder).join(' ').toStdString(), "TAVSYS.DAT");
}

// A log line the disk cannot take whole: false, and the log as it was, so the
// next line does not run on from a part of this one.
TEST(TextFile, ALineAppendedToAFullDiskLeavesNoPart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("collector.log");
    const QByteArray old = QByteArray(4000, 'l') + "\r\n";
    ASSERT_TRUE(tavtest::writeAll(path, old));
    bool appended = true;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        appended = textfile::appendLine(path, QString(500, QLatin1Char('n')));
    }
    EXPECT_FALSE(appended);
    EXPECT_EQ(textfile::lastWriteError(), EFBIG);
    EXPECT_EQ(tavtest::readAll(path), old);
    EXPECT_FALSE(textfile::appendLine(dir.filePath("missing/collector.log"), "x"));
    EXPECT_EQ(textfile::lastWriteError(), ENOENT);
    EXPECT_TRUE(textfile::appendLine(path, "next"));
    EXPECT_EQ(tavtest::readAll(path), old + "next\r\n");
}
