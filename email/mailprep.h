#pragma once
// What the mail preparation screens show and check: the last mail number and
// list order (TAVL010.PRM), a campaign's fields as the definition screen shows
// them, the checks before a save, the campaign sheet's job request, the other
// campaigns' bodies to copy from and the shops' signatures.
#include "common/jobrequest.h"
#include "data/records.h"

#include <QString>
#include <QStringList>
#include <optional>

class Database;

namespace email {

struct MailPrepSettings {
    QString mailNumber; // trimmed
    QString order;      // "1" or "2"; "1" when none was stored
};
QString mailPrepSettingsPath(); // <work folder>TAVL010.PRM
MailPrepSettings SP_LoadMailPrepSettings();
bool SP_SaveMailPrepSettings(const QString &mailNumberText, const QString &orderText);

// The campaign sheet of TAVL010P: fields 1 to 6 ("SCR" preview, else the output port).
tav::JobRequestRecord campaignSheetJob(const QString &mailNumberText, bool preview);

// A stored campaign as the definition screen shows it.
struct MailCampaignView {
    int plannedDate = 0;  // YYYYMMDD, 0 when none
    QString subject;
    QString plannedCount; // "#,###,##0"
    QString rule;         // "1" or "2"
    QString targetCount;  // "###,##0"
    QString lastSend;     // "YYYY/MM/DD HH:MM " or empty
    QString lastCount;    // "#,###,###": empty for 0
};
MailCampaignView mailCampaignView(const MailMasterRecord &record);

// The checks of the definition screen before a save, in order.
struct CampaignCheckInput {
    QString mode;
    int plannedDate = 0;
    QString subject, bodyText, plannedCountText, rule;
    bool conditionsSeen = false;
};
struct CampaignCheck {
    QString status;  // "OK" or "NG"
    QString message;
    QString focus;   // objectName of the control to focus; empty: stays
};
CampaignCheck SP_ValidateMailCampaign(const CampaignCheckInput &in);

// The five-digit numbers of the bodies in ELHB other than the current one.
QStringList bodyCopyNumbers(const QString &currentNumber);
// The body of a listed number as the editor shows it (empty when unreadable).
QString bodyCopyText(const QString &number);

// The shop codes in code order, and a shop's signature (nullopt: no such shop).
QStringList signatureShopCodes(Database &db);
std::optional<QString> shopSignature(Database &db, const QString &shopCode);

} // namespace email
