#pragma once
// Sheet names the spreadsheet accepts, and references to sheets that stay
// right whatever the name holds (digits first, blanks, quotes).
#include <QString>
#include <QStringList>

namespace workbooks {

inline constexpr int MaxSheetNameLength = 31;

// The name made usable: the characters : \ / ? * [ ] become "_", a quote at
// either end is dropped, at most 31 characters, "Sheet" for an empty result;
// when the name is taken (case does not matter) " (2)", " (3)", ... is put
// after it, cutting the name so that the whole stays within 31 characters.
QString validSheetName(const QString &wanted, const QStringList &taken = {});

// 'name' with quotes inside doubled: always quoted, so a name that starts
// with a digit or holds a blank still names the sheet.
QString quotedSheetName(const QString &sheet);
// "='name'!R4C3:R15C3" (one cell: "='name'!R4C3").
QString r1c1Reference(const QString &sheet, int firstRow, int firstCol, int lastRow, int lastCol);
// "'name'!A1".
QString a1Reference(const QString &sheet, const QString &cell);

} // namespace workbooks
