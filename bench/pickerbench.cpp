// The customer picker and the customer search over 100,000 customers, each
// against the same query run through the bare SQLite C API in the same run
// (prepared once, as our side keeps its statements), and the time until the
// picker window shows its first page. Exits 1 when page 1 of the picker takes
// more than 1.5 times the bare query, on wall or processor time.
#include "bench/benchkit.h"
#include "common/database.h"
#include "data/customersearch.h"
#include "data/pickers.h"
#include "data/pickersform.h"
#include "data/records.h"
#include "data/tables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Customers = 100000;
constexpr int Runs = 25;

const char *const kKana[] = {"ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ",
                             "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ",
                             "ヘ", "ホ", "マ", "ミ", "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ"};

void fill(Database &db)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, int(std::size(kKana)) - 1), len(3, 7);
    Transaction tx(db);
    Statement ins = db.prepare(tables::insertSql(tables::customerTable()));
    CustomerRecord c;
    c.M1KhSraB = QStringLiteral("20200105");
    c.M1SakHby = QStringLiteral("20240331");
    c.M1KhNamZ = QStringLiteral("山田　太郎");
    c.M1KhADD1 = QStringLiteral("東京都渋谷区神宮前");
    c.M1KhZIPC = QStringLiteral("1500001");
    c.M1KhBart = QStringLiteral("19650412");
    for (int i = 1; i <= Customers; ++i) {
        c.M1KaiBan = QString::number(i).rightJustified(7, QLatin1Char('0'));
        c.M1KhSeib = QString::number(i % 3);
        QString kana;
        for (int n = len(rng); n > 0; --n)
            kana += QString::fromUtf8(kKana[pick(rng)]);
        c.M1KhNamH = kana;
        SP_PutCustomerRecord(ins, c);
        ins.exec();
    }
    tx.commit();
}

constexpr int Rounds = 7; // alternating rounds, best of each
constexpr int Pages = 200; // page reads per round

// Median of the runs, in milliseconds (the window figures, not judged).
double median(const std::function<void()> &fn)
{
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The first page straight from SQLite with one statement prepared before the
// runs: reset, bind, step, read every column.
class Bare {
public:
    Bare(sqlite3 *db, const char *sql, std::vector<std::string> values) : m_values(std::move(values))
    {
        sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr);
    }
    ~Bare() { sqlite3_finalize(m_st); }
    void page()
    {
        sqlite3_reset(m_st);
        for (size_t i = 0; i < m_values.size(); ++i)
            sqlite3_bind_text(m_st, int(i) + 1, m_values[i].c_str(), -1, SQLITE_TRANSIENT);
        size_t bytes = 0;
        while (sqlite3_step(m_st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(m_st); ++c)
                bytes += size_t(sqlite3_column_bytes(m_st, c)) + (sqlite3_column_text(m_st, c) ? 1 : 0);
        volatile size_t sink = bytes; // keeps the reads from being optimised away
        (void)sink;
    }

private:
    sqlite3_stmt *m_st = nullptr;
    std::vector<std::string> m_values;
};

benchkit::Pair judge(const std::function<void()> &ours, Bare &bare)
{
    return benchkit::alternate(Rounds, [&] { for (int i = 0; i < Pages; ++i) ours(); },
                               [&] { for (int i = 0; i < Pages; ++i) bare.page(); });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/TAV_MST.MDB");
    tables::createMasterDatabase(path);
    auto db = Database::open(path);
    QElapsedTimer fillTime;
    fillTime.start();
    fill(*db);
    std::printf("%d customers written in %.2f s\n", Customers, fillTime.nsecsElapsed() / 1e9);

    sqlite3 *raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);

    // Picker at a start key: 16 lines and the first key of the next page.
    PickerRequest req;
    req.mode = 2;
    req.startKey = QStringLiteral("0050000");
    Bare pickBare(raw,
                  "SELECT * FROM \"M1_お客様マスタ\" WHERE \"M1KaiBan\" >= ?1 "
                  "ORDER BY \"M1KaiBan\" ASC LIMIT 17",
                  {"0050000"});
    const benchkit::Pair pick = judge(
        [&] {
            pickers::Pager p(*db, pickers::pickerQuery(pickers::Kind::Customer, req));
            p.open();
        },
        pickBare);
    benchkit::show("customer picker, page 1 from 0050000 (x200)", pick);
    benchkit::Verdict verdict(1.5);
    verdict.add(pick);
    const double nextOurs = median([&] {
        pickers::Pager p(*db, pickers::pickerQuery(pickers::Kind::Customer, req));
        p.open();
        for (int i = 0; i < 10; ++i)
            p.nextPage();
    });
    std::printf("%-46s %9.3f ms\n", "customer picker, page 1 then 10 next pages", nextOurs);

    // The window: made, page 1 read under the notice window, shown. The first
    // one of the process also loads the list font.
    auto openWindow = [&] {
        pickers::ListWindow w(pickers::pickerLayout(pickers::Kind::Customer));
        w.start(*db, pickers::pickerQuery(pickers::Kind::Customer, req),
                pickers::caption(pickers::definition(pickers::Kind::Customer), req));
        w.show();
        QApplication::processEvents();
        w.hide();
    };
    QElapsedTimer cold;
    cold.start();
    openWindow();
    std::printf("%-46s %9.3f ms\n", "picker window, first of the process", cold.nsecsElapsed() / 1e6);
    const double windowMs = median(openWindow);
    std::printf("%-46s %9.3f ms  (limit 50 ms)\n", "customer picker window shown with page 1", windowMs);

    // Search by a part of the kana name: a common part and a rare one (the rare one reads the table).
    for (const char *part : {"ヤマ", "ヌネノ"}) {
        custsearch::SearchConditions cond;
        cond.kanaName = QString::fromUtf8(part);
        Bare direct(raw,
                    "SELECT * FROM \"M1_お客様マスタ\" WHERE (\"M1KhNamH\" LIKE ?1 ESCAPE '\\') "
                    "ORDER BY \"M1KaiBan\" ASC LIMIT 21",
                    {std::string("%") + part + "%"});
        const benchkit::Pair found = benchkit::alternate(
            3,
            [&] {
                pickers::Pager p(*db, custsearch::searchQuery(cond));
                p.open();
            },
            [&] { direct.page(); });
        char label[96];
        std::snprintf(label, sizeof label, "search kana name contains %s, page 1", part);
        benchkit::show(label, found); // shown, not judged: the scan of the table decides it
    }
    sqlite3_close(raw);
    return verdict.finish();
}
