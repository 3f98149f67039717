#pragma once
// Small file systems of their own for the tests of full disks: a tmpfs of a
// chosen size and number of files, mounted where the test may mount (as root,
// or inside a mount namespace of the test's own).
#include "common/testsupport/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tinydisk {

// A small file system of its own; mounted false where mounting is refused.
class TinyDisk {
public:
    // files: how many files and folders it takes (0: as many as tmpfs gives).
    explicit TinyDisk(const QString &size, int files = 0)
    {
        path = dir.filePath(QStringLiteral("tiny"));
        QDir().mkpath(path);
        QProcess p;
        QString options = QStringLiteral("size=") + size;
        if (files > 0)
            options += QStringLiteral(",nr_inodes=%1").arg(files);
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                           QStringLiteral("tmpfs"), path});
        mounted = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    ~TinyDisk()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {path});
    }
    bool makeReadOnly()
    {
        // Named as tmpfs: inside a user namespace a remount by the folder alone is refused.
        return mounted && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                                      QStringLiteral("remount,ro"), QStringLiteral("tmpfs"), path}) == 0;
    }
    // Fills it up to `left` bytes of free room.
    void fillUpTo(qint64 left)
    {
        QFile f(path + QStringLiteral("/filler"));
        f.open(QIODevice::WriteOnly);
        const QByteArray block(1024, 'x');
        QStorageInfo disk(path);
        while (disk.bytesAvailable() > left && f.write(block) == block.size()) {
            f.flush();
            disk.refresh();
        }
    }
    // Takes away what fillUpTo put there.
    void unfill() { QFile::remove(path + QStringLiteral("/filler")); }
    // Makes empty files until the disk takes no more.
    void useUpFiles() { useUpFilesBut(0); }
    // Makes empty files until only `left` more would fit.
    void useUpFilesBut(int left)
    {
        for (int i = 0; filesLeft() > left; ++i) {
            QFile f(path + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0')));
            if (!f.open(QIODevice::WriteOnly))
                return;
        }
    }
    qint64 filesLeft() const
    {
        struct statvfs fs;
        return ::statvfs(QFile::encodeName(path).constData(), &fs) == 0 ? qint64(fs.f_favail) : -1;
    }
    QTemporaryDir dir;
    QString path;
    bool mounted = false;
};

// A write the full disk refused, as its caller must tell it: not done, and a
// Japanese message saying the disk is full. what names the case.
inline void expectToldDiskFull(bool done, const QString &message, const std::string &what)
{
    EXPECT_FALSE(done) << what;
    EXPECT_TRUE(message.contains(QStringLiteral("ディスクに空きがありません"))) << what << ": " << message.toStdString();
    EXPECT_TRUE(tavtest::readsAsJapanese(message)) << what << ": " << message.toStdString();
}

// Temporary folders of its own for a test started again (in namespaces of
// its own, or as another account), so that it leaves nothing in the
// computer's temporary folder: a folder that stands for /tmp, with a runtime
// folder and a home folder in it. Where the started test has a mount
// namespace of its own the folder is put over /tmp there, so that even what
// is made in /tmp by name (the office's pipes) lands in it. All of it goes
// when this goes out of scope.
class OwnTemporaryFolders {
public:
    OwnTemporaryFolders()
    {
        tmp = m_dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp + QStringLiteral("/runtime"));
        QDir().mkpath(tmp + QStringLiteral("/home"));
        QFile::setPermissions(tmp + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // For another account: the folders become its own, the one above them one
    // it may pass through.
    void giveTo(uid_t uid, gid_t gid) const
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0711);
        for (const QString &f : {tmp, tmp + QStringLiteral("/runtime"), tmp + QStringLiteral("/home")})
            if (::chown(QFile::encodeName(f).constData(), uid, gid) != 0)
                ADD_FAILURE() << "cannot give " << f.toStdString() << " to " << uid;
    }
    // TMPDIR, XDG_RUNTIME_DIR and, when home, HOME pointing at them.
    void putInto(QProcessEnvironment &env, bool home = false) const
    {
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp + QStringLiteral("/runtime"));
        if (home)
            env.insert(QStringLiteral("HOME"), tmp + QStringLiteral("/home"));
    }
    // The command as unshare runs it: the folder put over /tmp first, and
    // the environment then naming /tmp (where that is refused, it runs with
    // the folders as they are). A checkout or build in /tmp stays where it
    // is: what of /tmp the program, its sources and its working folder lie
    // in is bound into the folder first.
    QStringList overTmp(const QStringList &command, bool home = false) const
    {
        QStringList kept;
        QStringList reached = {QCoreApplication::applicationDirPath(), QDir::currentPath()};
        if (!command.isEmpty())
            reached << QFileInfo(command.first()).absolutePath();
#ifdef TAV_SOURCE_DIR
        reached << QStringLiteral(TAV_SOURCE_DIR);
#endif
        for (const QString &path : reached) {
            const QString real = QFileInfo(path).canonicalFilePath();
            if (!real.startsWith(QLatin1String("/tmp/")))
                continue;
            const QString top = real.section(QLatin1Char('/'), 2, 2);
            if (!kept.contains(top))
                kept << top;
        }
        QString script;
        for (const QString &top : kept) {
            const QString quoted = QLatin1Char('\'') + QString(top).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
            script += QStringLiteral("mkdir -p \"$0\"/%1 && mount --bind /tmp/%1 \"$0\"/%1 && ").arg(quoted);
        }
        script += QStringLiteral("mount --rbind \"$0\" /tmp && export TMPDIR=/tmp XDG_RUNTIME_DIR=/tmp/runtime%1; exec \"$@\"")
                      .arg(home ? QStringLiteral(" HOME=/tmp/home") : QString());
        return QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, tmp} + command;
    }
    QString tmp;

private:
    QTemporaryDir m_dir;
};

// The tests of full disks run in a mount namespace of their own, so that they
// run for an ordinary user as for root and leave the computer's mounts alone:
// a test starts this program afresh on its role test (named DISABLED_..., so
// the suite never runs it alone) under unshare, which mounts its disks there.
inline constexpr const char *RoleVariable = "TAV_TINY_DISK_ROLE";

inline bool inOwnMountNamespace() { return qEnvironmentVariableIsSet(RoleVariable); }

// Runs the role test ("Suite.DISABLED_Name") in a mount namespace of its own
// and passes on what it found; skips where no namespace can be made here.
// ownProcesses: in a process namespace of its own too, where it sees no
// process of the computer but its own (no office of another account that it
// may not look at).
inline void runInOwnMountNamespace(const QString &roleTest, bool ownProcesses = false)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare is not installed: no mount namespace can be made here";
    // Root makes a mount namespace alone; another user is root of a user namespace of its own.
    QStringList how = ::geteuid() == 0 ? QStringList{QStringLiteral("-m")} : QStringList{QStringLiteral("-r"), QStringLiteral("-m")};
    if (ownProcesses)
        how << QStringLiteral("-p") << QStringLiteral("-f") << QStringLiteral("--mount-proc");
    {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(unshare, QStringList(how) << QStringLiteral("true"));
        if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "no mount namespace can be made here: " << probe.readAll().toStdString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(RoleVariable), QStringLiteral("1"));
    // Its temporary and runtime folders of its own, as root too: as root of
    // a user namespace it would take those of the computer's root for its
    // own, and what it leaves there (an office killed with the namespace)
    // would stay in the computer's.
    const OwnTemporaryFolders own;
    own.putInto(env);
    p.setProcessEnvironment(env);
    p.start(unshare, QStringList(how) + own.overTmp({QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                                                     QStringLiteral("--gtest_filter=") + roleTest}));
    ASSERT_TRUE(p.waitForStarted(60000));
    const bool ended = p.waitForFinished(900000);
    const QByteArray out = p.readAll();
    ASSERT_TRUE(ended) << "the test in its own mount namespace did not end: " << out.toStdString();
    if (out.contains("[  SKIPPED ] 1 test"))
        GTEST_SKIP() << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// For a test that mounts small disks of its own or must see no process but
// its own: true when it ran again in namespaces of its own and that run's
// outcome is this one's (the caller returns); false where it runs here: in
// those namespaces already, or as root when it only mounts.
inline bool ranInOwnNamespaces(bool ownProcesses = false)
{
    if (inOwnMountNamespace() || (::geteuid() == 0 && !ownProcesses))
        return false;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    runInOwnMountNamespace(QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name()),
                           ownProcesses);
    return true;
}

} // namespace tinydisk
