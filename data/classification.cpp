/*
 * Converts the classification file to and from the in-memory table and looks up items in a record
 * by their code. Reading lays the file's lines over a copy of the caller's table, and writing
 * turns the whole table back into lines, so a caller that changes one entry must pass the others
 * along too.
 */
#include "data/classification.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/csv.h"
#include "common/textfile.h"
#include "common/trim.h"

int classificationItemIndex(const ClassificationRecord &record, const QString &code)
{
    if (code.isEmpty())
        return -1;
    for (int j = 0; j < ClassificationItems; ++j)
        if (record.itemCodes[size_t(j)] == code)
            return j;
    return -1;
}

QString classificationItemText(const ClassificationRecord &record, const QString &code)
{
    const int j = classificationItemIndex(record, code);
    return j < 0 ? QString() : code + QLatin1Char(':') + record.itemNames[size_t(j)];
}

QString classificationFilePath()
{
    return tav::ctx().paths.dataSubfolder + QStringLiteral("S3BUNRU.DAT");
}

ClassificationTable SP_ReadClassificationFile(const ClassificationTable &current)
{
    ClassificationTable table = current;
    const std::optional<QStringList> lines = textfile::readLines(classificationFilePath(), ClassificationEntries);
    if (!lines)
        return table;
    // Fields count from 1 and element 0 is not read: code 1, name 2, then item j at 2j+1 and 2j+2,
    // so item 20 sits at 41 and 42.
    QStringList fields(1 + 2 + 2 * ClassificationItems);
    for (int n = 0; n < lines->size() && n < ClassificationEntries; ++n) {
        int count = 0;
        SP_SplitCsvLine(lines->at(n), fields, count);
        ClassificationRecord &r = table[n];
        r.code = SP_TrimAll(fields.at(1));
        r.name = SP_TrimAll(fields.at(2));
        for (int j = 1; j <= ClassificationItems; ++j) {
            r.itemCodes[j - 1] = SP_TrimAll(fields.at(2 * j + 1));
            r.itemNames[j - 1] = SP_TrimAll(fields.at(2 * j + 2));
        }
        r.itemCount = ClassificationItems;
        // Searches from the end, so gaps are counted: names at items 1 and 3 only give 3.
        for (int j = ClassificationItems; j >= 1; --j) {
            if (!r.itemNames[j - 1].isEmpty()) {
                r.itemCount = qint16(j);
                break;
            }
        }
    }
    return table;
}

// The first field is the position n, not r.code: entry 3 is written as "03" whatever code the
// record holds.
QString classificationLine(int n, const ClassificationRecord &r)
{
    // Every field quoted and followed by a comma, the last one too.
    QStringList fields{QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), r.name};
    for (int j = 0; j < ClassificationItems; ++j)
        fields << r.itemCodes[j] << r.itemNames[j];
    QString line;
    for (const QString &f : fields)
        line += csvQuoted(f) + QLatin1Char(',');
    return line;
}

QString SP_WriteClassificationFile(const ClassificationTable &table)
{
    QStringList lines;
    for (int n = 1; n <= ClassificationEntries; ++n)
        lines << classificationLine(n, table[n - 1]);
    // Written whole to a temporary name and renamed: a failed write leaves the
    // shop's classifications as they were.
    return textfile::writeLines(classificationFilePath(), lines) ? QStringLiteral("OK") : QStringLiteral("NG");
}
