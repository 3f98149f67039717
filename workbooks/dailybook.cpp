/*
 * Writes the day rows of a point book, then the totals row and the chart ranges that depend on
 * them, and asks the user whether a long period should go on. writeDayRows leaves w.row on the
 * last day row, and writeDayTotalsAndCharts derives its sums and ranges from that position, so
 * they have to run in this order on the same WriterState. Empty days have to be taken out with
 * withoutZeroDays before the rows are written.
 */
#include "workbooks/dailybook.h"
#include "workbooks/pointbooks.h"
#include "workbooks/sheetnames.h"

#include "common/dates.h"
#include "common/formkit.h"
#include "common/textutil.h"
#include "common/widgets.h"
#include "common/window.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace workbooks {

// days, counts and totals are parallel lists, so an entry is kept or dropped in all three
// together. With totals 500, 0 and -200 the first and third day remain. A day whose purchases and
// returns cancel out to 0 is dropped along with its count, while members keeps its former value.
PointBins withoutZeroDays(const PointBins &bins)
{
    PointBins out;
    out.conditions = bins.conditions;
    out.members = bins.members;
    for (int i = 0; i < bins.days.size(); ++i)
        if (bins.totals.value(i) != 0) {
            out.days << bins.days.at(i);
            out.counts << bins.counts.value(i);
            out.totals << bins.totals.value(i);
        }
    return out;
}

QVariantList dayRowCells(const QString &date, qint32 count, Currency total, int row)
{
    const QVariantList bin = binRowCells(count, total, row);
    // The average is a formula on the row's own cells, such as =E7/D7 in row 7. A count of 0 gets
    // a plain 0 instead, as the formula would show a division error.
    const QVariant average = count == 0 ? QVariant(0) : QVariant(QStringLiteral("=E%1/D%1").arg(row));
    return {SP_FormatDateSlash(date), SP_WeekdayName(date), bin.at(0), bin.at(1), average};
}

bool writeDayRows(WriterState &w, const PointBins &bins, const std::function<bool()> &cancelled,
                  const std::function<void(int)> &progress)
{
    const int n = int(bins.days.size());
    for (int i = 1; i <= n; ++i) {
        // The row is raised before writing, so w.row has to be 3 on entry for the first day to
        // land on row 4, where the sums and charts begin.
        ++w.row;
        writeRow(*w.current, w.row, 2, dayRowCells(bins.days.at(i - 1), bins.counts.value(i - 1), bins.totals.value(i - 1), w.row));
        if (progress)
            progress(i);
        // A cancel noticed after the last day is ignored, since all rows are already there and the
        // list is complete.
        if (cancelled && cancelled() && i < n)
            return false;
    }
    return true;
}

void writeDayTotalsAndCharts(WriterState &w, excel::Sheet &sheet, const excel::ChartOptionsRecord &options)
{
    // w.row must still be the last day row. With 30 days it is 33, so the totals go to row 34 and
    // sum D4:D33 and E4:E33.
    const int t = w.row + 1, last = t - 1;
    writeRow(sheet, t, 2,
             {QStringLiteral("合計"), QString(), QStringLiteral("=SUM(D4:D%1)").arg(last),
              QStringLiteral("=SUM(E4:E%1)").arg(last), QString()});
    sheet.setInteriorColorIndex(excel::absoluteAddress({t, 2, 1, 5}), 34);
    w.row = t;
    // Both charts show the count (column D) as series 1. Series 2 is the amount (E) in the first
    // chart and the average (F) in the second. The ranges end at the last day row, which keeps the
    // totals out of the charts.
    const int second[2] = {5, 6};
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<excel::Chart> chart = pointChart(sheet, i);
        chart->setSeriesValues(1, r1c1Reference(sheet.name(), 4, 4, last, 4));
        chart->setSeriesValues(2, r1c1Reference(sheet.name(), 4, second[i], last, second[i]));
        chart->setSeriesXValues(1, r1c1Reference(sheet.name(), 4, 2, last, 2));
        excel::applyChartGridlines(*chart, options);
        if (options.dataTable == QLatin1String("1"))
            chart->setDataTable(true);
    }
}

QString dayCountText(int days)
{
    return textutil::toFullWidth(SP_FormatRight(days, QStringLiteral("#,##0"))) + QStringLiteral("日");
}

FRM_TAVYP04X1::FRM_TAVYP04X1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_TAVYP04X1"));
    setWindowTitle(QStringLiteral("(TAVYP04X1) "));
    setModal(true);
    resize(520, 330);
    kit::label(this, QStringLiteral("Label1"), QStringLiteral("指定された範囲では、日数が多すぎます。"), QRect(20, 14, 480, 20));
    kit::label(this, QStringLiteral("Label2"), QStringLiteral("このまま処理を続けると"), QRect(20, 40, 170, 20));
    // The text is a placeholder that SP_ConfirmManyDays replaces before the window is shown.
    lblKen = kit::label(this, QStringLiteral("lblKen"), QStringLiteral("１００日"), QRect(192, 40, 110, 20));
    kit::label(this, QStringLiteral("Label4_0"), QStringLiteral("分の日数"), QRect(304, 40, 100, 20));
    kit::label(this, QStringLiteral("Label4_1"), QStringLiteral("が出力される事になり、かなりの時間がかかる事になります。"),
               QRect(20, 64, 480, 20));
    kit::label(this, QStringLiteral("Label5"), QStringLiteral("下記から処理を選択してください、"), QRect(20, 90, 480, 20));
    QGroupBox *choice = kit::frame(this, QStringLiteral("fraChoice"), QStringLiteral("処理の選択（どちらかをクリック）"),
                                   QRect(20, 116, 480, 100));
    Command1 = kit::button(choice, QStringLiteral("Command1"), QStringLiteral("このまま処理を続ける。"), QRect(16, 26, 448, 30));
    Command2 = kit::button(choice, QStringLiteral("Command2"), QStringLiteral("範囲指定を変更する。"), QRect(16, 62, 448, 30));
    QGroupBox *hint = kit::frame(this, QStringLiteral("fraHint"), QStringLiteral("範囲指定のヒント"), QRect(20, 224, 480, 86));
    kit::label(hint, QStringLiteral("Label6"), QStringLiteral("購買額0の日付は印刷しないを選択する。"), QRect(16, 26, 448, 20));
    kit::label(hint, QStringLiteral("Label8"), QStringLiteral("最終来店日の範囲を少なくする。"), QRect(16, 52, 448, 20));
    // Both buttons close with accept(), so the dialog's result code does not tell them apart; only
    // answer does.
    connect(Command1, &QPushButton::clicked, this, [this] {
        answer = QStringLiteral("OK");
        accept();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        answer = QStringLiteral("NG");
        accept();
    });
}

namespace {

std::function<void(FRM_TAVYP04X1 &)> &manyDaysRunner()
{
    // Shared by all later questions in the process until it is replaced. An empty function brings
    // back the normal modal window.
    static std::function<void(FRM_TAVYP04X1 &)> r;
    return r;
}

} // namespace

void setManyDaysRunner(std::function<void(FRM_TAVYP04X1 &)> runner)
{
    manyDaysRunner() = std::move(runner);
}

// Asks for whatever count it is given; the comparison with DaysWithoutQuestion is left to the
// caller. Closing the window without a button leaves answer empty, which counts as no.
bool SP_ConfirmManyDays(int days)
{
    FRM_TAVYP04X1 window;
    window.lblKen->setText(dayCountText(days));
    widgets::placeFormOnLoad(&window, true);
    if (manyDaysRunner())
        manyDaysRunner()(window);
    else
        window.exec();
    return window.answer == QLatin1String("OK");
}

} // namespace workbooks
