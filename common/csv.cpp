#include "common/csv.h"

namespace {
const QString EscapedQuote = QStringLiteral("&$");
}

void SP_SplitCsvLine(const QString &line, QStringList &fields, int &count)
{
    count = 0;
    for (int i = 1; i < fields.size(); ++i)
        fields[i].clear();

    // Doubled quotes inside a field stand for one quote; a pair at the start of
    // the line or right after a comma is an empty quoted field instead.
    QString work = line;
    for (int p = 1; p + 1 < work.size(); ++p) {
        if (work.at(p) == QLatin1Char('"') && work.at(p + 1) == QLatin1Char('"') &&
            work.at(p - 1) != QLatin1Char(','))
            work.replace(p, 2, EscapedQuote);
    }

    auto store = [&](const QString &field) {
        ++count;
        while (fields.size() <= count)
            fields.append(QString());
        fields[count] = field;
    };

    bool inQuotes = false;
    QString current;
    for (QChar c : work) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == QLatin1Char(',')) {
            store(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (work.isEmpty() || work.back() != QLatin1Char(','))
        store(current);

    for (int i = 1; i <= count; ++i)
        fields[i].replace(EscapedQuote, QStringLiteral("\""));
}

QStringList splitCsvFields(const QString &line)
{
    QStringList fields(1);
    int count = 0;
    SP_SplitCsvLine(line, fields, count);
    return fields.mid(1, count);
}

QString csvQuoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString csvField(const QString &value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')))
        return value;
    return csvQuoted(value);
}
