/*
 * Moves the three texts of an analysis source between a struct and its file, turning missing or
 * short input into the result text "NG".
 */
#include "data/analysissource.h"

#include "common/textfile.h"
#include "common/trim.h"

AnalysisSource SP_ReadAnalysisSourceFile(const QString &path)
{
    AnalysisSource s;
    s.result = QStringLiteral("NG");
    if (path.isEmpty())
        return s;
    // Asks for three lines; a shorter file counts as unreadable, so no half-filled source gets
    // out.
    const std::optional<QStringList> lines = textfile::readLines(path, 3);
    if (!lines || lines->size() < 3)
        return s;
    s.result = QStringLiteral("OK");
    s.workbook = lines->value(0);
    s.sheet = lines->value(1);
    s.column = lines->value(2);
    return s;
}

QString SP_WriteAnalysisSourceFile(const QString &path, const QString &workbook, const QString &sheet,
                                   const QString &column)
{
    // Half-width spaces are trimmed on writing; reading takes the lines as they stand.
    return textfile::writeLines(path, {trimHalfWidthSpaces(workbook), trimHalfWidthSpaces(sheet), trimHalfWidthSpaces(column)}) ? QStringLiteral("OK")
                                                                                             : QStringLiteral("NG");
}
