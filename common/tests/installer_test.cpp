#include "common/installer.h"
#include "common/database.h"
#include "common/files.h"
#include "common/login.h"
#include "common/secrets.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"
#include "common/textfile.h"
#include "installation_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

using tavtest::readAll;
using tavtest::sjis;

TEST(Installer, LaysOutACompleteInstallation)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    const installer::Layout &l = inst.layout;

    // The location file beside the programs names the settings folder on line 3.
    const QStringList loc = textfile::readLines(l.programFolder + "場所TAV.INI").value();
    ASSERT_EQ(loc.size(), 3);
    EXPECT_EQ(loc.at(2), l.settingsFolder);

    const QByteArray sys = readAll(inst.settingsFile());
    ASSERT_EQ(sys.size(), 4096);
    EXPECT_EQ(sys.mid(0, 4), QByteArray("\0\0\0\0", 4)); // debug switch, menu check
    EXPECT_EQ(sys.mid(4, 3), "LPT");
    EXPECT_EQ(sys.mid(341, 128), sjis(l.workFolder.toUtf8()).leftJustified(128, ' '));
    EXPECT_EQ(sys.mid(469, 128), sjis(l.dataFolder.toUtf8()).leftJustified(128, ' '));
    EXPECT_EQ(sys.mid(932, 2), "BO");
    EXPECT_EQ(sys.mid(72, 8), QByteArray(8, ' '));

    const QByteArray term = readAll(l.dataFolder + "INI/KIKISYU.SYS");
    ASSERT_EQ(term.size(), 4096);
    EXPECT_EQ(term.left(2), "10");

    const QString key = l.settingsFolder + secrets::KeyFileName;
    EXPECT_EQ(QFileInfo(key).size(), 32);
    EXPECT_EQ(QFile::permissions(key) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions()); // the owner's only

    // Every folder the programs derive from the settings is there.
    inst.load();
    const tav::DerivedPaths &d = tav::ctx().paths;
    for (const QString &f : {d.dataSubfolder, d.dmConditionFolder, d.dmTargetFolder, d.mailConditionFolder,
                             d.mailTargetFolder, d.mailBodyFolder, d.templateFolder, d.sendLogFolder,
                             d.collectorLogFolder, d.postalCodeFolder, tav::ctx().settings.workFolder})
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
    EXPECT_EQ(tav::ctx().settings.workFolder, l.workFolder);
    EXPECT_EQ(d.terminalSettingsFile, l.dataFolder + "INI/KIKISYU.SYS");
}

TEST(Installer, RefusesToOverwriteAnInstallation)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    const QByteArray before = readAll(inst.settingsFile());
    const QByteArray keyBefore = readAll(inst.layout.settingsFolder + secrets::KeyFileName);

    // Same program folder: its location file is there.
    installer::Result again = installer::createInstallation(inst.dir.path() + "/OTHER", inst.layout.programFolder);
    EXPECT_FALSE(again.ok);
    EXPECT_FALSE(QFileInfo::exists(inst.dir.path() + "/OTHER"));

    // Same installation folder for another program folder.
    QDir().mkpath(inst.dir.path() + "/bin2");
    installer::Result same = installer::createInstallation(inst.layout.root, inst.dir.path() + "/bin2");
    EXPECT_FALSE(same.ok);
    EXPECT_FALSE(same.message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(inst.dir.path() + "/bin2/場所TAV.INI"));

    // A whole installation whose run ended before it took away its mark of an
    // unfinished one.
    ASSERT_TRUE(textfile::writeLines(inst.layout.settingsFolder + installer::UnfinishedFileName,
                                     {inst.layout.programFolder, "1"}));
    installer::Result marked = installer::createInstallation(inst.layout.root, inst.dir.path() + "/bin2");
    EXPECT_FALSE(marked.ok);
    EXPECT_EQ(marked.message, "既にインストールされています: " + inst.layout.locationFile);
    EXPECT_FALSE(QFileInfo::exists(inst.dir.path() + "/bin2/場所TAV.INI"));

    EXPECT_EQ(readAll(inst.settingsFile()), before);
    EXPECT_EQ(readAll(inst.layout.settingsFolder + secrets::KeyFileName), keyBefore);
}

TEST(Installer, TavsetupProgramInstallsAndRefusesASecondTime)
{
    QTemporaryDir dir;
    const QString prog = dir.path() + "/bin";
    QDir().mkpath(prog);
    const QString setup = builtProgramsFolder() + "/TAVSETUP";
    ASSERT_TRUE(QFileInfo(setup).isExecutable()) << setup.toStdString();
    QProcess p;
    p.start(setup, {dir.path() + "/店舗", prog});
    // Writing every template book with the office takes a few seconds, and
    // a minute and more on a loaded computer.
    ASSERT_TRUE(p.waitForFinished(240000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(dir.path() + "/店舗/INI/F0SysCmTAV.QXS").isFile());
    EXPECT_TRUE(QFileInfo(dir.path() + "/店舗/DATA/TAV_MST.MDB").size() > 0);
    EXPECT_TRUE(QFileInfo(dir.path() + "/店舗/INI/FPRINTSYO.SYS").size() > 0);
    EXPECT_EQ(textfile::readLines(prog + "/場所TAV.INI").value().value(2), dir.path() + "/店舗/INI/");

    p.start(setup, {dir.path() + "/店舗", prog});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains("既にインストールされています"));
}

// A disk that runs out of room, or of files, part-way through an installation:
// every refusal names the full disk, whichever step it meets, and with enough
// of either the installation is made.
TEST(Installer, ADiskThatRunsOutPartWaySaysSoAtEveryStep)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    const auto master = [](const QString &path, QString *error) {
        try {
            auto db = Database::open(path, true);
            db->exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
            return true;
        } catch (const DbError &e) {
            *error = e.message();
            QFile::remove(path);
            return false;
        }
    };
    for (const bool byFiles : {true, false}) {
        QStringList steps;
        bool made = false;
        for (int n = 1; n <= 80 && !made; ++n) {
            tinydisk::TinyDisk disk(byFiles ? QStringLiteral("4m") : QStringLiteral("%1k").arg(4 * n), byFiles ? n : 0);
            if (!disk.mounted)
                GTEST_SKIP() << "no tmpfs can be mounted here";
            QTemporaryDir programs;
            const installer::Result r = installer::createInstallation(disk.path + "/TAV", programs.path(), master);
            made = r.ok;
            if (made)
                break;
            const std::string what = (byFiles ? "files " : "kilobytes ") + std::to_string(byFiles ? n : 4 * n);
            tinydisk::expectToldDiskFull(false, r.message, what);
            steps << r.message.section(QLatin1Char(':'), 0, 0);
        }
        EXPECT_TRUE(made) << (byFiles ? "by files" : "by room");
        steps.removeDuplicates();
        EXPECT_GE(steps.size(), 3) << steps.join(' ').toStdString();
    }
}

// TAVSETUP on a disk that runs out of files: whichever step meets the full
// disk, its own writes (the print formats, the master login code) too, the
// console says so; with enough files it installs.
TEST(Installer, TavsetupOnADiskThatRunsOutOfFilesSaysSo)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    const QString setup = builtProgramsFolder() + "/TAVSETUP";
    ASSERT_TRUE(QFileInfo(setup).isExecutable()) << setup.toStdString();
    QStringList steps;
    bool made = false;
    for (int files = 1; files <= 80 && !made; ++files) {
        tinydisk::TinyDisk disk(QStringLiteral("4m"), files);
        if (!disk.mounted)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        QTemporaryDir programs;
        QProcess p;
        p.start(setup, {disk.path + "/TAV", programs.path()});
        ASSERT_TRUE(p.waitForFinished(240000));
        made = p.exitCode() == 0;
        if (made)
            break;
        const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        tinydisk::expectToldDiskFull(false, said, "files " + std::to_string(files));
        steps << said.section(QLatin1Char(':'), 0, 0);
    }
    EXPECT_TRUE(made);
    EXPECT_TRUE(steps.contains(QStringLiteral("マスタログインコードを保存できません")) ||
                steps.contains(QStringLiteral("印刷書式ファイルを作成できません")))
        << steps.join(' ').toStdString();
}

namespace {
// Every path below root that another account of the machine could read, write or enter.
QStringList openToOthers(const QString &root)
{
    QStringList open;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    auto check = [&open](const QString &path) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IRWXO))
            open << path + QStringLiteral(" %1").arg(st.st_mode & 0777, 0, 8);
    };
    check(root);
    while (it.hasNext())
        check(it.next());
    return open;
}
} // namespace

// Customer data and logins are for the owner and the installation's group:
// also under a umask that leaves files readable by everybody.
TEST(Installer, NoOtherAccountReadsOrWritesTheInstallation)
{
    const mode_t old = ::umask(022);
    QTemporaryDir dir;
    const QString prog = dir.path() + "/bin/";
    QDir().mkpath(prog);
    const installer::Result r = installer::createInstallation(dir.path() + "/TAV", prog, [](const QString &path, QString *) {
        QFile f(path); // stands for the master database the data layer makes
        return f.open(QIODevice::WriteOnly) && f.write("SQLite format 3") > 0;
    });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    tav::resetContext();
    tav::setProgramFolder(prog);
    tav::ctx().programFolder = prog;
    tav::ctx().ownCode = "MN";
    tav::ctx().programCode = "TAVM010";
    tav::SP_LoadSystemSettings();
    LoginUserEntry boss{"2", "BOSS", "pass2", QString(), false, QString()};
    EXPECT_EQ(SP_WriteUserFile({boss}), "OK");
    EXPECT_TRUE(QFileInfo::exists(login::userFilePath()));
    EXPECT_EQ(openToOthers(r.layout.root), QStringList());
    // Owner and group keep what they need.
    EXPECT_TRUE(QFile::permissions(login::userFilePath()) & QFile::ReadGroup);
    tav::setProgramFolder(QString());
    tav::resetContext();

    // Whatever the umask allowed before, a program's own files are private.
    EXPECT_EQ(privateMode(0777), 0750);
    EXPECT_EQ(privateMode(0666), 0640);
    keepNewFilesPrivate();
    EXPECT_EQ(::umask(old) & 0777, mode_t(027));
}
