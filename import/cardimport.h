#pragma once
// The card import run: copies a terminal file pair from the memory card into
// the work folder, decodes it, adds one point-history row per transaction not
// yet imported (one row per member, date and time) and keeps the customer's
// points, visits and purchase totals up to date. One file is one database
// transaction: a file that fails anywhere leaves the database as it was.
#include "import/carddecode.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

namespace cardimport {

inline constexpr int LargeFileRecords = 3000;
inline constexpr int MaxListedFiles = 999;
inline const QString LogFileName = QStringLiteral("カード情報取込ログ.TXT");
inline const QString ResultFileName = QStringLiteral("カード情報取込結果.TXT");
inline constexpr int LastImportRecordLength = 2560;

// Companion extension and data-file pattern of a terminal kind.
QString companionExtension(int terminalKind); // "MNG" / "bin"
QString dataPattern(int terminalKind);        // "*.DAT" / "*.csv"

// The path of a file's companion in folder (the name's last three characters
// replaced by ext, the case of the memory card's names tolerated), empty when
// there is none.
QString companionPath(const QString &folder, const QString &fileName, const QString &ext);
// Data files of the folder matching pattern that have a companion, in listing
// order; at most 999 names are looked at.
QStringList SP_ListFilesWithCompanion(const QString &folder, const QString &pattern, const QString &ext);

// The check before a run: "NG" with its message when nothing is selected.
struct Check {
    QString status, message;
};
Check CheckCardFileSelected(int position);

struct CardImportRequest {
    int terminalKind = 1;
    int memberMode = 0;
    QString sourceFolder; // the memory card's root, ending with "/"
    QString fileName;
    QString workFolder;
    QDateTime now = QDateTime::currentDateTime();
    std::function<void(int done, int total)> progress; // large files, every 20 records
};

struct CardImportResult {
    QString status;  // "OK" or "NG"
    QString message; // what went wrong for "NG"
    int records = 0;
    qint32 added = 0;
    bool toLog = false;  // 3,000 records or more: the lines went to the log file
    QStringList lines;   // the result lines, one per record; a large run's are in the log only
    int customerLookups = 0; // customer rows the run had to read before writing them (what a run costs)
};

// The whole run up to the commit. The database is left unchanged unless the
// result is "OK".
CardImportResult ImportTerminalFile(Database &db, const CardImportRequest &req);

// The result line of one record.
QString resultLine(const CardTransaction &tx, bool imported, bool added);

// Log file: header and the legend of the terminal's operations.
QString logHeader(const QDateTime &now);
QStringList WriteOperationLegend(int terminalKind, const QString &resultText);

// Texts after a run.
QString largeCardWarning(int records);                // kind 1, more than 10,000 records
QString kind1DeleteQuestion(qint32 added);            // rows added or not
QString addedResultText(qint32 added);                // "n 件 取り込みました！" or the duplicates text
QString kind2EndMessage(qint32 added);
// Deletes the data file and its "MNG" companion on the card.
bool deleteCardFiles(const QString &sourceFolder, const QString &fileName);

// DENSOU.LOG
struct LastCardImportRecord {
    QString date, time, drive, marker;
    qint16 count16 = 0;
    qint32 count32 = 0;
    QString driveRoot; // the card's folder on this system (after the stored fields)
};
QString lastImportPath(); // DATA/DENSOU.LOG under the data folder
LastCardImportRecord readLastCardImport(const QString &path); // created empty when missing
bool SP_SaveLastCardImport(const QString &path, const QDateTime &now, qint32 added, const QString &driveRoot);
QString lastImportLabel(const LastCardImportRecord &rec);

// Exports: "TOR" keeps the lines that say "取り込みました", "ALL" all of them.
QStringList exportLines(const QStringList &lines, const QString &choice);
// The result list written as the log file (header, legend, lines).
bool writeResultExport(const QString &path, const QDateTime &now, int terminalKind, const QString &resultText,
                       const QStringList &lines, const QString &choice);
// The log of a large run exported into the result file: "NO" when there is no
// log ("ログはありませんでした"), "OK", or "NG" when it could not be written.
QString exportLogFile(const QString &logPath, const QString &resultPath, const QString &choice);

} // namespace cardimport
