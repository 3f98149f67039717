#pragma once
// What a started program got from the program that started it. A small shell
// script stands in for the started program and notes, for each start, its
// arguments, its umask, whether it holds the file the test keeps open, and
// whether SIGUSR1 is ignored or SIGUSR2 blocked for it.
#include "common/testsupport/testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QString>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tavtest {

inline constexpr const char *HeldOpenName = "held-open";

// The script: it appends "arguments|umask|held|SigIgn|SigBlk" to the log.
inline QByteArray startReportScript(const QString &log)
{
    return "#!/bin/sh\n"
           "PATH=/usr/bin:/bin\n" // the test may have put only its own programs on PATH
           "held=$(ls -l /proc/$$/fd | grep -c " + QByteArray(HeldOpenName) + ")\n"
           "ign=$(awk '/^SigIgn:/{print $2}' /proc/$$/status)\n"
           "blk=$(awk '/^SigBlk:/{print $2}' /proc/$$/status)\n"
           "printf '%s|%s|%s|%s|%s\\n' \"$*\" \"$(umask)\" \"$held\" \"$ign\" \"$blk\" >> '" +
           QFile::encodeName(log) + "'\n";
}

// Writes the script as an executable file.
inline bool writeStartReportProgram(const QString &path, const QString &log)
{
    return writeAll(path, startReportScript(log)) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct StartedState {
    std::string umask;
    int heldOpen = -1;
    bool ignoresUsr1 = true;
    bool blocksUsr2 = true;
};

// The starts noted in the log, by their arguments, once n of them are there
// (or after 30 seconds).
inline QMap<QString, StartedState> waitForStarts(const QString &log, int n)
{
    QDeadlineTimer deadline(30000);
    while (readAll(log).count('\n') < n && !deadline.hasExpired())
        QThread::msleep(20);
    QMap<QString, StartedState> seen;
    for (const QByteArray &line : readAll(log).split('\n')) {
        const QList<QByteArray> f = line.split('|');
        if (f.size() != 5)
            continue;
        StartedState s;
        s.umask = f[1].toStdString();
        s.heldOpen = f[2].toInt();
        s.ignoresUsr1 = (f[3].toULongLong(nullptr, 16) >> (SIGUSR1 - 1)) & 1;
        s.blocksUsr2 = (f[4].toULongLong(nullptr, 16) >> (SIGUSR2 - 1)) & 1;
        seen.insert(QString::fromUtf8(f[0]), s);
    }
    return seen;
}

// Every start noted got the umask and nothing else of the program that
// started it: none of its open files, no signal it ignores or blocks.
inline void expectStartedWith(const QMap<QString, StartedState> &seen, const std::string &umask)
{
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(it->umask, umask);
        EXPECT_EQ(it->heldOpen, 0);
        EXPECT_FALSE(it->ignoresUsr1);
        EXPECT_FALSE(it->blocksUsr2);
    }
}

// While it lives, this program holds a file open as a library may leave one
// (inherited by a child that is not kept from it), ignores SIGUSR1 and, in the
// calling thread, blocks SIGUSR2.
class ProgramState {
public:
    explicit ProgramState(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(HeldOpenName)).constData(),
                      O_RDWR | O_CREAT, 0600);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGUSR1, &ignore, &m_usr1);
        sigset_t usr2;
        sigemptyset(&usr2);
        sigaddset(&usr2, SIGUSR2);
        ::pthread_sigmask(SIG_BLOCK, &usr2, &m_mask);
    }
    ~ProgramState()
    {
        ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
        ::sigaction(SIGUSR1, &m_usr1, nullptr);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ProgramState(const ProgramState &) = delete;
    ProgramState &operator=(const ProgramState &) = delete;
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    struct sigaction m_usr1 = {};
    sigset_t m_mask;
};

} // namespace tavtest
