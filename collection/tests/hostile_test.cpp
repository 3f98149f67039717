// Mailbox servers that lie: text smuggled in with the STLS answer, a
// message count no mailbox holds, answers that trickle or never end. A
// scripted POP3 server in the test's own event loop answers one line at a time.
#include "collection/collector.h"
#include "collection/mailledger.h"
#include "collection/mailsession.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>
#include <sys/resource.h>

using namespace collect;

namespace {

class ScriptedPop3 : public QTcpServer {
public:
    // The answer to each command line (the verb in upper case, the line).
    std::function<QByteArray(const QByteArray &, const QByteArray &)> answer;
    QByteArray injectAfterStls; // sent in the same packet as the STLS answer
    QSslCertificate certificate;
    QSslKey key;
    QList<QByteArray> commands; // every line the client sent, clear or encrypted
    // The command line (trimmed; "" for the greeting) that the server answers
    // its own way: it is handed the socket and answers nothing more.
    QByteArray hostileOn = "-";
    std::function<void(QSslSocket *)> hostile;
    // An answer that is no answer: nothing is sent, and the line stays open.
    static inline const QByteArray Silence = "\x01silence";

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(handle);
        s->setLocalCertificate(certificate);
        s->setPrivateKey(key);
        if (hostile && hostileOn.isEmpty()) {
            hostile(s);
            return;
        }
        s->write("+OK ready\r\n");
        connect(s, &QSslSocket::readyRead, s, [this, s] {
            while (s->canReadLine()) {
                const QByteArray line = s->readLine().trimmed();
                commands << line;
                if (hostile && line == hostileOn) {
                    QObject::disconnect(s, &QSslSocket::readyRead, nullptr, nullptr);
                    hostile(s);
                    return;
                }
                const QByteArray verb = line.split(' ').value(0).toUpper();
                if (verb == "STLS") {
                    s->write("+OK begin TLS\r\n" + injectAfterStls);
                    s->flush();
                    s->startServerEncryption();
                    return;
                }
                const QByteArray a = answer ? answer(verb, line) : QByteArray("+OK\r\n");
                if (a == Silence)
                    continue;
                s->write(a);
                if (verb == "QUIT")
                    s->disconnectFromHost();
            }
        });
    }
};

// A mailbox behind the scripted server: the unique id and text of each mail.
// DELE marks a mail and QUIT answered +OK carries the marks out; the QUIT of
// a session that marked mails does what deleteQuit says.
struct Mailbox {
    enum class Quit { Ok, Refused, Silent, Closed };
    QList<QPair<QByteArray, QByteArray>> mails;
    bool uidl = true;
    Quit deleteQuit = Quit::Ok;
    QSet<int> marked;
    QStringList commands;

    void add(const QByteArray &uid, const QString &from, const QString &subject = "")
    {
        mails << qMakePair(uid, testservers::mail(from, subject));
    }
    void serve(ScriptedPop3 &pop)
    {
        pop.answer = [this](const QByteArray &verb, const QByteArray &line) -> QByteArray {
            commands << QString::fromLatin1(line);
            const int n = line.split(' ').value(1).toInt();
            if (verb == "USER")
                marked.clear();
            if (verb == "STAT")
                return "+OK " + QByteArray::number(mails.size()) + " 400\r\n";
            if (verb == "UIDL") {
                if (!uidl)
                    return "-ERR not supported\r\n";
                QByteArray list = "+OK\r\n";
                for (int i = 0; i < mails.size(); ++i)
                    list += QByteArray::number(i + 1) + ' ' + mails[i].first + "\r\n";
                return list + ".\r\n";
            }
            if ((verb == "RETR" || verb == "DELE") && (n < 1 || n > mails.size()))
                return "-ERR no such message\r\n";
            if (verb == "RETR")
                return "+OK\r\n" + mails[n - 1].second + ".\r\n";
            if (verb == "DELE")
                return marked.insert(n), "+OK\r\n";
            if (verb != "QUIT")
                return "+OK\r\n";
            const Quit q = marked.isEmpty() ? Quit::Ok : deleteQuit;
            if (q == Quit::Ok)
                for (int i = mails.size(); i >= 1; --i)
                    if (marked.contains(i))
                        mails.removeAt(i - 1);
            return q == Quit::Ok        ? QByteArray("+OK bye\r\n")
                   : q == Quit::Refused ? QByteArray("-ERR mailbox locked\r\n")
                   : q == Quit::Silent  ? ScriptedPop3::Silence
                                        : QByteArray();
        };
    }
    int deletes() const { return commands.filter(QRegularExpression("^DELE")).size(); }
};

class Hostile : public ::testing::Test {
protected:
    CollectInstallation inst;
    testservers::SmtpServer smtpd;
    ScriptedPop3 pop;
    QTemporaryDir certs;
    void SetUp() override
    {
        ASSERT_TRUE(smtpd.start()) << smtpd.error.toStdString();
        ASSERT_TRUE(pop.listen(QHostAddress::LocalHost));
        mailSession().pack = packFor(pop.serverPort(), smtpd.port);
    }
    void TearDown() override
    {
        mailSession().limits = Pop3Limits{};
        mailSession().pack = packFor(pop.serverPort(), smtpd.port);
    }
    // Replies sent since the test began, in order.
    QString repliesSince(int before) const { return smtpd.recipients().mid(before).join(','); }

    // Two registration mails, the second one read through the hostile answer.
    void serveTwoMails()
    {
        pop.answer = [](const QByteArray &verb, const QByteArray &line) -> QByteArray {
            if (verb == "STAT")
                return "+OK 2 400\r\n";
            if (verb == "UIDL")
                return "+OK\r\n1 u1\r\n2 u2\r\n.\r\n";
            if (verb == "RETR")
                return "+OK\r\n" + testservers::mail(QString("c%1@example.com").arg(line.mid(5).constData()), "")
                       + ".\r\n";
            return "+OK\r\n";
        };
    }
    // Nothing answered, filed or deleted.
    void expectNothingChanged()
    {
        EXPECT_TRUE(smtpd.recipients().isEmpty());
        EXPECT_EQ(latestReceptionNumber("A"), "0000");
        for (const QByteArray &line : pop.commands)
            EXPECT_FALSE(line.startsWith("DELE")) << line.constData();
    }
};

// Sends first, then piece after piece every everyMs, never the reply's end.
void trickle(QSslSocket *s, const QByteArray &first, const QByteArray &piece, int everyMs)
{
    s->write(first);
    auto *t = new QTimer(s);
    QObject::connect(t, &QTimer::timeout, s, [s, t, piece, n = 0]() mutable {
        if (s->state() != QAbstractSocket::ConnectedState || ++n > 200)
            return t->stop();
        s->write(QByteArray(piece).replace("%d", QByteArray::number(n)));
    });
    t->start(everyMs);
}

// Sends first, then fill again and again as fast as the client takes it, up
// to budget bytes in all; counts what went out.
void flood(QSslSocket *s, const QByteArray &first, const QByteArray &fill, qint64 budget, qint64 &sent)
{
    const QByteArray chunk = fill.repeated(64 * 1024 / fill.size());
    s->write(first);
    sent = first.size();
    QObject::connect(s, &QSslSocket::bytesWritten, s, [s, chunk, budget, &sent] {
        if (s->bytesToWrite() > 0 || sent >= budget || s->state() != QAbstractSocket::ConnectedState)
            return;
        s->write(chunk);
        sent += chunk.size();
    });
}

// The peak memory of this process, in bytes, since the last reset.
qint64 peakMemory()
{
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

bool resetPeakMemory()
{
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

// An answer that keeps trickling in (never long without data, never whole)
// ends the run once the command has waited its time; nothing is answered.
TEST_F(Hostile, AnAnswerThatTricklesEndsTheRunInTime)
{
    struct Case {
        const char *on, *first, *piece;
    };
    const Case cases[] = {
        {"", "+", "O"},                                       // the greeting, a letter at a time
        {"USER shop", "", "+"},                               // the answer to USER
        {"RETR 2", "+OK\r\n", "X-Slow-%d: still coming\r\n"}, // the second mail, a header line at a time
    };
    for (const Case &c : cases) {
        pop.commands.clear();
        serveTwoMails();
        pop.hostileOn = c.on;
        pop.hostile = [&](QSslSocket *s) { trickle(s, c.first, c.piece, 300); };
        mailSession().limits.commandDeadlineMs = 1500;
        QElapsedTimer t;
        t.start();
        const MailSessionControl r = runSession("HON", "A", 12000);
        EXPECT_EQ(r.Status, "NG") << c.on;
        EXPECT_EQ(r.ErrorText, "Time Out Err（受信時）") << c.on;
        EXPECT_TRUE(r.Advice.contains("時間内に終わりませんでした")) << r.Advice.toStdString();
        EXPECT_LT(t.elapsed(), 5000) << c.on; // before the mere silence time-out could have ended it
        expectNothingChanged();
    }
}

// A status line without an end and a mail without an end are read only up to
// their limits: the run ends as a connection error, memory stays small.
TEST_F(Hostile, AnAnswerWithoutEndIsCutOffAtItsLimit)
{
    struct Case {
        const char *name, *first, *fill, *error;
        qsizetype messageBytes;
    };
    const Case cases[] = {
        {"status line", "+OK ", "x", "Winsock1 Error 受信時のエラー(Retr;応答の行が長すぎます)", Pop3Limits{}.messageBytes},
        {"mail", "+OK\r\nSubject: \r\n\r\n", "a body line\r\n", "Winsock1 Error 受信時のエラー(Retr;メールが大きすぎます)",
         2 * 1024 * 1024},
    };
    const qint64 budget = 128ll * 1024 * 1024;
    qint64 sent = 0;
    for (const Case &c : cases) {
        pop.commands.clear();
        serveTwoMails();
        sent = 0;
        pop.hostileOn = "RETR 1";
        pop.hostile = [&](QSslSocket *s) { flood(s, c.first, c.fill, budget, sent); };
        mailSession().limits.messageBytes = c.messageBytes;
        resetPeakMemory();
        const qint64 before = peakMemory();
        const MailSessionControl r = runSession("HON", "A", 15000);
        EXPECT_EQ(r.Status, "NG") << c.name;
        EXPECT_EQ(r.ErrorText, c.error) << c.name;
        EXPECT_LT(sent, budget / 4) << c.name; // cut off while the server was still sending
        EXPECT_LT(peakMemory() - before, 24ll * 1024 * 1024) << c.name;
        expectNothingChanged();
    }
}

TEST_F(Hostile, TextSentWithTheStlsAnswerStopsTheRun)
{
    if (!QSslSocket::supportsSsl())
        TAV_SKIP_FOR_MISSING_PEER("TLS missing");
    ASSERT_TRUE(testservers::makeCertificate(certs.path()));
    QFile c(certs.path() + "/cert.pem"), k(certs.path() + "/key.pem");
    ASSERT_TRUE(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
    pop.certificate = QSslCertificate(c.readAll());
    pop.key = QSslKey(k.readAll(), QSsl::Rsa);
    const QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusted = plain;
    trusted.addCaCertificate(pop.certificate);
    QSslConfiguration::setDefaultConfiguration(trusted);

    // A whole dialogue up to one registration mail, as a man in the middle
    // would put it before the encrypted channel.
    pop.injectAfterStls = "+OK\r\n+OK\r\n+OK 1 100\r\n+OK\r\n1 x\r\n.\r\n+OK\r\n"
                        + testservers::mail("victim@example.com", "") + ".\r\n+OK bye\r\n";
    pop.answer = [](const QByteArray &verb, const QByteArray &) {
        return verb == "STAT" ? QByteArray("+OK 0 0\r\n") : QByteArray("+OK\r\n");
    };
    mailSession().pack.pop3Security = "1";
    const MailSessionControl r = runSession("HON", "A", 15000);
    QSslConfiguration::setDefaultConfiguration(plain);
    EXPECT_EQ(r.Status, "NG");
    EXPECT_TRUE(r.ErrorText.contains("STLS")) << r.ErrorText.toStdString();
    EXPECT_TRUE(smtpd.recipients().isEmpty());
    for (const QByteArray &line : pop.commands)
        EXPECT_FALSE(line.startsWith("USER") || line.startsWith("PASS")) << line.constData();
}

// Built with the address sanitizer, the process already holds terabytes of
// address space for the sanitizer's shadow, so no address-space limit fits:
// there the growth of the heap is watched through the sanitizer's allocator
// hooks instead.
#if defined(__SANITIZE_ADDRESS__)
#define TAV_HEAP_WATCHED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV_HEAP_WATCHED_BY_SANITIZER 1
#endif
#endif

#ifdef TAV_HEAP_WATCHED_BY_SANITIZER
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t), void (*)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *);
}
namespace {
std::atomic<qint64> heapLive{0}, heapPeak{0};
void heapAllocated(const volatile void *, size_t size)
{
    const qint64 now = heapLive.fetch_add(qint64(size)) + qint64(size);
    qint64 peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}
void heapFreed(const volatile void *p)
{
    if (p)
        heapLive.fetch_sub(qint64(__sanitizer_get_allocated_size(p)));
}
} // namespace
#endif

TEST_F(Hostile, AnImpossibleMessageCountReadsOnlyTheRunsShare)
{
    // Two runs of two and ten mails take a few megabytes: the peak growth of
    // the heap (under the sanitizer) or of the memory in use (else) is bounded
    // well below the hundreds of megabytes that a structure sized by the count
    // would take even for a moment.
    const qint64 bound = 48ll * 1024 * 1024;
#ifdef TAV_HEAP_WATCHED_BY_SANITIZER
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(heapAllocated, heapFreed) != 0;
    ASSERT_TRUE(hooked);
    const qint64 heapBefore = heapLive.load();
    heapPeak.store(heapBefore);
#else
    // The address space is limited too, so that a structure for two thousand
    // million keys fails at once instead of filling the machine.
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    rlimit tight = old;
    tight.rlim_cur = 3ull << 30;
    setrlimit(RLIMIT_AS, &tight);
    ASSERT_TRUE(resetPeakMemory());
    const qint64 memoryBefore = peakMemory();
#endif
    int retrs = 0;
    for (const bool uidl : {true, false}) {
        retrs = 0;
        pop.answer = [&](const QByteArray &verb, const QByteArray &line) -> QByteArray {
            if (verb == "STAT")
                return "+OK 2000000000 1\r\n";
            if (verb == "UIDL")
                return uidl ? QByteArray("+OK\r\n1 a1\r\n2 a2\r\n.\r\n") : QByteArray("-ERR no\r\n");
            if (verb == "RETR") {
                ++retrs;
                const int n = line.split(' ').value(1).toInt();
                return "+OK\r\n" + testservers::mail(QString("c%1@example.com").arg(n), "") + ".\r\n";
            }
            return "+OK\r\n";
        };
        const MailSessionControl r = runSession("HON", "A", 20000);
        EXPECT_EQ(r.Status, "OK") << uidl << " " << r.ErrorText.toStdString();
        EXPECT_EQ(retrs, uidl ? 2 : 20) << uidl; // without ids each mail is read again before DELE
        EXPECT_EQ(r.ReceivedCount, uidl ? 2 : 10) << uidl;
    }
#ifdef TAV_HEAP_WATCHED_BY_SANITIZER
    EXPECT_LT(heapPeak.load() - heapBefore, bound) << "heap bytes at the peak of the runs";
#else
    EXPECT_LT(peakMemory() - memoryBefore, bound) << "bytes in use at the peak of the runs";
    setrlimit(RLIMIT_AS, &old);
#endif
}

// A mail answered and filed whose deletion the server never carried out (it
// answered DELE and closed before answering QUIT, or the delete session found
// no server) is deleted by the next run without a second reply, without being
// filed or counted again; then the ledger holds nothing more of it.
TEST_F(Hostile, AMailWhoseDeletionDidNotHappenIsNotAnsweredAgain)
{
    enum Fault { ClosedBeforeQuit, DeleteSessionRefused, DeletedButClosedBeforeQuit };
    struct Case {
        const char *name;
        Fault fault;
        bool uidl;
    };
    const Case cases[] = {
        {"closed before QUIT", ClosedBeforeQuit, true},
        {"closed before QUIT, no UIDL", ClosedBeforeQuit, false},
        {"delete session refused", DeleteSessionRefused, true},
        {"delete session refused, no UIDL", DeleteSessionRefused, false},
        {"deleted, closed before QUIT", DeletedButClosedBeforeQuit, true},
        {"deleted, closed before QUIT, no UIDL", DeletedButClosedBeforeQuit, false},
    };
    const quint16 port = pop.serverPort();
    char id = 'A';
    for (const Case &c : cases) {
        // The mailbox: unique id and text of each mail; DELE marks, QUIT carries out.
        QList<QPair<QByteArray, QByteArray>> box;
        QSet<int> marked;
        bool faulty = true;
        const QString cid(QLatin1Char(id++));
        QString ledgerAtDele; // the ledger on disk when the first DELE came
        pop.answer = [&](const QByteArray &verb, const QByteArray &line) -> QByteArray {
            const int n = line.split(' ').value(1).toInt();
            if (verb == "USER")
                marked.clear();
            if (verb == "STAT")
                return "+OK " + QByteArray::number(box.size()) + " 400\r\n";
            if (verb == "UIDL") {
                if (!c.uidl)
                    return "-ERR not supported\r\n";
                QByteArray list = "+OK\r\n";
                for (int i = 0; i < box.size(); ++i)
                    list += QByteArray::number(i + 1) + ' ' + box[i].first + "\r\n";
                return list + ".\r\n";
            }
            if ((verb == "RETR" || verb == "DELE") && (n < 1 || n > box.size()))
                return "-ERR no such message\r\n";
            if (verb == "RETR")
                return "+OK\r\n" + box[n - 1].second + ".\r\n";
            if (verb == "DELE") {
                if (faulty)
                    ledgerAtDele = textfile::readLines(MailLedger::pathFor(cid)).value_or(QStringList()).join('|');
                return marked.insert(n), "+OK\r\n";
            }
            if (verb != "QUIT")
                return "+OK\r\n";
            const bool deleteSession = !marked.isEmpty();
            if (faulty && c.fault == DeleteSessionRefused && !deleteSession)
                pop.close(); // the delete session that follows finds nobody
            if (!faulty || c.fault != ClosedBeforeQuit)
                for (int i = box.size(); i >= 1; --i)
                    if (marked.contains(i))
                        box.removeAt(i - 1);
            return faulty && deleteSession ? QByteArray() : QByteArray("+OK bye\r\n");
        };
        const int sentBefore = smtpd.recipients().size();
        box = {{"u1", testservers::mail("taro@example.com", "")}};
        MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "NG") << c.name;
        EXPECT_EQ(r.SentCount, 1) << c.name; // the reply went out before the delete pass failed
        EXPECT_EQ(r.AcceptedCount, 1) << c.name;
        EXPECT_EQ(smtpd.recipients().mid(sentBefore).join(',').toStdString(), "taro@example.com") << c.name;
        if (c.fault != DeleteSessionRefused) { // the mark was on disk before the DELE
            EXPECT_TRUE(ledgerAtDele.endsWith("\t1")) << c.name << " " << ledgerAtDele.toStdString();
        }
        EXPECT_EQ(box.size(), c.fault == DeletedButClosedBeforeQuit ? 0 : 1) << c.name;

        faulty = false;
        if (!pop.isListening()) {
            ASSERT_TRUE(pop.listen(QHostAddress::LocalHost, port));
        }
        box << qMakePair(QByteArray("u2"), testservers::mail("hanako@example.com", ""));
        pop.commands.clear();
        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtpd.recipients().mid(sentBefore).join(',').toStdString(), "taro@example.com,hanako@example.com")
            << c.name;
        EXPECT_EQ(r.ReceivedCount, 1) << c.name;
        EXPECT_EQ(r.SentCount, 1) << c.name;
        EXPECT_EQ(r.AcceptedCount, 1) << c.name;
        EXPECT_EQ(latestReceptionNumber(cid), "0002") << c.name;
        EXPECT_TRUE(box.isEmpty()) << c.name;
        if (c.uidl && c.fault != DeletedButClosedBeforeQuit) { // only deleted, not read again
            EXPECT_FALSE(pop.commands.contains("RETR 1")) << c.name;
        }
        // Every mail left the mailbox: the ledger keeps none of them.
        const auto ledger = textfile::readLines(MailLedger::pathFor(cid));
        EXPECT_TRUE(ledger && ledger->isEmpty()) << c.name << " " << (ledger ? ledger->join('|').toStdString() : "");
    }
}

// With the shop's test setting the mails stay in the mailbox on purpose: each
// run answers them again, as before.
TEST_F(Hostile, MailsKeptForTheShopsTestAreAnsweredAgain)
{
    serveTwoMails();
    tav::ctx().settings.collectionDebug = "1";
    for (int run = 1; run <= 2; ++run) {
        const MailSessionControl r = runSession("HON", "A", 15000);
        EXPECT_EQ(r.Status, "OK") << run;
        EXPECT_EQ(r.SentCount, 2) << run;
        EXPECT_EQ(r.DeletedCount, 2) << run;
    }
    EXPECT_EQ(smtpd.recipients().size(), 4);
    for (const QByteArray &line : pop.commands)
        EXPECT_FALSE(line.startsWith("DELE")) << line.constData();
}

// A refused log-on says in Japanese what to check, with the server's words.
TEST_F(Hostile, ARefusedLogOnSaysWhatToCheck)
{
    pop.answer = [](const QByteArray &verb, const QByteArray &) {
        return verb == "PASS" ? QByteArray("-ERR [AUTH] Authentication failed.\r\n") : QByteArray("+OK\r\n");
    };
    const MailSessionControl r = runSession("TS2", "A", 15000);
    EXPECT_EQ(r.Status, "NG");
    EXPECT_EQ(r.ErrorText, "テスト受信時にエラー発生 Pass");
    EXPECT_TRUE(r.Advice.contains("アカウント名とパスワードを確認してください")) << r.Advice.toStdString();
    EXPECT_TRUE(r.Advice.contains("サーバーの応答：-ERR [AUTH] Authentication failed.")) << r.Advice.toStdString();
    EXPECT_FALSE(r.Advice.contains("pw-Secret1"));
    // nothing listening: the server and port to check
    mailSession().pack.pop3Port = testservers::freePort();
    const MailSessionControl c = runSession("TS2", "A", 15000);
    EXPECT_EQ(c.Status, "NG");
    EXPECT_TRUE(c.Advice.contains("POP3サーバー名とポート番号を確認してください")) << c.Advice.toStdString();
}

// Without the server's +OK to QUIT its DELEs were not carried out: nothing
// counts as deleted until a run whose QUIT was confirmed.
TEST_F(Hostile, OnlyWhatQuitConfirmedCountsAsDeleted)
{
    struct Case {
        const char *name;
        Mailbox::Quit quit;
        bool uidl;
    };
    const Case cases[] = {
        {"QUIT refused", Mailbox::Quit::Refused, true},
        {"QUIT refused, no unique ids", Mailbox::Quit::Refused, false},
        {"QUIT never answered", Mailbox::Quit::Silent, true},
        {"closed at QUIT", Mailbox::Quit::Closed, true},
    };
    mailSession().limits.replyTimeoutMs = 1500;
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box;
        box.serve(pop);
        box.uidl = c.uidl;
        box.add("u1", "taro@example.com");
        box.add("u2", "jiro@example.com", "質問です");
        box.deleteQuit = c.quit;
        MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.SentCount, 1) << c.name;
        EXPECT_EQ(r.DeletedCount, 0) << c.name;
        for (const MailResult &m : mailSession().results())
            EXPECT_EQ(m.DeleteFlag, "NG") << c.name;
        EXPECT_EQ(box.mails.size(), 2) << c.name;

        box.deleteQuit = Mailbox::Quit::Ok;
        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name;
        EXPECT_EQ(r.SentCount, 0) << c.name;
        EXPECT_EQ(r.DeletedCount, 2) << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
    }
}
