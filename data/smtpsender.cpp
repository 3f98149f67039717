#include "data/smtpsender.h"
#include "data/mimemessage.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/mailaddress.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <curl/curl.h>
#include <cstring>
#include <mutex>
#include <utility>

int smtpPortFromSetting(const QString &text)
{
    const qint32 port = SP_ToLong(SP_TrimAll(text));
    return port <= 0 || port > 65535 ? 25 : int(port);
}

namespace smtp {

QString failureText(const Delivery &d)
{
    QString text = d.description;
    if (!d.serverReply.isEmpty())
        text += QLatin1Char('\r') + QStringLiteral("サーバーの応答：") + d.serverReply;
    return text + QLatin1Char('\r') + QStringLiteral("エラー番号 ") + QString::number(d.errorNumber);
}

namespace {

struct Upload {
    QByteArray bytes;
    const std::function<bool()> *beforeData = nullptr; // asked at the first byte
    const std::function<bool()> *beforeDataEnd = nullptr; // asked before the end goes out
    qsizetype sent = 0;
    bool ended = false; // every byte given to curl and the end told: it sends the data's end next
};

size_t readMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    if (u->beforeData) {
        const bool go = !*u->beforeData || (*u->beforeData)();
        u->beforeData = nullptr;
        if (!go)
            return CURL_READFUNC_ABORT;
    }
    const size_t n = std::min(size * count, size_t(u->bytes.size() - u->sent));
    std::memcpy(buffer, u->bytes.constData() + u->sent, n);
    u->sent += qsizetype(n);
    if (n == 0 && !u->ended) {
        // curl sends the data's end once it is told there is nothing more;
        // an aborted upload ends the connection without it.
        const std::function<bool()> *ask = std::exchange(u->beforeDataEnd, nullptr);
        if (ask && *ask && !(*ask)())
            return CURL_READFUNC_ABORT;
        u->ended = true;
    }
    return n;
}

// The dialogue as far as the outcome needs it: the verb of the last command
// (never its arguments: an AUTH line carries the password) and the code of the
// server's last reply.
struct Dialogue {
    QByteArray lastCommand;
    int lastReply = 0;
    QByteArray lastReplyText; // the server's own words, for the shop
    bool quitting = false; // curl says QUIT after a failure; its reply is not the outcome
    const Upload *upload = nullptr;
    const std::function<void()> *accepted = nullptr; // told once, at the 250 to the data's end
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
        d->lastReplyText = QByteArray(data, int(std::min<size_t>(size, 300))).trimmed();
        // The server's reply lines come here as curl reads them, and the
        // first "250" after the data's end went out is the acceptance:
        // curl_easy_perform returns only later, and the connection's QUIT
        // waits for the clean-up, either of which a kill can cut off.
        if (d->accepted && d->lastReply == 250 && d->lastCommand == "DATA" && d->upload && d->upload->ended) {
            if (*d->accepted)
                (*d->accepted)();
            d->accepted = nullptr;
        }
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

// The shop's settings as the advice names them.
QString serverAndPort(const SmtpSenderSettings &s, int port)
{
    return QStringLiteral("SMTPサーバー（") + SP_TrimAll(s.smtpServer) + QStringLiteral("）、ポート番号（")
           + QString::number(port) + QStringLiteral("）");
}

QString securityName(const QString &mode)
{
    if (mode == QLatin1String("1"))
        return QStringLiteral("認証あり");
    if (mode == QLatin1String("2"))
        return QStringLiteral("認証あり・SSL");
    return QStringLiteral("認証なし");
}

// In Japanese, what failed and which of the shop's settings to look at.
// dataEndWent: the whole message and its end went out.
QString adviceFor(CURLcode res, const Dialogue &dlg, const SmtpSenderSettings &s, int port, const QString &mode,
                  bool dataEndWent)
{
    const QString where = serverAndPort(s, port);
    const QString security = QStringLiteral("認証方式（") + securityName(mode) + QStringLiteral("）");
    switch (res) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("SMTPサーバー名（") + SP_TrimAll(s.smtpServer)
               + QStringLiteral("）が見つかりません。店番情報のSMTPサーバー名を確認してください。");
    case CURLE_COULDNT_CONNECT:
        return where + QStringLiteral("に接続できませんでした。店番情報のSMTPサーバー名とポート番号を確認してください。");
    case CURLE_OPERATION_TIMEDOUT:
        // The settings got the mail that far; only its answer is missing.
        if (dataEndWent)
            return where + QStringLiteral("へメールを最後まで送りましたが、受け取ったという応答がありませんでした。"
                                          "メールは届いている可能性があります。");
        return where + QStringLiteral("から決められた時間内に応答がありませんでした。サーバー名、ポート番号、")
               + security + QStringLiteral("の組み合わせを確認してください。");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("SMTPサーバーにログインできませんでした。店番情報のアカウント名とパスワード、") + security
               + QStringLiteral("を確認してください。");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("SMTPサーバーが暗号化（STARTTLS）に応じませんでした。") + security
               + QStringLiteral("とポート番号を確認してください。");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("暗号化（SSL/TLS）の接続ができませんでした。") + security
               + QStringLiteral("とポート番号（SSLは通常465、STARTTLSは587）、サーバーの証明書を確認してください。");
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        // Past the sender's address the port and the security have done their part.
        if (dlg.lastCommand == "MAIL" || dlg.lastCommand == "RCPT" || dlg.lastCommand == "DATA")
            return where + QStringLiteral("との通信がメールの送信中に切れました。");
        return where + QStringLiteral("との通信が途中で切れました。ポート番号と") + security
               + QStringLiteral("の組み合わせを確認してください。");
    default:
        break;
    }
    if (dlg.lastReply >= 400) {
        if (dlg.lastCommand == "MAIL")
            return QStringLiteral("差出人のメールアドレス（") + SP_TrimAll(s.senderAddress)
                   + QStringLiteral("）がSMTPサーバーに受け付けられませんでした。店番情報のメールアドレスとアカウント名を確認してください。");
        if (dlg.lastCommand == "AUTH")
            return QStringLiteral("SMTPサーバーにログインできませんでした。店番情報のアカウント名とパスワード、") + security
                   + QStringLiteral("を確認してください。");
        if (dlg.lastCommand == "DATA" || dlg.lastCommand.isEmpty())
            return QStringLiteral("SMTPサーバーがメールを受け付けませんでした。サーバーの応答を確認してください。");
    }
    return QStringLiteral("メールを送信できませんでした。店番情報のSMTPサーバー名、ポート番号、アカウント名、パスワード、") + security
           + QStringLiteral("を確認してください。");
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
    Upload upload{built.bytes, &transport.beforeData, &transport.beforeDataEnd, 0};
    Dialogue dialogue;
    dialogue.upload = &upload;
    dialogue.accepted = &transport.afterDataAccepted;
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
    // A server that takes the connection but never answers is given up as
    // soon as one that cannot be reached.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(transport.connectTimeoutSeconds));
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

    CURLcode res = CURLE_OK;
    if (transport.whileWaiting) {
        // The exchange runs on its own thread; this one keeps the screens painted.
        std::atomic<bool> done{false};
        std::thread exchange([&] {
            res = curl_easy_perform(curl);
            done = true;
        });
        while (!done) {
            transport.whileWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        exchange.join();
    } else {
        res = curl_easy_perform(curl);
    }
    const Dialogue failed = dialogue;
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);

    if (res == CURLE_OK) {
        d.outcome = Outcome::Accepted;
        return d;
    }
    Q_UNUSED(errorText);
    // When the line broke, a reply that had let the dialogue go on ("354" to
    // the data) is not why the mail failed: there is no reply to show then.
    const bool broke = res == CURLE_GOT_NOTHING || res == CURLE_RECV_ERROR || res == CURLE_SEND_ERROR
                       || res == CURLE_OPERATION_TIMEDOUT;
    if (!broke || failed.lastReply >= 400 || failed.lastReply < 100)
        d.serverReply = QString::fromUtf8(failed.lastReplyText);
    // The last reply heard is the go-ahead for the data, all of it went out
    // and the data's end was not refused by the connection: the server may
    // have stored the mail before the line dropped.
    d.unconfirmed = upload.ended && failed.lastCommand == "DATA" && failed.lastReply == 354
                    && res != CURLE_SEND_ERROR;
    d.description = adviceFor(res, failed, settings, port, mode, d.unconfirmed);
    d.lineBroken = broke && !d.unconfirmed && failed.lastCommand == "DATA" && failed.lastReply < 400;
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
    r.unconfirmed = d.unconfirmed;
    switch (d.outcome) {
    case smtp::Outcome::Accepted:
        r.status = QStringLiteral("OK");
        r.logResult = QStringLiteral("OK");
        break;
    case smtp::Outcome::ConnectFailed:
        r.state.connectionStatus = QStringLiteral("NG");
        if (interactive)
            r.messageText = QStringLiteral("接続できませんでした。店番情報の設定を確認してください。\r")
                            + QString::number(d.errorNumber) + QLatin1Char('\r') + d.description;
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
        r.lineBroken = d.lineBroken;
        // A mail sent whole whose acceptance never came is no error of the
        // count: the run lists it as unconfirmed.
        if (unattended && !d.unconfirmed)
            r.state.otherErrors += 1;
        if (interactive)
            r.messageText = smtp::failureText(d);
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
