#pragma once
// The per-day point-customer book: one row per day of the period (date,
// weekday, count, amount, average), a coloured totals row, both charts bound
// to the day rows, and the question before a list of more than 60 days.
#include "excel/chartoptions.h"
#include "workbooks/pointbins.h"
#include "workbooks/writerframe.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace workbooks {

inline constexpr int DaysWithoutQuestion = 60;

// The days whose amount is not zero (a negative net amount stays).
PointBins withoutZeroDays(const PointBins &bins);

// Cells B to F of a day row.
QVariantList dayRowCells(const QString &date, qint32 count, Currency total, int row);

// Day rows from row 4 on, cancelled() asked after each; the totals row under
// the last row written, the charts bound to rows 4 to the last day row and the
// chart options (a data table only ever added). False when stopped early.
bool writeDayRows(WriterState &w, const PointBins &bins, const std::function<bool()> &cancelled,
                  const std::function<void(int)> &progress = {});
void writeDayTotalsAndCharts(WriterState &w, excel::Sheet &sheet, const excel::ChartOptionsRecord &options);

// lblKen of the question: the count as "#,##0" in five places, full-width, and "日".
QString dayCountText(int days);

class FRM_TAVYP04X1 : public QDialog {
    Q_OBJECT
public:
    explicit FRM_TAVYP04X1(QWidget *parent = nullptr);
    QLabel *lblKen;
    QPushButton *Command1, *Command2;
    QString answer; // "OK", "NG"; empty when closed otherwise
};
// Shows the question for the day count; true when the user goes on.
bool SP_ConfirmManyDays(int days);
// For tests: how the window is shown (modally by default).
void setManyDaysRunner(std::function<void(FRM_TAVYP04X1 &)> runner);

} // namespace workbooks
