#pragma once
// Programs outside the suite: the spreadsheet application and the web browser
// found on PATH, documents and web pages opened with the desktop's associated
// program, the per-user settings, and the process environment.
#include <QString>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

class QLabel;
class QWidget;

// Full path of the outside program that stands for a Windows executable name:
// "EXCEL.EXE" is the spreadsheet application (soffice or libreoffice),
// "IEXPLORE.EXE" the web browser (xdg-open, x-www-browser); any other name is
// looked for as itself without ".exe". Empty when none is on PATH.
QString ExcelAppPath(const QString &executableName);

// A program the suite starts and leaves to run by itself: another program of
// the suite, the user's office, the desktop's opener, the browser.
struct StartForUser {
    QString program; // looked for on PATH when it names no folder
    QStringList arguments;
    QString workingFolder; // empty: this program's
    std::optional<QProcessEnvironment> environment; // none: this program's
    bool quiet = false; // its output and errors go nowhere
};
// Starts it apart from this program (it goes on when this one ends) as the
// user's: with the umask the user started this program with (startingUmask),
// none of this program's open files and no signal blocked or ignored; the
// arguments reach it untouched, never through a shell. Nothing of this
// program's own environment goes with it (isOwnEnvironmentEntry), whatever
// environment it is given. False when it could not be started, error then
// getting why (an errno value; its exec's when the program could not be
// run); startedPid gets its process id.
bool startForUser(const StartForUser &start, qint64 *startedPid = nullptr, int *error = nullptr);
// An entry of this program's environment that is its own, not the user's:
// the bootstrap a program that used the office gave itself for its local
// connection (URE_BOOTSTRAP), which would make the office of a program it
// starts, or the user's own, another installation's.
bool isOwnEnvironmentEntry(const QByteArray &entry);
// This program's environment without its own entries: what a program it
// starts gets.
QProcessEnvironment usersEnvironment();
// Why a program could not be started (startForUser's error), in the shop's words.
QString startErrorReason(int error);
// The same for a program started otherwise (a waited-for command): run in
// the child between its fork and its exec, where only plain system calls may.
void setUpChildForUser(mode_t mask);

// Showing a saved book to the user: the spreadsheet application started
// visibly on the file (program, then its arguments; the path is one argument,
// never passed through a shell). Empty when the application is not installed.
QStringList SP_ShowBookCommand(const QString &bookPath);
// Starts it detached (the user's own window on the user's own profile,
// outliving the program). When no desktop office can be started (none
// installed, no screen, an office without its window system) one message says
// so and where the saved book is, and the result is false. startedPid gets the
// process id of the started office. Tests set a runner that takes the command instead.
bool SP_ShowBookInSpreadsheet(const QString &bookPath, qint64 *startedPid = nullptr);
void setShowBookRunner(std::function<bool(const QStringList &command)> runner);
// Why the office cannot open a visible window in that environment; empty when it can.
QString SP_DesktopOfficeMissing(const QString &office, const QProcessEnvironment &environment);
// The environment of the visible office: the user's, with a UTF-8 character
// set and Japanese menus, and nothing of the invisible instances.
QProcessEnvironment SP_ShowBookEnvironment(QProcessEnvironment environment);
QString SP_ShowBookFailureMessage(const QString &bookPath, const QString &reason);

// The text before the first NUL character, or the whole text.
QString SP_CutAtNul(const QString &text);

// Position (from 1) of sought in text from start, 0 when absent. compareMode
// left out (-1) or not 0: case does not matter; 0: exact comparison.
int SP_InStrNoCase(int start, const QString &text, const QString &sought, int compareMode = -1);
int SP_InStrNoCase(const QString &text, const QString &sought);

// Opens a document, folder or address with the desktop's associated program
// (the desktop's opener started as the user's, else Qt's own way);
// a file is never run itself, even when it is executable, so the parameters
// and the working folder have nothing to go to. Returns a number above 32 on
// success, 2 when the file does not exist, 31 when nothing could open it.
qint16 SP_ShellExecute(QWidget *form, const QString &fileOrAddress, const QString &parameters,
                       const QString &workingFolder);
// The lines that tell the user where a file written for them was left when no
// program could show it: "ファイルは次の場所に保存されています。", CR, the path.
QString savedFileLocationText(const QString &path);

// The message shown when the browser cannot be started.
QString SP_BrowserStartFailureMessage(const QString &commandLine);
// Starts the web browser on the address. When it cannot be started the program
// ends with the message above (throws EndProgram).
void SP_OpenUrlInBrowser(const QString &address);
// Opens the address while the label reads "お待ちください", then puts the
// label's text back.
void SP_OpenUrlWithWaitNotice(QWidget *form, QLabel *label, const QString &address);

// Value of an environment variable, its name compared without regard to case;
// "" when there is none. A missing TEMP or TMP gives the system's temporary folder.
QString SP_GetEnvironment(const QString &name);

// Per-user settings of the suite (in ~/.config/TAV/<application>.conf), as the
// Windows programs kept them in the registry: application, section, key.
void SP_SaveSetting(const QString &application, const QString &section, const QString &key,
                    const QString &value);
QString SP_GetSetting(const QString &application, const QString &section, const QString &key,
                      const QString &defaultValue = QString());
