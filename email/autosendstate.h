#pragma once
// The state that scheduled and batched sending share between processes: three
// one-record state files in the work folder (running flag TAVJDSN.PRM,
// dispatcher state TAVJDS2.PRM, line-error retry counter TAVJDS3.PRM) and the
// schedule MJIKANSOU.SYS in the data folder. Each call opens, reads and closes.
#include <QString>
#include <QStringList>
#include <QDate>

namespace autosend {

inline constexpr int MaxScheduleLines = 30000;
inline constexpr int MaxSelectedLines = 1000;

QString runningFlagPath();   // work folder & "TAVJDSN.PRM"
QString dispatchStatePath(); // work folder & "TAVJDS2.PRM"
QString retryCountPath();    // work folder & "TAVJDS3.PRM"

} // namespace autosend

// 1 while an auto-sender runs (the flag holds exactly "RUN"), else 0. A flag
// whose sender process is gone (killed) is cleared here and gives 0.
qint16 SP_IsAutoSendRunning();
// True when an entry of the schedule is left running ("3") while neither the
// dispatcher TAVL040 nor an auto-sender is alive: timed sending has stopped
// (a killed sender, a power cut, a sender that could not start) and waits for
// the recovery of the timed-send list.
bool SP_IsTimedSendStalled();
// True when an entry waits to be sent (state "2") while neither the
// dispatcher TAVL040 nor an auto-sender is alive and the dispatcher state is
// "MTI" (the dispatcher died: a kill, a power cut, a restart of the computer)
// or "NRN" (timed sending ended: the recovery, a forced end, the last retry):
// nothing will send the entry until the timed-send list starts the dispatcher
// again.
bool SP_IsTimedSendWaitStopped();
// The dispatcher state, 3 characters untrimmed ("NRN", "MTI", "GAM", "DNS",
// "END", "LER", "REC": a timed run stopped because its records could not be
// written; blanks when never written). A missing file is created empty.
QString SP_ReadDispatchState();
// Whether the dispatcher state is the end of a timed run ("GAM", "DNS",
// "END", "LER", "REC"): the auto-sender that wrote it starts the dispatcher,
// which takes the chain on from there.
bool SP_IsTimedRunEnd(const QString &state);
// The number formed by the leading digits of the retry counter; 0 when none.
qint32 SP_ReadRetryCount();

// The loaded schedule of timed sending: its lines in file order.
struct Schedule {
    QStringList lines;
    qint32 highestEntryNumber = 0;
};

// Loads the schedule file (at most 30000 lines). A file that cannot be read is an
// empty schedule; a read that breaks off keeps the lines read so far.
Schedule SP_LoadSchedule(const QString &path);
// The loaded lines whose state (field 1) equals state as numbers, in file order,
// at most 1000 of them.
QStringList SP_SelectScheduleEntriesByState(const Schedule &schedule, const QString &state);

// Writers of the state files. False when the file cannot be written.
bool SP_SetAutoSendRunning();   // "RUN"
bool SP_ClearAutoSendRunning(); // three blanks
// Stores the first 3 characters of state as the dispatcher state.
bool SP_WriteDispatchState(const QString &state);
bool SP_ResetRetryCount(); // "0"
// Stored count + 1, written with at least three digits ("001"); -1 when the
// counter cannot be written.
qint32 SP_IncrementRetryCount();

// Rewrites the whole schedule file from the loaded lines (CR LF each), through a
// temporary name and a rename so no reader sees half a schedule.
bool SP_SaveSchedule(const QString &path, const Schedule &schedule);
// The display lines of the loaded entries of one state; with header "IRU" the
// column header comes first. The first 5 characters of a line, trimmed, are the
// entry number (empty for the header).
QStringList SP_ListScheduleEntries(const Schedule &schedule, int state, const QString &header);
// The state (field 1, as stored) of the first entry with that number; empty
// when there is none.
QString SP_GetScheduleEntryState(const Schedule &schedule, const QString &entryNumber);
// The schedule with the first entry of that number given a new state and status
// text; its other fields stay.
Schedule SP_SetScheduleEntryState(const Schedule &schedule, const QString &entryNumber,
                                  const QString &newState, const QString &statusText);
// The schedule with the first entry (file order) in state oldState moved to newState.
Schedule SP_ChangeScheduleState(const Schedule &schedule, const QString &oldState,
                                const QString &newState);
// Reloads the schedule and rewrites it without the entries dated one year before
// today or earlier (field 4 compared as "YYYY/MM/DD" text).
bool SP_PurgeOldScheduleEntries(const QString &path, const QDate &today);
