#include "collection/mailsession.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"
#include "common/msgbox.h"
#include "common/testsupport/testsupport.h"
#include "collection/collector.h"
#include "data/erroraddress.h"
#include "data/reception.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <gtest/gtest.h>

using namespace collect;
using testservers::mail;

namespace {

// The subject and body of a message the SMTP peer kept, decoded by Python's
// own e-mail package.
QStringList decoded(const QString &file)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONIOENCODING", "utf-8");
    p.setProcessEnvironment(env);
    p.start("/usr/bin/python3", {"-c",
                                 "import email,sys\n"
                                 "from email.header import decode_header, make_header\n"
                                 "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                                 "cs=m.get_content_charset()\n"
                                 "sys.stdout.write(str(make_header(decode_header(m['Subject'] or '')))+'\\n'+"
                                 "m.get_payload(decode=True).decode(cs))\n",
                                 file});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
}

class Collection : public ::testing::Test {
protected:
    CollectInstallation inst;
    testservers::Dovecot pop;
    testservers::SmtpServer smtpd;
    void SetUp() override
    {
        if (!QFile::exists("/usr/sbin/dovecot"))
            TAV_SKIP_FOR_MISSING_PEER("dovecot is not installed");
        ASSERT_TRUE(pop.start()) << pop.error.toStdString();
        ASSERT_TRUE(smtpd.start()) << smtpd.error.toStdString();
        mailSession().pack = packFor(pop.port, smtpd.port);
    }
};

} // namespace

TEST_F(Collection, ProductionRunAnswersForwardsAndDeletes)
{
    pop.add(mail("taro@example.com", ""));
    pop.add(mail("hanako@example.com", QString(), "Reply-To: Hanako <hanako.k@example.net>\r\n"));
    pop.add(mail("jiro@example.com", "質問です", {}, "一行目\r\n.\r\n.終わり"));
    MailSessionControl c = runSession("HON");
    ASSERT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    EXPECT_EQ(c.ReceivedCount, 3);
    EXPECT_EQ(c.SentCount, 2);
    EXPECT_EQ(c.AcceptedCount, 2);
    EXPECT_EQ(c.DeletedCount, 3);
    EXPECT_EQ(pop.messagesLeft(), 0);
    // The replies go to the address the customer wrote from (Reply-To first),
    // the other mail to the forward address.
    EXPECT_EQ(smtpd.recipients(), QStringList({"taro@example.com", "hanako.k@example.net", "office@example.jp"}));
    const QStringList first = decoded(smtpd.messagePath(1));
    EXPECT_EQ(first.value(0), "受付完了のお知らせ");
    EXPECT_TRUE(first.value(1).startsWith("受付番号　0001")) << first.join('|').toStdString();
    EXPECT_TRUE(decoded(smtpd.messagePath(2)).value(1).startsWith("受付番号　0002"));
    EXPECT_EQ(decoded(smtpd.messagePath(3)).value(0), "空メールではないメールが来ました");
    const QList<MailResult> r = SP_GetMailSessionResults();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[1].ReturnPath, "hanako@example.com");
    EXPECT_EQ(r[2].SendFlag, "TA");
    EXPECT_EQ(r[2].AcceptFlag, "NS");
    EXPECT_TRUE(r[2].MailText.endsWith("一行目\r\n.\r\n.終わり\r\n.\r\n")); // read whole, dots as written
    const QStringList listed = reception::SP_ListReceptionNumbers("A", "011", "20000101", "29991231", "ASC");
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[1].contains("hanako.k@example.net"));

    // Nothing left: a second poll numbers nothing.
    c = runSession("HON");
    EXPECT_EQ(c.Status, "OK");
    EXPECT_EQ(c.ReceivedCount, 0);
    EXPECT_EQ(smtpd.recipients().size(), 3);
}

TEST_F(Collection, RefusedReplyKeepsTheMailAndItsNumber)
{
    pop.add(mail("refuse.me@example.com", ""));
    pop.add(mail("ok@example.com", ""));
    MailSessionControl c = runSession("HON");
    ASSERT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    EXPECT_EQ(c.SentCount, 1);
    EXPECT_EQ(pop.messagesLeft(), 1); // the refused one stays
    QList<MailResult> r = SP_GetMailSessionResults();
    EXPECT_EQ(r[0].SendFlag, "NG");
    EXPECT_EQ(r[0].number, "0001");
    EXPECT_EQ(r[1].number, "0002");
    // Read again, the mail keeps its number: no third number is issued.
    c = runSession("HON");
    r = SP_GetMailSessionResults();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].number, "0001");
    EXPECT_EQ(reception::SP_ListReceptionNumbers("A", "111", "20000101", "29991231", "ASC").size(), 2);
}

TEST_F(Collection, MachineMailIsNeverAnswered)
{
    mailSession().pack.forwardAddress.clear();
    struct Case { QString from; QByteArray headers; } cases[] = {
        {"a@example.com", "Auto-Submitted: auto-replied\r\n"},
        {"b@example.com", "Precedence: bulk\r\n"},
        {"c@example.com", "List-Id: <news.example.com>\r\n"},
        {"MAILER-DAEMON@example.com", ""},
        {"shop@example.jp", ""},
    };
    for (const auto &c : cases)
        pop.add(mail(c.from, "", c.headers));
    pop.add("Return-Path: <>\r\nFrom: x@example.com\r\n\r\nbounce\r\n");
    pop.add(mail("real@example.com", "", "Auto-Submitted: no\r\n"));
    MailSessionControl c = runSession("HON");
    ASSERT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    EXPECT_EQ(smtpd.recipients(), QStringList({"real@example.com"}));
    const QList<MailResult> r = SP_GetMailSessionResults();
    ASSERT_EQ(r.size(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r[i].ReceiveFlag, "JD") << i;
        EXPECT_EQ(r[i].SendFlag, "TN") << i;
    }
}

TEST_F(Collection, FailedMailsDoNotBlockTheWindow)
{
    // Ten mails whose sender cannot be used, then one good one.
    for (int i = 0; i < 10; ++i)
        pop.add(mail(QString("bad%1").arg(i), ""));
    pop.add(mail("good@example.com", ""));
    MailSessionControl c = runSession("HON");
    EXPECT_EQ(c.Status, "OK");
    EXPECT_EQ(c.ReceivedCount, 10);
    EXPECT_EQ(c.SentCount, 0);
    c = runSession("HON"); // the failed ones wait behind the new mail
    EXPECT_EQ(c.SentCount, 1);
    EXPECT_EQ(smtpd.recipients(), QStringList({"good@example.com"}));
    EXPECT_EQ(pop.messagesLeft(), 10);
}

TEST_F(Collection, ForwardFailureKeepsTheMailAndAnsweredOnesAreDeleted)
{
    pop.add(mail("taro@example.com", ""));
    pop.add(mail("jiro@example.com", "質問です"));
    mailSession().pack.forwardAddress = "refuse-office@example.jp";
    MailSessionControl c = runSession("HON");
    EXPECT_EQ(c.Status, "OK");
    EXPECT_EQ(pop.messagesLeft(), 1);
    EXPECT_EQ(SP_GetMailSessionResults()[1].SendFlag, "NN");
    // An SMTP server that cannot be reached stops the handling; the mail is
    // still there for the next run.
    pop.add(mail("saburo@example.com", ""));
    mailSession().pack.smtpPort = testservers::freePort();
    c = runSession("HON");
    EXPECT_EQ(c.Status, "NG");
    EXPECT_EQ(c.ErrorText, "送信時にエラー発生（接続に問題があると思われます）");
    EXPECT_EQ(c.SentCount, 0);
    EXPECT_EQ(pop.messagesLeft(), 2);
}

TEST_F(Collection, ErrorsOfTheDialogue)
{
    mailSession().pack.pop3Password = "wrong";
    MailSessionControl c = runSession("HON");
    EXPECT_EQ(c.Status, "NG");
    EXPECT_EQ(c.ErrorText, "受信時にエラー発生 Pass");
    // Nobody listening: the socket's error, named by the kind of run.
    struct Case { QString mode; QString prefix; } cases[] = {
        {"HON", "Winsock1 Error 受信時のエラー("},
        {"TS2", "Winsock1 Error 受信テスト時のエラー("},
        {"TS4", "Winsock1 Error ＡＬＬ削除の受信時エラー("},
    };
    mailSession().pack = packFor(testservers::freePort(), smtpd.port);
    for (const auto &k : cases) {
        c = runSession(k.mode);
        EXPECT_EQ(c.Status, "NG");
        EXPECT_TRUE(c.ErrorText.startsWith(k.prefix)) << c.ErrorText.toStdString();
    }
    // A reply body without a number marker: nothing is read.
    mailSession().pack = packFor(pop.port, smtpd.port);
    mailSession().pack.replyBody = "ありがとうございます";
    pop.add(mail("taro@example.com", ""));
    c = runSession("HON");
    EXPECT_EQ(c.Status, "NG");
    EXPECT_EQ(c.ErrorText, "本文エラー");
    EXPECT_EQ(SP_GetMailSessionResults().size(), 0);
    EXPECT_EQ(pop.messagesLeft(), 1);
}

TEST_F(Collection, TestsAndPurge)
{
    MailSessionControl c = runSession("TS2");
    EXPECT_EQ(c.Status, "OK");
    pop.add(mail("taro@example.com", ""));
    pop.add(mail("jiro@example.com", "質問です"));
    c = runSession("TS2");
    EXPECT_EQ(c.Status, "OK");
    EXPECT_EQ(pop.messagesLeft(), 2);
    c = runSession("TS1");
    EXPECT_EQ(c.Status, "OK");
    EXPECT_EQ(smtpd.recipients(), QStringList({"shop@example.jp"}));
    c = runSession("TS4");
    EXPECT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    EXPECT_EQ(pop.messagesLeft(), 0);
    EXPECT_EQ(smtpd.recipients(), QStringList({"shop@example.jp", "office@example.jp"}));
    mailSession().pack.ownAddress = "shop";
    c = runSession("TS1");
    EXPECT_EQ(c.ErrorText, "アドレスに不備があります（shop）");
}

TEST(CollectionTls, Pop3sAndStlsCheckTheCertificate)
{
    if (!QFile::exists("/usr/sbin/dovecot") || !QSslSocket::supportsSsl())
        TAV_SKIP_FOR_MISSING_PEER("dovecot or TLS missing");
    CollectInstallation inst;
    testservers::Dovecot pop;
    ASSERT_TRUE(pop.start(true)) << pop.error.toStdString();
    const QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
    struct Case { QString security; int port; bool trusted; QString status; } cases[] = {
        {"2", pop.tlsPort, false, "NG"}, // a certificate nobody vouches for is refused
        {"2", pop.tlsPort, true, "OK"},
        {"1", pop.port, false, "NG"},
        {"1", pop.port, true, "OK"},
    };
    for (const auto &k : cases) {
        QSslConfiguration conf = plain;
        if (k.trusted)
            conf.addCaCertificates(pop.certificate());
        QSslConfiguration::setDefaultConfiguration(conf);
        mailSession().pack = packFor(k.port, 25);
        mailSession().pack.pop3Security = k.security;
        const MailSessionControl c = runSession("TS2");
        EXPECT_EQ(c.Status, k.status) << k.security.toStdString() << " " << c.ErrorText.toStdString();
    }
    QSslConfiguration::setDefaultConfiguration(plain);
}

TEST_F(Collection, DebugModeAsksAndTraces)
{
    pop.add(mail("taro@example.com", ""));
    QStringList traced;
    int shown = 0;
    mailSession().traceSink = [&](const QStringList &l) { traced << l; };
    mailSession().showTraceWindow = [&] { ++shown; };
    msgbox::Recorder boxes(msgbox::Answer::Cancel); // "as if sent", "as if deleted"
    MailSessionControl c = runSession("HON", "A", 20000, 1);
    mailSession().traceSink = nullptr;
    mailSession().showTraceWindow = nullptr;
    mailSessionControl().DebugFlag = 0;
    EXPECT_EQ(c.Status, "OK");
    EXPECT_GE(shown, 2);
    EXPECT_EQ(c.SentCount, 1);
    EXPECT_EQ(c.AcceptedCount, 1);
    EXPECT_EQ(c.DeletedCount, 1);
    EXPECT_EQ(smtpd.recipients().size(), 0); // nothing really sent
    EXPECT_EQ(pop.messagesLeft(), 1);        // nor deleted
    ASSERT_GE(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, "1件目　キャンセルすると送信したつもりになります：taro@example.com");
    EXPECT_EQ(boxes.shown[1].text, "1件目　キャンセルすると削除したつもりになります：taro@example.com");
    EXPECT_TRUE(traced.filter("全ての処理終了 ").size() == 1) << traced.join('\n').toStdString();
    EXPECT_FALSE(traced.join('\n').contains("pw-Secret1"));
    // Read again, the mail keeps its number.
    c = runSession("HON");
    EXPECT_EQ(SP_GetMailSessionResults().value(0).number, "0001");
}

// A sender address the SMTP server could not be given as it is: never sent,
// never "?"-mangled, and the mail stays in the mailbox. Read again it is not
// counted again.
TEST_F(Collection, UnusableSenderAddressIsAnAddressErrorCountedOnce)
{
    pop.add(mail("山田@example.jp", ""));
    pop.add(mail("taro@example.com> NOTIFY=SUCCESS", ""));
    pop.add(mail("ok@example.com", ""));
    MailSessionControl c = runSession("HON");
    ASSERT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    EXPECT_EQ(smtpd.recipients(), QStringList({"ok@example.com"}));
    EXPECT_EQ(c.ReceivedCount, 3);
    EXPECT_EQ(pop.messagesLeft(), 2);
    QList<MailResult> r = SP_GetMailSessionResults();
    ASSERT_EQ(r.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r[i].SendFlag, "NG") << i;
        EXPECT_TRUE(r[i].addressError) << i;
        EXPECT_TRUE(collect::perMailLines(r[i], QTime(1, 2, 3)).join('|').contains("アドレスエラー")) << i;
    }
    // filed in the error-address list, as the campaign sender files its address errors
    mailerror::MailErrorList filed;
    filed.SP_LoadMailErrorList();
    EXPECT_EQ(filed.SP_FindAddressInErrorList("山田@example.jp").found, "ARI") << filed.lines().join('\n').toStdString();
    EXPECT_EQ(filed.SP_FindAddressInErrorList("taro@example.com> NOTIFY=SUCCESS").kind, "AE");
    EXPECT_EQ(filed.lines().size(), 2);
    c = runSession("HON");
    EXPECT_EQ(c.Status, "OK");
    EXPECT_EQ(SP_GetMailSessionResults().size(), 2); // read again
    EXPECT_EQ(c.ReceivedCount, 0);                   // but counted by the first run only
    filed.SP_LoadMailErrorList();
    EXPECT_EQ(filed.lines().size(), 2); // and filed once
    EXPECT_EQ(smtpd.recipients().size(), 1);
    EXPECT_EQ(pop.messagesLeft(), 2);
}

// What the collector sends is marked as automatic, and a forward that comes
// back into the collection mailbox is not forwarded again.
TEST_F(Collection, OwnForwardsAndRepliesDoNotGoRound)
{
    mailSession().pack.forwardAddress = "Office@EXAMPLE.jp";
    pop.add(mail("taro@example.com", ""));
    pop.add(mail("jiro@example.com", "質問です"));
    MailSessionControl c = runSession("HON");
    ASSERT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    ASSERT_EQ(smtpd.recipients().size(), 2);
    auto raw = [&](int n) {
        QFile f(smtpd.messagePath(n));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    EXPECT_TRUE(raw(1).contains("\r\nAuto-Submitted: auto-replied\r\n"));
    EXPECT_TRUE(raw(2).contains("\r\nAuto-Submitted: auto-generated\r\n"));

    // Both come back into the mailbox (the forward address delivers there,
    // the customer's mailbox returns the reply); the one sent as it comes
    // back with the envelope sender the delivery adds.
    pop.add("Return-Path: <office@example.jp>\r\n" + raw(2));
    pop.add("Return-Path: <shop@example.jp>\r\n" + raw(1));
    for (int poll = 0; poll < 2; ++poll) {
        c = runSession("HON");
        EXPECT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    }
    EXPECT_EQ(smtpd.recipients().size(), 2);
    EXPECT_EQ(pop.messagesLeft(), 0);
}
