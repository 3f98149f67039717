/*
 * Declares the windows of the mail preparation and Screens, the record through which code reaches
 * them. Each window keeps its child widgets in public pointers, so code outside the class can read
 * and set them. Selection, definition, body editing and copying have classes of their own, while
 * PickDialog serves two dialogs.
 */
#pragma once
// The screens of the mail preparation: campaign selection, definition, body
// editor with its copy and signature dialogs and help windows, campaign copy.
#include "email/mailforms.h"
#include "selection/conditionrecord.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
namespace widgets { class DateEntry; class MaskedText; }

namespace mailprep {

class SelectionScreen;
class DefinitionScreen;
class BodyEditor;
class PickDialog;
class CopyScreen;

// The program's screens, made at its start.
struct Screens {
    // Null until the screen has been made; code that can run earlier must test the pointer first.
    SelectionScreen *selection = nullptr;
    DefinitionScreen *definition = nullptr;
    BodyEditor *editor = nullptr;
    PickDialog *bodyCopy = nullptr;
    PickDialog *signature = nullptr;
    CopyScreen *copy = nullptr;
    // A help window has no class of its own here; it is reached as a plain QWidget.
    QWidget *help1 = nullptr;
    QWidget *help2 = nullptr;
    QWidget *help3 = nullptr;
};
Screens &screens();

class SelectionScreen : public email::MailForm {
public:
    SelectionScreen();
    email::MailNumberRow row;
    // These have no initial value, so the constructor must set them before anything reads them.
    QPushButton *cmdF5, *cmdF7, *cmdF8, *cmdF10, *cmdF11, *cmdF12, *cmdEsc;
    void saveSettings();
};

class DefinitionScreen : public email::MailForm {
public:
    DefinitionScreen();
    QLabel *lblKubun, *lblEmlBan, *LBLg1, *lblNowKen, *lblPrnDate, *lblPrnKaz, *lblSet;
    widgets::DateEntry *imdKihYot;
    widgets::MaskedText *txtKihMem, *txtTyuYts;
    QPlainTextEdit *txtHonBun;
    QPushButton *cmdBig, *cmdF10, *cmdF11, *cmdF12, *cmdEsc;
    QWidget *picRUN, *picDEL;
    QRadioButton *optTyuOvf_1, *optTyuOvf_2;
    QListWidget *List1;

    QString mode;
    QString number;
    // Held by value, so it lives exactly as long as the screen does.
    selection::ConditionRecord conditions;
    bool conditionsSeen = false;
    void setMode(const QString &m);
    void clear();
    void refreshSummary();
};

class BodyEditor : public email::MailForm {
public:
    BodyEditor();
    QPlainTextEdit *txtHonBun;
    QLabel *lblMsg;
    QPushButton *cmdEsc, *cmdSyoM, *cmdCls, *cmdCopy, *cmdGetG, *Command1, *Command2, *Command3;
    QString importFolder;
};

// The body copy dialog FRM_TAVL0103 and the signature dialog FRM_TAVL0104.
class PickDialog : public email::MailForm {
public:
    // The flag tells the two dialogs apart; list, text box and buttons are the same for both.
    PickDialog(bool signature);
    QListWidget *List1;
    QPlainTextEdit *txtHonBun;
    QPushButton *cmdOk, *cmdEsc;
    int remembered = 0;
    bool signature;
    void open();
    void preview();
    void accept();
    void leave();
};

class CopyScreen : public email::MailForm {
public:
    CopyScreen();
    QLabel *lblEmlBan;
    widgets::DateEntry *imdKihYot;
    widgets::MaskedText *txtKihMem;
    QPlainTextEdit *txtHonBun;
    QPushButton *cmdF12, *cmdEsc;
};

void SP_StartMailPreparation();

} // namespace mailprep
