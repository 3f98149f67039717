#include "printing/commandlog.h"

namespace printing {

CommandLogEntry CommandLogEntry::make(qint16 page, const QString &code, const QString &data, const P3KeisParm &p)
{
    CommandLogEntry e;
    e.page = page;
    e.code = code;
    static const QStringList textKinds = {QStringLiteral("MOJ"), QStringLiteral("KIN"), QStringLiteral("MMJ"),
                                          QStringLiteral("KIT"), QStringLiteral("IMG"), QStringLiteral("PAT")};
    // A cell height ("PAT") and a picture path come back with their command.
    if (textKinds.contains(p.strKMkubun) || code == QLatin1String("IMG") || code == QLatin1String("PAT"))
        e.data = data;
    P3KeisParm &c = e.parm;
    c.strIOkbn = p.strIOkbn;
    c.intZoom = p.intZoom;
    c.intFontKind = p.intFontKind;
    c.strFontName = p.strFontName;
    c.intFontStyle = p.intFontStyle;
    c.sngFontSize = p.sngFontSize;
    c.intPitch = p.intPitch;
    c.intScreenOnly = p.intScreenOnly;
    c.intPreviewKind = p.intPreviewKind;
    c.strKMkubun = p.strKMkubun;
    c.sngY1 = p.sngY1; c.sngX1 = p.sngX1; c.sngY2 = p.sngY2; c.sngX2 = p.sngX2;
    c.strGRFkind = p.strGRFkind;
    c.intDrawStyle = p.intDrawStyle;
    c.intDrawWidth = p.intDrawWidth;
    c.intFillStyle = p.intFillStyle;
    c.lngTextColor = p.lngTextColor;
    c.lngLineColor = p.lngLineColor;
    c.lngFillColor = p.lngFillColor;
    c.strPageKey = p.strPageKey;
    c.strLineTag = p.strLineTag;
    return e;
}

void CommandLogEntry::restoreInto(P3KeisParm &r) const
{
    const P3KeisParm &c = parm;
    r.intFontKind = c.intFontKind;
    r.strFontName = c.strFontName;
    r.intFontStyle = c.intFontStyle;
    r.sngFontSize = c.sngFontSize;
    r.intPitch = c.intPitch;
    r.intScreenOnly = c.intScreenOnly;
    r.intPreviewKind = c.intPreviewKind;
    r.strKMkubun = c.strKMkubun;
    r.sngY1 = c.sngY1; r.sngX1 = c.sngX1; r.sngY2 = c.sngY2; r.sngX2 = c.sngX2;
    r.strGRFkind = c.strGRFkind;
    r.intDrawStyle = c.intDrawStyle;
    r.intDrawWidth = c.intDrawWidth;
    r.intFillStyle = c.intFillStyle;
    r.lngTextColor = c.lngTextColor;
    r.lngLineColor = c.lngLineColor;
    r.lngFillColor = c.lngFillColor;
    r.strPageKey = c.strPageKey;
    r.strLineTag = c.strLineTag;
}

bool CommandLog::append(const CommandLogEntry &e)
{
    if (full())
        return false;
    m_entries.append(e);
    if (e.code == QLatin1String("KAI"))
        ++m_pagesDone;
    return true;
}

QList<CommandLogEntry> CommandLog::entriesOfPage(int page) const
{
    QList<CommandLogEntry> out;
    for (const CommandLogEntry &e : m_entries)
        if (e.page == page)
            out.append(e);
    return out;
}

} // namespace printing
