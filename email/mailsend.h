#pragma once
// What the send program decides before anything goes out: its last inputs
// (TAVL020.PRM, TAVL020.PR2), the checks of a command's inputs, the sender
// check of the chosen shop, the sending chain's job request, the header texts
// of the send log, the test-send destination rules, and the schedule work of
// timed sending (add, cancel, forced end, export).
#include "common/jobrequest.h"
#include "data/smtpsender.h"
#include "email/autosendstate.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include "data/records.h"

#include <functional>
#include <optional>

class Database;

namespace email {

// A shop's sender settings: texts trimmed and cut to 32 characters, the port
// (25 when not a number), the authentication kind.
SmtpSenderSettings senderSettingsOf(const ShopRecord &shop);
std::optional<ShopRecord> readShop(Database &db, const QString &shopCode);

struct MailSendParameters {
    QString mailNumber, order, shopCode, option, kEn, keFr, keTo, jdoKEn, jdoFun;
    QString testChoice;  // "1" the shop's address, "2" the typed address
    QString testAddress; // trimmed
};
MailSendParameters SP_LoadMailSendSettings();
bool SP_SaveMailSendSettings(const MailSendParameters &p);
// The 12-character mail number the preparation program stored last.
QString preparedMailNumber();

// The send screen's inputs as typed.
struct MailSendInputs {
    QString mailNumber;
    QString shopItem; // "<code> <name>", empty when none is chosen
    QString option;   // "1" to "5"
    QString kEn, keFr, keTo, jdoKEn, jdoFun;
};

struct InputVerdict {
    QString status;  // "OK" or "NG"
    QString message;
    bool critical = true;
    QString focus;   // objectName to focus, empty: unchanged
};
InputVerdict SP_ValidateMailSendInputs(Database &db, const MailSendInputs &in);

struct SenderCheck {
    QString status;
    QString message;
    SmtpSenderSettings settings;
};
SenderCheck SP_CheckSender(Database &db, const QString &shopItem);

// The job request of a command ("SOU", "TES", "SCR", "LPT"); "LPT" becomes
// "SCR" with the debug flag. The subject is the campaign's, trimmed.
tav::JobRequestRecord mailSendJob(const tav::JobRequestRecord &previous, const MailSendInputs &in,
                                  const QString &command, const QString &subject);

// The send log's three header texts of a run or a test send.
struct RunHeaderTexts {
    QString mail, condition, sender;
};
RunHeaderTexts runHeaderTexts(const MailSendInputs &in, const QString &subjectLabel, bool test,
                              const SmtpSenderSettings &settings);
// The captions of the five range options.
QString rangeOptionCaption(const QString &option);

// True when a test to this destination is refused for a shop that sends
// through Gmail.
bool gmailRefusesTest(const QString &accountName, const QString &choice, const QString &typedAddress);

// ---- timed sending

inline constexpr int TimedSendLimit = 500;
// The limit notice's count text, or empty when the campaign may be scheduled.
QString timedSendLimitText(qint32 targets);

struct ScheduleAddInput {
    int date = 0; // YYYYMMDD
    QString hour, minute;
    QString mailNumber, shopItem, n, m;
};
// Checks and appends an entry in state "2" under the schedule's lock.
InputVerdict SP_AddScheduleEntry(Database &db, const ::Schedule &shown, const ScheduleAddInput &in,
                                 const QDateTime &now);
// Removes the entry of the number; "" done, else the message to show.
QString SP_CancelScheduleEntry(const QString &entryNumber);
// Running flag cleared, dispatcher state "NRN", the first running entry back to "2".
void SP_ForceEndAutoSend();
// Writes the lines to the export file in the temporary folder; its path, or empty.
QString SP_ExportAutoSendList(const QStringList &lines, const QString &fileName);

// Changes the schedule file under its lock: load, change, save.
bool updateSchedule(const std::function<::Schedule(const ::Schedule &)> &change);

} // namespace email
