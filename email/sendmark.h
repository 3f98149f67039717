#pragma once
// The mark a sending program leaves on disk just before it hands one mail to
// the server, cleared once the outcome is in the send log. A program killed
// between the server's acceptance and its log line leaves the mark behind;
// the next send run finds it and lists that recipient for the shop to check
// ("ST-UK" in the send log) instead of mailing them a second time.
//
// The mark file is one fixed-size record, kept open for a run and rewritten in
// place before every mail: one small write and one disk sync per mail, the
// sync (done by the kernel) going on while the message is made and the server
// greeted, and over before the message's first byte.
// A record cut short by a power cut fails its check sum and reads as no mark
// (its mail had not gone out yet).
#include "data/records.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Database;

namespace email {

class SendLog;

// Work folder & program code & ".SND".
QString sendMarkPath(const QString &programCode);

// The fields of a mark: mail number, member, shop, address, and the process
// id and program name of the sender ("pid program").
bool writeSendMarkRecord(const QString &path, const QStringList &fields);
// The fields of the mark in the file; nullopt when there is none (no file, a
// cleared record, or one whose writing was cut off).
std::optional<QStringList> readSendMarkRecord(const QString &path);

// One run's mark of one program. The file is made at the first mark and
// removed when the run ends, every outcome then being in the log.
class SendMark {
public:
    explicit SendMark(const QString &programCode);
    ~SendMark();
    SendMark(const SendMark &) = delete;
    SendMark &operator=(const SendMark &) = delete;

    // Written before the mail is handed to the server, its disk sync started;
    // false when it could not be written.
    bool SP_MarkSendStarting(const QString &mailNumber, const CustomerRecord &customer);
    // Waits for the sync of the mark: the message's first byte may go out
    // only after it. False when the mark is not on disk (the send goes on, as
    // it always has when the work folder cannot take the mark).
    bool onDisk();
    void SP_ClearSendMark();

private:
    class Syncer;
    bool open();
    std::unique_ptr<Syncer> m_syncer;
    QString m_path;
    QString m_owner; // "pid program"
    int m_fd = -1;
    bool m_marked = false; // a mail handed over whose outcome is not logged yet
};

// Settles the marks of TAVL020 and TAVL200 whose program is no longer running:
// each recipient without a history row of that mail gets the log line "ST-UK"
// (written to the open log) and a history row, so that no run mails them
// again. The members settled, as "mail number member".
QStringList SP_SettleUnconfirmedSends(Database &db, SendLog &log);

} // namespace email
