#pragma once
// The installation and its settings records: where the settings folder is, the
// system settings record every program loads at start, the last-login record,
// the mail pack settings and the card-terminal settings.
#include "common/context.h"
#include "common/recordfile.h"

#include <QString>

namespace tav {

// Record layouts (byte offsets in record 1).
namespace sysrec {
inline constexpr int Length = 4096;
inline constexpr int DebugSwitch = 0, MenuCheck = 2;
inline constexpr int OutputPort = 4, OutputPortW = 3;
inline constexpr int OutputTarget = 7, OutputTargetW = 64;
inline constexpr int MaintPassword = 72, MaintPasswordW = 8;
inline constexpr int WorkFolder = 341, WorkFolderW = 128;
inline constexpr int DataFolder = 469, DataFolderW = 128;
inline constexpr int ClosingCommand = 853, ClosingCommandW = 64;
inline constexpr int ScreenHalf = 917, ScreenHalfW = 5;
inline constexpr int CollectionDebug = 923, CollectionDebugW = 1;
inline constexpr int GraphMode = 932, GraphModeW = 2;
inline constexpr int Used = 4033; // bytes 4033..4095 are never written
} // namespace sysrec

namespace loginrec {
inline constexpr int Length = 1024;
inline constexpr int LoginId = 0, LoginIdW = 8;
inline constexpr int Level = 8, LevelW = 1;
} // namespace loginrec

namespace termrec {
inline constexpr int Length = 4096;
inline constexpr int Kind = 0, Option = 1;
} // namespace termrec

inline constexpr const char *SystemSettingsFileName = "F0SysCmTAV.QXS";
inline constexpr const char *MailPackFileName = "F0SysCmTAV_MG.QXS";
inline constexpr const char *LoginRecordFileName = "F0SysCmTAV.ID";
inline constexpr const char *LocationFileIni = "場所TAV.INI";
inline constexpr const char *LocationFileQxs = "場所TAV.QXS";
// Names of the protected passwords in the overflow file of the settings folder.
inline constexpr const char *MaintPasswordName = "F0SysCmTAV.QXS.MaintenancePassword";
inline constexpr const char *Pop3PasswordName = "F0SysCmTAV_MG.QXS.Pop3Password";
inline constexpr const char *SmtpPasswordName = "F0SysCmTAV_MG.QXS.SmtpPassword";

// The root that stands for drive C: $TAV_DRIVE when set, else the home folder;
// ends with "/".
QString driveC();
// A folder or path text as stored in a record: "\" becomes "/", a drive prefix
// ("C:") becomes drive C. Folders (asFolder) get a trailing "/" when not empty.
QString localPathText(const QString &stored, bool asFolder);

// Where the settings folder was looked for and what was found.
struct SettingsLocation {
    enum Status { Found, NoLocationFile, NoSettingsFile } status = NoLocationFile;
    QString locationPath;   // the location file used
    QString settingsFolder; // ends with "/"; empty unless Found
    QString message;        // the text to show when not Found
};
// Looks for the location file in the program folder (場所TAV.INI, then
// 場所TAV.QXS, then drive C's TAV/INI/場所TAV.QXS) and tests the settings file.
SettingsLocation locateSettingsFolder(const QString &programFolder);

// Settings values and derived paths as decoded from a system settings record.
SystemSettings decodeSystemSettings(const recfile::Record &rec, const QString &settingsFolder);
DerivedPaths derivePaths(const SystemSettings &s, const QString &settingsFolder);

// Returns the settings folder. A missing location file ends the program
// (EndProgram); a missing settings file shows its message and returns "".
QString SP_FindSettingsFolder();
// The start of every program after it has set its own code: fills the settings
// values and derived paths of ctx(), then checks the launch token. Returns only
// when the program may go on; otherwise throws EndProgram.
void SP_LoadSystemSettings();
// Rewrites the graph-mode field (bytes 932-933) of the system settings record;
// every other byte keeps what the file holds.
void SP_SaveGraphMode(const QString &mode);
// Stores a new maintenance-staff password in its protected form.
bool saveMaintenancePassword(const QString &clear);

// Last-login record of the work folder. Load fills ctx().login and returns it.
LoginRecord SP_LoadLoginRecord();
void SP_SaveLoginRecord();

struct MailPackSettings {
    QString collectionId;   // "A" to "Z"
    int validityDays = 0;
    int checkInterval = 0;  // seconds
    QString startAtLogon;   // "1" or "2"
    QString smtpServer;
    QString pop3Server;
    QString smtpAuth;       // "0", "1" or "2"
    int smtpPort = 0;
    int pop3Port = 0;
    QString pop3Account;
    QString pop3Password;   // clear text, in memory only
    QString smtpAccount;
    QString smtpPassword;   // clear text, in memory only
    QString ownAddress;
    QString replyBody;
    QString replySubject;
    QString forwardAddress;
    QString repeatOption;   // "1" or "2"
    QString repeatBody;
    QString repeatSubject;
    QString pop3Security;   // "1" STLS, "2" POP3S (TLS from the start); else plain (POP3S on port 995)
    QString companionPath;  // settings file name & "Save", for the pack settings screen
};
namespace mailrec {
inline constexpr int Length = 4096;
struct Field { int offset, width; };
inline constexpr Field CollectionId{0, 1}, ValidityDays{1, 3}, CheckInterval{4, 4}, StartAtLogon{8, 1},
    SmtpServer{9, 64}, Pop3Server{73, 64}, SmtpAuth{137, 1}, SmtpPort{138, 4}, Pop3Port{142, 4},
    Pop3Account{146, 64}, Pop3Password{210, 64}, SmtpAccount{274, 64}, SmtpPassword{338, 64},
    OwnAddress{402, 64}, ReplyBody{466, 1024}, ReplySubject{1490, 64}, ForwardAddress{1554, 64},
    RepeatOption{1618, 1}, RepeatBody{1619, 1024}, RepeatSubject{2643, 64}, Pop3Security{2707, 1};
} // namespace mailrec
// Reads the mail pack settings (a missing file is created empty: blank values).
MailPackSettings SP_LoadMailPackSettings();
// Stores the values into record 1, keeping the bytes it does not own. False
// when the file could not be written.
bool SP_SaveMailPackSettings(const MailPackSettings &values);

struct TerminalType {
    qint16 kind = 1;
    QString name = QStringLiteral("CRW-STA");
    qint16 option = 0;
};
TerminalType decodeTerminalType(const recfile::Record &rec);
// Reads the terminal settings file of the data folder; a missing or unreadable
// file reads as a blank record (kind 1 "CRW-STA", option 0).
TerminalType SP_GetTerminalType();
bool SP_SaveCardTerminalSettings(qint16 kind, qint16 option);

// Numeric value of a text as the settings files store numbers: leading blanks
// skipped, then an optional sign and digits; anything else counts 0.
int numericValue(const QString &text);

} // namespace tav
