#include "data/labelsheets.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/textfile.h"
#include "common/trim.h"

QString labelSheetFilePath()
{
    return tav::ctx().paths.dataSubfolder + QStringLiteral("S2TACKS.DAT");
}

QList<LabelSheetDefinition> SP_ReadLabelSheetFile()
{
    QList<LabelSheetDefinition> sheets;
    const std::optional<QStringList> lines = textfile::readLines(labelSheetFilePath(), LabelSheetLimit);
    if (!lines)
        return sheets;
    QStringList f(10);
    for (const QString &line : *lines) {
        int count = 0;
        SP_SplitCsvLine(line, f, count);
        LabelSheetDefinition d;
        d.id = SP_TrimAll(f.at(1));
        d.name = SP_TrimAll(f.at(2));
        d.a = SP_TrimAll(f.at(3));
        d.b = SP_TrimAll(f.at(4));
        d.c = SP_TrimAll(f.at(5));
        d.d = SP_TrimAll(f.at(6));
        d.e = SP_TrimAll(f.at(7));
        d.across = SP_TrimAll(f.at(8));
        d.down = SP_TrimAll(f.at(9));
        sheets << d;
    }
    return sheets;
}

QString SP_WriteLabelSheetFile(const QList<LabelSheetDefinition> &sheets)
{
    QStringList lines;
    for (const LabelSheetDefinition &d : sheets) {
        if (SP_TrimAll(d.id).isEmpty())
            continue;
        lines << QStringList{csvField(d.id), csvField(d.name), csvField(d.a), csvField(d.b), csvField(d.c),
                             csvField(d.d), csvField(d.e), csvField(d.across), csvField(d.down)}
                     .join(QLatin1Char(','));
    }
    // Written whole to a temporary name and renamed: a failed write leaves the
    // sheet sizes as they were.
    return textfile::writeLines(labelSheetFilePath(), lines) ? QStringLiteral("OK") : QStringLiteral("NG");
}

int SP_FindLabelSheet(const QString &id, const QList<LabelSheetDefinition> &sheets)
{
    const QString wanted = SP_TrimAll(id);
    for (int i = 0; i < sheets.size(); ++i)
        if (sheets.at(i).id == wanted)
            return i + 1;
    return 0;
}
