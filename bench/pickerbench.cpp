// The customer picker and the customer search over 100,000 customers, each
// against the same query run through the bare SQLite C API in the same run
// (prepared once, as our side keeps its statements), and the time until the
// picker window shows its first page. Exits 1 when page 1 of the picker takes
// more than 1.5 times the bare query, on wall or processor time, or when a
// page of our side differs from the rows the bare query read (each row's key
// and its list line, checked after the timing).
#include "bench/benchkit.h"
#include "common/database.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/customersearch.h"
#include "data/listdates.h"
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
#include <map>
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
// A case of a few milliseconds a round goes on for rounds until each side has
// run this long in all: the best of seven is still mostly the other work of a
// loaded machine.
constexpr double MinSeconds = 2.0;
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
// runs: reset, bind, step, read every column and keep its text (in buffers
// kept from page to page) for the comparison after the timing.
class Bare {
public:
    Bare(sqlite3 *db, const char *sql, std::vector<std::string> values) : m_values(std::move(values))
    {
        sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr);
        for (int c = 0; c < sqlite3_column_count(m_st); ++c)
            m_columns[sqlite3_column_name(m_st, c)] = c;
    }
    ~Bare() { sqlite3_finalize(m_st); }
    void page()
    {
        sqlite3_reset(m_st);
        for (size_t i = 0; i < m_values.size(); ++i)
            sqlite3_bind_text(m_st, int(i) + 1, m_values[i].c_str(), -1, SQLITE_TRANSIENT);
        m_count = 0;
        while (sqlite3_step(m_st) == SQLITE_ROW) {
            if (m_rows.size() <= m_count)
                m_rows.emplace_back(size_t(sqlite3_column_count(m_st)));
            std::vector<std::string> &row = m_rows[m_count++];
            for (int c = 0; c < sqlite3_column_count(m_st); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
                row[size_t(c)].assign(text ? text : "", size_t(sqlite3_column_bytes(m_st, c)));
            }
        }
    }
    // The values bound at the next page (a later page starts at a key).
    void bindAt(std::vector<std::string> values) { m_values = std::move(values); }
    size_t rows() const { return m_count; }
    QString text(size_t row, const char *column) const
    {
        return QString::fromStdString(m_rows[row][size_t(m_columns.at(column))]);
    }

private:
    sqlite3_stmt *m_st = nullptr;
    std::vector<std::string> m_values;
    std::map<std::string, int> m_columns;
    std::vector<std::vector<std::string>> m_rows;
    size_t m_count = 0;
};

// A page as our pager left it.
struct OurPage {
    QStringList keys, lines;
    bool atEnd = true;
    explicit OurPage(const pickers::Pager &p) : keys(p.keys()), lines(p.lines()), atEnd(p.atEnd()) {}
    OurPage() = default;
};

QString fitted(const Bare &bare, size_t row, const char *column, int width)
{
    return SP_FitToByteWidth(SP_TrimAll(bare.text(row, column)), width);
}

// The list lines the bare rows make: after "0001: <key>  ", the picker's
// dates, or the search's birth date, postal code and telephone, then the sex,
// names and address of both.
QString personRest(const Bare &b, size_t r)
{
    return pickers::sexText(b.text(r, "M1KhSeib")) + fitted(b, r, "M1KhNamZ", 14) + QLatin1Char(' ') +
           fitted(b, r, "M1KhNamH", 14) + QLatin1Char(' ') + fitted(b, r, "M1KhADD1", 20) + QLatin1Char(' ');
}

QString pickerRest(const Bare &b, size_t r)
{
    return listdates::slash(b.text(r, "M1KhSraB")) + QLatin1Char(' ') + listdates::slash(b.text(r, "M1SakHby")) +
           QLatin1Char(' ') + personRest(b, r);
}

QString searchRest(const Bare &b, size_t r)
{
    const QString zip = b.text(r, "M1KhZIPC");
    return custsearch::birthDateText(b.text(r, "M1KhBart")) + QLatin1Char(' ') + zip.left(3) + QLatin1Char('-') +
           zip.mid(3) + QLatin1Char(' ') + b.text(r, "M1KhTEL1") + QLatin1Char(' ') + personRest(b, r);
}

// Page `page` of our side against the rows the bare query read for it (one
// more than a page when another follows): the same keys in the same order,
// each line as the bare row's values make it, and the same end. The first
// difference is printed.
bool samePage(const char *what, int page, const OurPage &ours, const Bare &bare, int pageSize,
              QString (*rest)(const Bare &, size_t))
{
    const size_t shown = std::min(bare.rows(), size_t(pageSize));
    auto differ = [&](const QString &why) {
        std::printf("%s, page %d: %s\n", what, page, qPrintable(why));
        return false;
    };
    if (size_t(ours.lines.size()) != shown || size_t(ours.keys.size()) != shown)
        return differ(QStringLiteral("%1 lines, the bare query %2").arg(ours.lines.size()).arg(shown));
    for (size_t r = 0; r < shown; ++r) {
        const QString key = bare.text(r, "M1KaiBan");
        const QString line = pickers::sequenceText((page - 1) * pageSize + int(r) + 1) + QStringLiteral(": ") + key +
                             QStringLiteral("  ") + rest(bare, r);
        if (ours.keys[int(r)] != key || ours.lines[int(r)] != line)
            return differ(QStringLiteral("line %1 is \"%2\", the bare row makes \"%3\"")
                              .arg(r + 1)
                              .arg(ours.lines[int(r)], line));
    }
    if (ours.atEnd != (bare.rows() <= size_t(pageSize)))
        return differ(QStringLiteral("the end of the list differs"));
    return true;
}

benchkit::Pair judge(const std::function<void()> &ours, Bare &bare)
{
    return benchkit::alternate(
        Rounds, [&] { for (int i = 0; i < Pages; ++i) ours(); }, [&] { for (int i = 0; i < Pages; ++i) bare.page(); },
        {}, MinSeconds);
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
    OurPage pickOurs;
    const benchkit::Pair pick = judge(
        [&] {
            pickers::Pager p(*db, pickers::pickerQuery(pickers::Kind::Customer, req));
            p.open();
            pickOurs = OurPage(p);
        },
        pickBare);
    benchkit::show("customer picker, page 1 from 0050000 (x200)", pick);
    benchkit::Verdict verdict(1.5);
    verdict.add("customer picker", pick, samePage("customer picker", 1, pickOurs, pickBare, 16, pickerRest));
    std::vector<OurPage> nextPages;
    const double nextOurs = median([&] {
        pickers::Pager p(*db, pickers::pickerQuery(pickers::Kind::Customer, req));
        p.open();
        nextPages.assign(1, OurPage(p));
        for (int i = 0; i < 10; ++i) {
            p.nextPage();
            nextPages.emplace_back(p);
        }
    });
    std::printf("%-46s %9.3f ms\n", "customer picker, page 1 then 10 next pages", nextOurs);
    // The pages after page 1, read by the bare query from the key of the
    // first row after the page before.
    bool nextSame = true;
    for (size_t n = 0; n < nextPages.size() && nextSame; ++n) {
        nextSame = samePage("customer picker, next pages", int(n) + 1, nextPages[n], pickBare, 16, pickerRest);
        if (pickBare.rows() > 16)
            pickBare.bindAt({pickBare.text(16, "M1KaiBan").toStdString()});
        pickBare.page();
    }
    if (!nextSame)
        verdict.differs("customer picker, next pages");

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
        OurPage foundOurs;
        const benchkit::Pair found = benchkit::alternate(
            3,
            [&] {
                pickers::Pager p(*db, custsearch::searchQuery(cond));
                p.open();
                foundOurs = OurPage(p);
            },
            [&] { direct.page(); }, {}, MinSeconds);
        char what[64], label[96];
        std::snprintf(what, sizeof what, "search kana name contains %s", part);
        std::snprintf(label, sizeof label, "%s, page 1", what);
        benchkit::show(label, found); // shown, not judged: the scan of the table decides it
        if (!samePage(what, 1, foundOurs, direct, 20, searchRest))
            verdict.differs(what);
    }
    sqlite3_close(raw);
    return verdict.finish();
}
