#include "email/linebreaks.h"
#include "common/context.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFile>

namespace email {

namespace {

// More recipients than any campaign breaks on are not kept.
constexpr int KeptMost = 500;

QString keyOf(const QString &mailNumber, const CustomerRecord &c)
{
    return SP_TrimAll(mailNumber) + QLatin1Char(' ') + SP_TrimAll(c.M1KaiBan) + QLatin1Char(' ')
           + SP_TrimAll(c.M1EmaAdr);
}

} // namespace

LineBreaks::LineBreaks(const QString &programCode)
    : m_path(tav::ctx().settings.workFolder + programCode + QStringLiteral(".BRK"))
{
}

void LineBreaks::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (const auto lines = QFile::exists(m_path) ? textfile::readLines(m_path) : std::nullopt)
        for (const QString &l : *lines)
            if (!l.trimmed().isEmpty())
                m_keys << l.trimmed();
}

void LineBreaks::save()
{
    // Not kept, the next break of the recipient counts as its first: one more try.
    if (m_keys.isEmpty())
        QFile::remove(m_path);
    else
        textfile::writeLines(m_path, m_keys);
}

bool LineBreaks::brokeAgain(const QString &mailNumber, const CustomerRecord &customer)
{
    load();
    const QString key = keyOf(mailNumber, customer);
    if (m_keys.contains(key))
        return true;
    m_keys << key;
    while (m_keys.size() > KeptMost)
        m_keys.removeFirst();
    save();
    return false;
}

void LineBreaks::tried(const QString &mailNumber, const CustomerRecord &customer)
{
    load();
    if (m_keys.isEmpty() || !m_keys.removeOne(keyOf(mailNumber, customer)))
        return;
    save();
}

} // namespace email
