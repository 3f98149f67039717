#pragma once
// Putting the data folder back to the state of a backup archive. The archive
// is first read through completely and unpacked into a staging folder beside
// the data, where the new version of every folder it touches is made whole;
// then the folders are swapped in under a journal (common/folderswap), so the
// data folder is either the old one or the restored one, also when the run is
// killed part-way: the next start finishes or undoes the swap.
//
// The key of the protected passwords never travels in a backup. A backup
// carries it sealed under the master login code; restored onto the same
// installation nothing is asked, onto another one (a new machine after a
// disaster) the restore asks for the master login code of the installation
// that made the backup and takes its key over, so logins and the shop's
// e-mail password work as before.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace restore {

// Folders of the data folder whose files a restore replaces as a whole.
QStringList replacedFolders(); // "DATA/", "DMFR/", ... "TMPL/"

struct Request {
    QString archivePath;
    QString dataFolder;      // ends with "/"
    QString settingsFolder;  // ends with "/"
    QString masterDatabase;
    QString workDatabase;
    QByteArray startSettingsRecord; // record 1 of the settings file as the program read it at start
    // Asked when the backup was made by another installation: the master
    // login code of that installation ("" = the user gave up). tries counts from 1.
    std::function<QString(int tries)> askMasterCode;
    // True while the mail collector runs (it writes into the data folder): the
    // restore is refused then. Empty: not asked.
    std::function<bool()> collectorRunning;
    // Called after every step on disk (the tests stop a run there).
    std::function<void(const QString &step)> step;
};

struct Result {
    QString status;          // "OK" or "NG"
    QString message;         // for the user when "NG"
    QStringList restored;    // names (relative to the data folder) put in place
};

Result SP_RestoreChosenArchive(const Request &request);

// Record 1 of the system settings file as it is now (empty when unreadable).
QByteArray readSettingsRecord(const QString &settingsFolder);

// The confirmation text for a list line.
QString confirmationText(const QString &listLine);
QString completionMessage();
QString noArchiveMessage();
QString noChoiceMessage();
QString collectorRunningMessage();
QString masterCodeQuestion();

} // namespace restore
