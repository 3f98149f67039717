#include "common/installer.h"
#include "common/secrets.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "installation_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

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
    // Writing every template book with the office takes a few seconds.
    ASSERT_TRUE(p.waitForFinished(60000));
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
