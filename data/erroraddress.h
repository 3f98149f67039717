#pragma once
// The error-address list EMLCHKFL.DAT in the send-log folder: e-mail addresses
// to which sending failed, so that the customer screen can warn when such an
// address is typed again. The senders add lines at the end of a run; customer
// registration reads the list and may prune it when the user says an address
// is fine after all.
//
// One CP932 line per entry, CR LF, newest first, read at fixed columns:
//   kind "DE"/"AE" (2) "0000" ":" time YYYYMMDDHHMMSS (14) ":" member (7) ":"
//   shop (4) ":" address (to the end of the line)
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mailerror {

inline constexpr int MaxLines = 8000;

// Send-log folder & "EMLCHKFL.DAT".
QString mailErrorListPath();

// One line as the senders write it. The member number and the shop code are
// padded (or cut) to 7 and 4 bytes, so the address always starts at column 36.
QString SP_MakeMailErrorLine(const QString &kind, const QString &member, const QString &shop,
                             const QString &address, const QDateTime &now);

// Fields of a line, cut at their columns.
struct ErrorLineFields {
    QString kind, time, member, shop, address;
};
ErrorLineFields splitErrorLine(const QString &line);

struct ErrorListHit {
    QString found = QStringLiteral("NAS"); // "ARI" or "NAS"
    QString kind, time, member, shop;      // empty unless found
};

// What the warning window shows (lblADDR, lblErNai, lblErYMD).
struct ErrorWarning {
    QString address;
    QString lblErNai;
    QString lblErYMD; // "YYYY/MM/DD  HH:MM"
};
// The user's answer in the warning window: opt1, opt2 or opt3.
enum class WarningChoice { CorrectAddress, NotAnError, NeverWarnAgain };
using AskWarning = std::function<WarningChoice(const ErrorWarning &)>;
// The customer screen's answer: the warning window FRM_CHKERR, shown modally.
AskWarning askWithWarningWindow();

class MailErrorList {
public:
    explicit MailErrorList(const QString &path = mailErrorListPath());

    const QString &path() const { return m_path; }
    const QStringList &lines() const { return m_lines; }
    const QStringList &pending() const { return m_pending; }
    bool loaded() const { return m_loaded; }

    // Reads the first 8000 lines of the file; a missing file is an empty list.
    void SP_LoadMailErrorList();
    // Replaces the file with the list's lines (temporary file and rename).
    // False when it could not be written; the old file then stays.
    bool SP_RewriteMailErrorList();

    ErrorListHit SP_FindAddressInErrorList(const QString &address) const;
    ErrorListHit SP_FindDomainInErrorList(const QString &domain) const;

    // The warnings the customer screen shows before it saves an address, domain
    // first. Loads the list at the first check of the run. nullopt: no warning.
    std::optional<ErrorWarning> domainWarning(const QString &address);
    std::optional<ErrorWarning> addressWarning(const QString &address);
    // Acts on the user's answer: "NG" to correct the address, else "OK"; the
    // third answer removes the warning's lines from the file.
    QString applyDomainChoice(const QString &address, WarningChoice choice);
    QString applyAddressChoice(const QString &address, WarningChoice choice);

    // Both steps with the warning window as ask. "OK" or "NG"; an empty result
    // for a blank address (nothing checked).
    QString SP_CheckDomainErrorList(const QString &address, const AskWarning &ask);
    QString SP_CheckAddressErrorList(const QString &address, const AskWarning &ask);

    // Senders: one pending line per failed address (dropped when 8000 wait).
    void SP_AddMailErrorEntry(const QString &kind, const QString &member, const QString &shop,
                              const QString &address,
                              const QDateTime &now = QDateTime::currentDateTime());
    // Merges the pending lines whose address is not in the file yet at the top
    // of the file. False when the file could not be written; the pending lines
    // are then kept for a later save.
    bool SP_SaveMailErrorList();

private:
    std::optional<ErrorWarning> warning(const QString &address, bool domain);
    QString applyChoice(const QString &address, WarningChoice choice, bool domain);
    // Removes lines from the file as it is now (another program may have
    // added lines since this list was loaded) and keeps memory in step with it.
    bool prune(const std::function<bool(const ErrorLineFields &)> &drop);

    QString m_path;
    QStringList m_lines;
    bool m_loaded = false;
    QStringList m_pending;
};

} // namespace mailerror
