/*
 * Strips fill by moving an index inwards past blanks and cutting once, so blanks inside the text
 * stay and a text of blanks alone comes back empty. File presence is tested by really opening the
 * file.
 */
#include "common/trim.h"

#include <QFile>
#include <QFileInfo>

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c.unicode() == 0x3000 || c.unicode() == 0;
}
} // namespace

QString SP_TrimLeft(const QString &text)
{
    int i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return text.mid(i);
}

QString SP_TrimRight(const QString &text)
{
    int n = int(text.size());
    while (n > 0 && isBlank(text.at(n - 1)))
        --n;
    return text.left(n);
}

QString SP_TrimAll(const QString &text)
{
    return SP_TrimRight(SP_TrimLeft(text));
}

QString SP_FileExists(const QString &path)
{
    // Directories and the empty path are settled before the open; a file that exists but refuses
    // reading also counts as "NAS".
    if (path.isEmpty() || QFileInfo(path).isDir())
        return QStringLiteral("NAS");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("NAS");
    f.close();
    return QStringLiteral("ARI");
}

QString trimHalfWidthSpaces(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == u' ')
        ++b;
    while (e > b && text.at(e - 1) == u' ')
        --e;
    return text.mid(b, e - b);
}
