#pragma once
// Keeping the label-sheet sizes of S2TACKS.DAT: the list lines, the checks of
// the detail screen (digits only; the labels must leave at least 20 mm below
// and 10 mm on the right of the 297 x 210 mm sheet; at most 6 rows and 2
// columns) and the store and rewrite of the whole file.
#include "data/labelsheets.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace labelsheetedit {

struct Table {
    QList<LabelSheetDefinition> sheets;
    int selected = 0; // 1-based, 0 none
    QString mode;     // "ADD" or "UPD"
};

// "000:" + ID padded to 8 bytes + " " + name.
QString listLine(int n, const LabelSheetDefinition &sheet);
QStringList listLines(const QList<LabelSheetDefinition> &sheets);
// Characters 5 to 8 of a list line: the ID as listed.
QString keyOfLine(const QString &line);

// A new definition: 縦 "6", 横 "2", everything else empty.
LabelSheetDefinition newInput();

// The text as a number; 0 when it is no number (empty, two decimal points).
float SP_TextToSingle(const QString &text);
// True when every character of the trimmed text is a digit or the decimal point.
bool SP_CheckDecimalDigits(const QString &text);
// The number the text begins with ("6.5" 6.5, "1.2.3" 1.2, "" 0).
float leadingNumber(const QString &text);
// A length in millimetres with one decimal, no leading zero ("274.1", ".5").
QString formatMillimetres(float value);

QString digitsMessage();
QString duplicateMessage();
QString bottomMarginMessage(float used);
QString rightMarginMessage(float used);
QString rowsMessage();
QString columnsMessage();

struct Check {
    QString result; // "OK", "NG", or "ASK" for the deletion confirmation
    QString message;
    QString focus;  // objectName of the input that takes the focus
    bool critical = false;
};
// The inputs in the order checked for digits, by objectName.
QStringList digitCheckedInputs();
Check checkInput(const Table &table, const LabelSheetDefinition &input, bool deleteConfirmed = false);

struct SaveResult {
    QString status; // "OK"; "NG" with the message, the file unchanged
    QString message;
    QList<LabelSheetDefinition> sheets; // the file read again
};
// Stores the checked input into the selected definition ("UPD") or a new last
// one of the file read afresh ("ADD") and rewrites the file.
SaveResult save(const Table &table, const LabelSheetDefinition &input);

} // namespace labelsheetedit
