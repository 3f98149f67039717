#pragma once
// "Is another copy of this program running?" — a program takes an exclusive lock
// named after its program code for as long as it runs; a second copy cannot take
// it. The locks belong to the installation (a folder beside its settings folder),
// so another installation or anything else the user runs never blocks a start,
// and a lock whose program is gone (killed, or a restore that ended the suite)
// is taken over.
#include <QDateTime>
#include <QString>

// True when another running process holds the lock of the program code. The first
// call of a process that finds it free takes the lock and keeps it until the
// process ends (or releaseInstanceLock is called).
bool SP_IsAnotherInstanceRunning(const QString &programCode);
// True when a live process of that program holds its lock; another program
// asks, and the lock is never taken (so the program itself can still start).
bool SP_IsProgramRunning(const QString &programCode);
// Gives the lock back (tests; a program that hands over to a new copy of itself).
void releaseInstanceLock(const QString &programCode);
// Where a running copy listens for a second start of the same program (a
// local socket beside the locks), so that the second start can bring the
// first one's window forward instead of ending without a trace.
QString SP_InstanceChannelPath(const QString &programCode);
// The file name of this process's program, and whether the process of that id
// still runs that program (a state flag whose writer is gone can be taken over).
QString SP_OwnProgramName();
bool SP_ProcessRunsProgram(qint64 pid, const QString &programName);
// Whether a process of that id exists at all, whoever runs it (a file named
// after a process that is gone can be removed).
bool SP_ProcessExists(qint64 pid);
// Whether the process of that id now running can be the one that wrote a file
// named after it and last written at lastWritten: it exists and had started by
// then. An id the system gave to a new process later answers false.
bool SP_ProcessMayHaveWritten(qint64 pid, const QDateTime &lastWritten);
