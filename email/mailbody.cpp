#include "email/mailbody.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/textfile.h"
#include "common/textutil.h"

#include <QFile>

namespace email {

namespace {

bool hasDriveLetter(const QString &path)
{
    return path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':');
}

} // namespace

QString mailBodyFolder() { return tav::ctx().paths.mailBodyFolder; }

MailBodyReadResult SP_ReadMailBody(const QString &path, const QString &mode)
{
    MailBodyReadResult r{QStringLiteral("NG"), {}};
    if (QString(path).remove(QLatin1Char(' ')).isEmpty())
        return r;
    QString working = path;
    // Only a drive letter follows the body folder; a folder path without one
    // (every path on this system's own disks) is taken as it is.
    const QString folder = mailBodyFolder();
    if (mode != QLatin1String("NO") && hasDriveLetter(working) && hasDriveLetter(folder) &&
        working.at(0) != folder.at(0))
        working[0] = folder.at(0);
    QFile f(working);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return r;
    const QByteArray bytes = f.readAll();
    f.close();
    int start = 0;
    const int n = bytes.size();
    while (start < n && r.lines.size() < MailBodyMaxLines) {
        int cr = bytes.indexOf('\r', start);
        if (cr < 0) {
            r.lines << codec::fromSjis(bytes.mid(start));
            start = n;
            break;
        }
        r.lines << codec::fromSjis(bytes.mid(start, cr - start));
        start = cr + 1;
        if (start < n && bytes.at(start) == '\n')
            ++start;
    }
    r.status = QStringLiteral("OK");
    return r;
}

QString SP_WriteMailBody(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += codec::toSjis(line);
        bytes += "\r\n";
    }
    return textfile::writeFileAtomic(path, bytes) ? QStringLiteral("OK") : QStringLiteral("NG");
}

QString SP_CheckMailBodyText(const QString &text)
{
    const QStringList lines = SP_SplitLines(text);
    if (lines.size() > MailBodyMaxLines)
        return QStringLiteral("本文は%1行までです。（%2行あります）").arg(MailBodyMaxLines).arg(lines.size());
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        for (qsizetype i = 0; i < line.size(); ++i) {
            const qsizetype len = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
            const QString c = line.mid(i, len);
            if (codec::fromSjis(codec::toSjis(c)) != c)
                return QStringLiteral("「%1」（%2行目）はメールの本文に使えない文字です。").arg(c).arg(n + 1);
            i += len - 1;
        }
    }
    return {};
}

QString joinMailBody(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace email
