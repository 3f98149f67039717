#include "email/sendclock.h"

#include <QElapsedTimer>
#include <QThread>
#include <cmath>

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
        if (!start.isValid() || speed <= 0)
            return st;
        auto *timer = new QElapsedTimer;
        timer->start();
        st.speed = speed;
        st.fromEnvironment = true;
        st.clock = [start, speed, timer] { return start.addMSecs(qint64(std::llround(timer->elapsed() * speed))); };
        return st;
    }();
    return s;
}

} // namespace

QDateTime now()
{
    const State &s = state();
    return s.clock ? s.clock() : QDateTime::currentDateTime();
}

int interval(int milliseconds)
{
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
    s.speed = speed > 0 ? speed : 1.0;
}

} // namespace sendclock
