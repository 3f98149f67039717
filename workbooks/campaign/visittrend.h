#pragma once
// TAVYP19X and TAVYP29X: for every DM or e-mail campaign of a number range,
// the visits its recipients made on each day from n days before to n days
// after the planned date. One sheet per campaign, named by its number: the
// header cells, a row per day with offset, date, weekday and visits, a totals
// row and a chart of the visits; the sheets are spread over books of 250.
#include "excel/chartoptions.h"
#include "excel/templatebooks.h"
#include "workbooks/writerframe.h"

#include <QList>
#include <QString>
#include <functional>

class Database;

namespace tav {
class JobRequestRecord;
}
namespace tables {
struct Table;
}

namespace workbooks {

inline constexpr int VisitDayMax = 9999;     // days listed of one window
inline constexpr int VisitTrendFirstDayRow = 6;
inline constexpr const char *VisitTrendChart = "グラフ 1";

// What differs between the DM and the e-mail writer.
struct VisitTrendKind {
    QString program;   // "TAVYP19X"
    QString title;     // progress window and index sheet
    QString kindWord;  // "ＤＭ", "メール"
    QString masterNumber, masterPlanned, masterMemo, masterPlannedCount, masterFinalCount;
    QString historyNumber, historyMember;
    QString workTable;    // "WorkDM抽出A"
    QString waitPrefix;   // "DM "
    QString numberCell;   // named cells of the model sheet
    QString rangeCell;
    QString plannedCountCell, finalCountCell;
    QString rangeStart;   // "ＤＭ発送予定日("
    const tables::Table &(*master)() = nullptr;
    const tables::Table &(*history)() = nullptr;
};
const VisitTrendKind &dmVisitTrendKind();
const VisitTrendKind &mailVisitTrendKind();

struct VisitTrendCampaign {
    QString number, planned, memo; // planned date "YYYYMMDD" as stored
    qint32 plannedCount = 0, finalCount = 0;
};

// The campaigns whose number lies from `from` to `to` (texts, both ends
// included), in number order; onRow is told the count after each one.
QList<VisitTrendCampaign> SP_BuildVisitTrendData(Database &db, const VisitTrendKind &kind, const QString &from,
                                                 const QString &to, const std::function<void(qint32)> &onRow = {});

// Days before and after the planned date from slot 15 (a whole number, a half
// to the even one; not a number, or below 0: 0).
qint16 visitTrendDays(const QString &slot15);

struct VisitDay {
    QString date; // "YYYYMMDD"
    qint32 visits = 0;
};
// The n days before the planned date, the day itself and the n days after
// (at most the first 9,999 of them); none when the planned date is no date.
QList<VisitDay> visitDayWindow(const QString &planned, qint16 n);

// The window of one campaign with its visits: every point-history entry of
// any of the campaign's recipients dated on a day of the window counts once
// on that day. The recipients' whole history is put into the work table
// first (made again for every campaign and left in place).
QList<VisitDay> SP_CountVisitsByDay(Database &db, const VisitTrendKind &kind, const VisitTrendCampaign &campaign,
                                    qint16 n);

// "ＤＭ発送予定日(2010/05/01) の前後７日の来店数".
QString visitTrendRangeText(const VisitTrendKind &kind, const QString &planned, qint16 n);
// Cells A to E of the row of day `offset` (-n to n).
QVariantList visitTrendDayRow(const VisitDay &day, int offset);

// The header cells and the day rows on the current sheet from row 6 on.
// "OK", or what the spreadsheet refused.
QString SP_WriteVisitTrendSheet(WriterState &w, const VisitTrendKind &kind, const VisitTrendCampaign &campaign,
                                const QList<VisitDay> &days, qint16 n);
// The totals row under the day rows, and the chart bound to them with the
// chart options of EXCELOP.PRM.
void SP_WriteVisitTrendTotals(WriterState &w, const QString &sheetName, const excel::ChartOptionsRecord &options);

// The whole sheet of one campaign: visits counted, header, rows, totals, chart.
QString writeVisitTrendCampaignSheet(WriterState &w, Database &db, const VisitTrendKind &kind,
                                     const VisitTrendCampaign &campaign, qint16 n,
                                     const excel::ChartOptionsRecord &options);

// The writer's entry on a job request once its data step has found the
// campaigns: one sheet per campaign over books of 250 with their index
// sheets; the book shown ("" when none was saved).
QString SP_WriteVisitTrendBooks(const tav::JobRequestRecord &request, const VisitTrendKind &kind,
                                const QList<VisitTrendCampaign> &campaigns);
// The program's whole run after the start routine: the data step with its
// wait window, then the entry.
[[noreturn]] void SP_VisitTrendWriterMain(const VisitTrendKind &kind);

// The template books TAVYP19X.EXL and TAVYP29X.EXL.
QList<excel::TemplateDefinition> visitTrendTemplateDefinitions();

} // namespace workbooks
