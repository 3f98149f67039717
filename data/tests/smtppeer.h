#pragma once
// The SMTP server of the mail tests (scripts/smtp_test_peer.py, aiosmtpd) run
// on 127.0.0.1 for one test, and what it received.
#include "data/smtpsender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace smtppeer {

inline const char *python = "/usr/bin/python3";

// A port on 127.0.0.1 that nothing listens on right now.
inline int freePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A free port of at most four digits, as a shop's port setting holds.
inline int freeShortPort()
{
    for (int port = 2500 + (::getpid() * 7) % 7000, tries = 0; tries < 7000; ++tries, port = 2500 + (port - 2499) % 7000) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        const bool free = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(s);
        if (free)
            return port;
    }
    return 0;
}

// A socket on 127.0.0.1 that takes connections (the system's backlog) and
// never says a word: a server that does not answer. Its descriptor; the port
// goes to port. Closing it resets what waits on it.
inline int silentListener(int &port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) {
        ::close(s);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

// A self-signed certificate for 127.0.0.1 as cert.pem and key.pem in folder.
inline bool makeCertificate(const QString &folder)
{
    QProcess p;
    p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", folder + "/key.pem", "-out",
                        folder + "/cert.pem"});
    return p.waitForFinished(30000) && p.exitCode() == 0 && QFile::exists(folder + "/cert.pem");
}

class Peer {
public:
    // Starts the server; false (with why) when it did not come up.
    bool start(const QString &account = "shop01", const QString &password = "s3cret-pw",
               const QString &tlsFolder = QString())
    {
        if (!QFile::exists(python))
            return false;
        // A port another server takes between its choice and the peer's
        // start ends the peer at once: it starts again on another.
        for (int tries = 0; tries < 5; ++tries) {
            port = shortPort ? freeShortPort() : freePort();
            args = QStringList{QString(TAV_SOURCE_DIR) + "/scripts/smtp_test_peer.py", QString::number(port),
                               dir.path(), account, password};
            if (!tlsFolder.isEmpty())
                args << tlsFolder;
            if (launch())
                return true;
            stop();
        }
        return false;
    }
    // Stops the server: the port refuses connections until restart().
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    // Starts it again on the same port and folder; what it received stays.
    bool restart()
    {
        stop();
        return launch();
    }
    bool launch()
    {
        process.start(python, args);
        if (!process.waitForStarted(5000))
            return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("READY") && process.state() == QProcess::Running && t.elapsed() < 15000) {
            process.waitForReadyRead(500);
            out += process.readAllStandardOutput();
        }
        out += process.readAllStandardOutput();
        if (!out.contains("READY"))
            why = QString::fromUtf8(process.readAllStandardError());
        return out.contains("READY");
    }
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(2000);
            }
        }
    }
    int received() const { return QDir(dir.path()).entryList({"*.eml"}).size(); }
    QString envelope(int n) const
    {
        QFile f(dir.filePath(QString::number(n) + ".env"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QByteArray raw(int n) const
    {
        QFile f(dir.filePath(QString::number(n) + ".eml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The recipients of every message received, in arrival order.
    QStringList recipients() const
    {
        QStringList r;
        for (int i = 1; i <= received(); ++i)
            r << envelope(i).section('\n', 1, 1);
        return r;
    }

    QTemporaryDir dir;
    QProcess process;
    QStringList args;
    bool shortPort = false; // a port that fits the shop's four-character setting
    int port = 0;
    QString why;
};

// A scripted SMTP server on 127.0.0.1 for what the real one will not do: it
// can hang up on a mail at a chosen point. One connection per mail; how
// mail n (from 1) ends is asked of hangUp before its dialogue.
class Scripted {
public:
    // The steps of a mail's dialogue, as an answer of the script names them.
    enum class Step { Greeting, Ehlo, StartTls, Auth, Mail, Rcpt, Data, DataEnd, Quit };
    // How the server answers one step: as a working server does, with a reply
    // line of the script's ("451 4.3.0 try later"; after a "421" it closes the
    // line), not at all (it holds the line until the client gives up), or by
    // dropping the line at once.
    struct Answer {
        enum class Kind { Usual, Reply, Silent, Drop };
        Kind kind = Kind::Usual;
        QByteArray reply;
        static Answer usual() { return {}; }
        static Answer with(const QByteArray &line) { return {Kind::Reply, line}; }
        static Answer silent() { return {Kind::Silent, {}}; }
        static Answer drop() { return {Kind::Drop, {}}; }
    };
    // The answer to step of mail n (from 1: one connection a mail), for the
    // recipient of that mail (empty before its RCPT); empty: usual. It is
    // asked before the hooks and hangUp below.
    std::function<Answer(Step, int mail, const QByteArray &rcpt)> answer;
    // The EHLO reply lists STARTTLS (the command is answered "454" unless
    // the script says otherwise: no TLS here) and AUTH PLAIN LOGIN (a login
    // is taken with "235" whatever it says).
    bool offerStartTls = false;
    bool offerAuth = false;

    enum class HangUp {
        Never,          // "250" after the data's end
        AtData,         // closes on the DATA command, before "354"
        InData,         // resets the line after the first bytes of the data
        AfterDataEnd,   // keeps the mail and closes before its "250"
    };
    std::function<HangUp(int mail)> hangUp = [](int) { return HangUp::Never; };
    // Recipients whose mails it closes the line on at the DATA command,
    // whatever hangUp says (a server that cannot take mail for one address).
    std::function<bool(const QByteArray &rcpt)> dropsAtData;
    // Called (on the server's thread) when the DATA command of mail n arrives.
    std::function<void(int mail)> onData;
    // Called (on the server's thread) when the RCPT command of mail n arrives,
    // its answer held until the call returns.
    std::function<void(int mail)> onRcpt;
    // Called (on the server's thread) once the whole data of mail n, its end
    // included, has arrived, before any answer to it.
    std::function<void(int mail)> onDataEnd;
    // Called (on the server's thread) when the QUIT command of mail n
    // arrives, its answer held until the call returns.
    std::function<void(int mail)> onQuit;
    // The answer to the data's end of mail n instead of "250" (a refusal
    // such as "451 ..." or "554 ...": the mail is not kept); empty: "250".
    std::function<QByteArray(int mail)> dataEndAnswer;

    bool start()
    {
        m_listener = silentListener(port);
        if (m_listener < 0)
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    // As start(), on a port of at most four digits, as a shop's port setting
    // holds (for a program that reads the port from its settings).
    bool startOnShortPort()
    {
        for (int tries = 0; tries < 20 && m_listener < 0; ++tries) {
            const int wanted = freeShortPort();
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(wanted));
            if (wanted > 0 && ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(s, 4) == 0) {
                m_listener = s;
                port = wanted;
            } else {
                ::close(s); // taken meanwhile by another test: another one
            }
        }
        if (m_listener < 0)
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    ~Scripted()
    {
        m_stopping = true;
        if (m_listener >= 0) {
            ::shutdown(m_listener, SHUT_RDWR);
            ::close(m_listener);
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    // Recipients of the mails the server kept (whole data received), in order.
    QStringList kept() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_kept;
    }

    int port = 0;

private:
    static bool sendText(int fd, const char *text) { return ::send(fd, text, std::strlen(text), MSG_NOSIGNAL) >= 0; }
    // Reads up to a line end; false when the line is gone.
    static bool readLine(int fd, QByteArray &buffer, QByteArray &line)
    {
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n");
            if (end >= 0) {
                line = buffer.left(end);
                buffer.remove(0, end + 2);
                return true;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, n);
        }
    }
    static void reset(int fd)
    {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }
    void serve()
    {
        while (!m_stopping) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            talk(fd, hangUp(++m_mails));
        }
    }
    // Answers step as the script says; true: the usual answer is to follow,
    // false: the script answered (and the dialogue goes on when it may).
    bool scripted(int fd, Step step, const QByteArray &rcpt, bool &ended)
    {
        const Answer a = answer ? answer(step, m_mails, rcpt) : Answer{};
        switch (a.kind) {
        case Answer::Kind::Usual:
            return true;
        case Answer::Kind::Reply:
            sendText(fd, (a.reply + "\r\n").constData());
            ended = a.reply.startsWith("421");
            return false;
        case Answer::Kind::Silent: {
            // Says nothing until the client gives up and closes.
            char chunk[4096];
            while (::recv(fd, chunk, sizeof chunk, 0) > 0) {
            }
            ended = true;
            return false;
        }
        case Answer::Kind::Drop:
            ended = true;
            return false;
        }
        return true;
    }
    void talk(int fd, HangUp how)
    {
        QByteArray buffer, line, rcpt;
        bool ended = false;
        if (scripted(fd, Step::Greeting, rcpt, ended))
            sendText(fd, "220 scripted\r\n");
        while (!ended && readLine(fd, buffer, line)) {
            const QByteArray verb = line.left(4).toUpper();
            if (verb == "EHLO" || verb == "HELO") {
                if (scripted(fd, Step::Ehlo, rcpt, ended)) {
                    QByteArray reply = "250-scripted\r\n";
                    if (offerStartTls)
                        reply += "250-STARTTLS\r\n";
                    if (offerAuth)
                        reply += "250-AUTH PLAIN LOGIN\r\n";
                    sendText(fd, (reply + "250 OK\r\n").constData());
                }
            } else if (verb == "STAR") {
                if (scripted(fd, Step::StartTls, rcpt, ended))
                    sendText(fd, "454 4.7.0 TLS not available\r\n");
            } else if (verb == "AUTH") {
                if (scripted(fd, Step::Auth, rcpt, ended)) {
                    // A mechanism without its first answer on the line asks
                    // for it (PLAIN once, LOGIN twice).
                    const QList<QByteArray> words = line.simplified().split(' ');
                    int asks = words.size() > 2 ? 0 : words.value(1).toUpper() == "LOGIN" ? 2 : 1;
                    if (words.value(1).toUpper() == "LOGIN" && words.size() > 2)
                        asks = 1;
                    bool gone = false;
                    for (; asks > 0 && !gone; --asks) {
                        sendText(fd, "334 \r\n");
                        gone = !readLine(fd, buffer, line);
                    }
                    if (gone)
                        break;
                    sendText(fd, "235 2.7.0 accepted\r\n");
                }
            } else if (verb == "MAIL") {
                if (scripted(fd, Step::Mail, rcpt, ended))
                    sendText(fd, "250 OK\r\n");
            } else if (verb == "RSET" || verb == "NOOP") {
                sendText(fd, "250 OK\r\n");
            } else if (verb == "RCPT") {
                rcpt = line.mid(line.indexOf('<') + 1);
                rcpt.chop(rcpt.endsWith('>') ? 1 : 0);
                if (scripted(fd, Step::Rcpt, rcpt, ended)) {
                    if (onRcpt)
                        onRcpt(m_mails);
                    sendText(fd, "250 OK\r\n");
                }
            } else if (verb == "DATA") {
                if (!scripted(fd, Step::Data, rcpt, ended))
                    continue;
                if (onData)
                    onData(m_mails);
                if (how == HangUp::AtData || (dropsAtData && dropsAtData(rcpt)))
                    break;
                sendText(fd, "354 go ahead\r\n");
                if (how == HangUp::InData) {
                    char chunk[512];
                    ::recv(fd, chunk, sizeof chunk, 0);
                    reset(fd);
                    return;
                }
                while (!buffer.contains("\r\n.\r\n")) {
                    char chunk[65536];
                    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                    if (n <= 0) {
                        ::close(fd);
                        return;
                    }
                    buffer.append(chunk, n);
                }
                buffer.remove(0, buffer.indexOf("\r\n.\r\n") + 5);
                const Answer end = answer ? answer(Step::DataEnd, m_mails, rcpt) : Answer{};
                if (end.kind == Answer::Kind::Silent || end.kind == Answer::Kind::Drop) {
                    // Kept, its acceptance never told: the client cannot know.
                    {
                        std::lock_guard<std::mutex> g(m_mutex);
                        m_kept << QString::fromUtf8(rcpt);
                    }
                    scripted(fd, Step::DataEnd, rcpt, ended);
                    continue;
                }
                QByteArray refusal = end.kind == Answer::Kind::Reply ? end.reply : QByteArray();
                if (refusal.isEmpty() && dataEndAnswer)
                    refusal = dataEndAnswer(m_mails);
                if (!refusal.isEmpty() && !refusal.startsWith('2')) {
                    sendText(fd, (refusal + "\r\n").constData());
                    ended = refusal.startsWith("421");
                    continue;
                }
                {
                    std::lock_guard<std::mutex> g(m_mutex);
                    m_kept << QString::fromUtf8(rcpt);
                }
                if (onDataEnd)
                    onDataEnd(m_mails);
                if (how == HangUp::AfterDataEnd)
                    break;
                sendText(fd, refusal.isEmpty() ? "250 kept\r\n" : (refusal + "\r\n").constData());
            } else if (verb == "QUIT") {
                if (!scripted(fd, Step::Quit, rcpt, ended))
                    break;
                if (onQuit)
                    onQuit(m_mails);
                sendText(fd, "221 bye\r\n");
                break;
            } else {
                sendText(fd, "502 no\r\n");
            }
        }
        ::close(fd);
    }

    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_mails{0};
    mutable std::mutex m_mutex;
    QStringList m_kept;
};

// Every answer a server may give at every step of a mail's dialogue, as the
// tests of the senders walk them: each step with a temporary and a lasting
// reply of its own, and the verdict every kind of answer comes to there.
enum class AnswerKind { Usual, Temporary, Closing, Lasting, Silent, Dropped };
inline const char *answerKindName(AnswerKind k)
{
    static const char *names[] = {"usual", "4xx", "421", "5xx", "none", "dropped"};
    return names[int(k)];
}
inline constexpr AnswerKind AnswerKinds[] = {AnswerKind::Usual,   AnswerKind::Temporary, AnswerKind::Closing,
                                             AnswerKind::Lasting, AnswerKind::Silent,    AnswerKind::Dropped};
struct AnswerRow {
    Scripted::Step step;
    const char *name;
    QByteArray temporary, lasting;
    smtp::Outcome verdicts[6]; // by AnswerKind
    bool haveUsual = true;     // a working STARTTLS needs the TLS peer
    // The reply a message quotes for a refusal of the kind.
    QByteArray reply(AnswerKind k) const
    {
        return k == AnswerKind::Temporary ? temporary
               : k == AnswerKind::Closing ? QByteArray("421 4.3.2 closing down")
               : k == AnswerKind::Lasting ? lasting
                                          : QByteArray();
    }
    Scripted::Answer answer(AnswerKind k) const
    {
        switch (k) {
        case AnswerKind::Usual: return Scripted::Answer::usual();
        case AnswerKind::Silent: return Scripted::Answer::silent();
        case AnswerKind::Dropped: return Scripted::Answer::drop();
        default: return Scripted::Answer::with(reply(k));
        }
    }
};
inline const QList<AnswerRow> &answerRows()
{
    using O = smtp::Outcome;
    using S = Scripted::Step;
    static const QList<AnswerRow> rows{
        {S::Greeting, "greeting", "450 4.3.2 busy", "554 5.3.2 no service",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::SettingsWrong, O::ConnectFailed, O::ConnectFailed}},
        {S::Ehlo, "EHLO", "451 4.3.0 later", "550 5.7.1 not you",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::SettingsWrong, O::LineBroken, O::LineBroken}},
        {S::StartTls, "STARTTLS", "454 4.7.0 later", "554 5.7.0 no TLS for you",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::SettingsWrong, O::LineBroken, O::LineBroken},
         false},
        {S::Auth, "AUTH", "454 4.7.0 later", "535 5.7.8 bad login",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::SettingsWrong, O::LineBroken, O::LineBroken}},
        {S::Mail, "MAIL", "451 4.7.1 hourly limit", "553 5.7.1 sender refused",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::SettingsWrong, O::LineBroken, O::LineBroken}},
        {S::Rcpt, "RCPT", "450 4.2.1 try later", "550 5.1.1 no such user",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::RecipientRefused, O::LineBroken, O::LineBroken}},
        {S::Data, "DATA", "451 4.3.0 later", "554 5.7.1 refused",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::MailRefused, O::LineBroken, O::LineBroken}},
        {S::DataEnd, "data end", "452 4.2.2 mailbox full for now", "552 5.2.2 mailbox full",
         {O::Accepted, O::ServerBusy, O::ServerBusy, O::MailRefused, O::Unconfirmed, O::Unconfirmed}},
        {S::Quit, "QUIT", "451 4.3.0 later", "554 5.0.0 whatever",
         {O::Accepted, O::Accepted, O::Accepted, O::Accepted, O::Accepted, O::Accepted}},
    };
    return rows;
}
// The shop's settings that reach the row's step: an account for AUTH, STARTTLS asked for.
inline const char *authModeFor(const AnswerRow &row)
{
    return row.step == Scripted::Step::StartTls ? "2" : row.step == Scripted::Step::Auth ? "1" : "0";
}

} // namespace smtppeer
