#include "collection/mailheaders.h"
#include "data/mailaddress.h"
#include "common/trim.h"

#include <QStringList>

namespace collect {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The header lines of a received text, continuation lines joined to their field.
// The server's "+OK" status line, when the text starts with one, is left out.
QStringList headerFields(const QString &mailText)
{
    QString head = mailText;
    if (head.startsWith(QLatin1String("+OK"), Qt::CaseInsensitive)) {
        const int eol = head.indexOf(CrLf);
        head = eol < 0 ? QString() : head.mid(eol + 2);
    }
    const int end = head.indexOf(QStringLiteral("\r\n\r\n"));
    if (end >= 0)
        head.truncate(end);
    QStringList fields;
    for (const QString &line : head.split(CrLf)) {
        if (!fields.isEmpty() && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))))
            fields.last() += line;
        else
            fields << line;
    }
    return fields;
}

// The raw value of the first field of that name (null when absent).
QString rawValue(const QString &mailText, const QString &name)
{
    const QString prefix = name + QLatin1Char(':');
    for (const QString &f : headerFields(mailText))
        if (f.startsWith(prefix, Qt::CaseInsensitive))
            return f.mid(prefix.size()).isNull() ? QStringLiteral("") : f.mid(prefix.size());
    return QString();
}

FillResult fill(const QString &value, const QString &templateText, const QString &fullMarker,
                const QString &halfMarker)
{
    FillResult out;
    out.result = QStringLiteral("OK");
    QString t = SP_TrimAll(templateText);
    if (!t.contains(fullMarker, Qt::CaseInsensitive) && !t.contains(halfMarker, Qt::CaseInsensitive))
        out.result = QStringLiteral("NG");
    t.replace(fullMarker, value);
    t.replace(halfMarker, value);
    out.text = t;
    return out;
}

} // namespace

ParsedAddress SP_ParseReturnPath(const QString &mailText)
{
    ParsedAddress out;
    out.result = QStringLiteral("OK");
    const QString value = rawValue(mailText, QStringLiteral("Return-Path"));
    const int lt = value.indexOf(QLatin1Char('<'));
    const int gt = value.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt)
        out.address = SP_TrimAll(value.mid(lt + 1, gt - lt - 1));
    if (out.address.isEmpty())
        out.result = QStringLiteral("NG");
    return out;
}

QString SP_GetSubjectFlag(const QString &mailText)
{
    const QString value = rawValue(mailText, QStringLiteral("Subject"));
    if (value.isNull())
        return QStringLiteral("OK"); // no subject at all: a registration mail
    // Mobile mailers add a stray character to an empty subject: a subject of a
    // single character still counts as empty.
    return SP_TrimAll(value.left(value.size() - 1)).isEmpty() ? QStringLiteral("OK") : QStringLiteral("AR");
}

QString headerValue(const QString &mailText, const QString &name)
{
    return SP_TrimAll(rawValue(mailText, name));
}

QString bareAddress(const QString &fieldValue)
{
    const int lt = fieldValue.lastIndexOf(QLatin1Char('<'));
    const int gt = fieldValue.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt)
        return SP_TrimAll(fieldValue.mid(lt + 1, gt - lt - 1));
    QString v = fieldValue;
    const int comment = v.indexOf(QLatin1Char('('));
    if (comment >= 0)
        v.truncate(comment);
    return SP_TrimAll(v);
}

Sender senderOf(const QString &mailText)
{
    Sender s;
    s.from = bareAddress(headerValue(mailText, QStringLiteral("From")));
    const QString replyTo = bareAddress(headerValue(mailText, QStringLiteral("Reply-To")));
    s.replyTo = replyTo.isEmpty() ? s.from : replyTo;
    s.returnPath = SP_ParseReturnPath(mailText).address;
    return s;
}

QString machineMailReason(const QString &mailText, const QString &ownAddress)
{
    const QString autoSubmitted = headerValue(mailText, QStringLiteral("Auto-Submitted"));
    if (!autoSubmitted.isEmpty() && !autoSubmitted.startsWith(QLatin1String("no"), Qt::CaseInsensitive))
        return QStringLiteral("Auto-Submitted");
    if (!headerValue(mailText, QStringLiteral("X-Autoreply")).isEmpty()
        || !headerValue(mailText, QStringLiteral("X-Autorespond")).isEmpty())
        return QStringLiteral("Auto-Reply");
    const QString precedence = headerValue(mailText, QStringLiteral("Precedence")).toLower();
    if (precedence == QLatin1String("bulk") || precedence == QLatin1String("junk")
        || precedence == QLatin1String("list"))
        return QStringLiteral("Precedence");
    for (const QString &f : headerFields(mailText))
        if (f.startsWith(QLatin1String("List-"), Qt::CaseInsensitive))
            return QStringLiteral("List");
    const QString returnPath = rawValue(mailText, QStringLiteral("Return-Path"));
    if (!returnPath.isNull() && bareAddress(returnPath).isEmpty())
        return QStringLiteral("Bounce");
    const Sender s = senderOf(mailText);
    for (const QString &a : {s.from, s.replyTo, s.returnPath}) {
        const QString local = a.section(QLatin1Char('@'), 0, 0);
        if (local.compare(QLatin1String("MAILER-DAEMON"), Qt::CaseInsensitive) == 0
            || local.compare(QLatin1String("postmaster"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("MAILER-DAEMON");
    }
    const QString own = SP_TrimAll(ownAddress);
    if (!own.isEmpty()
        && (s.from.compare(own, Qt::CaseInsensitive) == 0 || s.replyTo.compare(own, Qt::CaseInsensitive) == 0))
        return QStringLiteral("Own");
    return QString();
}

bool sentByCollector(const QString &mailText, const QString &ownAddress, const QString &forwardAddress)
{
    const QString autoSubmitted = headerValue(mailText, QStringLiteral("Auto-Submitted"));
    if (autoSubmitted.isEmpty() || autoSubmitted.startsWith(QLatin1String("no"), Qt::CaseInsensitive))
        return false;
    const Sender s = senderOf(mailText);
    for (const QString &a : {s.from, s.returnPath})
        if (SP_SameMailAddress(a, ownAddress) || SP_SameMailAddress(a, forwardAddress))
            return true;
    return false;
}

FillResult SP_FillReceptionNumber(const QString &number, const QString &templateText)
{
    return fill(number, templateText, QStringLiteral("★１★"), QStringLiteral("★1★"));
}

FillResult SP_FillPreviousReception(const QString &previous, const QString &templateText)
{
    return fill(previous, templateText, QStringLiteral("★２★"), QStringLiteral("★2★"));
}

} // namespace collect
