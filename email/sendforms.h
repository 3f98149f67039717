#pragma once
// The screens of the send program TAVL020: the send screen, the send-log viewer, the
// schedule dialog, the test destination, the body display and the notices.
#include "email/autosendstate.h"
#include "email/mailforms.h"
#include "email/mailsend.h"
#include "email/sendlog.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
namespace widgets { class DateEntry; class MaskedText; class UpDown; }

namespace mailsend {

class SendScreen : public email::MailForm {
public:
    SendScreen();
    email::MailNumberRow row;
    QPushButton *cmdA1, *cmdHonDisp, *cmdF1, *cmdF3, *cmdF4, *cmdF7, *cmdF8, *cmdF9, *cmdF12, *cmdEsc;
    QComboBox *cmbShop;
    QRadioButton *optTai[6] = {};
    widgets::MaskedText *txtKEn, *txtKeFr, *txtKeTo, *txtJdoKEn, *txtJdoFun;
    widgets::UpDown *updKEn, *UpdJdoKEn, *updJdoFun;
    QLabel *lblSts;

    QString option() const;
    email::MailSendInputs inputs() const;
    void enableRangeInputs();
    void load();
    void save();
    email::MailSendParameters params; // the test destination lives here too
    SmtpSenderSettings senderSettings; // of the last successful check
};

class LogViewer : public email::MailForm {
public:
    LogViewer();
    QListWidget *List1, *listYM, *listHi;
    QPushButton *cmdTuk[4], *cmdJmp[4], *cmdOut, *cmdOutRun, *cmdOutCan, *cmdESC;
    QLabel *lblSts;
    QWidget *pic1, *pic2;
    email::SendLogLineTable table;
    void prepare();
    void showMonth(const QString &yyyymm);
    void showDay(const QString &dd, bool selectLastFirst);
};

class ScheduleDialog : public email::MailForm {
public:
    ScheduleDialog();
    QLabel *lblFrmmemo, *lblHani;
    widgets::DateEntry *imdYMD;
    QComboBox *cmbHH, *cmbMM;
    QPushButton *cmdADD, *Command2, *cmdOut2, *cmdOut, *cmdEsc;
    QListWidget *List1, *List2, *List3;
    QLabel *lblFAQ;
    ::Schedule schedule; // as loaded when the lists were filled
    void fill(bool all);
};

class TestDialog : public QDialog {
public:
    TestDialog();
    QRadioButton *optM1, *optM2;
    QLabel *lblM1;
    widgets::MaskedText *txtM2;
    QPushButton *cmdF9, *cmdESC;
    QString result;
};

class BodyDisplay : public email::MailForm {
public:
    BodyDisplay();
    QPlainTextEdit *txtHonBun;
};

void SP_MailSendMain();
// The screens made by SP_MailSendMain (tests look at them).
SendScreen *sendScreen();
ScheduleDialog *scheduleDialog();

} // namespace mailsend
