/*
 * Checks the master database's tables against their definitions in the tables namespace, working
 * on a database file that each test gets from its own DataInstallation. One test compares names,
 * column types and keys with what SQLite reports, reading index columns and CREATE statements
 * through two small query helpers. The others insert rows to see which keys are refused, and ask
 * for a new master database where none can be made.
 */
#include "fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Ordering by seqno returns the columns in key order, so the list can be compared directly with a
// table's key. An unknown index yields an empty list.
QStringList indexColumns(Database &db, const QString &index)
{
    Statement s = db.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
    s.bind(1, index);
    QStringList cols;
    while (s.next())
        cols << s.text(0);
    return cols;
}

// An object that does not exist gives an empty string, so the contains and startsWith checks on it
// fail as ordinary expectations.
QString createSql(Database &db, const QString &type, const QString &name)
{
    Statement s = db.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type=?1 AND name=?2"));
    s.bind(1, type).bind(2, name);
    return s.next() ? s.text(0) : QString();
}

} // namespace

TEST(MasterTables, CreatedWithTheirColumnsTypesAndKeys)
{
    DataInstallation inst(true, false);
    auto db = Database::open(inst.master);
    // The mail error table is not among masterTables(), so it is created here and its name is
    // added to the expected list only after that list has been compared with masterTableNames().
    tables::createTable(*db, tables::mailErrorTable());

    QStringList expectedTables;
    for (const tables::Table *t : tables::masterTables())
        expectedTables << t->name;
    EXPECT_EQ(expectedTables, masterTableNames());
    expectedTables << QStringLiteral("L1_メールエラー");
    EXPECT_EQ(db->tableNames(), expectedTables);

    std::vector<const tables::Table *> all = tables::masterTables();
    all.push_back(&tables::mailErrorTable());
    for (const tables::Table *t : all) {
        SCOPED_TRACE(t->name.toStdString());
        QList<ColumnInfo> cols = db->columns(t->name);
        // This must be an ASSERT, because the loop below indexes cols by the definition's column
        // count.
        ASSERT_EQ(size_t(cols.size()), t->columns.size());
        for (size_t i = 0; i < t->columns.size(); ++i) {
            EXPECT_EQ(cols[int(i)].name, t->columns[i].name);
            EXPECT_EQ(cols[int(i)].type, tables::columnTypeSql(t->columns[i]));
            // A column is NOT NULL exactly when it belongs to the key.
            EXPECT_EQ(cols[int(i)].notNull, t->key.contains(t->columns[i].name));
        }
        // A key of one column must be the table's first column and a named primary key constraint.
        // A longer key is held by a unique index instead, with its columns in the same order.
        if (t->key.size() == 1) {
            EXPECT_EQ(cols[0].name, t->key[0]);
            EXPECT_EQ(cols[0].primaryKeyPosition, 1);
            EXPECT_TRUE(createSql(*db, QStringLiteral("table"), t->name).contains(QStringLiteral("CONSTRAINT \"FRMKEY\" PRIMARY KEY")));
        } else {
            EXPECT_TRUE(t->indexName.endsWith(QStringLiteral("FRMKEY")));
            EXPECT_TRUE(createSql(*db, QStringLiteral("index"), t->indexName).startsWith(QStringLiteral("CREATE UNIQUE INDEX")));
            EXPECT_EQ(indexColumns(*db, t->indexName), t->key);
        }
    }
    // The key widths and the columns of the eight tables as the shop's data needs them.
    EXPECT_EQ(tables::customerTable().columns.size(), 46u);
    EXPECT_EQ(tables::pointHistoryTable().key,
              (QStringList{QStringLiteral("M2CusCod"), QStringLiteral("M2BuyYmd"), QStringLiteral("M2BuyHks")}));
    EXPECT_EQ(tables::customerTable().column(QStringLiteral("M1EmaAdr"))->width, 64);
    EXPECT_EQ(tables::shopTable().column(QStringLiteral("M3EmaSym"))->type, tables::ColType::Memo);
}

TEST(MasterTables, KeysRefuseRepeatsAndIntegersHoldLargeAmounts)
{
    DataInstallation inst(true, false);
    auto db = Database::open(inst.master);
    // 3000000000 is above the 32-bit signed limit of 2147483647, so reading it back at the end
    // shows that the column keeps 64-bit values.
    db->exec(QStringLiteral("INSERT INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks, M2BuyGak) "
                            "VALUES ('0000001', '20240101', '101500', 3000000000)"));
    // Only the last key column differs from the first row, which is enough for the row to be
    // accepted.
    db->exec(QStringLiteral("INSERT INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks) "
                            "VALUES ('0000001', '20240101', '101501')"));
    // A try block is used here because the exception itself is inspected: it must report a
    // constraint violation, not just some database error.
    try {
        db->exec(QStringLiteral("INSERT INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks) "
                                "VALUES ('0000001', '20240101', '101500')"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConstraint());
    }
    db->exec(QStringLiteral("INSERT INTO \"MB_お客様ＤＭ履歴\" VALUES ('00001', '0000001', '', '')"));
    // The third value differs from the row above and the insert is still refused, so that column
    // is no part of the key.
    EXPECT_THROW(db->exec(QStringLiteral("INSERT INTO \"MB_お客様ＤＭ履歴\" VALUES ('00001', '0000001', 'x', '')")), DbError);
    db->exec(QStringLiteral("INSERT INTO \"M1_お客様マスタ\" (M1KaiBan) VALUES ('0000001')"));
    EXPECT_THROW(db->exec(QStringLiteral("INSERT INTO \"M1_お客様マスタ\" (M1KaiBan) VALUES ('0000001')")), DbError);
    // Leaving out M1KaiBan makes the key NULL. SQLite lets NULL into a non-integer primary key
    // unless the column is NOT NULL, so this depends on that declaration.
    EXPECT_THROW(db->exec(QStringLiteral("INSERT INTO \"M1_お客様マスタ\" (M1KhNamZ) VALUES ('名無し')")), DbError);
    Statement s = db->prepare(QStringLiteral("SELECT M2BuyGak FROM \"M2_ポイント履歴\" WHERE M2BuyHks='101500'"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.int64(0), 3000000000LL);
}

TEST(MasterTables, CreateMasterDatabaseRefusesAnExistingFile)
{
    DataInstallation inst(true, false);
    const qint64 size = QFileInfo(inst.master).size();
    QString error;
    EXPECT_FALSE(tables::createMasterDatabase(inst.master, &error));
    EXPECT_FALSE(error.isEmpty());
    // The refusal must also leave the existing file at its old size.
    EXPECT_EQ(QFileInfo(inst.master).size(), size);
    EXPECT_FALSE(tables::createMasterDatabase(inst.dir.path() + QStringLiteral("/no/such/folder/TAV_MST.MDB"), &error));
}
