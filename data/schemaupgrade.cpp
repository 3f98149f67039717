/*
 * Brings an existing master database up to the current table definitions in ordered steps. Each
 * step opens the databases itself and first looks whether its column or table is already there, so
 * the chain can be run again and again. Changes are made in a transaction that is committed last.
 * The column steps pass an engine error to the warning hook and still return OK; a missing backup,
 * or an error with the mail error table, returns NG and ends the chain.
 */
#include "data/schemaupgrade.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "data/tables.h"

#include <QDir>

namespace {

const QString Mst = QLatin1String(MasterSchema);

// Opens the databases for one step and closes them however the step ends.
class OpenDatabases {
public:
    OpenDatabases() { SP_OpenDatabases(); }
    ~OpenDatabases() { SP_CloseDatabases(); }
    Database &db() { return SP_Db(); }
};

// Calling an empty std::function throws, so the text hooks go through here and a caller may leave
// them unset.
void call(const std::function<void(const QString &)> &f, const QString &text)
{
    if (f)
        f(text);
}

bool hasColumn(Database &db, const QString &table, const QString &column)
{
    return db.columnNames(table, Mst).contains(column);
}

// Naming the schema makes ALTER and UPDATE reach the master table, whatever else of that name the
// connection can see.
QString master(const QString &table) { return quoteId(Mst) + QLatin1Char('.') + quoteId(table); }

// One ALTER TABLE ... ADD COLUMN per column, as the table definition gives it.
void addColumns(Database &db, const tables::Table &t, const QStringList &columns)
{
    for (const QString &name : columns)
        db.exec(QStringLiteral("ALTER TABLE ") + master(t.name) + QStringLiteral(" ADD COLUMN ") +
                tables::columnSql(*t.column(name)));
}

// Makes a CSV field: inner quotes are doubled and the whole is quoted, so a"b becomes "a""b" and a
// comma inside stays part of the field.
QString quoted(const QString &field)
{
    QString f = field;
    f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + f + QLatin1Char('"');
}

const UpgradeResult Ok{QStringLiteral("OK"), QString()};

} // namespace

UpgradeResult SP_MDBCRE_SUB2(const UpgradeHooks &hooks)
{
    OpenDatabases open;
    Database &db = open.db();
    const tables::Table &t = tables::shopTable();
    // One column answers for both: they are added in one transaction, so finding the first means
    // the step is done.
    if (hasColumn(db, t.name, QStringLiteral("M3SMTP2008")))
        return Ok;
    try {
        Transaction tx(db);
        addColumns(db, t, {QStringLiteral("M3SMTP2008"), QStringLiteral("M3PORT2008")});
        db.exec(QStringLiteral("UPDATE ") + master(t.name) +
                QStringLiteral(" SET \"M3SMTP2008\" = '', \"M3PORT2008\" = ''"));
        tx.commit();
    } catch (const DbError &e) {
        call(hooks.warning, e.message());
    }
    return Ok;
}

// Carries the addresses over a drop and re-add of M1EmaAdr by way of a text file. The order
// matters: the file is complete before the column goes, and a failed write throws while the table
// is still untouched.
void SP_MDBCRE_SUB3_1(Database &db, const UpgradeHooks &hooks)
{
    const tables::Table &t = tables::customerTable();
    const QString tmpPath = tav::ctx().settings.workFolder + QStringLiteral("TMP.DAT");
    call(hooks.progress, upgradetext::Preparing32000);

    QStringList lines;
    {
        Statement st = db.prepare(QStringLiteral("SELECT M1KaiBan , M1EmaAdr  FROM ") + quoteId(t.name));
        while (st.next())
            lines << quoted(st.text(0)) + QLatin1Char(',') + quoted(SP_TrimAll(st.text(1)));
    }
    if (!textfile::writeLines(tmpPath, lines))
        throw DbError(textfile::failedWriteMessage(tmpPath + QStringLiteral(" を書き込めません")));

    call(hooks.progress, upgradetext::Migrating32000);
    Transaction tx(db);
    db.exec(QStringLiteral("ALTER TABLE ") + master(t.name) + QStringLiteral(" DROP COLUMN \"M1EmaAdr\""));
    addColumns(db, t, {QStringLiteral("M1EmaAdr")});

    std::optional<QStringList> read = textfile::readLines(tmpPath, 900000);
    if (!read)
        throw DbError(tmpPath + QStringLiteral(" を読み込めません"));
    Statement update = db.prepare(QStringLiteral("UPDATE ") + master(t.name) +
                                  QStringLiteral(" SET \"M1EmaAdr\" = ?2 WHERE \"M1KaiBan\" = ?1"));
    // Fields are used from index 1, the member number in 1 and the address in 2, hence three
    // slots.
    QStringList fields(3);
    for (const QString &line : *read) {
        int count = 0;
        SP_SplitCsvLine(line, fields, count);
        update.bind(1, fields.value(1)).bind(2, fields.value(2));
        update.exec();
    }
    tx.commit();
}

UpgradeResult SP_MDBCRE_SUB3(const UpgradeHooks &hooks)
{
    const tables::Table &t = tables::customerTable();
    {
        // The inner scope closes the databases again before the backup copies the data folder.
        OpenDatabases open;
        if (hasColumn(open.db(), t.name, QStringLiteral("M1EmaSbt")))
            return Ok;
    }
    call(hooks.message, upgradetext::FirstStart);
    call(hooks.progress, upgradetext::MakingBackup);

    // The migration rewrites every customer: without a backup it does not start.
    const QString &folder = hooks.backupFolder;
    // Stops at the first condition that fails, so the backup hook runs only with a folder that
    // exists or could be made. An unset hook counts as a failed backup.
    bool backedUp = !folder.isEmpty() && QDir().mkpath(folder) && hooks.backup &&
                    hooks.backup(folder, tav::ctx().settings.dataFolder + QStringLiteral("*.*"),
                                 upgradetext::BackupPrefix, upgradetext::BackupMemo);
    if (!backedUp) {
        call(hooks.progress, QString());
        return {QStringLiteral("NG"), upgradetext::BackupFailed};
    }

    call(hooks.progress, upgradetext::Migrating);
    OpenDatabases open;
    Database &db = open.db();
    // M1EmaAdr goes to 64 characters: the engine keeps any length in a text
    // column and the record routines already cut to 64, so there is nothing to
    // widen and the rebuild through TMP.DAT is not needed here.
    try {
        Transaction tx(db);
        addColumns(db, t, {QStringLiteral("M1EmaSbt")});
        // All rows are collected and the SELECT is gone before the first update, so the table is
        // not changed under an open read.
        std::vector<std::pair<QString, QString>> kinds;
        {
            Statement st = db.prepare(QStringLiteral("SELECT \"M1KaiBan\", \"M1EmaAdr\" FROM ") + master(t.name));
            while (st.next()) {
                QString kind;
                // A Null address or an unset classify hook leaves the kind empty, and the row is
                // still updated with it.
                if (!st.isNull(1) && hooks.classifyMailAddress)
                    kind = hooks.classifyMailAddress(st.text(1));
                kinds.emplace_back(st.text(0), kind);
            }
        }
        Statement update = db.prepare(QStringLiteral("UPDATE ") + master(t.name) +
                                      QStringLiteral(" SET \"M1EmaSbt\" = ?2 WHERE \"M1KaiBan\" = ?1"));
        for (const auto &k : kinds) {
            update.bind(1, k.first).bind(2, k.second);
            update.exec();
        }
        tx.commit();
    } catch (const DbError &e) {
        call(hooks.warning, e.message());
    }
    call(hooks.progress, QString());
    return Ok;
}

UpgradeResult SP_MDBCRE_SUB142(const UpgradeHooks &hooks)
{
    OpenDatabases open;
    Database &db = open.db();
    const tables::Table &t = tables::customerTable();
    if (hasColumn(db, t.name, QStringLiteral("M1BunJh1")))
        return Ok;
    try {
        Transaction tx(db);
        addColumns(db, t,
                   {QStringLiteral("M1BunJh1"), QStringLiteral("M1BunJC1"), QStringLiteral("M1BunJh2"),
                    QStringLiteral("M1BunJC2"), QStringLiteral("M1BunJh3"), QStringLiteral("M1BunJC3"),
                    QStringLiteral("M1BunJh4"), QStringLiteral("M1BunJC4")});
        // The codes stay without a value until the customer is saved again.
        db.exec(QStringLiteral("UPDATE ") + master(t.name) +
                QStringLiteral(" SET \"M1BunJh1\" = '', \"M1BunJh2\" = '', \"M1BunJh3\" = '', \"M1BunJh4\" = ''"));
        tx.commit();
    } catch (const DbError &e) {
        call(hooks.warning, e.message());
    }
    return Ok;
}

UpgradeResult SP_MDBCRE_SUB150(const UpgradeHooks &)
{
    OpenDatabases open;
    Database &db = open.db();
    const tables::Table &t = tables::mailErrorTable();
    try {
        if (!db.tableExists(t.name, Mst)) {
            Transaction tx(db);
            db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + master(t.name));
            tables::createTable(db, t, Mst);
            tx.commit();
        }
        // Done on every run: a table that already existed is attached too, not just a newly
        // created one.
        SP_AttachMasterTable(t.name);
    } catch (const DbError &e) {
        return {QStringLiteral("NG"), e.message()};
    }
    return Ok;
}

UpgradeResult SP_RunSchemaUpgrades(const UpgradeHooks &hooks)
{
    // The order of the list is the order of the upgrades. A refused backup in SP_MDBCRE_SUB3 keeps
    // the two later steps from running, while an engine error that a step merely warned about does
    // not stop the chain.
    for (auto step : {SP_MDBCRE_SUB2, SP_MDBCRE_SUB3, SP_MDBCRE_SUB142, SP_MDBCRE_SUB150}) {
        UpgradeResult r = step(hooks);
        if (r.status != QLatin1String("OK"))
            return r;
    }
    return Ok;
}
