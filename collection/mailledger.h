#pragma once
// What the collector remembers of the mails still in the mailbox, beside the
// reception-number file: the reception number a mail was given (so that a mail
// read again after a refused reply keeps its number) and how often handling a
// mail has failed (so that such mails wait behind new mail instead of filling
// every run), and whether a mail was answered or forwarded already (so that a
// mail whose deletion the server never carried out is deleted at a later run
// without a second reply). One line per mail in DMLHA_<id>.UID of the data
// folder: the mail's key, a tab, its number (may be empty), a tab, its failure
// count, a tab and "1" when it was dealt with (a file without the last field
// reads as dealt with nothing).
#include <QHash>
#include <QSet>
#include <QString>

namespace collect {

class MailLedger {
public:
    // Data folder & "DATA/DMLHA_" & id & ".UID".
    static QString pathFor(const QString &id);
    // Reads the ledger of the collection ID (a missing file is an empty ledger).
    static MailLedger load(const QString &id);
    // Writes it back through a temporary file, on disk (its folder too) before
    // it returns: a mail marked as dealt with must stay so after a power cut.
    // False when that failed.
    bool save() const;

    // The key of a mail: its unique id in the mailbox when the server gives one,
    // else a digest of the whole text as the server hands it out (the delete
    // pass of such a server compares that text too).
    static QString keyOf(const QString &server, const QString &account, const QString &uid,
                         const QString &mailText);

    QString numberOf(const QString &key) const;
    void setNumber(const QString &key, const QString &number);
    int failures(const QString &key) const;
    void addFailure(const QString &key);
    // Answered or forwarded: what is left to do is its deletion.
    bool handled(const QString &key) const;
    void setHandled(const QString &key, bool handled);
    void forget(const QString &key);
    // Drops every mail that is no longer in the mailbox; true when any went.
    bool keepOnly(const QSet<QString> &keys);

private:
    struct Entry { QString number; int failures = 0; bool handled = false; };
    QString m_path;
    QHash<QString, Entry> m_entries;
};

} // namespace collect
