#pragma once
// Switching between the programs of the suite: the launch token MENU.DAT, the
// return table MODORI.DAT (who started whom), and starting another program of
// the program folder by its program code.
#include "common/recordfile.h"

#include <QString>

namespace tav {

inline constexpr const char *LaunchTokenFileName = "MENU.DAT";
inline constexpr const char *ReturnTableFileName = "MODORI.DAT";
// The work folder's folder of the office's registrations of its instances
// (their private profiles): of the offices running now, never data of the shop.
inline constexpr const char *OfficeInstancesFolderName = "TAVOFFICE";

namespace modorirec {
inline constexpr int Length = 4864;
inline constexpr int Slots = 256;
inline constexpr int CodeWidth = 8;
inline constexpr int statusOffset(int slot) { return 3 * (slot - 1); }
inline constexpr int callerOffset(int slot) { return 768 + 8 * (slot - 1); }
inline constexpr int calleeOffset(int slot) { return 2816 + 8 * (slot - 1); }
} // namespace modorirec

// The start-up program and the five menus: exempt from the launch-token check.
bool isMenuProgram(const QString &programCode);
// A program code as stored and compared in the return table: 8 bytes, cut or
// padded with spaces.
QString normalisedCode(const QString &code);

QString launchTokenPath();
QString returnTablePath();

// Writes MENU.DAT with the own code; a folder that cannot take it ends the program.
void SP_WriteLaunchToken(const QString &ownCode);
// Deletes MENU.DAT; absence and errors are ignored.
void SP_DeleteLaunchToken();
// The text of the stop when the token is required and missing; empty when the
// program may go on.
QString launchTokenRefusal(const QString &ownCode, qint16 menuCheck, bool tokenPresent);
// The check at the end of the settings load: throws EndProgram when refused.
void SP_CheckLaunchToken();

// Return table on a record in memory (for the file routines and the tests).
// False when neither the callee's slot nor a free slot exists.
bool registerCallerIn(recfile::Record &table, const QString &caller, const QString &callee);
QString lookupCallerIn(const recfile::Record &table, const QString &ownCode);

// Records (caller, callee) in MODORI.DAT under its lock. A full table ends the program.
void SP_RegisterCaller(const QString &caller, const QString &callee);
// The trimmed caller registered for this callee; "" when none.
QString SP_LookupCaller(const QString &ownCode);
// Frees all 256 slots (the start-up program).
bool SP_ClearReturnTable();

enum class StartResult { Started, Missing, Failed };
// The executable of a program code in the program folder; empty when the code
// cannot name a file there (empty, or with a folder part).
QString programExecutable(const QString &programCode);
// "ｴﾗｰ53:" & code & "がありません".
QString missingProgramMessage(const QString &programCode);
// A program that is there but could not be run (a file that is no program,
// one its mount may not run, too many processes): its code, why (an errno
// value of the start) and its file.
QString programNotStartedMessage(const QString &programCode, const QString &executable, int error);
// Starts the program by absolute path in the program folder, without a shell
// and without arguments. A working program that starts another working program
// makes sure the launch token is there, so that the started program, and later
// the caller started again on its return, pass the check. A program that is
// there and could not be run is Failed, whyNot getting its message; an empty
// code fails with none.
StartResult startProgramProcess(const QString &programCode, QString *whyNot = nullptr);

// Starts the program and ends this one (EndProgram). A missing executable shows
// its message and ends; any other failure returns, a program that could not be
// run having shown why.
void SP_StartProgram(const QString &programCode);
// Starts the program and returns; ends only when the executable is missing.
// A program that could not be run shows why.
void SP_StartProgramNoEnd(const QString &programCode);
// Starts the program and returns in every case (a missing one, and one that
// could not be run, show their messages).
StartResult SP_TryStartProgram(const QString &programCode);
// Runs a command line (no shell) and waits: for its end, or with waitForIdle
// until it runs. timeoutMs <= 0 waits without limit. True when the wait ended
// because the condition was met; false on time-out or failure.
bool SP_RunAndWait(const QString &commandLine, int timeoutMs, bool waitForIdle, bool hidden);

} // namespace tav
