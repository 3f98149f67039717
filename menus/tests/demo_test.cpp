// The demo installation scripts/run makes: a sample shop filled through the
// suite's own card import, classification and campaign routines.
#include "menus/tests/menufixture.h"

#include "common/database.h"
#include "common/testsupport/testsupport.h"
#include "common/volumes.h"

#include <QDate>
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
    // Visit counts run on with every visit, so the frequency ranks are spread.
    Statement visits = db->prepare(QStringLiteral("SELECT COUNT(DISTINCT M1SakRik), MIN(M1SakRik), MAX(M1SakRik) "
                                                  "FROM \"M1_お客様マスタ\""));
    ASSERT_TRUE(visits.next());
    EXPECT_GT(visits.int32(0), 10);
    EXPECT_GE(visits.int32(1), 1);
    EXPECT_GT(visits.int32(2), 12);
    // One shop that sends through this computer's mail server, and one label sheet.
    Statement shop = db->prepare(QStringLiteral("SELECT M3ShpCod, M3EmaSMP, M3PORT2008, M3SMTP2008, M3EmaAdr "
                                                "FROM \"M3_店番マスタ\""));
    ASSERT_TRUE(shop.next());
    EXPECT_EQ(shop.text(0), "0001");
    EXPECT_EQ(shop.text(1).trimmed(), "127.0.0.1");
    EXPECT_EQ(shop.text(2).trimmed(), "2525");
    EXPECT_EQ(shop.text(3).trimmed(), "0");
    EXPECT_FALSE(shop.text(4).trimmed().isEmpty());
    EXPECT_FALSE(shop.next());
    EXPECT_TRUE(tavtest::readAll(dir.path() + "/TAV/DATA/S2TACKS.DAT").startsWith("A4,"));
    // The terminal option is one the options screen shows (the demo's numbers are "00" and five digits).
    EXPECT_EQ(tavtest::readAll(dir.path() + "/TAV/INI/KIKISYU.SYS").left(2), QByteArray("22"));
    // No visit after the day the demo was made, in the database or in this month's file.
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    Statement late = db->prepare(QStringLiteral("SELECT COUNT(*) FROM \"M2_ポイント履歴\" WHERE M2BuyYmd > ?"));
    late.bind(1, today);
    ASSERT_TRUE(late.next());
    EXPECT_EQ(late.int32(0), 0);
    for (const QByteArray &line : tavtest::readAll(drive + "R0013.csv").split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 11)
            EXPECT_LE(("20" + f[10]).toStdString(), today.toStdString()) << line.toStdString();
    }

    // The classification sample sets, and this month's file on the folder the drive lists show.
    EXPECT_TRUE(tavtest::readAll(dir.path() + "/TAV/DATA/S3BUNRU.DAT").size() > 0);
    EXPECT_TRUE(QFile::exists(drive + "R0013.csv"));
    EXPECT_TRUE(QFile::exists(drive + "R0013.bin"));
    qputenv("TAV_DRIVE", drive.toUtf8());
    EXPECT_EQ(SP_ListUserVolumes().value(0).root, drive);
    qunsetenv("TAV_DRIVE");
}
