/*
 * Builds the workbook of the selected customers. The key file is loaded into one work table and
 * joined with the customer data into a second, and each joined record becomes a row of cells that
 * is gathered in memory and written in blocks. WriterState carries the current sheet and row
 * through the steps, so the list has to be finished before the condition sheet is copied, because
 * that step moves both. The launcher paths and the condition sheet function also serve the history
 * writers.
 */
#include "workbooks/customerlist.h"
#include "workbooks/writerrun.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/textutil.h"
#include "excel/cells.h"
#include "excel/progress.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

namespace workbooks {

namespace {

const QString Title = QStringLiteral("ポイント顧客一覧");
const QString Table1 = QStringLiteral("WorkTAVYP40X_1");
const QString Table2 = QStringLiteral("WorkTAVYP40X_2");

// Each result is three full-width characters long, so the column stays even. A code other than 1
// or 2, blank included, gives spaces.
QString notice(const QString &flag)
{
    if (flag == QLatin1String("1"))
        return QStringLiteral("　する");
    if (flag == QLatin1String("2"))
        return QStringLiteral("しない");
    return QStringLiteral("　　　");
}

} // namespace

QString customerLauncherMemberListPath()
{
    // The file name is appended directly, so workFolder has to end with its separator.
    return tav::ctx().settings.workFolder + QStringLiteral("TAVYP01.KEY");
}

QString customerLauncherConditionPath()
{
    return tav::ctx().settings.workFolder + QStringLiteral("TAVYP01.KQX");
}

QString classificationText(const ClassificationTable &table, int k, const QString &code)
{
    // toLongLong gives 0 for text that is not a number, so a blank or non-numeric code ends in an
    // empty cell just as "00" does. k counts from 1, the table from 0.
    if (k < 1 || k > 4 || code.trimmed().toLongLong() == 0)
        return QString();
    return classificationItemText(table[size_t(k - 1)], code);
}

QVariantList customerListRow(const CustomerRecord &c, const ClassificationTable &table, const QDate &today)
{
    const QString sex = c.M1KhSeib == QLatin1String("1")   ? QStringLiteral("男")
                        : c.M1KhSeib == QLatin1String("2") ? QStringLiteral("女")
                                                           : QStringLiteral("　");
    const QString kind = c.M1EmaSbt == QLatin1String("1")   ? QStringLiteral("PC")
                         : c.M1EmaSbt == QLatin1String("2") ? QStringLiteral("携帯")
                                                            : QString();
    QVariantList row{c.M1MisBan,
                     c.M1KikBan,
                     c.M1KaiBan,
                     SP_FormatDateSlash(c.M1KhSraB),
                     sex,
                     SP_FormatDateSlash(c.M1KhBart),
                     c.M1KhNenS,
                     SP_FormatRight(int(SP_AgeOf(c.M1KhBart, c.M1KhSraB, c.M1KhNenS, today)), QStringLiteral("#0")),
                     notice(c.M1DmmOsr),
                     SP_FormatRight(int(c.M1SakDmk), QStringLiteral("#,##0")),
                     SP_FormatDateSlash(c.M1SakDmH),
                     notice(c.M1EmaOsr),
                     SP_FormatRight(int(c.M1SakEka), QStringLiteral("#,##0")),
                     SP_FormatDateSlash(c.M1SakSfb),
                     kind,
                     c.M1EmaAdr.trimmed()};
    // The row holds 16 cells here, so row.size() - 15 goes from 1 to 4 as the texts are appended
    // and picks the classification belonging to each code. Adding or removing a cell above means
    // changing the 15 and also the heading offset in writeCustomerList.
    for (const QString &code : {c.M1BunJC1, c.M1BunJC2, c.M1BunJC3, c.M1BunJC4})
        row << classificationText(table, int(row.size()) - 15, code);
    row << c.M1SakRgk << c.M1SakRik << SP_FormatDateSlash(c.M1SakHby) << SP_FormatTimeColon(c.M1SakHbh) << c.M1SakGak
        << c.M1SakPoG << c.M1SakPoL << c.M1SakPoZ << c.M1SakPoK << c.M1SakRak;
    // With these nine the row reaches 39 cells (16 + 4 + 10 + 9), which must stay equal to
    // CustomerListColumns.
    for (const QString &t : {c.M1KhNamH, c.M1KhNamZ, c.M1KhZIPC, c.M1KhADD1, c.M1KhADD2, c.M1KhADD3, c.M1KhTEL1,
                             c.M1KhTEL2, c.M1KhMemo})
        row << t.trimmed();
    return row;
}

std::optional<QString> writeCustomerConditionSheet(WriterState &w, const QString &title, const QList<QStringList> &lines)
{
    if (std::optional<QString> error = copyConditionSheet(w))
        return conditionSheetMissingMessage(*error);
    excel::Sheet &s = *w.current;
    s.setValue(1, 3, title);
    s.setValue(2, 3, QString::fromUtf8(ConditionSheetName));
    // w.row is reset for this sheet, so the caller's position on the list sheet is lost from here
    // on.
    w.row = 2;
    // At most 99 lines are written, which ends the sheet at row 101. A line with fewer than four
    // parts gets empty texts, as value(i) does not fail past the end.
    for (const QStringList &line : lines.mid(0, 99)) {
        ++w.row;
        for (int i = 0; i < 4; ++i)
            s.setValue(w.row, 3 + i, line.value(i));
    }
    s.autoFitColumns(QStringLiteral("A1:IV1"));
    return std::nullopt;
}

bool writeCustomerList(WriterState &w, Database &db, const ClassificationTable &table, const CustomerListOptions &o)
{
    const selection::ConditionDescription description =
        selection::SP_DescribeConditions(selection::SP_ReadConditionFile(customerLauncherConditionPath()), table);
    // Table1 has to be filled before the join reads it. The returned count serves only as the
    // total of the progress display.
    const qint32 members = selection::SP_LoadMemberListTable(db, customerLauncherMemberListPath(), Table1);
    selection::SP_JoinMemberListWithCustomers(db, Table1, Table2);
    if (std::optional<QString> error = copyModelSheet(w, Title))
        throw excel::Error(modelSheetMissingMessage(*error));
    std::shared_ptr<excel::Sheet> list = w.current;
    // The names go to columns 17 to 20 (Q to T), the ones customerListRow fills with the item
    // texts.
    for (int k = 1; k <= 4; ++k)
        list->setValue(1, 16 + k, table[size_t(k - 1)].name);
    // The rows go to the sheet in large blocks, each cell as the text or
    // number it is. The columns are fitted to the headings and a first block
    // of rows, so that the fit does not measure every row of a long list.
    excel::Table block;
    // Sheet row where the next block starts. w.row runs ahead of it while rows are only gathered,
    // and flush catches up by the size of the block.
    int blockRow = w.row + 1;
    bool fitted = false;
    auto flush = [&] {
        writeBlock(*list, blockRow, 1, CustomerListColumns, block);
        blockRow += int(block.size());
        block.clear();
        if (!fitted) {
            list->autoFitColumns(QStringLiteral("A1:AM1"));
            fitted = true;
        }
    };
    bool complete = true;
    Statement rows = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY M1KaiBan").arg(quoteId(Table2)));
    while (rows.next()) {
        // Asked before the row is counted. A stop only leaves the loop: the rows gathered so far
        // and the condition sheet are still written.
        if (!itemMayFollow(w.row, o.rowLimit, o.cancelled, o.message)) {
            complete = false;
            break;
        }
        if (o.progress)
            o.progress(w.row, members);
        ++w.row;
        block << customerListRow(SP_GetCustomerRecord(rows), table, o.today);
        // A list of 7000 customers is written as blocks of 1000, 5000 and 1000 rows, the last one
        // by the flush after the loop.
        if (block.size() == (fitted ? CustomerListBlockRows : CustomerListFitRows))
            flush();
    }
    // Writes the remainder. For a list of fewer than 1000 customers this is also the call that
    // fits the columns.
    flush();
    list->activate();
    // A missing condition sheet is only reported, while a missing model sheet throws above; the
    // result does not change.
    if (std::optional<QString> m = writeCustomerConditionSheet(w, Title, selection::SP_DescribeConditionsAsTable(description, table)))
        if (o.message)
            o.message(*m);
    return complete;
}

QString SP_WriteCustomerListBook(const tav::JobRequestRecord &request, const ClassificationTable &table)
{
    WriterRun run;
    run.program = QStringLiteral("TAVYP40X");
    run.progressCaption = Title;
    run.build = [&](WriterState &w) {
        // The options take today's date once per run, so the ages of all customers refer to the
        // same day even when the run passes midnight.
        CustomerListOptions o;
        o.cancelled = runCancelled;
        o.progress = [](qint32 done, qint32 total) { excel::SP_ShowProgressCount(done, total, 10); };
        o.message = [](const QString &m) { msgbox::show(m); };
        // The bool result is not used: a list that stopped early still ends with Save, and only a
        // failure reported as text discards the book.
        const QString failure = dataStepFailure([&] { writeCustomerList(w, SP_Db(), table, o); });
        if (!failure.isEmpty())
            msgbox::show(failure, msgbox::Icon::Critical);
        return failure.isEmpty() ? BuildEnd::Save : BuildEnd::Discard;
    };
    return runSingleBookWriter(request, run);
}

void SP_CustomerListWriterMain()
{
    tav::WorkbookWriter writer;
    writer.entry = [](const tav::JobRequestRecord &request) {
        // The classification file is read again for each request, so changed names show up without
        // restarting the writer.
        SP_WriteCustomerListBook(request, SP_ReadClassificationFile());
    };
    tav::WriterMain(QStringLiteral("TAVYP40X"), writer);
}

} // namespace workbooks
