/*
 * Builds the sheet of one DM or e-mail campaign: visits per day around the planned date, a totals
 * row and a chart. A VisitTrendKind supplies the tables, columns and wording, so the same code
 * serves both programs. SP_BuildVisitTrendData lists the campaigns; for each one
 * writeVisitTrendCampaignSheet counts the visits, writes header and day rows, then the totals. The
 * steps share WriterState: the day rows leave w.row on the last row written and the totals
 * continue from there, so the order is fixed. Database and spreadsheet errors caught on the way
 * come back as status text, with "OK" for success.
 */
#include "workbooks/campaign/visittrend.h"
#include "workbooks/campaign/visitors.h"
#include "workbooks/pointbooks.h"
#include "workbooks/sheetnames.h"

#include "common/database.h"
#include "common/dates.h"
#include "common/textutil.h"
#include "data/tables.h"
#include "excel/cells.h"
#include "excel/spreadsheet.h"

#include <QDate>
#include <QHash>

namespace workbooks {

const VisitTrendKind &dmVisitTrendKind()
{
    // Built on the first call and kept for the rest of the run. The lambdas of
    // SP_VisitTrendWriterMain hold only a reference to it, so it must not become a local or
    // temporary object.
    static const VisitTrendKind k{.program = QStringLiteral("TAVYP19X"),
                                  .title = QStringLiteral("ＤＭ発送前後来店者数推移"),
                                  .kindWord = QStringLiteral("ＤＭ"),
                                  .masterNumber = QStringLiteral("M4DmmBan"),
                                  .masterPlanned = QStringLiteral("M4KihYot"),
                                  .masterMemo = QStringLiteral("M4KihMem"),
                                  .masterPlannedCount = QStringLiteral("M4TyuYts"),
                                  .masterFinalCount = QStringLiteral("M4PrnKaz"),
                                  .historyNumber = QStringLiteral("MBDmmBan"),
                                  .historyMember = QStringLiteral("MBKaiBan"),
                                  .workTable = QStringLiteral("WorkDM抽出A"),
                                  .waitPrefix = QStringLiteral("DM "),
                                  .numberCell = QStringLiteral("ＤＭ番号"),
                                  .rangeCell = QStringLiteral("日付範囲"),
                                  .plannedCountCell = QStringLiteral("発送予定数"),
                                  .finalCountCell = QStringLiteral("最終印刷件数"),
                                  .rangeStart = QStringLiteral("ＤＭ発送予定日("),
                                  .master = tables::dmMasterTable,
                                  .history = tables::dmHistoryTable};
    return k;
}

const VisitTrendKind &mailVisitTrendKind()
{
    static const VisitTrendKind k{.program = QStringLiteral("TAVYP29X"),
                                  .title = QStringLiteral("メール送信前後来店者数推移"),
                                  .kindWord = QStringLiteral("メール"),
                                  .masterNumber = QStringLiteral("M6EmlBan"),
                                  .masterPlanned = QStringLiteral("M6KihYot"),
                                  .masterMemo = QStringLiteral("M6KihMem"),
                                  .masterPlannedCount = QStringLiteral("M6TyuYts"),
                                  .masterFinalCount = QStringLiteral("M6PrnKaz"),
                                  .historyNumber = QStringLiteral("MCEmlBan"),
                                  .historyMember = QStringLiteral("MCKaiBan"),
                                  .workTable = QStringLiteral("WorkEml抽出A"),
                                  .waitPrefix = QStringLiteral("メール "),
                                  .numberCell = QStringLiteral("メール番号"),
                                  .rangeCell = QStringLiteral("日付範囲"),
                                  .plannedCountCell = QStringLiteral("送信予定数"),
                                  .finalCountCell = QStringLiteral("最終送信件数"),
                                  .rangeStart = QStringLiteral("メール送信予定日("),
                                  .master = tables::mailMasterTable,
                                  .history = tables::mailHistoryTable};
    return k;
}

QList<VisitTrendCampaign> SP_BuildVisitTrendData(Database &db, const VisitTrendKind &kind, const QString &from,
                                                 const QString &to, const std::function<void(qint32)> &onRow)
{
    QList<VisitTrendCampaign> out;
    // %2 to %6 stand in the order in which the columns are read below by index 0 to 4; a change to
    // one needs the same change to the other.
    Statement st = db.prepare(QStringLiteral("SELECT %2, %3, %4, %5, %6 FROM %1 WHERE %2 >= ? AND %2 <= ? ORDER BY %2")
                                  .arg(quoteId(kind.master().name), kind.masterNumber, kind.masterPlanned,
                                       kind.masterMemo, kind.masterPlannedCount, kind.masterFinalCount));
    st.bind(1, from).bind(2, to);
    while (st.next()) {
        VisitTrendCampaign c;
        c.number = st.text(0);
        c.planned = st.text(1);
        c.memo = st.text(2);
        c.plannedCount = st.int32(3);
        c.finalCount = st.int32(4);
        out << c;
        // Called after the append, so the first campaign reports 1.
        if (onRow)
            onRow(qint32(out.size()));
    }
    return out;
}

qint16 visitTrendDays(const QString &slot15)
{
    // A negative number would put the start of the window after its end and leave it empty; with 0
    // the window is the planned day alone.
    return std::max<qint16>(SP_ToInt(slot15), 0);
}

QList<VisitDay> visitDayWindow(const QString &planned, qint16 n)
{
    QList<VisitDay> days;
    // For "20100501" and n = 2 the window runs from 20100429 to 20100503, five days with the
    // planned one at index 2.
    const QDate p = QDate::fromString(planned.trimmed(), QStringLiteral("yyyyMMdd"));
    if (!p.isValid())
        return days;
    const QDate end = p.addDays(n);
    // The window has 2n + 1 days, so the limit first cuts at n = 5000: of 10,001 days the last two
    // are dropped. The planned day at index n is still in the list then.
    for (QDate d = p.addDays(-n); d <= end && days.size() < VisitDayMax; d = d.addDays(1))
        days << VisitDay{d.toString(QStringLiteral("yyyyMMdd")), 0};
    return days;
}

QList<VisitDay> SP_CountVisitsByDay(Database &db, const VisitTrendKind &kind, const VisitTrendCampaign &campaign,
                                    qint16 n)
{
    QList<VisitDay> days = visitDayWindow(campaign.planned, n);
    const QString work = QStringLiteral("main.") + quoteId(kind.workTable);
    // Done ahead of the check for an empty window, so the work table holds this campaign's rows
    // even when its planned date is no date.
    SP_MakeCampaignWorkTable(db, {kind.history().name, kind.historyNumber, kind.historyMember, kind.workTable},
                             campaign.number);
    // first() and last() below need at least one day in the list.
    if (days.isEmpty())
        return days;

    // Leads from a date to its index in days, so a history row finds its day without a search
    // through the list.
    QHash<QString, int> dayOf;
    for (int i = 0; i < days.size(); ++i)
        dayOf.insert(days.at(i).date, i);
    // Both bounds are yyyyMMdd texts, whose alphabetical order is also the order of the dates,
    // across months and years too.
    Statement rows = db.prepare(
        QStringLiteral("SELECT M2CusCod, M2BuyYmd FROM %1 WHERE M2BuyYmd >= ? AND M2BuyYmd <= ?").arg(work));
    rows.bind(1, days.first().date).bind(2, days.last().date);
    while (rows.next()) {
        // A value can lie between the bounds and still be no day of the calendar: 20100431 falls
        // between 20100429 and 20100503 but has no entry here, so it is passed over.
        const auto it = dayOf.constFind(rows.text(1));
        // Rows are counted here, not members: someone with two entries on one day adds 2, unlike
        // in SP_CountCampaignVisitors, where a member counts once for the whole window.
        if (it != dayOf.constEnd())
            ++days[*it].visits;
    }
    return days;
}

QString visitTrendRangeText(const VisitTrendKind &kind, const QString &planned, qint16 n)
{
    return kind.rangeStart + SP_FormatDateSlash(planned) + QStringLiteral(") の前後") +
           textutil::toFullWidth(textutil::formatNumber(qint64(n), QStringLiteral("#0"))) + QStringLiteral("日の来店数");
}

// The empty fifth value falls in column E, the remarks column of the template (備考).
QVariantList visitTrendDayRow(const VisitDay &day, int offset)
{
    // The offset and the visits go in as numbers, for the sum and the chart.
    return {offset, SP_FormatDateSlash(day.date), SP_WeekdayName(day.date), qint64(day.visits), QString()};
}

namespace {

// The planned day's row stands out from the others.
void markPlannedDay(excel::Sheet &sheet, int row)
{
    sheet.setFontColorIndex(excel::SP_RangeAddress(row, 1, row, 5), 5);
}

} // namespace

QString SP_WriteVisitTrendSheet(WriterState &w, const VisitTrendKind &kind, const VisitTrendCampaign &campaign,
                                const QList<VisitDay> &days, qint16 n)
{
    // w.current must already be this campaign's sheet; the cells are written there, while the
    // names are looked up in w.templ.
    excel::Sheet &s = *w.current;
    try {
        // The names belong to the template's model sheet; each copy has the
        // cells at the same places.
        const QList<std::pair<QString, QVariant>> cells{
            {kind.numberCell, campaign.number + QLatin1Char(':') + campaign.memo},
            {kind.rangeCell, visitTrendRangeText(kind, campaign.planned, n)},
            {kind.plannedCountCell, campaign.plannedCount},
            {kind.finalCountCell, campaign.finalCount}};
        for (const auto &[name, value] : cells) {
            const std::optional<excel::Workbook::NamedRange> place = w.templ->namedRange(name);
            // A name missing from the template ends the sheet with a message; cells written before
            // it keep their values.
            if (!place)
                return QStringLiteral("元シート に 名前 %1 がない").arg(name);
            // Only the top left cell of the named range is written, whatever the size of the
            // range.
            s.setValue(excel::absoluteAddress({place->range.row, place->range.col, 1, 1}), value);
        }
        // w.row means the last row written, so it starts one above the first day row. Five days
        // fill rows 6 to 10 and leave it at 10; no days leave it at 5.
        w.row = VisitTrendFirstDayRow - 1;
        for (int k = 0; k < days.size(); ++k) {
            ++w.row;
            // Holds only if days was built with the same n: for n = 2 the indexes 0 to 4 become -2
            // to 2, and index 2, in row 8, is the planned day.
            const int offset = k - n;
            writeRow(s, w.row, 1, visitTrendDayRow(days.at(k), offset));
            if (offset == 0)
                markPlannedDay(s, w.row);
        }
    } catch (const excel::Error &e) {
        return e.text();
    }
    return QStringLiteral("OK");
}

void SP_WriteVisitTrendTotals(WriterState &w, const QString &sheetName, const excel::ChartOptionsRecord &options)
{
    excel::Sheet &s = *w.current;
    // After five days r is 11 and last is 10, giving =SUM(D6:D10). Without days r is 6 and last is
    // 5; a sum over D6:D5 would take in the totals cell itself, hence the plain 0.
    const int r = ++w.row, last = r - 1;
    // Without a day (no date planned) there is nothing to add up.
    const bool any = last >= VisitTrendFirstDayRow;
    const QVariant total = any ? QVariant(QStringLiteral("=SUM(D%1:D%2)").arg(VisitTrendFirstDayRow).arg(last))
                               : QVariant(0);
    writeRow(s, r, 1, {QStringLiteral("合計"), QString(), QString(), total, QString()});
    s.setInteriorColorIndex(excel::SP_RangeAddress(r, 1, r, 5), 34);

    std::shared_ptr<excel::Chart> chart = s.requiredChart(QString::fromUtf8(VisitTrendChart));
    if (any) {
        // Column 4 holds the visits and column 1 the offsets. The range ends at last, not r, so
        // that the total is not drawn as one more day.
        chart->setSeriesValues(1, r1c1Reference(sheetName, VisitTrendFirstDayRow, 4, last, 4));
        chart->setSeriesXValues(1, r1c1Reference(sheetName, VisitTrendFirstDayRow, 1, last, 1));
    }
    // Any other value leaves the chart type as it is, which in the template is a line.
    if (options.chartType == QLatin1String("2"))
        chart->setType(excel::chart_type::ColumnClustered);
    excel::applyChartGridlines(*chart, options);
    if (options.dataTable == QLatin1String("1"))
        chart->setDataTable(true);
}

QString writeVisitTrendCampaignSheet(WriterState &w, Database &db, const VisitTrendKind &kind,
                                     const VisitTrendCampaign &campaign, qint16 n,
                                     const excel::ChartOptionsRecord &options)
{
    QList<VisitDay> days;
    // Counting comes before any writing, so a database error leaves the sheet without this
    // campaign's header or rows.
    try {
        days = SP_CountVisitsByDay(db, kind, campaign, n);
    } catch (const DbError &e) {
        return e.message();
    }
    const QString status = SP_WriteVisitTrendSheet(w, kind, campaign, days, n);
    // The totals rely on the w.row that a completed day list leaves behind, so they are not
    // written after a failure.
    if (status != QLatin1String("OK"))
        return status;
    // SP_WriteVisitTrendTotals does not catch spreadsheet errors itself, unlike
    // SP_WriteVisitTrendSheet, so they are turned into a status here.
    try {
        SP_WriteVisitTrendTotals(w, w.current->name(), options);
    } catch (const excel::Error &e) {
        return e.text();
    }
    return status;
}

} // namespace workbooks
