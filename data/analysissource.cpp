#include "data/analysissource.h"

#include "common/textfile.h"

AnalysisSource SP_ReadAnalysisSourceFile(const QString &path)
{
    AnalysisSource s;
    s.result = QStringLiteral("NG");
    if (path.isEmpty())
        return s;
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
    // Only half-width blanks are trimmed: a full-width blank can be part of a sheet name.
    auto trimmed = [](const QString &v) {
        int b = 0, e = int(v.size());
        while (b < e && v.at(b) == u' ')
            ++b;
        while (e > b && v.at(e - 1) == u' ')
            --e;
        return v.mid(b, e - b);
    };
    return textfile::writeLines(path, {trimmed(workbook), trimmed(sheet), trimmed(column)}) ? QStringLiteral("OK")
                                                                                             : QStringLiteral("NG");
}
