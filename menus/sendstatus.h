#pragma once
// The two-line status of timed sending that the main menu shows: whether the
// dispatcher waits or a mail is being sent, a retry after a line error, and the
// next planned send. Computed from the sending programs' state, never changing it.
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;

struct ScheduledSendSources {
    std::function<QString()> dispatchState;      // TAVJDS2.PRM, 3 characters
    std::function<qint16()> autoSendRunning;     // TAVJDSN.PRM holds "RUN"
    std::function<qint32()> retryCount;          // TAVJDS3.PRM
    std::function<QStringList()> waitingEntries; // schedule lines in state "2"
    // An entry left running with neither dispatcher nor sender alive; empty: never asked.
    std::function<bool()> stalled;
    // "MTI" with an entry waiting and no dispatcher alive to send it; empty: never asked.
    std::function<bool()> waitStopped;
};

struct ScheduledSendStatus {
    bool jsVisible = false;
    bool jsTextChanged = false; // false: lblJs keeps the text it has
    QString jsText;
    bool erVisible = false;
    QString erText;
};

// Works out both lines. The sources are read only as far as needed: the retry
// counter only while timed sending is set up, the schedule only when no retry
// notice is shown.
ScheduledSendStatus computeScheduledSendStatus(const ScheduledSendSources &src);
// Puts the status onto the labels lblJs and lblER of a menu form.
void applyScheduledSendStatus(const ScheduledSendStatus &status, QLabel *lblJs, QLabel *lblER);
