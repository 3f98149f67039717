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

} // namespace workbooks
