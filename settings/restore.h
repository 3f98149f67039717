#pragma once
// Putting the data folder back to the state of a backup archive. The archive
// is first read through completely and unpacked into a staging folder beside
// the data; only then are the files of the main data folders set aside and the
// archive's files moved into place. Any failure on the way puts the set-aside
// files back, so the data folder is either the old one or the restored one.
#include <QByteArray>
#include <QString>
#include <QStringList>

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

} // namespace restore
