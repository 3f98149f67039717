/*
 * Declares three top-level widget classes and the QObject that drives them. The windows expose
 * their controls as public pointers, so the program object can read and connect them directly.
 * Field contents cross between the main form and the handlers as one PackScreen value, while the
 * program object holds the loaded settings and the start-up state its handlers share.
 */
#pragma once
// TAVZS10, the collection settings program: the settings screen FRM_TAVZS101
// with its five pages, the setting-examples window FRM_TAVZS103 and the trace
// window FRM_MrcvSend of the engine's debug mode.
#include "collection/packsettings.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace widgets {
class MaskedText;
class KeyPreview;
} // namespace widgets

namespace collect {

// QLabel has no clicked signal of its own, so this subclass adds one and overrides the mouse press
// handler.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class FRM_TAVZS101 : public QWidget {
    Q_OBJECT
public:
    explicit FRM_TAVZS101(QWidget *parent = nullptr);
    QTabWidget *SSTab1;
    widgets::MaskedText *txtMailGathId, *txtMailGathuK, *txtMailInterB, *txtMailMidasi, *txtMailMid2jy;
    QPlainTextEdit *txtMailHonbun, *txtMailHonbun_DISP1, *txtMailHon2jy, *txtMailHon2jy_DISP;
    QCheckBox *chkMailStartU;
    QRadioButton *opt1_MailSen2jy, *opt2_MailSen2jy;
    widgets::MaskedText *txtMailAddres, *txtMailPopSvr, *txtMailRvPort, *txtMailAcount, *txtMailPaswrd;
    // Radio buttons under one parent exclude each other by default. The POP, SMTP and MailSen2jy
    // sets therefore need separate parents or button groups; otherwise checking optSMTP1 would
    // uncheck optPOP1.
    QRadioButton *optPOP0, *optPOP1, *optPOP2;
    widgets::MaskedText *txtMailSmpSvr, *txtMailSnPort, *txtMailAcsmtp, *txtMailPasmtp, *txtMailMidnas;
    QRadioButton *optSMTP0, *optSMTP1, *optSMTP2;
    QPushButton *Command1, *cmdTeplate, *Command2, *cmdCopy;
    ClickLabel *lblP1, *Label2222;
    QPushButton *cmdTEST, *cmdTEST2, *cmdTEST4, *cmdMailGathId, *cmdESC, *cmdF12;
    QListWidget *List1;
    QLabel *lblFrom;
    // Held by value, so it is destroyed with the form and must not be deleted separately.
    QTimer Timer1;
    widgets::KeyPreview *keys;

    PackScreen values() const;
    void setValues(const PackScreen &v);
};

class FRM_TAVZS103 : public QWidget {
    Q_OBJECT
public:
    explicit FRM_TAVZS103(QWidget *parent = nullptr);
    ClickLabel *Label1;
    QPushButton *Command1;
    QLabel *imgHDCopy;
};

class FRM_MrcvSend : public QWidget {
    Q_OBJECT
public:
    explicit FRM_MrcvSend(QWidget *parent = nullptr);
    QPushButton *Command1, *Command2;
    QListWidget *List1;
};

// The program: its state and the handlers of the screen.
class PackSettingsProgram : public QObject {
    Q_OBJECT
public:
    explicit PackSettingsProgram(const QStringList &arguments);
    void start();

    // These raw pointers start null, and the class declares no destructor that would delete the
    // windows.
    FRM_TAVZS101 *form = nullptr;
    FRM_TAVZS103 *examples = nullptr;
    FRM_MrcvSend *traceWindow = nullptr;
    qint16 StartedByCollector = 0;
    qint16 LogOnFlagAtStart = 0;
    QString CollectionIdAtStart;
    QString TestKind;
    tav::MailPackSettings loaded;

    void SP_ChangeCollectionId();
    // Reports its outcome as a bool, whereas the other SP_ handlers return nothing to their
    // caller.
    bool SP_CheckMailPackSettings();
    void SP_ExecuteMailPackSettings();
    void SP_ExitTAVZS10();
    void SP_RunSendTest();
    void SP_RunReceiveTest();
    void SP_RunMailboxPurge();
    void SP_PollTestSession();
    void SP_MailPackSettingsTemplate();
    void SP_DisableTestButtons();
    void SP_EnableTestButtons();

private:
    bool commonTestStart(const QString &startText);
    void addLine(const QString &line);
};

void SP_MailPackSettingsMain(const QStringList &arguments);

} // namespace collect
