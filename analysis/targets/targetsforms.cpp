/*
 * Runs the three screens and the error window that lead a user from a campaign number through a
 * workbook to a registered target list. The screens hold widgets and pass their buttons on to
 * TargetProgram, which owns them, shows one at a time and carries the mode, the replacement and
 * the remembered sheet between them. A new or changed campaign goes from the number screen to the
 * workbook screen, where the sheets are converted, and on to the registration screen; a deletion
 * skips the workbook. Both the spreadsheet session and the settings are tied to the program's
 * life: the session is opened in start and ended, with the settings saved, on exit or before the
 * list print.
 */
#include "analysis/targets/targetsforms.h"

#include "excel/cells.h"

#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/panels.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/analysissource.h"
#include "data/pickersform.h"
#include "data/records.h"
#include "excel/presence.h"
#include "excel/spreadsheet.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace targets {

using kit::tw;
using widgets::MaskedText;

namespace {

// The button is also the context of the connection, so the link goes away with it. Running the
// action inside tav::guarded matters because an exception, such as the EndProgram thrown by
// startListPrint, must not travel through Qt's event loop.
void on(QPushButton *b, const std::function<void()> &fn)
{
    QObject::connect(b, &QPushButton::clicked, b, [fn] { tav::guarded(fn); });
}

void say(const QString &text, QWidget *parent)
{
    msgbox::show(text, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), parent);
}

// Changes only the base colour of this one field. A locked field takes the tooltip colour of the
// application palette, so it can be told from an open one.
void setFieldBackground(QWidget *field, bool enabled)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, enabled ? QColor(Qt::white) : QApplication::palette().color(QPalette::ToolTipBase));
    field->setPalette(p);
}

// The date is taken when the screen is built and is not refreshed. The height of 22 pixels is the
// same figure the callers subtract from the form height to find top.
QLabel *statusBar(QWidget *form, int top)
{
    auto *stb = kit::label(form, QStringLiteral("stb_Guaid"), QString(), QRect(0, top, form->width(), 22));
    stb->setFrameShape(QFrame::Panel);
    stb->setFrameShadow(QFrame::Sunken);
    stb->setText(QDateTime::currentDateTime().toString(QStringLiteral(" yyyy/MM/dd")));
    return stb;
}

// Common dressing of every screen: fixed size, title, panels, hard copy,
// function keys, Esc on the cancel button and Enter on a focused button.
widgets::KeyPreview *dress(QWidget *form, const QString &name, const QString &caption, int w, int h, QPushButton *esc)
{
    // Width and height arrive in twips, 15 to the pixel: 9600 by 6300 makes a form of 640 by 420
    // pixels. Callers read width() and height() afterwards, so this runs before the widgets that
    // depend on the size.
    form->setObjectName(name);
    form->setWindowTitle(caption);
    // Asks for a title bar without the usual window buttons, so a screen is left through its own
    // buttons, which go through TargetProgram.
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form->setFixedSize(w / 15, h / 15);
    auto *keys = new widgets::KeyPreview(form);
    // Esc is treated as a press of the cancel button and reported as handled; other keys return
    // false and are left to the bindings and the focused widget. The pointer is captured here, so
    // the button must exist before dress is called.
    keys->handler = [esc](QKeyEvent *e) {
        if (e->key() == Qt::Key_Escape && esc) {
            widgets::pressFunctionButton(esc);
            return true;
        }
        return false;
    };
    return keys;
}

void finishForm(QWidget *form)
{
    // Belongs at the end of each constructor: the hard copy image is placed from the final form
    // width, and the panels are applied after the form has been placed.
    panels::addPanels(form);
    // Left of the output and debug panels, which take the top right corner.
    printing::addHardCopyImage(form, form, QRect(form->width() - 236, 6, 32, 32));
    widgets::placeFormOnLoad(form, true);
    panels::applyPanels(form);
}

} // namespace

// ------------------------------------------------------------ number screen

TargetNumberScreen::TargetNumberScreen(TargetProgram *program)
{
    // The program pointer is kept by the button actions below. That holds because TargetProgram
    // deletes the screens in its own destructor.
    const TargetNames &n = targetNames(program->kind());
    cmdEsc = new QPushButton(QStringLiteral("ESC:メニューへ"), this);
    // Cutting the four characters of "FRM_" turns "FRM_TAVFL101" into the caption "(TAVFL101) ".
    // The other two screens build theirs in the same way.
    widgets::KeyPreview *keys = dress(this, n.numberForm, QStringLiteral("(%1) ").arg(n.numberForm.mid(4)), 9600, 6300, cmdEsc);
    auto *title = kit::label(this, QStringLiteral("Label6"), n.title, tw(300, 150, 5700, 420));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    kit::label(this, QStringLiteral("Label2"), n.numberCaption, tw(300, 900, 1300, 330));
    txtNumber = kit::input(this, n.numberField, 5, tw(1650, 860, 900, 360), MaskedText::Kind::DigitsOnly);
    lblFrmmemo = kit::label(this, QStringLiteral("lblFrmmemo"), QString(), tw(2650, 880, 6500, 330));
    lblFrmmemo->setFrameShape(QFrame::Panel);
    lblFrmmemo->setFrameShadow(QFrame::Sunken);
    auto *hint = kit::label(this, QStringLiteral("Label2_1"), n.numberHint, tw(300, 1350, 9000, 330));
    hint->setWordWrap(true);
    kit::label(this, QStringLiteral("Label11"), QStringLiteral("索引リストからの選択"), tw(300, 1950, 2500, 330));
    txtJyunb = kit::input(this, QStringLiteral("txtJyunb"), 1, tw(2850, 1920, 400, 360), MaskedText::Kind::DigitsOnly);
    lbl1Jyunb = kit::label(this, QStringLiteral("lbl1Jyunb"), QStringLiteral("1:先頭から"), tw(3350, 1950, 1300, 330));
    lbl2Jyunb = kit::label(this, QStringLiteral("lbl2Jyunb"), QStringLiteral("2:指定番号以降"), tw(4700, 1950, 1800, 330));
    cmdF2 = kit::button(this, QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"), tw(6600, 1880, 1800, 420));
    picHELP1 = kit::label(this, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"),
                          tw(2850, 2400, 5000, 330));
    picHELP1->hide();
    kit::label(this, QStringLiteral("Label5"), n.printCaption, tw(300, 3050, 3000, 330));
    cmdF7 = kit::button(this, QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"), tw(300, 3450, 2000, 480));
    cmdF8 = kit::button(this, QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"), tw(2450, 3450, 2000, 480));
    cmdF10 = kit::button(this, QStringLiteral("cmdF10"), QStringLiteral("F10:削　除"), tw(300, 4500, 2000, 480));
    cmdF11 = kit::button(this, QStringLiteral("cmdF11"), QStringLiteral("F11:新規入力"), tw(2450, 4500, 2000, 480));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:修　正"), tw(4600, 4500, 2000, 480));
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(tw(7200, 4500, 2000, 480));
    statusBar(this, height() - 22);
    int tab = 0;
    for (MaskedText *t : {txtNumber, txtJyunb}) {
        t->setProperty("tag", QStringLiteral("IN"));
        t->setProperty("tabIndex", tab++);
        t->setAutoTab(true);
    }
    // Ties the two label texts to the values "1" and "2" of the order field, with picHELP1 as the
    // hint that they can be clicked.
    kit::choiceLabels(txtJyunb, picHELP1, {{lbl1Jyunb, QStringLiteral("1")}, {lbl2Jyunb, QStringLiteral("2")}});
    // Brings a typed 42 to "00042" when the field is left, which is the form the registration
    // stores and the lookups compare with.
    kit::zeroPaddedOnLeave(txtNumber, 5);
    // A change of the number makes the heading beside it stale, so it is cleared at once. Code
    // that fills both must therefore set the number first and the heading after it.
    connect(txtNumber, &QLineEdit::textChanged, lblFrmmemo, [this] { lblFrmmemo->clear(); });
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F8, cmdF8);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F11, cmdF11);
    keys->bind(Qt::Key_F12, cmdF12);
    on(cmdF2, [program] { program->pickNumber(); });
    on(cmdF7, [program] { program->preview(); });
    on(cmdF8, [program] { program->print(); });
    on(cmdF10, [program] { program->openForDelete(); });
    on(cmdF11, [program] { program->openForNew(); });
    on(cmdF12, [program] { program->openForChange(); });
    on(cmdEsc, [program] { program->exitProgram(); });
    finishForm(this);
}

// ---------------------------------------------------- workbook choice screen

TargetWorkbookScreen::TargetWorkbookScreen(TargetProgram *program)
{
    // Both ways forward lead to proceed and differ only in the replacement they pass. The frame
    // for the partial change is shown by openForChange and hidden by openForNew.
    const TargetNames &n = targetNames(program->kind());
    cmdEsc = new QPushButton(QStringLiteral("ESC:処理せず前画面へ"), this);
    widgets::KeyPreview *keys = dress(this, n.choiceForm, QStringLiteral("(%1) ").arg(n.choiceForm.mid(4)), 10200, 6600, cmdEsc);
    auto *title = kit::label(this, QStringLiteral("Label6"), n.title, tw(300, 150, 6000, 420));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    kit::label(this, QStringLiteral("Label2"), n.numberCaption, tw(300, 800, 1300, 330));
    lblNumber = kit::label(this, n.numberLabel, QString(), tw(1650, 800, 1200, 330));
    lblKubun = kit::label(this, QStringLiteral("lblKubun"), QString(), tw(3000, 800, 1200, 330));
    auto *frame = kit::frame(this, QStringLiteral("Frame2"), QStringLiteral("外部データ（分析結果）の指定"), tw(300, 1300, 9600, 1500));
    txtInFname = kit::input(frame, QStringLiteral("txtInFname"), 0, tw(200, 500, 7300, 380));
    cmdF9 = kit::button(frame, QStringLiteral("cmdF9"), QStringLiteral("F9:参照"), tw(7650, 470, 1700, 440));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:次画面"), tw(7900, 2950, 2000, 480));
    famSITEI = kit::frame(this, QStringLiteral("famSITEI"), n.choicePartFrame, tw(300, 3650, 9600, 1650));
    kit::label(famSITEI, QStringLiteral("Label1"), QStringLiteral("外部データ（分析結果）の指定は不要です。"), tw(200, 450, 6000, 330));
    Command1 = kit::button(famSITEI, QStringLiteral("Command1"), n.choicePartButton, tw(200, 900, 7000, 480));
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(tw(300, 5500, 2800, 480));
    statusBar(this, height() - 22);
    txtInFname->setProperty("tag", QStringLiteral("IN"));
    txtInFname->setProperty("tabIndex", 0);
    keys->bind(Qt::Key_F9, cmdF9);
    keys->bind(Qt::Key_F12, cmdF12);
    on(cmdF9, [program] { program->chooseWorkbook(); });
    on(cmdF12, [program] { program->proceed(ReplaceAll); });
    on(Command1, [program] { program->proceed(ReplacePart); });
    on(cmdEsc, [program] { program->backToNumberScreen(); });
    finishForm(this);
}

// ------------------------------------------------------- registration screen

TargetRegistrationScreen::TargetRegistrationScreen(TargetProgram *program)
{
    // The kind is fixed for the life of the screen, so the layout for e-mail or direct mail is
    // settled once, here.
    const CampaignKind kind = program->kind();
    const bool mail = kind == CampaignKind::Mail;
    const TargetNames &n = targetNames(kind);
    // Created without a parent because dress needs the pointer now, while picExit, the panel it
    // belongs to, is built further down.
    cmdEsc = new QPushButton(QStringLiteral("ESC:処理せず前画面へ"));
    widgets::KeyPreview *keys =
        dress(this, n.registrationForm, QStringLiteral("(%1) ").arg(n.registrationForm.mid(4)), 12000, 10500, cmdEsc);
    auto *title = kit::label(this, QStringLiteral("Label6"), n.title, tw(300, 150, 6000, 420));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    lblKubun = kit::label(this, QStringLiteral("lblKubun"), QString(), tw(6600, 180, 1200, 330));
    // The number row stays below the debug panel of the top right corner.
    kit::label(this, QStringLiteral("Label2"), n.numberCaption, tw(300, 860, 1300, 330));
    lblNumber = kit::label(this, n.numberLabel, QString(), tw(1650, 860, 2200, 330));
    LBLg1 = kit::label(this, QStringLiteral("LBLg1"), n.numberingNote, tw(3900, 860, 7800, 330));

    famSettei = kit::frame(this, QStringLiteral("famSettei"), QStringLiteral("設定情報（各シートの１行目はタイトル行と想定）"),
                           tw(300, 1200, 11400, 3500));
    kit::label(famSettei, QString(), QStringLiteral("読込ファイル名"), tw(200, 400, 1700, 330));
    lblInFname = kit::label(famSettei, QStringLiteral("lblInFname"), QString(), tw(1950, 400, 9200, 330));
    kit::label(famSettei, QString(), QStringLiteral("シート名"), tw(200, 850, 1700, 330));
    List1 = kit::list(famSettei, QStringLiteral("List1"), tw(200, 1200, 4200, 2100));
    kit::label(famSettei, QStringLiteral("lblExSheetName"), QStringLiteral("一覧をクリックして指定"), tw(1950, 850, 2600, 330));
    kit::label(famSettei, QString(), QStringLiteral("会員番号の列名"), tw(4600, 850, 1800, 330));
    List2 = kit::list(famSettei, QStringLiteral("List2"), tw(4600, 1200, 4200, 2100));
    kit::label(famSettei, QStringLiteral("lblExRowName"), QStringLiteral("一覧をクリックして指定"), tw(6450, 850, 2600, 330));
    kit::label(famSettei, QStringLiteral("Label2"), QStringLiteral("データ数"), tw(9000, 1200, 1200, 330));
    lblKensu = kit::label(famSettei, QStringLiteral("lblKensu"), QStringLiteral("未定"), tw(9000, 1600, 1500, 330));
    kit::label(famSettei, QStringLiteral("Label2"), QStringLiteral("データ数"), tw(9000, 2150, 1200, 330));
    kit::label(famSettei, QStringLiteral("lblDataSu"), QStringLiteral("未決定"), tw(9000, 2550, 1500, 330));

    auto *basic = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("基本情報"), tw(300, 4850, 11400, mail ? 3300 : 1500));
    kit::label(basic, QString(), n.dateCaption, tw(200, 450, 1500, 330));
    imdKihYot = kit::date(basic, QStringLiteral("imdKihYot"), tw(1750, 420, 1800, 380));
    picHelp2 = kit::label(basic, QStringLiteral("picHelp2"), QStringLiteral("F4キーでカレンダーから入力できます"), tw(3700, 450, 4500, 330));
    picHelp2->hide();
    kit::label(basic, QString(), n.headingCaption, tw(200, 950, 1500, 330));
    txtKihMem = kit::input(basic, QStringLiteral("txtKihMem"), 64, tw(1750, 920, 4700, 380));
    // Only e-mail has a body, so txtHonBun and cmdBig are created only here. Other code tests
    // these pointers before using them, which is how it copes with direct mail.
    if (mail) {
        kit::label(basic, QStringLiteral("picHelp3"), QStringLiteral("見出しでも、★Ａ★等の特殊文字が使用できます。"), tw(6550, 950, 4750, 330));
        kit::label(basic, QStringLiteral("Label1"), QStringLiteral("説明"), tw(200, 1450, 1500, 330));
        kit::label(basic, QString(), QStringLiteral("本  文"), tw(200, 1900, 1500, 330));
        txtHonBun = new QPlainTextEdit(basic);
        txtHonBun->setObjectName(QStringLiteral("txtHonBun"));
        txtHonBun->setGeometry(tw(1750, 1450, 8000, 1700));
        cmdBig = kit::button(basic, QStringLiteral("cmdBig"), QStringLiteral("編集"), tw(9900, 1450, 1200, 440));
    }
    // Keeps a gap of 100 twips below the basic frame, which starts at 4850: 4850 + 3300 + 100 =
    // 8250 for e-mail and 4850 + 1500 + 100 = 6450 for direct mail. A change of the frame height
    // needs the same change here.
    const int lastTop = mail ? 8250 : 6450;
    auto *last = kit::frame(this, QStringLiteral("Frame3"), n.lastFrame, tw(300, lastTop, 11400, 800));
    kit::label(last, QString(), n.lastDateCaption, tw(200, 350, 1700, 330));
    lblPrnDate = kit::label(last, QStringLiteral("lblPrnDate"), QString(), tw(1950, 350, 2600, 330));
    kit::label(last, QString(), n.lastCountCaption, tw(4800, 350, 1700, 330));
    lblPrnKaz = kit::label(last, QStringLiteral("lblPrnKaz"), QString(), tw(6550, 350, 1800, 330));

    const int keysTop = lastTop + 950;
    // The buttons sit in small panels of their own so that setMode can show or hide a button
    // together with its explanation.
    picRUN = new QWidget(this);
    picRUN->setObjectName(QStringLiteral("picRUN"));
    picRUN->setGeometry(tw(300, keysTop, 2500, 520));
    cmdF12 = kit::button(picRUN, QStringLiteral("cmdF12"), QStringLiteral("F12:設定完了"), tw(0, 0, 2400, 480));
    picDEL = new QWidget(this);
    picDEL->setObjectName(QStringLiteral("picDEL"));
    picDEL->setGeometry(tw(3000, keysTop, 5000, 520));
    cmdF10 = kit::button(picDEL, QStringLiteral("cmdF10"), QStringLiteral("F10:削除"), tw(0, 0, 2000, 480));
    kit::label(picDEL, QStringLiteral("Label23"), QStringLiteral("F10 で削除します。"), tw(2150, 80, 2700, 330));
    picExit = new QWidget(this);
    picExit->setObjectName(QStringLiteral("picExit"));
    picExit->setGeometry(tw(8700, keysTop, 3000, 520));
    cmdEsc->setParent(picExit);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(tw(0, 0, 2900, 480));
    // Replaces the height given to dress, now that the key row is known. E-mail has keysTop 9200,
    // so 9900 / 15 + 22 = 682 pixels; direct mail has 7400, so 8100 / 15 + 22 = 562. The status
    // bar is placed from this height and has to follow it.
    setFixedSize(width(), (keysTop + 700) / 15 + 22);
    statusBar(this, height() - 22);
    int tab = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{imdKihYot, txtKihMem}) {
        w->setProperty("tag", QStringLiteral("IN"));
        w->setProperty("tabIndex", tab++);
    }
    // Lets eventFilter see the focus events of the date field, which drive the calendar hint.
    imdKihYot->installEventFilter(this);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F12, cmdF12);
    // Clearing the list or setting row -1 also raises this signal, and the test keeps that from
    // asking for a sheet that is not selected.
    connect(List1, &QListWidget::currentRowChanged, this, [program](int row) {
        if (row >= 0)
            tav::guarded([program] { program->loadColumns(); });
    });
    on(cmdF12, [program] { program->registerTargets(); });
    on(cmdF10, [program] { program->deleteNumber(); });
    on(cmdEsc, [program] { program->confirmBack(); });
    // The button exists only for e-mail; it moves the cursor into the body text.
    if (cmdBig)
        on(cmdBig, [this] { txtHonBun->setFocus(); });
    finishForm(this);
}

// Opens or locks the inputs and chooses the visible buttons from the mode alone. It sets the
// delete panel each time, so a caller that wants it hidden in delete mode has to hide it
// afterwards, as openForDelete does.
void TargetRegistrationScreen::setMode(const QString &mode)
{
    lblKubun->setText(mode);
    const bool open = mode != ModeDelete;
    for (QWidget *w : std::initializer_list<QWidget *>{imdKihYot, txtKihMem, List1, List2}) {
        w->setEnabled(open);
        setFieldBackground(w, open);
    }
    picDEL->setVisible(mode == ModeDelete);
    picRUN->setVisible(open);
    // The note that a number will be assigned makes sense only for a new campaign.
    LBLg1->setVisible(mode == ModeNew);
}

bool TargetRegistrationScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the hint follows the focus of the date field, and the event goes on to the
    // field because the base class decides the return value.
    if (watched == imdKihYot && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        picHelp2->setVisible(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

// --------------------------------------------------------------- error window

TargetErrorDialog::TargetErrorDialog(CampaignKind kind, QWidget *parent) : QDialog(parent)
{
    // Leaves cmdOut without an action, since the export needs the program; registerTargets
    // connects it for each dialog it opens. The counts and the log lines are filled in there as
    // well.
    setObjectName(QStringLiteral("FRM_TAVFKAIE"));
    setWindowTitle(QStringLiteral("(TAVFKAIE) "));
    setFixedSize(tw(0, 0, 9600, 7800).size());
    kit::label(this, QStringLiteral("Label2"), QStringLiteral("エラーが検出されました。処理を選択してください。"), tw(300, 200, 8000, 330));
    kit::label(this, QStringLiteral("Label3"), QStringLiteral("エラーのものは、"), tw(300, 650, 3600, 330));
    lblNg = kit::label(this, QStringLiteral("lblNg"), QString(), tw(4000, 650, 2600, 330));
    kit::label(this, QStringLiteral("Label4"), QStringLiteral("会員番号が登録済みでOKのものは、"), tw(300, 1050, 3600, 330));
    lblOK = kit::label(this, QStringLiteral("lblOK"), QString(), tw(4000, 1050, 2600, 330));
    List1 = kit::list(this, QStringLiteral("List1"), tw(300, 1500, 9000, 3000));
    kit::label(this, QStringLiteral("Label7"), QStringLiteral("下記に表示されているログ内容をファイルとして取り出す事ができます。"), tw(300, 4600, 9000, 330));
    kit::label(this, QStringLiteral("Label8"), QStringLiteral("取り出し後は、拡張子TXT に関連付けされているプログラムを起動し、表示します。"), tw(300, 4950, 9000, 330));
    kit::label(this, QStringLiteral("Label9"), QStringLiteral("保存等は起動されたプログラムで行ってください。"), tw(300, 5300, 9000, 330));
    cmdOut = kit::button(this, QStringLiteral("cmdOut"), QStringLiteral("取り出し実行"), tw(300, 5750, 2200, 480));
    cmdOK = kit::button(this, QStringLiteral("cmdOK"), QStringLiteral("ＯＫのものだけで処理を続行する"), tw(300, 6700, 4500, 480));
    cmdNG = kit::button(this, QStringLiteral("cmdNG"), QStringLiteral("処理を中止する"), tw(5000, 6700, 4300, 480));
    answer = QStringLiteral("OK"); // closing it otherwise goes on, as the first choice does
    // The answer is set before the dialog closes, because exec returns after that and the caller
    // reads answer, not the dialog's result code.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        answer = QStringLiteral("OK");
        accept();
    });
    connect(cmdNG, &QPushButton::clicked, this, [this] {
        answer = QStringLiteral("CAN");
        reject();
    });
    Q_UNUSED(kind);
    widgets::placeFormOnLoad(this, true);
}

// ------------------------------------------------------------------ program

TargetProgram::TargetProgram(CampaignKind kind, TargetProgramHooks hooks) : m_kind(kind), m_hooks(std::move(hooks))
{
    // The screens ask for kind() while they are being built, so m_kind has to be set by then,
    // which the initialiser list takes care of. Each screen lives as long as the program and is
    // only hidden and shown.
    m_number = new TargetNumberScreen(this);
    m_workbook = new TargetWorkbookScreen(this);
    m_registration = new TargetRegistrationScreen(this);
    // Without a hook the dialog is shown modally and the user's answer returned. A supplied hook
    // gets the filled dialog and decides in its place.
    if (!m_hooks.askErrors)
        m_hooks.askErrors = [](TargetErrorDialog &d) {
            d.exec();
            return d.answer;
        };
}

TargetProgram::~TargetProgram()
{
    // The screens were created without a parent, so nothing else would delete them.
    delete m_number;
    delete m_workbook;
    delete m_registration;
}

bool TargetProgram::start()
{
    // With a hook the program owns the spreadsheet through m_owned; otherwise it borrows the
    // shared session and m_owned stays empty. endSpreadsheet uses that difference to choose how to
    // close.
    if (m_hooks.startSpreadsheet) {
        m_owned = m_hooks.startSpreadsheet();
        m_app = m_owned.get();
    } else if (excel::SP_StartExcelApplication() == QLatin1String("OK")) {
        m_app = excel::SP_ExcelSession(); // the check, its messages and the session of every workbook program
    }
    // No screen has been shown yet; the caller reacts to false by ending the program.
    if (!m_app)
        return false;
    // processEvents below can already deliver clicks and keys, so the change button is held back
    // until the saved number has been loaded and the screen is up.
    m_number->cmdF12->setEnabled(false);
    loadSettings();
    QApplication::processEvents();
    m_number->show();
    m_number->cmdF12->setEnabled(true);
    QApplication::processEvents();
    SP_FocusFirstControl(m_number);
    return true;
}

void TargetProgram::loadSettings()
{
    const TargetSettings s = SP_LoadTargetSettings(m_kind);
    const QFileInfo path(s.workbookPath);
    // The folder of the last workbook becomes the start of the file dialog; it stays empty when no
    // path was saved, and chooseWorkbook then begins in the home folder.
    m_folder = s.workbookPath.isEmpty() ? QString() : path.absolutePath();
    m_number->txtNumber->setText(s.number);
    m_number->txtJyunb->setText(s.order);
    m_workbook->txtInFname->setText(s.workbookPath);
    // Comes after the number has been set, because setting it clears this label.
    const LookupResult memo = m_kind == CampaignKind::Mail ? SP_LookupMailMemo(SP_Db(), s.number) : SP_LookupDmMemo(SP_Db(), s.number);
    m_number->lblFrmmemo->setText(SP_TrimAll(memo.text));
}

void TargetProgram::saveSettings()
{
    // Takes the values straight from the widgets, so it must run while the screens still exist.
    // The path saved is the one currently on the workbook screen, which openForNew empties.
    SP_SaveTargetSettings(m_kind, {m_number->txtNumber->text(), m_number->txtJyunb->text(), m_workbook->txtInFname->text()});
}

void TargetProgram::exitProgram()
{
    // The spreadsheet is ended and the settings are saved in a callback handed to the common exit
    // routine, which decides when it runs.
    tav::SP_ExitProgram([this] {
        endSpreadsheet();
        saveSettings();
    });
}

// Can be called more than once: m_app is cleared at the end, and a later call returns at once.
void TargetProgram::endSpreadsheet()
{
    if (!m_app)
        return;
    if (m_owned) {
        // A spreadsheet that fails to quit must not stop the program from ending, so the error is
        // dropped and the object released all the same.
        try {
            m_owned->quit();
        } catch (const excel::Error &) {
        }
        m_owned.reset();
    } else {
        // The shared session is ended through its own function, since this program holds only a
        // plain pointer to it.
        excel::SP_EndExcelSession();
    }
    m_app = nullptr;
}

// The other screens are hidden before the wanted one appears. Pending events are handled in
// between so that the screen is up before a field gets the focus.
void TargetProgram::showOnly(QWidget *screen)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_number, m_workbook, m_registration})
        if (w != screen)
            w->hide();
    screen->show();
    QApplication::processEvents();
    SP_FocusFirstControl(screen);
}

void TargetProgram::pickNumber()
{
    // The digit is checked first because it is passed to the list below as its mode.
    if (SP_CheckSelection(m_number->txtJyunb, QStringLiteral("12"), QStringLiteral("NULLNG")) == QLatin1String("NG"))
        return;
    PickerRequest req;
    req.startKey = m_number->txtNumber->text();
    req.mode = SP_ToInt(m_number->txtJyunb->text());
    const PickerRequest r = m_kind == CampaignKind::Mail ? SP_PickFromMailList(req, m_number) : SP_PickFromDmList(req, m_number);
    // A cancelled list leaves the number and its heading as they were.
    if (r.result == QLatin1String("CAN"))
        return;
    m_number->txtNumber->setText(r.chosenKey);
    const LookupResult memo = m_kind == CampaignKind::Mail ? SP_LookupMailMemo(SP_Db(), r.chosenKey) : SP_LookupDmMemo(SP_Db(), r.chosenKey);
    m_number->lblFrmmemo->setText(SP_TrimAll(memo.text));
}

// Shared by preview, print, delete and change, which need an existing campaign of the analysis
// pack; a new campaign does not call it. On refusal it shows the message and returns the cursor to
// the number, so callers just stop.
bool TargetProgram::checkNumber()
{
    const PackNumberCheck c = SP_CheckAnalysisPackNumber(SP_Db(), m_kind, m_number->txtNumber->text());
    if (c.status == QLatin1String("OK"))
        return true;
    msgbox::show(c.message, c.critical ? msgbox::Icon::Critical : msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_number);
    m_number->txtNumber->setFocus();
    return false;
}

void TargetProgram::preview()
{
    if (checkNumber())
        startListPrint(QStringLiteral("SCR"));
}

void TargetProgram::print()
{
    // The number is checked before the question, so the user is not asked to confirm a print that
    // would then be refused.
    if (!checkNumber())
        return;
    if (msgbox::show(targetNames(m_kind).printQuestion, msgbox::Icon::Question, msgbox::Buttons::OkCancel, QString(),
                     m_number) == msgbox::Answer::Ok)
        startListPrint(QStringLiteral("LPT"));
}

// Hands over to the print program and ends this one. The request is written before the other
// program starts, and nothing after a call to this function is reached, because it leaves by
// throwing EndProgram.
void TargetProgram::startListPrint(const QString &device)
{
    const TargetNames &n = targetNames(m_kind);
    m_number->hide();
    QApplication::processEvents();
    tav::JobRequestRecord job;
    const tav::SystemSettings &s = tav::ctx().settings;
    job.setField(1, n.code);
    // "LPT" stands for the printer and is replaced by the output port from the settings, while
    // "SCR" for the preview is passed on as it is.
    job.setField(2, device == QLatin1String("LPT") ? s.outputPort : device);
    job.setField(3, QStringLiteral("OUT"));
    job.setField(4, s.outputTarget);
    job.setField(5, m_number->txtNumber->text());
    job.setField(6, m_number->txtNumber->text());
    tav::WriteJobRequest(job);
    // Has to come before unloadForms, since the settings are read from the fields of the screens.
    saveSettings();
    endSpreadsheet();
    ::SP_CloseDatabases();
    tav::unloadForms();
    // The launch token stays: the print program passes its start check and
    // starts this program again when it ends.
    tav::SP_StartProgram(n.printProgram);
    throw EndProgram(QString(), false);
}

void TargetProgram::showCampaign(const QString &number)
{
    const CampaignView v = campaignView(SP_Db(), m_kind, number);
    TargetRegistrationScreen *r = m_registration;
    // This label is more than display: registration and deletion take the number they work on from
    // it.
    r->lblNumber->setText(m_number->txtNumber->text());
    r->lblInFname->setText(SP_TrimAll(m_workbook->txtInFname->text()));
    SP_SetNumberText(r->imdKihYot, v.plannedDate);
    r->txtKihMem->setText(v.heading);
    r->lblPrnDate->setText(v.lastRun);
    r->lblPrnKaz->setText(v.lastCount);
    // Direct mail has no body field. For e-mail the lines come from the readBody hook, and without
    // a hook the field is emptied so that no text of an earlier campaign remains.
    if (r->txtHonBun) {
        const QStringList lines = m_hooks.readBody ? m_hooks.readBody(SP_TrimAll(v.bodyFile)) : QStringList();
        r->txtHonBun->setPlainText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\n")));
    }
}

void TargetProgram::openForDelete()
{
    if (!checkNumber())
        return;
    m_mode = ModeDelete;
    // Fills the workbook path as well, so the lines below must follow it: a deletion has nothing
    // to do with a workbook, and the lists may still hold sheets from earlier work.
    showCampaign(m_number->txtNumber->text());
    m_registration->List1->clear();
    m_registration->List2->clear();
    m_registration->lblInFname->clear();
    m_registration->lblKensu->clear();
    m_registration->setMode(m_mode);
    showOnly(m_registration);
    const qint32 sent = campaignHistoryCount(SP_Db(), m_kind, m_number->txtNumber->text());
    // Runs after setMode, which has just made the delete panel visible. The campaign stays on
    // view, but the panel with the delete button is taken away and the reason is given.
    if (sent != 0) {
        m_registration->picDEL->hide();
        say(notDeletableMessage(m_kind, sent), m_registration);
    }
}

// Hiding the partial-change frame leaves full replacement as the only way on, since a new campaign
// has no target list to keep. The remembered sheet and column are not cleared, so they are offered
// again if the new workbook has them too.
void TargetProgram::openForNew()
{
    m_mode = ModeNew;
    m_workbook->lblKubun->setText(m_mode);
    m_workbook->txtInFname->clear();
    m_workbook->famSITEI->hide();
    showOnly(m_workbook);
}

void TargetProgram::openForChange()
{
    if (!checkNumber())
        return;
    m_mode = ModeChange;
    m_workbook->lblKubun->setText(m_mode);
    // The source file written at the last full registration tells which workbook, sheet and column
    // the targets came from; they become the starting point of the change.
    const AnalysisSource src = SP_ReadAnalysisSourceFile(SP_AnalysisTargetFilePath(m_number->txtNumber->text(), m_kind));
    m_workbook->txtInFname->setText(src.workbook);
    m_remembered = {src.sheet, src.column};
    m_workbook->lblNumber->setText(m_number->txtNumber->text());
    m_workbook->famSITEI->show();
    showOnly(m_workbook);
}

void TargetProgram::prepareSheetChoice()
{
    TargetRegistrationScreen *r = m_registration;
    // Emptied before the conversion, so that after a failure no sheet of another workbook can be
    // chosen. The registration then refuses because no sheet is selected.
    r->List1->clear();
    r->List2->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList sheets;
    try {
        sheets = SP_ConvertWorkbookSheetsToCsv(*m_app, m_kind, m_workbook->txtInFname->text());
    } catch (const excel::Error &e) {
        // Each override needs its own restore. It is done before the message box, so the user does
        // not answer it under a wait cursor.
        QApplication::restoreOverrideCursor();
        msgbox::show(QStringLiteral("ブックを読み込めませんでした。\r") + e.text(), msgbox::Icon::Critical,
                     msgbox::Buttons::Ok, QString(), m_workbook);
        return;
    }
    QApplication::restoreOverrideCursor();
    // Filling the list must not load columns for a row nobody chose. Ending on row -1 also makes
    // the later choice a real change, so that even row 0 raises the signal.
    r->List1->blockSignals(true);
    r->List1->addItems(sheets);
    r->List1->setCurrentRow(-1);
    r->List1->blockSignals(false);
    // Reads the titles from the CSV files the conversion has just written, and only for the sheet
    // that is being considered.
    const SheetChoice c = preselectedSheet(sheets, m_remembered, [this](const QString &sheet) {
        return SP_LoadSheetColumns(m_kind, sheet).titles;
    });
    if (!c.sheet.isEmpty()) {
        r->List1->setCurrentRow(int(sheets.indexOf(c.sheet))); // loads the columns
        if (!c.column.isEmpty()) {
            // Selecting the sheet has filled List2 by now, because the signal runs loadColumns
            // before setCurrentRow returns. The column can therefore be looked up by its exact
            // title.
            const QList<QListWidgetItem *> found = r->List2->findItems(c.column, Qt::MatchExactly);
            if (!found.isEmpty())
                r->List2->setCurrentItem(found.first());
        }
    }
}

void TargetProgram::proceed(const QString &replacement)
{
    // Anything other than the full replacement is taken as the partial one, so m_replacement only
    // holds one of the two known values.
    m_replacement = replacement == ReplaceAll ? ReplaceAll : ReplacePart;
    TargetRegistrationScreen *r = m_registration;
    if (m_replacement == ReplaceAll) {
        // Checked before the conversion, so a missing or foreign file is reported in plain words
        // and the spreadsheet is not asked to open it.
        const QString problem = SP_CheckSourceWorkbook(m_workbook->txtInFname->text());
        if (!problem.isEmpty()) {
            say(problem, m_workbook);
            m_workbook->txtInFname->setFocus();
            return;
        }
        prepareSheetChoice();
        r->famSettei->show();
    } else {
        // A partial change does not touch the target list, so the sheet and column lists are
        // hidden and the checks on them are skipped later.
        r->famSettei->hide();
    }
    if (m_mode == ModeNew) {
        r->lblNumber->setText(QStringLiteral("自動発番されます"));
        // Zero stands for a date not yet entered, and registerTargets refuses it.
        r->imdKihYot->setNumber(0);
        r->txtKihMem->clear();
        r->lblPrnDate->clear();
        r->lblPrnKaz->clear();
        r->lblInFname->setText(SP_TrimAll(m_workbook->txtInFname->text()));
    } else {
        // The number was checked on the first screen, but the row can have been deleted in the
        // meantime; an empty number in the view reveals that.
        if (campaignView(SP_Db(), m_kind, m_number->txtNumber->text()).number.isEmpty()) {
            say(QStringLiteral("該当№のデータはありません。"), m_workbook);
            backToNumberScreen();
            return;
        }
        showCampaign(m_number->txtNumber->text());
    }
    r->setMode(m_mode);
    showOnly(r);
}

void TargetProgram::chooseWorkbook()
{
    // Begins in the folder of the last workbook, or in the home folder when none is known.
    const QString start = m_folder.isEmpty() ? QDir::homePath() : m_folder;
    // The suite's own open dialog, which shows its files as the other screens do.
    const DialogResult d = SP_ChooseOpenFile(m_workbook, start, QString(),
                                             QStringLiteral("(*.XLS;*.XLSX;*.ODS)|*.XLS;*.XLSX;*.ODS"), QString());
    if (d.status != QLatin1String("OK"))
        return;
    const QFileInfo info(QDir(d.folder).filePath(d.fileName));
    const QString path = info.absolutePath() + u'/' + excel::withXlsExtension(info.fileName());
    m_workbook->txtInFname->setText(path);
    // Kept so that the next call starts where this file was found; a cancelled dialog has returned
    // before this point.
    m_folder = info.absolutePath();
}

void TargetProgram::backToNumberScreen() { showOnly(m_number); }

void TargetProgram::confirmBack()
{
    // Only the registration screen asks before going back, as entries would be lost there; the
    // workbook screen returns without a question.
    if (msgbox::show(QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"), msgbox::Icon::Exclamation,
                     msgbox::Buttons::OkCancel, QString(), m_registration) != msgbox::Answer::Ok)
        return;
    showOnly(m_number);
}

void TargetProgram::loadColumns()
{
    TargetRegistrationScreen *r = m_registration;
    QListWidgetItem *item = r->List1->currentItem();
    if (!item) {
        say(QStringLiteral("シート名を選択してください"), r);
        return;
    }
    const SheetColumns c = SP_LoadSheetColumns(m_kind, item->text());
    r->List2->clear();
    r->List2->addItems(c.titles);
    // No column is chosen by default, so the user or prepareSheetChoice has to pick one, and a
    // forgotten choice is caught at registration.
    r->List2->setCurrentRow(-1);
    // The count stops at 60000 and serves as information only; the registration goes through the
    // sheet itself.
    r->lblKensu->setText(SP_FormatRight(static_cast<long>(c.dataLines), QStringLiteral("###,##0")).trimmed());
}

// Checks the entries, reads the sheet, lets the user decide about refused lines and then stores.
// Nothing is stored before the last of these steps, so each earlier return leaves the campaign as
// it was; reading the sheet does replace the log file.
void TargetProgram::registerTargets()
{
    TargetRegistrationScreen *r = m_registration;
    const bool mail = m_kind == CampaignKind::Mail, all = m_replacement == ReplaceAll;
    // The cursor is moved only to a field that can take it; tests on the lists pass no field and
    // show just the message.
    auto refuse = [r](const QString &message, QWidget *focus) {
        say(message, r);
        if (focus && focus->isEnabled() && focus->isVisible())
            focus->setFocus();
    };
    if (r->imdKihYot->number() == 0)
        return refuse(QStringLiteral("省略できません。"), r->imdKihYot);
    if (all && !r->List1->currentItem())
        return refuse(QStringLiteral("シート名を選択してください"), nullptr);
    // Heading and body are required for e-mail only; a direct-mail campaign may be stored without
    // a memo.
    if (mail && trimHalfWidthSpaces(r->txtKihMem->text()).isEmpty())
        return refuse(QStringLiteral("見出しを入力してください"), r->txtKihMem);
    if (mail && trimHalfWidthSpaces(r->txtHonBun->toPlainText()).isEmpty())
        return refuse(QStringLiteral("本文を入力してください"), r->cmdBig);
    if (all && !r->List2->currentItem())
        return refuse(QStringLiteral("列を選択してください"), nullptr);

    Registration reg;
    reg.mode = m_mode;
    reg.replacement = m_replacement;
    // For a new campaign the label holds a notice instead of a number; the store ignores it then
    // and draws its own.
    reg.number = r->lblNumber->text();
    reg.plannedDate = QString::number(r->imdKihYot->number());
    reg.heading = r->txtKihMem->text();
    // The text field parts its lines with a line feed, which is turned into a carriage return
    // before the store splits the body into lines.
    if (r->txtHonBun)
        reg.body = r->txtHonBun->toPlainText().replace(u'\n', u'\r');
    reg.workbookPath = SP_TrimAll(r->lblInFname->text());
    QStringList accepted;
    if (all) {
        reg.sheet = r->List1->currentItem()->text();
        reg.column = r->List2->currentItem()->text();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The rows of List2 are the title fields in sheet order, so row 0 is column 1. Going by
        // position keeps two columns with the same title apart.
        const SheetRead read = SP_ReadSheetIntoTargetList(SP_Db(), m_kind, reg.sheet, r->List2->currentRow() + 1);
        QApplication::restoreOverrideCursor();
        if (read.refused != 0) {
            // Replaces the count of data lines with the number of members that remain, so the
            // screen behind the window shows what would be registered.
            r->lblKensu->setText(SP_FormatRight(static_cast<long>(read.accepted.size()), QStringLiteral("###,##0")).trimmed());
            TargetErrorDialog dialog(m_kind, r);
            dialog.lblNg->setText(fullWidthCount(read.refused));
            dialog.lblOK->setText(fullWidthCount(qint32(read.accepted.size())));
            dialog.List1->addItems(read.log);
            // The dialog is the context of the connection and is captured by reference; that is
            // sound because both end with this block.
            QObject::connect(dialog.cmdOut, &QPushButton::clicked, &dialog, [this, &dialog] { exportLog(&dialog); });
            // Only the cancel button gives "CAN". Closing the window in another way goes on with
            // the accepted members.
            if (m_hooks.askErrors(dialog) == QLatin1String("CAN"))
                return;
        }
        // Also catches a CSV that could not be opened, which arrives here as an empty result
        // without refusals.
        if (read.accepted.isEmpty())
            return say(QStringLiteral("データ件数が０件です。"), r);
        accepted = read.accepted;
    }
    const RegistrationResult done = SP_StoreTargetCampaign(SP_Db(), m_kind, reg, accepted, {m_hooks.writeBody});
    if (done.status != QLatin1String("OK")) {
        if (!done.message.isEmpty())
            say(done.message, r);
        return;
    }
    // Remembered only after a successful full registration; with a partial change reg.sheet and
    // reg.column are empty and would wipe out the earlier choice.
    if (all)
        m_remembered = {reg.sheet, reg.column};
    // For a new campaign this is where the assigned number first appears. It is set before the
    // heading is looked up, since the change of number clears the heading.
    m_number->txtNumber->setText(done.number);
    showOnly(m_number);
    const LookupResult memo = mail ? SP_LookupMailMemo(SP_Db(), done.number) : SP_LookupDmMemo(SP_Db(), done.number);
    m_number->lblFrmmemo->setText(SP_TrimAll(memo.text));
}

void TargetProgram::deleteNumber()
{
    if (msgbox::show(QStringLiteral("削除してもよろしいですか？"), msgbox::Icon::None, msgbox::Buttons::OkCancel, QString(),
                     m_registration) != msgbox::Answer::Ok)
        return;
    // Uses the number on the registration screen, which is the campaign the user has just been
    // shown.
    SP_DeleteTargetCampaign(SP_Db(), m_kind, SP_TrimAll(m_registration->lblNumber->text()));
    showOnly(m_number);
}

void TargetProgram::exportLog(QWidget *owner)
{
    // Tries TEMP, then TMP, then Qt's own idea of the temporary folder, so there is a target even
    // when neither variable is set.
    QString folder = SP_GetEnvironment(QStringLiteral("TEMP"));
    if (folder.isEmpty())
        folder = SP_GetEnvironment(QStringLiteral("TMP"));
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QString target = QDir(folder).filePath(QStringLiteral("分析パック準備ログ.TXT"));
    QFile source(registrationLogPath(m_kind));
    // The log is copied byte for byte to a second file, so the program that opens it works on the
    // copy while the next sheet read rewrites the log itself.
    if (!source.open(QIODevice::ReadOnly) || !textfile::writeFileAtomic(target, source.readAll())) {
        say(QStringLiteral("0 ") + target + QStringLiteral(" \rログファイルを取り出せません"), owner);
        return;
    }
    // By the convention of ShellExecute a result of 32 or less means failure, here most likely
    // that no program is linked to the extension.
    if (SP_ShellExecute(owner, target, QString(), QString()) <= 32)
        say(QStringLiteral("0 ") + target + QStringLiteral(" \r関連づけされたプログラムが無いためとりだせません"), owner);
}

void SP_TargetsFromAnalysisMain(CampaignKind kind, TargetProgramHooks hooks)
{
    // Kept in a static pointer rather than on the stack: the screens and their buttons go on using
    // the program object after this function has returned.
    static TargetProgram *program = nullptr;
    program = new TargetProgram(kind, std::move(hooks));
    // If no spreadsheet could be started, the program leaves by its normal exit, which copes with
    // a session that was never opened.
    if (!program->start())
        program->exitProgram();
}

} // namespace targets
