#pragma once
// The analysis workbooks: the RFM and the decile book are made from their
// template books (TAVFP80X.EXL, TAVFR10X.EXL) by copying model sheets into a
// new book and filling them in bulk.
#include "analysis/decile/chartpictures.h"
#include "analysis/decile/decile.h"
#include "analysis/rfm/rfm.h"
#include "data/classification.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class Database;

namespace analysisbooks {

// The state one writer shares with its sheet writers.
struct WriterState {
    std::shared_ptr<excel::Workbook> out, tpl;
    std::shared_ptr<excel::Sheet> sheet; // the sheet being filled
    int row = 0;
    // Polled per customer and before each optional sheet; true stops.
    std::function<bool()> cancelled = [] { return false; };
    std::function<void(const QString &)> say = [](const QString &) {};   // a message for the user
    std::function<void(const QString &)> stage = [](const QString &) {}; // what is being written now
    std::function<void(qint32 done, qint32 total)> progress = [](qint32, qint32) {};
};

// Copies the model sheet of the template before the output book's "sheet1"
// and names the copy; false (after saying "元ブック に <missing>") when the
// template has no such sheet.
bool createSheet(WriterState &w, const QString &model, const QString &name, const QString &missing);
// Deletes "Sheet1".."Sheet16" of the output book, stopping at the first it lacks.
void deleteDefaultSheets(excel::Workbook &book);

// ---- conditions sheet: title, index of the other sheets, conditions, period
struct ConditionsSheet {
    QString title;                // "RFM分析" or "デシル分析"
    QStringList index;            // sheet names, one hyperlink each
    QList<QStringList> conditions; // section, item, mode, value
    bool detail = false;
    QString detailFrom, detailTo; // "YYYYMMDD"
    bool replaceLastVisit = false; // the RFM line about the last visit
};
void writeConditionsSheet(WriterState &w, const ConditionsSheet &c);

// ---- RFM parameter sheet: base date, thresholds and the grid seen three ways
int groupColourIndex(const QString &letter); // A 3, B 45, C 10, D 8, E 24, else 15
void writeRfmParameterSheet(WriterState &w, const QString &baseDate, const analysis::ThresholdSet &t,
                            const analysis::Grouping &grouping);

// ---- value sheets with their charts; kinds "1".."6" (left "1".."3")
// A chart of a value sheet and the columns of figures it shows, one series
// each, over the label cells (column B) of the data rows.
struct ValueChart {
    QString name;
    QList<int> columns;
};
QList<ValueChart> groupValueCharts();  // "グラフ 1": men, women; "右１".."右７": C to I
QList<ValueChart> decileValueCharts(); // "みぎ１".."みぎ５": amount, visits, men, women, e-mails
// Points the chart's series at its columns of the rows firstRow..lastRow,
// named by the heading row's cells, and its categories at the rows' labels;
// the chart is titled by those headings ("男性・女性") and has a legend when it
// shows more than one column. Error when the sheet lacks the chart or it has
// another number of series.
void bindValueChart(excel::Sheet &s, const ValueChart &c, int headRow, int firstRow, int lastRow);
using analysis::leftChartType;
using analysis::rightChartType;
void writeGroupValueSheet(WriterState &w, const analysis::RfmGroupTallies &t, const QString &leftKind,
                          const QString &rightKind);
void writeDecileValueSheet(WriterState &w, const analysis::DecileTallies &t, const QString &kind);

// ---- viewpoint sheets: the 125 cells by R, F or M, as people or amounts
enum class Axis { R, F, M };
QString viewpointSheetName(Axis axis, bool amounts);
// Heading row of the block of outer value 1..5 (50, 39, 25, 14, 3).
int viewpointHeadingRow(int block);
// "GRAF_R<block>": five series of five points, series j the row of middle
// value j (the bottom row first), point p the column of inner value 6 - p;
// titled by the block's heading cell ("R5"), with a legend of the rows.
std::shared_ptr<excel::Chart> bindViewpointChart(excel::Sheet &s, int block);
void writeViewpointSheet(WriterState &w, Axis axis, bool amounts, const analysis::RfmCellTallies &cells,
                         const analysis::Grouping &grouping, const analysis::ThresholdSet &t);

// ---- customer list
enum class ListKind { Rfm, Decile };
struct CustomerListOptions {
    ListKind kind = ListKind::Rfm;
    QString order = QStringLiteral("1");
    std::array<bool, 11> wanted{}; // RFM groups 1..6 (A..E, X); deciles 1..10
    bool detail = false;
    QStringList excluded; // catalogue items left out
    ClassificationTable classes{};
    int limit = 65000;
};
struct ListResult {
    int rows = 0; // customers written
    bool limitReached = false;
};
ListResult writeCustomerListSheet(WriterState &w, Database &db, const QString &table, const CustomerListOptions &o,
                                  qint32 customers);
// The model sheet's column titles (row 1), in sheet order.
QStringList customerListTitles(ListKind kind);

// The template books of both analyses.
QList<excel::TemplateDefinition> analysisTemplateDefinitions();

} // namespace analysisbooks
