/*
 * Runs the screens for deleting history rows of one customer. The first screen takes a member
 * number, openMember fills the detail screen with the customer's values and three lists to mark,
 * and the enlarged lists edit those same marks in a larger window. deleteMarked turns the marked
 * lines into keys and lets HistoryDeletion work out the remaining values without writing; the
 * buttons then change to a confirm state, from which confirmDeletion writes or cancelDeletion
 * withdraws. HistoryDeletionProgram owns the screens and the current run, and the screens' buttons
 * call back into it. The mail and direct-mail boxes of the detail screen are also the source of
 * the counts that get saved.
 */
#include "customers/historydeleteform.h"

#include "common/database.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "customers/customerlogic.h"
#include "customers/merge.h"
#include "data/customersearchform.h"
#include "data/pickersform.h"
#include "printing/hardcopy.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using widgets::DateEntry;
using widgets::MaskedText;

namespace customers {

namespace {


// The button is also the context object, so the connection ends with it. The handler is copied
// into the lambda and runs inside tav::guarded.
void on(QPushButton *b, const std::function<void()> &f)
{
    QObject::connect(b, &QPushButton::clicked, b, [f] { tav::guarded(f); });
}

// A bare container, used to show or hide the buttons on it in one call.
QWidget *plainPanel(QWidget *parent, const QString &name, const QRect &g)
{
    auto *p = new QWidget(parent);
    p->setObjectName(name);
    p->setGeometry(g);
    return p;
}

QListWidget *checkList(QWidget *parent, const QString &name, const QRect &g)
{
    QListWidget *l = kit::list(parent, name, g);
    // A fixed-pitch font, since the history lines are aligned by character columns.
    l->setFont(widgets::screenFont(QStringLiteral("ＭＳ ゴシック"), 9));
    return l;
}

void fillList(QListWidget *list, const QStringList &lines)
{
    list->clear();
    for (const QString &line : lines) {
        auto *item = new QListWidgetItem(line, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box once a check state has been set, so unchecked has to be set
        // explicitly.
        item->setCheckState(Qt::Unchecked);
    }
}

// Goes by the check boxes, not by the selection, and returns the full line texts from top to
// bottom; the keys are cut out of them later.
QStringList markedLines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

// Reads "20240501" as the number 20240501. A text the date box refuses leaves it at 0, which
// dateOf turns back into an empty string.
void setDate(DateEntry *d, const QString &text)
{
    if (!d->trySetNumber(SP_ToLong(text)))
        d->setNumber(0);
}

// The reverse of setDate: 20240501 gives "20240501" and an empty box gives an empty string, not
// "0".
QString dateOf(const DateEntry *d) { return d->number() ? QString::number(d->number()) : QString(); }

void placeOnLoad(QWidget *form)
{
    widgets::placeFormOnLoad(form, true);
    panels::applyPanels(form);
}

void escapeTo(widgets::KeyPreview *keys, QPushButton *button)
{
    // Esc is reported as handled and passed to the button, so it takes the same path as a click;
    // other keys go on as usual.
    keys->handler = [button](QKeyEvent *e) {
        if (e->key() == Qt::Key_Escape) {
            widgets::pressFunctionButton(button);
            return true;
        }
        return false;
    };
}

} // namespace

// ------------------------------------------------------------ first screen

HistoryFirstScreen::HistoryFirstScreen(HistoryDeletionProgram *program)
{
    setObjectName(QStringLiteral("FRM_TAVS0101"));
    setWindowTitle(QStringLiteral("(TAVS0101) "));
    // A title bar without the close button, so the way out leads through cmdEsc and exitProgram,
    // where the settings are saved.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(widgets::twips(11000), widgets::twips(6600));
    widgets::FormGrid g{this};
    g.rowHeight = 26;
    g.labelWidth = 100;
    g.buttonWidth = 120;
    g.buttonHeight = 26;
    g.label(QStringLiteral("お客様情報の履歴の削除"), 300);
    g.row(34);
    auto *note = new QLabel(QStringLiteral("この処理は、保守用です。この処理で特定の履歴を指定して削除する事ができます。\n"
                                           "なお、この処理で履歴を削除しても、メモリーカードにデータが残っていれば、取込により履歴は復元します。"),
                            this);
    note->setWordWrap(true);
    note->setGeometry(10, g.y, 700, 44);
    g.row(54);
    g.label(QStringLiteral("会員番号"), 80);
    txtKaiBan = g.text(QStringLiteral("txtKaiBan"), 7, 80);
    lblFrmmemo = g.put(new QLabel(this), QStringLiteral("lblFrmmemo"), 260);
    g.row(34);
    g.label(QStringLiteral("索引リストからの選択"), 160);
    txtJyunb = g.text(QStringLiteral("txtJyunb"), 1, 30);
    const QString caps[3] = {QStringLiteral("1:先頭から"), QStringLiteral("2:指定番号以降"), QStringLiteral("3:検索条件を指定して探す")};
    // Pairs each choice label with the digit it stands for, "1" to "3"; pickMember accepts the
    // same three digits, so a new choice has to be added in both places.
    QList<QPair<QLabel *, QString>> choices;
    for (int i = 0; i < 3; ++i)
        choices.append({g.put(new QLabel(caps[i], this), QStringLiteral("lbl%1Jyunb").arg(i + 1), i == 2 ? 190 : 110),
                        QString::number(i + 1)});
    g.row();
    picHELP1 = g.put(new QLabel(QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"), this), QStringLiteral("picHELP1"), 400);
    // Starts hidden and is handed to choiceLabels together with the box it explains.
    picHELP1->hide();
    kit::choiceLabels(txtJyunb, picHELP1, choices);
    g.row(34);
    cmdF2 = g.button(QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"));
    g.row(40);
    picRUN = plainPanel(this, QStringLiteral("picRUN"), QRect(10, g.y, 180, 30));
    cmdF12 = new QPushButton(QStringLiteral("F12:履歴の削除"), picRUN);
    cmdF12->setObjectName(QStringLiteral("cmdF12"));
    cmdF12->setGeometry(0, 0, 170, 28);
    picExit = plainPanel(this, QStringLiteral("picExit"), QRect(200, g.y, 180, 30));
    cmdEsc = new QPushButton(QStringLiteral("ESC:メニューへ"), picExit);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(0, 0, 170, 28);
    auto *stb = new QLabel(this);
    stb->setObjectName(QStringLiteral("stb_Guaid"));
    stb->setGeometry(0, height() - 22, width(), 22);
    int tab = 0;
    // Both boxes get the same input marking and tab order in list sequence. The event filter is
    // installed on both, though eventFilter acts on the member number alone.
    for (MaskedText *t : {txtKaiBan, txtJyunb}) {
        t->setProperty("tag", QStringLiteral("IN"));
        t->setProperty("tabIndex", tab++);
        t->setAutoTab(true);
        t->installEventFilter(this);
    }
    // textEdited fires for typing but not for setText, so the name disappears as soon as the
    // number is changed by hand and stays when loadSettings or pickMember fills in both.
    connect(txtKaiBan, &QLineEdit::textEdited, lblFrmmemo, [this] { lblFrmmemo->clear(); });
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width() - 50, 8, 32, 32));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F12, cmdF12);
    escapeTo(keys, cmdEsc);
    // The handlers run on a click, when the program object is complete; during this constructor it
    // is still being built.
    on(cmdF2, [program] { program->pickMember(); });
    on(cmdF12, [program] { program->openMember(); });
    on(cmdEsc, [program] { program->exitProgram(); });
}

// Rewrites the member number when the box loses focus. The event is still passed on, since the
// line edit needs its own focus handling, and setText does not trigger the clearing of the name.
bool HistoryFirstScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtKaiBan && event->type() == QEvent::FocusOut) {
        txtKaiBan->setText(memberNumberOnLeave(txtKaiBan->text()));
    }
    return QWidget::eventFilter(watched, event);
}

// ----------------------------------------------------------- detail screen

HistoryDetailScreen::HistoryDetailScreen(HistoryDeletionProgram *program)
{
    setObjectName(QStringLiteral("FRM_TAVS0102"));
    setWindowTitle(QStringLiteral("(TAVS0102) "));
    // As on the first screen, no close button: the staff leave through the buttons, which keeps
    // the screens and the run in step.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(widgets::twips(16500), widgets::twips(11200));
    widgets::FormGrid g{this};
    g.rowHeight = 26;
    g.labelWidth = 100;
    g.buttonWidth = 120;
    g.buttonHeight = 26;
    g.label(QStringLiteral("会員番号"), 80);
    lblKaiBaN = g.put(new QLabel(this), QStringLiteral("lblKaiBaN"), 100);

    // The customer's values only display.
    auto *basic = kit::frame(this, QStringLiteral("frmKihon"), QStringLiteral("基本情報"), QRect(10, 40, 520, 350));
    widgets::FormGrid b{basic, 8, 22};
    b.rowHeight = 26;
    b.labelWidth = 100;
    b.buttonWidth = 120;
    b.buttonHeight = 26;
    // An empty caption places no label, as for the direct-mail box below; width 0 is the default
    // for boxes that state none.
    auto field = [](widgets::FormGrid &gr, const QString &caption, const QString &name, int bytes, int w = 0) {
        if (!caption.isEmpty())
            gr.label(caption, 100);
        return gr.text(name, bytes, w);
    };
    b.label(QStringLiteral("初回来店日"), 100);
    imdKhSraB = b.date(QStringLiteral("imdKhSraB"));
    b.label(QStringLiteral("登録店番/機番"), 90);
    txtMisBan = b.text(QStringLiteral("txtMisBan"), 4);
    txtKikBan = b.text(QStringLiteral("txtKikBan"), 2);
    b.row();
    txtKhNamH = field(b, QStringLiteral("（カナ）"), QStringLiteral("txtKhNamH"), 32, 300);
    b.row();
    txtKhNamZ = field(b, QStringLiteral("お名前（漢字）"), QStringLiteral("txtKhNamZ"), 32, 300);
    b.row();
    txtKhSeib = field(b, QStringLiteral("性別"), QStringLiteral("txtKhSeib"), 1);
    b.label(QStringLiteral("1:男"), 36);
    b.label(QStringLiteral("2:女"), 36);
    b.row();
    b.label(QStringLiteral("生年月日(M,T,S,H,R)"), 120);
    txtKhBart_gg = b.text(QStringLiteral("txtKhBart_gg"), 1);
    txtKhBart_yy = b.text(QStringLiteral("txtKhBart_yy"), 2);
    b.label(QStringLiteral("年"), 16);
    txtKhBart_mm = b.text(QStringLiteral("txtKhBart_mm"), 2);
    b.label(QStringLiteral("月"), 16);
    txtKhBart_dd = b.text(QStringLiteral("txtKhBart_dd"), 2);
    b.label(QStringLiteral("日"), 16);
    b.row();
    txtKhNenS = field(b, QStringLiteral("年齢層"), QStringLiteral("txtKhNenS"), 2);
    b.label(QStringLiteral("歳位"), 36);
    b.label(QStringLiteral("(生年月日不明の時初回来店日時点)"), 220);
    b.row();
    txtKhZIP1 = field(b, QStringLiteral("郵便番号"), QStringLiteral("txtKhZIP1"), 3);
    txtKhZIP2 = b.text(QStringLiteral("txtKhZIP2"), 4);
    b.row();
    txtKhADD1 = field(b, QStringLiteral("住所１"), QStringLiteral("txtKhADD1"), 40, 380);
    b.row();
    txtKhADD2 = field(b, QStringLiteral("住所２"), QStringLiteral("txtKhADD2"), 40, 380);
    b.row();
    txtKhADD3 = field(b, QStringLiteral("住所３"), QStringLiteral("txtKhADD3"), 40, 380);
    b.row();
    txtKhTEL1 = field(b, QStringLiteral("電話番号１"), QStringLiteral("txtKhTEL1"), 14);
    txtKhTEL2 = field(b, QStringLiteral("電話番号２"), QStringLiteral("txtKhTEL2"), 14);
    b.row();
    txtKhMemo = field(b, QStringLiteral("メ  モ"), QStringLiteral("txtKhMemo"), 60, 380);
    // Disabling the frame disables the boxes in it, while the program can still set their texts.
    basic->setEnabled(false);

    auto *mail = kit::frame(this, QStringLiteral("frmMail"), QStringLiteral("Ｅメール情報"), QRect(10, 395, 520, 100));
    widgets::FormGrid m{mail, 8, 22};
    m.rowHeight = 26;
    m.labelWidth = 100;
    m.buttonWidth = 120;
    m.buttonHeight = 26;
    txtEmaOsr = field(m, QStringLiteral("メールお知らせ"), QStringLiteral("txtEmaOsr"), 1);
    m.put(new QLabel(QStringLiteral("1:する"), mail), QStringLiteral("lbl1EmaOsr"), 40);
    m.put(new QLabel(QStringLiteral("2:しない"), mail), QStringLiteral("lbl2EmaOsr"), 52);
    m.label(QStringLiteral("メール種別"), 76);
    txtEmaSbt = m.text(QStringLiteral("txtEmaSbt"), 1);
    m.put(new QLabel(QStringLiteral("1:PC"), mail), QStringLiteral("lbl1EmaSbt"), 32);
    m.put(new QLabel(QStringLiteral("2:携帯"), mail), QStringLiteral("lbl2EmaSbt"), 44);
    m.put(new QLabel(QStringLiteral("空白:不明"), mail), QStringLiteral("lbl3EmaSbt"), 62);
    m.row();
    txtEmaAdr = field(m, QStringLiteral("  Email    アドレス"), QStringLiteral("txtEmaAdr"), 64, 380);
    m.row();
    txtSakEka = field(m, QStringLiteral("送付回数"), QStringLiteral("txtSakEka"), 5);
    m.label(QStringLiteral("最終   送付日"), 90);
    imdSakSfb = m.date(QStringLiteral("imdSakSfb"));
    // Kept disabled for another reason too: confirmDeletion reads txtSakEka and imdSakSfb back
    // from here, so they have to hold what deleteMarked put in.
    mail->setEnabled(false);

    auto *dm = kit::frame(this, QStringLiteral("frmDmInfo"), QStringLiteral("DM情報"), QRect(10, 498, 520, 54));
    widgets::FormGrid d{dm, 8, 20};
    d.rowHeight = 26;
    d.labelWidth = 100;
    d.buttonWidth = 120;
    d.buttonHeight = 26;
    txtDmmOsr = field(d, QString(), QStringLiteral("txtDmmOsr"), 1);
    d.put(new QLabel(QStringLiteral("1:する"), dm), QStringLiteral("lbl1DmmOsr"), 40);
    d.put(new QLabel(QStringLiteral("2:しない"), dm), QStringLiteral("lbl2DmmOsr"), 52);
    d.label(QStringLiteral("送付回数"), 64);
    txtSakDmk = d.text(QStringLiteral("txtSakDmk"), 5);
    d.label(QStringLiteral("最終送付日"), 76);
    imdSakDmH = d.date(QStringLiteral("imdSakDmH"));
    // The same holds for txtSakDmk and imdSakDmH, which are read back as the direct-mail count and
    // last date.
    dm->setEnabled(false);

    auto *sum = kit::frame(this, QStringLiteral("frmRuikei"), QStringLiteral("累計情報"), QRect(10, 556, 520, 50));
    widgets::FormGrid s{sum, 8, 20};
    s.rowHeight = 26;
    s.labelWidth = 100;
    s.buttonWidth = 120;
    s.buttonHeight = 26;
    txtSakRgk = field(s, QStringLiteral("累計  購買額"), QStringLiteral("txtSakRgk"), 11, 110);
    sum->setEnabled(false);

    auto *last = kit::frame(this, QStringLiteral("frmSaisyu"), QStringLiteral("最終情報"), QRect(10, 610, 520, 134));
    widgets::FormGrid l{last, 8, 20};
    l.rowHeight = 26;
    l.labelWidth = 100;
    l.buttonWidth = 120;
    l.buttonHeight = 26;
    l.label(QStringLiteral("最終来店日時"), 100);
    imdSakHby = l.date(QStringLiteral("imdSakHby"));
    txtSakHb1 = l.text(QStringLiteral("txtSakHb1"), 2);
    l.label(QStringLiteral("："), 12);
    txtSakHb2 = l.text(QStringLiteral("txtSakHb2"), 2);
    l.label(QStringLiteral("最終購買額"), 76);
    txtSakGak = l.text(QStringLiteral("txtSakGak"), 9, 90);
    l.row();
    txtSakPoG = field(l, QStringLiteral("現在Ｐ"), QStringLiteral("txtSakPoG"), 9, 80);
    txtSakPoZ = field(l, QStringLiteral("最終発行Ｐ"), QStringLiteral("txtSakPoZ"), 9, 80);
    l.row();
    txtSakPoK = field(l, QStringLiteral("最終交換Ｐ"), QStringLiteral("txtSakPoK"), 9, 80);
    txtSakPoL = field(l, QStringLiteral("生涯Ｐ"), QStringLiteral("txtSakPoL"), 9, 80);
    l.row();
    txtSakRak = field(l, QStringLiteral("ランク"), QStringLiteral("txtSakRak"), 1);
    txtSakRik = field(l, QStringLiteral("利用回数"), QStringLiteral("txtSakRik"), 5);
    // These values and the purchase total are display copies; what gets saved comes from the
    // totals kept in the run.
    last->setEnabled(false);

    // The three history lists to mark.
    frmDM = kit::frame(this, QStringLiteral("frmDM"), QStringLiteral("ＤＭ履歴"), QRect(540, 40, 540, 170));
    // Created without a position; the loop after the three frames places it.
    new QLabel(QStringLiteral("削除にチェック"), frmDM);
    lstDM = checkList(frmDM, QStringLiteral("lstDM"), QRect(8, 40, 450, 120));
    cmdBigDM = new QPushButton(QStringLiteral("拡大"), frmDM);
    cmdBigDM->setObjectName(QStringLiteral("cmdBigDM"));
    cmdBigDM->setGeometry(466, 40, 60, 26);
    frmML = kit::frame(this, QStringLiteral("frmML"), QStringLiteral("メール履歴"), QRect(540, 215, 540, 170));
    new QLabel(QStringLiteral("削除にチェック"), frmML);
    lstML = checkList(frmML, QStringLiteral("lstML"), QRect(8, 40, 450, 120));
    cmdBigML = new QPushButton(QStringLiteral("拡大"), frmML);
    cmdBigML->setObjectName(QStringLiteral("cmdBigML"));
    cmdBigML->setGeometry(466, 40, 60, 26);
    frmPo = kit::frame(this, QStringLiteral("frmPo"), QStringLiteral("購買履歴"), QRect(540, 390, 540, 260));
    new QLabel(QStringLiteral("削除する履歴にチェックをつけてください"), frmPo);
    lstPo = checkList(frmPo, QStringLiteral("lstPo"), QRect(8, 40, 450, 210));
    cmdBigPO = new QPushButton(QStringLiteral("拡大"), frmPo);
    cmdBigPO->setObjectName(QStringLiteral("cmdBigPO"));
    cmdBigPO->setGeometry(466, 40, 60, 26);
    // Finds the hint labels by their direct parent. Another label put straight into one of these
    // frames before this point would be moved to the same spot.
    for (QLabel *note : findChildren<QLabel *>()) {
        if (note->parentWidget() == frmDM || note->parentWidget() == frmML || note->parentWidget() == frmPo)
            note->setGeometry(8, 18, 300, 20);
    }

    picExit = plainPanel(this, QStringLiteral("picExit"), QRect(540, 680, 200, 32));
    cmdEsc = new QPushButton(QStringLiteral("ESC:処理せず前画面へ"), picExit);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(0, 0, 190, 28);
    picRUN = plainPanel(this, QStringLiteral("picRUN"), QRect(760, 680, 200, 32));
    cmdF12 = new QPushButton(QStringLiteral("F12:履歴削除"), picRUN);
    cmdF12->setObjectName(QStringLiteral("cmdF12"));
    cmdF12->setGeometry(0, 0, 190, 28);
    // Covers the area of picExit and picRUN, so the two states must not be visible together.
    // openMember shows the normal buttons and deleteMarked switches to this panel.
    picDEL = plainPanel(this, QStringLiteral("picDEL"), QRect(540, 660, 540, 60));
    auto *warn = new QLabel(QStringLiteral("削除したものは復元できません。いいですか？"), picDEL);
    warn->setGeometry(0, 0, 400, 22);
    cmdF10 = new QPushButton(QStringLiteral("決定"), picDEL);
    cmdF10->setObjectName(QStringLiteral("cmdF10"));
    cmdF10->setGeometry(0, 26, 120, 28);
    Command1 = new QPushButton(QStringLiteral("やり直し"), picDEL);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(130, 26, 120, 28);
    picDEL->hide();
    auto *stb = new QLabel(this);
    stb->setObjectName(QStringLiteral("stb_Guaid"));
    stb->setGeometry(0, height() - 22, width(), 22);
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width() - 50, 684, 32, 32));

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_F10, cmdF10);
    escapeTo(keys, cmdEsc);
    // Two pairs of buttons for two states: back and deleteMarked before the recomputation,
    // confirmDeletion and cancelDeletion after it.
    on(cmdEsc, [program] { program->back(); });
    on(cmdF12, [program] { program->deleteMarked(); });
    on(cmdF10, [program] { program->confirmDeletion(); });
    on(Command1, [program] { program->cancelDeletion(); });
    // The enlarged list and the detail screen are looked up at click time; neither pointer is set
    // in the program yet while this constructor runs.
    on(cmdBigDM, [program] { program->enlargedDm()->enlarge(program->detail()->lstDM, program->modalLists); });
    on(cmdBigML, [program] { program->enlargedMl()->enlarge(program->detail()->lstML, program->modalLists); });
    on(cmdBigPO, [program] { program->enlargedPo()->enlarge(program->detail()->lstPo, program->modalLists); });
    // A double click goes through the button, so it opens the enlarged list in exactly the same
    // way.
    connect(lstDM, &QListWidget::itemDoubleClicked, cmdBigDM, &QPushButton::click);
    connect(lstML, &QListWidget::itemDoubleClicked, cmdBigML, &QPushButton::click);
    connect(lstPo, &QListWidget::itemDoubleClicked, cmdBigPO, &QPushButton::click);
}

// ----------------------------------------------------------- enlarged lists

HistoryEnlargedList::HistoryEnlargedList(const QString &formName, const QString &caption, const QString &frameCaption,
                                         const QStringList &headings, const QString &listName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(formName);
    setWindowTitle(caption);
    resize(widgets::twips(13500), widgets::twips(8000));
    auto *f = kit::frame(this, QStringLiteral("Frame1"), frameCaption, QRect(8, 8, width() - 16, height() - 60));
    // The headings follow the order of the columns in the history lines, so a change to the line
    // layout has to be repeated here.
    auto *head = new QLabel(headings.join(QStringLiteral("  ")), f);
    head->setGeometry(8, 18, f->width() - 16, 20);
    // The same kind of list as on the detail screen, filled anew by enlarge on each opening.
    list = checkList(f, listName, QRect(8, 40, f->width() - 16, f->height() - 48));
    widgets::FormGrid g{this, 8, height() - 44};
    g.rowHeight = 26;
    g.labelWidth = 100;
    g.buttonWidth = 120;
    g.buttonHeight = 26;
    cmdAll_1 = g.button(QStringLiteral("cmdAll_1"), QStringLiteral("全てチェック"));
    cmdAll_0 = g.button(QStringLiteral("cmdAll_0"), QStringLiteral("全てチェック解除"), 140);
    Command1 = g.button(QStringLiteral("Command1"), QStringLiteral("閉じる"));
    printing::addHardCopyImage(this, this, QRect(width() - 50, 8, 32, 32));
    connect(cmdAll_1, &QPushButton::clicked, this, [this] { markAll(QStringLiteral("1")); });
    connect(cmdAll_0, &QPushButton::clicked, this, [this] { markAll(QStringLiteral("0")); });
    connect(Command1, &QPushButton::clicked, this, &QDialog::close);
    // Carries a single mark over to the same row of the detail list at once. The two lists are
    // matched by row number, hence the check against the other's length; without a connected
    // detail list nothing happens.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_detail && list->row(item) < m_detail->count())
            m_detail->item(list->row(item))->setCheckState(item->checkState());
    });
    // A click copies the whole set of marks and also clears the current row of the detail list.
    connect(list, &QListWidget::itemClicked, this, [this] { copyBack(); });
}

void HistoryEnlargedList::enlarge(QListWidget *detail, bool modal)
{
    // Disconnected first: setting the check state of an item already in the list fires
    // itemChanged, and the handler would then write the fresh unchecked states over the marks of
    // the detail list.
    m_detail = nullptr;
    list->clear();
    QList<Qt::CheckState> marks; // the marks by row, kept while the list fills
    for (int i = 0; i < detail->count(); ++i) {
        marks << detail->item(i)->checkState();
        auto *item = new QListWidgetItem(detail->item(i)->text(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Still disconnected here, so putting the marks back does not write to the detail list.
    for (int i = 0; i < marks.size(); ++i)
        list->item(i)->setCheckState(marks[i]);
    // From here on a change in this window reaches the detail list.
    m_detail = detail;
    placeOnLoad(this);
    // Modal, the call returns when the window is closed; otherwise it returns at once and the
    // window stays open beside the detail screen, which is why backToFirst hides it.
    if (modal)
        exec();
    else
        show();
}

void HistoryEnlargedList::markAll(const QString &value)
{
    // "0" clears the marks; another value sets them.
    const Qt::CheckState s = value == QLatin1String("0") ? Qt::Unchecked : Qt::Checked;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(s);
    // An empty list has no first row to select.
    if (list->count())
        list->setCurrentRow(0);
    // The marks have already gone over one by one through itemChanged; this call also clears the
    // current row of the detail list.
    copyBack();
}

// Brings the detail list into line with this one row by row, stopping at the shorter of the two.
// Before the first enlarge there is no detail list and nothing is copied.
void HistoryEnlargedList::copyBack()
{
    if (!m_detail)
        return;
    for (int i = 0; i < list->count() && i < m_detail->count(); ++i)
        m_detail->item(i)->setCheckState(list->item(i)->checkState());
    // Row -1 means no current row, so the detail list shows marks without a highlighted line.
    m_detail->setCurrentRow(-1);
}

// ------------------------------------------------------------------ program

HistoryDeletionProgram::HistoryDeletionProgram(QObject *parent) : QObject(parent)
{
    m_first = new HistoryFirstScreen(this);
    // Has to exist before the enlarged lists, which take it as their parent and are deleted with
    // it.
    m_detail = new HistoryDetailScreen(this);
    m_po = new HistoryEnlargedList(QStringLiteral("FRM_TAVS0103"), QStringLiteral("(TAVS0103) "), QStringLiteral("購買履歴"),
                                   {"SEQ", "店番", "機番", "購買日時", "操作種別", "購買額", "現在ポイント", "発行ポイント",
                                    "使用ポイント", "結合元"},
                                   QStringLiteral("lstPo"), m_detail);
    m_dm = new HistoryEnlargedList(QStringLiteral("FRM_TAVS0104"), QStringLiteral("(TAVS0104) "), QStringLiteral("ＤＭ履歴"),
                                   {"SEQ", "印刷日", "ＤＭ番号", "ＤＭメモ"}, QStringLiteral("lstDM"), m_detail);
    m_ml = new HistoryEnlargedList(QStringLiteral("FRM_TAVS0105"), QStringLiteral("(TAVS0105) "), QStringLiteral("メール履歴"),
                                   {"SEQ", "送信日", "メール番号", "メモ"}, QStringLiteral("lstML"), m_detail);
    // Both main screens are placed once here; the enlarged lists are placed on each opening.
    placeOnLoad(m_first);
    placeOnLoad(m_detail);
}

HistoryDeletionProgram::~HistoryDeletionProgram()
{
    m_run.reset(); // an unfinished run rolls back
    // The two main screens have no parent widget, so they are deleted by hand; the enlarged lists
    // go with m_detail.
    delete m_first;
    delete m_detail;
}

void HistoryDeletionProgram::loadSettings()
{
    const HistoryDeletionSettings s = loadHistoryDeletionSettings();
    m_first->txtKaiBan->setText(s.member);
    m_first->txtJyunb->setText(s.order);
    // The name can be looked up only with the databases open. Without them the screen still starts
    // and shows the number as not registered.
    m_first->lblFrmmemo->setText(SP_DatabasesOpen() ? SP_LookupCustomerName(SP_Db(), s.member).text : QStringLiteral("未登録"));
}

// Stores the boxes as they stand, without checking them; exitProgram calls this so that the next
// start offers the same member and choice.
void HistoryDeletionProgram::saveSettings()
{
    saveHistoryDeletionSettings({m_first->txtKaiBan->text(), m_first->txtJyunb->text()});
}

void HistoryDeletionProgram::pickMember()
{
    // An empty choice is refused as well, so the code below deals with 1, 2 or 3.
    if (SP_CheckSelection(m_first->txtJyunb, QStringLiteral("123"), QStringLiteral("NULLNG")) == QLatin1String("NG"))
        return;
    QString chosen;
    // Choice 3 opens the search by conditions. Choices 1 and 2 open the customer list, with the
    // digit as its mode and the number now in the box as start key.
    if (SP_TrimAll(m_first->txtJyunb->text()) == QLatin1String("3")) {
        const custsearch::SearchOutcome r = SP_SearchCustomer(m_first);
        // Cancelling leaves number and name as they were.
        if (r.result == QLatin1String("CAN"))
            return;
        chosen = r.chosenMemberNo;
    } else {
        PickerRequest req;
        req.startKey = m_first->txtKaiBan->text();
        req.mode = SP_ToInt(m_first->txtJyunb->text());
        const PickerRequest r = SP_PickFromCustomerList(req, m_first);
        if (r.result == QLatin1String("CAN"))
            return;
        chosen = r.chosenKey;
    }
    m_first->txtKaiBan->setText(chosen);
    // Set explicitly, because setText on the number box does not touch the name.
    m_first->lblFrmmemo->setText(SP_LookupCustomerName(SP_Db(), chosen).text);
    SP_FocusFirstControl(m_first);
}

// Checks in order of cost: empty, digits, then the database. A failure ends with "NG", and the
// empty and the unknown number also put the focus back in the box, so the caller can just return.
QString HistoryDeletionProgram::checkMember()
{
    const QString member = SP_TrimAll(m_first->txtKaiBan->text());
    if (member.isEmpty()) {
        msgbox::show(QStringLiteral("指定してください"), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_first);
        m_first->txtKaiBan->setFocus();
        return QStringLiteral("NG");
    }
    if (SP_CheckDigitsOnly(m_first->txtKaiBan) == QLatin1String("NG"))
        return QStringLiteral("NG");
    if (SP_ReadCustomer(SP_Db(), member).status != QLatin1String("OK")) {
        msgbox::show(mergeNoSuchCustomerMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_first);
        m_first->txtKaiBan->setFocus();
        return QStringLiteral("NG");
    }
    return QStringLiteral("OK");
}

void HistoryDeletionProgram::openMember()
{
    if (checkMember() != QLatin1String("OK"))
        return;
    // checkMember returns a status and no record, so the customer is read again; the row may have
    // gone in between, hence the second check.
    const ReadCustomerResult r = SP_ReadCustomer(SP_Db(), SP_TrimAll(m_first->txtKaiBan->text()));
    if (r.status != QLatin1String("OK")) {
        msgbox::show(mergeNoSuchCustomerMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), m_first);
        m_first->txtKaiBan->setFocus();
        return;
    }
    // Filled while still hidden, so the screen does not appear with the previous customer's
    // values.
    showMember(r.record);
    m_first->hide();
    // Undoes the confirm state that deleteMarked leaves behind: a confirmed or withdrawn run
    // returns to the first screen without resetting these buttons and frames.
    m_detail->picExit->show();
    m_detail->picRUN->show();
    m_detail->picDEL->hide();
    for (QWidget *f : {m_detail->frmPo, m_detail->frmML, m_detail->frmDM})
        f->setEnabled(true);
    m_detail->show();
    m_detail->activateWindow();
    // Starts on the way back and not on the delete button.
    m_detail->cmdEsc->setFocus();
    QApplication::processEvents();
}

void HistoryDeletionProgram::showMember(const CustomerRecord &c)
{
    HistoryDetailScreen *d = m_detail;
    // deleteMarked takes the member number from this label, so the run refers to the customer
    // shown and not to whatever the first screen holds later.
    d->lblKaiBaN->setText(m_first->txtKaiBan->text());
    setDate(d->imdKhSraB, c.M1KhSraB);
    d->txtMisBan->setText(SP_TrimAll(c.M1MisBan));
    d->txtKikBan->setText(SP_TrimAll(c.M1KikBan));
    d->txtKhNamH->setText(toFullWidth(SP_TrimAll(c.M1KhNamH)));
    d->txtKhNamZ->setText(toFullWidth(SP_TrimAll(c.M1KhNamZ)));
    d->txtKhSeib->setText(SP_TrimAll(c.M1KhSeib));
    // The stored birth date is split into era, year, month and day for the four boxes.
    const BirthBoxes bb = birthDateToBoxes(c.M1KhBart);
    d->txtKhBart_gg->setText(bb.era);
    d->txtKhBart_yy->setText(bb.year);
    d->txtKhBart_mm->setText(bb.month);
    d->txtKhBart_dd->setText(bb.day);
    d->txtKhNenS->setText(SP_TrimAll(c.M1KhNenS));
    // One stored postal code fills two boxes: "1234567" gives "123" and "4567".
    d->txtKhZIP1->setText(SP_TrimAll(c.M1KhZIPC.mid(0, 3)));
    d->txtKhZIP2->setText(SP_TrimAll(c.M1KhZIPC.mid(3, 4)));
    d->txtKhADD1->setText(toFullWidth(SP_TrimAll(c.M1KhADD1)));
    d->txtKhADD2->setText(toFullWidth(SP_TrimAll(c.M1KhADD2)));
    d->txtKhADD3->setText(toFullWidth(SP_TrimAll(c.M1KhADD3)));
    d->txtKhTEL1->setText(SP_TrimAll(c.M1KhTEL1));
    d->txtKhTEL2->setText(SP_TrimAll(c.M1KhTEL2));
    d->txtKhMemo->setText(toFullWidth(SP_TrimAll(c.M1KhMemo)));
    d->txtEmaOsr->setText(SP_TrimAll(c.M1EmaOsr));
    d->txtEmaAdr->setText(SP_TrimAll(c.M1EmaAdr));
    d->txtEmaSbt->setText(SP_TrimAll(c.M1EmaSbt));
    d->txtSakEka->setText(QString::number(c.M1SakEka));
    setDate(d->imdSakSfb, c.M1SakSfb);
    d->txtDmmOsr->setText(SP_TrimAll(c.M1DmmOsr));
    d->txtSakDmk->setText(QString::number(c.M1SakDmk));
    setDate(d->imdSakDmH, c.M1SakDmH);
    d->txtSakRgk->setText(amountText(c.M1SakRgk));
    setDate(d->imdSakHby, c.M1SakHby);
    // Hour and minute are cut from the stored time, "134509" giving "13" and "45"; the seconds are
    // not shown.
    d->txtSakHb1->setText(c.M1SakHbh.mid(0, 2));
    d->txtSakHb2->setText(c.M1SakHbh.mid(2, 2));
    d->txtSakGak->setText(amountText(c.M1SakGak));
    d->txtSakPoG->setText(pointText(c.M1SakPoG));
    d->txtSakPoZ->setText(pointText(c.M1SakPoZ));
    d->txtSakPoK->setText(pointText(c.M1SakPoK));
    d->txtSakPoL->setText(pointText(c.M1SakPoL));
    d->txtSakRak->setText(SP_TrimAll(c.M1SakRak));
    d->txtSakRik->setText(QString::number(c.M1SakRik));
    const QString member = m_first->txtKaiBan->text();
    // The lists are filled with the lines whose fixed positions the key readers expect, so their
    // text must not be altered for display. Pending events are handled between the three queries,
    // so the program does not seem frozen with a long history.
    fillList(d->lstDM, dmHistoryLines(SP_Db(), member));
    QApplication::processEvents();
    fillList(d->lstML, mailHistoryLines(SP_Db(), member));
    QApplication::processEvents();
    fillList(d->lstPo, pointHistoryLines(SP_Db(), member));
    QApplication::processEvents();
}

void HistoryDeletionProgram::backToFirst()
{
    // The enlarged lists may still be open when they were not shown modally, so they are hidden
    // along with the detail screen. The casts give the list one common pointer type.
    for (QWidget *w : {static_cast<QWidget *>(m_po), static_cast<QWidget *>(m_dm), static_cast<QWidget *>(m_ml),
                       static_cast<QWidget *>(m_detail)})
        w->hide();
    m_first->show();
    m_first->activateWindow();
    QApplication::processEvents();
    SP_FocusFirstControl(m_first);
}

void HistoryDeletionProgram::back()
{
    // Leaving before the recomputation needs no database work, since marking rows has changed
    // nothing but the lists.
    if (msgbox::show(historyBackQuestion(), msgbox::Icon::Exclamation, msgbox::Buttons::OkCancel, QString(), m_detail) !=
        msgbox::Answer::Ok)
        return;
    backToFirst();
}

// Does not delete yet. It collects the keys of the marked lines, has them worked through by
// HistoryDeletion::run and shows what would remain. With nothing marked the run still takes place
// and the values are recomputed from the customer's whole history.
void HistoryDeletionProgram::deleteMarked()
{
    HistoryDetailScreen *d = m_detail;
    QStringList dmKeys, mailKeys;
    std::vector<PointKey> pointKeys;
    for (const QString &l : markedLines(d->lstDM))
        dmKeys << campaignKeyOfLine(l);
    for (const QString &l : markedLines(d->lstML))
        mailKeys << campaignKeyOfLine(l);
    for (const QString &l : markedLines(d->lstPo))
        pointKeys.push_back(pointKeyOfLine(l));
    // A new object for each run; an earlier one is dropped here together with its keys and totals.
    m_run = std::make_unique<HistoryDeletion>(SP_Db());
    DeletionRunResult r;
    try {
        r = m_run->run(SP_TrimAll(d->lblKaiBaN->text()), dmKeys, mailKeys, pointKeys);
    } catch (const DbError &e) {
        // The boxes have not been touched at this point, so the screen keeps the stored values and
        // the marks, and the staff can try again.
        m_run.reset();
        msgbox::show(historyFailedMessage(e.message()), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), d);
        return;
    }
    // Shown for checking and later read back by confirmDeletion. With direct mail of 20240110,
    // 20240305 and 20240502 and the last one marked, the boxes get 2 and 20240305; with no row
    // left they get 0 and an empty date.
    d->txtSakDmk->setText(QString::number(r.dm.count));
    setDate(d->imdSakDmH, r.dm.lastDate);
    d->txtSakEka->setText(QString::number(r.mail.count));
    setDate(d->imdSakSfb, r.mail.lastDate);
    const TotalsTexts t = totalsTexts(r.totals);
    // Taken from the totals themselves, as TotalsTexts carries no date.
    setDate(d->imdSakHby, r.totals.lastVisitDate);
    d->txtSakHb1->setText(t.hour);
    d->txtSakHb2->setText(t.minute);
    d->txtSakRak->setText(t.rank);
    d->txtSakPoG->setText(t.currentPoints);
    d->txtSakPoL->setText(t.lifetimePoints);
    d->txtSakPoZ->setText(t.issuedPoints);
    d->txtSakPoK->setText(t.exchangedPoints);
    d->txtSakGak->setText(t.lastAmount);
    d->txtSakRik->setText(t.useCount);
    d->txtSakRgk->setText(t.purchaseTotal);
    // Confirm state: only 決定 and やり直し lead on.
    d->picExit->hide();
    d->picRUN->hide();
    d->picDEL->show();
    // Locked because the run already holds its keys: a mark changed now would no longer match the
    // values on the screen or the rows to be deleted.
    for (QWidget *f : {d->frmPo, d->frmML, d->frmDM})
        f->setEnabled(false);
    d->cmdF10->setFocus();
}

void HistoryDeletionProgram::confirmDeletion()
{
    // F10 is bound for the life of the screen, so this can be called without a run; then nothing
    // happens, not even the question.
    if (!m_run || !m_run->open())
        return;
    // Cancelling the question leaves the run open, and the staff can still choose either button.
    if (msgbox::show(historyConfirmQuestion(), msgbox::Icon::None, msgbox::Buttons::OkCancel, QString(), m_detail) !=
        msgbox::Answer::Ok)
        return;
    HistoryDetailScreen *d = m_detail;
    try {
        // Mail comes first and direct mail second, the order confirm expects; two counts and two
        // dates swapped by mistake would compile without complaint.
        m_run->confirm(SP_ToInt(SP_TrimAll(d->txtSakEka->text())), dateOf(d->imdSakSfb),
                       SP_ToInt(SP_TrimAll(d->txtSakDmk->text())), dateOf(d->imdSakDmH));
    } catch (const DbError &e) {
        // The run is over after a failure. Going back to the first screen makes the staff open the
        // customer again, which reloads the lists from the database before new marks are set.
        m_run.reset();
        msgbox::show(historyFailedMessage(e.message()), msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), d);
        backToFirst();
        return;
    }
    m_run.reset();
    backToFirst();
}

// Withdraws the run after a question and returns to the first screen, not to the marks, so another
// attempt starts with opening the customer. The stored data is as it was before deleteMarked.
void HistoryDeletionProgram::cancelDeletion()
{
    if (!m_run || !m_run->open())
        return;
    if (msgbox::show(historyCancelQuestion(), msgbox::Icon::None, msgbox::Buttons::OkCancel, QString(), m_detail) !=
        msgbox::Answer::Ok)
        return;
    m_run->cancel();
    m_run.reset();
    backToFirst();
}

void HistoryDeletionProgram::exitProgram()
{
    // The closing work is handed over as a callback. The settings are saved first, while the boxes
    // still exist, and a pending run is dropped without being written.
    tav::SP_ExitProgram([this] {
        saveSettings();
        m_run.reset();
        m_detail->hide();
        m_first->hide();
    });
}

void SP_HistoryDeletionMain()
{
    static HistoryDeletionProgram *program = nullptr;
    program = new HistoryDeletionProgram();
    // The button is blocked until the stored member number is in the box and the screen is shown,
    // so F12 cannot start on half-loaded input.
    program->first()->cmdF12->setEnabled(false);
    program->loadSettings();
    program->first()->show();
    program->first()->cmdF12->setEnabled(true);
    QApplication::processEvents();
    // Comes last, after the pending events, since focus is best set on a window that is already
    // shown.
    SP_FocusFirstControl(program->first());
}

} // namespace customers
