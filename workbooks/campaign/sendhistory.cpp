/*
 * Turns the campaigns of a number range into a send-history book. One query reads the direct-mail
 * or the e-mail master in order of planned date, each record is reduced to the same campaign
 * struct, and its cells are buffered and written block by block. w.row is the row counter shared
 * with the framework, and w.current is the sheet in hand: the data sheet first, then the condition
 * sheet. The model sheet must therefore be copied before the row writer is built, and the totals
 * must be written before the condition sheet is copied.
 */
#include "workbooks/campaign/sendhistory.h"

#include "common/database.h"
#include "common/dates.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"
#include "excel/cells.h"
#include "excel/progress.h"
#include "workbooks/campaignlauncher.h"
#include "workbooks/writerrun.h"

#include <QLabel>
#include <QProgressBar>

namespace workbooks {

namespace {

const QString CountFormat = QStringLiteral("#,##0");

// Rows go out a block at a time, split where the text columns start and end:
// the spreadsheet keeps a text block's number-like texts (campaign numbers
// with their leading zeros, memos) as they are.
class SendHistorySheet {
public:
    // Takes w.current as it is now, so the model sheet must already be copied. Later changes of
    // w.current do not redirect the rows.
    SendHistorySheet(WriterState &w, const SendHistoryWriterInfo &info) : w_(w), info_(info), sheet_(w.current) {}

    qint32 campaigns() const { return k_; }

    // The campaign as the next sheet row; status "OK".
    QString SP_WriteSendHistoryRow(const SendHistoryCampaign &c)
    {
        // The row is counted when it is buffered, not when it is flushed, so the limit check in
        // the main loop also sees rows still waiting in the block.
        ++w_.row;
        if (block_.isEmpty())
            blockStart_ = w_.row;
        block_ << sendHistoryCells(info_, c, ++k_);
        if (block_.size() >= BlockBufferRows)
            flush();
        return QStringLiteral("OK");
    }

    // The totals row below the last campaign row. Without any campaign the
    // sums would take in the headings and the totals row itself: 0 instead.
    void SP_WriteSendHistoryTotals()
    {
        // The rows still in the buffer have to be in the sheet before the column widths are fitted
        // to its contents.
        flush();
        // With three campaigns in rows 2 to 4, r is 5 and last is "4", so E5 becomes =SUM(E2:E4).
        const qint32 r = ++w_.row;
        const QString last = QString::number(r - 1);
        // Starts as empty cells for the whole row; indexes 2, 4 and 7 are the columns C, E and H,
        // which both kinds have.
        QVariantList cells(info_.cells);
        cells[2] = QStringLiteral("合計");
        cells[4] = k_ > 0 ? QVariant(QStringLiteral("=SUM(E2:E") + last + QLatin1Char(')')) : QVariant(0);
        cells[7] = k_ > 0 ? QVariant(QStringLiteral("=SUM(H2:H") + last + QLatin1Char(')')) : QVariant(0);
        writeRow(*sheet_, r, 1, cells);
        sheet_->setInteriorColorIndex(excel::SP_RangeAddress(r, 1, r, info_.cells), 34);
        for (int col : {5, 8})
            sheet_->setNumberFormat(excel::SP_RangeAddress(2, col, r, col), CountFormat);
        // Long memos and the over-count texts readable without widening by hand.
        sheet_->autoFitColumns(excel::SP_RangeAddress(1, 1, r, info_.cells));
    }

private:
    void flush()
    {
        writeBlockInGroups(*sheet_, blockStart_, block_, {{1, 2, true}, {3, 8, false}, {9, info_.cells, true}});
        block_.clear();
    }

    WriterState &w_;
    const SendHistoryWriterInfo &info_;
    std::shared_ptr<excel::Sheet> sheet_;
    excel::Table block_;
    int blockStart_ = 2;
    qint32 k_ = 0; // running number
};

// The condition sheet: the title, the kind of range and the range as entered.
std::optional<QString> SP_WriteSendHistoryConditionSheet(WriterState &w, const SendHistoryWriterInfo &info,
                                                         const QString &from, const QString &to, bool complete)
{
    // A missing condition sheet comes back as a message instead of an exception, so the data sheet
    // already written is kept.
    if (std::optional<QString> error = copyConditionSheet(w))
        return conditionSheetMissingMessage(*error);
    excel::Sheet &s = *w.current;
    s.setValues(QStringLiteral("C1:C3"), {{info.title}, {info.conditionLine}, {from + QStringLiteral("～") + to}});
    w.row = 3;
    // The note in E1 appears only when the row limit or a cancel ended the rows early.
    if (!complete)
        s.setValue(1, 5, incompleteNote());
    s.autoFitColumns(QStringLiteral("A1:IV1"));
    return std::nullopt;
}

// Has to follow the same mail flag as campaignRows, or the total of the progress line would count
// the campaigns of the other master.
const CampaignLauncherKind &launcherKindOf(const SendHistoryWriterInfo &info)
{
    return info.mail ? mailLauncherKind() : dmLauncherKind();
}

// The bounds are compared as texts, which fits numbers with leading zeros: "00009" sorts before
// "00010", but "9" would sort after it. Campaigns with the same planned date follow in number
// order. Table and column names cannot be bound as parameters, so they are put into the text; the
// bounds are bound.
Statement campaignRows(Database &db, const SendHistoryWriterInfo &info, const QString &from, const QString &to)
{
    const QString table = quoteId(info.mail ? tables::mailMasterTable().name : tables::dmMasterTable().name);
    const QString number = info.mail ? QStringLiteral("M6EmlBan") : QStringLiteral("M4DmmBan");
    const QString planned = info.mail ? QStringLiteral("M6KihYot") : QStringLiteral("M4KihYot");
    Statement st = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 >= ?1 AND %2 <= ?2 ORDER BY %3, %2")
                                  .arg(table, number, planned));
    st.bind(1, from);
    st.bind(2, to);
    return st;
}

QString writeBook(const tav::JobRequestRecord &request, const SendHistoryWriterInfo &info)
{
    WriterRun run;
    run.program = info.program;
    run.progressCaption = info.title;
    run.build = [&](WriterState &w) {
        SendHistoryOptions o;
        o.cancelled = runCancelled;
        // The step is 10 for direct mail and 1 for e-mail.
        o.progress = [step = info.progressStep](qint32 done, qint32 total) {
            excel::SP_ShowProgressCount(done, total, step);
        };
        o.message = [](const QString &m) { msgbox::show(m); };
        excel::Frm_excelRun *progress = excel::SP_ProgressWindow();
        progress->lblKen1->setVisible(true);
        progress->proBAR->setVisible(true);
        try {
            writeSendHistoryBook(w, SP_Db(), info, request.field(5), request.field(8), o);
        } catch (const DbError &e) {
            // A database failure halfway is shown to the user and the book is discarded, so no
            // partial history is saved.
            msgbox::show(e.message(), msgbox::Icon::Critical);
            return BuildEnd::Discard;
        }
        return BuildEnd::Save;
    };
    return runSingleBookWriter(request, run);
}

} // namespace

const SendHistoryWriterInfo &dmSendHistoryInfo()
{
    // Static, because the row writer and the template definitions keep references or pointers to
    // it.
    static const SendHistoryWriterInfo info{QStringLiteral("TAVYP17X"), QStringLiteral("ＤＭ発送履歴"),
                                            QStringLiteral("抽出条件:ＤＭ番号"), false, 10, 10};
    return info;
}

const SendHistoryWriterInfo &mailSendHistoryInfo()
{
    static const SendHistoryWriterInfo info{QStringLiteral("TAVYP27X"), QStringLiteral("メール送信履歴"),
                                            QStringLiteral("抽出条件:メール番号"), true, 9, 1};
    return info;
}

SendHistoryCampaign sendHistoryCampaign(const DmMasterRecord &r)
{
    // Filled by position: the first five members are all strings, so a changed order in the struct
    // would still compile and put values in the wrong columns.
    return {r.M4DmmBan, r.M4KihYot, r.M4KihMem, r.M4PrnYMD, r.M4TyuOvf, r.M4TyuYts, r.M4PrnKaz};
}

SendHistoryCampaign sendHistoryCampaign(const MailMasterRecord &r)
{
    return {r.M6EmlBan, r.M6KihYot, r.M6KihMem, r.M6PrnYMD, r.M6TyuOvf, r.M6TyuYts, r.M6PrnKaz};
}

QString sendHistoryRunningNumber(qint32 k)
{
    return SP_FormatRight(int(k), QStringLiteral("###0")) + QLatin1Char(':');
}

QString overCountText(const QString &option)
{
    return option == QLatin1String("1") ? QStringLiteral("1:そのまま") : QStringLiteral("2:予定数にあわす");
}

QVariantList sendHistoryCells(const SendHistoryWriterInfo &info, const SendHistoryCampaign &c, qint32 k)
{
    // These eight cells are the same for both kinds, which keeps the counts in E and H, where the
    // totals row expects them. Only the tail differs.
    QVariantList cells{sendHistoryRunningNumber(k),
                       c.number,
                       SP_FormatDateSlash(c.plannedDate),
                       SP_WeekdayName(c.plannedDate),
                       c.plannedCount,
                       SP_FormatDateSlash(c.lastRunDate),
                       SP_WeekdayName(c.lastRunDate),
                       c.lastRunCount};
    if (info.mail)
        cells << trimHalfWidthSpaces(c.memo); // the subject
    else
        cells << overCountText(c.overCount) << trimHalfWidthSpaces(c.memo);
    return cells;
}

qint32 writeSendHistoryBook(WriterState &w, Database &db, const SendHistoryWriterInfo &info, const QString &from,
                            const QString &to, const SendHistoryOptions &o)
{
    // Without the model sheet there is nothing to write into, so this ends the build, unlike a
    // missing condition sheet below.
    if (std::optional<QString> error = copyModelSheet(w, info.title))
        throw excel::Error(modelSheetMissingMessage(*error));
    SendHistorySheet sheet(w, info);
    // Counted first so that the progress line shows the total and the bar moves.
    const qint32 total = o.progress ? qint32(countCampaignsInRange(db, launcherKindOf(info), from, to)) : 0;
    bool complete = true;
    Statement rows = campaignRows(db, info, from, to);
    while (rows.next()) {
        // Asked before the row is written. A stop leaves the loop but not the function, so the
        // totals and the condition sheet still follow for the campaigns written so far.
        if (!itemMayFollow(w.row, o.rowLimit, o.cancelled, o.message)) {
            complete = false;
            break;
        }
        // The headings fill row 1, so the last used row equals the running number of the coming
        // campaign: 1 before the first one.
        if (o.progress)
            o.progress(w.row, total);
        const SendHistoryCampaign c =
            info.mail ? sendHistoryCampaign(SP_GetMailMasterRecord(rows)) : sendHistoryCampaign(SP_GetDmMasterRecord(rows));
        if (sheet.SP_WriteSendHistoryRow(c) != QLatin1String("OK"))
            break;
    }
    sheet.SP_WriteSendHistoryTotals();
    // Kept because copying the condition sheet changes w.current.
    std::shared_ptr<excel::Sheet> data = w.current;
    if (std::optional<QString> m = SP_WriteSendHistoryConditionSheet(w, info, from, to, complete))
        if (o.message)
            o.message(*m);
    // Brings the data sheet back to the front after the condition sheet was added.
    data->activate();
    return sheet.campaigns();
}

QString SP_WriteDmSendHistoryBook(const tav::JobRequestRecord &request)
{
    return writeBook(request, dmSendHistoryInfo());
}

QString SP_WriteMailSendHistoryBook(const tav::JobRequestRecord &request)
{
    return writeBook(request, mailSendHistoryInfo());
}

void SP_SendHistoryWriterMain(const QString &program)
{
    // Any program name other than the mail writer's runs the direct-mail writer.
    const bool mail = program == mailSendHistoryInfo().program;
    tav::WorkbookWriter writer;
    writer.entry = [mail](const tav::JobRequestRecord &request) {
        if (mail)
            SP_WriteMailSendHistoryBook(request);
        else
            SP_WriteDmSendHistoryBook(request);
    };
    tav::WriterMain(program, writer);
}

} // namespace workbooks
