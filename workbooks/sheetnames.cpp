#include "workbooks/sheetnames.h"

namespace workbooks {

QString validSheetName(const QString &wanted, const QStringList &taken)
{
    QString name = wanted;
    for (QChar &c : name)
        if (QStringLiteral(":\\/?*[]").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    name = name.left(MaxSheetNameLength);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    auto isTaken = [&](const QString &n) {
        for (const QString &t : taken)
            if (t.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!isTaken(name))
        return name;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        QString base = name.left(MaxSheetNameLength - int(suffix.size()));
        while (base.endsWith(QLatin1Char('\'')))
            base.chop(1);
        const QString candidate = base + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}

QString quotedSheetName(const QString &sheet)
{
    QString inner = sheet;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString r1c1Reference(const QString &sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
    QString ref = QStringLiteral("=%1!R%2C%3").arg(quotedSheetName(sheet)).arg(firstRow).arg(firstCol);
    if (firstRow != lastRow || firstCol != lastCol)
        ref += QStringLiteral(":R%1C%2").arg(lastRow).arg(lastCol);
    return ref;
}

QString a1Reference(const QString &sheet, const QString &cell)
{
    return quotedSheetName(sheet) + QLatin1Char('!') + cell;
}

} // namespace workbooks
