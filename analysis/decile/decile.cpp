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
    // The passes' temporary tables (tens of megabytes, made anew by every
    // run) stay in memory rather than going out to a temporary file, which
    // waits on the disk whenever the PC writes much else. Switching drops the
    // temporary tables there are, so it is done only once, before any.
    Statement q = db.prepare(QStringLiteral("PRAGMA temp_store"));
    if (q.next() && q.int64(0) != 2) {
        q.reset();
        db.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    }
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
    // The rollback journal too stays in memory: dropping the last run's
    // tables would otherwise copy them into the journal file first.
    Statement j = db.prepare(QStringLiteral("PRAGMA main.journal_mode"));
    if (j.next())
        m_oldJournal = j.text(0);
    j.reset();
    if (!m_oldJournal.isEmpty() && m_oldJournal.compare(QLatin1String("memory"), Qt::CaseInsensitive) != 0)
        db.exec(QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
    else
        m_oldJournal.clear();
}

ScratchWrites::~ScratchWrites()
{
    if (m_old < 0 || m_db.inTransaction())
        return;
    try {
        m_db.exec(QStringLiteral("PRAGMA main.synchronous = %1").arg(m_old));
        if (!m_oldJournal.isEmpty())
            m_db.exec(QStringLiteral("PRAGMA main.journal_mode = %1").arg(m_oldJournal));
    } catch (...) {
    }
}

void startWorkTable(Database &db, const QString &memberTable, const QString &table, const QStringList &columns,
                    const PurchasePeriod &period, const QString &rows, const QStringList &rowColumns)
{
    // The work table as the copy of the customer rows makes it, with the
    // analysis's columns; its rows come last, each written once with its
    // results, instead of copied whole and then rewritten whole.
    const QString t = quoteId(table), from = selection::memberCustomersFrom(memberTable);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + t);
    db.exec(QStringLiteral("CREATE TABLE ") + t + QStringLiteral(" AS SELECT c.*") + from + QStringLiteral(" LIMIT 0"));
    QStringList added = columns;
    if (period.on)
        added += saveColumnsClause().split(QStringLiteral(", "));
    for (const QString &c : added)
        db.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD COLUMN ") + c);
    QStringList picked{QStringLiteral("c.rowid AS cid")};
    for (const QString &c : rowColumns)
        picked << QStringLiteral("c.") + quoteId(c) + QStringLiteral(" AS ") + quoteId(c);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + quoteId(rows));
    db.exec(QStringLiteral("CREATE TEMP TABLE ") + quoteId(rows) + QStringLiteral(" AS SELECT ") +
            picked.join(QStringLiteral(", ")) + from);
}

void writeWorkTable(Database &db, const QString &table, const QString &rows, const PurchasePeriod &period,
                    std::vector<std::pair<QString, QString>> values, const QString &joins)
{
    if (period.on) {
        auto totals = periodTotalsValues(period, QStringLiteral("c"));
        values.insert(values.begin(), totals.begin(), totals.end());
    }
    QStringList columns{QStringLiteral("rowid")}, picked{QStringLiteral("w.rowid")};
    for (const QString &column : db.columnNames(table)) {
        columns << quoteId(column);
        const auto v = std::find_if(values.begin(), values.end(), [&](const auto &e) { return e.first == column; });
        picked << (v != values.end() ? v->second : QStringLiteral("c.") + quoteId(column));
    }
    db.exec(QStringLiteral("INSERT INTO ") + quoteId(table) + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
            QStringLiteral(") SELECT ") + picked.join(QStringLiteral(", ")) + QStringLiteral(" FROM temp.") + quoteId(rows) +
            QStringLiteral(" AS w JOIN ") + quoteId(QStringLiteral("M1_お客様マスタ")) + QStringLiteral(" AS c ON c.rowid = w.cid") +
            (period.on ? QStringLiteral(" LEFT JOIN temp.PeriodTotals AS p ON p.id = w.rowid") : QString()) + joins +
            QStringLiteral(" ORDER BY w.rowid"));
    if (period.on)
        db.exec(QStringLiteral("DROP TABLE temp.PeriodTotals"));
    db.exec(QStringLiteral("DROP TABLE temp.") + quoteId(rows));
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
    Transaction tr(db);
    startWorkTable(db, memberTable, table, {QStringLiteral("DesiruTi CHAR(2)")}, period, QStringLiteral("DecileRows"),
                   {QStringLiteral("M1KaiBan"), QStringLiteral("M1SakRgk"), QStringLiteral("M1SakRik"), QStringLiteral("M1SakHby"),
                    QStringLiteral("M1KhSeib"), QStringLiteral("M1SakEka"), QStringLiteral("M1SakDmk")});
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
    writeWorkTable(db, table, QStringLiteral("DecileRows"), period, {{QStringLiteral("DesiruTi"), QStringLiteral("d.decile")}},
                   QStringLiteral(" LEFT JOIN temp.Deciles AS d ON d.id = w.rowid"));
    db.exec(QStringLiteral("DROP TABLE temp.Deciles"));
    tr.commit();
    return r;
}

} // namespace analysis
