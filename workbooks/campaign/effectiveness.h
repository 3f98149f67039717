#pragma once
// TAVYP18X and TAVYP28X: how many recipients of each direct-mail or e-mail
// campaign of a number range came to the shop within some months of the
// campaign's planned date. One row per campaign with the planned and final
// counts, the visitors, the visit ratio and those who did not come, a totals
// row, and the condition sheet with, on request, the counted recipients.
#include "common/files.h"
#include "excel/templatebooks.h"
#include "workbooks/writerframe.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

namespace tav {
class JobRequestRecord;
}

namespace workbooks {

struct EffectivenessWriterInfo {
    QString program;           // TAVYP18X / TAVYP28X
    CampaignKind kind;
    QString title;             // data sheet name, progress caption, condition line 1
    QString counterPrefix;     // wait-window campaign counter
    QString logName;           // in the work folder
    QString conditionHeading;  // condition line 2
    QString windowText;        // condition line 4 before the months
    QString rawHeading;        // heading of the campaign numbers in the raw data
};

const QList<EffectivenessWriterInfo> &effectivenessWriterInfos();
// The writer of the program code; nullptr for another code.
const EffectivenessWriterInfo *effectivenessWriterInfo(const QString &program);

// The work table every campaign's recipients and their point history go into.
inline constexpr const char *EffectivenessWorkTable = "WorkDM抽出A";
inline constexpr int EffectivenessMaxRawLines = 64000;
inline constexpr int EffectivenessRawFirstRow = 9;
// The last row of a 97-2003 sheet.
inline constexpr int EffectivenessSheetRows = 65536;

// What the launcher asked for.
struct EffectivenessJob {
    QString from, to; // campaign numbers as entered
    qint16 months = 0;
    bool rawData = false;
};
EffectivenessJob effectivenessJob(const tav::JobRequestRecord &request);

struct EffectivenessCampaign {
    QString number, plannedDate, memo;
    qint32 planned = 0, final = 0, visitors = 0;
};

struct EffectivenessStepOptions {
    std::function<void(qint32 campaigns)> onCampaign; // before each campaign's count
    std::function<void(qint32 rows)> onWindowRow;     // each row of a campaign's window query
};

// The log file of the writer in the work folder.
QString effectivenessLogPath(const EffectivenessWriterInfo &info);

// The campaigns of the range in planned-date and number order, each with its
// visitors counted. The log file is made anew (empty unless the raw data was
// asked for). DbError on a database failure or a log that cannot be written.
QList<EffectivenessCampaign> SP_BuildEffectivenessData(Database &db, const EffectivenessWriterInfo &info,
                                                       const EffectivenessJob &job,
                                                       const EffectivenessStepOptions &options = {});

// The distinct recipients of one campaign with any point-history entry from
// the planned date up to and including the window end; each counted one gives
// its log line.
qint32 SP_CountEffectivenessVisitors(Database &db, const EffectivenessWriterInfo &info, const QString &plannedDate,
                                     const QString &windowEnd, const QString &campaign,
                                     const std::function<void(const QString &line)> &log = {},
                                     const std::function<void(qint32 rows)> &onWindowRow = {});

// The cells of a campaign row (serial k at sheet row r) and of the totals row
// at row r below the campaign rows from row 2.
QVariantList effectivenessRowCells(const EffectivenessCampaign &c, qint32 serial, int row);
QVariantList effectivenessTotalsCells(int row);

void SP_WriteEffectivenessRow(WriterState &w, const EffectivenessCampaign &c, qint32 serial);
void SP_WriteEffectivenessTotals(WriterState &w);
// The condition sheet; the message of a template without its model, or nullopt.
std::optional<QString> SP_WriteEffectivenessConditions(WriterState &w, const EffectivenessWriterInfo &info,
                                                       const EffectivenessJob &job);
// The counted recipients of the log under the conditions; nothing when the
// log cannot be read.
void SP_WriteEffectivenessRawData(WriterState &w, const EffectivenessWriterInfo &info);

struct EffectivenessBookOptions {
    std::function<bool()> cancelled;                         // asked after each campaign row
    std::function<void(qint32 done, qint32 total)> progress; // after each campaign row
    std::function<void(const QString &)> message;
    int lastRow = EffectivenessSheetRows;                    // the totals row stays within it
};
// The data sheet with a row per campaign, the totals and the condition sheet.
// False when the run stopped before the last campaign (cancelled, or the
// sheet full: with the message "<n> 件を超えたためこれで中止します").
bool writeEffectivenessBook(WriterState &w, const EffectivenessWriterInfo &info, const EffectivenessJob &job,
                            const QList<EffectivenessCampaign> &campaigns,
                            const EffectivenessBookOptions &options = {});

// The writers' entries on a job request; the saved book or "".
QString SP_WriteEffectivenessBook(const EffectivenessWriterInfo &info, const tav::JobRequestRecord &request);
QString SP_WriteDmEffectivenessBook(const tav::JobRequestRecord &request);
QString SP_WriteMailEffectivenessBook(const tav::JobRequestRecord &request);
[[noreturn]] void SP_EffectivenessWriterMain(const QString &program);

// The template books of the two writers.
QList<excel::TemplateDefinition> effectivenessTemplateDefinitions();

} // namespace workbooks
