#pragma once
// Taking a customer's collected e-mail address into the customer screen by the
// reception number the customer was sent, or from the list of numbers.
#include <QDate>
#include <QString>
#include <QStringList>

namespace receptionpick {

struct CollectionSettings {
    QString collectionId; // "A" ... "Z"
    int validityDays = 0;
};

// What the address button does with the number typed.
struct NumberPlan {
    enum Action { Refuse, Take, ShowList } action = ShowList;
    QString message;     // Refuse: the message to show
    QString number;      // "0012" for "12"; "" for a blank field
    QString address;     // Take: the collected address
    QString explanation; // ShowList: the text of lblNiyo
    bool fillList = false; // ShowList: fill with display 1 at once (blank field)
};
NumberPlan planForNumber(const QString &typed, const CollectionSettings &s, const QDate &today = QDate::currentDate());

// The list of a display button (1: valid and not yet used, 2: all valid,
// 3: all within twice the validity), oldest first.
// error (when given) gets the message when the file could not be read.
QStringList displayLines(int display, const CollectionSettings &s, const QDate &today = QDate::currentDate(),
                         QString *error = nullptr);

// The line of a number in the list, -1 when there is none (or no number).
int lineOfNumber(const QStringList &lines, const QString &number);

// A line taken by double click: its number, status and address.
struct TakenLine {
    QString result;  // "OK", or "NG" with the message
    QString message; // "そのデータは指定できません。"
    QString number, status, address;
};
TakenLine takeLine(const QString &line);

} // namespace receptionpick
