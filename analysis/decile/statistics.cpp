/*
 * Fills two tables from a member list, lets the database total the purchase amounts in one query
 * and turns the five figures into display texts. The texts come out in the order of the screen's
 * labels, which differs from the order of the query.
 */
#include "analysis/decile/statistics.h"

#include "common/database.h"
#include "common/textutil.h"
#include "selection/memberlist.h"

namespace analysis {

PurchaseStatistics purchaseStatistics(Database &db, const QString &memberListPath, const QString &memberTable,
                                      const QString &customerTable)
{
    selection::SP_LoadMemberListTable(db, memberListPath, memberTable);
    selection::SP_JoinMemberListWithCustomers(db, memberTable, customerTable);
    // The column order here must match the pointers in figures below.
    Statement q = db.prepare(QStringLiteral("SELECT MAX(M1SakRgk), MIN(M1SakRgk), AVG(M1SakRgk), SUM(M1SakRgk), COUNT(M1KaiBan) FROM ") +
                             quoteId(customerTable));
    PurchaseStatistics s;
    if (q.next()) {
        double *figures[] = {&s.maximum, &s.minimum, &s.average, &s.sum, &s.count};
        // Over an empty table, SQL gives NULL for all but the count; skipping NULL leaves those
        // figures at 0.
        for (int i = 0; i < 5; ++i)
            if (!q.isNull(i))
                *figures[i] = q.text(i).toDouble();
    }
    return s;
}

QStringList statisticsTexts(const PurchaseStatistics &s)
{
    const QString f = QStringLiteral("##,###,###,##0");
    QStringList out;
    for (double v : {s.minimum, s.maximum, s.sum, s.average, s.count})
        out << SP_FormatRight(v, f);
    return out;
}

} // namespace analysis
