#include "analysis/decile/decile.h"

#include "common/database.h"
#include "selection/memberlist.h"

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
    buildWorkTable(db, memberListPath, QStringLiteral("WorkTAVFR10X_1"), table, {QStringLiteral("DesiruTi CHAR(2)")}, period);
    const QString t = quoteId(table);
    Transaction tr(db);
    SP_RecomputeTotalsInRange(db, table, period);
    const qint32 size = decileGroupSize(customers);
    // Within a period the customers are sorted by the period's totals; they
    // reach the work table together with the deciles.
    Statement rows = db.prepare(
        period.on ? QStringLiteral("SELECT c.rowid, p.amount, p.visits, c.M1KhSeib, c.M1SakEka, c.M1SakDmk FROM temp.PeriodTotals AS p "
                                   "JOIN ") + t + QStringLiteral(" AS c ON c.rowid = p.id ORDER BY p.amount IS NULL, p.amount DESC, ") +
                        (period.replaceLastVisit ? QStringLiteral("p.latestDay DESC") : QStringLiteral("c.M1SakHby DESC"))
                  : QStringLiteral("SELECT rowid, M1SakRgk, M1SakRik, M1KhSeib, M1SakEka, M1SakDmk FROM ") + t +
                        QStringLiteral(" ORDER BY M1SakRgk IS NULL, M1SakRgk DESC, M1SakHby DESC"));
    // The deciles go into a narrow table first and into the work table in
    // one statement, instead of rewriting each wide row on its own.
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
    if (period.on) {
        // Every row takes its totals, also those a cancel left without a decile.
        db.exec(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET DesiruTi = d.decile, ") + periodTotalsAssignments(period) +
                QStringLiteral(" FROM temp.PeriodTotals AS p LEFT JOIN temp.Deciles AS d ON d.id = p.id WHERE p.id = ") + t +
                QStringLiteral(".rowid"));
        db.exec(QStringLiteral("DROP TABLE temp.PeriodTotals"));
    } else {
        db.exec(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET DesiruTi = d.decile FROM temp.Deciles AS d WHERE d.id = ") + t +
                QStringLiteral(".rowid"));
    }
    db.exec(QStringLiteral("DROP TABLE temp.Deciles"));
    tr.commit();
    return r;
}

} // namespace analysis
