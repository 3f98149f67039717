#include "data/mailaddress.h"

#include "common/trim.h"

namespace {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

} // namespace

QString SP_CheckMailAddressSyntax(const QString &address)
{
    const QString ok = QStringLiteral("OK"), ng = QStringLiteral("NG");
    const QString a = SP_TrimAll(address);
    if (a.isEmpty())
        return ng;
    for (QChar c : a)
        if (isControl(c))
            return ng;
    if (a.contains(QLatin1String("..")))
        return ng;
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    if (at < 0 || at == a.size() - 1 || at == 0)
        return ng;
    const QString domain = a.mid(at + 1);
    const QString local = a.left(at);
    if (!domain.contains(QLatin1Char('.')) || domain.contains(QLatin1Char('@')) || domain.size() < 3)
        return ng;
    static const QString forbidden = QStringLiteral("\\()<>[],;:'& |/");
    for (QChar c : forbidden)
        if (local.contains(c))
            return ng;
    return ok;
}

bool SP_IsSendableMailAddress(const QString &address)
{
    if (SP_CheckMailAddressSyntax(address) != QLatin1String("OK"))
        return false;
    for (QChar c : SP_TrimAll(address))
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

bool SP_SameMailAddress(const QString &a, const QString &b)
{
    const QString x = SP_TrimAll(a), y = SP_TrimAll(b);
    return !x.isEmpty() && x.compare(y, Qt::CaseInsensitive) == 0;
}

QStringList SP_LoadCarrierDomainTable()
{
    return {
        QStringLiteral("[NTT DoCoMo]"),
        QStringLiteral("docomo.ne.jp"),
        QStringLiteral("[au / TU-KA]"),
        QStringLiteral("ezweb.ne.jp"),
        QStringLiteral("[SoftbankMobile]"),
        QStringLiteral("softbank.ne.jp"),
        QStringLiteral("[Vodafone JP]"),
        QStringLiteral("d.vodafone.ne.jp"),
        QStringLiteral("h.vodafone.ne.jp"),
        QStringLiteral("t.vodafone.ne.jp"),
        QStringLiteral("c.vodafone.ne.jp"),
        QStringLiteral("r.vodafone.ne.jp"),
        QStringLiteral("k.vodafone.ne.jp"),
        QStringLiteral("n.vodafone.ne.jp"),
        QStringLiteral("s.vodafone.ne.jp"),
        QStringLiteral("q.vodafone.ne.jp"),
        QStringLiteral("[J-PHONE]"),
        QStringLiteral("jp-d.ne.jp"),
        QStringLiteral("jp-h.ne.jp"),
        QStringLiteral("jp-t.ne.jp"),
        QStringLiteral("jp-c.ne.jp"),
        QStringLiteral("jp-r.ne.jp"),
        QStringLiteral("jp-k.ne.jp"),
        QStringLiteral("jp-n.ne.jp"),
        QStringLiteral("jp-s.ne.jp"),
        QStringLiteral("jp-q.ne.jp"),
        QStringLiteral("[WILLCOM]"),
        QStringLiteral("pdx.ne.jp"),
        QStringLiteral("di.pdx.ne.jp"),
        QStringLiteral("dj.pdx.ne.jp"),
        QStringLiteral("dk.pdx.ne.jp"),
        QStringLiteral("wm.pdx.ne.jp"),
        QStringLiteral("[EMOBILE]"),
        QStringLiteral("emnet.ne.jp"),
        QStringLiteral("[OTHER]"),
        QStringLiteral("i.softbank.jp"),
        QStringLiteral("disney.ne.jp"),
        QStringLiteral("ymobile.ne.jp"),
        QStringLiteral("sky.tu-ka.ne.jp"),
        QStringLiteral("sky.tkk.ne.jp"),
        QStringLiteral("sky.tkc.ne.jp"),
    };
}

QString SP_ClassifyMailAddress(const QString &address)
{
    QString kind;
    if (!SP_TrimAll(address).isEmpty() && SP_CheckMailAddressSyntax(address) == QLatin1String("OK"))
        kind = QStringLiteral("1");
    for (const QString &entry : SP_LoadCarrierDomainTable()) {
        if (address.contains(entry, Qt::CaseSensitive)) {
            kind = QStringLiteral("2");
            break;
        }
    }
    return kind;
}

DomainCaseCheck SP_CheckDomainCase(const QString &address)
{
    const MailAddressParts parts = SP_SplitMailAddress(address);
    if (!parts.domain.isEmpty()) {
        const QString lower = parts.domain.toLower();
        if (lower != parts.domain)
            return {QStringLiteral("NG"), parts.local + QLatin1Char('@') + lower};
    }
    return {QStringLiteral("OK"), QString()};
}

MailAddressParts SP_SplitMailAddress(const QString &address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    return {address.left(at), address.mid(at + 1)};
}
