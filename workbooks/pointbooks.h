#pragma once
// The point-customer workbooks: the bins on the analysis sheet (count, amount,
// average in columns C to E from row 4), the chart options on its two charts,
// and the condition sheet with the conditions and, on request, the raw data
// of the writer's log.
#include "excel/chartoptions.h"
#include "workbooks/pointbins.h"
#include "workbooks/writerframe.h"

#include <functional>

namespace workbooks {

inline constexpr const char *PointChart1 = "グラフ 1";
inline constexpr const char *PointChart2 = "グラフ ２";
inline constexpr int PointFirstBinRow = 4;
inline constexpr int MaxRawLines = 64000;

// The cells of bin row r: count and amount as number texts, the average as
// "=Dr/Cr" or "0" when the count is 0.
QVariantList binRowCells(qint32 count, Currency total, int row);

// Writes bins 1..N from row 4 on (the row counter left at 3 by the model-sheet
// copy), asking cancelled() after each bin; false when the run was stopped.
// progress(k) after each bin.
bool writeBinRows(WriterState &w, const PointWriterInfo &info, const PointBins &bins,
                  const std::function<bool()> &cancelled, const std::function<void(int)> &progress = {});

// Chart 0 ("グラフ 1") or 1 ("グラフ ２") of the analysis sheet; excel::Error
// naming the chart when the sheet has none of that name.
std::shared_ptr<excel::Chart> pointChart(excel::Sheet &sheet, int index);
// Binds the two charts to the bin rows of the sheet under its own (quoted)
// name: chart 1 the amounts, chart 2 the counts, categories in column B.
void bindPointCharts(excel::Sheet &sheet, int bins);
// Gridlines added on "1", the data table switched off unless "1"; nothing removed.
void applyChartOptions(excel::Sheet &sheet, const excel::ChartOptionsRecord &options);

struct ConditionSheetRun {
    QString title;
    int firstColumn = 3;
    QList<QStringList> conditionTable; // section, item, mode, value
    bool rawData = false;
    QString logPath;
    QStringList rawHeadings;
    bool incomplete = false;
};
// The condition sheet copied from the template and filled; the message of a
// template without the model, or nullopt.
std::optional<QString> writePointConditionSheet(WriterState &w, const ConditionSheetRun &run);

} // namespace workbooks
