#include "excel/officeprocess.h"

#include "common/context.h"
#include "common/files.h"
#include "common/officewindow.h"
#include "common/outside.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "excel/savedbook.h"
#include "excel/spreadsheet.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <atomic>
#include <cerrno>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace excel {

namespace {

constexpr const char *InstanceFile = "tav-instance";
// The office's pipes (sockets in the system's temporary folder), one a line.
constexpr const char *PipesFile = "tav-pipes";

// How the office ended, as the guard reports it on the status pipe.
constexpr int EndClean = 1, EndFailed = 2, EndKilled = 3;

std::atomic<int> uncleanEnds{0};

bool groupAlive(pid_t pgid) { return pgid > 0 && ::kill(-pgid, 0) == 0; }

// The instance folder, made or not; whether it is the temporary folder's.
QString instanceFolderPath(bool *temporary = nullptr)
{
    const QString work = tav::ctx().settings.workFolder;
    const bool installed = !work.isEmpty() && QDir(work).exists();
    if (temporary)
        *temporary = !installed;
    return installed ? work + QLatin1String(tav::OfficeInstancesFolderName)
                     : QDir::tempPath() + QStringLiteral("/tav-office-") + QString::number(::getuid());
}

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

// The state, process group and start time (clock ticks after boot) of a
// process; start 0 when it does not run. The start time tells the program
// that registered an office, and the office itself, from a later process
// that was given the same id.
struct ProcessStat {
    char state = 0;
    pid_t group = 0;
    qulonglong start = 0;
};

ProcessStat processStat(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // Fields after the command in parentheses: state(3) ppid(4) pgrp(5) ... starttime(22).
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return {fields.value(0).isEmpty() ? char(0) : fields.value(0).at(0), pid_t(fields.value(2).toInt()),
            fields.value(19).toULongLong()};
}

struct Registered {
    QString folder;
    pid_t pgid = -1;
    pid_t owner = -1;
    qulonglong ownerStart = 0;  // 0 in a registration without it
    qulonglong officeStart = 0; // the office's (its group's leader's); 0 in an older registration
};

// The process of that id and start time runs (start 0: any process of that id).
bool processRuns(pid_t pid, qulonglong start)
{
    const ProcessStat st = processStat(pid);
    return st.start != 0 && st.state != 'Z' && st.state != 'X' && (start == 0 || st.start == start);
}

// A suite program still at work owns its office: no other program counts it
// or ends it, whatever it is doing in its book.
bool ownerRunning(const Registered &r) { return r.owner == ::getpid() || processRuns(r.owner, r.ownerStart); }

// The registration of the instance whose folder that is; nullopt when it has none.
std::optional<Registered> registration(const QString &folder)
{
    QFile f(folder + QLatin1Char('/') + QLatin1String(InstanceFile));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
    Registered r;
    r.folder = folder;
    r.pgid = parts.value(0).toInt();
    r.owner = parts.value(1).toInt();
    r.ownerStart = parts.value(2).toULongLong();
    r.officeStart = parts.value(3).toULongLong();
    return r;
}

bool isOfficePipe(const QString &path)
{
    return path.startsWith(QLatin1String("/tmp/OSL_PIPE_")) || path.startsWith(QLatin1String("/var/tmp/OSL_PIPE_"));
}

// Removes the folder of an instance whose office has ended, and the pipes it
// noted that its office left (sockets only: nothing else of that name).
void removeInstanceFolder(const QString &folder)
{
    QFile noted(folder + QLatin1Char('/') + QLatin1String(PipesFile));
    if (noted.open(QIODevice::ReadOnly))
        for (const QByteArray &line : noted.readAll().split('\n')) {
            struct stat st;
            if (isOfficePipe(QFile::decodeName(line)) && ::lstat(line.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                ::unlink(line.constData());
        }
    QDir(folder).removeRecursively();
}

// The registered instances of the instance folder. A folder left without its
// registration by a program ended before it wrote one (its id begins the
// folder's name) goes once that program no longer runs.
QList<Registered> registeredInstances()
{
    QList<Registered> found;
    QDir base(instanceFolderPath());
    static const QRegularExpression tag(QStringLiteral("^(\\d+)_\\d+_\\d+$"));
    for (const QString &sub : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (const auto r = registration(base.filePath(sub))) {
            found << *r;
            continue;
        }
        const QRegularExpressionMatch m = tag.match(sub);
        if (m.hasMatch() && !QFileInfo::exists(base.filePath(sub) + QLatin1Char('/') + QLatin1String(InstanceFile)) &&
            !processRuns(pid_t(m.captured(1).toInt()), 0))
            removeInstanceFolder(base.filePath(sub));
    }
    return found;
}

// The fields of an office's lock file: its user's name, the system user, the
// computer, the time and the URL of its profile; each ends at an unescaped
// ',' (the last at ';'), and '\' escapes the next character.
QStringList lockFields(const QString &text)
{
    QStringList fields;
    QString field;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            field += text[++i];
        } else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            fields << field;
            field.clear();
            if (c == QLatin1Char(';'))
                break;
        } else {
            field += c;
        }
    }
    return fields;
}

// The profile folder a running office works with: the one it was started
// with, else its user's own; empty when that cannot be told.
QString profileOfOffice(const QString &procFolder, const QList<QByteArray> &args)
{
    for (const QByteArray &a : args)
        if (a.startsWith("-env:UserInstallation="))
            return QUrl::fromEncoded(a.mid(int(qstrlen("-env:UserInstallation=")))).toLocalFile();
    QFile f(procFolder + QStringLiteral("/environ"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QProcessEnvironment env;
    for (const QByteArray &entry : f.readAll().split('\0')) {
        const int eq = int(entry.indexOf('='));
        if (eq > 0)
            env.insert(QString::fromLocal8Bit(entry.left(eq)), QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    if (!env.contains(QStringLiteral("HOME")) && !env.contains(QStringLiteral("XDG_CONFIG_HOME")))
        return QString();
    const QString user = SP_OfficeUserProfileFolder(env);
    return user.left(user.lastIndexOf(QLatin1Char('/')));
}

// Whether a process of this computer that may be looked at is one that
// wanted takes: it gets the process's id, its /proc folder and its command line.
bool anyProcess(const std::function<bool(pid_t, const QString &, const QList<QByteArray> &)> &wanted)
{
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QString proc = QStringLiteral("/proc/") + pid;
        QFile f(proc + QStringLiteral("/cmdline"));
        if (f.open(QIODevice::ReadOnly) && wanted(pid_t(pid.toInt()), proc, f.readAll().split('\0')))
            return true;
    }
    return false;
}

// True when an office running on this computer may have that profile.
bool officeRunsWithProfile(const QString &profile)
{
    const QString wanted = QDir::cleanPath(profile);
    return anyProcess([&](pid_t, const QString &proc, const QList<QByteArray> &args) {
        if (!args.value(0).endsWith("soffice.bin"))
            return false;
        const QString theirs = profileOfOffice(proc, args.mid(1));
        return theirs.isEmpty() || QDir::cleanPath(theirs) == wanted;
    });
}

// A member of the process group runs with that profile: the office of an
// instance whose leader (the office's launcher) has ended while the office
// itself goes on.
bool groupWorksWithProfile(pid_t pgid, const QString &profile)
{
    const QString wanted = QDir::cleanPath(profile);
    return anyProcess([&](pid_t pid, const QString &proc, const QList<QByteArray> &args) {
        if (processStat(pid).group != pgid)
            return false;
        const QString theirs = profileOfOffice(proc, args.mid(1));
        return !theirs.isEmpty() && QDir::cleanPath(theirs) == wanted;
    });
}

// The office of the registration still runs. Its group id alone does not
// tell: once the office has ended, a later process may be given that id and
// lead a group of its own (after a restart, most likely). The group is the
// office's when its leader started when the office did, or, the leader
// gone, when one of the group still works with the instance's profile (an
// older registration knows no start).
bool officeRuns(const Registered &r)
{
    if (!groupAlive(r.pgid))
        return false;
    if (r.officeStart != 0 && processRuns(r.pgid, r.officeStart))
        return true;
    return groupWorksWithProfile(r.pgid, r.folder + QStringLiteral("/profile"));
}

// Ends the office an instance left over by a program that has ended; nothing
// is sent to a group that is not that office's.
void endForeignOffice(const Registered &r)
{
    if (!officeRuns(r))
        return;
    ::kill(-r.pgid, SIGTERM);
    for (int i = 0; i < 100 && officeRuns(r); ++i)
        QThread::msleep(20);
    if (officeRuns(r))
        ::kill(-r.pgid, SIGKILL);
}

} // namespace

int officeUncleanEnds() { return uncleanEnds; }

QStringList officePipesOf(const QList<qint64> &processes)
{
    // The sockets the processes hold open, by their inode...
    QSet<QByteArray> held;
    for (const qint64 pid : processes) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            char link[64];
            const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link);
            const QByteArray target(link, n > 0 ? int(n) : 0);
            if (target.startsWith("socket:[") && target.endsWith(']'))
                held.insert(target.mid(8, target.size() - 9));
        }
    }
    // ...and those of them with an office pipe's name.
    QStringList pipes;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (held.isEmpty() || !table.open(QIODevice::ReadOnly))
        return pipes;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && held.contains(fields[6]) && isOfficePipe(QFile::decodeName(fields[7])) &&
            !pipes.contains(QFile::decodeName(fields[7])))
            pipes << QFile::decodeName(fields[7]);
    }
    return pipes;
}

QString officeInstanceFolder()
{
    const QString base = instanceFolderPath();
    QDir().mkpath(base);
    return base;
}

int runningInstanceCount()
{
    int n = 0;
    for (const Registered &r : registeredInstances()) {
        if (ownerRunning(r))
            continue;
        if (officeRuns(r))
            ++n;
        else
            removeInstanceFolder(r.folder); // left by a program that was ended hard
    }
    return n;
}

bool quitOneRunningInstance()
{
    for (const Registered &r : registeredInstances()) {
        if (ownerRunning(r))
            continue;
        const bool running = officeRuns(r);
        if (running)
            endForeignOffice(r);
        removeInstanceFolder(r.folder);
        if (running)
            return true;
    }
    return false;
}

namespace {

// What a lock file says of the office that wrote it, and of which computer.
enum class LockState { None, Unreadable, Own, EndedSuite, RunningSuite, Outside };
struct LockInfo {
    LockState state = LockState::None;
    bool here = false;
    // A suite office whose program is known to have ended (its registration
    // says so, or its instance folder is gone): not one that cannot be looked at.
    bool provablyEnded = false;
    QString profile;
};

// A suite office has its profile in an instance folder of its own:
// <instances>/<pid>_<serial>_<time>/profile, registered with its program.
// The instance folder when the profile is one; empty otherwise.
QString suiteInstanceOf(const QString &profile)
{
    const QFileInfo profileInfo(profile);
    const QString instance = profileInfo.absolutePath();
    const QString instances = QFileInfo(instance).absolutePath();
    static const QRegularExpression tag(QStringLiteral("^\\d+_\\d+_\\d+$"));
    if (profileInfo.fileName() == QLatin1String("profile") && tag.match(QFileInfo(instance).fileName()).hasMatch() &&
        (QFileInfo(instances).fileName() == QLatin1String(tav::OfficeInstancesFolderName) ||
         QFileInfo(instances).fileName().startsWith(QLatin1String("tav-office-"))))
        return instance;
    return QString();
}

LockInfo lockInfo(const QString &lockPath, const QString &ownProfile)
{
    LockInfo info;
    QFile f(lockPath);
    if (!f.open(QIODevice::ReadOnly)) {
        info.state = QFileInfo::exists(lockPath) ? LockState::Unreadable : LockState::None;
        return info;
    }
    const QStringList fields = lockFields(QString::fromUtf8(f.read(64 * 1024)));
    info.state = LockState::Unreadable;
    if (fields.size() < 5)
        return info;
    info.profile = QDir::cleanPath(QUrl(fields[4]).toLocalFile());
    info.here = fields[2] == QSysInfo::machineHostName();
    if (info.profile.isEmpty() || info.profile == QLatin1String("."))
        return info;
    if (!ownProfile.isEmpty()) {
        const QString own = QDir::cleanPath(ownProfile);
        if (info.profile == own || info.profile.startsWith(own + QLatin1Char('/'))) {
            info.state = LockState::Own;
            return info;
        }
    }
    const QString instance = suiteInstanceOf(info.profile);
    if (!instance.isEmpty()) {
        // Only an office of this computer whose instance this program can
        // look at is told ended: another computer's (a folder the shop's
        // computers share) has its processes there, and another account's
        // instance folder may be closed to this one; both are at work.
        info.state = LockState::RunningSuite;
        if (!info.here)
            return info;
        if (const auto r = registration(instance)) {
            if (!ownerRunning(*r))
                info.state = LockState::EndedSuite;
            info.provablyEnded = info.state == LockState::EndedSuite;
            return info;
        }
        const QByteArray folder = QFile::encodeName(instance);
        struct stat st;
        if (::stat(folder.constData(), &st) != 0) {
            // Gone from a folder this program may look into: its program ended.
            if (errno == ENOENT) {
                info.state = LockState::EndedSuite;
                info.provablyEnded = true;
            }
            return info;
        }
        // A folder without its registration was left by a program ended
        // before it had one; one whose registration cannot be read is not ours to judge.
        if (S_ISDIR(st.st_mode) &&
            ::stat((folder + '/' + InstanceFile).constData(), &st) != 0 && errno == ENOENT)
            info.state = LockState::EndedSuite;
        return info;
    }
    info.state = LockState::Outside;
    return info;
}

} // namespace

QString bookLockFile(const QString &bookPath)
{
    const QFileInfo book(bookPath);
    return book.absolutePath() + QStringLiteral("/.~lock.") + book.fileName() + QLatin1Char('#');
}

QString bookHolder(const QString &bookPath)
{
    const QString lock = bookLockFile(bookPath);
    QFile f(lock);
    const QStringList fields = f.open(QIODevice::ReadOnly) ? lockFields(QString::fromUtf8(f.read(64 * 1024))) : QStringList();
    const QString user = fields.value(0).isEmpty() ? fields.value(1) : fields.value(0);
    if (user.isEmpty() || fields.value(2).isEmpty())
        return QStringLiteral("ロックファイル: ") + lock;
    return fields.value(2) + QStringLiteral(" で ") + user + QStringLiteral(" が開いています");
}

QString lockNamingNoOffice(const QString &bookPath)
{
    const QString lock = bookLockFile(bookPath);
    return lockInfo(lock, QString()).state == LockState::Unreadable ? lock : QString();
}

QString bookRefusalReason(const QString &bookFile, bool ownLock)
{
    if (const QString lock = ownLock ? QString() : lockNamingNoOffice(bookFile); !lock.isEmpty())
        return bookInUseByLock(lock);
    struct stat st;
    if (::stat(QFile::encodeName(bookFile).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
        return bookHasOtherNames();
    return QString();
}

bool bookHeldByAnotherOffice(const QString &bookPath, const QString &ownProfile)
{
    const LockInfo lock = lockInfo(bookLockFile(bookPath), ownProfile);
    switch (lock.state) {
    case LockState::None:
    case LockState::Own:
    case LockState::EndedSuite:
        return false;
    case LockState::Unreadable:
    case LockState::RunningSuite:
        return true;
    case LockState::Outside:
        break;
    }
    if (!lock.here)
        return true; // another computer's office cannot be looked at
    return officeRunsWithProfile(lock.profile);
}

QString saveFolderBeside(const QString &bookPath, const QString &use)
{
    return QFileInfo(bookPath).absolutePath() + QStringLiteral("/.~tavsave-%1-%2-%3")
                                                    .arg(QSysInfo::machineHostName())
                                                    .arg(::getpid())
                                                    .arg(processStat(::getpid()).start) +
           (use.isEmpty() ? QString() : QLatin1Char('-') + use);
}

namespace {

constexpr const char *SaveMarkFile = ".tavsave";

// What the mark of a save folder says: the folder's own name, which no
// user's file of that name holds by chance.
QByteArray saveMarkText(const QString &folder)
{
    return "suite save folder " + QFileInfo(folder).fileName().toUtf8() + '\n';
}

} // namespace

int makeSaveFolder(const QString &folder)
{
    const QByteArray f = QFile::encodeName(folder);
    auto made = [&] {
        if (::mkdir(f.constData(), 0700) != 0)
            return errno ? errno : EEXIST;
        const QByteArray mark = saveMarkText(folder);
        const int fd = ::open((f + '/' + SaveMarkFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, mark.constData(), size_t(mark.size())) == ssize_t(mark.size());
        const int error = written ? 0 : (errno ? errno : EIO);
        if (fd >= 0)
            ::close(fd);
        if (error)
            QDir(folder).removeRecursively();
        return error;
    };
    const int error = made();
    // One of this program's earlier saves that failed before its end.
    if (error == EEXIST && isSaveFolder(folder) && QDir(folder).removeRecursively())
        return made();
    return error;
}

bool isSaveFolder(const QString &folder)
{
    const QByteArray mark = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(SaveMarkFile));
    struct stat st;
    if (QFileInfo(folder).isSymLink() || ::lstat(mark.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QFile f(QFile::decodeName(mark));
    return f.open(QIODevice::ReadOnly) && f.read(4096) == saveMarkText(folder);
}

void removeLeftoversBeside(const QString &bookPath)
{
    QDir folder(QFileInfo(bookPath).absolutePath());
    // A folder of another computer's program (a folder shared by the shop's
    // computers) cannot be looked at here, and stays; so does a user's
    // folder that merely has such a name, without the suite's mark inside.
    static const QRegularExpression saveFolder(QStringLiteral("^\\.~tavsave-(.+)-(\\d+)-(\\d+)(-[a-z]+)?$"));
    for (const QString &name : folder.entryList({QStringLiteral(".~tavsave-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const auto m = saveFolder.match(name);
        if (m.hasMatch() && m.captured(1) == QSysInfo::machineHostName() &&
            !processRuns(pid_t(m.captured(2).toInt()), m.captured(3).toULongLong()) && isSaveFolder(folder.filePath(name)))
            QDir(folder.filePath(name)).removeRecursively();
    }
    for (const QString &name : folder.entryList({QStringLiteral(".~lock.*#")}, QDir::Files | QDir::Hidden))
        if (const LockInfo lock = lockInfo(folder.filePath(name), QString());
            lock.state == LockState::EndedSuite && lock.here && lock.provablyEnded)
            QFile::remove(folder.filePath(name));
}

namespace {

std::optional<QStringList> &installFoldersGiven()
{
    static std::optional<QStringList> given;
    return given;
}

// Where the office's own packages and the distributions install it, newest
// version first among the makers' packages in /opt.
QStringList usualInstallFolders()
{
    QStringList folders = {QStringLiteral("/usr/lib/libreoffice/program"), QStringLiteral("/usr/lib64/libreoffice/program"),
                           QStringLiteral("/usr/local/lib/libreoffice/program")};
    QStringList opt = QDir(QStringLiteral("/opt")).entryList({QStringLiteral("libreoffice*")}, QDir::Dirs);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(opt.begin(), opt.end(), [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &o : opt)
        folders << QStringLiteral("/opt/") + o + QStringLiteral("/program");
    return folders;
}

bool isOfficeProgramFolder(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder + QStringLiteral("/fundamentalrc")).isFile() &&
           QFileInfo(folder + QStringLiteral("/soffice.bin")).isFile();
}

// The program folder an office folder stands for: where its bootstrap really
// lies, not a folder of links to it (the bootstrap names the office's other
// folders relative to its own); empty when that is no office's.
QString realProgramFolder(const QString &folder)
{
    if (!isOfficeProgramFolder(folder))
        return QString();
    const QString real = QFileInfo(QFileInfo(folder + QStringLiteral("/fundamentalrc")).canonicalFilePath()).absolutePath();
    return isOfficeProgramFolder(real) ? real : QString();
}

// The program folder behind an office command: where the command really
// lies (through its links), or, for a start script of a package or a shop,
// behind the office paths the script names. A script is read, never run.
QString programFolderBehind(const QString &command, int depth)
{
    const QFileInfo real(QFileInfo(command).canonicalFilePath());
    if (!real.isFile())
        return QString();
    if (const QString folder = realProgramFolder(real.absolutePath()); !folder.isEmpty())
        return folder;
    QFile script(real.absoluteFilePath());
    if (depth >= 4 || real.size() > 256 * 1024 || !script.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = script.readAll();
    if (!text.startsWith("#!"))
        return QString();
    static const QRegularExpression path(QStringLiteral("/[^\\s\"'`;|&<>()$=:]+"));
    static const QRegularExpression officeCommand(QStringLiteral("^(soffice|oosplash|libreoffice)"));
    for (const QRegularExpressionMatch &m : path.globalMatch(QString::fromLocal8Bit(text))) {
        const QString named = QDir::cleanPath(m.captured());
        const QFileInfo it(named);
        if (it.isDir()) {
            for (const QString &folder : {named, named + QStringLiteral("/program")})
                if (const QString real = realProgramFolder(QFileInfo(folder).canonicalFilePath()); !real.isEmpty())
                    return real;
        } else if (it.isFile() && officeCommand.match(it.fileName()).hasMatch()) {
            const QString behind = programFolderBehind(named, depth + 1);
            if (!behind.isEmpty())
                return behind;
        }
    }
    return QString();
}

} // namespace

QString officeProgramFolder()
{
    const QString soffice = ExcelAppPath(QStringLiteral("EXCEL.EXE"));
    if (soffice.isEmpty())
        return QString();
    const QString behind = programFolderBehind(soffice, 0);
    if (!behind.isEmpty())
        return behind;
    for (const QString &folder : installFoldersGiven().value_or(usualInstallFolders()))
        if (const QString real = realProgramFolder(QFileInfo(folder).canonicalFilePath()); !real.isEmpty())
            return real;
    return QString();
}

void setOfficeInstallFolders(const std::optional<QStringList> &folders) { installFoldersGiven() = folders; }

QString officeBootstrapUrl()
{
    const QString program = officeProgramFolder();
    if (program.isEmpty())
        return QString();
    return QStringLiteral("vnd.sun.star.pathname:") + program + QStringLiteral("/fundamentalrc");
}

bool useOfficeBootstrap()
{
    const QString url = officeBootstrapUrl();
    if (url.isEmpty())
        return false;
    ::setenv("URE_BOOTSTRAP", QFile::encodeName(url).constData(), 1);
    return true;
}

OfficeProcess::~OfficeProcess() { end(); }

void OfficeProcess::start()
{
    const QString soffice = ExcelAppPath(QStringLiteral("EXCEL.EXE"));
    if (soffice.isEmpty())
        throw Error(QStringLiteral("表計算ソフトがインストールされていません"));

    m_ended = 0;
    static std::atomic<int> serial{0};
    const QString tag = QStringLiteral("%1_%2_%3")
                            .arg(::getpid())
                            .arg(++serial)
                            .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    m_profile = officeInstanceFolder() + QStringLiteral("/") + tag;
    m_pipeName = QStringLiteral("tavoffice_") + tag;
    // Made again where another program's end took the temporary folder's
    // instance folder away, empty, just before.
    bool made = false;
    for (int i = 0; i < 5 && !made; ++i)
        made = QDir().mkpath(m_profile);
    if (!made)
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
        // The office finds its own bootstrap; this program's (set for its
        // local UNO context) would make it another installation's.
        if (!entry.startsWith("LANG=") && !entry.startsWith("LC_ALL=") && !isOwnEnvironmentEntry(entry))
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
    // The office makes folders for every account of the computer (its shared
    // extension cache) on its first start: with the umask the user gave, not
    // the private one of this program, or the office of every other account
    // fails from then on. What the suite saves gets its mode from the suite.
    const mode_t officeUmask = startingUmask();
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    // The guard is the office's parent: it holds the office's process id (and
    // so its group id) until it has ended the whole group, so that id can
    // never be taken by another process meanwhile. It ends the group when the
    // control pipe closes (this program ended in any way, or asked it to) and
    // when the office ends by itself, and reports the office's id and its end
    // on the status pipe.
    int control[2], status[2];
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
        ::close(logFd);
        ::close(nullFd);
        throw Error(QStringLiteral("表計算ソフトを起動できません"));
    }
    const pid_t guard = ::fork();
    if (guard < 0) {
        for (int fd : {logFd, nullFd, control[0], control[1], status[0], status[1]})
            ::close(fd);
        throw Error(QStringLiteral("表計算ソフトを起動できません"));
    }
    if (guard == 0) {
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGPIPE, SIG_IGN);
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != control[0] && fd != status[1] && fd != logFd && fd != nullFd)
                ::close(fd);
        // Set before the office's fork, so the office has it from its first
        // moment on, however soon anybody looks.
        ::umask(officeUmask);
        const pid_t office = ::fork();
        if (office == 0) {
            ::setpgid(0, 0);
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            if (nullFd >= 0)
                ::dup2(nullFd, 0);
            if (logFd >= 0) {
                ::dup2(logFd, 1);
                ::dup2(logFd, 2);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (office < 0)
            ::_exit(1);
        ::setpgid(office, office);
        ::write(status[1], &office, sizeof office);
        // Wait for the control pipe to close or the office to end, whichever
        // first. What comes on the control pipe are the paths of the office's
        // pipes, one a line: an office killed leaves them, and they go once
        // it has ended, also when this program ended hard.
        char pipes[8192];
        size_t pipesHeld = 0;
        int ended = EndKilled;
        for (;;) {
            struct pollfd pfd = {control[0], POLLIN, 0};
            const int r = ::poll(&pfd, 1, 50);
            if (r > 0) {
                char spare[256];
                const bool room = pipesHeld < sizeof pipes;
                const ssize_t n = ::read(control[0], room ? pipes + pipesHeld : spare, room ? sizeof pipes - pipesHeld : sizeof spare);
                if (n <= 0)
                    break;
                if (room)
                    pipesHeld += size_t(n);
            }
            siginfo_t info;
            info.si_pid = 0;
            if (::waitid(P_PID, id_t(office), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == office) {
                ended = info.si_code == CLD_EXITED && info.si_status == 0 ? EndClean : EndFailed;
                break;
            }
        }
        ::write(status[1], &ended, sizeof ended);
        ::kill(-office, SIGKILL); // the office is not reaped yet: its group id is still ours
        ::waitpid(office, nullptr, 0);
        // Only whole lines: a path cut short could name another file.
        for (size_t from = 0, at = 0; at < pipesHeld; ++at) {
            if (pipes[at] != '\n')
                continue;
            pipes[at] = '\0';
            struct stat st;
            if (::lstat(pipes + from, &st) == 0 && S_ISSOCK(st.st_mode))
                ::unlink(pipes + from);
            from = at + 1;
        }
        ::_exit(0);
    }
    ::close(logFd);
    ::close(nullFd);
    ::close(control[0]);
    ::close(status[1]);
    m_guard = guard;
    m_guardPipe = control[1];
    m_statusPipe = status[0];
    pid_t office = -1;
    if (::read(m_statusPipe, &office, sizeof office) != ssize_t(sizeof office) || office <= 0) {
        end();
        throw Error(QStringLiteral("表計算ソフトを起動できません"));
    }
    m_pid = office;

    // Written whole under a temporary name: another program's presence check
    // must never read a half-written owner and take the office for left over.
    textfile::AtomicFile reg(m_profile + QLatin1Char('/') + QLatin1String(InstanceFile));
    if (reg.open(QIODevice::WriteOnly)) {
        // The office's start besides its id: the guard holds the office
        // unreaped, so its id and start cannot have changed by now.
        reg.write(QByteArray::number(m_pid) + ' ' + QByteArray::number(::getpid()) + ' '
                  + QByteArray::number(processStat(::getpid()).start) + ' ' + QByteArray::number(processStat(m_pid).start) + '\n');
        reg.commit();
    }
}

QString OfficeProcess::connectUrl() const
{
    return QStringLiteral("uno:pipe,name=") + m_pipeName + QStringLiteral(";urp;StarOffice.ComponentContext");
}

bool OfficeProcess::alive() const
{
    if (m_guard <= 0 || m_statusPipe < 0)
        return false;
    // The guard closes its end of the status pipe when the office has ended.
    struct pollfd pfd = {m_statusPipe, POLLIN, 0};
    return ::poll(&pfd, 1, 0) == 0;
}

bool OfficeProcess::waitForEnd(int waitMs)
{
    if (m_guard <= 0 || m_statusPipe < 0)
        return true;
    struct pollfd pfd = {m_statusPipe, POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0)
        return false;
    readEnd();
    return true;
}

void OfficeProcess::readEnd()
{
    int ended = 0;
    if (m_statusPipe >= 0 && m_ended == 0 && ::read(m_statusPipe, &ended, sizeof ended) == ssize_t(sizeof ended))
        m_ended = ended;
}

void OfficeProcess::end(int waitMs)
{
    if (m_guard > 0) {
        // An office told to terminate may end by itself first; the guard then
        // ends what is left of its group.
        if (waitMs > 0)
            waitForEnd(waitMs);
        if (m_guardPipe >= 0) {
            ::close(m_guardPipe);
            m_guardPipe = -1;
        }
        readEnd();
        if (m_ended != EndClean)
            ++uncleanEnds;
        if (!reap(m_guard, 10000)) {
            ::kill(m_guard, SIGKILL); // not reaped yet, so still our child
            reap(m_guard, 2000);
        }
        m_guard = -1;
    }
    for (int *fd : {&m_guardPipe, &m_statusPipe})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    m_pid = -1;
    if (!m_profile.isEmpty()) {
        removeInstanceFolder(m_profile);
        // Without an installation the instances are in the temporary folder:
        // their folder goes once the last of them has.
        bool temporary = false;
        const QString base = instanceFolderPath(&temporary);
        if (temporary && QFileInfo(m_profile).absolutePath() == base)
            ::rmdir(QFile::encodeName(base).constData());
        m_profile.clear();
    }
}

void OfficeProcess::notePipes()
{
    if (m_pid <= 0 || m_profile.isEmpty())
        return;
    QList<qint64> group;
    anyProcess([&](pid_t pid, const QString &, const QList<QByteArray> &) {
        if (processStat(pid).group == m_pid)
            group << pid;
        return false;
    });
    const QStringList pipes = officePipesOf(group);
    if (pipes.isEmpty())
        return;
    const QByteArray lines = QFile::encodeName(pipes.join(QLatin1Char('\n'))) + '\n';
    // For the guard, which removes them once the office has ended, and for
    // the next look at the instances, should the guard have gone with this
    // program before it could.
    textfile::writeFileAtomic(m_profile + QLatin1Char('/') + QLatin1String(PipesFile), lines);
    if (m_guardPipe >= 0 && lines.size() < 8192)
        (void)::write(m_guardPipe, lines.constData(), size_t(lines.size()));
}

} // namespace excel
