/*
 * Puts one customer's history lines into a list box, which is emptied before the query runs, so
 * that a database error leaves it empty and not with stale lines.
 */
#include "customers/history.h"

#include "common/database.h"

#include <QListWidget>

namespace customers {

namespace {
void fill(QListWidget *list, const QStringList &lines)
{
    list->clear();
    list->addItems(lines);
}
} // namespace

void SP_FillDmHistoryList(QListWidget *list, const QString &m) { list->clear(); fill(list, dmHistoryLines(SP_Db(), m)); }
void SP_FillMailHistoryList(QListWidget *list, const QString &m) { list->clear(); fill(list, mailHistoryLines(SP_Db(), m)); }
void SP_FillPointHistoryList(QListWidget *list, const QString &m) { list->clear(); fill(list, pointHistoryLines(SP_Db(), m)); }

} // namespace customers
