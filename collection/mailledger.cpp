#include "collection/mailledger.h"
#include "common/context.h"
#include "common/textfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <cctype>
#include <fcntl.h>
#include <unistd.h>

namespace collect {

namespace {

const QByteArray CountTag = "DMLHA\t2\t";

// The digest of the parts one after the other (not joined first: a mail's
// text is hashed as it is).
QByteArray digest(std::initializer_list<QByteArrayView> parts)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QByteArrayView p : parts)
        h.addData(p);
    return h.result();
}

// A line of the file as an entry's parts; false when it is not one.
bool parseLine(const QByteArray &line, QList<QByteArray> &keys, QString &number, int &failures, char &state,
               qint64 &size)
{
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() < 3 || parts.size() > 5)
        return false;
    keys.clear();
    for (const QByteArray &hex : parts[0].split(',')) {
        if (hex.size() != 40 || !std::all_of(hex.cbegin(), hex.cend(), [](char c) { return std::isxdigit(uchar(c)); }))
            return false;
        keys << QByteArray::fromHex(hex);
    }
    if (parts[1].size() > 12 || !std::all_of(parts[1].cbegin(), parts[1].cend(), [](char c) { return std::isdigit(uchar(c)); }))
        return false;
    number = QString::fromLatin1(parts[1]);
    bool ok = false;
    failures = parts[2].toInt(&ok);
    if (!ok || failures < 0)
        return false;
    const QByteArray s = parts.value(3);
    if (s.size() > 1 || (s.size() == 1 && !QByteArray("1SDAM").contains(s[0])))
        return false;
    state = s.isEmpty() ? char(0) : s[0];
    size = -1;
    if (parts.size() == 5) {
        size = parts[4].toLongLong(&ok);
        if (!ok || size < 0 || parts[4].size() > 15)
            return false;
    }
    return true;
}

} // namespace

QString MailLedger::pathFor(const QString &id)
{
    return tav::ctx().paths.dataSubfolder + QStringLiteral("DMLHA_") + id + QStringLiteral(".UID");
}

MailLedger::Keys MailLedger::keysOf(const QString &server, const QString &account, const QString &uid,
                                    const QString &mailText)
{
    Keys k;
    if (!uid.isEmpty()) {
        const QByteArray a = account.toUtf8(), u = uid.toUtf8();
        k.uid = digest({"uid\n", a, "\n", u});
        k.earlierUid = digest({server.toLower().toUtf8(), "\n", a, "\n", u});
    }
    setTextKeys(k, mailText);
    return k;
}

void MailLedger::setTextKeys(Keys &keys, const QString &mailText)
{
    if (mailText.isEmpty()) {
        keys.text = keys.earlierText = QByteArray();
        return;
    }
    // The status line is the server's word on the mail, not the mail: it
    // changes with the server's software or settings.
    const QByteArray text = mailText.toUtf8();
    const qsizetype eol = text.indexOf("\r\n");
    keys.text = digest({"text\n", QByteArrayView(text).sliced(eol < 0 ? 0 : eol + 2)});
    keys.earlierText = digest({"text\n", text});
}

namespace {

// The header section of a mail as served (its status line first): its
// fields in order, each its name in lower case and its lines as they came.
struct Field {
    QByteArray name;
    QList<QByteArrayView> lines;
};
QList<Field> headerFields(QByteArrayView served)
{
    const qsizetype eol = served.indexOf("\r\n");
    QByteArrayView mail = served.sliced(eol < 0 ? 0 : eol + 2);
    if (const qsizetype end = mail.indexOf("\r\n\r\n"); end >= 0)
        mail.truncate(end + 2);
    else if (mail.endsWith("\r\n.\r\n") || mail == ".\r\n")
        mail.chop(3);
    QList<Field> fields;
    for (qsizetype from = 0; from < mail.size();) {
        qsizetype end = mail.indexOf('\n', from);
        if (end < 0)
            end = mail.size();
        QByteArrayView line = mail.sliced(from, end - from);
        from = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        if (line.front() != ' ' && line.front() != '\t') { // a field's first line: its name
            const qsizetype colon = line.indexOf(':');
            fields << Field{colon > 0 ? line.first(colon).trimmed().toByteArray().toLower() : QByteArray(), {}};
        } else if (fields.isEmpty()) {
            fields << Field{}; // a folded line before any field: a field without a name
        }
        fields.last().lines << line;
    }
    return fields;
}

} // namespace

void MailLedger::setHeadKey(Keys &keys, QByteArrayView served)
{
    // What the mail's sender wrote, which no server changes once it holds
    // the mail: a server that marks a mail as read adds fields of its own
    // (Status, Lines, X-UID ...), and another program may add others.
    static const QList<QByteArray> written = {"message-id", "date", "from", "sender", "reply-to", "to", "cc", "bcc",
                                              "subject", "in-reply-to", "references", "mime-version", "content-type",
                                              "content-transfer-encoding", "content-id", "content-description",
                                              "content-disposition"};
    // What the earlier versions left out: the marks servers that keep
    // mailbox files were known to add.
    static const QList<QByteArray> marks = {"status", "x-status", "x-uid", "x-uidl", "x-keywords",
                                            "x-imap", "x-imapbase", "content-length"};
    const QList<Field> fields = headerFields(served);
    // Two mails without a Message-ID may carry the same sender's fields: the
    // way each came in (its Received fields, written as the mailbox took it)
    // tells them apart.
    const bool identified = std::any_of(fields.cbegin(), fields.cend(), [](const Field &f) { return f.name == "message-id"; });
    QCryptographicHash now(QCryptographicHash::Sha1), earlier(QCryptographicHash::Sha1);
    now.addData("sender's fields\n");
    earlier.addData("head\n");
    bool anyNow = false, anyEarlier = false;
    for (const Field &f : fields) {
        const bool sender = written.contains(f.name) || (!identified && f.name == "received");
        const bool mark = marks.contains(f.name);
        for (const QByteArrayView line : f.lines) {
            if (sender)
                now.addData(line), now.addData("\n"), anyNow = true;
            if (!mark)
                earlier.addData(line), earlier.addData("\n"), anyEarlier = true;
        }
    }
    keys.head = anyNow ? now.result() : QByteArray();
    keys.earlierHead = anyEarlier ? earlier.result() : QByteArray();
}

MailLedger MailLedger::load(const QString &id)
{
    MailLedger l;
    l.m_path = pathFor(id);
    QFile f(l.m_path);
    if (!f.exists())
        return l;
    const QString name = QFileInfo(l.m_path).fileName();
    if (!f.open(QIODevice::ReadOnly)) {
        l.m_opened = false;
        l.m_problem = QStringLiteral("受信済みメールの記録 %1 を読めませんでした（%2）").arg(name, f.errorString());
        return l;
    }
    // Every ledger written holds its count line at least: an empty file is
    // one cut off (or emptied by something else), and what it held is lost.
    if (f.size() == 0) {
        l.m_problem = QStringLiteral("受信済みメールの記録 %1 が空になっていました（記録が失われています）").arg(name);
        return l;
    }
    // A line at a time, each at most a buffer long: a file that is not ours,
    // however large, takes no more memory than the entries kept. A line of
    // an earlier version may hold many keys of one mail; one longer than
    // this is not ours.
    QByteArray room(64 * 1024, Qt::Uninitialized);
    char *const buffer = room.data();
    const qint64 bufferSize = room.size();
    qint64 lines = 0, unreadable = 0, beyond = 0, counted = -1;
    while (!f.atEnd()) {
        const qint64 n = f.readLine(buffer, bufferSize);
        if (n < 0)
            break;
        QByteArray line(buffer, n);
        bool whole = true;
        if (!line.endsWith('\n') && !f.atEnd()) { // longer than any line of ours: skipped to its end
            whole = false;
            for (qint64 m; (m = f.readLine(buffer, bufferSize)) > 0 && buffer[m - 1] != '\n';) {
            }
        } else if (!line.endsWith('\n')) {
            whole = false; // cut inside the last line: what it says of its mail may be cut too
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        ++lines;
        if (lines == 1 && whole && line.startsWith(CountTag)) {
            bool ok = false;
            counted = line.mid(CountTag.size()).toLongLong(&ok);
            if (ok)
                continue;
            counted = -1;
        }
        Entry e;
        if (!whole || !parseLine(line, e.keys, e.number, e.failures, e.state, e.size)) {
            ++unreadable;
            continue;
        }
        if (l.m_live >= MaxEntries) {
            ++beyond;
            continue;
        }
        l.add(std::move(e));
    }
    const qint64 entryLines = lines - (counted >= 0 ? 1 : 0);
    if (f.error() != QFileDevice::NoError)
        l.m_problem = QStringLiteral("受信済みメールの記録 %1 を途中までしか読めませんでした（%2）").arg(name, f.errorString());
    else if (unreadable > 0 || beyond > 0 || (counted >= 0 && counted != entryLines))
        l.m_problem = QStringLiteral("受信済みメールの記録 %1 を全部は読めませんでした（読めた記録 %2 件、読めない行 %3 行、"
                                     "数を超えた行 %4 行、欠けた行 %5 行）")
                          .arg(name)
                          .arg(l.m_live)
                          .arg(unreadable)
                          .arg(beyond)
                          .arg(counted > entryLines ? counted - entryLines : 0);
    return l;
}

QByteArray MailLedger::bytes() const
{
    struct Line {
        QByteArray text;
        int entry;
        qsizetype state; // where its state byte is; -1 for none
    };
    QList<Line> lines;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (e.keys.isEmpty())
            continue;
        QByteArray line;
        for (const QByteArray &k : e.keys)
            line += (line.isEmpty() ? QByteArray() : QByteArray(",")) + k.toHex();
        line += '\t' + e.number.toLatin1() + '\t' + QByteArray::number(e.failures);
        qsizetype state = -1;
        if (e.state != Nothing || e.size >= 0) {
            line += '\t';
            if (e.state != Nothing)
                state = line.size(), line += e.state;
        }
        if (e.size >= 0)
            line += '\t' + QByteArray::number(e.size);
        lines << Line{line, i, state};
    }
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.text < b.text; });
    QByteArray out = CountTag + QByteArray::number(lines.size()) + "\r\n";
    m_stateAt.clear();
    for (const Line &l : lines) {
        if (l.state >= 0 && QByteArray("SDA").contains(m_entries[l.entry].state))
            m_stateAt.insert(l.entry, out.size() + l.state);
        out += l.text + "\r\n";
    }
    return out;
}

bool MailLedger::save() const
{
    const QByteArray b = bytes();
    const QHash<int, qint64> stateAt = std::exchange(m_stateAt, {}); // valid once the file holds b
    if (!textfile::writeFileAtomic(m_path, b)) // the file's data reach the disk before its rename
        return false;
    // The rename reaches the disk with the folder.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    if (synced)
        m_stateAt = stateAt;
    return synced;
}

namespace {
// Puts to at the offset of the file where was stands, on disk before it
// returns. Unchanged: the file holds something else there (it was written
// anew since, by another program or by hand).
enum class InPlace { Written, Unchanged, Failed };
InPlace overwriteByte(const QString &path, qint64 offset, char was, char to)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return InPlace::Failed;
    char now = 0;
    InPlace result = InPlace::Unchanged;
    if (::pread(fd, &now, 1, off_t(offset)) == 1 && now == was)
        result = ::pwrite(fd, &to, 1, off_t(offset)) == 1 && ::fdatasync(fd) == 0 ? InPlace::Written : InPlace::Failed;
    ::close(fd);
    return result;
}
} // namespace

void MailLedger::add(Entry e)
{
    const int i = int(m_entries.size());
    QList<int> found;
    for (const QByteArray &k : e.keys)
        if (const auto it = m_index.constFind(k); it != m_index.cend()) {
            if (!found.contains(*it))
                found << *it;
        } else {
            m_index.insert(k, i);
        }
    m_entries << std::move(e);
    ++m_live;
    // A key met on an earlier line: the two lines are one mail.
    found << i;
    unite(found);
}

void MailLedger::remove(int i)
{
    for (const QByteArray &k : m_entries[i].keys)
        m_index.remove(k);
    m_entries[i] = Entry{};
    --m_live;
}

namespace {
const QByteArray stateRank = QByteArray(1, '\0') + "MSDA1"; // how far a mail got, least first
}

void MailLedger::mergeInto(int into, int from)
{
    Entry other = std::move(m_entries[from]);
    m_entries[from] = Entry{};
    --m_live;
    Entry &e = m_entries[into];
    if (e.number.isEmpty())
        e.number = other.number;
    e.failures = std::max(e.failures, other.failures);
    if (stateRank.indexOf(other.state) > stateRank.indexOf(e.state))
        e.state = other.state;
    if (e.size < 0)
        e.size = other.size;
    for (const QByteArray &k : other.keys) {
        if (!e.keys.contains(k))
            e.keys << k;
        m_index.insert(k, into);
    }
}

int MailLedger::unite(const QList<int> &found)
{
    if (found.isEmpty())
        return -1;
    for (int j = 1; j < found.size(); ++j)
        mergeInto(found.first(), found[j]);
    return found.first();
}

QList<int> MailLedger::matches(const Keys &keys) const
{
    QList<int> found;
    for (const QByteArray *k : {&keys.uid, &keys.text, &keys.head, &keys.earlierUid, &keys.earlierText, &keys.earlierHead})
        if (!k->isEmpty())
            if (const auto it = m_index.constFind(*k); it != m_index.cend() && !found.contains(*it))
                found << *it;
    return found;
}

MailLedger::Entry MailLedger::view(const Keys &keys) const
{
    // A mail met once by its unique id and once by its text (or under the
    // earlier layout's key) may have two entries until it is written again.
    Entry v;
    for (int i : matches(keys)) {
        const Entry &e = m_entries[i];
        if (v.number.isEmpty())
            v.number = e.number;
        v.failures = std::max(v.failures, e.failures);
        if (stateRank.indexOf(e.state) > stateRank.indexOf(v.state))
            v.state = e.state;
    }
    return v;
}

MailLedger::Entry &MailLedger::entryFor(const Keys &keys)
{
    int i = unite(matches(keys));
    if (i < 0) {
        i = int(m_entries.size());
        m_entries << Entry{};
        ++m_live;
    }
    // The mail is met by every key it has from now on. Once it was read,
    // by those alone: an id it had before, the text before the server marked
    // it and the earlier layout's keys meet it no more, and a mail met again
    // and again under new ids keeps a short line.
    Entry &e = m_entries[i];
    if (!keys.text.isEmpty()) {
        for (const QByteArray &k : std::as_const(e.keys))
            if (k != keys.uid && k != keys.text && k != keys.head)
                if (const auto it = m_index.constFind(k); it != m_index.cend() && *it == i)
                    m_index.remove(k);
        e.keys.clear();
    }
    for (const QByteArray *k : {&keys.uid, &keys.text, &keys.head})
        if (!k->isEmpty() && !e.keys.contains(*k))
            e.keys << *k, m_index.insert(*k, i);
    if (keys.size >= 0)
        e.size = keys.size;
    return e;
}

MailLedger::Sameness MailLedger::sameMail(const Keys &keys) const
{
    Sameness verdict = Sameness::Same;
    for (const QByteArray *u : {&keys.uid, &keys.earlierUid}) {
        const auto it = u->isEmpty() ? m_index.cend() : m_index.constFind(*u);
        if (it == m_index.cend())
            continue;
        const Entry &e = m_entries[*it];
        const bool more = std::any_of(e.keys.cbegin(), e.keys.cend(),
                                      [&](const QByteArray &k) { return k != keys.uid && k != keys.earlierUid; });
        if (!more)
            continue; // met by its id alone: nothing else to go by
        const auto holds = [&](const QByteArray &k) { return !k.isEmpty() && e.keys.contains(k); };
        if (holds(keys.head) || holds(keys.earlierHead))
            continue; // what its sender wrote, whatever marks the server added
        // Without its text only a read can tell: the header key differs or
        // is missing (an entry of an earlier version), and a size says
        // nothing of another mail that happens to have it.
        if (keys.text.isEmpty())
            verdict = Sameness::Unknown;
        else if (!holds(keys.text) && !holds(keys.earlierText))
            return Sameness::Other;
    }
    return verdict;
}

void MailLedger::detachUid(const Keys &keys)
{
    for (const QByteArray *u : {&keys.uid, &keys.earlierUid}) {
        const auto it = u->isEmpty() ? m_index.constEnd() : m_index.constFind(*u);
        if (it == m_index.constEnd())
            continue;
        const int i = *it;
        m_index.remove(*u);
        m_entries[i].keys.removeAll(*u);
        if (m_entries[i].keys.isEmpty()) {
            m_entries[i] = Entry{};
            --m_live;
        }
    }
}

QString MailLedger::numberOf(const Keys &keys) const { return view(keys).number; }

void MailLedger::setNumber(const Keys &keys, const QString &number) { entryFor(keys).number = number; }

int MailLedger::failures(const Keys &keys) const { return view(keys).failures; }

void MailLedger::addFailure(const Keys &keys) { entryFor(keys).failures += 1; }

bool MailLedger::counted(const Keys &keys) const
{
    if (matches(keys).isEmpty())
        return false;
    // A reply or forward heard accepted by a run that was cut off before
    // its end was counted by nobody: the run that files it counts it.
    const Entry v = view(keys);
    return v.failures > 0 || v.state == Met || v.state == Handled;
}

void MailLedger::setMet(const Keys &keys)
{
    Entry &e = entryFor(keys);
    if (e.state == Nothing || e.state == Started) // "S": left by a run cut off before its data's end, nothing went
        e.state = Met;
}

bool MailLedger::handled(const Keys &keys) const { return view(keys).state == Handled; }

void MailLedger::setHandled(const Keys &keys, bool handled)
{
    if (handled)
        entryFor(keys).state = Handled;
    else if (!matches(keys).isEmpty())
        entryFor(keys).state = Nothing;
}

MailLedger::Reply MailLedger::reply(const Keys &keys) const
{
    const char s = view(keys).state;
    return s == Started    ? Reply::Started
           : s == DataEnd  ? Reply::DataEndHandedOver
           : s == Accepted ? Reply::Accepted
                           : Reply::None;
}

void MailLedger::setReply(const Keys &keys, Reply reply)
{
    entryFor(keys).state = reply == Reply::Started             ? Started
                           : reply == Reply::DataEndHandedOver ? DataEnd
                           : reply == Reply::Accepted          ? Accepted
                                                               : Nothing;
}

bool MailLedger::moveState(const Keys &keys, char from, char to)
{
    const QList<int> found = matches(keys);
    if (found.size() == 1 && m_entries[found.first()].state == from) {
        const auto at = m_stateAt.constFind(found.first());
        if (at != m_stateAt.cend()) {
            const InPlace done = overwriteByte(m_path, *at, from, to);
            if (done == InPlace::Failed)
                return false;
            if (done == InPlace::Written) {
                m_entries[found.first()].state = to;
                return true;
            }
        }
    }
    Entry &e = entryFor(keys);
    const char was = e.state;
    e.state = to;
    if (m_opened && save())
        return true;
    entryFor(keys).state = was;
    return false;
}

bool MailLedger::markDataEnd(const Keys &keys) { return moveState(keys, Started, DataEnd); }

bool MailLedger::markAccepted(const Keys &keys)
{
    return view(keys).state == DataEnd && moveState(keys, DataEnd, Accepted);
}

bool MailLedger::markRefused(const Keys &keys)
{
    if (view(keys).state != DataEnd)
        return false;
    if (moveState(keys, DataEnd, Started))
        return true;
    // The refusal was heard all the same: a later save of the ledger must
    // not write the mail as perhaps arrived, or the next run would file it
    // unsent instead of sending it again.
    for (int i : matches(keys))
        if (m_entries[i].state == DataEnd)
            m_entries[i].state = Started;
    return false;
}

void MailLedger::forget(const Keys &keys)
{
    for (int i : matches(keys))
        remove(i);
}

bool MailLedger::keepOnly(const QSet<QByteArray> &keys)
{
    bool any = false;
    for (int i = 0; i < m_entries.size(); ++i) {
        const QList<QByteArray> &k = m_entries[i].keys;
        if (!k.isEmpty() && std::none_of(k.cbegin(), k.cend(), [&](const QByteArray &key) { return keys.contains(key); })) {
            remove(i);
            any = true;
        }
    }
    return any;
}

} // namespace collect
