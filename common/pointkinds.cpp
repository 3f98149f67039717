/*
 * Turns point-history kind codes into Japanese labels of fixed CP932 width. The short-name lookup
 * compares numbers and the list-label lookup compares texts; both consult the return code only for
 * kind 0.
 */
#include "common/pointkinds.h"

#include "common/textutil.h"

QString SP_HistoryKindName(const QString &kind, const QString &returnCode)
{
    switch (SP_ToInt(kind)) {
    case 1: return QStringLiteral("買物");
    case 2: return QStringLiteral("Ｐ使");
    case 3: return QStringLiteral("買消");
    case 4: return QStringLiteral("Ｐ消");
    case 9: return QStringLiteral("カ発");
    case 0:
        switch (SP_ToInt(returnCode)) {
        case 1: return QStringLiteral("返品");
        case 2: return QStringLiteral("返消");
        }
        break;
    }
    // Reached by kinds without a short name, such as 6 and 8, and by kind 0 with a return code
    // other than 1 or 2.
    return QStringLiteral("    ");
}

QString SP_HistoryKindLabel(const QString &kind, const QString &returnCode)
{
    static const struct {
        const char *kind;
        const char16_t *label;
    } labels[] = {
        {"1", u" 1:買物"}, {"2", u" 2:Ｐ使"}, {"3", u" 3:買消"}, {"4", u" 4:Ｐ消"},
        {"6", u" 6:来Ｐ"}, {"8", u" 8:再発"}, {"9", u" 9:カ発"}, {"B", u" B:カ交"},
    };
    for (const auto &l : labels)
        if (kind == QLatin1String(l.kind))
            return QString::fromUtf16(l.label);
    // Texts must match exactly: "01" is unknown here, although the short-name lookup takes it as
    // kind 1.
    if (kind == QLatin1String("0")) {
        if (returnCode == QLatin1String("1"))
            return QStringLiteral("01:返品");
        if (returnCode == QLatin1String("2"))
            return QStringLiteral("02:返消");
        return QStringLiteral("       ");
    }
    return QStringLiteral(" 不明  ");
}
