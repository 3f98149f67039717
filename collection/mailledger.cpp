#include "collection/mailledger.h"
#include "common/context.h"
#include "common/textfile.h"

#include <QCryptographicHash>
#include <QStringList>

namespace collect {

QString MailLedger::pathFor(const QString &id)
{
    return tav::ctx().paths.dataSubfolder + QStringLiteral("DMLHA_") + id + QStringLiteral(".UID");
}

MailLedger MailLedger::load(const QString &id)
{
    MailLedger l;
    l.m_path = pathFor(id);
    const auto lines = textfile::readLines(l.m_path);
    if (!lines)
        return l;
    for (const QString &line : *lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() < 3 || parts[0].isEmpty())
            continue;
        l.m_entries.insert(parts[0], Entry{parts[1], parts[2].toInt()});
    }
    return l;
}

bool MailLedger::save() const
{
    QStringList lines;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        lines << it.key() + QLatin1Char('\t') + it->number + QLatin1Char('\t') + QString::number(it->failures);
    lines.sort();
    return textfile::writeLines(m_path, lines);
}

QString MailLedger::keyOf(const QString &server, const QString &account, const QString &uid,
                          const QString &mailText)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (uid.isEmpty()) {
        h.addData(QByteArrayView("text\n"));
        h.addData(mailText.toUtf8());
    } else {
        h.addData((server.toLower() + QLatin1Char('\n') + account + QLatin1Char('\n') + uid).toUtf8());
    }
    return QString::fromLatin1(h.result().toHex());
}

QString MailLedger::numberOf(const QString &key) const { return m_entries.value(key).number; }

void MailLedger::setNumber(const QString &key, const QString &number) { m_entries[key].number = number; }

int MailLedger::failures(const QString &key) const { return m_entries.value(key).failures; }

void MailLedger::addFailure(const QString &key) { m_entries[key].failures += 1; }

void MailLedger::forget(const QString &key) { m_entries.remove(key); }

void MailLedger::keepOnly(const QSet<QString> &keys)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = keys.contains(it.key()) ? std::next(it) : m_entries.erase(it);
}

} // namespace collect
