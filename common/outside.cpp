#include "common/outside.h"

#include "common/endprogram.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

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

bool SP_ShowBookInSpreadsheet(const QString &bookPath)
{
    const QStringList command = SP_ShowBookCommand(bookPath);
    if (command.isEmpty())
        return false;
    if (showBookRunner())
        return showBookRunner()(command);
    // Programs driven by the process tests note the book instead of opening a window.
    const QString testLog = qEnvironmentVariable("TAV_TEST_LOG");
    if (!testLog.isEmpty())
        return textfile::appendLine(testLog, QStringLiteral("show-book ") + command.last());
    return QProcess::startDetached(command.first(), command.mid(1));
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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())) ? started : noAssociation;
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
    if (browser.isEmpty() || !QProcess::startDetached(browser, {address}))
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
