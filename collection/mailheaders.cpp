/*
 * Splits a mail's header into unfolded fields and answers questions about it: who sent it, whether
 * its subject counts as empty, and whether a machine or the collector itself sent it. MailHeader
 * does the parsing once, and the questions then look fields up by name. A missing field and an
 * empty one mean different things to some of them, so raw() keeps the two apart while value() is
 * for callers that don't care. Separately, two functions put values into reply templates in place
 * of star markers.
 */
#include "collection/mailheaders.h"
#include "data/mailaddress.h"
#include "common/trim.h"

namespace collect {

namespace {

// A template without a marker still comes back, trimmed and otherwise unchanged, with "NG"; the
// caller decides whether to use it. Both spellings are replaced wherever they occur.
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

MailHeader::MailHeader(const QString &mailText)
{
    QStringView head(mailText);
    // Left in, the status line would become the first field. A reply that is nothing but a status
    // line leaves an empty header.
    if (head.startsWith(u"+OK", Qt::CaseInsensitive)) {
        const qsizetype eol = head.indexOf(u"\r\n");
        head = eol < 0 ? QStringView() : head.mid(eol + 2);
    }
    // The first empty line ends the header, so text in the body that looks like a field is not
    // found.
    const qsizetype end = head.indexOf(u"\r\n\r\n");
    if (end >= 0)
        head.truncate(end);
    // Lines end in CRLF only: a bare LF stays inside its line.
    for (qsizetype from = 0;;) {
        const qsizetype eol = head.indexOf(u"\r\n", from);
        const QStringView line = eol < 0 ? head.mid(from) : head.mid(from, eol - from);
        // The line break is dropped but the leading blank or tab stays: "Subject: a" followed by "
        // b" becomes "Subject: a b". A folded line at the very start has nothing to join and
        // becomes a field of its own.
        if (!m_fields.isEmpty() && (line.startsWith(u' ') || line.startsWith(u'\t')))
            m_fields.last() += line;
        else
            m_fields << line.toString();
        if (eol < 0)
            break;
        from = eol + 2;
    }
}

const QString *MailHeader::first(const QString &prefix) const
{
    for (const QString &f : m_fields)
        if (f.startsWith(prefix, Qt::CaseInsensitive))
            return &f;
    return nullptr;
}

// The result for "Name:" with nothing after it is empty but not null. SP_GetSubjectFlag and the
// bounce test in machineMailReason depend on that difference. Of repeated fields the first one
// counts.
QString MailHeader::raw(const QString &name) const
{
    // "Name:" looked for without making it: about ten look-ups a mail.
    const qsizetype n = name.size();
    for (const QString &f : m_fields)
        if (f.size() > n && f[n] == QLatin1Char(':') && QStringView(f).first(n).compare(name, Qt::CaseInsensitive) == 0)
            return f.size() == n + 1 ? QStringLiteral("") : f.mid(n + 1);
    return QString();
}

QString MailHeader::value(const QString &name) const { return SP_TrimAll(raw(name)); }

bool MailHeader::hasFieldStartingWith(const QString &prefix) const { return first(prefix) != nullptr; }

// The overloads that take the mail's text parse it anew on each call; for several questions about
// one mail, build one MailHeader and pass that.
ParsedAddress SP_ParseReturnPath(const QString &mailText) { return SP_ParseReturnPath(MailHeader(mailText)); }

ParsedAddress SP_ParseReturnPath(const MailHeader &header)
{
    ParsedAddress out;
    out.result = QStringLiteral("OK");
    const QString value = header.raw(QStringLiteral("Return-Path"));
    const int lt = value.indexOf(QLatin1Char('<'));
    const int gt = value.lastIndexOf(QLatin1Char('>'));
    // "<>" has nothing between the brackets and a value without brackets gives no address at all;
    // both end as "NG".
    if (lt >= 0 && gt > lt)
        out.address = SP_TrimAll(value.mid(lt + 1, gt - lt - 1));
    if (out.address.isEmpty())
        out.result = QStringLiteral("NG");
    return out;
}

QString SP_GetSubjectFlag(const QString &mailText) { return SP_GetSubjectFlag(MailHeader(mailText)); }

QString SP_GetSubjectFlag(const MailHeader &header)
{
    const QString value = header.raw(QStringLiteral("Subject"));
    if (value.isNull())
        return QStringLiteral("OK"); // no subject at all: a registration mail
    // Mobile mailers add a stray character to an empty subject: a subject of a
    // single character still counts as empty.
    return SP_TrimAll(value.left(value.size() - 1)).isEmpty() ? QStringLiteral("OK") : QStringLiteral("AR");
}

QString headerValue(const QString &mailText, const QString &name) { return MailHeader(mailText).value(name); }

QString bareAddress(const QString &fieldValue)
{
    // The last "<" is taken, so one inside the display name does no harm. Without brackets a
    // trailing comment is cut off: "a@b (Name)" becomes "a@b".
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

Sender senderOf(const QString &mailText) { return senderOf(MailHeader(mailText)); }

Sender senderOf(const MailHeader &header)
{
    Sender s;
    s.from = bareAddress(header.value(QStringLiteral("From")));
    const QString replyTo = bareAddress(header.value(QStringLiteral("Reply-To")));
    // replyTo is empty only when From yields no address either.
    s.replyTo = replyTo.isEmpty() ? s.from : replyTo;
    s.returnPath = SP_ParseReturnPath(header).address;
    return s;
}

QString machineMailReason(const QString &mailText, const QString &ownAddress)
{
    return machineMailReason(MailHeader(mailText), ownAddress);
}

// The tests run in order and the first that applies names the reason, so a list mail that is also
// marked "Precedence: bulk" is reported as "Precedence".
QString machineMailReason(const MailHeader &header, const QString &ownAddress)
{
    const QString autoSubmitted = header.value(QStringLiteral("Auto-Submitted"));
    // By RFC 3834 "no" marks a mail written by a person; comparing only the start also accepts
    // "no" followed by parameters.
    if (!autoSubmitted.isEmpty() && !autoSubmitted.startsWith(QLatin1String("no"), Qt::CaseInsensitive))
        return QStringLiteral("Auto-Submitted");
    if (!header.value(QStringLiteral("X-Autoreply")).isEmpty()
        || !header.value(QStringLiteral("X-Autorespond")).isEmpty())
        return QStringLiteral("Auto-Reply");
    const QString precedence = header.value(QStringLiteral("Precedence")).toLower();
    if (precedence == QLatin1String("bulk") || precedence == QLatin1String("junk")
        || precedence == QLatin1String("list"))
        return QStringLiteral("Precedence");
    if (header.hasFieldStartingWith(QStringLiteral("List-")))
        return QStringLiteral("List");
    const QString returnPath = header.raw(QStringLiteral("Return-Path"));
    // Only a Return-Path that is there but holds no address marks a bounce. A mail without the
    // field goes on to the next tests.
    if (!returnPath.isNull() && bareAddress(returnPath).isEmpty())
        return QStringLiteral("Bounce");
    const Sender s = senderOf(header);
    for (const QString &a : {s.from, s.replyTo, s.returnPath}) {
        const qsizetype at = a.indexOf(QLatin1Char('@'));
        // A sender without "@" is compared whole, so a bare MAILER-DAEMON is recognised too.
        const QStringView local = at < 0 ? QStringView(a) : QStringView(a).first(at);
        if (local.compare(QLatin1String("MAILER-DAEMON"), Qt::CaseInsensitive) == 0
            || local.compare(QLatin1String("postmaster"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("MAILER-DAEMON");
    }
    const QString own = SP_TrimAll(ownAddress);
    // Without the check for an empty own address, a mail without a From address would equal it and
    // be taken for the shop's own.
    if (!own.isEmpty()
        && (s.from.compare(own, Qt::CaseInsensitive) == 0 || s.replyTo.compare(own, Qt::CaseInsensitive) == 0))
        return QStringLiteral("Own");
    return QString();
}

bool sentByCollector(const QString &mailText, const QString &ownAddress, const QString &forwardAddress)
{
    return sentByCollector(MailHeader(mailText), ownAddress, forwardAddress);
}

// Both conditions are needed: the address alone would also match a mail a person wrote from the
// shop's account. Reply-To is not looked at. Where this is true, machineMailReason returns
// "Auto-Submitted" for the same mail.
bool sentByCollector(const MailHeader &header, const QString &ownAddress, const QString &forwardAddress)
{
    const QString autoSubmitted = header.value(QStringLiteral("Auto-Submitted"));
    if (autoSubmitted.isEmpty() || autoSubmitted.startsWith(QLatin1String("no"), Qt::CaseInsensitive))
        return false;
    const Sender s = senderOf(header);
    for (const QString &a : {s.from, s.returnPath})
        if (SP_SameMailAddress(a, ownAddress) || SP_SameMailAddress(a, forwardAddress))
            return true;
    return false;
}

// Leaves the markers of SP_FillPreviousReception in place, so the text of one result can be passed
// to the other as its template.
FillResult SP_FillReceptionNumber(const QString &number, const QString &templateText)
{
    return fill(number, templateText, QStringLiteral("★１★"), QStringLiteral("★1★"));
}

FillResult SP_FillPreviousReception(const QString &previous, const QString &templateText)
{
    return fill(previous, templateText, QStringLiteral("★２★"), QStringLiteral("★2★"));
}

} // namespace collect
