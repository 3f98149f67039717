#include "email/linebreaks.h"
#include "common/context.h"
#include "common/filelock.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace email {

namespace {

// More recipients than any campaign breaks on are not kept.
constexpr int KeptMost = 500;

QString keyOf(const QString &mailNumber, const CustomerRecord &c)
{
    return SP_TrimAll(mailNumber) + QLatin1Char(' ') + SP_TrimAll(c.M1KaiBan) + QLatin1Char(' ')
           + SP_TrimAll(c.M1EmaAdr);
}

// Each sender once kept its own file of breaks, one key a line.
QStringList earlierFiles()
{
    const QString work = tav::ctx().settings.workFolder;
    return {work + QStringLiteral("TAVL020.BRK"), work + QStringLiteral("TAVL200.BRK")};
}

// The keys of a file of breaks, oldest break first. A row may carry a tab and
// a mark after its key (a proof earlier versions kept): the proof counts for
// nothing now, the key stays.
void readKeys(const QString &path, QStringList &keys)
{
    if (!QFileInfo(path).isFile())
        return;
    if (const auto lines = textfile::readLines(path))
        for (const QString &l : *lines) {
            const QString key = l.section(QLatin1Char('\t'), 0, 0).trimmed();
            if (!key.isEmpty() && !keys.contains(key))
                keys << key;
        }
}

} // namespace

QString lineBreaksPath() { return tav::ctx().settings.workFolder + QStringLiteral("MAILSEND.BRK"); }

bool LineBreaks::update(const std::function<bool(QStringList &keys)> &change)
{
    const QString path = lineBreaksPath();
    // The other sender may be changing the file at this moment: its rows
    // are read afresh and written back under the lock, none lost.
    FileLock lock(path);
    if (!lock.lock())
        return false;
    QStringList keys;
    readKeys(path, keys);
    // A break counted in the earlier files is a break without proof against
    // the recipient; the files go once their rows are in this one.
    QStringList merged;
    for (const QString &old : earlierFiles())
        if (QFile::exists(old)) {
            readKeys(old, keys);
            merged << old;
        }
    if (!change(keys) && merged.isEmpty())
        return true;
    while (keys.size() > KeptMost)
        keys.removeFirst();
    const bool written = keys.isEmpty() ? !QFile::exists(path) || QFile::remove(path) : textfile::writeLines(path, keys);
    if (written)
        for (const QString &old : std::as_const(merged))
            QFile::remove(old);
    return written;
}

QList<qsizetype> LineBreaks::othersFirst(const QString &mailNumber, const QList<CustomerRecord> &customers)
{
    QStringList keys;
    update([&keys](QStringList &k) {
        keys = k;
        return false;
    });
    QList<qsizetype> order, behind;
    QList<qsizetype> brokeAt; // of those behind, their row
    for (qsizetype i = 0; i < customers.size(); ++i) {
        const qsizetype at = keys.isEmpty() ? -1 : keys.indexOf(keyOf(mailNumber, customers.at(i)));
        if (at < 0) {
            order << i;
        } else {
            behind << i;
            brokeAt << at;
        }
    }
    QList<qsizetype> byBreak(behind.size());
    std::iota(byBreak.begin(), byBreak.end(), 0);
    std::stable_sort(byBreak.begin(), byBreak.end(), [&](qsizetype a, qsizetype b) { return brokeAt[a] < brokeAt[b]; });
    for (const qsizetype k : std::as_const(byBreak))
        order << behind.at(k);
    return order;
}

LineBreaks::Verdict LineBreaks::broke(const QString &mailNumber, const CustomerRecord &customer)
{
    const QString key = keyOf(mailNumber, customer);
    Seen &seen = m_seen[key];
    if (seen.acceptedSince)
        ++seen.proofs;
    seen.acceptedSince = false;
    const bool proven = seen.proofs >= 2;
    if (proven)
        m_seen.remove(key); // filed: a later break starts afresh
    // Its latest break puts it last among those waiting.
    const bool written = update([&](QStringList &keys) {
        keys.removeAll(key);
        if (!proven)
            keys << key;
        return true;
    });
    if (!written)
        return Verdict::Unwritable;
    return proven ? Verdict::File : Verdict::Wait;
}

bool LineBreaks::accepted(const QString &mailNumber, const CustomerRecord &customer)
{
    const QString key = keyOf(mailNumber, customer);
    m_seen.remove(key);
    for (Seen &s : m_seen)
        s.acceptedSince = true;
    return update([&key](QStringList &keys) { return keys.removeAll(key) > 0; });
}

bool LineBreaks::tried(const QString &mailNumber, const CustomerRecord &customer)
{
    const QString key = keyOf(mailNumber, customer);
    m_seen.remove(key);
    return update([&key](QStringList &keys) { return keys.removeAll(key) > 0; });
}

} // namespace email
