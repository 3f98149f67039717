#pragma once
// The batched auto-sender's run: the still unsent recipients of one campaign,
// at most n per batch, every m minutes, each message sent unattended, the
// history and totals written as the server accepts the mails, and the end
// state of the run. The running flag is looked at before every message: when
// another program clears it the run stops there, with everything sent so far
// recorded.
#include "data/records.h"
#include "data/smtpsender.h"
#include "email/linebreaks.h"
#include "email/refusals.h"
#include "email/sendlog.h"
#include "email/sendrun.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
namespace tav { class JobRequestRecord; }

namespace email {

struct AutoSendJob {
    QString mailNumber;
    qint32 n = 0, m = 0;
    QString subject, shopCode, callerText;
    bool timed = false;
};
AutoSendJob autoSendJobFrom(const tav::JobRequestRecord &job);

class AutoSender {
public:
    AutoSender(Database &db, const AutoSendJob &job);

    // Shop, campaign and recipients. "OK"; "SHOP" (sender shop not found);
    // "MAIL" (campaign, body or subject unusable: a blank body is never sent);
    // "DNS" (nobody left to send to).
    QString prepare(const smtp::Transport &transport = {});
    // The run header of the send log.
    void writeLogHeader();

    // One tick of the batch timer: a batch every m ticks (the first at once).
    // Empty while the run goes on, else the end state "END", "LER", "TYU",
    // or "GAM" when it stopped on a record it could not write.
    QString tick();
    bool busy() const { return m_busy; }
    // Called for every progress line ("0001:送信OK ...").
    std::function<void(const QString &line)> onProgress;

    // The end line of the send log for an end state.
    static QString endText(const QString &state);

    // Counts for the status window.
    const AutoSendJob &job() const { return m_job; }
    qint32 total() const { return m_total; }
    qint32 sent() const { return m_sent; }
    qint32 otherErrors() const { return m_state.otherErrors; }
    qint32 domainErrors() const { return m_state.domainErrors; }
    qint32 addressErrors() const { return m_state.addressErrors; }
    // Mails the server refused for good ("受付拒否", "ST-RF" in the log):
    // passed over, tried again by a later run.
    qint32 refusedMails() const { return m_state.refusedMails; }
    // Mails of this run sent whole whose acceptance never came ("送信未確認").
    qint32 unconfirmedSends() const { return m_unconfirmedSends; }
    // Recipients not yet sent or listed, a failed one waiting for its retry among them.
    qint32 remaining() const { return qint32(m_recipients.size() - m_next); }
    QString parameterText() const;
    const SmtpSenderSettings &settings() const { return m_settings; }
    // "mail member" of sends an earlier, killed run left unconfirmed: listed
    // in the send log ("ST-UK") for the shop and not sent again.
    const QStringList &unconfirmed() const { return m_unconfirmed; }
    // Recipients passed over because the line broke under their mail again
    // after the server had taken another's ("ST-ER" in the log).
    qint32 lineErrors() const { return m_lineErrors; }
    // Why the run stopped without a line error of the server (a send mark or
    // the breaks file that could not be written); empty otherwise. The run
    // ends "GAM" then, a stop the dispatcher does not retry.
    const QString &stopMessage() const { return m_stopMessage; }
    // The end line of the send log for this run's end state.
    QString endLine(const QString &state) const;
    // Why the last batch stopped on the line, for the shop: the server's reply,
    // or the customer under whose mail the line broke; empty otherwise.
    const QString &lineErrorDetail() const { return m_lineErrorDetail; }

private:
    // One batch: "ED" (nobody after the last member), "OV" (batch full),
    // "NG" (a connection or send error), "TYU" (running flag cleared).
    QString runBatch();
    void writeLogHeader(SendLog &log);

    Database &m_db;
    AutoSendJob m_job;
    SmtpSenderSettings m_settings;
    smtp::Transport m_transport;
    CampaignMail m_mail;
    QList<CustomerRecord> m_recipients; // unsent ones, member order
    int m_next = 0;                     // index of the first recipient after the last processed one
    MailSendRunState m_state;
    LineBreaks m_breaks;
    RecipientRefusals m_refusals;
    QString m_lineErrorDetail;
    qint32 m_total = 0, m_sent = 0, m_unconfirmedSends = 0, m_lineErrors = 0;
    QString m_stopMessage;
    qint32 m_failedBatches = 0;
    qint32 m_lines = 0; // lines of the status list so far, each numbered on its own
    qint32 m_ticks = 9999;
    QStringList m_unconfirmed;
    bool m_headerWritten = false; // this run's header is in the log
    qint32 m_settledLines = 0;    // lines the settlement wrote under it, numbered first
    bool m_busy = false;
};

} // namespace email
