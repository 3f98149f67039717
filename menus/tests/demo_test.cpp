// The demo installation scripts/run makes: a sample shop filled through the
// suite's own card import, classification and campaign routines.
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/testsupport/testsupport.h"
#include "common/volumes.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

TEST(DemoInstallation, HoldsASampleShopAndATerminalFileWaitingOnTheUsersFolder)
{
    const QString setup = tavtest::binDir() + "/TAVSETUP", demo = tavtest::binDir() + "/TAVDEMO";
    if (!QFile::exists(setup) || !QFile::exists(demo))
        GTEST_SKIP() << "TAVSETUP or TAVDEMO not built";
    QTemporaryDir dir;
    const QString drive = dir.path() + "/home/";
    QDir().mkpath(drive);
    QDir().mkpath(dir.path() + "/bin");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAV_DRIVE", drive);
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    p.setProcessEnvironment(env);
    p.start(setup, {"--demo", dir.path() + "/TAV", dir.path() + "/bin"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    p.start(demo, {dir.path() + "/bin"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    auto db = Database::open(dir.path() + "/TAV/DATA/TAV_MST.MDB", false);
    auto count = [&](const QString &table) {
        Statement q = db->prepare("SELECT COUNT(*) FROM " + quoteId(table));
        return q.next() ? q.int32(0) : -1;
    };
    EXPECT_EQ(count(QStringLiteral("M1_お客様マスタ")), 300);
    EXPECT_GT(count(QStringLiteral("M2_ポイント履歴")), 3000);
    EXPECT_EQ(count(QStringLiteral("M4_ＤＭマスタ")), 1);
    EXPECT_EQ(count(QStringLiteral("M6_メールマスタ")), 1);
    // Names, refusals and addresses came with the customers, points with the card import.
    Statement c = db->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M1_お客様マスタ\" WHERE M1KhNamZ <> '' AND "
                                             "M1SakPoG > 0 AND M1KhBart <> ''"));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.int32(0), 300);
    Statement r = db->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M1_お客様マスタ\" WHERE M1DmmOsr = '2'"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.int32(0), 60);
    // The classification sample sets, and this month's file on the folder the drive lists show.
    EXPECT_TRUE(tavtest::readAll(dir.path() + "/TAV/DATA/S3BUNRU.DAT").size() > 0);
    EXPECT_TRUE(QFile::exists(drive + "R0013.csv"));
    EXPECT_TRUE(QFile::exists(drive + "R0013.bin"));
    qputenv("TAV_DRIVE", drive.toUtf8());
    EXPECT_EQ(SP_ListUserVolumes().value(0).root, drive);
    qunsetenv("TAV_DRIVE");
}
