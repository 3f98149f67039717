#include "workbooks/pointbooks.h"
#include "workbooks/sheetnames.h"

#include "common/codec.h"
#include "common/csv.h"
#include "common/dates.h"

#include <QFile>

namespace workbooks {

QVariantList binRowCells(qint32 count, Currency total, int row)
{
    const QVariant average = count == 0 ? QVariant(0) : QVariant(QStringLiteral("=D%1/C%1").arg(row));
    return {count, qint64(total / kCurrencyScale), average};
}

bool writeBinRows(WriterState &w, const PointWriterInfo &info, const PointBins &bins,
                  const std::function<bool()> &cancelled, const std::function<void(int)> &progress)
{
    for (int k = 1; k <= info.bins; ++k) {
        ++w.row;
        writeRow(*w.current, w.row, 3, binRowCells(bins.counts.value(k - 1), bins.totals.value(k - 1), w.row));
        if (progress)
            progress(k);
        if (cancelled && cancelled() && k < info.bins)
            return false;
    }
    return true;
}

std::shared_ptr<excel::Chart> pointChart(excel::Sheet &sheet, int index)
{
    return sheet.requiredChart(QString::fromUtf8(index == 0 ? PointChart1 : PointChart2));
}

void bindPointCharts(excel::Sheet &sheet, int bins)
{
    const int first = PointFirstBinRow, last = PointFirstBinRow + bins - 1;
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<excel::Chart> chart = pointChart(sheet, i);
        const int column = i == 0 ? 4 : 3; // amounts, counts
        chart->setSeriesValues(1, r1c1Reference(sheet.name(), first, column, last, column));
        chart->setSeriesXValues(1, r1c1Reference(sheet.name(), first, 2, last, 2));
    }
}

void applyChartOptions(excel::Sheet &sheet, const excel::ChartOptionsRecord &options)
{
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<excel::Chart> chart = pointChart(sheet, i);
        excel::applyChartGridlines(*chart, options);
        if (options.dataTable != QLatin1String("1"))
            chart->setDataTable(false);
    }
}

namespace {

void writeRawData(WriterState &w, const ConditionSheetRun &run)
{
    QFile log(run.logPath);
    if (!log.open(QIODevice::ReadOnly))
        return;
    excel::Sheet &s = *w.current;
    w.row += 3;
    const QStringList legend = {
        QStringLiteral("以降は原始データ"),
        QStringLiteral("操作種別　 1:買い物、2:ポイント使用、3:買い物取り消し、4:ポイント使用取り消し、9:カード発行のみ、0:それ以外"),
        QStringLiteral("返品フラグ 1:返品、2返品取消:、0:それ以外"),
        QStringLiteral("※１ 操作種別/返品フラグを考慮した購買額"),
        QStringLiteral("※２ 操作種別/返品フラグを考慮した購買回数"),
    };
    for (int i = 0; i < legend.size(); ++i)
        s.setValue(w.row + i, 2, legend.at(i));
    w.row += int(legend.size());
    for (int i = 0; i < run.rawHeadings.size(); ++i)
        s.setValue(w.row, 2 + i, run.rawHeadings.at(i));
    const int fields = int(run.rawHeadings.size());
    const bool dateSecond = run.rawHeadings.value(1) == QStringLiteral("購買日");
    int r = w.row + 1;
    excel::Table block;
    int read = 0;
    while (!log.atEnd() && read < MaxRawLines) {
        QByteArray line = log.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        ++read;
        const QStringList parts = splitCsvFields(codec::fromSjis(line));
        QVariantList row;
        for (int f = 0; f < fields; ++f) {
            const QString v = parts.value(f);
            // The member number stays as written; the codes, counts and
            // amounts are numbers, the dates and times texts.
            if (f == 0)
                row << v;
            else if (f == 1 && dateSecond)
                row << SP_FormatDateSlash(v);
            else
                row << excel::typedValue(v);
        }
        block << row;
        if (block.size() == BlockBufferRows) {
            writeBlock(s, r, 2, fields, block);
            r += BlockBufferRows;
            block.clear();
        }
    }
    writeBlock(s, r, 2, fields, block);
    w.row = r + int(block.size()) - 1;
}

} // namespace

std::optional<QString> writePointConditionSheet(WriterState &w, const ConditionSheetRun &run)
{
    if (std::optional<QString> error = copyConditionSheet(w))
        return conditionSheetMissingMessage(*error);
    excel::Sheet &s = *w.current;
    const int c = run.firstColumn;
    s.setValue(1, c, run.title);
    s.setValue(2, c, QString::fromUtf8(ConditionSheetName));
    if (run.incomplete)
        s.setValue(1, c + 2, incompleteNote());
    w.row = 2;
    for (const QStringList &line : run.conditionTable) {
        ++w.row;
        for (int i = 0; i < 4; ++i)
            s.setValue(w.row, c + i, line.value(i));
    }
    s.autoFitColumns(QStringLiteral("A1:IV1"));
    if (run.rawData)
        writeRawData(w, run);
    return std::nullopt;
}

} // namespace workbooks
