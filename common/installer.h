#pragma once
// Lays out a complete new installation: the settings folder with the system
// settings record and the key file, the work folder, the data folder with every
// folder the programs derive from it, the terminal settings file, the master
// database, and the location file beside the programs naming the settings folder.
#include <QString>
#include <functional>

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

// Creates the master database with its eight tables at path; false with a
// reason when it could not. The database layer supplies it (TAVSETUP passes
// tables::createMasterDatabase); the frame itself knows no tables.
using MasterDatabaseCreator = std::function<bool(const QString &path, QString *error)>;

// Writes the template books <program>.EXL of the workbook programs into the
// program folder; false with a reason when it could not. The spreadsheet layer
// supplies it (TAVSETUP passes excel::writeTemplateBooks).
using TemplateBookWriter = std::function<bool(const QString &programFolder, QString *error)>;

// Writes what the installing program adds to the new installation (its
// print formats, login files) while no program can find it yet; false with a
// reason when it could not.
using InstallationFinisher = std::function<bool(const Layout &layout, QString *error)>;

// Creates the installation. Refuses (ok = false, nothing changed) when the
// program folder already has a location file, or the root already holds
// settings or data of an installation. Without a creator the installation has
// no master database yet (tests of the frame alone).
// The installation is whole or not there for the programs: the location file
// is written last, after the finisher. An installation broken off before it
// (a failed step, a kill) is marked unfinished in its settings folder; a
// later run for the same root makes it again and finishes it.
Result createInstallation(const QString &root, const QString &programFolder,
                          const MasterDatabaseCreator &createMasterDatabase = {},
                          const TemplateBookWriter &writeTemplateBooks = {},
                          const InstallationFinisher &finish = {});

// The message of a step of the installation that could not make or write
// path, with why in brackets: error (an errno value), else the disk's when it
// has no room or no file left; the message alone when neither tells.
QString withReason(const QString &message, const QString &path, int error = 0);

// The mark of an installation not finished yet, in its settings folder.
inline constexpr const char *UnfinishedFileName = "SETUP.PART";

// The support page of the maker that the start-up screen links to: one line
// in the settings folder. The address is kept without ".htm"; the screen adds it.
inline constexpr const char *SupportAddressFileName = "SUPPORT.QXS";
inline constexpr const char *DefaultSupportAddress = "https://support.example.jp/tav/index";
QString supportAddressPath(const QString &settingsFolder);
// The address stored in the settings folder; the default when the file is
// missing or empty.
QString supportAddress(const QString &settingsFolder);
bool saveSupportAddress(const QString &settingsFolder, const QString &address);

} // namespace installer
