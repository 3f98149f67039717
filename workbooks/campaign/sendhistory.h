#pragma once
// TAVYP17X and TAVYP27X: the send history of the direct-mail or e-mail
// campaigns of a number range, one row per campaign in order of planned date
// with a totals row, and the condition sheet with the range.
#include "data/records.h"
#include "excel/templatebooks.h"
#include "workbooks/writerframe.h"

#include <QList>
#include <QString>
#include <functional>

class Database;

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

struct SendHistoryWriterInfo {
    QString program;
    QString title;         // data sheet name, progress caption, condition line C1
    QString conditionLine; // condition line C2
    bool mail = false;
    int cells = 10;        // cells of a row: A to J, mail A to I
    int progressStep = 10; // the progress line is refreshed every n-th campaign
};
const SendHistoryWriterInfo &dmSendHistoryInfo();
const SendHistoryWriterInfo &mailSendHistoryInfo();

inline constexpr qint32 SendHistoryRowLimit = 65000;

// What a row shows of a campaign of either master.
struct SendHistoryCampaign {
    QString number, plannedDate, memo, lastRunDate, overCount;
    qint32 plannedCount = 0, lastRunCount = 0;
};
SendHistoryCampaign sendHistoryCampaign(const DmMasterRecord &r);
SendHistoryCampaign sendHistoryCampaign(const MailMasterRecord &r);

// "   1:" for 1: the running number right-aligned in four places and a colon.
QString sendHistoryRunningNumber(qint32 k);
// "1:そのまま" for "1", "2:予定数にあわす" for anything else.
QString overCountText(const QString &option);
// The cells of a campaign row (10, or 9 for mail). The counts are numbers so
// that the totals add them up.
QVariantList sendHistoryCells(const SendHistoryWriterInfo &info, const SendHistoryCampaign &c, qint32 k);

struct SendHistoryOptions {
    qint32 rowLimit = SendHistoryRowLimit;
    std::function<bool()> cancelled;
    // Before each campaign: the running number it gets, the campaigns of the range.
    std::function<void(qint32 done, qint32 total)> progress;
    std::function<void(const QString &)> message; // row limit, missing condition sheet
};

// Writes the data sheet, its totals row and the condition sheet for the range
// from..to (campaign numbers, compared as texts; both ends included). The
// count of campaigns written.
qint32 writeSendHistoryBook(WriterState &w, Database &db, const SendHistoryWriterInfo &info, const QString &from,
                            const QString &to, const SendHistoryOptions &options = SendHistoryOptions());

// The writers' entries on a job request (slots 5 and 8 the range, 35 the
// book); the saved book or "".
QString SP_WriteDmSendHistoryBook(const tav::JobRequestRecord &request);
QString SP_WriteMailSendHistoryBook(const tav::JobRequestRecord &request);
[[noreturn]] void SP_SendHistoryWriterMain(const QString &program);

// The template books of the two writers.
QList<excel::TemplateDefinition> sendHistoryTemplateDefinitions();

} // namespace workbooks
