#pragma once
// The check every workbook program runs before it drives the spreadsheet:
// is the office there, and is an office still running that a suite program
// left behind when it ended? The user may stop, close it by hand, or let the
// program end it. Each program's office is its own: one of a program still at
// work is never counted nor ended.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QRadioButton;
class QPushButton;

namespace excel {

class Application;

// Results of SP_CheckExcelBeforeRun; callers stop on Aborted and NotAvailable.
enum ExcelCheck : qint16 { GoOn = 0, Aborted = 1, ClosedByUser = 2, ClosedByProgram = 3, NotAvailable = 4 };

bool SP_IsExcelInstalled();
bool IsExcelRunning();
// Ends one left-over instance; false when none runs.
bool QuitRunningExcel();

// The message of a missing spreadsheet application.
QString SP_ExcelNotInstalledMessage();

qint16 SP_CheckExcelBeforeRun();

// Runs the check and, unless it gives 1 or 4, creates the program's session
// application (alerts and window off). "OK" when the session holds it, "NG"
// otherwise (also after a failed start, with its message).
QString SP_StartExcelApplication();
// The program's session application; nullptr before a successful start.
Application *SP_ExcelSession();
// Ends the session application (quit and release).
void SP_EndExcelSession();

// The double-start dialog.
class Frm_excel2jyu : public QDialog {
    Q_OBJECT
public:
    explicit Frm_excel2jyu(QWidget *parent = nullptr);
    QRadioButton *optTyudan;
    QRadioButton *optZokkou;
    QRadioButton *optAutoQuit;
    QPushButton *cmdF12;

protected:
    void reject() override {} // no close button: only the choice ends it
};

// For tests: how the check asks (the dialog shown modally) and waits between
// quit attempts. Empty functions restore the real ones.
struct PresenceHooks {
    std::function<bool()> installed;
    std::function<bool()> running;
    std::function<bool()> quitOne;
    std::function<void(Frm_excel2jyu &)> runDialog;
    std::function<void()> wait;
};
void setPresenceHooks(PresenceHooks hooks);

} // namespace excel
