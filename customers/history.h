#pragma once
// A customer's direct-mail, e-mail and point history as the lines of the
// history lists (the edit screen's small lists, their enlarged windows and the
// history deletion program all show the same lines).
#include <QString>
#include <QStringList>

class Database;
class QListWidget;

namespace customers {

// One point history row as far as the list shows it.
struct PointLineRow {
    QString shop, terminal, date, time, kind, returnCode;
    qint64 amount = 0, current = 0, issued = 0, used = 0;
    QString mergedFrom;
};

// "0001" ... "9999", then five digits.
QString sequenceText(qint32 counter);
QString slashedDate(const QString &yyyymmdd); // YYYY/MM/DD
QString colonTime(const QString &hhmmss);     // HH:MM:SS

QString dmHistoryLine(qint32 counter, const QString &printDate, const QString &dmNumber, const QString &memo);
QString mailHistoryLine(qint32 counter, const QString &sendDate, const QString &mailNumber, const QString &memo);
QString pointHistoryLine(qint32 counter, const PointLineRow &row);

// The member's lines, newest first.
QStringList dmHistoryLines(Database &db, const QString &memberNumber);
QStringList mailHistoryLines(Database &db, const QString &memberNumber);
QStringList pointHistoryLines(Database &db, const QString &memberNumber);

// The list box emptied and filled with the member's lines.
void SP_FillDmHistoryList(QListWidget *list, const QString &memberNumber);
void SP_FillMailHistoryList(QListWidget *list, const QString &memberNumber);
void SP_FillPointHistoryList(QListWidget *list, const QString &memberNumber);

} // namespace customers
