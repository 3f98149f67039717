/*
 * Files refused recipients in the send log, or holds them back until the server has taken a mail.
 * Both methods work on m_tookMail and m_held, and correct state.domainErrors so that it leaves out
 * what is still held.
 */
#include "email/refusals.h"

#include <utility>

namespace email {

LogOutcome RecipientRefusals::refused(const CustomerRecord &customer, const QString &reply, SendLog &log,
                                      MailSendRunState &state)
{
    if (m_tookMail || log.isFiledAs(QStringLiteral("DE"), customer.M1EmaAdr))
        return log.SP_WriteRecipientResult(QStringLiteral("DE"), customer.M1KaiBan, customer.M1EmaAdr, customer.M1MisBan);
    m_held << Held{customer, reply};
    // Takes back the caller's count: two held refusals lower domainErrors by 2, and mailTaken adds
    // the 2 again.
    state.domainErrors -= 1;
    return {};
}

LogOutcome RecipientRefusals::mailTaken(SendLog &log, MailSendRunState &state)
{
    m_tookMail = true;
    LogOutcome failed;
    // The exchange empties m_held, so a later mail files nothing twice.
    for (const Held &h : std::exchange(m_held, {})) {
        const LogOutcome o = log.SP_WriteRecipientResult(QStringLiteral("DE"), h.customer.M1KaiBan, h.customer.M1EmaAdr,
                                                         h.customer.M1MisBan);
        // A failed write does not stop the rest; the last failure is returned.
        if (!o.ok)
            failed = o;
        state.domainErrors += 1;
    }
    return failed;
}

QString everyAddressRefusedNotice(qsizetype count, const QString &reply, bool oneLine)
{
    const QChar next = oneLine ? QLatin1Char(' ') : QLatin1Char('\r');
    return QString::number(count)
           + QStringLiteral("件　SMTPサーバーが宛先をすべて受け付けず、どのメールも受け取らなかったため、"
                            "エラーとして記録しませんでした")
           + next + QStringLiteral("サーバーの応答：") + reply + next
           + QStringLiteral("店番情報のアカウント名、パスワード、認証方式を確認してください。"
                            "設定が正しい場合は、宛先のメールアドレスをご確認ください");
}

} // namespace email
