#pragma once
// The logic of TAVZS10, the collection settings program: the screen's values,
// their checks, the reply previews, the setting templates of kind "M01", the
// reset of a collection ID's reception data and the log-on start entry.
#include "common/settings.h"

#include <QString>
#include <optional>

namespace collect {

// What the settings screen holds, as typed.
struct PackScreen {
    QString collectionId, validityDays, checkInterval;
    bool startAtLogon = false;
    QString replySubject, replyBody;
    QString repeatOption = QStringLiteral("1"); // "1" or "2"
    QString repeatSubject, repeatBody;
    QString ownAddress, pop3Server, pop3Port, pop3Account, pop3Password;
    QString pop3Security; // "0", "1" STLS, "2" POP3S
    QString smtpServer, smtpPort;
    QString smtpAuth;     // "0", "1", "2"; empty when no button is selected
    QString smtpAccount, smtpPassword, forwardAddress;
};

// The screen filled from a loaded record; firstUse when the record has no
// collection ID (the ID becomes "A" and the default texts are offered).
PackScreen screenFromSettings(const tav::MailPackSettings &s, bool *firstUse = nullptr);
// The record with the screen's values (ports and numbers by their leading
// digits, texts trimmed; bodies keep their first 1024 bytes when saved).
tav::MailPackSettings settingsFromScreen(const PackScreen &v, tav::MailPackSettings base);
// The in-memory settings a connection test runs with: collection ID "0".
tav::MailPackSettings testSettingsFromScreen(const PackScreen &v, tav::MailPackSettings base);

QString defaultReplyBody();
QString defaultRepeatBody();

// The first check that fails: the control's name, its page and the message.
struct PackProblem {
    QString control;
    int page = 0;
    QString message;
};
std::optional<PackProblem> checkPackScreen(const PackScreen &v);

// "□" subject CR LF 24 hyphens CR LF body, the markers filled with the examples.
QString previewReply(const QString &subject, const QString &body);
QString previewRepeat(const QString &subject, const QString &body);

// A setting template of kind "M01": the server part of the screen.
struct PackTemplate {
    QString smtpServer, pop3Server, smtpAuth, smtpPort, pop3Port, pop3Account, pop3Password, smtpAccount,
        smtpPassword, ownAddress, forwardAddress;
};
PackTemplate templateFromScreen(const PackScreen &v);
// Writes record 1 (8192 bytes); the passwords go protected. False on failure.
bool writePackTemplate(const QString &path, const PackTemplate &t);
// Reads record 1; clear-text passwords of older templates read as they are.
std::optional<PackTemplate> readPackTemplate(const QString &path);

// A new collection ID starts with empty reception data: its reception-number
// file is blanked and its comment cleared, and what the collector remembered
// of its mails is dropped.
bool resetCollectionData(const QString &id);

// The log-on start entry: an XDG autostart file QXGTSATRT.desktop in the
// user's configuration folder that starts the collector with "FROMST".
QString startupEntryPath();
bool SP_WriteStartupShortcut(const QString &executable);
// Switching the log-on start off removes the entry.
bool removeStartupShortcut();

} // namespace collect
