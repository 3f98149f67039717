/*
 * Scores customers by recency, frequency and monetary value, and converts between rank digits,
 * cell codes, cell numbers and group letters. A run has two steps that meet in temp tables, so
 * both need the same connection and the same period: PrepareRfmTable fills temp.RfmRows, then
 * ScoreRfm reads it, collects scores in temp.RfmScores and writes the work table. Cell arrays have
 * 126 places so that cells keep their numbers 1 to 125; in the lookups, 0 means no cell. Groupings
 * and thresholds are also stored as fixed-length files, whose readers refuse shorter ones.
 */
#include "analysis/rfm/rfm.h"

#include "common/codec.h"
#include "common/database.h"
#include "common/textfile.h"
#include "analysis/decile/decile.h"
#include "selection/memberlist.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <cmath>

namespace analysis {

namespace {

// Digits of the outer, middle and inner axis of cell i: each runs 5 down to 1.
std::array<int, 3> parts(int index)
{
    // Index 8 gives k = 7 and so 5, 4, 3: outer 5 - 7/25, middle 5 - 7/5, inner 5 - 7%5. The
    // callers decide which rank each axis stands for.
    const int k = index - 1;
    return {5 - k / 25, 5 - (k % 25) / 5, 5 - k % 5};
}

// The digits are in the order R, F, M whatever the layout, so one code names the same cell in all
// three orders.
QString code(int r, int f, int m) { return QString::number(r) + QString::number(f) + QString::number(m); }

bool inRange(int index) { return index >= 1 && index <= 125; }

// The numbers of thresholds 2..5, read once for a whole run.
struct Limits {
    std::array<double, 6> at{};
    explicit Limits(const Thresholds &t)
    {
        for (int k = 2; k <= 5; ++k)
            at[k] = thresholdValue(t[k]);
    }
};

// Tries the highest rank first, so thresholds are expected to fall from 5 to 2. With 50/30/10/2, a
// value of 30 gets 4 and a value of 1 gets 1. An empty threshold counts as 0, which any value from
// 0 up reaches.
int rankUp(double value, const Limits &l)
{
    for (int k = 5; k >= 2; --k)
        if (value >= l.at[k])
            return k;
    return 1;
}

// Rounding comes before the comparison with the thresholds: 95,000 yen becomes 10 and reaches a
// threshold of 10, while 94,999 yen becomes 9 and does not.
double monetaryUnits(qint64 yen) { return std::nearbyint(double(yen) / 10000.0); } // halves to even

constexpr int GroupTemplateLength = 125, ThresholdTemplateLength = 60;

} // namespace

QString CellCodeAt(int index)
{
    if (!inRange(index))
        return QStringLiteral("000");
    // The names follow the axes from outer to inner, while code() takes r, f, m. Index 8 has R5,
    // M4, F3 and gives "534"; the same index gives "354" by frequency and "435" by monetary.
    const auto [r, m, f] = parts(index);
    return code(r, f, m);
}

QString CellCodeAtByFrequency(int index)
{
    if (!inRange(index))
        return QStringLiteral("000");
    const auto [f, m, r] = parts(index);
    return code(r, f, m);
}

QString CellCodeAtByMonetary(int index)
{
    if (!inRange(index))
        return QStringLiteral("000");
    const auto [m, r, f] = parts(index);
    return code(r, f, m);
}

int SP_CellIndexOf(const QString &c)
{
    if (c.size() != 3)
        return 0;
    // A character outside 1 to 5 yields 0, which no valid digit can be, so "000" and other foreign
    // codes end as index 0.
    auto digit = [&c](int at) { return c[at] >= u'1' && c[at] <= u'5' ? c[at].unicode() - u'0' : 0; };
    const int r = digit(0), f = digit(1), m = digit(2);
    if (!r || !f || !m)
        return 0;
    return SP_CellIndexOf(r, f, m);
}

// The inverse of CellCodeAt: digits 4, 2, 5 give 25 + 0 + 3 + 1 = 29. The digits are not checked
// here, so callers must pass 1 to 5 to stay within the arrays.
int SP_CellIndexOf(int r, int f, int m) { return (5 - r) * 25 + (5 - m) * 5 + (5 - f) + 1; }

QString SP_GroupOfCell(const Grouping &grouping, const QString &c)
{
    const int i = SP_CellIndexOf(c);
    return i == 0 ? QStringLiteral("X") : grouping[i];
}

Grouping unclassifiedGrouping()
{
    Grouping g;
    for (int i = 1; i <= 125; ++i)
        g[i] = QStringLiteral("X");
    return g;
}

Grouping sampleGrouping()
{
    // Block by block (R5..R1), rows M5..M1, columns F5..F1.
    static const char *rows[] = {
        "AAABB", "AAABC", "BBBCC", "CCCCD", "CCCCD", // R5
        "AAABC", "BBBCC", "BBCCD", "BCCDD", "CCDDE", // R4
        "AABCD", "BBCDD", "BCDDD", "CDDEE", "DDDEE", // R3
        "ABCDD", "BCDDE", "CDDEE", "DDEEE", "DDEEE", // R2
        "BDEEE", "DEEEE", "EEEEE", "EEEXX", "EEEXX", // R1
    };
    Grouping g;
    // The letters are laid down in the primary order, so i runs from 1 to 125 in step with
    // CellCodeAt. The first string covers R5 M5: F5 to F3 are A, F2 and F1 are B.
    int i = 1;
    for (const char *row : rows)
        for (int c = 0; c < 5; ++c)
            g[i++] = QString(QLatin1Char(row[c]));
    return g;
}

double thresholdValue(const QString &text)
{
    const QString t = text.trimmed();
    int n = 0;
    // Takes the longest start made of digits, points and one leading sign, so "30x" gives 30. A
    // start that is not a number, such as "1.5.2", gives 0.
    while (n < t.size() && (t[n].isDigit() || (n == 0 && (t[n] == u'-' || t[n] == u'+')) || t[n] == u'.'))
        ++n;
    bool ok = false;
    const double v = t.left(n).toDouble(&ok);
    return ok ? v : 0.0;
}

Recency RankRecency(const QString &baseDate, const QString &lastVisit, const Thresholds &r)
{
    const QDate base = QDate::fromString(baseDate, QStringLiteral("yyyyMMdd"));
    const QDate last = QDate::fromString(lastVisit, QStringLiteral("yyyyMMdd"));
    if (!base.isValid() || !last.isValid())
        return {QStringLiteral("1"), QString()}; // no last visit: the least recent rank
    // Counts from the visit to the base date, so a visit after the base date gives negative days.
    const qint64 days = last.daysTo(base);
    // Here fewer days are better, so the test is "at most", the reverse of rankUp. With
    // 30/60/90/180, a visit on 20240131 and base date 20240331 are 60 days apart and give "4".
    for (int k = 5; k >= 2; --k)
        if (double(days) <= thresholdValue(r[k]))
            return {QString::number(k), QString::number(days)};
    return {QStringLiteral("1"), QString::number(days)};
}

QString RankFrequency(qint64 visits, const Thresholds &f) { return QString::number(rankUp(double(visits), Limits(f))); }

QString RankMonetary(qint64 yen, const Thresholds &m) { return QString::number(rankUp(monetaryUnits(yen), Limits(m))); }

// ------------------------------------------------------------------ templates

QByteArray groupTemplateBytes(const Grouping &grouping)
{
    // The result has exactly one byte per cell, 125 in all, the length readGroupTemplate insists
    // on. An empty entry becomes a space and so reads back as "X".
    QByteArray b;
    for (int i = 1; i <= 125; ++i)
        b += grouping[i].isEmpty() ? ' ' : grouping[i].at(0).toLatin1();
    return b;
}

bool writeGroupTemplate(const QString &path, const Grouping &grouping)
{
    return textfile::writeFileAtomic(path, groupTemplateBytes(grouping));
}

std::optional<Grouping> readGroupTemplate(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads no further than the template's length, so anything after it in a longer file is
    // ignored.
    const QByteArray b = f.read(GroupTemplateLength);
    if (b.size() < GroupTemplateLength)
        return std::nullopt;
    Grouping g;
    for (int i = 1; i <= 125; ++i) {
        const char c = b[i - 1];
        // Whatever is not a group's letter ("X", a space, a byte an editor or
        // another program left) loads as unclassified, so the shop still gets
        // every cell the file does give a group.
        g[i] = c >= 'A' && c <= 'E' ? QString(QLatin1Char(c)) : QStringLiteral("X");
    }
    return g;
}

ThresholdSet sampleThresholds()
{
    // Index 0 stays empty and threshold 1 repeats threshold 2, since no ranking compares with it.
    auto th = [](int t5, int t4, int t3, int t2) {
        return Thresholds{QString(), QString::number(t2), QString::number(t2), QString::number(t3),
                          QString::number(t4), QString::number(t5)};
    };
    return {th(30, 60, 90, 180), th(50, 30, 10, 2), th(100, 50, 20, 10)};
}

bool writeThresholdTemplate(const QString &path, const ThresholdSet &t)
{
    QByteArray b;
    // Three axes of five fields of four bytes make the 60 bytes the reader expects. Padding then
    // cutting fixes the width: "30" gets two spaces, and a longer text keeps its first four bytes.
    for (const Thresholds *axis : {&t.r, &t.f, &t.m})
        for (int i = 1; i <= 5; ++i)
            b += (codec::toSjis((*axis)[i]).left(4) + QByteArray(4, ' ')).left(4);
    return textfile::writeFileAtomic(path, b);
}

std::optional<ThresholdSet> readThresholdTemplate(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = f.read(ThresholdTemplateLength);
    if (b.size() < ThresholdTemplateLength)
        return std::nullopt;
    ThresholdSet t;
    int at = 0;
    for (Thresholds *axis : {&t.r, &t.f, &t.m})
        for (int i = 1; i <= 5; ++i) {
            const QByteArray field = b.mid(at, 4);
            at += 4;
            // One foreign byte rejects the whole set, unlike a group template, where it costs only
            // its own cell. A field of spaces passes and becomes an empty text, which
            // thresholdValue takes as 0.
            for (char c : field)
                if (!(c == ' ' || c == '.' || c == '-' || (c >= '0' && c <= '9')))
                    return std::nullopt; // thresholds are numbers; anything else is a damaged file
            (*axis)[i] = QString::fromLatin1(field).trimmed();
        }
    return t;
}

// -------------------------------------------------------------------- scoring

int groupIndex(const QString &letter)
{
    static const QStringList letters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                        QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("X")};
    // indexOf gives -1 for an unknown letter, so adding 1 yields 0 for none, 1 for "A" and 6 for
    // "X".
    return int(letters.indexOf(letter)) + 1;
}

void PrepareRfmTable(Database &db, const QString &memberListPath, const QString &table, const PurchasePeriod &period)
{
    useLargeCache(db);
    const ScratchWrites scratch(db);
    const QString memberTable = QStringLiteral("WorkTAVFP80X_1");
    selection::SP_LoadMemberListTable(db, memberListPath, memberTable);
    Transaction tr(db);
    startWorkTable(db, memberTable, table,
                   {QStringLiteral("\"RFM値\" CHAR(3)"), QStringLiteral("\"グループ\" CHAR(1)"), QStringLiteral("\"日数\" CHAR(6)")},
                   period, QStringLiteral("RfmRows"),
                   {QStringLiteral("M1KaiBan"), QStringLiteral("M1SakHby"), QStringLiteral("M1SakRik"), QStringLiteral("M1SakRgk"),
                    QStringLiteral("M1KhSeib"), QStringLiteral("M1SakEka"), QStringLiteral("M1SakDmk")});
    // Must follow the filling of RfmRows, because it reads the member numbers there and stores
    // each total under that row's rowid. ScoreRfm joins on this id.
    SP_RecomputeTotalsInRange(db, QStringLiteral("RfmRows"), period);
    tr.commit();
}

RfmResult ScoreRfm(Database &db, const QString &table, const RfmScoring &s, qint64 customers, const Progress &progress)
{
    RfmResult r;
    const Limits f(s.thresholds.f), m(s.thresholds.m);
    // Customers share few last visits: each date is ranked once.
    QHash<QString, Recency> recency;
    // The code, group and group number of every cell, worked out once.
    std::array<QString, 126> cellCode, cellGroup;
    std::array<int, 126> cellGroupIndex{};
    for (int i = 1; i <= 125; ++i) {
        cellCode[size_t(i)] = CellCodeAt(i);
        cellGroup[size_t(i)] = SP_GroupOfCell(s.grouping, cellCode[size_t(i)]);
        cellGroupIndex[size_t(i)] = groupIndex(cellGroup[size_t(i)]);
    }
    const ScratchWrites scratch(db);
    Transaction tr(db);
    // The customers as the first step left them (within a period with the
    // period's totals); each row reaches the work table once, with its scores.
    const PurchasePeriod &period = s.period;
    // Both forms return the same seven columns in the same order, so the loop reads by position
    // without asking about the period. A column added to one must be added to the other.
    Statement rows = db.prepare(
        period.on ? QStringLiteral("SELECT c.rowid, ") + (period.replaceLastVisit ? QStringLiteral("p.latestDay") : QStringLiteral("c.M1SakHby")) +
                        QStringLiteral(", p.visits, p.amount, c.M1KhSeib, c.M1SakEka, c.M1SakDmk FROM temp.PeriodTotals AS p"
                                       " JOIN temp.RfmRows AS c ON c.rowid = p.id")
                  : QStringLiteral("SELECT rowid, M1SakHby, M1SakRik, M1SakRgk, M1KhSeib, M1SakEka, M1SakDmk FROM temp.RfmRows"));
    // The scores go into a narrow table first and into the work table in
    // one statement: far cheaper than rewriting each wide row on its own.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.RfmScores"));
    // The id is the rowid in RfmRows, by which the scores are later joined to their rows.
    db.exec(QStringLiteral("CREATE TEMP TABLE RfmScores (id INTEGER PRIMARY KEY, code TEXT, grp TEXT, days TEXT)"));
    Statement set = db.prepare(QStringLiteral("INSERT INTO temp.RfmScores VALUES (?, ?, ?, ?)"));
    RowProgress counter(progress, customers);
    while (rows.next()) {
        // A cancel only ends the scoring: the work table is still written and committed. Through
        // the LEFT JOIN, unscored rows get NULL as code, group and days, and the tallies cover
        // only the rows before the cancel.
        if (!counter.next()) {
            r.cancelled = true;
            break;
        }
        const qint64 visits = rows.int64(2), yen = rows.int64(3);
        const QString last = rows.text(1);
        // The stored text is the key, so customers with no last visit share one entry too, with
        // digit "1" and empty days.
        auto rec = recency.constFind(last);
        if (rec == recency.constEnd())
            rec = recency.insert(last, RankRecency(s.baseDate, last, s.thresholds.r));
        const int rDigit = rec->digit.at(0).digitValue(), fDigit = rankUp(double(visits), f),
                  mDigit = rankUp(monetaryUnits(yen), m);
        // All three digits lie in 1 to 5 by the way they are ranked, so i is a valid cell from 1
        // to 125.
        const size_t i = size_t(SP_CellIndexOf(rDigit, fDigit, mDigit));
        set.bind(1, rows.int64(0)).bind(2, cellCode[i]).bind(3, cellGroup[i]).bind(4, rec->days);
        set.exec();
        ++r.rows;
        ++r.cells.count[i];
        // Keeps the part below 10,000 yen, unlike the rank: 12,345 yen adds 1.2345. The inner
        // rounding brings the product back to whole yen before the final division.
        r.cells.amount[i] += std::round(double(yen) / 10000.0 * 10000.0) / 10000.0;
        // A grouping entry that is none of the six letters gives 0; such a customer counts in the
        // cells and in rows but in no group.
        if (const int g = cellGroupIndex[i]) {
            RfmGroupTally &gt = r.groups[g];
            ++gt.customers;
            gt.amount += yen;
            gt.visits += visits;
            const QString sex = rows.text(4);
            // Each comparison adds 0 or 1. Other values count for neither, so male and female
            // together can be fewer than customers.
            gt.male += sex == QLatin1String("1");
            gt.female += sex == QLatin1String("2");
            gt.mailSends += rows.int64(5);
            gt.dmSends += rows.int64(6);
        }
    }
    // After a cancel the query is still in the middle of its rows, and SQLite refuses to drop a
    // table while a read on the same connection is active.
    rows.reset();
    // Every row takes its totals, also those a cancel left unscored.
    writeWorkTable(db, table, QStringLiteral("RfmRows"), period,
                   {{QStringLiteral("RFM値"), QStringLiteral("s.code")}, {QStringLiteral("グループ"), QStringLiteral("s.grp")},
                    {QStringLiteral("日数"), QStringLiteral("s.days")}},
                   QStringLiteral(" LEFT JOIN temp.RfmScores AS s ON s.id = w.rowid"));
    db.exec(QStringLiteral("DROP TABLE temp.RfmScores"));
    tr.commit();
    // The maxima start at 0, so they stay 0 when nothing was scored or no cell's amount is
    // positive.
    for (int i = 1; i <= 125; ++i) {
        r.cells.largestCount = std::max(r.cells.largestCount, r.cells.count[i]);
        r.cells.largestAmount = std::max(r.cells.largestAmount, r.cells.amount[i]);
    }
    return r;
}

RfmResult PrepareRfmData(Database &db, const QString &memberListPath, const QString &table, const RfmScoring &s,
                         qint64 customers, const Progress &progress)
{
    // Takes the period from the same settings as the scoring, which reads temp.PeriodTotals only
    // if the period is on.
    PrepareRfmTable(db, memberListPath, table, s.period);
    return ScoreRfm(db, table, s, customers, progress);
}

} // namespace analysis
