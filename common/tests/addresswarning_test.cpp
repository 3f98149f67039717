/*
 * Checks how the address warning turns its option buttons into a number from 1 to 3, first on the
 * bare mapping and then through the real window. The window test fetches one window and drives it
 * through three warnings in a row, so each step depends on the selection the previous one left.
 */
#include "common/addresswarning.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(AddressWarning, ChoiceOfTheOptions)
{
    // The arguments stand for the first two options; with neither set the result is 3, so the
    // third needs no flag.
    EXPECT_EQ(addresswarning::choiceOf(true, false), 1);
    EXPECT_EQ(addresswarning::choiceOf(false, true), 2);
    EXPECT_EQ(addresswarning::choiceOf(false, false), 3);
}

TEST(AddressWarning, F12ChoosesAndTheChoiceStaysForTheNextWarning)
{
    AddressWarningWindow *w = addressWarningWindow();
    EXPECT_EQ(w->objectName(), "FRM_CHKERR");
    EXPECT_TRUE(w->windowTitle().startsWith("(CHKERR) "));
    for (const char *name : {"Label1", "Label3", "Label5", "Label4", "Label2", "Label6"})
        EXPECT_NE(w->findChild<QLabel *>(name), nullptr) << name;
    EXPECT_EQ(w->findChild<QLabel *>("Label1")->text(), QString::fromUtf8("メールアドレスの警告"));
    EXPECT_EQ(w->cmdF12()->text(), QString::fromUtf8("F12:実　行"));

    // First warning of the run: opt1 is selected, F12 at once chooses to correct.
    QString shownAddress;
    // Queued before the call below, because that call returns only once a choice is made; the
    // lambda runs while the warning is open.
    QTimer::singleShot(0, [&] {
        shownAddress = w->findChild<QLabel *>("lblADDR")->text();
        EXPECT_TRUE(w->opt1()->isChecked());
        // Keys go to the focused widget, or to the window when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()); // Esc is no way out
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F12);
    });
    EXPECT_EQ(SP_ShowAddressWarning("a@example.jp", "2024/05/01 10:00", "User unknown"), 1);
    EXPECT_EQ(shownAddress, "a@example.jp");
    EXPECT_FALSE(w->isVisible());

    QTimer::singleShot(0, [&] {
        w->opt3()->setChecked(true);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F12);
    });
    EXPECT_EQ(SP_ShowAddressWarning("b@example.jp", "", ""), 3);

    // The next warning shows the last choice.
    bool opt3Kept = false;
    QTimer::singleShot(0, [&] {
        // Read before opt2 is selected, so it records what the second warning left.
        opt3Kept = w->opt3()->isChecked();
        w->opt2()->setChecked(true);
        w->cmdF12()->click();
    });
    EXPECT_EQ(SP_ShowAddressWarning("c@example.jp", "", ""), 2);
    EXPECT_TRUE(opt3Kept);
}
