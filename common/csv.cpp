#include "common/csv.h"

void SP_SplitCsvLine(const QString &line, QStringList &fields, int &count)
{
    count = 0;
    for (int i = 1; i < fields.size(); ++i)
        fields[i].clear();

    auto store = [&](const QString &field) {
        ++count;
        while (fields.size() <= count)
            fields.append(QString());
        fields[count] = field;
    };

    // A double quote opens or closes the protected part of a field; inside it
    // a doubled quote is one quote of the text, wherever it stands (also right
    // after a protected comma), so every text our writers quote reads back whole.
    bool inQuotes = false;
    QString current;
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            if (inQuotes && i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                current.append(c);
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (!inQuotes && c == QLatin1Char(',')) {
            store(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (line.isEmpty() || line.back() != QLatin1Char(','))
        store(current);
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
