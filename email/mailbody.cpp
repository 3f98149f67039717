/*
 * Checks, encodes and writes the body text of a mail. A single check serves both the editor's text
 * and the lines about to be written, so a text that passes the first is judged by the same rules
 * at the second. It answers with an empty string for acceptable lines and otherwise with the
 * message to show, which the write passes on in place of "OK" or "NG".
 */
#include "email/mailbody.h"

#include "common/codec.h"
#include "common/textfile.h"
#include "common/textutil.h"

#include <QFile>

namespace email {

namespace {

// The lines as the reader will find them again: a CR inside a line ends a
// line of the file too.
QString checkMailBodyLines(const QStringList &lines)
{
    // Three lines of which one holds two CRs count as five.
    qsizetype count = lines.size();
    for (const QString &line : lines)
        count += line.count(QLatin1Char('\r'));
    if (count > MailBodyMaxLines)
        return QStringLiteral("本文は%1行までです。（%2行あります）").arg(MailBodyMaxLines).arg(count);
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        for (qsizetype i = 0; i < line.size(); ++i) {
            // A surrogate pair is tested as one character, since half of it has no meaning to the
            // codec and could not be shown in the message.
            const qsizetype len = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
            const QString c = line.mid(i, len);
            // A character without a code does not survive the trip to CP932 and back, so comparing
            // the result with the original finds it.
            if (codec::fromSjis(codec::toSjis(c)) != c)
                return QStringLiteral("「%1」（%2行目）はメールの本文に使えない文字です。").arg(c).arg(n + 1);
            // For a pair this adds one and the loop another, which steps over the low surrogate.
            i += len - 1;
        }
    }
    return {};
}

} // namespace

QString SP_WriteMailBody(const QString &path, const QStringList &lines)
{
    // Refused before anything is written: the file would hold "?" or lose lines.
    if (const QString why = checkMailBodyLines(lines); !why.isEmpty())
        return why;
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += codec::toSjis(line);
        bytes += "\r\n";
    }
    return textfile::writeFileAtomic(path, bytes) ? QStringLiteral("OK") : QStringLiteral("NG");
}

QString mailBodyWriteMessage(const QString &written, const QString &path)
{
    return written == QLatin1String("NG") ? textfile::failedWriteMessage(QStringLiteral("本文ファイルを書き込めません。\r") + path)
                                          : written;
}

QString SP_CheckMailBodyText(const QString &text) { return checkMailBodyLines(SP_SplitLines(text)); }

QString joinMailBody(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace email
