#pragma once
// What the tray collector makes of a run: the summary line of its status list
// and log, the lines of the mails that were not simply answered, and the
// values of its status tab.
#include "collection/mailsession.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace collect {

// "HH:MM:SS,受信:     3,送信:     2", or for a failed run
// "HH:MM:SS,接続のエラー(自動回復),<error>".
QString runSummaryLine(const MailSessionControl &c, const QTime &now);
// The list shows it unless the run was fine, moved nothing and the user hides such runs.
bool summaryShown(const MailSessionControl &c, bool hideZero);
// The log takes a line only when the run moved mail.
bool summaryLogged(const MailSessionControl &c);
// The line the log takes: the counts alone. A failed run's error is for the
// screen's list only; what it did move still counts in the month.
QString loggedSummaryLine(const MailSessionControl &c, const QTime &now);
// The lines of one mail (none for a mail that was answered and accepted). The
// reply address ends each line; the envelope sender follows when it differs.
QStringList perMailLines(const MailResult &r, const QTime &now);
// Whether the log takes the lines of a mail as the list shows them: when the
// mail is first read, and at every run that tried to send its reply or
// forward, whether it went or not. A mail kept in the mailbox and not tried
// again (an unusable address) is logged once, not at every poll.
bool mailLinesLogged(const MailResult &r);
// The start line: "***メール収集システム処理開始 YYYY/MM/DD HH:MM:SS ***", and for
// a log-on start " Strat Up からの起動" after it.
QString startLine(const QDateTime &at, bool logonStart);
// The elapsed time as a time of day: "HH時間MM分SS秒" (whole days not shown).
QString elapsedText(const QDateTime &start, const QDateTime &now);
// The latest issued reception number of the collection ID, four digits ("0000" when none).
QString latestReceptionNumber(const QString &id);
// True when the collection ID is a letter A to Z.
bool collectionIdUsable(const QString &id);

} // namespace collect
