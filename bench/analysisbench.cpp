// RFM scoring and decile assignment of 100,000 customers over 1,000,000
// point-history rows (purchase period on), each against one hand-written SQL
// statement with window functions computing the same result in the same run,
// the sides alternately, best of three each, on wall and processor time. The
// deciles run with the decile program's own period settings (it never takes
// the last visit from the period) and every member's decile is compared.
// Exits non-zero when the deciles or the RFM scores take more than 1.5 times
// their statement, the scoring step takes a second or more, or the results
// differ; the last line names the case that failed.
//   BENCH_CASE=rfm or BENCH_CASE=deciles runs that case alone, for a profile.
#include "analysis/decile/decile.h"
#include "bench/benchkit.h"
#include "analysis/rfm/rfm.h"
#include "common/context.h"
#include "common/database.h"
#include "common/secrets.h"
#include "common/textfile.h"
#include "data/records.h"
#include "data/tables.h"
#include "selection/memberlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

constexpr int Customers = 100000, Rows = 1000000;

QString member(int i) { return QString::number(i).rightJustified(7, QLatin1Char('0')); }

void fill(Database &db)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> day(0, 364), amount(100, 30000), who(1, Customers), kind(0, 9);
    db.beginTrans();
    Statement ins = db.prepare(tables::insertSql(tables::customerTable()));
    CustomerRecord c;
    for (int i = 1; i <= Customers; ++i) {
        c.M1KaiBan = member(i);
        c.M1KhSeib = QString::number(i % 3);
        c.M1SakRgk = amount(rng) * 10;
        c.M1SakRik = i % 40;
        c.M1SakHby = QDate(2026, 1, 1).addDays(day(rng)).toString(QStringLiteral("yyyyMMdd"));
        SP_PutCustomerRecord(ins, c);
        ins.exec();
    }
    Statement h = db.prepare(QStringLiteral("INSERT OR IGNORE INTO \"M2_ポイント履歴\" (M2CusCod, M2BuyYmd, M2BuyHks, M2FlgSyu, "
                                            "M2FlgHpn, M2BuyGak) VALUES (?, ?, ?, ?, '', ?)"));
    for (int i = 0; i < Rows; ++i) {
        const int k = kind(rng);
        h.bind(1, member(who(rng)))
            .bind(2, QDate(2026, 1, 1).addDays(day(rng)).toString(QStringLiteral("yyyyMMdd")))
            .bind(3, QString::asprintf("%06d", i % 240000))
            .bind(4, k < 8 ? QStringLiteral("1") : QStringLiteral("3"))
            .bind(5, amount(rng));
        h.exec();
    }
    db.commitTrans();
}

QString digest(Database &db, const QString &sql)
{
    Statement q = db.prepare(sql);
    QByteArray all;
    while (q.next())
        all += q.text(0).toUtf8() + '\n';
    return QString::number(qHash(all)) + QStringLiteral("/") + QString::number(all.size());
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString work = dir.path() + QStringLiteral("/"), master = work + QStringLiteral("TAV_MST.MDB");
    tav::resetContext();
    tav::ctx().settings.workFolder = work;
    tav::ctx().paths.masterDatabase = master;
    tav::ctx().paths.workDatabase = work + QStringLiteral("TAV_TRN.MDB");
    tav::ctx().paths.settingsFolder = work;
    secrets::createKeyFile(work + QLatin1String(secrets::KeyFileName));
    tables::createMasterDatabase(master);
    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    Database &db = SP_Db();
    fill(db);
    // Both sides start with the master tables in the page cache: otherwise the
    // side that runs first reads them from the file for the other one.
    analysis::useLargeCache(db);
    db.exec(QStringLiteral("SELECT COUNT(M2BuyGak), COUNT(M2BuyHks) FROM \"M2_ポイント履歴\" NOT INDEXED; "
                           "SELECT COUNT(M1SakHby) FROM \"M1_お客様マスタ\" NOT INDEXED"));
    QStringList members;
    for (int i = 1; i <= Customers; ++i)
        members << member(i);
    textfile::writeFileAtomic(work + QStringLiteral("L.KEY"), selection::memberListBytes(members));
    // The RFM program may take the last visit from the period; the decile program never does.
    const analysis::PurchasePeriod rfmPeriod{true, QStringLiteral("20260101"), QStringLiteral("20260630"), true};
    const analysis::PurchasePeriod decilePeriod{true, QStringLiteral("20260101"), QStringLiteral("20260630"), false};
    constexpr int Rounds = 3;
    benchkit::Verdict verdict(1.5);

    const QByteArray only = qgetenv("BENCH_CASE");
    // ---- RFM
    if (only.isEmpty() || only == "rfm") {
        analysis::RfmScoring s;
        s.baseDate = QStringLiteral("20261231");
        auto th = [](const char *a, const char *b, const char *c, const char *d) {
            return analysis::Thresholds{QString(), QString(), QString::fromLatin1(d), QString::fromLatin1(c),
                                        QString::fromLatin1(b), QString::fromLatin1(a)};
        };
        s.thresholds = {th("190", "200", "220", "250"), th("8", "6", "4", "2"), th("10", "6", "3", "1")};
        s.grouping = analysis::sampleGrouping();
        s.period = rfmPeriod;
        double scoring = 1e300;
        const benchkit::Pair rfm = benchkit::alternate(
            Rounds,
            [&] {
                // PrepareRfmData's two steps; the scoring, the second, is also timed apart.
                analysis::PrepareRfmTable(db, work + QStringLiteral("L.KEY"), QStringLiteral("WorkRFM_1"), s.period);
                QElapsedTimer t;
                t.start();
                analysis::ScoreRfm(db, QStringLiteral("WorkRFM_1"), s, Customers);
                scoring = std::min(scoring, ms(t));
            },
            [&] {
                // The same scores by hand: totals within the period, then the ranks
                // (units of 10,000 yen rounded with halves to the even neighbour, as the ranks take them).
                db.exec(QStringLiteral("DROP TABLE IF EXISTS RefRFM"));
                db.exec(QStringLiteral(
                    "CREATE TABLE RefRFM AS WITH p AS (SELECT M2CusCod m, SUM(CASE WHEN M2FlgSyu IN ('1','3') THEN M2BuyGak ELSE 0 END) amt,"
                    " SUM(M2FlgSyu = '1') vis, MAX(M2BuyYmd) lastd FROM \"M2_ポイント履歴\" WHERE M2BuyYmd BETWEEN '20260101' AND '20260630' GROUP BY M2CusCod),"
                    " c AS (SELECT M1KaiBan, COALESCE(p.amt, 0) amt, COALESCE(p.vis, 0) vis, COALESCE(p.lastd, '20260630') lastd"
                    " FROM \"M1_お客様マスタ\" LEFT JOIN p ON p.m = M1KaiBan),"
                    " d AS (SELECT M1KaiBan, amt, vis, CAST(julianday('2026-12-31') - julianday(substr(lastd,1,4)||'-'||substr(lastd,5,2)||'-'||substr(lastd,7,2)) AS INTEGER) days,"
                    " amt / 10000 + (CASE WHEN amt % 10000 > 5000 OR (amt % 10000 = 5000 AND (amt / 10000) % 2 = 1) THEN 1 ELSE 0 END) units FROM c)"
                    " SELECT M1KaiBan, (CASE WHEN days <= 190 THEN '5' WHEN days <= 200 THEN '4' WHEN days <= 220 THEN '3' WHEN days <= 250 THEN '2' ELSE '1' END)"
                    " || (CASE WHEN vis >= 8 THEN '5' WHEN vis >= 6 THEN '4' WHEN vis >= 4 THEN '3' WHEN vis >= 2 THEN '2' ELSE '1' END)"
                    " || (CASE WHEN units >= 10 THEN '5' WHEN units >= 6 THEN '4' WHEN units >= 3 THEN '3' WHEN units >= 1 THEN '2' ELSE '1' END) code FROM d"));
            });
        const bool sameRfm = digest(db, QStringLiteral("SELECT M1KaiBan || \"RFM値\" FROM WorkRFM_1 ORDER BY M1KaiBan")) ==
                             digest(db, QStringLiteral("SELECT M1KaiBan || code FROM RefRFM ORDER BY M1KaiBan"));
        benchkit::show("RFM scores", rfm);
        std::printf("RFM scoring step %.0f ms (limit 1000 ms), same codes %s\n", scoring, sameRfm ? "yes" : "NO");
        verdict.add("RFM scores", rfm, sameRfm && scoring < 1000);
    }
    // ---- deciles
    if (only.isEmpty() || only == "deciles") {
        const benchkit::Pair deciles = benchkit::alternate(
            Rounds,
            [&] {
                analysis::PrepareDecileData(db, work + QStringLiteral("L.KEY"), QStringLiteral("WorkDesir_1"), decilePeriod,
                                            Customers);
            },
            [&] {
                // Sorted by the period's amount and then the stored last visit, as
                // the decile pass sorts; equal ones by member number.
                db.exec(QStringLiteral("DROP TABLE IF EXISTS RefDesir"));
                db.exec(QStringLiteral(
                    "CREATE TABLE RefDesir AS WITH p AS (SELECT M2CusCod m, SUM(CASE WHEN M2FlgSyu IN ('1','3') THEN M2BuyGak ELSE 0 END) amt"
                    " FROM \"M2_ポイント履歴\" WHERE M2BuyYmd BETWEEN '20260101' AND '20260630' GROUP BY M2CusCod)"
                    " SELECT M1KaiBan, MIN(10, (ROW_NUMBER() OVER (ORDER BY COALESCE(p.amt, 0) DESC, M1SakHby DESC, M1KaiBan) - 1) / 10000 + 1) d"
                    " FROM \"M1_お客様マスタ\" LEFT JOIN p ON p.m = M1KaiBan"));
            });
        Statement differ = db.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM RefDesir AS r LEFT JOIN WorkDesir_1 AS w ON w.M1KaiBan = r.M1KaiBan"
            " WHERE w.DesiruTi IS NOT printf('%02d', r.d)"));
        differ.next();
        const qint64 moved = differ.int64(0);
        differ.reset();
        Statement rows = db.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM WorkDesir_1), (SELECT COUNT(*) FROM RefDesir)"));
        rows.next();
        const bool sameDeciles = moved == 0 && rows.int64(0) == rows.int64(1);
        rows.reset();
        benchkit::show("deciles", deciles);
        std::printf("deciles: %lld of %d members in another decile than the statement's\n", moved, Customers);
        verdict.add("deciles", deciles, sameDeciles);
    }
    SP_CloseDatabases();
    return verdict.finish();
}
