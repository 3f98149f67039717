#include "common/outside.h"

#include "common/endprogram.h"
#include "common/files.h"
#include "common/msgbox.h"
#include "common/officewindow.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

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

namespace {

// A program started for the user (their office, the desktop's opener, the
// browser) gets the umask the user started the suite with, not the private
// one of the suite: what it makes is the user's, and the office makes folders
// there for every account of the computer. A detached start runs no child
// modifier here, so a shell sets it and hands over to the program, which
// keeps the process number and gets its arguments untouched.
bool startDetachedForUser(QProcess &process, qint64 *pid = nullptr)
{
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("umask \"$1\" && shift && exec \"$@\""),
                          QStringLiteral("sh"), QString::number(startingUmask(), 8).rightJustified(4, QLatin1Char('0')),
                          process.program()};
    arguments += process.arguments();
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(arguments);
    return process.startDetached(pid);
}

bool startDetachedForUser(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    return startDetachedForUser(process);
}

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
        QProcess office;
        office.setProgram(command.first());
        office.setArguments(command.mid(1));
        office.setProcessEnvironment(shownEnv);
        office.setWorkingDirectory(QFileInfo(command.last()).absolutePath());
        office.setStandardOutputFile(QProcess::nullDevice());
        office.setStandardErrorFile(QProcess::nullDevice());
        // Nothing of this program goes over to the user's office: no open
        // file (the suite's own office connection among them), no signal
        // blocked or ignored.
        office.setChildProcessModifier([] {
            for (int fd = 3; fd < 4096; ++fd) {
                const int flags = ::fcntl(fd, F_GETFD);
                if (flags >= 0)
                    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig = 1; sig < NSIG; ++sig)
                if (sig != SIGKILL && sig != SIGSTOP)
                    ::signal(sig, SIG_DFL);
        });
        qint64 pid = 0;
        if (startDetachedForUser(office, &pid)) {
            if (startedPid)
                *startedPid = pid;
            return true;
        }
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
    if (isAddress)
        return QDesktopServices::openUrl(asUrl) ? started : noAssociation;
    const QFileInfo fi(fileOrAddress);
    if (!fi.exists())
        return notFound;
    // Documents go to the desktop's associated program only: a file that
    // happens to be executable (a program left in the work folder, a document
    // copied from a card with every permission set) is never started itself.
    Q_UNUSED(parameters);
    Q_UNUSED(workingFolder);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return startDetachedForUser(opener, {fi.absoluteFilePath()}) ? started : noAssociation;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())) ? started : noAssociation;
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
    if (browser.isEmpty() || !startDetachedForUser(browser, {address}))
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
