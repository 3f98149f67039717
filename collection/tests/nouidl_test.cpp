// A mailbox server without unique ids (UIDL is optional in POP3): the
// collector then reads each mail again before deleting it and stops when the
// mailbox no longer holds what it read.
#include "collection/mailsession.h"
#include "collection/tests/collectfixture.h"
#include "collection/tests/servers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace collect;

namespace {

// Just enough POP3 for one client at a time, in the test's own event loop.
class PlainPop3 : public QObject {
public:
    // Message n of the protocol is mails[n - 1]. Each text must end in CRLF, as
    // testservers::mail() makes it, because RETR appends only the closing dot line.
    QList<QByteArray> mails;
    // Marks parallel to mails: DELE only sets one, and the mail itself goes at QUIT.
    QList<bool> deleted;
    // Runs after the removals of the session that brings the counter to 1; setting sessions back
    // to 0 arms it again.
    std::function<void()> afterFirstSession;
    int sessions = 0;

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    int port() const { return m_server.serverPort(); }

    PlainPop3()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = m_server.nextPendingConnection();
            // New marks for each connection, so a client that drops off without QUIT deletes
            // nothing.
            deleted = QList<bool>(mails.size(), false);
            s->write("+OK ready\r\n");
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // One readyRead may bring several commands or half of one; an unfinished line
                // stays in the socket's buffer until the rest arrives.
                while (s->canReadLine()) {
                    const QByteArray line = s->readLine().trimmed();
                    const QByteArray verb = line.split(' ').value(0).toUpper();
                    // A missing or non-numeric argument gives 0, which fails the n >= 1 tests
                    // below and ends in -ERR instead of indexing mails.
                    const int n = line.split(' ').value(1).toInt();
                    if (verb == "STAT")
                        s->write("+OK " + QByteArray::number(mails.size()) + " 100\r\n");
                    else if (verb == "UIDL")
                        s->write("-ERR not supported\r\n");
                    else if (verb == "RETR" && n >= 1 && n <= mails.size())
                        s->write("+OK\r\n" + mails[n - 1] + ".\r\n");
                    else if (verb == "DELE" && n >= 1 && n <= mails.size())
                        deleted[n - 1] = true, s->write("+OK\r\n");
                    else if (verb == "QUIT") {
                        // Runs from the end so that a removal does not shift the marks still to be
                        // looked at: with mails 0 and 2 of three marked, 2 goes first and index 0
                        // still fits.
                        for (int i = mails.size() - 1; i >= 0; --i)
                            if (deleted[i])
                                mails.removeAt(i);
                        s->write("+OK bye\r\n");
                        s->disconnectFromHost();
                        if (++sessions == 1 && afterFirstSession)
                            afterFirstSession();
                    } else if (verb == "RETR" || verb == "DELE")
                        s->write("-ERR no such message\r\n");
                    else
                        s->write("+OK\r\n");
                }
            });
        });
    }

private:
    QTcpServer m_server;
};

} // namespace

TEST(CollectionWithoutUidl, DeletesWhatItReadAndStopsOnAChangedMailbox)
{
    CollectInstallation inst;
    testservers::SmtpServer smtpd;
    ASSERT_TRUE(smtpd.start());
    PlainPop3 pop;
    ASSERT_TRUE(pop.listen());
    pop.mails = {testservers::mail("a@example.com", ""), testservers::mail("b@example.com", "")};
    mailSession().pack = packFor(pop.port(), smtpd.port);
    MailSessionControl c = runSession("HON");
    EXPECT_EQ(c.Status, "OK") << c.ErrorText.toStdString();
    EXPECT_EQ(c.DeletedCount, 2);
    EXPECT_TRUE(pop.mails.isEmpty());

    // Between reading and deleting, mail 2 is replaced by another one.
    pop.sessions = 0;
    pop.mails = {testservers::mail("c@example.com", ""), testservers::mail("d@example.com", "")};
    // Relies on the first session leaving both mails in place, or there would be no mails[1]. The
    // second session then finds c unchanged and deletes it, but meets x where d was read.
    pop.afterFirstSession = [&] { pop.mails[1] = testservers::mail("x@example.com", ""); };
    c = runSession("HON");
    EXPECT_EQ(c.Status, "NG");
    EXPECT_EQ(c.ErrorText, "削除時にエラー発生 Retr違うアドレスはあり得ないのでＥＲＲにする");
    ASSERT_EQ(pop.mails.size(), 1); // the first one went, the other stays
    EXPECT_TRUE(pop.mails[0].contains("x@example.com"));
}
