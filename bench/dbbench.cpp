// Point-history inserts through the record routines against a bare prepared
// INSERT of the SQLite C API (the one place outside the database module that
// talks to SQLite, because it measures the module), and customer reads by key.
#include "bench/benchkit.h"
#include "common/database.h"
#include "data/records.h"
#include "data/tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// Gives each of the 10,000 customers 100 rows, since the customer code repeats every Customers
// rows.
constexpr int Rows = 1000000;
constexpr int Reads = 100000;
constexpr int Customers = 10000;

// Seconds for Rows inserts through the record routines. Creating and opening the database stay
// outside the clock; preparing the statement, converting each record and the commit are inside it,
// as in viaBareApi. Values and their order must stay in step with that function, because
// sameHistory compares the two results row by row.
double viaRecords(const QString &path)
{
    tables::createMasterDatabase(path);
    auto db = Database::open(path);
    QElapsedTimer t;
    t.start();
    Transaction tx(*db);
    Statement ins = db->prepare(tables::insertSql(tables::pointHistoryTable()));
    PointHistoryRecord r;
    r.M2CusNam = QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ");
    r.M2MisBan = QStringLiteral("0001");
    r.M2KikBan = QStringLiteral("01");
    r.M2FlgHpn = QStringLiteral("0");
    r.M2FlgSyu = QStringLiteral("1");
    r.M2FlgRnk = QStringLiteral("A");
    r.M2KetCod = QString();
    char cus[16], ymd[16], yob[4], hks[16];
    for (int i = 0; i < Rows; ++i) {
        // The same values as the bare run, formatted the same way.
        snprintf(cus, sizeof cus, "%07d", i % Customers);
        // The date is plain integer counting, one up per 10,000 rows. Row 25,000, for example,
        // gets customer "0005000", date "20200103", M2BuyYob "4", M2BuyHks "025000" and M2BuyHjt
        // "02".
        snprintf(ymd, sizeof ymd, "%08d", 20200101 + i / Customers);
        snprintf(yob, sizeof yob, "%d", i % 7 + 1);
        snprintf(hks, sizeof hks, "%06d", i % 235959);
        r.M2CusCod = QString::fromLatin1(cus);
        r.M2BuyYmd = QString::fromLatin1(ymd);
        r.M2BuyYob = QString::fromLatin1(yob);
        r.M2BuyHks = QString::fromLatin1(hks);
        r.M2BuyHjt = QString::fromLatin1(hks, 2);
        r.M2BuyGak = i % 50000;
        r.M2PitCur = i % 900;
        r.M2PitKon = i % 50;
        r.M2PitLif = i;
        // Text here, but bound as an integer in the bare run. sameHistory compares storage types
        // too, so both ways must end up stored as the same type.
        r.M2PitUse = QString::number(-(i % 30));
        SP_PutPointHistoryRecord(ins, r);
        ins.exec();
    }
    tx.commit();
    return t.nsecsElapsed() / 1e9;
}

// The reference time: the same SQL text and values, with nothing between the loop and SQLite but
// the formatting and binding of each row.
double viaBareApi(const QString &path)
{
    tables::createMasterDatabase(path);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QElapsedTimer t;
    t.start();
    // One transaction around all rows, as on the other side; otherwise each insert would be a
    // commit of its own and the disk would decide the time.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = tables::insertSql(tables::pointHistoryTable()).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    const char *name = "ﾔﾏﾀﾞ ﾀﾛｳ";
    char cus[16], ymd[16], yob[4], hks[16], hjt[4];
    for (int i = 0; i < Rows; ++i) {
        snprintf(cus, sizeof cus, "%07d", i % Customers);
        snprintf(ymd, sizeof ymd, "%08d", 20200101 + i / Customers);
        snprintf(yob, sizeof yob, "%d", i % 7 + 1);
        snprintf(hks, sizeof hks, "%06d", i % 235959);
        // The terminator is needed because a bind length of -1 makes SQLite read up to the first
        // zero byte.
        memcpy(hjt, hks, 2);
        hjt[2] = 0;
        // Parameters count from 1 and follow the column order of insertSql. SQLITE_STATIC makes
        // SQLite keep the pointer instead of copying, so the buffers may change only after the
        // step; the next round rewrites them after the reset.
        sqlite3_bind_text(st, 1, cus, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "0001", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "01", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, ymd, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, yob, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 7, hks, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, hjt, -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 9, i % 50000);
        sqlite3_bind_text(st, 10, "0", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 11, "1", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 12, "A", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 13, i % 900);
        sqlite3_bind_int64(st, 14, i % 50);
        sqlite3_bind_int64(st, 15, i);
        sqlite3_bind_int64(st, 16, -(i % 30));
        sqlite3_bind_text(st, 17, "", -1, SQLITE_STATIC);
        // Results are not looked at here, to be caught after the timing: a row that failed to go
        // in makes sameHistory return false.
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = t.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return s;
}

// Every row of the point history of both databases, in the order they were
// written: each column's type and value must be the same. Outside the timing.
bool sameHistory(const QString &ours, const QString &reference)
{
    // All four handles start as null, so the clean-up below can run after a failure at any point:
    // finalizing or closing null does nothing.
    sqlite3 *a = nullptr, *b = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(ours).constData(), &a, SQLITE_OPEN_READONLY, nullptr) ==
                            SQLITE_OK &&
                        sqlite3_open_v2(QFile::encodeName(reference).constData(), &b, SQLITE_OPEN_READONLY, nullptr) ==
                            SQLITE_OK;
    const QByteArray sql =
        QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tables::pointHistoryTable().name).toUtf8();
    sqlite3_stmt *sa = nullptr, *sb = nullptr;
    bool same = opened && sqlite3_prepare_v2(a, sql.constData(), -1, &sa, nullptr) == SQLITE_OK &&
                sqlite3_prepare_v2(b, sql.constData(), -1, &sb, nullptr) == SQLITE_OK;
    long rows = 0;
    while (same) {
        const int ra = sqlite3_step(sa), rb = sqlite3_step(sb);
        // Both cursors must move together. If one table is shorter, one side gives SQLITE_DONE
        // while the other gives SQLITE_ROW; an error counts as a difference even when both sides
        // report the same one.
        if (ra != rb || (ra != SQLITE_ROW && ra != SQLITE_DONE)) {
            same = false;
            break;
        }
        if (ra == SQLITE_DONE)
            break;
        ++rows;
        const int n = sqlite3_column_count(sa);
        same = n == sqlite3_column_count(sb);
        for (int c = 0; same && c < n; ++c) {
            const int ta = sqlite3_column_type(sa, c);
            if (ta != sqlite3_column_type(sb, c)) {
                same = false;
            } else if (ta == SQLITE_INTEGER) {
                same = sqlite3_column_int64(sa, c) == sqlite3_column_int64(sb, c);
            } else if (ta != SQLITE_NULL) {
                // Lengths are compared first, so memcmp never reads past the shorter value.
                const int la = sqlite3_column_bytes(sa, c);
                same = la == sqlite3_column_bytes(sb, c) &&
                       std::memcmp(sqlite3_column_blob(sa, c), sqlite3_column_blob(sb, c), la) == 0;
            }
            // Printed once at most, because a difference ends both loops.
            if (!same)
                std::printf("point history differs at row %ld, column %d\n", rows, c + 1);
        }
    }
    sqlite3_finalize(sa);
    sqlite3_finalize(sb);
    sqlite3_close(a);
    sqlite3_close(b);
    // Two tables that lack the same rows, or are both empty, pass the loop above; only the count
    // tells them from a full run.
    if (same && rows != Rows) {
        std::printf("point history holds %ld rows, %d written\n", rows, Rows);
        same = false;
    }
    return same;
}

// Seconds for Reads lookups by key; filling the table comes before the clock starts.
double readCustomers(const QString &path)
{
    tables::createMasterDatabase(path);
    auto db = Database::open(path);
    {
        Transaction tx(*db);
        Statement ins = db->prepare(tables::insertSql(tables::customerTable()));
        CustomerRecord c;
        c.M1KhNamZ = QStringLiteral("山田　太郎");
        c.M1KhADD1 = QStringLiteral("東京都千代田区丸の内１－１－１");
        c.M1EmaAdr = QStringLiteral("taro@example.jp");
        for (int i = 0; i < Customers; ++i) {
            c.M1KaiBan = QString::asprintf("%07d", i);
            c.M1SakRgk = i * 100;
            SP_PutCustomerRecord(ins, c);
            ins.exec();
        }
        tx.commit();
    }
    QElapsedTimer t;
    t.start();
    qint64 sum = 0;
    for (int i = 0; i < Reads; ++i) {
        // 7919 shares no factor with 10,000, so the keys jump about (0, 7919, 5838, 3757) yet each
        // customer is read exactly ten times. The largest product, 99,999 * 7919, fits an int;
        // Reads above about 271,000 would overflow it.
        ReadCustomerResult r = SP_ReadCustomer(*db, QString::asprintf("%07d", (i * 7919) % Customers));
        sum += r.record.M1SakRgk;
    }
    const double s = t.nsecsElapsed() / 1e9;
    // Uses the sum so that the reads have a visible result. The stored figures run from 0 to
    // 999,900, so nothing is printed.
    if (sum < 0)
        std::puts("");
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Alternating runs, best of each: the machine's other work and the flushing
    // of the previous run's file should not decide the ratio.
    int round = 0;
    // Assigned inside the timed runs, so after the last round they name the files sameHistory has
    // to open. The third callback raises round, which keeps a run from writing into an earlier
    // round's file.
    QString oursFile, referenceFile;
    const benchkit::Pair p = benchkit::alternate(
        3, [&] { viaRecords(oursFile = dir.path() + QStringLiteral("/records%1.MDB").arg(round)); },
        [&] { viaBareApi(referenceFile = dir.path() + QStringLiteral("/bare%1.MDB").arg(round)); }, [&] { ++round; });
    // Both sides' last databases, row for row.
    const bool same = sameHistory(oursFile, referenceFile);
    const double reads = readCustomers(dir.path() + QStringLiteral("/customers.MDB"));
    // Seconds to microseconds per read: 1 s in all would be 10.0 us each.
    std::printf("customer by key, %d reads (SP_ReadCustomer): %8.3f s, %.1f us each\n", Reads, reads,
                reads * 1e6 / Reads);
    char what[96];
    std::snprintf(what, sizeof what, "point history, %d rows: records / bare INSERT", Rows);
    benchkit::show(what, p);
    benchkit::Verdict verdict(1.5);
    verdict.add(what, p, same);
    return verdict.finish();
}
