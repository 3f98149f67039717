#pragma once
// The template chooser's logic: the templates of one kind in the work folder
// (at most 900), sorted by name or by time, filtered by one or two words, and
// the checks and messages of its read, save and delete buttons. The caller
// reads or writes the chosen file in its own format.
#include <QList>
#include <QString>
#include <QStringList>

namespace selection {

struct TemplateEntry {
    QString name;
    QString time; // "YYYY/MM/DD HH:MM:SS"
};

struct ButtonCheck {
    bool ok = false;
    QString message;  // the error message when not ok
    QString question; // the confirmation to ask when ok
};

class TemplateChooser {
public:
    // kind "T01"; "*T01" asks for read-only use (no delete, no save).
    void open(const QString &kind, const QString &folder);
    const QString &kind() const { return m_kind; }
    bool readOnly() const { return m_readOnly; }
    QString caption() const;

    const QList<TemplateEntry> &shown() const { return m_shown; }
    const QList<TemplateEntry> &all() const { return m_all; }
    QStringList listLines() const;

    void sortByName();
    void sortByTime();
    // op: "" none, "And", "Or". Returns the message when refused.
    QString filter(const QString &word1, const QString &word2, const QString &op);
    void releaseFilter();

    ButtonCheck checkRead(const QString &name) const;
    ButtonCheck checkSave(const QString &name) const;
    ButtonCheck checkDelete(const QString &name) const;
    // Removes the entry and deletes its file (a failure to delete is ignored).
    void remove(const QString &name);
    QString pathOf(const QString &name) const;

private:
    bool inShown(const QString &name) const;
    QString m_kind, m_folder;
    bool m_readOnly = false;
    QList<TemplateEntry> m_all, m_shown;
};

} // namespace selection
