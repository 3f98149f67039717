// Sheets spread over serial-numbered books, each with its index sheet: the
// split points, the index links, interruption, a run without items and the
// count messages.
#include "workbooks/multibook.h"

#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

// The text in B1 of the model sheet turns up on the numbered sheets made from it. With backLink
// off that cell is empty, although the template still holds the text.
excel::TemplateDefinition numberTemplate()
{
    return {QStringLiteral("TAVYP99X"), [](excel::Workbook &b) {
                b.sheet(1)->setName(QString::fromUtf8(ModelSheetName));
                b.sheet(1)->setValue(QStringLiteral("B1"), QStringLiteral("目次へ"));
                b.addSheet(QString::fromUtf8(ConditionSheetName));
            }};
}

// One split run on the in-memory spreadsheet. The callbacks capture the object itself, so it must
// stay where it was built; labels, messages and done collect what the run reports. app stands
// before w, so the books held in w are released before the application is destroyed.
struct SplitRun {
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;
    QStringList labels, messages;
    MultiBookRun run;
    int cancelAt = 0; // items done when the user interrupts
    int done = 0;

    SplitRun()
    {
        // The template file has to be on disk before openWriterBooks, which is given its path.
        excel::writeTemplateBook(*app, numberTemplate(), dir.path());
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), QStringLiteral("TAVYP99X"))));
        run.savingLabels = true;
        run.label = [&](const QString &t) { labels << t; };
        run.message = [&](const QString &m) { messages << m; };
        run.progress = [&](qint32 d, qint32) { done = d; };
        // Tests for equality with the count last reported through progress, so the run must report
        // exactly that number before it asks. With cancelAt at 0 the run is never interrupted.
        run.cancelled = [&] { return cancelAt > 0 && done == cancelAt; };
        run.writeSheet = [](WriterState &w, int index) {
            w.current->setValue(QStringLiteral("A3"), index + 1);
            return QStringLiteral("OK");
        };
        // The first string ends up in C1 of the index, the second is joined with 番号 in C2 and D5,
        // and the last two form the range 00001～99999 in C3.
        run.writeIndex = [](WriterState &w, const BookSheetList &sheets, bool) {
            return SP_WriteNumberIndexSheet(w, {QStringLiteral("メール番号内容"), QStringLiteral("メール"),
                                                QStringLiteral("00001"), QStringLiteral("99999")},
                                            sheets);
        };
    }
    QString base() const { return dir.path() + QStringLiteral("/内容"); }
    // Items are numbered from 1 and padded to five digits: item 7 is sheet 00007 with the title
    // 件名7. The base path has no extension; the run adds the serial number and .XLS.
    MultiBookResult split(int items)
    {
        QList<MultiBookItem> list;
        for (int i = 1; i <= items; ++i)
            list << MultiBookItem{QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("件名%1").arg(i)};
        return runMultiBookSplit(w, base(), list, run);
    }
    QStringList sheetsOf(const QString &path) { return app->open(path, true)->sheetNames(); }
};

} // namespace

TEST(MultiBook, BooksFillInTurnAndEachEndsWithItsIndex)
{
    SplitRun r;
    r.run.perBook = 10;
    const MultiBookResult res = r.split(25);
    // 25 items at 10 per book give 10, 10 and 5, hence three books. Once serial numbers are used,
    // no book under the plain name may remain beside them.
    ASSERT_EQ(res.books, (QStringList{r.base() + "-001.XLS", r.base() + "-002.XLS", r.base() + "-003.XLS"}));
    EXPECT_TRUE(res.complete);
    EXPECT_TRUE(r.labels.contains(QStringLiteral("1個目のブック保存中")));
    EXPECT_EQ(r.labels.last(), QStringLiteral("3個目のブック保存中"));
    EXPECT_FALSE(QFile::exists(r.base() + ".XLS"));

    const QStringList third = r.sheetsOf(res.books[2]);
    EXPECT_EQ(third, (QStringList{"00021", "00022", "00023", "00024", "00025", "抽出条件"}));
    auto book = r.app->open(res.books[1], true);
    EXPECT_EQ(book->sheetCount(), 11);
    EXPECT_EQ(book->sheet(1)->name(), QStringLiteral("00011"));
    EXPECT_EQ(book->sheet(1)->value(QStringLiteral("B1")).toString(), QStringLiteral("目次へ"));
    auto index = book->sheet(QString::fromUtf8(ConditionSheetName));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->value(QStringLiteral("C1")).toString(), QStringLiteral("メール番号内容"));
    EXPECT_EQ(index->value(QStringLiteral("C2")).toString(), QStringLiteral("抽出条件:メール番号"));
    EXPECT_EQ(index->value(QStringLiteral("C3")).toString(), QStringLiteral("00001～99999"));
    EXPECT_EQ(index->value(QStringLiteral("D5")).toString(),
              QStringLiteral("メール番号をクリックすると該当シートに移動します"));
    // A digit-only sheet name stays a text and is quoted in the link.
    EXPECT_EQ(index->hyperlink(QStringLiteral("C6")), QStringLiteral("'00011'!B1"));
    // Links start in row 6, so the ten items of book 2 fill rows 6 to 15: item 11 in row 6, item
    // 20 in row 15.
    EXPECT_EQ(index->value(QStringLiteral("D15")).toString(), QStringLiteral("件名20"));
    EXPECT_TRUE(index->value(QStringLiteral("C16")).toString().isEmpty());
}

TEST(MultiBook, InterruptionAndRunsWithoutItems)
{
    {
        // Interrupted as the seventh sheet of book 2 is about to be made.
        SplitRun r;
        r.run.perBook = 10;
        r.run.backLink = false;
        // Book 1 takes 10 items and book 2 takes six, 11 to 16, before the run stops; with its
        // index the second book has 7 sheets.
        r.cancelAt = 16;
        const MultiBookResult res = r.split(30);
        // An interrupted run reports itself as incomplete, yet the part-filled book is saved,
        // listed and given its index.
        EXPECT_FALSE(res.complete);
        ASSERT_EQ(res.books, (QStringList{r.base() + "-001.XLS", r.base() + "-002.XLS"}));
        auto book = r.app->open(res.books[1], true);
        EXPECT_EQ(book->sheetCount(), 7);
        EXPECT_TRUE(book->sheet(1)->value(QStringLiteral("B1")).toString().isEmpty());
        auto index = book->sheet(QString::fromUtf8(ConditionSheetName));
        // Item 16 is the sixth of its book, so its link is in row 6 + 5 = 11. Row 12 would belong
        // to item 17, which was not made.
        EXPECT_EQ(index->hyperlink(QStringLiteral("C11")), QStringLiteral("'00016'!B1"));
        EXPECT_TRUE(index->hyperlink(QStringLiteral("C12")).isEmpty());
    }
    {
        SplitRun r;
        // Without items there is still one book, holding just the index sheet, and neither its
        // name nor its label carries a number.
        const MultiBookResult res = r.split(0);
        ASSERT_EQ(res.books, QStringList{r.base() + ".XLS"});
        EXPECT_EQ(r.sheetsOf(res.books[0]), QStringList{QString::fromUtf8(ConditionSheetName)});
        EXPECT_EQ(r.labels, QStringList{QStringLiteral("ブック保存中")});
    }
    {
        // Exactly one book's worth: one book without a serial number.
        SplitRun r;
        r.run.perBook = 3;
        const MultiBookResult res = r.split(3);
        ASSERT_EQ(res.books, QStringList{r.base() + ".XLS"});
        // Three item sheets and the index. A count equal to perBook must not open a second book,
        // which would bring in the serial numbers.
        EXPECT_EQ(r.sheetsOf(res.books[0]).size(), 4);
    }
    {
        // A template without the model sheet: the message, and the book is still saved.
        SplitRun r;
        // A fresh book takes the place of the opened template, so the model sheet cannot be found
        // by its name.
        r.w.templ = r.app->add();
        const MultiBookResult res = r.split(2);
        EXPECT_FALSE(res.complete);
        ASSERT_FALSE(r.messages.isEmpty());
        EXPECT_TRUE(r.messages.first().endsWith(QStringLiteral("元ブック に 元シートがない")));
        EXPECT_EQ(res.books.size(), 1);
    }
}

TEST(MultiBook, CountMessagesAndBookNames)
{
    // Both numbers are printed in full-width digits with a full-width comma between thousands:
    // 12345 becomes １２，３４５. Form B differs by saying that a serial number is added to the book
    // names.
    EXPECT_EQ(countMessage(CountMessageForm::A, 251, 250),
              QStringLiteral("対象データが２５１件あります。\r\r１ブック２５０シートに分割して作成します。\r"
                             "なお、処理終了後に表示されるのは、作成した最初のブックのみです。"));
    EXPECT_EQ(countMessage(CountMessageForm::B, 12345, 10),
              QStringLiteral("対象データが１２，３４５件あります。\r\r１ブック１０シートに分割して作成し、\r"
                             "各ブック名の後ろに連番を付加して作成します。\r\r"
                             "なお、処理終了後に表示されるのは、作成した最初のブックのみです。"));
    // The base name loses the spaces around it, the full-width one included, and its .xls. Three
    // digits are a minimum for the serial number: 1000 gives -1000.
    EXPECT_EQ(bookFileName(bookBaseName(QStringLiteral(" /d/report.xls　")), 1000, 1000),
              QStringLiteral("/d/report-1000.XLS"));
}
