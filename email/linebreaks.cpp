#include "email/linebreaks.h"
#include "common/context.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFile>

#include <algorithm>
#include <numeric>

namespace email {

namespace {

// More recipients than any campaign breaks on are not kept.
constexpr int KeptMost = 500;

// A row whose next break counts: the key, a tab and this mark.
const QString Counts = QStringLiteral("1");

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

} // namespace

QString lineBreaksPath() { return tav::ctx().settings.workFolder + QStringLiteral("MAILSEND.BRK"); }

qsizetype LineBreaks::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).key == key)
            return i;
    return -1;
}

void LineBreaks::load()
{
    m_rows.clear();
    const QString path = lineBreaksPath();
    if (const auto lines = QFile::exists(path) ? textfile::readLines(path) : std::nullopt)
        for (const QString &l : *lines) {
            const QString key = l.section(QLatin1Char('\t'), 0, 0).trimmed();
            if (!key.isEmpty() && indexOf(key) < 0)
                m_rows << Row{key, l.section(QLatin1Char('\t'), 1).trimmed() == Counts};
        }
    // A break counted in the earlier files is a break without proof against
    // the recipient yet; the files go once their rows are in this one.
    QStringList merged;
    for (const QString &old : earlierFiles()) {
        if (!QFile::exists(old))
            continue;
        if (const auto lines = textfile::readLines(old))
            for (const QString &l : *lines)
                if (!l.trimmed().isEmpty() && indexOf(l.trimmed()) < 0)
                    m_rows << Row{l.trimmed(), false};
        merged << old;
    }
    if (!merged.isEmpty() && save())
        for (const QString &old : merged)
            QFile::remove(old);
}

bool LineBreaks::save()
{
    while (m_rows.size() > KeptMost)
        m_rows.removeFirst();
    const QString path = lineBreaksPath();
    if (m_rows.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    QStringList lines;
    for (const Row &r : std::as_const(m_rows))
        lines << (r.counts ? r.key + QLatin1Char('\t') + Counts : r.key);
    return textfile::writeLines(path, lines);
}

QList<qsizetype> LineBreaks::othersFirst(const QString &mailNumber, const QList<CustomerRecord> &customers)
{
    load();
    QList<qsizetype> order, behind;
    QList<qsizetype> brokeAt; // of those behind, their row
    for (qsizetype i = 0; i < customers.size(); ++i) {
        const qsizetype at = m_rows.isEmpty() ? -1 : indexOf(keyOf(mailNumber, customers.at(i)));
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
    load();
    const QString key = keyOf(mailNumber, customer);
    const qsizetype at = indexOf(key);
    const bool proven = at >= 0 && m_rows.at(at).counts;
    if (at >= 0)
        m_rows.removeAt(at);
    // Filed, it leaves the file: a later break starts a row of its own.
    if (!proven)
        m_rows << Row{key, false};
    if (!save())
        return Verdict::Unwritable;
    return proven ? Verdict::File : Verdict::Wait;
}

bool LineBreaks::accepted(const QString &mailNumber, const CustomerRecord &customer)
{
    load();
    bool changed = false;
    const qsizetype at = indexOf(keyOf(mailNumber, customer));
    if (at >= 0) {
        m_rows.removeAt(at);
        changed = true;
    }
    for (Row &r : m_rows)
        if (!r.counts) {
            r.counts = true;
            changed = true;
        }
    return !changed || save();
}

bool LineBreaks::tried(const QString &mailNumber, const CustomerRecord &customer)
{
    load();
    const qsizetype at = indexOf(keyOf(mailNumber, customer));
    if (at < 0)
        return true;
    m_rows.removeAt(at);
    return save();
}

} // namespace email
