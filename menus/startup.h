#pragma once
// The start-up program TAVM000: the door of every visit. It refuses a second
// copy, empties the return table, shows the welcome screen, and after a login
// rebuilds the work database, brings the master database up to date and hands
// over to the main menu. Its close starts the closing command of the settings.
#include "data/schemaupgrade.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace startup {

inline const QString ProgramCode = QStringLiteral("TAVM000");
inline const QString MainMenuCode = QStringLiteral("TAVM010");
inline const QString AlreadyRunning = QStringLiteral("すでに起動されています");

// The support label: the address followed by "(サポート情報へ）"; a click opens
// the address with ".htm".
QString supportLabelText(const QString &address);
QString supportPageUrl(const QString &address);

// The backup before a migration, made by the archiver; false when the archive
// was not made and read back.
BackupHook archiverBackup();

// What the steps of the start-up program call outside themselves. Tests replace
// the program start to see it without a new process.
struct Hooks {
    UpgradeHooks upgrade;
    std::function<void(const QString &code)> startProgram; // empty: tav::SP_StartProgram
    std::function<void()> unloadForms;                      // empty: every window and the login dialog
};
// The upgrade hooks of the real program: the archiver's backup into drive C's
// backup folder, the address classification, the boxes through msgbox and the
// wait window.
UpgradeHooks programUpgradeHooks();

// Records the program folder in the per-user settings ("Qxpoin" / "MnuKey" / "RunPath").
void SP_SaveRunPath(const QString &programFolder);

// Rebuilds the work database with the master tables, runs the four schema
// upgrades in order, unloads the screens, registers the caller and starts the
// target. A failure ends the program with its message (EndProgram); a start
// through tav::SP_StartProgram ends it too.
void SP_GoToMainMenu(const QString &target, const Hooks &hooks);

// The closing command of the settings, when one is set, is started; the
// program ends either way (EndProgram).
[[noreturn]] void SP_CloseStartUp(const Hooks &hooks);

// FRM_TAVM0001, the welcome screen.
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScreen(const Hooks &hooks, const QString &supportAddress, QWidget *parent = nullptr);

    // The load steps: second copy refused (EndProgram), placed on the screen.
    void load();
    // "メニューへ": login, then the main menu. Ends the program on success.
    void goToMenu();
    // SP_AnimatedLogin: the bird flies down, comes back to its place, then the login.
    void animatedLogin();
    void closeStartUp();

    QLabel *bird() const { return m_bird; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Hooks m_hooks;
    QString m_supportAddress;
    QLabel *m_support = nullptr;
    QLabel *m_bird = nullptr;
};

// SP_StartUpMain after the frame's start routine (own code "MN", settings):
// the welcome screen loaded and shown, the return table emptied, the program
// folder recorded. The screen is returned; it deletes itself when closed.
WelcomeScreen *SP_StartUpMain(const Hooks &hooks, const QString &supportAddress);

} // namespace startup
