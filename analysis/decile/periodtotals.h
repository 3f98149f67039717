#pragma once
// Purchase totals within a purchase period: with the detail option an analysis
// ranks customers by what they bought between two dates (from the point
// history) instead of by the totals of the customer master. The work table's
// own totals are kept in its Save columns first.
#include <QString>
#include <utility>
#include <vector>

class Database;

namespace analysis {

struct PurchasePeriod {
    bool on = false;
    QString from, to;           // "YYYYMMDD", both included
    bool replaceLastVisit = false; // the RFM analysis may take the last visit from the period
};

// Adds the Save columns to the work table (only when the period is on).
QString saveColumnsClause();
// Works out M1SakRgk and M1SakRik of every row of the work table from the
// point history within the period (and, with replaceLastVisit, M1SakHby and
// M1SakHbh: the latest row of the period, or the period's end for a customer
// without one) into temp.PeriodTotals: one row per work-table row, id its
// rowid. Nothing happens when the period is off. Inside the caller's
// transaction; the caller moves the totals into the work table with
// periodTotalsAssignments and drops the temp table.
void SP_RecomputeTotalsInRange(Database &db, const QString &table, const PurchasePeriod &period);
// The SET list of an UPDATE of the work table FROM temp.PeriodTotals AS p: the
// new totals, the old ones into the Save columns.
QString periodTotalsAssignments(const PurchasePeriod &period);
// The same as columns and values, the row's own old values named row.COLUMN
// (bare names for an empty row): for a copy that writes each row once.
std::vector<std::pair<QString, QString>> periodTotalsValues(const PurchasePeriod &period, const QString &row);

} // namespace analysis
