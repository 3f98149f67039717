/*
 * Runs one pass of address printing with its settings screen, from the address file to the print
 * or preview job. The pass loads the addresses and saved settings, puts them on the screen, waits
 * until it is hidden, reads the controls back, saves them and then prints, previews or stops. The
 * two dialogs report their outcome through a hidden status label, so a caller reads that text and
 * not a dialog result code. For label sheets a second dialog lets the user click the cell where
 * printing starts. The kind ("HG" or "TK") decides which controls can be used, and it has to be
 * set on the screen before settings are shown.
 */
#include "directmail/hagakiform.h"

#include "common/context.h"
#include "common/formkit.h"
#include "common/msgbox.h"
#include "common/textutil.h"
#include "common/widgets.h"
#include "directmail/addressprint.h"
#include "printing/fontchooser.h"
#include "printing/p3keis.h"
#include "printing/printersettings.h"
#include "selection/templatechooserform.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

namespace directmail {

using kit::tw;

namespace {

// The static lives inside the function, so it is constructed at the first call, whoever makes it.
// Returning a reference lets the setter and the pass share one object. While it is empty the pass
// falls back to exec().
std::function<void(FRM_Hagaki &)> &hagakiRunner()
{
    static std::function<void(FRM_Hagaki &)> r;
    return r;
}
std::function<void(FRM_Takku &)> &takkuRunner()
{
    static std::function<void(FRM_Takku &)> r;
    return r;
}

// One decimal place, the same form as the list entries. SP_ShowHagakiSettings looks amounts up
// with findText, so the texts have to agree exactly.
QString shiftText(double v) { return textutil::formatNumber(v, QStringLiteral("#0.0")); }

void fillShiftList(QComboBox *c)
{
    c->clear();
    // A single-precision counter, as the stored amounts are single precision.
    for (float v = 0; v <= 6.0f; v += 0.1f) c->addItem(shiftText(v));
    // Adding 0.1f repeatedly collects rounding error, so the last step may land just above 6.0 and
    // end the loop after "5.9". The list then has 60 entries and the sixty-first is added here;
    // otherwise it is already complete.
    if (c->count() < 61) c->addItem(QStringLiteral("6.0"));
}

// The label is both the display and the storage of the choice: SP_TakeHagakiSettings reads the
// font name back from its text. The text therefore keeps the name as given, while the family used
// for drawing is looked up separately.
void setFontOf(QLabel *l, const QString &name)
{
    l->setText(name);
    QFont f = l->font();
    f.setFamily(printing::fontFamilyFor(0, name));
    l->setFont(f);
}

// A list without a current entry counts as 0, for instance the range lists when there are no
// addresses. Otherwise the number comes from the text and not from the index, so entry 0 of the
// range lists gives 1.
int selectedNumber(const QComboBox *c) { return c->currentIndex() < 0 ? 0 : roundEven(leadingValue(c->currentText())); }
float selectedReal(const QComboBox *c) { return c->currentIndex() < 0 ? 0 : float(leadingValue(c->currentText())); }

} // namespace

// Stores what the pass calls in place of exec(). The runner gets the filled screen and has to
// leave a status in lblStaTus as the buttons do; an empty function brings exec() back.
void setHagakiScreenRunner(std::function<void(FRM_Hagaki &)> runner) { hagakiRunner() = std::move(runner); }
void setTakkuRunner(std::function<void(FRM_Takku &)> runner) { takkuRunner() = std::move(runner); }

// Selects the first entry whose text equals the given one exactly, with no trimming and no numeric
// comparison. "NG" for an empty or unknown text, and the selection then stays as it was.
QString SP_SelectListEntry(QComboBox *list, const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("NG");
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i) == text) {
            list->setCurrentIndex(i);
            return QStringLiteral("OK");
        }
    return QStringLiteral("NG");
}

// Builds the controls and wires them up, but loads no settings. SP_P4ApiHagaki sets kind, parm,
// count and the remembered height afterwards, and the handlers connected here rely on them once
// the screen is running.
FRM_Hagaki::FRM_Hagaki(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_Hagaki"));
    setWindowTitle(QStringLiteral("印刷の設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12));
    setFixedSize(tw(0, 0, 11700, 6450).size());
    // Left panel.
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:前画面"), tw(120, 120, 2250, 450));
    cmdPF6 = kit::button(this, QStringLiteral("cmdPF6"), QStringLiteral("F6:テンプレート"), tw(120, 660, 2250, 450));
    cmdPF7 = kit::button(this, QStringLiteral("cmdPF7"), QStringLiteral("F7:プレビュー"), tw(120, 1200, 2250, 450));
    cmdPF8 = kit::button(this, QStringLiteral("cmdPF8"), QStringLiteral("F8:印刷設定"), tw(120, 1740, 2250, 450));
    cmdPF12 = kit::button(this, QStringLiteral("cmdPF12"), QStringLiteral("F12:印刷"), tw(120, 2280, 2250, 450));
    kit::label(this, QStringLiteral("Label6"), QStringLiteral("対象人数"), tw(120, 2880, 2250, 300));
    lblNin = kit::label(this, QStringLiteral("lblNin"), QString(), tw(120, 3180, 2250, 330));
    lblHagaki = kit::label(this, QStringLiteral("lblHagaki"),
                           QStringLiteral("F8:印刷設定 のプリンタの設定で用紙をハガキにしてから印刷してください。"),
                           tw(120, 3600, 2250, 1500));
    lblHagaki->setWordWrap(true);
    kit::label(this, QStringLiteral("Label7"), QStringLiteral("現在のプリンタ"), tw(120, 5160, 2250, 300));
    lblNowPrinter = kit::label(this, QStringLiteral("lblNowPrinter"), QString(), tw(120, 5460, 2250, 840));
    lblNowPrinter->setWordWrap(true);
    // Carries the outcome to SP_P4ApiHagaki: "PRV", "PRN" or "CAN". The starting text is none of
    // these, so a screen that closes without a button counts as cancelled.
    lblStaTus = kit::label(this, QStringLiteral("lblStaTus"), QStringLiteral("ステータス（隠し)"), tw(0, 0, 100, 100));
    lblStaTus->hide();

    // Middle column.
    Frame4 = kit::frame(this, QStringLiteral("Frame4"), QStringLiteral("フォント"), tw(2520, 90, 4500, 1170));
    lblFntNam = kit::label(Frame4, QStringLiteral("lblFntNam"), QString(), tw(120, 300, 4260, 390));
    // The longer caption gets the wider button, so both read whole.
    cmdFntGet = kit::button(Frame4, QStringLiteral("cmdFntGet"), QStringLiteral("フォントの選択"), tw(120, 720, 1860, 360));
    cmdSetDeflt = kit::button(Frame4, QStringLiteral("cmdSetDeflt"), QStringLiteral("フォントを規定値に"), tw(2040, 720, 2340, 360));
    Frame2 = kit::frame(this, QStringLiteral("Frame2"), QStringLiteral("印刷範囲"), tw(2520, 1320, 4500, 1530));
    optPrnHan_1 = kit::option(Frame2, QStringLiteral("optPrnHan_1"), QStringLiteral("全て"), tw(120, 300, 1200, 330));
    optPrnHan_2 = kit::option(Frame2, QStringLiteral("optPrnHan_2"), QStringLiteral("範囲指定"), tw(1440, 300, 1800, 330));
    kit::label(Frame2, QStringLiteral("Label1"), QStringLiteral("開始"), tw(120, 720, 660, 330));
    // The last argument makes the list editable. The four lists made this way take typed values
    // and need checkList when they are left; the two font size lists are pick-only.
    cmbPrnKai = kit::combo(Frame2, QStringLiteral("cmbPrnKai"), tw(780, 690, 1320, 360), true);
    cmdPrn1 = kit::button(Frame2, QStringLiteral("cmdPrn1"), QStringLiteral("先頭"), tw(2160, 690, 960, 360));
    cmdPrn0 = kit::button(Frame2, QStringLiteral("cmdPrn0"), QStringLiteral("これのみ"), tw(3180, 690, 1200, 360));
    kit::label(Frame2, QStringLiteral("Label2"), QStringLiteral("終了"), tw(120, 1110, 660, 330));
    cmbPrnEnd = kit::combo(Frame2, QStringLiteral("cmbPrnEnd"), tw(780, 1080, 1320, 360), true);
    cmdPrn2 = kit::button(Frame2, QStringLiteral("cmdPrn2"), QStringLiteral("末尾"), tw(2160, 1080, 960, 360));
    Frame6 = kit::frame(this, QStringLiteral("Frame6"), QStringLiteral("差出人の印刷"), tw(2520, 2910, 4500, 720));
    optSasi_1 = kit::option(Frame6, QStringLiteral("optSasi_1"), QStringLiteral("印刷しない"), tw(120, 300, 1800, 330));
    optSasi_2 = kit::option(Frame6, QStringLiteral("optSasi_2"), QStringLiteral("印刷する"), tw(2160, 300, 1800, 330));
    Frame1 = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("－ の置き換え"), tw(2520, 3690, 4500, 720));
    optTika_1 = kit::option(Frame1, QStringLiteral("optTika_1"), QStringLiteral("しない"), tw(120, 300, 1080, 330));
    optTika_2 = kit::option(Frame1, QStringLiteral("optTika_2"), QStringLiteral("｜に置換"), tw(1260, 300, 1500, 330));
    optTika_3 = kit::option(Frame1, QStringLiteral("optTika_3"), QStringLiteral("の に置換"), tw(2820, 300, 1560, 330));
    Frame5 = kit::frame(this, QStringLiteral("Frame5"), QStringLiteral("タックシール印刷開始位置"), tw(2520, 4470, 4500, 1170));
    kit::label(Frame5, QStringLiteral("Label5"), QStringLiteral("縦"), tw(120, 330, 300, 330));
    lblTakTate = kit::label(Frame5, QStringLiteral("lblTakTate"), QString(), tw(450, 330, 540, 330));
    kit::label(Frame5, QStringLiteral("Label8"), QStringLiteral("横"), tw(1050, 330, 300, 330));
    lblTakYoko = kit::label(Frame5, QStringLiteral("lblTakYoko"), QString(), tw(1380, 330, 540, 330));
    kit::label(Frame5, QStringLiteral("Label10"), QStringLiteral("から印刷"), tw(1980, 330, 1200, 330));
    cmdIti = kit::button(Frame5, QStringLiteral("cmdIti"), QStringLiteral("位置を設定"), tw(120, 720, 1800, 360));

    // Right column.
    Frame10 = kit::frame(this, QStringLiteral("Frame10"), QStringLiteral("フォントサイズ(ハガキ縦書きの場合）"), tw(7140, 90, 4440, 1530));
    optFsize_1 = kit::option(Frame10, QStringLiteral("optFsize_1"), QStringLiteral("自動"), tw(120, 300, 1080, 330));
    optFsize_2 = kit::option(Frame10, QStringLiteral("optFsize_2"), QStringLiteral("指定サイズ"), tw(1320, 300, 1800, 330));
    kit::label(Frame10, QStringLiteral("Label9"), QStringLiteral("住所"), tw(120, 720, 720, 330));
    cmbFsize_1 = kit::combo(Frame10, QStringLiteral("cmbFsize_1"), tw(900, 690, 1080, 360));
    kit::label(Frame10, QString(), QStringLiteral("point"), tw(2040, 720, 720, 330));
    kit::label(Frame10, QStringLiteral("Label11"), QStringLiteral("氏名"), tw(120, 1110, 720, 330));
    cmbFsize_A = kit::combo(Frame10, QStringLiteral("cmbFsize_A"), tw(900, 1080, 1080, 360));
    kit::label(Frame10, QString(), QStringLiteral("point"), tw(2040, 1110, 720, 330));
    Frame3 = kit::frame(this, QStringLiteral("Frame3"), QStringLiteral("位置微調整"), tw(7140, 1680, 4440, 1170));
    optTyoHz_1 = kit::option(Frame3, QStringLiteral("optTyoHz_1"), QStringLiteral("左に"), tw(120, 330, 900, 330));
    optTyoHz_2 = kit::option(Frame3, QStringLiteral("optTyoHz_2"), QStringLiteral("右に"), tw(1050, 330, 900, 330));
    cmbTyoHZ = kit::combo(Frame3, QStringLiteral("cmbTyoHZ"), tw(2040, 300, 1200, 360), true);
    kit::label(Frame3, QString(), QStringLiteral("mm"), tw(3300, 330, 600, 330));
    optTyoVt_1 = kit::option(Frame3, QStringLiteral("optTyoVt_1"), QStringLiteral("上に"), tw(120, 750, 900, 330));
    optTyoVt_2 = kit::option(Frame3, QStringLiteral("optTyoVt_2"), QStringLiteral("下に"), tw(1050, 750, 900, 330));
    cmbTyoVT = kit::combo(Frame3, QStringLiteral("cmbTyoVT"), tw(2040, 720, 1200, 360), true);
    kit::label(Frame3, QString(), QStringLiteral("mm"), tw(3300, 750, 600, 330));
    Frame7 = kit::frame(this, QStringLiteral("Frame7"), QStringLiteral("会員番号の印刷"), tw(7140, 2910, 4440, 720));
    optKain_1 = kit::option(Frame7, QStringLiteral("optKain_1"), QStringLiteral("印刷しない"), tw(120, 300, 1800, 330));
    optKain_2 = kit::option(Frame7, QStringLiteral("optKain_2"), QStringLiteral("印刷する"), tw(2160, 300, 1800, 330));
    Frame9 = kit::frame(this, QStringLiteral("Frame9"), QStringLiteral("縦書き/横書き"), tw(7140, 3690, 4440, 720));
    optTy_1 = kit::option(Frame9, QStringLiteral("optTy_1"), QStringLiteral("縦書き"), tw(120, 300, 1800, 330));
    optTy_2 = kit::option(Frame9, QStringLiteral("optTy_2"), QStringLiteral("横書き"), tw(2160, 300, 1800, 330));
    Frame8 = kit::frame(this, QStringLiteral("Frame8"), QStringLiteral("タックシールの枠の印刷"), tw(7140, 4470, 4440, 720));
    optWak_1 = kit::option(Frame8, QStringLiteral("optWak_1"), QStringLiteral("印刷しない"), tw(120, 300, 1800, 330));
    optWak_2 = kit::option(Frame8, QStringLiteral("optWak_2"), QStringLiteral("印刷する"), tw(2160, 300, 1800, 330));
    // Both pairs sit in Frame3, and Qt makes radio buttons with the same parent exclude one
    // another. Without a set for each pair, choosing up or down would clear the choice of left or
    // right.
    kit::optionSet(this, {optTyoHz_1, optTyoHz_2});
    kit::optionSet(this, {optTyoVt_1, optTyoVt_2});

    // Help pictures, kept below the visible area.
    imgH1 = kit::label(this, QStringLiteral("imgH1"),
                       QStringLiteral("自動：最適なフォントサイズを自動で計算して印刷します。\n"
                                      "指定サイズ：指定した住所と氏名のサイズで印刷します。ただし、大きなサイズでハガキに収まらない場合は自動で小さくします。"),
                       tw(120, 6900, 11460, 900));
    imgH1->setWordWrap(true);
    imgH2 = kit::label(this, QStringLiteral("imgH2"),
                       QStringLiteral("｜に置換：長音「ー」とハイフン「－」を「｜」にします。\n"
                                      "の に置換：縦書きの時だけ長音「ー」を「｜」に、ハイフン「－」を「の」にします。"),
                       tw(120, 7800, 11460, 700));
    imgH2->setWordWrap(true);
    for (QGroupBox *f : {Frame1, Frame2, Frame3, Frame4, Frame5, Frame6, Frame7, Frame8, Frame9, Frame10}) {
        // Hover events reach a widget only with this attribute, and the event filter needs them to
        // switch the help texts.
        f->setAttribute(Qt::WA_Hover);
        f->installEventFilter(this);
    }
    for (QComboBox *c : {cmbPrnKai, cmbPrnEnd, cmbTyoHZ, cmbTyoVT}) {
        c->installEventFilter(this);
        // While the user types, focus is in the inner line edit and not in the list, so both are
        // watched. lineEdit() is null for a list that is not editable, so a list added here has to
        // be created as editable.
        c->lineEdit()->installEventFilter(this);
    }

    // These buttons decide whether other controls are enabled. applyDependencies may itself check
    // a button and so be entered again; that ends by itself because toggled is emitted only when
    // the state really changes.
    for (QRadioButton *b : {optFsize_1, optFsize_2, optTy_1, optTy_2, optPrnHan_1, optPrnHan_2})
        connect(b, &QRadioButton::toggled, this, [this] { applyDependencies(); });
    connect(cmdEsc, &QPushButton::clicked, this, [this] { exitWith(QStringLiteral("CAN")); });
    connect(cmdPF7, &QPushButton::clicked, this, [this] { exitWith(QStringLiteral("PRV")); });
    // Printing asks first, and any answer but Yes leaves the screen open with its entries
    // untouched. Preview leaves at once.
    connect(cmdPF12, &QPushButton::clicked, this, [this] {
        if (msgbox::show(QStringLiteral("印刷してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::YesNo) ==
            msgbox::Answer::Yes)
            exitWith(QStringLiteral("PRN"));
    });
    connect(cmdPF6, &QPushButton::clicked, this, [this] { SP_HagakiSettingsTemplate(*this); });
    connect(cmdPF8, &QPushButton::clicked, this, [this] {
        printing::SP_ShowPrintSettings(this);
        // The print settings dialog may have changed the current printer, so the name is read
        // again.
        lblNowPrinter->setText(printing::printers::currentName());
    });
    connect(cmdFntGet, &QPushButton::clicked, this, [this] { setFontOf(lblFntNam, printing::SP_ChooseFont(lblFntNam->text(), this)); });
    connect(cmdSetDeflt, &QPushButton::clicked, this, [this] { setFontOf(lblFntNam, defaultAddressFont()); });
    connect(cmdPrn1, &QPushButton::clicked, this, [this] { if (cmbPrnKai->count()) cmbPrnKai->setCurrentIndex(0); });
    connect(cmdPrn2, &QPushButton::clicked, this, [this] { if (cmbPrnEnd->count()) cmbPrnEnd->setCurrentIndex(cmbPrnEnd->count() - 1); });
    // Both range lists hold the same numbers in the same order, so the index can be copied: start
    // 5 is index 4, and index 4 in the end list is 5 as well.
    connect(cmdPrn0, &QPushButton::clicked, this, [this] { cmbPrnEnd->setCurrentIndex(cmbPrnKai->currentIndex()); });
    connect(cmdIti, &QPushButton::clicked, this, [this] { SP_PickLabelStartPosition(*this); });

    auto *keys = new widgets::KeyPreview(this);
    keys->handler = [this](QKeyEvent *k) {
        QPushButton *b = k->key() == Qt::Key_F6 ? cmdPF6 : k->key() == Qt::Key_F7 ? cmdPF7
                       : k->key() == Qt::Key_F8 ? cmdPF8 : k->key() == Qt::Key_F12 ? cmdPF12 : nullptr;
        // A key with a modifier, or one without a button here, is handed on. Esc is not in the
        // list because QDialog turns it into reject(), which presses cmdEsc.
        if (!b || k->modifiers() != Qt::NoModifier) return false;
        pressKeyButton(b);
        return true;
    };
    widgets::centreOnScreen(this);
}

// Does for a function key what a mouse click does. A key press alone leaves focus in the entry
// being edited, so its value would go unchecked; moving focus to the button first triggers the
// check in eventFilter. A disabled button ignores its key.
void FRM_Hagaki::pressKeyButton(QPushButton *b)
{
    if (!b->isEnabled()) return;
    b->setFocus(Qt::OtherFocusReason);
    // The entry being left refused its value and took the focus back: nothing more.
    if (QApplication::focusWidget() != b && QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget()))
        return;
    b->click();
}

// Hiding a dialog ends its exec(), and the pass then reads the status label. The screen is not
// destroyed here, since the pass still has to take the settings from its controls.
void FRM_Hagaki::exitWith(const QString &status)
{
    lblStaTus->setText(status);
    hide();
}

// Sends every rejection, the Esc key included, through the cancel button, so the status becomes
// "CAN" on each such path.
void FRM_Hagaki::reject() { cmdEsc->click(); }

// Accepts a typed value only if it is one of the list's entries, and selects that entry. On
// refusal it shows a message, puts focus back on the list and returns false; pressKeyButton
// notices the returned focus and does not go on.
bool FRM_Hagaki::checkList(QComboBox *list)
{
    // Amounts are brought to one decimal before the lookup, so typing "2" or "2mm" becomes "2.0"
    // and is found. Text without a number becomes "0.0", the first entry. "7" becomes "7.0", which
    // the list does not have, and is refused.
    if (list == cmbTyoHZ || list == cmbTyoVT)
        list->setEditText(textutil::formatNumber(leadingValue(list->currentText()), QStringLiteral("0.0")));
    if (SP_SelectListEntry(list, list->currentText()) == QStringLiteral("OK")) return true;
    msgbox::show(QStringLiteral("その値は範囲外です"), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
    list->setFocus();
    return false;
}

// Derives the enabled states from the checked buttons and the kind. It can be called at any time
// and as often as wanted, because it keeps no state of its own.
void FRM_Hagaki::applyDependencies()
{
    if (optTy_2->isChecked()) {
        // Horizontal writing has automatic size only. The fixed size choice is dropped before its
        // button is disabled, so going back to vertical makes the button available again but
        // leaves automatic selected.
        optFsize_1->setChecked(true);
        optFsize_2->setEnabled(false);
    } else if (optTy_1->isChecked() && kind != QStringLiteral("TK")) {
        optFsize_2->setEnabled(true);
    }
    // For labels the size lists and the range controls stay disabled whatever is checked, since
    // those choices belong to postcards.
    const bool fixed = optFsize_2->isChecked() && kind != QStringLiteral("TK");
    cmbFsize_1->setEnabled(fixed);
    cmbFsize_A->setEnabled(fixed);
    const bool range = optPrnHan_2->isChecked() && kind != QStringLiteral("TK");
    for (QWidget *w : {static_cast<QWidget *>(cmbPrnKai), static_cast<QWidget *>(cmbPrnEnd),
                       static_cast<QWidget *>(cmdPrn0), static_cast<QWidget *>(cmdPrn1), static_cast<QWidget *>(cmdPrn2)})
        w->setEnabled(range);
}

void FRM_Hagaki::showHelp(int which)
{
    // Heights and positions are computed from the remembered height and not from the current one.
    // Hover events arrive in quick succession, and working from the current height would make the
    // window grow with each of them.
    const int base = rememberedHeight;
    if (which == 1) {
        setFixedHeight(base + tw(0, 0, 0, 960).height());
        imgH1->move(imgH1->x(), base - tw(0, 0, 0, 340).height());
        imgH2->move(imgH2->x(), base + tw(0, 0, 0, 900).height());
    } else if (which == 2) {
        setFixedHeight(base + tw(0, 0, 0, 730).height());
        imgH2->move(imgH2->x(), base - tw(0, 0, 0, 340).height());
        imgH1->move(imgH1->x(), base + tw(0, 0, 0, 900).height());
    } else if (height() != base) {
        setFixedHeight(base);
    }
}

bool FRM_Hagaki::eventFilter(QObject *watched, QEvent *event)
{
    // Checks an entry when focus leaves it. Moving between the list and its own line edit is not
    // leaving, and nothing is checked while the screen is hidden.
    if (event->type() == QEvent::FocusOut) {
        for (QComboBox *c : {cmbPrnKai, cmbPrnEnd, cmbTyoHZ, cmbTyoVT})
            if ((watched == c || watched == c->lineEdit()) && isVisible() && !c->hasFocus() &&
                !c->lineEdit()->hasFocus()) {
                const auto reason = static_cast<QFocusEvent *>(event)->reason();
                // Switching to another window or opening a popup, such as the drop-down list
                // itself, also takes focus away. Checking then would show the message in the
                // middle of an entry.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) checkList(c);
            }
    }
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::Enter) {
        // Help appears only where the choice can be made, so a disabled group shows none. Frame4
        // neither shows nor removes a help text. The last condition keeps the window from being
        // set to height 0 before a height is remembered.
        if (watched == Frame10 && optFsize_1->isEnabled()) showHelp(1);
        else if (watched == Frame1 && optTika_1->isEnabled()) showHelp(2);
        else if (watched != Frame10 && watched != Frame1 && qobject_cast<QGroupBox *>(watched) &&
                 watched != Frame4 && rememberedHeight)
            showHelp(0);
    }
    return QDialog::eventFilter(watched, event);
}

void SP_ShowHagakiSettings(FRM_Hagaki &f, const HagakiSettings &s)
{
    setFontOf(f.lblFntNam, s.strFntNam);
    f.cmbPrnKai->clear();
    f.cmbPrnEnd->clear();
    for (int i = 1; i <= s.lngNin; ++i) {
        f.cmbPrnKai->addItem(QString::number(i));
        f.cmbPrnEnd->addItem(QString::number(i));
    }
    // Entry n sits at index n - 1. A number outside 1 to lngNin selects nothing, and with no
    // addresses both lists stay empty.
    f.cmbPrnKai->setCurrentIndex(s.intPrnKai >= 1 && s.intPrnKai <= s.lngNin ? s.intPrnKai - 1 : -1);
    f.cmbPrnEnd->setCurrentIndex(s.intPrnEnd >= 1 && s.intPrnEnd <= s.lngNin ? s.intPrnEnd - 1 : -1);
    f.cmbFsize_1->clear();
    for (int i = 11; i <= 24; ++i) f.cmbFsize_1->addItem(QString::number(i));
    f.cmbFsize_A->clear();
    for (int i = 12; i <= 32; ++i) f.cmbFsize_A->addItem(QString::number(i));
    // The size is found by its text: 16 becomes "16", which is index 5 in the list starting at 11.
    // A size the list does not have selects nothing.
    f.cmbFsize_1->setCurrentIndex(f.cmbFsize_1->findText(textutil::formatNumber(double(s.sngFsize1), QStringLiteral("#0"))));
    f.cmbFsize_A->setCurrentIndex(f.cmbFsize_A->findText(textutil::formatNumber(double(s.sngFsizeA), QStringLiteral("#0"))));
    if (f.kind == QStringLiteral("TK")) {
        f.optFsize_1->setChecked(true);
        for (QWidget *w : {static_cast<QWidget *>(f.optFsize_1), static_cast<QWidget *>(f.optFsize_2),
                           static_cast<QWidget *>(f.cmbFsize_1), static_cast<QWidget *>(f.cmbFsize_A)})
            w->setEnabled(false);
    } else {
        (s.intFsize == 1 ? f.optFsize_1 : f.optFsize_2)->setChecked(true);
        f.optFsize_1->setEnabled(true);
        f.optFsize_2->setEnabled(true);
    }
    (s.intPrnHan == 1 ? f.optPrnHan_1 : f.optPrnHan_2)->setChecked(true);
    for (QComboBox *c : {f.cmbTyoHZ, f.cmbTyoVT}) fillShiftList(c);
    // The stored float is compared as text, so its rounding error does not matter: 1.3 held as a
    // float still gives "1.3" and selects index 13.
    f.cmbTyoHZ->setCurrentIndex(f.cmbTyoHZ->findText(shiftText(s.sngTyoHz)));
    f.cmbTyoVT->setCurrentIndex(f.cmbTyoVT->findText(shiftText(s.sngTyoVt)));
    (s.intTyoHz == 1 ? f.optTyoHz_1 : f.optTyoHz_2)->setChecked(true);
    (s.intTyoVt == 1 ? f.optTyoVt_1 : f.optTyoVt_2)->setChecked(true);
    // The first button is checked before the others are considered, so an unexpected stored value
    // ends up as 1 and not as whatever was shown before.
    f.optTika_1->setChecked(true);
    if (s.intTika == 2) f.optTika_2->setChecked(true);
    if (s.intTika == 3) f.optTika_3->setChecked(true);
    f.optSasi_1->setChecked(true);
    if (s.intSasi == 2) f.optSasi_2->setChecked(true);
    f.optKain_1->setChecked(true);
    if (s.intKain == 2) f.optKain_2->setChecked(true);
    f.lblTakTate->setText(QString::number(s.intTakTate));
    f.lblTakYoko->setText(QString::number(s.intTakYoko));
    if (s.intWak == 1) f.optWak_1->setChecked(true);
    if (s.intWak == 2) f.optWak_2->setChecked(true);
    if (s.intTy == 1) f.optTy_1->setChecked(true);
    if (s.intTy == 2) f.optTy_2->setChecked(true);
    // The toggled handlers run only for buttons that change. When the new settings match the old
    // buttons none of them fires, so the enabled states are brought up to date here.
    f.applyDependencies();
}

// The reverse of SP_ShowHagakiSettings. lngNin is not on the screen as a value to read, so both
// callers set it themselves.
void SP_TakeHagakiSettings(const FRM_Hagaki &f, HagakiSettings &s)
{
    s.strFntNam = f.lblFntNam->text();
    s.intFsize = f.optFsize_1->isChecked() ? 1 : 2;
    s.sngFsize1 = selectedReal(f.cmbFsize_1);
    s.sngFsizeA = selectedReal(f.cmbFsize_A);
    s.intPrnHan = f.optPrnHan_1->isChecked() ? 1 : 2;
    s.intPrnKai = qint16(selectedNumber(f.cmbPrnKai));
    s.intPrnEnd = qint16(selectedNumber(f.cmbPrnEnd));
    s.intTyoHz = f.optTyoHz_1->isChecked() ? 1 : 2;
    s.sngTyoHz = selectedReal(f.cmbTyoHZ);
    s.intTyoVt = f.optTyoVt_1->isChecked() ? 1 : 2;
    s.sngTyoVt = selectedReal(f.cmbTyoVT);
    // From here on a group without a checked button leaves the field as it came in. The structure
    // passed therefore needs sensible values beforehand: the pass gives the settings it read, the
    // template code gives the defaults.
    if (f.optTika_1->isChecked()) s.intTika = 1;
    if (f.optTika_2->isChecked()) s.intTika = 2;
    if (f.optTika_3->isChecked()) s.intTika = 3;
    if (f.optSasi_1->isChecked()) s.intSasi = 1;
    if (f.optSasi_2->isChecked()) s.intSasi = 2;
    if (f.optKain_1->isChecked()) s.intKain = 1;
    if (f.optKain_2->isChecked()) s.intKain = 2;
    if (f.optWak_1->isChecked()) s.intWak = 1;
    if (f.optWak_2->isChecked()) s.intWak = 2;
    if (f.optTy_1->isChecked()) s.intTy = 1;
    if (f.optTy_2->isChecked()) s.intTy = 2;
    s.intTakTate = SP_ToInt(f.lblTakTate->text());
    s.intTakYoko = SP_ToInt(f.lblTakYoko->text());
}

// Saves the screen to a template or loads one into it. Loading changes just the controls;
// HAGAKI.PRM follows when the pass ends and saves what the screen then shows.
void SP_HagakiSettingsTemplate(FRM_Hagaki &f)
{
    const selection::TemplateChoice c = selection::SP_ChooseTemplateFile(QStringLiteral("PR1"));
    if (c.action == QStringLiteral("NG")) return;
    HagakiSettings s = SP_DefaultHagakiSettings(f.count);
    SP_TakeHagakiSettings(f, s);
    s.lngNin = f.count;
    if (c.action == QStringLiteral("WR")) {
        if (!writeHagakiTemplate(c.path, s, f.reserved))
            msgbox::show(QStringLiteral("テンプレートを書き込めませんでした。\r") + c.path, msgbox::Icon::Critical);
    } else if (c.action == QStringLiteral("RE")) {
        // A template that cannot be read gives no value, and the screen keeps its entries.
        if (const auto t = readHagakiTemplate(c.path, f.count, f.kind, f.parm)) SP_ShowHagakiSettings(f, *t);
    }
}

// ---- the start position picker

FRM_Takku::FRM_Takku(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_Takku"));
    setWindowTitle(QStringLiteral("印刷開始位置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    MOTHER = new QWidget(this);
    MOTHER->setObjectName(QStringLiteral("MOTHER"));
    MOTHER->setAutoFillBackground(true);
    QPalette p = MOTHER->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    MOTHER->setPalette(p);
    lblT1 = kit::label(MOTHER, QStringLiteral("lblT1"), QStringLiteral("印刷を開始する位置をクリックして設定してください。"), tw(113, 60, 5400, 300));
    lblT2 = kit::label(MOTHER, QStringLiteral("lblT2"), QString(), tw(113, 360, 5400, 300));
    cmdPF12 = kit::button(MOTHER, QStringLiteral("cmdPF12"), QStringLiteral("設定"), tw(0, 60, 1200, 360));
    cmdEsc = kit::button(MOTHER, QStringLiteral("cmdEsc"), QStringLiteral("キャンセル"), tw(0, 420, 1200, 360));
    lblTakTate = kit::label(MOTHER, QStringLiteral("lblTakTate"), QString(), tw(0, 0, 10, 10));
    lblTakYoko = kit::label(MOTHER, QStringLiteral("lblTakYoko"), QString(), tw(0, 0, 10, 10));
    lblStaTus = kit::label(MOTHER, QStringLiteral("lblStaTus"), QString(), tw(0, 0, 10, 10));
    for (QLabel *l : {lblTakTate, lblTakYoko, lblStaTus}) l->hide();
    // Fills index 0 so that lblTak[n] is cell n; cells are counted from 1 throughout.
    lblTak.append(nullptr);
    // All the cells the picker can have are made once and hidden. layOut shows and places the ones
    // a sheet needs, so the same window serves different layouts.
    for (int n = 1; n <= 79; ++n) {
        QLabel *l = kit::label(MOTHER, QStringLiteral("lblTak_%1").arg(n), QString::number(n), QRect());
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        // A QLabel has no click signal, so mouse presses are caught in eventFilter.
        l->installEventFilter(this);
        l->hide();
        lblTak.append(l);
    }
    connect(cmdPF12, &QPushButton::clicked, this, [this] { lblStaTus->setText(QStringLiteral("SET")); hide(); });
    connect(cmdEsc, &QPushButton::clicked, this, [this] { reject(); });
}

// Reached by the cancel button and by the Esc key. The labels may already hold a newly clicked
// position, but with "CAN" the caller does not take it over.
void FRM_Takku::reject()
{
    lblStaTus->setText(QStringLiteral("CAN"));
    hide();
}

// Draws the sheet from the parameter block, intPrmY cells across and intPrmT rows. Has to run
// before SP_MarkLabelStartCell, which depends on the across and cells set here.
void FRM_Takku::layOut(const HagakiApiParm &p)
{
    across = p.intPrmY;
    const int rows = p.intPrmT;
    cells = qint16(qMin(79, across * rows)); // never a cell the picker does not have
    // Cell sizes are halved for the drawing and divided by 15 for pixels below. With sngPrmB at
    // 84, w is 84 * 56.7 / 2 = 2381.4, and the cell is int(158.76) = 158 pixels wide.
    const double w = p.sngPrmB * 56.7 / 2, h = p.sngPrmC * 56.7 / 2, T = 12 * 56.7, L = 2 * 56.7;
    for (int n = 1; n <= 79; ++n) lblTak[n]->hide();
    double maxTop = 0, maxLeft = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= across; ++c) {
            // Cells are numbered along a row and then down: with 3 across, row 2 column 1 is (2 -
            // 1) * 3 + 1 = 4.
            const int n = (r - 1) * across + c;
            // A sheet with more cells than the picker has labels is drawn up to cell 79, and what
            // lies beyond does not count for the panel size either.
            if (n > 79) continue;
            const double top = h * (r - 1) + T, left = w * (c - 1) + L;
            lblTak[n]->setGeometry(int(left / 15), int(top / 15), qMax(1, int(w / 15)), qMax(1, int(h / 15)));
            lblTak[n]->show();
            maxTop = qMax(maxTop, top);
            maxLeft = qMax(maxLeft, left);
        }
    const double panelH = maxTop + h + 3 * 56.7;
    // The minimum width keeps the texts and the buttons apart on a narrow sheet: at 136 * 56.7 =
    // 7711.2 the buttons start at pixel 418, to the right of both texts.
    const double panelW = qMax(maxLeft + w + L + L, 136 * 56.7);
    MOTHER->setGeometry(0, 0, int(panelW / 15), int(panelH / 15));
    const int bx = int((panelW - 1200 - 2 * L) / 15);
    cmdPF12->move(bx, cmdPF12->y());
    cmdEsc->move(bx, cmdEsc->y());
    lblT1->move(int(L / 15), lblT1->y());
    lblT2->move(int(L / 15), lblT2->y());
    setFixedSize(int((panelW + 2.2 * 56.7) / 15), int((panelH + 8 * 56.7) / 15) - 20);
    widgets::centreOnScreen(this);
}

// Colours the chosen cell and writes its row and column to the hidden labels, from which
// SP_PickLabelStartPosition takes them. If the cell cannot be converted, the texts keep their
// earlier values.
void FRM_Takku::SP_MarkLabelStartCell(qint16 cell)
{
    for (int n = 1; n <= cells; ++n) {
        QPalette p = lblTak[n]->palette();
        p.setColor(QPalette::Window, n == cell ? QColor(255, 255, 192) : QColor(255, 255, 255));
        lblTak[n]->setPalette(p);
    }
    const auto rc = SP_CellToRowColumn(cell, across);
    if (!rc) return;
    lblT2->setText(QStringLiteral("現在の開始位置 縦 ") + textutil::toFullWidth(QString::number(rc->row)) +
                   QStringLiteral(" 横 ") + textutil::toFullWidth(QString::number(rc->column)));
    lblTakTate->setText(QString::number(rc->row));
    lblTakYoko->setText(QString::number(rc->column));
}

// One click marks a cell and leaves the picker open for another choice; a double click marks it
// and confirms at once, like the set button.
bool FRM_Takku::eventFilter(QObject *watched, QEvent *event)
{
    for (int n = 1; n <= cells; ++n) {
        if (watched != lblTak[n]) continue;
        if (event->type() == QEvent::MouseButtonPress) SP_MarkLabelStartCell(qint16(n));
        if (event->type() == QEvent::MouseButtonDblClick) {
            SP_MarkLabelStartCell(qint16(n));
            lblStaTus->setText(QStringLiteral("SET"));
            hide();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SP_PickLabelStartPosition(FRM_Hagaki &f)
{
    // Made once and only hidden afterwards; no parent, since every pass of a
    // series has a settings screen of its own that ends with the pass. It stays
    // over the current settings screen as its transient window.
    static QPointer<FRM_Takku> picker;
    if (!picker) picker = new FRM_Takku;
    // Asking for the window id makes Qt create the native window. Before that windowHandle() is
    // null, and the next line could not set the transient parent.
    picker->winId();
    if (QWindow *owner = f.window()->windowHandle()) picker->windowHandle()->setTransientParent(owner);
    picker->layOut(f.parm);
    // A layout with no columns has no cell to pick, so the start position stays as it is and the
    // picker is not shown.
    if (picker->across <= 0) return;
    const qint16 cell = SP_RowColumnToCell(SP_ToInt(f.lblTakTate->text()), SP_ToInt(f.lblTakYoko->text()), picker->across);
    // The saved position may come from another sheet layout. If it is not a cell of this one, say
    // cell 20 on a sheet of 12, the picker starts at cell 1.
    picker->SP_MarkLabelStartCell(cell >= 1 && cell <= picker->cells ? cell : 1);
    // The picker is reused, so its status may still be "SET" from last time. Without this reset,
    // closing it by any other way than a button would look like a confirmation.
    picker->lblStaTus->setText(QStringLiteral("CAN"));
    if (takkuRunner()) takkuRunner()(*picker);
    else picker->exec();
    if (picker->lblStaTus->text() == QStringLiteral("SET")) {
        f.lblTakTate->setText(picker->lblTakTate->text());
        f.lblTakYoko->setText(picker->lblTakYoko->text());
    }
}

// ---- the engine's pass

HagakiPass SP_P4ApiHagaki(printing::P3Keis &engine, const QString &kind, int pass, const HagakiApiParm &parm)
{
    HagakiPass out;
    // The table stays in this local until the function returns, because the print job further down
    // holds a pointer to it.
    const LoadedAddresses loaded = SP_LoadAddressFile(parm.strCsvPath);
    if (loaded.result == QStringLiteral("NG")) {
        msgbox::show(QStringLiteral("SP_P4ApiHagaki 指定されたデータファイルがない (") + parm.strCsvPath + QStringLiteral(")"));
        out.result = QStringLiteral("NG");
        return out;
    }
    const qint32 count = qint32(loaded.table.addresses.size());
    FRM_Hagaki f;
    // These have to be set before SP_ShowHagakiSettings: it branches on kind, and the template and
    // start position buttons use parm and count later.
    f.kind = kind;
    f.parm = parm;
    f.count = count;
    const ReadSettings read = SP_ReadHagakiSettings(parm, count, kind);
    f.reserved = read.reserved;
    HagakiSettings s = read.settings;
    SP_ShowHagakiSettings(f, s);
    const bool postcards = kind == QStringLiteral("HG");
    if (postcards) {
        // Postcards have no start cell, so its labels are emptied as well as hidden, and the
        // settings taken afterwards get their position from empty texts.
        f.lblTakTate->clear();
        f.lblTakYoko->clear();
        f.lblTakTate->hide();
        f.lblTakYoko->hide();
    }
    f.cmdIti->setEnabled(!postcards);
    f.optWak_1->setEnabled(!postcards);
    f.optWak_2->setEnabled(!postcards);
    for (QRadioButton *b : {f.optTika_1, f.optTika_2, f.optTika_3, f.optTy_1, f.optTy_2}) b->setEnabled(postcards);
    if (!postcards) {
        // Labels are always printed for all addresses, so the choice is set before its buttons are
        // locked.
        f.optPrnHan_1->setChecked(true);
        f.optPrnHan_1->setEnabled(false);
        f.optPrnHan_2->setEnabled(false);
    }
    f.lblHagaki->setVisible(postcards);
    if (pass == 1) {
        // A series starts on a fresh sheet at row 1, column 1. Later passes keep the position that
        // was read from the settings file.
        if (!postcards) {
            f.lblTakTate->setText(QStringLiteral("1"));
            f.lblTakYoko->setText(QStringLiteral("1"));
        }
        f.rememberedHeight = f.height();
    } else {
        f.rememberedHeight = f.height();
    }
    f.applyDependencies();
    f.lblNin->setText(SP_FormatRight(int(count), QStringLiteral("#,###,##0")).rightJustified(9, QLatin1Char(' ')) + QStringLiteral(" 人"));
    // Set before the screen runs, so the caller gets the number of addresses for a cancelled pass
    // too.
    out.count = count;
    f.lblNowPrinter->setText(printing::printers::currentName());
    if (hagakiRunner()) hagakiRunner()(f);
    else f.exec();
    // The controls are read and saved whatever button was used, so changes survive a cancel and
    // are there at the next pass.
    SP_TakeHagakiSettings(f, s);
    s.lngNin = count;
    const QString status = f.lblStaTus->text();
    SP_SaveHagakiSettings(parm, s);
    // Anything but the two printing states ends the pass here, including the label's starting text
    // when no button set it.
    if (status != QStringLiteral("PRV") && status != QStringLiteral("PRN")) {
        out.result = QStringLiteral("CAN");
        return out;
    }
    AddressPrintJob job;
    // The job borrows the engine, the table and the parameters by pointer, so it has to be
    // finished before this function returns.
    job.engine = &engine;
    job.table = &loaded.table;
    job.parm = &parm;
    job.kind = kind;
    job.debug = tav::ctx().settings.debugSwitch == 1;
    job.message = [](const QString &m) { msgbox::show(m); };
    SP_RunAddressPrint(job, status == QStringLiteral("PRV") ? QStringLiteral("SCR") : QStringLiteral("LPT"), s);
    // The result tells which button was used: "PV" after a preview, "OK" after printing.
    out.result = status == QStringLiteral("PRV") ? QStringLiteral("PV") : QStringLiteral("OK");
    return out;
}

} // namespace directmail
