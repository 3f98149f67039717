#pragma once
// The three-line file beside a campaign made from an analysis workbook: the
// workbook it came from, the sheet and the member-number column. The campaign
// programs write it; the list prints and the campaign workbooks read it.
#include <QString>

struct AnalysisSource {
    QString result; // "OK", or "NG" with the three texts empty
    QString workbook, sheet, column;
};

// The first three lines of the file; "NG" when it cannot be opened or read.
AnalysisSource SP_ReadAnalysisSourceFile(const QString &path);
// Writes the three lines (temporary name, then rename): "OK" or "NG".
QString SP_WriteAnalysisSourceFile(const QString &path, const QString &workbook, const QString &sheet,
                                   const QString &column);
