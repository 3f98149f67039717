#pragma once
// Deciles: the selected customers sorted by purchase amount (then last visit)
// and cut into ten groups, decile 1 the best; each row of the work table
// WorkDesir_1 gets its decile "01".."10" in DesiruTi, and every decile is
// totalled.
#include "analysis/decile/periodtotals.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <utility>
#include <vector>

class Database;

namespace analysis {

// An analysis reads and rewrites whole work tables: a page cache that holds
// them saves reading the same pages again and again.
void useLargeCache(Database &db);

// While it lives, commits to the work database do not wait for the disk and
// its rollback journal is kept in memory: its analysis tables are scratch,
// built again at every run, and a run commits tens of megabytes. The master
// database is left as it is.
class ScratchWrites {
public:
    explicit ScratchWrites(Database &db);
    ~ScratchWrites();
    ScratchWrites(const ScratchWrites &) = delete;
    ScratchWrites &operator=(const ScratchWrites &) = delete;

private:
    Database &m_db;
    qint64 m_old = -1; // the setting before, -1 when left alone
    QString m_oldJournal; // the journal mode before, empty when left alone
};

// The work table of an analysis, still empty: the columns of the customer
// master, the analysis's own ("name TYPE") and, within a period, the Save
// columns. What the passes read of each customer of the member table
// memberTable goes into temp.<rows> (cid its master rowid, then rowColumns);
// a row's rowid there is its rowid in the work table, which writeWorkTable
// fills at the end, each row written once. Inside the caller's transaction.
void startWorkTable(Database &db, const QString &memberTable, const QString &table, const QStringList &columns,
                    const PurchasePeriod &period, const QString &rows, const QStringList &rowColumns);
// Every row of temp.<rows> into the work table: the customer's row as the
// master has it, the analysis's columns from `values` (column, expression;
// the rows table is w, the master row c), within a period the totals of
// temp.PeriodTotals (p) with the old ones in the Save columns. `joins` adds
// the tables the values name. Drops temp.<rows> and temp.PeriodTotals.
void writeWorkTable(Database &db, const QString &table, const QString &rows, const PurchasePeriod &period,
                    std::vector<std::pair<QString, QString>> values, const QString &joins);

// N / 10 rounded with halves to the even neighbour; never below 1.
qint32 decileGroupSize(qint64 customers);

struct DecileTally {
    qint32 customers = 0;
    qint64 amount = 0; // yen
    qint64 visits = 0;
    qint32 male = 0, female = 0;
    qint64 mailSends = 0, dmSends = 0;
};
using DecileTallies = std::array<DecileTally, 11>; // 1..10

// Progress: called now and then with rows done; returns false to stop (cancel).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Counts the rows of a pass and reports every tenth row.
class RowProgress {
public:
    RowProgress(const Progress &progress, qint64 total) : m_progress(progress), m_total(total) {}
    // Counts a row; false when its report is answered with a cancel.
    bool next()
    {
        ++m_done;
        return !m_progress || m_done % 10 != 0 || m_progress(m_done, m_total);
    }

private:
    const Progress &m_progress;
    qint64 m_total, m_done = 0;
};

struct DecileResult {
    DecileTallies tallies{};
    bool cancelled = false;
    qint32 rows = 0; // rows of the work table
};
// Builds the member table WorkTAVFR10X_1 from the member list and the work
// table from the customer master, recomputes within the period when asked,
// and assigns the deciles. The table is left in the work database.
DecileResult PrepareDecileData(Database &db, const QString &memberListPath, const QString &table,
                               const PurchasePeriod &period, qint64 customers, const Progress &progress = {});

} // namespace analysis
