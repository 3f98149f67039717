// The collector against 1,000 mails in one run, timed beside a minimal POP3
// client that retrieves and deletes the same 1,000 mails in one session. The
// two take turns over five rounds on the same server (which side meets the
// freshly started server alternates), best of each, on wall and processor
// time. Prints both and the ratios; exits 1 when the collector needs more than
// twice the minimal client's wall time. "--replies" makes every mail a registration mail
// that is answered over SMTP (the figures are printed, not limited).
#include "bench/benchkit.h"
#include "collection/mailsession.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"

#include <QApplication>
#include <QTcpSocket>
#include <cstdio>

namespace {

constexpr int Mails = 1000;

void fill(testservers::Dovecot &pop, bool registration)
{
    for (int i = 0; i < Mails; ++i)
        pop.add(testservers::mail(QString("customer%1@example.com").arg(i), registration ? QString() : "お問い合わせ",
                                  {}, QString("本文 %1\r\n").arg(i).repeated(20)));
}

// Reads one reply: a status line, or a whole multi-line reply.
QByteArray reply(QTcpSocket &s, bool multi)
{
    QByteArray buf;
    for (;;) {
        const int eol = buf.indexOf("\r\n");
        if (eol >= 0 && (!multi || !buf.startsWith("+OK") || buf.indexOf("\r\n.\r\n", eol) >= 0))
            return buf;
        if (!s.waitForReadyRead(10000))
            return buf;
        buf += s.readAll();
    }
}

bool minimalClient(const testservers::Dovecot &pop)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", quint16(pop.port));
    if (!s.waitForConnected(5000))
        return false;
    reply(s, false);
    auto cmd = [&](const QByteArray &c, bool multi = false) {
        s.write(c + "\r\n");
        return reply(s, multi);
    };
    cmd("USER " + pop.account.toUtf8());
    cmd("PASS " + pop.password.toUtf8());
    for (int n = 1; n <= Mails; ++n) {
        if (!cmd("RETR " + QByteArray::number(n), true).startsWith("+OK"))
            return false;
        if (!cmd("DELE " + QByteArray::number(n)).startsWith("+OK"))
            return false;
    }
    cmd("QUIT");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool replies = app.arguments().contains("--replies");
    CollectInstallation inst;
    testservers::Dovecot pop;
    testservers::SmtpServer smtpd;
    if (!pop.start() || !smtpd.start()) {
        std::fprintf(stderr, "servers did not start: %s\n", qPrintable(pop.error));
        return 2;
    }

    collect::MailSession &engine = collect::mailSession();
    engine.pack = packFor(pop.port, smtpd.port);
    engine.pack.forwardAddress.clear(); // mails with a subject need no SMTP
    engine.productionCap = Mails;
    bool ok = true;
    int sent = 0;
    const benchkit::Pair p = benchkit::alternate(
        5,
        [&] {
            const collect::MailSessionControl c = runSession("HON", "A", 600000);
            if (c.Status != "OK" || c.ReceivedCount != Mails || pop.messagesLeft() != 0) {
                std::fprintf(stderr, "collector run failed: %s %d left %d\n", qPrintable(c.ErrorText), c.ReceivedCount,
                             pop.messagesLeft());
                ok = false;
            }
            sent = c.SentCount;
        },
        [&] {
            if (!minimalClient(pop) || pop.messagesLeft() != 0) {
                std::fprintf(stderr, "minimal client failed\n");
                ok = false;
            }
        },
        [&] { fill(pop, replies); });
    std::printf("%d mails%s, %d replies\n", Mails, replies ? " with replies" : "", sent);
    benchkit::show("collector / minimal POP3 client", p);
    if (!ok)
        return 2;
    // The minimal client leaves the work to the server, another process: its
    // processor time is no measure of a collector's, so wall time decides.
    benchkit::Verdict verdict(replies ? 1e9 : 2.0);
    verdict.addWall(p);
    return verdict.finish();
}
