/*
 * Keeps two lists of templates, everything found in the folder and the part now shown. Opening
 * fills both, filtering rebuilds the shown list from the full one, and deleting takes the entry
 * out of both. The button checks only judge a name and supply the text to display; asking the user
 * is left to the caller. open must come first, since paths are built from the kind and folder it
 * stores.
 */
#include "selection/templatechooser.h"

#include "common/files.h"
#include "common/trim.h"

#include <QFile>
#include <QFileInfo>

namespace selection {

namespace {
QString trimBlanks(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// Descending exchange sort by the key, as the shop's lists have always shown it.
void sortDescending(QList<TemplateEntry> &list, bool byName)
{
    // After each pass place i holds the greatest key still left. Times compare correctly as text
    // because they run from year down to second in fixed widths.
    for (int i = 0; i + 1 < list.size(); ++i)
        for (int j = i + 1; j < list.size(); ++j) {
            const QString &a = byName ? list[i].name : list[i].time;
            const QString &b = byName ? list[j].name : list[j].time;
            if (a < b)
                std::swap(list[i], list[j]);
        }
}
} // namespace

void TemplateChooser::open(const QString &kind, const QString &folder)
{
    m_readOnly = kind.startsWith(u'*');
    m_kind = m_readOnly ? kind.mid(1, 3) : kind.left(3);
    m_folder = folder;
    m_all.clear();
    const ListedFiles files = SP_ListFiles(folder + QStringLiteral("*.") + m_kind);
    for (const QString &f : files.names) {
        const QString trimmed = SP_TrimAll(f);
        if (trimmed.isEmpty())
            break;
        // Four characters go, the dot and the three-character kind: "abc.T01" becomes "abc".
        m_all << TemplateEntry{trimmed.left(trimmed.size() - 4),
                               QFileInfo(folder + f).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))};
    }
    m_shown = m_all;
    sortByTime();
}

QString TemplateChooser::caption() const
{
    return QStringLiteral("テンプレート (使用フォルダ:") + m_folder + QStringLiteral(")   *.") + m_kind;
}

QStringList TemplateChooser::listLines() const
{
    QStringList out;
    // The name begins at column 30: 4 digits, 3 for the first bar, 19 for the time, 4 for the
    // second bar. The form cuts names out at that column, so both must change together.
    for (int i = 0; i < m_shown.size(); ++i)
        out << QStringLiteral("%1 | %2 |  %3").arg(i + 1, 4, 10, QLatin1Char('0')).arg(m_shown[i].time, m_shown[i].name);
    return out;
}

void TemplateChooser::sortByName() { sortDescending(m_shown, true); }
void TemplateChooser::sortByTime() { sortDescending(m_shown, false); }

QString TemplateChooser::filter(const QString &word1, const QString &word2, const QString &op)
{
    const QString a = trimBlanks(word1), b = trimBlanks(word2);
    // Refused before m_shown is touched, so the current list stays as it was.
    if (!op.isEmpty() && b.isEmpty())
        return QStringLiteral("条件を指定してください");
    m_shown.clear();
    for (const TemplateEntry &e : m_all) {
        const bool hasA = e.name.contains(a, Qt::CaseSensitive), hasB = e.name.contains(b, Qt::CaseSensitive);
        // An empty first word is contained in every name, so without an operator it keeps the
        // whole list; the second word counts only with And or Or.
        const bool keep = op == QLatin1String("And") ? hasA && hasB : op == QLatin1String("Or") ? hasA || hasB : hasA;
        if (keep)
            m_shown << e;
    }
    sortByTime();
    return QString();
}

void TemplateChooser::releaseFilter()
{
    if (m_all.isEmpty() || m_shown.isEmpty())
        return;
    m_shown = m_all;
    sortByTime();
}

bool TemplateChooser::inShown(const QString &name) const
{
    for (const TemplateEntry &e : m_shown)
        if (e.name == name)
            return true;
    return false;
}

ButtonCheck TemplateChooser::checkRead(const QString &name) const
{
    const QString n = trimBlanks(name);
    if (n.isEmpty())
        return {false, QStringLiteral("設定して下さい"), {}};
    // Only shown entries count, so a template hidden by the filter is refused too.
    if (!inShown(n))
        return {false, QStringLiteral("テンプレートにありません"), {}};
    return {true, {}, QStringLiteral("テンプレートから読み込みます。よろしいですか？")};
}

ButtonCheck TemplateChooser::checkSave(const QString &name) const
{
    if (trimBlanks(name).isEmpty())
        return {false, QStringLiteral("設定して下さい"), {}};
    return {true, {}, QStringLiteral("テンプレートに保存します。いいですか？")};
}

ButtonCheck TemplateChooser::checkDelete(const QString &name) const
{
    ButtonCheck c = checkRead(name);
    if (c.ok)
        c.question = QStringLiteral("テンプレートから削除します。よろしいですか？");
    return c;
}

void TemplateChooser::remove(const QString &name)
{
    const QString n = trimBlanks(name);
    QFile::remove(pathOf(n));
    auto drop = [&n](QList<TemplateEntry> &l) {
        for (int i = 0; i < l.size(); ++i)
            if (l[i].name == n) {
                l.removeAt(i);
                return;
            }
    };
    // Both lists must lose it, or the next filter would bring the entry back from m_all.
    drop(m_shown);
    drop(m_all);
}

QString TemplateChooser::pathOf(const QString &name) const
{
    // Folder and name are joined without a separator, so the folder has to end in one.
    return m_folder + trimBlanks(name) + QStringLiteral(".") + m_kind;
}

} // namespace selection
