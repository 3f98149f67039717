#pragma once
// "Is another copy of this program running?" — a program takes an exclusive lock
// named after its program code for as long as it runs; a second copy cannot take
// it. The locks belong to the installation (a folder beside its settings folder),
// so another installation or anything else the user runs never blocks a start,
// and a lock whose program is gone (killed, or a restore that ended the suite)
// is taken over.
#include <QString>

// True when another running process holds the lock of the program code. The first
// call of a process that finds it free takes the lock and keeps it until the
// process ends (or releaseInstanceLock is called).
bool SP_IsAnotherInstanceRunning(const QString &programCode);
// Gives the lock back (tests; a program that hands over to a new copy of itself).
void releaseInstanceLock(const QString &programCode);
