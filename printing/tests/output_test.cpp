/*
 * Drives prints through P3Keis, either directly or through the line writer P2Out, and judges them
 * by the file that comes out. A print takes one path: "OPN" opens the target, "PRN" places text,
 * "KAI" ends a page and "CLS" finishes the file, which is then read back with pdfinfo and
 * pdftotext or byte by byte. Recorders for message boxes and file dialogs stand in for the user,
 * and replaced functions for the printer list and the PDF opener. Those functions are set
 * globally, so a test that replaces them puts them back.
 */
#include "printing_fixture.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"
#include <QRegularExpression>
#include <QPrinterInfo>
#include "common/files.h"
#include "common/msgbox.h"
#include "printing/pdfprinter.h"
#include "printing/printersettings.h"
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace printing;

// Top edge (points) of the first word of the PDF's page that contains needle.
static double wordTop(const QString &bbox, const QString &needle)
{
    // Group 1 is the left edge, group 2 the top and group 3 the word itself, so the answer is
    // group 2. The match is by substring, and -1 for a missing word lies far from the positions
    // the tests expect, so a lost word fails the comparison.
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3).contains(needle)) return m.captured(2).toDouble();
    }
    return -1;
}

// One line of text on one page, from opening the output to closing it.
static void printOneLine(P3Keis &e, P3KeisParm &p)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    ASSERT_EQ(e.call("OPN", {}, p), "OK");
    p.strKMkubun = "MOJ";
    p.intFontKind = 1;
    p.sngFontSize = 12;
    p.sngX1 = p.sngY1 = 10;
    e.call("PRN", QStringLiteral("ＰＤＦの一覧"), p);
    e.call("KAI", {}, p);
    EXPECT_EQ(e.call("CLS", {}, p), "OK");
}

TEST_F(PrintingFixture, ReportOnThePrinterBecomesAPdfWithItsTextPagesAndPositions)
{
    P3Keis e;
    e.pdfTarget = path("report.pdf");
    e.strPrnTitle1 = QStringLiteral("ポイント顧客内容を印刷しています。");
    e.strPrnProgram = QStringLiteral("TAVB010");
    QStringList progress;
    QList<QStringList> pages;
    e.hooks.openProgress = [&](const QString &cap, int page, const QString &l1, const QString &) {
        progress << QStringLiteral("%1 %2 %3").arg(cap).arg(page).arg(l1);
    };
    e.hooks.setProgressPage = [&](int page) { progress << QString::number(page); };
    // Only the first two keys are kept, which is enough to tell the pages apart.
    e.hooks.pageHook = [&](const QStringList &keys) { pages << keys.mid(0, 2); };
    loadFormat(e);
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("LPT", e);
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    // 60 lines share 267 mm, so the pitch is 4.45 mm.
    EXPECT_NEAR(p.sngLinePitch, 267.0 / 60, 1e-4);
    p.intLineNo = 1;
    EXPECT_EQ(w.call("PRN", QStringLiteral("顧客一覧表"), p, t), "OK");
    p.intLineNo = 31;
    EXPECT_EQ(w.call("PRN", QStringLiteral("山田花子 Yamada"), p, t), "OK");
    // The key goes into the parameters shared by the run, not into `p`, and has to be there before
    // "KAI" ends the page it belongs to.
    e.SharedP3KeisParm.strPageKey[0] = "0000001";
    EXPECT_EQ(w.call("KAI", {}, p, t), ""); // the printer answers an empty text
    p.intLineNo = 1;
    EXPECT_EQ(w.call("PRN", QStringLiteral("２頁目の見出し"), p, t), "OK");
    e.SharedP3KeisParm.strPageKey[0] = "0000002";
    EXPECT_EQ(w.call("KAI", {}, p, t), "");
    EXPECT_EQ(w.call("CLS", {}, p, t), "OK");

    // Opening the progress display comes first, with the title and page 1; after it the page
    // number is reported once per page, 1 and then 2.
    EXPECT_EQ(progress, (QStringList{QStringLiteral("TAVB010 1 ポイント顧客内容を印刷しています。"), "1", "2"}));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1][0], "0000002");

    const QString info = runTool("pdfinfo", {e.pdfTarget});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595 x 842"))) << info.toStdString();
    const QString text = runTool("pdftotext", {"-layout", e.pdfTarget, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("顧客一覧表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("山田花子 Yamada")));
    // pdftotext ends a page with a form feed (12), so text found after the first one stands on
    // page 2.
    const int ff = int(text.indexOf(QChar(12)));
    EXPECT_GT(text.indexOf(QStringLiteral("２頁目の見出し")), ff);

    // Line 1 stands on the top margin (15 mm), line 31 thirty pitches lower.
    const QString bbox = runTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", e.pdfTarget, "-"});
    const double mmToPt = 72 / 25.4;
    EXPECT_NEAR(wordTop(bbox, QStringLiteral("顧客")), 15 * mmToPt, 3.0);
    EXPECT_NEAR(wordTop(bbox, QStringLiteral("Yamada")), (15 + 30 * 267.0 / 60) * mmToPt, 3.0);
}

TEST_F(PrintingFixture, TextFileOutputIsCp932WithBlankRulesAndFormFeeds)
{
    P3Keis e;
    loadFormat(e);
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("FIL", e);
    // The blanks around the name, two narrow ones in front and a full-width one behind, must be
    // dropped: the file is read back under the plain path.
    p.strOutFile = QStringLiteral("  ") + path("list.txt") + QStringLiteral("　");
    p.strOpenMode = "OUT";
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    p.intLineNo = 1;
    w.call("PRN", QStringLiteral("┌─┐顧客"), p, t);
    p.intLineNo = 2;
    w.call("PRN", QStringLiteral("│A1│"), p, t);
    EXPECT_EQ(w.call("KAI", {}, p, t), "");
    w.call("PRN", QStringLiteral("二頁"), p, t);
    w.call("CLS", {}, p, t);
    // Each rule character turns into one full-width blank, so the three of "┌─┐" keep 顧客 in its
    // column and "│A1│" keeps a blank on both sides. The page end is a line of its own, a form
    // feed with CR LF, and the text of the next page follows it directly.
    const QByteArray expected = tavtest::sjis("　　　顧客\r\n　A1　\r\n\x0c\r\n二頁\r\n");
    EXPECT_EQ(tavtest::readAll(path("list.txt")), expected);

    // "APN" adds to the file.
    p.strOpenMode = "APN";
    // Opening again puts neither a form feed nor a blank line between the old text and the new.
    ASSERT_EQ(w.call("OPN", {}, p, t), "OK");
    w.call("PRN", QStringLiteral("追記"), p, t);
    w.call("CLS", {}, p, t);
    EXPECT_EQ(tavtest::readAll(path("list.txt")), expected + tavtest::sjis("追記\r\n"));
}

TEST_F(PrintingFixture, BarsAndScreenOnlyPicturesOnPaper)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(path("logo.png")));
    // The modes differ in the run of bars: with "KN" it stays in the PDF as the text "||||", with
    // "BO" it must not be found as text. The rule character "│" is missing from the text in both.
    for (const QString &mode : {QStringLiteral("KN"), QStringLiteral("BO")}) {
        P3Keis e;
        e.graphMode = mode;
        e.pdfTarget = path(mode + ".pdf");
        P3KeisParm p;
        p.strIOkbn = "LPT";
        p.intFormatNo = 1;
        p.intFirstPage = -1;
        p.strFormatFile = formatFile;
        ASSERT_EQ(e.call("OPN", {}, p), "OK");
        p.strKMkubun = "MOJ"; p.intFontKind = 2; p.sngFontSize = 10; p.intPitch = -2;
        e.call("PRN", QStringLiteral("│売上 |||| 40%"), p);
        // Set only after the text has been sent, so the text still reaches the paper and just the
        // picture is held back.
        p.intScreenOnly = 1;
        p.strKMkubun = "IMG"; p.sngY1 = 50; p.sngX1 = 50;
        e.call("IMG", path("logo.png"), p);
        e.call("KAI", {}, p);
        e.call("CLS", {}, p);
        const QString text = runTool("pdftotext", {"-layout", e.pdfTarget, "-"});
        EXPECT_TRUE(text.contains(QStringLiteral("売上"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("||||")), mode == "KN") << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("│")));
        // The screen-only picture stays off the paper.
        EXPECT_FALSE(tavtest::readAll(e.pdfTarget).contains("/Subtype /Image"));
        // The log keeps the picture even though the paper does not, and it can still be read after
        // "CLS".
        EXPECT_EQ(e.log().entries().at(2).data, path("logo.png"));
    }
}

TEST_F(PrintingFixture, OpeningWithoutOutputFolderAnswersNg)
{
    msgbox::Recorder rec;
    P3Keis e;
    P3KeisParm p;
    p.intFormatNo = 1;
    p.strFormatFile = formatFile;
    p.strIOkbn = "FIL";
    p.strOpenMode = "OUT";
    p.strOutFile = path("NOFOLDER/list.txt");
    // The missing folder is noticed at "OPN" already, before any text is sent, and the message
    // names the file on a line of its own.
    EXPECT_EQ(e.call("OPN", {}, p), "NG");
    EXPECT_EQ(rec.lastText(), QStringLiteral("出力ファイルを作成できません。\r") + path("NOFOLDER/list.txt"));
}

TEST_F(PrintingFixture, WithoutAPrinterPrintingGoesToAPdfTheUserNames)
{
    printers::setInstalledSource([] { return QStringList(); });
    QStringList opened;
    printers::setPdfOpener([&](const QString &file) { opened << file; });
    EXPECT_EQ(printers::installedNames(), QStringList{printers::pdfPrinterName()});
    filedialog::Recorder files;
    // One answer per dialog, in order: the first names no file, the second gives a name without an
    // extension, which becomes 一覧.pdf.
    files.answers = {std::nullopt, path("一覧")};
    P3Keis e;
    e.strPrnProgram = QStringLiteral("TAVP400P");
    loadFormat(e);
    P3KeisParm &p = e.SharedP3KeisParm;
    p.strIOkbn = "LPT";
    EXPECT_EQ(e.call("OPN", {}, p), "BR"); // no file named: nothing printed, no message
    EXPECT_EQ(e.call("CLS", {}, p), "OK");
    printOneLine(e, p);
    // The opener refers to the local `opened`, so it must be gone before the test ends. Both
    // functions are put back ahead of the ASSERT below, which could leave the test early.
    printers::setInstalledSource({});
    printers::setPdfOpener({});
    // Two dialogs for two "OPN" calls: cancelling the first leaves no name behind for the second.
    ASSERT_EQ(files.requests.size(), 2);
    const filedialog::Request &asked = files.requests.first();
    EXPECT_TRUE(asked.save);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog starts in the documents folder, or in the home folder where that one does not
    // exist.
    EXPECT_EQ(asked.initDir, QDir(documents).exists() ? documents : QDir::homePath());
    EXPECT_TRUE(asked.fileName.startsWith("TAVP400P_") && asked.fileName.endsWith(".pdf")) << asked.fileName.toStdString();
    EXPECT_EQ(opened, QStringList{path("一覧.pdf")}); // shown once the document is done
    EXPECT_TRUE(runTool("pdftotext", {path("一覧.pdf"), "-"}).contains(QStringLiteral("ＰＤＦの一覧")));
}

// A PDF file the user named that cannot be written: the print says why and
// forgets the name, so the next print asks again and goes to the file named then.
TEST_F(PrintingFixture, APdfFileThatCannotBeWrittenSaysWhyAndTheNextPrintAsksAgain)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    tinydisk::TinyDisk disk(QStringLiteral("1m"), 16);
    if (!disk.mounted)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    tinydisk::TinyDisk readOnly(QStringLiteral("1m"));
    ASSERT_TRUE(readOnly.makeReadOnly());
    // Runs before the first print, so that creating the PDF on this disk is what fails.
    disk.useUpFiles();
    const struct {
        const char *what;
        QString file, reason;
    } cases[] = {
        {"a folder that is not there", path("NOFOLDER/一覧.pdf"), QStringLiteral("フォルダまたはファイルが見つかりません")},
        {"a disk with no file left", disk.path + QStringLiteral("/一覧.pdf"), QStringLiteral("ディスクに空きがありません")},
        {"a read-only disk", readOnly.path + QStringLiteral("/一覧.pdf"), QStringLiteral("ディスクが書き込み禁止になっています")},
    };
    tavtest::ScopedEnv attended("TAV_PDF_OUTPUT", QByteArray());
    printers::setInstalledSource([] { return QStringList(); });
    QStringList opened;
    printers::setPdfOpener([&](const QString &file) { opened << file; });
    for (const auto &c : cases) {
        // Each successful print adds one entry to `opened`, so the rounds use 一覧0.pdf, 一覧1.pdf and
        // 一覧2.pdf, and none can pass on a file left by an earlier one.
        const QString good = path(QStringLiteral("一覧%1.pdf").arg(opened.size()));
        filedialog::Recorder files;
        // The bad file answers the first "OPN", the good one the "OPN" inside printOneLine.
        files.answers = {c.file, good};
        msgbox::Recorder boxes;
        P3Keis e;
        e.strPrnProgram = QStringLiteral("TAVD020");
        loadFormat(e);
        P3KeisParm &p = e.SharedP3KeisParm;
        p.strIOkbn = "LPT";
        EXPECT_EQ(e.call("OPN", {}, p), "NG") << c.what; // the program's print ends there, as after any "NG"
        ASSERT_EQ(boxes.shown.size(), 1) << c.what;
        EXPECT_EQ(boxes.lastText(), QStringLiteral("印刷先を開けません。\r") + c.file + QLatin1Char('\r') + c.reason) << c.what;
        printOneLine(e, p);
        EXPECT_EQ(files.requests.size(), 2) << c.what;
        // Still the one box from the refused print; the good print shows none.
        EXPECT_EQ(boxes.shown.size(), 1) << c.what;
        // value() gives an empty string for index -1, so a PDF that was never opened fails the
        // check instead of reading outside the list.
        EXPECT_EQ(opened.value(opened.size() - 1), good) << c.what;
        EXPECT_TRUE(runTool("pdftotext", {good, "-"}).contains(QStringLiteral("ＰＤＦの一覧"))) << c.what;
    }
    printers::setInstalledSource({});
    printers::setPdfOpener({});
}

// A desktop with no program for PDF files: the file stays and the user is told
// where it was saved, instead of a word on the console only.
TEST_F(PrintingFixture, APdfNoViewerCanOpenSaysWhereItWasSaved)
{
    // Declared outside the inner block so that the message is still at hand after the environment
    // has been restored.
    msgbox::Recorder boxes;
    {
        // An empty folder as PATH leaves no program to be found by name. The block ends before
        // runTool is called, because pdftotext has to be found again there.
        QTemporaryDir noPrograms;
        tavtest::ScopedEnv programs("PATH", QFile::encodeName(noPrograms.path()));
        tavtest::ScopedEnv attended("TAV_PDF_OUTPUT", QByteArray());
        printers::setInstalledSource([] { return QStringList(); });
        filedialog::Recorder files;
        files.answers = {path("一覧")};
        P3Keis e;
        e.strPrnProgram = QStringLiteral("TAVP400P");
        loadFormat(e);
        P3KeisParm &p = e.SharedP3KeisParm;
        p.strIOkbn = "LPT";
        // No PDF opener is put in here, unlike in the two tests above, so the built-in one runs
        // and meets the empty PATH.
        printOneLine(e, p);
        printers::setInstalledSource({});
    }
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("PDF ファイルを表示するプログラムが見つかりません。\r"
                                               "ファイルは次の場所に保存されています。\r") + path("一覧.pdf"));
    EXPECT_TRUE(runTool("pdftotext", {path("一覧.pdf"), "-"}).contains(QStringLiteral("ＰＤＦの一覧")));
}
