#pragma once
// The one clock of the sending programs. The send log, the send run, the
// auto-sender and the dispatcher read the time and scale their timers through
// it, so a test can let a day's schedule pass in seconds: the environment
// value TAV_SEND_CLOCK="<start yyyy-MM-ddTHH:mm:ss>,<speed>" starts the clock
// at that time and lets it run speed times faster (timers shortened alike).
#include <QDateTime>
#include <functional>

namespace sendclock {

using Clock = std::function<QDateTime()>;

// The current time of the sending programs.
QDateTime now();
// A timer interval of the programs (60000 ms for the batch timer) as real
// milliseconds at the clock's speed (at least 1).
int interval(int milliseconds);
// A pause of the programs at the clock's speed.
void pause(int milliseconds);

// Tests inside one process: a clock of their own (an empty one restores the
// real time) and a speed.
void setClock(const Clock &clock, double speed = 1.0);

} // namespace sendclock
