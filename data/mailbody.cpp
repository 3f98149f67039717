#include "data/mailbody.h"

#include "common/codec.h"
#include "common/context.h"

#include <QFile>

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
