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
    selection::SP_LoadMemberListTable(db, memberListPath, QStringLiteral("WorkTAVFR10X_1"));
    selection::SP_JoinMemberListWithCustomers(db, QStringLiteral("WorkTAVFR10X_1"), table);
    const QString t = quoteId(table);
    db.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD COLUMN DesiruTi CHAR(2)"));
    if (period.on)
        for (const QString &c : saveColumnsClause().split(QStringLiteral(", ")))
            db.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD COLUMN ") + c);
    db.beginTrans();
    try {
        SP_RecomputeTotalsInRange(db, table, period);
        const qint32 size = decileGroupSize(customers);
        Statement rows = db.prepare(QStringLiteral("SELECT rowid, M1SakRgk, M1SakRik, M1KhSeib, M1SakEka, M1SakDmk FROM ") + t +
                                    QStringLiteral(" ORDER BY M1SakRgk IS NULL, M1SakRgk DESC, M1SakHby DESC"));
        // The deciles go into a narrow table first and into the work table in
        // one statement, instead of rewriting each wide row on its own.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Deciles"));
        db.exec(QStringLiteral("CREATE TEMP TABLE Deciles (id INTEGER PRIMARY KEY, decile TEXT)"));
        Statement set = db.prepare(QStringLiteral("INSERT INTO temp.Deciles VALUES (?, ?)"));
        int decile = 1;
        qint32 inDecile = 0;
        qint64 done = 0;
        while (rows.next()) {
            ++done;
            if (progress && done % 10 == 0 && !progress(done, customers)) {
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
            set.bind(1, rows.int64(0)).bind(2, QString::asprintf("%02d", decile));
            set.exec();
            ++r.rows;
        }
        rows.reset();
        db.exec(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET DesiruTi = d.decile FROM temp.Deciles AS d WHERE d.id = ") + t +
                QStringLiteral(".rowid"));
        db.exec(QStringLiteral("DROP TABLE temp.Deciles"));
        db.commitTrans();
    } catch (...) {
        db.rollback();
        throw;
    }
    return r;
}

} // namespace analysis
