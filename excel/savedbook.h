#pragma once
// Reading a just-saved book back, independently of the office that wrote it:
// an office whose temporary folder or target disk runs full may report a save
// as done and leave a book cut off somewhere inside, which no reader can open.
#include "excel/spreadsheet.h"

#include <QByteArray>
#include <QString>

namespace excel {

// What is wrong with the saved file: empty when it is whole. A 97-2003 book
// must be a complete compound file whose workbook stream holds every sheet
// from its start record to its end record (and sheetCount sheets when that is
// not negative); a zipped book (.ods, .xlsx) a complete archive; a CSV file
// must be there, and not empty when hasData.
QString savedBookFault(const QByteArray &file, FileFormat format, int sheetCount = -1, bool hasData = true);
QString savedBookFault(const QString &path, FileFormat format, int sheetCount = -1, bool hasData = true);

} // namespace excel
