// The collector against 1,000 mails in one run, timed beside a minimal POP3
// client that does the same work with the same promises in one session: it
// reads every mail, answers the same questions of its header (where a reply
// would go, the envelope sender, an empty subject, a machine's mail), marks
// the mails handled in a synced ledger before it deletes them and clears the
// ledger after the server's +OK to QUIT, as the collector does. The two take
// turns over five rounds on the same server (which side meets the freshly
// started server alternates), best of each, on wall and processor time.
// After the timing the answers of both sides' last runs are compared mail by
// mail. Prints both and the ratios; exits 1 when the collector needs more than
// twice the minimal client's wall time or the answers differ. "--replies"
// makes every mail a registration mail that is answered over SMTP (the figures
// are printed, not limited).
#include "bench/benchkit.h"
#include "collection/mailsession.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Mails = 1000;
const QByteArray OwnAddress = "shop@example.jp";

// Customers' mails with what the header checks look at now and then: a
// Reply-To (folded in some), an auto-reply, a list, bulk mail.
void fill(testservers::Dovecot &pop, bool registration)
{
    for (int i = 0; i < Mails; ++i) {
        QByteArray extra;
        if (i % 10 == 3)
            extra += "Reply-To: \"Home\" <home" + QByteArray::number(i) + "@example.net>\r\n";
        if (i % 10 == 8)
            extra += "Reply-To: \"Home\"\r\n <home" + QByteArray::number(i) + "@example.net>\r\n";
        if (i % 50 == 7)
            extra += "Auto-Submitted: auto-replied\r\n";
        if (i % 100 == 11)
            extra += "List-Id: <news.example.com>\r\n";
        if (i % 100 == 21)
            extra += "Precedence: bulk\r\n";
        pop.add(testservers::mail(QString("customer%1@example.com").arg(i), registration ? QString() : "お問い合わせ",
                                  extra, QString("本文 %1\r\n").arg(i).repeated(20)));
    }
}

// What a side made of one mail, for the comparison after the timing: the
// mail as read (without the status line), the reply address, the envelope
// sender and "OK" (registration mail), "AR" (with a subject) or "JD" (a
// machine's mail).
QString answerLine(const QString &mailText, const QString &replyTo, const QString &returnPath, const QString &flag)
{
    return mailText.mid(mailText.indexOf(QLatin1String("\r\n")) + 2) + QLatin1Char('|') + replyTo + QLatin1Char('|')
           + returnPath + QLatin1Char('|') + flag;
}

// A run driven as the collector program drives it: the engine works inside an
// event loop that sleeps until the server answers. (Polling it without sleeping
// spends the processor the server needs, worst on a loaded machine.)
collect::MailSessionControl collectorRun() { return runSession("HON", "A", 600000); }

// The minimal client's header checks: the header read once into its fields
// (continuation lines joined), then the few fields that matter looked up.
class Header {
public:
    explicit Header(QByteArrayView mail)
    {
        const qsizetype end = mail.indexOf("\r\n\r\n");
        const QByteArrayView head = end < 0 ? mail : mail.first(end);
        for (qsizetype from = 0; from < head.size();) {
            qsizetype eol = head.indexOf("\r\n", from);
            if (eol < 0)
                eol = head.size();
            const QByteArrayView line = head.sliced(from, eol - from);
            from = eol + 2;
            if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                if (!m_fields.isEmpty())
                    m_fields.last().second += line;
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                m_fields.append({line.first(colon), line.sliced(colon + 1).toByteArray()});
        }
    }
    // The first field of that name; null when there is none.
    QByteArray field(const char *name) const
    {
        for (const auto &f : m_fields)
            if (f.first.compare(name, Qt::CaseInsensitive) == 0)
                return f.second.isNull() ? QByteArray("") : f.second;
        return QByteArray();
    }
    bool anyStartingWith(const char *prefix) const
    {
        const QByteArrayView p(prefix);
        return std::any_of(m_fields.cbegin(), m_fields.cend(), [&](const auto &f) {
            return f.first.size() >= p.size() && f.first.first(p.size()).compare(p, Qt::CaseInsensitive) == 0;
        });
    }

private:
    QList<std::pair<QByteArrayView, QByteArray>> m_fields;
};

QByteArray trimmed(const QByteArray &v) { return v.trimmed(); }

// "Name <a@b>" or "a@b (comment)" to "a@b".
QByteArray bare(const QByteArray &v)
{
    const qsizetype lt = v.lastIndexOf('<'), gt = v.lastIndexOf('>');
    if (lt >= 0 && gt > lt)
        return trimmed(v.mid(lt + 1, gt - lt - 1));
    const qsizetype comment = v.indexOf('(');
    return trimmed(comment >= 0 ? v.left(comment) : v);
}

struct MailAnswer {
    QByteArray text, replyTo, returnPath;
    const char *flag = "";
};

MailAnswer answer(QByteArray text)
{
    MailAnswer a;
    const qsizetype body = text.indexOf("\r\n") + 2;
    const Header h(QByteArrayView(text).sliced(body));
    const QByteArray from = bare(trimmed(h.field("From")));
    const QByteArray replyTo = bare(trimmed(h.field("Reply-To")));
    a.replyTo = replyTo.isEmpty() ? from : replyTo;
    const QByteArray returnPathField = h.field("Return-Path");
    const qsizetype lt = returnPathField.indexOf('<'), gt = returnPathField.lastIndexOf('>');
    if (lt >= 0 && gt > lt)
        a.returnPath = trimmed(returnPathField.mid(lt + 1, gt - lt - 1));
    const QByteArray subject = h.field("Subject");
    // A phone's empty subject may carry one stray character.
    const bool emptySubject = subject.isNull() || QString::fromUtf8(subject).chopped(1).trimmed().isEmpty();
    const QByteArray autoSubmitted = trimmed(h.field("Auto-Submitted"));
    const QByteArray precedence = trimmed(h.field("Precedence")).toLower();
    const auto daemon = [](const QByteArray &address) {
        const QByteArray local = address.left(address.indexOf('@') < 0 ? address.size() : address.indexOf('@'));
        return local.compare("MAILER-DAEMON", Qt::CaseInsensitive) == 0
               || local.compare("postmaster", Qt::CaseInsensitive) == 0;
    };
    const bool machine = (!autoSubmitted.isEmpty() && !autoSubmitted.toLower().startsWith("no"))
                         || !trimmed(h.field("X-Autoreply")).isEmpty()
                         || !trimmed(h.field("X-Autorespond")).isEmpty() || precedence == "bulk"
                         || precedence == "junk" || precedence == "list" || h.anyStartingWith("List-")
                         || (!returnPathField.isNull() && bare(returnPathField).isEmpty()) || daemon(from)
                         || daemon(a.replyTo) || daemon(a.returnPath)
                         || from.compare(OwnAddress, Qt::CaseInsensitive) == 0
                         || a.replyTo.compare(OwnAddress, Qt::CaseInsensitive) == 0;
    a.flag = machine ? "JD" : emptySubject ? "OK" : "AR";
    a.text = std::move(text);
    return a;
}

// The minimal client's ledger: the unique ids of the mails handled, written
// to a temporary file that reaches the disk, renamed over the ledger, and the
// rename synced with its folder, as the collector keeps its own.
bool saveLedger(const QString &path, const QList<QByteArray> &uids)
{
    QByteArray bytes;
    for (const QByteArray &u : uids)
        bytes += u + "\t\t0\t1\r\n";
    const QByteArray target = QFile::encodeName(path), part = target + ".part";
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(part.constData(), target.constData()) != 0)
        return false;
    const int dir = ::open(QFile::encodeName(path.left(path.lastIndexOf('/') + 1)).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    return synced;
}

class MinimalClient {
public:
    MinimalClient(const testservers::Dovecot &pop, int answerMs) : m_pop(pop), m_answerMs(answerMs) {}
    QString error;
    QList<MailAnswer> answers;

    bool run(const QString &ledgerPath)
    {
        answers.clear();
        m_buffer.clear();
        m_socket.abort();
        m_socket.connectToHost("127.0.0.1", quint16(m_pop.port));
        if (!m_socket.waitForConnected(m_answerMs))
            return failed("connect", {});
        QByteArray listing;
        if (!reply("greeting", false, nullptr) || !command("USER " + m_pop.account.toUtf8())
            || !command("PASS " + m_pop.password.toUtf8()) || !command("UIDL", true, &listing))
            return false;
        QList<QByteArray> uids;
        for (const QByteArray &line : listing.split('\n').mid(1)) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 2)
                uids << parts[1];
        }
        for (int n = 1; n <= uids.size(); ++n) {
            QByteArray text;
            if (!command("RETR " + QByteArray::number(n), true, &text))
                return false;
            answers << answer(text.replace("\r\n..", "\r\n."));
        }
        if (!saveLedger(ledgerPath, uids))
            return failed("ledger", {});
        for (int n = 1; n <= uids.size(); ++n)
            if (!command("DELE " + QByteArray::number(n)))
                return false;
        if (!command("QUIT"))
            return false;
        m_socket.disconnectFromHost();
        return saveLedger(ledgerPath, {}) || failed("ledger", {});
    }

private:
    bool failed(const QByteArray &what, const QByteArray &got)
    {
        error = QString::fromUtf8(what + ": " + (got.isEmpty() ? m_socket.errorString().toUtf8() : got.left(200)));
        m_socket.abort();
        return false;
    }
    // One reply: a status line, or a whole multi-line reply after "+OK".
    // The server may be silent for a while under load: the client waits as
    // long as the collector does for an answer.
    bool reply(const QByteArray &what, bool multi, QByteArray *out)
    {
        const QDeadlineTimer deadline(m_answerMs);
        qsizetype scanned = 0;
        for (;;) {
            const qsizetype eol = m_buffer.indexOf("\r\n");
            if (eol >= 0 && (!multi || !m_buffer.startsWith("+OK"))) {
                const QByteArray line = m_buffer.left(eol + 2);
                m_buffer.remove(0, eol + 2);
                if (out)
                    *out = line;
                return line.startsWith("+OK") || failed(what, line);
            }
            if (eol >= 0) {
                const qsizetype end = m_buffer.indexOf("\r\n.\r\n", std::max(eol, scanned - 4));
                if (end >= 0) {
                    if (out)
                        *out = m_buffer.left(end + 5);
                    m_buffer.remove(0, end + 5);
                    return true;
                }
                scanned = m_buffer.size();
            }
            if (!m_socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                return failed(what, m_buffer);
            m_buffer += m_socket.readAll();
        }
    }
    bool command(const QByteArray &c, bool multi = false, QByteArray *out = nullptr)
    {
        m_socket.write(c + "\r\n");
        return reply(c.left(4), multi, out);
    }

    const testservers::Dovecot &m_pop;
    const int m_answerMs;
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// The answers of both sides, sorted the same way.
QStringList oursAnswers()
{
    QStringList lines;
    for (const collect::MailResult &r : collect::SP_GetMailSessionResults())
        lines << answerLine(r.MailText, r.SenderAddress, r.ReturnPath, r.ReceiveFlag);
    lines.sort();
    return lines;
}

QStringList referenceAnswers(const QList<MailAnswer> &answers)
{
    QStringList lines;
    for (const MailAnswer &a : answers)
        lines << answerLine(QString::fromUtf8(a.text), QString::fromUtf8(a.replyTo), QString::fromUtf8(a.returnPath),
                            QString::fromLatin1(a.flag));
    lines.sort();
    return lines;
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
    engine.pack.ownAddress = QString::fromLatin1(OwnAddress);
    engine.pack.forwardAddress.clear(); // mails with a subject need no SMTP
    engine.productionCap = Mails;
    // A loaded machine's server can be silent for seconds while it takes in a
    // thousand new mails: the bench measures the work, not the reply time-out
    // (the tests do), so both sides wait for an answer as long as the
    // collector waits for a whole one.
    engine.limits.replyTimeoutMs = engine.limits.commandDeadlineMs;
    MinimalClient client(pop, engine.limits.commandDeadlineMs);
    const QString ledger = inst.dir.path() + "/minimal.uid";
    // After a failed run the mailbox keeps its mails: the runs after it
    // would measure something else, so they are left out.
    bool ok = true;
    int sent = 0;
    const auto dovecotLog = [&] {
        QFile log(pop.dir.path() + "/log.txt");
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "POP3 server's log, last lines:\n%s\n", log.readAll().right(2000).constData());
    };
    const benchkit::Pair p = benchkit::alternate(
        5,
        [&] {
            if (!ok)
                return;
            const collect::MailSessionControl c = collectorRun();
            if (c.Status != "OK" || c.ReceivedCount != Mails || pop.messagesLeft() != 0) {
                std::fprintf(stderr, "collector run failed: %s %d left %d\n%s\n", qPrintable(c.ErrorText),
                             c.ReceivedCount, pop.messagesLeft(), qPrintable(c.Advice));
                dovecotLog();
                ok = false;
            }
            sent = c.SentCount;
        },
        [&] {
            if (!ok)
                return;
            if (!client.run(ledger) || pop.messagesLeft() != 0 || client.answers.size() != Mails) {
                std::fprintf(stderr, "minimal client failed: %s (%lld read, %d left)\n", qPrintable(client.error),
                             qlonglong(client.answers.size()), pop.messagesLeft());
                dovecotLog();
                ok = false;
            }
        },
        [&] {
            if (ok)
                fill(pop, replies);
        });
    if (!ok)
        return 2;
    std::printf("%d mails%s, %d replies\n", Mails, replies ? " with replies" : "", sent);
    benchkit::show("collector / minimal POP3 client", p);
    // The minimal client leaves the work to the server, another process: its
    // processor time is no measure of a collector's, so wall time decides.
    benchkit::Verdict verdict(replies ? 1e9 : 2.0);
    const QStringList ours = oursAnswers(), reference = referenceAnswers(client.answers);
    verdict.addWall(p, ours == reference && ours.size() == Mails);
    if (ours != reference) {
        int shown = 0;
        for (qsizetype i = 0; i < std::max(ours.size(), reference.size()); ++i)
            if (ours.value(i) != reference.value(i) && shown++ < 3)
                std::fprintf(stderr, "ours:      %s\nreference: %s\n",
                             qPrintable(ours.value(i).right(100).replace("\r\n", " / ")),
                             qPrintable(reference.value(i).right(100).replace("\r\n", " / ")));
    }
    return verdict.finish();
}
