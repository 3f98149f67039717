#pragma once
// The workbook source of the customer import (TAVV012): the workbook screen,
// the sheet screen, and the reader that lists a book's sheets and saves one
// sheet as the intermediate CSV through the spreadsheet layer.
#include <QString>
#include <QStringList>

namespace custimport {

// The sheet names of a workbook in order; ok false (and no names) when the
// book cannot be opened.
struct WorkbookSheets {
    QStringList names;
    bool ok = false;
};
WorkbookSheets SP_ReadWorkbookSheetNames(const QString &workbookPath);
// Saves one sheet of a workbook as CP932 CSV at target; "OK" or "NG".
QString SP_SaveSheetAsCsv(const QString &workbookPath, const QString &sheet, const QString &target);

// Ends the spreadsheet application the reading and saving share (the program
// leaves the screens).
void SP_CloseWorkbookReader();

// Shows the workbook screen with the stored workbook (the program has passed
// its spreadsheet check).
void SP_ShowWorkbookSource();

} // namespace custimport
