#include "email/autosender.h"
#include "email/autosendstate.h"
#include "email/mailsend.h"
#include "email/sendclock.h"
#include "email/sendmark.h"
#include "common/jobrequest.h"
#include "common/textutil.h"
#include "common/trim.h"

namespace email {

AutoSendJob autoSendJobFrom(const tav::JobRequestRecord &job)
{
    AutoSendJob j;
    j.mailNumber = SP_TrimAll(job.field(5));
    j.n = SP_ToLong(job.field(19));
    j.m = SP_ToLong(job.field(20));
    j.subject = SP_TrimAll(job.field(21));
    j.shopCode = job.field(22);
    j.callerText = SP_TrimAll(job.field(23));
    j.timed = SP_TrimAll(job.field(24)) == QLatin1String("1");
    return j;
}

AutoSender::AutoSender(Database &db, const AutoSendJob &job) : m_db(db), m_job(job) {}

QString AutoSender::prepare(const smtp::Transport &transport)
{
    m_transport = transport;
    const auto shop = readShop(m_db, m_job.shopCode);
    if (!shop)
        return QStringLiteral("SHOP");
    m_settings = senderSettingsOf(*shop);
    m_mail = loadCampaignMail(m_db, m_job.mailNumber);
    if (m_mail.status != QLatin1String("OK"))
        return QStringLiteral("MAIL");
    {
        // A mark of this campaign is settled under this run's header, its
        // lines numbered before the first batch's.
        SendLog log;
        if (log.SP_OpenSendLog().ok) {
            m_unconfirmed = SP_SettleUnconfirmedSends(m_db, log, [this, &log](const QString &mail) {
                if (mail != m_job.mailNumber || m_headerWritten)
                    return false;
                writeLogHeader(log);
                return true;
            });
            m_settledLines = m_headerWritten ? log.sequence() : 0;
            log.SP_CloseSendLog();
        }
    }
    const Recipients rs = loadRecipients(m_db, m_job.mailNumber);
    AlreadySent already(m_db, m_job.mailNumber);
    // Whoever the line broke under waits behind the others: their mails
    // show whether the server breaks it for everybody.
    for (const qsizetype at : m_breaks.othersFirst(m_job.mailNumber, rs.customers))
        if (!already(rs.customers.at(at)))
            m_recipients << rs.customers.at(at);
    m_total = qint32(m_recipients.size());
    return m_total == 0 ? QStringLiteral("DNS") : QStringLiteral("OK");
}

QString AutoSender::parameterText() const
{
    return QString::number(m_job.n) + QStringLiteral("件づつ") + QString::number(m_job.m) + QStringLiteral("分毎に送信");
}

void AutoSender::writeLogHeader()
{
    if (m_headerWritten) // with the settlement of an earlier run's mark
        return;
    SendLog log;
    if (!log.SP_OpenSendLog().ok)
        return;
    writeLogHeader(log);
    log.SP_CloseSendLog();
}

void AutoSender::writeLogHeader(SendLog &log)
{
    log.SP_WriteSendLogHeader(m_job.mailNumber + QLatin1Char(' ') + m_job.subject,
                              QStringLiteral("自動送信  ") + parameterText(),
                              m_job.callerText + QLatin1Char(' ') + SP_TrimAll(m_settings.senderAddress));
    m_headerWritten = true;
}

QString AutoSender::endText(const QString &state)
{
    if (state == QLatin1String("GAM"))
        return QStringLiteral("終了状態：画面からの中断指定");
    if (state == QLatin1String("DNS"))
        return QStringLiteral("終了状態：送信データなし");
    if (state == QLatin1String("LER"))
        return QStringLiteral("終了状態：接続エラー");
    return QStringLiteral("終了状態：正常終了");
}

QString AutoSender::endLine(const QString &state) const
{
    if (!m_stopMessage.isEmpty())
        return QStringLiteral("終了状態：送信の記録に書き込めないため中断");
    if (state == QLatin1String("LER") && !m_lineErrorDetail.isEmpty())
        return endText(state) + QStringLiteral("（") + QString(m_lineErrorDetail).replace(QLatin1Char('\r'), QLatin1Char(' '))
               + QStringLiteral("）");
    return endText(state);
}

QString AutoSender::runBatch()
{
    m_state.connectionStatus = m_state.otherErrorStatus = QStringLiteral("OK");
    m_lineErrorDetail.clear();
    SendLog log;
    log.SP_OpenSendLog();
    log.continueNumberingAfter(m_settledLines);
    m_settledLines = 0;
    SendMark mark(QStringLiteral("TAVL200"));
    QString status;
    qint32 count = 0;
    qint32 newRows = 0;
    if (m_next >= m_recipients.size())
        status = QStringLiteral("ED");
    while (status.isEmpty() && m_next < m_recipients.size()) {
        const CustomerRecord &c = m_recipients.at(m_next);
        if (count >= m_job.n) {
            status = count == 0 ? QStringLiteral("ED") : QStringLiteral("OV");
            break;
        }
        // Another program ended the run: stop before this message.
        if (SP_IsAutoSendRunning() != 1) {
            status = QStringLiteral("TYU");
            break;
        }
        if (hasSentHistory(m_db, m_job.mailNumber, c.M1KaiBan)) {
            ++m_next;
            continue;
        }
        ++count;
        // No mail goes out without its mark, and none after a break that
        // cannot be kept: the run stops, the customer first in line for a
        // later run unless their mail was settled.
        const auto stopWithout = [&](const QString &record) {
            mark.SP_ClearSendMark();
            m_stopMessage = recordUnwritableMessage(record, m_sent);
            const QString said = SP_BlankControlCharacters(m_stopMessage);
            log.SP_AppendSendLogLine(said);
            if (onProgress)
                onProgress(said);
            status = QStringLiteral("NG");
        };
        const auto stopWithoutMark = [&] { stopWithout(sendMarkPath(QStringLiteral("TAVL200"))); };
        if (!mark.SP_MarkSendStarting(m_job.mailNumber, c)) { // its sync goes on while the message is made
            stopWithoutMark();
            break;
        }
        const ComposedMail cm = composeMail(m_mail.subject, m_mail.bodyLines, QStringLiteral("TAVL200"), c);
        bool markLost = false;
        const smtp::Transport transport = markedTransport(m_transport, mark, markLost);
        const OneMailResult r =
            SP_SendOneMailUnattended(m_settings, m_state, c.M1EmaAdr, cm.body, cm.subject, transport);
        if (markLost) { // the message or its end never went out: the server keeps nothing
            stopWithoutMark();
            break;
        }
        m_state = r.state;
        const QString reply = SP_BlankControlCharacters(r.delivery.serverReply);
        const LineBreaks::Verdict verdict = r.lineBroken ? m_breaks.broke(m_job.mailNumber, c) : LineBreaks::Verdict::Wait;
        bool breaksLost = verdict == LineBreaks::Verdict::Unwritable;
        if (breaksLost) { // the mail did not go
            stopWithout(lineBreaksPath());
            break;
        }
        if (verdict == LineBreaks::Verdict::File) {
            // It broke under this recipient's mail again after the server had
            // taken another's: filed as an error, and the batch goes on with
            // the next one.
            log.SP_WriteRecipientResult(QStringLiteral("ER"), c.M1KaiBan, c.M1EmaAdr, c.M1MisBan);
            m_state.otherErrorStatus = QStringLiteral("OK");
            ++m_lineErrors;
        } else if (r.status == QLatin1String("OK")) {
            breaksLost = !m_breaks.accepted(m_job.mailNumber, c);
        } else if (!r.lineBroken && (!r.logResult.isEmpty() || r.unconfirmed)) {
            breaksLost = !m_breaks.tried(m_job.mailNumber, c); // a server out of reach never heard of the recipient
        }
        if (r.unconfirmed) {
            // Settled like a send a crash cut off: listed for the shop, and
            // recorded so that no run mails the customer again; the mark stays
            // until both are done.
            log.SP_WriteRecipientResult(QStringLiteral("UK"), c.M1KaiBan, c.M1EmaAdr, c.M1MisBan);
            if (SP_RecordMailHistory(m_db, m_job.mailNumber, c.M1KaiBan, sendclock::now()))
                ++newRows;
        } else if (r.logResult == QLatin1String("RF")) {
            log.SP_WriteRefusedMail(c.M1KaiBan, c.M1EmaAdr, c.M1MisBan, reply);
        } else if (r.logResult == QLatin1String("DE")) {
            m_refusals.refused(c, reply, log, m_state);
        } else if (!r.logResult.isEmpty()) {
            log.SP_WriteRecipientResult(r.logResult, c.M1KaiBan, c.M1EmaAdr, c.M1MisBan);
        }
        if (r.status == QLatin1String("OK"))
            m_refusals.mailTaken(log, m_state);
        if (r.status != QLatin1String("OK"))
            mark.SP_ClearSendMark();
        QString word;
        const bool broken =
            m_state.connectionStatus == QLatin1String("NG") || m_state.otherErrorStatus == QLatin1String("NG");
        // A mail the line lost before its end went out was never sent and is
        // listed nowhere: the customer waits behind the others for the next
        // batch (or the retry of a run that ends on the line error); a break
        // after the server took another's mail filed it above.
        const bool waitsBehind = broken && r.lineBroken;
        if (!broken || r.unconfirmed)
            ++m_next;
        if (r.status == QLatin1String("OK")) {
            if (SP_RecordMailHistory(m_db, m_job.mailNumber, c.M1KaiBan, sendclock::now()))
                ++newRows;
            mark.SP_ClearSendMark(true); // logged and recorded
            ++m_sent;
            word = QStringLiteral("送信OK ");
        } else if (r.unconfirmed) {
            ++m_unconfirmedSends;
            word = QStringLiteral("送信未確認 "); // as the log says, and not counted as an error
        } else if (broken) {
            word = QStringLiteral("エラー ");
        } else if (r.logResult == QLatin1String("RF")) {
            word = QStringLiteral("受付拒否 ");
        } else {
            word = QStringLiteral("不備   ");
        }
        // What the server said, or that the line broke under this mail.
        const QString cut = r.delivery.timedOut ? QStringLiteral("送信中に応答がありませんでした")
                                                : QStringLiteral("送信中に接続が切れました");
        QString told;
        if (!r.unconfirmed && r.lineBroken)
            told = cut;
        else if (!r.unconfirmed && r.status != QLatin1String("OK") && !reply.isEmpty())
            told = QStringLiteral("サーバーの応答：") + reply;
        if (broken && !r.unconfirmed)
            m_lineErrorDetail = r.lineBroken ? customerNamed(c) + QStringLiteral(" へのメールの") + cut
                                : reply.isEmpty() ? QString()
                                                  : QStringLiteral("サーバーの応答：") + reply;
        // Stored values go into the list as one line each, as into the log.
        if (onProgress)
            onProgress(QStringLiteral("%1:").arg(++m_lines, 4, 10, QLatin1Char('0'))
                       + word + sendclock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QLatin1Char(' ')
                       + customerNamed(c) + (told.isEmpty() ? QString() : QStringLiteral("　") + told));
        if (breaksLost) { // its outcome is settled; the run goes no further
            stopWithout(lineBreaksPath());
            break;
        }
        if (waitsBehind)
            m_recipients.move(m_next, m_recipients.size() - 1);
        if (broken) { // the line broke, also under an unconfirmed mail: the batch ends here
            status = QStringLiteral("NG");
            break;
        }
    }
    if (status.isEmpty())
        status = count == 0 ? QStringLiteral("ED") : QStringLiteral("OV");
    log.SP_CloseSendLog();
    // Only this batch's accepted first mails: the campaign's count never runs ahead of its history.
    SP_UpdateMailSendTotals(m_db, m_job.mailNumber, newRows, sendclock::now());
    return status;
}

QString AutoSender::tick()
{
    if (++m_ticks < m_job.m)
        return {};
    m_ticks = 0;
    if (m_busy)
        return {};
    m_busy = true;
    const QString status = runBatch();
    m_busy = false;
    if (status == QLatin1String("TYU"))
        return status;
    // A record that cannot be written is no line error: trying again mends nothing.
    if (!m_stopMessage.isEmpty())
        return QStringLiteral("GAM");
    const bool failed = m_state.connectionStatus == QLatin1String("NG") || m_state.otherErrorStatus == QLatin1String("NG");
    if (!failed) {
        m_failedBatches = 0;
        if (status == QLatin1String("ED") && m_refusals.held() > 0) {
            // Every address refused and no mail taken: the server refuses
            // them all, none is filed, and the run ends as the line error the
            // shop's settings may be.
            m_lineErrorDetail = everyAddressRefusedNotice(m_refusals.held(), m_refusals.lastReply());
            const QString said = everyAddressRefusedNotice(m_refusals.held(), m_refusals.lastReply(), true);
            SP_AppendSendLogSingleLine(said);
            if (onProgress)
                onProgress(said);
            return QStringLiteral("LER");
        }
        if (status == QLatin1String("ED"))
            return QStringLiteral("END");
    } else {
        if (m_sent == 0)
            return QStringLiteral("LER");
        if (++m_failedBatches > 1)
            return QStringLiteral("LER");
    }
    // Every recipient sent or listed: a failed one is still waiting for its turn.
    if (m_sent + m_unconfirmedSends == m_total)
        return QStringLiteral("END");
    return {};
}

} // namespace email
