/*
 * Appends dated lines to one text file per month and reads a month back with its totals. A write
 * goes from folder to path to append and, on request, on to the disk; the first step that fails
 * decides the result. The totals are parsed out of the line texts themselves, so changing the
 * wording of a logged count changes what is summed. No state is kept between calls.
 */
#include "collection/collectorlog.h"
#include "common/context.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace collect {

QString collectorLogPath(const QString &yyyymm)
{
    return tav::ctx().paths.collectorLogFolder + QStringLiteral("GLG") + yyyymm + QStringLiteral(".TXT");
}

LogWrite SP_WriteCollectorLog(const QString &text, const QDateTime &now, LogSync sync)
{
    const QString folder = tav::ctx().paths.collectorLogFolder;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return LogWrite::CannotOpen;
    // The file name and the date in the line come from the same now, so a line written around
    // midnight at a month's end stays in its own month.
    const QString path = collectorLogPath(now.date().toString(QStringLiteral("yyyyMM")));
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        return LogWrite::CannotOpen;
    if (!textfile::appendLine(path, now.date().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') + text))
        return LogWrite::CannotWrite;
    if (sync == LogSync::None)
        return LogWrite::Written;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    // The folder is synced after the file, as a new month's name is an entry of the folder.
    // CannotWrite here can still leave the line in the file, so a repeated call may write it
    // twice.
    return synced && textfile::syncFolderOf(path) == 0 ? LogWrite::Written : LogWrite::CannotWrite;
}

QString collectorLogOpenMessage()
{
    return QStringLiteral("ログファイルが作成できません") + QLatin1Char('\r') + QStringLiteral("メニューからやり直してください");
}

QString collectorLogWriteMessage() { return QStringLiteral("ログファイルが書き込めません"); }

namespace {

// The value of the six characters after the marker: blanks skipped, then digits.
qint32 countAfter(const QString &line, const QString &marker)
{
    const int at = line.indexOf(marker);
    if (at < 0)
        return 0;
    // A right-aligned count such as "受信:    12" gives the six characters "    12" and so 12;
    // without digits the result is 0.
    const QString six = line.mid(at + marker.size(), 6);
    qint32 v = 0;
    bool digits = false;
    for (const QChar c : six) {
        if (c == QLatin1Char(' ') && !digits)
            continue;
        // isDigit also accepts digits of other scripts, hence the ASCII limit.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        digits = true;
        v = v * 10 + c.digitValue();
    }
    return v;
}

} // namespace

std::optional<CollectorLogMonth> SP_ReadCollectorLog(const QString &yyyymm)
{
    const auto lines = textfile::readLines(collectorLogPath(yyyymm), MaxLogLines);
    if (!lines)
        return std::nullopt;
    CollectorLogMonth m;
    m.month = yyyymm;
    m.lines = *lines;
    for (const QString &l : m.lines) {
        m.received += countAfter(l, QStringLiteral("受信:"));
        m.sent += countAfter(l, QStringLiteral("送信:"));
    }
    return m;
}

QStringList shownLogLines(const QStringList &lines)
{
    return lines.size() <= MaxShownLines ? lines : lines.mid(lines.size() - MaxShownLines);
}

int findDayLine(const QStringList &lines, const QString &dd, int firstLine)
{
    const QString sought = QLatin1Char('/') + dd;
    for (int i = std::max(0, firstLine); i < lines.size(); ++i) {
        // In "2024/05/19 text" the first slash is at 4, so the three characters from 7 are "/19".
        const int slash = lines[i].indexOf(QLatin1Char('/'));
        if (slash >= 0 && lines[i].mid(slash + 3, 3) == sought)
            return i;
    }
    return -1;
}

QStringList monthChoices(const QDate &today)
{
    QStringList out;
    const QDate first(today.year(), today.month(), 1);
    // Ends at the first month of 2007 or after 241 entries, whichever comes first.
    for (int i = 0; i <= 240; ++i) {
        const QDate m = first.addMonths(-i);
        if (m.year() == 2007)
            break;
        out << m.toString(QStringLiteral("yyyy/MM"));
    }
    return out;
}

QStringList dayButtonCaptions(const QDate &today)
{
    QStringList out;
    for (int n = 0; n < 3; ++n)
        out << today.addDays(-n).toString(QStringLiteral("dd")) + QStringLiteral("日");
    return out;
}

QString monthByOffset(int n, const QDate &today)
{
    // For n = -1 in January 2024 this gives "202312".
    return QDate(today.year(), today.month(), 1).addMonths(n).toString(QStringLiteral("yyyyMM"));
}

} // namespace collect
