/*
 * Tests the progress window, the printer choice and the print settings by working their buttons
 * and keys from code. Message boxes are answered by a recorder, and the two choice windows are
 * handed to a runner that acts while they are open; the lasting effect is checked after the call
 * has returned. The printer list and the current printer are shared by the tests, so the fixture
 * sets both before each of its tests.
 */
#include "common/testsupport/layoutcheck.h"
#include "printing/pdfprinter.h"
#include "common/msgbox.h"
#include "printing/p3keis.h"
#include "printing/printdialogs.h"
#include "printing/printersettings.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace printing;

namespace {

TEST(ProgressDialog, ShowsTheJobAndAsksBeforeBreaking)
{
    WindowHooks hooks;
    int breaks = 0;
    installProgressHooks(hooks, [&] { ++breaks; }, [] { return true; });
    hooks.openProgress(QStringLiteral(" TAVP120P "), 1, QStringLiteral("顧客一覧  "), QStringLiteral(" 全店"));
    FRM_P3keis2 *d = progressDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tavtest::layoutFaultText(d), "");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("TAVP120P"));
    EXPECT_EQ(d->size(), QSize(321, 106));
    EXPECT_EQ(d->lblTAI1->text(), QStringLiteral("顧客一覧"));
    EXPECT_EQ(d->lblTAI2->text(), QStringLiteral("全店"));
    EXPECT_EQ(d->lblPage->text(), QStringLiteral("1"));
    hooks.setProgressPage(3);
    EXPECT_EQ(d->lblPage->text(), QStringLiteral("3"));

    {
        msgbox::Recorder no(msgbox::Answer::Cancel);
        QTest::keyClick(d, Qt::Key_Escape);
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_EQ(no.shown[0].text, QStringLiteral("印刷を中断してもよろしいですか？"));
        EXPECT_EQ(no.shown[0].title, QStringLiteral("中断確認"));
        EXPECT_EQ(no.shown[0].icon, msgbox::Icon::Question);
        EXPECT_EQ(breaks, 0);
        EXPECT_TRUE(d->isVisible());
        // Enter on the focused break button asks the same.
        d->activateWindow();
        d->cmdBreak->setFocus();
        QTest::keyClick(d->cmdBreak, Qt::Key_Return);
        // The recorder has counted both questions, the one after Escape and this one.
        EXPECT_EQ(no.shown.size(), 2);
    }
    {
        // Ok calls the break function once and hides the window, but the object stays until
        // closeProgress.
        msgbox::Recorder yes(msgbox::Answer::Ok);
        d->cmdBreak->click();
        EXPECT_EQ(breaks, 1);
        EXPECT_FALSE(d->isVisible());
    }
    hooks.hideProgressBreak();
    // isVisibleTo() asks whether the button would show if the window did; isVisible() would be
    // false here anyway, as the window is already hidden.
    EXPECT_FALSE(d->cmdBreak->isVisibleTo(d));
    hooks.closeProgress();
    // progressDialog() answers null from here on, so `d` must no longer be used.
    EXPECT_EQ(progressDialog(), nullptr);
}

class PrinterChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        printers::setInstalledSource([] { return QStringList{QStringLiteral("Office A"), QStringLiteral("Label B")}; });
        // The list is set first, so that "Office A" is among the printers when it is made current.
        printers::setCurrentByName(QStringLiteral("Office A"));
    }
    void TearDown() override
    {
        printers::setInstalledSource({});
        setPrinterChoiceRunner({});
    }
};

TEST_F(PrinterChoice, ChoosingMakesThePrinterCurrent)
{
    setPrinterChoiceRunner([](FRM_P3keis3 &dlg) {
        EXPECT_EQ(tavtest::layoutFaultText(&dlg), "");
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("プリンターの選択"));
        ASSERT_EQ(dlg.lstPrn->count(), 3); // the printers, then PDF output
        EXPECT_EQ(dlg.lstPrn->item(2)->text(), printers::pdfPrinterName());
        dlg.lstPrn->setCurrentRow(1);
        dlg.cmdSen->click();
    });
    EXPECT_TRUE(SP_ChoosePrinter());
    // The label keeps how the window was closed, "RUN" for the button and "CAN" for Escape, and
    // can be read after the call.
    EXPECT_EQ(printerChoiceDialog().lblFunc->text(), QStringLiteral("RUN"));
    EXPECT_EQ(printers::currentName(), QStringLiteral("Label B"));
}

TEST_F(PrinterChoice, EscapeOrNoSelectionLeavesThePrinter)
{
    setPrinterChoiceRunner([](FRM_P3keis3 &dlg) {
        // Moving the selection first shows that a selected row alone does not change the printer.
        dlg.lstPrn->setCurrentRow(1);
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(SP_ChoosePrinter());
    EXPECT_EQ(printerChoiceDialog().lblFunc->text(), QStringLiteral("CAN"));
    EXPECT_EQ(printers::currentName(), QStringLiteral("Office A"));

    // No row is set here: the call still answers true, but the printer stays.
    setPrinterChoiceRunner([](FRM_P3keis3 &dlg) { dlg.cmdSen->click(); });
    EXPECT_TRUE(SP_ChoosePrinter());
    EXPECT_EQ(printers::currentName(), QStringLiteral("Office A"));
}

TEST_F(PrinterChoice, PrintSettingsChooseAndCancel)
{
    QStringList defaults, preferences;
    // The first function gets the printer whose preferences are wanted, the second the one that
    // becomes the default.
    printers::setCommands({[&](const QString &p) { preferences << p; }, [&](const QString &p) { defaults << p; }});
    setPrintSettingsRunner([](FRM_PrnSet &dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("印刷の設定"));
        EXPECT_EQ(dlg.size(), QSize(536, 168));
        EXPECT_EQ(dlg.lblNowPrinter->text(), QStringLiteral("Office A"));
        EXPECT_FALSE(dlg.lstPrnSel->isVisibleTo(&dlg));
        dlg.cmdPrnSel->click();
        EXPECT_TRUE(dlg.lstPrnSel->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.lstPrnSel->currentRow(), 0); // the current printer preselected
        EXPECT_FALSE(dlg.cmdPrnSel->isVisibleTo(&dlg));
        dlg.cmdSenCan->click(); // back to the first mode, nothing changed
        EXPECT_TRUE(dlg.cmdDOS->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.lstPrnSel->isVisibleTo(&dlg));
        dlg.cmdPrnSel->click();
        QListWidgetItem *b = dlg.lstPrnSel->item(1);
        dlg.lstPrnSel->setCurrentItem(b);
        // The signal is emitted directly instead of sending mouse events to the item.
        emit dlg.lstPrnSel->itemDoubleClicked(b);
        EXPECT_EQ(dlg.lblNowPrinter->text(), QStringLiteral("Label B"));
    });
    SP_ShowPrintSettings();
    // Exactly one entry: the choice that was cancelled before set no default.
    EXPECT_EQ(defaults, QStringList{QStringLiteral("Label B")});
    EXPECT_EQ(printers::currentName(), QStringLiteral("Label B"));

    // This button asks for the preferences of the current printer, by now "Label B", and leaves
    // the choice as it is.
    setPrintSettingsRunner([](FRM_PrnSet &dlg) { dlg.cmdDOS->click(); });
    SP_ShowPrintSettings();
    EXPECT_EQ(preferences, QStringList{QStringLiteral("Label B")});
    EXPECT_EQ(printers::currentName(), QStringLiteral("Label B"));
    // The functions refer to `preferences` and `defaults`, and TearDown does not clear them, so it
    // is done here.
    printers::setCommands({});
    setPrintSettingsRunner({});
}

} // namespace
