#include "excel/officeprocess.h"

#include "common/context.h"
#include "common/outside.h"
#include "excel/spreadsheet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace excel {

namespace {

constexpr const char *InstanceFile = "tav-instance";

bool groupAlive(pid_t pgid) { return pgid > 0 && ::kill(-pgid, 0) == 0; }

// Waits up to ms for the child to end; true when it has ended (and is reaped).
bool reap(pid_t pid, int ms)
{
    for (int waited = 0;; waited += 20) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (waited >= ms)
            return false;
        QThread::msleep(20);
    }
}

// Ends the process group of an instance that belongs to another program.
void endForeignGroup(pid_t pgid)
{
    ::kill(-pgid, SIGTERM);
    for (int i = 0; i < 100 && groupAlive(pgid); ++i)
        QThread::msleep(20);
    if (groupAlive(pgid))
        ::kill(-pgid, SIGKILL);
}

struct Registered {
    QString folder;
    pid_t pgid = -1;
    pid_t owner = -1;
};

QList<Registered> registeredInstances()
{
    QList<Registered> found;
    QDir base(officeInstanceFolder());
    for (const QString &sub : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(base.filePath(sub) + QLatin1Char('/') + QLatin1String(InstanceFile));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
        Registered r;
        r.folder = base.filePath(sub);
        r.pgid = parts.value(0).toInt();
        r.owner = parts.value(1).toInt();
        found << r;
    }
    return found;
}

} // namespace

QString officeInstanceFolder()
{
    const QString work = tav::ctx().settings.workFolder;
    QString base = !work.isEmpty() && QDir(work).exists()
                       ? work + QStringLiteral("TAVOFFICE")
                       : QDir::tempPath() + QStringLiteral("/tav-office-") + QString::number(::getuid());
    QDir().mkpath(base);
    return base;
}

int runningInstanceCount()
{
    int n = 0;
    for (const Registered &r : registeredInstances()) {
        if (r.owner == ::getpid())
            continue;
        if (groupAlive(r.pgid))
            ++n;
        else
            QDir(r.folder).removeRecursively(); // left by a program that was ended hard
    }
    return n;
}

bool quitOneRunningInstance()
{
    for (const Registered &r : registeredInstances()) {
        if (r.owner == ::getpid())
            continue;
        if (groupAlive(r.pgid)) {
            endForeignGroup(r.pgid);
            QDir(r.folder).removeRecursively();
            return true;
        }
        QDir(r.folder).removeRecursively();
    }
    return false;
}

OfficeProcess::~OfficeProcess() { end(); }

void OfficeProcess::start()
{
    const QString soffice = ExcelAppPath(QStringLiteral("EXCEL.EXE"));
    if (soffice.isEmpty())
        throw Error(QStringLiteral("表計算ソフトがインストールされていません"));

    static std::atomic<int> serial{0};
    const QString tag = QStringLiteral("%1_%2_%3")
                            .arg(::getpid())
                            .arg(++serial)
                            .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    m_profile = officeInstanceFolder() + QStringLiteral("/") + tag;
    m_pipeName = QStringLiteral("tavoffice_") + tag;
    if (!QDir().mkpath(m_profile))
        throw Error(QStringLiteral("表計算ソフトの作業フォルダを作れません: ") + m_profile);

    // Everything the child needs is prepared before the fork: after it only
    // plain system calls run.
    const QByteArray program = QFile::encodeName(soffice);
    std::vector<QByteArray> args = {
        program,
        "--headless",
        "--invisible",
        "--norestore",
        "--nologo",
        "--nodefault",
        "--nolockcheck",
        "--nofirststartwizard",
        "-env:UserInstallation=" + QUrl::fromLocalFile(m_profile + QStringLiteral("/profile")).toEncoded(),
        "--accept=pipe,name=" + m_pipeName.toUtf8() + ";urp;StarOffice.ComponentContext",
    };
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> env;
    for (char **e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("LANG=") && !entry.startsWith("LC_ALL="))
            env.push_back(entry);
    }
    env.push_back("LANG=C.UTF-8"); // Japanese file names need a UTF-8 locale
    env.push_back("LC_ALL=C.UTF-8");
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray logPath = QFile::encodeName(m_profile + QStringLiteral("/office.log"));
    const int logFd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(logFd);
        ::close(nullFd);
        throw Error(QStringLiteral("表計算ソフトを起動できません"));
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_DFL);
        if (nullFd >= 0)
            ::dup2(nullFd, 0);
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(logFd);
    ::close(nullFd);
    m_pid = pid;

    // The guard waits on a pipe that only this process holds open; when this
    // process ends in any way the pipe closes and the guard ends the office.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        const pid_t guard = ::fork();
        if (guard == 0) {
            ::signal(SIGINT, SIG_IGN);
            ::signal(SIGTERM, SIG_IGN);
            ::signal(SIGHUP, SIG_IGN);
            for (int fd = 3; fd < 4096; ++fd)
                if (fd != fds[0])
                    ::close(fd);
            char c;
            while (::read(fds[0], &c, 1) != 0) {
            }
            ::kill(-pid, SIGKILL);
            ::_exit(0);
        }
        ::close(fds[0]);
        if (guard > 0) {
            m_guard = guard;
            m_guardPipe = fds[1];
        } else {
            ::close(fds[1]);
        }
    }

    QFile reg(m_profile + QLatin1Char('/') + QLatin1String(InstanceFile));
    if (reg.open(QIODevice::WriteOnly))
        reg.write(QByteArray::number(m_pid) + ' ' + QByteArray::number(::getpid()) + '\n');
}

QString OfficeProcess::connectUrl() const
{
    return QStringLiteral("uno:pipe,name=") + m_pipeName + QStringLiteral(";urp;StarOffice.ComponentContext");
}

bool OfficeProcess::alive() const
{
    if (m_pid <= 0)
        return false;
    return ::waitpid(m_pid, nullptr, WNOHANG) == 0;
}

void OfficeProcess::end(int waitMs)
{
    if (m_pid > 0) {
        if (waitMs > 0 && reap(m_pid, waitMs)) {
            ::kill(-m_pid, SIGKILL); // what the wrapper left behind
        } else {
            ::kill(-m_pid, SIGKILL);
            reap(m_pid, 5000);
        }
        m_pid = -1;
    }
    if (m_guardPipe >= 0) {
        ::close(m_guardPipe);
        m_guardPipe = -1;
    }
    if (m_guard > 0) {
        reap(m_guard, 2000);
        m_guard = -1;
    }
    if (!m_profile.isEmpty()) {
        QDir(m_profile).removeRecursively();
        m_profile.clear();
    }
}

} // namespace excel
