#include "collection/mailledger.h"
#include "common/context.h"
#include "common/textfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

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
        l.m_entries.insert(parts[0], Entry{parts[1], parts[2].toInt(), parts.value(3) == QLatin1String("1")});
    }
    return l;
}

bool MailLedger::save() const
{
    QStringList lines;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        lines << it.key() + QLatin1Char('\t') + it->number + QLatin1Char('\t') + QString::number(it->failures)
                     + (it->handled ? QStringLiteral("\t1") : QString());
    lines.sort();
    if (!textfile::writeLines(m_path, lines)) // the file's data reach the disk before its rename
        return false;
    // The rename reaches the disk with the folder.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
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

bool MailLedger::handled(const QString &key) const { return m_entries.value(key).handled; }

void MailLedger::setHandled(const QString &key, bool handled)
{
    if (handled || m_entries.contains(key))
        m_entries[key].handled = handled;
}

void MailLedger::forget(const QString &key) { m_entries.remove(key); }

bool MailLedger::keepOnly(const QSet<QString> &keys)
{
    const qsizetype before = m_entries.size();
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = keys.contains(it.key()) ? std::next(it) : m_entries.erase(it);
    return m_entries.size() != before;
}

} // namespace collect
