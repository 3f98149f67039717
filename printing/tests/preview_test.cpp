/*
 * Tests the arithmetic behind the print preview and then whole preview runs, with scripted steps
 * in place of a user. PreviewRun prints three pages to the screen target; at a page end the
 * installed runner hands the preview window to the next step in the queue instead of waiting for
 * input. What the step does in the window decides what "KAI" returns: "NT" lets the run go on,
 * "BR" ends it. Going back to an earlier page replays the log inside the same window and uses up
 * no further step, so a run needs one step per page reached.
 */
#include "common/msgbox.h"
#include "common/testsupport/layoutcheck.h"
#include "printing/datapreview.h"
#include "printing/preview.h"
#include "printing/previewpanel.h"
#include "printing/previewsource.h"
#include "printing_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <deque>

using namespace printing;

namespace {

TEST(PreviewFigures, PositionButtonsAndZoomSteps)
{
    // Positions 2 and 3 divide the vertical range: of 500, one third is 167 and two thirds are
    // 333. Position 4 instead goes to half of the horizontal range, 150 of 300, at the top, and
    // asks for the page to be reset.
    const ScrollTarget two = positionTarget(2, 500, 300), three = positionTarget(3, 500, 300);
    EXPECT_EQ(two.vertical, 167);
    EXPECT_EQ(three.vertical, 333);
    EXPECT_EQ(positionTarget(4, 500, 300).horizontal, 150);
    EXPECT_TRUE(positionTarget(4, 500, 300).resetPage);
    EXPECT_EQ(positionTarget(4, 500, 300).vertical, 0);
    EXPECT_EQ(zoomStep(QStringLiteral("87"), 5), 92);
    // Steps that would land on the limits are refused: 5 - 5 = 0 and 495 + 5 = 500.
    EXPECT_FALSE(zoomStep(QStringLiteral("5"), -5));
    EXPECT_FALSE(zoomStep(QStringLiteral("495"), 5));
    // An interval of 5 does not help when neither direction is ticked, and a direction is not
    // enough without an interval. An empty message means that the inputs can be used.
    EXPECT_EQ(gridInputMessage(gridKind(false, false), 5), QStringLiteral("縦、横両方チェックされていません"));
    EXPECT_EQ(gridInputMessage(gridKind(true, false), 0), QStringLiteral("間隔が指定されていません"));
    EXPECT_EQ(gridInputMessage(gridKind(true, true), 10), QString());
    // The lengths are 56.7 units to the mm, so the pointer is 20 mm from the left and 15 mm from
    // the top. With margins of the same size that is (0, 0): the result counts from the corner of
    // the margins, not from the paper's edge.
    const PointerMm corner = pointerPosition(20 * 56.7, 15 * 56.7, 210 * 56.7, 210, 20, 15);
    EXPECT_NEAR(corner.x, 0, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
}

// The paper is larger than its frame on purpose: the window scrolls it.
tavtest::LayoutCheckOptions pageScrolls()
{
    tavtest::LayoutCheckOptions o;
    o.allowedOutside = {QStringLiteral("YOUSI")};
    return o;
}

// A three-page run to the preview; the page ends are answered by `steps`.
struct PreviewRun : PrintingFixture {
    P3Keis e;
    // Taken from the front, one per page end; a test fills the queue before run() and checks
    // afterwards that it is empty.
    std::deque<std::function<void(QDialog &)>> steps;
    QStringList results;

    void SetUp() override
    {
        PrintingFixture::SetUp();
        installPrintWindows(e);
        // A window with no step left fails the test, though the ASSERT returns from this lambda
        // only. The step is copied and taken off the queue before it runs.
        setPreviewRunner([this](QDialog &w) {
            ASSERT_FALSE(steps.empty());
            auto s = steps.front();
            steps.pop_front();
            s(w);
        });
        loadFormat(e);
    }
    // The runner refers to this fixture object and would otherwise outlive it.
    void TearDown() override { setPreviewRunner({}); }
    // Kind 0 opens FRM_P3keis1 and kind 1 FRM_P3keishg. `results` gets one answer per page,
    // including the "BR" that ends the loop early; "CLS" follows in both cases.
    void run(int kind)
    {
        P3KeisParm &p = e.SharedP3KeisParm;
        p.strIOkbn = QStringLiteral("SCR");
        p.intPreviewKind = qint16(kind);
        ASSERT_EQ(e.call(QStringLiteral("OPN"), QStringLiteral(" "), p), QStringLiteral("OK"));
        for (int page = 1; page <= 3; ++page) {
            p.strKMkubun = QStringLiteral("MOJ");
            p.intFontKind = 1;
            p.sngFontSize = 12;
            // The text moves down with the page, to 10, 20 and 30, and carries the page number, so
            // the pictures of the pages differ.
            p.sngY1 = float(10 * page);
            p.sngX1 = 10;
            e.call(QStringLiteral("PRN"), QStringLiteral("顧客 %1 頁目").arg(page), p);
            results << e.call(QStringLiteral("KAI"), QStringLiteral(" "), p);
            if (results.last() == QLatin1String("BR"))
                break;
        }
        e.call(QStringLiteral("CLS"), QStringLiteral(" "), p);
    }
};

TEST_F(PreviewRun, PagesBackAndForthThroughTheLog)
{
    QImage first;
    steps.push_back([&](QDialog &d) {
        auto &w = static_cast<FRM_P3keis1 &>(d);
        EXPECT_EQ(w.IMAPAGE->text().trimmed(), QStringLiteral("1頁"));
        EXPECT_FALSE(w.cmdMAEPAGE->isEnabled());
        EXPECT_EQ(tavtest::layoutFaultText(&w, pageScrolls()), "");
        first = w.YOUSI->pixmap().toImage();
        EXPECT_FALSE(first.isNull());
        QTest::keyClick(&w, Qt::Key_PageUp); // nothing on page 1
        EXPECT_EQ(w.IMAPAGE->text().trimmed(), QStringLiteral("1頁"));
        w.cmdNEXTPAGE->click(); // newest page: the run goes on
    });
    steps.push_back([&](QDialog &d) {
        auto &w = static_cast<FRM_P3keis1 &>(d);
        EXPECT_EQ(w.IMAPAGE->text().trimmed(), QStringLiteral("2頁"));
        EXPECT_TRUE(w.cmdMAEPAGE->isEnabled());
        const QImage second = w.YOUSI->pixmap().toImage();
        EXPECT_NE(second, first);
        // After this click the label reads 105; paging back must set it to 100 again, or the
        // replayed picture could not equal `first`. `second` was taken before the click for the
        // same reason.
        w.cmdZoom125->click();
        EXPECT_EQ(w.lblZoom->text(), QStringLiteral("105"));
        QTest::keyClick(&w, Qt::Key_PageUp); // replays page 1 from the log
        EXPECT_EQ(w.IMAPAGE->text().trimmed(), QStringLiteral("1頁"));
        EXPECT_EQ(w.lblZoom->text(), QStringLiteral("100"));
        EXPECT_FALSE(w.cmdMAEPAGE->isEnabled());
        EXPECT_EQ(w.YOUSI->pixmap().toImage(), first);
        w.cmdNEXTPAGE->click(); // page 2 again, from the log
        EXPECT_EQ(w.IMAPAGE->text().trimmed(), QStringLiteral("2頁"));
        EXPECT_EQ(w.YOUSI->pixmap().toImage(), second);
        QTest::keyClick(&w, Qt::Key_PageDown); // newest again: on to page 3
    });
    steps.push_back([&](QDialog &d) {
        msgbox::Recorder ok(msgbox::Answer::Ok);
        // Ok to the question breaks the run, which comes back as "BR" for page 3.
        QTest::keyClick(&d, Qt::Key_Escape);
        ASSERT_EQ(ok.shown.size(), 1);
        EXPECT_EQ(ok.lastText(), QStringLiteral("表示を中断します。よろしいですか？"));
    });
    run(0);
    EXPECT_TRUE(steps.empty());
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].left(2), QStringLiteral("NT"));
    EXPECT_EQ(results[1].left(2), QStringLiteral("NT"));
    EXPECT_EQ(results[2].left(2), QStringLiteral("BR"));
}

TEST_F(PreviewRun, GridChecksItsInputsAndStaysWithThePage)
{
    steps.push_back([&](QDialog &d) {
        auto &w = static_cast<FRM_P3keis1 &>(d);
        msgbox::Recorder boxes;
        w.picDEBUG->chkTATE->setChecked(false);
        w.picDEBUG->chkYOKO->setChecked(false);
        const QImage before = w.YOUSI->pixmap().toImage();
        w.picDEBUG->cmdGRID->click();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("縦、横両方チェックされていません"));
        w.picDEBUG->chkTATE->setChecked(true);
        // One direction is ticked by now, so the missing interval is what gets refused next.
        w.picDEBUG->cboKANKAKU->setEditText(QString());
        w.picDEBUG->cmdGRID->click();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("間隔が指定されていません"));
        // Neither of the refused clicks may have drawn anything.
        EXPECT_EQ(w.YOUSI->pixmap().toImage(), before);
        w.picDEBUG->cboKANKAKU->setEditText(QStringLiteral("10"));
        w.picDEBUG->cmdGRID->click();
        const QImage withGrid = w.YOUSI->pixmap().toImage();
        EXPECT_NE(withGrid, before);
        w.cmdZoom100->click(); // redrawn from the log: the grid is part of the page
        EXPECT_EQ(w.YOUSI->pixmap().toImage(), withGrid);
        w.cmdNEXTPAGE->click();
    });
    steps.push_back([&](QDialog &d) { static_cast<FRM_P3keis1 &>(d).cmdNEXTPAGE->click(); });
    steps.push_back([&](QDialog &d) { static_cast<FRM_P3keis1 &>(d).cmdNEXTPAGE->click(); });
    run(0);
    EXPECT_TRUE(steps.empty());
}

TEST_F(PreviewRun, DataPreviewPagesAndBreakCancelKeepsTheRun)
{
    steps.push_back([&](QDialog &d) {
        // The cast gives null for another window class, so this also proves that kind 1 opens the
        // data preview.
        auto *w = qobject_cast<FRM_P3keishg *>(&d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cmdPRINT->text(), QStringLiteral("このデータを印刷"));
        // Cancel keeps the window open, and the next page button below still works as if nothing
        // had been asked.
        msgbox::Recorder no(msgbox::Answer::Cancel);
        w->cmdBreak->click();
        EXPECT_EQ(no.shown.size(), 1);
        w->cmdNEXTPAGE->click();
    });
    steps.push_back([&](QDialog &d) {
        auto *w = qobject_cast<FRM_P3keishg *>(&d);
        EXPECT_EQ(w->IMAPAGE->text().trimmed(), QStringLiteral("2頁"));
        w->cmdMAEPAGE->click();
        EXPECT_EQ(w->IMAPAGE->text().trimmed(), QStringLiteral("1頁"));
        EXPECT_FALSE(w->cmdMAEPAGE->isEnabled());
        // The first click replays page 2 from the log; the second, on the newest page, lets the
        // run go on.
        w->cmdNEXTPAGE->click();
        w->cmdNEXTPAGE->click();
    });
    steps.push_back([&](QDialog &d) { qobject_cast<FRM_P3keishg *>(&d)->cmdNEXTPAGE->click(); });
    run(1);
    EXPECT_TRUE(steps.empty());
    ASSERT_EQ(results.size(), 3);
    for (const QString &r : results)
        EXPECT_EQ(r.left(2), QStringLiteral("NT"));
}

TEST_F(PreviewRun, DataPreviewZoomButtonFollowsItsHideFlag)
{
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        installPrintWindows(e);
        e.previewOptions.intHideZoomMax = hide ? 1 : 0;
        // The steps refer to `hide`, which is still valid when they run because run() uses them up
        // within the same round.
        for (int page = 1; page <= 3; ++page)
            steps.push_back([&](QDialog &d) {
                auto *zoom = d.findChild<QPushButton *>(QStringLiteral("cmdMaxZoom"));
                ASSERT_NE(zoom, nullptr);
                EXPECT_EQ(zoom->isVisibleTo(&d), !hide);
                EXPECT_EQ(tavtest::layoutFaultText(&d, pageScrolls()), "");
                d.findChild<QPushButton *>(QStringLiteral("cmdNEXTPAGE"))->click();
            });
        run(1);
        EXPECT_TRUE(steps.empty());
        // run() only appends, so the answers of this round are dropped before the next one.
        results.clear();
    }
}

TEST_F(PreviewRun, HiddenToolPanelAndSmallScreenInBothPreviews)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        installPrintWindows(e); // fresh windows, made for this run
        e.previewOptions.intHideDebug = 1;
        e.SharedP3KeisParm.intScreenWidth = 800;
        for (int page = 1; page <= 3; ++page)
            steps.push_back([&](QDialog &d) {
                // Looked up by object name, so the same step serves both window classes.
                QWidget *panel = d.findChild<QWidget *>(QStringLiteral("picDEBUG"));
                ASSERT_NE(panel, nullptr);
                EXPECT_FALSE(panel->isVisibleTo(&d));
                // The combo box sits on the panel and has to vanish with it.
                EXPECT_EQ(d.findChild<QWidget *>(QStringLiteral("cboKANKAKU"))->isVisibleTo(&d), false);
                EXPECT_EQ(tavtest::layoutFaultText(&d, pageScrolls()), "");
                // With a screen width of 800 the window has to stay within 800 × 600.
                EXPECT_LE(d.width(), 800);
                EXPECT_LE(d.height(), 600);
                d.findChild<QPushButton *>(QStringLiteral("cmdNEXTPAGE"))->click();
            });
        run(kind);
        EXPECT_TRUE(steps.empty());
        results.clear();
    }
}

} // namespace
