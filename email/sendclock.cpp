/*
 * Supplies the time and the timer lengths of a send, real or speeded up. One State, set up from
 * the environment at its first use, is shared by now(), interval() and setClock(); pause() goes
 * through interval().
 */
#include "email/sendclock.h"

#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <limits>

namespace sendclock {

namespace {

struct State {
    Clock clock;
    double speed = 1.0;
    bool fromEnvironment = false;
};

State &state()
{
    static State s = [] {
        State st;
        const QByteArray env = qgetenv("TAV_SEND_CLOCK");
        if (env.isEmpty())
            return st;
        const QList<QByteArray> parts = env.split(',');
        const QDateTime start = QDateTime::fromString(QString::fromLatin1(parts.value(0)), Qt::ISODate);
        const double speed = parts.size() > 1 ? parts.value(1).toDouble() : 1.0;
        // A start that cannot be read, or a speed of 0 or less, leaves the real time in force.
        if (!start.isValid() || speed <= 0)
            return st;
        auto *timer = new QElapsedTimer;
        timer->start();
        st.speed = speed;
        st.fromEnvironment = true;
        // At speed 60, 1000 real ms move the clock on by 60000 ms.
        st.clock = [start, speed, timer] { return start.addMSecs(qint64(std::llround(timer->elapsed() * speed))); };
        return st;
    }();
    return s;
}

} // namespace

QDateTime now()
{
    const State &s = state();
    if (s.clock)
        return s.clock();
    // The local offset is looked up once a second: a send run asks the time
    // several times for every mail, and the lookup is the dear part.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local int offset = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Each thread keeps its own second and offset, so these two need no lock.
    if (ms / 1000 != second) {
        second = ms / 1000;
        offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

int interval(int milliseconds)
{
    // At speed 60, 60000 ms become 1000; a result that rounds to 0 is raised to 1.
    return std::max(1, int(std::lround(milliseconds / state().speed)));
}

void pause(int milliseconds)
{
    QThread::msleep(ulong(interval(milliseconds)));
}

void setClock(const Clock &clock, double speed)
{
    State &s = state();
    s.clock = clock;
    // Keeps the divisor in interval() above 0.
    s.speed = speed > 0 ? speed : 1.0;
}

} // namespace sendclock
