#pragma once
// What the collector remembers of the mails still in the mailbox, beside the
// reception-number file: the reception number a mail was given (so that a mail
// read again after a refused reply keeps its number) and how often handling a
// mail has failed (so that such mails wait behind new mail instead of filling
// every run), how far its reply or forward went, and whether it was answered
// or forwarded already (so that a mail whose deletion the server never
// carried out is deleted at a later run without a second reply).
//
// One line per mail in DMLHA_<id>.UID of the data folder: the keys the mail
// can be met by, separated by commas, a tab, its number (may be empty), a tab,
// its failure count, a tab and its state: "1" dealt with, "M" met by a
// finished run that did not try it (counted there), "S" its reply (or
// forward) about to be sent, "D" the end of that mail's data handed to the
// server, "A" the server's acceptance of it heard (what is left is its
// filing); then, when the mailbox listed it, a tab and its size there. The
// keys are those that can still meet the mail: its unique id as last met,
// the digest of its text as last read and the digest of the header fields
// its sender wrote; a key of an earlier layout goes once the mail is met
// again. An entry without failures or state is a mail known only by its
// number, or one left in the mailbox for the shop's test. A
// first line "DMLHA<tab>2<tab><count>" says how many lines follow (an empty
// ledger is that line alone), so that a file cut at a line's end, or emptied,
// is told from a whole one. "D" is written in place over the "S" of the line,
// one byte synced, while the server waits for the data's end, and "A" over
// the "D" once the server accepted (or "S" again when it refused: the mail
// is sent again). Files of the earlier layout (one key, no count line, no
// state or "1", no size) and lines of many keys still read.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace collect {

class MailLedger {
public:
    // A mailbox holds far fewer mails than this; a ledger with more is not
    // the collector's own and is read no further.
    static constexpr int MaxEntries = 100000;

    // The keys a mail can be met by: its unique id in the mailbox (without
    // the server's name, which the shop may spell another way for the same
    // mailbox), the same id as the earlier layout keyed it (with the server's
    // name; only looked up), and a digest of its text as the server hands it
    // out, without the server's status line before it (kept whether or not
    // the server gives unique ids, which it may do in one run and not in the
    // next), and the same digest with that line, as earlier ledgers keyed it
    // (only looked up); and a digest of the header fields the mail's sender
    // wrote (Message-ID, Date, From, To, Subject, the MIME fields ...),
    // which no server changes once it holds the mail, whatever it adds to
    // mark it as read (Status, Lines, X-UID ...), and the digest of the
    // earlier versions (the whole header but a list of such marks; only
    // looked up). With them the mail's size as the mailbox listed it (-1
    // when it did not), kept with the mail.
    struct Keys {
        QByteArray uid, earlierUid, text, earlierText, head, earlierHead;
        qint64 size = -1;
    };
    static Keys keysOf(const QString &server, const QString &account, const QString &uid, const QString &mailText);
    // The text keys alone, for a mail whose unique id was looked up before it was read.
    static void setTextKeys(Keys &keys, const QString &mailText);
    // The header keys from the mail as the server handed it out (RETR, or
    // TOP n 0 for its header alone): its status line, then the mail,
    // dot-unstuffed. Empty for a mail without such fields.
    static void setHeadKey(Keys &keys, QByteArrayView served);

    // Whether the mail an entry met by the unique id of keys stands for is
    // the mail of keys: by its header key or its text. A server that
    // numbers its ids by position gives a handled mail's id to another mail
    // once one before it is gone, and one that marks a mail as read changes
    // its size and text (not its header key). Unknown: only its text can
    // tell (keys holds no text, and no header key the entry holds); Same
    // also when the entry holds nothing to compare with (the earlier
    // layout's).
    enum class Sameness { Same, Unknown, Other };
    Sameness sameMail(const Keys &keys) const;
    // The unique id of keys names another mail now: the entry it met is no
    // longer met by it.
    void detachUid(const Keys &keys);

    enum class Reply { None, Started, DataEndHandedOver, Accepted };

    // Data folder & "DATA/DMLHA_" & id & ".UID".
    static QString pathFor(const QString &id);
    // Reads the ledger of the collection ID (a missing file is an empty
    // ledger), a line at a time and at most MaxEntries of them.
    static MailLedger load(const QString &id);
    // Why the file could not be read whole (Japanese, for the collector's
    // log); empty when it was.
    const QString &problem() const { return m_problem; }
    // False when the file is there but could not be opened: nothing of it
    // is known, and writing over it would lose it.
    bool opened() const { return m_opened; }
    // Writes it back through a temporary file, on disk (its folder too) before
    // it returns: a mail marked as dealt with must stay so after a power cut.
    // False when that failed.
    bool save() const;

    QString numberOf(const Keys &keys) const;
    void setNumber(const Keys &keys, const QString &number);
    int failures(const Keys &keys) const;
    void addFailure(const Keys &keys);
    // Read by a run that counted it: it failed before, was only met by a
    // finished run or was dealt with; not a mail that a run cut off while
    // sending it left behind (its reply's end perhaps or surely taken), nor
    // one left in the mailbox for the shop's test.
    bool counted(const Keys &keys) const;
    // Met by a finished run that did not try it (the run stopped before):
    // counted there, no failure of its own.
    void setMet(const Keys &keys);
    // Answered or forwarded: what is left to do is its deletion.
    bool handled(const Keys &keys) const;
    void setHandled(const Keys &keys, bool handled);
    // How far the reply or forward of a mail not yet dealt with went.
    Reply reply(const Keys &keys) const;
    void setReply(const Keys &keys, Reply reply);
    // The end of the mail's data is about to go to the server: "D" on disk
    // before it returns, in place over the "S" the last save wrote for the
    // mail (the whole file, synced, when it wrote none). False when it could
    // not be written: the data's end must not go then.
    bool markDataEnd(const Keys &keys);
    // The server answered the data's end: with its acceptance ("A" over the
    // "D", so that the next run files the mail without telling it as
    // unconfirmed or counting it again), or with a refusal ("S" over the
    // "D": the next run sends it again). In place where it can be, else the
    // whole file; false when neither could be written (a refusal is kept
    // in memory all the same, for the next save).
    bool markAccepted(const Keys &keys);
    bool markRefused(const Keys &keys);
    void forget(const Keys &keys);
    // Drops every mail met by none of keys; true when any went.
    bool keepOnly(const QSet<QByteArray> &keys);

private:
    enum State : char { Nothing = 0, Met = 'M', Started = 'S', DataEnd = 'D', Accepted = 'A', Handled = '1' };
    struct Entry {
        QList<QByteArray> keys;
        QString number;
        int failures = 0;
        char state = Nothing;
        qint64 size = -1;
    };
    QByteArray bytes() const;
    // The entries one of keys meets (more than one until they are merged).
    QList<int> matches(const Keys &keys) const;
    // What those entries hold together.
    Entry view(const Keys &keys) const;
    // The one entry of the mail, made when missing, met by all its keys
    // (and, once the mail was read, by those alone).
    Entry &entryFor(const Keys &keys);
    // The state byte of the entry of keys from from to to, in place where
    // the last save left it, else by a save.
    bool moveState(const Keys &keys, char from, char to);
    void add(Entry e);
    void remove(int i);
    void mergeInto(int into, int from);
    int unite(const QList<int> &found);
    QString m_path;
    QString m_problem;
    bool m_opened = true;
    QList<Entry> m_entries;
    // Where the file as last saved holds the state byte of each entry saved
    // at "S", "D" or "A" (entry -> offset).
    mutable QHash<int, qint64> m_stateAt;
    QHash<QByteArray, int> m_index; // key -> entry
    int m_live = 0;                 // entries not merged away or removed
};

} // namespace collect
