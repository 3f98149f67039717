#pragma once
// "Is another copy of this program running?" — a program takes an exclusive lock
// named after its program code for as long as it runs; a second copy cannot take
// it. The lock lives in the user's runtime folder, so it does not depend on the
// installation's folders being reachable.
#include <QString>

// True when another running process holds the lock of the program code. The first
// call of a process that finds it free takes the lock and keeps it until the
// process ends (or releaseInstanceLock is called).
bool SP_IsAnotherInstanceRunning(const QString &programCode);
// Gives the lock back (tests; a program that hands over to a new copy of itself).
void releaseInstanceLock(const QString &programCode);
