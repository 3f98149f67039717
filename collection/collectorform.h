#pragma once
// TAVZA10, the tray collector: the status window FRM_TAVZA101 with its four
// tabs, the not-configured dialog FRM_TAVZA102, the notification icon and its
// menu, and the two timers that start a run and wait for its end.
#include "collection/mailsession.h"

#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QLocalServer;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace collect {

class FRM_TAVZA101 : public QWidget {
    Q_OBJECT
public:
    explicit FRM_TAVZA101(QWidget *parent = nullptr);
    QTabWidget *SSTab1;
    QPushButton *Command6, *cmdSettei, *cmdTor, *cmdLog, *cmdEnd;
    QLabel *lblStsKidouJikoku, *lblNow, *lblStsKeika, *lblStsUkeno, *lblStsRcvSu, *lblStsSndSu, *lblDbg, *lblNowE;
    QLabel *lblVer, *Label6;
    QCheckBox *Chk0noDisp;
    QListWidget *List2, *List1;
    QMenu *mnuMain;
    QAction *mnuM1, *mnuM2, *mnuM4, *mnuM3, *mnuEnd;
};

class FRM_TAVZA102 : public QDialog {
    Q_OBJECT
public:
    explicit FRM_TAVZA102(QWidget *parent = nullptr);
    QPushButton *cmdSET, *cmdESC;
    QString answer = QStringLiteral("CAN");
};

// The collector's state for the life of the program.
class Collector : public QObject {
    Q_OBJECT
public:
    explicit Collector(bool logonStart);
    ~Collector() override;
    void start();

    FRM_TAVZA101 *form = nullptr;
    QSystemTrayIcon *tray = nullptr;
    QTimer Timer1, Timer2;
    bool logonStart = false;
    QDateTime startedAt;
    qint32 totalReceived = 0, totalSent = 0;
    qint16 busy = 0;
    tav::MailPackSettings pack;

    void SP_OnCollectorPollTimer();
    void SP_OnCollectorResultTimer();
    void SP_RefreshCollectorStatus();
    void SP_ShowCollectorStatusTab();
    void SP_ShowCollectorEndTab();
    void SP_ConfirmCollectorEnd();
    void openProgram(const QString &code);
    void addListLine(const QString &line);
    void log(const QString &text);

    bool m_hiddenStart = false; // started at log-on: only the icon shows
    // Out of the way: into the notification area, or minimised where there is
    // none (a hidden window could not be brought back there).
    void putAway();

private:
    void setIcon(bool busyIcon);
    void listenForSecondStart();
    QLocalServer *m_secondStarts = nullptr;
};

// The program start of TAVZA10.
void SP_CollectorMain(const QStringList &arguments);
// True once after a log-on start that left every window hidden: the program
// then runs its event loop itself.
bool SP_CollectorWaitsHidden();
// A second start: asks the running collector to show its window; false when
// none answers.
bool SP_ShowRunningCollector();
// The running marker TAVZRUN.PRM: "RUN", or three blanks after the end request.
void SP_SetCollectorRunning();
void SP_ClearCollectorRunning();
// Starts another program of the program folder with the argument "A10" and returns.
bool startWithA10(const QString &programCode);

} // namespace collect
