/*
 * Builds the three shop windows and steers the user between them. The form classes hold controls
 * and small focus behaviour, while ShopSettingsProgram owns the forms, connects their buttons and
 * does the database and printing work. An open method on the code screen sets m_mode, fills the
 * detail screen and calls showDetail(); saving, deleting or backing out returns through
 * showCode(). Between those steps m_mode, m_storedPassword and the label lblShpCod carry the state
 * of the open shop. The constructor only builds and connects, so start() has to follow to load the
 * last code and show the first window.
 */
#include "settings/shopsettingsform.h"
#include "common/panels.h"

#include "common/context.h"
#include "common/database.h"
#include "common/endprogram.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/login.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/switching.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/pickersform.h"
#include "data/postalcode.h"
#include "printing/hardcopy.h"
#include "settings/senderemail.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace shopsettings {

namespace {

using widgets::MaskedText;

const char *Caption = "(TAVE0101) ";

void banner(QWidget *form)
{
    auto *b = kit::label(form, QStringLiteral("lblTitle"), QStringLiteral("店情報設定"), QRect(10, 8, 300, 28));
    QFont f = b->font();
    f.setPointSize(16);
    f.setBold(true);
    b->setFont(f);
}

void info(const QString &text, msgbox::Icon icon, QWidget *parent)
{
    msgbox::show(text, icon, msgbox::Buttons::Ok, QString(), parent);
}

} // namespace

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the press first. The signal then goes out on the press itself, for
    // whichever mouse button it was, without waiting for the release.
    QLabel::mousePressEvent(event);
    emit clicked();
}


// ------------------------------------------------------------- code screen

FRM_TAVE0101::FRM_TAVE0101(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVE0101"));
    setWindowTitle(QLatin1String(Caption));
    setFixedSize(widgets::twips(9600), widgets::twips(6000));
    banner(this);
    panels::addPanels(this);

    kit::label(this, QString(), QStringLiteral("店番号"), QRect(20, 60, 70, 22));
    txtShpCod = kit::input(this, QStringLiteral("txtShpCod"), 4, QRect(95, 60, 60, 22), MaskedText::Kind::Any);
    txtShpCod->setAutoTab(true);
    txtShpCod->installEventFilter(this);
    lblFrmmemo = kit::label(this, QStringLiteral("lblFrmmemo"), QString(), QRect(165, 60, 420, 22));
    lblFrmmemo->setFrameShape(QFrame::Panel);

    QGroupBox *pick = kit::frame(this, QString(), QStringLiteral("索引リストからの選択"), QRect(20, 100, 380, 120));
    txtJyunb = kit::input(pick, QStringLiteral("txtJyunb"), 1, QRect(15, 30, 30, 22));
    txtJyunb->setAutoTab(true);
    txtJyunb->installEventFilter(this);
    lbl1Jyunb = new ClickLabel(QStringLiteral("1:先頭から"), pick);
    lbl1Jyunb->setObjectName(QStringLiteral("lbl1Jyunb"));
    lbl1Jyunb->setGeometry(60, 25, 150, 18);
    lbl2Jyunb = new ClickLabel(QStringLiteral("2:指定番号以降"), pick);
    lbl2Jyunb->setObjectName(QStringLiteral("lbl2Jyunb"));
    lbl2Jyunb->setGeometry(60, 47, 150, 18);
    cmdF2 = kit::button(pick, QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"), QRect(230, 30, 130, 32));
    picHELP1 = kit::label(pick, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"), QRect(15, 80, 350, 20));
    // Hidden at first; eventFilter() shows it only while txtJyunb has the focus.
    picHELP1->hide();
    for (auto [l, v] : {std::pair{lbl1Jyunb, "1"}, std::pair{lbl2Jyunb, "2"}}) {
        // Captured by value in the lambda below, because this variable ends with each pass of the
        // loop while the connection lives on.
        const QString value = QLatin1String(v);
        connect(l, &ClickLabel::clicked, this, [this, value] {
            // The label can still be clicked when the field is disabled, so the field's state is
            // checked here.
            if (!txtJyunb->isEnabled())
                return;
            txtJyunb->setText(value);
            txtJyunb->setFocus();
        });
    }

    QGroupBox *prn = kit::frame(this, QString(), QStringLiteral("店情報の印刷"), QRect(420, 100, 200, 120));
    cmdF7 = kit::button(prn, QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"), QRect(15, 30, 170, 32));
    cmdF8 = kit::button(prn, QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"), QRect(15, 70, 170, 32));

    picRUN = new QWidget(this);
    picRUN->setObjectName(QStringLiteral("picRUN"));
    picRUN->setGeometry(180, 320, 450, 50);
    cmdF10 = kit::button(picRUN, QStringLiteral("cmdF10"), QStringLiteral("F10:削　除"), QRect(0, 5, 140, 40));
    cmdF11 = kit::button(picRUN, QStringLiteral("cmdF11"), QStringLiteral("F11:新規入力"), QRect(150, 5, 140, 40));
    cmdF12 = kit::button(picRUN, QStringLiteral("cmdF12"), QStringLiteral("F12:修　正"), QRect(300, 5, 140, 40));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), QRect(20, 325, 150, 40));
    // width() is already the final width because setFixedSize() ran at the top; the image starts
    // 45 pixels from the right edge.
    imgHDCopy = printing::addHardCopyImage(this, this, QRect(width() - 45, 8, 32, 32));

    // Keys are bound to buttons and not to actions, so a key and a click end in the same handler,
    // the one ShopSettingsProgram connects to the button.
    keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F8, cmdF8);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F11, cmdF11);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    setTabOrder(txtShpCod, txtJyunb);
}

// Watches the two fields from outside, which spares a subclass for each. The event is not consumed
// here: the base class result is returned, so the field still does its own focus handling.
bool FRM_TAVE0101::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtShpCod) {
        // Runs whenever the focus leaves the code field, also towards a button, so a clicked
        // action that took the focus reads the padded code. Typing "12" and leaving gives "0012";
        // leaving an empty field gives "0000", which is no longer blank for later checks.
        if (event->type() == QEvent::FocusOut)
            txtShpCod->setText(normaliseShopCode(txtShpCod->text()));
    } else if (watched == txtJyunb) {
        if (event->type() == QEvent::FocusIn)
            picHELP1->show();
        else if (event->type() == QEvent::FocusOut)
            picHELP1->hide();
    }
    return QWidget::eventFilter(watched, event);
}

// ----------------------------------------------------------- detail screen

FRM_TAVE0102::FRM_TAVE0102(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVE0102"));
    setWindowTitle(QLatin1String(Caption));
    setFixedSize(widgets::twips(14400), widgets::twips(10200));
    banner(this);
    panels::addPanels(this);
    const auto full = MaskedText::Kind::FullWidthOnly;

    kit::label(this, QString(), QStringLiteral("店番号"), QRect(20, 50, 60, 22));
    lblShpCod = kit::label(this, QStringLiteral("lblShpCod"), QString(), QRect(85, 50, 60, 22));
    lblShpCod->setFrameShape(QFrame::Panel);
    lblKubun = kit::label(this, QStringLiteral("lblKubun"), QString(), QRect(155, 50, 60, 22));
    lblKubun->setFrameShape(QFrame::Panel);

    QGroupBox *shop = kit::frame(this, QString(), QStringLiteral("店情報"), QRect(10, 80, 470, 290));
    int y = 25;
    // Places the caption, returns its height for the input beside it and moves y down by 30. The
    // order of the calls is therefore the order on screen: the name lands at 25, the postal code
    // at 55, the first address line at 85.
    auto row = [&](const QString &caption) {
        kit::label(shop, QString(), caption, QRect(10, y, 100, 22));
        const int at = y;
        y += 30;
        return at;
    };
    txtShpNam = kit::input(shop, QStringLiteral("txtShpNam"), 40, QRect(110, row(QStringLiteral("店名")), 340, 22), full);
    // Kept in a variable because two fields and two buttons share this row; calling row() again
    // would start a new one.
    const int zy = row(QStringLiteral("郵便番号"));
    txtShpZip1 = kit::input(shop, QStringLiteral("txtShpZip1"), 3, QRect(110, zy, 40, 22), MaskedText::Kind::DigitsOnly);
    txtShpZip1->setAutoTab(true);
    txtShpZip2 = kit::input(shop, QStringLiteral("txtShpZip2"), 4, QRect(160, zy, 50, 22), MaskedText::Kind::DigitsOnly);
    cmdF2 = kit::button(shop, QStringLiteral("cmdF2"), QStringLiteral("F2:住所設定"), QRect(220, zy - 3, 100, 28));
    cmdF3 = kit::button(shop, QStringLiteral("cmdF3"), QStringLiteral("F3:住所設定(府県も）"), QRect(325, zy - 3, 140, 28));
    txtShpAd1 = kit::input(shop, QStringLiteral("txtShpAd1"), 40, QRect(110, row(QStringLiteral("住所１")), 340, 22), full);
    txtShpAd2 = kit::input(shop, QStringLiteral("txtShpAd2"), 40, QRect(110, row(QStringLiteral("住所２")), 340, 22), full);
    txtShpAd3 = kit::input(shop, QStringLiteral("txtShpAd3"), 40, QRect(110, row(QStringLiteral("住所3/店修飾")), 340, 22), full);
    txtShpDw1 = kit::input(shop, QStringLiteral("txtShpDw1"), 14, QRect(110, row(QStringLiteral("電話番号１")), 150, 22));
    txtShpDw2 = kit::input(shop, QStringLiteral("txtShpDw2"), 14, QRect(110, row(QStringLiteral("電話２")), 150, 22));
    // After seven rows y stands at 235, just below the last field. A row added above moves this
    // hint down with it.
    picHelpHan = kit::label(shop, QStringLiteral("picHelpHan"), QStringLiteral("半角文字は入力できません"), QRect(110, y, 300, 20));
    picHelpHan->hide();

    QGroupBox *memo = kit::frame(this, QString(), QStringLiteral("メモ"), QRect(10, 375, 470, 60));
    kit::label(memo, QString(), QStringLiteral("メモ"), QRect(10, 25, 60, 22));
    txtShpMem = kit::input(memo, QStringLiteral("txtShpMem"), 96, QRect(70, 25, 390, 22), full);
    txtShpMem->setDownMovesOn(false);

    QGroupBox *mail = kit::frame(this, QString(), QStringLiteral("Ｅメール(差出人情報)"), QRect(490, 80, 450, 290));
    // y is reused for the right-hand column. mrow() captures the same variable, so the left column
    // must be finished before this line.
    y = 25;
    auto mrow = [&](const QString &caption) {
        kit::label(mail, QString(), caption, QRect(10, y, 110, 22));
        const int at = y;
        y += 30;
        return at;
    };
    txtEmaSMP = kit::input(mail, QStringLiteral("txtEmaSMP"), 32, QRect(125, mrow(QStringLiteral("送信サーバ")), 250, 22));
    // The example text sits in the gap under its field. The server field is at 25 and y is then
    // 55, so the text goes to 47; adding 8 puts the next row at 63, clear of it.
    kit::label(mail, QStringLiteral("lblRei1"), QStringLiteral("例）smtp.example.ne.jp"), QRect(125, y - 8, 250, 14));
    y += 8;
    txtEmaPOP = kit::input(mail, QStringLiteral("txtEmaPOP"), 32, QRect(125, mrow(QStringLiteral("アカウント")), 250, 22));
    txtEmaAdr = kit::input(mail, QStringLiteral("txtEmaAdr"), 32, QRect(125, mrow(QStringLiteral("Emailアドレス")), 250, 22));
    kit::label(mail, QStringLiteral("lblRei2"), QStringLiteral("例）shop@example.ne.jp"), QRect(125, y - 8, 250, 14));
    y += 8;
    const int py = mrow(QStringLiteral("パスワード"));
    txtEmaPsw = kit::input(mail, QStringLiteral("txtEmaPsw"), 32, QRect(125, py, 180, 22));
    txtEmaPsw->setEchoMode(QLineEdit::Password);
    Command2 = kit::button(mail, QStringLiteral("Command2"), QStringLiteral("見える形で入力する"), QRect(310, py - 2, 130, 26));
    kit::label(mail, QString(), QStringLiteral("SMTP認証"), QRect(10, y, 110, 22));
    // The three buttons share one parent, so Qt lets only one of them be checked at a time.
    // setSmtpCode() relies on this when it checks a button without clearing the others.
    optSMTP1 = kit::option(mail, QStringLiteral("optSMTP1"), QStringLiteral("する"), QRect(125, y, 300, 20));
    optSMTP2 = kit::option(mail, QStringLiteral("optSMTP2"), QStringLiteral("する(SSL:セキュリティで保護されたパスワード認証)"), QRect(125, y + 20, 320, 20));
    optSMTP0 = kit::option(mail, QStringLiteral("optSMTP0"), QStringLiteral("しない"), QRect(125, y + 40, 300, 20));
    y += 66;
    txtPORT2008 = kit::input(mail, QStringLiteral("txtPORT2008"), 4, QRect(125, mrow(QStringLiteral("送信ポート番号")), 60, 22));
    // y has already moved on to the next row, so 32 is taken off to get back to the port row: the
    // field is at 227, y is 257 and the buttons go to 225.
    Command1 = kit::button(mail, QStringLiteral("Command1"), QStringLiteral("説明"), QRect(200, y - 32, 70, 26));
    cmdKioku = kit::button(mail, QStringLiteral("cmdKioku"), QStringLiteral("記憶"), QRect(290, y - 32, 70, 26));
    cmdFukugen = kit::button(mail, QStringLiteral("cmdFukugen"), QStringLiteral("復元"), QRect(365, y - 32, 70, 26));

    QGroupBox *sign = kit::frame(this, QString(), QStringLiteral("Ｅメールの署名"), QRect(490, 375, 450, 170));
    kit::label(sign, QString(), QStringLiteral("署名"), QRect(10, 25, 40, 22));
    txtEmaSym = new QPlainTextEdit(sign);
    txtEmaSym->setObjectName(QStringLiteral("txtEmaSym"));
    txtEmaSym->setGeometry(55, 25, 385, 135);
    // Tab leaves the signature for the next control instead of putting a tab character into the
    // text.
    txtEmaSym->setTabChangesFocus(true);

    // The delete button with its hint and the save button each sit in a container, so applyMode()
    // can swap them with one visibility call per container.
    picDEL = new QWidget(this);
    picDEL->setObjectName(QStringLiteral("picDEL"));
    picDEL->setGeometry(520, 600, 420, 50);
    kit::label(picDEL, QString(), QStringLiteral("F10 で削除します。"), QRect(0, 15, 150, 20));
    cmdF10 = kit::button(picDEL, QStringLiteral("cmdF10"), QStringLiteral("F10:削除"), QRect(270, 5, 140, 40));
    picRUN = new QWidget(this);
    picRUN->setObjectName(QStringLiteral("picRUN"));
    picRUN->setGeometry(780, 600, 160, 50);
    cmdF12 = kit::button(picRUN, QStringLiteral("cmdF12"), QStringLiteral("F12:設定完了"), QRect(10, 5, 140, 40));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), QRect(20, 605, 180, 40));
    imgHDCopy = printing::addHardCopyImage(this, this, QRect(width() - 45, 8, 32, 32));

    // These are the five fields that accept full-width text only. eventFilter() does not look at
    // which object sent the event, so installing it on another field would show the half-width
    // hint there too.
    for (MaskedText *t : {txtShpNam, txtShpAd1, txtShpAd2, txtShpAd3, txtShpMem})
        t->installEventFilter(this);

    keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F3, cmdF3);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    // Changes only how the password is drawn. The text stays the same, so fields() returns it
    // alike in either state.
    connect(Command2, &QPushButton::clicked, this, [this] { txtEmaPsw->setEchoMode(QLineEdit::Normal); });
}

// The controls applyMode() enables or disables together. A new entry field belongs in this list as
// well as in fields() and setFields(); left out here, it would stay editable in delete mode.
QList<QWidget *> FRM_TAVE0102::entryControls() const
{
    return {txtShpNam, txtShpZip1, txtShpZip2, txtShpAd1, txtShpAd2, txtShpAd3, txtShpDw1, txtShpDw2, txtShpMem,
            txtEmaSMP, txtEmaPOP,  txtEmaAdr,  txtEmaPsw, txtEmaSym, txtPORT2008, optSMTP1, optSMTP2, optSMTP0};
}

// Takes the texts exactly as they stand. Trimming is left to screenToShopRecord(), so the checks
// and the remembered copy work on untrimmed input.
ShopDetailFields FRM_TAVE0102::fields() const
{
    ShopDetailFields f;
    f.name = txtShpNam->text();
    f.zip1 = txtShpZip1->text();
    f.zip2 = txtShpZip2->text();
    f.address1 = txtShpAd1->text();
    f.address2 = txtShpAd2->text();
    f.address3 = txtShpAd3->text();
    f.phone1 = txtShpDw1->text();
    f.phone2 = txtShpDw2->text();
    f.memo = txtShpMem->text();
    f.smtpServer = txtEmaSMP->text();
    f.account = txtEmaPOP->text();
    f.senderAddress = txtEmaAdr->text();
    f.password = txtEmaPsw->text();
    f.signature = txtEmaSym->toPlainText();
    f.smtpCode = smtpCode();
    f.port = txtPORT2008->text();
    return f;
}

// Replaces the text of each field, empty values included, so no text of the shop shown before
// remains. It sets no mode and enables nothing; that is the work of applyMode().
void FRM_TAVE0102::setFields(const ShopDetailFields &f)
{
    txtShpNam->setText(f.name);
    txtShpZip1->setText(f.zip1);
    txtShpZip2->setText(f.zip2);
    txtShpAd1->setText(f.address1);
    txtShpAd2->setText(f.address2);
    txtShpAd3->setText(f.address3);
    txtShpDw1->setText(f.phone1);
    txtShpDw2->setText(f.phone2);
    txtShpMem->setText(f.memo);
    txtEmaSMP->setText(f.smtpServer);
    txtEmaPOP->setText(f.account);
    txtEmaAdr->setText(f.senderAddress);
    txtEmaPsw->setText(f.password);
    txtEmaSym->setPlainText(f.signature);
    setSmtpCode(f.smtpCode);
    txtPORT2008->setText(f.port);
}

QString FRM_TAVE0102::smtpCode() const
{
    if (optSMTP0->isChecked())
        return QStringLiteral("0");
    if (optSMTP2->isChecked())
        return QStringLiteral("2");
    // Also the answer when no button is checked, which agrees with the default of
    // emptyShopDetail().
    return QStringLiteral("1");
}

void FRM_TAVE0102::setSmtpCode(const QString &code)
{
    if (code == QLatin1String("0"))
        optSMTP0->setChecked(true);
    else if (code == QLatin1String("1") || code.isEmpty())
        optSMTP1->setChecked(true);
    else if (code == QLatin1String("2"))
        optSMTP2->setChecked(true);
}

// Any mode other than delete counts as editing, so add and update look the same apart from the
// label. Delete keeps the values visible but locks them, which lets the user see the shop before
// confirming.
void FRM_TAVE0102::applyMode(const QString &mode)
{
    lblKubun->setText(mode);
    const bool edit = mode != modeDelete();
    const QString background = edit ? QStringLiteral("background: white;")
                                    : QStringLiteral("background: palette(tooltip-base);");
    for (QWidget *w : entryControls()) {
        w->setEnabled(edit);
        // Only text fields get the background; the radio buttons in the list fail both casts and
        // keep their normal look.
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            w->setStyleSheet(background);
    }
    picDEL->setVisible(!edit);
    picRUN->setVisible(edit);
    // The two address buttons are not in entryControls() and are switched here. Otherwise they
    // could still fill address fields in delete mode.
    cmdF2->setEnabled(edit);
    cmdF3->setEnabled(edit);
}

bool FRM_TAVE0102::eventFilter(QObject *watched, QEvent *event)
{
    // When the focus moves between two watched fields, the one being left reports FocusOut first
    // and the new one FocusIn after it, so the hint ends up visible.
    if (event->type() == QEvent::FocusIn)
        picHelpHan->show();
    else if (event->type() == QEvent::FocusOut)
        picHelpHan->hide();
    return QWidget::eventFilter(watched, event);
}

// --------------------------------------------------------- setting examples

FRM_TAVE0103::FRM_TAVE0103(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVE0103"));
    setWindowTitle(QLatin1String(Caption));
    setFixedSize(widgets::twips(13500), widgets::twips(8400));
    kit::label(this, QStringLiteral("lblMidasi1"), QStringLiteral("送信ポート番号とＳＭＴＰ認証の設定は下記のようになります。"), QRect(20, 10, 600, 22));
    kit::label(this, QStringLiteral("lblMidasi2"), QStringLiteral("(一般的な場合です。プロバイダによっては異なる場合があります。）"), QRect(20, 32, 600, 20));
    QGroupBox *smtp = kit::frame(this, QStringLiteral("fraSMTP"), QStringLiteral("SMTP認証"), QRect(20, 60, 740, 130));
    auto *r1 = kit::option(smtp, QStringLiteral("optRei1"), QStringLiteral("する"), QRect(10, 22, 400, 20));
    r1->setChecked(true);
    kit::label(smtp, QStringLiteral("lblPort1"), QStringLiteral("ポート番号は５８７"), QRect(40, 42, 400, 16));
    auto *r2 = kit::option(smtp, QStringLiteral("optRei2"), QStringLiteral("する(SSL:セキュリティで保護されたパスワード認証)"), QRect(10, 60, 400, 20));
    kit::label(smtp, QStringLiteral("lblPort2"), QStringLiteral("ポート番号は４６５　または５８７"), QRect(40, 80, 400, 16));
    auto *r0 = kit::option(smtp, QStringLiteral("optRei0"), QStringLiteral("しない"), QRect(10, 96, 120, 20));
    kit::label(smtp, QStringLiteral("lblPort0"), QStringLiteral("ポート番号は２５（使用できない場合が多い）"), QRect(140, 98, 400, 16));
    // The buttons only illustrate the three settings, so they are disabled and the user cannot
    // change the sample.
    for (QRadioButton *r : {r1, r2, r0})
        r->setEnabled(false);
    lblLink = new ClickLabel(QStringLiteral("プロバイダ/レンタルサーバのメール設定リンク集はここをクリック"), this);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    lblLink->setGeometry(20, 200, 600, 22);
    lblLink->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    const QStringList providers{QStringLiteral("Ａプロバイダ"), QStringLiteral("Ｂレンタルサーバ")};
    // Both sample boxes come from one loop. The first starts at x 20 and the second at 460; with a
    // width of 420 this leaves 20 pixels between them.
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i + 1);
        // The example values carry their notes ("(eメールアドレスと同じ)") on the
        // same line: the value column is wide enough for the longest of them.
        QGroupBox *box = kit::frame(this, QStringLiteral("fraRei") + n, providers[i] + QStringLiteral("での設定例"),
                                    QRect(20 + i * 440, 230, 420, 260));
        QGroupBox *inner = kit::frame(box, QStringLiteral("fraSasidasi") + n, QStringLiteral("Ｅメール(差出人情報)"),
                                      QRect(8, 22, 404, 230));
        const QString account = i == 0 ? QStringLiteral("taro@example.ne.jp (eメールアドレスと同じ)")
                                       : QStringLiteral("アカウント(例  abcdefg)");
        const QString address = i == 0 ? QStringLiteral("taro@example.ne.jp")
                                       : QStringLiteral("shop@example.com (どのメールアドレスでも可)");
        const QStringList rows{QStringLiteral("送信サーバ"), i == 0 ? QStringLiteral("smtp.example.ne.jp") : QStringLiteral("mail.example.com"),
                               QStringLiteral("アカウント"), account,
                               QStringLiteral("Emailアドレス"), address,
                               QStringLiteral("パスワード"), QStringLiteral("パスワード"),
                               QStringLiteral("SMTP認証"), QStringLiteral("する"),
                               QStringLiteral("送信ポート番号"), QStringLiteral("587")};
        // rows is a flat list of caption and value in turn, hence the step of 2. Each pair moves
        // down 34 pixels: the first is at 22, the sixth (r = 10) at 192. The names count pairs
        // from 1, so the port value of the second box is "lblRei2_6". An entry added without its
        // partner would make rows[r + 1] run past the end.
        for (int r = 0; r < rows.size(); r += 2) {
            const QString at = n + QLatin1Char('_') + QString::number(r / 2 + 1);
            kit::label(inner, QStringLiteral("lblKomoku") + at, rows[r], QRect(8, 22 + r * 17, 96, 20));
            kit::label(inner, QStringLiteral("lblRei") + at, rows[r + 1], QRect(106, 22 + r * 17, 290, 20));
        }
    }
    Command1 = kit::button(this, QStringLiteral("Command1"), QStringLiteral("閉じる"), QRect(width() - 140, 500, 120, 36));
    // Closing only hides the form. It stays alive so the detail screen can show it again, and
    // ShopSettingsProgram deletes it at the end.
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);
    imgHDCopy = printing::addHardCopyImage(this, this, QRect(width() - 45, 8, 32, 32));
}

// ----------------------------------------------------------------- program

ShopSettingsProgram::ShopSettingsProgram()
{
    m_code = new FRM_TAVE0101;
    m_detail = new FRM_TAVE0102;
    m_examples = new FRM_TAVE0103;
    m_confirm = new PasswordConfirmDialog(m_detail);
    panels::applyPanels(m_code);
    panels::applyPanels(m_detail);

    // A database error during an action is shown and the screen stays as it is;
    // the save and the delete run in one transaction, so nothing is half written.
    auto on = [](QPushButton *b, auto fn) {
        // Wraps the database and screen actions in two layers. A DbError is caught inside and
        // shown over the window the button belongs to; other exceptions, such as the EndProgram
        // thrown after starting a print, pass on to tav::guarded. The wrapping is needed because
        // an exception must not travel through Qt's event loop. The button is also the context
        // object, so the connection ends with it.
        QObject::connect(b, &QPushButton::clicked, b, [b, fn] {
            tav::guarded([&] {
                try {
                    fn();
                } catch (const DbError &e) {
                    msgbox::show(e.message(), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), b->window());
                }
            });
        });
    };
    on(m_code->cmdF2, [this] { pickShopFromList(); });
    on(m_code->cmdF7, [this] { preview(); });
    on(m_code->cmdF8, [this] { print(); });
    on(m_code->cmdF10, [this] { openForDelete(); });
    on(m_code->cmdF11, [this] { openForAdd(); });
    on(m_code->cmdF12, [this] { openForUpdate(); });
    on(m_code->cmdEsc, [this] { exitProgram(); });
    // textEdited fires only for the user's typing, not for setText(). A typed change clears the
    // name of the previous code, while the padding on leaving the field and the value from the
    // list do not.
    connect(m_code->txtShpCod, &QLineEdit::textEdited, m_code, [this] { m_code->lblFrmmemo->clear(); });

    on(m_detail->cmdF2, [this] { fillAddressFromPostalCode(QString()); });
    // "SET" asks for the prefecture in front of the address; the empty mode of F2 leaves it out.
    on(m_detail->cmdF3, [this] { fillAddressFromPostalCode(QStringLiteral("SET")); });
    on(m_detail->cmdF10, [this] { deleteShopRecord(); });
    on(m_detail->cmdF12, [this] { saveShopRecord(); });
    on(m_detail->cmdEsc, [this] { backToCodeScreen(); });
    on(m_detail->cmdKioku, [this] { rememberScreen(); });
    on(m_detail->cmdFukugen, [this] { recallScreen(); });
    on(m_detail->Command1, [this] {
        widgets::placeFormOnLoad(m_examples, true);
        m_examples->show();
    });
    connect(m_examples->lblLink, &ClickLabel::clicked, m_examples,
            [this] { SP_OpenUrlWithWaitNotice(m_examples, m_examples->lblLink, linksAddress); });

    // Kept as a callable member, and checkShopDetail() asks through it and not through the dialog
    // directly. Replacing it changes how the password is confirmed without touching the check.
    confirmPassword = [this] { return confirmPasswordAgain(m_confirm); };
}

// The three forms are created without a parent, so they are deleted here. m_confirm gets m_detail
// as its parent and goes with it; deleting it here as well would free it twice.
ShopSettingsProgram::~ShopSettingsProgram()
{
    delete m_code;
    delete m_detail;
    delete m_examples;
}

QString ShopSettingsProgram::code() const { return m_code->txtShpCod->text(); }

// Looks up whatever the code field holds now and shows the resulting text. Code that sets the
// field through setText() has to call this itself, since the name does not follow on its own.
void ShopSettingsProgram::refreshShopName()
{
    const LookupResult r = SP_LookupShopName(SP_Db(), code());
    m_code->lblFrmmemo->setText(r.text);
}

void ShopSettingsProgram::start()
{
    // F12 is off while the screen is being filled and placed, and comes back once the window is
    // shown.
    m_code->cmdF12->setEnabled(false);
    const ShopScreenSettings s = SP_LoadShopScreenSettings();
    m_code->txtShpCod->setText(s.shopCode);
    m_code->txtJyunb->setText(s.order);
    // Must follow the setText() calls, because the lookup reads the code from the field. start()
    // does not run inside the button wrapper, so a DbError raised here goes to its caller.
    refreshShopName();
    widgets::placeFormOnLoad(m_code, true);
    widgets::placeFormOnLoad(m_detail, true);
    m_code->show();
    m_code->cmdF12->setEnabled(true);
    m_code->txtShpCod->setFocus();
}

void ShopSettingsProgram::saveScreenSettings()
{
    // Takes both values from the code screen as they stand. The result is not used, so a settings
    // file that could not be written does not hold up printing or leaving.
    SP_SaveShopScreenSettings({m_code->txtShpCod->text(), m_code->txtJyunb->text()});
}

void ShopSettingsProgram::pickShopFromList()
{
    // The order has to pass this check before it is turned into the number the picker gets as its
    // mode.
    if (SP_CheckSelection(m_code->txtJyunb, QStringLiteral("12"), QStringLiteral("NULLNG")) != QLatin1String("OK"))
        return;
    PickerRequest req;
    req.startKey = code();
    req.mode = SP_ToInt(m_code->txtJyunb->text());
    const PickerRequest got = SP_PickFromShopList(req, m_code);
    // A cancelled list leaves the code and the name as they were.
    if (got.result == QLatin1String("CAN"))
        return;
    m_code->txtShpCod->setText(got.chosenKey);
    refreshShopName();
    m_code->txtShpCod->setFocus();
}

// The common gate for printing and updating: blank, digits only, then the row itself, so the
// database is asked only for a code that passed the first two. It answers "OK" or "NG"; for a
// blank code or a missing row it shows the message and returns the focus to the field, so callers
// just stop.
QString ShopSettingsProgram::checkShopCodeExists()
{
    if (SP_TrimAll(code()).isEmpty()) {
        info(specifyMessage(), msgbox::Icon::Critical, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return QStringLiteral("NG");
    }
    if (SP_CheckDigitsOnly(m_code->txtShpCod) != QLatin1String("OK"))
        return QStringLiteral("NG");
    if (!findShop(SP_Db(), code())) {
        info(codeMissingMessage(), msgbox::Icon::None, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return QStringLiteral("NG");
    }
    return QStringLiteral("OK");
}

// Hands the shop over to the print program and ends this one. The order matters: the request must
// be written before the other program starts, and this program's databases are closed by then. The
// device is "SCR" for the preview and "LPT" for the printer.
void ShopSettingsProgram::startShopInfoPrint(const QString &device)
{
    if (checkShopCodeExists() != QLatin1String("OK"))
        return;
    m_code->hide();
    // Lets the hiding take effect on screen before the work below keeps the event loop busy.
    QApplication::processEvents();
    // When there is no request to open, an empty record serves as the starting point.
    const auto current = tav::SP_OpenJobRequest(tav::JobLayout::Report).value_or(tav::JobRequestRecord());
    tav::WriteJobRequest(shopPrintRequest(current, code(), device));
    saveScreenSettings();
    // Work that needs SP_Db() has to be finished by this point.
    SP_CloseDatabases();
    tav::SP_StartProgram(QLatin1String(PrintProgramCode));
    // Leaves through the button's wrapper, so nothing after a call to startShopInfoPrint() runs
    // once the print has started.
    throw EndProgram();
}

void ShopSettingsProgram::preview() { startShopInfoPrint(QStringLiteral("SCR")); }

void ShopSettingsProgram::print()
{
    // Only printing on paper asks first; the preview starts at once. The shop code is checked
    // after the answer, inside startShopInfoPrint().
    if (msgbox::show(printQuestion(), msgbox::Icon::Question, msgbox::Buttons::OkCancel, QString(), m_code) ==
        msgbox::Answer::Ok)
        startShopInfoPrint(QStringLiteral("LPT"));
}

// Expects m_mode, the code label and the fields to be set already, because it applies the mode and
// makes the screen visible. The name field is focused after the window is up.
void ShopSettingsProgram::showDetail(bool focusFirst)
{
    m_detail->applyMode(m_mode);
    m_code->hide();
    m_detail->show();
    QApplication::processEvents();
    if (focusFirst)
        SP_FocusIfEnabled(m_detail->txtShpNam);
}

// The one way back from the detail screen. It leaves the code field as it is, so the user returns
// to the code just worked on.
void ShopSettingsProgram::showCode()
{
    m_detail->hide();
    m_code->show();
    QApplication::processEvents();
    m_code->txtShpCod->setFocus();
}

void ShopSettingsProgram::openForAdd()
{
    if (SP_TrimAll(code()).isEmpty()) {
        info(specifyMessage(), msgbox::Icon::Critical, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return;
    }
    // Catches "0", and also an empty field that has lost the focus: that one reads "0000" by now
    // and passes the blank check above.
    if (SP_ToInt(code()) == 0) {
        info(zeroCodeMessage(), msgbox::Icon::Critical, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return;
    }
    if (SP_CheckDigitsOnly(m_code->txtShpCod) != QLatin1String("OK"))
        return;
    // Set even if the lookup below refuses the code. The detail screen is not shown in that case,
    // and the next open sets the mode afresh.
    m_mode = modeAdd();
    // An existing code has to be turned away here, because saveShop() would update that row
    // instead of reporting a duplicate.
    if (findShop(SP_Db(), code())) {
        info(codeExistsMessage(), msgbox::Icon::None, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return;
    }
    // A new shop has no stored password. Without the clearing, the password typed would be
    // compared with that of the shop opened before.
    m_storedPassword.clear();
    // The code is copied to the label, and saving and deleting take it from there, not from the
    // code field.
    m_detail->lblShpCod->setText(code());
    m_detail->setFields(emptyShopDetail());
    showDetail(true);
}

void ShopSettingsProgram::openForUpdate()
{
    if (checkShopCodeExists() != QLatin1String("OK"))
        return;
    m_mode = modeUpdate();
    // The check above returns only a status, so the row is read again for its values. It can have
    // disappeared in between, which is why the result is tested once more.
    const auto row = findShop(SP_Db(), code());
    if (!row) {
        info(codeMissingMessage(), msgbox::Icon::None, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return;
    }
    // The reference checkShopDetail() compares with to decide whether the password must be typed
    // again.
    m_storedPassword = row->M3EmaPsw;
    m_detail->lblShpCod->setText(code());
    m_detail->setFields(shopRecordToScreen(*row));
    showDetail(true);
}

// Does without the digits check of the other paths: a code that is not blank goes straight to the
// lookup, and one without a row gets the missing message.
void ShopSettingsProgram::openForDelete()
{
    if (SP_TrimAll(code()).isEmpty()) {
        info(specifyMessage(), msgbox::Icon::Critical, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return;
    }
    m_mode = modeDelete();
    const auto row = findShop(SP_Db(), code());
    if (!row) {
        info(codeMissingMessage(), msgbox::Icon::None, m_code);
        SP_FocusIfEnabled(m_code->txtShpCod);
        return;
    }
    m_storedPassword = row->M3EmaPsw;
    m_detail->lblShpCod->setText(code());
    m_detail->setFields(shopRecordToScreen(*row));
    // No field is focused, since delete mode disables them.
    showDetail(false);
}

// Decides whether the screen may be saved, password first and then the sender fields. Each failure
// returns "NG" and leaves the typed values in place. Giving up the password dialog ends it without
// a further message; a failed re-entry or field check tells the user why.
QString ShopSettingsProgram::checkShopDetail()
{
    const ShopDetailFields f = m_detail->fields();
    if (senderemail::passwordNeedsReentry(f.password, m_storedPassword)) {
        const PasswordConfirmation answer = confirmPassword();
        if (answer.status != QLatin1String("OK"))
            return QStringLiteral("NG");
        // An empty text means the re-entry raised no problem; otherwise the text is the message to
        // show.
        const QString problem = senderemail::reentryProblem(answer.typed, f.password);
        if (!problem.isEmpty()) {
            info(problem, msgbox::Icon::None, m_detail);
            return QStringLiteral("NG");
        }
    }
    const senderemail::FieldProblem p = senderemail::checkSenderFields(f);
    if (!p.ok()) {
        info(p.message, msgbox::Icon::Critical, m_detail);
        // p.field is the object name of a control, so the names set in the constructor have to
        // match those checkSenderFields() returns. For an unknown name findChild() gives null, and
        // the message appears without moving the focus.
        if (auto *w = m_detail->findChild<QWidget *>(p.field))
            SP_FocusIfEnabled(w);
        return QStringLiteral("NG");
    }
    return QStringLiteral("OK");
}

void ShopSettingsProgram::saveShopRecord()
{
    // Tested here as well as through the hidden button, so a call in delete mode writes nothing.
    if (m_mode == modeDelete())
        return;
    if (checkShopDetail() != QLatin1String("OK"))
        return;
    saveShop(SP_Db(), screenToShopRecord(m_detail->lblShpCod->text(), m_detail->fields()));
    showCode();
    // Comes after the save so the code screen shows the name just stored.
    refreshShopName();
}

void ShopSettingsProgram::deleteShopRecord()
{
    if (m_mode != modeDelete())
        return;
    if (msgbox::show(deleteQuestion(), msgbox::Icon::None, msgbox::Buttons::OkCancel, QString(), m_detail) !=
        msgbox::Answer::Ok)
        return;
    // Whether a row was really removed is not asked: if it had already gone, the outcome is the
    // same and the code screen returns.
    deleteShop(SP_Db(), m_detail->lblShpCod->text());
    showCode();
}

void ShopSettingsProgram::backToCodeScreen()
{
    if (msgbox::show(backQuestion(), msgbox::Icon::Exclamation, msgbox::Buttons::OkCancel, QString(), m_detail) !=
        msgbox::Answer::Ok)
        return;
    // Nothing is written. The typed values stay in the hidden form until the next open replaces
    // them through setFields().
    showCode();
}

void ShopSettingsProgram::fillAddressFromPostalCode(const QString &mode)
{
    // Both parts go to the lookup as one text. A single filled part is enough to pass the blank
    // check.
    const QString zip = (m_detail->txtShpZip1->text() + m_detail->txtShpZip2->text()).trimmed();
    if (zip.isEmpty()) {
        info(specifyMessage(), msgbox::Icon::Critical, m_detail);
        SP_FocusIfEnabled(m_detail->txtShpZip1);
        return;
    }
    const QString status =
        postal::SP_LookupAddressByPostalCode(tav::ctx().settings.workFolder + QStringLiteral("ZIP/"), zip);
    if (status != QLatin1String("OK")) {
        // "CAN" means the user gave up the choice, so there is no message. Any other status is
        // reported as a postal code not found, and in both cases the address stays untouched.
        if (status != QLatin1String("CAN"))
            info(postalMissingMessage(), msgbox::Icon::Exclamation, m_detail);
        SP_FocusIfEnabled(m_detail->txtShpZip1);
        return;
    }
    // The chosen entry is kept on the postal side and read only after "OK", when it belongs to
    // this lookup.
    const postal::PostalAddressRecord &rec = postal::ChosenPostalAddress();
    // The code of the chosen entry replaces the typed one, so the two always fit the address:
    // "9876543" is shown as "987" and "6543".
    m_detail->txtShpZip1->setText(rec.code.left(3));
    m_detail->txtShpZip2->setText(rec.code.mid(3, 4));
    // Uses the default of 40 bytes, which is also the limit given to txtShpAd1. Changing that
    // field's length means passing a matching value here.
    const AddressSplit split = splitLookedUpAddress(
        postalAddressText(rec.prefecture, rec.city, rec.town, mode == QLatin1String("SET")));
    m_detail->txtShpAd1->setText(split.line1);
    // Without a value the second line keeps what the user typed. A value overwrites it even when
    // empty, as happens with an address of exactly 20 characters.
    if (split.line2)
        m_detail->txtShpAd2->setText(*split.line2);
    SP_FocusAtTextEnd(split.focusLine2 ? m_detail->txtShpAd2 : m_detail->txtShpAd1);
}

void ShopSettingsProgram::rememberScreen()
{
    if (msgbox::show(senderemail::rememberQuestion(), msgbox::Icon::Exclamation, msgbox::Buttons::OkCancel,
                     QString(), m_detail) != msgbox::Answer::Ok)
        return;
    // The fields are handed over as typed: checkShopDetail() is not run, so an unfinished screen
    // can be remembered too.
    if (!senderemail::SP_RememberShopScreen(m_detail->fields()))
        info(senderemail::memoWriteFailedMessage(senderemail::memoPath()), msgbox::Icon::Critical, m_detail);
}

void ShopSettingsProgram::recallScreen()
{
    if (msgbox::show(senderemail::recallQuestion(), msgbox::Icon::Exclamation, msgbox::Buttons::OkCancel,
                     QString(), m_detail) != msgbox::Answer::Ok)
        return;
    // Fills the screen only; the database changes when the user saves. m_storedPassword is left
    // alone, so a recalled password is still judged against the stored one at that point.
    m_detail->setFields(senderemail::SP_RecallShopScreen());
}

void ShopSettingsProgram::exitProgram()
{
    // The saving is passed as a callback for SP_ExitProgram() to run, so this path keeps the code
    // and order just as the print path does with its direct call.
    tav::SP_ExitProgram([this] { saveScreenSettings(); });
}

} // namespace shopsettings
