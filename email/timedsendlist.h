#pragma once
// The timed-send list: the registered entries' check marks written back as
// requested ("2") or not ("1"), whether the dispatcher is to be started, the
// recovery of an entry left running, and the schedule's export.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace email {

// (entry number, checked) of every registered line. Returns whether the
// dispatcher must be started; the retry counter is reset in any case.
bool SP_ApplyTimedSendRequests(const QList<QPair<QString, bool>> &entries, const QDateTime &now);

// "" done; else the refusal to show (an auto-sender runs).
QString SP_RecoverTimedSend();

// Copies the schedule to <temporary folder>/ルモメール指定時刻送信ログ.TXT: its path,
// or empty with the message.
struct TimedLogExport {
    QString path;
    QString message;
};
TimedLogExport SP_ExportTimedSendLog();

} // namespace email
