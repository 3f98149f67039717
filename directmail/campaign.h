#pragma once
// Direct-mail campaigns: their rows in M4_ＤＭマスタ, their condition files
// DMFR/DM<number>.SYS and target lists DMDT/DM<number>.DAT, and the settings
// file TAVD010.PRM of campaign preparation (also read by address printing).
#include "common/jobrequest.h"
#include "data/records.h"
#include "selection/conditionrecord.h"
#include "selection/extraction.h"

#include <QString>
#include <optional>

class Database;

namespace directmail {

// TAVD010.PRM: the DM number (12) and the list order (1) of the number screen.
inline constexpr int DmPrepSettingsLength = 2560;
struct DmPrepSettings {
    QString dmNumber, order;
};
QString dmPrepSettingsPath();
DmPrepSettings SP_LoadDmPrepSettings(const QString &path = dmPrepSettingsPath());
bool SP_SaveDmPrepSettings(const DmPrepSettings &s, const QString &path = dmPrepSettingsPath());

// A typed DM number as the number field shows it on leaving: "00000" format of
// its numeric value (text that is no number gives 00000).
QString formatDmNumber(const QString &typed);

// The check of a typed number for F5, F7, F8, F10 and F12: "OK" and the row, or
// "NG" with the message (and whether the icon is the critical one).
struct DmNumberCheck {
    QString status = QStringLiteral("NG");
    QString message;
    bool critical = false;
    DmMasterRecord record;
};
DmNumberCheck SP_CheckDmNumber(Database &db, const QString &number, const QString &purpose);
std::optional<DmMasterRecord> readDmCampaign(Database &db, const QString &number);

// What the definition screen holds of a campaign.
struct CampaignInput {
    QString mode;        // "追加", "修正", "複写"
    QString number;      // lblDmmBan (empty for a new campaign)
    QString plannedDate; // "YYYYMMDD" or empty
    QString memo;
    QString plannedCount; // txtTyuYts as typed
    bool randomCut = false; // optTyuOvf_2
    bool conditionsOpened = false;
    selection::ConditionRecord conditions;
    DmMasterRecord read; // the row as read when opened (its last print values are kept)
};

// The first failing check: message, control to focus ("" keeps the focus),
// critical icon.
struct CampaignProblem {
    QString message, focus;
    bool critical = false;
};
std::optional<CampaignProblem> SP_ValidateDmCampaign(const CampaignInput &in);

// The save: row, target list rebuilt through the extraction (refusers left out,
// cut at random when the campaign says so) and condition file. A campaign
// whose extraction finds nobody is saved with its conditions but without a
// target list (an old one is removed; address printing then refuses it), and
// targets is 0. One whose extraction fails is not saved: the row, the old list
// and the old condition file stay as they were.
struct SaveOutcome {
    QString status;  // "OK", "NG"
    QString message; // why not
    QString number;  // the campaign's number (a new one is issued before the checks of the row)
    qint32 targets = 0;
};
SaveOutcome SP_SaveDmCampaign(Database &db, const CampaignInput &in,
                              const selection::ExtractionOptions &options = selection::ExtractionOptions());

// Copy under a new number: row (last print values emptied) and condition file.
struct CopyOutcome {
    QString status, message, number;
};
CopyOutcome SP_CopyDmCampaign(Database &db, const QString &source);

qint32 SP_CountDmHistory(Database &db, const QString &number);
// The refusal shown for a campaign already printed.
QString printedCampaignMessage(qint32 count);
// Deletes the row; refused (false, message) when history appeared meanwhile.
struct DeleteOutcome {
    bool deleted = false;
    QString message;
};
DeleteOutcome SP_DeleteDmCampaign(Database &db, const QString &number);

// Texts of the definition screen.
QString lastPrintText(const DmMasterRecord &r); // "YYYY/MM/DD HH:MM " or ""
QString targetCountText(const QString &number); // target list records, "###,##0"

// The job request of the campaign-sheet print TAVD010P.
tav::JobRequestRecord campaignSheetRequest(const QString &number, const QString &device);

} // namespace directmail
