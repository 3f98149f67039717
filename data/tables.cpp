/*
 * Describes each database table as plain data and builds SQL text from that description. The
 * per-table functions hand out one shared, constant Table; the create, insert, update and select
 * builders walk its columns and key, so a column added to a list reaches those statements without
 * further edits. Values do not enter the text: the caller binds them to parameters named after the
 * columns. createMasterDatabase ties this together by running the create statements of the master
 * tables inside one transaction on a new file.
 */
#include "data/tables.h"
#include "common/database.h"

#include <QFile>

namespace tables {
namespace {

Column T(const char *name, int width) { return {QString::fromUtf8(name), ColType::Text, width}; }
Column S(const char *name) { return {QString::fromUtf8(name), ColType::Short, 0}; }
Column I(const char *name) { return {QString::fromUtf8(name), ColType::Integer, 0}; }
Column M(const char *name) { return {QString::fromUtf8(name), ColType::Memo, 0}; }

Table make(const char *name, std::vector<Column> columns, QStringList key, const char *indexName = "")
{
    Table t;
    t.name = QString::fromUtf8(name);
    t.columns = std::move(columns);
    t.key = std::move(key);
    t.indexName = QString::fromUtf8(indexName);
    return t;
}

QString qualified(const QString &schema, const QString &name)
{
    return schema.isEmpty() ? quoteId(name) : quoteId(schema) + QLatin1Char('.') + quoteId(name);
}

// Joins one comparison per key column in key order, so M5HatKey alone gives M5HatKey = :M5HatKey
// (quoting left out). The callers put the result straight after WHERE, so the table needs at least
// one key column.
QString keyCondition(const Table &t)
{
    QStringList parts;
    for (const QString &k : t.key)
        parts << quoteId(k) + QStringLiteral(" = :") + k;
    return parts.join(QStringLiteral(" AND "));
}

QString columnList(const Table &t)
{
    QStringList cols;
    for (const Column &c : t.columns)
        cols << quoteId(c.name);
    return cols.join(QStringLiteral(", "));
}

} // namespace

// Compares names exactly, including case, and returns -1 when the column is absent. The index is
// also the column's position in the result of selectSql.
int Table::columnIndex(const QString &column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column)
            return int(i);
    return -1;
}

// The pointer leads into the columns vector, so it stays valid only while that vector is neither
// changed nor destroyed; nullptr means no such column.
const Column *Table::column(const QString &name) const
{
    int i = columnIndex(name);
    return i < 0 ? nullptr : &columns[size_t(i)];
}

const Table &customerTable()
{
    // A function-local static is built on the first call and lives to the end of the program, so
    // the returned reference can be kept. The list order fixes the column order in the created
    // table and in the select and insert texts.
    static const Table t = make("M1_お客様マスタ",
                                {T("M1KaiBan", 7),  T("M1CtlYMD", 8),  T("M1CtlHMS", 6),  T("M1Ct2YMD", 8),
                                 T("M1Ct2HMS", 6),  T("M1KhSraB", 8),  T("M1MisBan", 4),  T("M1KikBan", 2),
                                 T("M1KhNamH", 32), T("M1KhNamZ", 32), T("M1KhSeib", 1),  T("M1KhBart", 8),
                                 T("M1KhNenS", 2),  T("M1KhZIPC", 7),  T("M1KhADD1", 40), T("M1KhADD2", 40),
                                 T("M1KhADD3", 40), T("M1KhTEL1", 14), T("M1KhTEL2", 14), T("M1KhMemo", 60),
                                 T("M1EmaOsr", 1),  T("M1EmaAdr", 64), T("M1DmmOsr", 1),  S("M1SakEka"),
                                 T("M1SakSfb", 8),  S("M1SakDmk"),     T("M1SakDmH", 8),  I("M1SakRgk"),
                                 I("M1SakRik"),     T("M1SakHby", 8),  T("M1SakHbh", 6),  I("M1SakGak"),
                                 T("M1SakRak", 1),  I("M1SakPoG"),     I("M1SakPoL"),     I("M1SakPoZ"),
                                 I("M1SakPoK"),     T("M1EmaSbt", 1),  T("M1BunJh1", 20), T("M1BunJC1", 2),
                                 T("M1BunJh2", 20), T("M1BunJC2", 2),  T("M1BunJh3", 20), T("M1BunJC3", 2),
                                 T("M1BunJh4", 20), T("M1BunJC4", 2)},
                                {QStringLiteral("M1KaiBan")});
    return t;
}

const Table &pointHistoryTable()
{
    // The key has three columns, so it becomes a unique index: rows may share M2CusCod and
    // M2BuyYmd as long as M2BuyHks differs.
    static const Table t = make("M2_ポイント履歴",
                                {T("M2CusCod", 7), T("M2CusNam", 16), T("M2MisBan", 4), T("M2KikBan", 2),
                                 T("M2BuyYmd", 8), T("M2BuyYob", 1), T("M2BuyHks", 6), T("M2BuyHjt", 2),
                                 I("M2BuyGak"), T("M2FlgHpn", 1), T("M2FlgSyu", 1), T("M2FlgRnk", 1),
                                 I("M2PitCur"), I("M2PitKon"), I("M2PitLif"), I("M2PitUse"), T("M2KetCod", 7)},
                                {QStringLiteral("M2CusCod"), QStringLiteral("M2BuyYmd"), QStringLiteral("M2BuyHks")},
                                "M2_FRMKEY");
    return t;
}

const Table &shopTable()
{
    static const Table t = make("M3_店番マスタ",
                                {T("M3ShpCod", 4), T("M3ShpNam", 40), T("M3ShpZip", 7), T("M3ShpAd1", 40),
                                 T("M3ShpAd2", 40), T("M3ShpAd3", 40), T("M3ShpDw1", 14), T("M3ShpDw2", 14),
                                 T("M3ShpMem", 96), T("M3EmaSMP", 32), T("M3EmaPOP", 32), T("M3EmaAdr", 32),
                                 T("M3EmaPsw", 32), M("M3EmaSym"), T("M3SMTP2008", 1), T("M3PORT2008", 4)},
                                {QStringLiteral("M3ShpCod")});
    return t;
}

const Table &dmMasterTable()
{
    static const Table t = make("M4_ＤＭマスタ",
                                {T("M4DmmBan", 5), T("M4KihYot", 8), T("M4KihMem", 96), I("M4TyuYts"),
                                 T("M4TyuOvf", 1), T("M4PrnYMD", 8), T("M4PrnHMS", 6), I("M4PrnKaz")},
                                {QStringLiteral("M4DmmBan")});
    return t;
}

const Table &counterTable()
{
    static const Table t = make("M5_発番マスタ", {T("M5HatKey", 5), I("M5HatBan")}, {QStringLiteral("M5HatKey")});
    return t;
}

const Table &mailMasterTable()
{
    static const Table t = make("M6_メールマスタ",
                                {T("M6EmlBan", 5), T("M6KihYot", 8), T("M6KihMem", 96), T("M6HbnFnm", 196),
                                 I("M6TyuYts"), T("M6TyuOvf", 1), T("M6PrnYMD", 8), T("M6PrnHMS", 6),
                                 I("M6PrnKaz")},
                                {QStringLiteral("M6EmlBan")});
    return t;
}

const Table &dmHistoryTable()
{
    // SQLite keeps index names unique across a whole database, not per table, so each table with a
    // key of several columns carries its own prefix in front of FRMKEY.
    static const Table t = make("MB_お客様ＤＭ履歴",
                                {T("MBDmmBan", 5), T("MBKaiBan", 7), T("MBPrnYMD", 8), T("MBPrnHMS", 6)},
                                {QStringLiteral("MBDmmBan"), QStringLiteral("MBKaiBan")}, "MB_FRMKEY");
    return t;
}

const Table &mailHistoryTable()
{
    static const Table t = make("MC_お客様メール履歴",
                                {T("MCEmlBan", 5), T("MCKaiBan", 7), T("MCPrnYMD", 8), T("MCPrnHMS", 6)},
                                {QStringLiteral("MCEmlBan"), QStringLiteral("MCKaiBan")}, "MC_FRMKEY");
    return t;
}

const Table &mailErrorTable()
{
    static const Table t = make("L1_メールエラー",
                                {T("L1ErrMad", 64), T("L1EmaDma", 32), T("L1StaTus", 1), T("L1DatSak", 8),
                                 T("L1DatUpd", 8), T("L1EmaAdr", 64)},
                                {QStringLiteral("L1ErrMad")});
    return t;
}

const std::vector<const Table *> &masterTables()
{
    // mailErrorTable is not in the list, so createMasterDatabase does not create it. The pointers
    // stay valid because they lead to the function-local statics.
    static const std::vector<const Table *> list = {&customerTable(),   &pointHistoryTable(), &shopTable(),
                                                    &dmMasterTable(),   &counterTable(),      &mailMasterTable(),
                                                    &dmHistoryTable(),  &mailHistoryTable()};
    return list;
}

QString columnTypeSql(const Column &c)
{
    switch (c.type) {
    case ColType::Text:
        return QStringLiteral("CHAR(%1)").arg(c.width);
    case ColType::Short:
        return QStringLiteral("SMALLINT");
    case ColType::Integer:
    case ColType::Currency:
        return QStringLiteral("INTEGER");
    case ColType::Memo:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QString columnSql(const Column &c) { return quoteId(c.name) + QLatin1Char(' ') + columnTypeSql(c); }

// A one-column key becomes a PRIMARY KEY constraint inside CREATE TABLE and yields one statement;
// a longer key yields three, the last a unique index. The statements must run in list order, since
// the index needs the table.
QStringList createStatements(const Table &t, const QString &schema)
{
    const bool singleKey = t.key.size() == 1;
    QStringList cols;
    for (const Column &c : t.columns) {
        QString def = columnSql(c);
        if (t.key.contains(c.name)) {
            // SQLite accepts NULL in a primary key that is not an INTEGER one, and a unique index
            // treats NULLs as distinct, so NOT NULL is what keeps incomplete keys out.
            def += QStringLiteral(" NOT NULL");
            if (singleKey)
                def += QStringLiteral(" CONSTRAINT ") + quoteId(QLatin1String(KeyName)) + QStringLiteral(" PRIMARY KEY");
        }
        cols << def;
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE ") + qualified(schema, t.name) + QStringLiteral(" (") +
               cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!singleKey && !t.key.isEmpty()) {
        QStringList keyCols;
        for (const QString &k : t.key)
            keyCols << quoteId(k);
        out << QStringLiteral("DROP INDEX IF EXISTS ") + qualified(schema, t.indexName);
        // In SQLite the schema goes before the index name, while the table after ON must stand
        // without one; it is looked up in the same schema as the index.
        out << QStringLiteral("CREATE UNIQUE INDEX ") + qualified(schema, t.indexName) + QStringLiteral(" ON ") +
                   quoteId(t.name) + QStringLiteral(" (") + keyCols.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return out;
}

void createTable(Database &db, const Table &t, const QString &schema)
{
    for (const QString &sql : createStatements(t, schema))
        db.exec(sql);
}

QString insertSql(const Table &t)
{
    QStringList params;
    for (const Column &c : t.columns)
        params << QLatin1Char(':') + c.name;
    return QStringLiteral("INSERT INTO ") + quoteId(t.name) + QStringLiteral(" (") + columnList(t) +
           QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Key columns are left out of SET and appear only in WHERE, so this statement cannot move a row to
// another key. For counterTable it reads SET M5HatBan = :M5HatBan WHERE M5HatKey = :M5HatKey,
// quoting left out.
QString updateSql(const Table &t)
{
    QStringList sets;
    for (const Column &c : t.columns)
        if (!t.key.contains(c.name))
            sets << quoteId(c.name) + QStringLiteral(" = :") + c.name;
    return QStringLiteral("UPDATE ") + quoteId(t.name) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ") + keyCondition(t);
}

// Names the columns instead of using *, so result position i stays columns[i] even if the table in
// the file has further columns or another order.
QString selectSql(const Table &t)
{
    return QStringLiteral("SELECT ") + columnList(t) + QStringLiteral(" FROM ") + quoteId(t.name);
}

QString selectByKeySql(const Table &t) { return selectSql(t) + QStringLiteral(" WHERE ") + keyCondition(t); }

bool createMasterDatabase(const QString &path, QString *error)
{
    // Must come before the try block: the handler there deletes path, which would destroy an
    // existing database.
    if (QFile::exists(path)) {
        if (error)
            *error = path + QStringLiteral(" は既にあります");
        return false;
    }
    try {
        {
            std::shared_ptr<Database> db = Database::open(path, true);
            Transaction tx(*db);
            for (const Table *t : masterTables())
                createTable(*db, *t);
            tx.commit();
        }
        return true;
    } catch (const DbError &e) {
        // The transaction and this function's database handle were already destroyed when the
        // exception left the inner block, so neither holds the file here.
        QFile::remove(path);
        // SQLite could apply a leftover rollback journal to a later database of the same name.
        QFile::remove(path + QStringLiteral("-journal"));
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace tables
