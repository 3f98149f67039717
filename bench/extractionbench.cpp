// The extraction over 100,000 customers for three typical condition sets,
// each against one hand-written SQL statement giving the same members, run
// through the bare SQLite C API on the same master file in the same run.
// The sides run alternately, best of five each (or of a second's runs, when
// more), on wall and processor time;
// exits 1 when a set differs or an extraction takes more than 1.5 times its
// statement.
//   extractionbench [customers]
#include "bench/benchkit.h"
#include "common/context.h"
#include "common/database.h"
#include "common/secrets.h"
#include "data/records.h"
#include "data/tables.h"
#include "selection/extraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <vector>

using namespace selection;

namespace {

constexpr int Runs = 5;
// A run at 10,000 customers takes a few milliseconds: each side goes on for a
// second in all, so its best is its own and not a lull in the other work.
constexpr double MinSeconds = 1.0;
// A fixed date keeps ages the same whenever the bench runs. The AGE macro spells out the same day
// as 2024 and '0715', so a change here has to be made there as well.
const QDate Today(2024, 7, 15);

// Inserts the customers through one prepared statement. Random fields come from a generator with a
// fixed seed, so repeated runs with the same build and count give the same rows. An extra pick()
// shifts the values of every pick after it.
void fill(Database &db, int customers)
{
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // One transaction around the whole loop: without it SQLite would commit each insert by itself,
    // which is very slow at 100,000 rows.
    Transaction tx(db);
    Statement ins = db.prepare(tables::insertSql(tables::customerTable()));
    for (int i = 1; i <= customers; ++i) {
        CustomerRecord c = SP_ClearCustomerRecord();
        // Padded to seven digits, 1 becomes "0000001", so text order is number order. The rank
        // statement breaks ties by this column.
        c.M1KaiBan = QString::number(i).rightJustified(7, QLatin1Char('0'));
        c.M1KhNamH = QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ");
        c.M1KhNamZ = QStringLiteral("山田　太郎");
        c.M1KhSeib = QString::number(pick(1, 2));
        // Days stop at 28, so every month gives a valid date. Year 1987, month 4, day 12 becomes
        // "19870412": the padding lets the statements compare dates as text and cut out month and
        // day with substr.
        c.M1KhBart = QStringLiteral("%1%2%3").arg(pick(1940, 2005)).arg(pick(1, 12), 2, 10, QLatin1Char('0')).arg(pick(1, 28), 2, 10, QLatin1Char('0'));
        c.M1KhSraB = QStringLiteral("%1%2%3").arg(pick(2015, 2024)).arg(pick(1, 12), 2, 10, QLatin1Char('0')).arg(pick(1, 28), 2, 10, QLatin1Char('0'));
        c.M1SakHby = QStringLiteral("%1%2%3").arg(pick(2020, 2024)).arg(pick(1, 12), 2, 10, QLatin1Char('0')).arg(pick(1, 28), 2, 10, QLatin1Char('0'));
        c.M1KhZIPC = QStringLiteral("1500001");
        c.M1KhADD1 = QStringLiteral("東京都渋谷区神宮前");
        c.M1KhADD2 = QStringLiteral("１丁目２番３号");
        c.M1KhTEL1 = QStringLiteral("03-1234-5678");
        c.M1KhMemo = QStringLiteral("来店時に声掛け");
        c.M1EmaAdr = QStringLiteral("taro%1@example.jp").arg(i);
        c.M1MisBan = QStringLiteral("%1").arg(pick(1, 10), 4, 10, QLatin1Char('0'));
        // Picks 1 and 2 give "1" and pick 3 gives "2", so about two thirds of the customers pass
        // the DM statement's M1DmmOsr = '1'.
        c.M1DmmOsr = QString::number(pick(1, 3) == 3 ? 2 : 1);
        c.M1EmaOsr = QString::number(pick(1, 2));
        c.M1SakRgk = pick(0, 2000000);
        c.M1SakPoG = pick(0, 5000);
        c.M1BunJh1 = QStringLiteral("会員種別");
        c.M1BunJC1 = QStringLiteral("%1").arg(pick(1, 20), 2, 10, QLatin1Char('0'));
        SP_PutCustomerRecord(ins, c);
        ins.exec();
    }
    tx.commit();
}

// set and sql describe the same members in two ways; change one and the other must follow, or the
// case is reported as differing.
struct Case {
    const char *name;
    QString screenMode;
    std::function<void(ConditionRecord &)> set;
    const char *sql; // the same members, by hand
};

// Collects the first column of the result as a set, so row order and duplicates play no part in
// the comparison. A statement that does not compile prints SQLite's message and yields an empty
// set.
QSet<QString> bareSet(sqlite3 *db, const char *sql)
{
    QSet<QString> out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        out.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    // An unfinalized statement would keep sqlite3_close from closing the connection at the end.
    sqlite3_finalize(st);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int customers = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString work = dir.path() + QStringLiteral("/work/"), data = dir.path() + QStringLiteral("/data/"),
                  settings = dir.path() + QStringLiteral("/INI/");
    for (const QString &f : {work, data + QStringLiteral("DATA"), settings})
        QDir().mkpath(f);
    secrets::createKeyFile(settings + QLatin1String(secrets::KeyFileName));
    // A reference to the shared context, not a copy. The rebuild and open calls below are given no
    // paths, so the folders and database names are set first.
    auto &c = tav::ctx();
    c.settings.workFolder = work;
    c.settings.dataFolder = data;
    c.paths.settingsFolder = settings;
    c.paths.masterDatabase = data + QStringLiteral("DATA/TAV_MST.MDB");
    c.paths.workDatabase = work + QStringLiteral("TAV_TRN.MDB");
    tables::createMasterDatabase(c.paths.masterDatabase);
    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    fill(SP_Db(), customers);

    // Ages on 2024-07-15 from a valid birth date: full years, one less before the birthday.
#define AGE "(2024 - CAST(substr(M1KhBart, 1, 4) AS INTEGER) - (substr(M1KhBart, 5, 4) > '0715'))"
    // AGE subtracts SQLite's 1 or 0 from the comparison: born 19940715 gives 30, born 19940716
    // gives 29.
    const std::vector<Case> cases = {
        {"sex required, birth month included, first visit excluded", QString(),
         [](ConditionRecord &r) {
             r[4] = "3"; r[5] = "1";
             // The statement joins this condition to the sex with OR, so a customer born on 0412
             // is a member whatever the sex, unless the first visit falls in 2018 or 2019.
             r[36] = "2"; r[37] = "0412";
             r[6] = "4"; r[7] = "20180101"; r[8] = "20191231";
         },
         "SELECT M1KaiBan FROM \"M1_お客様マスタ\" WHERE (M1KhSeib = '1' OR substr(M1KhBart, 5, 4) = '0412') "
         "AND NOT (M1KhSraB >= '20180101' AND M1KhSraB <= '20191231')"},
        {"DM mode, purchase total, last visit, shop", QStringLiteral("DM"),
         [](ConditionRecord &r) {
             // Purchase totals are entered in thousands: "100" and "900" stand against 100000 and
             // 900000 in the statement.
             r[51] = "3"; r[52] = "100"; r[53] = "900";
             r[47] = "3"; r[48] = "20230101"; r[49] = "";
             r[15] = "3"; r[16] = "0003";
         },
         "SELECT M1KaiBan FROM \"M1_お客様マスタ\" WHERE M1SakRgk >= 100000 AND M1SakRgk <= 900000 "
         "AND M1SakHby >= '20230101' AND M1MisBan = '0003' AND M1DmmOsr = '1'"},
        {"rank top 20000, age 30 to 49, one classification", QString(),
         [](ConditionRecord &r) {
             // The rank is taken over all customers before age and classification narrow it, hence
             // the subselect. With 20,000 customers or fewer it leaves nobody out.
             r[54] = "3"; r[55] = "1"; r[56] = "20000";
             r[33] = "3"; r[34] = "30"; r[35] = "49";
             r[77] = "3"; r[78 + 2] = "1";
         },
         "SELECT M1KaiBan FROM \"M1_お客様マスタ\" WHERE M1KaiBan IN (SELECT M1KaiBan FROM \"M1_お客様マスタ\" "
         "ORDER BY M1SakRgk DESC, M1KaiBan LIMIT 20000) AND " AGE " BETWEEN 30 AND 49 AND M1BunJC1 = '03'"},
    };

    sqlite3 *bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(c.paths.masterDatabase).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    benchkit::Verdict verdict(1.5);
    // BENCH_CASE=n runs only the n-th set (from 1), for a profile of it.
    const int only = qEnvironmentVariableIntValue("BENCH_CASE");
    int number = 0;
    for (const Case &k : cases) {
        // The count goes up before the test, so skipped cases count too: BENCH_CASE=2 passes over
        // 1, runs 2 and passes over 3. Unset, it reads as 0 and every case runs.
        if (++number != only && only > 0)
            continue;
        // Each case starts from freshly reset conditions, so no field set by the previous case
        // carries over.
        ConditionRecord r = SP_ResetConditionsForMode(ConditionRecord(), QString());
        k.set(r);
        ExtractionOptions o;
        o.screenMode = k.screenMode;
        o.today = Today;
        const QString list = work + QStringLiteral("BENCH.KEY");
        // With BENCH_STEPS set, the time spent up to each step of the last run.
        QElapsedTimer stepClock;
        QStringList steps;
        if (qEnvironmentVariableIsSet("BENCH_STEPS"))
            o.onStep = [&](const QString &s) { steps << QStringLiteral("%1 %2").arg(s).arg(stepClock.nsecsElapsed() / 1e6, 0, 'f', 1); };
        QSet<QString> got, want;
        // The sides alternately, best of each.
        const benchkit::Pair p = benchkit::alternate(
            Runs,
            [&] {
                // Clearing here leaves only the last run's steps, with times counted from that
                // run's start.
                steps.clear();
                stepClock.start();
                SP_RunExtraction(SP_Db(), QStringLiteral("CR"), r, list, QStringLiteral("NOR"), 0, o);
            },
            [&] { want = bareSet(bare, k.sql); }, {}, MinSeconds);
        // The list is read back after the timing, so this costs the engine side nothing; the
        // statement's side builds its set within its timed run.
        for (const MemberListRecord &m : readMemberList(list))
            got.insert(m.memberNumber);
        const bool same = got == want;
        std::printf("%s: %lld members%s\n", k.name, qint64(got.size()), same ? "" : " (SETS DIFFER)");
        benchkit::show("  engine / statement", p);
        verdict.add(k.name, p, same);
        if (!steps.isEmpty()) {
            QElapsedTimer t;
            t.start();
            {
                Transaction tr(SP_Db());
                BuildPurchaseRankWorkTable(SP_Db(), r, QStringLiteral("BenchRank"));
                steps << QStringLiteral("rank table %1").arg(t.nsecsElapsed() / 1e6, 0, 'f', 1);
                // Restarted so that the age figure stands alone, unlike the step times above,
                // which add up.
                t.restart();
                BuildAgeWorkTable(SP_Db(), r, QStringLiteral("BenchAge"), Today);
                steps << QStringLiteral("age table %1").arg(t.nsecsElapsed() / 1e6, 0, 'f', 1);
            }
            std::printf("  %s\n", qPrintable(steps.join(QStringLiteral(", "))));
        }
        // Equal counts here mean that the two sides chose different members, not more or fewer.
        if (!same)
            std::printf("  engine %lld, statement %lld\n", qint64(got.size()), qint64(want.size()));
    }
    sqlite3_close(bare);
    SP_CloseDatabases();
    return verdict.finish();
}
