#pragma once
// Campaigns from analysis results (TAVFL10 for e-mail, TAVFD10 for direct
// mail): a sheet of a workbook that lists member numbers becomes the target
// list of a new or changed campaign whose heading starts with "分析パック：".
// The workbook's sheets are saved as CP932 CSV files in the work folder; the
// registration reads the chosen sheet, checks every member against the
// customer master, and stores the campaign row, its target list, its body
// (e-mail) and its analysis source file together, or nothing at all.
#include "common/files.h"

#include <QString>
#include <QStringList>
#include <functional>

class Database;
namespace excel {
class Application;
}

namespace targets {

inline const QString PackPrefix = QStringLiteral("分析パック：");
inline const QString ModeNew = QStringLiteral("追加");
inline const QString ModeChange = QStringLiteral("修正");
inline const QString ModeDelete = QStringLiteral("削除");
inline const QString ReplaceAll = QStringLiteral("全部");
inline const QString ReplacePart = QStringLiteral("一部");

// What differs between the e-mail and the direct-mail program.
struct TargetNames {
    QString code, printProgram, numberField, numberLabel, title, numberCaption, printCaption, numberHint;
    QString numberForm, choiceForm, registrationForm, numberingNote, dateCaption, headingCaption;
    QString lastFrame, lastDateCaption, lastCountCaption, choicePartFrame, choicePartButton;
    QString printQuestion, sentMessage, notDeletable, notPackLine1, notPackLine2, notPackLine3;
};
const TargetNames &targetNames(CampaignKind kind);

// ---- the parameter file (number, list order, workbook path)
struct TargetSettings {
    QString number, order, workbookPath;
};
TargetSettings SP_LoadTargetSettings(CampaignKind kind);
bool SP_SaveTargetSettings(CampaignKind kind, const TargetSettings &s);

// ---- checks
// The message of a workbook path that cannot be read; empty when it can.
// Workbooks of the spreadsheet (.xls, .xlsx) and of the office (.ods) are taken.
QString SP_CheckSourceWorkbook(const QString &path);

struct PackNumberCheck {
    QString status = QStringLiteral("OK");
    QString message;
    bool critical = false;
};
// The number must name a campaign of the analysis pack.
PackNumberCheck SP_CheckAnalysisPackNumber(Database &db, CampaignKind kind, const QString &number);
// Sends (e-mail) or prints (direct mail) of the campaign so far.
qint32 campaignHistoryCount(Database &db, CampaignKind kind, const QString &number);
// The refusal of a deletion of a campaign that has been sent.
QString notDeletableMessage(CampaignKind kind, qint32 count);

// ---- the workbook's sheets as CSV files
// <work folder><program code><sheet name>.CSV; characters a file name cannot
// hold become "_".
QString sheetCsvPath(CampaignKind kind, const QString &sheetName);
// Saves every sheet of the workbook as CP932 CSV; the sheet names in book order.
// The workbook itself is closed unchanged. Throws excel::Error.
QStringList SP_ConvertWorkbookSheetsToCsv(excel::Application &app, CampaignKind kind, const QString &workbookPath);

struct SheetColumns {
    QString status = QStringLiteral("OK"); // "NG" when the CSV cannot be read
    QStringList titles;                     // the first line's fields
    qint32 dataLines = 0;                   // lines after the title line, at most 60000
};
SheetColumns SP_LoadSheetColumns(CampaignKind kind, const QString &sheetName);
// The sheet and column to offer: the remembered ones, else "デシル顧客一覧" or
// "RFM顧客一覧" with "会員番号".
struct SheetChoice {
    QString sheet, column;
};
SheetChoice preselectedSheet(const QStringList &sheets, const SheetChoice &remembered,
                             const std::function<QStringList(const QString &)> &titlesOf);

// ---- registration
struct SheetRead {
    QStringList accepted; // member numbers, each once, in sheet order
    QStringList log;      // one line per refused line
    qint32 refused = 0;
};
// One log line: line number right-aligned in 4, "行目  ", the member number as
// read, two blanks, the reason.
QString registrationLogLine(qint32 line, const QString &member, const QString &reason);
// Reads the sheet's CSV and checks each line's member (column from 1).
SheetRead SP_ReadSheetIntoTargetList(Database &db, CampaignKind kind, const QString &sheetName, int column);
QString registrationLogPath(CampaignKind kind);
// The refused and accepted counts as the error window shows them ("##,##0" in
// full-width characters and "件").
QString fullWidthCount(qint32 n);

struct Registration {
    QString mode;        // "追加" or "修正"
    QString replacement; // "全部" or "一部"
    QString number;      // of a changed campaign
    QString plannedDate; // "YYYYMMDD" or empty
    QString heading;     // without the prefix
    QString body;        // e-mail only
    QString workbookPath, sheet, column;
};
struct RegistrationHooks {
    // Writes the body lines to the body file: "OK", or the reason it was refused.
    std::function<QString(const QString &path, const QStringList &lines)> writeBody;
};
struct RegistrationResult {
    QString status; // "OK" stored; "NG" nothing stored
    QString message;
    QString number;
};
// Stores the campaign: with "全部" the accepted members become its target list
// and its planned count, and its analysis source file is written. Everything
// in one transaction with the files written under temporary names; a failure
// stores nothing. With "一部" only the planned date, heading and body change.
RegistrationResult SP_StoreTargetCampaign(Database &db, CampaignKind kind, const Registration &r,
                                          const QStringList &accepted, const RegistrationHooks &hooks);

// The row of a campaign as the registration screen shows it.
struct CampaignView {
    QString number, plannedDate, heading, lastRun, lastCount, bodyFile;
};
CampaignView campaignView(Database &db, CampaignKind kind, const QString &number);
// Deletes the campaign row (only the row: its files stay).
void SP_DeleteTargetCampaign(Database &db, CampaignKind kind, const QString &number);

} // namespace targets
