/*
 * Turns the outcome of a collection run, and of each mail in it, into the text lines that the
 * status list and the log take. The run's control record gives the summary line; a mail result
 * gives zero or more lines chosen from its flags. Callers pass the time in, so that the lines of
 * one run can carry the same stamp. The lookup of the latest reception number opens a file; the
 * rest works on its arguments alone.
 */
#include "collection/collector.h"
#include "common/settings.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/reception.h"

namespace collect {

QString runSummaryLine(const MailSessionControl &c, const QTime &now)
{
    // A status other than OK or NG leaves the line with the time alone.
    QString line = now.toString(QStringLiteral("HH:mm:ss"));
    if (c.Status == QLatin1String("OK"))
        line += QStringLiteral(",受信:") + SP_FormatRight(int(c.ReceivedCount), QStringLiteral("##,##0"))
                + QStringLiteral(",送信:") + SP_FormatRight(int(c.SentCount), QStringLiteral("##,##0"));
    else if (c.Status == QLatin1String("NG"))
        line += QStringLiteral(",接続のエラー(自動回復)") + QLatin1Char(',') + c.ErrorText
                + (c.Advice.isEmpty() ? QString() : QLatin1Char(' ') + QString(c.Advice).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    return line;
}

bool summaryShown(const MailSessionControl &c, bool hideZero)
{
    return !(c.Status == QLatin1String("OK") && c.ReceivedCount == 0 && c.SentCount == 0 && hideZero);
}

bool summaryLogged(const MailSessionControl &c) { return c.ReceivedCount != 0 || c.SentCount != 0; }

QString loggedSummaryLine(const MailSessionControl &c, const QTime &now)
{
    // The status is changed on a copy: it sends runSummaryLine into its count branch even after a
    // failed run, while the caller's record keeps its NG.
    MailSessionControl counts = c;
    counts.Status = QStringLiteral("OK");
    return runSummaryLine(counts, now);
}

QStringList perMailLines(const MailResult &r, const QTime &now)
{
    QString who = r.SenderAddress;
    if (!r.ReturnPath.isEmpty() && r.ReturnPath.compare(r.SenderAddress, Qt::CaseInsensitive) != 0)
        who += QStringLiteral(" (Return-Path:") + r.ReturnPath + QLatin1Char(')');
    const QString t = now.toString(QStringLiteral("HH:mm:ss"));
    const bool subject = r.ReceiveFlag == QLatin1String("AR");
    QStringList out;
    // The receive, send and accept flags are looked at in turn, so one mail can give several
    // lines: AR with NS gives 空メールではない first and then 受付せず.
    if (subject)
        out << t + QStringLiteral(",空メールではない：") + who;
    if (r.ReceiveFlag == QLatin1String("JD"))
        out << t + QStringLiteral(",自動送信のメール：") + who;
    if (r.SendFlag == QLatin1String("TA"))
        out << t + QStringLiteral(",転送：") + who;
    else if (r.SendFlag == QLatin1String("TN"))
        out << t + QStringLiteral(",転送指定無し：") + who;
    else if (r.SendFlag == QLatin1String("NN"))
        out << t + QStringLiteral(",転送エラー：") + who;
    else if (r.SendFlag == QLatin1String("TS"))
        out << t + QStringLiteral(",収集システムが送ったメールのため転送せず：") + who;
    // NS is tested before the address error, so a mail with both gets only the 受付せず line from this
    // group.
    if (r.AcceptFlag == QLatin1String("NS")) {
        if (subject)
            out << t + QStringLiteral(",受付せず：") + QStringLiteral(" 空メールではない：") + who;
        else if (r.SendFlag == QLatin1String("OK"))
            out << t + QStringLiteral(",受付せず：") + QStringLiteral(" ２重登録：") + who;
        else
            out << t + QStringLiteral(",受付せず：") + who;
    } else if (r.addressError) {
        // Nothing was sent; the mail stays in the mailbox for the shop to look at.
        out << t + QStringLiteral(",アドレスエラー（返信せず）：") + who;
    } else if (r.ReceiveFlag == QLatin1String("OK") && r.SendFlag == QLatin1String("NG")) {
        // A registration mail that could not be answered stays in the mailbox.
        out << t + QStringLiteral(",返信できず：") + who;
    }
    return out;
}

bool mailLinesLogged(const MailResult &r)
{
    // A mail tried again (its reply or forward went, or failed once more) is
    // told as the screen tells it: a forward logged as failed at one run and
    // done at the next has both in the log.
    const bool tried = !r.SendFlag.isEmpty() && !r.addressError;
    return !r.countedBefore || r.sendFailed || tried;
}

QString startLine(const QDateTime &at, bool logonStart)
{
    QString line = QStringLiteral("***メール収集システム処理開始 ") + at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                   + QStringLiteral(" ***");
    if (logonStart)
        line += QStringLiteral(" Strat Up からの起動");
    return line;
}

QString elapsedText(const QDateTime &start, const QDateTime &now)
{
    // A clock set back gives 0 instead of a negative time. 90061 seconds leave 3661 once the whole
    // day is dropped, shown as 01時間01分01秒.
    const qint64 secs = std::max<qint64>(0, start.secsTo(now)) % 86400;
    return QStringLiteral("%1時間%2分%3秒")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

QString latestReceptionNumber(const QString &id)
{
    std::optional<reception::ReceptionFile> file = reception::SP_OpenReceptionFile(id);
    if (!file)
        return QStringLiteral("0000");
    const auto header = reception::ReceptionHeaderRecord::fromRecord(file->record(1));
    file->close();
    // The field is read as the next number to issue, so 13 gives 0012 and 1 gives 0000. Zero skips
    // the subtraction, which would give -1.
    const int next = tav::numericValue(SP_TrimAll(header.lastIssued));
    return next != 0 ? QString::number(next - 1).rightJustified(4, QLatin1Char('0')) : QStringLiteral("0000");
}

bool collectionIdUsable(const QString &id)
{
    // The size test comes first so that at(0) is not reached on an empty ID.
    return id.size() >= 1 && id.at(0) >= QLatin1Char('A') && id.at(0) <= QLatin1Char('Z');
}

} // namespace collect
