#include "data/smtpsender.h"
#include "data/mimemessage.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/mailaddress.h"

#include <QThread>
#include <curl/curl.h>
#include <cstring>
#include <mutex>

int smtpPortFromSetting(const QString &text)
{
    const qint32 port = SP_ToLong(SP_TrimAll(text));
    return port <= 0 || port > 65535 ? 25 : int(port);
}

namespace smtp {

namespace {

struct Upload {
    QByteArray bytes;
    qsizetype sent = 0;
};

size_t readMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->bytes.size() - u->sent));
    std::memcpy(buffer, u->bytes.constData() + u->sent, n);
    u->sent += qsizetype(n);
    return n;
}

// The dialogue as far as the outcome needs it: the verb of the last command
// (never its arguments: an AUTH line carries the password) and the code of the
// server's last reply.
struct Dialogue {
    QByteArray lastCommand;
    int lastReply = 0;
    bool quitting = false; // curl says QUIT after a failure; its reply is not the outcome
};

int watchCommands(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *d = static_cast<Dialogue *>(user);
    if (d->quitting)
        return 0;
    if (type == CURLINFO_HEADER_OUT && size >= 4) {
        const QByteArray verb = QByteArray(data, 4).toUpper();
        if (verb == "QUIT")
            d->quitting = true;
        else
            d->lastCommand = verb;
    } else if (type == CURLINFO_HEADER_IN && size >= 3) {
        d->lastReply = QByteArray(data, 3).toInt();
    }
    return 0;
}

// A server name that can only name a host: no blanks, controls or URL signs.
bool plainHostName(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')
              || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(':')) || c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

Delivery deliver(const SmtpSenderSettings &settings, const QString &from, const QString &to,
                 const QString &subject, const QString &body, const Transport &transport)
{
    return deliver(settings, mime::Message{from, to, subject, body, {}}, transport);
}

Delivery deliver(const SmtpSenderSettings &settings, const mime::Message &message, const Transport &transport)
{
    const QString &from = message.from;
    const QString &to = message.to;
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Delivery d;
    // Addresses go to the server byte for byte or not at all.
    if (!SP_IsSendableMailAddress(from) || !SP_IsSendableMailAddress(to)) {
        d.outcome = Outcome::AddressError;
        d.description = QStringLiteral("メールアドレスに使えない文字が含まれています。");
        return d;
    }
    const mime::Built built = mime::buildMessage(message);
    if (built.bytes.isEmpty()) {
        d.outcome = Outcome::DataError;
        d.description = built.error;
        return d;
    }
    const QString server = SP_TrimAll(settings.smtpServer);
    if (!plainHostName(server)) {
        d.description = QStringLiteral("SMTPサーバーの設定が正しくありません。");
        return d;
    }
    const QString mode = SP_TrimAll(settings.authMode);
    const int port = settings.port > 0 && settings.port <= 65535 ? settings.port : 25;
    const bool implicitTls = mode == QLatin1String("2") && port == 465;
    const QByteArray url = (implicitTls ? "smtps://" : "smtp://") + server.toLatin1() + ":" + QByteArray::number(port);

    CURL *curl = curl_easy_init();
    if (!curl) {
        d.description = QStringLiteral("メール送信の準備ができませんでした。");
        return d;
    }
    char errorText[CURL_ERROR_SIZE] = {0};
    Upload upload{built.bytes, 0};
    Dialogue dialogue;
    const QByteArray mailFrom = "<" + SP_TrimAll(from).toUtf8() + ">";
    const QByteArray rcpt = "<" + SP_TrimAll(to).toUtf8() + ">";
    curl_slist *recipients = curl_slist_append(nullptr, rcpt.constData());
    const QByteArray user = SP_TrimAll(settings.accountName).toUtf8();
    const QByteArray password = SP_TrimAll(settings.password).toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(transport.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(transport.totalTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchCommands);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &dialogue);
    if (mode == QLatin1String("1") || mode == QLatin1String("2")) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray caFile = transport.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (mode == QLatin1String("2") && !implicitTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));

    const CURLcode res = curl_easy_perform(curl);
    const Dialogue failed = dialogue;
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);

    if (res == CURLE_OK) {
        d.outcome = Outcome::Accepted;
        return d;
    }
    if (res == CURLE_COULDNT_CONNECT || res == CURLE_COULDNT_RESOLVE_HOST
        || (res == CURLE_OPERATION_TIMEDOUT && failed.lastReply == 0)) {
        d.outcome = Outcome::ConnectFailed;
        d.errorNumber = ConnectFailedCode;
        return d;
    }
    if (failed.lastCommand == "RCPT" && failed.lastReply >= 400) {
        d.outcome = Outcome::RecipientRefused;
        d.errorNumber = RecipientRefusedCode;
        return d;
    }
    d.errorNumber = qint32(res);
    d.description = QString::fromUtf8(curl_easy_strerror(res));
    if (errorText[0])
        d.description += QStringLiteral(" (") + QString::fromUtf8(errorText) + QStringLiteral(")");
    return d;
}

} // namespace smtp

namespace {

OneMailResult sendOne(bool interactive, bool unattended, const SmtpSenderSettings &settings,
                      const MailSendRunState &state, const QString &destination, const QString &body,
                      const QString &subject, const smtp::Transport &transport)
{
    OneMailResult r;
    r.state = state;
    r.status = QStringLiteral("NG");
    const QString from = SP_TrimAll(settings.senderAddress);
    const QString to = SP_TrimAll(destination);
    // International addresses cannot be sent properly yet, and nothing may add
    // to the SMTP commands: an address error, never a mail to a mangled address.
    if (!SP_IsSendableMailAddress(to)) {
        r.state.addressErrors += 1;
        r.logResult = QStringLiteral("AE");
        return r;
    }
    const smtp::Delivery d = smtp::deliver(settings, from, to, subject, body, transport);
    r.state.otherErrorStatus = QStringLiteral("OK");
    r.state.connectionStatus = QStringLiteral("OK");
    r.state.domainStatus = QStringLiteral("OK");
    switch (d.outcome) {
    case smtp::Outcome::Accepted:
        r.status = QStringLiteral("OK");
        r.logResult = QStringLiteral("OK");
        break;
    case smtp::Outcome::ConnectFailed:
        r.state.connectionStatus = QStringLiteral("NG");
        if (interactive)
            r.messageText = QStringLiteral("接続できませんでした。店番情報の設定を確認してください。\r")
                            + QString::number(d.errorNumber);
        break;
    case smtp::Outcome::RecipientRefused:
        r.state.domainStatus = QStringLiteral("NG");
        r.state.domainErrors += 1;
        r.logResult = QStringLiteral("DE");
        break;
    case smtp::Outcome::DataError:
        // This recipient's own text: refused alone, the run goes on.
        r.state.dataErrors += 1;
        r.logResult = QStringLiteral("DT");
        break;
    case smtp::Outcome::AddressError:
    case smtp::Outcome::OtherError:
        r.state.otherErrorStatus = QStringLiteral("NG");
        if (unattended)
            r.state.otherErrors += 1;
        if (interactive)
            r.messageText = d.description + QString::number(d.errorNumber);
        break;
    }
    return r;
}

} // namespace

OneMailResult SP_SendOneMail(const QString &programCode, const SmtpSenderSettings &settings,
                             const MailSendRunState &state, const QString &customerAddress,
                             const QString &body, const QString &subject, const smtp::Transport &transport)
{
    QString destination = customerAddress;
    if (state.testFlag == QLatin1String("1"))
        destination = state.testDestination == QLatin1String("2") ? state.testAddress : settings.senderAddress;
    return sendOne(programCode == QLatin1String("TAVL020"), false, settings, state, destination, body, subject,
                   transport);
}

OneMailResult SP_SendOneMailUnattended(const SmtpSenderSettings &settings, const MailSendRunState &state,
                                       const QString &customerAddress, const QString &body,
                                       const QString &subject, const smtp::Transport &transport)
{
    QThread::msleep(100);
    return sendOne(false, true, settings, state, customerAddress, body, subject, transport);
}
