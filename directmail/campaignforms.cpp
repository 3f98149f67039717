/*
 * Runs the three screens of campaign preparation: choosing a number, defining or deleting a
 * campaign, and confirming a copy. SP_DmPreparationMain creates the forms once and connects their
 * buttons to the procedures here, which read the controls, call the campaign functions and switch
 * screens by hiding and showing. Shared state sits in the single DmPreparation object: the forms,
 * the current mode, the conditions, the row as read and whether the conditions were opened. The
 * mode and conditions must be set before the definition screen is refreshed, because the refresh
 * reads them from there.
 */
#include "directmail/campaignforms.h"
#include "directmail/numberfield.h"

#include "common/database.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "data/classification.h"
#include "data/pickersform.h"
#include "printing/hardcopy.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace directmail {

using kit::tw;

namespace {

// One table for the whole run, filled by SP_DmPreparationMain. It is empty before that, so no
// condition summary may be built earlier.
ClassificationTable &classifications()
{
    static ClassificationTable t;
    return t;
}

// Lets pending show, hide and paint events run, so that the screen is up to date before longer
// work starts.
void events() { QApplication::processEvents(); }

// Wraps a button handler so that it runs under tav::guarded. The callable is captured by value,
// because the connection outlives the expression that created it.
template <class F> auto guard(F f)
{
    return [f] { tav::guarded(f); };
}

void say(const QString &text, msgbox::Icon icon = msgbox::Icon::None) { msgbox::show(text, icon); }

void tagInput(QWidget *w) { w->setProperty("tag", QStringLiteral("IN")); }

QLabel *caption(QWidget *parent, const QString &text, const QRect &g) { return kit::label(parent, QString(), text, g); }

// The hard-copy image is placed from the right edge: with a width of 640 it runs from 600 to 632,
// which leaves a margin of 8.
void commonScreen(QWidget *w, const QString &name, const QString &title, const QSize &size)
{
    w->setObjectName(name);
    w->setWindowTitle(title);
    w->setFixedSize(size);
    panels::addPanels(w);
    printing::addHardCopyImage(w, w, QRect(size.width() - 40, 6, 32, 32));
}

} // namespace

// Created on first use and shared by all procedures here. The form pointers in it are usable only
// after SP_DmPreparationMain has set them.
DmPreparation &dmPreparation()
{
    static DmPreparation p;
    return p;
}

// ---- screens

FRM_TAVD0101::FRM_TAVD0101()
{
    // Width and height come from two conversions in the same unit as the controls below, so 9600
    // leaves room for frames that end at 240 + 9120 = 9360.
    commonScreen(this, QStringLiteral("FRM_TAVD0101"), QStringLiteral("(TAVD0101) "), QSize(tw(0, 0, 9600, 0).width(), tw(0, 0, 0, 6300).height()));
    auto *top = kit::frame(this, QStringLiteral("Picture4"), QString(), tw(120, 90, 5000, 600));
    kit::label(top, QStringLiteral("Label6"), QStringLiteral("ＤＭ宛先準備"), tw(120, 150, 4000, 360));
    caption(this, QStringLiteral("ＤＭ番号"), tw(240, 930, 1200, 330));
    txtDmmBan = kit::input(this, QStringLiteral("txtDmmBan"), 5, tw(1500, 900, 1200, 360));
    lblFrmmemo = kit::label(this, QStringLiteral("lblFrmmemo"), QString(), tw(2850, 900, 6500, 360));
    caption(this, QStringLiteral("新規に登録する場合は自動的にＤＭ番号が付番されます。（入力は不要です）"), tw(240, 1380, 9100, 330));
    auto *order = kit::frame(this, QStringLiteral("Label11"), QStringLiteral("索引リストからの選択"), tw(240, 1800, 5400, 900));
    txtJyunb = kit::input(order, QStringLiteral("txtJyunb"), 1, tw(150, 360, 450, 360));
    lbl1Jyunb = kit::label(order, QStringLiteral("lbl1Jyunb"), QStringLiteral("1:先頭から"), tw(750, 390, 1800, 330));
    lbl2Jyunb = kit::label(order, QStringLiteral("lbl2Jyunb"), QStringLiteral("2:指定番号以降"), tw(2700, 390, 2500, 330));
    picHELP1 = kit::label(this, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"), tw(240, 2760, 6000, 330));
    cmdF2 = kit::button(this, QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"), tw(5850, 2040, 1900, 450));
    auto *run = kit::frame(this, QStringLiteral("picRUN"), QString(), tw(240, 3180, 9120, 720));
    cmdF11 = kit::button(run, QStringLiteral("cmdF11"), QStringLiteral("F11:新規入力"), tw(120, 150, 2100, 450));
    cmdF12 = kit::button(run, QStringLiteral("cmdF12"), QStringLiteral("F12:修　正"), tw(2340, 150, 2100, 450));
    cmdF10 = kit::button(run, QStringLiteral("cmdF10"), QStringLiteral("F10:削　除"), tw(4560, 150, 2100, 450));
    cmdF5 = kit::button(run, QStringLiteral("cmdF5"), QStringLiteral("F5:複　写"), tw(6780, 150, 2100, 450));
    auto *sheet = kit::frame(this, QStringLiteral("Picture3"), QString(), tw(240, 4020, 9120, 720));
    kit::label(sheet, QStringLiteral("Label5"), QStringLiteral("DM番号内容の印刷"), tw(120, 210, 2800, 330));
    cmdF7 = kit::button(sheet, QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"), tw(4560, 150, 2100, 450));
    cmdF8 = kit::button(sheet, QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"), tw(6780, 150, 2100, 450));
    auto *exit = kit::frame(this, QStringLiteral("picExit"), QString(), tw(240, 4860, 9120, 720));
    cmdEsc = kit::button(exit, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), tw(6780, 150, 2100, 450));
    // The number field, order field and labels are wired as one set; the F2 list gets the same
    // set, so both ways of choosing a number fill the same controls.
    wireCampaignNumberFields(this, {txtDmmBan, txtJyunb, lblFrmmemo, lbl1Jyunb, lbl2Jyunb, picHELP1});
    // The keys are bound to the buttons and not to procedures, so a key and its button share the
    // handler connected in SP_DmPreparationMain.
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F11, cmdF11);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F5, cmdF5);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F8, cmdF8);
    keys->bind(Qt::Key_Escape, cmdEsc);
    widgets::placeFormOnLoad(this, true);
}

// One form serves adding, changing, the follow-up of a copy and deleting. The constructor only
// lays it out; SP_ShowDmDefinitionMode adapts it to the mode before it is shown.
FRM_TAVD0102::FRM_TAVD0102()
{
    commonScreen(this, QStringLiteral("FRM_TAVD0102"), QStringLiteral("(TAVD0102) "), QSize(640, 520));
    auto *top = kit::frame(this, QStringLiteral("Picture1"), QString(), tw(120, 90, 5000, 600));
    kit::label(top, QStringLiteral("Label6"), QStringLiteral("ＤＭ宛先準備"), tw(120, 150, 4000, 360));
    caption(this, QStringLiteral("ＤＭ番号"), tw(240, 840, 1200, 330));
    lblDmmBan = kit::label(this, QStringLiteral("lblDmmBan"), QString(), tw(1500, 810, 2400, 360));
    lblKubun = kit::label(this, QStringLiteral("lblKubun"), QString(), tw(4050, 810, 1200, 360));
    LBLg1 = kit::label(this, QStringLiteral("LBLg1"), QStringLiteral("設定完了時点で発番します。発番した番号は前画面のＤＭ番号に設定されます。"), tw(240, 1230, 9100, 330));
    auto *basic = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("基本情報"), tw(240, 1620, 9120, 1350));
    caption(basic, QStringLiteral("発送予定日"), tw(150, 390, 1500, 330));
    imdKihYot = kit::date(basic, QStringLiteral("imdKihYot"), tw(1700, 360, 2700, 360));
    imdKihYot->setDisplayForm(widgets::DateForm::Kanji);
    picHelp2 = kit::label(basic, QStringLiteral("picHelp2"), QStringLiteral("F4キーでカレンダーから入力できます"), tw(4560, 390, 4400, 330));
    // Hidden until the date field gets the focus; eventFilter shows and hides it.
    picHelp2->hide();
    caption(basic, QStringLiteral("メモ"), tw(150, 870, 1500, 330));
    txtKihMem = kit::input(basic, QStringLiteral("txtKihMem"), 96, tw(1700, 840, 7200, 360));
    auto *ext = kit::frame(this, QStringLiteral("Frame2"), QStringLiteral("抽出情報"), tw(240, 3030, 9120, 1980));
    caption(ext, QStringLiteral("抽出条件"), tw(150, 390, 1500, 330));
    cmdF11 = kit::button(ext, QStringLiteral("cmdF11"), QStringLiteral("F11:抽出条件設定"), tw(1700, 330, 2700, 450));
    caption(ext, QStringLiteral("発送予定枚数"), tw(150, 930, 1500, 330));
    txtTyuYts = kit::input(ext, QStringLiteral("txtTyuYts"), 7, tw(1700, 900, 1500, 360));
    // Seven digits need nine characters once grouped, as in 1,234,567, so the length is raised to
    // hold the two commas.
    txtTyuYts->setMaxLength(9);
    caption(ext, QStringLiteral("抽出結果が予定枚数を超えた場合の処理"), tw(3400, 930, 5600, 330));
    optTyuOvf_1 = kit::option(ext, QStringLiteral("optTyuOvf_1"), QStringLiteral("そのまま"), tw(3400, 1290, 1800, 330));
    optTyuOvf_2 = kit::option(ext, QStringLiteral("optTyuOvf_2"), QStringLiteral("ランダムに予定枚数にあわす"), tw(5250, 1290, 3750, 330));
    caption(ext, QStringLiteral("条件変更前の抽出件数"), tw(4560, 390, 2700, 330));
    lblNowKen = kit::label(ext, QStringLiteral("lblNowKen"), QString(), tw(7300, 390, 1600, 330));
    lblNowKen->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *now = kit::frame(this, QStringLiteral("Frame4"), QStringLiteral("現在の抽出情報"), tw(240, 5070, 5700, 1560));
    List1 = kit::list(now, QStringLiteral("List1"), tw(120, 300, 5460, 1140));
    auto *last = kit::frame(this, QStringLiteral("Frame3"), QStringLiteral("最終印刷情報"), tw(6060, 5070, 3300, 1560));
    caption(last, QStringLiteral("最終印刷日時"), tw(120, 330, 3000, 300));
    lblPrnDate = kit::label(last, QStringLiteral("lblPrnDate"), QString(), tw(120, 630, 3000, 300));
    caption(last, QStringLiteral("最終印刷件数"), tw(120, 960, 3000, 300));
    lblPrnKaz = kit::label(last, QStringLiteral("lblPrnKaz"), QString(), tw(120, 1230, 3000, 300));
    picRUN = kit::frame(this, QStringLiteral("picRUN"), QString(), tw(240, 6720, 3000, 690));
    cmdF12 = kit::button(picRUN, QStringLiteral("cmdF12"), QStringLiteral("F12:設定完了"), tw(120, 120, 2700, 450));
    // Shares its position with picRUN, so only one of the two frames may be visible at a time.
    picDEL = kit::frame(this, QStringLiteral("picDEL"), QString(), tw(240, 6720, 5000, 690));
    cmdF10 = kit::button(picDEL, QStringLiteral("cmdF10"), QStringLiteral("F10:削除"), tw(120, 120, 2000, 450));
    kit::label(picDEL, QStringLiteral("Label23"), QStringLiteral("F10 で削除します。"), tw(2250, 180, 2600, 330));
    picDEL->hide();
    auto *exit = kit::frame(this, QStringLiteral("picExit"), QString(), tw(5460, 6720, 3900, 690));
    cmdEsc = kit::button(exit, QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), tw(120, 120, 3600, 450));
    // The casts are needed because a braced list of different pointer types has no common element
    // type for the loop.
    for (QWidget *w : {static_cast<QWidget *>(imdKihYot), static_cast<QWidget *>(txtKihMem), static_cast<QWidget *>(txtTyuYts)})
        tagInput(w);
    imdKihYot->installEventFilter(this);
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F10, cmdF10);
    keys->bind(Qt::Key_F11, cmdF11);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    widgets::placeFormOnLoad(this, true);
}

// Only watches the focus of the date field. The event is passed on to the base class and not
// swallowed, since the field needs it for its own focus handling.
bool FRM_TAVD0102::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imdKihYot && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        picHelp2->setVisible(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

// Shows the source campaign for confirmation only. Its fields are disabled because a copy takes
// the stored row, not what is on this screen; changes are made afterwards on the definition
// screen.
FRM_TAVD0103::FRM_TAVD0103()
{
    commonScreen(this, QStringLiteral("FRM_TAVD0103"), QStringLiteral("(TAVD0103) "), QSize(640, 330));
    auto *top = kit::frame(this, QStringLiteral("Picture1"), QString(), tw(120, 90, 5000, 600));
    kit::label(top, QStringLiteral("Label6"), QStringLiteral("ＤＭ宛先準備"), tw(120, 150, 4000, 360));
    caption(this, QStringLiteral("ＤＭ番号"), tw(240, 840, 1200, 330));
    lblDmmBan = kit::label(this, QStringLiteral("lblDmmBan"), QString(), tw(1500, 810, 2400, 360));
    lblKubun = kit::label(this, QStringLiteral("lblKubun"), QStringLiteral("複写"), tw(4050, 810, 1200, 360));
    auto *basic = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("基本情報"), tw(240, 1260, 9120, 1350));
    caption(basic, QStringLiteral("発送予定日"), tw(150, 390, 1500, 330));
    imdKihYot = kit::date(basic, QStringLiteral("imdKihYot"), tw(1700, 360, 2700, 360));
    imdKihYot->setDisplayForm(widgets::DateForm::Kanji);
    caption(basic, QStringLiteral("メモ"), tw(150, 870, 1500, 330));
    txtKihMem = kit::input(basic, QStringLiteral("txtKihMem"), 96, tw(1700, 840, 7200, 360));
    for (QWidget *w : {static_cast<QWidget *>(imdKihYot), static_cast<QWidget *>(txtKihMem)}) {
        tagInput(w);
        w->setEnabled(false);
        setInputBack(w, false);
    }
    kit::label(this, QStringLiteral("Label1"), QStringLiteral("上記ＤＭ番号を複写して、新しいＤＭ番号を作成します。"), tw(240, 2700, 9100, 330));
    auto *run = kit::frame(this, QStringLiteral("picRUN"), QString(), tw(240, 3150, 3000, 690));
    cmdF12 = kit::button(run, QStringLiteral("cmdF12"), QStringLiteral("F12:複写実行"), tw(120, 120, 2700, 450));
    auto *exit = kit::frame(this, QStringLiteral("picExit"), QString(), tw(5460, 3150, 3900, 690));
    cmdEsc = kit::button(exit, QStringLiteral("cmdEsc"), QStringLiteral("ESC:処理せず前画面へ"), tw(120, 120, 3600, 450));
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    widgets::placeFormOnLoad(this, true);
}

// ---- the program's procedures

namespace {

DmPreparation &P() { return dmPreparation(); }

// Both other screens are hidden whichever was open, so save, copy and cancel can all end here. The
// memo is looked up again because the number or the memo itself may have changed, which means that
// a new number must be in txtDmmBan before the call.
void toNumberScreen()
{
    P().copy->hide();
    events();
    P().definition->hide();
    events();
    P().number->show();
    SP_FocusFirstControl(P().number);
    P().number->lblFrmmemo->setText(SP_LookupDmMemo(SP_Db(), P().number->txtDmmBan->text()).text);
}

void toDefinitionScreen()
{
    P().number->hide();
    // The copy screen is hidden as well, since a finished copy continues directly on the
    // definition screen.
    P().copy->hide();
    P().definition->show();
    events();
    SP_FocusFirstControl(P().definition);
}

// Describes P().conditions as it stands, so callers must assign the conditions before calling
// this.
void SP_RefreshConditionSummaryList()
{
    selection::SP_ListConditionSummary(P().definition->List1,
                                       selection::SP_DescribeConditions(P().conditions, classifications()),
                                       selection::classificationItemNames(classifications()));
}

void SP_ClearDmDefinitionForm()
{
    FRM_TAVD0102 *d = P().definition;
    // For a new campaign the number label holds this sentence instead of a number. screenInput
    // passes it on, but SP_SaveDmCampaign ignores the given number when adding and issues its own.
    d->lblDmmBan->setText(QStringLiteral("自動発番されます"));
    d->imdKihYot->setNumber(0);
    d->txtKihMem->clear();
    d->txtTyuYts->clear();
    d->optTyuOvf_1->setChecked(true);
    d->lblPrnDate->clear();
    d->lblPrnKaz->clear();
    d->lblNowKen->clear();
}

// Sets each control for both cases, because the form is reused: after a deletion view the next
// change must get its fields, F11 and F12 back. In 削除 the five entry controls are disabled and
// picDEL replaces picRUN; the note about automatic numbering belongs to 追加 only. P().mode must
// already be set.
void SP_ShowDmDefinitionMode()
{
    FRM_TAVD0102 *d = P().definition;
    const bool del = P().mode == QStringLiteral("削除");
    d->lblKubun->setText(P().mode);
    for (QWidget *w : {static_cast<QWidget *>(d->imdKihYot), static_cast<QWidget *>(d->txtKihMem),
                       static_cast<QWidget *>(d->txtTyuYts), static_cast<QWidget *>(d->optTyuOvf_1),
                       static_cast<QWidget *>(d->optTyuOvf_2)})
        w->setEnabled(!del);
    for (QWidget *w : {static_cast<QWidget *>(d->imdKihYot), static_cast<QWidget *>(d->txtKihMem),
                       static_cast<QWidget *>(d->txtTyuYts)})
        setInputBack(w, !del);
    d->picDEL->setVisible(del);
    d->picRUN->setVisible(!del);
    d->cmdF11->setEnabled(!del);
    d->LBLg1->setVisible(P().mode == QStringLiteral("追加"));
}

// Fills the form from a row and keeps that row in P().read, from which a later save starts. An
// overflow value of 1 selects the first option and any other value selects the random cut.
void SP_ShowDmCampaign(const DmMasterRecord &r)
{
    FRM_TAVD0102 *d = P().definition;
    P().read = r;
    // Must precede the target count below, which takes the number from this label. The number
    // shown is the one on the number screen.
    d->lblDmmBan->setText(P().number->txtDmmBan->text());
    SP_SetNumberText(d->imdKihYot, r.M4KihYot);
    (r.M4TyuOvf == QStringLiteral("1") ? d->optTyuOvf_1 : d->optTyuOvf_2)->setChecked(true);
    d->txtKihMem->setText(r.M4KihMem.trimmed());
    // A stored 1500 appears as 1,500, a form that SP_ValidateDmCampaign accepts when it comes
    // back.
    d->txtTyuYts->setText(textutil::formatNumber(qint64(r.M4TyuYts), QStringLiteral("#,###,##0")));
    d->lblNowKen->setText(targetCountText(d->lblDmmBan->text()));
    d->lblPrnDate->setText(lastPrintText(r));
    d->lblPrnKaz->setText(textutil::formatNumber(qint64(r.M4PrnKaz), QStringLiteral("#,###,###")));
}

// Tests the number on the number screen and, on refusal, shows the message and puts the focus back
// in that field. The record is written only on success and may be omitted, as the print buttons
// do.
bool checkNumber(const QString &purpose, DmMasterRecord *record = nullptr)
{
    const DmNumberCheck c = SP_CheckDmNumber(SP_Db(), P().number->txtDmmBan->text(), purpose);
    if (c.status != QStringLiteral("OK")) {
        say(c.message, c.critical ? msgbox::Icon::Critical : msgbox::Icon::None);
        P().number->txtDmmBan->setFocus();
        return false;
    }
    if (record) *record = c.record;
    return true;
}

void SP_OpenDmCampaign(const QString &mode)
{
    DmMasterRecord r;
    if (!checkNumber(mode, &r)) return;
    const QString number = P().number->txtDmmBan->text();
    // Read before the mode or the form is touched, so a condition file that cannot be read leaves
    // the number screen in use.
    P().conditions = selection::SP_ReadConditionFile(SP_DmConditionFilePath(number), QStringLiteral("DM"));
    // The condition screen must receive these conditions, because the save takes them back from
    // that screen and not from the file. Otherwise those of the campaign handled before could be
    // saved.
    selection::SP_RunConditionScreen(QStringLiteral("SR"), QStringLiteral("DM"), P().conditions);
    P().mode = mode;
    P().conditionsOpened = false;
    SP_ShowDmCampaign(r);
    SP_RefreshConditionSummaryList();
    SP_ShowDmDefinitionMode();
    toDefinitionScreen();
}

// Starts from empty conditions, an empty row and a cleared form, so nothing of the campaign opened
// before carries over.
void SP_NewDmCampaign()
{
    P().mode = QStringLiteral("追加");
    P().conditions = selection::SP_RunConditionScreen(QStringLiteral("CL"), QStringLiteral("DM"), P().conditions);
    P().read = DmMasterRecord{};
    SP_ClearDmDefinitionForm();
    SP_RefreshConditionSummaryList();
    SP_ShowDmDefinitionMode();
    // A new campaign must have its conditions opened with F11 once before SP_ValidateDmCampaign
    // lets it through, so the flag starts again for each one.
    P().conditionsOpened = false;
    toDefinitionScreen();
}

// Collects the controls but leaves the conditions empty; the caller adds them after validation.
CampaignInput screenInput()
{
    FRM_TAVD0102 *d = P().definition;
    CampaignInput in;
    // The row of a copy was already inserted by SP_CopyDmCampaign, so saving it is an ordinary
    // change under the existing number.
    in.mode = P().mode == QStringLiteral("複写") ? QStringLiteral("修正") : P().mode;
    in.number = d->lblDmmBan->text();
    // A date of 0 means none was entered and becomes an empty text, which validation reports as
    // missing.
    in.plannedDate = d->imdKihYot->number() == 0 ? QString() : QString::number(d->imdKihYot->number());
    in.memo = d->txtKihMem->text();
    in.plannedCount = d->txtTyuYts->text();
    in.randomCut = d->optTyuOvf_2->isChecked();
    in.conditionsOpened = P().conditionsOpened;
    in.read = P().read;
    return in;
}

// Validates, fetches the conditions, saves and returns to the number screen. On any failure the
// definition screen stays open with the entries intact, so they can be corrected and saved again.
void SP_SaveDmCampaignOnScreen()
{
    FRM_TAVD0102 *d = P().definition;
    CampaignInput in = screenInput();
    if (const auto p = SP_ValidateDmCampaign(in)) {
        // The focus name must equal the control's object name. An empty one has to be skipped,
        // because findChild without a name would return some arbitrary child.
        if (!p->focus.isEmpty())
            if (QWidget *w = d->findChild<QWidget *>(p->focus)) SP_FocusIfEnabled(w);
        say(p->message, p->critical ? msgbox::Icon::Critical : msgbox::Icon::None);
        return;
    }
    // Takes the current state of the condition screen only once the input has passed.
    P().conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QStringLiteral("DM"), P().conditions);
    in.conditions = P().conditions;
    // Disabled before the events are processed, so that a second F12 waiting in the queue cannot
    // start another save while this one is running.
    d->setEnabled(false);
    events();
    const SaveOutcome s = SP_SaveDmCampaign(SP_Db(), in);
    d->setEnabled(true);
    // The number was used up when issued, so it is shown even if the save failed. The mode remains
    // 追加, and a further attempt therefore draws a new number.
    if (in.mode == QStringLiteral("追加") && !s.number.isEmpty()) {
        P().number->txtDmmBan->setText(s.number);
        d->lblDmmBan->setText(s.number);
    }
    if (s.status != QStringLiteral("OK")) {
        say(s.message, msgbox::Icon::Critical);
        return;
    }
    toNumberScreen();
}

// Serves ESC on both the definition and the copy screen. Entries not saved are simply dropped, but
// a copy already made keeps its row and condition file, because those were written before the
// definition screen opened.
void SP_LeaveCampaignDefinition()
{
    if (msgbox::show(QStringLiteral("処理せずに前画面へ戻ります\rよろしいですか？"), msgbox::Icon::Exclamation,
                     msgbox::Buttons::OkCancel) != msgbox::Answer::Ok)
        return;
    toNumberScreen();
}

// Only shows what would be copied; nothing is written until F12 on the copy screen.
void SP_OpenDmCopy()
{
    DmMasterRecord r;
    if (!checkNumber(QStringLiteral("複写"), &r)) return;
    P().mode = QStringLiteral("複写");
    FRM_TAVD0103 *c = P().copy;
    SP_SetNumberText(c->imdKihYot, r.M4KihYot);
    c->lblDmmBan->setText(P().number->txtDmmBan->text());
    c->txtKihMem->setText(r.M4KihMem.trimmed());
    P().number->hide();
    c->show();
    events();
    SP_FocusFirstControl(c);
}

void SP_CopyDmCampaignOnScreen()
{
    const CopyOutcome o = SP_CopyDmCampaign(SP_Db(), P().number->txtDmmBan->text());
    if (o.status != QStringLiteral("OK")) {
        say(o.message);
        return;
    }
    // The new number must be in the field first, because SP_OpenDmCampaign reads it from there.
    // The fresh copy then opens for editing with its own row and conditions.
    P().number->txtDmmBan->setText(o.number);
    SP_OpenDmCampaign(QStringLiteral("複写"));
}

// Opens the campaign for viewing before deletion. A campaign already printed is still displayed,
// but the delete frame is taken away again and the reason is shown.
void SP_BeginDeleteDmCampaign()
{
    DmMasterRecord r;
    if (!checkNumber(QString(), &r)) return;
    P().mode = QStringLiteral("削除");
    SP_ShowDmCampaign(r);
    P().conditions = selection::SP_ReadConditionFile(SP_DmConditionFilePath(P().number->txtDmmBan->text()),
                                                     QStringLiteral("DM"));
    SP_RefreshConditionSummaryList();
    SP_ShowDmDefinitionMode();
    P().number->hide();
    P().definition->show();
    events();
    const qint32 printed = SP_CountDmHistory(SP_Db(), P().definition->lblDmmBan->text());
    if (printed != 0) {
        // Has to come after SP_ShowDmDefinitionMode, which makes this frame visible in 削除.
        P().definition->picDEL->hide();
        say(printedCampaignMessage(printed));
    }
}

void SP_DeleteDmCampaignOnScreen()
{
    // The F10 key is bound on this form in all modes, so the mode is tested here and not left to
    // the hidden button.
    if (P().mode != QStringLiteral("削除")) return;
    if (msgbox::show(QStringLiteral("削除してもよろしいですか？"), msgbox::Icon::None, msgbox::Buttons::OkCancel) !=
        msgbox::Answer::Ok)
        return;
    // The history is counted again inside the delete, since printing may have begun while the
    // question was open. A refusal removes the delete frame just as at opening.
    const DeleteOutcome o = SP_DeleteDmCampaign(SP_Db(), P().definition->lblDmmBan->text());
    if (!o.deleted) {
        P().definition->picDEL->hide();
        say(o.message);
        return;
    }
    P().definition->hide();
    P().number->show();
    events();
    SP_FocusFirstControl(P().number);
}

// Stores the number and order as they stand in the fields, without checking them, so that the next
// start begins with the same entries.
void saveSettings()
{
    SP_SaveDmPrepSettings({P().number->txtDmmBan->text(), P().number->txtJyunb->text()});
}

// Hands the campaign sheet to TAVD010P with SCR for the preview or LPT for the printer. Callers
// must have checked the number, since it is read from the field without a further test.
void SP_PrintDmCampaignSheet(const QString &device)
{
    P().number->hide();
    events();
    tav::SP_HandOverJob(campaignSheetRequest(P().number->txtDmmBan->text(), device), QStringLiteral("TAVD010P"),
                        [] { saveSettings(); });
}

void SP_OpenDmConditionScreen()
{
    // A campaign opened for deletion can only be viewed, so its conditions are not offered for
    // editing.
    if (P().mode == QStringLiteral("削除")) return;
    P().definition->hide();
    events();
    // Opening the screen is enough to satisfy the check for new campaigns, even if the user leaves
    // it without changing anything. The definition screen comes back through the hooks set in
    // SP_DmPreparationMain.
    P().conditionsOpened = true;
    selection::SP_RunConditionScreen(QStringLiteral("YS"), QStringLiteral("DM"), P().conditions);
}

void loadSettingsIntoScreen()
{
    const DmPrepSettings s = directmail::SP_LoadDmPrepSettings(dmPrepSettingsPath());
    FRM_TAVD0101 *n = P().number;
    n->txtDmmBan->setText(s.dmNumber);
    // Without a saved order the list starts from the top, which is choice 1.
    n->txtJyunb->setText(s.order.isEmpty() ? QStringLiteral("1") : s.order);
    n->lblFrmmemo->setText(SP_LookupDmMemo(SP_Db(), s.dmNumber).text);
}

} // namespace

void SP_DmPreparationMain()
{
    events();
    events();
    // The forms must exist before anything else, as the procedures and the hooks reach them
    // through P().
    P().number = new FRM_TAVD0101();
    P().definition = new FRM_TAVD0102();
    P().copy = new FRM_TAVD0103();
    // The table is loaded before the condition screen is first run, because both that screen and
    // the summary list work with it.
    classifications() = SP_ReadClassificationFile();
    selection::setConditionClassificationTable(classifications());
    selection::SP_RunConditionScreen(QStringLiteral("JB"), QString(), P().conditions);
    // The first hook takes over the conditions from the condition screen and renews the summary
    // before the definition screen returns. The second only brings the definition screen back, so
    // P().conditions and the list keep their former state.
    selection::setConditionScreenHooks(
        {[] {
             P().conditions = selection::SP_RunConditionScreen(QStringLiteral("GT"), QStringLiteral("DM"), P().conditions);
             SP_RefreshConditionSummaryList();
             P().definition->show();
         },
         [] { P().definition->show(); }});

    FRM_TAVD0101 *n = P().number;
    FRM_TAVD0102 *d = P().definition;
    FRM_TAVD0103 *c = P().copy;
    QObject::connect(n->cmdF2, &QPushButton::clicked, n, guard([n] { SP_PickDmFromList(n, {n->txtDmmBan, n->txtJyunb, n->lblFrmmemo, n->lbl1Jyunb, n->lbl2Jyunb, n->picHELP1}); }));
    QObject::connect(n->cmdF11, &QPushButton::clicked, n, guard([] { SP_NewDmCampaign(); }));
    QObject::connect(n->cmdF12, &QPushButton::clicked, n, guard([] { SP_OpenDmCampaign(QStringLiteral("修正")); }));
    QObject::connect(n->cmdF10, &QPushButton::clicked, n, guard([] { SP_BeginDeleteDmCampaign(); }));
    QObject::connect(n->cmdF5, &QPushButton::clicked, n, guard([] { SP_OpenDmCopy(); }));
    // The preview starts without a question, while F8 asks first because it goes to the printer.
    // Both check the number beforehand.
    QObject::connect(n->cmdF7, &QPushButton::clicked, n, guard([] {
        if (checkNumber(QString())) SP_PrintDmCampaignSheet(QStringLiteral("SCR"));
    }));
    QObject::connect(n->cmdF8, &QPushButton::clicked, n, guard([] {
        if (!checkNumber(QString())) return;
        if (msgbox::show(QStringLiteral("印刷してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel) ==
            msgbox::Answer::Ok)
            SP_PrintDmCampaignSheet(QStringLiteral("LPT"));
    }));
    // The settings are saved through the exit callback, so that leaving keeps the number and order
    // for the next start.
    QObject::connect(n->cmdEsc, &QPushButton::clicked, n, guard([] {
        tav::SP_ExitProgram([] { saveSettings(); });
    }));
    QObject::connect(d->cmdF11, &QPushButton::clicked, d, guard([] { SP_OpenDmConditionScreen(); }));
    QObject::connect(d->cmdF12, &QPushButton::clicked, d, guard([] { SP_SaveDmCampaignOnScreen(); }));
    QObject::connect(d->cmdF10, &QPushButton::clicked, d, guard([] { SP_DeleteDmCampaignOnScreen(); }));
    QObject::connect(d->cmdEsc, &QPushButton::clicked, d, guard([] { SP_LeaveCampaignDefinition(); }));
    QObject::connect(c->cmdF12, &QPushButton::clicked, c, guard([] { SP_CopyDmCampaignOnScreen(); }));
    // Shares the cancel procedure with the definition screen, which works because toNumberScreen
    // hides both.
    QObject::connect(c->cmdEsc, &QPushButton::clicked, c, guard([] { SP_LeaveCampaignDefinition(); }));

    // F12 remains disabled while the settings are loaded and waiting events run, so a click on it
    // does nothing until the number screen is complete and visible.
    n->cmdF12->setEnabled(false);
    loadSettingsIntoScreen();
    events();
    // The condition screen may have no tab control, hence the test; otherwise it starts on its
    // first tab.
    if (auto *tabs = selection::conditionScreen()->tabs()) tabs->setCurrentIndex(0);
    n->show();
    n->cmdF12->setEnabled(true);
    events();
}

} // namespace directmail
