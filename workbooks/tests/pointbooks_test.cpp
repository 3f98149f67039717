// The point-customer books on the in-memory spreadsheet: bins from row 4 with
// the average formula, charts bound under the sheet's quoted name, the chart
// options, the condition sheet with the raw data in blocks, and an
// interrupted run that still saves a book that says so.
#include "workbooks/pointbooks.h"
#include "workbooks/sheetnames.h"
#include "workbooks/templates.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"
#include "common/testsupport/tinydisk.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

TEST(SheetNames, NamesTheSpreadsheetAcceptsAndQuotedReferences)
{
    // Forbidden characters become underscores, apostrophes at the ends are dropped, and an empty
    // name turns into Sheet. Names are cut to 31 characters. A taken name, compared without regard
    // to case, gets the first free number from 2 on; the suffix counts towards the limit, so a
    // full name is cut to 27 characters before " (2)" is added.
    const struct {
        const char *wanted;
        QStringList taken;
        const char *name;
    } cases[] = {
        {"売上", {}, "売上"},
        {"a:b\\c/d?e*f[g]h", {}, "a_b_c_d_e_f_g_h"},
        {"'引用'", {}, "引用"},
        {"", {}, "Sheet"},
        {"1234567890123456789012345678901234567890", {}, "1234567890123456789012345678901"},
        {"売上", {QStringLiteral("売上")}, "売上 (2)"},
        {"sheet1", {QStringLiteral("Sheet1"), QStringLiteral("sheet1 (2)")}, "sheet1 (3)"},
        {"1234567890123456789012345678901", {QStringLiteral("1234567890123456789012345678901")},
         "123456789012345678901234567 (2)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validSheetName(QString::fromUtf8(c.wanted), c.taken), QString::fromUtf8(c.name)) << c.wanted;
    // The numbers are first row, first column, last row, last column. The sheet name is put in
    // quotes and an apostrophe inside it is doubled; without that, O'Neil would end the quoted
    // name early. The A1 form has no equals sign.
    EXPECT_EQ(r1c1Reference(QStringLiteral("00012"), 4, 3, 15, 3), QStringLiteral("='00012'!R4C3:R15C3"));
    EXPECT_EQ(r1c1Reference(QStringLiteral("O'Neil"), 1, 1, 1, 1), QStringLiteral("='O''Neil'!R1C1"));
    EXPECT_EQ(a1Reference(QStringLiteral("2010 春"), QStringLiteral("A1")), QStringLiteral("'2010 春'!A1"));
}

namespace {

// A writer's state just before its bins are written: the template of that one program is on disk,
// the books are open and w.current is the copy of the model sheet under the title from info.
struct MemoryRun {
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;
    const PointWriterInfo &info;
    explicit MemoryRun(const char *program) : info(*pointWriterInfo(QString::fromUtf8(program)))
    {
        for (const excel::TemplateDefinition &d : workbookTemplateDefinitions())
            if (d.program == info.program)
                excel::writeTemplateBook(*app, d, dir.path());
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), info.program)));
        // copyModelSheet answers with a message when something is wrong, so an empty result means
        // success.
        EXPECT_FALSE(copyModelSheet(w, info.sheetTitle));
        // Moves on past the heading rows; the first bin is then expected in row 4.
        w.row += 2;
    }
};

// Bin k has count k and total k * 1000, so bin 3 holds 3 and 3000. Bin 2 is the exception, an
// amount of 500 with a count of 0, to reach the case where an average would divide by zero.
PointBins someBins(int n)
{
    PointBins b;
    for (int k = 1; k <= n; ++k) {
        b.counts << (k == 2 ? 0 : k);
        b.totals << (k == 2 ? 500 : k * 1000) * kCurrencyScale;
    }
    return b;
}

} // namespace

TEST(PointBooks, BinRowsChartsAndOptions)
{
    MemoryRun r("TAVYP02X");
    std::shared_ptr<excel::Sheet> s = r.w.current;
    ASSERT_TRUE(writeBinRows(r.w, r.info, someBins(12), {}));
    // Column C is the count, D the amount and E the average. The in-memory spreadsheet gives the
    // formula back as text. Row 5 has count 0 and gets a plain 0 in place of the formula.
    EXPECT_EQ(s->values(QStringLiteral("C4:E5")),
              (excel::Table{{1.0, 1000.0, QStringLiteral("=D4/C4")}, {0.0, 500.0, 0.0}}));
    EXPECT_EQ(s->value(QStringLiteral("B15")), QStringLiteral("12月"));
    // The row is left on the last bin written: 4 + 12 - 1 = 15.
    EXPECT_EQ(r.w.row, 15);

    // A sheet whose name starts with a digit still gets its own rows charted.
    s->setName(QStringLiteral("2010年"));
    // The references carry the name the sheet has at this moment, so the renaming comes first.
    // Twelve bins from row 4 end in row 15; values are taken from column D, labels from column B.
    bindPointCharts(*s, 12);
    EXPECT_EQ(s->chart(QString::fromUtf8(PointChart1))->seriesValues(1), QStringLiteral("='2010年'!R4C4:R15C4"));
    EXPECT_EQ(s->chart(QString::fromUtf8(PointChart2))->seriesXValues(1), QStringLiteral("='2010年'!R4C2:R15C2"));

    std::shared_ptr<excel::Chart> c1 = s->chart(QString::fromUtf8(PointChart1));
    // Switched on beforehand, so that the blank options record has something to switch off.
    c1->setDataTable(true);
    applyChartOptions(*s, excel::ChartOptionsRecord{}); // no options file: data tables off, no gridlines added
    EXPECT_FALSE(c1->hasDataTable());
    EXPECT_FALSE(c1->majorGridlines(excel::CategoryAxis));
    excel::ChartOptionsRecord on;
    on.xGrid = on.yGrid = on.dataTable = QStringLiteral("1");
    c1->setDataTable(true);
    applyChartOptions(*s, on);
    EXPECT_TRUE(c1->hasDataTable());
    EXPECT_TRUE(c1->majorGridlines(excel::CategoryAxis));
    EXPECT_TRUE(s->chart(QString::fromUtf8(PointChart2))->majorGridlines(excel::ValueAxis));
}

TEST(PointBooks, InterruptedRunKeepsItsRowsAndSavesAnIncompleteBook)
{
    MemoryRun r("TAVYP02X");
    std::shared_ptr<excel::Sheet> s = r.w.current;
    int asked = 0;
    // The fifth question is answered with yes. By then the fifth row is in place, so C8 holds 5
    // and C9 is untouched: the run asks after a row, not before it.
    EXPECT_FALSE(writeBinRows(r.w, r.info, someBins(12), [&] { return ++asked == 5; }));
    EXPECT_EQ(s->value(QStringLiteral("C8")), 5.0);
    EXPECT_EQ(s->value(QStringLiteral("C9")), QVariant());

    // A log of 250 lines goes in blocks at r, r + 100 and 50 rows from r + 200.
    QStringList lines;
    for (int i = 1; i <= 250; ++i)
        lines << QStringLiteral("%1,20100315,1,0, 100, 100, 1").arg(i, 7, 10, QLatin1Char('0'));
    const QString log = r.dir.path() + QStringLiteral("/TAVYP02.LOG");
    // Written as the data step writes it: Shift-JIS with a line break after the last line as well.
    // That final break must not become a row 251.
    ASSERT_TRUE(tavtest::writeAll(log, codec::toSjis(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))));
    ConditionSheetRun run;
    run.title = r.info.conditionTitle;
    run.conditionTable = {{QStringLiteral("必須"), QStringLiteral("最終来店日"), QStringLiteral("指定"), QStringLiteral("2010/01/01～")}};
    run.rawData = true;
    run.logPath = log;
    run.rawHeadings = r.info.rawHeadings;
    run.incomplete = true;
    ASSERT_FALSE(writePointConditionSheet(r.w, run));
    // The condition sheet is now the current one; s still refers to the data sheet.
    std::shared_ptr<excel::Sheet> c = r.w.current;
    EXPECT_EQ(c->name(), QStringLiteral("抽出条件"));
    EXPECT_EQ(c->value(QStringLiteral("C1")), r.info.conditionTitle);
    EXPECT_EQ(c->value(QStringLiteral("E1")), incompleteNote());
    // The condition row starts in C3, so its fourth text is in F3.
    EXPECT_EQ(c->value(QStringLiteral("F3")), QStringLiteral("2010/01/01～"));
    EXPECT_EQ(c->value(QStringLiteral("B6")), QStringLiteral("以降は原始データ"));
    EXPECT_EQ(c->value(QStringLiteral("B11")), QStringLiteral("会員番号"));
    EXPECT_EQ(c->value(QStringLiteral("H11")), QStringLiteral("※２"));
    // The spreadsheet turns the member number 0000001 into the number 1, so the leading zeros are
    // gone here.
    EXPECT_EQ(c->value(QStringLiteral("B12")), 1.0);
    EXPECT_FALSE(c->value(QStringLiteral("C12")).isNull()); // the date as the spreadsheet takes it
    EXPECT_EQ(c->value(QStringLiteral("C12")), QStringLiteral("2010/03/15")); // the purchase date with slashes
    EXPECT_EQ(c->value(QStringLiteral("B261")), 250.0);
    EXPECT_EQ(c->value(QStringLiteral("B262")), QVariant());

    // Has to wait until the two sheets exist, since a workbook cannot be left without a sheet.
    deleteDefaultSheets(r.w);
    EXPECT_EQ(r.w.output->sheetNames(), (QStringList{r.info.sheetTitle, QStringLiteral("抽出条件")}));
    // An older book at the path is replaced by the new one.
    const QString out = r.dir.path() + QStringLiteral("/出力/顧客_ポイント顧客月別.XLS");
    QDir().mkpath(r.dir.path() + QStringLiteral("/出力"));
    ASSERT_TRUE(tavtest::writeAll(out, "old"));
    saveOutputBook(r.w, out);
    // Exactly one file may be in the folder: neither the old book under another name nor a
    // temporary file stays behind.
    EXPECT_EQ(QDir(r.dir.path() + QStringLiteral("/出力")).entryList(QDir::Files), QStringList{QStringLiteral("顧客_ポイント顧客月別.XLS")});
    // A second application has to load the book from disk, so the check does not rest on the copy
    // still open in the first.
    auto check = excel::createMemoryApplication();
    EXPECT_EQ(check->open(out)->sheetNames().first(), r.info.sheetTitle);
    // A book named without an extension is saved as an .xls book.
    EXPECT_EQ(saveOutputBook(r.w, r.dir.path() + QStringLiteral("/出力/月報")), r.dir.path() + QStringLiteral("/出力/月報.xls"));
    EXPECT_TRUE(QFile::exists(r.dir.path() + QStringLiteral("/出力/月報.xls")));
}

TEST(PointBooks, ABookThatCannotBeSavedIsNamedAsAskedForWithTheReason)
{
    // When this returns true, the rest of the test is not run in this call.
    if (tinydisk::ranInOwnNamespaces())
        return;
    MemoryRun r("TAVYP02X");
    // A disk of its own that takes no writes.
    const QString disk = r.dir.path() + QStringLiteral("/読取専用");
    QDir().mkpath(disk);
    // Mounting needs rights the user may not have. Any result but 0, including the negative ones
    // for a program that cannot be started, skips the test instead of failing it.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                     QStringLiteral("size=1m,ro"), QStringLiteral("tmpfs"), disk}) != 0)
        TAV_SKIP_FOR_MISSING_PEER("no file system can be mounted here");
    const QString out = disk + QStringLiteral("/月報.xls");
    try {
        saveOutputBook(r.w, out);
        ADD_FAILURE() << "saved onto a read-only disk";
    } catch (const excel::Error &e) {
        // The message has to name the path the caller asked for, followed by the reason on a line
        // of its own.
        EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + out +
                                QStringLiteral("\r保存先のフォルダに書き込む権限がありません"))
            << e.what();
    }
    // Unmounted before r goes out of scope, because its temporary folder cannot be removed while a
    // disk is mounted in it. ADD_FAILURE does not leave the function, so this line is reached
    // after an unexpected success too.
    QProcess::execute(QStringLiteral("umount"), {disk});
}

TEST(PointBooks, TemplateWithoutConditionModelGivesItsMessage)
{
    QTemporaryDir dir;
    auto app = excel::createMemoryApplication();
    auto t = app->add();
    // This template has the model sheet but no condition sheet: copying the model works, and the
    // message comes from the condition step.
    t->sheet(1)->setName(QString::fromUtf8(ModelSheetName));
    const QString path = dir.path() + QStringLiteral("/T.EXL");
    t->saveAs(path, excel::FileFormat::Excel97);
    t->close();
    WriterState w;
    // A missing template is reported as false without an exception, and the same state can be used
    // for the next attempt.
    EXPECT_FALSE(openWriterBooks(w, *app, dir.path() + QStringLiteral("/NONE.EXL")));
    ASSERT_TRUE(openWriterBooks(w, *app, path));
    ASSERT_FALSE(copyModelSheet(w, QStringLiteral("x")));
    const std::optional<QString> m = writePointConditionSheet(w, ConditionSheetRun{});
    // Stops the test before the empty optional is dereferenced.
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->endsWith(QStringLiteral("\r元ブック に 抽出条件という名前のシートがない")));
    EXPECT_EQ(templateMissingMessage(QStringLiteral("/p/TAVYP02X.EXL")),
              QStringLiteral("必要な下記ファイルがありません。\r/p/TAVYP02X.EXL\r処理は続行できません。\r"));
}
