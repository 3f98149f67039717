/*
 * Runs customer maintenance as two screens driven by one controller: a number screen where a
 * member number is typed, stepped or picked, and an edit screen where that customer is shown,
 * added, changed or deleted. The screens own the widgets and pass button clicks on to
 * CustomerEditor, which keeps the shared state: the mode, the record as read and the record as
 * first shown. openEdit checks the number, reads the record, fills the edit screen, takes the
 * m_shown snapshot and then applies the mode, in that order. Saving collects the screen a second
 * time and hands both versions to saveEditedCustomer. While the edit screen is open, the box on
 * the hidden number screen remains the key for saving, deleting and filling the histories.
 */
#include "customers/customereditor.h"
#include "common/panels.h"

#include "customers/candidates.h"
#include "customers/history.h"
#include "customers/historywindows.h"

#include "common/context.h"
#include "common/database.h"
#include "common/focus.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/formkit.h"
#include "common/widgets.h"
#include "data/erroraddress.h"
#include "data/mailaddress.h"
#include "data/pickersform.h"
#include "data/customersearchform.h"
#include "data/postalcode.h"
#include "data/receptionpickform.h"
#include "data/reception.h"
#include "data/tables.h"
#include "common/codec.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QInputMethodEvent>
#include <QTimer>

using widgets::DateEntry;
using widgets::MaskedText;

namespace customers {

namespace {

// These three words do double duty: openEdit and applyMode compare against them to choose their
// branch, and applyMode shows the same text in lblKubun. Rewording one therefore changes what the
// staff read as well.
const QString kAdd = QStringLiteral("追加");
const QString kModify = QStringLiteral("修正");
const QString kDelete = QStringLiteral("削除");


// The box is a plain QLabel, so it can carry a caption and also serve as the parent of other
// widgets, as picYoku and pnlOUT do. Hiding the box then hides whatever was put inside it. The Qt
// parent owns it, so callers never delete it.
QWidget *panel(QWidget *parent, const QString &name, const QString &caption, const QRect &g)
{
    auto *p = new QLabel(caption, parent);
    p->setObjectName(name);
    p->setFrameShape(QFrame::Box);
    p->setGeometry(g);
    return p;
}

// Goes to the database on each call, so the name shown beside a number is the one stored at that
// moment. Callers put the number in its box first and the name second, because a change of the
// number clears the name label.
QString lookupName(const QString &member)
{
    return SP_TrimAll(SP_LookupCustomerName(SP_Db(), member).text);
}

} // namespace

// ==================================================================== number screen

NumberScreen::NumberScreen(CustomerEditor *editor) : m_editor(editor)
{
    setObjectName(QStringLiteral("FRM_TAVA0101"));
    setWindowTitle(QStringLiteral("(TAVA0101) "));
    resize(widgets::twips(11400), widgets::twips(7200));
    widgets::FormGrid g{this};
    g.tagInputs = true;
    g.label(QStringLiteral("お客様情報の登録/修正"), 300);
    g.row(36);
    g.label(QStringLiteral("会員番号"), 80);
    txtKaiBan = g.text(QStringLiteral("txtKaiBan"), 7, 90);
    txtKaiBan->setAutoTab(true);
    lblFrmmemo = g.put(new QLabel(this), QStringLiteral("lblFrmmemo"), 300);
    g.row(32);
    // The caption and txtYoku are children of this panel, so the controller can show or hide the
    // shop-tail input as one unit, depending on whether member numbers carry a shop prefix.
    picYoku = panel(this, QStringLiteral("picYoku"), QString(), QRect(g.x, g.y, 330, 26));
    auto *yokuLabel = new QLabel(QStringLiteral("よく使う店番後ろ２桁"), picYoku);
    yokuLabel->setGeometry(4, 2, 200, 22);
    // Built by hand because its parent is the panel and not the screen that the grid fills. Object
    // name, tag, byte limit and geometry therefore have to be set here one by one.
    txtYoku = new MaskedText(picYoku);
    txtYoku->setObjectName(QStringLiteral("txtYoku"));
    txtYoku->setMaxBytes(2);
    txtYoku->setProperty("tag", QStringLiteral("txtYoku"));
    txtYoku->setGeometry(210, 2, 40, 22);
    g.row(34);
    g.label(QStringLiteral("索引リストからの選択"), 160);
    txtJyunb = g.text(QStringLiteral("txtJyunb"), 1, 30);
    txtJyunb->setAutoTab(true);
    lbl1Jyunb = g.put(new QLabel(QStringLiteral("1:先頭から"), this), QStringLiteral("lbl1Jyunb"), 90);
    lbl2Jyunb = g.put(new QLabel(QStringLiteral("2:指定番号以降"), this), QStringLiteral("lbl2Jyunb"), 110);
    lbl3Jyunb = g.put(new QLabel(QStringLiteral("3:検索条件を指定して探す"), this), QStringLiteral("lbl3Jyunb"), 190);
    g.row();
    picHELP1 = panel(this, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"),
                     QRect(g.x, g.y, 400, 24));
    picHELP1->hide();
    g.row(34);
    cmdF2 = g.button(QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"));
    cmdF4 = g.button(QStringLiteral("cmdF4"), QStringLiteral("F4:前会員修正"));
    cmdF9 = g.button(QStringLiteral("cmdF9"), QStringLiteral("F9:次会員修正"));
    g.row(34);
    cmdF10 = g.button(QStringLiteral("cmdF10"), QStringLiteral("F10:削　除"));
    cmdF11 = g.button(QStringLiteral("cmdF11"), QStringLiteral("F11:新規入力"));
    cmdF12 = g.button(QStringLiteral("cmdF12"), QStringLiteral("F12:修　正"));
    g.row(34);
    g.label(QStringLiteral("お客様内容の印刷"), 130);
    cmdF7 = g.button(QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"));
    cmdF8 = g.button(QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"));
    g.row(34);
    cmdESC = g.button(QStringLiteral("cmdESC"), QStringLiteral("ESC:メニューへ"), 130);
    g.row(34);
    auto *guide1 = new QLabel(QStringLiteral("修正の場合に、会員番号がわからない場合は、3:検索条件を指定して探す にして F2:一覧表示をクリックしてください。名前等いろいろ指定して探す事ができます。"), this);
    guide1->setWordWrap(true);
    guide1->setGeometry(10, g.y, 700, 40);
    auto *guide2 = new QLabel(QStringLiteral("新規会員はメモリカードから自動的に取り込まれますが、この処理でも追加する事ができます。"), this);
    guide2->setGeometry(10, g.y + 44, 700, 22);
    pnlOUT = panel(this, QStringLiteral("pnlOUT"), QStringLiteral("ﾌﾟﾘﾝﾀｰ出力先"), QRect(500, 10, 200, 24));
    lblOUT = new QLabel(pnlOUT);
    lblOUT->setObjectName(QStringLiteral("lblOUT"));
    lblOUT->setGeometry(110, 2, 80, 20);
    pnlDEBUG = panel(this, QStringLiteral("pnlDEBUG"), QStringLiteral("デバッグモード"), QRect(500, 40, 200, 24));
    auto *stb = new QLabel(this);
    stb->setObjectName(QStringLiteral("stb_Guaid"));
    stb->setGeometry(0, height() - 22, width(), 22);
    printing::addHardCopyImage(this, this, QRect(width() - 50, 8, 32, 32));
    panels::applyPanels(this);
    panels::toggleOnBackgroundClick(this);

    // The function keys are tied to the buttons, so a key and a click end in the same slot. Escape
    // takes its own way through pressFunctionButton. F3, F5 and F6 have no button on this screen;
    // the handler answers true for them and does nothing else.
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F4, cmdF4);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F8, cmdF8);
    keys->bind(Qt::Key_F9, cmdF9);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F11, cmdF11);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->handler = [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Escape) {
            widgets::pressFunctionButton(cmdESC);
            return true;
        }
        if (e->key() == Qt::Key_F3 || e->key() == Qt::Key_F5 || e->key() == Qt::Key_F6)
            return true;
        return false;
    };
    // Wires a button so that its action runs inside tav::guarded. The action is captured by value
    // because it is called long after this constructor has returned, and the button is also the
    // context object, so the connection ends with it.
    auto on = [](QPushButton *b, auto fn) { QObject::connect(b, &QPushButton::clicked, b, [fn] { tav::guarded(fn); }); };
    on(cmdF2, [this] { m_editor->selectByList(); });
    on(cmdF4, [this] { m_editor->showPrevious(); });
    on(cmdF9, [this] { m_editor->showNext(); });
    on(cmdF10, [this] { m_editor->startDelete(); });
    on(cmdF11, [this] { m_editor->startNew(); });
    on(cmdF12, [this] { m_editor->startModify(); });
    on(cmdF7, [this] { m_editor->previewCard(); });
    on(cmdF8, [this] { m_editor->printCard(); });
    on(cmdESC, [this] { m_editor->exitEditor(); });
    // Any change of the number, typed or set by F4/F9, leaves no other customer's name beside it.
    connect(txtKaiBan, &QLineEdit::textChanged, lblFrmmemo, [this] { lblFrmmemo->clear(); });
    // editingFinished comes on Enter or when the box loses the focus, not when the program calls
    // setText. Numbers set from settings, lists or F4/F9 are therefore not normalised by this
    // connection.
    connect(txtKaiBan, &QLineEdit::editingFinished, this, [this] { m_editor->normaliseNumber(); });
    connect(txtYoku, &QLineEdit::editingFinished, this, [this] { txtYoku->setText(normaliseShopTail(txtYoku->text())); });
    for (QWidget *w : {static_cast<QWidget *>(txtKaiBan), static_cast<QWidget *>(txtJyunb),
                       static_cast<QWidget *>(lbl1Jyunb), static_cast<QWidget *>(lbl2Jyunb),
                       static_cast<QWidget *>(lbl3Jyunb), static_cast<QWidget *>(this)})
        w->installEventFilter(this);
    setTabOrder(txtKaiBan, txtYoku);
    setTabOrder(txtYoku, txtJyunb);
}

// Handles two things for the list choice: the hint panel follows the focus of txtJyunb, and a
// press on one of the three option labels types its digit. Focus events are passed on afterwards,
// so the box still reacts to them normally.
bool NumberScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtJyunb && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        picHELP1->setVisible(event->type() == QEvent::FocusIn);
    if (event->type() == QEvent::MouseButtonPress) {
        // Translates the pressed label into the digit for the box: a press on lbl2Jyunb gives "2".
        // For a press on another watched widget, such as the number box, the value stays empty and
        // the event goes on to its target.
        const QString value = watched == lbl1Jyunb ? QStringLiteral("1")
                              : watched == lbl2Jyunb ? QStringLiteral("2")
                              : watched == lbl3Jyunb ? QStringLiteral("3") : QString();
        if (!value.isEmpty()) {
            txtJyunb->setText(value);
            txtJyunb->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NumberScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen is hidden and shown again around each edit, so this event comes many times. The
    // flag lets placement run at the first show only; later shows leave the window where it is.
    if (!m_placed) {
        m_placed = true;
        widgets::placeFormOnLoad(this, true);
    }
}

// ==================================================================== edit screen

EditScreen::EditScreen(CustomerEditor *editor) : m_editor(editor)
{
    setObjectName(QStringLiteral("FRM_TAVA0102"));
    setWindowTitle(QStringLiteral("(TAVA0102) "));
    resize(widgets::twips(15300), widgets::twips(11000));
    widgets::FormGrid g{this};
    g.tagInputs = true;
    g.label(QStringLiteral("会員番号"), 70);
    // The member number is a label here, so it cannot be changed while editing. screenToRecord
    // reads it back from this label.
    lblKaiBaN = g.put(new QLabel(this), QStringLiteral("lblKaiBaN"), 80);
    lblKubun = g.put(new QLabel(this), QStringLiteral("lblKubun"), 60);
    g.label(QStringLiteral("店番機番は、ポイントカードの取込時に設定されなおされます。"), 420);
    g.row(26);
    g.label(QStringLiteral("基本情報"), 80);
    g.label(QStringLiteral("初回来店日/お名前漢字部分は未入力ならば、ポイントカードの取込時に自動設定されます。"), 560);
    g.row(26);
    g.label(QStringLiteral("初回来店日"), 90);
    imdKhSraB = g.date(QStringLiteral("imdKhSraB"));
    g.label(QStringLiteral("登録店番/機番"), 100);
    txtMisBan = g.text(QStringLiteral("txtMisBan"), 4);
    txtKikBan = g.text(QStringLiteral("txtKikBan"), 2);
    picHelp2 = panel(this, QStringLiteral("picHelp2"), QStringLiteral("F4キーでカレンダーから入力できます"),
                     QRect(g.x, g.y, 260, 22));
    g.row();
    g.label(QStringLiteral("お名前（漢字）"), 110);
    txtKhNamZ = g.text(QStringLiteral("txtKhNamZ"), 32, 260);
    g.label(QStringLiteral("（カナ）"), 60);
    txtKhNamH = g.text(QStringLiteral("txtKhNamH"), 32, 260);
    g.row();
    g.label(QStringLiteral("性別"), 40);
    txtKhSeib = g.text(QStringLiteral("txtKhSeib"), 1);
    lbl1KhSeib = g.put(new QLabel(QStringLiteral("1:男"), this), QStringLiteral("lbl1KhSeib"), 40);
    lbl2KhSeib = g.put(new QLabel(QStringLiteral("2:女"), this), QStringLiteral("lbl2KhSeib"), 40);
    g.label(QStringLiteral("生年月日(M,T,S,H,R)"), 130);
    txtKhBart_gg = g.text(QStringLiteral("txtKhBart_gg"), 1);
    txtKhBart_yy = g.text(QStringLiteral("txtKhBart_yy"), 2);
    g.label(QStringLiteral("年"), 20);
    txtKhBart_mm = g.text(QStringLiteral("txtKhBart_mm"), 2);
    g.label(QStringLiteral("月"), 20);
    txtKhBart_dd = g.text(QStringLiteral("txtKhBart_dd"), 2);
    g.label(QStringLiteral("日"), 20);
    g.label(QStringLiteral("年齢層"), 50);
    txtKhNenS = g.text(QStringLiteral("txtKhNenS"), 2);
    g.label(QStringLiteral("歳位 (生年月日不明の時初回来店日時点)"), 260);
    g.row();
    g.label(QStringLiteral("郵便番号"), 70);
    txtKhZIP1 = g.text(QStringLiteral("txtKhZIP1"), 3);
    txtKhZIP2 = g.text(QStringLiteral("txtKhZIP2"), 4);
    cmdF2 = g.button(QStringLiteral("cmdF2"), QStringLiteral("F2:住所設定"));
    cmdF3 = g.button(QStringLiteral("cmdF3"), QStringLiteral("F3:府県も設定"));
    picHelpHan = panel(this, QStringLiteral("picHelpHan"), QStringLiteral("半角文字は入力できません"), QRect(g.x, g.y, 200, 22));
    g.row();
    g.label(QStringLiteral("住所１"), 60);
    txtKhADD1 = g.text(QStringLiteral("txtKhADD1"), 40, 320);
    g.label(QStringLiteral("住所２"), 60);
    txtKhADD2 = g.text(QStringLiteral("txtKhADD2"), 40, 320);
    g.row();
    g.label(QStringLiteral("住所３"), 60);
    txtKhADD3 = g.text(QStringLiteral("txtKhADD3"), 40, 320);
    g.label(QStringLiteral("電話番号１"), 80);
    txtKhTEL1 = g.text(QStringLiteral("txtKhTEL1"), 14, 130);
    g.label(QStringLiteral("電話番号２"), 80);
    txtKhTEL2 = g.text(QStringLiteral("txtKhTEL2"), 14, 130);
    g.row();
    g.label(QStringLiteral("メ  モ"), 60);
    txtKhMemo = g.text(QStringLiteral("txtKhMemo"), 60, 480);
    g.row(32);
    g.label(QStringLiteral("Ｅメール情報"), 100);
    g.label(QStringLiteral("メールお知らせ"), 100);
    txtEmaOsr = g.text(QStringLiteral("txtEmaOsr"), 1);
    lbl1EmaOsr = g.put(new QLabel(QStringLiteral("1:する"), this), QStringLiteral("lbl1EmaOsr"), 50);
    lbl2EmaOsr = g.put(new QLabel(QStringLiteral("2:しない"), this), QStringLiteral("lbl2EmaOsr"), 60);
    lbl3EmaOsr = g.put(new QLabel(QStringLiteral("3:誤"), this), QStringLiteral("lbl3EmaOsr"), 40);
    lbl3EmaOsr->setToolTip(QStringLiteral("3:メールアドレス誤り"));
    g.label(QStringLiteral("メール種別"), 80);
    txtEmaSbt = g.text(QStringLiteral("txtEmaSbt"), 1);
    lbl1EmaSbt = g.put(new QLabel(QStringLiteral("1:PC"), this), QStringLiteral("lbl1EmaSbt"), 40);
    lbl2EmaSbt = g.put(new QLabel(QStringLiteral("2:携帯"), this), QStringLiteral("lbl2EmaSbt"), 50);
    lbl3EmaSbt = g.put(new QLabel(QStringLiteral("空白:不明"), this), QStringLiteral("lbl3EmaSbt"), 70);
    picHELP1 = panel(this, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"),
                     QRect(g.x, g.y, 330, 22));
    g.row();
    g.label(QStringLiteral("  Email　   ｱﾄﾞﾚｽ"), 100);
    txtEmaAdr = g.text(QStringLiteral("txtEmaAdr"), 64, 420);
    cmdHelP_K = g.button(QStringLiteral("cmdHelP_K"), QStringLiteral("Help"), 50);
    cmdMgt = g.button(QStringLiteral("cmdMgt"), QStringLiteral("アドレス設定(空白で一覧から)"), 220);
    lblMGT = g.label(QStringLiteral("受付番号"), 70);
    lblMGT->setObjectName(QStringLiteral("lblMGT"));
    txtMgt = g.text(QStringLiteral("txtMgt"), 4);
    g.row();
    g.label(QStringLiteral("送付回数"), 70);
    txtSakEka = g.text(QStringLiteral("txtSakEka"), 7);
    g.label(QStringLiteral("最終   送付日"), 100);
    imdSakSfb = g.date(QStringLiteral("imdSakSfb"));
    g.row(32);
    g.label(QStringLiteral("DM情報"), 60);
    txtDmmOsr = g.text(QStringLiteral("txtDmmOsr"), 1);
    lbl1DmmOsr = g.put(new QLabel(QStringLiteral("1:する"), this), QStringLiteral("lbl1DmmOsr"), 50);
    lbl2DmmOsr = g.put(new QLabel(QStringLiteral("2:しない"), this), QStringLiteral("lbl2DmmOsr"), 60);
    g.label(QStringLiteral("送付回数"), 70);
    txtSakDmk = g.text(QStringLiteral("txtSakDmk"), 7);
    g.label(QStringLiteral("最終送付日"), 80);
    imdSakDmH = g.date(QStringLiteral("imdSakDmH"));
    g.row(32);
    g.label(QStringLiteral("分類情報"), 70);
    picBun = panel(this, QStringLiteral("picBun"), QStringLiteral("分類情報はデータ保守->分類情報の設定で設定します"),
                   QRect(g.x, g.y, 400, 22));
    g.row();
    // Captions and item lists stay empty until setClassifications fills them from the
    // classification table. The index i links a label, its combo box, the table row and the record
    // fields M1BunJC1 to M1BunJC4, so these four have to keep the same order.
    for (int i = 0; i < 4; ++i) {
        lblZok[i] = g.put(new QLabel(this), QStringLiteral("lblZok%1").arg(i + 1), 80);
        cmbZok[i] = g.put(new QComboBox(this), QStringLiteral("cmbZok%1").arg(i + 1), 150);
        cmbZok[i]->setProperty("tag", cmbZok[i]->objectName());
    }
    g.row(32);
    g.label(QStringLiteral("最終情報"), 70);
    g.label(QStringLiteral("最終来店日時"), 100);
    imdSakHby = g.date(QStringLiteral("imdSakHby"));
    txtSakHb1 = g.text(QStringLiteral("txtSakHb1"), 7, 40);
    g.label(QStringLiteral("："), 14);
    txtSakHb2 = g.text(QStringLiteral("txtSakHb2"), 7, 40);
    g.label(QStringLiteral("最終購買額"), 80);
    txtSakGak = g.text(QStringLiteral("txtSakGak"), 12);
    g.label(QStringLiteral("ランク"), 50);
    txtSakRak = g.text(QStringLiteral("txtSakRak"), 7, 40);
    g.row();
    g.label(QStringLiteral("累計情報"), 70);
    g.label(QStringLiteral("累計  購買額"), 90);
    txtSakRgk = g.text(QStringLiteral("txtSakRgk"), 12);
    g.label(QStringLiteral("利用回数"), 70);
    txtSakRik = g.text(QStringLiteral("txtSakRik"), 12);
    g.row();
    g.label(QStringLiteral("現在Ｐ"), 50);
    txtSakPoG = g.text(QStringLiteral("txtSakPoG"), 12);
    g.label(QStringLiteral("生涯Ｐ"), 50);
    txtSakPoL = g.text(QStringLiteral("txtSakPoL"), 12);
    g.label(QStringLiteral("最終発行Ｐ"), 80);
    txtSakPoZ = g.text(QStringLiteral("txtSakPoZ"), 12);
    g.label(QStringLiteral("最終交換Ｐ"), 80);
    txtSakPoK = g.text(QStringLiteral("txtSakPoK"), 12);
    g.row(32);
    // Each heading stands over its list, clear of the list's "拡大" button.
    kit::label(this, QStringLiteral("lblPoTitle"), QStringLiteral("購買履歴"), QRect(10, g.y, 240, 22));
    kit::label(this, QStringLiteral("lblDMTitle"), QStringLiteral("ＤＭ履歴"), QRect(324, g.y, 180, 22));
    kit::label(this, QStringLiteral("lblMLTitle"), QStringLiteral("メール履歴"), QRect(578, g.y, 180, 22));
    g.row(24);
    lstPo = new QListWidget(this);
    lstPo->setObjectName(QStringLiteral("lstPo"));
    lstPo->setGeometry(10, g.y, 300, 110);
    lstDM = new QListWidget(this);
    lstDM->setObjectName(QStringLiteral("lstDM"));
    lstDM->setGeometry(324, g.y, 240, 110);
    lstML = new QListWidget(this);
    lstML->setObjectName(QStringLiteral("lstML"));
    lstML->setGeometry(578, g.y, 240, 110);
    // The enlarge buttons sit in the heading row, 24 above the lists, with their right edges flush
    // with the list below. For the points list that is 10 + 300 = 310 and 260 + 50 = 310; the
    // other two end at 564 and 818. Moving or widening a list means moving its button too.
    cmdBigPO = new QPushButton(QStringLiteral("拡大"), this);
    cmdBigPO->setObjectName(QStringLiteral("cmdBigPO"));
    cmdBigPO->setGeometry(260, g.y - 24, 50, 22);
    cmdBigDM = new QPushButton(QStringLiteral("拡大"), this);
    cmdBigDM->setObjectName(QStringLiteral("cmdBigDM"));
    cmdBigDM->setGeometry(514, g.y - 24, 50, 22);
    cmdBigML = new QPushButton(QStringLiteral("拡大"), this);
    cmdBigML->setObjectName(QStringLiteral("cmdBigML"));
    cmdBigML->setGeometry(768, g.y - 24, 50, 22);
    // Columns line up only in a fixed-pitch font.
    for (QListWidget *l : {lstPo, lstDM, lstML})
        l->setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 9));
    g.row(120);
    // The delete button and the save button live in separate containers, so applyMode can swap
    // them by showing one container and hiding the other. cmdESC stands outside both because
    // leaving is offered in every mode.
    picDEL = new QWidget(this);
    picDEL->setObjectName(QStringLiteral("picDEL"));
    picDEL->setGeometry(g.x, g.y, 250, 30);
    cmdF10 = kit::button(picDEL, QStringLiteral("cmdF10"), QStringLiteral("F10:削除"), QRect(0, 0, 120, 26));
    kit::label(picDEL, QStringLiteral("lblDEL"), QStringLiteral("F10 で削除します。"), QRect(126, 2, 124, 22));
    picRUN = new QWidget(this);
    picRUN->setObjectName(QStringLiteral("picRUN"));
    picRUN->setGeometry(g.x + 260, g.y, 150, 30);
    cmdF12 = new QPushButton(QStringLiteral("F12:登録/修正"), picRUN);
    cmdF12->setObjectName(QStringLiteral("cmdF12"));
    cmdF12->setGeometry(0, 0, 140, 26);
    cmdESC = new QPushButton(QStringLiteral("ESC:処理せず前画面へ"), this);
    cmdESC->setObjectName(QStringLiteral("cmdESC"));
    cmdESC->setGeometry(g.x + 420, g.y, 170, 26);
    printing::addHardCopyImage(this, this, QRect(width() - 50, 8, 32, 32));
    pnlOUT = panel(this, QStringLiteral("pnlOUT"), QStringLiteral("ﾌﾟﾘﾝﾀｰ出力先"), QRect(width() - 270, 44, 200, 24));
    lblOUT = new QLabel(pnlOUT);
    lblOUT->setObjectName(QStringLiteral("lblOUT"));
    lblOUT->setGeometry(110, 2, 80, 20);
    pnlDEBUG = panel(this, QStringLiteral("pnlDEBUG"), QStringLiteral("デバッグモード"), QRect(width() - 270, 72, 200, 24));
    panels::applyPanels(this);
    panels::toggleOnBackgroundClick(this);
    for (QWidget *p : {picHELP1, picHelpHan, picHelp2, picBun})
        p->hide();
    // Has to come after the last input has been created: it walks the MaskedText children of the
    // screen and stores widget pointers in the help and option maps. An input created below this
    // call would miss the auto-tab setting.
    setUpInputs();

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F3, cmdF3);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdESC);
    auto on = [](QPushButton *b, auto fn) { QObject::connect(b, &QPushButton::clicked, b, [fn] { tav::guarded(fn); }); };
    on(cmdF2, [this] { m_editor->fillAddress(QString()); });
    on(cmdF3, [this] { m_editor->fillAddress(QStringLiteral("SET")); });
    on(cmdF10, [this] { m_editor->deleteCustomer(); });
    on(cmdF12, [this] { m_editor->saveCustomer(); });
    on(cmdESC, [this] { m_editor->confirmLeave(); });
    on(cmdMgt, [this] { m_editor->takeReceptionAddress(); });
    on(cmdBigPO, [this] { m_editor->showPointHistoryWindow(); });
    on(cmdBigDM, [this] { m_editor->showDmHistoryWindow(); });
    on(cmdBigML, [this] { m_editor->showMailHistoryWindow(); });
    on(cmdHelP_K, [this] { m_editor->showMobileDomainHelp(); });
    connect(lstPo, &QListWidget::itemDoubleClicked, this, [this] { tav::guarded([this] { m_editor->showPointHistoryWindow(); }); });
    connect(lstDM, &QListWidget::itemDoubleClicked, this, [this] { tav::guarded([this] { m_editor->showDmHistoryWindow(); }); });
    connect(lstML, &QListWidget::itemDoubleClicked, this, [this] { tav::guarded([this] { m_editor->showMailHistoryWindow(); }); });
}

// The inputs that applyMode locks and tints for a deletion and opens again for adding and
// modifying. The maintained totals are left out because they are disabled in every mode. A new
// editable field has to be added here, or it stays open while a customer is shown for deletion.
// The order in the list has no effect.
QList<QWidget *> EditScreen::modeInputs() const
{
    return {imdKhSraB, txtMisBan, txtKikBan, txtKhNamH, txtKhNamZ, txtKhSeib, txtKhBart_gg, txtKhBart_yy,
            txtKhBart_mm, txtKhBart_dd, txtKhNenS, txtKhZIP1, txtKhZIP2, txtKhADD1, txtKhADD2, txtKhADD3,
            txtKhTEL1, txtKhTEL2, txtKhMemo, txtEmaOsr, txtEmaAdr, txtEmaSbt, txtDmmOsr, cmbZok[0], cmbZok[1],
            cmbZok[2], cmbZok[3]};
}

void EditScreen::setUpInputs()
{
    // Names, addresses and the memo go to the card files in full-width characters.
    for (MaskedText *t : {txtKhNamZ, txtKhNamH, txtKhADD1, txtKhADD2, txtKhADD3, txtKhMemo})
        t->setKind(MaskedText::Kind::FullWidthOnly);
    for (MaskedText *t : findChildren<MaskedText *>())
        t->setAutoTab(t != txtMgt);
    // The order in which Tab walks the screen. It differs from the order of creation: the
    // reception number and its button come before the mail address they can fill, and the shown
    // totals and histories come after the save, delete and leave buttons.
    const QList<QWidget *> order = {imdKhSraB, txtMisBan, txtKikBan, txtKhNamZ, txtKhNamH, txtKhSeib, txtKhBart_gg,
                                    txtKhBart_yy, txtKhBart_mm, txtKhBart_dd, txtKhNenS, txtKhZIP1, txtKhZIP2,
                                    txtKhADD1, txtKhADD2, txtKhADD3, txtKhTEL1, txtKhTEL2, txtKhMemo, txtEmaOsr,
                                    txtMgt, cmdMgt, txtEmaAdr, txtEmaSbt, txtDmmOsr, cmbZok[0], cmbZok[1],
                                    cmbZok[2], cmbZok[3], cmdF12, cmdF10, cmdESC, txtSakRgk, imdSakHby, txtSakHb1,
                                    txtSakHb2, txtSakGak, txtSakPoG, txtSakPoZ, txtSakPoK, txtSakDmk, imdSakDmH,
                                    txtSakPoL, txtSakEka, imdSakSfb, txtSakRak, lstDM, cmdBigDM, lstML, cmdBigML,
                                    lstPo, cmdBigPO, txtSakRik, cmdHelP_K};
    // setTabOrder links just two widgets, so the chain is made pair by pair: first to second,
    // second to third and so on. The test on i + 1 ends the loop before it would reach past the
    // last entry.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Without focus policy the two address buttons take the focus neither by Tab nor by click, so
    // the cursor stays in the input while the address is looked up.
    cmdF2->setFocusPolicy(Qt::NoFocus);
    cmdF3->setFocusPolicy(Qt::NoFocus);
    // Maps an input to the hint shown while it has the focus. Several inputs share one panel.
    // Moving between two of them first hides the panel on focus-out and then shows it again on
    // focus-in, so no extra bookkeeping is needed.
    m_help = {{txtKhSeib, picHELP1}, {txtEmaOsr, picHELP1}, {txtEmaSbt, picHELP1}, {txtDmmOsr, picHELP1},
              {txtKhNamZ, picHelpHan}, {txtKhNamH, picHelpHan}, {txtKhADD1, picHelpHan}, {txtKhADD2, picHelpHan},
              {txtKhADD3, picHelpHan}, {txtKhMemo, picHelpHan}, {imdKhSraB, picHelp2}, {imdSakHby, picHelp2},
              {imdSakDmH, picHelp2}, {imdSakSfb, picHelp2}, {cmbZok[0], picBun}, {cmbZok[1], picBun},
              {cmbZok[2], picBun}, {cmbZok[3], picBun}};
    // Maps an option label to the input it fills and the value it stands for. The label for an
    // unknown mail type carries an empty string, so pressing it empties the box instead of typing
    // a digit.
    m_options = {{lbl1KhSeib, {txtKhSeib, QStringLiteral("1")}}, {lbl2KhSeib, {txtKhSeib, QStringLiteral("2")}},
                 {lbl1EmaOsr, {txtEmaOsr, QStringLiteral("1")}}, {lbl2EmaOsr, {txtEmaOsr, QStringLiteral("2")}},
                 {lbl3EmaOsr, {txtEmaOsr, QStringLiteral("3")}}, {lbl1EmaSbt, {txtEmaSbt, QStringLiteral("1")}},
                 {lbl2EmaSbt, {txtEmaSbt, QStringLiteral("2")}}, {lbl3EmaSbt, {txtEmaSbt, QString()}},
                 {lbl1DmmOsr, {txtDmmOsr, QStringLiteral("1")}}, {lbl2DmmOsr, {txtDmmOsr, QStringLiteral("2")}}};
    for (auto it = m_help.cbegin(); it != m_help.cend(); ++it)
        it.key()->installEventFilter(this);
    for (auto it = m_options.cbegin(); it != m_options.cend(); ++it)
        it.key()->installEventFilter(this);
    // These three have no hint panel and so are not covered by the loops above, but the filter
    // must see them lose the focus to tidy their contents.
    for (QWidget *w : {static_cast<QWidget *>(txtMisBan), static_cast<QWidget *>(txtKikBan),
                       static_cast<QWidget *>(txtKhBart_gg)})
        w->installEventFilter(this);
}

// Merges the new reading into the kana already in the box, so a name entered in several
// conversions builds up its reading step by step. The result is cut to the byte limit of the box,
// because the merged text can be longer than the field holds.
void EditScreen::takeNameReading(const QString &reading)
{
    txtKhNamH->setText(codec::cutToBytes(kanaWithReading(txtKhNamH->text(), reading), txtKhNamH->maxBytes()));
}

// One filter serves the hints, the tidying of short codes, the option labels and the capture of
// name readings. Only a press on an option label is swallowed; everything else goes on to the
// widget after this code has looked at it.
bool EditScreen::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *w = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (QWidget *help = m_help.value(w))
            help->setVisible(event->type() == QEvent::FocusIn);
        // Shop and machine number are brought to their fixed widths of 4 and 2 when the cursor
        // leaves them, and the era letter is turned into a capital, so a typed "h" becomes "H"
        // before the birth date is checked and converted.
        if (event->type() == QEvent::FocusOut) {
            if (watched == txtMisBan)
                txtMisBan->setText(zeroFilled(txtMisBan->text(), 4));
            else if (watched == txtKikBan)
                txtKikBan->setText(zeroFilled(txtKikBan->text(), 2));
            else if (watched == txtKhBart_gg)
                txtKhBart_gg->setText(txtKhBart_gg->text().toUpper());
        }
        break;
    case QEvent::MouseButtonPress:
        if (m_options.contains(w)) {
            const auto &[input, value] = m_options.value(w);
            // In delete mode applyMode has disabled the input, so a press on its label changes
            // nothing. The press still counts as handled in that case.
            if (input->isEnabled()) {
                input->setText(value);
                input->setFocus(Qt::MouseFocusReason);
            }
            return true;
        }
        break;
    case QEvent::InputMethod:
        if (watched == txtKhNamZ) {
            // The kana the user typed before converting is the reading of what
            // the conversion commits.
            auto *im = static_cast<QInputMethodEvent *>(event);
            // While the user types, the uncommitted text is kana and is remembered. Once the input
            // method shows kanji candidates the test fails, and the last kana stays in
            // m_pendingReading. For a name typed as やまだ and committed as 山田, the reading handed on
            // is やまだ.
            if (isKanaText(im->preeditString()))
                m_pendingReading = im->preeditString();
            if (!im->commitString().isEmpty()) {
                const QString reading = isKanaText(im->commitString()) ? im->commitString() : m_pendingReading;
                // Cleared on each commit so that a reading cannot be used again for a later piece
                // of text that arrives without kana of its own.
                m_pendingReading.clear();
                // The filter runs before the name box has handled the commit. The zero timer puts
                // the update of the kana box off until control is back in the event loop, and with
                // this screen as context it is dropped if the screen is destroyed first.
                if (!reading.isEmpty())
                    QTimer::singleShot(0, this, [this, reading] { takeNameReading(reading); });
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void EditScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        widgets::placeFormOnLoad(this, true);
    }
}

// ==================================================================== the editor

CustomerEditor::CustomerEditor(bool shopPrefixed, QObject *parent)
    : QObject(parent), m_number(new NumberScreen(this)), m_edit(new EditScreen(this)), m_shopPrefixed(shopPrefixed)
{
    // The member number is built from a shop part and a card part only where numbers are
    // shop-prefixed. Elsewhere the shop tail has no use and its panel stays hidden.
    m_number->picYoku->setVisible(shopPrefixed);
}

CustomerEditor::~CustomerEditor()
{
    // Both screens are top-level windows without a Qt parent, so nothing else deletes them. They
    // keep a plain pointer back to this editor and call it from their slots, so they must not
    // outlive it.
    delete m_edit;
    delete m_number;
}

// Fills the four combo boxes with items of the form code, colon, name. Other methods take an item
// apart by position: the first two characters are the code and the name starts at index 3. From
// "01:ABC" they get "01" and "ABC", so codes have to be two characters long. Clearing first makes
// a second call replace the items instead of adding to them.
void CustomerEditor::setClassifications(const ClassificationTable &table)
{
    for (int i = 0; i < 4; ++i) {
        const ClassificationRecord &c = table[i];
        m_edit->lblZok[i]->setText(c.name);
        m_edit->cmbZok[i]->clear();
        // The blank first item lets the user take a classification away again. It also matches a
        // customer whose code is blank.
        m_edit->cmbZok[i]->addItem(QString());
        // The count comes from the table record, so it is also held below the size of the item
        // arrays; a larger count would read past their end.
        for (int k = 0; k < c.itemCount && k < ClassificationItems; ++k)
            m_edit->cmbZok[i]->addItem(c.itemCodes[k] + QStringLiteral(":") + c.itemNames[k]);
    }
}

void CustomerEditor::loadSettings()
{
    const EditorParameters p = loadEditorParameters();
    // The name label is filled last on purpose. Setting the number fires textChanged, and that
    // slot empties the label, so with the opposite order the remembered customer would appear
    // without a name.
    m_number->txtKaiBan->setText(p.memberNumber);
    m_number->txtJyunb->setText(p.orderChoice);
    m_number->txtYoku->setText(p.shopTail);
    m_number->lblFrmmemo->setText(lookupName(p.memberNumber));
}

// Called from the callbacks for leaving the program and for handing over to the card print, so the
// number, list choice and shop tail are there again at the next loadSettings.
void CustomerEditor::saveSettings()
{
    saveEditorParameters({m_number->txtKaiBan->text(), m_number->txtJyunb->text(), m_number->txtYoku->text()});
}

// Pending events are processed between showing and focusing, so that the window is really up when
// the first control is given the focus. The same sequence is used wherever a screen is brought
// back.
void CustomerEditor::showNumberScreen()
{
    m_number->show();
    QApplication::processEvents();
    SP_FocusFirstControl(m_number);
}

// The result depends on the shop tail typed beside the number as well as on the number. If
// normalising changes nothing, setText does not fire textChanged and the name beside the number
// survives.
void CustomerEditor::normaliseNumber()
{
    m_number->txtKaiBan->setText(
        normaliseMemberNumber(m_number->txtKaiBan->text(), m_shopPrefixed, m_number->txtYoku->text()));
}

// Gate in front of actions that need an existing customer. It tests for a blank box, then for
// digits, then for a stored record, and the later tests rely on the earlier ones. On "NG" the
// caller simply returns. On "OK" the box may hold a different number than before, since a
// candidate can be picked here, so callers must read it after this call. secondLine is added only
// to the not-found message.
QString CustomerEditor::checkCustomerNumber(const QString &secondLine)
{
    MaskedText *box = m_number->txtKaiBan;
    if (SP_TrimAll(box->text()).isEmpty()) {
        SP_FocusIfEnabled(box);
        msgbox::show(QStringLiteral("指定してください"), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_number);
        return QStringLiteral("NG");
    }
    if (SP_CheckDigitsOnly(box) != QLatin1String("OK"))
        return QStringLiteral("NG");
    if (customerExists(SP_Db(), box->text()))
        return QStringLiteral("OK");
    QString message = QStringLiteral("該当№のデータはありません。");
    // Where numbers carry a shop prefix, the search uses the five characters after the first two:
    // for 1200345 that is 00345. Picking a candidate answers "SEN" and replaces the typed number;
    // with another result the check ends in the message and "NG".
    if (m_shopPrefixed) {
        // Often only the shop prefix is wrong: offer the customers with the same card number.
        const MemberCandidateRequest pick = SP_PickFromMemberCandidates({box->text().mid(2, 5), {}, {}}, m_number);
        if (pick.result == QLatin1String("SEN")) {
            box->setText(pick.chosenMember);
            m_number->lblFrmmemo->setText(lookupName(pick.chosenMember));
            return QStringLiteral("OK");
        }
        message = QStringLiteral("該当№のデータはありませんでした。");
    }
    msgbox::show(message + secondLine, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_number);
    SP_FocusIfEnabled(box);
    return QStringLiteral("NG");
}

// Choice 3 opens the search by conditions; 1 and 2 open the list picker, which gets the digit as
// its mode and the number in the box as its start key. Cancelling leaves number and name as they
// were. The chosen customer is not opened at once: the user still decides what to do with it.
void CustomerEditor::selectByList()
{
    if (SP_CheckSelection(m_number->txtJyunb, QStringLiteral("123"), QStringLiteral("NULLNG")) == QLatin1String("NG"))
        return;
    QString chosen;
    if (m_number->txtJyunb->text() == QLatin1String("3")) {
        const custsearch::SearchOutcome r = SP_SearchCustomer(m_number);
        if (r.result == QLatin1String("CAN"))
            return;
        chosen = r.chosenMemberNo;
    } else {
        PickerRequest req;
        req.startKey = m_number->txtKaiBan->text();
        req.mode = SP_ToInt(m_number->txtJyunb->text());
        const PickerRequest r = SP_PickFromCustomerList(req, m_number);
        if (r.result == QLatin1String("CAN"))
            return;
        chosen = r.chosenKey;
    }
    // Number before name again, because the change of the number empties the name label.
    m_number->txtKaiBan->setText(chosen);
    m_number->lblFrmmemo->setText(lookupName(chosen));
    SP_FocusFirstControl(m_number);
}

// Moves to the neighbouring customer and opens it for modification. The start number must exist,
// which is why the check comes first; its message gets a second line explaining that stepping
// needs a valid number. At either end of the file a message appears and the box keeps its number.
void CustomerEditor::stepAround(bool next)
{
    const QString second = QStringLiteral("\r") + (next ? QStringLiteral("次会員修正でもありうる会員番号を指定する必要があります。")
                                                        : QStringLiteral("前会員修正でもありうる会員番号を指定する必要があります。"));
    if (checkCustomerNumber(second) != QLatin1String("OK"))
        return;
    const QString word = next ? QStringLiteral("次はありません") : QStringLiteral("前はありません");
    // The nearest other member number on that side, the typed one itself excluded.
    Statement st = SP_Db().prepare(
        QStringLiteral("SELECT M1KaiBan FROM ") + quoteId(tables::customerTable().name) +
        (next ? QStringLiteral(" WHERE M1KaiBan >= ? ORDER BY M1KaiBan, M1MisBan, M1KikBan LIMIT 2")
              : QStringLiteral(" WHERE M1KaiBan <= ? ORDER BY M1KaiBan DESC, M1MisBan DESC, M1KikBan DESC LIMIT 2")));
    // The number is bound after the check, so a candidate picked there is the starting point. The
    // comparison includes the number itself, so the first row read is the start and the second its
    // neighbour. With 0000010, 0000012 and 0000015 stored, stepping on from 0000012 reads 0000012
    // and then 0000015; stepping back reads 0000012 and then 0000010.
    st.bind(1, m_number->txtKaiBan->text());
    if (!st.next()) {
        msgbox::show(word + QStringLiteral("。"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_number);
        return;
    }
    if (!st.next()) {
        msgbox::show(word, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_number);
        return;
    }
    // The statement stands on the second row here. startModify goes through the full check of
    // openEdit once more, now with the new number.
    m_number->txtKaiBan->setText(st.text(0));
    startModify();
}

void CustomerEditor::showPrevious() { stepAround(false); }
void CustomerEditor::showNext() { stepAround(true); }

// Common entry for adding, modifying and deleting. Adding needs a number that is filled, not zero,
// made of digits and not yet stored; the other modes need one that is stored. A refused number
// leaves the number screen in front with a message or the focus on the box.
void CustomerEditor::openEdit(const QString &mode)
{
    MaskedText *box = m_number->txtKaiBan;
    if (mode == kAdd) {
        if (SP_TrimAll(box->text()).isEmpty()) {
            SP_FocusIfEnabled(box);
            msgbox::show(QStringLiteral("指定してください"), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_number);
            return;
        }
        if (SP_ToLong(box->text()) == 0) {
            SP_FocusIfEnabled(box);
            msgbox::show(QStringLiteral("０ は指定できません"), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_number);
            return;
        }
        if (SP_CheckDigitsOnly(box) != QLatin1String("OK"))
            return;
    } else if (checkCustomerNumber(QString()) != QLatin1String("OK")) {
        return;
    }
    m_mode = mode;
    // Read again although checkCustomerNumber has already found the customer: that check may have
    // changed the number, and it does not deliver the record. The status is tested for both
    // directions, as adding must not find a record and the other modes must.
    const ReadCustomerResult r = SP_ReadCustomer(SP_Db(), box->text());
    const bool found = r.status == QLatin1String("OK");
    if (mode == kAdd && found) {
        msgbox::show(QStringLiteral("該当№のデータはすでに存在します。"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_number);
        SP_FocusIfEnabled(box);
        return;
    }
    if (mode != kAdd && !found) {
        msgbox::show(QStringLiteral("該当№のデータはありません。"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_number);
        SP_FocusIfEnabled(box);
        return;
    }
    // The flag is shared with the reception picker and outlives a single edit. Resetting it here
    // makes saveCustomer mark a reception number only if an address was taken during this visit to
    // the screen.
    receptionpick::ReceptionTakenFlag = 0;
    if (found)
        showCustomer(r.record);
    else
        clearScreen();
    // What the screen holds now, as a save would collect it: the save writes
    // only what the user changed from this.
    m_shown = screenToRecord();
    // Follows the filling because showCustomer leaves the save and delete containers hidden, and
    // this call shows the right one. It also empties the reception number, which the snapshot does
    // not contain.
    applyMode();
    m_number->hide();
    m_edit->show();
    QApplication::processEvents();
    // For a deletion the focus is not moved to the first control, as the inputs are locked and
    // there is nothing to type.
    if (mode != kDelete)
        SP_FocusFirstControl(m_edit);
}

void CustomerEditor::startDelete() { openEdit(kDelete); }
void CustomerEditor::startNew() { openEdit(kAdd); }
void CustomerEditor::startModify() { openEdit(kModify); }

// Saving the settings and hiding the screens are handed over as a callback, so they belong to the
// exit procedure and are not done here before it has been started.
void CustomerEditor::exitEditor()
{
    tav::SP_ExitProgram([this] {
        saveSettings();
        m_edit->hide();
        m_number->hide();
    });
}

// Hands the printing of one customer to another program. Fields 5 and 6 of the request both get
// the same member number. Settings are saved and the databases closed in the callback of the
// handover. The number is not tested here, so callers run checkCustomerNumber first.
void CustomerEditor::startCardPrint(const QString &device)
{
    m_number->hide();
    QApplication::processEvents();
    tav::JobRequestRecord job = tav::fillRequestHeader(tav::SP_ClearJobRequest(tav::JobRequestRecord()), QStringLiteral("TAVA010"), device);
    job.setField(5, m_number->txtKaiBan->text());
    job.setField(6, m_number->txtKaiBan->text());
    tav::SP_HandOverJob(job, QStringLiteral("TAVA010P"), [this] {
        saveSettings();
        SP_CloseDatabases();
    });
}

void CustomerEditor::previewCard()
{
    if (checkCustomerNumber(QString()) == QLatin1String("OK"))
        startCardPrint(QStringLiteral("SCR"));
}

// Differs from the preview in asking before anything is sent, and in the device: "LPT" here, "SCR"
// there.
void CustomerEditor::printCard()
{
    if (checkCustomerNumber(QString()) != QLatin1String("OK"))
        return;
    if (msgbox::show(QStringLiteral("印刷してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel,
                     QString(), m_number) == msgbox::Answer::Ok)
        startCardPrint(QStringLiteral("LPT"));
    SP_FocusFirstControl(m_number);
}

// ------------------------------------------------------------------ edit screen

void CustomerEditor::showCustomer(const CustomerRecord &rec)
{
    // The whole record is kept, not just what the screen shows. screenToRecord starts from this
    // copy, so fields without an input keep their stored values through a save.
    m_record = rec;
    EditScreen *e = m_edit;
    e->lblKaiBaN->setText(m_number->txtKaiBan->text());
    SP_SetNumberText(e->imdKhSraB, rec.M1KhSraB);
    SP_SetNumberText(e->imdSakSfb, rec.M1SakSfb);
    SP_SetNumberText(e->imdSakDmH, rec.M1SakDmH);
    SP_SetNumberText(e->imdSakHby, rec.M1SakHby);
    const BirthBoxes b = birthDateToBoxes(rec.M1KhBart);
    e->txtKhBart_gg->setText(b.era);
    e->txtKhBart_yy->setText(b.year);
    e->txtKhBart_mm->setText(b.month);
    e->txtKhBart_dd->setText(b.day);
    // Two ways of showing text: codes, phone numbers and the mail address are just trimmed, while
    // names, addresses and the memo are also turned into full width, the form in which those
    // inputs accept text and in which screenToRecord collects them.
    auto trimmed = [](const QString &s) { return SP_TrimAll(s); };
    auto wide = [](const QString &s) { return toFullWidth(SP_TrimAll(s)); };
    e->txtMisBan->setText(trimmed(rec.M1MisBan));
    e->txtKikBan->setText(trimmed(rec.M1KikBan));
    e->txtKhNamZ->setText(wide(rec.M1KhNamZ));
    e->txtKhNamH->setText(wide(rec.M1KhNamH));
    e->txtKhSeib->setText(trimmed(rec.M1KhSeib));
    e->txtKhNenS->setText(trimmed(rec.M1KhNenS));
    // The postal code is stored as one string and shown in two boxes: 1234567 becomes 123 and
    // 4567. screenToRecord joins them again in the same order.
    e->txtKhZIP1->setText(trimmed(rec.M1KhZIPC.left(3)));
    e->txtKhZIP2->setText(trimmed(rec.M1KhZIPC.mid(3, 4)));
    e->txtKhADD1->setText(wide(rec.M1KhADD1));
    e->txtKhADD2->setText(wide(rec.M1KhADD2));
    e->txtKhADD3->setText(wide(rec.M1KhADD3));
    e->txtKhTEL1->setText(trimmed(rec.M1KhTEL1));
    e->txtKhTEL2->setText(trimmed(rec.M1KhTEL2));
    e->txtKhMemo->setText(wide(rec.M1KhMemo));
    e->txtEmaOsr->setText(trimmed(rec.M1EmaOsr));
    e->txtEmaAdr->setText(trimmed(rec.M1EmaAdr));
    e->txtEmaSbt->setText(trimmed(rec.M1EmaSbt));
    e->txtSakEka->setText(QString::number(rec.M1SakEka));
    e->txtDmmOsr->setText(trimmed(rec.M1DmmOsr));
    e->txtSakDmk->setText(QString::number(rec.M1SakDmk));
    e->txtSakRgk->setText(amountText(rec.M1SakRgk));
    // The time of the last visit is stored as one string with the hour first: 0930 fills the boxes
    // with 09 and 30. These boxes are for display; the time is not collected from them on saving.
    e->txtSakHb1->setText(rec.M1SakHbh.left(2));
    e->txtSakHb2->setText(rec.M1SakHbh.mid(2, 2));
    e->txtSakGak->setText(amountText(rec.M1SakGak));
    e->txtSakRik->setText(QString::number(rec.M1SakRik));
    e->txtSakRak->setText(trimmed(rec.M1SakRak));
    e->txtSakPoG->setText(pointText(rec.M1SakPoG));
    e->txtSakPoL->setText(pointText(rec.M1SakPoL));
    e->txtSakPoZ->setText(pointText(rec.M1SakPoZ));
    e->txtSakPoK->setText(pointText(rec.M1SakPoK));
    const QString codes[4] = {rec.M1BunJC1, rec.M1BunJC2, rec.M1BunJC3, rec.M1BunJC4};
    for (int i = 0; i < 4; ++i) {
        QComboBox *c = e->cmbZok[i];
        // Drops the choice of the previous customer before searching. If the code is not among the
        // items, the box stays without a choice and screenToRecord yields an empty code and name
        // for it. A blank code matches the blank first item. The first match wins.
        c->setCurrentIndex(-1);
        const QString code = SP_TrimAll(codes[i]);
        for (int k = 0; k < c->count(); ++k)
            if (c->itemText(k).left(2) == code) {
                c->setCurrentIndex(k);
                break;
            }
    }
    // The save and delete containers stay hidden when this method ends; applyMode shows the one
    // that fits the mode. The two address buttons are hidden just while the histories load and
    // events are processed in between.
    e->picRUN->hide();
    e->picDEL->hide();
    e->cmdF2->hide();
    e->cmdF3->hide();
    const QString member = m_number->txtKaiBan->text();
    SP_FillDmHistoryList(e->lstDM, member);
    QApplication::processEvents();
    SP_FillMailHistoryList(e->lstML, member);
    QApplication::processEvents();
    SP_FillPointHistoryList(e->lstPo, member);
    QApplication::processEvents();
    e->cmdF2->show();
    e->cmdF3->show();
}

// Counterpart of showCustomer for a new number. It has to reset m_record as well as the inputs,
// because screenToRecord builds on that copy and would otherwise carry hidden fields of the last
// customer into the new one. The first visit date starts as today.
void CustomerEditor::clearScreen()
{
    m_record = SP_ClearCustomerRecord();
    EditScreen *e = m_edit;
    e->lblKaiBaN->setText(m_number->txtKaiBan->text());
    SP_SetNumberText(e->imdKhSraB, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // Covers the MaskedText inputs of the screen without naming them, so a new one is cleared too.
    // txtMgt is passed over; applyMode empties it in any case.
    for (MaskedText *t : e->findChildren<MaskedText *>())
        if (t != e->txtMgt)
            t->clear();
    SP_SetNumberText(e->imdSakSfb, QString());
    SP_SetNumberText(e->imdSakDmH, QString());
    SP_SetNumberText(e->imdSakHby, QString());
    e->lstDM->clear();
    e->lstML->clear();
    e->lstPo->clear();
}

// Collects the record from the screen without checking or saving anything. It is used twice per
// edit, once for the m_shown snapshot and once for the save. Both passes must convert values in
// the same way, or a field nobody touched would look changed.
CustomerRecord CustomerEditor::screenToRecord() const
{
    CustomerRecord r = m_record;
    const EditScreen *e = m_edit;
    auto dateText = [](DateEntry *d) { return QString::number(d->number()); };
    r.M1KaiBan = SP_TrimAll(e->lblKaiBaN->text());
    r.M1KhSraB = dateText(e->imdKhSraB);
    r.M1SakSfb = dateText(e->imdSakSfb);
    r.M1SakDmH = dateText(e->imdSakDmH);
    r.M1SakHby = dateText(e->imdSakHby);
    r.M1KhBart = boxesToBirthDate({e->txtKhBart_gg->text(), e->txtKhBart_yy->text(), e->txtKhBart_mm->text(),
                                   e->txtKhBart_dd->text()});
    r.M1MisBan = e->txtMisBan->text();
    r.M1KikBan = e->txtKikBan->text();
    r.M1KhSeib = e->txtKhSeib->text();
    r.M1KhNenS = e->txtKhNenS->text();
    r.M1KhTEL1 = e->txtKhTEL1->text();
    r.M1KhTEL2 = e->txtKhTEL2->text();
    r.M1EmaOsr = e->txtEmaOsr->text();
    r.M1EmaAdr = e->txtEmaAdr->text();
    r.M1EmaSbt = e->txtEmaSbt->text();
    r.M1DmmOsr = e->txtDmmOsr->text();
    r.M1KhNamH = toFullWidth(e->txtKhNamH->text());
    r.M1KhNamZ = toFullWidth(e->txtKhNamZ->text());
    r.M1KhADD1 = toFullWidth(e->txtKhADD1->text());
    r.M1KhADD2 = toFullWidth(e->txtKhADD2->text());
    r.M1KhADD3 = toFullWidth(e->txtKhADD3->text());
    r.M1KhMemo = toFullWidth(e->txtKhMemo->text());
    r.M1KhZIPC = e->txtKhZIP1->text() + e->txtKhZIP2->text();
    // Code and name of a classification are stored together. They are emptied first, so a box
    // without a choice gives two empty strings. Otherwise the item text is cut by position:
    // "01:ABC" gives the code "01" and, from index 3 and at most 20 characters long, the name
    // "ABC".
    QString *names[4] = {&r.M1BunJh1, &r.M1BunJh2, &r.M1BunJh3, &r.M1BunJh4};
    QString *codes[4] = {&r.M1BunJC1, &r.M1BunJC2, &r.M1BunJC3, &r.M1BunJC4};
    for (int i = 0; i < 4; ++i) {
        *names[i] = QString();
        *codes[i] = QString();
        const QComboBox *c = e->cmbZok[i];
        if (c->currentIndex() >= 0) {
            *names[i] = c->currentText().mid(3, 20);
            *codes[i] = c->currentText().left(2);
        }
    }
    return r;
}

// Sets up the edit screen for the current m_mode. The same screen object is used for one customer
// after another, so both directions are set each time: what a deletion locked, tinted or hidden is
// opened, whitened and shown again for the next add or modify.
void CustomerEditor::applyMode()
{
    EditScreen *e = m_edit;
    const bool del = m_mode == kDelete;
    e->lblKubun->setText(m_mode);
    const QList<QWidget *> inputs = e->modeInputs();
    for (QWidget *w : inputs)
        w->setEnabled(!del);
    // Locked fields are tinted like tool tips so the staff see at once that nothing can be typed.
    const QColor background = del ? QApplication::palette().color(QPalette::ToolTipBase) : QColor(0xFF, 0xFF, 0xFF);
    for (QWidget *w : inputs) {
        // The colour is set for the active, inactive and disabled groups alike. A locked input is
        // painted from the disabled group, so setting just the active one would leave the tint
        // invisible where it is needed.
        QPalette p = w->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, QPalette::Base, background);
        w->setPalette(p);
    }
    // The maintained totals are shown, never typed.
    for (MaskedText *t : {e->txtSakEka, e->txtSakDmk, e->txtSakRgk, e->txtSakHb1, e->txtSakHb2, e->txtSakGak,
                          e->txtSakRik, e->txtSakRak, e->txtSakPoG, e->txtSakPoL, e->txtSakPoZ, e->txtSakPoK})
        t->setEnabled(false);
    e->picRUN->setVisible(!del);
    e->picDEL->setVisible(del);
    e->cmdF2->setEnabled(!del);
    e->cmdF3->setEnabled(!del);
    e->cmdHelP_K->setEnabled(!del);
    for (QWidget *w : {static_cast<QWidget *>(e->lblMGT), static_cast<QWidget *>(e->txtMgt),
                       static_cast<QWidget *>(e->cmdMgt)})
        w->setVisible(true);
    // Emptied for every visit, so a reception number typed for the last customer cannot be read by
    // the next save.
    e->txtMgt->clear();
    // A customer about to be deleted takes no new mail address, so the reception number, its
    // caption and its button disappear.
    if (del)
        for (QWidget *w : {static_cast<QWidget *>(e->lblMGT), static_cast<QWidget *>(e->txtMgt),
                           static_cast<QWidget *>(e->cmdMgt)})
            w->setVisible(false);
}

// Returns "OK" or "NG"; on "NG" the save is given up and the user corrects and presses F12 again,
// which runs the checks from the start. Hard errors come first. The checks on the mail address
// follow and are skipped when it is blank. There, Yes to a question means going back to correct,
// and No means keeping the entry and moving on to the next check.
QString CustomerEditor::validateInput()
{
    EditScreen *e = m_edit;
    // The values are matched to the members by position, so their order here must follow the
    // declaration of CustomerInput. The last one tells whether the age box can be used at the
    // moment, being both enabled and shown.
    CustomerInput in{e->txtKhSeib->text(),  e->txtKhBart_gg->text(), e->txtKhBart_yy->text(), e->txtKhBart_mm->text(),
                     e->txtKhBart_dd->text(), e->txtEmaOsr->text(),  e->txtDmmOsr->text(),    e->txtKhNamZ->text(),
                     e->txtKhADD1->text(),  e->txtEmaAdr->text(),   e->txtEmaSbt->text(),    e->txtKhNenS->text(),
                     e->txtKhNenS->isEnabled() && controlShown(e->txtKhNenS)};
    if (const auto p = findCustomerInputProblem(in)) {
        // The problem names its input by object name, which is how the widget is found. Renaming
        // an object in the EditScreen constructor therefore breaks the jump to the faulty field.
        QWidget *control = e->findChild<QWidget *>(p->control);
        SP_FocusIfEnabled(control);
        msgbox::show(p->message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), e);
        return QStringLiteral("NG");
    }
    const QString address = SP_TrimAll(e->txtEmaAdr->text());
    if (address.isEmpty())
        return QStringLiteral("OK");
    auto ask = [e](const QString &q) {
        return msgbox::show(q, msgbox::Icon::Information, msgbox::Buttons::YesNo, QString(), e) == msgbox::Answer::Yes;
    };
    if (SP_CheckMailAddressSyntax(e->txtEmaAdr->text()) == QLatin1String("NG") && ask(mailSyntaxQuestion())) {
        SP_FocusIfEnabled(e->txtEmaAdr);
        return QStringLiteral("NG");
    }
    const DomainCaseCheck dc = SP_CheckDomainCase(e->txtEmaAdr->text());
    // Yes takes over the suggested spelling but still ends in "NG", so the user sees the corrected
    // address before saving it with another F12.
    if (dc.result == QLatin1String("NG") && ask(domainCaseQuestion())) {
        e->txtEmaAdr->setText(dc.suggestion);
        SP_FocusIfEnabled(e->txtEmaAdr);
        return QStringLiteral("NG");
    }
    // The mail type worked out from the address is compared with the entered one. With "1" entered
    // and "2" worked out, Yes writes "2" into the box and stops the save, while No goes on with
    // "1". If no type can be worked out, neither question is asked.
    const QString kind = SP_ClassifyMailAddress(address);
    const QString entered = SP_TrimAll(e->txtEmaSbt->text());
    if (entered.isEmpty() && !kind.isEmpty() && ask(blankKindQuestion(kind))) {
        e->txtEmaSbt->setText(kind);
        SP_FocusIfEnabled(e->txtEmaSbt);
        return QStringLiteral("NG");
    }
    if (!entered.isEmpty() && !kind.isEmpty() && kind != entered && ask(differentKindQuestion(entered, kind))) {
        e->txtEmaSbt->setText(kind);
        SP_FocusIfEnabled(e->txtEmaSbt);
        return QStringLiteral("NG");
    }
    // Static, so the same list object serves each later check in this program run. The domain list
    // is asked first; if it answers "NG", the address list is not consulted, so the user is not
    // asked about the same address twice.
    static mailerror::MailErrorList errors;
    const mailerror::AskWarning warn = mailerror::askWithWarningWindow();
    if (errors.SP_CheckDomainErrorList(address, warn) == QLatin1String("NG") ||
        errors.SP_CheckAddressErrorList(address, warn) == QLatin1String("NG")) {
        SP_FocusIfEnabled(e->txtEmaAdr);
        return QStringLiteral("NG");
    }
    return QStringLiteral("OK");
}

// Common way back after saving and after leaving without saving. The enlarged history windows
// belong to the customer just left, so they go too; a slot is empty until its window has been
// opened once, hence the test.
void CustomerEditor::backToNumberScreen()
{
    for (QWidget *w : m_history)
        if (w)
            w->hide();
    m_edit->hide();
    m_number->show();
    QApplication::processEvents();
    SP_FocusFirstControl(m_number);
}

// Writes the edited customer and returns to the number screen. Nothing is written before
// validateInput answers "OK". The member number is taken from the number box and put over the
// collected one, so the record is saved under the number that was opened.
void CustomerEditor::saveCustomer()
{
    if (validateInput() != QLatin1String("OK"))
        return;
    const QString member = m_number->txtKaiBan->text();
    CustomerRecord rec = screenToRecord();
    rec.M1KaiBan = member;
    saveEditedCustomer(SP_Db(), rec, m_shown);
    if (receptionpick::ReceptionTakenFlag == 1) {
        // After an address has been taken by reception number, that reception is marked as
        // registered for this member, and only once the customer is saved. The number is padded to
        // four digits for this: 12 becomes 0012. An empty or zero box marks nothing.
        const int n = SP_ToInt(m_edit->txtMgt->text());
        if (n != 0)
            reception::SP_MarkReceptionRegistered(tav::SP_LoadMailPackSettings().collectionId,
                                                  QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')), member);
    }
    backToNumberScreen();
    // Looked up afresh after the save, so a changed name appears at once beside the number.
    m_number->lblFrmmemo->setText(lookupName(member));
}

// Deletes what belongs to the number opened by openEdit; the number box has been hidden since then
// and still holds it. Any answer other than OK leaves both the data and the screen as they are.
void CustomerEditor::deleteCustomer()
{
    if (msgbox::show(QStringLiteral("削除してもよろしいですか？"), msgbox::Icon::None, msgbox::Buttons::OkCancel, QString(),
                     m_edit) != msgbox::Answer::Ok)
        return;
    deleteCustomerCascade(SP_Db(), m_number->txtKaiBan->text());
    // The enlarged history windows stay as they are after a deletion.
    m_edit->hide();
    m_number->show();
    QApplication::processEvents();
    SP_FocusFirstControl(m_number);
}

// Fills the address from the postal code. An empty mode leaves the prefecture out, "SET" puts it
// in front. The code may be split over the two boxes in any way, as they are joined before the
// lookup. A cancelled choice returns to the code without a message; an unknown code gives one. In
// both cases the address stays untouched.
void CustomerEditor::fillAddress(const QString &mode)
{
    EditScreen *e = m_edit;
    const QString code = e->txtKhZIP1->text() + e->txtKhZIP2->text();
    if (SP_TrimAll(code).isEmpty()) {
        SP_FocusIfEnabled(e->txtKhZIP1);
        msgbox::show(QStringLiteral("指定してください"), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), e);
        return;
    }
    const QString r = postal::SP_LookupAddressByPostalCode(tav::ctx().paths.postalCodeFolder, SP_TrimAll(code));
    if (r == QLatin1String("CAN")) {
        SP_FocusIfEnabled(e->txtKhZIP1);
        return;
    }
    if (r != QLatin1String("OK")) {
        SP_FocusIfEnabled(e->txtKhZIP1);
        msgbox::show(QStringLiteral("該当の郵便番号はありません"), msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(), e);
        return;
    }
    // Refers to the shared record left by the lookup just made, so it is read before another
    // lookup can replace it. The code boxes are rewritten from it and so agree with the address
    // that was taken.
    const postal::PostalAddressRecord &rec = postal::ChosenPostalAddress();
    e->txtKhZIP1->setText(rec.code.left(3));
    e->txtKhZIP2->setText(rec.code.mid(3, 4));
    QString address = SP_TrimAll(rec.city) + SP_TrimAll(rec.town);
    if (mode == QLatin1String("SET"))
        address = SP_TrimAll(rec.prefecture) + address;
    // The address is divided according to the byte limit of the first line. If it fits there,
    // split.line2 is empty and txtKhADD2 keeps what it had. Otherwise the rest overwrites the
    // second line, cut to that box's own limit.
    const AddressSplit split = splitAddress(address, e->txtKhADD1->maxBytes());
    e->txtKhADD1->setText(split.line1);
    if (split.line2)
        e->txtKhADD2->setText(codec::cutToBytes(*split.line2, e->txtKhADD2->maxBytes()));
    // The cursor goes to the end of the last line filled, where the rest of the address can be
    // typed on directly.
    SP_FocusAtTextEnd(split.line2 ? e->txtKhADD2 : e->txtKhADD1);
}

// Asks even if nothing was changed, and in delete mode as well. After OK the inputs are simply
// abandoned: the next openEdit fills or clears the screen again.
void CustomerEditor::confirmLeave()
{
    if (msgbox::show(QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"), msgbox::Icon::Exclamation,
                     msgbox::Buttons::OkCancel, QString(), m_edit) != msgbox::Answer::Ok)
        return;
    backToNumberScreen();
}

void CustomerEditor::takeReceptionAddress() { SP_TakeAddressByReceptionNumber(m_edit); }

namespace {
// Copies the lines already on the screen, so an enlarged window shows exactly what the small list
// shows without reading the database again.
QStringList linesOf(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}
} // namespace

void CustomerEditor::showPointHistoryWindow()
{
    // The window is made on first use and then kept. Its lines are handed over on every call,
    // because it may still hold those of an earlier customer. The slots are fixed: 0 for points, 1
    // for direct mail, 2 for mail. The cast below relies on nothing but a HistoryWindow being
    // stored in them.
    if (!m_history[0])
        m_history[0] = new HistoryWindow(HistoryKind::Points, m_edit);
    static_cast<HistoryWindow *>(m_history[0])->showLines(linesOf(m_edit->lstPo));
}

void CustomerEditor::showDmHistoryWindow()
{
    if (!m_history[1])
        m_history[1] = new HistoryWindow(HistoryKind::DirectMail, m_edit);
    static_cast<HistoryWindow *>(m_history[1])->showLines(linesOf(m_edit->lstDM));
}

void CustomerEditor::showMailHistoryWindow()
{
    if (!m_history[2])
        m_history[2] = new HistoryWindow(HistoryKind::Mail, m_edit);
    static_cast<HistoryWindow *>(m_history[2])->showLines(linesOf(m_edit->lstML));
}

void CustomerEditor::showMobileDomainHelp()
{
    // Made once and kept like the history windows, but not part of m_history, so
    // backToNumberScreen does not hide it through that list. The callback is set just at creation.
    if (!m_domainHelp) {
        auto *w = new DomainHelpWindow(m_edit);
        w->picked = [this](const QString &line) {
            // The picked line is added behind what is already typed, so the user enters the part
            // before the domain first and then picks the rest.
            m_edit->txtEmaAdr->setText(m_edit->txtEmaAdr->text() + line);
            m_edit->txtEmaAdr->setFocus(Qt::OtherFocusReason);
        };
        m_domainHelp = w;
    }
    static_cast<DomainHelpWindow *>(m_domainHelp)->showDomains();
}

// Gives null until the window has been opened once. The index must be 0, 1 or 2, in the order of
// the slots used above.
QWidget *CustomerEditor::historyWindow(int which) const { return m_history[which]; }
QWidget *CustomerEditor::domainHelpWindow() const { return m_domainHelp; }

// ------------------------------------------------------------------ program

void SP_SetUpCustomerEditor()
{
    // The pointer is static and the editor is not deleted here, so it lives on after this function
    // returns; the button slots depend on that.
    static CustomerEditor *editor = nullptr;
    const tav::TerminalType t = tav::SP_GetTerminalType();
    pickers::hardCopyHook = printing::SP_HardCopyForm;
    receptionpick::listWindow()->List1->clear();
    editor = new CustomerEditor(usesShopPrefixedNumbers(t.kind, t.option));
    // The classification items must be in the combo boxes before a customer can be opened, since
    // showCustomer selects a stored code by searching them.
    editor->setClassifications(SP_ReadClassificationFile());
    // F12 is kept disabled while events are processed during the start, so a click on it cannot
    // open the edit screen before the number screen is fully up. It is released as the last step.
    editor->number()->cmdF12->setEnabled(false);
    editor->loadSettings();
    QApplication::processEvents();
    editor->showNumberScreen();
    editor->number()->cmdF12->setEnabled(true);
}

} // namespace customers
