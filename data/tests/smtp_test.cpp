#include "data/mimemessage.h"
#include "data/smtpsender.h"
#include "data/tests/smtppeer.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using smtppeer::freePort;
using smtppeer::python;

// Subject, charset and body of a received message, decoded by Python's own
// e-mail package (a reader independent of ours).
QStringList decodeReceived(const QString &file)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONIOENCODING", "utf-8");
    p.setProcessEnvironment(env);
    p.start(python, {"-c",
                     "import email,sys\n"
                     "from email.header import decode_header, make_header\n"
                     "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                     "cs=m.get_content_charset()\n"
                     "sys.stdout.write(str(make_header(decode_header(m['Subject'])))+'\\n'+cs+'\\n'+"
                     "m.get_payload(decode=True).decode(cs))\n",
                     file});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
}

} // namespace

TEST(MimeMessage, Iso2022JpAndEncodedWords)
{
    EXPECT_EQ(*mime::toIso2022Jp("aあ b"), QByteArray("a\x1b$B$\"\x1b(B b"));
    EXPECT_EQ(*mime::toIso2022Jp("ｶﾞ"), QByteArray("\x1b$B%,\x1b(B")); // half-width kana widened
    EXPECT_FALSE(mime::toIso2022Jp("髙橋").has_value());                 // IBM extension: not in the set
    EXPECT_EQ(mime::encodeHeaderText("Winter sale"), "Winter sale");
    const QByteArray words = mime::encodeHeaderText(QString(40, QChar(0x3042)));
    for (const QByteArray &line : words.split('\n')) {
        EXPECT_LE(line.size(), 76);
        EXPECT_TRUE(line.trimmed().startsWith("=?ISO-2022-JP?B?"));
    }
    EXPECT_GT(words.count("=?ISO-2022-JP?B?"), 1);
}

TEST(MimeMessage, RefusesLineBreaksInHeaders)
{
    struct Case { mime::Message m; } cases[] = {
        {{"shop@example.jp", "a@example.jp", "件名\r\nBcc: x@example.jp", "body"}},
        {{"shop@example.jp", "a@example.jp\nBcc: x@example.jp", "s", "body"}},
        {{"shop@example.jp\r", "a@example.jp", "s", "body"}},
    };
    for (const auto &c : cases) {
        const mime::Built b = mime::buildMessage(c.m);
        EXPECT_TRUE(b.bytes.isEmpty());
        EXPECT_FALSE(b.error.isEmpty());
    }
    const mime::Built ok = mime::buildMessage({"shop@example.jp", "a@example.jp", "s", "one\ntwo\rthree"});
    EXPECT_TRUE(ok.bytes.endsWith("one\r\ntwo\r\nthree\r\n"));
}

TEST(SmtpSettings, PortFallsBackTo25)
{
    EXPECT_EQ(smtpPortFromSetting(""), 25);
    EXPECT_EQ(smtpPortFromSetting("0"), 25);
    EXPECT_EQ(smtpPortFromSetting("abc"), 25);
    EXPECT_EQ(smtpPortFromSetting(" 587 "), 587);
    EXPECT_EQ(smtpPortFromSetting("50000"), 50000);
    EXPECT_EQ(smtpPortFromSetting("70000"), 25);
}

class SmtpPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.start())
            TAV_SKIP_FOR_MISSING_PEER("SMTP test peer did not start: " << server.why.toStdString());
        port = server.port;
        settings.senderAddress = " shop@example.jp ";
        settings.smtpServer = "127.0.0.1";
        settings.port = port;
        settings.authMode = "0";
    }
    int received() { return server.received(); }
    QString envelope(int n) { return server.envelope(n); }

    smtppeer::Peer server;
    QTemporaryDir &dir = server.dir;
    int port = 0;
    SmtpSenderSettings settings;
};

TEST_F(SmtpPeer, SendsJapaneseMail)
{
    const QString subject = "【ｾｰﾙ】冬のご案内 山田様へ特別なお知らせがございます。ぜひご来店ください。";
    const QString body = "山田 太郎 様\r\nいつもありがとうございます。\r\n.点で始まる行\r\nPoint: 120";
    MailSendRunState state;
    state.connectionStatus = "NG";
    OneMailResult r = SP_SendOneMail("TAVL020", settings, state, "taro@example.com", body, subject);
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(r.logResult, "OK");
    EXPECT_EQ(r.messageText, "");
    EXPECT_EQ(r.state.connectionStatus, "OK");
    ASSERT_EQ(received(), 1);
    EXPECT_EQ(envelope(1), "shop@example.jp\ntaro@example.com\n\n");
    QFile raw(dir.filePath("1.eml"));
    raw.open(QIODevice::ReadOnly);
    const QByteArray bytes = raw.readAll();
    EXPECT_TRUE(bytes.contains("Content-Type: text/plain; charset=ISO-2022-JP\r\n"));
    EXPECT_TRUE(bytes.contains("From: shop@example.jp\r\nTo: taro@example.com\r\n"));
    const QStringList d = decodeReceived(dir.filePath("1.eml"));
    ASSERT_GE(d.size(), 3);
    EXPECT_EQ(d[0], "【セール】冬のご案内 山田様へ特別なお知らせがございます。ぜひご来店ください。");
    EXPECT_EQ(d[1], "iso-2022-jp");
    EXPECT_EQ(d.mid(2).join('\n'), "山田 太郎 様\nいつもありがとうございます。\n.点で始まる行\nPoint: 120\n");
}

TEST_F(SmtpPeer, CharactersOutsideTheJapaneseSetGoAsUtf8)
{
    OneMailResult r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "髙橋 様", "髙橋様へ");
    ASSERT_EQ(r.status, "OK");
    const QStringList d = decodeReceived(dir.filePath("1.eml"));
    ASSERT_GE(d.size(), 3);
    EXPECT_EQ(d[0], "髙橋様へ");
    EXPECT_EQ(d[1], "utf-8");
    EXPECT_EQ(d[2], "髙橋 様\r");
}

TEST_F(SmtpPeer, TestSendDestinations)
{
    MailSendRunState state;
    state.testFlag = "1";
    state.testDestination = "2";
    state.testAddress = "typed@example.net";
    EXPECT_EQ(SP_SendOneMail("TAVL020", settings, state, "cust@example.com", "b", "s").status, "OK");
    state.testDestination = "1";
    EXPECT_EQ(SP_SendOneMail("TAVL020", settings, state, "cust@example.com", "b", "s").status, "OK");
    ASSERT_EQ(received(), 2);
    EXPECT_TRUE(envelope(1).startsWith("shop@example.jp\ntyped@example.net\n"));
    EXPECT_TRUE(envelope(2).startsWith("shop@example.jp\nshop@example.jp\n"));

    // a typed address that fails the check is an address error like any other
    state.testDestination = "2";
    state.testAddress = "not an address";
    OneMailResult r = SP_SendOneMail("TAVL020", settings, state, "cust@example.com", "b", "s");
    EXPECT_EQ(r.logResult, "AE");
    EXPECT_EQ(received(), 2);
}

TEST_F(SmtpPeer, AddressErrorsAndRefusedRecipients)
{
    MailSendRunState state;
    state.otherErrorStatus = "NG";
    for (const char *address : {"", "no-at-sign", "a@b\r\nRCPT TO:<x@y>", "山田@example.jp", "taro@例え.jp",
                                "taro@example.com> NOTIFY=SUCCESS", "taro@exa\tmple.com", "<taro@example.com",
                                "taro@example.com>", "taro@ex ample.com", "taro@example.com\x7f"}) {
        OneMailResult r = SP_SendOneMail("TAVL020", settings, state, address, "b", "s");
        EXPECT_EQ(r.status, "NG");
        EXPECT_EQ(r.logResult, "AE");
        EXPECT_EQ(r.messageText, "");
        EXPECT_EQ(r.state.addressErrors, state.addressErrors + 1);
        EXPECT_EQ(r.state.otherErrorStatus, "NG"); // status words stay as they were
        state = r.state;
    }
    EXPECT_EQ(received(), 0);

    OneMailResult r = SP_SendOneMail("TAVL020", settings, state, "refuse.me@example.com", "b", "s");
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.logResult, "DE") << r.messageText.toStdString();
    EXPECT_EQ(r.messageText, "");
    EXPECT_EQ(r.state.domainErrors, 1);
    EXPECT_EQ(r.state.domainStatus, "NG");
    EXPECT_EQ(r.state.otherErrorStatus, "OK");
    EXPECT_EQ(r.state.connectionStatus, "OK");
    EXPECT_EQ(received(), 0);
}

// No path turns a sender address into something else: a shop address the
// server could not be given as it is stops before any connection.
TEST_F(SmtpPeer, SenderAddressesGoAsTheyAreOrNotAtAll)
{
    for (const char *from : {"山田@example.jp", "shop@example.jp> NOTIFY=NEVER", "shop@exa mple.jp"}) {
        const smtp::Delivery d = smtp::deliver(settings, from, "a@example.com", "s", "b");
        EXPECT_EQ(d.outcome, smtp::Outcome::AddressError) << from;
        EXPECT_FALSE(d.description.isEmpty());
    }
    EXPECT_EQ(received(), 0);
    EXPECT_TRUE(mime::buildMessage({"山田@example.jp", "a@example.jp", "s", "b"}).bytes.isEmpty());
}

TEST_F(SmtpPeer, AuthenticationModes)
{
    settings.accountName = "shop01 ";
    settings.password = "s3cret-pw";
    settings.authMode = "1";
    EXPECT_EQ(SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", "s").status, "OK");
    ASSERT_EQ(received(), 1);
    EXPECT_EQ(envelope(1).split('\n').value(2), "shop01");

    settings.authMode = "";   // unknown mode: no login at all
    EXPECT_EQ(SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", "s").status, "OK");
    ASSERT_EQ(received(), 2);
    EXPECT_EQ(envelope(2).split('\n').value(2), "");

    // the test server never answers a refused login: the exchange limit ends it
    settings.authMode = "1";
    settings.password = "wrong-pw";
    smtp::Transport shortLimit;
    shortLimit.totalTimeoutSeconds = 2;
    OneMailResult r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", "s", shortLimit);
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.state.otherErrorStatus, "NG");
    EXPECT_EQ(r.logResult, "");
    EXPECT_FALSE(r.messageText.isEmpty());
    EXPECT_FALSE(r.messageText.contains("wrong-pw"));
    OneMailResult u = SP_SendOneMailUnattended(settings, {}, "a@example.com", "b", "s", shortLimit);
    EXPECT_EQ(u.state.otherErrors, 1);
    EXPECT_EQ(u.messageText, "");

    // SSL asked for but the server offers no TLS: the password is not sent in the clear
    settings.authMode = "2";
    settings.password = "s3cret-pw";
    r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", "s", shortLimit);
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.state.otherErrorStatus, "NG");
    EXPECT_EQ(received(), 2);
}

// A line break in a subject (a customer's name put into it) refuses that one
// mail as a data error; the status words let the run go on.
TEST_F(SmtpPeer, SubjectWithLineBreakIsRefused)
{
    for (const QString subject : {QString("s\r\nBcc: x@example.com"), QString("山田") + QChar(0x1b) + "様"}) {
        OneMailResult r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", subject);
        EXPECT_EQ(r.status, "NG");
        EXPECT_EQ(r.logResult, "DT");
        EXPECT_EQ(r.state.dataErrors, 1);
        EXPECT_EQ(r.state.otherErrorStatus, "OK");
        EXPECT_EQ(r.state.connectionStatus, "OK");
        EXPECT_TRUE(r.messageText.isEmpty());
    }
    EXPECT_EQ(received(), 0);
    EXPECT_EQ(SP_SendOneMail("TAVL020", settings, {}, "b@example.com", "b", "ok").status, "OK");
}

TEST(SmtpConnection, NothingListeningIsAConnectionFailure)
{
    SmtpSenderSettings settings;
    settings.senderAddress = "shop@example.jp";
    settings.smtpServer = "127.0.0.1";
    settings.port = freePort();
    settings.authMode = "0";
    QElapsedTimer t;
    t.start();
    OneMailResult r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", "s");
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.state.connectionStatus, "NG");
    EXPECT_EQ(r.state.otherErrorStatus, "OK");
    EXPECT_EQ(r.logResult, "");
    EXPECT_EQ(r.messageText, "接続できませんでした。店番情報の設定を確認してください。\r-2147220973\r"
                             "SMTPサーバー（127.0.0.1）、ポート番号（" + QString::number(settings.port)
                             + "）に接続できませんでした。店番情報のSMTPサーバー名とポート番号を確認してください。");
    // another program code shows nothing; the auto-sender neither
    EXPECT_EQ(SP_SendOneMail("TAVL200", settings, {}, "a@example.com", "b", "s").messageText, "");
    OneMailResult u = SP_SendOneMailUnattended(settings, {}, "a@example.com", "b", "s");
    EXPECT_EQ(u.messageText, "");
    EXPECT_EQ(u.state.otherErrors, 0);
    EXPECT_EQ(u.state.connectionStatus, "NG");
}

// A server that offers STARTTLS and takes a login only after it.
class SmtpTlsPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!smtppeer::makeCertificate(certs.path()))
            TAV_SKIP_FOR_MISSING_PEER("no openssl");
        if (!server.start("shop01", "s3cret-pw", certs.path()))
            TAV_SKIP_FOR_MISSING_PEER("SMTP test peer did not start: " << server.why.toStdString());
        settings.senderAddress = "shop@example.jp";
        settings.smtpServer = "127.0.0.1";
        settings.port = server.port;
        settings.accountName = "shop01";
        settings.password = "s3cret-pw";
        transport.caFile = certs.path() + "/cert.pem";
        transport.totalTimeoutSeconds = 5;
    }
    QTemporaryDir certs;
    smtppeer::Peer server;
    SmtpSenderSettings settings;
    smtp::Transport transport;
};

TEST_F(SmtpTlsPeer, LoginGoesOverStartTls)
{
    settings.authMode = "2";
    OneMailResult r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "本文", "件名", transport);
    EXPECT_EQ(r.status, "OK") << r.messageText.toStdString();
    ASSERT_EQ(server.received(), 1);
    EXPECT_EQ(server.envelope(1).split('\n').value(2), "shop01");

    // without TLS the server refuses the login and nothing is accepted
    settings.authMode = "1";
    r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "本文", "件名", transport);
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(r.state.otherErrorStatus, "NG");
    EXPECT_FALSE(r.messageText.contains("s3cret-pw"));
    // a certificate the shop's PC does not trust is refused
    settings.authMode = "2";
    transport.caFile.clear();
    r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "本文", "件名", transport);
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(server.received(), 1);
}

// Every failure the shop sees says in Japanese what to look at; while the
// server is awaited the caller's windows keep being painted.
TEST(SmtpMessages, FailuresSayWhatToCheckAndTheWaitKeepsPainting)
{
    int silentPort = 0;
    const int silent = smtppeer::silentListener(silentPort);
    ASSERT_GE(silent, 0);
    smtppeer::Peer plain;
    const bool havePeer = plain.start();
    struct Case { int port; QString mode; QString mustSay; } cases[] = {
        {silentPort, "0", "応答がありませんでした"},
        {freePort(), "0", "ポート番号を確認してください"},
        {havePeer ? plain.port : 0, "2", "暗号化（STARTTLS）"},
    };
    for (const Case &k : cases) {
        if (k.port == 0)
            continue;
        SmtpSenderSettings settings;
        settings.senderAddress = "shop@example.jp";
        settings.smtpServer = "127.0.0.1";
        settings.port = k.port;
        settings.authMode = k.mode;
        settings.accountName = "shop01";
        settings.password = "s3cret-pw";
        int painted = 0;
        smtp::Transport t;
        t.connectTimeoutSeconds = 2;
        t.totalTimeoutSeconds = 10;
        t.whileWaiting = [&painted] { ++painted; };
        QElapsedTimer clock;
        clock.start();
        const OneMailResult r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", "s", t);
        EXPECT_LT(clock.elapsed(), 6000) << k.port;
        EXPECT_EQ(r.status, "NG");
        EXPECT_TRUE(r.messageText.contains(k.mustSay)) << r.messageText.toStdString();
        EXPECT_TRUE(r.messageText.contains("確認してください")) << r.messageText.toStdString();
        for (const char *english : {"Timeout", "reached", "Couldn't", "Failed", "error"})
            EXPECT_FALSE(r.messageText.contains(english)) << r.messageText.toStdString();
        EXPECT_FALSE(r.messageText.contains("s3cret-pw"));
        if (k.port == silentPort)
            EXPECT_GT(painted, 20); // two seconds of waiting, painted all along
    }
    // the server's own words come with the advice
    if (havePeer) {
        SmtpSenderSettings settings;
        settings.senderAddress = "shop@example.jp";
        settings.smtpServer = "127.0.0.1";
        settings.port = plain.port;
        settings.authMode = "2";
        const OneMailResult r = SP_SendOneMail("TAVL020", settings, {}, "a@example.com", "b", "s");
        EXPECT_TRUE(r.messageText.contains("サーバーの応答：")) << r.messageText.toStdString();
    }
    ::close(silent);
}

// A line that drops while a mail is under way: only when the whole mail and
// the end of its data went out may the server have kept it, and only then is
// the send unconfirmed rather than failed.
TEST(SmtpConnection, AMailIsUnconfirmedOnlyWhenItsDataEndWentOut)
{
    using HangUp = smtppeer::Scripted::HangUp;
    QString big;
    for (int i = 0; i < 60000; ++i)
        big += "冬のご案内です。ご来店をお待ちしております。ABCDEFGHIJ\r\n"; // megabytes: more than one write
    struct Case { HangUp how; QString body; bool unconfirmed; int kept; } cases[] = {
        {HangUp::AtData, "本文\r\n", false, 0},
        {HangUp::InData, big, false, 0},
        {HangUp::AfterDataEnd, "本文\r\n", true, 1},
        {HangUp::Never, "本文\r\n", false, 1},
    };
    for (const Case &k : cases) {
        smtppeer::Scripted server;
        server.hangUp = [&k](int) { return k.how; };
        ASSERT_TRUE(server.start());
        SmtpSenderSettings settings;
        settings.senderAddress = "shop@example.jp";
        settings.smtpServer = "127.0.0.1";
        settings.port = server.port;
        settings.authMode = "0";
        smtp::Transport t;
        t.connectTimeoutSeconds = 5;
        t.totalTimeoutSeconds = 20;
        const smtp::Delivery d = smtp::deliver(settings, "shop@example.jp", "taro@example.com", "件名", k.body, t);
        EXPECT_EQ(d.unconfirmed, k.unconfirmed) << int(k.how);
        EXPECT_EQ(d.outcome == smtp::Outcome::Accepted, k.how == HangUp::Never) << int(k.how);
        EXPECT_EQ(server.kept().size(), k.kept) << int(k.how);
        const OneMailResult r = SP_SendOneMailUnattended(settings, {}, "taro@example.com", k.body, "件名", t);
        EXPECT_EQ(r.unconfirmed, k.how == HangUp::AfterDataEnd) << int(k.how);
    }
}

// Every answer a server may give at every step of the dialogue comes to one
// verdict, and the text says what happened: a refusal quotes the server's
// reply, and only a line that dropped is told as cut.
TEST(SmtpConnection, EveryAnswerAtEveryStepHasOneVerdict)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    using smtppeer::AnswerKind;
    using smtp::Outcome;
    for (const smtppeer::AnswerRow &row : smtppeer::answerRows()) {
        for (const AnswerKind kind : smtppeer::AnswerKinds) {
            if (kind == AnswerKind::Usual && !row.haveUsual)
                continue; // a working STARTTLS is the TLS peer's test
            const std::string cell = std::string(row.name) + " / " + smtppeer::answerKindName(kind);
            const Answer answer = row.answer(kind);
            smtppeer::Scripted server;
            server.offerStartTls = row.step == Step::StartTls;
            server.offerAuth = row.step == Step::Auth;
            server.answer = [&](Step step, int, const QByteArray &) { return step == row.step ? answer : Answer::usual(); };
            ASSERT_TRUE(server.start());
            SmtpSenderSettings settings;
            settings.senderAddress = "shop@example.jp";
            settings.smtpServer = "127.0.0.1";
            settings.port = server.port;
            settings.authMode = smtppeer::authModeFor(row);
            settings.accountName = "shop01";
            settings.password = "s3cret-pw";
            smtp::Transport t;
            t.connectTimeoutSeconds = 2;
            t.totalTimeoutSeconds = 30;
            int refusedAtDataEnd = 0;
            t.afterDataRefused = [&refusedAtDataEnd](int reply) { refusedAtDataEnd = reply; };
            const smtp::Delivery d = smtp::deliver(settings, "shop@example.jp", "taro@example.com", "件名", "本文\r\n", t);
            const Outcome expected = row.verdicts[int(kind)];
            const QByteArray reply = row.reply(kind);
            const bool refusal = !reply.isEmpty();
            EXPECT_EQ(refusedAtDataEnd, row.step == Step::DataEnd && refusal ? reply.left(3).toInt() : 0) << cell;
            EXPECT_EQ(int(d.outcome), int(expected)) << cell;
            EXPECT_EQ(server.kept().size(), expected == Outcome::Accepted || expected == Outcome::Unconfirmed ? 1 : 0)
                << cell;
            EXPECT_EQ(d.unconfirmed, expected == Outcome::Unconfirmed) << cell;
            EXPECT_EQ(d.lineBroken, expected == Outcome::LineBroken && (row.step == Step::Rcpt || row.step == Step::Data))
                << cell;
            if (expected == Outcome::Accepted)
                continue;
            const QString text = smtp::failureText(d);
            EXPECT_FALSE(text.contains("s3cret-pw")) << cell;
            if (refusal) {
                EXPECT_TRUE(text.contains("サーバーの応答：" + QString::fromLatin1(reply))) << cell << ": " << text.toStdString();
                EXPECT_FALSE(text.contains("切れ")) << cell << ": " << text.toStdString();
            } else if (kind == AnswerKind::Dropped && expected != Outcome::Unconfirmed) {
                EXPECT_TRUE(text.contains("切れ")) << cell << ": " << text.toStdString();
                EXPECT_FALSE(text.contains("サーバーの応答：2")) << cell << ": " << text.toStdString();
            } else {
                EXPECT_FALSE(text.contains("切れ")) << cell << ": " << text.toStdString();
            }
            if (expected == Outcome::ServerBusy)
                EXPECT_TRUE(text.contains("しばらくしてから")) << cell << ": " << text.toStdString();
        }
    }
    // The table itself, for the steps a scripted server cannot reach.
    EXPECT_EQ(smtp::verdictOf(smtp::Step::StartTls, smtp::Answer::Expected), Outcome::Accepted);
    EXPECT_EQ(smtp::verdictOf(smtp::Step::Connect, smtp::Answer::Dropped), Outcome::ConnectFailed);
}
