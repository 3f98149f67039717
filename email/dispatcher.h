#pragma once
// The timed-send dispatcher's tick: how the last timed auto-send ended
// (logged, its schedule entry updated, line errors retried), then the earliest
// due entry handed to the auto-sender. The entry it handed over is kept in its
// own state file TAVL040.PRM, so it updates that entry whatever other
// programs have since written into the job request.
#include <QDateTime>
#include <QString>

namespace email {

// <work folder>TAVL040.PRM: the entry number of the last hand-over.
QString dispatcherEntryPath();

struct DispatchResult {
    bool endProgram = false;       // nothing more to wait for
    bool startAutoSender = false;  // the job request is written: start TAVL200, then end
    QString message;               // to show before ending (an unknown state)
};

// One tick. pause(ms) is the 60-second wait before a line-error retry.
DispatchResult SP_DispatchTimedSend(const std::function<void(int)> &pause);

} // namespace email
