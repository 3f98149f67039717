#pragma once
// Cell addresses of the workbooks and the check of an output book name typed
// on a launcher or tool screen.
#include <QString>

class QLineEdit;
class QWidget;

namespace excel {

// Letters of a column in A1 notation: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA; "" below 1.
QString ColumnLetters(int column);
// "B5:W5" for first row 5, first column 2, last row 5, last column 23; corners
// are taken as given.
QString SP_RangeAddress(int firstRow, int firstColumn, int lastRow, int lastColumn);

// Special-folder numbers the programs ask for.
inline constexpr int DocumentsFolder = 5;
// Path of a special folder without a trailing "/"; "" when it cannot be found.
QString SP_SpecialFolderPath(int folder);
// The user's documents folder, or the home folder when there is none.
QString documentsOrHomeFolder();

// The output book name as a run uses it: trimmed, and put into the user's
// documents folder (the home folder when there is none) when typed without a
// folder or with a folder that is not a full path.
QString completedOutputBookName(const QString &typed);
// Checks the output book name in the text box: trimmed, not empty, a usable
// file name, put into the user's documents folder when typed without a folder
// or with one that is not a full path (the home folder when there is none;
// written back into the box), an .XLS book or without extension, in a folder
// where a file can be made. "OK" or "NG" (after its message; the focus is then
// in the box).
QString SP_CheckOutputBookName(QLineEdit *box);

// A file name without a three-letter extension gets ".XLS".
QString withXlsExtension(const QString &fileName);
// The F9 book chooser: the save dialog on "*.XLS" in the remembered folder;
// the box gets folder and name (".XLS" added where needed) and the folder is
// remembered. The name chosen, "" when the dialog was cancelled.
QString SP_ChooseOutputBook(QWidget *parent, QLineEdit *box, QString &folder);

// The path a book is saved under: a name typed without an extension gets
// ".xls", as the spreadsheet's own save in the 97-2003 format gives it.
QString bookPathWithExtension(const QString &path);

// 'name' with quotes inside doubled: always quoted, so a name that starts
// with a digit or holds a blank still names the sheet.
QString quotedSheetName(const QString &sheet);
// "='name'!R4C3:R15C3" (one cell: "='name'!R4C3").
QString r1c1Reference(const QString &sheet, int firstRow, int firstCol, int lastRow, int lastCol);
// "'name'!A1".
QString a1Reference(const QString &sheet, const QString &cell);

} // namespace excel
