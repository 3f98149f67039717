#pragma once
// Real mail servers for the collection tests, on 127.0.0.1 only: dovecot's
// POP3 server run as a plain process with its own configuration, password file
// and maildir in a temporary folder, and the suite's aiosmtpd peer that keeps
// every accepted message as a file.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testservers {

// A port below 10000 (the pack settings keep ports in four digits) that
// nothing listens on right now.
inline int freePort()
{
    static unsigned seed = unsigned(::getpid()) * 7919u;
    for (int tries = 0; tries < 200; ++tries) {
        seed = seed * 1103515245u + 12345u;
        const int port = 2000 + int((seed >> 8) % 8000);
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(port));
        const bool free = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(s);
        if (free)
            return port;
    }
    return 0;
}

// Whether that process holds a socket listening on 127.0.0.1:port. A server
// that answers on its port may be another test's that took the port first:
// only this tells that the one just started is the one answering.
inline bool listensOn(qint64 pid, int port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QList<QByteArray> inodes;
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 9 && f[1] == local && f[3] == "0A") // LISTEN
            inodes << "socket:[" + f[9] + "]";
    }
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        const ssize_t n = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target);
        if (n > 0 && inodes.contains(QByteArray(target, int(n))))
            return true;
    }
    return false;
}

// A self-signed certificate for 127.0.0.1 made by openssl.
inline bool makeCertificate(const QString &folder)
{
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
             "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem"});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

class Dovecot {
public:
    QTemporaryDir dir;
    int port = 0;     // plain POP3 (STLS offered when tls)
    int tlsPort = 0;  // POP3S, when tls
    QString account = QStringLiteral("shop");
    QString password = QStringLiteral("pw-Secret1");
    QString error;

    QString maildir() const { return dir.path() + "/home/" + account + "/Maildir"; }
    QString certificate() const { return dir.path() + "/cert.pem"; }

    bool start(bool tls = false)
    {
        const bool root = ::geteuid() == 0;
        // dovecot refuses to run its login processes as root: when the tests run
        // as root they use dovecot's own users, else the caller's.
        const passwd *me = ::getpwuid(::geteuid());
        const passwd *internal = root ? ::getpwnam("dovecot") : me;
        const passwd *login = root ? ::getpwnam("dovenull") : me;
        if (!me || !internal || !login) {
            error = "no dovecot users";
            return false;
        }
        m_uid = internal->pw_uid;
        m_gid = internal->pw_gid;
        const group *g = ::getgrgid(m_gid);
        const QString d = dir.path();
        for (const char *sub : {"/run", "/state", "/home"})
            QDir().mkpath(d + sub);
        for (const char *sub : {"new", "cur", "tmp"})
            QDir().mkpath(maildir() + "/" + sub);
        if (tls && !makeCertificate(d)) {
            error = "openssl failed";
            return false;
        }
        QFile pw(d + "/passwd");
        pw.open(QIODevice::WriteOnly);
        pw.write((account + ":{PLAIN}" + password + "\n").toUtf8());
        pw.close();
        // A port another server takes between its choice and dovecot's start
        // makes dovecot give up: it starts again on others.
        for (int tries = 0; tries < 5; ++tries) {
            port = freePort();
            tlsPort = tls ? freePort() : 0;
            if ((tls && tlsPort == port) || !writeConfiguration(tls, root, internal, login, g))
                continue;
            if (root && tries == 0) {
                ::chmod(d.toLocal8Bit().constData(), 0755);
                giveAway();
            }
            if (launch(tls))
                return true;
        }
        return false;
    }

    // Puts one message into the mailbox (in the order of the calls).
    void add(const QByteArray &message)
    {
        ++m_count;
        const QString name = QString("%1.M%2P1.test").arg(1700000000 + m_count).arg(m_count);
        QFile f(maildir() + "/new/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(message);
        f.close();
        giveAway();
    }

    int messagesLeft() const
    {
        return QDir(maildir() + "/new").entryList(QDir::Files).size()
               + QDir(maildir() + "/cur").entryList(QDir::Files).size();
    }

    ~Dovecot() { stop(); }

private:
    bool writeConfiguration(bool tls, bool root, const passwd *internal, const passwd *login, const group *g)
    {
        const QString d = dir.path();
        QString conf;
        conf += "base_dir = " + d + "/run\nstate_dir = " + d + "/state\nlog_path = " + d + "/log.txt\n";
        conf += "protocols = pop3\nlisten = 127.0.0.1\nfirst_valid_uid = 1\nfirst_valid_gid = 1\n";
        conf += "disable_plaintext_auth = no\nauth_mechanisms = plain\nauth_failure_delay = 0\n"
                "login_trusted_networks = 127.0.0.0/8\n";
        conf += QString("default_internal_user = %1\ndefault_internal_group = %2\ndefault_login_user = %3\n")
                    .arg(internal->pw_name, g ? g->gr_name : internal->pw_name, login->pw_name);
        if (tls)
            conf += "ssl = yes\nssl_cert = <" + d + "/cert.pem\nssl_key = <" + d + "/key.pem\n";
        else
            conf += "ssl = no\n";
        conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + d + "/passwd\n}\n";
        conf += QString("userdb {\n  driver = static\n  args = uid=%1 gid=%2 home=%3/home/%u\n}\n")
                    .arg(m_uid).arg(m_gid).arg(d);
        conf += "mail_location = maildir:" + d + "/home/%u/Maildir\n";
        conf += QString("service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    address = 127.0.0.1\n"
                        "    port = %1\n  }\n  inet_listener pop3s {\n    address = 127.0.0.1\n    port = %2\n  }\n}\n")
                    .arg(port)
                    .arg(tlsPort);
        conf += "service anvil {\n  chroot =\n}\n";
        if (!root)
            conf += "service auth {\n  user = $default_internal_user\n}\n";
        QFile c(d + "/dovecot.conf");
        return c.open(QIODevice::WriteOnly) && c.write(conf.toUtf8()) == conf.toUtf8().size();
    }

    // Starts dovecot on the configured ports; true once it is the one
    // listening on them, false (with its log) when it ended or did not get
    // there in time.
    bool launch(bool tls)
    {
        const QString d = dir.path();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A test that dies must not leave its server behind.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(QStringLiteral("/usr/sbin/dovecot"), {"-F", "-c", d + "/dovecot.conf"});
        if (m_process.waitForStarted(5000)) {
            QElapsedTimer t;
            t.start();
            while (m_process.state() == QProcess::Running && t.elapsed() < 20000) {
                if (listensOn(m_process.processId(), port) && (!tls || listensOn(m_process.processId(), tlsPort)))
                    return true;
                m_process.waitForFinished(50);
            }
        }
        stop();
        QFile log(d + "/log.txt");
        log.open(QIODevice::ReadOnly);
        error = QString::fromUtf8(m_process.readAll() + log.readAll());
        return false;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill(), m_process.waitForFinished(2000);
        }
    }

    void giveAway()
    {
        if (::geteuid() != 0)
            return;
        QProcess::execute("chown", {"-R", QString("%1:%2").arg(m_uid).arg(m_gid), dir.path() + "/home"});
    }
    QProcess m_process;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    int m_count = 0;
};

// A mail as a customer's phone sends it.
inline QByteArray mail(const QString &from, const QString &subject, const QByteArray &extraHeaders = {},
                       const QString &body = QStringLiteral("hello"))
{
    QByteArray m = "Return-Path: <" + from.toUtf8() + ">\r\nFrom: " + from.toUtf8() + "\r\nTo: shop@example.jp\r\n";
    if (!subject.isNull())
        m += "Subject: " + subject.toUtf8() + "\r\n";
    m += extraHeaders;
    m += "Message-ID: <" + QByteArray::number(qHash(from + subject + body)) + "@test>\r\n\r\n" + body.toUtf8() + "\r\n";
    return m;
}

class SmtpServer {
public:
    QTemporaryDir dir;
    int port = 0;
    QString error;

    // Starts the peer; one that cannot have its port (another server took it
    // first) ends at once and is started again on another.
    bool start()
    {
        for (int tries = 0; tries < 5; ++tries) {
            port = freePort();
            m_process.setProgram(QStringLiteral("/usr/bin/python3"));
            m_process.setArguments({QString(TAV_SOURCE_DIR) + "/scripts/smtp_test_peer.py", QString::number(port), dir.path()});
            m_process.start();
            if (!m_process.waitForStarted(5000))
                return false;
            QByteArray out;
            QElapsedTimer t;
            t.start();
            while (!out.contains("READY") && m_process.state() == QProcess::Running && t.elapsed() < 15000) {
                m_process.waitForReadyRead(200);
                out += m_process.readAllStandardOutput();
            }
            out += m_process.readAllStandardOutput();
            error = QString::fromUtf8(m_process.readAllStandardError());
            if (out.contains("READY"))
                return true;
            m_process.kill();
            m_process.waitForFinished(2000);
        }
        return false;
    }
    // The envelope recipients of each accepted message, in order.
    QStringList recipients() const
    {
        QStringList out;
        for (int n = 1; QFile::exists(dir.path() + QString("/%1.env").arg(n)); ++n) {
            QFile f(dir.path() + QString("/%1.env").arg(n));
            f.open(QIODevice::ReadOnly);
            out << QString::fromUtf8(f.readAll()).split('\n').value(1);
        }
        return out;
    }
    QString messagePath(int n) const { return dir.path() + QString("/%1.eml").arg(n); }
    ~SmtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000))
                m_process.kill(), m_process.waitForFinished(2000);
        }
    }

private:
    QProcess m_process;
};

} // namespace testservers
