#pragma once
// The recipients under whose mail the line broke, kept in <work folder>
// MAILSEND.BRK between runs and batches; one file serves the send program and
// the auto-sender, so a recipient the line broke under in one waits behind
// the others in the other too. Both may change it at the same moment: every
// change reads and rewrites it under its lock.
//
// A broken line says nothing of the recipient as long as the server may be
// breaking it for everybody. So a recipient under whose mail it broke waits
// behind the others of the campaign, and it is filed as an error and passed
// over only on what this run has seen itself: the line broke under its mail
// three times, and the server took another recipient's mail whole between
// each two. Breaks and mails of another campaign, another program or an
// earlier run prove nothing (the server may have gone down since). A server
// that breaks the line for everybody files nobody: each break is a line error
// of the run, and everybody is mailed once the server works again. Any other
// outcome of a try of the recipient ends its row of breaks.
#include "data/records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace email {

// <work folder>MAILSEND.BRK
QString lineBreaksPath();

class LineBreaks {
public:
    enum class Verdict {
        Wait,       // no proof against the recipient: a line error of the run, the recipient waits behind the others
        File,       // two proofs in this run: filed as an error, passed over
        Unwritable, // the file could not be written: the run stops as for a mark that cannot be made
    };

    // The order to try the customers in (indexes into the list): as listed,
    // those under whose mail of the campaign the line broke behind the
    // others, the earliest break first.
    QList<qsizetype> othersFirst(const QString &mailNumber, const QList<CustomerRecord> &customers);

    // The line broke under this recipient's mail.
    Verdict broke(const QString &mailNumber, const CustomerRecord &customer);
    // The server took this recipient's mail whole: its row ends, and it is a
    // proof against every other recipient the line broke under in this run.
    // False when the file could not be written.
    bool accepted(const QString &mailNumber, const CustomerRecord &customer);
    // The try of this recipient came to anything else the server answered.
    // False when the file could not be written.
    bool tried(const QString &mailNumber, const CustomerRecord &customer);

private:
    // What this run has seen of one recipient's breaks.
    struct Seen {
        int proofs = 0;            // breaks with another's mail taken since the one before
        bool acceptedSince = false; // another's mail taken since its last break
    };
    // Reads the file's keys under its lock, lets change have them and writes
    // them back when it says so; false when the lock, the read or the write failed.
    bool update(const std::function<bool(QStringList &keys)> &change);
    QHash<QString, Seen> m_seen; // by key
};

} // namespace email
