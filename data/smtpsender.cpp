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

// The dialogue as far as the outcome needs it: the step it reached (never a
// command's arguments: an AUTH line carries the password), whether the server
// answered that step, and its last reply.
struct Dialogue {
    Step step = Step::Greeting;
    bool answered = false; // the server's whole reply to the step came
    int lastReply = 0;
    QByteArray lastReplyText; // the server's own words, for the shop
    bool goAhead = false; // "354" to DATA: the message went out next
    bool closing = false; // a "421": the server ends the connection, whatever follows
    bool quitting = false; // curl says QUIT after a failure; its reply is not the outcome
    const Upload *upload = nullptr;
    const std::function<void()> *accepted = nullptr; // told once, at the 250 to the data's end
    const std::function<void(int)> *refused = nullptr; // told once, at a refusal of the data's end
};

Step stepOfCommand(const QByteArray &verb, Step current)
{
    if (verb == "EHLO" || verb == "HELO")
        return Step::Ehlo;
    if (verb == "STAR")
        return Step::StartTls;
    if (verb == "AUTH")
        return Step::Auth;
    if (verb == "MAIL")
        return Step::Mail;
    if (verb == "RCPT")
        return Step::Rcpt;
    if (verb == "DATA")
        return Step::Data;
    // The lines of a login (its encoded answers) are part of AUTH.
    return current;
}

int watchCommands(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *d = static_cast<Dialogue *>(user);
    if (d->quitting)
        return 0;
    if (type == CURLINFO_HEADER_OUT && size >= 4) {
        const QByteArray verb = QByteArray(data, 4).toUpper();
        if (verb == "QUIT") {
            d->quitting = true;
            return 0;
        }
        const Step next = stepOfCommand(verb, d->step);
        if (next != d->step || verb == "AUTH" || next == Step::Auth) {
            d->step = next;
            d->answered = false;
        }
    } else if (type == CURLINFO_HEADER_IN && size >= 3) {
        const QByteArray line(data, int(std::min<size_t>(size, 300)));
        d->lastReply = line.left(3).toInt();
        d->lastReplyText = line.trimmed();
        if (d->lastReply == 421)
            d->closing = true;
        // "250-..." goes on on the next line; "250 ..." ends the reply.
        if (size > 3 && data[3] == '-')
            return 0;
        if (d->step == Step::Data && !d->goAhead && d->lastReply == 354) {
            d->goAhead = true;
            d->step = Step::DataEnd;
            d->answered = false;
            return 0;
        }
        d->answered = true;
        // The server's reply lines come here as curl reads them, and the
        // first "250" after the data's end went out is the acceptance:
        // curl_easy_perform returns only later, and the connection's QUIT
        // waits for the clean-up, either of which a kill can cut off.
        if (d->accepted && d->lastReply == 250 && d->step == Step::DataEnd && d->upload && d->upload->ended) {
            if (*d->accepted)
                (*d->accepted)();
            d->accepted = nullptr;
        }
        if (d->refused && d->lastReply >= 400 && d->step == Step::DataEnd && d->upload && d->upload->ended) {
            if (*d->refused)
                (*d->refused)(d->lastReply);
            d->refused = nullptr;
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

bool tlsFailure(CURLcode res)
{
    switch (res) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return true;
    default:
        return false;
    }
}

Answer answerOf(CURLcode res, const Dialogue &dlg)
{
    if (dlg.closing)
        return Answer::Closing;
    if (dlg.answered) {
        if (dlg.lastReply == 421)
            return Answer::Closing;
        if (dlg.lastReply >= 400 && dlg.lastReply < 500)
            return Answer::Temporary;
        if (dlg.lastReply >= 500)
            return Answer::Lasting;
        return Answer::Expected;
    }
    return res == CURLE_OPERATION_TIMEDOUT ? Answer::None : Answer::Dropped;
}

// In Japanese, what failed and which of the shop's settings to look at.
QString adviceFor(const Delivery &d, CURLcode res, const Dialogue &dlg, const SmtpSenderSettings &s, int port,
                  const QString &mode, const QString &to)
{
    const QString where = serverAndPort(s, port);
    const QString security = QStringLiteral("認証方式（") + securityName(mode) + QStringLiteral("）");
    const QString login = QStringLiteral("SMTPサーバーにログインできませんでした。店番情報のアカウント名とパスワード、")
                          + security + QStringLiteral("を確認してください。");
    switch (d.outcome) {
    case Outcome::ConnectFailed:
        if (res == CURLE_COULDNT_RESOLVE_HOST)
            return QStringLiteral("SMTPサーバー名（") + SP_TrimAll(s.smtpServer)
                   + QStringLiteral("）が見つかりません。店番情報のSMTPサーバー名を確認してください。");
        if (res == CURLE_COULDNT_CONNECT)
            return where + QStringLiteral("に接続できませんでした。店番情報のSMTPサーバー名とポート番号を確認してください。");
        if (res == CURLE_OPERATION_TIMEDOUT)
            return where + QStringLiteral("から決められた時間内に応答がありませんでした。サーバー名、ポート番号、")
                   + security + QStringLiteral("の組み合わせを確認してください。");
        return where + QStringLiteral("との通信が接続の直後に切れました。ポート番号と") + security
               + QStringLiteral("の組み合わせを確認してください。");
    case Outcome::Unconfirmed:
        // The settings got the mail that far; only its answer is missing.
        return where + QStringLiteral("へメールを最後まで送りましたが、受け取ったという応答がありませんでした。"
                                      "メールは届いている可能性があります。");
    case Outcome::RecipientRefused:
        return QStringLiteral("SMTPサーバーが宛先のメールアドレス（") + SP_TrimAll(to)
               + QStringLiteral("）を受け付けませんでした。");
    case Outcome::MailRefused:
        return QStringLiteral("SMTPサーバーがこのメール（宛先 ") + SP_TrimAll(to)
               + QStringLiteral("）を受け付けませんでした。サーバーの応答を確認してください。");
    case Outcome::ServerBusy:
        return QStringLiteral("SMTPサーバーが今はメールを受け付けられないと応答しました。"
                              "メールは送られていません。しばらくしてからもう一度送信してください。");
    case Outcome::SettingsWrong:
        if (tlsFailure(res))
            return QStringLiteral("暗号化（SSL/TLS）の接続ができませんでした。") + security
                   + QStringLiteral("とポート番号（SSLは通常465、STARTTLSは587）、サーバーの証明書を確認してください。");
        if (res == CURLE_USE_SSL_FAILED)
            return QStringLiteral("SMTPサーバーが暗号化（STARTTLS）に応じませんでした。") + security
                   + QStringLiteral("とポート番号を確認してください。");
        if (res == CURLE_LOGIN_DENIED)
            return login;
        switch (dlg.step) {
        case Step::Greeting:
        case Step::Ehlo:
            return where + QStringLiteral("がメールの送信を受け付けませんでした。店番情報のSMTPサーバー名とポート番号、")
                   + security + QStringLiteral("を確認してください。");
        case Step::StartTls:
            return QStringLiteral("SMTPサーバーが暗号化（STARTTLS）に応じませんでした。") + security
                   + QStringLiteral("とポート番号を確認してください。");
        case Step::Auth:
            return login;
        case Step::Mail:
            return QStringLiteral("差出人のメールアドレス（") + SP_TrimAll(s.senderAddress)
                   + QStringLiteral("）がSMTPサーバーに受け付けられませんでした。店番情報のメールアドレスとアカウント名を確認してください。");
        default:
            break;
        }
        break;
    case Outcome::LineBroken:
        if (res == CURLE_OPERATION_TIMEDOUT) {
            if (dlg.step >= Step::Mail)
                return where + QStringLiteral("がメールの送信中に決められた時間内に応答しませんでした。メールは送られていません。");
            return where + QStringLiteral("から決められた時間内に応答がありませんでした。サーバー名、ポート番号、")
                   + security + QStringLiteral("の組み合わせを確認してください。");
        }
        // Past the sender's address the port and the security have done their part.
        if (dlg.step >= Step::Mail)
            return where + QStringLiteral("との通信がメールの送信中に切れました。");
        return where + QStringLiteral("との通信が途中で切れました。ポート番号と") + security
               + QStringLiteral("の組み合わせを確認してください。");
    default:
        break;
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
    dialogue.refused = &transport.afterDataRefused;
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

    d.step = failed.step;
    if (res == CURLE_OK) {
        d.outcome = Outcome::Accepted;
        return d;
    }
    const bool dataEndWent = failed.step == Step::DataEnd && upload.ended && res != CURLE_SEND_ERROR;
    if (res == CURLE_COULDNT_CONNECT || res == CURLE_COULDNT_RESOLVE_HOST) {
        d.outcome = Outcome::ConnectFailed;
        d.step = Step::Connect;
    } else if (tlsFailure(res)) {
        d.outcome = Outcome::SettingsWrong;
    } else if (res == CURLE_ABORTED_BY_CALLBACK || res == CURLE_OUT_OF_MEMORY || res == CURLE_FAILED_INIT) {
        d.outcome = Outcome::OtherError; // stopped on this side: the caller knows why
    } else if (failed.step == Step::DataEnd && !failed.answered && !dataEndWent) {
        // The line went while the message itself went out: nothing was kept.
        d.outcome = Outcome::LineBroken;
        d.step = Step::Data;
    } else {
        d.outcome = verdictOf(failed.step, answerOf(res, failed));
        // Refusals curl finds on its own: no mechanism of the login the
        // server offers, no STARTTLS where the shop asked for it.
        if (d.outcome == Outcome::Accepted)
            d.outcome = res == CURLE_LOGIN_DENIED || res == CURLE_USE_SSL_FAILED || res == CURLE_REMOTE_ACCESS_DENIED
                            ? Outcome::SettingsWrong
                            : Outcome::LineBroken;
    }
    // The server's words; an acceptance the line broke after is no reply to
    // quote beside the cut line.
    if ((failed.answered || failed.closing) && (d.outcome != Outcome::LineBroken || failed.lastReply >= 400))
        d.serverReply = QString::fromUtf8(failed.lastReplyText);
    d.unconfirmed = d.outcome == Outcome::Unconfirmed;
    d.timedOut = res == CURLE_OPERATION_TIMEDOUT;
    d.lineBroken = d.outcome == Outcome::LineBroken && (d.step == Step::Rcpt || d.step == Step::Data);
    d.description = adviceFor(d, res, failed, settings, port, mode, to);
    switch (d.outcome) {
    case Outcome::ConnectFailed:
        d.errorNumber = ConnectFailedCode;
        break;
    case Outcome::RecipientRefused:
        d.errorNumber = RecipientRefusedCode;
        break;
    default:
        d.errorNumber = qint32(res);
        break;
    }
    return d;
}

Outcome verdictOf(Step step, Answer answer)
{
    switch (answer) {
    case Answer::Expected:
        return Outcome::Accepted;
    case Answer::Temporary:
    case Answer::Closing:
        return Outcome::ServerBusy;
    case Answer::Lasting:
        switch (step) {
        case Step::Rcpt:
            return Outcome::RecipientRefused;
        case Step::Data:
        case Step::DataEnd:
            return Outcome::MailRefused;
        case Step::Quit:
            return Outcome::Accepted;
        default:
            return Outcome::SettingsWrong;
        }
    case Answer::None:
    case Answer::Dropped:
        switch (step) {
        case Step::Connect:
        case Step::Greeting:
            return Outcome::ConnectFailed;
        case Step::DataEnd:
            return Outcome::Unconfirmed;
        case Step::Quit:
            return Outcome::Accepted;
        default:
            return Outcome::LineBroken;
        }
    }
    return Outcome::OtherError;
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
        r.delivery.outcome = smtp::Outcome::AddressError;
        return r;
    }
    const smtp::Delivery d = smtp::deliver(settings, from, to, subject, body, transport);
    r.state.otherErrorStatus = QStringLiteral("OK");
    r.state.connectionStatus = QStringLiteral("OK");
    r.state.domainStatus = QStringLiteral("OK");
    r.unconfirmed = d.unconfirmed;
    r.delivery = d;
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
    case smtp::Outcome::MailRefused:
        // The server took the address and refused this one mail for good (a
        // full mailbox, a filter): it holds back nobody else, and the run
        // names it with the server's reply instead of stopping.
        r.state.refusedMails += 1;
        r.logResult = QStringLiteral("RF");
        break;
    case smtp::Outcome::AddressError:
    case smtp::Outcome::OtherError:
    case smtp::Outcome::ServerBusy:
    case smtp::Outcome::SettingsWrong:
    case smtp::Outcome::LineBroken:
    case smtp::Outcome::Unconfirmed:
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
