#pragma once
// The frame every program runs in: its start routine (own code, settings,
// launch-token check, databases), its exit routine (back to the caller), and a
// top-level runner that turns an EndProgram into its message and the end of
// the process.
#include <QString>
#include <functional>

class EndProgram;

namespace tav {

enum class ProgramKind {
    Working, // needs the launch token
    Menu     // the start-up program and the five menus: own code "MN"
};

// The program folder: the folder of the running executable, ending with "/".
// Tests running a frame inside their own process set another one.
QString programFolder();
void setProgramFolder(const QString &folder);

// The start routine of every program: events processed twice, own code set
// ("MN" for menus), settings loaded with the launch-token check, databases
// opened when the program uses them. Throws EndProgram when it must not go on.
void SP_ProgramStart(const QString &programCode, ProgramKind kind, bool usesDatabase = true);

// Hides and releases every window of the program.
void unloadForms();
// Closes databases and windows, then shows the message of e, if any.
void finishProgram(const EndProgram &e);

// The exit routine of a working program: saveOwnFiles (its parameter file and
// the like) runs first, then databases close, the caller is looked up, the
// windows are unloaded, the launch token is deleted (unless keepToken) and the
// caller started. Always ends with EndProgram.
[[noreturn]] void SP_ExitProgram(const std::function<void()> &saveOwnFiles = {}, bool keepToken = false);

// Runs a program: the start routine, then start() (which builds and shows the
// first screen, or does the whole job), then the event loop when windows are
// open. Returns the process exit code; an EndProgram anywhere ends it.
// Loads Qt's Japanese translation into the program (every program does, at its
// start). False when the translation is not installed.
bool loadJapaneseQtTranslation();
// Gives the program the forms' screen font, "ＭＳ Ｐゴシック" 9 pt in its IPA
// face, as its default (every program does, at its start): a control without
// a font of its own draws digits and kana in that one face.
void useJapaneseScreenFont();
int runProgram(const QString &programCode, ProgramKind kind, const std::function<void()> &start,
               bool usesDatabase = true);

// What the program has kept when another program holds the database past the
// wait and ends it (a sender: the mails sent so far); told in the closing
// message instead of "nothing saved". Cleared at every program start.
void setDatabaseStopKept(const QString &kept);

// Runs an event handler; an EndProgram it throws ends the program properly
// (exceptions must not pass through the event loop).
void guarded(const std::function<void()> &handler);
// Forgets that a handler ended the program (the end itself and the quit it
// asked of Qt's event loops, which would close every later dialog at once),
// for a process that goes on to another start: the tests, one after another.
void clearProgramEnd();

} // namespace tav
