// Postcards and label sheets printed to PDF and read back: where the postal
// code boxes, address and name land, the label start position and overflow,
// the position adjustment, refused layouts and the history of what printed.
#include "dmfixture.h"

#include "common/codec.h"
#include "common/msgbox.h"
#include "directmail/addressprint.h"
#include "directmail/printrun.h"
#include "printing/p3keis.h"
#include "printing/printformat.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace directmail;

namespace {

// Slack for comparing a layout figure with the position read back from the PDF; two runs compared
// with each other use 0.05 instead.
constexpr double Tolerance = 0.5; // mm

// The keys are seven digits, so address 1 carries "0000001", and these are what the page hook
// reports back. The 13 characters of the first address line set its font size in the postcard
// test, so a longer text here could move the columns expected there.
HagakiAddressTable table(int n)
{
    HagakiAddressTable t;
    for (int i = 1; i <= n; ++i)
        t.addresses.append({QStringLiteral("1000001"), QStringLiteral("東京都千代田区千代田1-%1").arg(i),
                            QStringLiteral("皇居ハイツ"), QString(), QStringLiteral("山田太郎"), QStringLiteral("様"),
                            QString::number(i).rightJustified(7, QLatin1Char('0'))});
    t.strSndZip = QStringLiteral("1500001");
    t.strSndAdr1 = QStringLiteral("東京都渋谷区");
    t.strSndNam = QStringLiteral("本店");
    return t;
}

// An A4 sheet of 2 by 6 labels, 86.4 by 42.3 mm each, starting 21.5 mm down and 18.6 mm across. It
// fits: 21.5 + 6 x 42.3 = 275.3 of 297 mm down, and 18.6 + 2 x 86.4 = 191.4 of 210 mm across.
HagakiApiParm labelSheet()
{
    HagakiApiParm p;
    p.intPageH = 297; p.intPageW = 210;
    p.intPageK1 = p.intPageK2 = p.intPageK3 = p.intPageK4 = 1;
    p.sngPrmA = 21.5f; p.sngPrmE = 18.6f; p.sngPrmD = 0;
    p.intPrmY = 2; p.intPrmT = 6;
    p.sngPrmB = 86.4f; p.sngPrmC = 42.3f;
    return p;
}

// One engine with its own PDF, recording the keys of each page and the messages. The hook captures
// this, so an object of this type must stay where it was built and not be copied or moved.
struct PrintRun {
    printing::P3Keis e;
    QList<QStringList> pages;
    msgbox::Recorder boxes{msgbox::Answer::Ok};
    QStringList messages;
    HagakiAddressTable t;
    HagakiApiParm parm;
    PrintRun(const QString &pdf, HagakiAddressTable addresses, HagakiApiParm p = HagakiApiParm())
        : t(std::move(addresses)), parm(std::move(p))
    {
        e.pdfTarget = pdf;
        e.hooks.pageHook = [this](const QStringList &keys) {
            QStringList k;
            for (const QString &s : keys) {
                if (s.trimmed().isEmpty()) break;
                k << s.trimmed();
            }
            pages << k;
        };
    }
    QString print(const QString &kind, const HagakiSettings &s)
    {
        AddressPrintJob job;
        job.engine = &e;
        job.table = &t;
        job.parm = &parm;
        job.kind = kind;
        job.message = [this](const QString &m) { messages << m; };
        return SP_RunAddressPrint(job, QStringLiteral("LPT"), s);
    }
};

// Takes the position down first, then across. The nearest word is chosen because a digit such as １
// occurs in more than one place; a text not found fails on the assert before any position is
// compared.
void expectAt(const QList<PdfWord> &words, const QString &text, double top, double left)
{
    // The occurrence nearest to where the layout puts it.
    double best = 1e9;
    PdfWord at;
    for (const PdfWord &w : words) {
        if (!w.text.startsWith(text)) continue; // close characters read as one word
        const double d = std::hypot(w.left - left, w.top - top);
        if (d < best) { best = d; at = w; }
    }
    ASSERT_LT(best, 1e9) << text.toStdString() << " not printed";
    EXPECT_NEAR(at.left, left, Tolerance) << text.toStdString();
    EXPECT_NEAR(at.top, top, Tolerance) << text.toStdString();
}

} // namespace

TEST(AddressPrint, PostcardPutsCodeBoxesAddressAndNameWhereTheCardHasThem)
{
    QTemporaryDir dir;
    HagakiAddressTable t = table(2);
    // Seven different digits show up a swapped or repeated box, which 1000001 could hide.
    t.addresses[0].strAdrZip = QStringLiteral("1234567");
    PrintRun run(dir.filePath("card.pdf"), t);
    HagakiSettings s = SP_DefaultHagakiSettings(2);
    ASSERT_EQ(run.print("HG", s), "OK");
    ASSERT_EQ(run.pages.size(), 2);
    EXPECT_EQ(run.pages[1], QStringList{"0000002"});
    // A postcard of 100 by 148 mm is about 283.5 by 419.5 points, so the width may read as 283 or
    // 284.
    EXPECT_TRUE(runTool("pdfinfo", {dir.filePath("card.pdf")}).contains(QRegularExpression("Page size:\\s+28[34] x 419")));

    const QList<PdfWord> w = pdfWords(dir.filePath("card.pdf"), 1);
    // Seven code digits at 8.2 mm down, in the boxes 34, 41, 48, 55.8, 62, 69, 76 mm
    // across the printable area (5 mm left margin). Digits close together read
    // as one word, which starts in the box of its first digit.
    const double boxes[] = {34, 41, 48, 55.8, 62, 69, 76};
    QString code;
    for (const PdfWord &d : w) {
        if (std::abs(d.top - 8.2) > Tolerance) continue;
        // k is the number of digits already read, so a word of several digits is measured against
        // the box of its first one only.
        const int k = int(code.size());
        ASSERT_LT(k, 7);
        EXPECT_NEAR(d.left, 5 + boxes[k], Tolerance) << d.text.toStdString();
        code += d.text;
    }
    EXPECT_EQ(code, QStringLiteral("１２３４５６７"));
    // Vertical address: the longest line (13 characters) sets 18 points, w = 6 mm:
    // columns at 74 and 67 mm, characters 7 mm apart from 23 mm down.
    expectAt(w, QStringLiteral("東"), 23, 5 + 74);
    expectAt(w, QStringLiteral("京"), 30, 5 + 74);
    expectAt(w, QStringLiteral("１"), 23 + 12 * 7, 5 + 74);
    expectAt(w, QStringLiteral("皇"), 23, 5 + 67);
    // Name: 24 points (w 8) in the fifth column, after two 18-point lines and an
    // empty fourth one: 100 - 20 - 8 - (7 + 7 + 7 + 9) = 42; 9 mm apart.
    expectAt(w, QStringLiteral("山"), 23 + 9, 5 + 42);
    // The name begins one 9 mm step below 23 mm, so 山 stands at 32 mm and 様, right after the four
    // characters of the name, at 68 mm.
    expectAt(w, QStringLiteral("様"), 23 + 5 * 9, 5 + 42);
}

TEST(AddressPrint, PositionAdjustmentMovesEveryPrintedItem)
{
    QTemporaryDir dir;
    for (const QString kind : {QStringLiteral("HG"), QStringLiteral("TK")}) {
        HagakiSettings s = SP_DefaultHagakiSettings(1);
        s.intSasi = 2;
        s.intKain = 2;
        PrintRun plain(dir.filePath(kind + "0.pdf"), table(1), labelSheet());
        ASSERT_EQ(plain.print(kind, s), "OK");
        // 2 moves right and 1 moves up, so each word must end up 2.5 mm further right and 1.5 mm
        // higher.
        s.intTyoHz = 2; s.sngTyoHz = 2.5f; // 右に
        s.intTyoVt = 1; s.sngTyoVt = 1.5f; // 上に
        PrintRun moved(dir.filePath(kind + "1.pdf"), table(1), labelSheet());
        ASSERT_EQ(moved.print(kind, s), "OK");
        const QList<PdfWord> a = pdfWords(dir.filePath(kind + "0.pdf"), 1);
        const QList<PdfWord> b = pdfWords(dir.filePath(kind + "1.pdf"), 1);
        ASSERT_GT(a.size(), 5);
        ASSERT_EQ(a.size(), b.size()) << kind.toStdString();
        for (int i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].text, b[i].text);
            EXPECT_NEAR(b[i].left - a[i].left, 2.5, 0.05) << a[i].text.toStdString();
            EXPECT_NEAR(b[i].top - a[i].top, -1.5, 0.05) << a[i].text.toStdString();
        }
    }
}

TEST(AddressPrint, LabelsStartAtTheChosenCellAndOverflowOntoTheNextSheet)
{
    QTemporaryDir dir;
    PrintRun run(dir.filePath("labels.pdf"), table(10), labelSheet());
    HagakiSettings s = SP_DefaultHagakiSettings(10);
    // Row 2, column 2 with two labels across is cell (2 - 1) x 2 + 2 = 4. Cells 4 to 12 take nine
    // labels, so the tenth address goes to a second sheet.
    s.intTakTate = 2;
    s.intTakYoko = 2; // cell 4
    ASSERT_EQ(run.print("TK", s), "OK");
    ASSERT_EQ(run.pages.size(), 2);
    EXPECT_EQ(run.pages[0].size(), 9);
    EXPECT_EQ(run.pages[0].first(), "0000001");
    EXPECT_EQ(run.pages[1], QStringList{"0000010"});

    // Cell 4 is row 2, column 2: origin 21.5 + 42.3 - 7.5 down, 18.6 + 86.4 - 4
    // across, inside the page's 1 mm margins.
    const double X = 1 + 21.5 + 42.3 - 7.5, Y = 1 + 18.6 + 86.4 - 4;
    const QList<PdfWord> w = pdfWords(dir.filePath("labels.pdf"), 1);
    const auto zip = std::find_if(w.begin(), w.end(), [](const PdfWord &p) { return p.text.startsWith(QStringLiteral("〒１００")); });
    ASSERT_NE(zip, w.end());
    EXPECT_NEAR(zip->left, Y + 2, Tolerance);
    EXPECT_NEAR(zip->top, X + 4, Tolerance);
    // Nine points at 20 twips each, over 56.7 twips to the millimetre, is about 3.17 mm. With X =
    // 57.3 the address therefore stands at 57.3 + 6.35 + 2 = 65.65 mm down.
    const double zipMm = 9 * 20 / 56.7;
    expectAt(w, QStringLiteral("東京都千代田区千代田１－１"), X + 2 * zipMm + 2, Y + 7);
    // The second sheet starts again at cell 1.
    const QList<PdfWord> w2 = pdfWords(dir.filePath("labels.pdf"), 2);
    // This comes to 23.35 mm down and 22.6 mm across, without the start offset of the first sheet.
    expectAt(w2, QStringLiteral("東京都千代田区千代田１－１０"), 1 + 21.5 - 7.5 + 2 * zipMm + 2, 1 + 18.6 - 4 + 7);
}

TEST(AddressPrint, LayoutsThatCannotBePrintedAreRefusedBeforeAnythingOpens)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        std::function<void(HagakiApiParm &, HagakiSettings &)> change;
    };
    // Each case spoils one value of a layout that otherwise fits. A label height of 50 mm needs
    // 21.5 + 6 x 50 = 321.5 mm on a 297 mm sheet, and 40 mm more across makes 231.4 on 210.
    const Case cases[] = {
        {"no labels across", [](HagakiApiParm &p, HagakiSettings &) { p.intPrmY = 0; }},
        {"no rows", [](HagakiApiParm &p, HagakiSettings &) { p.intPrmT = 0; }},
        {"no width", [](HagakiApiParm &p, HagakiSettings &) { p.sngPrmB = 0; }},
        {"no height", [](HagakiApiParm &p, HagakiSettings &) { p.sngPrmC = 0; }},
        {"off the sheet", [](HagakiApiParm &p, HagakiSettings &) { p.sngPrmC = 50; }},
        {"too wide", [](HagakiApiParm &p, HagakiSettings &) { p.sngPrmD = 40; }},
        {"shift beyond 6 mm", [](HagakiApiParm &, HagakiSettings &s) { s.sngTyoVt = 9; }},
    };
    for (const Case &c : cases) {
        HagakiApiParm p = labelSheet();
        HagakiSettings s = SP_DefaultHagakiSettings(3);
        c.change(p, s);
        PrintRun run(dir.filePath("refused.pdf"), table(3), p);
        EXPECT_EQ(run.print("TK", s), "NG") << c.what;
        // A refusal must come with exactly one message and before the PDF is created.
        ASSERT_EQ(run.messages.size(), 1) << c.what;
        EXPECT_TRUE(run.messages[0].contains(QStringLiteral("確認してください"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("refused.pdf"))) << c.what;
    }
    // Postcard ranges.
    HagakiSettings s = SP_DefaultHagakiSettings(3);
    // With intPrnHan at 2 the range is checked: 0 is refused as a start, and so is a start of 5
    // with an end of 3. Both prints use the same run, so its list holds the two messages in that
    // order.
    s.intPrnHan = 2;
    s.intPrnKai = 0;
    PrintRun run(dir.filePath("range.pdf"), table(3));
    EXPECT_EQ(run.print("HG", s), "NG");
    s.intPrnKai = 5; s.intPrnEnd = 3;
    EXPECT_EQ(run.print("HG", s), "NG");
    EXPECT_EQ(run.messages, (QStringList{QStringLiteral("印刷範囲開始を指定してください"), QStringLiteral("印刷範囲の指定が間違っています")}));
}

TEST(AddressPrint, HistoryIsWrittenOnlyForSheetsThatReachedThePrinter)
{
    DmInstallation inst;
    inst.addNumbered(3);
    inst.db().exec("INSERT INTO \"M4_ＤＭマスタ\" (M4DmmBan, M4PrnKaz) VALUES ('00001', 0)");
    // The pass that cannot write comes first on the same database: the folder of its PDF does not
    // exist, so no page is delivered and both counts must still be 0. The second pass then brings
    // them to 3, one for each customer and not for each sheet.
    for (const bool reachable : {false, true}) {
        PrintRun run(reachable ? inst.work + "dm.pdf" : inst.work + "gone/dm.pdf", table(3), labelSheet());
        DmHistoryRecorder recorder(inst.db(), "00001");
        run.e.hooks.pageHook = [&](const QStringList &keys) { recorder.SP_RecordDmHistoryForPage(keys); };
        run.print("TK", SP_DefaultHagakiSettings(3));
        recorder.SP_RecordDmPrintInCampaign();
        EXPECT_EQ(inst.one("SELECT COUNT(*) FROM \"MB_お客様ＤＭ履歴\""), reachable ? "3" : "0");
        EXPECT_EQ(inst.one("SELECT M4PrnKaz FROM \"M4_ＤＭマスタ\""), reachable ? "3" : "0");
    }
}

TEST(AddressPrint, FontSizesAndCells)
{
    // In these samples the cell in millimetres is a third of the point size: 15 points give 5 mm.
    EXPECT_EQ(cellMm(15), 5);
    EXPECT_EQ(cellMm(24), 8);
    EXPECT_EQ(cellMm(6), 2);
    EXPECT_EQ(SP_FitFontSize(QString(20, 'a')), 12);
    EXPECT_EQ(SP_FitFontSize(QString()), 7);
    EXPECT_EQ(SP_FitSenderFontSize(QString(14, 'a')), 9);
    EXPECT_EQ(SP_FitLabelFontSize(QString(15, 'a'), 86.4f), 13);
    EXPECT_EQ(SP_FitLabelFontSize(QString(20, 'a'), 86.4f), 9.5);
    EXPECT_EQ(SP_FitLabelFontSize(QString(30, 'a'), 86.4f), 8);
    EXPECT_EQ(SP_FitLabelFontSize(QString(), 86.4f), 14);
    EXPECT_EQ(SP_CellToRowColumn(4, 2)->row, 2);
    // Counting from 1, cells 5 and 6 make up row 3, so cell 6 is its second column. With 0 across
    // there is no row to give, and the result is empty.
    EXPECT_EQ(SP_CellToRowColumn(6, 2)->column, 2);
    EXPECT_EQ(SP_CellToRowColumn(6, 2)->row, 3);
    EXPECT_FALSE(SP_CellToRowColumn(3, 0));
    EXPECT_EQ(SP_RowColumnToCell(2, 1, 2), 3);
}

// A text item is drawn as one run, yet each character stands where it is
// placed one by one: full-width characters a pitch apart, half-width ones half
// a pitch, the pitch the cell plus the item's spacing; in both fixed fonts,
// and a vertically spread item.
TEST(AddressPrint, TextRunsKeepEveryCharactersPlace)
{
    DmInstallation inst;
    printing::P3Keis e;
    e.pdfTarget = inst.work + QStringLiteral("runs.pdf");
    printing::PrintFormatRecord f;
    f.intPaperHeight = 297; f.intPaperWidth = 210; f.intLinesPerPage = 40; f.intPaperSize = 9; f.intOrientation = 1;
    f.sngPointSize = 10;
    e.setPrintFormat(f);
    // A reference to the engine's shared block, so values set for one call remain for the next
    // until overwritten; the spread item sets intPitch back to 0 for this reason.
    printing::P3KeisParm &r = e.SharedP3KeisParm;
    r.strIOkbn = QStringLiteral("LPT");
    r.intFormatNo = 0;
    r.intZoom = 100;
    r.intFirstPage = -1;
    ASSERT_EQ(e.call(QStringLiteral("OPN"), QStringLiteral(" "), r), QStringLiteral("OK"));
    struct Item {
        qint16 font;
        float size;
        qint16 pitch; // 0.1 mm after each character, wide enough to part the words
        float down;
        QString text;
    };
    const Item items[] = {
        {1, 10, 40, 20, QStringLiteral("全A角ｶ字9")},
        {2, 12, 50, 40, QStringLiteral("ゴシ1ックB")},
        {1, 11, 45, 60, QStringLiteral("〒１５０-0001")},
    };
    for (const Item &i : items) {
        r.strKMkubun = QStringLiteral("MOJ");
        r.intFontKind = i.font;
        r.intFontStyle = 0;
        r.sngFontSize = i.size;
        r.intPitch = i.pitch;
        r.sngY1 = i.down;
        r.sngX1 = 10;
        e.call(QStringLiteral("PRN"), i.text, r);
    }
    r.strKMkubun = QStringLiteral("KIT");
    r.intFontKind = 1;
    r.sngFontSize = 12;
    r.intPitch = 0;
    // For this kind sngX2 holds the lower end, 180 mm down, while sngX1 is still the distance
    // across.
    r.sngY1 = 100; r.sngX1 = 30; r.sngX2 = 180; r.sngY2 = 0;
    e.call(QStringLiteral("PRN"), QStringLiteral("縦書き"), r);
    e.call(QStringLiteral("KAI"), QStringLiteral(" "), r);
    e.call(QStringLiteral("CLS"), QStringLiteral(" "), r);

    const QList<PdfWord> words = pdfWords(e.pdfTarget, 1);
    const double twips = 56.7;
    for (const Item &i : items) {
        QList<PdfWord> line; // the words of the item's line, left to right
        for (const PdfWord &w : words)
            if (std::abs(w.top - i.down) < 1.0)
                line << w;
        std::sort(line.begin(), line.end(), [](const PdfWord &a, const PdfWord &b) { return a.left < b.left; });
        const long cell = std::lrint(i.size * 20.0);
        // For the first item the cell is 200 twips and 4.0 mm of spacing adds 226.8, rounded
        // together to 427. A half-width character then advances 213.5, and the running sum is
        // rounded only when compared, so rounding errors do not build up.
        const long pitch = std::lrint(cell + i.pitch / 10.0 * twips);
        double pos = std::lrint(10 * twips);
        qsizetype n = 0;
        for (qsizetype k = 0; k < i.text.size(); ++k) {
            const QChar c = i.text[k];
            ASSERT_LT(n, line.size()) << i.text.toStdString();
            const PdfWord &w = line[n++];
            EXPECT_EQ(w.text, QString(c));
            EXPECT_NEAR(w.left, std::lrint(pos) / twips, 0.05) << i.text.toStdString() << " " << k;
            pos += codec::charWidth(c) == 1 ? pitch * 0.5 : pitch;
        }
        EXPECT_EQ(n, line.size()) << i.text.toStdString();
    }
    // The spread item: three characters from 100 mm to 180 mm down, the last cell ending there.
    const double step = std::lrint((std::lrint(180 * twips) - std::lrint(100 * twips) - 240) / 2.0) / twips;
    // The span of 4536 twips less the last cell of 240 leaves 4296 for two steps, 2148 twips or
    // 37.9 mm each: the tops are near 100, 137.9 and 175.8 mm.
    for (int k = 0; k < 3; ++k) {
        const auto w = findWord(words, QStringLiteral("縦書き").mid(k, 1));
        ASSERT_TRUE(w);
        EXPECT_NEAR(w->left, 30, 0.05);
        EXPECT_NEAR(w->top, 100 + k * step, 1.0);
    }
}
