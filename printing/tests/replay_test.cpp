/*
 * Checks that pages logged while a job is composed can be drawn again: onto an image, in the
 * preview, or into a PDF. The tests drive the engine with OPN, PRN, KAI and CLS, and the preview
 * hook runs inside KAI in place of a window, paging and printing as a user would. Comparisons are
 * pixel for pixel, so a replay must repeat each item exactly as first drawn.
 */
#include "printing_fixture.h"
#include "common/msgbox.h"
#include <QRegularExpression>

using namespace printing;

namespace {
// Composes a two-page preview job with text, ruled lines, bars, a circle and a
// spread text; the preview answers "next page" and keeps a copy of each page.
struct PreviewJob {
    P3Keis &e;
    QList<QImage> shown;
    QList<QString> labels;
    QImage pagedBack, pagedForward;
    bool prevEnabledOnPage1 = true;
    explicit PreviewJob(P3Keis &engine) : e(engine)
    {
        // The hook captures this, so the job must stay alive as long as the engine can still end a
        // page.
        e.hooks.showPreviewModal = [this](int) {
            shown << e.paper().copy();
            labels << e.preview().pageLabel;
            if (shown.size() == 2) {
                // The user pages back to page 1 and forward again before going on.
                e.previewPreviousPage(0);
                pagedBack = e.paper().copy();
                prevEnabledOnPage1 = e.preview().prevPageEnabled;
                e.previewNextPage(0);
                pagedForward = e.paper().copy();
            }
            // This call releases the page end, so KAI can answer "NT". On page 2 the earlier
            // forward step only returned from page 1 to the newest page.
            e.previewNextPage(0);
        };
    }
    void run(const QString &formatFile)
    {
        e.graphMode = "BO";
        P3KeisParm p;
        p.strIOkbn = "SCR";
        p.intFormatNo = 1;
        p.strFormatFile = formatFile;
        // A failed ASSERT leaves run() alone and not the test, so the caller checks shown.size()
        // before indexing the list.
        ASSERT_EQ(e.call("OPN", {}, p), "OK");
        // p is shared with the circle and the amount item, which put their own position and font
        // into it, so each text sets these again. Page 2's text would otherwise be sent with X 10
        // and size 12.
        const auto text = [&](float y, const QString &s, int style = 0) {
            p.strKMkubun = "MOJ";
            p.intFontKind = 2;
            p.sngFontSize = 10;
            p.intFontStyle = qint16(style);
            p.intPitch = -2;
            p.sngY1 = y;
            p.sngX1 = 0;
            return e.call("PRN", s, p);
        };
        EXPECT_EQ(text(0, QStringLiteral("┌──┐ 売上 |||| 30%")), "OK");
        EXPECT_EQ(text(5, QStringLiteral("│顧客│"), 2), "OK");
        p.strKMkubun = "GRF"; p.strGRFkind = "CIR"; p.sngY1 = 40; p.sngX1 = 40; p.sngY2 = 8;
        // The line colour keeps red in its low byte, so 0xFF is red here, while the same number as
        // a QRgb would be blue.
        p.intDrawWidth = 1; p.lngLineColor = 0xFF;
        e.call("PRN", {}, p);
        p.strKMkubun = "KIN"; p.sngY1 = 60; p.sngX1 = 10; p.sngX2 = 80; p.sngY2 = 1;
        p.intFontKind = 1; p.sngFontSize = 12;
        e.call("PRN", QStringLiteral("合計金額"), p);
        EXPECT_EQ(e.call("KAI", {}, p), "NT");
        text(0, QStringLiteral("二頁目 └──┘"));
        EXPECT_EQ(e.call("KAI", {}, p), "NT");
        e.call("CLS", {}, p);
    }
};
} // namespace

TEST_F(PrintingFixture, LoggedPagesReplayOntoAnImageAsTheyWereDrawn)
{
    P3Keis e;
    PreviewJob job(e);
    job.run(formatFile);
    ASSERT_EQ(job.shown.size(), 2);
    EXPECT_EQ(job.labels, (QList<QString>{QStringLiteral("1頁"), QStringLiteral("2頁")}));
    EXPECT_EQ(e.log().pagesDone(), 2);
    // The bar colour and the red circle reached the paper.
    const QImage &page1 = job.shown[0];
    // Format 1 is 210 by 297 mm: 210 * 56.7 / 15 = 793.8 gives 794 pixels, and 297 gives 1123.
    EXPECT_EQ(page1.size(), QSize(qRound(210 * 56.7 / 15), qRound(297 * 56.7 / 15)));
    bool bar = false, red = false;
    for (int y = 0; y < page1.height(); ++y)
        for (int x = 0; x < page1.width(); ++x) {
            const QRgb c = page1.pixel(x, y);
            bar |= c == qRgb(128, 128, 255);
            red |= qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
        }
    EXPECT_TRUE(bar);
    EXPECT_TRUE(red);

    for (int page : {1, 2}) {
        QImage img(job.shown[page - 1].size(), QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it needs the white ground before the comparison.
        img.fill(Qt::white);
        e.replayOnto(&img, page, page, 100);
        EXPECT_EQ(img, job.shown[page - 1]) << "page " << page;
    }
    // If both pages looked alike, the loop above could not tell a replay of the wrong page.
    EXPECT_NE(job.shown[0], job.shown[1]);

    // Paging back in the preview shows page 1 again, forward page 2 from the log.
    EXPECT_FALSE(job.prevEnabledOnPage1);
    EXPECT_EQ(job.pagedBack, job.shown[0]);
    EXPECT_EQ(job.pagedForward, job.shown[1]);
    e.showPreviewPage(0, 50);
    // Zoom 50 halves the width: 396.9 rounds to 397 pixels.
    EXPECT_EQ(e.paper().width(), qRound(210 * 56.7 * 0.5 / 15));
}

// Prints one string on two pages, first with an empty line tag, then with "NO", and expects
// different pictures. Page 2 must also replay identically, so the tag has to be kept in the log
// with its item.
TEST_F(PrintingFixture, NoTagPrintsRuleCharactersAsCharacters)
{
    P3Keis e;
    QList<QImage> shown;
    e.hooks.showPreviewModal = [&](int) { shown << e.paper().copy(); e.previewNextPage(0); };
    P3KeisParm p;
    p.strIOkbn = "SCR"; p.intFormatNo = 1; p.strFormatFile = formatFile;
    e.call("OPN", {}, p);
    for (const QString &tag : {QString(), QStringLiteral("NO")}) {
        p.strKMkubun = "MOJ"; p.intFontKind = 2; p.sngFontSize = 10; p.intPitch = -2; p.sngY1 = 0;
        p.strLineTag = tag;
        e.call("PRN", QStringLiteral("┌──┐"), p);
        EXPECT_TRUE(p.strLineTag.isEmpty()); // cleared after every item
        e.call("KAI", {}, p);
    }
    e.call("CLS", {}, p);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NE(shown[0], shown[1]);
    QImage again(shown[1].size(), QImage::Format_RGB32);
    again.fill(Qt::white);
    // The job is already closed here; its pages stay in the log after CLS.
    e.replayOnto(&again, 2, 2, 100);
    EXPECT_EQ(again, shown[1]);
}

TEST_F(PrintingFixture, PrintingTheNewestPreviewPageReportsItsKeysOnce)
{
    P3Keis e;
    e.pdfTarget = path("preview.pdf");
    loadFormat(e);
    QStringList reported;
    // The hook fires when a page is printed, not when it is merely shown, so the two page ends add
    // nothing to the list by themselves.
    e.hooks.pageHook = [&](const QStringList &keys) { reported << keys[0]; };
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("SCR", e);
    e.SharedP3KeisParm.strIOkbn = "SCR";
    int ends = 0;
    e.hooks.showPreviewModal = [&](int) {
        ++ends;
        if (ends == 2) {
            e.printPreviewPage(0, 100); // the newest page, waiting in the preview
            e.previewPreviousPage(0);
            e.printPreviewPage(0, 100); // page 1 again, through its logged page end
            e.previewNextPage(0);
        }
        e.previewNextPage(0);
    };
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    p.intLineNo = 1;
    w.call("PRN", QStringLiteral("はがき一"), p, t);
    // The key has to be set before KAI, which ends the page with it. The next page overwrites this
    // field, so page 1's key can later come only from the log.
    e.SharedP3KeisParm.strPageKey[0] = "0000001";
    w.call("KAI", {}, p, t);
    w.call("PRN", QStringLiteral("はがき二"), p, t);
    e.SharedP3KeisParm.strPageKey[0] = "0000002";
    w.call("KAI", {}, p, t);
    w.call("CLS", {}, p, t);
    EXPECT_EQ(reported, (QStringList{"0000002", "0000001"}));
    // The last print from the preview is page 1 alone.
    EXPECT_TRUE(runTool("pdfinfo", {e.pdfTarget}).contains(QRegularExpression("Pages:\\s+1\\n")));
    EXPECT_TRUE(runTool("pdftotext", {"-layout", e.pdfTarget, "-"}).contains(QStringLiteral("はがき一")));
}

TEST_F(PrintingFixture, PagesPastTheLogsLimitAreNeitherShownNorPrintedAgain)
{
    P3Keis e;
    e.pdfTarget = path("limit.pdf");
    loadFormat(e);
    msgbox::Recorder boxes;
    QStringList reported;
    e.hooks.pageHook = [&](const QStringList &keys) { reported << keys[0]; };
    struct Seen {
        int page;
        bool backEnabled, wentBack;
        int reports;
    };
    QList<Seen> seen;
    e.hooks.showPreviewModal = [&](int) {
        const int page = e.currentPage();
        const bool back = e.preview().prevPageEnabled;
        // Taken before the print, so the difference afterwards counts the reports of this page
        // alone.
        const int before = reported.size();
        e.printPreviewPage(0, 100);
        e.previewPreviousPage(0);
        const bool wentBack = e.currentPage() != page;
        // Step forward only after a real step back; on a page that refused it, this call would
        // already release the page end.
        if (wentBack)
            e.previewNextPage(0);
        seen << Seen{page, back, wentBack, int(reported.size() - before)};
        e.previewNextPage(0);
    };
    P3KeisParm &p = e.SharedP3KeisParm;
    p.strIOkbn = "SCR";
    ASSERT_EQ(e.call("OPN", " ", p), "OK");
    p.strKMkubun = "MOJ";
    p.intFontKind = 1;
    p.sngFontSize = 9;
    // Pages 1 and 2 fit the log, page 3 fills it, page 4 comes after it.
    for (int page = 1; page <= 4; ++page) {
        // The limit has to be reached within page 3: 18000 texts must still fit, and 27000 must
        // not. A change to the log's limit needs new counts here.
        const int items = page == 4 ? 10 : 9000;
        for (int i = 0; i < items; ++i) {
            // Lines repeat every 50 texts and overprint one another; only the number of logged
            // items matters.
            p.sngY1 = float(i % 50);
            e.call("PRN", QStringLiteral("行"), p);
        }
        p.strPageKey[0] = QStringLiteral("000000%1").arg(page);
        e.call("KAI", " ", p);
    }
    e.call("CLS", " ", p);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_TRUE(e.log().full());
    // Page 2 is held whole: back, forth and a reprint with its own keys.
    EXPECT_TRUE(seen[1].backEnabled);
    EXPECT_TRUE(seen[1].wentBack);
    EXPECT_EQ(seen[1].reports, 1);
    for (int i : {2, 3}) { // pages the log holds only in part, or not at all
        SCOPED_TRACE(seen[i].page);
        EXPECT_FALSE(seen[i].backEnabled);
        EXPECT_FALSE(seen[i].wentBack);
        EXPECT_EQ(seen[i].reports, 0);
    }
    EXPECT_EQ(boxes.lastText(), unheldPageMessage());
}
