#pragma once
// The mark a sending program leaves on disk just before it hands one mail to
// the server, cleared once the outcome is in the send log. A program killed
// between the server's acceptance and its log line leaves the mark behind;
// the next send run finds it and lists that recipient for the shop to check
// ("ST-UK" in the send log) instead of mailing them a second time.
#include "data/records.h"

#include <QString>
#include <QStringList>

class Database;

namespace email {

class SendLog;

// Work folder & program code & ".SND".
QString sendMarkPath(const QString &programCode);
// Written through a temporary file and a rename: mail number, member, shop,
// address and the process id of the sender.
bool SP_MarkSendStarting(const QString &programCode, const QString &mailNumber, const CustomerRecord &customer);
void SP_ClearSendMark(const QString &programCode);

// Settles the marks of TAVL020 and TAVL200 whose program is no longer running:
// each recipient without a history row of that mail gets the log line "ST-UK"
// (written to the open log) and a history row, so that no run mails them
// again. The members settled, as "mail number member".
QStringList SP_SettleUnconfirmedSends(Database &db, SendLog &log);

} // namespace email
