#pragma once
// Small file systems of their own for the tests of full disks: a tmpfs of a
// chosen size and number of files, mounted where the test may mount (as root,
// or inside a mount namespace of the test's own).
#include "common/testsupport/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    // Its temporary and runtime folders of its own: as root of a user
    // namespace it would take those of the computer's root for its own.
    QTemporaryDir own;
    QDir().mkpath(own.filePath(QStringLiteral("tmp")));
    QDir().mkpath(own.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(own.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {
        env.insert(QStringLiteral("TMPDIR"), own.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), own.filePath(QStringLiteral("runtime")));
    }
    p.setProcessEnvironment(env);
    p.start(unshare, QStringList(how) << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_also_run_disabled_tests")
                                      << QStringLiteral("--gtest_filter=") + roleTest);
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
