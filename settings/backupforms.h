#pragma once
// The screens of the backup program TAVR010 and the restore program TAVR100:
// a drive screen and an archive-list screen each. The programs' steps live in
// BackupProgram / RestoreProgram; the screens only carry the controls.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace backup {

// FRM_TAVR0101 / FRM_TAVR1001: the drive choice.
class DriveForm : public QWidget {
public:
    DriveForm(const QString &formName, const QString &title, const QString &prompt, const QString &escCaption);
    QComboBox *drive1 = nullptr;     // Drive1: one entry per volume, its root as item data
    QPushButton *cmdF12 = nullptr;
    QPushButton *cmdEsc = nullptr;
    QStatusBar *stbGuaid = nullptr;
    QString chosenRoot() const;
    void selectRoot(const QString &root);
    void fillDrives();

protected:
};

// FRM_TAVR0102 (memo) / FRM_TAVR1002 (archive list).
class ListForm : public QWidget {
public:
    ListForm(const QString &formName, bool withMemo);
    QListWidget *lstHAK = nullptr;
    QLabel *lbl2 = nullptr;
    QLineEdit *txtMEMO = nullptr;    // backup only
    QPushButton *cmdF12 = nullptr;
    QPushButton *cmdEsc = nullptr;
    QStatusBar *stbGuaid = nullptr;

protected:
};

QString folderCaption(const QString &backupFolder);

class BackupProgram {
public:
    // SP_StartBackupProgram.
    void start();
    DriveForm *driveForm() const { return m_drive; }
    ListForm *memoForm() const { return m_memo; }
    void chooseDrive();       // F12 on the drive screen
    void cancel();            // ESC on the drive screen: back to the caller
    void executeBackup();     // F12 on the memo screen
    void backToDrive();       // ESC on the memo screen

private:
    void exitProgram();
    QString paramFile() const;
    QPointer<DriveForm> m_drive;
    QPointer<ListForm> m_memo;
    QString m_folder;
};

class RestoreProgram {
public:
    // collectorRunning tells whether the mail collector runs (1), which refuses a restore.
    explicit RestoreProgram(std::function<qint16()> collectorRunning = {}) : m_collectorRunning(std::move(collectorRunning)) {}
    // SP_StartRestoreProgram.
    void start();
    DriveForm *driveForm() const { return m_drive; }
    ListForm *listForm() const { return m_list; }
    void chooseDrive();
    void cancel();
    void executeRestore();
    void backToDrive();

private:
    void showList();
    QString paramFile() const;
    QPointer<DriveForm> m_drive;
    QPointer<ListForm> m_list;
    QString m_folder;
    QStringList m_paths;
    QByteArray m_startSettings; // the system settings record as read at start
    std::function<qint16()> m_collectorRunning;
};

} // namespace backup
