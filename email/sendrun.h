#pragma once
// The send run of the send program: one campaign's target list filtered by the
// chosen range, the substitution marks expanded per customer, one message per
// recipient over SMTP, the history and mail fields of every customer the
// server accepted, the campaign's totals, the send log, and one closing
// message. Also the test send, and the history and totals writers the
// auto-sender shares.
#include "data/records.h"
#include "data/smtpsender.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
namespace tav { class JobRequestRecord; }

namespace email {

inline constexpr const char *SendMemberTable = "WorkML送信_1";
inline constexpr const char *SendCustomerTable = "WorkML送信_2";

struct SendRunRequest {
    QString programCode = QStringLiteral("TAVL020");
    QString mailFrom, mailTo; // the campaigns from .. to (text order, both included)
    QString option;           // "1" all, "2" unsent, "3" first n unsent, "4" sequence from..to
    qint32 n = 0, from = 0, to = 0;
    QString mailText, conditionText, senderText; // the send log's run header
    SmtpSenderSettings settings;
    MailSendRunState state; // the test destination travels in here
    smtp::Transport transport;
};
// Slots 5, 6, 12, 13, 14 and 15 of the sending chain's job request.
SendRunRequest sendRunRequestFromJob(const tav::JobRequestRecord &job);

struct SendRunHooks {
    std::function<void(const QString &step)> step;             // "Step １", "Step ２"
    std::function<void(qint32 sequence, qint32 total)> progress; // once per recipient
    std::function<void(const QString &text)> notify;           // a message box of one message
};

struct SendRunResult {
    QString status;     // "OK" or "NG"
    QString message;    // the closing message
    QString logFailure; // the log could not be opened: show this and end the program
    MailSendRunState state;
    qint32 sent = 0;
    qint32 newHistoryRows = 0;
    QString bodySubjectStatus = QStringLiteral("OK");
    QStringList unconfirmed; // "mail member" of sends a crash cut off, listed for the shop, not sent again
    // The mail of this run that went out whole and whose acceptance never
    // came ("member name address"): listed as "ST-UK" for the shop to check.
    QString cutOff;
    // Recipients passed over because the line broke under their mail again
    // after the server had taken another's ("ST-ER" in the log).
    qint32 lineErrors = 0;
    // Mails the server refused for good ("ST-RF" in the log): "member name
    // address　サーバーの応答：reply", each; not sent, tried again by a later run.
    QStringList refused;
    // The run stopped on the line: the server's reply it stopped at (empty
    // when the line dropped or the server was not reached), and the customer
    // ("member name address") under whose mail the line broke, if it did.
    QString stopReply;
    QString brokeUnder;
    bool brokeUnderTimedOut = false; // the server stopped answering there, the line may have stood
    // Recipients the server refused at RCPT in a run in which it took nobody's
    // mail: not filed (how many, and the server's last reply).
    qsizetype everyAddressRefused = 0;
    QString everyAddressRefusedReply;
    // The run stopped because a mail's send mark could not be written: why.
    QString markFailure;
};

SendRunResult SP_RunMailSend(Database &db, const SendRunRequest &request, const SendRunHooks &hooks = {});
// The campaign's message once, with the sample values, to the test destination.
SendRunResult SP_RunTestSend(Database &db, const SendRunRequest &request, const SendRunHooks &hooks = {});

// The closing message of a run and its status.
struct ClosingMessage {
    QString status;
    QString text;
};
ClosingMessage runClosingMessage(const SendRunResult &r);
// The line that tells the shop how many recipients of a cut-off send to check.
QString unconfirmedNotice(qsizetype count);
// The line that names the one mail of a run whose acceptance never came.
QString cutOffNotice(const QString &mail);
// The line that counts the recipients passed over as "ST-ER".
QString lineErrorNotice(qint32 count);
// The lines that name the mails the server refused for good ("ST-RF").
QString refusedMailsNotice(const QStringList &refused);
// The line that names the customer under whose mail the line broke (or the
// server stopped answering: timedOut).
QString brokeUnderNotice(const QString &customer, bool timedOut = false);
// A customer as the shop's messages name them: member number, name and
// address, each stored value on one line.
QString customerNamed(const CustomerRecord &customer);
// What a send run ended by another program's hold on the database has kept,
// told instead of "nothing saved": every mail the server accepted is in the
// send log (and the send mark) before its history row, so the next run
// records it as sent and mails nobody twice.
QString sentMailsKeptNotice();

// Subject and body of one message: the marks expanded (mode "1" sample values,
// otherwise the customer's), every body line followed by CR LF.
struct ComposedMail {
    QString subject;
    QString body;
};
ComposedMail composeMail(const QString &subject, const QStringList &bodyLines, const QString &mode,
                         const CustomerRecord &customer);

// A body with no line holding anything but blanks: never sent.
bool bodyIsBlank(const QStringList &lines);

// The campaign's subject and body lines, read and checked: "OK", or "NG" for a
// missing row, an unreadable or blank body, or an empty subject.
struct CampaignMail {
    QString status;
    MailMasterRecord record;
    QString subject;
    QStringList bodyLines;
};
CampaignMail loadCampaignMail(Database &db, const QString &mailNumber);

// True when the customer has a history row of the mail with a send date.
bool hasSentHistory(Database &db, const QString &mailNumber, const QString &member);

// The history row of (mail, member) added or overwritten with the time, and
// the customer's last mail date set (mail count + 1 when the row is new) and
// a new row counted in the campaign's M6PrnKaz, in one transaction, so that
// the count agrees with the history after any crash. True when the row was new.
bool SP_RecordMailHistory(Database &db, const QString &mailNumber, const QString &member, const QDateTime &now);
// Stamps the campaign's last send after a run or batch that added history
// rows (counted as they were written); nothing when newRows is 0.
void SP_UpdateMailSendTotals(Database &db, const QString &mailNumber, qint32 newRows, const QDateTime &now);

// Builds the two work tables of a campaign's recipients and reads them in
// member order; total is the target list's count.
struct Recipients {
    qint32 total = 0;
    QList<CustomerRecord> customers;
};
Recipients loadRecipients(Database &db, const QString &mailNumber);

// Members a run must not send to again: a sent history row, or a line of the
// send log that shows the mail went out in a run that broke off before it
// wrote the campaign's totals (its history row is written then, so both agree
// again). Lines of runs that finished are not looked at, so a history the shop
// deleted afterwards stays deleted.
class AlreadySent {
public:
    AlreadySent(Database &db, const QString &mailNumber);
    bool operator()(const CustomerRecord &customer);

private:
    Database &m_db;
    QString m_mail;
    QSet<QString> m_logged;
};

} // namespace email
