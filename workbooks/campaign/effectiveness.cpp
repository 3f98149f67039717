/*
 * Builds the effectiveness workbook for one kind of campaign, direct mail or mail: how many
 * members visited within some months of each campaign's planned date. A job request is unpacked
 * into a job, then a data step reads the campaigns, counts their visitors and, if raw data is
 * wanted, logs the counted lines to a file. The build step fills the data sheet, the totals and
 * the condition sheet, and reads that log back. The data step must run first, since the build uses
 * its campaign list and its log.
 */
#include "workbooks/campaign/effectiveness.h"
#include "workbooks/campaign/visitors.h"
#include "workbooks/writerrun.h"

#include "common/context.h"
#include "common/csv.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "data/records.h"
#include "data/tables.h"
#include "excel/cells.h"
#include "excel/progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <memory>

namespace workbooks {

namespace {

constexpr int RowCells = 10; // A to J

// Columns of the campaign master and the history table of one kind.
struct CampaignTables {
    const tables::Table &master, &history;
    QString number, plannedDate, historyNumber, historyMember;
};

// Any kind other than DirectMail falls through to the mail tables, so a third kind would need its
// own branch here and in campaignOf.
CampaignTables campaignTables(CampaignKind kind)
{
    if (kind == CampaignKind::DirectMail)
        return {tables::dmMasterTable(), tables::dmHistoryTable(), QStringLiteral("M4DmmBan"),
                QStringLiteral("M4KihYot"), QStringLiteral("MBDmmBan"), QStringLiteral("MBKaiBan")};
    return {tables::mailMasterTable(), tables::mailHistoryTable(), QStringLiteral("M6EmlBan"),
            QStringLiteral("M6KihYot"), QStringLiteral("MCEmlBan"), QStringLiteral("MCKaiBan")};
}

// The braces fill the struct by position: number, planned date, memo, planned count, final count,
// visitors. The visitors start at 0 and are filled in by SP_BuildEffectivenessData.
EffectivenessCampaign campaignOf(CampaignKind kind, const Statement &row)
{
    EffectivenessCampaign c;
    if (kind == CampaignKind::DirectMail) {
        const DmMasterRecord r = SP_GetDmMasterRecord(row);
        c = {r.M4DmmBan, r.M4KihYot, r.M4KihMem, r.M4TyuYts, r.M4PrnKaz, 0};
    } else {
        const MailMasterRecord r = SP_GetMailMasterRecord(row);
        c = {r.M6EmlBan, r.M6KihYot, r.M6KihMem, r.M6TyuYts, r.M6PrnKaz, 0};
    }
    return c;
}

void events()
{
    QCoreApplication::processEvents();
}

} // namespace

// The list is a function-local static, so the pointers that effectivenessWriterInfo returns into
// it stay valid for the rest of the run.
const QList<EffectivenessWriterInfo> &effectivenessWriterInfos()
{
    static const QList<EffectivenessWriterInfo> infos{
        {QStringLiteral("TAVYP18X"), CampaignKind::DirectMail, QStringLiteral("ＤＭ有効率"), QStringLiteral("DM "),
         QStringLiteral("TAVYP18.LOG"), QStringLiteral("抽出条件:ＤＭ番号"),
         QStringLiteral("ＤＭ有効期間　：　ＤＭ発送予定日から "), QStringLiteral("DM番号")},
        {QStringLiteral("TAVYP28X"), CampaignKind::Mail, QStringLiteral("メール有効率"), QStringLiteral("メール "),
         QStringLiteral("TAVYP28.LOG"), QStringLiteral("抽出条件:メール番号"),
         QStringLiteral("メール有効期間　：　メール送信予定日から "), QStringLiteral("メール番号")},
    };
    return infos;
}

// Returns null for a program code that is not in the list. The two entry functions below
// dereference the result directly, so their codes must stay listed.
const EffectivenessWriterInfo *effectivenessWriterInfo(const QString &program)
{
    for (const EffectivenessWriterInfo &i : effectivenessWriterInfos())
        if (i.program == program)
            return &i;
    return nullptr;
}

// Picks the job out of the numbered request fields. Raw data is switched on by exactly "1";
// anything else, an empty field included, leaves it off.
EffectivenessJob effectivenessJob(const tav::JobRequestRecord &request)
{
    EffectivenessJob job;
    job.from = request.field(5);
    job.to = request.field(8);
    job.months = SP_ToInt(request.field(14));
    job.rawData = request.field(34) == QLatin1String("1");
    return job;
}

QString effectivenessLogPath(const EffectivenessWriterInfo &info)
{
    // The name is appended without a separator, so the work folder setting has to end in one.
    return tav::ctx().settings.workFolder + info.logName;
}

// Translates the campaign kind into the history table and its columns, then leaves the counting to
// the routine shared with other campaign writers.
qint32 SP_CountEffectivenessVisitors(Database &db, const EffectivenessWriterInfo &info, const QString &plannedDate,
                                     const QString &windowEnd, const QString &campaign,
                                     const std::function<void(const QString &line)> &log,
                                     const std::function<void(qint32 rows)> &onWindowRow)
{
    const CampaignTables t = campaignTables(info.kind);
    return SP_CountCampaignVisitors(
        db, {t.history.name, t.historyNumber, t.historyMember, QString::fromUtf8(EffectivenessWorkTable)}, plannedDate,
        windowEnd, campaign, log, onWindowRow);
}

QList<EffectivenessCampaign> SP_BuildEffectivenessData(Database &db, const EffectivenessWriterInfo &info,
                                                       const EffectivenessJob &job,
                                                       const EffectivenessStepOptions &options)
{
    // The log of an earlier run never stands for this one, even when the run
    // fails half-way.
    const QString logPath = effectivenessLogPath(info);
    if (!textfile::writeFileAtomic(logPath, QByteArray()))
        throw DbError(textfile::failedWriteMessage(QStringLiteral("ログファイルを作成できません: ") + logPath));

    const CampaignTables t = campaignTables(info.kind);
    // Both ends of the number range are included, so equal limits select one number and reversed
    // limits select nothing. The rows come by planned date, then by number. %1 to %3 are filled in
    // by arg(), while ?1 and ?2 stay in the SQL for bind().
    Statement campaigns = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 >= ?1 AND %2 <= ?2 ORDER BY %3, %2")
                                         .arg(quoteId(t.master.name), t.number, t.plannedDate));
    campaigns.bind(1, job.from);
    campaigns.bind(2, job.to);
    QList<EffectivenessCampaign> out;
    // The campaigns are read to the end first: the work table cannot be
    // dropped while a query is still reading.
    while (campaigns.next())
        out << campaignOf(info.kind, campaigns);
    campaigns.reset();
    QStringList lines;
    // Stays an empty function unless raw data is wanted, and is passed on as such; lines are then
    // not collected.
    std::function<void(const QString &)> log;
    if (job.rawData)
        log = [&lines](const QString &line) { lines << line; };
    for (qsizetype i = 0; i < out.size(); ++i) {
        EffectivenessCampaign &c = out[i];
        // The callback gets a count starting at 1, before the counting of that campaign begins, so
        // the display names the campaign being worked on.
        if (options.onCampaign)
            options.onCampaign(qint32(i + 1));
        // The number of months is shared by the job, but each campaign's window starts at its own
        // planned date.
        const QString windowEnd = SP_AddMonthsToDate(c.plannedDate, job.months);
        c.visitors = SP_CountEffectivenessVisitors(db, info, c.plannedDate, windowEnd, c.number, log,
                                                   options.onWindowRow);
    }
    // The log is written once, after the last campaign. If a count throws before that, the file
    // stays empty as created above.
    if (!lines.isEmpty() && !textfile::writeLines(logPath, lines))
        throw DbError(textfile::failedWriteMessage(QStringLiteral("ログファイルを書き込めません: ") + logPath));
    return out;
}

QVariantList effectivenessRowCells(const EffectivenessCampaign &c, qint32 serial, int row)
{
    const QString r = QString::number(row);
    // The counts go in as numbers, so the sums and the ratio work on them.
    return {SP_FormatRight(serial, QStringLiteral("###0")) + QLatin1Char(':'),
            c.number,
            SP_FormatDateSlash(c.plannedDate),
            SP_WeekdayName(c.plannedDate),
            c.planned,
            c.final,
            c.visitors,
            QStringLiteral("=IF(F%1<>0,G%1/F%1,)").arg(r),
            QStringLiteral("=F%1-G%1").arg(r),
            trimHalfWidthSpaces(c.memo)};
}

// Takes the row the totals will stand in and sums from row 2 to the row above, so row 5 gives
// =SUM(E2:E4). The empty variants keep the other values in their columns.
QVariantList effectivenessTotalsCells(int row)
{
    QVariantList cells{QVariant(), QVariant(), QStringLiteral("合計"), QVariant()};
    for (const char *column : {"E", "F", "G"}) {
        // Without a campaign row a sum over rows 2 to r - 1 would take in the
        // header and the totals row itself.
        if (row <= 2)
            cells << 0;
        else
            cells << QStringLiteral("=SUM(%1%2:%1%3)").arg(QLatin1String(column)).arg(2).arg(row - 1);
    }
    // The ratio is taken from the sums and is not the mean of the rows: 10 of 100 and 90 of 300
    // give 25%, not 20%.
    cells << QStringLiteral("=IF(F%1<>0,G%1/F%1,)").arg(row) << QVariant() << QVariant();
    return cells;
}

// w.row is the last row written, so it is advanced before use. With w.row on the header in row 1,
// the first campaign lands in row 2.
void SP_WriteEffectivenessRow(WriterState &w, const EffectivenessCampaign &c, qint32 serial)
{
    ++w.row;
    const QVariantList cells = effectivenessRowCells(c, serial, w.row);
    // Columns A and B carry the text format (see writeEffectivenessBook).
    writeRow(*w.current, w.row, 1, cells.mid(0, 2));
    writeRow(*w.current, w.row, 3, cells.mid(2));
}

// Goes directly below the last row really written, which after a cancel is higher up than planned.
void SP_WriteEffectivenessTotals(WriterState &w)
{
    ++w.row;
    writeRow(*w.current, w.row, 1, effectivenessTotalsCells(w.row));
    w.current->setInteriorColorIndex(excel::SP_RangeAddress(w.row, 1, w.row, RowCells), 34);
}

// A missing condition sheet is returned as a message and not thrown, so the data sheet already
// written is kept. nullopt means success, with the condition sheet left as the current one.
std::optional<QString> SP_WriteEffectivenessConditions(WriterState &w, const EffectivenessWriterInfo &info,
                                                       const EffectivenessJob &job)
{
    if (std::optional<QString> error = copyConditionSheet(w))
        return conditionSheetMissingMessage(*error);
    excel::Sheet &s = *w.current;
    const QStringList lines{
        info.title,
        info.conditionHeading,
        job.from + QStringLiteral("～") + job.to,
        info.windowText + textutil::toFullWidth(textutil::formatNumber(qint64(job.months), QStringLiteral("#0"))) +
            QStringLiteral(" ヵ月間の来店数（同一会員番号で複数回来店は１回とカウント）"),
    };
    // The four lines fill B1 to B4, which leaves B5 free for the note that writeEffectivenessBook
    // adds to an incomplete book.
    w.row = 1;
    for (const QString &line : lines)
        s.setValue(w.row++, 2, line);
    if (job.rawData)
        SP_WriteEffectivenessRawData(w, info);
    return std::nullopt;
}

// Works from the log file, not from memory, and takes at most EffectivenessMaxRawLines of it. An
// unreadable log just leaves the section out.
void SP_WriteEffectivenessRawData(WriterState &w, const EffectivenessWriterInfo &info)
{
    const std::optional<QStringList> lines = textfile::readLines(effectivenessLogPath(info), EffectivenessMaxRawLines);
    if (!lines)
        return;
    excel::Sheet &s = *w.current;
    const int first = EffectivenessRawFirstRow;
    // The note and the column headings take the two rows above EffectivenessRawFirstRow, so that
    // the data starts exactly there.
    s.setValue(first - 2, 2, QStringLiteral("以降は原始データ"));
    writeRow(s, first - 1, 2, {info.rawHeading, QStringLiteral("会員番号")});
    w.row = first - 1;
    // Writes in blocks of BlockBufferRows lines; mid() cuts the last block short by itself.
    for (qsizetype i = 0; i < lines->size(); i += BlockBufferRows) {
        excel::Table block;
        for (const QString &line : lines->mid(i, BlockBufferRows)) {
            // value() gives an empty text for a field that is not there, so a short line yields
            // empty cells.
            const QStringList fields = splitCsvFields(line);
            block << QVariantList{fields.value(0), fields.value(1)};
        }
        const int row = w.row + 1;
        // Campaign and member numbers keep their leading zeros.
        s.setNumberFormat(excel::SP_RangeAddress(row, 2, row + int(block.size()) - 1, 3), QStringLiteral("@"));
        writeBlock(s, row, 2, 2, block);
        w.row += int(block.size());
    }
}

bool writeEffectivenessBook(WriterState &w, const EffectivenessWriterInfo &info, const EffectivenessJob &job,
                            const QList<EffectivenessCampaign> &campaigns, const EffectivenessBookOptions &o)
{
    // Without the model sheet there is nothing to fill, so this ends the build, unlike a missing
    // condition sheet.
    if (std::optional<QString> error = copyModelSheet(w, info.title))
        throw excel::Error(modelSheetMissingMessage(*error));
    // Kept because w.current moves on to the condition sheet, and the data sheet has to be
    // activated at the end.
    std::shared_ptr<excel::Sheet> data = w.current;
    // Row 1 is the header and the last row is reserved for the totals. With lastRow 10, eight
    // campaigns fit in rows 2 to 9.
    const qint32 total = qint32(campaigns.size());
    // Rows 2 to the one before the totals row; the totals must fit on the sheet.
    const qint32 fitting = std::min<qint32>(total, o.lastRow - 2);
    // The rows of the campaigns and the totals: numbers keep their leading
    // zeros, counts get separators, the ratio shows as a percentage.
    const int last = fitting + 2;
    // With no campaigns the range would run backwards, from row 2 to row 1.
    if (fitting > 0)
        data->setNumberFormat(excel::SP_RangeAddress(2, 1, last - 1, 2), QStringLiteral("@"));
    // These formats reach one row further than the text format, to include the totals: three
    // campaigns take rows 2 to 4 and the totals row 5.
    data->setNumberFormat(excel::SP_RangeAddress(2, 5, last, 7), QStringLiteral("#,##0"));
    data->setNumberFormat(excel::SP_RangeAddress(2, 8, last, 8), QStringLiteral("0.0%"));
    data->setNumberFormat(excel::SP_RangeAddress(2, 9, last, 9), QStringLiteral("#,##0"));
    bool complete = true;
    qint32 serial = 0;
    for (qint32 k = 1; k <= fitting; ++k) {
        SP_WriteEffectivenessRow(w, campaigns.at(k - 1), ++serial);
        if (o.progress)
            o.progress(k, total);
        // Not asked after the very last campaign: a cancel that comes then finds the book
        // complete.
        if (k < total && o.cancelled && o.cancelled()) {
            complete = false;
            break;
        }
    }
    // The limit is only reported if the loop ran to its end, so a cancelled run does not show this
    // message as well.
    if (complete && fitting < total) {
        complete = false;
        if (o.message)
            o.message(QStringLiteral("%1 件を超えたためこれで中止します").arg(fitting));
    }
    // Totals and conditions are written after a cancel or a cut-off too; the sums then cover the
    // rows that are there.
    SP_WriteEffectivenessTotals(w);
    // If the condition sheet is missing, its message is shown and the incomplete note is skipped,
    // as there is no sheet to put it on.
    if (std::optional<QString> m = SP_WriteEffectivenessConditions(w, info, job)) {
        if (o.message)
            o.message(*m);
    } else if (!complete) {
        w.current->setValue(5, 2, incompleteNote());
    }
    data->activate();
    return complete;
}

// Both steps capture the local variables by reference and share the campaign list: the data step
// fills it, the build reads it. They may therefore only run inside runSingleBookWriter, before
// this function returns.
QString SP_WriteEffectivenessBook(const EffectivenessWriterInfo &info, const tav::JobRequestRecord &request)
{
    const EffectivenessJob job = effectivenessJob(request);
    QList<EffectivenessCampaign> campaigns;
    WriterRun run;
    run.program = info.program;
    run.progressCaption = info.title;
    run.dataStep = [&] {
        auto wait = std::make_unique<OMATI_LONG>();
        wait->lblMsg2->setText(QStringLiteral("Step １"));
        wait->lblMsg3->clear();
        wait->show();
        events();
        EffectivenessStepOptions o;
        o.onCampaign = [&](qint32 n) {
            // The counting runs in the same thread as the window, which is only repainted when
            // events are handled in between.
            events();
            wait->lblMsg2->setText(info.counterPrefix + excel::formatCountZero(n));
            events();
        };
        o.onWindowRow = [](qint32 rows) { excel::SP_ShowProgressCountEvery(rows, 100); };
        QString failure;
        // The error is held back until the wait window is hidden, so the message box does not
        // compete with it. Returning false reports the failed step.
        try {
            campaigns = SP_BuildEffectivenessData(SP_Db(), info, job, o);
        } catch (const DbError &e) {
            failure = e.message();
        }
        wait->hide();
        events();
        if (!failure.isEmpty()) {
            msgbox::show(failure, msgbox::Icon::Critical);
            return false;
        }
        // An empty result is no failure: after the message the run goes on and yields a book with
        // zero totals.
        if (campaigns.isEmpty())
            msgbox::show(QStringLiteral("条件にあてはまるデータはありませんでした"));
        return true;
    };
    run.build = [&](WriterState &w) {
        excel::Frm_excelRun *progress = excel::SP_ProgressWindow();
        progress->lblKen1->setVisible(true);
        progress->proBAR->setVisible(true);
        EffectivenessBookOptions o;
        o.cancelled = runCancelled;
        o.progress = [](qint32 done, qint32 total) { excel::SP_ShowProgressCount(done, total, 1); };
        o.message = [](const QString &m) { msgbox::show(m); };
        // The result is not used: a cancelled or cut-off book is saved as well, with the rows it
        // has.
        writeEffectivenessBook(w, info, job, campaigns, o);
        return BuildEnd::Save;
    };
    return runSingleBookWriter(request, run);
}

QString SP_WriteDmEffectivenessBook(const tav::JobRequestRecord &request)
{
    return SP_WriteEffectivenessBook(*effectivenessWriterInfo(QStringLiteral("TAVYP18X")), request);
}

QString SP_WriteMailEffectivenessBook(const tav::JobRequestRecord &request)
{
    return SP_WriteEffectivenessBook(*effectivenessWriterInfo(QStringLiteral("TAVYP28X")), request);
}

// Any code other than TAVYP28X gets the direct mail writer, while the code itself is passed on to
// WriterMain unchanged.
void SP_EffectivenessWriterMain(const QString &program)
{
    tav::WorkbookWriter writer;
    writer.entry = program == QLatin1String("TAVYP28X") ? SP_WriteMailEffectivenessBook : SP_WriteDmEffectivenessBook;
    tav::WriterMain(program, writer);
}

} // namespace workbooks
