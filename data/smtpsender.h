#pragma once
// Hands one e-mail to the shop's SMTP server and sorts the outcome into the
// classes the send runs act on: accepted, address error ("AE", nothing sent),
// recipient refused ("DE"), this one mail refused ("RF", the run goes on),
// connection failure, any other failure (the run's line error).
#include "data/mimemessage.h"

#include <QString>
#include <functional>

// The sender settings of one shop, filled once per run.
struct SmtpSenderSettings {
    qint16 sendingMethod = 2; // always through a network SMTP port
    QString senderAddress;    // M3EmaAdr
    QString smtpServer;       // M3EmaSMP
    QString accountName;      // M3EmaPOP
    QString password;         // M3EmaPsw: given to the server only, never logged
    int port = 25;            // M3PORT2008 (1 to 65535)
    QString authMode;         // "0" none, "1" account and password, "2" the same over SSL
};

// The port of a shop's setting text: 25 when it is empty, 0, not a number or
// no port number at all.
int smtpPortFromSetting(const QString &text);

// The counts and status words of a send run that one message changes.
struct MailSendRunState {
    qint32 addressErrors = 0;
    qint32 domainErrors = 0;
    qint32 otherErrors = 0; // counted by the auto-sender only
    qint32 dataErrors = 0;  // recipients whose own subject or body could not be sent ("DT")
    qint32 refusedMails = 0; // mails the server refused for good at DATA or the data's end ("RF")
    QString otherErrorStatus = QStringLiteral("OK");
    QString connectionStatus = QStringLiteral("OK");
    QString domainStatus = QStringLiteral("OK");
    QString testFlag;        // "1" during a test send
    QString testDestination; // "1" the shop's own address, "2" the typed address
    QString testAddress;     // typed in the test dialog
};

namespace smtp {

inline constexpr qint32 ConnectFailedCode = qint32(0x80040213);
inline constexpr qint32 RecipientRefusedCode = qint32(0x8004020F);

// What one send came to. Before anything goes to the server: AddressError
// (an address that cannot be sent as it is) and DataError (the subject or
// body of this one mail cannot be sent: a control character put in by a
// substituted value). From the server's answers, one verdict for every step
// of the dialogue and every answer (see verdictOf):
// - Accepted: the server took the mail (its "250" to the data's end);
// - RecipientRefused: a lasting refusal ("5xx") of the recipient at RCPT;
// - MailRefused: a lasting refusal of this one mail at DATA or at the data's
//   end (a full mailbox, a filter): the address was taken, the mail was not;
// - ServerBusy: the server cannot take mail now ("4xx", "421" at any step),
//   nobody's fault: the same mail goes through once the server takes mail;
// - SettingsWrong: a lasting refusal before the recipient (the greeting,
//   EHLO, STARTTLS, AUTH, MAIL), a login or encryption that failed: the
//   shop's settings are to be checked;
// - ConnectFailed: the server was not reached (no name, no connection, no
//   greeting);
// - LineBroken: the line dropped, or an answer did not come in time, after
//   the greeting and before the data's end went out: nothing was sent;
// - Unconfirmed: the whole mail and the data's end went out and no answer
//   came: the server may have kept it;
// - OtherError: anything on this side (a send stopped by its caller, no
//   memory for the connection).
enum class Outcome {
    Accepted,
    AddressError,
    RecipientRefused,
    ConnectFailed,
    OtherError,
    DataError,
    MailRefused,
    ServerBusy,
    SettingsWrong,
    LineBroken,
    Unconfirmed,
};

// The steps of the dialogue with the server, in their order.
enum class Step { Connect, Greeting, Ehlo, StartTls, Auth, Mail, Rcpt, Data, DataEnd, Quit };

// How the server answered the step a send ended at.
enum class Answer {
    Expected, // 2xx or 3xx, as the step asks
    Temporary, // 4xx other than 421
    Closing,   // 421: the server ends the connection
    Lasting,   // 5xx
    None,      // no answer in time
    Dropped,   // the line dropped before an answer
};

// The one verdict of an answer at a step of the dialogue.
Outcome verdictOf(Step step, Answer answer);

// What one send came to, raw: the class, an error number and a description.
struct Delivery {
    Outcome outcome = Outcome::OtherError;
    Step step = Step::Connect; // the step the dialogue ended at
    qint32 errorNumber = 0;
    QString description; // in Japanese: what went wrong and what to check
    QString serverReply; // the server's reply that failed the mail, when one did
    // The line broke under this recipient's mail (at its RCPT or DATA, before
    // the end of the data went out, no reply refusing anything): the mail
    // was not sent.
    bool lineBroken = false;
    // The whole message and the end of its data went out, but the server's
    // reply to it never came: the server may have kept the mail.
    bool unconfirmed = false;
    // The dialogue ended because an answer did not come in time (the line
    // itself may still have stood).
    bool timedOut = false;
};

// How long to try: the connection time-out, and a limit on the whole exchange so
// that a server that stops answering cannot hold a send run for ever.
struct Transport {
    int connectTimeoutSeconds = 60;
    int totalTimeoutSeconds = 300;
    QString caFile; // certificates to trust instead of the system's (tests)
    // Called every few tens of milliseconds while the server is awaited (the
    // exchange runs on a worker thread meanwhile), so that a screen can keep
    // its windows painted; empty: the call simply blocks.
    std::function<void()> whileWaiting;
    // Called once before the message's first byte goes to the server (the
    // greeting and the envelope have gone meanwhile); false: the mail is not
    // sent. Empty: nothing to wait for.
    std::function<bool()> beforeData;
    // Called once just before the end of the data is handed to the
    // connection (every byte of the message given to it already); false:
    // the end does not go, the connection is dropped and the server keeps
    // nothing. Empty: nothing to wait for.
    std::function<bool()> beforeDataEnd;
    // Called once as soon as the server's "250" to the end of the data is
    // read, before the connection is closed (QUIT and the clean-up follow).
    std::function<void()> afterDataAccepted;
    // Called once as soon as the server's refusal of the data's end is read
    // (its reply code, 4xx or 5xx), before the connection is closed: the
    // mail was not kept, whatever a kill or the clean-up does next.
    std::function<void(int reply)> afterDataRefused;
};

// The message for the shop: what failed and what to check, the server's own
// reply on its own line when there was one, and the error number.
QString failureText(const Delivery &d);

// Sends one built message with the settings (TLS per the authentication mode:
// "2" means SSL from the start on port 465, STARTTLS required on other ports).
Delivery deliver(const SmtpSenderSettings &settings, const QString &from, const QString &to,
                 const QString &subject, const QString &body, const Transport &transport = {});
Delivery deliver(const SmtpSenderSettings &settings, const mime::Message &message, const Transport &transport = {});

} // namespace smtp

// The result of one message for its caller.
struct OneMailResult {
    QString status;          // "OK" or "NG"
    QString logResult;       // result for the recipient's log line: "OK", "AE", "DE", "DT", "RF"; empty for none
    QString messageText;     // text of the message box to show (TAVL020 only); empty for none
    MailSendRunState state;  // the run state after this message
    bool unconfirmed = false; // sent whole, its acceptance never heard (status "NG")
    bool lineBroken = false;  // the line broke under this recipient's mail (status "NG")
    smtp::Delivery delivery;  // what the server's answers came to (nothing sent: Outcome::OtherError)
};

// One message of the send program's runs and test sends. The recipient is the
// customer's M1EmaAdr; a test send goes to the typed or the shop's own address.
OneMailResult SP_SendOneMail(const QString &programCode, const SmtpSenderSettings &settings,
                             const MailSendRunState &state, const QString &customerAddress,
                             const QString &body, const QString &subject,
                             const smtp::Transport &transport = {});
// One message of the auto-sender's batches: a 100 ms pause first, always to the
// customer, no message box, other errors counted.
OneMailResult SP_SendOneMailUnattended(const SmtpSenderSettings &settings, const MailSendRunState &state,
                                       const QString &customerAddress, const QString &body,
                                       const QString &subject, const smtp::Transport &transport = {});
