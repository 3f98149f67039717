#pragma once
// The logic of the two viewers of the collection pack: TAVZT10 lists the
// reception-number file, TAVZT20 shows a month of the collector log. Both
// choose a month or a day and hand what they show to the desktop's text viewer.
#include "collection/collectorlog.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace collect {

// TAVZT01.PRM in the work folder: record 1, 2560 bytes.
struct ViewOptions {
    bool validityOnly = false; // "1"
    QString statusFilter = QStringLiteral("3"); // "1" entered on the customer screen, "2" not, "3" both
};
QString viewOptionsPath();
// A missing or unreadable file gives the defaults (the file is created).
ViewOptions loadViewOptions();
bool saveViewOptions(const ViewOptions &o);
// The status selection for the reception list: "011", "001", "010".
QString statusFlagsFor(const QString &statusFilter);

// The four header lines of the results list.
QStringList resultsHeader(const QString &id, const QDateTime &now = QDateTime::currentDateTime());
// The entries of a month (issued "01" to "31" of it), oldest first.
QStringList monthEntries(const QString &id, const QString &flags, const QString &yyyymm);
// The full list: within the validity days before today, or from 2000/01/01.
QStringList allEntries(const QString &id, const QString &flags, bool validityOnly, int validityDays,
                       const QDate &today = QDate::currentDate());

// Writes the lines, each without leading and trailing blanks, as a new CP932 file.
bool writeExport(const QString &path, const QStringList &lines);
// The work folder's export file "メール収集ファイルのダンプ.TXT".
QString exportPath();
// Copies a month of the log to the temporary folder as "ルモメール収集ログ.TXT";
// the copy's path, or empty when the month has no file or the copy failed.
QString copyLogForExport(const QString &yyyymm);
// "YYYY/MM" of a combo entry as yyyymm.
QString monthOfChoice(const QString &choice);
// "表示中年月   YYYY/MM  受信:n,nnn  送信:n,nnn".
QString logMonthStatus(const CollectorLogMonth &m);

} // namespace collect
