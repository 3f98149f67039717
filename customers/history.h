#pragma once
// A customer's direct-mail, e-mail and point history as the lines of the
// history lists (the edit screen's small lists, their enlarged windows and the
// history deletion program all show the same lines).
#include "customers/historydelete.h"

#include <QString>
#include <QStringList>

class Database;
class QListWidget;

namespace customers {

// The member's lines from the master, newest first, are those of the history
// deletion (dmHistoryLines, mailHistoryLines, pointHistoryLines).

// The list box emptied and filled with the member's lines.
void SP_FillDmHistoryList(QListWidget *list, const QString &memberNumber);
void SP_FillMailHistoryList(QListWidget *list, const QString &memberNumber);
void SP_FillPointHistoryList(QListWidget *list, const QString &memberNumber);

} // namespace customers
