#pragma once
// Finding a customer by parts of what the staff remember: some characters of
// the name, the birth date, part of the postal code, the address, the
// telephone number, the e-mail address or the memo. Each filled field must be
// contained in its column; several fields must all hold.
//
// What the staff type keeps the meaning the shop's search has always given it:
// "*" any characters, "?" one character, "#" one digit, "[...]" one of the
// listed characters ("[!...]" none of them). It reaches the database only as
// a bound value, translated into SQLite's LIKE (or GLOB where a digit or a
// character list needs it), with SQLite's own pattern characters taken
// literally. A "[" without its "]" is an ordinary character.
#include "data/pickers.h"

#include <QString>
#include <vector>

namespace custsearch {

struct SearchConditions {
    QString kanaName;  // txtKhNamH
    QString kanjiName; // txtKhNamZ
    int birthDate = 0; // imdKhBart, YYYYMMDD, 0 when empty
    QString zip1, zip2;
    QString address;   // txtKhADD1
    QString telephone; // txtKhTEL1
    QString email;     // txtEmaAdr
    QString memo;      // txtKhMemo
};

// One condition of the query: the column must contain the value.
struct ConditionText {
    QString column;
    QString value;
};
// The filled fields, trimmed, in the order of the window; at most eight.
std::vector<ConditionText> conditionTexts(const SearchConditions &c);

// A pattern of the shop's search syntax in SQLite's terms.
struct SqlPattern {
    bool glob = false; // GLOB on the lower-cased column, else LIKE ... ESCAPE '\'
    QString pattern;
};
SqlPattern translatePattern(const QString &jetPattern);
// The SQL test of a column expression against a translated pattern bound at
// placeholder: "lower(<column>) GLOB <placeholder>" or
// "<column> LIKE <placeholder> ESCAPE '\'".
QString patternTest(const QString &column, const SqlPattern &pattern, const QString &placeholder);

// The SQL condition (code-made, named parameters) and its bindings.
struct SqlCondition {
    QString sql;
    std::vector<std::pair<QString, QString>> bindings;
};
SqlCondition buildCondition(const std::vector<ConditionText> &texts);

// The result list: every matching customer in member-number order, twenty lines to a page.
pickers::PagedQuery searchQuery(const SearchConditions &c);

// A birth date as the result list shows it (16 bytes).
QString birthDateText(const QString &date);
// The text of a result line after "0001: <member number>  ".
QString resultLineRest(const Statement &row);

} // namespace custsearch
