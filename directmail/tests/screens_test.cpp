// The screens of campaign preparation and address printing, driven as a user
// would: keys, buttons and lists found by their names.
#include "dmfixture.h"

#include "common/files.h"
#include "common/msgbox.h"
#include "common/testsupport/layoutcheck.h"
#include "common/textfile.h"
#include "common/widgets.h"
#include "data/labelsheets.h"
#include "directmail/campaignforms.h"
#include "directmail/dmprintform.h"
#include "directmail/hagakiform.h"
#include "directmail/printrun.h"
#include "printing/p3keis.h"
#include "selection/conditionscreen.h"
#include "selection/memberlist.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace directmail;

namespace {

// Both paths are joined by plain concatenation, so the folder in inst.work has to end with its
// separator already. The label tests take a copy of this request and add the sheet measures to it.
HagakiApiParm parmIn(const DmInstallation &inst)
{
    HagakiApiParm p;
    p.strWorkDir = inst.work;
    p.strCsvPath = inst.work + "TAVD020.CSV";
    return p;
}

// Writes n address lines that differ only in name and number: for i = 3 the name is 名3 and the
// number field 0000003, padded to seven digits. The ASSERT in here leaves only this helper, so a
// failed write is reported but the calling test runs on.
void writeAddresses(const QString &csv, int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i) lines << QStringLiteral("1000001,東京,,,名%1,様,%2,").arg(i).arg(i, 7, 10, QLatin1Char('0'));
    ASSERT_TRUE(textfile::writeLines(csv, lines));
}

// A key as the user types it: to the focused control of the active screen.
void press(QWidget *form, int key)
{
    // QApplication::focusWidget() answers for the active window only, so the form is activated and
    // waited for before the focus is read. When nothing has the focus, or the focus lies in
    // another window, the key goes to the form itself.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QWidget *at = QApplication::focusWidget();
    QTest::keyClick(at && form->isAncestorOf(at) ? at : form, Qt::Key(key));
}

} // namespace

// Every caption of the print settings screen reads whole ("フォントを規定値に"
// among them), for postcards and for labels, and nothing covers another control.
TEST(Screens, SettingsScreenReadsWhole)
{
    DmInstallation inst;
    const HagakiApiParm p = parmIn(inst);
    writeAddresses(p.strCsvPath, 10);
    int passes = 0;
    // The runner is called with the settings screen in place of a user sitting at it, once for
    // each SP_P4ApiHagaki call below; passes therefore ends at 2, one for postcards and one for
    // labels.
    setHagakiScreenRunner([&](FRM_Hagaki &f) {
        ++passes;
        f.show();
        tavtest::LayoutCheckOptions helpBelow; // the help pictures wait below the window
        helpBelow.allowedOutside = {"imgH1", "imgH2"};
        EXPECT_EQ(tavtest::layoutFaultText(&f, helpBelow), "") << passes;
        // A help picture shown lies over the bottom of the printer box, as it rises into view.
        tavtest::LayoutCheckOptions helpShown = helpBelow;
        helpShown.allowedOverlaps = {"lblNowPrinter|imgH1", "lblNowPrinter|imgH2"};
        for (int help : {1, 2}) {
            f.showHelp(help);
            EXPECT_EQ(tavtest::layoutFaultText(&f, helpShown), "") << passes << " help " << help;
        }
        f.showHelp(0);
        f.cmdEsc->click();
    });
    printing::P3Keis e;
    EXPECT_EQ(SP_P4ApiHagaki(e, "HG", 1, p).result, "CAN");
    HagakiApiParm sheet = p;
    // Two labels across and six down; these measures go with the kind "TK", while the postcard
    // call uses the request without them.
    sheet.intPrmY = 2;
    sheet.intPrmT = 6;
    sheet.sngPrmB = 86.4f;
    sheet.sngPrmC = 42.3f;
    EXPECT_EQ(SP_P4ApiHagaki(e, "TK", 1, sheet).result, "CAN");
    // The runner captures local variables by reference, so it has to be taken out before they go
    // out of scope.
    setHagakiScreenRunner({});
    EXPECT_EQ(passes, 2);
}

// One postcard pass goes through the range check, the shift lists, the dependent options and the
// keys, then the saved settings are read back. They also serve as the starting point of the label
// pass, which checks what is switched off for that kind.
TEST(Screens, SettingsScreenChecksListsAndKeysAndAdaptsToTheKind)
{
    DmInstallation inst;
    const HagakiApiParm p = parmIn(inst);
    writeAddresses(p.strCsvPath, 10);
    // Answering No to every question lets F12 reach the print question without anything being
    // printed.
    msgbox::Recorder boxes(msgbox::Answer::No);
    QStringList seen;
    setHagakiScreenRunner([&](FRM_Hagaki &f) {
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_EQ(f.lblNin->text(), QStringLiteral("       10 人"));
        // Entries from 0.0 to 6.0 in steps of 0.1 make 61, with 6.0 at index 60.
        EXPECT_EQ(f.cmbTyoHZ->count(), 61);
        EXPECT_EQ(f.cmbTyoHZ->itemText(60), "6.0");
        EXPECT_TRUE(f.lblHagaki->isVisible());
        EXPECT_FALSE(f.cmdIti->isEnabled());
        // A range start beyond the ten addresses is refused and keeps the focus.
        f.optPrnHan_2->setChecked(true);
        // press() sends the key to the focused control, so the range start needs the focus for F12
        // to arrive while it is being edited.
        f.cmbPrnKai->setFocus();
        f.cmbPrnKai->setEditText("12");
        press(&f, Qt::Key_F12);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("その値は範囲外です"));
        // A single box means the check stopped F12 before the question whether to print.
        EXPECT_EQ(boxes.shown.size(), 1); // no print question
        EXPECT_EQ(QApplication::focusWidget(), f.cmbPrnKai);
        f.cmbPrnKai->setEditText("3");
        // click() does not move the focus by itself, so it is moved first, as a mouse click would
        // do, and the range start is left before the button acts. Afterwards the end of the range
        // reads 3 like the start.
        f.cmdPrn0->setFocus();
        f.cmdPrn0->click();
        EXPECT_EQ(f.cmbPrnEnd->currentText(), "3");
        // Shift amounts are written with one decimal; beyond 6 mm refused.
        for (const auto &[typed, shown, ok] : {std::tuple{"2.34", "2.3", true}, {"abc", "0.0", true}, {"7", "7.0", false}}) {
            // checkList rewrites the text even when it refuses it: 7 becomes 7.0 and returns
            // false, while abc counts as 0.0 and passes.
            f.cmbTyoHZ->setEditText(typed);
            EXPECT_EQ(f.checkList(f.cmbTyoHZ), ok) << typed;
            EXPECT_EQ(f.cmbTyoHZ->currentText(), shown);
        }
        // Replaces the refused 7.0 by a valid amount, which is the one looked for in the saved
        // settings below.
        f.cmbTyoHZ->setEditText("2.5");
        f.optTyoHz_2->setChecked(true);
        f.optTy_2->setChecked(true); // horizontal: automatic sizes only
        EXPECT_TRUE(f.optFsize_1->isChecked());
        EXPECT_FALSE(f.optFsize_2->isEnabled());
        // F12 answered No stays; Esc leaves.
        f.cmdEsc->setFocus();
        press(&f, Qt::Key_F12);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("印刷してもよろしいですか？"));
        EXPECT_TRUE(f.isVisible());
        // The status is noted twice: still the label's initial caption after the refused print,
        // then CAN after Esc.
        seen << f.lblStaTus->text();
        press(&f, Qt::Key_Escape);
        seen << f.lblStaTus->text();
    });
    printing::P3Keis e;
    const HagakiPass pass = SP_P4ApiHagaki(e, "HG", 1, p);
    setHagakiScreenRunner({});
    EXPECT_EQ(pass.result, "CAN");
    EXPECT_EQ(pass.count, 10);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ステータス（隠し)"), "CAN"}));
    // Esc cancels the print but keeps the settings: range, shift amount and direction chosen on
    // the screen are all read back here.
    const HagakiSettings saved = SP_ReadHagakiSettings(p, 10, "HG").settings;
    EXPECT_EQ(saved.intPrnKai, 3);
    EXPECT_EQ(saved.intPrnEnd, 3);
    EXPECT_FLOAT_EQ(saved.sngTyoHz, 2.5f);
    EXPECT_EQ(saved.intTyoHz, 2);
    EXPECT_EQ(saved.intTy, 2);

    // Labels: range, hyphen, writing direction and size controls off; the first
    // pass starts at row 1, column 1 whatever was saved.
    HagakiSettings s = saved;
    // A saved row other than 1 is needed to show that the first pass really goes back to row 1.
    s.intTakTate = 2;
    HagakiApiParm sheet = p;
    sheet.intPrmY = 2;
    sheet.intPrmT = 6;
    sheet.sngPrmB = 86.4f;
    sheet.sngPrmC = 42.3f;
    SP_SaveHagakiSettings(sheet, s);
    setHagakiScreenRunner([&](FRM_Hagaki &f) {
        EXPECT_FALSE(f.optPrnHan_2->isEnabled());
        EXPECT_FALSE(f.optTika_1->isEnabled());
        EXPECT_FALSE(f.optTy_1->isEnabled());
        EXPECT_FALSE(f.optFsize_2->isEnabled());
        EXPECT_TRUE(f.cmdIti->isEnabled());
        // The form is not shown in this pass, so isVisible() would be false for every control;
        // isVisibleTo() tells whether the label would appear along with the form.
        EXPECT_FALSE(f.lblHagaki->isVisibleTo(&f));
        EXPECT_EQ(f.lblTakTate->text(), "1");
        // The picker: cell 4 of a 2 x 6 sheet is row 2, column 2.
        setTakkuRunner([](FRM_Takku &t) {
            // 2 across times 6 down gives 12 cells; label 13 exists as well but stays hidden on
            // this sheet.
            EXPECT_EQ(t.cells, 12);
            EXPECT_TRUE(t.lblTak[12]->isVisibleTo(&t));
            EXPECT_FALSE(t.lblTak[13]->isVisibleTo(&t));
            EXPECT_GE(t.MOTHER->width(), 7711 / 15);
            QTest::mouseDClick(t.lblTak[4], Qt::LeftButton);
            EXPECT_EQ(t.lblT2->text(), QStringLiteral("現在の開始位置 縦 ２ 横 ２"));
        });
        // The picker's runner finishes inside this click, so the new position can be read on the
        // settings screen straight after it.
        f.cmdIti->click();
        setTakkuRunner({});
        EXPECT_EQ(f.lblTakTate->text(), "2");
        EXPECT_EQ(f.lblTakYoko->text(), "2");
        f.cmdEsc->click();
    });
    SP_P4ApiHagaki(e, "TK", 1, sheet);
    setHagakiScreenRunner({});
    EXPECT_EQ(SP_ReadHagakiSettings(sheet, 10, "TK").settings.intTakYoko, 2);
}

// Three runs over the same 14 members print 13, then the one left, then nobody. History rows and
// the campaign's printed count are compared after the runs, so the order of the calls matters.
TEST(Screens, PrintRunRecordsHistoryForWhatWasPrinted)
{
    DmInstallation inst;
    inst.addNumbered(14);
    inst.db().exec("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4PrnKaz) VALUES ('00001', 0)");
    QStringList all;
    for (int i = 1; i <= 14; ++i) all << QString::number(i).rightJustified(7, '0');
    ASSERT_TRUE(tavtest::writeAll(SP_DmTargetFilePath("00001"), selection::memberListBytes(all)));
    // The last two values give 2 labels across and 6 down, 12 to a page, so 13 labels need the two
    // pages that pdfinfo is asked for below.
    ASSERT_EQ(SP_WriteLabelSheetFile({{"A4", "A4 12面", "21.5", "86.4", "42.3", "0", "18.6", "2", "6"}}), "OK");
    msgbox::Recorder boxes(msgbox::Answer::Yes);
    printing::P3Keis e;
    e.pdfTarget = inst.work + "labels.pdf";
    int passes = 0;
    // The settings screen comes back after a print, so the runner has to press Esc on the second
    // pass to end the run.
    setHagakiScreenRunner([&](FRM_Hagaki &f) {
        ++passes;
        (passes == 1 ? f.cmdPF12 : f.cmdEsc)->click(); // print once, then leave
    });
    SP_RunDmPrint(inst.db(), e, "00001", "0001", "3", "13", "", "", "2", "A4");
    setHagakiScreenRunner({});
    EXPECT_EQ(passes, 2);
    // History and campaign count have to agree: 13 of the 14 members were printed, which leaves
    // one for the next run.
    EXPECT_EQ(inst.one("SELECT COUNT(*) FROM \"MB_お客様ＤＭ履歴\" WHERE MBDmmBan = '00001'"), "13");
    EXPECT_EQ(inst.one("SELECT M4PrnKaz FROM \"M4_ＤＭマスタ\""), "13");
    EXPECT_TRUE(runTool("pdfinfo", {e.pdfTarget}).contains(QRegularExpression("Pages:\\s+2\\n")));

    // Everyone left unprinted: one more; then nobody.
    passes = 0;
    setHagakiScreenRunner([&](FRM_Hagaki &f) { (++passes == 1 ? f.cmdPF12 : f.cmdEsc)->click(); });
    // This run takes the members without a history row for the campaign: 14 less 13 leaves one,
    // and the count rises to 14. The same call repeated finds nobody and only shows the message.
    SP_RunDmPrint(inst.db(), e, "00001", "0001", "2", "", "", "", "2", "A4");
    EXPECT_EQ(inst.one("SELECT M4PrnKaz FROM \"M4_ＤＭマスタ\""), "14");
    SP_RunDmPrint(inst.db(), e, "00001", "0001", "2", "", "", "", "2", "A4");
    setHagakiScreenRunner({});
    EXPECT_EQ(boxes.lastText(), QStringLiteral("条件に当てはまるデータは０件でした"));
}

// Follows a campaign from the number screen through definition and condition screen to the stored
// target file, then opens it again for change. The three screens hand over to one another by
// hiding and showing, which is why visibility is checked at each step.
TEST(Screens, CampaignPreparationNewCampaignThroughTheConditionScreen)
{
    DmInstallation inst;
    inst.addNumbered(3);
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    SP_DmPreparationMain();
    DmPreparation &p = dmPreparation();
    ASSERT_TRUE(p.number->isVisible());
    EXPECT_EQ(p.number->txtJyunb->text(), "1");
    EXPECT_EQ(p.number->lblFrmmemo->text(), QStringLiteral("未登録"));
    press(p.number, Qt::Key_F11);
    ASSERT_TRUE(p.definition->isVisible());
    // The number is given only when the campaign is saved: the label announces automatic numbering
    // here, and 00001 appears on the number screen after the accepted F12.
    EXPECT_EQ(p.definition->lblDmmBan->text(), QStringLiteral("自動発番されます"));
    p.definition->imdKihYot->setNumber(20250401);
    p.definition->txtKihMem->setText(QStringLiteral("春"));
    p.definition->cmdF12->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("抽出条件を１度は確認してください"));
    // F11 hides the definition in favour of the condition screen, and confirming that one brings
    // it back. Only then does F12 save, having refused just before.
    p.definition->cmdF11->click();
    EXPECT_FALSE(p.definition->isVisible());
    selection::ConfirmConditionScreen();
    ASSERT_TRUE(p.definition->isVisible());
    p.definition->cmdF12->click();
    EXPECT_TRUE(p.number->isVisible());
    EXPECT_EQ(p.number->txtDmmBan->text(), "00001");
    EXPECT_EQ(p.number->lblFrmmemo->text(), QStringLiteral("春"));
    // All three numbered members are in the target file, as no condition was entered to narrow
    // them down.
    EXPECT_EQ(selection::SP_OpenMemberList(SP_DmTargetFilePath("00001")), 3);

    // F12 on the number screen opens it with its count; Esc and OK go back.
    press(p.number, Qt::Key_F12);
    ASSERT_TRUE(p.definition->isVisible());
    EXPECT_EQ(p.definition->lblKubun->text(), QStringLiteral("修正"));
    EXPECT_EQ(p.definition->lblNowKen->text(), "3");
    EXPECT_FALSE(p.definition->LBLg1->isVisible());
    p.definition->cmdEsc->click();
    EXPECT_TRUE(p.number->isVisible());
    // The screens are held by dmPreparation() and not by this test, so they are hidden, and the
    // condition module reset, to keep this campaign's state out of later tests.
    for (QWidget *w : {static_cast<QWidget *>(p.number), static_cast<QWidget *>(p.definition), static_cast<QWidget *>(p.copy)})
        w->hide();
    selection::resetConditionModule();
}

// Campaign 00001 is there to be copied and 00002, with a history row, to be refused deletion; the
// copy, 00003, is the one finally deleted.
TEST(Screens, CampaignPreparationCopiesAndDeletes)
{
    DmInstallation inst;
    inst.db().exec("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4KihYot, M4KihMem, M4TyuOvf) VALUES ('00001', '20250301', '夏', '1')");
    inst.db().exec("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4KihMem, M4TyuOvf) VALUES ('00002', '冬', '1')");
    inst.db().exec("INSERT INTO \"MB_お客様ＤＭ履歴\" (MBDmmBan, MBKaiBan, MBPrnYMD, MBPrnHMS) VALUES ('00002', '0000001', '20250101', '1')");
    // Rows inserted by SQL do not advance the number counter. Drawing two numbers accounts for
    // 00001 and 00002, so that the copy gets 00003.
    SP_NextNumber(inst.db(), DmNumberKey);
    SP_NextNumber(inst.db(), DmNumberKey);
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    SP_DmPreparationMain();
    DmPreparation &p = dmPreparation();

    // Copy 00001: the copy screen shows it read-only, F12 makes 00003.
    p.number->txtDmmBan->setText("00001");
    press(p.number, Qt::Key_F5);
    ASSERT_TRUE(p.copy->isVisible());
    EXPECT_EQ(p.copy->txtKihMem->text(), QStringLiteral("夏"));
    EXPECT_FALSE(p.copy->txtKihMem->isEnabled());
    press(p.copy, Qt::Key_F12);
    ASSERT_TRUE(p.definition->isVisible());
    EXPECT_EQ(p.definition->lblDmmBan->text(), "00003");
    EXPECT_EQ(p.definition->lblKubun->text(), QStringLiteral("複写"));
    EXPECT_EQ(p.definition->lblNowKen->text(), "0");
    // Leaving the copy's definition with Esc does not discard it: 00003 is still found for
    // deletion below.
    p.definition->cmdEsc->click();
    ASSERT_TRUE(p.number->isVisible());

    // A printed campaign cannot be deleted; a fresh one can.
    p.number->txtDmmBan->setText("00002");
    // The history row of 00002 decides here: the definition still opens, but with its fields
    // locked and without the deletion picture.
    press(p.number, Qt::Key_F10);
    EXPECT_TRUE(boxes.lastText().endsWith(QStringLiteral("このＤＭ番号を削除する事はできません")));
    EXPECT_FALSE(p.definition->picDEL->isVisible());
    EXPECT_FALSE(p.definition->txtKihMem->isEnabled());
    p.definition->cmdEsc->click();
    p.number->txtDmmBan->setText("00003");
    press(p.number, Qt::Key_F10);
    ASSERT_TRUE(p.definition->picDEL->isVisible());
    // Deleting takes F10 twice, first on the number screen to show the campaign, then on the
    // definition to ask; the recorder's Ok lets it go through.
    press(p.definition, Qt::Key_F10);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("削除してもよろしいですか？"));
    EXPECT_TRUE(p.number->isVisible());
    EXPECT_FALSE(readDmCampaign(inst.db(), "00003"));
    for (QWidget *w : {static_cast<QWidget *>(p.number), static_cast<QWidget *>(p.definition), static_cast<QWidget *>(p.copy)})
        w->hide();
    selection::resetConditionModule();
}

// Opens the picker once in a first pass and twice in a second, recording the position found marked
// and the picker's address each time, so both the kept position and the reuse of one picker can be
// checked afterwards.
TEST(Screens, LabelStartPickerOpensAgainInEveryPassOfASeries)
{
    DmInstallation inst;
    HagakiApiParm sheet = parmIn(inst);
    writeAddresses(sheet.strCsvPath, 4);
    sheet.intPrmY = 2;
    sheet.intPrmT = 6;
    sheet.sngPrmB = 86.4f;
    sheet.sngPrmC = 42.3f;
    QList<FRM_Takku *> pickers;
    // What the user does in the picker, one entry per opening: a cell to
    // double-click, or 0 for Esc.
    QList<int> picks;
    QStringList shown; // the start position each opening found marked
    setTakkuRunner([&](FRM_Takku &t) {
        pickers << &t;
        shown << t.lblT2->text();
        t.show();
        t.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
        EXPECT_EQ(t.cells, 12);
        // Each opening uses up one entry, and this is what ends the settings runner's loop; a pass
        // opens the picker as many times as picks has entries.
        const int cell = picks.takeFirst();
        if (cell > 0)
            QTest::mouseDClick(t.lblTak[cell], Qt::LeftButton);
        else
            press(&t, Qt::Key_Escape);
        // Both ways out, choosing a cell and Esc, have to close the picker.
        EXPECT_FALSE(t.isVisible());
    });
    setHagakiScreenRunner([&](FRM_Hagaki &f) {
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        while (!picks.isEmpty())
            f.cmdIti->click();
        f.cmdEsc->click();
    });
    printing::P3Keis e;
    // Cells count along the row first: with 2 across, cell 3 is row (3 - 1) / 2 + 1 = 2, column (3
    // - 1) % 2 + 1 = 1.
    picks = {3};
    SP_P4ApiHagaki(e, "TK", 1, sheet);
    EXPECT_EQ(SP_ReadHagakiSettings(sheet, 4, "TK").settings.intTakTate, 2);
    // The next pass of the series (as after a preview): its own settings
    // screen, the picker shown again with the position kept, Esc, then F12.
    picks = {0, 6};
    // Pass number 2 keeps the position instead of starting at row 1, column 1. Esc leaves row 2,
    // column 1 as it was, so the next opening finds it again; cell 6 then gives row 3, column 2.
    SP_P4ApiHagaki(e, "TK", 2, sheet);
    setHagakiScreenRunner({});
    setTakkuRunner({});
    EXPECT_EQ(shown, (QStringList{QStringLiteral("現在の開始位置 縦 １ 横 １"), QStringLiteral("現在の開始位置 縦 ２ 横 １"),
                                  QStringLiteral("現在の開始位置 縦 ２ 横 １")}));
    // Stops the test here if an opening is missing, as the comparison below reads entries 0 and 2.
    ASSERT_EQ(pickers.size(), 3);
    EXPECT_EQ(pickers[0], pickers[2]); // made once, then only hidden
    const HagakiSettings kept = SP_ReadHagakiSettings(sheet, 4, "TK").settings;
    EXPECT_EQ(kept.intTakTate, 3);
    EXPECT_EQ(kept.intTakYoko, 2);
}
