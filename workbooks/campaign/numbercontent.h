#pragma once
// TAVYP10X (direct mail) and TAVYP20X (e-mail): one sheet per campaign of a
// number range with the campaign's data, the recipients who came to the shop
// within some months of the planned date, the selection conditions (or, for a
// campaign made from an analysis workbook, where its list came from) and, for
// e-mail, the first lines of the body. The sheets are spread over books of a
// chosen size, each with an index sheet.
#include "data/classification.h"
#include "excel/templatebooks.h"
#include "workbooks/campaign/visitors.h"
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

// What differs between the DM and the e-mail writer.
struct NumberContentKind {
    QString program;       // "TAVYP10X"; its template is <program>.EXL
    QString title;         // progress window and index sheet
    QString kindWord;      // "ＤＭ" or "メール"
    bool mail = false;
    QString masterTable, numberColumn;
    CampaignRecipients recipients;
    QString logName;       // in the work folder
    QString counterPrefix; // wait window: "DM 12"
    QString screenMode;    // how the campaign's condition file is read
    QStringList cellNames; // the nine named cells of "元シート", in writing order
};
const NumberContentKind &dmNumberContentKind();
const NumberContentKind &mailNumberContentKind();

inline constexpr int ConditionFirstRow = 7;
inline constexpr int BodyFirstRow = 28;
inline constexpr int BodyRows = 30;

// One campaign of the range.
struct NumberContentCampaign {
    QString number, plannedDate, memo, bodyPath;
    qint32 planned = 0, last = 0, visitors = 0;
    QString lastDate, lastTime;
};

struct NumberContentStep {
    QString from, to; // slots 5 and 8, compared as texts
    qint16 months = 0;
    bool log = false; // slot 34 "1": one log line per counted visitor
    std::function<void(const QString &)> onStep;  // "Step １", "DM 12"
};

// The campaigns of the range in number order, each with its visitors: the
// distinct recipients with a point-history row dated from the planned date to
// the planned date plus the months (both ends included). The log file is made
// again whole (empty without slot 34 "1"). DbError when the database or the
// log fails.
QList<NumberContentCampaign> SP_BuildNumberContentData(Database &db, const NumberContentKind &kind,
                                                       const NumberContentStep &step);
QString numberContentLogPath(const NumberContentKind &kind);

// Values of the nine named cells, in the order of kind.cellNames.
QVariantList numberContentCellValues(const NumberContentCampaign &c);
// Block A: one line per condition in use (section, item, mode and value run
// together) from the campaign's condition file; a missing or foreign file
// gives the lines of the default conditions.
QStringList campaignConditionLines(const NumberContentKind &kind, const QString &number,
                                   const ClassificationTable &classes);
// Block A of a campaign made from an analysis workbook: the workbook, the
// sheet and the column, with empty values when the file cannot be read.
QStringList analysisSourceLines(const NumberContentKind &kind, const QString &number);
// Block B: the body's first 30 lines; a longer body shows 29 and the marker.
QStringList mailBodySheetLines(const QString &bodyPath);

// Fills the current sheet (a fresh copy of "元シート"): "OK", or why the
// spreadsheet refused a write.
QString SP_WriteNumberContentSheet(WriterState &w, const NumberContentKind &kind, const NumberContentCampaign &c,
                                   const ClassificationTable &classes);

// The writer's run on its job request: the data step under the wait window,
// then the books; the book shown ("" when none).
QString SP_WriteNumberContentBooks(const NumberContentKind &kind, const tav::JobRequestRecord &request,
                                   const ClassificationTable &classes);
QString SP_WriteDmNumberContentBooks(const tav::JobRequestRecord &request);
QString SP_WriteMailNumberContentBooks(const tav::JobRequestRecord &request);
// The program: TAVYP10X or TAVYP20X.
[[noreturn]] void SP_NumberContentWriterMain(const NumberContentKind &kind);

// The template books TAVYP10X.EXL and TAVYP20X.EXL.
QList<excel::TemplateDefinition> numberContentTemplates();

} // namespace workbooks
