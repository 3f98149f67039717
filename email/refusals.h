#pragma once
// Recipients the server refused for good at RCPT ("DE"), as both senders file
// them. A server that refuses every recipient (a login it wants and was not
// given: "554 5.7.1 relay access denied") says nothing of the addresses, and
// filing each would have the customer screen warn of every one of them. So a
// refusal is filed at once only when the server has taken another
// recipient's mail in this run, or when the error list already holds the
// address as refused; otherwise it is held, and filed as soon as the server
// takes a mail. Held to the end of a run in which the server took nobody's
// mail, none is filed: the run tells the shop that the server refused every
// address, with its reply. A refused recipient among accepted ones is filed
// as it always was.
#include "data/records.h"
#include "data/smtpsender.h"
#include "email/sendlog.h"

#include <QList>
#include <QString>

namespace email {

class RecipientRefusals {
public:
    // The server refused this recipient at RCPT (counted in state as a
    // domain error): its "DE" line goes into the log now, or it is held here,
    // not counted until it is filed.
    LogOutcome refused(const CustomerRecord &customer, const QString &reply, SendLog &log, MailSendRunState &state);
    // The server took a mail: the refusals held until now are filed and
    // counted, and later ones are filed at once.
    LogOutcome mailTaken(SendLog &log, MailSendRunState &state);
    // The server has taken nobody's mail in this run and refused this many
    // recipients, the last with this reply.
    qsizetype held() const { return m_held.size(); }
    QString lastReply() const { return m_held.isEmpty() ? QString() : m_held.last().reply; }

private:
    struct Held {
        CustomerRecord customer;
        QString reply; // the server's
    };
    bool m_tookMail = false;
    QList<Held> m_held;
};

// What a run tells the shop when the server refused every address it tried
// and took no mail: how many, the server's reply, what to check; lines
// separated by CR (oneLine: by blanks, for a line of the send log).
QString everyAddressRefusedNotice(qsizetype count, const QString &reply, bool oneLine = false);

} // namespace email
