#pragma once
// The command log of a print job: every drawing command with a copy of its
// parameter record, so the preview can show a page again, at another zoom, or
// print it once more. Fixed at 26000 commands; later ones are drawn, not logged.
#include "printing/p3keisparm.h"
#include <QList>
#include <QString>

namespace printing {

struct CommandLogEntry {
    qint16 page = 0;      // page of the command; a "KAI" belongs to the page it ended
    QString code;         // "OPN", "PRN", "KAI", "IMG", "PAT", "CLS"
    QString data;         // the command's text (item text, picture path, cell height)
    P3KeisParm parm;      // the logged fields of the record (unlogged ones at their defaults)

    static CommandLogEntry make(qint16 page, const QString &code, const QString &data, const P3KeisParm &p);
    // Restores the logged fields onto r (output and zoom are the replay's own).
    void restoreInto(P3KeisParm &r) const;
};

class CommandLog {
public:
    static constexpr int Capacity = 26000;

    void clear() { m_entries.clear(); m_pagesDone = 0; }
    // False (nothing kept) once the log is full.
    bool append(const CommandLogEntry &e);
    int count() const { return int(m_entries.size()); }
    bool full() const { return count() >= Capacity; }
    int pagesDone() const { return m_pagesDone; }
    const QList<CommandLogEntry> &entries() const { return m_entries; }
    QList<CommandLogEntry> entriesOfPage(int page) const;

private:
    QList<CommandLogEntry> m_entries;
    int m_pagesDone = 0;
};

} // namespace printing
