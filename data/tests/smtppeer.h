#pragma once
// The SMTP server of the mail tests (scripts/smtp_test_peer.py, aiosmtpd) run
// on 127.0.0.1 for one test, and what it received.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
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
        port = shortPort ? freeShortPort() : freePort();
        args = QStringList{QString(TAV_SOURCE_DIR) + "/scripts/smtp_test_peer.py", QString::number(port), dir.path(),
                           account, password};
        if (!tlsFolder.isEmpty())
            args << tlsFolder;
        return launch();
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
        while (!out.contains("READY") && t.elapsed() < 15000) {
            process.waitForReadyRead(500);
            out += process.readAllStandardOutput();
        }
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

} // namespace smtppeer
