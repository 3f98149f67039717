// The in-memory spreadsheet behaves as the workbook programs rely on: bulk
// values, names, sheet copies, formats, charts and page setup survive a save
// and an open; CSV comes out as CP932; a printed book carries its headers.
#include "excel/spreadsheet.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace excel;

// A CellRange here is first row, first column, row count, column count. B5:W5 starts at row 5,
// column 2, and W is column 23, so it spans 23 - 2 + 1 = 22 columns of one row.
TEST(SpreadsheetAddress, ParsesA1Addresses)
{
    // A want of nullopt marks a text that must be refused, not one read as an empty range. IV is
    // column 9 * 26 + 22 = 256; a sheet prefix and dollar signs are dropped; C3:A1 has its corners
    // swapped into a 3 by 3 range from A1. Rows count from 1, so A0 is no address, and a word such
    // as 合計 is left to be looked up as a defined name.
    struct Case {
        const char *text;
        std::optional<CellRange> want;
    } cases[] = {
        {"A1", CellRange{1, 1, 1, 1}},
        {"B5:W5", CellRange{5, 2, 1, 22}},
        {"$A$1:$C$12345", CellRange{1, 1, 12345, 3}},
        {"'売上'!IV2", CellRange{2, 256, 1, 1}},
        {"C3:A1", CellRange{1, 1, 3, 3}},
        {"A0", std::nullopt},
        {"合計", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseAddress(QString::fromUtf8(c.text)), c.want) << c.text;
    // The sheet name is cut out of a chart-style reference: the leading "=" and the quotes go, the
    // space inside the name stays.
    EXPECT_EQ(sheetOfAddress(QStringLiteral("='1月 売上'!R4C4:R9C4")), QStringLiteral("1月 売上"));
    // The reverse of the B5:W5 case above: the last column is worked out as 2 + 22 - 1 = 23, which
    // is W.
    EXPECT_EQ(absoluteAddress(CellRange{5, 2, 1, 22}), QStringLiteral("$B$5:$W$5"));
}

// Gives a test its own folder and its own application. Members are destroyed in reverse order, so
// the application and the books it still holds go before the folder with their files is removed.
class MemoryBook : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Application> app = createMemoryApplication();
    QString path(const char *name) { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(MemoryBook, EverythingAWriterPutsInSurvivesSaveAndOpen)
{
    auto book = app->add();
    auto sheet = book->activeSheet();
    sheet->setName(QStringLiteral("元シート"));
    // The "=" text is kept as written: the check after the open wants "=B2*100" back, not 1200, so
    // this backend is not expected to calculate.
    sheet->setValues(QStringLiteral("A1:C2"), {{QStringLiteral("月"), QStringLiteral("件数"), QStringLiteral("金額")},
                                               {QStringLiteral("1月"), 12, QStringLiteral("=B2*100")}});
    // A shorter row leaves the rest of the range empty.
    sheet->setValues(QStringLiteral("A3:C3"), {{QStringLiteral("2月")}});
    // The name has to exist before the next line uses it as an address. That write lands in A1 and
    // replaces the heading 月, which is why 売上表 is expected there later.
    book->defineName(QStringLiteral("タイトル"), QStringLiteral("元シート"), QStringLiteral("A1"));
    sheet->setValue(QStringLiteral("タイトル"), QStringLiteral("売上表"));
    sheet->setFontSize(QStringLiteral("A1"), 14);
    sheet->setInteriorColorIndex(QStringLiteral("A2:C2"), 34);
    sheet->setNumberFormat(QStringLiteral("C2"), QStringLiteral("#,##0"));
    // The display text begins with an apostrophe, the spreadsheet sign for plain text. It is not
    // part of the value: the cell reads back as 元シート without it.
    sheet->addHyperlink(QStringLiteral("A4"), QStringLiteral("'元シート'!A1"), QStringLiteral("'元シート"));
    sheet->setPageSetup(QStringLiteral("CenterHeader"), QStringLiteral("&A"));
    // The source A2:C3 is split by column: A gives the categories, B and C one series apiece,
    // hence the two series counted after the open.
    auto chart = sheet->addChart(QStringLiteral("グラフ 1"), QStringLiteral("E1:J10"), QStringLiteral("A2:C3"),
                                 chart_type::Line);
    chart->setMajorGridlines(ValueAxis, true);
    chart->setTitle(QStringLiteral("件数・金額"));
    chart->setHasLegend(true);
    book->addSheet(QStringLiteral("抽出条件"));
    // The palette has 56 colours, so 57 is the first index past its end. This and the unknown
    // property below must raise without spoiling the book that is saved next.
    EXPECT_THROW(sheet->setInteriorColorIndex(QStringLiteral("A1"), 57), Error);
    EXPECT_THROW(sheet->setPageSetup(QStringLiteral("NoSuchThing"), 1), Error);

    const QString file = path("売上.xls");
    book->saveAs(file, FileFormat::Excel97);
    // Saving renames the open book to the file's name without its folder.
    EXPECT_EQ(book->name(), QStringLiteral("売上.xls"));
    book->close();
    EXPECT_TRUE(app->workbookNames().isEmpty());

    // A second application reads the file, so nothing can come from the first one's memory. It is
    // a temporary that is gone after this statement, while the book it opened must stay usable for
    // all the checks below.
    auto again = createMemoryApplication()->open(file);
    EXPECT_EQ(again->sheetNames(), (QStringList{QStringLiteral("元シート"), QStringLiteral("抽出条件")}));
    auto s = again->sheet(QStringLiteral("元シート"));
    const Table t = s->values(QStringLiteral("A1:C3"));
    EXPECT_EQ(t[0][0].toString(), QStringLiteral("売上表"));
    EXPECT_EQ(t[1][1].toInt(), 12);
    EXPECT_EQ(t[1][2].toString(), QStringLiteral("=B2*100"));
    // The row given for A3:C3 had one value, so B3 must read as an invalid QVariant, not as an
    // empty text or a 0.
    EXPECT_FALSE(t[2][1].isValid());
    // Row 4 counts because the hyperlink put its text in A4. The chart lying over E1:J10 does not
    // widen the range beyond column C.
    EXPECT_EQ(s->usedRange(), (CellRange{1, 1, 4, 3}));
    EXPECT_EQ(again->namedRange(QStringLiteral("タイトル"))->range, (CellRange{1, 1, 1, 1}));
    EXPECT_EQ(s->fontSize(QStringLiteral("A1")), 14);
    EXPECT_EQ(s->interiorColorIndex(QStringLiteral("B2")), 34);
    EXPECT_EQ(s->numberFormat(QStringLiteral("C2")), QStringLiteral("#,##0"));
    EXPECT_EQ(s->hyperlink(QStringLiteral("A4")), QStringLiteral("'元シート'!A1"));
    EXPECT_EQ(s->value(QStringLiteral("A4")).toString(), QStringLiteral("元シート"));
    EXPECT_EQ(s->pageSetup(QStringLiteral("CenterHeader")).toString(), QStringLiteral("&A"));
    auto c = s->chart(QStringLiteral("グラフ 1"));
    // An assertion that ends the test here, as the lines below use the chart and would crash
    // without one.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->seriesCount(), 2);
    // Series count from 1 and their references come back in row and column numbers: B2:B3 is
    // R2C2:R3C2. Both series share column A as their categories.
    EXPECT_EQ(c->seriesValues(1), QStringLiteral("='元シート'!R2C2:R3C2"));
    EXPECT_EQ(c->seriesXValues(2), QStringLiteral("='元シート'!R2C1:R3C1"));
    EXPECT_TRUE(c->majorGridlines(ValueAxis));
    // Only the value axis was given gridlines, so this shows that the two axes are stored apart.
    EXPECT_FALSE(c->majorGridlines(CategoryAxis));
    EXPECT_EQ(c->title(), QStringLiteral("件数・金額"));
    EXPECT_TRUE(c->hasLegend());
}

TEST_F(MemoryBook, SheetsCopyBetweenBooksAndKeepTheirNamesUnique)
{
    auto model = app->add();
    model->activeSheet()->setName(QStringLiteral("シート一覧"));
    model->activeSheet()->setValue(1, 1, QStringLiteral("見出し"));
    auto out = app->add();
    out->activeSheet()->setName(QStringLiteral("A支店"));
    auto first = out->sheet(1);

    // The target sheet decides where the copy goes: it lands in the book of the sheet passed in,
    // not in the model's. It keeps its name, since that book has no シート一覧 yet, and becomes the
    // active sheet.
    auto copy = model->sheet(1)->copyBefore(*first);
    EXPECT_EQ(copy->index(), 1);
    EXPECT_EQ(out->activeSheet()->name(), QStringLiteral("シート一覧"));
    EXPECT_EQ(copy->value(1, 1).toString(), QStringLiteral("見出し"));
    // Changing the copy leaves the model alone.
    copy->setValue(1, 1, QStringLiteral("目次"));
    EXPECT_EQ(model->sheet(1)->value(1, 1).toString(), QStringLiteral("見出し"));

    // Copied beside itself, the sheet would repeat a name within one book, so the copy gets the
    // suffix _2.
    auto again = first->copyAfter(*first);
    EXPECT_EQ(again->name(), QStringLiteral("A支店_2"));
    EXPECT_EQ(out->sheetNames(),
              (QStringList{QStringLiteral("シート一覧"), QStringLiteral("A支店"), QStringLiteral("A支店_2")}));
    // Sheet names are compared without regard to case: a支店 collides with A支店, although the two
    // strings differ.
    EXPECT_THROW(again->setName(QStringLiteral("a支店")), Error);

    again->remove();
    copy->remove();
    EXPECT_EQ(out->sheetCount(), 1);
    // A book must keep at least one sheet, so removing the last one raises and the count stays at
    // 1.
    EXPECT_THROW(out->sheet(1)->remove(), Error);
    // Looking the book up by name gives the same book and not a snapshot: the removals made
    // through the other handle show here too.
    EXPECT_EQ(app->workbook(out->name())->sheetCount(), 1);
}

TEST_F(MemoryBook, CsvOfTheActiveSheetIsCp932AndRefusesWhatCp932CannotHold)
{
    auto book = app->add();
    auto s = book->activeSheet();
    // The sample holds what tends to break in CSV: a number that must get no separators, a
    // full-width space, the circled digit that CP932 has beyond plain JIS, and a comma inside a
    // field.
    s->setValues(QStringLiteral("A1:C2"), {{QStringLiteral("会員番号"), QStringLiteral("氏名"), QStringLiteral("住所")},
                                           {1234567, QStringLiteral("山田　太郎"), QStringLiteral("東京都①, 港区")}});
    const QString csv = path("TAVV000.CSV");
    book->saveAs(csv, FileFormat::Csv);
    // Compared as raw bytes, which fixes the encoding, the CRLF after the last row as well, and
    // the quoting: only the field with the comma is put in quotes.
    EXPECT_EQ(tavtest::readAll(csv), tavtest::sjis("会員番号,氏名,住所\r\n1234567,山田　太郎,\"東京都①, 港区\"\r\n"));

    auto opened = app->open(csv);
    EXPECT_EQ(opened->sheet(1)->value(2, 3).toString(), QStringLiteral("東京都①, 港区"));

    // Hangul has no place in CP932. The save must raise instead of writing question marks, and
    // must leave no partial file under the target name.
    s->setValue(3, 1, QStringLiteral("한국"));
    EXPECT_THROW(book->saveAs(path("bad.csv"), FileFormat::Csv), Error);
    EXPECT_FALSE(QFile::exists(path("bad.csv")));
}

TEST_F(MemoryBook, OpenFailuresAndAQuitApplicationRaise)
{
    EXPECT_THROW(app->open(path("none.xls")), Error);
    // The in-memory backend's own file is JSON, so a book with a password can be made by hand. It
    // is well formed apart from the flag, so the refusal comes from the password and not from a
    // parse error.
    tavtest::writeAll(path("locked.xls"), R"({"memorybook":1,"password":true,"sheets":[{"name":"S"}]})");
    EXPECT_THROW(app->open(path("locked.xls")), Error);
    tavtest::writeAll(path("garbage.xls"), "not a book");
    EXPECT_THROW(app->open(path("garbage.xls")), Error);
    // After the quit the object still exists, but a call on it must raise, as it would with an
    // office that has ended.
    app->quit();
    EXPECT_THROW(app->add(), Error);
}

TEST_F(MemoryBook, PrintedBookCarriesTheHeaderCodesOfEachSheet)
{
    auto book = app->add();
    book->activeSheet()->setName(QStringLiteral("1月"));
    book->activeSheet()->setValue(1, 1, QStringLiteral("売上一覧"));
    book->addSheet(QStringLiteral("2月"));
    for (int i = 1; i <= 2; ++i) {
        book->sheet(i)->setPageSetup(QStringLiteral("LeftHeader"), QStringLiteral("&F"));
        book->sheet(i)->setPageSetup(QStringLiteral("CenterHeader"), QStringLiteral("&A"));
        book->sheet(i)->setPageSetup(QStringLiteral("RightHeader"), QStringLiteral("&P/&N"));
    }
    // Saved before printing because &F prints the book's file name, and the check below looks for
    // 月報.xls on the page.
    book->saveAs(path("月報.xls"), FileFormat::Excel97);
    const QString pdf = path("out.pdf");
    // The argument is either a path or a printer: a .pdf path makes a file, while the unknown name
    // at the end of the test is taken as a printer and raises.
    book->printOut(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // False when pdftotext is not installed as well as when it hangs, so the test stops here
    // instead of checking an empty text.
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("月報.xls"))) << text.toStdString();
    // Page numbers run on through the whole book: two sheets of one page make 1/2 and 2/2, not 1/1
    // twice.
    EXPECT_TRUE(text.contains(QStringLiteral("1/2")));
    EXPECT_TRUE(text.contains(QStringLiteral("2/2")));
    EXPECT_TRUE(text.contains(QStringLiteral("2月")));
    EXPECT_TRUE(text.contains(QStringLiteral("売上一覧")));
    EXPECT_THROW(book->printOut(QStringLiteral("NoSuchPrinter")), Error);
}

TEST_F(MemoryBook, PrintQualityDraftAndBlackAndWhiteAreHeldAsTheOfficeHoldsThem)
{
    auto book = app->add();
    auto sheet = book->activeSheet();
    // Quality is a pair, across and down, even on a new sheet where nothing was set.
    EXPECT_EQ(sheet->pageSetup(QStringLiteral("PrintQuality")), QVariant(QVariantList{DefaultPrintQuality, DefaultPrintQuality}));
    EXPECT_EQ(sheet->pageSetup(QStringLiteral("Draft")), QVariant(false));
    struct Case {
        const char *property;
        QVariant given, held;
    };
    // One number, or a list of one, fills both directions: 150 is held as 150 and 150. The whole
    // number 1 given for Draft is held as a real true. The order matters, since 600 and 1200 is
    // the last quality set and is checked again at the end.
    const QList<Case> cases = {
        {"PrintQuality", 150, QVariantList{150, 150}},
        {"PrintQuality", QVariantList{600}, QVariantList{600, 600}},
        {"PrintQuality", QVariantList{600, 1200}, QVariantList{600, 1200}},
        {"Draft", 1, true},
        {"BlackAndWhite", true, true},
    };
    const QString file = path("品質.xls");
    for (const Case &c : cases) {
        sheet->setPageSetup(QLatin1String(c.property), c.given);
        book->saveAs(file, FileFormat::Excel97);
        // Read through a fresh application, so the normal form must be what is in the file and not
        // just what the open sheet answers.
        EXPECT_EQ(createMemoryApplication()->open(file)->sheet(1)->pageSetup(QLatin1String(c.property)), c.held)
            << c.property << " " << c.given.toString().toStdString();
    }
    // Refused are a text, zero, a list of three and an invalid value. The check after the loop
    // shows that a refused value leaves the earlier one in place.
    for (const QVariant &bad : {QVariant(QStringLiteral("高")), QVariant(0), QVariant(QVariantList{1, 2, 3}), QVariant()})
        EXPECT_THROW(sheet->setPageSetup(QStringLiteral("PrintQuality"), bad), Error) << bad.toString().toStdString();
    EXPECT_EQ(sheet->pageSetup(QStringLiteral("PrintQuality")), QVariant(QVariantList{600, 1200}));
}

// Page setup is held as the office holds it, by page style: the sheets of a
// book share it (a new sheet, a copy inside the book), a sheet copied into
// another book takes a copy along, and the print area is each sheet's own. A
// saved 97-2003 book keeps it per sheet. Both backends give the same.
TEST(PageSetupSharing, BothBackendsShareThePageSetupOfTheSheetsOfABook)
{
    QTemporaryDir dir;
    // Runs the same steps on whichever backend it is given and returns the answers as texts, so
    // one expected list serves both. The order of the readings must match the list below.
    auto observe = [&](Application &app, const QString &saved) {
        QStringList seen;
        auto header = [](Sheet &s) { return s.pageSetup(QStringLiteral("CenterHeader")).toString(); };
        auto book = app.add();
        auto one = book->sheet(1);
        // Added before anything is set: that its header changes later shows live sharing, not a
        // copy taken when the sheet was made.
        auto two = book->addSheet(QStringLiteral("二"));
        one->setPageSetup(QStringLiteral("CenterHeader"), QStringLiteral("&A"));
        one->setPageSetup(QStringLiteral("Draft"), true);
        one->setPageSetup(QStringLiteral("PrintArea"), QStringLiteral("$A$1:$B$2"));
        seen << header(*two) << two->pageSetup(QStringLiteral("Draft")).toString()
             << two->pageSetup(QStringLiteral("PrintArea")).toString();
        auto three = one->copyAfter(*two);
        // Set on the copy and read from the original, which proves the sharing in the other
        // direction as well.
        three->setPageSetup(QStringLiteral("RightFooter"), QStringLiteral("&P"));
        seen << one->pageSetup(QStringLiteral("RightFooter")).toString() << three->pageSetup(QStringLiteral("PrintArea")).toString();
        auto other = app.add();
        auto four = one->copyAfter(*other->sheet(1));
        // The copy now belongs to the other book. This footer must not reach the sheet it came
        // from, nor may its header spread to the sheet already in that book.
        four->setPageSetup(QStringLiteral("LeftFooter"), QStringLiteral("&F"));
        seen << header(*four) << header(*other->sheet(1)) << one->pageSetup(QStringLiteral("LeftFooter")).toString();
        book->saveAs(saved, FileFormat::Excel97);
        book->close();
        other->close();
        book = app.open(saved);
        // Changes only the first sheet of the reopened book. If the two still shared, the second
        // would answer 売上 in place of &A.
        book->sheet(1)->setPageSetup(QStringLiteral("CenterHeader"), QStringLiteral("売上"));
        seen << header(*book->sheet(2)) << book->sheet(2)->pageSetup(QStringLiteral("Draft")).toString();
        book->close();
        return seen;
    };
    // Ten readings in the order observe takes them. A QString() stands for an empty answer, since
    // a null and an empty QString compare equal.
    const QStringList shared = {
        QStringLiteral("&A"), QStringLiteral("true"), QString(), // the second sheet shares all but the print area
        QStringLiteral("&P"), QStringLiteral("$A$1:$B$2"),          // a copy inside the book shares, and has the area
        QStringLiteral("&A"), QString(), QString(),                 // a copy in another book is apart
        QStringLiteral("&A"), QStringLiteral("true"),               // the saved book's sheets are apart
    };
    auto memory = createMemoryApplication();
    EXPECT_EQ(observe(*memory, dir.filePath(QStringLiteral("記憶.xls"))), shared);
    auto office = createOfficeApplication();
    EXPECT_EQ(observe(*office, dir.filePath(QStringLiteral("表計算.xls"))), shared);
    office->quit();
}

// Both backends take every paper of the page setup screen's list and the
// zooms a 97-2003 book holds, and refuse the same others, so that a book
// gets the same page setup whichever backend the program runs on. A paper
// stays what it was in the saved book, read back by the office and by an
// independent reader.
TEST(PageSetupValues, BothBackendsTakeAndRefuseTheSamePapersAndZooms)
{
    QTemporaryDir dir;
    // Besides unlisted codes these hold values of the wrong kind: nothing at all, a paper's name
    // in place of its code, and a true, which would turn into 1 if it were simply converted.
    const QList<QVariant> refusedPapers = {256, 0, 2, 999, -1, QVariant(), QStringLiteral("A4"), true};
    // 10 and 400 are the ends of the range, with 9 and 401 just outside among the refused. A
    // number given as text is taken, but 55.5 is refused instead of rounded.
    const QList<QVariant> takenZooms = {10, 55, 400, QStringLiteral("120")};
    const QList<QVariant> refusedZooms = {1, 5, 9, 0, 401, 55.5, false, QVariant(), QStringLiteral("百")};
    auto observe = [&](Application &app, const QString &kind) {
        QStringList seen;
        auto book = app.add();
        auto sheet = book->sheet(1);
        for (const PaperSize &p : paperSizes()) {
            sheet->setPageSetup(QStringLiteral("PaperSize"), p.code);
            seen << QStringLiteral("%1=%2").arg(p.code).arg(sheet->pageSetup(QStringLiteral("PaperSize")).toInt());
        }
        // Records the message of the error, so the two backends must refuse in the same words. A
        // value wrongly taken leaves a line that the expected list does not have, which names the
        // property and the value.
        auto refuse = [&](const QString &property, const QList<QVariant> &values) {
            for (const QVariant &bad : values) {
                try {
                    sheet->setPageSetup(property, bad);
                    seen << property + QStringLiteral(" taken: ") + bad.toString();
                } catch (const Error &e) {
                    seen << e.text();
                }
            }
        };
        refuse(QStringLiteral("PaperSize"), refusedPapers);
        for (const QVariant &zoom : takenZooms) {
            sheet->setPageSetup(QStringLiteral("Zoom"), zoom);
            seen << sheet->pageSetup(QStringLiteral("Zoom")).toString();
        }
        refuse(QStringLiteral("Zoom"), refusedZooms);
        // Read after all the refusals: the last paper of the list and the zoom 120 must still be
        // there.
        seen << sheet->pageSetup(QStringLiteral("PaperSize")).toString() << sheet->pageSetup(QStringLiteral("Zoom")).toString();
        book->close();
        // Each paper through a saved book and back.
        for (const PaperSize &p : paperSizes()) {
            // The name is made of the backend and the paper's code, so the backends do not
            // overwrite each other's books. The office's files are read again by this name at the
            // end of the test.
            const QString path = dir.filePath(QStringLiteral("%1-%2.xls").arg(kind).arg(p.code));
            book = app.add();
            book->sheet(1)->setPageSetup(QStringLiteral("PaperSize"), p.code);
            book->saveAs(path, FileFormat::Excel97);
            book->close();
            book = app.open(path);
            seen << QStringLiteral("saved %1=%2").arg(p.code).arg(book->sheet(1)->pageSetup(QStringLiteral("PaperSize")).toInt());
            book->close();
        }
        return seen;
    };
    QStringList want;
    // arg() replaces both places marked %1 at once: a code of 9 would give "9=9", the paper set
    // and the same paper read.
    for (const PaperSize &p : paperSizes())
        want << QStringLiteral("%1=%1").arg(p.code);
    for (int i = 0; i < refusedPapers.size(); ++i)
        want << QStringLiteral("この用紙は扱えません");
    want << QStringLiteral("10") << QStringLiteral("55") << QStringLiteral("400") << QStringLiteral("120");
    for (int i = 0; i < refusedZooms.size(); ++i)
        want << QStringLiteral("拡大率が正しくありません");
    want << QString::number(paperSizes().last().code) << QStringLiteral("120");
    for (const PaperSize &p : paperSizes())
        want << QStringLiteral("saved %1=%1").arg(p.code);

    auto memory = createMemoryApplication();
    // Joined into one text with a line per reading, so a failure is shown as a difference of lines
    // with the Japanese legible.
    const std::string wanted = want.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(observe(*memory, QStringLiteral("memory")).join(QLatin1Char('\n')).toStdString(), wanted);
    auto office = createOfficeApplication();
    EXPECT_EQ(observe(*office, QStringLiteral("office")).join(QLatin1Char('\n')).toStdString(), wanted);
    office->quit();
    // The office's books carry the paper's own code.
    for (const PaperSize &p : paperSizes()) {
        const QJsonArray setups = tavtest::readXlsPrintSetups(dir.filePath(QStringLiteral("office-%1.xls").arg(p.code)));
        // One sheet per book means one setup record; more or fewer would make the index below
        // meaningless.
        ASSERT_EQ(setups.size(), 1);
        EXPECT_EQ(setups[0].toObject().value(QStringLiteral("paper")).toInt(), p.code) << p.name;
    }
}

// Every code a 97-2003 header holds stays a code on both backends: the date
// and time, the folder (alone too, though the office reads it from a book as
// the folder with the file's name), the looks, a font and a size, besides the file,
// sheet and page numbers; "&&" stays an "&" of the text. The office's saved
// book holds them as its header codes, in the shop's face.
TEST(PageSetupValues, HeaderCodesStayCodesOnBothBackends)
{
    QTemporaryDir dir;
    // An empty saved text means that the office writes the codes just as given; only cases it
    // rewrites carry a second form.
    struct Case {
        QString codes;
        QString saved; // as the office writes them (a look as a font's style)
    };
    // In the file the office turns bold and italic into font styles, while underline, strike and
    // the like stay codes. The style 標準 is stored as Regular. In "&&D" the doubled sign is an "&"
    // of the text, so a plain D follows and no date.
    const QList<Case> table = {
        {QStringLiteral("&P/&N &D &T &F &A"), QString()},
        {QStringLiteral("&Z&F"), QString()},
        {QStringLiteral("&Z"), QString()},
        {QStringLiteral("&Z &F &Z&F 〜&Z"), QString()},
        {QStringLiteral("&B太字&B &I斜体&I &U下線&U &E二重&E &S取消&S &X上&X &Y下&Y。"),
         QStringLiteral("&\"IPAPGothic,Bold\"太字&\"IPAPGothic,Regular\" &\"IPAPGothic,Italic\"斜体&\"IPAPGothic,Regular\" "
                        "&U下線&U &E二重&E &S取消&S &X上&X &Y下&Y。")},
        {QStringLiteral("&14見出し"), QString()},
        {QStringLiteral("&\"IPAMincho,標準\"明朝"), QStringLiteral("&\"IPAMincho,Regular\"明朝")},
        {QStringLiteral("100&&円 &&D"), QString()},
    };
    QStringList cases;
    for (const Case &c : table)
        cases << c.codes;
    auto observe = [&](Application &app, const QString &kind) {
        QStringList seen;
        for (int i = 0; i < cases.size(); ++i) {
            auto book = app.add();
            book->sheet(1)->setPageSetup(QStringLiteral("CenterHeader"), cases[i]);
            book->sheet(1)->setPageSetup(QStringLiteral("LeftFooter"), cases[i]);
            // Three readings per case: header and footer before the save, then the header after
            // the reopening. The codes must come back as given, also where the file holds the
            // rewritten form.
            seen << book->sheet(1)->pageSetup(QStringLiteral("CenterHeader")).toString()
                 << book->sheet(1)->pageSetup(QStringLiteral("LeftFooter")).toString();
            // Named by the case's index, as the codes have quotes and signs unfit for a file name.
            const QString path = dir.filePath(QStringLiteral("%1-%2.xls").arg(kind).arg(i));
            book->saveAs(path, FileFormat::Excel97);
            book->close();
            book = app.open(path);
            seen << book->sheet(1)->pageSetup(QStringLiteral("CenterHeader")).toString();
            // Saved again as it was opened, the book keeps its codes.
            book->saveAs(dir.filePath(QStringLiteral("%1-%2-again.xls").arg(kind).arg(i)), FileFormat::Excel97);
            book->close();
        }
        return seen.join(QLatin1Char('\n')).toStdString();
    };
    QStringList want;
    for (const QString &c : cases)
        want << c << c << c;
    auto memory = createMemoryApplication();
    EXPECT_EQ(observe(*memory, QStringLiteral("memory")), want.join(QLatin1Char('\n')).toStdString());
    auto office = createOfficeApplication();
    EXPECT_EQ(observe(*office, QStringLiteral("office")), want.join(QLatin1Char('\n')).toStdString());
    office->quit();
    // Both the first save and the save of the reopened book are read, since codes could survive
    // one pass through the format and be changed by the second.
    for (int i = 0; i < cases.size(); ++i)
        for (const char *again : {"", "-again"}) {
            const QJsonArray setups = tavtest::readXlsPrintSetups(dir.filePath(QStringLiteral("office-%1%2.xls").arg(i).arg(QLatin1String(again))));
            ASSERT_EQ(setups.size(), 1);
            const QString saved = table[i].saved.isEmpty() ? cases[i] : table[i].saved;
            // The record keeps the left, centre and right parts in one text, with &C or &L opening
            // a part. Only one part was set in the header and one in the footer, so the prefix and
            // the codes are the whole text.
            EXPECT_EQ(setups[0].toObject().value(QStringLiteral("headerText")).toString().toStdString(),
                      (QStringLiteral("&C") + saved).toStdString()) << again;
            EXPECT_EQ(setups[0].toObject().value(QStringLiteral("footerText")).toString().toStdString(),
                      (QStringLiteral("&L") + saved).toStdString()) << again;
        }

    // Printed, the date and time are today's and the folder is the book's.
    auto book = memory->add();
    book->sheet(1)->setPageSetup(QStringLiteral("CenterHeader"), QStringLiteral("&D &T &Z 100&&円"));
    // The folder code needs a saved book: before this the book has no folder to print.
    book->saveAs(dir.filePath(QStringLiteral("日付.xls")), FileFormat::Excel97);
    const QString pdf = dir.filePath(QStringLiteral("日付.pdf"));
    // Taken before the printing. The date check accepts this day or the current one, so a run
    // across midnight does not fail.
    const QDateTime before = QDateTime::currentDateTime();
    book->printOut(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    // Read back as its letters: a "fi" of a folder's name is drawn as one ligature glyph.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(text.contains(before.toString(QStringLiteral("yyyy/MM/dd"))) || text.contains(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd"))))
        << text.toStdString();
    // The folder is printed with a slash at its end, ready to be followed by a file name.
    EXPECT_TRUE(text.contains(dir.path() + QLatin1Char('/'))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("100&円"))) << text.toStdString();
    // A leftover &D would mean that the code was printed as text instead of being replaced by the
    // date.
    EXPECT_FALSE(text.contains(QStringLiteral("&D"))) << text.toStdString();
}
