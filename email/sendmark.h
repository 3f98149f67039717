#pragma once
// The mark a sending program leaves on disk just before it hands one mail to
// the server. A program killed or cut off by a power cut leaves the mark
// behind, and the next send run settles it from what the mark tells:
// - "started": written and synced before the connection; the data's end had
//   not gone out, so nothing reached the server and the customer stays unsent;
// - "data end handed over": rewritten just before the end of the data went
//   to the connection; the server may have kept the mail, so the next run
//   lists that recipient for the shop to check ("ST-UK" in the send log)
//   instead of mailing them a second time;
// - "accepted" or "cleared": the outcome is known (and in the log).
// Each mark also names the customers of its campaign whose mail the server
// accepted since the run's history rows were last committed: their log lines
// are not synced and their rows not on disk yet, so after a power cut the
// mark, which is synced before every mail's data, is what tells the next run
// they were mailed.
//
// The mark file holds two fixed-size slots, written in turn, one write in
// place and two disk syncs per mail (the mark's and its data end's), the sync (done by the kernel) going on
// while the message is made and the server greeted, and over before the
// message's first byte. The state changes are one byte each in the same slot:
// "data end handed over" is synced before the end goes out (a power cut
// after it must not leave "started"), the others are not (a kill cannot lose
// them). A slot whose writing a power cut tore fails its check sum; the
// other slot, synced before, still stands.
#include "data/records.h"
#include "data/smtpsender.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Database;

namespace email {

class SendLog;

// Work folder & program code & ".SND".
QString sendMarkPath(const QString &programCode);

enum class SendMarkState {
    Started,           // before the connection: nothing of the message went out yet
    DataEndHandedOver, // the end of the data went to the connection: the server may have it
    Accepted,          // the server accepted the mail
    Cleared,           // the outcome is in the log, no mail kept
};

// One mark as read back. fields: mail number, member, shop, address, and the
// process id and program name of the sender ("pid program"). accepted: the
// members of acceptedMail accepted since the last commit of the history rows.
// time: when the mark was written (invalid in marks of earlier versions).
struct SendMarkRecord {
    QStringList fields;
    SendMarkState state = SendMarkState::Started;
    QString acceptedMail;
    QStringList accepted;
    QDateTime time;
};

// What a send run tells the shop when the mark of a mail cannot be written
// (the work folder full, or its name taken by a folder): no mail goes out
// without it, since a kill then could mail the customer twice. sent: the
// mails of the run sent before it stopped.
QString markUnwritableMessage(const QString &programCode, qint32 sent);
// The same for another record of the senders' that cannot be written (path).
QString recordUnwritableMessage(const QString &path, qint32 sent);

// Writes a mark as a sender would leave it (one slot, synced, at the time of
// the sending programs' clock).
bool writeSendMarkRecord(const QString &path, const QStringList &fields,
                         SendMarkState state = SendMarkState::DataEndHandedOver,
                         const QString &acceptedMail = {}, const QStringList &accepted = {});
// The fields of a standing mark (started or data end handed over); nullopt
// when there is none (no file, an outcome already known, or a slot whose
// writing was cut off and no other).
std::optional<QStringList> readSendMarkRecord(const QString &path);
// The newest whole mark in the file, whatever its state. A mark file of the
// earlier one-record layout reads as "data end handed over" when it stands:
// it cannot tell how far its mail went.
std::optional<SendMarkRecord> readSendMark(const QString &path);

// One run's mark of one program. The file is made at the first mark and
// removed when the run ends, every outcome then being in the log.
class SendMark {
public:
    explicit SendMark(const QString &programCode);
    ~SendMark();
    SendMark(const SendMark &) = delete;
    SendMark &operator=(const SendMark &) = delete;

    // Written before the mail is handed to the server ("started"), with the
    // members accepted since the last commit, its disk sync started; false
    // when it could not be written: the mail must not go out then.
    bool SP_MarkSendStarting(const QString &mailNumber, const CustomerRecord &customer);
    // Waits for the sync of the mark: the message's first byte may go out
    // only after it. False when the mark is not on disk: the mail must not
    // go out then.
    bool onDisk();
    // Just before the end of the data goes to the connection, synced: from
    // then on the server may keep the mail, whatever cuts the run off. False
    // when the mark is not on disk: the data's end must not go out then, or a
    // run cut off afterwards would send the mail again.
    bool SP_MarkDataEndHandedOver();
    // The server answered the end of the data with its acceptance (not
    // synced: a power cut before the next mark leaves "data end handed
    // over", which lists the mail for the shop to check).
    void SP_MarkAccepted();
    // The outcome is in the log; accepted: the server took the mail.
    void SP_ClearSendMark(bool accepted = false);
    // A mail of the marked campaign accepted whose history row is not
    // committed yet: the following marks name it.
    void SP_NoteAcceptedUncommitted(const QString &mailNumber, const QString &member);
    // The history rows so far are committed.
    void SP_NoteHistoryCommitted();

private:
    class Syncer;
    bool open();
    bool writeState(char state);
    std::unique_ptr<Syncer> m_syncer;
    QString m_path;
    QString m_owner; // "pid program"
    int m_fd = -1;
    quint64 m_sequence = 0; // of the last slot written
    bool m_marked = false;  // a mail handed over whose outcome is not logged yet
    bool m_slotWritten = false; // the slot of m_sequence holds this mail's mark
    QString m_acceptedMail; // the campaign of m_accepted
    QStringList m_accepted; // accepted since the last commit of the history rows
};

// The connection's hooks that keep the mark in step with one mail's
// dialogue: its first byte waits for the mark's sync, its end for the synced
// "data end handed over", the server's acceptance and refusal of it are
// marked the moment they are read (a refusal as the cleared mark it is: the
// server kept nothing, so a kill in the closing that follows leaves the
// customer unsent, never listed as mailed). markLost tells afterwards that
// the mark could not be written and the mail did not go.
smtp::Transport markedTransport(smtp::Transport transport, SendMark &mark, bool &markLost);

// Settles the marks of TAVL020 and TAVL200 whose program is no longer running.
// Each member a mark names as accepted without a history row of that mail
// gets its history row (and its "ST-OK" line when the log lost it). The rows
// carry the time of the mark: the mail went then, not at the settlement. The
// recipient of a mark whose data end was handed over and who has no history
// row gets the log line "ST-UK" (written to the open log, on disk before the
// row's commit) and a history row,
// so that no run mails them again; the recipient of a mark that only started
// stays unsent. The members settled as unconfirmed, as "mail number member".
// runHeader: when given, asked before the first line of a campaign's
// settlement; true when it wrote the header of a run of that campaign, under
// which the lines then stand. Otherwise they get a header of their own.
QStringList SP_SettleUnconfirmedSends(Database &db, SendLog &log,
                                      const std::function<bool(const QString &mail)> &runHeader = {});

} // namespace email
