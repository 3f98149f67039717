#pragma once
// Bringing a master database of an earlier version up to date at start-up.
// Each step looks for its marker (a column or a table) and changes the schema
// only when it is missing; a current database passes through untouched and
// silently. A step's schema change and its fill run in one transaction, so a
// step that fails leaves its marker missing and is tried again at the next
// start. Each step opens the databases itself and closes them again.
#include <QString>
#include <functional>

class Database;

// Makes the backup archive (SP_AutoBackupArchive): files (a folder and "*.*")
// into backupFolder under the prefix, with the memo. True when it was made.
using BackupHook = std::function<bool(const QString &backupFolder, const QString &files, const QString &prefix,
                                      const QString &memo)>;

// What the start-up screen supplies: the backup, the e-mail address kind, and
// the boxes and wait window the migration shows.
struct UpgradeHooks {
    BackupHook backup;
    QString backupFolder; // the backup folder ("TAV_BACKUP/" on the system drive), ends with "/"
    std::function<QString(const QString &address)> classifyMailAddress; // SP_ClassifyMailAddress: "", "1", "2"
    std::function<void(const QString &text)> message; // box with an OK button
    std::function<void(const QString &text)> warning; // box with the exclamation icon
    std::function<void(const QString &label)> progress; // wait window 「データ移行中」 with this label; "" hides it
};

struct UpgradeResult {
    QString status;  // "OK": start-up goes on; "NG": it stops with the message
    QString message;
};

// M3SMTP2008 and M3PORT2008 for the shop's SMTP settings.
UpgradeResult SP_MDBCRE_SUB2(const UpgradeHooks &hooks);
// M1EmaSbt, the kind of each customer's e-mail address, after a backup of the data.
UpgradeResult SP_MDBCRE_SUB3(const UpgradeHooks &hooks);
// Rebuild of the address column M1EmaAdr through TMP.DAT in the work folder, on
// the open database, in one transaction; every address keeps its text without
// surrounding spaces. Throws DbError when it fails (nothing changed then).
void SP_MDBCRE_SUB3_1(Database &db, const UpgradeHooks &hooks);
// The four classification columns M1BunJh1 .. M1BunJC4.
UpgradeResult SP_MDBCRE_SUB142(const UpgradeHooks &hooks);
// The table L1_メールエラー, made when missing and reached from the work database.
UpgradeResult SP_MDBCRE_SUB150(const UpgradeHooks &hooks);

// The four steps in their order; stops at the first "NG".
UpgradeResult SP_RunSchemaUpgrades(const UpgradeHooks &hooks);

// Texts the migration shows.
namespace upgradetext {
inline const QString FirstStart = QStringLiteral("バージョンアップ後初めての起動です。\rV1.2へのデータの移行を行います。");
inline const QString MakingBackup = QStringLiteral("データのバックアップを作成しています。");
inline const QString Migrating = QStringLiteral("データ移行中。しばらくお待ち下さい");
inline const QString Preparing32000 = QStringLiteral("32000超 移行の準備をしています。");
inline const QString Migrating32000 = QStringLiteral("32000超 移行しています。");
inline const QString BackupFailed =
    QStringLiteral("データのバックアップを作成できませんでした。\rデータの移行を中止します。");
inline const QString BackupMemo = QStringLiteral("V1.2へ移行する前の自動バックアップ");
inline const QString BackupPrefix = QStringLiteral("BATAV");
} // namespace upgradetext
