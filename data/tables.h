#pragma once
// The master tables of TAV_MST.MDB: names, columns in their order, widths and
// keys, and the statements that create them. The record routines, the schema
// upgrade and the installer all work from these definitions.
#include <QString>
#include <QStringList>
#include <vector>

class Database;

namespace tables {

enum class ColType {
    Text,     // CHAR(n): at most n bytes of CP932 text
    Short,    // 16-bit integer
    Integer,  // 32-bit integer
    Currency, // integer ten-thousandths
    Memo,     // long text
};

struct Column {
    QString name;
    ColType type;
    int width = 0; // CHAR(n): n
};

struct Table {
    QString name;
    std::vector<Column> columns;
    QStringList key;   // key columns in key order
    QString indexName; // the table's own name for its FRMKEY index (a key of several columns)

    int columnIndex(const QString &column) const;
    const Column *column(const QString &name) const;
};

// Name every table gives its key.
inline constexpr const char *KeyName = "FRMKEY";

const Table &customerTable();     // M1_お客様マスタ
const Table &pointHistoryTable(); // M2_ポイント履歴
const Table &shopTable();         // M3_店番マスタ
const Table &dmMasterTable();     // M4_ＤＭマスタ
const Table &counterTable();      // M5_発番マスタ
const Table &mailMasterTable();   // M6_メールマスタ
const Table &dmHistoryTable();    // MB_お客様ＤＭ履歴
const Table &mailHistoryTable();  // MC_お客様メール履歴
const Table &mailErrorTable();    // L1_メールエラー (made by the schema upgrade)

// The eight master tables in the order the work database reaches them.
const std::vector<const Table *> &masterTables();

// Declared type of a column in the CREATE statement ("CHAR(7)", "INTEGER", "TEXT").
QString columnTypeSql(const Column &c);
// The column as it goes into CREATE TABLE or ALTER TABLE ... ADD COLUMN.
QString columnSql(const Column &c);
// CREATE TABLE, and for a key of several columns the index statements (any
// index of that name dropped first). schema "" means the connection's main one.
QStringList createStatements(const Table &t, const QString &schema = QString());
void createTable(Database &db, const Table &t, const QString &schema = QString());

// Statement texts for the record routines; every column is a named parameter
// ":<column>".
QString insertSql(const Table &t);
// UPDATE of every column of the row whose key columns equal their parameters.
QString updateSql(const Table &t);
// Every column of the table, in column order.
QString selectSql(const Table &t);
// Every column of the row whose key columns equal their parameters.
QString selectByKeySql(const Table &t);

// Creates a new master database file with the eight master tables. False and a
// reason when the file exists already or cannot be made; a half-made file is
// removed.
bool createMasterDatabase(const QString &path, QString *error = nullptr);

} // namespace tables
