/*
 * Checks where the wait windows stand, what texts they carry, how the progress picture moves and
 * how often the counts are shown. A ProgressAnimation turns bar positions into steps of picture,
 * left edge and width, and KEIKADS2 applies such steps to its label kore when its count text
 * changes. SP_ShowPrintProgress and SP_TickProgressCount remember their calls between tests, so
 * the tests that count calls reset them first. The windows need a running QApplication and a
 * primary screen.
 */
#include "common/waitwindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <gtest/gtest.h>

namespace {
// The label keeps the name of its current picture in the property "source", so a picture can be
// told without comparing pixels.
QString sourceOf(const KEIKADS2 &w) { return w.kore->property("source").toString(); }
} // namespace

TEST(WaitWindow, PlacementCentresAndRaisesTheLongWait)
{
    const QRect screen(0, 0, 1024, 768);
    // Half the free room goes on each side: (1024 - 300) / 2 = 362 and (768 - 100) / 2 = 334.
    EXPECT_EQ(waitwindow::centredPosition(screen, QSize(300, 100)), QPoint(362, 334));
    EXPECT_EQ(waitwindow::raisedPosition(screen, QSize(300, 100)), QPoint(362, 233));
    // A screen need not begin at 0,0, so its corner is added: 100 + (800 - 200) / 2 = 400 and 50 +
    // (600 - 100) / 2 = 300.
    EXPECT_EQ(waitwindow::centredPosition(QRect(100, 50, 800, 600), QSize(200, 100)), QPoint(400, 300));

    const QRect real = QGuiApplication::primaryScreen()->geometry();
    OMATI_LONG longWait;
    EXPECT_LT(longWait.y(), waitwindow::centredPosition(real, longWait.size()).y());
    EXPECT_EQ(longWait.x(), waitwindow::centredPosition(real, longWait.size()).x());
    OMATI wait;
    EXPECT_EQ(wait.pos(), waitwindow::centredPosition(real, wait.size()));
    KEIKADS2 progress(0);
    EXPECT_EQ(progress.pos(), waitwindow::centredPosition(real, progress.size()));
}

TEST(WaitWindow, FormsCarryTheirNamesCaptionsAndTexts)
{
    OMATI wait;
    EXPECT_EQ(wait.objectName(), "OMATI");
    EXPECT_EQ(wait.windowTitle(), QStringLiteral("プログラム切替中"));
    EXPECT_EQ(wait.font().family(), "IPAMincho");
    auto *label1 = wait.findChild<QLabel *>("Label1");
    // ASSERT ends the test here, since a missing label would be a null pointer in the next line.
    ASSERT_NE(label1, nullptr);
    EXPECT_EQ(label1->text(), QStringLiteral("しばらくお待ち下さい"));

    OMATI_LONG longWait;
    EXPECT_EQ(longWait.objectName(), "OMATI_LONG");
    EXPECT_EQ(longWait.windowTitle(), QStringLiteral("準備中"));
    EXPECT_EQ(longWait.findChild<QLabel *>("lblMsg1")->text(), QStringLiteral("しばらくお待ち下さい"));
    EXPECT_EQ(longWait.findChild<QLabel *>("lblMsg2")->font().family(), "IPAPMincho");
    EXPECT_EQ(longWait.findChild<QLabel *>("lblMsg3")->font().family(), "IPAPMincho");

    KEIKADS2 progress(3);
    EXPECT_EQ(progress.objectName(), "KEIKADS2");
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("経過表示"));
    // The animation steps name their pictures by these object names, so renaming a label breaks
    // the link.
    for (const char *name : {"lblKensu", "lblKey", "kore", "imgKUMA", "PENGIN", "USAGI_0", "USAGI_2", "picTE_0",
                             "picTE_5", "MOMOTAROU_1"})
        EXPECT_NE(progress.findChild<QLabel *>(name), nullptr) << name;
    auto *bar = progress.findChild<QProgressBar *>("proBAR");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
}

TEST(WaitWindow, ShownWithoutBlocking)
{
    OMATI_LONG w;
    w.show(); // returns at once: the caller goes on working
    w.lblMsg2->setText(QStringLiteral("Step １"));
    w.lblMsg3->setText(waitwindow::longWaitCountText(1234, 1234567));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblMsg3->text(), "1,234/1,234,567");
    EXPECT_EQ(waitwindow::longWaitCountText(0, 5), "0/5");
    w.hide();
    EXPECT_FALSE(w.isVisible());
}

TEST(WaitWindow, CountFormats)
{
    struct Case {
        qint64 n;
        const char *sparse, *zero;
    } cases[] = {{0, "", "0"},          {7, "7", "7"},         {999, "999", "999"},
                 {1000, "1,000", "1,000"}, {123456, "123,456", "123,456"},
                 {1234567, "1,234,567", "1,234,567"}, {-4321, "-4,321", "-4,321"}};
    // The two forms differ for 0 only: the sparse one leaves it blank.
    for (const Case &c : cases) {
        EXPECT_EQ(waitwindow::formatCount(c.n, false), c.sparse) << c.n;
        EXPECT_EQ(waitwindow::formatCount(c.n, true), c.zero) << c.n;
    }
}

TEST(WaitWindow, AnimationKindFollowsTheDraw)
{
    // Of the ten draws, 0 to 5 give the rabbit, 6 and 7 the penguin, 8 the hand and 9 the bear.
    const int kinds[10] = {1, 1, 1, 1, 1, 1, 2, 2, 3, 4};
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(ProgressAnimation::kindFor(t), kinds[t]) << t;
        EXPECT_EQ(KEIKADS2(t).animation().kind(), kinds[t]) << t;
    }
    // Without an argument the window draws for itself, so only the range of the kind can be
    // checked.
    const int drawn = KEIKADS2().animation().kind();
    EXPECT_TRUE(drawn >= 1 && drawn <= 4);
    KEIKADS2 bear(9);
    EXPECT_EQ(sourceOf(bear), "imgKUMA");
    EXPECT_TRUE(bear.kore->hasScaledContents());
}

TEST(WaitWindow, RabbitCyclesItsThreePictures)
{
    ProgressAnimation a(1);
    QStringList seen;
    for (int i = 0; i < 35; ++i) {
        const AnimationStep s = a.advance(50, 300);
        EXPECT_FALSE(s.left);
        seen << s.picture;
    }
    // 3..18 keep, 21..48 USAGI(0), 51..99 USAGI(2), 102 USAGI(1) and again from 0.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(seen.at(i), "") << i;
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(seen.at(i), "USAGI_0") << i;
    for (int i = 16; i < 33; ++i)
        EXPECT_EQ(seen.at(i), "USAGI_2") << i;
    EXPECT_EQ(seen.at(33), "USAGI_1");
    // The counter goes up by 3 a call: call 34 reaches 102 and starts it again from 0, so call 35
    // leaves 3.
    EXPECT_EQ(a.counter(), 3);
}

TEST(WaitWindow, PenguinWalksAlongTheBarAndChangesOncePast75)
{
    ProgressAnimation a(2);
    AnimationStep s = a.advance(10, 300);
    EXPECT_EQ(s.picture, "PENGIN");
    // The left edge is the bar's percentage of the width: 10 * 300 / 100 = 30.
    EXPECT_EQ(s.left, 30);
    s = a.advance(75, 300);
    EXPECT_EQ(s.picture, "");
    EXPECT_EQ(s.left, 225);
    // Only the first step past 75 brings the new picture; the later one at 90 moves it without
    // naming a picture again.
    s = a.advance(76, 300);
    EXPECT_EQ(s.picture, "MOMOTAROU_1");
    EXPECT_EQ(s.left, 228);
    s = a.advance(90, 300);
    EXPECT_EQ(s.picture, "");
    EXPECT_EQ(s.left, 270);
}

TEST(WaitWindow, HandShowsAllSixPicturesInTurn)
{
    ProgressAnimation a(3);
    QStringList order;
    // 122 calls cover two full rounds of six; calls between two changes give an empty picture and
    // are passed over.
    for (int i = 0; i < 122; ++i) {
        const AnimationStep s = a.advance(0, 300);
        if (!s.picture.isEmpty())
            order << s.picture;
    }
    EXPECT_EQ(order, (QStringList{"picTE_0", "picTE_1", "picTE_2", "picTE_3", "picTE_4", "picTE_5",
                                  "picTE_0", "picTE_1", "picTE_2", "picTE_3", "picTE_4", "picTE_5"}));
}

TEST(WaitWindow, BearWalksThenBreathes)
{
    ProgressAnimation a(4);
    AnimationStep s = a.advance(35, 300);
    // At 35 the bear still walks, 35 * 300 / 100 = 105; at 36 it gets no new place and grows by 8
    // twips instead.
    EXPECT_EQ(s.left, 105);
    EXPECT_FALSE(s.widthTwips);
    s = a.advance(36, 300);
    EXPECT_FALSE(s.left);
    EXPECT_EQ(s.widthTwips, ProgressAnimation::InitialWidthTwips + 8);
    int widest = 0, narrowest = 100000, changes = 0;
    bool grewAgain = false;
    int last = *s.widthTwips;
    // The bar stays at 80 while the width runs up to 3008, down to 96 and up again; 2000 steps are
    // enough to see both turns.
    while (changes < 2000) {
        const int w = *a.advance(80, 300).widthTwips;
        widest = std::max(widest, w);
        // The small widths of the first climb must not count as the narrowest, so they are ignored
        // until the width has passed 3000.
        if (widest > 3000)
            narrowest = std::min(narrowest, w);
        if (narrowest < 100 && w > last)
            grewAgain = true;
        last = w;
        ++changes;
    }
    EXPECT_EQ(widest, 3008);
    EXPECT_EQ(narrowest, 96);
    EXPECT_TRUE(grewAgain);
}

TEST(WaitWindow, ProgressWindowMovesItsPictureWithTheCount)
{
    KEIKADS2 w(6); // penguin
    w.show();
    // setKensu is what moves the picture, by the bar's value at that moment, so the bar is set
    // before the count.
    w.proBAR->setValue(50);
    w.setKensu("5/10");
    EXPECT_EQ(w.lblKensu->text(), "5/10");
    EXPECT_EQ(sourceOf(w), "PENGIN");
    EXPECT_EQ(w.kore->x(), 50 * w.proBAR->width() / 100);
    w.proBAR->setValue(80);
    w.setKensu("5/10"); // no change of the count, no step
    EXPECT_EQ(sourceOf(w), "PENGIN");
    // A new count text makes the step that sees the bar at 80, past 75, so the picture changes
    // now.
    w.setKensu("8/10");
    EXPECT_EQ(sourceOf(w), "MOMOTAROU_1");
    EXPECT_EQ(w.kore->x(), 80 * w.proBAR->width() / 100);
}

TEST(WaitWindow, PrintProgressShowsEveryFifthCall)
{
    // A call count left by another test would shift which call is the fifth.
    resetPrintProgress();
    KEIKADS2 w(0);
    for (int i = 1; i <= 4; ++i)
        SP_ShowPrintProgress(i, 20, &w);
    EXPECT_EQ(w.lblKensu->text(), "");
    EXPECT_EQ(w.proBAR->value(), 0);
    // The fifth call shows its own numbers, and the bar gets 5 * 100 / 20 = 25.
    SP_ShowPrintProgress(5, 20, &w);
    EXPECT_EQ(w.lblKensu->text(), "5/20");
    EXPECT_EQ(w.proBAR->value(), 25);

    for (int i = 0; i < 5; ++i)
        SP_ShowPrintProgress(0, 12345, &w);
    EXPECT_EQ(w.lblKensu->text(), "/12,345"); // no digit for 0
    EXPECT_EQ(w.proBAR->value(), 0);

    // A value set by hand shows whether the next calls touch the bar: a total of 0 allows no
    // percentage, and 30 of 20 would be 150.
    w.proBAR->setValue(40);
    for (int i = 0; i < 5; ++i)
        SP_ShowPrintProgress(1500, 0, &w);
    EXPECT_EQ(w.lblKensu->text(), "1,500/"); // count changes, the bar does not
    EXPECT_EQ(w.proBAR->value(), 40);

    for (int i = 0; i < 5; ++i)
        SP_ShowPrintProgress(30, 20, &w);
    EXPECT_EQ(w.lblKensu->text(), "30/20");
    EXPECT_EQ(w.proBAR->value(), 40); // more done than total: the bar keeps its value

    // A new PrintProgress counts its calls from the start. The fifth returns 1 * 100 / 3 = 33, cut
    // to a whole number, and the sixth begins a new round.
    PrintProgress p;
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(p.call(1, 3));
    const auto u = p.call(1, 3);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->bar, 33);
    EXPECT_FALSE(p.call(1, 3));
}

TEST(WaitWindow, TheProgramsProgressWindowIsMadeOnFirstUse)
{
    resetPrintProgress();
    // Closing first makes sure that the window is created by the calls below and not left over
    // from another test.
    closeProgressWindow();
    for (int i = 0; i < 5; ++i)
        SP_ShowPrintProgress(100, 200);
    KEIKADS2 &w = progressWindow();
    EXPECT_EQ(w.lblKensu->text(), "100/200");
    EXPECT_EQ(w.proBAR->value(), 50);
    EXPECT_FALSE(w.isVisible()); // the caller shows it
    EXPECT_EQ(&progressWindow(), &w);
    closeProgressWindow();
}

TEST(WaitWindow, MigrationWindowAndTheSurveysTickingCount)
{
    OMATI_IKOU migrating;
    EXPECT_EQ(migrating.objectName(), "OMATI_IKOU");
    EXPECT_EQ(migrating.windowTitle(), QStringLiteral("データ移行中"));
    ASSERT_NE(migrating.findChild<QLabel *>("lblMsg1"), nullptr);
    EXPECT_EQ(migrating.lblMsg1->text(), QStringLiteral("データを移行しています。しばらくお待ちください。"));
    EXPECT_FALSE(migrating.windowFlags() & Qt::WindowCloseButtonHint);
    // Equal limits keep the window from being resized.
    EXPECT_EQ(migrating.minimumSize(), migrating.maximumSize());
    EXPECT_EQ(migrating.pos(), waitwindow::centredPosition(QGuiApplication::primaryScreen()->geometry(), migrating.size()));

    // Every hundredth call shows the count it was given.
    OMATI_LONG wait;
    resetTickProgressCount();
    for (int i = 1; i <= 99; ++i)
        SP_TickProgressCount(i, 100, &wait);
    EXPECT_EQ(wait.lblMsg3->text(), QString());
    // The hundredth call shows the number passed to it, 1234, not the number of calls.
    SP_TickProgressCount(1234, 100, &wait);
    EXPECT_EQ(wait.lblMsg3->text(), QStringLiteral("1,234"));
    // Counting starts over after a shown call, so the next one shown is the last of this loop,
    // with 2000 + 100.
    for (int i = 1; i <= 100; ++i)
        SP_TickProgressCount(2000 + i, 100, &wait);
    EXPECT_EQ(wait.lblMsg3->text(), QStringLiteral("2,100"));
    // The program's own window when none is given.
    resetTickProgressCount();
    for (int i = 1; i <= 3; ++i)
        SP_TickProgressCount(i, 3);
    EXPECT_EQ(longWaitWindow().lblMsg3->text(), QStringLiteral("3"));
    closeLongWaitWindow();
}
