// Mailbox servers that lie: text smuggled in with the STLS answer, a
// message count no mailbox holds, answers that trickle or never end. A
// scripted POP3 server in the test's own event loop answers one line at a time.
#include "collection/collector.h"
#include "collection/collectorlog.h"
#include "collection/mailledger.h"
#include "collection/mailsession.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "data/erroraddress.h"
#include "data/reception.h"
#include "data/tests/smtppeer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>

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
    // An answer that drops the line instead.
    static inline const QByteArray Drop = "\x01drop";
    // Asked first for each command (the verb; "" for the greeting) of the
    // session (from 1, counted from the server's start): an answer of its
    // own, Silence or Drop; empty: the usual answer.
    std::function<QByteArray(const QByteArray &verb, int session)> intercept;
    int sessions() const { return m_sessions; }

protected:
    // An answer of intercept sent; false when there was none.
    bool intercepted(QSslSocket *s, const QByteArray &verb, int session)
    {
        const QByteArray a = intercept ? intercept(verb, session) : QByteArray();
        if (a.isEmpty())
            return false;
        if (a == Drop) {
            QObject::disconnect(s, &QSslSocket::readyRead, nullptr, nullptr);
            s->disconnectFromHost();
        } else if (a != Silence) {
            s->write(a);
        }
        return true;
    }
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
        const int session = ++m_sessions;
        if (!intercepted(s, "", session))
            s->write("+OK ready\r\n");
        connect(s, &QSslSocket::readyRead, s, [this, s, session] {
            while (s->state() == QAbstractSocket::ConnectedState && s->canReadLine()) {
                const QByteArray line = s->readLine().trimmed();
                commands << line;
                if (hostile && line == hostileOn) {
                    QObject::disconnect(s, &QSslSocket::readyRead, nullptr, nullptr);
                    hostile(s);
                    return;
                }
                const QByteArray verb = line.split(' ').value(0).toUpper();
                if (intercepted(s, verb, session))
                    continue;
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

private:
    int m_sessions = 0;
};

// A mailbox behind the scripted server: the unique id and text of each mail.
// DELE marks a mail and QUIT answered +OK carries the marks out; the QUIT of
// a session that marked mails does what deleteQuit says.
struct Mailbox {
    // Closed: the marks are not carried out; DoneThenClosed: they are, but
    // the answer never comes.
    enum class Quit { Ok, Refused, Silent, Closed, DoneThenClosed };
    QList<QPair<QByteArray, QByteArray>> mails;
    bool uidl = true;
    bool sizes = true;                // false: LIST refused
    bool top = true;                  // false: TOP refused
    QHash<int, QByteArray> topAnswer; // message number -> its own answer to TOP (a refusal, an empty header)
    QByteArray retrStatus = "+OK\r\n"; // the status line before a mail
    Quit deleteQuit = Quit::Ok;
    QSet<int> marked;
    QStringList commands;
    std::function<void(const QByteArray &verb)> onCommand; // before the answer
    // Fields the server adds to a mail it handed out (RETR), from its next
    // command on, as a server that writes its mailbox file back marks a
    // mail as read; "%n" stands for the mail's number.
    QByteArray marksAfterRetrieval;

    Mailbox(ScriptedPop3 &pop, bool withUidl = true) : uidl(withUidl) { serve(pop); }

    void add(const QByteArray &uid, const QString &from, const QString &subject = "")
    {
        mails << qMakePair(uid, testservers::mail(from, subject));
    }
    void serve(ScriptedPop3 &pop)
    {
        pop.answer = [this](const QByteArray &verb, const QByteArray &line) -> QByteArray {
            commands << QString::fromLatin1(line);
            if (onCommand)
                onCommand(verb);
            const int n = line.split(' ').value(1).toInt();
            markRetrieved(verb == "RETR" ? n : 0);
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
            if (verb == "LIST") {
                if (!sizes)
                    return "-ERR not now\r\n";
                QByteArray listing = "+OK\r\n";
                for (int i = 0; i < mails.size(); ++i)
                    listing += QByteArray::number(i + 1) + ' ' + QByteArray::number(mails[i].second.size()) + "\r\n";
                return listing + ".\r\n";
            }
            if ((verb == "RETR" || verb == "DELE" || verb == "TOP") && (n < 1 || n > mails.size()))
                return "-ERR no such message\r\n";
            if (verb == "TOP") {
                if (!top)
                    return "-ERR not supported\r\n";
                if (topAnswer.contains(n))
                    return topAnswer.value(n);
                const QByteArray &m = mails[n - 1].second;
                const qsizetype end = m.indexOf("\r\n\r\n");
                return "+OK\r\n" + (end < 0 ? m : m.left(end + 4)) + ".\r\n";
            }
            if (verb == "RETR")
                return retrStatus + mails[n - 1].second + ".\r\n";
            if (verb == "DELE")
                return marked.insert(n), "+OK\r\n";
            if (verb != "QUIT")
                return "+OK\r\n";
            const Quit q = marked.isEmpty() ? Quit::Ok : deleteQuit;
            if (q == Quit::Ok || q == Quit::DoneThenClosed)
                for (int i = mails.size(); i >= 1; --i)
                    if (marked.contains(i))
                        mails.removeAt(i - 1);
            marked.clear(); // carried out or not, they were this session's
            return q == Quit::Ok        ? QByteArray("+OK bye\r\n")
                   : q == Quit::Refused ? QByteArray("-ERR mailbox locked\r\n")
                   : q == Quit::Silent  ? ScriptedPop3::Silence
                                        : QByteArray();
        };
    }
    int deletes() const { return commands.filter(QRegularExpression("^DELE")).size(); }

private:
    // Marks the mail handed out by the command before; n: the mail this one hands out.
    void markRetrieved(int n)
    {
        if (m_retrieved >= 1 && m_retrieved <= mails.size() && !marksAfterRetrieval.isEmpty()) {
            QByteArray &m = mails[m_retrieved - 1].second;
            if (!m.contains("\r\nStatus: RO"))
                m.insert(m.indexOf("\r\n\r\n") + 2, QByteArray(marksAfterRetrieval).replace("%n", QByteArray::number(m_retrieved)));
        }
        m_retrieved = n;
    }
    int m_retrieved = 0;
};

// A ledger that keeps no mail: its count line alone.
const QString EmptyLedger = QStringLiteral("DMLHA\t2\t0");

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
        mailSession().transport = smtp::Transport{20, 120};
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
            if (verb == "LIST")
                return "+OK\r\n1 200\r\n2 200\r\n.\r\n";
            if (verb == "RETR")
                return "+OK\r\n" + testservers::mail(QString("c%1@example.com").arg(line.mid(5).constData()), "")
                       + ".\r\n";
            if (verb == "TOP")
                return "-ERR no TOP here\r\n";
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

// The processor time of the calling thread, in seconds.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

} // namespace

// A test waiting for a run sleeps while the mailbox is silent: one that polls
// without sleep takes the processor from the servers beside it.
TEST_F(Hostile, ATestWaitingForASilentMailboxLeavesTheProcessorFree)
{
    pop.answer = [](const QByteArray &, const QByteArray &) { return ScriptedPop3::Silence; };
    mailSession().limits.replyTimeoutMs = 1500;
    QElapsedTimer wall;
    wall.start();
    const double before = threadCpuSeconds();
    const MailSessionControl r = runSession("HON", "A", 12000);
    const double spent = threadCpuSeconds() - before;
    EXPECT_EQ(r.ErrorText, "Time Out Err（受信時）");
    ASSERT_GE(wall.elapsed(), 1000); // the time-out, give or take the timer's slack
    EXPECT_LT(spent, 0.2 * double(wall.elapsed()) / 1000) << spent << " s of " << wall.elapsed() << " ms";
}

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

namespace {
// The peak growth since start() of the heap (under the sanitizer) or of the
// memory in use (else).
class PeakGrowth {
public:
    bool start()
    {
#ifdef TAV_HEAP_WATCHED_BY_SANITIZER
        static const bool hooked = __sanitizer_install_malloc_and_free_hooks(heapAllocated, heapFreed) != 0;
        m_before = heapLive.load();
        heapPeak.store(m_before);
        return hooked;
#else
        if (!resetPeakMemory())
            return false;
        m_before = peakMemory();
        return true;
#endif
    }
    qint64 bytes() const
    {
#ifdef TAV_HEAP_WATCHED_BY_SANITIZER
        return heapPeak.load() - m_before;
#else
        return peakMemory() - m_before;
#endif
    }

private:
    qint64 m_before = 0;
};
} // namespace

TEST_F(Hostile, AnImpossibleMessageCountReadsOnlyTheRunsShare)
{
    // Two runs of two and ten mails take a few megabytes: the peak growth of
    // the heap (under the sanitizer) or of the memory in use (else) is bounded
    // well below the hundreds of megabytes that a structure sized by the count
    // would take even for a moment.
    const qint64 bound = 48ll * 1024 * 1024;
#ifndef TAV_HEAP_WATCHED_BY_SANITIZER
    // The address space is limited too, so that a structure for two thousand
    // million keys fails at once instead of filling the machine.
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    rlimit tight = old;
    tight.rlim_cur = 3ull << 30;
    setrlimit(RLIMIT_AS, &tight);
#endif
    PeakGrowth growth;
    ASSERT_TRUE(growth.start());
    int retrs = 0;
    for (const bool uidl : {true, false}) {
        retrs = 0;
        pop.answer = [&](const QByteArray &verb, const QByteArray &line) -> QByteArray {
            if (verb == "STAT")
                return "+OK 2000000000 1\r\n";
            if (verb == "UIDL")
                return uidl ? QByteArray("+OK\r\n1 a1\r\n2 a2\r\n.\r\n") : QByteArray("-ERR no\r\n");
            if (verb == "LIST")
                return QByteArray("+OK\r\n1 200\r\n2 200\r\n.\r\n");
            if (verb == "RETR") {
                ++retrs;
                const int n = line.split(' ').value(1).toInt();
                return "+OK\r\n" + testservers::mail(QString("c%1@example.com").arg(n), "") + ".\r\n";
            }
            if (verb == "TOP")
                return QByteArray("-ERR no TOP here\r\n");
            return "+OK\r\n";
        };
        const MailSessionControl r = runSession("HON", "A", 20000);
        EXPECT_EQ(r.Status, "OK") << uidl << " " << r.ErrorText.toStdString();
        EXPECT_EQ(retrs, uidl ? 2 : 20) << uidl; // without ids each mail is read again before DELE
        EXPECT_EQ(r.ReceivedCount, uidl ? 2 : 10) << uidl;
    }
    EXPECT_LT(growth.bytes(), bound) << "bytes at the peak of the runs";
#ifndef TAV_HEAP_WATCHED_BY_SANITIZER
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
        Mailbox box(pop, c.uidl);
        box.deleteQuit = c.fault == ClosedBeforeQuit ? Mailbox::Quit::Closed : Mailbox::Quit::DoneThenClosed;
        const QString cid(QLatin1Char(id++));
        QString ledgerAtDele; // the ledger on disk when the first DELE came
        box.onCommand = [&](const QByteArray &verb) {
            if (verb == "DELE" && ledgerAtDele.isNull())
                ledgerAtDele = textfile::readLines(MailLedger::pathFor(cid)).value_or(QStringList()).join('|');
            if (verb == "QUIT" && c.fault == DeleteSessionRefused && box.marked.isEmpty() && box.deleteQuit != Mailbox::Quit::Ok)
                pop.close(); // the delete session that follows finds nobody
        };
        const int sentBefore = smtpd.recipients().size();
        box.add("u1", "taro@example.com");
        MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "NG") << c.name;
        EXPECT_EQ(r.SentCount, 1) << c.name; // the reply went out before the delete pass failed
        EXPECT_EQ(r.AcceptedCount, 1) << c.name;
        EXPECT_EQ(smtpd.recipients().mid(sentBefore).join(',').toStdString(), "taro@example.com") << c.name;
        if (c.fault != DeleteSessionRefused) { // the mark was on disk before the DELE
            EXPECT_TRUE(ledgerAtDele.contains(QRegularExpression("\t1(\t\\d+)?$"))) << c.name << " " << ledgerAtDele.toStdString();
        }
        EXPECT_EQ(box.mails.size(), c.fault == DeletedButClosedBeforeQuit ? 0 : 1) << c.name;

        box.deleteQuit = Mailbox::Quit::Ok;
        if (!pop.isListening()) {
            ASSERT_TRUE(pop.listen(QHostAddress::LocalHost, port));
        }
        box.add("u2", "hanako@example.com");
        pop.commands.clear();
        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtpd.recipients().mid(sentBefore).join(',').toStdString(), "taro@example.com,hanako@example.com")
            << c.name;
        EXPECT_EQ(r.ReceivedCount, 1) << c.name;
        EXPECT_EQ(r.SentCount, 1) << c.name;
        EXPECT_EQ(r.AcceptedCount, 1) << c.name;
        EXPECT_EQ(latestReceptionNumber(cid), "0002") << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        if (c.uidl && c.fault != DeletedButClosedBeforeQuit) { // only deleted, not read again
            EXPECT_FALSE(pop.commands.contains("RETR 1")) << c.name;
        }
        // Every mail left the mailbox: the ledger keeps none of them.
        const auto ledger = textfile::readLines(MailLedger::pathFor(cid));
        EXPECT_TRUE(ledger && *ledger == QStringList{EmptyLedger}) << c.name << " " << (ledger ? ledger->join('|').toStdString() : "");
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
        EXPECT_EQ(r.ReceivedCount, 2) << run;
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

// A mail answered whose deletion did not happen is met by the next run under
// another key: the server gives unique ids in one run and not in the other,
// or the shop wrote the same server another way. Nobody is answered twice.
TEST_F(Hostile, AMailMetUnderAnotherKeyIsNotAnsweredAgain)
{
    struct Case {
        const char *name;
        bool uidlFirst, uidlThen;
        const char *serverThen;
    };
    const Case cases[] = {
        {"unique ids, then none", true, false, "127.0.0.1"},
        {"no unique ids, then some", false, true, "127.0.0.1"},
        {"server renamed", true, true, "localhost"},
        {"server renamed, no unique ids", false, false, "localhost"},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop);
        box.add("u1", "taro@example.com");
        box.uidl = c.uidlFirst;
        box.deleteQuit = Mailbox::Quit::Closed; // the server keeps the mail
        const int before = smtpd.recipients().size();
        mailSession().pack.pop3Server = "127.0.0.1";
        MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.SentCount, 1) << c.name;
        ASSERT_EQ(box.mails.size(), 1) << c.name;

        box.uidl = c.uidlThen;
        box.deleteQuit = Mailbox::Quit::Ok;
        box.add("u2", "hanako@example.com");
        mailSession().pack.pop3Server = c.serverThen;
        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(repliesSince(before).toStdString(), "taro@example.com,hanako@example.com") << c.name;
        EXPECT_EQ(r.ReceivedCount, 1) << c.name;
        EXPECT_EQ(latestReceptionNumber(cid), "0002") << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        const auto ledger = textfile::readLines(MailLedger::pathFor(cid));
        EXPECT_TRUE(ledger && *ledger == QStringList{EmptyLedger}) << c.name;
    }
}

// A mail an earlier run answered, whose deletion did not happen, is known by
// the line that run wrote, in this layout or an earlier one: it is only
// deleted.
TEST_F(Hostile, ALedgerOfTheEarlierLayoutStillReads)
{
    // What each layout hashes for the mail's key: its id with the server's
    // name, its id, its text with the server's status line.
    const QByteArray text = "+OK\r\n" + testservers::mail("taro@example.com", "") + ".\r\n";
    const QList<QPair<QByteArray, bool>> keys = {{"127.0.0.1\nshop\nu1", true}, {"uid\nshop\nu1", true}, {"text\n" + text, false}};
    for (const auto &[keyed, uidl] : keys) {
        Mailbox box(pop, uidl);
        box.add("u1", "taro@example.com");
        const QByteArray key = QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toHex();
        ASSERT_TRUE(textfile::writeLines(MailLedger::pathFor("A"), {QString::fromLatin1(key) + "\t0001\t0\t1"}));
        const MailSessionControl r = runSession("HON", "A", 15000);
        EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
        EXPECT_TRUE(smtpd.recipients().isEmpty());
        EXPECT_EQ(r.ReceivedCount, 0);
        EXPECT_EQ(r.DeletedCount, 1);
        EXPECT_TRUE(box.mails.isEmpty());
        EXPECT_EQ(box.commands.contains("RETR 1"), !uidl); // with unique ids not even read
        const auto month = SP_ReadCollectorLog(QDate::currentDate().toString("yyyyMM"));
        EXPECT_FALSE(month && month->lines.join('\n').contains("DMLHA_"));
    }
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
    mailSession().limits.replyTimeoutMs = 3000; // for the QUIT never answered
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop, c.uidl);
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

// With a ledger that cannot be written nothing is sent: each run would answer
// every mail again. The run ends with a message that says what to check.
TEST_F(Hostile, ALedgerThatCannotBeWrittenStopsTheRunBeforeAnythingIsSent)
{
    char id = 'A';
    for (const bool uidl : {true, false}) {
        const QString cid(QLatin1Char(id++));
        ASSERT_TRUE(QDir().mkpath(MailLedger::pathFor(cid))); // a folder where the file belongs
        Mailbox box(pop, uidl);
        box.add("u1", "taro@example.com");
        box.add("u2", "jiro@example.com", "質問です");
        for (int run = 1; run <= 2; ++run) {
            const MailSessionControl r = runSession("HON", cid, 15000);
            EXPECT_EQ(r.Status, "NG") << uidl << run;
            EXPECT_EQ(r.ErrorText.toStdString(), "受信済みメールの記録に書き込めないため、メールを送りませんでした");
            EXPECT_TRUE(r.Advice.contains("DMLHA_" + cid + ".UID")) << r.Advice.toStdString();
            EXPECT_EQ(r.SentCount, 0);
            EXPECT_EQ(r.ReceivedCount, 0);
        }
        EXPECT_TRUE(smtpd.recipients().isEmpty()) << uidl;
        EXPECT_EQ(latestReceptionNumber(cid), "0000");
        EXPECT_EQ(box.deletes(), 0);
        EXPECT_EQ(box.mails.size(), 2);
    }
}

// A ledger cut short, garbled, written by another program or grown huge is
// read before the connection, in bounded memory: the run goes on with what
// could be read, the collector's log says once that it could not be read
// whole, and what was read stands.
TEST_F(Hostile, ADamagedOrHugeLedgerIsReadBeforeTheConnectionAndToldOnce)
{
    enum Damage { Cut, CutInsideItsLastLine, Emptied, Garbled, Foreign, Huge };
    struct Case {
        const char *name;
        Damage damage;
        int repliesAgain; // of the two mails whose entries were damaged
    };
    const Case cases[] = {
        {"cut after its first mail", Cut, 1},
        {"cut inside its last line", CutInsideItsLastLine, 1},
        {"emptied", Emptied, 2},
        {"first mail garbled", Garbled, 1},
        {"another program's file", Foreign, 2},
        {"grown to 109 MB", Huge, 0},
    };
    const QString month = QDate::currentDate().toString("yyyyMM");
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        const QString path = MailLedger::pathFor(cid);
        Mailbox box(pop);
        box.add("u1", "taro@example.com");
        box.add("u2", "hanako@example.com");
        box.deleteQuit = Mailbox::Quit::Closed; // both answered, both kept by the server
        const int before = smtpd.recipients().size();
        ASSERT_EQ(runSession("HON", cid, 15000).SentCount, 2) << c.name;

        QFile f(path);
        QByteArray text = (f.open(QIODevice::ReadOnly), f.readAll());
        f.close();
        const QList<QByteArray> lines = text.split('\n');
        ASSERT_GE(lines.size(), 3) << text.constData();
        if (c.damage == Cut)
            text = text.left(text.lastIndexOf('\n', text.size() - 2) + 1);
        else if (c.damage == CutInsideItsLastLine) // after its failure count: its state lost
            text = text.left(text.indexOf("\t0\t", text.lastIndexOf('\n', text.size() - 2)) + 3);
        else if (c.damage == Emptied)
            text.clear();
        else if (c.damage == Garbled)
            text.replace(lines[lines.size() - 3], "\x82\xa0\xff" + lines[lines.size() - 3].mid(6, 9));
        else if (c.damage == Foreign)
            text = "[Settings]\r\nWindow=0,0,640,480\r\n";
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        if (c.damage == Huge) {
            // Entries of mails long gone, far more than any mailbox holds.
            QByteArray chunk;
            for (int i = 0; i < 2400000; ++i) {
                chunk += QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha1).toHex()
                         + "\t0001\t0\t1\r\n";
                if (chunk.size() > (1 << 20))
                    f.write(chunk), chunk.clear();
            }
            f.write(chunk);
        }
        f.close();
        if (c.damage == Huge)
            EXPECT_GT(QFileInfo(path).size(), 100ll * 1000 * 1000);

        box.deleteQuit = Mailbox::Quit::Ok;
        const int logged = SP_ReadCollectorLog(month).value_or(CollectorLogMonth{}).lines.filter("DMLHA_" + cid).size();
        PeakGrowth growth;
        ASSERT_TRUE(growth.start());
        MailSessionControl r = runSession("HON", cid, 60000);
        EXPECT_LT(growth.bytes(), 64ll * 1024 * 1024) << c.name;
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtpd.recipients().size() - before, 2 + c.repliesAgain) << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        const QStringList log = SP_ReadCollectorLog(month).value_or(CollectorLogMonth{}).lines.filter("DMLHA_" + cid);
        EXPECT_EQ(log.size() - logged, 1) << c.name << " " << log.join('\n').toStdString();

        // Read whole from now on: the log says nothing more.
        box.add("u3", "jiro@example.com");
        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.SentCount, 1) << c.name;
        EXPECT_EQ(SP_ReadCollectorLog(month).value_or(CollectorLogMonth{}).lines.filter("DMLHA_" + cid).size(), log.size())
            << c.name;
        EXPECT_LT(QFileInfo(path).size(), 4096) << c.name;
    }
}

// One production run in a child process started afresh, in the parent's
// installation: TAV_COLLECT_CHILD holds the program folder, the POP3 and
// SMTP ports and the collection ID.
TEST(HostileChild, DISABLED_OneRun)
{
    const QStringList args = qEnvironmentVariable("TAV_COLLECT_CHILD").split('|');
    ASSERT_EQ(args.size(), 4);
    CollectInstallation::attach(args[0]);
    mailSession().pack = packFor(args[1].toInt(), args[2].toInt());
    mailSession().pack.collectionId = args[3];
    runSession("HON", args[3], 60000);
}

// Where a child's run is killed: at RCPT, once the data's end has come
// (before its answer), or at the QUIT that follows the server's answer to
// the data's end, while the server holds QUIT's own answer.
enum class KillAt { Rcpt, DataEnd, Quit };

// Starts one production run of the collection cid in a child process and
// kills it when the peer calls the hook this sets. True when it was killed;
// output gets what the child said.
bool killChildRun(smtppeer::Scripted &smtp, quint16 pop3Port, const QString &program, const QString &cid,
                  KillAt at, std::string &output, const std::function<void()> &beforeKill = {})
{
    QProcess child;
    std::atomic<qint64> pid{0};
    std::atomic<bool> killed{false};
    const auto killIt = [&](int) {
        while (pid.load() == 0) // the child may reach the server before start() returns here
            ::usleep(1000);
        if (beforeKill)
            beforeKill();
        if (!killed.exchange(true))
            ::kill(pid_t(pid.load()), SIGKILL);
    };
    smtp.onRcpt = at == KillAt::Rcpt ? killIt : std::function<void(int)>();
    smtp.onDataEnd = at == KillAt::DataEnd ? killIt : std::function<void(int)>();
    smtp.onQuit = at == KillAt::Quit ? killIt : std::function<void(int)>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAV_COLLECT_CHILD", QStringList{program, QString::number(pop3Port), QString::number(smtp.port), cid}.join('|'));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=HostileChild.DISABLED_OneRun"});
    if (!child.waitForStarted(10000))
        return false;
    pid = child.processId();
    runEventsUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
    smtp.onRcpt = smtp.onDataEnd = smtp.onQuit = nullptr;
    output = child.readAll().toStdString();
    return killed.load();
}

// The ledger's inode and its text.
QPair<ino_t, QByteArray> ledgerOnDisk(const QString &path)
{
    struct stat st {};
    QFile f(path);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !f.open(QIODevice::ReadOnly))
        return {};
    return {st.st_ino, f.readAll()};
}

QStringList collectorLogLines()
{
    return SP_ReadCollectorLog(QDate::currentDate().toString("yyyyMM")).value_or(CollectorLogMonth{}).lines;
}

// A production run killed while the SMTP server holds its reply: before
// the reply's data the next run answers the mail; once the data's end came,
// the next run files the mail's reception, sends nothing more and tells the
// shop that the reply is unconfirmed. Either way the customer has one reply
// and one accepted number. The mark of the data's end is one byte written in
// place while the server waits, not the ledger written anew.
TEST_F(Hostile, AReplyCutByAKillIsSentOnceAndItsReceptionFiled)
{
    smtppeer::Scripted smtp;
    ASSERT_TRUE(smtp.start());
    struct Case {
        const char *name;
        bool uidl, afterDataEnd;
    };
    const Case cases[] = {
        {"killed at RCPT", true, false},
        {"killed at RCPT, no unique ids", false, false},
        {"killed after the data end", true, true},
        {"killed after the data end, no unique ids", false, true},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        const QString path = MailLedger::pathFor(cid);
        Mailbox box(pop, c.uidl);
        box.add("u1", "taro@example.com");
        const int before = smtp.kept().size();
        const int loggedBefore = collectorLogLines().filter("返信未確認").size();

        QPair<ino_t, QByteArray> atData, atDataEnd;
        smtp.onData = [&](int) { atData = ledgerOnDisk(path); };
        std::string output;
        const bool killed =
            killChildRun(smtp, pop.serverPort(), inst.program, cid, c.afterDataEnd ? KillAt::DataEnd : KillAt::Rcpt, output,
                         [&] { atDataEnd = ledgerOnDisk(path); });
        smtp.onData = nullptr;
        ASSERT_TRUE(killed) << c.name << " " << output;
        EXPECT_EQ(smtp.kept().size() - before, c.afterDataEnd ? 1 : 0) << c.name;
        if (c.afterDataEnd) {
            EXPECT_TRUE(atData.second.contains("\tS")) << c.name << " " << atData.second.constData();
            EXPECT_EQ(atDataEnd.first, atData.first) << c.name; // the same file, not one written anew
            EXPECT_EQ(QByteArray(atDataEnd.second).replace("\tD", "\tS"), atData.second) << c.name;
            EXPECT_TRUE(atDataEnd.second.contains("\tD")) << c.name;
        }

        mailSession().pack = packFor(pop.serverPort(), smtp.port);
        const MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), "taro@example.com") << c.name;
        EXPECT_EQ(r.AcceptedCount, 1) << c.name;
        EXPECT_EQ(latestReceptionNumber(cid), "0001") << c.name;
        const reception::LookupResult filed = reception::SP_LookupReceptionNumber(cid, "0001", 30);
        EXPECT_EQ(filed.result, "OK") << c.name << " " << filed.code.toStdString();
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        const QStringList told = collectorLogLines().filter("返信未確認").mid(loggedBefore);
        EXPECT_EQ(told.size(), c.afterDataEnd ? 1 : 0) << c.name << " " << told.join('\n').toStdString();
        if (c.afterDataEnd) {
            EXPECT_TRUE(told.value(0).contains("taro@example.com 受付番号 0001")) << told.value(0).toStdString();
        }
    }
}

// A forward to the shop cut by a kill once its data's end had gone out may
// not have reached the shop: the next run forwards the mail again, and the
// customer's mail leaves the mailbox only after a forward the server
// accepted.
TEST_F(Hostile, AForwardCutByAKillIsForwardedAgainBeforeItsMailIsDeleted)
{
    smtppeer::Scripted smtp;
    ASSERT_TRUE(smtp.start());
    struct Case {
        const char *name;
        bool uidl, nextForwardFails;
    };
    const Case cases[] = {
        {"forwarded again", true, false},
        {"forwarded again, no unique ids", false, false},
        {"the next forward fails too", true, true},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop, c.uidl);
        box.add("u1", "jiro@example.com", "質問です");
        const int before = smtp.kept().size();
        std::string output;
        ASSERT_TRUE(killChildRun(smtp, pop.serverPort(), inst.program, cid, KillAt::DataEnd, output)) << c.name << " " << output;
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), "office@example.jp") << c.name;
        EXPECT_EQ(box.mails.size(), 1) << c.name;

        mailSession().pack = packFor(pop.serverPort(), smtp.port);
        if (c.nextForwardFails) {
            smtp.hangUp = [](int) { return smtppeer::Scripted::HangUp::AtData; };
            const MailSessionControl r = runSession("HON", cid, 15000);
            smtp.hangUp = [](int) { return smtppeer::Scripted::HangUp::Never; };
            EXPECT_EQ(r.Status, "NG") << c.name;
            EXPECT_EQ(box.mails.size(), 1) << c.name;
            EXPECT_EQ(box.deletes(), 0) << c.name;
        }
        const MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), "office@example.jp,office@example.jp") << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        EXPECT_EQ(r.AcceptedCount, 0) << c.name;
    }
}

// A mark of the data's end that cannot be written stops the mail before its
// end goes out (the server keeps nothing) and the run with a message: a
// mail sent without it would be sent again by the next run. Once the ledger
// can be written the mail goes out once.
TEST_F(Hostile, ADataEndMarkThatCannotBeWrittenStopsTheMailBeforeItsEnd)
{
    smtppeer::Scripted smtp;
    ASSERT_TRUE(smtp.start());
    mailSession().pack = packFor(pop.serverPort(), smtp.port);
    struct Case {
        const char *name, *subject, *to;
    };
    const Case cases[] = {
        {"reply", "", "taro@example.com"},
        {"forward", "質問です", "office@example.jp"},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        const QByteArray path = QFile::encodeName(MailLedger::pathFor(cid));
        Mailbox box(pop);
        box.add("u1", "taro@example.com", c.subject);
        const int before = smtp.kept().size();
        // Between the ledger's mark before the connection and the data's
        // end, the ledger's place is taken by a folder.
        smtp.onData = [&](int) {
            ::rename(path.constData(), (path + ".away").constData());
            ::mkdir(path.constData(), 0700);
        };
        MailSessionControl r = runSession("HON", cid, 15000);
        smtp.onData = nullptr;
        EXPECT_EQ(r.Status, "NG") << c.name;
        EXPECT_EQ(r.ErrorText.toStdString(), "受信済みメールの記録に書き込めないため、メールを送りませんでした") << c.name;
        EXPECT_TRUE(r.Advice.contains("DMLHA_" + cid + ".UID")) << r.Advice.toStdString();
        EXPECT_EQ(smtp.kept().size(), before) << c.name;
        EXPECT_EQ(box.mails.size(), 1) << c.name;
        EXPECT_EQ(box.deletes(), 0) << c.name;

        ASSERT_EQ(::rmdir(path.constData()), 0);
        ASSERT_EQ(::rename((path + ".away").constData(), path.constData()), 0);
        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), c.to) << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
    }
}

// A server that numbers its unique ids by position gives a handled mail's id
// to another mail once a mail before it is gone (here another client
// deleted one after a run whose QUIT was refused): a mail met by a handled
// mail's id is taken for it only when its header (or, where the server
// gives no header alone, its size; without sizes, its text) says so; else
// it is read and answered as new, even when it has the handled mail's size,
// and whether or not the server gives that mail's header when asked.
TEST_F(Hostile, AnIdGivenToAnotherMailDoesNotDeleteItUnanswered)
{
    struct Case {
        const char *name;
        bool sizes, sameSize;
        QByteArray topOfTheNewMail; // the server's answer to its TOP; empty: its header
    };
    const Case cases[] = {
        {"sizes listed", true, false, {}},
        {"LIST refused", false, false, {}},
        {"the new mail of the handled one's size", true, true, {}},
        {"of that size, its TOP refused", true, true, "-ERR not now\r\n"},
        {"of that size, its TOP answered without a header", true, true, "+OK\r\n.\r\n"},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop);
        box.sizes = c.sizes;
        if (!c.topOfTheNewMail.isEmpty())
            box.topAnswer.insert(2, c.topOfTheNewMail);
        box.add("1", "taro@example.com");
        box.add("2", "hanako.tanaka@example.com");
        box.deleteQuit = Mailbox::Quit::Refused;
        const int before = smtpd.recipients().size();
        MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.SentCount, 2) << c.name;
        ASSERT_EQ(box.mails.size(), 2) << c.name;

        box.mails.removeFirst(); // another client took taro's mail
        if (c.sameSize) // an address of the same length, the same Message-ID
            box.mails << qMakePair(QByteArray(), QByteArray(box.mails[0].second).replace("hanako.tanaka", "jiro.yamamoto"));
        else
            box.add("", "jiro@example.com");
        for (int i = 0; i < box.mails.size(); ++i)
            box.mails[i].first = QByteArray::number(i + 1);
        box.deleteQuit = Mailbox::Quit::Ok;
        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(repliesSince(before).toStdString(), c.sameSize ? "taro@example.com,hanako.tanaka@example.com,jiro.yamamoto@example.com"
                                                                 : "taro@example.com,hanako.tanaka@example.com,jiro@example.com")
            << c.name;
        EXPECT_EQ(r.ReceivedCount, 1) << c.name;
        EXPECT_EQ(r.AcceptedCount, 1) << c.name;
        EXPECT_EQ(latestReceptionNumber(cid), "0003") << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        const auto ledger = textfile::readLines(MailLedger::pathFor(cid));
        EXPECT_TRUE(ledger && *ledger == QStringList{EmptyLedger}) << c.name;
    }
}

// A mail is known by its text without the server's status line before it:
// met again under another id with another status line, or twice in one
// run, it has one reply.
TEST_F(Hostile, AMailMetAgainOrTwiceInOneRunHasOneReply)
{
    enum Meeting { NewIdAndStatusLine, TwiceInOneRun };
    struct Case {
        const char *name;
        Meeting meeting;
        bool uidl;
    };
    const Case cases[] = {
        {"another id and status line", NewIdAndStatusLine, true},
        {"another status line, no unique ids", NewIdAndStatusLine, false},
        {"twice in one run", TwiceInOneRun, true},
        {"twice in one run, no unique ids", TwiceInOneRun, false},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop, c.uidl);
        box.add("u1", "taro@example.com");
        const int before = smtpd.recipients().size();
        if (c.meeting == TwiceInOneRun) {
            box.mails << qMakePair(QByteArray("u2"), box.mails[0].second);
        } else {
            box.deleteQuit = Mailbox::Quit::Closed; // the server keeps it
            EXPECT_EQ(runSession("HON", cid, 15000).SentCount, 1) << c.name;
            box.deleteQuit = Mailbox::Quit::Ok;
            box.mails[0].first = "v1";
            box.retrStatus = "+OK 400 octets\r\n";
        }
        const MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(repliesSince(before).toStdString(), "taro@example.com") << c.name;
        EXPECT_EQ(latestReceptionNumber(cid), "0001") << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
    }
}

// A reply whose data's end the server refused (a temporary failure, a filter)
// did not reach the customer. A temporary refusal ends the run NG before the
// next mail; one for good holds back only this mail. Either way the next run
// answers it with the number it was given, as it answers one never sent,
// after the mails that did not fail.
TEST_F(Hostile, AReplyRefusedAtItsDataEndIsSentByTheNextRun)
{
    smtppeer::Scripted smtp;
    ASSERT_TRUE(smtp.start());
    mailSession().pack = packFor(pop.serverPort(), smtp.port);
    std::atomic<bool> refuse{false};
    QByteArray refusal;
    smtp.dataEndAnswer = [&](int) { return refuse.exchange(false) ? refusal : QByteArray(); };
    struct Case {
        const char *answer;
        bool runStops;
    };
    const Case cases[] = {{"451 4.3.0 try again later", true}, {"554 5.7.1 rejected by filter", false}};
    char id = 'A';
    for (const Case &c : cases) {
        const char *answer = c.answer;
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop);
        box.add("u1", "taro@example.com");
        box.add("u2", "hanako@example.com");
        const int before = smtp.kept().size();
        const int told = collectorLogLines().filter("返信未確認").size();
        refusal = answer;
        refuse = true;
        MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, c.runStops ? "NG" : "OK") << answer;
        EXPECT_EQ(r.SentCount, c.runStops ? 0 : 1) << answer;
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), c.runStops ? "" : "hanako@example.com") << answer;
        EXPECT_EQ(box.mails.size(), c.runStops ? 2 : 1) << answer;

        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << answer << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), "hanako@example.com,taro@example.com") << answer;
        EXPECT_EQ(r.SentCount, c.runStops ? 2 : 1) << answer;
        EXPECT_EQ(r.AcceptedCount, c.runStops ? 2 : 1) << answer;
        EXPECT_EQ(latestReceptionNumber(cid), "0002") << answer;
        EXPECT_EQ(reception::SP_LookupReceptionNumber(cid, "0001", 30).address, "taro@example.com") << answer; // the number of the refused reply
        EXPECT_TRUE(box.mails.isEmpty()) << answer;
        EXPECT_EQ(collectorLogLines().filter("返信未確認").size(), told) << answer;
    }
}

// A reply the server accepted whose reception could not be filed (the file
// would not take it) is filed by the next run: it is neither told as
// unconfirmed nor counted as sent a second time.
TEST_F(Hostile, AnAcceptedReplyWhoseFilingFailedIsFiledByTheNextRunAlone)
{
    smtppeer::Scripted smtp;
    ASSERT_TRUE(smtp.start());
    mailSession().pack = packFor(pop.serverPort(), smtp.port);
    Mailbox box(pop);
    box.add("u1", "taro@example.com");
    const QByteArray file = QFile::encodeName(reception::SP_ReceptionFileName("A"));
    // While the server holds its 250, the reception file's place is taken by a folder.
    smtp.onDataEnd = [&](int) {
        ::rename(file.constData(), (file + ".away").constData());
        ::mkdir(file.constData(), 0700);
    };
    const int told = collectorLogLines().filter("返信未確認").size();
    MailSessionControl r = runSession("HON", "A", 15000);
    smtp.onDataEnd = nullptr;
    EXPECT_EQ(r.Status, "NG");
    EXPECT_EQ(r.SentCount, 1);
    EXPECT_EQ(r.AcceptedCount, 0);
    EXPECT_EQ(box.mails.size(), 1);
    ASSERT_EQ(::rmdir(file.constData()), 0);
    ASSERT_EQ(::rename((file + ".away").constData(), file.constData()), 0);

    r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_EQ(r.SentCount, 0);
    EXPECT_EQ(r.ReceivedCount, 0);
    EXPECT_EQ(r.AcceptedCount, 1);
    EXPECT_EQ(smtp.kept().join(',').toStdString(), "taro@example.com");
    EXPECT_EQ(reception::SP_LookupReceptionNumber("A", "0001", 30).result, "OK");
    EXPECT_EQ(collectorLogLines().filter("返信未確認").size(), told);
    EXPECT_TRUE(box.mails.isEmpty());
}

// A server that keeps mailbox files marks a mail as read in its text
// ("Status: RO" and the like once it was retrieved), and a program that
// marks mails may add fields no list names ("Lines:"): its size and text
// change, the fields its sender wrote do not. Every customer is answered
// once and a forward sent once, whether the server carries the deletions
// out at once or refuses the QUIT, gives unique ids or not, answers TOP or
// not.
TEST_F(Hostile, AServerThatMarksMailsAsReadHasEachAnsweredOnce)
{
    const QByteArray known = "Status: RO\r\nX-Status: \r\nX-UID: %n\r\n", lines = "Status: RO\r\nLines: 1\r\n";
    struct Case {
        const char *name;
        bool uidl, top;
        Mailbox::Quit firstQuit;
        QByteArray marks;
        bool forward; // a mail with a subject too
    };
    const Case cases[] = {
        {"deleted at once", true, true, Mailbox::Quit::Ok, known, false},
        {"QUIT refused", true, true, Mailbox::Quit::Refused, known, false},
        {"QUIT refused, no TOP", true, false, Mailbox::Quit::Refused, known, false},
        {"deleted at once, no TOP", true, false, Mailbox::Quit::Ok, known, false},
        {"no unique ids", false, true, Mailbox::Quit::Ok, known, false},
        {"QUIT refused, no unique ids", false, true, Mailbox::Quit::Refused, known, false},
        {"Lines added, deleted at once", true, true, Mailbox::Quit::Ok, lines, true},
        {"Lines added, QUIT refused", true, true, Mailbox::Quit::Refused, lines, true},
        {"Lines added, QUIT refused, no TOP", true, false, Mailbox::Quit::Refused, lines, true},
        {"Lines added, QUIT refused, no unique ids", false, true, Mailbox::Quit::Refused, lines, true},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop, c.uidl);
        box.top = c.top;
        box.add("u1", "taro@example.com");
        box.add("u2", "hanako@example.com");
        if (c.forward)
            box.add("u3", "jiro@example.com", "質問です");
        box.deleteQuit = c.firstQuit;
        box.marksAfterRetrieval = c.marks;
        const int before = smtpd.recipients().size();
        for (int run = 1; run <= 3; ++run) {
            const MailSessionControl r = runSession("HON", cid, 15000);
            EXPECT_EQ(r.Status, "OK") << c.name << " " << run << " " << r.ErrorText.toStdString();
            box.deleteQuit = Mailbox::Quit::Ok;
        }
        EXPECT_EQ(repliesSince(before).toStdString(),
                  c.forward ? "taro@example.com,hanako@example.com,office@example.jp" : "taro@example.com,hanako@example.com")
            << c.name;
        EXPECT_EQ(latestReceptionNumber(cid), "0002") << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
    }
}

// A handled mail of the earlier layout (keyed by its text with the server's
// status line) is still known after the first run since the upgrade, when
// that run's QUIT was refused: nobody is answered again.
TEST_F(Hostile, TheEarlierLayoutsTextKeysOutlastARefusedQuit)
{
    Mailbox box(pop);
    box.add("u1", "taro@example.com");
    box.add("u2", "hanako@example.com");
    QStringList lines;
    for (const auto &m : std::as_const(box.mails))
        lines << QString::fromLatin1(QCryptographicHash::hash("text\n+OK\r\n" + m.second + ".\r\n", QCryptographicHash::Sha1).toHex())
                     + QString("\t000%1\t0\t1").arg(lines.size() + 1);
    ASSERT_TRUE(textfile::writeLines(MailLedger::pathFor("A"), lines));
    box.deleteQuit = Mailbox::Quit::Refused;
    for (int run = 1; run <= 2; ++run) {
        const MailSessionControl r = runSession("HON", "A", 15000);
        EXPECT_EQ(r.SentCount, 0) << run;
        box.deleteQuit = Mailbox::Quit::Ok;
    }
    EXPECT_TRUE(smtpd.recipients().isEmpty());
    EXPECT_TRUE(box.mails.isEmpty());
}

// A mail met again and again under new ids (a server that numbers them by
// position, a reply that keeps being refused) keeps its one short line in
// the ledger and its one reception number.
TEST_F(Hostile, AMailMetUnderManyIdsKeepsItsNumber)
{
    Mailbox box(pop);
    box.add("p1", "refused@example.com"); // the SMTP peer refuses its reply at RCPT
    for (int run = 1; run <= 30; ++run) {
        box.mails[0].first = "p" + QByteArray::number(run);
        const MailSessionControl r = runSession("HON", "A", 15000);
        // Alone in the run, a refused recipient cannot be told from a server
        // that refuses everybody: the run says so, and nothing else.
        ASSERT_EQ(r.ErrorText.toStdString(), "送信時にエラー発生（SMTPサーバーが宛先を受け付けませんでした）") << run;
    }
    EXPECT_EQ(latestReceptionNumber("A"), "0001");
    EXPECT_LT(QFileInfo(MailLedger::pathFor("A")).size(), 300);
    EXPECT_EQ(collectorLogLines().filter("DMLHA_A").size(), 0);
    EXPECT_EQ(box.mails.size(), 1);
}

// The settings are advised where the connection or the log-on failed; a
// line dropped after a good log-on and retrieval is not the settings.
TEST_F(Hostile, ALineDroppedAfterTheLogOnDoesNotBlameTheSettings)
{
    struct Case {
        const char *name;
        QByteArray closedOn;
        bool settings;
    };
    const Case cases[] = {
        {"at the greeting", "", true},
        {"at RETR", "RETR 1", false},
        {"at DELE", "DELE 1", false},
    };
    for (const Case &c : cases) {
        Mailbox box(pop);
        box.add("u1", "taro@example.com");
        pop.hostileOn = c.closedOn;
        pop.hostile = [](QSslSocket *s) { s->disconnectFromHost(); };
        const MailSessionControl r = runSession("HON", "A", 15000);
        pop.hostile = nullptr;
        EXPECT_EQ(r.Status, "NG") << c.name;
        EXPECT_EQ(r.Advice.contains("ポート番号と暗号化の設定の組み合わせ"), c.settings) << c.name << " " << r.Advice.toStdString();
        EXPECT_EQ(r.Advice.contains("ログインの後で"), !c.settings) << c.name << " " << r.Advice.toStdString();
    }
}

// The word that a reply may not have arrived is in the collector's log
// before its mail leaves the mailbox: where the log cannot take it, the run
// says so and the mail stays until a run can tell it.
TEST_F(Hostile, AnUnconfirmedReplyThatCannotBeLoggedKeepsItsMail)
{
    smtppeer::Scripted smtp;
    ASSERT_TRUE(smtp.start());
    Mailbox box(pop);
    box.add("u1", "taro@example.com");
    std::string output;
    ASSERT_TRUE(killChildRun(smtp, pop.serverPort(), inst.program, "A", KillAt::DataEnd, output)) << output;
    const QByteArray log = QFile::encodeName(collectorLogPath(QDate::currentDate().toString("yyyyMM")));
    ::rename(log.constData(), (log + ".away").constData());
    ASSERT_EQ(::mkdir(log.constData(), 0700), 0); // the log cannot be written
    mailSession().pack = packFor(pop.serverPort(), smtp.port);
    MailSessionControl r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.Status, "NG");
    EXPECT_TRUE(r.ErrorText.contains("返信未確認をログファイルに書き込めませんでした")) << r.ErrorText.toStdString();
    EXPECT_TRUE(r.Advice.contains("taro@example.com 受付番号 0001")) << r.Advice.toStdString();
    EXPECT_EQ(box.mails.size(), 1);
    EXPECT_EQ(box.deletes(), 0);

    ASSERT_EQ(::rmdir(log.constData()), 0);
    ::rename((log + ".away").constData(), log.constData());
    r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_EQ(collectorLogLines().filter("返信未確認").size(), 1);
    EXPECT_EQ(smtp.kept().join(',').toStdString(), "taro@example.com");
    EXPECT_EQ(reception::SP_LookupReceptionNumber("A", "0001", 30).result, "OK");
    EXPECT_TRUE(box.mails.isEmpty());
}

// A line an earlier version grew with the ids of a mail met under many
// (longer than a kilobyte) still reads: the mail is only deleted.
TEST_F(Hostile, ALongLineOfAnEarlierVersionStillReads)
{
    Mailbox box(pop);
    box.add("p40", "taro@example.com");
    QStringList keys;
    for (int n = 1; n <= 40; ++n)
        keys << QString::fromLatin1(QCryptographicHash::hash("uid\nshop\np" + QByteArray::number(n), QCryptographicHash::Sha1).toHex());
    keys << QString::fromLatin1(QCryptographicHash::hash("text\n" + box.mails[0].second + ".\r\n", QCryptographicHash::Sha1).toHex());
    ASSERT_TRUE(textfile::writeLines(MailLedger::pathFor("A"), {"DMLHA\t2\t1", keys.join(',') + "\t0001\t0\t1"}));
    const MailSessionControl r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_TRUE(smtpd.recipients().isEmpty());
    EXPECT_TRUE(box.mails.isEmpty());
    EXPECT_EQ(collectorLogLines().filter("DMLHA_A").size(), 0);
}

namespace {

// What the collector's log takes of a run's mails, as the collector writes it.
QStringList loggedMailLines(const QList<MailResult> &results)
{
    QStringList out;
    for (const MailResult &r : results)
        if (mailLinesLogged(r))
            out << perMailLines(r, QTime(12, 0));
    return out;
}

// Every answer of the SMTP server at every step of its dialogue, met by the
// reply to a registration mail or by the forward of a mail with a subject
// (mail 1; the reply to mail 2, another customer's registration, is answered
// as usual): one verdict each, and what the ledger, the reception file, the
// log, the address-error list and the mailbox hold after it. Then a run
// against a server that answers as usual has everybody answered once, the
// mail that failed after the one that did not.
void everySmtpAnswer(ScriptedPop3 &pop, bool forwarding)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    enum Kind { Usual, Temporary, Closing, Lasting, Silent, Dropped };
    const char *kindName[] = {"usual", "4xx", "421", "5xx", "none", "dropped"};
    // The mail went; it alone was refused (the run goes on); the run stops
    // with nothing lost; its data's end went out without an answer.
    enum Verdict { Sent, Refused, Stops, Unconfirmed };
    struct Row {
        Step step;
        const char *name;
        QByteArray temporary, lasting;
        Verdict verdicts[6]; // by Kind
        bool haveUsual = true;
    };
    const Row rows[] = {
        {Step::Greeting, "greeting", "450 4.3.2 busy", "554 5.3.2 no service", {Sent, Stops, Stops, Stops, Stops, Stops}},
        {Step::Ehlo, "EHLO", "451 4.3.0 later", "550 5.7.1 not you", {Sent, Stops, Stops, Stops, Stops, Stops}},
        {Step::StartTls, "STARTTLS", "454 4.7.0 later", "554 5.7.0 no TLS for you", {Sent, Stops, Stops, Stops, Stops, Stops},
         false},
        {Step::Auth, "AUTH", "454 4.7.0 later", "535 5.7.8 bad login", {Sent, Stops, Stops, Stops, Stops, Stops}},
        {Step::Mail, "MAIL", "451 4.7.1 hourly limit", "553 5.7.1 sender refused", {Sent, Stops, Stops, Stops, Stops, Stops}},
        {Step::Rcpt, "RCPT", "450 4.2.1 try later", "550 5.1.1 no such user", {Sent, Stops, Stops, Refused, Stops, Stops}},
        {Step::Data, "DATA", "451 4.3.0 later", "554 5.7.1 refused", {Sent, Stops, Stops, Refused, Stops, Stops}},
        {Step::DataEnd, "data end", "452 4.2.2 mailbox full for now", "552 5.2.2 mailbox full",
         {Sent, Stops, Stops, Refused, Unconfirmed, Unconfirmed}},
        {Step::Quit, "QUIT", "451 4.3.0 later", "554 5.0.0 whatever", {Sent, Sent, Sent, Sent, Sent, Sent}},
    };
    mailSession().transport = smtp::Transport{3, 30};
    const QString first = forwarding ? "office@example.jp" : "taro@example.com";
    const QString failedLine = forwarding ? ",転送エラー：jiro@example.com" : ",返信できず：taro@example.com";
    for (const Row &row : rows) {
        for (int kind = Usual; kind <= Dropped; ++kind) {
            if (kind == Usual && !row.haveUsual)
                continue; // a working STARTTLS is the TLS peer's test
            const std::string cell = std::string(forwarding ? "forward, " : "reply, ") + row.name + " / " + kindName[kind];
            QFile::remove(reception::SP_ReceptionFileName("A"));
            QFile::remove(MailLedger::pathFor("A"));
            const Answer answer = kind == Usual       ? Answer::usual()
                                  : kind == Temporary ? Answer::with(row.temporary)
                                  : kind == Closing   ? Answer::with("421 4.3.2 closing down")
                                  : kind == Lasting   ? Answer::with(row.lasting)
                                  : kind == Silent    ? Answer::silent()
                                                      : Answer::drop();
            smtppeer::Scripted smtp;
            smtp.offerStartTls = row.step == Step::StartTls;
            smtp.offerAuth = row.step == Step::Auth;
            std::atomic<bool> scripted{true};
            smtp.answer = [&](Step step, int mail, const QByteArray &) {
                return scripted && mail == 1 && step == row.step ? answer : Answer::usual();
            };
            ASSERT_TRUE(smtp.start());
            tav::MailPackSettings &pack = mailSession().pack = packFor(pop.serverPort(), smtp.port);
            pack.smtpAuth = row.step == Step::StartTls ? "2" : row.step == Step::Auth ? "1" : "0";
            pack.smtpAccount = "shop01";
            pack.smtpPassword = "s3cret-pw";
            Mailbox box(pop);
            if (forwarding)
                box.add("u1", "jiro@example.com", "質問です");
            else
                box.add("u1", "taro@example.com");
            box.add("u2", "hanako@example.com");
            const int told = collectorLogLines().filter("返信未確認").size();

            MailSessionControl r = runSession("HON", "A", 60000);
            const Verdict v = row.verdicts[kind];
            EXPECT_EQ(r.Status, v == Sent || v == Refused ? "OK" : "NG") << cell << " " << r.ErrorText.toStdString();
            const QString kept = v == Sent ? first + ",hanako@example.com" : v == Refused ? "hanako@example.com" : v == Stops ? "" : first;
            EXPECT_EQ(smtp.kept().join(',').toStdString(), kept.toStdString()) << cell;
            EXPECT_EQ(box.mails.size(), v == Sent ? 0 : v == Refused ? 1 : 2) << cell;
            const QList<MailResult> results = SP_GetMailSessionResults();
            ASSERT_EQ(results.size(), 2) << cell;
            // A failure of its own for the mail tried, none for the other.
            const MailLedger ledger = MailLedger::load("A");
            EXPECT_EQ(ledger.failures(results[0].ledgerKeys), v == Sent ? 0 : 1) << cell;
            EXPECT_EQ(ledger.failures(results[1].ledgerKeys), 0) << cell;
            EXPECT_EQ(ledger.reply(results[0].ledgerKeys) == MailLedger::Reply::DataEndHandedOver, v == Unconfirmed) << cell;
            if (!forwarding) // taro's number, filed as accepted only once the reply went
                EXPECT_EQ(reception::SP_LookupReceptionNumber("A", "0001", 30).result, v == Sent ? "OK" : "NG") << cell;
            EXPECT_EQ(loggedMailLines(results).filter(failedLine).size(), v == Sent ? 0 : 1) << cell;
            mailerror::MailErrorList errors;
            errors.SP_LoadMailErrorList();
            EXPECT_TRUE(errors.lines().isEmpty()) << cell;
            if (v == Stops && kind != Silent && kind != Dropped) {
                const QByteArray reply = kind == Temporary ? row.temporary : kind == Closing ? "421" : row.lasting;
                EXPECT_TRUE(r.Advice.contains("サーバーの応答：" + QString::fromLatin1(reply))) << cell << " " << r.Advice.toStdString();
                EXPECT_EQ(r.Advice.contains("しばらくしてから"), kind != Lasting) << cell << " " << r.Advice.toStdString();
            }

            scripted = false; // the server takes mail again
            if (row.step == Step::StartTls)
                mailSession().pack.smtpAuth = "0"; // the scripted server has no TLS to give
            r = runSession("HON", "A", 60000);
            EXPECT_EQ(r.Status, "OK") << cell << " " << r.ErrorText.toStdString();
            const QStringList all = smtp.kept();
            EXPECT_EQ(all.count(first), forwarding && v == Unconfirmed ? 2 : 1) << cell; // a forward unconfirmed goes again
            EXPECT_EQ(all.count("hanako@example.com"), 1) << cell;
            if (forwarding && v != Sent) // the log tells the forward done, after the failure it told
                EXPECT_EQ(loggedMailLines(SP_GetMailSessionResults()).filter(",転送：jiro@example.com").size(), 1) << cell;
            if (v == Stops) // the mail tried waits behind the other
                EXPECT_EQ(all.join(',').toStdString(), ("hanako@example.com," + first).toStdString()) << cell;
            EXPECT_TRUE(box.mails.isEmpty()) << cell;
            EXPECT_EQ(textfile::readLines(MailLedger::pathFor("A")).value_or(QStringList()), QStringList{EmptyLedger}) << cell;
            for (const char *number : {"0001", "0002"})
                if (!forwarding || QByteArray(number) == "0001")
                    EXPECT_EQ(reception::SP_LookupReceptionNumber("A", number, 30).result, "OK") << cell << " " << number;
            EXPECT_EQ(collectorLogLines().filter("返信未確認").size() - told, !forwarding && v == Unconfirmed ? 1 : 0) << cell;
        }
    }
}

} // namespace

TEST_F(Hostile, TheReplyJudgesEveryAnswerOfTheSmtpServer) { everySmtpAnswer(pop, false); }

TEST_F(Hostile, TheForwardJudgesEveryAnswerOfTheSmtpServer) { everySmtpAnswer(pop, true); }

// A server that refuses every recipient (a relay refused for want of a
// login) cannot be told from customers' addresses refused one by one until
// it takes another mail of the run: till then nobody is held to it. The run
// says what to check with the server's reply, no mail gets a failure or
// leaves the mailbox, and once the login is mended everybody is answered, in
// the order the mails came.
TEST_F(Hostile, AServerRefusingEveryRecipientHoldsNoCustomerToIt)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    smtppeer::Scripted smtp;
    std::atomic<bool> relayRefused{true};
    smtp.answer = [&](Step step, int, const QByteArray &) {
        return relayRefused && step == Step::Rcpt ? Answer::with("554 5.7.1 Relay access denied") : Answer::usual();
    };
    ASSERT_TRUE(smtp.start());
    mailSession().pack = packFor(pop.serverPort(), smtp.port);
    Mailbox box(pop);
    box.add("u1", "taro@example.com");
    box.add("u2", "jiro@example.com", "質問です");
    box.add("u3", "hanako@example.com");
    for (int run = 1; run <= 2; ++run) {
        const MailSessionControl r = runSession("HON", "A", 15000);
        EXPECT_EQ(r.Status, "NG") << run;
        EXPECT_EQ(r.ErrorText.toStdString(), "送信時にエラー発生（SMTPサーバーが宛先を受け付けませんでした）") << run;
        EXPECT_TRUE(r.Advice.contains("サーバーの応答：554 5.7.1 Relay access denied")) << r.Advice.toStdString();
        EXPECT_TRUE(r.Advice.contains("taro@example.com、office@example.jp、hanako@example.com")) << r.Advice.toStdString();
        const MailLedger ledger = MailLedger::load("A");
        for (const MailResult &m : SP_GetMailSessionResults()) {
            EXPECT_EQ(ledger.failures(m.ledgerKeys), 0) << run << " " << m.SenderAddress.toStdString();
            EXPECT_TRUE(m.sendFailed) << run; // tried, and named in the log
        }
        EXPECT_EQ(box.mails.size(), 3) << run;
        EXPECT_EQ(box.deletes(), 0) << run;
    }
    mailerror::MailErrorList errors;
    errors.SP_LoadMailErrorList();
    EXPECT_TRUE(errors.lines().isEmpty());

    relayRefused = false;
    const MailSessionControl r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_EQ(smtp.kept().join(',').toStdString(), "taro@example.com,office@example.jp,hanako@example.com");
    EXPECT_TRUE(box.mails.isEmpty());
}

// A run where the server would not hand out one mail tells what weighs more
// when the handling of the others went wrong too: the message of that, not
// the unread mail's.
TEST_F(Hostile, WhatWentWrongInTheHandlingWeighsMoreThanAnUnreadMail)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    struct Case {
        const char *name;
        bool relayRefused; // else the ledger cannot be written once the reply went
        const char *error;
    };
    const Case cases[] = {
        {"every recipient refused", true, "送信時にエラー発生（SMTPサーバーが宛先を受け付けませんでした）"},
        {"ledger unwritable", false, "受信済みメールの記録に書き込めませんでした"},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        const QByteArray ledger = QFile::encodeName(MailLedger::pathFor(cid));
        smtppeer::Scripted smtp;
        smtp.answer = [&](Step step, int, const QByteArray &) {
            return c.relayRefused && step == Step::Rcpt ? Answer::with("554 5.7.1 Relay access denied") : Answer::usual();
        };
        // While the server holds its answer to QUIT, the ledger's place is taken by a folder.
        if (!c.relayRefused)
            smtp.onQuit = [&](int) {
                ::rename(ledger.constData(), (ledger + ".away").constData());
                ::mkdir(ledger.constData(), 0700);
            };
        ASSERT_TRUE(smtp.start()) << c.name;
        mailSession().pack = packFor(pop.serverPort(), smtp.port);
        Mailbox box(pop);
        box.add("u1", "taro@example.com");
        box.add("u2", "hanako@example.com");
        int retrieved = 0;
        pop.intercept = [&](const QByteArray &verb, int) -> QByteArray {
            return verb == "RETR" && ++retrieved == 2 ? QByteArray("-ERR not now\r\n") : QByteArray();
        };
        const MailSessionControl r = runSession("HON", cid, 15000);
        pop.intercept = nullptr;
        smtp.onQuit = nullptr;
        EXPECT_EQ(retrieved, 2) << c.name;
        EXPECT_EQ(r.Status, "NG") << c.name;
        EXPECT_TRUE(r.ErrorText.contains(QString::fromUtf8(c.error))) << c.name << " " << r.ErrorText.toStdString();
        EXPECT_FALSE(r.Advice.contains("POP3サーバーがメールを渡しませんでした")) << c.name << " " << r.Advice.toStdString();
        if (!c.relayRefused) {
            ::rmdir(ledger.constData());
            ::rename((ledger + ".away").constData(), ledger.constData());
        }
    }
}

// A mail refused at its data's end at every run (for now or for good; its
// reply or a forward) holds back only itself: each run answers the others
// first, new mail too, with unique ids or without, and the log names the
// refused mail at every run.
TEST_F(Hostile, AMailRefusedAtEveryRunHoldsBackOnlyItself)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    smtppeer::Scripted smtp;
    QByteArray refusal, refused;
    smtp.answer = [&](Step step, int, const QByteArray &rcpt) {
        return step == Step::DataEnd && rcpt == refused ? Answer::with(refusal) : Answer::usual();
    };
    ASSERT_TRUE(smtp.start());
    mailSession().pack = packFor(pop.serverPort(), smtp.port);
    struct Case {
        const char *name;
        QByteArray refusal;
        bool forward, uidl;
    };
    const Case cases[] = {
        {"reply, 421", "421 4.3.2 closing down", false, true},
        {"reply, 451", "451 4.3.0 try again later", false, true},
        {"reply, 554", "554 5.7.1 rejected by filter", false, true},
        {"forward, 451", "451 4.3.0 try again later", true, true},
        {"forward, 554", "554 5.7.1 rejected by filter", true, true},
        {"reply, 451, no unique ids", "451 4.3.0 try again later", false, false},
        {"forward, 554, no unique ids", "554 5.7.1 rejected by filter", true, false},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        refusal = c.refusal;
        refused = c.forward ? "office@example.jp" : "jiro@example.com";
        const bool forNow = !c.refusal.startsWith('5');
        Mailbox box(pop, c.uidl);
        box.add("u1", "ichiro@example.com");
        box.add("u2", "jiro@example.com");
        box.add("u3", "saburo@example.com");
        box.add("u4", "shiro@example.com", "質問です");
        box.add("u5", "goro@example.com");
        const int before = smtp.kept().size();
        const QString named = c.forward ? ",転送エラー：shiro@example.com" : ",返信できず：jiro@example.com";
        int namedRuns = 0, received = 0;
        for (int run = 1; run <= 5; ++run) {
            if (run == 2) {
                box.add("u6", "rokuro@example.com");
                box.add("u7", "nanako@example.com");
            }
            const MailSessionControl r = runSession("HON", cid, 15000);
            EXPECT_EQ(r.Status, forNow ? "NG" : "OK") << c.name << " " << run << " " << r.ErrorText.toStdString();
            namedRuns += loggedMailLines(SP_GetMailSessionResults()).filter(named).isEmpty() ? 0 : 1;
            received += r.ReceivedCount;
        }
        EXPECT_EQ(namedRuns, 5) << c.name;
        EXPECT_EQ(received, 7) << c.name; // each mail counted once, tried or not in the run that read it
        QStringList kept = smtp.kept().mid(before);
        kept.sort();
        const QStringList others = c.forward ? QStringList{"goro@example.com", "ichiro@example.com", "jiro@example.com",
                                                           "nanako@example.com", "rokuro@example.com", "saburo@example.com"}
                                             : QStringList{"goro@example.com", "ichiro@example.com", "nanako@example.com",
                                                           "office@example.jp", "rokuro@example.com", "saburo@example.com"};
        EXPECT_EQ(kept.join(',').toStdString(), others.join(',').toStdString()) << c.name;
        ASSERT_EQ(box.mails.size(), 1) << c.name;
        EXPECT_EQ(box.mails[0].first, c.forward ? "u4" : "u2") << c.name;
    }
}

// A refusal of a reply's data end that the ledger cannot take in place is
// kept all the same: the ledger written later in the run holds the reply as
// refused, and the next run sends it instead of filing it unsent.
TEST_F(Hostile, ARefusedDataEndNotMarkedInPlaceIsSentByTheNextRun)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    const QByteArray ledger = QFile::encodeName(MailLedger::pathFor("A"));
    std::atomic<bool> refuse{true}, moved{false};
    smtppeer::Scripted smtp;
    smtp.answer = [&](Step step, int, const QByteArray &rcpt) {
        if (!refuse || step != Step::DataEnd || rcpt != "taro@example.com")
            return Answer::usual();
        // The ledger's place is taken by a folder while the refusal goes out.
        ::rename(ledger.constData(), (ledger + ".away").constData());
        ::mkdir(ledger.constData(), 0700);
        moved = true;
        return Answer::with("554 5.7.1 rejected by filter");
    };
    ASSERT_TRUE(smtp.start());
    mailSession().pack = packFor(pop.serverPort(), smtp.port);
    Mailbox box(pop);
    box.add("u1", "hanako@example.com");
    box.add("u2", "taro@example.com");
    box.onCommand = [&](const QByteArray &verb) {
        if (verb == "USER" && moved.exchange(false)) { // the delete connection: the ledger can be written again
            ::rmdir(ledger.constData());
            ::rename((ledger + ".away").constData(), ledger.constData());
        }
    };
    const int told = collectorLogLines().filter("返信未確認").size();
    MailSessionControl r = runSession("HON", "A", 15000);
    EXPECT_EQ(smtp.kept().join(',').toStdString(), "hanako@example.com");
    EXPECT_EQ(box.mails.size(), 1);
    const QByteArray written = tavtest::readAll(MailLedger::pathFor("A"));
    EXPECT_FALSE(written.contains("\tD")) << written.constData();

    refuse = false;
    r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_EQ(smtp.kept().join(',').toStdString(), "hanako@example.com,taro@example.com");
    EXPECT_EQ(collectorLogLines().filter("返信未確認").size(), told);
    EXPECT_TRUE(box.mails.isEmpty());
}

// Mails that failed before and fill the room new mail left are read fewest
// failures first, whatever their place in the mailbox.
TEST_F(Hostile, MailsThatFailedBeforeAreReadFewestFailuresFirst)
{
    Mailbox box(pop);
    box.add("u1", "taro@example.com");
    box.add("u2", "jiro@example.com");
    box.add("u3", "hanako@example.com");
    MailLedger ledger = MailLedger::load("A");
    const auto fail = [&](const char *uid, int times) {
        const MailLedger::Keys keys =
            MailLedger::keysOf(mailSession().pack.pop3Server, mailSession().pack.pop3Account, uid, QString());
        for (int i = 0; i < times; ++i)
            ledger.addFailure(keys);
    };
    fail("u1", 3);
    fail("u2", 2);
    fail("u3", 1);
    ASSERT_TRUE(ledger.save());
    mailSession().productionCap = 2;
    const MailSessionControl r = runSession("HON", "A", 15000);
    mailSession().productionCap = 10;
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_EQ(box.commands.filter(QRegularExpression("^RETR")).join(',').toStdString(), "RETR 3,RETR 2");
    EXPECT_EQ(repliesSince(0).toStdString(), "hanako@example.com,jiro@example.com");
    ASSERT_EQ(box.mails.size(), 1);
    EXPECT_EQ(box.mails[0].first, "u1");
}

// A reply refused at its data's end is marked so the moment the refusal is
// read, before the connection's QUIT (whose answer a server may hold long):
// a kill then leaves the next run to send the reply, not to tell it as
// unconfirmed, file it and delete its mail unanswered.
TEST_F(Hostile, AReplyRefusedAtItsDataEndThenKilledIsSentByTheNextRun)
{
    using Step = smtppeer::Scripted::Step;
    using Answer = smtppeer::Scripted::Answer;
    smtppeer::Scripted smtp;
    std::atomic<bool> refuse{true};
    QByteArray refusal;
    smtp.answer = [&](Step step, int, const QByteArray &) {
        return refuse && step == Step::DataEnd ? Answer::with(refusal) : Answer::usual();
    };
    ASSERT_TRUE(smtp.start());
    struct Case {
        const char *name;
        QByteArray refusal;
        bool uidl;
    };
    const Case cases[] = {
        {"451", "451 4.3.0 try again later", true},
        {"554", "554 5.7.1 rejected by filter", true},
        {"554, no unique ids", "554 5.7.1 rejected by filter", false},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        refusal = c.refusal;
        refuse = true;
        Mailbox box(pop, c.uidl);
        box.add("u1", "taro@example.com");
        const int told = collectorLogLines().filter("返信未確認").size();
        const int before = smtp.kept().size();
        std::string output;
        // Killed a little after the refusal, while the server holds its answer to QUIT.
        ASSERT_TRUE(killChildRun(smtp, pop.serverPort(), inst.program, cid, KillAt::Quit, output, [] { ::usleep(300 * 1000); }))
            << c.name << " " << output;
        EXPECT_EQ(smtp.kept().size(), before) << c.name;

        refuse = false;
        mailSession().pack = packFor(pop.serverPort(), smtp.port);
        const MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), "taro@example.com") << c.name;
        EXPECT_EQ(r.SentCount, 1) << c.name;
        EXPECT_EQ(reception::SP_LookupReceptionNumber(cid, "0001", 30).result, "OK") << c.name;
        EXPECT_EQ(collectorLogLines().filter("返信未確認").size(), told) << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
    }
}

// A reply or forward the SMTP server took, in a run killed while the server
// held its answer to QUIT, was counted by nobody: the next run files it, sends
// nothing more, and counts and logs it as received and sent.
TEST_F(Hostile, AMailTakenBeforeAKillCountsInTheNextRun)
{
    smtppeer::Scripted smtp;
    ASSERT_TRUE(smtp.start());
    struct Case {
        const char *name;
        bool forward;
        const char *sentTo, *logged;
    };
    const Case cases[] = {
        {"reply", false, "taro@example.com", nullptr},
        {"forward", true, "office@example.jp", ",転送：jiro@example.com"},
    };
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        Mailbox box(pop);
        if (c.forward)
            box.add("u1", "jiro@example.com", "質問です");
        else
            box.add("u1", "taro@example.com");
        const int before = smtp.kept().size();
        const int told = collectorLogLines().filter("返信未確認").size();
        std::string output;
        ASSERT_TRUE(killChildRun(smtp, pop.serverPort(), inst.program, cid, KillAt::Quit, output, [] { ::usleep(300 * 1000); }))
            << c.name << " " << output;
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), c.sentTo) << c.name;
        EXPECT_EQ(box.mails.size(), 1) << c.name;

        mailSession().pack = packFor(pop.serverPort(), smtp.port);
        const MailSessionControl r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(smtp.kept().mid(before).join(',').toStdString(), c.sentTo) << c.name;
        EXPECT_EQ(r.ReceivedCount, 1) << c.name;
        EXPECT_EQ(r.SentCount, 1) << c.name;
        EXPECT_EQ(r.AcceptedCount, c.forward ? 0 : 1) << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        EXPECT_EQ(collectorLogLines().filter("返信未確認").size(), told) << c.name;
        const QList<MailResult> results = SP_GetMailSessionResults();
        ASSERT_EQ(results.size(), 1) << c.name;
        EXPECT_TRUE(mailLinesLogged(results[0])) << c.name;
        if (c.logged) {
            EXPECT_EQ(loggedMailLines(results).filter(c.logged).size(), 1) << c.name;
        } else {
            EXPECT_EQ(reception::SP_LookupReceptionNumber(cid, "0001", 30).result, "OK") << c.name;
        }
    }
}

// A mail the earlier version answered, whose deletion did not happen, is
// known by the header key that version wrote even though the server marked
// it as read since and gives it another id; from the first run on the
// ledger knows it by the fields its sender wrote, so that a field the
// server adds afterwards does not make it new.
TEST_F(Hostile, AHeaderKeyOfTheEarlierVersionStillKnowsAnAnsweredMail)
{
    Mailbox box(pop);
    box.add("v2", "taro@example.com");
    QByteArray &mail = box.mails[0].second;
    // The earlier version's key: every line of the header but the marks it knew.
    QByteArray head = "head\n";
    for (const QByteArray &line : mail.left(mail.indexOf("\r\n\r\n")).split('\n'))
        head += line.chopped(line.endsWith('\r') ? 1 : 0) + "\n";
    const QByteArray key = QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex();
    ASSERT_TRUE(textfile::writeLines(MailLedger::pathFor("A"), {"DMLHA\t2\t1", QString::fromLatin1(key) + "\t0001\t0\t1"}));
    mail.insert(mail.indexOf("\r\n\r\n") + 2, "Status: RO\r\n");
    box.deleteQuit = Mailbox::Quit::Refused;
    MailSessionControl r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.SentCount, 0);
    EXPECT_EQ(r.ReceivedCount, 0);
    ASSERT_EQ(box.mails.size(), 1);

    mail.insert(mail.indexOf("\r\n\r\n") + 2, "Lines: 1\r\n");
    box.deleteQuit = Mailbox::Quit::Ok;
    r = runSession("HON", "A", 15000);
    EXPECT_EQ(r.Status, "OK") << r.ErrorText.toStdString();
    EXPECT_EQ(r.SentCount, 0);
    EXPECT_TRUE(smtpd.recipients().isEmpty());
    EXPECT_TRUE(box.mails.isEmpty());
    EXPECT_EQ(textfile::readLines(MailLedger::pathFor("A")).value_or(QStringList()), QStringList{EmptyLedger});
}

// Every answer of the mailbox at every step of its dialogue, one verdict
// each. What the collector can do without is done without: unique ids,
// sizes, a mail's header (the mail is read instead), the answer to the
// reading connection's QUIT. A mail the server will not hand out waits,
// the others are answered. A refused log-on or mailbox, no answer in time
// and a dropped line end the run with nothing lost; a deletion refused or
// not confirmed leaves the mails marked as answered. The mailbox holds a
// mail answered before whose deletion did not happen, and two new ones;
// after each cell, a run against a server answering as usual has every
// customer answered once and the mailbox empty.
TEST_F(Hostile, EveryAnswerOfTheMailboxHasOneVerdict)
{
    enum Kind { Refused, Silent, Dropped, EmptyHeader };
    const char *kindName[] = {"-ERR", "none", "dropped", "no header"};
    // The run stops before anything is answered; it goes on without what
    // was refused; it passes over the mail refused; the mails are answered
    // but stay in the mailbox, marked for the next run to delete.
    enum Verdict { Stops, GoesOn, PassesOver, Undeleted };
    struct Row {
        QByteArray verb; // "" the greeting
        bool deleting;   // in the connection that deletes
        QList<QPair<Kind, Verdict>> cells;
    };
    const QList<Row> rows = {
        {"", false, {{Refused, Stops}, {Silent, Stops}, {Dropped, Stops}}},
        {"STLS", false, {{Refused, Stops}, {Silent, Stops}, {Dropped, Stops}}},
        {"USER", false, {{Refused, Stops}, {Silent, Stops}, {Dropped, Stops}}},
        {"PASS", false, {{Refused, Stops}, {Silent, Stops}, {Dropped, Stops}}},
        {"STAT", false, {{Refused, Stops}, {Silent, Stops}, {Dropped, Stops}}},
        {"UIDL", false, {{Refused, GoesOn}, {Silent, Stops}, {Dropped, Stops}}},
        {"LIST", false, {{Refused, GoesOn}, {Silent, Stops}, {Dropped, Stops}}},
        {"TOP", false, {{Refused, GoesOn}, {EmptyHeader, GoesOn}, {Silent, Stops}, {Dropped, Stops}}},
        {"RETR", false, {{Refused, PassesOver}, {Silent, Stops}, {Dropped, Stops}}},
        {"QUIT", false, {{Refused, GoesOn}, {Silent, Stops}, {Dropped, Stops}}},
        {"DELE", true, {{Refused, Undeleted}, {Silent, Undeleted}, {Dropped, Undeleted}}},
        {"QUIT", true, {{Refused, Undeleted}, {Silent, Undeleted}, {Dropped, Undeleted}}},
    };
    mailSession().limits.replyTimeoutMs = 2000;
    for (const Row &row : rows) {
        for (const auto &[kind, verdict] : row.cells) {
            const std::string cell = (row.verb.isEmpty() ? std::string("greeting") : row.verb.toStdString())
                                     + (row.deleting ? " (deleting)" : "") + " / " + kindName[kind];
            QFile::remove(reception::SP_ReceptionFileName("A"));
            QFile::remove(MailLedger::pathFor("A"));
            pop.intercept = nullptr;
            Mailbox box(pop);
            box.add("h1", "hanako@example.com");
            box.deleteQuit = Mailbox::Quit::Refused; // answered, and left in the mailbox
            const int before = smtpd.recipients().size();
            ASSERT_EQ(runSession("HON", "A", 15000).SentCount, 1) << cell;
            box.deleteQuit = Mailbox::Quit::Ok;
            box.add("u2", "taro@example.com");
            box.add("u3", "saburo@example.com");

            const int reading = pop.sessions() + 1;
            bool fired = false;
            pop.intercept = [&](const QByteArray &verb, int session) -> QByteArray {
                if (fired || verb != row.verb || session != reading + (row.deleting ? 1 : 0))
                    return {};
                fired = true;
                return kind == Refused   ? QByteArray("-ERR not now\r\n")
                       : kind == Silent  ? ScriptedPop3::Silence
                       : kind == Dropped ? ScriptedPop3::Drop
                                         : QByteArray("+OK\r\n.\r\n");
            };
            if (row.verb == "STLS")
                mailSession().pack.pop3Security = "1";
            MailSessionControl r = runSession("HON", "A", 15000);
            mailSession().pack.pop3Security.clear();
            pop.intercept = nullptr;
            EXPECT_TRUE(fired) << cell;
            const bool ok = verdict == GoesOn || (verdict == Undeleted && row.verb == "QUIT" && kind == Refused);
            EXPECT_EQ(r.Status, ok ? "OK" : "NG") << cell << " " << r.ErrorText.toStdString();
            const char *replies = verdict == Stops        ? "hanako@example.com"
                                  : verdict == PassesOver ? "hanako@example.com,saburo@example.com"
                                                          : "hanako@example.com,taro@example.com,saburo@example.com";
            EXPECT_EQ(repliesSince(before).toStdString(), replies) << cell;
            EXPECT_EQ(box.mails.size(), verdict == GoesOn ? 0 : verdict == PassesOver ? 1 : 3) << cell;
            if (verdict == PassesOver) {
                EXPECT_EQ(r.ErrorText, "受信時にエラー発生 Retr") << cell;
                EXPECT_TRUE(r.Advice.contains("メールの番号：2（サーバーの応答：-ERR not now）")) << cell << " " << r.Advice.toStdString();
            }

            r = runSession("HON", "A", 15000);
            EXPECT_EQ(r.Status, "OK") << cell << " " << r.ErrorText.toStdString();
            QStringList all = smtpd.recipients().mid(before);
            all.sort();
            EXPECT_EQ(all.join(',').toStdString(), "hanako@example.com,saburo@example.com,taro@example.com") << cell;
            EXPECT_TRUE(box.mails.isEmpty()) << cell;
            EXPECT_EQ(textfile::readLines(MailLedger::pathFor("A")).value_or(QStringList()), QStringList{EmptyLedger}) << cell;
        }
    }
}

// Between the run's reading and its deleting, another client takes a mail
// off a server that numbers its ids by position: an answered mail's id then
// names a mail not read yet, of the very same size. Its header tells it
// from the mail answered: it is not deleted, and the next run answers it.
TEST_F(Hostile, AMailMovedUnderAnAnsweredMailsIdBeforeItsDeletionIsNotDeleted)
{
    // What the deleting connection answers to TOP: the header, a refusal, a
    // header without fields. Without the header, the mail's text tells.
    enum Top { Given, Refused, Empty };
    struct Case {
        const char *name;
        Top top;
    };
    const Case cases[] = {{"TOP answered", Given}, {"TOP refused", Refused}, {"TOP without header", Empty}};
    char id = 'A';
    for (const Case &c : cases) {
        const QString cid(QLatin1Char(id++));
        const int before = smtpd.recipients().size();
        Mailbox box(pop);
        box.add("1", "taro@example.com");
        box.add("2", "hanako.tanaka@example.com");
        // An address of the same length, the same Message-ID: the same size.
        box.mails << qMakePair(QByteArray("3"), QByteArray(box.mails[1].second).replace("hanako.tanaka", "jiro.yamamoto"));
        mailSession().productionCap = 2; // the third waits for the next run
        bool taken = false;
        int session = 0;
        box.onCommand = [&](const QByteArray &verb) {
            if (verb == "USER") { // the reading connections are the odd ones
                const bool deleting = ++session % 2 == 0;
                box.top = !(deleting && c.top == Refused);
                box.topAnswer.clear();
                if (deleting && c.top == Empty)
                    for (int n = 1; n <= 3; ++n)
                        box.topAnswer.insert(n, "+OK\r\n.\r\n");
            }
            if (verb != "QUIT" || taken)
                return;
            taken = true; // after the reading connection
            box.mails.removeFirst();
            for (int i = 0; i < box.mails.size(); ++i)
                box.mails[i].first = QByteArray::number(i + 1);
        };
        MailSessionControl r = runSession("HON", cid, 15000);
        mailSession().productionCap = 10;
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(repliesSince(before).toStdString(), "taro@example.com,hanako.tanaka@example.com") << c.name;
        EXPECT_EQ(box.mails.size(), 2) << c.name;
        EXPECT_EQ(box.deletes(), 0) << c.name;

        r = runSession("HON", cid, 15000);
        EXPECT_EQ(r.Status, "OK") << c.name << " " << r.ErrorText.toStdString();
        EXPECT_EQ(repliesSince(before).toStdString(), "taro@example.com,hanako.tanaka@example.com,jiro.yamamoto@example.com")
            << c.name;
        EXPECT_TRUE(box.mails.isEmpty()) << c.name;
        EXPECT_EQ(textfile::readLines(MailLedger::pathFor(cid)).value_or(QStringList()), QStringList{EmptyLedger}) << c.name;
    }
}
