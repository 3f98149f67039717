#pragma once
// The mail session engine of the address collection: reads the collection
// mailbox over POP3 (our own dialogue, plain, STLS or POP3S), answers every
// registration mail (empty subject) with its reception number, forwards other
// mail to the shop's forward address, deletes what it has dealt with, and
// sends the send-test mail. A run goes on in the socket's events after the
// entry point has returned; the caller polls it with "END".
#include "collection/mailledger.h"
#include "common/settings.h"
#include "data/smtpsender.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QSslSocket;
class QTimer;

namespace collect {

struct MailSessionControl {
    QString CollectionId;
    qint16 DebugFlag = 0; // 1: trace, message boxes and questions
    QString Status;       // "", "TYU", "OK", "NG"
    QString ErrorText;
    QString Advice; // after a failure: what to check, in Japanese, with the server's own reply
    qint32 ReceivedCount = 0;
    qint32 SentCount = 0;
    qint32 AcceptedCount = 0;
    qint32 DeletedCount = 0;
};

// One mail of the last receive pass.
struct MailResult {
    QString MailText;      // status line, headers, body and terminating line
    QString SenderAddress; // where a reply goes: Reply-To, else From
    QString ReceiveFlag;   // "OK" registration mail, "AR" with a subject, "JD" sent by a machine
    QString SendFlag;      // "OK", "NG", "TA", "TN", "NN", "TS" (the collector's own mail: not forwarded)
    QString AcceptFlag;    // "OK", "NG", "NS"
    QString DeleteFlag;    // "OK", "NG"
    QString ReturnPath;    // the envelope sender, for the log
    QString uid;           // the mailbox's unique id; empty when the server gives none
    QString number;        // the reception number given
    bool addressError = false; // the reply address cannot be used: nothing sent, the mail kept
    // Its reply or forward was tried in this run and did not go: the mail
    // stays, a failure of its own, and the log names it at every such run.
    bool sendFailed = false;
    // That try was refused at its recipient: an address refused for good
    // once the server took another mail in this run, else the server may
    // be refusing everybody (a relay refused for want of a login).
    bool recipientRefused = false;
    bool countedBefore = false; // read by an earlier run already (counted in that run's totals)
    // Answered or forwarded by an earlier run whose deletion did not happen:
    // only deleted now (with unique ids it is not even read again).
    bool handledBefore = false;
    // What the handled-mail ledger knows it by, worked out once when it was
    // listed or read.
    MailLedger::Keys ledgerKeys;
};

// How long the mailbox may take and how much it may send in one reply. A
// server that trickles its answer or sends without end must not hold up the
// collector, nor fill its memory: past any of these the run ends as a
// connection error and nothing is answered, filed or deleted.
struct Pop3Limits {
    int replyTimeoutMs = 5000;        // no data at all for this long
    int commandDeadlineMs = 120000;   // a command not answered whole this long after it was sent
    qsizetype statusLineBytes = 8 * 1024;         // a reply line without its end
    qsizetype messageBytes = 64 * 1024 * 1024;    // one mail (or mailbox listing)
};

// POP3 security: from the pack settings' field, or POP3S on port 995.
enum class Pop3Security { Plain, StartTls, Implicit };
Pop3Security pop3SecurityOf(const tav::MailPackSettings &s);

class MailSession : public QObject {
    Q_OBJECT
public:
    MailSession();
    ~MailSession() override;

    // The collection pack settings the engine reads (loaded by its caller).
    tav::MailPackSettings pack;
    // Limits per run (the mails beyond wait for the next run).
    int productionCap = 10;
    int purgeCap = 100;
    Pop3Limits limits;
    smtp::Transport transport{20, 120};
    // Debug mode: where the trace lines go, and how the trace window is brought up.
    std::function<void(const QStringList &)> traceSink;
    std::function<void()> showTraceWindow;

    void start(const QString &strFunc, MailSessionControl &control);
    const QList<MailResult> &results() const { return m_results; }
    qint16 storedCount() const { return qint16(m_results.size()); }

private:
    enum class Step { Connect, Stls, User, Pass, Stat, Uidl, List, Top, Retr, Dele, Quit, Close };
    void startProduction();
    void startSendTest();
    void startReceiveTest();
    void startPurge();
    void connectMailbox();
    void onReadyRead();
    void onSocketError();
    void onTimeout();
    void onDeadline();
    bool overLimit();
    bool takeReply(QByteArray &reply);
    void handleReply(const QByteArray &reply);
    void send(const QByteArray &command);
    void fail(const QString &step);
    void quit(const QString &endCode);
    void afterQuit();
    void abortConnection(const QString &errorText, const QString &traceText);
    void afterListing();
    void confirmNext();
    void confirmed(int n, const MailLedger::Keys *head);
    void readListed();
    void retrNext();
    void deleteNext();
    void retrieveForDeletion();
    bool sizeAsRead(const MailResult &r, int n) const;
    void processReceivedMails();
    void forwardPurgedMails();
    void openDeletePass();
    void finishDeletePass();
    bool forward(int i);
    // What the last send means for the handling of mail i: sent, refused
    // for this mail alone (the handling goes on), or the run stops (the
    // server cannot take mail now, the settings, the line).
    enum class Sent { Yes, Refused, RunStops };
    Sent judgeSend(int i, bool forwarding);
    void noRecipientTaken();
    MailLedger::Keys uidKeysOf(const QString &uid) const;
    bool markSending(const MailLedger::Keys &keys);
    std::function<bool()> dataEndMark(const MailLedger::Keys &keys);
    bool logUnconfirmedReply(const MailResult &r);
    void ledgerUnwritable(const QString &error);
    bool fileReception(int i, const QString &number, bool notAccepted);
    void updateLedger();
    void unconfirmDeletions();
    void reportCounts();
    bool deletable(const MailResult &r) const;
    // With marks, the mail's data end and the server's answer to it are
    // marked in the ledger for the mail of marks.
    QString sendCollectionMail(const QString &to, const QString &kind, const QString &body,
                               const MailLedger::Keys *marks = nullptr);
    void sendTrace(const QString &to, const QString &rtcd);
    void trace(const QStringList &lines);
    void tracePerMail(const QString &heading);
    bool debug() const;
    QString socketPrefix() const;
    QString pop3Advice(const QString &what) const;
    QString timeoutText() const;

    MailSessionControl m_control; // the engine's own instance
    QList<MailResult> m_results;
    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<QTimer> m_deadline; // from each command sent until its reply is whole
    QByteArray m_buffer;
    qsizetype m_scanned = 0; // how far the buffer was searched for the reply's end
    Step m_step = Step::Close;
    bool m_multiLine = false;
    QString m_runKind, m_endCode, m_failedStep, m_pendingError;
    QList<int> m_toRead;          // message numbers still to read in this pass
    QList<int> m_readNumbers;     // message number of each stored entry
    QHash<QString, int> m_uidNumber; // unique id -> message number in this connection
    QHash<int, QString> m_uidByNumber;
    QHash<int, qint64> m_sizeOf; // message number -> its size as LIST gave it in this connection
    // The reading connection's listing (number -> unique id and size), and
    // whether the delete connection lists every one of them alike.
    QHash<int, QPair<QString, qint64>> m_readListing;
    bool m_listingUnchanged = false;
    QHash<int, MailLedger::Keys> m_listedKeys; // message number -> its keys, as looked up before it is read
    // Listed under a handled mail's id, their header (TOP n 0) still to be
    // compared with it; and the mails to read, in the order they are read.
    QList<int> m_toConfirm, m_settling, m_fresh, m_failed;
    bool m_topRefused = false; // the server refused a mail's header in this connection: the delete pass reads the mails
    int m_deleteNumber = 0;    // the message number the delete pass reads and deletes the entry of m_deleteIndex under
    QSet<int> m_removed;         // entries deleted by DELE in this delete pass
    QSet<int> m_kept;            // entries counted as deleted but left in the mailbox (debug, shop test)
    bool m_quitConfirmed = false; // the server answered QUIT with +OK: the deletions were carried out
    bool m_haveUidl = false;
    int m_mailCount = 0;
    int m_deleteIndex = -1;       // entry being dealt with in the delete pass
    qint32 m_sent = 0, m_accepted = 0, m_deleted = 0;
    QString m_rtcdA, m_rtcdM, m_rtcdD;
    QString m_replySubject, m_replyBody;
    QByteArray m_lastReplyLine; // the server's last reply line on the mailbox connection, as it came
    QString m_lastSendFailure; // what the last failed send told (Japanese, with the server's reply)
    smtp::Outcome m_lastOutcome = smtp::Outcome::Accepted;
    QString m_lastServerReply;
    QString m_refusedRecipientReply; // the server's reply to the last recipient it refused
    // The SMTP server took a mail in this run: a recipient it refuses is
    // that recipient's fault, not a refusal of everybody.
    bool m_serverTookMail = false;
    bool m_noRecipientTaken = false; // it took nobody's: no refused recipient counts against its mail
    QStringList m_unread; // mails the server would not hand out in this run (RETR refused): "n (reply)"
    // Read before the run's connection; what its marks write goes back to disk.
    MailLedger m_ledger;
    bool m_ledgerRefused = false; // this run sent nothing more: its ledger could not be written
    friend void Sp_GatRcvSnd_Main(const QString &, MailSessionControl &);
    friend MailSessionControl &mailSessionControl();
};

// The engine of the program (one run at a time).
MailSession &mailSession();
// The control record the engine owns.
MailSessionControl &mailSessionControl();

// Starts a run ("HON", "TS1", "TS2", "TS4") or polls it ("END"); any other
// mode shows its message and ends the program.
void Sp_GatRcvSnd_Main(const QString &strFunc, MailSessionControl &control);
// The per-mail results of the last receive pass.
QList<MailResult> SP_GetMailSessionResults();

} // namespace collect
