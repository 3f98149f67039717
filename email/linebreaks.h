#pragma once
// The recipients under whose mail the line broke, kept in <work folder>
// MAILSEND.BRK between runs and batches; one file serves the send program and
// the auto-sender, so an outcome in one counts for the other.
//
// A broken line says nothing of the recipient as long as the server may be
// breaking it for everybody. So a recipient under whose mail it broke waits
// behind the others of the campaign, and a break counts against it only when
// the server has taken another recipient's mail whole since its last break:
// then it is filed as an error and passed over (and leaves the file). A
// server that breaks the line for everybody files nobody: each break is a
// line error of the run, and everybody is mailed once the server works again.
// Any other outcome of a try of the recipient ends its row of breaks.
#include "data/records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace email {

// <work folder>MAILSEND.BRK
QString lineBreaksPath();

class LineBreaks {
public:
    enum class Verdict {
        Wait,       // no proof against the recipient: a line error of the run, the recipient waits behind the others
        File,       // the server took another's mail since its last break: filed as an error, passed over
        Unwritable, // the file could not be written: the run stops as for a mark that cannot be made
    };

    // The order to try the customers in (indexes into the list): as listed,
    // those under whose mail of the campaign the line broke behind the
    // others, the earliest break first.
    QList<qsizetype> othersFirst(const QString &mailNumber, const QList<CustomerRecord> &customers);

    // The line broke under this recipient's mail.
    Verdict broke(const QString &mailNumber, const CustomerRecord &customer);
    // The server took this recipient's mail whole: its row ends, and every
    // other recipient's next break counts. False when the file could not be written.
    bool accepted(const QString &mailNumber, const CustomerRecord &customer);
    // The try of this recipient came to anything else the server answered.
    // False when the file could not be written.
    bool tried(const QString &mailNumber, const CustomerRecord &customer);

private:
    struct Row {
        QString key;         // "mail member address"
        bool counts = false; // another recipient's mail was taken since its last break
    };
    // Read afresh before every change: the other sender may have written it.
    void load();
    bool save();
    qsizetype indexOf(const QString &key) const;
    QList<Row> m_rows; // oldest break first
};

} // namespace email
