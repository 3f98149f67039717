#include "common/outside.h"

#include "common/endprogram.h"
#include "common/files.h"
#include "common/msgbox.h"
#include "common/officewindow.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

QString ExcelAppPath(const QString &executableName)
{
    const QString upper = executableName.toUpper();
    QStringList candidates;
    if (upper == QLatin1String("EXCEL.EXE")) {
        candidates = {QStringLiteral("soffice"), QStringLiteral("libreoffice")};
    } else if (upper == QLatin1String("IEXPLORE.EXE")) {
        candidates = {QStringLiteral("xdg-open"), QStringLiteral("x-www-browser"), QStringLiteral("sensible-browser")};
    } else {
        QString base = executableName;
        if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            base.chop(4);
        candidates = {base, base.toLower()};
    }
    for (const QString &c : candidates) {
        if (c.isEmpty() || c.contains(QLatin1Char('/')))
            continue;
        const QString found = QStandardPaths::findExecutable(c);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

void setUpChildForUser(mode_t mask)
{
    ::umask(mask);
    // Open files go no further than the exec: the database, the locks and
    // the office connection of this program stay its own.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < 4096; ++fd) {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC))
                ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &byDefault, nullptr);
}

namespace {

bool readWhole(int fd, void *into, size_t size)
{
    auto *at = static_cast<char *>(into);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool startForUser(const StartForUser &start, qint64 *startedPid, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    // A path is taken from this program's folder, before the started one changes it.
    const QString program = start.program.contains(QLatin1Char('/')) ? QFileInfo(start.program).absoluteFilePath()
                                                                      : QStandardPaths::findExecutable(start.program);
    if (program.isEmpty()) {
        why = ENOENT;
        return false;
    }
    // Everything the child needs is made before the fork: after it only plain
    // system calls run (other threads of this program may hold any lock).
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString &a : start.arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // This program's environment, or the one given, without what is this
    // program's own (the bootstrap of its office connection).
    std::vector<QByteArray> env;
    if (start.environment) {
        for (const QString &e : start.environment->toStringList())
            env.push_back(e.toLocal8Bit());
    } else {
        for (char **e = environ; e && *e; ++e)
            env.emplace_back(*e);
    }
    std::erase_if(env, [](const QByteArray &e) { return isOwnEnvironmentEntry(e); });
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(start.workingFolder);
    const mode_t mask = startingUmask();
    const int nullFd = start.quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    if (start.quiet && nullFd < 0) {
        why = errno;
        return false;
    }

    // Two forks, so that the started program is nobody's child here and goes
    // on by itself; it says its process id, and why its exec failed, on the pipe.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        why = errno;
        if (nullFd >= 0)
            ::close(nullFd);
        return false;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(report[0]);
        ::setsid(); // nothing of this program's terminal or its process group
        const pid_t started = ::fork();
        if (started == 0) {
            const pid_t self = ::getpid();
            ::write(report[1], &self, sizeof self);
            int failure = 0;
            if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
                failure = errno;
            if (!failure && nullFd >= 0 && (::dup2(nullFd, 1) < 0 || ::dup2(nullFd, 2) < 0))
                failure = errno;
            if (!failure) {
                setUpChildForUser(mask);
                ::execve(argv[0], argv.data(), envp.data());
                failure = errno;
            }
            ::write(report[1], &failure, sizeof failure);
            ::_exit(127);
        }
        ::_exit(started < 0 ? 1 : 0);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (nullFd >= 0)
        ::close(nullFd);
    if (middle < 0) {
        ::close(report[0]);
        why = forkError;
        return false;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t started = 0;
    int failure = 0;
    const bool got = readWhole(report[0], &started, sizeof started);
    // Nothing more once the exec closed the pipe: the program runs.
    const bool failed = !got || readWhole(report[0], &failure, sizeof failure);
    ::close(report[0]);
    if (failed) {
        // No process id at all: the second fork failed (too many processes).
        why = got ? (failure ? failure : EIO) : EAGAIN;
        return false;
    }
    if (startedPid)
        *startedPid = started;
    return true;
}

bool isOwnEnvironmentEntry(const QByteArray &entry) { return entry.startsWith("URE_BOOTSTRAP="); }

QProcessEnvironment usersEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : env.toStringList())
        if (isOwnEnvironmentEntry(entry.toLocal8Bit()))
            env.remove(entry.section(QLatin1Char('='), 0, 0));
    return env;
}

QString startErrorReason(int error)
{
    switch (error) {
    case ENOEXEC:
        return QStringLiteral("実行できる形式のファイルではありません");
    case EACCES:
    case EPERM:
        return QStringLiteral("実行する権限がありません");
    case ENOENT:
    case ELIBBAD:
        return QStringLiteral("ファイルか、その実行に必要なファイルが見つかりません");
    case ETXTBSY:
        return QStringLiteral("ファイルが他のプログラムで書き込み中です");
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
        return QStringLiteral("コンピュータの空きメモリかプロセス数が足りません");
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return QStringLiteral("ファイルの場所が正しくありません");
    default:
        return QStringLiteral("プログラムを起動できませんでした");
    }
}

namespace {

std::function<bool(const QStringList &)> &showBookRunner()
{
    static std::function<bool(const QStringList &)> runner;
    return runner;
}
} // namespace

QStringList SP_ShowBookCommand(const QString &bookPath)
{
    const QString office = ExcelAppPath(QStringLiteral("EXCEL.EXE"));
    if (office.isEmpty())
        return {};
    return {office, QStringLiteral("--calc"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
            QFileInfo(bookPath).absoluteFilePath()};
}

QString SP_DesktopOfficeMissing(const QString &office, const QProcessEnvironment &environment)
{
    if (office.isEmpty())
        return QStringLiteral("表計算ソフトがインストールされていません。");
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty() &&
        environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return QStringLiteral("画面のない環境で動いているため、表計算ソフトの画面を開けません。");
    // An office installed without its desktop part has no window system plug-in
    // beside its program: started visibly, it only aborts.
    const QDir program = QFileInfo(QFileInfo(office).canonicalFilePath()).absoluteDir();
    if (program.entryList({QStringLiteral("libvclplug_*.so")}, QDir::Files).isEmpty())
        return QStringLiteral("表計算ソフトが画面のない版でインストールされているため、ブックを画面に開けません。");
    return QString();
}

QProcessEnvironment SP_ShowBookEnvironment(QProcessEnvironment env)
{
    // The user's own office on the user's own profile: nothing of the suite's
    // invisible instances (their private profile, a headless window system)
    // may reach it.
    env.remove(QStringLiteral("UserInstallation"));
    if (env.value(QStringLiteral("SAL_USE_VCLPLUGIN")) == QLatin1String("svp"))
        env.remove(QStringLiteral("SAL_USE_VCLPLUGIN"));
    const QString qpa = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (qpa == QLatin1String("offscreen") || qpa == QLatin1String("minimal"))
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // One locale setting for all would hide the two below.
    const QString all = env.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        env.remove(QStringLiteral("LC_ALL"));
        for (const char *category : {"LC_CTYPE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY"})
            if (!env.contains(QString::fromLatin1(category)))
                env.insert(QString::fromLatin1(category), all);
    }
    const QString lang = env.value(QStringLiteral("LANG"));
    // Japanese file names need a UTF-8 character set.
    const QString ctype = env.value(QStringLiteral("LC_CTYPE"), lang);
    if (!ctype.contains(QLatin1String("UTF-8"), Qt::CaseInsensitive) &&
        !ctype.contains(QLatin1String("utf8"), Qt::CaseInsensitive))
        env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    // The shop works in Japanese: the office's menus are too, whatever the formats.
    if (!env.value(QStringLiteral("LC_MESSAGES"), lang).startsWith(QLatin1String("ja")))
        env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("ja_JP.UTF-8"));
    return env;
}

QString SP_ShowBookFailureMessage(const QString &bookPath, const QString &reason)
{
    return QStringLiteral("ブックを表計算ソフトで表示できませんでした。") + QLatin1Char('\r') + reason + QLatin1Char('\r') +
           QStringLiteral("ブックは次の場所に保存されています。") + QLatin1Char('\r') + bookPath;
}

bool SP_ShowBookInSpreadsheet(const QString &bookPath, qint64 *startedPid)
{
    const QStringList command = SP_ShowBookCommand(bookPath);
    if (showBookRunner() && !command.isEmpty())
        return showBookRunner()(command);
    // Programs driven by the process tests note the book instead of opening a window.
    const QString testLog = qEnvironmentVariable("TAV_TEST_LOG");
    if (!testLog.isEmpty() && !command.isEmpty())
        return textfile::appendLine(testLog, QStringLiteral("show-book ") + command.last());
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString missing = SP_DesktopOfficeMissing(command.value(0), env);
    if (missing.isEmpty()) {
        const QProcessEnvironment shownEnv = SP_ShowBookEnvironment(env);
        // A window the office remembers as tiny would show nothing of the book.
        SP_EnsureOfficeSpreadsheetWindow(SP_OfficeUserProfileFolder(shownEnv), SP_UsableOfficeWindow());
        StartForUser office;
        office.program = command.first();
        office.arguments = command.mid(1);
        office.environment = shownEnv;
        office.workingFolder = QFileInfo(command.last()).absolutePath();
        office.quiet = true;
        // The user's own office: it makes what is the user's, and folders
        // for every account of the computer, with the user's umask, and gets
        // nothing of this program (not its office connection).
        if (startForUser(office, startedPid))
            return true;
        missing = QStringLiteral("表計算ソフトを起動できません: ") + command.first();
    }
    // Said once; the saved book stays where it is.
    msgbox::show(SP_ShowBookFailureMessage(QFileInfo(bookPath).absoluteFilePath(), missing), msgbox::Icon::Exclamation);
    return false;
}

void setShowBookRunner(std::function<bool(const QStringList &)> runner) { showBookRunner() = std::move(runner); }

QString SP_CutAtNul(const QString &text)
{
    const int at = SP_InStrNoCase(text, QString(QChar(0)));
    return at >= 1 ? text.left(at - 1) : text;
}

int SP_InStrNoCase(int start, const QString &text, const QString &sought, int compareMode)
{
    if (start < 1 || start > text.size() + 1)
        return 0;
    if (sought.isEmpty())
        return start;
    const Qt::CaseSensitivity cs = compareMode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return int(text.indexOf(sought, start - 1, cs)) + 1;
}

int SP_InStrNoCase(const QString &text, const QString &sought)
{
    return SP_InStrNoCase(1, text, sought, -1);
}

qint16 SP_ShellExecute(QWidget *form, const QString &fileOrAddress, const QString &parameters,
                       const QString &workingFolder)
{
    Q_UNUSED(form);
    constexpr qint16 started = 33, notFound = 2, noAssociation = 31;
    const QUrl asUrl(fileOrAddress, QUrl::StrictMode);
    const bool isAddress = asUrl.isValid() && asUrl.scheme().size() > 1 && !fileOrAddress.startsWith(QLatin1Char('/'));
    const QFileInfo fi(fileOrAddress);
    if (!isAddress && !fi.exists())
        return notFound;
    // Documents go to the desktop's associated program only: a file that
    // happens to be executable (a program left in the work folder, a document
    // copied from a card with every permission set) is never started itself.
    Q_UNUSED(parameters);
    Q_UNUSED(workingFolder);
    // Addresses and documents both go to the desktop's opener, started as the
    // user's; without one, to Qt's own way (which starts what it finds with
    // this program's umask).
    const QString target = isAddress ? fileOrAddress : fi.absoluteFilePath();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return startForUser({opener, {target}}) ? started : noAssociation;
    return QDesktopServices::openUrl(isAddress ? asUrl : QUrl::fromLocalFile(target)) ? started : noAssociation;
}

QString savedFileLocationText(const QString &path)
{
    return QStringLiteral("ファイルは次の場所に保存されています。") + QLatin1Char('\r') + path;
}

QString SP_BrowserStartFailureMessage(const QString &commandLine)
{
    return QStringLiteral("インターネットエクスプローラが起動できません") + QLatin1Char('\r') + commandLine;
}

void SP_OpenUrlInBrowser(const QString &address)
{
    const QString browser = ExcelAppPath(QStringLiteral("IEXPLORE.EXE"));
    const QString commandLine = browser + QLatin1Char(' ') + address;
    // The address is handed over as one argument, never through a shell.
    if (browser.isEmpty() || !startForUser({browser, {address}}))
        throw EndProgram(SP_BrowserStartFailureMessage(commandLine));
}

void SP_OpenUrlWithWaitNotice(QWidget *form, QLabel *label, const QString &address)
{
    const QString before = label ? label->text() : QString();
    if (label) {
        label->setText(QStringLiteral("お待ちください"));
        label->repaint();
    }
    SP_ShellExecute(form, address, QString(), QString());
    if (label)
        label->setText(before);
}

QString SP_GetEnvironment(const QString &name)
{
    for (int i = 0; i < 1000 && environ && environ[i] && environ[i][0]; ++i) {
        const QString entry = QString::fromLocal8Bit(environ[i]);
        const int eq = int(entry.indexOf(QLatin1Char('=')));
        if (eq < 0)
            continue;
        if (entry.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    // Linux desktops name the temporary folder in TMPDIR or not at all.
    if (name.compare(QLatin1String("TEMP"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("TMP"), Qt::CaseInsensitive) == 0)
        return QDir::toNativeSeparators(QDir::tempPath());
    return QString();
}

namespace {
QString settingsFile(const QString &application)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/TAV/") +
           application + QStringLiteral(".conf");
}
} // namespace

void SP_SaveSetting(const QString &application, const QString &section, const QString &key,
                    const QString &value)
{
    QSettings s(settingsFile(application), QSettings::IniFormat);
    s.beginGroup(section);
    s.setValue(key, value);
    s.endGroup();
    s.sync();
}

QString SP_GetSetting(const QString &application, const QString &section, const QString &key,
                      const QString &defaultValue)
{
    QSettings s(settingsFile(application), QSettings::IniFormat);
    s.beginGroup(section);
    return s.value(key, defaultValue).toString();
}
