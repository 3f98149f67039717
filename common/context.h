#pragma once
// The state a program keeps for its whole run: its own code, the system
// settings as loaded and trimmed, the folders and files derived from them, the
// login record, and the open databases. The frame fills it at start; everything
// else reaches it through tav::ctx().
#include <QString>
#include <memory>

class Database; // common/database.h

namespace tav {

struct SystemSettings {
    qint16 debugSwitch = 0;   // 1: diagnostic displays on
    qint16 menuCheck = 0;     // 2: programs may start without the launch token
    QString outputPort;       // "LPT" or another device code
    QString outputTarget;
    QString maintenancePassword; // clear text in memory only
    QString workFolder;       // ends with "/"
    QString dataFolder;       // ends with "/"
    QString closingCommand;   // program code started when the start-up program closes
    QString screenHalf;       // "MIGI", "HIDA" or anything else
    QString collectionDebug;  // "1" shows the collection programs' diagnostic label
    QString graphMode;        // "KN" or "BO"
};

struct DerivedPaths {
    QString settingsFolder;    // ends with "/"
    QString dataSubfolder;     // data folder & "DATA/"
    QString masterDatabase;    // data folder & "DATA/TAV_MST.MDB"
    QString postcardPicture;   // data folder & "DATA/TAV_HAGAKI.GIF"
    QString sendSchedule;      // data folder & "DATA/MJIKANSOU.SYS"
    QString dmConditionFolder; // data folder & "DMFR/"
    QString dmTargetFolder;    // data folder & "DMDT/"
    QString mailConditionFolder; // "ELFR/"
    QString mailTargetFolder;  // "ELDT/"
    QString mailBodyFolder;    // "ELHB/"
    QString templateFolder;    // "TMPL/"
    QString sendLogFolder;     // "ELOG/"
    QString collectorLogFolder; // "GLOG/"
    QString printFormatFile;   // data folder & "INI/FPRINTSYO.SYS"
    QString terminalSettingsFile; // data folder & "INI/KIKISYU.SYS"
    QString postalCodeFolder;  // work folder & "ZIP/"
    QString workDatabase;      // work folder & "TAV_TRN.MDB"
    QString loginRecordFile;   // work folder & "F0SysCmTAV.ID"
    QString backupFolderName = QStringLiteral("TAV_BACKUP/");
};

struct LoginRecord {
    QString loginId; // 8 characters at most
    QString level;   // "2": maintenance right
};

struct ProgramContext {
    QString ownCode;        // "MN" for the start-up program and the menus
    QString programCode;    // the program's own code (TAVM010, TAVA010, ...)
    QString programFolder;  // folder of the running executable, ends with "/"
    SystemSettings settings;
    DerivedPaths paths;
    LoginRecord login;
    std::shared_ptr<Database> db; // the work database with the master database attached
};

// The one context of the running program.
ProgramContext &ctx();
// Replaces the context (tests start each case from a fresh one).
void resetContext();

} // namespace tav
