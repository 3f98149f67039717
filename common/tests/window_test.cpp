/*
 * Checks window captions, half-screen placement and the Japanese texts of message box buttons.
 * Captions are built first from plain values, then for a real widget after the terminal and login
 * have been saved in a temporary installation. Placement likewise goes from bare arithmetic to a
 * widget, using settings held in the shared context.
 */
#include "common/testsupport/testsupport.h"
#include "common/window.h"
#include "installation_fixture.h"

#include "common/frame.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

TEST(WindowTitle, CaptionTerminalAndLogin)
{
    // The id is padded to 8 columns: "ABC" gets five spaces, "SATO" in the next test four, then
    // two more before the suffix. Only login value "2" brings that suffix.
    const QString base = "Qxsystem Lumo v1 (TAVM0101)    ";
    struct Case {
        tav::TerminalType t;
        tav::LoginRecord l;
        QString expected;
    } cases[] = {
        {{1, "CRW-STA", 0}, {"ABC", "1"}, base + "CRW-STA    id = ABC     "},
        {{1, "CRW-STA", 1}, {"TANAKA01", "2"}, base + "CRW-STA    id = TANAKA01  (保守可)"},
        {{2, "TCP300ⅡV", 1}, {"", ""}, base + "TCP300ⅡV **    id =         "},
        {{2, "TCP300ⅡV", 2}, {"A", ""}, base + "TCP300ⅡV ..    id = A       "},
        {{2, "TCP300ⅡV", 3}, {"A", "3"}, base + "TCP300ⅡV    id = A       "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tav::windowTitleFor("(TAVM0101) ", c.t, c.l), c.expected);
}

TEST(WindowTitle, SetFromTheInstallationsFiles)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    inst.load();
    ASSERT_TRUE(tav::SP_SaveCardTerminalSettings(2, 1));
    tav::ctx().login = {"SATO", "2"};
    tav::SP_SaveLoginRecord();
    QWidget w;
    w.setWindowTitle("(TAVA0101) ");
    tav::SP_SetWindowTitle(&w);
    EXPECT_EQ(w.windowTitle(), "Qxsystem Lumo v1 (TAVA0101)    TCP300ⅡV **    id = SATO      (保守可)");
}

TEST(WindowPlacement, HalfOfAVeryWideScreen)
{
    EXPECT_FALSE(tav::halfPlacementLeft(19200, 9000, "MIGI"));
    EXPECT_TRUE(tav::halfPlacementLeft(19215, 9000, "MIGI"));
    // Each form is centred in its half: (19200 - 11865) / 2 = 3667.5 for the left one, and 19200
    // more for the right.
    EXPECT_DOUBLE_EQ(*tav::halfPlacementLeft(38400, 11865, "MIGI"), 22867.5);
    EXPECT_DOUBLE_EQ(*tav::halfPlacementLeft(38400, 11865, "HIDA"), 3667.5);
    EXPECT_FALSE(tav::halfPlacementLeft(38400, 11865, ""));
    EXPECT_FALSE(tav::halfPlacementLeft(38400, 11865, "migi"));

    // Away from X11 the form stays where its load handler put it.
    tav::ctx().settings.screenHalf = "MIGI";
    QWidget w;
    w.setGeometry(40, 30, 300, 200);
    tav::SP_PlaceFormOnScreenHalf(&w);
    tav::SP_MakeTopmost(&w);
    EXPECT_EQ(w.pos(), QPoint(40, 30));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // The context outlives this test, so the chosen half would otherwise reach later ones.
    tav::resetContext();
}

TEST(Frame, StandardButtonsReadInJapanese)
{
    ASSERT_TRUE(tav::loadJapaneseQtTranslation()) << "qt6-translations-l10n is not installed";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("キャンセル"));
    // Only the first two characters count, as a translation may append the shortcut letter in
    // brackets.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&').left(2), QStringLiteral("はい"));
}
