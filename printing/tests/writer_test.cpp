/*
 * Checks how the writer turns line numbers, marked texts and table cells into engine items, and
 * which answers a program's page loop gets back. Each test loads a format, takes the writer's
 * parameters from the engine and calls OPN before anything else. The writer puts its results into
 * p and t, so the same objects must be passed from call to call.
 */
#include "printing_fixture.h"
#include "common/msgbox.h"

using namespace printing;

TEST_F(PrintingFixture, WriterPlacesNumberedLinesAndRaiseMarkers)
{
    P3Keis e;
    loadFormat(e);
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("SCR", e);
    e.hooks.showPreviewModal = [&](int) { e.previewNextPage(0); };
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    // Read after OPN, which fills in the pitch; writerParm leaves it unset.
    const float pitch = p.sngLinePitch;
    EXPECT_FLOAT_EQ(p.sngTwipPerMm, 56.7f);
    struct Case { int line; QString text; float y; QString sent; };
    const Case cases[] = {
        {0, QStringLiteral("上"), -pitch, QStringLiteral("上")},
        {3, QStringLiteral("半行上＃＄２です"), 2 * pitch - pitch / 2, QStringLiteral("半行上です")},
        {3, QStringLiteral("文字＃＄Aのまま"), 2 * pitch, QStringLiteral("文字のまま")},
        {4, QStringLiteral("末尾＃＄"), 3 * pitch, QStringLiteral("末尾")},
    };
    for (const Case &c : cases) {
        p.intLineNo = qint16(c.line);
        EXPECT_EQ(w.call("PRN", c.text, p, t), "OK");
        EXPECT_FLOAT_EQ(p.sngCurY, c.y) << c.text.toStdString();
        EXPECT_EQ(e.log().entries().last().data, c.sent);
    }
    EXPECT_EQ(w.call("KAI", {}, p, t), "NT");
    // The page end is logged under the page it closes, although the current page has already moved
    // to 2.
    EXPECT_EQ(e.log().entries().last().page, 1);
    EXPECT_EQ(e.currentPage(), 2);
    w.call("CLS", {}, p, t);

    // A dry run sends no lines and its page feed answers an empty text.
    p.strRunMode = "EMU";
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    p.intLineNo = 5;
    EXPECT_EQ(w.call("PRN", QStringLiteral("試し"), p, t), "OK");
    EXPECT_FLOAT_EQ(p.sngCurY, 4 * pitch);
    EXPECT_EQ(w.call("KAI", {}, p, t), "");
    // The count also shows that OPN starts the log afresh, without the first job's entries.
    EXPECT_EQ(e.log().count(), 1); // only the "OPN"
}

TEST_F(PrintingFixture, BreakInThePreviewAnswersBrUntilClose)
{
    P3Keis e;
    loadFormat(e);
    e.SharedP3KeisParm.strIOkbn = "SCR";
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("SCR", e);
    msgbox::Recorder rec(msgbox::Answer::Ok);
    int pageEnds = 0;
    e.hooks.showPreviewModal = [&](int) {
        if (++pageEnds == 1) e.previewNextPage(0);
        else e.confirmPreviewBreak();
    };
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    // A program's page loop: heading, lines, a page feed every 3 lines.
    QString result;
    int printed = 0;
    for (int n = 1; n <= 10 && result != "BR"; ++n) {
        p.intLineNo = qint16((n - 1) % 3 + 1);
        result = w.call("PRN", QStringLiteral("行%1").arg(n), p, t);
        if (result == "OK") ++printed;
        if (n % 3 == 0 && result == "OK") result = w.call("KAI", {}, p, t);
    }
    EXPECT_EQ(result, "BR");
    EXPECT_EQ(printed, 6);
    EXPECT_EQ(rec.lastText(), QStringLiteral("表示を中断します。よろしいですか？"));
    EXPECT_EQ(e.strLastResult, "BR");
    // The break holds for further lines and page feeds until CLS clears it, after which OPN works
    // again.
    EXPECT_EQ(w.call("PRN", QStringLiteral("後"), p, t), "BR");
    EXPECT_EQ(w.call("KAI", {}, p, t), "BR");
    EXPECT_EQ(w.call("CLS", {}, p, t), "OK");
    EXPECT_EQ(w.call("OPN", {}, p, t), "OK");
}

TEST_F(PrintingFixture, ProgressBreakOnThePrinterStillReportsThePage)
{
    P3Keis e;
    e.pdfTarget = path("break.pdf");
    loadFormat(e);
    QStringList reported;
    e.hooks.pageHook = [&](const QStringList &keys) { reported << keys[0]; };
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("LPT", e);
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    p.intLineNo = 1;
    EXPECT_EQ(w.call("PRN", QStringLiteral("一頁"), p, t), "OK");
    e.SharedP3KeisParm.strPageKey[0] = "0000007";
    // Pressed while page 1 is composed but not ended: KAI answers "BR", yet the page is kept and
    // its key is reported once, at CLS.
    e.pressProgressBreak();
    EXPECT_EQ(w.call("KAI", {}, p, t), "BR");
    EXPECT_EQ(w.call("PRN", QStringLiteral("続き"), p, t), "BR");
    EXPECT_TRUE(reported.isEmpty()); // not yet handed to the printer
    w.call("CLS", {}, p, t);
    EXPECT_EQ(reported, QStringList{"0000007"});
}

TEST_F(PrintingFixture, MergedAreaStacksItsTextsAndSpillsTheRest)
{
    P3Keis e;
    loadFormat(e);
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("SCR", e);
    e.hooks.showPreviewModal = [&](int) { e.previewNextPage(0); };
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    t.intColSu = 2; t.intRowSu = 4; t.intLeft = 10;
    t.intColWidth[1] = 30; t.intColWidth[2] = 40;
    for (int r = 1; r <= 4; ++r) t.intRowLine[r] = 1;
    t.sngRowDivisor[2] = 2;
    // Cells are indexed column first, from 1. The merged area covers columns 1 to 2 and rows 1 to
    // 2, and its texts stack down column 1: A in row 1, B in row 2. C finds no row left and goes
    // to row 3 with the overflow mark.
    t.strCell[1][1] = "A"; t.strCell[2][1] = "B"; t.strCell[2][2] = "C";
    t.intDiagonal[1][1] = 1;
    t.intRightLine[1][1] = 2; t.intBottomLine[1][1] = 3;
    t.intMergeSu = 1;
    t.intMergeTop[1] = 1; t.intMergeLeft[1] = 1; t.intMergeBottom[1] = 2; t.intMergeRight[1] = 2;
    EXPECT_EQ(w.call("TSE", {}, p, t), "OK");
    EXPECT_EQ(t.strCell[1][1], "A");
    EXPECT_EQ(t.strCell[1][2], "B");
    EXPECT_EQ(t.strCell[1][3], QStringLiteral("C■結合範囲あふれ■"));
    EXPECT_TRUE(t.strCell[2][1].isEmpty());
    EXPECT_EQ(t.intDiagonal[1][1], 1022);
    // The first cell's borders move to the area's outer edge: the right line to column 2, the
    // bottom line to row 2.
    EXPECT_EQ(t.intRightLine[2][1], 2);
    EXPECT_EQ(t.intRightLine[1][1], 0);
    EXPECT_EQ(t.intBottomLine[1][2], 3);
    EXPECT_FLOAT_EQ(t.sngRowHeight[2], p.sngLinePitch / 2);
    // TSE uses the divisor up: one line divided by 2 became the row height, and the field is back
    // to 0.
    EXPECT_EQ(t.sngRowDivisor[2], 0);
    EXPECT_EQ(w.call("TBL", {}, p, t), "OK");
    w.call("KAI", {}, p, t);
    w.call("CLS", {}, p, t);
}
