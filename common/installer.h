#pragma once
// Lays out a complete new installation: the settings folder with the system
// settings record and the key file, the work folder, the data folder with every
// folder the programs derive from it, the terminal settings file, the master
// database, and the location file beside the programs naming the settings folder.
#include <QString>

namespace installer {

struct Layout {
    QString root;           // ends with "/"
    QString programFolder;  // ends with "/"
    QString settingsFolder; // root & "INI/"
    QString workFolder;     // root & "WORK/"
    QString dataFolder;     // root (its "INI/" is the settings folder)
    QString locationFile;   // program folder & "場所TAV.INI"
};
// The folders of an installation rooted at root for programs in programFolder.
Layout layoutFor(const QString &root, const QString &programFolder);

struct Result {
    bool ok = false;
    QString message; // what went wrong, for the person installing
    Layout layout;
};

// Creates the installation. Refuses (ok = false, nothing changed) when the
// program folder already has a location file, or the root already holds
// settings or data of an installation.
Result createInstallation(const QString &root, const QString &programFolder);

// Creates the master database with its eight tables at path; false with a
// message when it could not.
bool createMasterDatabase(const QString &path, QString *error);

} // namespace installer
