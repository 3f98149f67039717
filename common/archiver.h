#pragma once
// The archiver as the programs call it: one command line of the LHA archiver
// (backup, restore, add-on install, the automatic backup before a migration).
//
// Command lines: <command> [-switches...] <archive> [<folder>/] [<files>...]
//   a   add files to a new archive        x   extract with folder paths
//   e   extract (paths only with -x)      l   list    t   test every member
// Switches (letters may be combined, "-rxl"):
//   -r  collect files in subfolders too   -x  keep folder paths in the names
//   -c  extract over existing files without comparing their times
//   -l  -m  -n  -a  -p  accepted; they change nothing here (names keep their
//       case, no questions, no progress window)
// A path with blanks is written in double quotes. "\" in a path counts as "/".
//
// Where the names come from: with -x, a file is stored under its path with
// the leading "/" left out (as the Windows archiver left out the drive), so
// extracting into "/" puts every file back where it was; a folder given after
// the archive name ("a -rx arc.LZH /base/ files") makes the names relative to
// that folder instead.
#include <QDateTime>
#include <QString>
#include <QStringList>

// Result numbers of SP_RunUnlha: 0 is success, anything else a failure.
enum UnlhaCode {
    UnlhaOk = 0,
    UnlhaBadCommand = 1,   // unknown command or switch, missing archive name
    UnlhaNoFiles = 2,      // nothing matched the file pattern
    UnlhaReadError = 3,    // the archive or a source file could not be read
    UnlhaWriteError = 4,   // the archive or an extracted file could not be written
    UnlhaRefused = 5,      // unsafe member names (absolute, "..", links): nothing extracted
    UnlhaExists = 6,       // "a" on an archive that exists already
};

struct UnlhaResult {
    int code = UnlhaBadCommand;
    QString status;        // "OK" when code is 0, else "NG"
    QString message;       // what went wrong, for the log or a message box
    QStringList members;   // names added, extracted or listed
};

// Runs one archiver command line. The command line itself is left as it is.
UnlhaResult SP_RunUnlha(const QString &commandLine);

// Splits a command line into words; double quotes group blanks into a word.
QStringList splitUnlhaCommandLine(const QString &commandLine);

// The backup archive name: folder, prefix, the time as "YYYYMMDDHHMMSS", the
// memo with half-width spaces as "_" and full-width spaces as "＿", ".LZH".
// Characters that would change the folder ("/", "\") or the command line (")
// become "_" as well.
QString SP_BackupArchivePath(const QString &folder, const QString &prefix, const QString &memo,
                             const QDateTime &when);

struct AutoBackupResult {
    QString status;        // "OK" when the archive was written and read back, else "NG"
    QString archivePath;
    QString commandLine;
    QString message;
    int code = UnlhaBadCommand;
};
// The start-up program's backup before a migration: "a -rxl -n" of source
// (for example the data folder followed by "*.*") into a new archive in
// folder. Unlike the old routine it tells its caller whether the backup exists,
// so that a migration never runs without one.
AutoBackupResult SP_AutoBackupArchive(const QString &folder, const QString &prefix,
                                      const QString &source, const QString &memo,
                                      const QDateTime &when = QDateTime::currentDateTime());
