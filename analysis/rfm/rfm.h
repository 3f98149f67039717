#pragma once
// RFM analysis: every selected customer gets a recency, a frequency and a
// monetary rank ("5" best .. "1"), the three digits make its cell code (one of
// 125 cells) and the cell's group ("A".."E", "X" unclassified). The cells are
// laid out in three orders; groupings and thresholds can be kept as templates.
#include "analysis/decile/periodtotals.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class Database;

namespace analysis {

// ---- cells
// The code of cell i (1..125) in the primary order (R outer, M middle, F inner),
// the frequency order (F, M, R) and the monetary order (M, R, F); "000" outside.
QString CellCodeAt(int index);
QString CellCodeAtByFrequency(int index);
QString CellCodeAtByMonetary(int index);
// The primary index of a code, 0 when it names no cell.
int SP_CellIndexOf(const QString &code);
int SP_CellIndexOf(int r, int f, int m); // of digits 1..5
// The grouping's letter of the code's cell; "X" when the code names no cell.
using Grouping = std::array<QString, 126>; // 1..125
QString SP_GroupOfCell(const Grouping &grouping, const QString &code);
Grouping unclassifiedGrouping();
// The built-in sample grouping.
Grouping sampleGrouping();

// ---- ranks; thresholds 1..5 (index 1 is shown but takes part in no comparison)
using Thresholds = std::array<QString, 6>;
double thresholdValue(const QString &text); // the leading number, 0 for none
struct Recency {
    QString digit, days; // days "##0"; for a date that is not valid, days empty and digit "1" (least recent)
};
Recency RankRecency(const QString &baseDate, const QString &lastVisit, const Thresholds &r);
QString RankFrequency(qint64 visits, const Thresholds &f);
QString RankMonetary(qint64 yen, const Thresholds &m);

// ---- templates: group letters (.F01) and thresholds (.F02) in the work folder
QByteArray groupTemplateBytes(const Grouping &grouping);
// nullopt when the file cannot be read or is shorter than a template (cut);
// a cell whose byte is no group letter is unclassified.
std::optional<Grouping> readGroupTemplate(const QString &path);
bool writeGroupTemplate(const QString &path, const Grouping &grouping);
struct ThresholdSet {
    Thresholds r, f, m;
};
// The thresholds of the screen's "サンプル設定": recency 30/60/90/180 days,
// frequency 50/30/10/2 visits, monetary 100/50/20/10 (10,000 yen).
ThresholdSet sampleThresholds();
bool writeThresholdTemplate(const QString &path, const ThresholdSet &t);
std::optional<ThresholdSet> readThresholdTemplate(const QString &path);

// ---- scoring
struct RfmCellTallies {
    std::array<qint32, 126> count{};
    std::array<double, 126> amount{}; // units of 10,000 yen
    qint32 largestCount = 0;
    double largestAmount = 0;
};
struct RfmGroupTally {
    qint32 customers = 0;
    qint64 amount = 0, visits = 0;
    qint32 male = 0, female = 0;
    qint64 mailSends = 0, dmSends = 0;
};
using RfmGroupTallies = std::array<RfmGroupTally, 7>; // 1..6 = A..E, X
int groupIndex(const QString &letter); // 1..6, 0 for none

struct RfmScoring {
    QString baseDate; // "YYYYMMDD"
    ThresholdSet thresholds;
    Grouping grouping = unclassifiedGrouping();
    PurchasePeriod period;
};
struct RfmResult {
    RfmCellTallies cells;
    RfmGroupTallies groups{};
    bool cancelled = false;
    qint32 rows = 0;
};
using Progress = std::function<bool(qint64 done, qint64 total)>;
// Builds WorkTAVFP80X_1 and the scored table from the member list and fills
// RFM値, グループ and 日数 of every row; the tallies count the scored rows.
RfmResult PrepareRfmData(Database &db, const QString &memberListPath, const QString &table, const RfmScoring &s,
                         qint64 customers, const Progress &progress = {});
// Its two steps: the member table, the empty work table and what the scoring
// reads of the member list's customers (within a period also their totals, in
// temp.PeriodTotals); then the scores, each customer's row written into the
// work table once with its scores and the period's totals.
void PrepareRfmTable(Database &db, const QString &memberListPath, const QString &table, const PurchasePeriod &period);
RfmResult ScoreRfm(Database &db, const QString &table, const RfmScoring &s, qint64 customers, const Progress &progress = {});

} // namespace analysis
