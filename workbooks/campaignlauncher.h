#pragma once
// The DM and e-mail analysis launchers TAVYP03 and TAVYP04 apart from their
// screen: what differs between the two programs, the settings record of
// <program>.PRM, the count of campaigns in the range and the job request the
// campaign writers read.
#include "common/jobrequest.h"
#include "workbooks/launcher.h"

#include <QList>
#include <QString>
#include <optional>

class Database;

namespace workbooks {

struct CampaignLauncherKind {
    QString own;           // "TAVYP04"
    QString screenName;    // "FRM_TAVYP041"
    QString caption;       // "(TAVYP041) "
    QString title;         // title band
    QString masterTable, numberColumn;
    QString rangeCaption, numberLabel;
    QString fromBox, toBox; // objectNames of the number boxes
    QString escCaption;
    QString defaultSheets; // shown when the saved value is 0
    bool mail = false;
    QList<LauncherReport> reports; // in screen order: 10, 7, 8, 9
};
const CampaignLauncherKind &mailLauncherKind();
const CampaignLauncherKind &dmLauncherKind();

// Record 1 of TAVYP04.PRM / TAVYP03.PRM.
struct CampaignLauncherSettings {
    QString reportNumber; // "07" ... "10"
    QString fromNumber, listOrder, toNumber, months, days, sheetsPerBook;
    QString hyperlink = QStringLiteral("0"), addReportName = QStringLiteral("0");
    QString outputBook;
};
// nullopt when the file cannot be read; a missing file is created empty.
std::optional<CampaignLauncherSettings> readCampaignLauncherSettings(const QString &path);
bool writeCampaignLauncherSettings(const QString &path, const CampaignLauncherSettings &s);

// The whole number at the start of a text (blanks before it skipped); 0 when
// the text does not start with a digit.
int leadingNumber(const QString &text);

// Campaigns of the master whose number lies from `from` to `to` (five-digit
// texts, compared as texts).
qint64 countCampaignsInRange(Database &db, const CampaignLauncherKind &kind, const QString &from, const QString &to);

struct CampaignJob {
    QString from, to, months, days, sheets;
    bool hyperlink = false;
    QString book; // slot 35, the report name already added
};
tav::JobRequestRecord campaignJobRequest(const CampaignLauncherKind &kind, const CampaignJob &job);

} // namespace workbooks
