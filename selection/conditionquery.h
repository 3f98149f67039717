#pragma once
// The selection and exclusion conditions of a ConditionRecord as SQL on the
// columns of M1_お客様マスタ. The SQL text holds only column names, operators
// and "?" placeholders chosen here; every value of the record travels in the
// parameter list, in placeholder order. Contains-searches are LIKE patterns
// with "%" around the value and the value's own "%", "_" and "\" escaped
// (ESCAPE '\'); dates stay "YYYYMMDD" texts compared as texts.
#include "selection/conditionrecord.h"

#include <QDate>
#include <QList>
#include <QVariant>

class Statement;

namespace selection {

// One condition text and its values (QString or qint64), in placeholder order.
struct SqlCondition {
    QString sql;
    QList<QVariant> params;

    bool isEmpty() const { return sql.isEmpty(); }
    // Appends another condition's text and values.
    void append(const QString &text);
    void append(const SqlCondition &other);
};

struct ConditionWhere {
    SqlCondition selection; // required items AND-ed, then include items OR-ed; empty = every customer
    SqlCondition exclusion; // exclude items OR-ed; empty = nobody excluded
};

// Binds the values to a statement, starting at parameter first.
void bindParams(Statement &st, const QList<QVariant> &params, int first = 1);

// A contains-search of a text item: the column holds the value anywhere, the
// value read with the pattern characters a shop types ("*", "?", "#",
// "[...]") while "%" and "_" are ordinary characters. The pattern is bound.
SqlCondition containsClause(const QString &column, const QString &value);

// The date n months before today ("YYYYMMDD") for the months-since-mailing
// items: the month steps back n times, only February's day is brought to 28
// (the comparison is textual, so a 31st in a 30-day month still orders right).
QString monthsBeforeToday(const QString &monthsText, const QDate &today = QDate::currentDate());

// The range clause: "( col >= ? AND col <= ? )", "col >= ?" or "col <= ?";
// empty when both bounds are open. Numbers go in as integers.
SqlCondition AppendRangeClause(const QString &column, const QVariant &from, const QVariant &to);

// Both conditions of the record. The age and purchase-rank items, the month
// counts of slots 9 and 50 and the tag never take part.
ConditionWhere SP_BuildConditionWhere(const ConditionRecord &record, const QDate &today = QDate::currentDate());

} // namespace selection
