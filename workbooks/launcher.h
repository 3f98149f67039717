#pragma once
// What the spreadsheet analysis launchers share apart from their screens: the
// settings record of <program>.PRM, the writer and output book of the chosen
// report, and the job request a writer reads.
#include "common/jobrequest.h"
#include "selection/conditionrecord.h"

#include <QList>
#include <QString>
#include <optional>

namespace workbooks {

inline constexpr int LauncherSettingsLength = 2560;
inline constexpr int OutputBookWidth = 255;
inline constexpr int CampaignNumberWidth = 5;

// <work folder><program>.PRM
QString launcherSettingsPath(const QString &program);

// Record 1 of TAVYP02.PRM.
struct PointLauncherSettings {
    QString reportNumber; // "02" ... "06"
    QString visitFrom, visitTo, months; // YYYYMMDD or "0"
    QString zeroDay = QStringLiteral("2"); // "1" leaves out days without purchases
    QString rawData = QStringLiteral("0"), addReportName = QStringLiteral("0");
    QString outputBook;
    QString lastDm, lastMail; // "" when none
};
// nullopt when the record cannot be read (a missing file is created empty and
// reads as empty fields).
std::optional<PointLauncherSettings> readPointLauncherSettings(const QString &path);
bool writePointLauncherSettings(const QString &path, const PointLauncherSettings &s);
// A stored campaign number: kept when it is five digits, else "".
QString storedCampaignNumber(const QString &field);

// Record 1 of TAVYP01.PRM.
struct ContentLauncherSettings {
    QString reportNumber; // "01" ... "05"
    QString hyperlink = QStringLiteral("0");
    QString sheetsPerBook; // 3 bytes as stored
    QString addReportName = QStringLiteral("0");
    QString outputBook;
    QString lastDm, lastMail;
};
std::optional<ContentLauncherSettings> readContentLauncherSettings(const QString &path);
bool writeContentLauncherSettings(const QString &path, const ContentLauncherSettings &s);

struct LauncherReport {
    int index;          // option index, the stored report number
    QString caption;    // of the option
    QString writer;     // program code
    QString reportName; // put into the book name
};
const QList<LauncherReport> &pointLauncherReports();
const QList<LauncherReport> &contentLauncherReports();
const LauncherReport *findReport(const QList<LauncherReport> &reports, int index);

// The book of slot 35: trimmed; with addReportName and no report name in it
// yet, "_" and the report name put before ".XLS" (or at the end).
QString outputBookName(const QString &typed, const QString &reportName, bool addReportName);

// The last-visit item of the point launcher: mode "3" and the period.
selection::ConditionRecord withLastVisitRange(const selection::ConditionRecord &record, const QString &from,
                                              const QString &to, const QString &months);

// The 35-slot request: slots 1 to 5, 34, 35 (the launcher adds its own).
tav::JobRequestRecord launcherJobRequest(const QString &ownCode, const QString &slot5, bool rawData,
                                         const QString &book);

// "抽出件数が０件です" CR "抽出条件を見直してください".
QString noHitsMessage();

} // namespace workbooks
