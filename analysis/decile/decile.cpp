#include "analysis/decile/decile.h"

#include "common/database.h"
#include "selection/memberlist.h"

#include <algorithm>
#include <cmath>

namespace analysis {

void useLargeCache(Database &db)
{
    for (const char *schema : {"main", "mst", "temp"})
        db.exec(QStringLiteral("PRAGMA %1.cache_size = -262144").arg(QLatin1String(schema)));
}

ScratchWrites::ScratchWrites(Database &db) : m_db(db)
{
    if (db.inTransaction())
        return; // the setting is the transaction's own then
    Statement q = db.prepare(QStringLiteral("PRAGMA main.synchronous"));
    if (!q.next())
        return;
    m_old = q.int64(0);
    q.reset();
    db.exec(QStringLiteral("PRAGMA main.synchronous = OFF"));
}

ScratchWrites::~ScratchWrites()
{
    if (m_old < 0 || m_db.inTransaction())
        return;
    try {
        m_db.exec(QStringLiteral("PRAGMA main.synchronous = %1").arg(m_old));
    } catch (...) {
    }
}

void buildWorkTable(Database &db, const QString &memberListPath, const QString &memberTable, const QString &table,
                    const QStringList &columns, const PurchasePeriod &period)
{
    selection::SP_LoadMemberListTable(db, memberListPath, memberTable);
    selection::SP_JoinMemberListWithCustomers(db, memberTable, table);
    QStringList added = columns;
    if (period.on)
        added += saveColumnsClause().split(QStringLiteral(", "));
    for (const QString &c : added)
        db.exec(QStringLiteral("ALTER TABLE ") + quoteId(table) + QStringLiteral(" ADD COLUMN ") + c);
}

qint32 decileGroupSize(qint64 customers)
{
    const qint64 size = qint64(std::nearbyint(double(customers) / 10.0)); // halves to even
    return qint32(std::max<qint64>(size, 1));
}

DecileResult PrepareDecileData(Database &db, const QString &memberListPath, const QString &table,
                               const PurchasePeriod &period, qint64 customers, const Progress &progress)
{
    DecileResult r;
    useLargeCache(db);
    const ScratchWrites scratch(db);
    const QString memberTable = QStringLiteral("WorkTAVFR10X_1");
    selection::SP_LoadMemberListTable(db, memberListPath, memberTable);
    const QString t = quoteId(table), from = selection::memberCustomersFrom(memberTable);
    Transaction tr(db);
    // The work table as the copy of the customer rows makes it, with the
    // decile (and Save) columns; its rows come last, each written once with
    // its decile and totals, instead of copied whole and then rewritten whole.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + t);
    db.exec(QStringLiteral("CREATE TABLE ") + t + QStringLiteral(" AS SELECT c.*") + from + QStringLiteral(" LIMIT 0"));
    QStringList added = {QStringLiteral("DesiruTi CHAR(2)")};
    if (period.on)
        added += saveColumnsClause().split(QStringLiteral(", "));
    for (const QString &c : added)
        db.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD COLUMN ") + c);
    // What the passes read of each row, in the copy's order: a row's rowid
    // here is its rowid in the work table.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.DecileRows"));
    db.exec(QStringLiteral("CREATE TEMP TABLE DecileRows AS SELECT c.rowid AS cid, c.M1KaiBan AS M1KaiBan, "
                           "c.M1SakRgk AS M1SakRgk, c.M1SakRik AS M1SakRik, c.M1SakHby AS M1SakHby, c.M1KhSeib AS M1KhSeib, "
                           "c.M1SakEka AS M1SakEka, c.M1SakDmk AS M1SakDmk") +
            from);
    SP_RecomputeTotalsInRange(db, QStringLiteral("DecileRows"), period);
    const qint32 size = decileGroupSize(customers);
    // Within a period the customers are sorted by the period's totals.
    Statement rows = db.prepare(
        period.on ? QStringLiteral("SELECT c.rowid, p.amount, p.visits, c.M1KhSeib, c.M1SakEka, c.M1SakDmk FROM temp.PeriodTotals AS p "
                                   "JOIN temp.DecileRows AS c ON c.rowid = p.id ORDER BY p.amount IS NULL, p.amount DESC, ") +
                        (period.replaceLastVisit ? QStringLiteral("p.latestDay DESC") : QStringLiteral("c.M1SakHby DESC"))
                  : QStringLiteral("SELECT rowid, M1SakRgk, M1SakRik, M1KhSeib, M1SakEka, M1SakDmk FROM temp.DecileRows"
                                   " ORDER BY M1SakRgk IS NULL, M1SakRgk DESC, M1SakHby DESC"));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Deciles"));
    db.exec(QStringLiteral("CREATE TEMP TABLE Deciles (id INTEGER PRIMARY KEY, decile TEXT)"));
    Statement set = db.prepare(QStringLiteral("INSERT INTO temp.Deciles VALUES (?, ?)"));
    std::array<QString, 11> codes;
    for (int d = 1; d <= 10; ++d)
        codes[size_t(d)] = QString::asprintf("%02d", d);
    int decile = 1;
    qint32 inDecile = 0;
    RowProgress counter(progress, customers);
    while (rows.next()) {
        if (!counter.next()) {
            r.cancelled = true;
            break;
        }
        if (inDecile >= size) {
            decile = std::min(decile + 1, 10);
            inDecile = 0;
        }
        ++inDecile;
        DecileTally &d = r.tallies[decile];
        ++d.customers;
        d.amount += rows.int64(1);
        d.visits += rows.int64(2);
        const QString sex = rows.text(3);
        d.male += sex == QLatin1String("1");
        d.female += sex == QLatin1String("2");
        d.mailSends += rows.int64(4);
        d.dmSends += rows.int64(5);
        set.bind(1, rows.int64(0)).bind(2, codes[size_t(decile)]);
        set.exec();
        ++r.rows;
    }
    rows.reset();
    // Every row with its decile (none where a cancel stopped the pass) and,
    // within a period, its totals with the old ones kept.
    std::vector<std::pair<QString, QString>> values;
    if (period.on)
        values = periodTotalsValues(period, QStringLiteral("c"));
    values.emplace_back(QStringLiteral("DesiruTi"), QStringLiteral("d.decile"));
    QStringList columns{QStringLiteral("rowid")}, picked{QStringLiteral("w.rowid")};
    for (const QString &column : db.columnNames(table)) {
        columns << quoteId(column);
        const auto v = std::find_if(values.begin(), values.end(), [&](const auto &e) { return e.first == column; });
        picked << (v != values.end() ? v->second : QStringLiteral("c.") + quoteId(column));
    }
    db.exec(QStringLiteral("INSERT INTO ") + t + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
            QStringLiteral(") SELECT ") + picked.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM temp.DecileRows AS w JOIN ") + quoteId(QStringLiteral("M1_お客様マスタ")) +
            QStringLiteral(" AS c ON c.rowid = w.cid") +
            (period.on ? QStringLiteral(" LEFT JOIN temp.PeriodTotals AS p ON p.id = w.rowid") : QString()) +
            QStringLiteral(" LEFT JOIN temp.Deciles AS d ON d.id = w.rowid ORDER BY w.rowid"));
    if (period.on)
        db.exec(QStringLiteral("DROP TABLE temp.PeriodTotals"));
    db.exec(QStringLiteral("DROP TABLE temp.Deciles"));
    db.exec(QStringLiteral("DROP TABLE temp.DecileRows"));
    tr.commit();
    return r;
}

} // namespace analysis
