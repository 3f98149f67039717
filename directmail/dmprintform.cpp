/*
 * Puts up the address-printing screen and carries out its two kinds of output. SP_DmPrintMain
 * builds the form, connects its buttons, restores the saved settings and only then enables F12.
 * F12 goes through validate and SP_StartDmPrint to SP_RunDmPrint, which writes the address file
 * and calls the layout engine pass after pass while a recorder logs the pages. F7 and F8 pass the
 * same validation but hand a recipient list to a separate job. The widgets themselves hold the
 * working state, and each action reads them afresh when it starts.
 */
#include "directmail/dmprintform.h"

#include "common/context.h"
#include "common/database.h"
#include "common/focus.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/panels.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "common/widgets.h"
#include "data/labelsheets.h"
#include "data/pickersform.h"
#include "data/tables.h"
#include "directmail/campaign.h"
#include "directmail/hagakiform.h"
#include "directmail/numberfield.h"
#include "directmail/printrun.h"
#include "printing/hardcopy.h"
#include "printing/p3keis.h"
#include "printing/previewsource.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace directmail {

using kit::tw;

namespace {

// Null until SP_DmPrintMain has created the form; dmPrintScreen hands this pointer out as it is.
FRM_TAVD0201 *g_screen = nullptr;

// Lets pending paints and input through while a long step holds the main thread, so other handlers
// may run inside the caller.
void events() { QApplication::processEvents(); }

} // namespace

// Builds the widgets and the wiring between them; the clicks of the command buttons are connected
// in SP_DmPrintMain, and saved values arrive with SP_LoadDmPrintSettings. The object names matter
// at run time, because validate finds the control to focus by name.
FRM_TAVD0201::FRM_TAVD0201()
{
    setObjectName(QStringLiteral("FRM_TAVD0201"));
    setWindowTitle(QStringLiteral("(TAVD0201) "));
    setFixedSize(tw(0, 0, 9600, 8100).size());
    panels::addPanels(this);
    printing::addHardCopyImage(this, this, QRect(width() - 40, 6, 32, 32));
    auto *top = kit::frame(this, QStringLiteral("Picture4"), QString(), tw(120, 90, 5000, 600));
    kit::label(top, QStringLiteral("Label6"), QStringLiteral("ＤＭ宛先印刷"), tw(120, 150, 4000, 360));
    kit::label(this, QString(), QStringLiteral("ＤＭ番号"), tw(240, 900, 1200, 330));
    txtDmmBan = kit::input(this, QStringLiteral("txtDmmBan"), 5, tw(1500, 870, 1200, 360));
    cmdA1 = kit::button(this, QStringLiteral("cmdA1"), QStringLiteral("準備の番号"), tw(2820, 855, 1500, 390));
    cmdA1->setToolTip(QStringLiteral("DM宛先準備で使用した番号が自動セットされます。"));
    lblFrmmemo = kit::label(this, QStringLiteral("lblFrmmemo"), QString(), tw(4440, 870, 5000, 360));
    auto *order = kit::frame(this, QStringLiteral("Frame1"), QStringLiteral("索引リストからの選択"), tw(240, 1380, 5400, 840));
    txtJyunb = kit::input(order, QStringLiteral("txtJyunb"), 1, tw(150, 330, 450, 360));
    lbl1Jyunb = kit::label(order, QStringLiteral("lbl1Jyunb"), QStringLiteral("1:先頭から"), tw(750, 360, 1800, 330));
    lbl2Jyunb = kit::label(order, QStringLiteral("lbl2Jyunb"), QStringLiteral("2:指定番号以降"), tw(2700, 360, 2500, 330));
    picHELP1 = kit::label(this, QStringLiteral("picHELP1"), QStringLiteral("内の言葉をｸﾘｯｸするとその値を入力できます"), tw(240, 2250, 6000, 300));
    cmdF2 = kit::button(this, QStringLiteral("cmdF2"), QStringLiteral("F2:一覧表示"), tw(5850, 1590, 1900, 450));
    auto *range = kit::frame(this, QStringLiteral("Frame2"), QStringLiteral("印刷範囲"), tw(240, 2580, 9120, 1950));
    // The array index is the range code itself: range() returns it and the settings file stores
    // it. Entry 0 stays null.
    optTai[1] = kit::option(range, QStringLiteral("optTai_1"), QStringLiteral("全て（印刷済み/未印刷にかかわらず全て印刷）"), tw(150, 300, 8000, 330));
    optTai[2] = kit::option(range, QStringLiteral("optTai_2"), QStringLiteral("未印刷のもの全て"), tw(150, 660, 3000, 330));
    optTai[3] = kit::option(range, QStringLiteral("optTai_3"), QStringLiteral("未印刷のものを"), tw(150, 1020, 2100, 330));
    txtKEn = kit::input(range, QStringLiteral("txtKEn"), 3, tw(2300, 990, 750, 360), widgets::MaskedText::Kind::DigitsOnly);
    updKEn = new QSpinBox(range);
    updKEn->setObjectName(QStringLiteral("updKEn"));
    updKEn->setGeometry(tw(3060, 990, 300, 360));
    // Qt's default maximum is 99, so without this a typed 250 would leave the spin box at 99 and
    // the next step up would put 100 in txtKEn.
    updKEn->setRange(0, 999);
    updKEn->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    kit::label(range, QString(), QStringLiteral("件印刷"), tw(3450, 1020, 1200, 330));
    optTai[4] = kit::option(range, QStringLiteral("optTai_4"), QStringLiteral("範囲を指定"), tw(150, 1380, 2100, 330));
    txtKeFr = kit::input(range, QStringLiteral("txtKeFr"), 4, tw(2300, 1350, 900, 360), widgets::MaskedText::Kind::DigitsOnly);
    kit::label(range, QString(), QStringLiteral("～"), tw(3250, 1380, 300, 330));
    txtKeTo = kit::input(range, QStringLiteral("txtKeTo"), 4, tw(3600, 1350, 900, 360), widgets::MaskedText::Kind::DigitsOnly);
    kit::label(range, QString(), QStringLiteral("印刷済み/未印刷にかかわらず範囲指定ものを印刷"), tw(4600, 1380, 4400, 330));
    auto *sender = kit::frame(this, QStringLiteral("Frame3"), QStringLiteral("差出人情報"), tw(240, 4620, 4440, 900));
    kit::label(sender, QString(), QStringLiteral("店番号"), tw(150, 390, 900, 330));
    cmbShop = kit::combo(sender, QStringLiteral("cmbShop"), tw(1080, 360, 3200, 360));
    auto *paper = kit::frame(this, QStringLiteral("Frame4"), QStringLiteral("用紙"), tw(4800, 4620, 4560, 1290));
    optSybt[1] = kit::option(paper, QStringLiteral("optSybt_1"), QStringLiteral("ハガキ"), tw(150, 330, 1500, 330));
    optSybt[2] = kit::option(paper, QStringLiteral("optSybt_2"), QStringLiteral("タックシール"), tw(1800, 330, 2000, 330));
    cmbSybt = kit::combo(paper, QStringLiteral("cmbSybt"), tw(150, 750, 4260, 360));
    auto *list = kit::frame(this, QStringLiteral("Frame5"), QStringLiteral("一覧表の印刷"), tw(240, 6000, 4440, 900));
    cmdF7 = kit::button(list, QStringLiteral("cmdF7"), QStringLiteral("F7:プレビュー"), tw(150, 330, 2000, 450));
    cmdF8 = kit::button(list, QStringLiteral("cmdF8"), QStringLiteral("F8:印刷"), tw(2250, 330, 2000, 450));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:次へ"), tw(4800, 6240, 2200, 540));
    cmdEsc = kit::button(this, QStringLiteral("cmdEsc"), QStringLiteral("ESC:メニューへ"), tw(7140, 6240, 2200, 540));
    // These defaults are set before the toggled signals are connected, so they don't update the
    // enabled states; SP_LoadDmPrintSettings does that at its end.
    optTai[1]->setChecked(true);
    optSybt[2]->setChecked(true);
    wireCampaignNumberFields(this, {txtDmmBan, txtJyunb, lblFrmmemo, lbl1Jyunb, lbl2Jyunb, picHELP1});
    // Changing the choice fires toggled for the option switched off and for the one switched on.
    // The handler works from the current state, so the second run settles the result.
    for (int i = 1; i <= 4; ++i) connect(optTai[i], &QRadioButton::toggled, this, [this] { SP_EnableDmPrintRangeInputs(); });
    for (int i = 1; i <= 2; ++i) connect(optSybt[i], &QRadioButton::toggled, this, [this] { SP_EnableDmPrintRangeInputs(); });
    connect(updKEn, &QSpinBox::valueChanged, this, [this](int v) { txtKEn->setText(QString::number(v)); });
    // Signals are blocked so that valueChanged doesn't write back into the field being typed in:
    // going from "0" to "07" sets the spin box to 7, and the text would otherwise jump to "7". The
    // other direction needs no block, since setText doesn't emit textEdited.
    connect(txtKEn, &QLineEdit::textEdited, this, [this] { updKEn->blockSignals(true); updKEn->setValue(SP_ToInt(txtKEn->text())); updKEn->blockSignals(false); });
    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F2, cmdF2);
    keys->bind(Qt::Key_F7, cmdF7);
    keys->bind(Qt::Key_F8, cmdF8);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->bind(Qt::Key_Escape, cmdEsc);
    widgets::placeFormOnLoad(this, true);
}

// Gives the number of the checked option, or 0 when none is checked; SP_SaveDmPrintSettings stores
// that 0 as an empty text.
int FRM_TAVD0201::range() const
{
    for (int i = 1; i <= 4; ++i)
        if (optTai[i]->isChecked()) return i;
    return 0;
}

// Opens only the inputs that belong to the chosen range: the count for 3, both ends for 4, none of
// them for 1 and 2. It depends on widget state alone and can be called at any time after
// construction.
void FRM_TAVD0201::SP_EnableDmPrintRangeInputs()
{
    const int r = range();
    txtKEn->setEnabled(r == 3);
    updKEn->setEnabled(r == 3);
    setInputBack(txtKEn, r == 3);
    for (QWidget *w : {static_cast<QWidget *>(txtKeFr), static_cast<QWidget *>(txtKeTo)}) {
        w->setEnabled(r == 4);
        setInputBack(w, r == 4);
    }
    // Tested as "not the first medium", so the sheet list also stays usable when neither medium is
    // checked.
    cmbSybt->setEnabled(!optSybt[1]->isChecked());
}

// Works in two stages: the address file is built with a progress window, then the engine is called
// until it reports an end. The engine is shared with the caller, so its page hook is borrowed for
// the run and put back afterwards.
void SP_RunDmPrint(Database &db, printing::P3Keis &engine, const QString &dmNumber, const QString &shopCode,
                   const QString &range, const QString &n, const QString &from, const QString &to,
                   const QString &medium, const QString &labelId)
{
    const HagakiApiParm base = dmPrintBaseParameters();
    OMATI_LONG wait;
    wait.lblMsg2->setText(QStringLiteral("Step １"));
    wait.show();
    // Lets the wait window paint before the build takes over the thread.
    events();
    const DmAddressFile file = SP_BuildDmAddressFile(db, dmNumber, shopCode, range, n, from, to, base.strCsvPath,
                                                     [&wait](qint32 sequence) {
                                                         wait.lblMsg3->setText(textutil::formatNumber(qint64(sequence), QStringLiteral("###,##0")));
                                                         // Events run at records 1, 101, 201 and so on;
                                                         // handling them for each record would slow the
                                                         // build, while never doing so would freeze the
                                                         // counter.
                                                         if (sequence % 100 == 1) events();
                                                     });
    wait.hide();
    // Leaves before the engine is touched, so an empty selection changes neither its title nor its
    // hook and records no history.
    if (file.linesWritten == 0) {
        msgbox::show(QStringLiteral("条件に当てはまるデータは０件でした"));
        return;
    }
    engine.strPrnTitle1 = QStringLiteral("ＤＭ宛名を印刷しています。");
    static HagakiApiParm held; // label geometry stays from an earlier run when the sheet is not found
    // The previous parameters go in and the result replaces them, so the next run in this process
    // starts from these values. The sheet file is read again for each run, which picks up changes
    // made in between.
    held = SP_PrepareDmPrintParameters(held, medium, labelId, SP_ReadLabelSheetFile());
    DmHistoryRecorder recorder(db, dmNumber);
    const auto before = engine.hooks.pageHook;
    // The hook refers to the local recorder, so it must not outlive this function; a return added
    // between here and the restore below would leave the engine calling a destroyed object.
    engine.hooks.pageHook = [&recorder](const QStringList &keys) { recorder.SP_RecordDmHistoryForPage(keys); };
    const QString kind = medium == QStringLiteral("1") ? QStringLiteral("HG") : QStringLiteral("TK");
    // Passes count from 1 and go on after "PV" and "OK"; only "CAN" or "NG" ends the loop early,
    // and 30000 bounds it. With the results PV, OK, CAN there are three passes and the campaign is
    // recorded twice.
    for (int pass = 1; pass <= 30000; ++pass) {
        const HagakiPass r = SP_P4ApiHagaki(engine, kind, pass, held);
        if (r.result == QStringLiteral("PV") || r.result == QStringLiteral("OK")) recorder.SP_RecordDmPrintInCampaign();
        if (r.result == QStringLiteral("CAN") || r.result == QStringLiteral("NG")) break;
    }
    engine.hooks.pageHook = before;
}

namespace {

// Takes one snapshot for both the validation and the recipient list. The combo boxes are reduced
// to chosen or not, an index of -1 meaning no choice.
DmPrintInputs inputs(const FRM_TAVD0201 *s)
{
    DmPrintInputs in;
    in.dmNumber = s->txtDmmBan->text();
    in.shopChosen = s->cmbShop->currentIndex() >= 0;
    in.labelChosen = s->cmbSybt->currentIndex() >= 0;
    in.range = s->range();
    in.n = s->txtKEn->text();
    in.from = s->txtKeFr->text();
    in.to = s->txtKeTo->text();
    return in;
}

// Returns true when no problem is found; otherwise it shows the message, moves the focus and
// returns false. Callers must stop on false.
bool validate(FRM_TAVD0201 *s)
{
    const auto p = SP_ValidateDmPrintInputs(SP_Db(), inputs(s));
    if (!p) return true;
    // An empty name is kept away from findChild, which could otherwise return an unrelated child.
    QWidget *focus = p->focus.isEmpty() ? nullptr : s->findChild<QWidget *>(p->focus);
    // Other controls get the focus before the message appears, txtDmmBan only after it has been
    // answered.
    if (focus && p->focus != QStringLiteral("txtDmmBan")) SP_FocusIfEnabled(focus);
    msgbox::show(p->message, p->critical ? msgbox::Icon::Critical : msgbox::Icon::None);
    if (focus && p->focus == QStringLiteral("txtDmmBan")) SP_FocusIfEnabled(focus);
    return false;
}

void SP_SaveDmPrintSettings(const FRM_TAVD0201 *s)
{
    DmPrintSettingsRecord r;
    r.dmNumber = s->txtDmmBan->text();
    r.order = s->txtJyunb->text();
    r.n = s->txtKEn->text();
    r.from = s->txtKeFr->text();
    r.to = s->txtKeTo->text();
    r.range = s->range() ? QString::number(s->range()) : QString();
    r.medium = s->optSybt[1]->isChecked() ? QStringLiteral("1") : s->optSybt[2]->isChecked() ? QStringLiteral("2") : QString();
    r.labelPosition = labelPositionText(s->cmbSybt->currentIndex());
    // The entry text is code, blank, name, as SP_LoadDmPrintSettings builds it. Taking four
    // characters relies on shop codes of exactly that length, and the load compares the whole code
    // with this value.
    r.shopCode = s->cmbShop->currentIndex() >= 0 ? s->cmbShop->currentText().left(4) : QString();
    SP_SaveDmPrintSettingsFile(r);
}

// Fills the two lists before selecting in them, since a saved choice can only be restored once its
// entry exists.
void SP_LoadDmPrintSettings(FRM_TAVD0201 *s)
{
    const DmPrintSettingsRecord r = SP_LoadDmPrintSettingsFile();
    s->txtDmmBan->setText(r.dmNumber);
    s->txtJyunb->setText(r.order);
    s->txtKEn->setText(QString::number(SP_ToInt(r.n)));
    s->txtKeFr->setText(QString::number(SP_ToLong(r.from)));
    s->txtKeTo->setText(QString::number(SP_ToLong(r.to)));
    const int range = SP_ToInt(r.range);
    // Any other number leaves the present option checked and keeps the index off the null entry 0
    // and inside the array.
    if (range >= 1 && range <= 4) s->optTai[range]->setChecked(true);
    if (r.medium == QStringLiteral("1") || r.medium == QStringLiteral("2")) s->optSybt[r.medium.toInt()]->setChecked(true);
    const QList<LabelSheetDefinition> sheets = SP_ReadLabelSheetFile();
    s->cmbSybt->clear();
    // labelIds runs parallel to cmbSybt and is looked up by the current index, so both must be
    // cleared and filled together.
    s->labelIds.clear();
    for (const LabelSheetDefinition &d : sheets) {
        s->cmbSybt->addItem(d.id + QLatin1Char(' ') + d.name);
        s->labelIds << d.id;
    }
    const int p = labelPositionIndex(r.labelPosition);
    // A position past the end selects nothing: with two sheets, index 1 is accepted and index 2
    // becomes -1.
    s->cmbSybt->setCurrentIndex(p + 1 <= sheets.size() ? p : -1);
    s->cmbShop->clear();
    Statement shops = SP_Db().prepare(QStringLiteral("SELECT M3ShpCod, M3ShpNam FROM %1 ORDER BY M3ShpCod")
                                          .arg(quoteId(tables::shopTable().name)));
    int chosen = -1;
    while (shops.next()) {
        // The count before the insertion is the index the new entry is about to get.
        if (shops.text(0) == r.shopCode) chosen = s->cmbShop->count();
        s->cmbShop->addItem(shops.text(0) + QLatin1Char(' ') + shops.text(1));
    }
    // Needed even when no shop matched: Qt selects the first entry added to an empty combo box,
    // and -1 undoes that.
    s->cmbShop->setCurrentIndex(chosen);
    if (s->txtJyunb->text().isEmpty()) s->txtJyunb->setText(QStringLiteral("1"));
    s->lblFrmmemo->setText(SP_LookupDmMemo(SP_Db(), s->txtDmmBan->text()).text);
    // Called directly because toggled doesn't fire when the restored option was already checked.
    s->SP_EnableDmPrintRangeInputs();
}

// Saving the settings is passed along as a callback for the hand-over to run. Callers validate
// first; the device is "SCR" for F7 and "LPT" for F8.
void SP_PrintDmRecipientList(FRM_TAVD0201 *s, const QString &device)
{
    tav::SP_HandOverJob(targetListRequest(inputs(s), device), QStringLiteral("TAVD100P"), [s] { SP_SaveDmPrintSettings(s); });
}

// The form is hidden during the run, so its buttons can't start a second one while SP_RunDmPrint
// processes events.
void SP_StartDmPrint(FRM_TAVD0201 *s)
{
    if (!validate(s)) return;
    const QString shop = s->cmbShop->currentText().left(4);
    // Anything but the first medium counts as "2" here, whereas SP_SaveDmPrintSettings stores an
    // empty text when neither is checked.
    const QString medium = s->optSybt[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    const QString label = s->cmbSybt->currentIndex() >= 0 ? s->labelIds.value(s->cmbSybt->currentIndex()) : QString();
    s->hide();
    SP_RunDmPrint(SP_Db(), printing::engine(), s->txtDmmBan->text(), shop, QString::number(s->range()),
                  s->txtKEn->text(), s->txtKeFr->text(), s->txtKeTo->text(), medium, label);
    s->show();
}

} // namespace

FRM_TAVD0201 *dmPrintScreen() { return g_screen; }

void SP_DmPrintMain()
{
    events();
    events();
    auto *s = new FRM_TAVD0201();
    g_screen = s;
    printing::installPrintWindows(printing::engine());
    // Wraps a handler so that it runs inside tav::guarded; new button handlers should be connected
    // through it as well.
    auto g = [](auto fn) { return [fn] { tav::guarded(fn); }; };
    QObject::connect(s->cmdF12, &QPushButton::clicked, s, g([s] { SP_StartDmPrint(s); }));
    QObject::connect(s->cmdF7, &QPushButton::clicked, s, g([s] {
        if (validate(s)) SP_PrintDmRecipientList(s, QStringLiteral("SCR"));
    }));
    QObject::connect(s->cmdF8, &QPushButton::clicked, s, g([s] {
        if (!validate(s)) return;
        // Only the printer output asks for confirmation; the F7 preview starts straight after
        // validation.
        if (msgbox::show(QStringLiteral("印刷してもよろしいですか？"), msgbox::Icon::Question, msgbox::Buttons::OkCancel) ==
            msgbox::Answer::Ok)
            SP_PrintDmRecipientList(s, QStringLiteral("LPT"));
    }));
    QObject::connect(s->cmdA1, &QPushButton::clicked, s, g([s] {
        const DmPrepSettings p = SP_LoadDmPrepSettings();
        s->txtDmmBan->setText(p.dmNumber);
        // The memo belongs to the number, so it is looked up again with the number just taken
        // over.
        s->lblFrmmemo->setText(SP_LookupDmMemo(SP_Db(), p.dmNumber).text);
        SP_FocusFirstControl(s);
    }));
    QObject::connect(s->cmdF2, &QPushButton::clicked, s, g([s] {
        SP_PickDmFromList(s, {s->txtDmmBan, s->txtJyunb, s->lblFrmmemo, s->lbl1Jyunb, s->lbl2Jyunb, s->picHELP1});
    }));
    QObject::connect(s->cmdEsc, &QPushButton::clicked, s, g([s] {
        tav::SP_ExitProgram([s] { SP_SaveDmPrintSettings(s); s->hide(); });
    }));
    // F12 stays off while the settings load and the form appears, because the events processed in
    // between could otherwise start a print from half-filled fields.
    s->cmdF12->setEnabled(false);
    SP_LoadDmPrintSettings(s);
    events();
    s->show();
    s->cmdF12->setEnabled(true);
    events();
}

} // namespace directmail
