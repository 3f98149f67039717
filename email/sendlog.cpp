#include "email/sendlog.h"
#include "email/sendclock.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/files.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

#include <algorithm>

namespace email {

namespace {

const QString TimeFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

QString fileError(const QFile &f)
{
    return QString::number(int(f.error())) + QLatin1Char(' ') + f.errorString() + QLatin1Char(' ');
}

} // namespace

QString sendLogPath(const QString &yyyymm)
{
    return tav::ctx().paths.sendLogFolder + QStringLiteral("ELG") + yyyymm + QStringLiteral(".TXT");
}

QString recipientStatusText(const QString &result)
{
    if (result == QLatin1String("DE"))
        return QStringLiteral("ST-DE ドメインエラー");
    if (result == QLatin1String("AE"))
        return QStringLiteral("ST-AE アドレス不備  ");
    if (result == QLatin1String("DT"))
        return QStringLiteral("ST-DT データエラー  ");
    if (result == QLatin1String("UK"))
        return QStringLiteral("ST-UK 送信未確認    ");
    if (result == QLatin1String("ER"))
        return QStringLiteral("ST-ER 送信エラー    ");
    if (result == QLatin1String("RF"))
        return QStringLiteral("ST-RF 受付拒否      ");
    return QStringLiteral("ST-OK               ");
}

QString formatRecipientLine(qint32 sequence, const QDateTime &time, const QString &result,
                            const QString &member, const QString &shop, const QString &address)
{
    return QStringLiteral("%1,%2 ,%3 ,%4 ,%5,%6")
        .arg(sequence, 5, 10, QLatin1Char('0'))
        .arg(time.toString(TimeFormat), recipientStatusText(result), member, SP_TrimAll(shop),
             SP_TrimAll(address));
}

SendLog::SendLog() = default;

SendLog::~SendLog()
{
    if (isOpen())
        SP_CloseSendLog();
}

LogOutcome SendLog::SP_OpenSendLog()
{
    m_sequence = 0;
    const QString folder = tav::ctx().paths.sendLogFolder;
    QDir().mkpath(folder);
    m_path = sendLogPath(sendclock::now().toString(QStringLiteral("yyyyMM")));
    m_file.setFileName(m_path);
    m_folderSynced = false;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return {false, fileError(m_file) + QStringLiteral("\rログファイルが作成できません\rメニューからやり直してください")};
    m_errors = std::make_unique<mailerror::MailErrorList>();
    m_errors->SP_LoadMailErrorList();
    return {};
}

LogOutcome SendLog::writeLine(const QString &text)
{
    // A stored address or name with a line break in it would start a line of
    // its own, one a later run could take for another customer's "ST-OK".
    const QByteArray bytes = codec::toSjis(SP_BlankControlCharacters(text)) + "\r\n";
    if (!m_file.isOpen() || m_file.write(bytes) != bytes.size() || !m_file.flush())
        return {false, fileError(m_file) + QStringLiteral("\rログファイルが書き込めません")};
    return {};
}

LogOutcome SendLog::sync()
{
    if (!m_file.isOpen() || !m_file.flush() || ::fdatasync(m_file.handle()) != 0)
        return {false, fileError(m_file) + QStringLiteral("\rログファイルが書き込めません")};
    // The file's name may not be on disk yet, whichever run made it (a run
    // cut off, or the auto-sender's header writer, never synced it).
    if (!m_folderSynced) {
        textfile::syncFolderOf(m_path);
        m_folderSynced = true;
    }
    return {};
}

LogOutcome SendLog::SP_WriteSendLogHeader(const QString &mailText, const QString &conditionText,
                                          const QString &senderText)
{
    const QStringList lines{QString(),
                            QStringLiteral("※ルモＶ１：Ｅメールログ：") + sendclock::now().toString(TimeFormat),
                            QStringLiteral("　メール番号：") + mailText,
                            QStringLiteral("　条　　　件：") + conditionText,
                            QStringLiteral("　差　出　人：") + senderText};
    LogOutcome last;
    for (const QString &l : lines) {
        const LogOutcome o = writeLine(l);
        if (!o.ok)
            last = o;
    }
    return last;
}

LogOutcome SendLog::SP_WriteRecipientResult(const QString &result, const QString &member, const QString &address,
                                            const QString &shop)
{
    ++m_sequence;
    const QDateTime now = sendclock::now();
    LogOutcome o = writeLine(formatRecipientLine(m_sequence, now, result, member, shop, address));
    // The only trace of a mail the customer may never have got: on disk
    // before the history row that keeps every run from mailing them again.
    if (o.ok && result == QLatin1String("UK"))
        o = sync();
    // The customer screen warns of these addresses when they are typed again;
    // a line that broke under a mail says nothing of its address.
    if ((result == QLatin1String("DE") || result == QLatin1String("AE")) && m_errors)
        m_errors->SP_AddMailErrorEntry(result, member, shop, SP_TrimAll(address), now);
    return o;
}

LogOutcome SendLog::SP_WriteRefusedMail(const QString &member, const QString &address, const QString &shop,
                                        const QString &serverReply)
{
    LogOutcome o = SP_WriteRecipientResult(QStringLiteral("RF"), member, address, shop);
    const LogOutcome reply = writeLine(QStringLiteral("　　サーバーの応答：") + serverReply);
    return o.ok ? reply : o;
}

LogOutcome SendLog::SP_AppendSendLogLine(const QString &text)
{
    return writeLine(text);
}

bool SendLog::isFiledAs(const QString &kind, const QString &address) const
{
    if (!m_errors)
        return false;
    const mailerror::ErrorListHit hit = m_errors->SP_FindAddressInErrorList(SP_TrimAll(address));
    return hit.found == QLatin1String("ARI") && hit.kind == kind;
}

void SendLog::SP_CloseSendLog()
{
    m_file.close();
    if (m_errors) {
        m_errors->SP_SaveMailErrorList();
        m_errors.reset();
    }
}

LogOutcome SP_AppendSendLogSingleLine(const QString &text)
{
    SendLog log;
    LogOutcome o = log.SP_OpenSendLog();
    if (!o.ok)
        return o;
    o = log.SP_AppendSendLogLine(text);
    log.SP_CloseSendLog();
    return o;
}

namespace {

bool isLineNumber(const QString &field)
{
    return !field.isEmpty() && std::all_of(field.begin(), field.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The members under the run headers of the mail whose lines of a status
// ("ST-OK", "ST-UK") come later than after, into the set of that status.
void collectLogged(const QString &mailNumber, const QDateTime &after,
                   const QList<std::pair<QString, QSet<QString> *>> &into)
{
    const QDate today = sendclock::now().date();
    const QString number = SP_TrimAll(mailNumber);
    const QString mailPrefix = QStringLiteral("　メール番号：");
    for (const QDate &month : {today.addMonths(-1), today}) {
        const auto lines = textfile::readLines(sendLogPath(month.toString(QStringLiteral("yyyyMM"))));
        if (!lines)
            continue;
        bool ours = false;
        for (const QString &line : *lines) {
            if (line.startsWith(mailPrefix)) {
                ours = line.mid(mailPrefix.size()).section(QLatin1Char(' '), 0, 0) == number;
                continue;
            }
            if (!ours)
                continue;
            // Recipient lines only, which start with their number: a server's
            // reply on a line of its own may hold commas.
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 6 || !isLineNumber(f.at(0)))
                continue;
            for (const auto &[status, set] : into) {
                if (!f.at(2).startsWith(status))
                    continue;
                const QDateTime when = QDateTime::fromString(f.at(1).trimmed(), TimeFormat);
                if (after.isValid() && when.isValid() && when <= after)
                    continue;
                const QString member = f.at(3).trimmed();
                if (!member.isEmpty())
                    set->insert(member);
            }
        }
    }
}

} // namespace

QSet<QString> membersLoggedAsSent(const QString &mailNumber, const QDateTime &after)
{
    QSet<QString> sent;
    collectLogged(mailNumber, after, {{QStringLiteral("ST-OK"), &sent}});
    return sent;
}

LoggedMembers membersLogged(const QString &mailNumber)
{
    LoggedMembers l;
    collectLogged(mailNumber, QDateTime(), {{QStringLiteral("ST-OK"), &l.sent}, {QStringLiteral("ST-UK"), &l.unconfirmed}});
    return l;
}

LoadMonthResult SP_LoadSendLogMonth(SendLogLineTable &table, const QString &yyyymm)
{
    if (table.month == yyyymm && !yyyymm.isEmpty())
        return {QStringLiteral("OK"), {}};
    const QString path = sendLogPath(yyyymm);
    const auto lines = QFileInfo::exists(path) ? textfile::readLines(path, SendLogMaxLines) : std::nullopt;
    if (!lines)
        return {QStringLiteral("NG"), QStringLiteral("その月のデータはありません")};
    table.lines = *lines;
    table.month = yyyymm;
    return {QStringLiteral("OK"), {}};
}

SendLogListing sendLogListing(const SendLogLineTable &table)
{
    SendLogListing l;
    const qsizetype n = table.lines.size();
    l.showProgress = n > 5000;
    if (n <= SendLogShownLines) {
        l.lines = table.lines;
    } else {
        l.lines = table.lines.mid(n - SendLogShownLines - 1);
        l.notice = QStringLiteral("１月の送信数が３２０００件を超えています。途中までしか表示していません");
    }
    return l;
}

int findDayHeader(const QStringList &shown, const QString &day)
{
    const QString key = QLatin1Char('/') + day + QLatin1Char(' ');
    int found = -1;
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).contains(QStringLiteral("※")) && shown.at(i).contains(key))
            found = i;
    return found;
}

QStringList sendLogMonthChoices(const QDate &today)
{
    QStringList months;
    const QDate first(today.year(), today.month(), 1);
    for (int k = 0; k <= 240; ++k) {
        const QDate m = first.addMonths(-k);
        if (m.year() <= 2007)
            break;
        months << m.toString(QStringLiteral("yyyy/MM"));
    }
    return months;
}

QString exportFolder()
{
    QString folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TMP");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

ExportResult SP_ExportSendLog(const QString &yyyymm)
{
    const QString target = QDir(exportFolder()).filePath(QStringLiteral("ルモメール送信ログ.TXT"));
    QFile source(sendLogPath(yyyymm));
    if (!source.open(QIODevice::ReadOnly))
        return {{}, fileError(source) + QStringLiteral("\rログファイルを取り出せません")};
    if (!textfile::writeFileAtomic(target, source.readAll()))
        return {{}, QStringLiteral("0 書き込めません \rログファイルを取り出せません")};
    return {target, {}};
}

} // namespace email
