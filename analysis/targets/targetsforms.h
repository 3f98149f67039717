#pragma once
// The screens of TAVFL10 and TAVFD10: the number screen, the workbook choice
// screen, the registration screen and the window that lists refused lines.
#include "analysis/targets/targets.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
namespace widgets {
class DateEntry;
class MaskedText;
}
namespace excel {
class Application;
}

namespace targets {

class TargetProgram;

class TargetNumberScreen : public QWidget {
    Q_OBJECT
public:
    explicit TargetNumberScreen(TargetProgram *program);
    widgets::MaskedText *txtNumber, *txtJyunb;
    QLabel *lblFrmmemo, *lbl1Jyunb, *lbl2Jyunb, *picHELP1;
    QPushButton *cmdF2, *cmdF7, *cmdF8, *cmdF10, *cmdF11, *cmdF12, *cmdEsc;

protected:
};

class TargetWorkbookScreen : public QWidget {
    Q_OBJECT
public:
    explicit TargetWorkbookScreen(TargetProgram *program);
    QLabel *lblNumber, *lblKubun;
    widgets::MaskedText *txtInFname;
    QGroupBox *famSITEI;
    QPushButton *cmdF9, *cmdF12, *Command1, *cmdEsc;

protected:
};

class TargetRegistrationScreen : public QWidget {
    Q_OBJECT
public:
    explicit TargetRegistrationScreen(TargetProgram *program);
    QLabel *lblKubun, *lblNumber, *LBLg1, *lblInFname, *lblKensu, *lblPrnDate, *lblPrnKaz, *picHelp2;
    QGroupBox *famSettei;
    QListWidget *List1, *List2;
    widgets::DateEntry *imdKihYot;
    widgets::MaskedText *txtKihMem;
    QPlainTextEdit *txtHonBun = nullptr; // e-mail only
    QPushButton *cmdBig = nullptr;       // e-mail only
    QWidget *picRUN, *picDEL, *picExit;
    QPushButton *cmdF12, *cmdF10, *cmdEsc;
    // Enables the fields and shows the keys of the mode.
    void setMode(const QString &mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// FRM_TAVFKAIE: the lines the registration refused, with the choice to go on
// with the accepted ones or to stop.
class TargetErrorDialog : public QDialog {
    Q_OBJECT
public:
    TargetErrorDialog(CampaignKind kind, QWidget *parent);
    QLabel *lblNg, *lblOK;
    QListWidget *List1;
    QPushButton *cmdOut, *cmdOK, *cmdNG;
    QString answer; // "OK" or "CAN"
};

struct TargetProgramHooks {
    // The spreadsheet application of the program's run; null when there is
    // none. Without it the program opens the workbook programs' session.
    std::function<std::unique_ptr<excel::Application>()> startSpreadsheet;
    // The e-mail body: written through the suite's body writer, read back, edited.
    std::function<QString(const QString &path, const QStringList &lines)> writeBody;
    std::function<QStringList(const QString &path)> readBody;
    // Shows the error window and waits for its answer (tests answer it).
    std::function<QString(TargetErrorDialog &)> askErrors;
};

class TargetProgram : public QObject {
    Q_OBJECT
public:
    TargetProgram(CampaignKind kind, TargetProgramHooks hooks);
    ~TargetProgram() override;
    CampaignKind kind() const { return m_kind; }
    TargetNumberScreen *numberScreen() const { return m_number; }
    TargetWorkbookScreen *workbookScreen() const { return m_workbook; }
    TargetRegistrationScreen *registrationScreen() const { return m_registration; }
    QString mode() const { return m_mode; }

    bool start(); // false: no spreadsheet, the program ends
    void loadSettings();
    void saveSettings();
    void exitProgram();
    void pickNumber();
    void preview();
    void print();
    void openForDelete();
    void openForNew();
    void openForChange();
    void proceed(const QString &replacement);
    void chooseWorkbook();
    void backToNumberScreen();
    void confirmBack();
    void loadColumns();
    void registerTargets();
    void deleteNumber();
    void exportLog(QWidget *owner);

private:
    bool checkNumber();
    void showCampaign(const QString &number);
    void prepareSheetChoice();
    [[noreturn]] void startListPrint(const QString &device);
    void showOnly(QWidget *screen);

    CampaignKind m_kind;
    TargetProgramHooks m_hooks;
    TargetNumberScreen *m_number;
    TargetWorkbookScreen *m_workbook;
    TargetRegistrationScreen *m_registration;
    void endSpreadsheet();
    std::unique_ptr<excel::Application> m_owned; // a session the hook made
    excel::Application *m_app = nullptr;
    QString m_mode, m_replacement;
    SheetChoice m_remembered;
    QString m_folder;
};

// The start routine of TAVFL10 and TAVFD10 (after the program frame's start).
void SP_TargetsFromAnalysisMain(CampaignKind kind, TargetProgramHooks hooks);

} // namespace targets
