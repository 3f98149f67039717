#pragma once
// The state that scheduled and batched sending share between processes: three
// one-record state files in the work folder (running flag TAVJDSN.PRM,
// dispatcher state TAVJDS2.PRM, line-error retry counter TAVJDS3.PRM) and the
// schedule MJIKANSOU.SYS in the data folder. Each call opens, reads and closes.
#include <QString>
#include <QStringList>

namespace autosend {

inline constexpr int MaxScheduleLines = 30000;
inline constexpr int MaxSelectedLines = 1000;

QString runningFlagPath();   // work folder & "TAVJDSN.PRM"
QString dispatchStatePath(); // work folder & "TAVJDS2.PRM"
QString retryCountPath();    // work folder & "TAVJDS3.PRM"

} // namespace autosend

// 1 while an auto-sender runs (the flag holds exactly "RUN"), else 0.
qint16 SP_IsAutoSendRunning();
// The dispatcher state, 3 characters untrimmed ("NRN", "MTI", "GAM", "DNS",
// "END", "LER"; blanks when never written). A missing file is created empty.
QString SP_ReadDispatchState();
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
