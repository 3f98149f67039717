#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "data/records.h"
#include "data/schemaupgrade.h"
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

// A master database as the version before the SMTP settings, the address kinds
// and the classifications wrote it: those columns missing, the address 40 wide,
// no L1_メールエラー.
void createOldMaster(const QString &path)
{
    const QStringList newer = {QStringLiteral("M3SMTP2008"), QStringLiteral("M3PORT2008"), QStringLiteral("M1EmaSbt"),
                               QStringLiteral("M1BunJh1"),   QStringLiteral("M1BunJC1"),   QStringLiteral("M1BunJh2"),
                               QStringLiteral("M1BunJC2"),   QStringLiteral("M1BunJh3"),   QStringLiteral("M1BunJC3"),
                               QStringLiteral("M1BunJh4"),   QStringLiteral("M1BunJC4")};
    auto db = Database::open(path, true);
    for (const tables::Table *t : tables::masterTables()) {
        tables::Table old = *t;
        std::erase_if(old.columns, [&](const tables::Column &c) { return newer.contains(c.name); });
        for (auto &c : old.columns)
            if (c.name == QLatin1String("M1EmaAdr"))
                c.width = 40;
        tables::createTable(*db, old);
    }
    db->exec(QStringLiteral(
        "INSERT INTO \"M1_お客様マスタ\" (M1KaiBan, M1KhNamZ, M1EmaAdr) VALUES "
        "('0000001', '一', 'taro@example.jp'), ('0000002', '二', ' hana@docomo.ne.jp  '), "
        "('0000003', '三', NULL), ('0000004', '四', 'not an address');"
        "INSERT INTO \"M3_店番マスタ\" (M3ShpCod, M3ShpNam) VALUES ('0001', '本店'), ('0002', '支店');"));
}

QString classify(const QString &a)
{
    if (!a.contains(QLatin1Char('@')))
        return QString();
    return a.contains(QStringLiteral("docomo")) ? QStringLiteral("2") : QStringLiteral("1");
}

struct Seen {
    QStringList messages, warnings, progress;
    QStringList backups; // folder|files|prefix|memo
};

UpgradeHooks hooksFor(Seen &seen, const QString &backupFolder, bool backupWorks = true)
{
    UpgradeHooks h;
    h.backupFolder = backupFolder;
    h.backup = [&seen, backupWorks](const QString &folder, const QString &files, const QString &prefix,
                                    const QString &memo) {
        seen.backups << folder + QLatin1Char('|') + files + QLatin1Char('|') + prefix + QLatin1Char('|') + memo;
        return backupWorks;
    };
    h.classifyMailAddress = classify;
    h.message = [&seen](const QString &t) { seen.messages << t; };
    h.warning = [&seen](const QString &t) { seen.warnings << t; };
    h.progress = [&seen](const QString &t) { seen.progress << t; };
    return h;
}

struct OldInstallation : DataInstallation {
    OldInstallation() : DataInstallation(false, false)
    {
        createOldMaster(master);
        SP_RebuildWorkDatabase();
    }
    QString backupFolder() const { return dir.path() + QStringLiteral("/C/TAV_BACKUP/"); }
};

QList<QStringList> rows(const QString &sql)
{
    Statement s = SP_Db().prepare(sql);
    QList<QStringList> out;
    while (s.next()) {
        QStringList r;
        for (int i = 0; i < s.columnCount(); ++i)
            r << (s.isNull(i) ? QStringLiteral("NULL") : s.text(i));
        out << r;
    }
    return out;
}

} // namespace

TEST(SchemaUpgrade, BringsAnOlderMasterToTheCurrentSchema)
{
    OldInstallation inst;
    Seen seen;
    UpgradeResult r = SP_RunSchemaUpgrades(hooksFor(seen, inst.backupFolder()));
    ASSERT_EQ(r.status, QStringLiteral("OK")) << r.message.toStdString();
    EXPECT_EQ(seen.messages, QStringList{upgradetext::FirstStart});
    EXPECT_TRUE(seen.warnings.isEmpty()) << seen.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.backups, QStringList{inst.backupFolder() + QLatin1Char('|') + inst.data + QStringLiteral("*.*|BATAV|") +
                                        upgradetext::BackupMemo});
    EXPECT_TRUE(QDir(inst.backupFolder()).exists());
    EXPECT_EQ(seen.progress, (QStringList{upgradetext::MakingBackup, upgradetext::Migrating, QString()}));
    EXPECT_FALSE(SP_DatabasesOpen());

    SP_OpenDatabases();
    Database &db = SP_Db();
    // Every table now has every column of the current definitions.
    for (const tables::Table *t : tables::masterTables()) {
        QStringList want;
        for (const auto &c : t->columns)
            want << c.name;
        QStringList have = db.columnNames(t->name, QLatin1String(MasterSchema));
        std::sort(want.begin(), want.end());
        std::sort(have.begin(), have.end());
        EXPECT_EQ(have, want) << t->name.toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT M3SMTP2008, M3PORT2008 FROM \"M3_店番マスタ\"")),
              (QList<QStringList>{{QString(), QString()}, {QString(), QString()}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT M1EmaSbt, M1BunJh1, M1BunJh4, M1BunJC1, M1BunJC4 FROM \"M1_お客様マスタ\" ORDER BY M1KaiBan")),
              (QList<QStringList>{{"1", "", "", "NULL", "NULL"},
                                  {"2", "", "", "NULL", "NULL"},
                                  {"", "", "", "NULL", "NULL"},
                                  {"", "", "", "NULL", "NULL"}}));
    // Existing customers read through their record: the new codes as empty texts.
    ReadCustomerResult c = SP_ReadCustomer(db, QStringLiteral("0000002"));
    EXPECT_EQ(c.record.M1BunJC1, QString());
    EXPECT_EQ(c.record.M1EmaAdr, QStringLiteral(" hana@docomo.ne.jp  "));
    EXPECT_TRUE(db.tableExists(QStringLiteral("L1_メールエラー"), QLatin1String(MasterSchema)));
    EXPECT_EQ(db.columns(QStringLiteral("L1_メールエラー"), QLatin1String(MasterSchema)).first().primaryKeyPosition, 1);
    SP_CloseDatabases();

    // A second start finds every marker: nothing shown, nothing backed up.
    Seen again;
    EXPECT_EQ(SP_RunSchemaUpgrades(hooksFor(again, inst.backupFolder())).status, QStringLiteral("OK"));
    EXPECT_TRUE(again.messages.isEmpty());
    EXPECT_TRUE(again.progress.isEmpty());
    EXPECT_TRUE(again.backups.isEmpty());
}

TEST(SchemaUpgrade, CurrentMasterPassesUnchanged)
{
    DataInstallation inst(true, false);
    SP_RebuildWorkDatabase();
    Seen seen;
    UpgradeResult r = SP_RunSchemaUpgrades(hooksFor(seen, inst.dir.path() + QStringLiteral("/C/TAV_BACKUP/")));
    EXPECT_EQ(r.status, QStringLiteral("OK"));
    EXPECT_TRUE(seen.messages.isEmpty() && seen.progress.isEmpty() && seen.backups.isEmpty() && seen.warnings.isEmpty());
    SP_OpenDatabases();
    EXPECT_TRUE(SP_Db().tableExists(QStringLiteral("L1_メールエラー"), QLatin1String(MasterSchema)));
    EXPECT_EQ(SP_Db().columnNames(QStringLiteral("M1_お客様マスタ"), QLatin1String(MasterSchema)).size(), 46);
}

TEST(SchemaUpgrade, NoMigrationWithoutABackupAndItIsTriedAgain)
{
    OldInstallation inst;
    Seen seen;
    UpgradeResult r = SP_RunSchemaUpgrades(hooksFor(seen, inst.backupFolder(), false));
    EXPECT_EQ(r.status, QStringLiteral("NG"));
    EXPECT_EQ(r.message, upgradetext::BackupFailed);
    EXPECT_EQ(seen.progress.last(), QString()); // the wait window is gone
    SP_OpenDatabases();
    EXPECT_FALSE(SP_Db().columnNames(QStringLiteral("M1_お客様マスタ"), QLatin1String(MasterSchema)).contains(QStringLiteral("M1EmaSbt")));
    // The shop step before it has been done; the later steps did not run.
    EXPECT_TRUE(SP_Db().columnNames(QStringLiteral("M3_店番マスタ"), QLatin1String(MasterSchema)).contains(QStringLiteral("M3SMTP2008")));
    EXPECT_FALSE(SP_Db().tableExists(QStringLiteral("L1_メールエラー"), QLatin1String(MasterSchema)));
    SP_CloseDatabases();

    Seen next;
    EXPECT_EQ(SP_RunSchemaUpgrades(hooksFor(next, inst.backupFolder())).status, QStringLiteral("OK"));
    EXPECT_EQ(next.backups.size(), 1);
    SP_OpenDatabases();
    EXPECT_EQ(rows(QStringLiteral("SELECT M1EmaSbt FROM \"M1_お客様マスタ\" ORDER BY M1KaiBan")),
              (QList<QStringList>{{"1"}, {"2"}, {""}, {""}}));
}

TEST(SchemaUpgrade, AFailedStepIsUndoneAndRepeatedAtTheNextStart)
{
    OldInstallation inst;
    {
        auto m = Database::open(inst.master);
        m->exec(QStringLiteral("CREATE TRIGGER stop_fill BEFORE UPDATE ON \"M3_店番マスタ\" "
                               "BEGIN SELECT RAISE(ABORT, 'ディスクに書き込めません'); END"));
    }
    Seen seen;
    EXPECT_EQ(SP_MDBCRE_SUB2(hooksFor(seen, inst.backupFolder())).status, QStringLiteral("OK")); // start-up goes on
    EXPECT_EQ(seen.warnings, QStringList{QStringLiteral("ディスクに書き込めません")});
    SP_OpenDatabases();
    EXPECT_FALSE(SP_Db().columnNames(QStringLiteral("M3_店番マスタ"), QLatin1String(MasterSchema)).contains(QStringLiteral("M3SMTP2008")));
    SP_Db().exec(QStringLiteral("DROP TRIGGER mst.stop_fill"));
    SP_CloseDatabases();

    Seen next;
    SP_MDBCRE_SUB2(hooksFor(next, inst.backupFolder()));
    EXPECT_TRUE(next.warnings.isEmpty());
    SP_OpenDatabases();
    EXPECT_EQ(rows(QStringLiteral("SELECT M3SMTP2008 FROM \"M3_店番マスタ\"")), (QList<QStringList>{{""}, {""}}));
}

TEST(SchemaUpgrade, AddressColumnRebuiltThroughTheTemporaryFile)
{
    OldInstallation inst;
    SP_OpenDatabases();
    Seen seen;
    SP_MDBCRE_SUB3_1(SP_Db(), hooksFor(seen, inst.backupFolder()));
    EXPECT_EQ(seen.progress, (QStringList{upgradetext::Preparing32000, upgradetext::Migrating32000}));
    EXPECT_EQ(tavtest::readAll(inst.work + QStringLiteral("TMP.DAT")),
              QByteArray("\"0000001\",\"taro@example.jp\"\r\n\"0000002\",\"hana@docomo.ne.jp\"\r\n"
                         "\"0000003\",\"\"\r\n\"0000004\",\"not an address\"\r\n"));
    Database &db = SP_Db();
    const QList<ColumnInfo> cols = db.columns(QStringLiteral("M1_お客様マスタ"), QLatin1String(MasterSchema));
    auto adr = std::find_if(cols.begin(), cols.end(), [](const ColumnInfo &c) { return c.name == QLatin1String("M1EmaAdr"); });
    ASSERT_NE(adr, cols.end());
    EXPECT_EQ(adr->type, QStringLiteral("CHAR(64)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT M1EmaAdr, M1KhNamZ FROM \"M1_お客様マスタ\" ORDER BY M1KaiBan")),
              (QList<QStringList>{{"taro@example.jp", "一"}, {"hana@docomo.ne.jp", "二"}, {"", "三"}, {"not an address", "四"}}));
}
