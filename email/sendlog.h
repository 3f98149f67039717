#pragma once
// The monthly send log ELOG/ELG<yyyymm>.TXT: every program that sends
// campaign mail appends a run header and one line per recipient tried, and
// files the addresses that failed ("AE", "DE") in the error-address list
// EMLCHKFL.DAT when it closes the log. CP932, CR LF, only ever appended; each
// line is handed to the system as it is written, so a run that breaks off
// leaves the lines of what it sent (against a power cut the send mark names
// the accepted mails whose rows are not committed; an "ST-UK" line is synced).
#include "data/erroraddress.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace email {

// <send-log folder>ELG<yyyymm>.TXT
QString sendLogPath(const QString &yyyymm);

// The status field of a recipient line, 20 bytes in CP932: "OK", "DE", "AE",
// "DT" (the recipient's own subject or body could not be sent), "UK" (a send
// cut off by a crash: the shop checks whether it arrived), "ER" (the line
// broke under this recipient's mail again after the server had taken
// another's: passed over, not sent), "RF" (the server refused this one mail
// for good: not sent, tried again by a later run).
QString recipientStatusText(const QString &result);
// One recipient line: sequence "00000", time, status, member, shop, address.
QString formatRecipientLine(qint32 sequence, const QDateTime &time, const QString &result,
                            const QString &member, const QString &shop, const QString &address);

// Outcome of a log call: ok, or the message to show.
struct LogOutcome {
    bool ok = true;
    QString message;
};

class SendLog {
public:
    SendLog();
    ~SendLog();
    SendLog(const SendLog &) = delete;
    SendLog &operator=(const SendLog &) = delete;

    // Opens this month's file for appending (creating the ELOG folder) and
    // loads the error-address list. A failure's message ends the program.
    LogOutcome SP_OpenSendLog();
    bool isOpen() const { return m_file.isOpen(); }
    LogOutcome SP_WriteSendLogHeader(const QString &mailText, const QString &conditionText,
                                     const QString &senderText);
    // result "OK", "DE", "AE", "DT", "UK" or "ER"; "DE" and "AE" also file
    // the address. A "UK" line is on disk when the call returns (the folder's
    // entry of the file too): the history row that follows it must never
    // stand alone.
    LogOutcome SP_WriteRecipientResult(const QString &result, const QString &member, const QString &address,
                                       const QString &shop);
    // A mail the server refused for good: its recipient line ("ST-RF") and,
    // on the next line, the server's reply, which names no member and never
    // reads as a recipient line.
    LogOutcome SP_WriteRefusedMail(const QString &member, const QString &address, const QString &shop,
                                   const QString &serverReply);
    LogOutcome SP_AppendSendLogLine(const QString &text);
    // Whether the error-address list loaded at the opening holds the address
    // under the kind ("DE", "AE").
    bool isFiledAs(const QString &kind, const QString &address) const;
    // Closes the file and saves the filed addresses into EMLCHKFL.DAT.
    void SP_CloseSendLog();

    qint32 sequence() const { return m_sequence; }
    // The next recipient line is numbered n + 1: a run's lines written
    // through another opening of the log go on being counted.
    void continueNumberingAfter(qint32 n) { m_sequence = n; }
    const QString &path() const { return m_path; }

private:
    LogOutcome writeLine(const QString &text);
    LogOutcome sync();

    QFile m_file;
    QString m_path;
    bool m_folderSynced = false; // by this opening: the file's name reaches the disk with its first sync
    qint32 m_sequence = 0;
    std::unique_ptr<mailerror::MailErrorList> m_errors;
};

// The auto-sender's end line: open, one line, close.
LogOutcome SP_AppendSendLogSingleLine(const QString &text);

// The members the logs of this month and the month before show as sent
// ("ST-OK") under a run header of the mail number at a time later than
// after: what a run that broke off before it wrote the campaign's totals had
// already delivered.
QSet<QString> membersLoggedAsSent(const QString &mailNumber, const QDateTime &after = QDateTime());
// The members of the mail the logs of this month and the month before show
// as sent ("ST-OK") and as unconfirmed ("ST-UK"), whenever.
struct LoggedMembers {
    QSet<QString> sent, unconfirmed;
};
LoggedMembers membersLogged(const QString &mailNumber);

// The viewer's month in memory.
struct SendLogLineTable {
    QStringList lines;
    QString month; // "yyyymm", empty when none is loaded
};

inline constexpr int SendLogMaxLines = 100000;
inline constexpr int SendLogShownLines = 32000;

// Reads a month into the table when it is not the month already there.
// "OK", or "NG" with "その月のデータはありません".
struct LoadMonthResult {
    QString status;
    QString message;
};
LoadMonthResult SP_LoadSendLogMonth(SendLogLineTable &table, const QString &yyyymm);

// What the list shows of the loaded month: every line up to 32000, else the
// last 32001, with the notice to give.
struct SendLogListing {
    QStringList lines;
    bool showProgress = false; // more than 5000 lines
    QString notice;            // the over-32000 message, or empty
};
SendLogListing sendLogListing(const SendLogLineTable &table);

// The index of the latest run header of a day ("※" and "/<dd> ") in the
// shown lines; -1 when there is none.
int findDayHeader(const QStringList &shown, const QString &day);

// The months of the viewer's month list, "YYYY/MM", newest first, back to
// January 2008 at the most.
QStringList sendLogMonthChoices(const QDate &today);

// Copies the loaded month to <temporary folder>/ルモメール送信ログ.TXT (the old
// copy replaced); the copy's path, or empty with the message.
struct ExportResult {
    QString path;
    QString message;
};
ExportResult SP_ExportSendLog(const QString &yyyymm);

// The temporary folder of the exports: TEMP, else TMP, else the system's.
QString exportFolder();

} // namespace email
