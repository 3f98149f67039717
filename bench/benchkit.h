#pragma once
// What every bench judges by: the wall time and the processor time of both
// sides, run alternately (which side starts alternates too) so neither one
// always meets the warm cache or the other's flushing, the best of each kept;
// the two ratios printed as the last line, the exit code non-zero above the
// limit. The machine is shared: the best of several alternating rounds is the
// figure least disturbed by the other work on it.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

namespace benchkit {

// Processor time of the process, in seconds.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Times {
    double wall = 1e300, cpu = 1e300; // seconds; the best seen so far
    void keepBest(const Times &t)
    {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

inline Times measure(const std::function<void()> &fn)
{
    QElapsedTimer t;
    const double c = cpuSeconds();
    t.start();
    fn();
    return {t.nsecsElapsed() / 1e9, cpuSeconds() - c};
}

struct Pair {
    Times ours, reference;
    double wallRatio() const { return ours.wall / std::max(reference.wall, 1e-9); }
    double cpuRatio() const { return ours.cpu / std::max(reference.cpu, 1e-9); }
};

// Runs both sides `rounds` times, alternately, our side first in the even
// rounds and the reference first in the odd ones; the best of each. setUp,
// when given, runs untimed before every run of either side. With minSeconds,
// the rounds go on until each side has also run that long in all (at most
// 1000 rounds): the best of five runs of a few milliseconds is still mostly
// the other work on the machine.
inline Pair alternate(int rounds, const std::function<void()> &ours, const std::function<void()> &reference,
                      const std::function<void()> &setUp = {}, double minSeconds = 0)
{
    Pair p;
    double oursTotal = 0, referenceTotal = 0;
    auto run = [&](const std::function<void()> &side, Times &best, double &total) {
        if (setUp)
            setUp();
        const Times t = measure(side);
        best.keepBest(t);
        total += t.wall;
    };
    for (int r = 0; r < 1000 && (r < rounds || oursTotal < minSeconds || referenceTotal < minSeconds); ++r) {
        if (r % 2 == 0) {
            run(ours, p.ours, oursTotal);
            run(reference, p.reference, referenceTotal);
        } else {
            run(reference, p.reference, referenceTotal);
            run(ours, p.ours, oursTotal);
        }
    }
    return p;
}

// What a program outside the suite prints (pdftotext, python3), for reading
// back what a side made after the timing; ok false when it could not run or
// did not end with 0 (its errors are passed on to ours).
inline QByteArray toolOutput(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    const bool ran = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = ran;
    return p.readAllStandardOutput();
}

// One line of figures for a case, in milliseconds.
inline void show(const char *what, const Pair &p)
{
    std::printf("%-52s ours %9.1f ms (cpu %9.1f)  reference %9.1f ms (cpu %9.1f)  wall %.2f cpu %.2f\n", what,
                p.ours.wall * 1e3, p.ours.cpu * 1e3, p.reference.wall * 1e3, p.reference.cpu * 1e3, p.wallRatio(),
                p.cpuRatio());
}

// Keeps the worst ratios of the cases of a bench and prints them last.
class Verdict {
public:
    explicit Verdict(double limit) : m_limit(limit) {}
    // A case with results that must agree; judged against the bench's limit,
    // or its own (the worst ratios printed are those of the bench's limit).
    void add(const Pair &p, bool same = true, double ownLimit = 0) { add(nullptr, p, same, ownLimit); }
    // The same for a named case: the last line names each case above its
    // limit or with results that differ.
    void add(const char *what, const Pair &p, bool same = true, double ownLimit = 0)
    {
        const double limit = ownLimit > 0 ? ownLimit : m_limit;
        if (ownLimit <= 0) {
            m_wall = std::max(m_wall, p.wallRatio());
            m_cpu = std::max(m_cpu, p.cpuRatio());
        }
        if (p.wallRatio() > limit || p.cpuRatio() > limit) {
            m_above = true;
            name(m_aboveNames, what);
        }
        if (!same)
            name(m_differNames, what);
        m_same = m_same && same;
    }
    // A case judged by its wall time only, its processor time shown: for a
    // reference whose work is done by another process (a server).
    void addWall(const Pair &p, bool same = true)
    {
        m_wall = std::max(m_wall, p.wallRatio());
        m_same = m_same && same;
        m_cpuShown = std::max(m_cpuShown, p.cpuRatio());
    }
    void fail() { m_same = false; }
    // A named comparison whose results differ, outside the timed cases.
    void differs(const char *what)
    {
        name(m_differNames, what);
        m_same = false;
    }
    // Prints "ratio wall W cpu C (limit L)" and gives the exit code; a failure
    // says which cases failed where they were named.
    int finish() const
    {
        const bool above = m_above || m_wall > m_limit || m_cpu > m_limit;
        const bool ok = m_same && !above;
        std::string why;
        if (!m_same)
            why += "  RESULTS DIFFER" + (m_differNames.empty() ? std::string() : ": " + m_differNames);
        if (above)
            why += "  ABOVE THE LIMIT" + (m_aboveNames.empty() ? std::string() : ": " + m_aboveNames);
        std::printf("ratio wall %.2f cpu %.2f%s (limit %.2f)%s\n", m_wall, m_cpu > 0 ? m_cpu : m_cpuShown,
                    m_cpu > 0 || m_cpuShown == 0 ? "" : " (shown, not judged)", m_limit, why.c_str());
        return ok ? 0 : 1;
    }

private:
    static void name(std::string &names, const char *what)
    {
        if (!what)
            return;
        if (!names.empty())
            names += ", ";
        names += what;
    }
    double m_limit, m_wall = 0, m_cpu = 0, m_cpuShown = 0;
    bool m_same = true, m_above = false;
    std::string m_aboveNames, m_differNames;
};

} // namespace benchkit
