/*
 * Writes the purchase, direct-mail or e-mail history of the selected customers, with one shared
 * flow and a HistoryWriterInfo that selects title, work tables and kind. writeHistoryBook fills
 * the work tables, walks the joined customers in member-number order and has each one's history
 * written as a block. The block code advances w.row and shares blockFlag across customers to place
 * the blank rows between blocks. The condition sheet comes last, since copying it moves w.current
 * and w.row away from the history sheet.
 */
#include "workbooks/historybooks.h"
#include "workbooks/customerlist.h"
#include "workbooks/writerrun.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/pointkinds.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"
#include "excel/cells.h"
#include "excel/progress.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QLabel>
#include <QProgressBar>

namespace workbooks {

namespace {

// Gives five cells in every case. The name cells stay as blank values on later rows, so that the
// cells appended afterwards keep their columns.
QVariantList customerCells(const CustomerRecord &c, bool firstRow)
{
    QVariantList cells{c.M1MisBan, c.M1KikBan, c.M1KaiBan, QVariant(), QVariant()};
    if (firstRow) {
        cells[3] = trimHalfWidthSpaces(c.M1KhNamH);
        cells[4] = trimHalfWidthSpaces(c.M1KhNamZ);
    }
    return cells;
}

void appendWhen(QVariantList &cells, const QString &date, const QString &time)
{
    cells << SP_FormatDateSlash(date) << SP_WeekdayName(date) << SP_FormatTimeColon(time);
}

// The history rows of one member in the writer's order.
Statement historyRows(Database &db, const HistoryWriterInfo &info, const QString &member)
{
    // Table names cannot be bound as parameters, so they are quoted into the text, while the
    // member number is bound. Purchases come in order of date and time, campaigns in order of
    // their number.
    QString sql;
    switch (info.kind) {
    case HistoryKind::Purchase:
        sql = QStringLiteral("SELECT * FROM %1 WHERE M2CusCod = ?1 ORDER BY M2BuyYmd, M2BuyHks")
                  .arg(quoteId(tables::pointHistoryTable().name));
        break;
    case HistoryKind::Dm:
        sql = QStringLiteral("SELECT * FROM %1 WHERE MBKaiBan = ?1 ORDER BY MBDmmBan, MBKaiBan")
                  .arg(quoteId(tables::dmHistoryTable().name));
        break;
    case HistoryKind::Mail:
        sql = QStringLiteral("SELECT * FROM %1 WHERE MCKaiBan = ?1 ORDER BY MCEmlBan, MCKaiBan")
                  .arg(quoteId(tables::mailHistoryTable().name));
        break;
    }
    Statement st = db.prepare(sql);
    st.bind(1, member);
    return st;
}

// Holds references only, so it must not outlive the locals of writeHistoryBook. blockFlag turns
// true with the first row written for any customer and stays so.
struct BlockRun {
    WriterState &w;
    excel::Sheet &sheet;
    Database &db;
    const HistoryWriterInfo &info;
    bool &blockFlag;
};

// A customer's rows in one go per column group. Member and campaign numbers
// go into text cells so that their leading zeros stay.
void writeHistoryRows(BlockRun &r, int firstRow, const excel::Table &rows)
{
    // The groups have to cover exactly the cells built for the kind, 14 or 10. Column 6 is text
    // for campaigns because it holds the campaign number; for purchases it is a running number and
    // stays numeric.
    const QList<ColumnGroup> groups = r.info.kind == HistoryKind::Purchase
                                          ? QList<ColumnGroup>{{1, 3, true}, {4, 14, false}}
                                          : QList<ColumnGroup>{{1, 3, true}, {4, 5, false}, {6, 6, true}, {7, 10, false}};
    writeBlockInGroups(r.sheet, firstRow, rows, groups);
}

// One customer's block (and the purchases' subtotal row); false when the
// sheet is full, the block then ends where the sheet does.
bool writeCustomerHistoryBlock(BlockRun &r, const CustomerRecord &customer)
{
    // A customer without history adds no rows: w.row and blockFlag stay as they are, so no double
    // gap appears before the next block.
    Statement rows = historyRows(r.db, r.info, customer.M1KaiBan);
    bool firstRow = true;
    qint32 sequence = 0;
    qint64 amount = 0, issued = 0, exchanged = 0;
    excel::Table block;
    int blockStart = 0;
    // Claims the next sheet row. When the sheet has no room, it writes what has been gathered and
    // returns false, so the caller has to return at once or the block would be written twice. The
    // first claimed row becomes the start of the block.
    auto nextRow = [&](int step) {
        if (r.w.row + step > HistorySheetRows) {
            writeHistoryRows(r, blockStart, block);
            return false;
        }
        r.w.row += step;
        if (block.isEmpty())
            blockStart = r.w.row;
        return true;
    };
    while (rows.next()) {
        // A step of 2 leaves a blank row before each block but the first. If the last block ended
        // at row 10, a customer with two purchases gets rows 12 and 13 and the subtotal in row 14.
        if (!nextRow(firstRow && r.blockFlag ? 2 : 1))
            return false;
        r.blockFlag = true;
        if (r.info.kind == HistoryKind::Purchase) {
            const PointHistoryRecord h = SP_GetPointHistoryRecord(rows);
            block << purchaseHistoryCells(customer, h, firstRow, ++sequence);
            amount += h.M2BuyGak;
            issued += h.M2PitKon;
            // M2PitUse is converted the same way as in purchaseHistoryCells, so the subtotal
            // agrees with the cells above it.
            exchanged += SP_ToLong(h.M2PitUse);
        } else if (r.info.kind == HistoryKind::Dm) {
            const DmHistoryRecord h = SP_GetDmHistoryRecord(rows);
            block << campaignHistoryCells(customer, h.MBDmmBan, h.MBPrnYMD, h.MBPrnHMS,
                                          SP_LookupDmMemo(r.db, h.MBDmmBan).text, firstRow);
        } else {
            const MailHistoryRecord h = SP_GetMailHistoryRecord(rows);
            block << campaignHistoryCells(customer, h.MCEmlBan, h.MCPrnYMD, h.MCPrnHMS,
                                          SP_LookupMailMemo(r.db, h.MCEmlBan).text, firstRow);
        }
        firstRow = false;
    }
    // firstRow is still true when no purchase was found, and then there is no subtotal. If only
    // the subtotal no longer fits, the purchases are written without it.
    if (r.info.kind == HistoryKind::Purchase && !firstRow) {
        if (!nextRow(1))
            return false;
        // Nine blank cells put the label in column 10 and the sums in 11 to 13, under amount,
        // issued and exchanged points. The current points in column 14 are a balance and are not
        // added up.
        QVariantList cells(9);
        cells << QStringLiteral("合計") << amount << issued << exchanged;
        block << cells;
    }
    writeHistoryRows(r, blockStart, block);
    return true;
}

} // namespace

const QList<HistoryWriterInfo> &historyWriterInfos()
{
    // The list is static, so the pointers handed out by historyWriterInfo stay valid while the
    // program runs. Each writer has work tables of its own.
    static const QList<HistoryWriterInfo> infos{
        {QStringLiteral("TAVYP50X"), QStringLiteral("ポイント顧客購買履歴"), HistoryKind::Purchase,
         QStringLiteral("WorkTAVYP50X_1"), QStringLiteral("WorkTAVYP50X_2"), 14},
        {QStringLiteral("TAVYP51X"), QStringLiteral("ポイント顧客ＤＭ履歴"), HistoryKind::Dm,
         QStringLiteral("WorkTAVYP51X_1"), QStringLiteral("WorkTAVYP51X_2"), 10},
        {QStringLiteral("TAVYP52X"), QStringLiteral("ポイント顧客メール履歴"), HistoryKind::Mail,
         QStringLiteral("WorkTAVYP52X_1"), QStringLiteral("WorkTAVYP52X_2"), 10},
    };
    return infos;
}

const HistoryWriterInfo *historyWriterInfo(const QString &program)
{
    for (const HistoryWriterInfo &i : historyWriterInfos())
        if (i.program == program)
            return &i;
    return nullptr;
}

// The order of the 14 cells has to match the headings in buildHistoryTemplate and the column
// groups in writeHistoryRows.
QVariantList purchaseHistoryCells(const CustomerRecord &c, const PointHistoryRecord &h, bool firstRow, qint32 sequence)
{
    QVariantList cells = customerCells(c, firstRow);
    cells << sequence;
    appendWhen(cells, h.M2BuyYmd, h.M2BuyHks);
    cells << SP_HistoryKindName(h.M2FlgSyu, h.M2FlgHpn) << h.M2BuyGak << h.M2PitKon << SP_ToLong(h.M2PitUse)
          << h.M2PitCur;
    return cells;
}

// Serves direct mail and e-mail alike, as both have the same ten columns; the caller passes in the
// fields of its own record.
QVariantList campaignHistoryCells(const CustomerRecord &c, const QString &campaign, const QString &date,
                                  const QString &time, const QString &memo, bool firstRow)
{
    QVariantList cells = customerCells(c, firstRow);
    cells << campaign;
    appendWhen(cells, date, time);
    cells << memo;
    return cells;
}

bool writeHistoryBook(WriterState &w, Database &db, const ClassificationTable &table, const HistoryWriterInfo &info,
                      const HistoryOptions &o)
{
    const selection::ConditionDescription description =
        selection::SP_DescribeConditions(selection::SP_ReadConditionFile(customerLauncherConditionPath()), table);
    // The member table has to be loaded before the join reads it; the count is the total shown as
    // progress.
    const qint32 members = selection::SP_LoadMemberListTable(db, customerLauncherMemberListPath(), info.memberTable);
    selection::SP_JoinMemberListWithCustomers(db, info.memberTable, info.customerTable);
    if (std::optional<QString> error = copyModelSheet(w, info.title))
        throw excel::Error(modelSheetMissingMessage(*error));
    std::shared_ptr<excel::Sheet> history = w.current;

    bool complete = true, blockFlag = false;
    // Used both for the row limit and for a full sheet. A cancel does not come here, so it ends
    // without this message.
    auto stopAtLimit = [&] {
        if (o.message)
            o.message(QStringLiteral("%1 件を超えたためこれで中止します").arg(o.rowLimit));
        complete = false;
    };
    BlockRun run{w, *history, db, info, blockFlag};
    qint32 done = 0;
    Statement customers = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY M1KaiBan").arg(quoteId(info.customerTable)));
    while (customers.next()) {
        // Checked between customers only, so a block is not cut at this limit. With the limit at
        // 63000 and w.row at 63000, a customer with 40 purchases still gets rows 63002 to 63041
        // and a subtotal in 63042; the next customer then stops the run.
        if (w.row > o.rowLimit) {
            stopAtLimit();
            break;
        }
        if (o.cancelled && o.cancelled()) {
            complete = false;
            break;
        }
        if (o.progress)
            o.progress(++done, members);
        // A block stops at the sheet's last row.
        if (!writeCustomerHistoryBlock(run, SP_GetCustomerRecord(customers))) {
            stopAtLimit();
            break;
        }
    }
    history->activate();
    if (std::optional<QString> m =
            writeCustomerConditionSheet(w, info.title, selection::SP_DescribeConditionsAsTable(description, table))) {
        if (o.message)
            o.message(*m);
    } else if (!complete) {
        // w.current is the condition sheet by now, so the note goes to E1 there, beside the title
        // in C1. This branch is reached only when that sheet could be copied.
        w.current->setValue(1, 5, incompleteNote());
    }
    return complete;
}

QString SP_WriteHistoryBook(const tav::JobRequestRecord &request, const HistoryWriterInfo &info,
                            const ClassificationTable &table)
{
    WriterRun run;
    run.program = info.program;
    run.progressCaption = info.title;
    run.build = [&](WriterState &w) {
        HistoryOptions o;
        o.cancelled = runCancelled;
        o.progress = [](qint32 done, qint32 total) { excel::SP_ShowProgressCount(done, total, 1); };
        excel::Frm_excelRun *progress = excel::SP_ProgressWindow();
        // The count label and the bar are made visible before the first customer is reported.
        progress->lblKen1->setVisible(true);
        progress->proBAR->setVisible(true);
        o.message = [](const QString &m) { msgbox::show(m); };
        const QString failure = dataStepFailure([&] { writeHistoryBook(w, SP_Db(), table, info, o); });
        if (!failure.isEmpty())
            msgbox::show(failure, msgbox::Icon::Critical);
        // A run that stopped early is saved as well; its incomplete state shows only in the note
        // on the condition sheet. Discard is for a failure reported as text.
        return failure.isEmpty() ? BuildEnd::Save : BuildEnd::Discard;
    };
    return runSingleBookWriter(request, run);
}

void SP_HistoryWriterMain(const QString &program)
{
    const HistoryWriterInfo *info = historyWriterInfo(program);
    tav::WorkbookWriter writer;
    // info points into the static list, so the captured pointer stays usable for every request
    // that WriterMain passes in.
    writer.entry = [info](const tav::JobRequestRecord &request) {
        SP_WriteHistoryBook(request, *info, SP_ReadClassificationFile());
    };
    tav::WriterMain(program, writer);
}

} // namespace workbooks
