// The analysis books: sheets filled from small scored tables and tallies with
// the in-memory spreadsheet, a whole RFM run from its screens into a saved
// book, and one book written by the real office read back with python3-xlrd.
#include "analysis/workbooks/analysisbooks.h"
#include "analysis/workbooks/analysisrun.h"
#include "analysis/decile/decilesettings.h"
#include "analysis/workbooks/tests/rfmscreenrun.h"

#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/testsupport/testsupport.h"
#include "data/records.h"
#include "data/tests/fixture.h"
#include "excel/cells.h"
#include "excel/templatebooks.h"
#include "selection/conditionscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace analysisbooks;
using analysis::groupIndex;

namespace {

// Writes one customer straight into the customer table through the record layer, without any
// screen. Amount, visits and last visit date vary per test because the analyses rank on them. Shop
// number and visit time are the same for each customer.
void addCustomer(Database &db, const QString &member, qint32 amount, qint32 visits, const QString &last,
                 const QString &sex = "1", const QString &class1 = "")
{
    CustomerRecord c;
    c.M1KaiBan = member;
    c.M1MisBan = "001";
    c.M1SakRgk = amount;
    c.M1SakRik = visits;
    c.M1SakHby = last;
    c.M1SakHbh = "1230";
    c.M1KhSeib = sex;
    c.M1KhNamZ = "山田　" + member;
    c.M1BunJC1 = class1;
    // The insert text is built from the table definition, so the column list follows the table and
    // only the record fields above need care here.
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}

// One in-memory spreadsheet with a template book built for the given program and an empty output
// book, both wired into a WriterState. The say callback captures this, so an instance has to stay
// where it was constructed.
struct Books {
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;
    // Messages the writers give through w.say, in order. Tests compare the whole list, so an extra
    // message fails them as well as a lost one.
    QStringList said;
    explicit Books(const QString &program)
    {
        w.tpl = app->add();
        for (const excel::TemplateDefinition &d : analysisTemplateDefinitions())
            if (d.program == program)
                d.build(*w.tpl);
        w.out = app->add();
        w.say = [this](const QString &t) { said << t; };
    }
    QVariant at(const QString &sheet, const QString &cell) { return w.out->sheet(sheet)->value(cell); }
    QString text(const QString &sheet, const QString &cell) { return at(sheet, cell).toString(); }
};

// The in-memory spreadsheet with both template books in a program folder of
// its own; the book shown at the end of a run is kept in shown.
struct MemoryOffice {
    QTemporaryDir programs;
    QStringList shown;
    MemoryOffice()
    {
        // The environment variable has to be set before the run under test makes its spreadsheet.
        // The destructor unsets it so that later tests are not tied to the in-memory one.
        qputenv("TAV_SPREADSHEET", "memory");
        tav::setProgramFolder(programs.path() + "/");
        auto app = excel::createMemoryApplication();
        // All template books are saved as files here, because a run from the screens opens its
        // template from the program folder and does not receive a built book as Books does.
        for (const excel::TemplateDefinition &d : analysisTemplateDefinitions())
            excel::writeTemplateBook(*app, d, programs.path() + "/");
        // Replaces the step that shows the finished book: the command is kept for the test and
        // true reports success, so no outside program is started. The tests expect the book path
        // as the last element.
        setShowBookRunner([this](const QStringList &command) {
            shown = command;
            return true;
        });
    }
    ~MemoryOffice()
    {
        // The runner captures this, so it is taken out before the object goes. The condition
        // module is reset too, which keeps selections of one run out of the next test.
        setShowBookRunner({});
        selection::resetConditionModule();
        qunsetenv("TAV_SPREADSHEET");
    }
};

// Limits for R, F and M, in that order. R grows as the score falls (30 for score 5, 180 for score
// 2), while F and M shrink (50 down to 2, 100 down to 10).
analysis::ThresholdSet sampleThresholds()
{
    auto th = [](const char *t5, const char *t4, const char *t3, const char *t2) {
        // The list is indexed by score: place 0 is empty and scores 1 and 2 share one limit. For R
        // this gives "", 180, 180, 90, 60, 30.
        return analysis::Thresholds{QString(), t2, t2, t3, t4, t5};
    };
    return {th("30", "60", "90", "180"), th("50", "30", "10", "2"), th("100", "50", "20", "10")};
}

} // namespace

TEST(AnalysisBooks, ConditionsParameterValueAndViewpointSheets)
{
    Books b("TAVFP80X");
    ConditionsSheet c;
    c.title = "RFM分析";
    c.index = {"RFM解析パラメータ", "グループ値"};
    // The four texts of a condition go side by side from column B, so the date range, the fourth,
    // is looked for in E8.
    c.conditions = {{"ポイント情報", "最終来店日", "指定（かつ）", "2026/01/01～2026/12/15"}};
    c.detail = true;
    c.detailFrom = "20260101";
    c.detailTo = "20261130";
    c.replaceLastVisit = true;
    writeConditionsSheet(b.w, c);
    EXPECT_EQ(b.text("抽出条件", "B1"), "RFM分析");
    EXPECT_EQ(b.text("抽出条件", "B3"), "RFM解析パラメータ");
    // Index entries start at B3, one per row. The second one, in B4, links to cell B1 of the sheet
    // it names.
    EXPECT_EQ(b.w.out->sheet("抽出条件")->hyperlink("B4"), "'グループ値'!B1");
    EXPECT_EQ(b.text("抽出条件", "B7"), "抽出条件");
    EXPECT_EQ(b.text("抽出条件", "E8"), "2026/01/01～2026/12/15");
    // Row 7 holds the conditions heading and row 8 the only condition, which puts the heading of
    // the detail block in row 10. Another condition in this test would call for other row numbers
    // here.
    EXPECT_EQ(b.text("抽出条件", "B10"), "購買日付詳細指定");
    EXPECT_EQ(b.text("抽出条件", "E11"), "2026/01/01～2026/11/30");
    EXPECT_EQ(b.text("抽出条件", "C12"), "最終来店日を購買日付詳細範囲の日付とする。");

    analysis::Grouping g = analysis::sampleGrouping();
    writeRfmParameterSheet(b.w, "20261219", sampleThresholds(), g);
    const QString p = "RFM解析パラメータ";
    EXPECT_EQ(b.text(p, "K4"), "2026/12/19");
    // Three cells joined into one comparison: 30 and 180 are the R limits for scores 5 and 2, and
    // 10 is a limit from the rows below.
    EXPECT_EQ(b.text(p, "C5") + b.text(p, "F5") + b.text(p, "F7"), "3018010");
    // The sheet has three grids, seven rows apart. Each begins with cell 555 in column C and ends
    // with 111 four rows down in column AI.
    for (const char *cell : {"C12", "C19", "C26"})
        EXPECT_EQ(b.text(p, cell), "555") << cell;
    for (const char *cell : {"AI16", "AI23", "AI30"}) {
        EXPECT_EQ(b.text(p, cell), "111") << cell;
        EXPECT_EQ(b.w.out->sheet(p)->interiorColorIndex(cell), 15) << cell; // unclassified
    }
    EXPECT_EQ(b.w.out->sheet(p)->interiorColorIndex("C12"), 3); // group A

    analysis::RfmGroupTallies t{};
    t[groupIndex("A")] = {2, 2000000, 100, 1, 1, 3, 4};
    // The first code picks the left chart and the second the seven right ones: "3" gives 100%
    // stacked columns, "4" doughnuts.
    writeGroupValueSheet(b.w, t, "3", "4");
    EXPECT_EQ(b.at("グループ値", "C3").toInt(), 2);
    EXPECT_EQ(b.at("グループ値", "I3").toInt(), 4);
    EXPECT_EQ(b.at("グループ値", "C8").toInt(), 0); // a group without customers is a row of zeros
    auto gv = b.w.out->sheet("グループ値");
    EXPECT_EQ(gv->chart("グラフ 1")->type(), excel::chart_type::ColumnStacked100);
    // The chart names end in full-width digits, 右１ to 右７, so the digit is counted up from the
    // full-width zero. An ASCII digit would name no chart.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(gv->chart(QString("右") + QChar(u'０' + i))->type(), excel::chart_type::Doughnut);
    // every chart over the groups' label cells, never the heading row or the count column
    auto left = gv->chart("グラフ 1");
    ASSERT_EQ(left->seriesCount(), 2);
    EXPECT_EQ(left->seriesXValues(1), "='グループ値'!R3C2:R8C2");
    // Both series references are joined into one string: column F for the men and column G for the
    // women, rows 3 to 8, without heading row 2.
    EXPECT_EQ(left->seriesValues(1) + left->seriesValues(2), "='グループ値'!R3C6:R8C6='グループ値'!R3C7:R8C7");
    EXPECT_EQ(left->seriesName(2), "='グループ値'!R2C7");
    auto right1 = gv->chart("右１");
    ASSERT_EQ(right1->seriesCount(), 1);
    EXPECT_EQ(right1->seriesXValues(1) + " " + right1->seriesValues(1), "='グループ値'!R3C2:R8C2 ='グループ値'!R3C3:R8C3");
    EXPECT_EQ(gv->chart("右７")->seriesValues(1), "='グループ値'!R3C9:R8C9");
    // each chart titled by what it shows; a legend where there is more than one
    // figure, and on a doughnut to name its slices (the groups)
    EXPECT_EQ(left->title() + (left->hasLegend() ? " 凡例" : ""), "男性・女性 凡例");
    EXPECT_EQ(right1->title() + (right1->hasLegend() ? " 凡例" : ""), "人数 凡例");
    {
        // Needs a book of its own, since b already holds a グループ値 sheet from the call above.
        Books columns("TAVFP80X"); // one figure in columns: no legend
        writeGroupValueSheet(columns.w, t, "3", "2");
        EXPECT_FALSE(columns.w.out->sheet("グループ値")->chart("右１")->hasLegend());
    }
    EXPECT_EQ(gv->chart("右４")->title(), "男性");
    EXPECT_EQ(gv->chart("右５")->title(), "女性");

    analysis::RfmCellTallies cells;
    // The three digits are the R, F and M scores, so 543 means R5, F4, M3. The same cell is looked
    // up below on sheets of all three viewpoints.
    cells.count[analysis::SP_CellIndexOf("543")] = 7;
    cells.amount[analysis::SP_CellIndexOf("543")] = 123.4567;
    writeViewpointSheet(b.w, Axis::R, false, cells, g, sampleThresholds());
    writeViewpointSheet(b.w, Axis::F, true, cells, g, sampleThresholds());
    writeViewpointSheet(b.w, Axis::M, false, cells, g, sampleThresholds());
    // Block R5 has its heading in row 3 and its rows run from M5 in row 4 to M1 in row 8. M3 is
    // therefore row 6, and F4 is the second column, D.
    EXPECT_EQ(b.at("Ｒ視点人数", "D6").toInt(), 7);
    // Block F4 starts at row 14, eleven rows below F5, so M3 is row 17 and R5 is column C. The
    // tally is multiplied by ten on its way to the sheet: 123.4567 becomes 1234.567.
    EXPECT_DOUBLE_EQ(b.at("Ｆ視点金額", "C17").toDouble(), 1234.567); // thousands of yen
    EXPECT_EQ(b.text("Ｆ視点金額", "G13"), "(千円)");
    EXPECT_EQ(b.text("Ｆ視点金額", "B14") + b.text("Ｆ視点金額", "C14") + b.text("Ｆ視点金額", "B17"), "F4R5M3");
    // On the M sheet the rows are the R scores. Block M3 has its heading in row 25, so R5 is row
    // 26 and F4 is column D.
    EXPECT_EQ(b.at("Ｍ視点人数", "D26").toInt(), 7);
    EXPECT_EQ(b.text("Ｍ視点人数", "G2"), "(人)");
    EXPECT_EQ(b.text("Ｍ視点人数", "R3") + b.text("Ｍ視点人数", "U3"), "30180");
    // the charts: five rows of five cells each, the bottom row first, one
    // scale for the sheet, each bar in its cell's group colour
    for (const char *sheet : {"Ｒ視点人数", "Ｆ視点金額"}) {
        auto vs = b.w.out->sheet(sheet);
        for (int block = 5; block >= 1; --block) {
            auto c = vs->chart(QString("GRAF_R%1").arg(block));
            ASSERT_TRUE(c);
            ASSERT_EQ(c->seriesCount(), 5);
            const int h = viewpointHeadingRow(block);
            const QString q = QString("='") + sheet + "'!";
            // Series 1 takes the lowest row of the block, heading row plus 5, and series 5 the row
            // just under the heading. For block 5 with its heading in row 3 these are rows 8 and
            // 4.
            EXPECT_EQ(c->seriesValues(1), q + QString("R%1C3:R%1C7").arg(h + 5));
            EXPECT_EQ(c->seriesValues(5), q + QString("R%1C3:R%1C7").arg(h + 1));
            EXPECT_EQ(c->seriesXValues(3), q + QString("R%1C3:R%1C7").arg(h));
            EXPECT_EQ(c->seriesName(1), q + QString("R%1C2").arg(h + 5));
            // The largest figure of the whole sheet is the top of the scale in each block, also in
            // blocks with only zeros, so bars can be compared between charts. The outer
            // parentheses keep the macro from splitting its argument at the comma of the template.
            EXPECT_EQ(c->valueAxisScale(), (std::pair<double, double>(0, QString(sheet) == "Ｒ視点人数" ? 7 : 1234.567)));
            EXPECT_EQ(c->title(), QString(sheet).startsWith("Ｒ") ? QString("R%1").arg(block) : QString("F%1").arg(block));
            EXPECT_TRUE(c->hasLegend());
        }
    }
    // R sheet, block R5: series 5 (row M5) point 1 (column F5) is cell 555,
    // series 1 (row M1) point 5 (column F1) is 511; on the F sheet block F4
    // series 3 (M3) point 1 (R5) is 543
    auto r5 = b.w.out->sheet("Ｒ視点人数")->chart("GRAF_R5");
    EXPECT_EQ(r5->pointColorIndex(5, 1), groupColourIndex(analysis::SP_GroupOfCell(g, "555")));
    EXPECT_EQ(r5->pointColorIndex(1, 5), groupColourIndex(analysis::SP_GroupOfCell(g, "511")));
    EXPECT_EQ(b.w.out->sheet("Ｆ視点金額")->chart("GRAF_R4")->pointColorIndex(3, 1),
              groupColourIndex(analysis::SP_GroupOfCell(g, "543")));
    // Guards the checks above: if both groups had one colour, a chart with its rows or points
    // reversed would still pass.
    EXPECT_NE(groupColourIndex(analysis::SP_GroupOfCell(g, "555")), groupColourIndex(analysis::SP_GroupOfCell(g, "511")));

    // Takes away the sheets a new book starts with. What is left stands in the order in which the
    // writers were called.
    deleteDefaultSheets(*b.w.out);
    EXPECT_EQ(b.w.out->sheetNames(),
              (QStringList{"抽出条件", "RFM解析パラメータ", "グループ値", "Ｒ視点人数", "Ｆ視点金額", "Ｍ視点人数"}));

    // a model sheet without its charts: a clear error, never a silent skip
    Books bare("TAVFP80X");
    // This book has a sheet with the name of the model but no charts on it, so the writer finds
    // its model and then fails on the first chart.
    auto plain = bare.app->add();
    plain->sheet(1)->setName("元Ｇ１");
    bare.w.tpl = plain;
    try {
        writeGroupValueSheet(bare.w, t, "1", "1");
        // Reached only if the writer returns without throwing; without this line such a return
        // would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const excel::Error &e) {
        EXPECT_EQ(e.text(), "シート「グループ値」にグラフ「グラフ 1」がありません");
    }

    // a template without the model sheet: said, and no sheet made
    b.w.tpl->sheet("元Ｇ１")->remove();
    writeGroupValueSheet(b.w, t, "1", "1");
    // The list covers the life of b, so this also shows that none of the earlier writes gave a
    // message.
    EXPECT_EQ(b.said, QStringList{"元ブック に 元Ｇ１シートがない"});
}

TEST(AnalysisBooks, DecileValuesAndCustomerListsKeepTheChosenRowsAndColumns)
{
    DataInstallation inst;
    Database &db = inst.db();
    // WHERE 0 copies the columns of the customer table but no rows. The decile column is then
    // added at the end, which the INSERT further down depends on.
    db.exec("CREATE TABLE WorkDesir_1 AS SELECT * FROM M1_お客様マスタ WHERE 0");
    db.exec("ALTER TABLE WorkDesir_1 ADD COLUMN DesiruTi CHAR(2)");
    Books b("TAVFR10X");
    analysis::DecileTallies t{};
    // Index 0 is left alone; deciles use 1 to 10. With 30 customers in each, the running total in
    // column F goes from 30 in row 3 to 300 in row 12.
    for (int d = 1; d <= 10; ++d)
        t[size_t(d)].customers = 30;
    writeDecileValueSheet(b.w, t, "4");
    EXPECT_EQ(b.at("デシル値", "F3").toInt(), 30);
    EXPECT_EQ(b.at("デシル値", "F12").toInt(), 300);
    EXPECT_EQ(b.w.out->sheet("デシル値")->chart("みぎ５")->type(), excel::chart_type::Doughnut);
    // no chart plots the template's columns D and E or the running total F
    QStringList plotted, chartTitles;
    for (int i = 1; i <= 5; ++i) {
        auto c = b.w.out->sheet("デシル値")->chart(QString("みぎ") + QChar(u'０' + i));
        ASSERT_EQ(c->seriesCount(), 1);
        EXPECT_EQ(c->seriesXValues(1), "='デシル値'!R3C2:R12C2");
        // Cuts off the sheet part of the reference so that only the cell range is compared below.
        plotted << c->seriesValues(1).mid(QString("='デシル値'!").size());
        chartTitles << c->title() + (c->hasLegend() ? " 凡例" : "");
    }
    // The five charts use columns C and G to J. A chart moved to D, E or F would show up here as a
    // changed range.
    EXPECT_EQ(plotted, (QStringList{"R3C3:R12C3", "R3C7:R12C7", "R3C8:R12C8", "R3C9:R12C9", "R3C10:R12C10"}));
    // each doughnut names its slices, the deciles, in its legend
    EXPECT_EQ(chartTitles, (QStringList{"購買額 凡例", "来店回数 凡例", "男性 凡例", "女性 凡例", "メール送付 凡例"}));

    // The rows are inserted in neither member order nor expected list order, so a list that merely
    // kept the table order would fail.
    addCustomer(db, "0000003", 500, 2, "20261101", "2", "01");
    addCustomer(db, "0000001", 900, 5, "20261201");
    addCustomer(db, "0000002", 900, 5, "20261202");
    addCustomer(db, "0000004", 100, 1, "20261001");
    // The NULL fills the added decile column; without it the SELECT would have one column fewer
    // than the work table.
    db.exec("INSERT INTO WorkDesir_1 SELECT *, NULL FROM M1_お客様マスタ");
    // Customers 1 and 2 go to decile 01, customer 3 to 02 and customer 4 to 03.
    db.exec("UPDATE WorkDesir_1 SET DesiruTi = CASE M1KaiBan WHEN '0000004' THEN '03' WHEN '0000003' THEN '02' ELSE '01' END");
    ClassificationTable classes{};
    // Gives code 01 of the first classification a name. Only customer 3 carries that code, and its
    // list cell is expected to read 01:東町.
    classes[0].itemCodes[0] = "01";
    classes[0].itemNames[0] = "東町";
    CustomerListOptions o;
    o.kind = ListKind::Decile;
    o.order = "2";
    o.wanted[1] = o.wanted[2] = true; // decile 3 is left out
    // Each entry is a code, a colon and a column title. The two columns named here are the 2 taken
    // off when lastColumn is computed.
    o.excluded = {"270:メールアドレス", "000:最終購買額"};
    o.classes = classes;
    const ListResult r = writeCustomerListSheet(b.w, db, "WorkDesir_1", o, 4);
    EXPECT_EQ(r.rows, 3);
    auto s = b.w.out->sheet("デシル顧客一覧");
    const excel::Table head = s->values("A1:I1");
    // The table counts from zero although the sheet counts from one: index 2 in the first row is
    // cell C1.
    EXPECT_EQ(head[0][2].toString(), "会員番号");
    EXPECT_EQ(head[0][7].toString(), "最終来店時刻");
    EXPECT_EQ(head[0][8].toString(), "現在(累計)ポイント"); // detail columns and "000" are gone
    const excel::Table rows = s->values("C2:D4");
    // Customer 2 comes before customer 1: both have amount 900 and 5 visits, and customer 2 has
    // the later last visit. Customer 3 follows from decile 2.
    EXPECT_EQ(rows[0][0].toString() + rows[1][0].toString() + rows[2][0].toString(), "000000200000010000003");
    EXPECT_EQ(rows[2][1].toString(), "02");
    // The text format keeps the leading zeros of member numbers; as a number, 0000002 would show
    // as 2.
    EXPECT_EQ(s->numberFormat("C2"), "@");
    EXPECT_EQ(s->value("G4").toString(), "2026/11/01");
    const QStringList titles = customerListTitles(ListKind::Decile);
    const int lastColumn = int(titles.size()) - 4 - 2; // without the detail and two excluded columns
    EXPECT_EQ(s->value(1, lastColumn).toString(), "分類４");
    // The four classifications are the last columns, so the first one is three to the left of 分類４.
    // Customer 3 is the third data row, which is row 4 under the heading.
    EXPECT_EQ(s->value(4, lastColumn - 3).toString(), "01:東町");
    EXPECT_EQ(s->value(1, lastColumn + 1).toString(), "");

    // the list stops at its limit, once said
    Books small("TAVFR10X");
    // With decile 3 wanted as well, all four customers qualify, so it is the limit of 2 that ends
    // the list.
    o.limit = 2;
    o.wanted[3] = true;
    const ListResult cut = writeCustomerListSheet(small.w, db, "WorkDesir_1", o, 4);
    EXPECT_EQ(cut.rows, 2);
    EXPECT_TRUE(cut.limitReached);
    // The message speaks of 65000 whatever limit is set, so its text is the same here with a limit
    // of 2.
    EXPECT_EQ(small.said, QStringList{"65000 件を超えました。顧客一覧は65000人までです。"});
}

TEST(AnalysisBooks, RfmRunFromTheScreensSavesAndShowsTheBook)
{
    DataInstallation inst;
    MemoryOffice office;
    // Two customers far apart in amount and visits, so that they fall into different cells and
    // groups.
    addCustomer(inst.db(), "0000001", 1000000, 50, "20261201");
    addCustomer(inst.db(), "0000002", 150000, 10, "20261101", "2");
    QStringList &shown = office.shown;
    const QString book = inst.work + "RFM分析.XLS";
    const RfmScreenRun run = runRfmFromTheScreens(book);
    ASSERT_TRUE(run.reachedOutput) << run.message.toStdString();
    // With an empty list the index is -1 and value() gives an empty string, so a run that showed
    // nothing fails this comparison and does not crash.
    EXPECT_EQ(shown.value(shown.size() - 1), book);
    // The book is opened from its file in a fresh application, so the checks below see what was
    // saved and not what the run held in memory.
    auto app = excel::createMemoryApplication();
    auto saved = app->open(book);
    EXPECT_EQ(saved->sheetNames(), (QStringList{"抽出条件", "RFM解析パラメータ", "グループ値", "RFM顧客一覧", "Ｒ視点人数",
                                                "Ｒ視点金額", "Ｆ視点人数", "Ｆ視点金額", "Ｍ視点人数", "Ｍ視点金額"}));
    EXPECT_EQ(saved->sheet("抽出条件")->value("B3").toString(), "RFM解析パラメータ");
    EXPECT_EQ(saved->sheet("RFM顧客一覧")->value("C2").toString(), "0000001");
    EXPECT_EQ(saved->sheet("RFM顧客一覧")->value("D2").toString(), "555");
    EXPECT_EQ(saved->sheet("グループ値")->value("C3").toInt(), 1);
    auto r5 = saved->sheet("Ｒ視点人数")->chart("GRAF_R5");
    ASSERT_TRUE(r5);
    // The fullest cell holds one customer, so the scale ends at 1.
    EXPECT_EQ(r5->valueAxisScale(), (std::pair<double, double>(0, 1)));
    EXPECT_EQ(r5->pointColorIndex(5, 1), 3); // 555, group A
    EXPECT_EQ(r5->seriesName(5), "='Ｒ視点人数'!R4C2");
    EXPECT_TRUE(QFileInfo::exists(inst.work + "TAVFP80.PRM"));
}

TEST(AnalysisBooks, OfficeWritesTheRfmBookThatReadsBack)
{
    if (!excel::isInstalled())
        TAV_SKIP_FOR_MISSING_PEER("no office");
    QTemporaryDir dir;
    auto app = excel::createOfficeApplication();
    const excel::TemplateDefinition *def = nullptr;
    // The list is kept in a local because def points into it; a pointer into a temporary list
    // would dangle after the loop.
    const QList<excel::TemplateDefinition> defs = analysisTemplateDefinitions();
    for (const excel::TemplateDefinition &d : defs)
        if (d.program == "TAVFP80X")
            def = &d;
    ASSERT_NE(def, nullptr);
    excel::writeTemplateBook(*app, *def, dir.path() + "/");
    WriterState w;
    w.out = app->add();
    w.tpl = app->open(excel::templateBookPath(dir.path() + "/", "TAVFP80X"), true);
    ConditionsSheet c;
    c.title = "RFM分析";
    c.index = {"RFM解析パラメータ"};
    writeConditionsSheet(w, c);
    writeRfmParameterSheet(w, "20261219", sampleThresholds(), analysis::sampleGrouping());
    analysis::RfmGroupTallies t{};
    // Index 1 is group A, the first data row, which the script reads back as cell C3.
    t[1].customers = 5;
    writeGroupValueSheet(w, t, "2", "4");
    deleteDefaultSheets(*w.out);
    const QString path = dir.path() + "/結果.xls";
    w.out->saveAs(path, excel::FileFormat::Excel97);
    app->quit();

    // xlrd counts rows and columns from zero: (11, 2) is C12, (15, 34) is AI16, (3, 10) is K4 and
    // (4, 2) is C5. The results come back as one line of JSON.
    static const char *script = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_name(u"RFM解析パラメータ")
g = b.sheet_by_name(u"グループ値")
print(json.dumps({"sheets": b.sheet_names(), "c12": s.cell_value(11, 2), "ai16": s.cell_value(15, 34),
                  "k4": s.cell_value(3, 10), "c5": s.cell_value(4, 2), "g": g.cell_value(2, 2)}))
)";
    QProcess py;
    py.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), path});
    ASSERT_TRUE(py.waitForFinished(30000));
    // If the script fails, its output is no JSON and the object is empty, so the comparisons below
    // fail.
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(o["sheets"].toArray().toVariantList(), (QVariantList{"抽出条件", "RFM解析パラメータ", "グループ値"}));
    // toString() gives an empty string for a JSON number, so this and the next three checks also
    // require that the cells were stored as text.
    EXPECT_EQ(o["c12"].toString(), "555");
    EXPECT_EQ(o["ai16"].toString(), "111");
    EXPECT_EQ(o["k4"].toString(), "2026/12/19");
    EXPECT_EQ(o["c5"].toString(), "30");
    EXPECT_EQ(o["g"].toDouble(), 5);
}

TEST(AnalysisBooks, DecileRunFromTheScreensSavesTheBookAndTheParameters)
{
    DataInstallation inst;
    MemoryOffice office;
    // Amount and visits both grow with the number, so the ranking is known: customer 12 is the
    // best and customer 1 the last.
    for (int i = 1; i <= 12; ++i)
        addCustomer(inst.db(), QString::asprintf("%07d", i), i * 1000, i, "20261201");
    QStringList &shown = office.shown;
    // Joins the screens to the book writer. The setting outlives the program object, which is why
    // the end of the test clears it.
    analysis::setDecileWorkbookWriter(WriteDecileWorkbook);
    analysis::DecileProgram *program = analysis::StartDecileAnalysis();
    analysis::DecileParameterScreen *p = program->first();
    analysis::DecileOutputScreen *o = program->output();
    ASSERT_TRUE(p->isVisible());
    EXPECT_TRUE(o->optG3[4]->isChecked());
    EXPECT_TRUE(o->optJR[1]->isChecked());
    EXPECT_EQ(o->lists->List2->count(), 32);
    EXPECT_FALSE(p->frames.imdPinRai_2F->isEnabled());

    // Keeps the text of message boxes for the checks below.
    msgbox::Recorder boxes;
    // The start is one day after the end, so the first screen has to refuse and the output screen
    // must stay hidden.
    p->frames.imdPinRai_F->setNumber(20261202);
    p->frames.imdPinRai_T->setNumber(20261201);
    p->cmdF12->click();
    EXPECT_EQ(boxes.lastText(), "範囲の指定が間違っています。");
    EXPECT_FALSE(o->isVisible());
    p->frames.imdPinRai_F->setNumber(20260101);
    // Ticking the box enables the second date range. It is still empty, so going on is refused; a
    // second click unticks the box and lets the run proceed.
    p->frames.chkKs1->click();
    EXPECT_TRUE(p->frames.imdPinRai_2F->isEnabled());
    p->cmdF12->click();
    EXPECT_EQ(boxes.lastText(), "省略できません");
    p->frames.chkKs1->click();
    p->cmdF12->click();
    ASSERT_TRUE(o->isVisible());
    // An output is ticked but no decile chosen yet, so the start is refused with a message.
    o->chkP25->setChecked(true);
    o->cmdF12->click();
    EXPECT_EQ(boxes.lastText(), "どれか１つは、出力するものを選択してください");
    o->chkGrp[1]->setChecked(true);
    o->chkGrp[10]->setChecked(true);
    // click() is used and not setChecked() so that the button behaves as under the user's hand,
    // with its clicked signal. The parameter file is later expected to hold "2" as the chart kind.
    o->optG3[2]->click();
    EXPECT_TRUE(o->chkP20->isChecked());
    o->optJR[2]->setChecked(true);
    const QString book = inst.work + "デシル.XLS";
    o->txtOtFname->setText(book);
    tavtest::endMessage([&] { o->cmdF12->click(); });
    EXPECT_EQ(shown.value(shown.size() - 1), book);
    auto app = excel::createMemoryApplication();
    auto saved = app->open(book);
    EXPECT_EQ(saved->sheetNames(), (QStringList{"抽出条件", "デシル値", "デシル顧客一覧"}));
    EXPECT_EQ(saved->sheet("抽出条件")->value("B1").toString(), "デシル分析");
    EXPECT_EQ(saved->sheet("デシル値")->value("F12").toInt(), 12); // every customer in one decile
    auto list = saved->sheet("デシル顧客一覧");
    // deciles 1 and 10 only, best first: 12 (and 11 when the size rounds so), then the last
    EXPECT_EQ(list->value("C2").toString(), "0000012");
    EXPECT_EQ(list->value("D2").toString(), "01");
    // The last row is taken from the used range because the number of customers in decile 1
    // depends on how 12 customers are divided by 10.
    const excel::CellRange used = list->usedRange();
    EXPECT_EQ(list->value(used.lastRow(), 4).toString(), "10");
    EXPECT_EQ(list->value(used.lastRow(), 3).toString(), "0000001");

    // The choices made on the screens must also be found in the parameter file: deciles 1 and 10
    // were ticked, so entry 10 is "1" and entry 5 is "0".
    const analysis::DecileParameterRecord r = analysis::readDecileParameterFile(inst.work + "TAVFR10.PRM");
    EXPECT_EQ(r.lastVisitFrom, "20260101");
    EXPECT_EQ(r.chartKind, "2");
    EXPECT_EQ(r.listOrder, "2");
    EXPECT_EQ(r.valueSheet, "1");
    EXPECT_EQ(r.deciles[10], "1");
    EXPECT_EQ(r.deciles[5], "0");
    EXPECT_EQ(r.excludedCount, "00");
    EXPECT_EQ(r.bookPath, book);
    analysis::setDecileWorkbookWriter({});
}

namespace {

// The charts of a sheet as the office reads them back, one line each: name,
// type, title, legend, and per series its name, values and categories.
QStringList chartsSeen(excel::Sheet &s, const QStringList &names)
{
    QStringList out;
    for (const QString &name : names) {
        std::shared_ptr<excel::Chart> c = s.chart(name);
        // A lost chart becomes a line of its own, so the comparison names it and still covers the
        // other charts.
        if (!c) {
            out << name + " missing";
            continue;
        }
        QString line = name + " " + QString::number(c->type()) + " 「" + c->title() + "」" + (c->hasLegend() ? " 凡例" : "");
        for (int k = 1; k <= c->seriesCount(); ++k)
            line += " | " + c->seriesName(k) + " " + c->seriesValues(k) + " " + c->seriesXValues(k);
        // One cell may come back as a range of one cell.
        static const QRegularExpression oneCell("R(\\d+)C(\\d+):R\\1C\\2(?!\\d)");
        // R2C6:R2C6 becomes R2C6. The back references demand equal ends, and the look-ahead keeps
        // R3C1:R3C10 from being cut after the first digit of its last column.
        out << line.replace(oneCell, "R\\1C\\2");
    }
    return out;
}

QString refs(const QString &sheet, int r1, int c1, int r2, int c2) { return excel::r1c1Reference(sheet, r1, c1, r2, c2); }

// Whether each chart of a saved 97-2003 book carries a legend record, in the
// order of the book's chart streams, read record by record.
QList<bool> xlsChartLegends(const QString &path)
{
    QProcess p;
    // Each record is a kind, a length and a body. A stack follows nested streams: a chart's start
    // adds a "0" to the output, and a legend record turns it into "1" only while that chart is the
    // innermost stream. A legend elsewhere is not counted.
    p.start("/usr/bin/python3", {"-c", R"(
import struct, sys
from xlrd import compdoc
data = open(sys.argv[1], "rb").read()
mem, base, size = compdoc.CompDoc(data).locate_named_stream(u"Workbook")
w = mem[base:base + size]
pos, stack, out = 0, [], []
while pos + 4 <= len(w):
    kind, n = struct.unpack_from("<HH", w, pos)
    body = w[pos + 4:pos + 4 + n]
    pos += 4 + n
    if kind == 0x0809:
        stack.append(struct.unpack_from("<H", body, 2)[0])
        if stack[-1] == 0x0020:
            out.append("0")
    elif kind == 0x000A and stack:
        stack.pop()
    elif kind == 0x1015 and stack and stack[-1] == 0x0020:
        out[-1] = "1"
print(" ".join(out))
)", path});
    // The reader starts python on a computer that may be loaded.
    if (!p.waitForFinished(120000))
        ADD_FAILURE() << "the record reader did not finish: " << path.toStdString();
    QList<bool> out;
    // If the script fails there are no fields and the list stays empty, which differs from the
    // five flags the caller expects.
    for (const QString &f : QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts))
        out << (f.trimmed() == "1");
    return out;
}

} // namespace

TEST(AnalysisBooks, OfficeBooksKeepEveryChartBoundToTheRowsItShows)
{
    if (!excel::isInstalled())
        TAV_SKIP_FOR_MISSING_PEER("no office");
    QTemporaryDir dir;
    auto app = excel::createOfficeApplication();
    // Makes a fresh pair of books for each saved file, so sheets of one case cannot show up in
    // another.
    auto build = [&](const QString &program) {
        // The template as the installation has it: a book saved and opened again.
        for (const excel::TemplateDefinition &d : analysisTemplateDefinitions())
            if (d.program == program)
                excel::writeTemplateBook(*app, d, dir.path() + "/");
        WriterState w;
        w.out = app->add();
        w.tpl = app->open(excel::templateBookPath(dir.path() + "/", program), true);
        return w;
    };
    const analysis::Grouping g = analysis::sampleGrouping();
    analysis::RfmCellTallies cells;
    // Counts peak at 9. The only amount, 12.5, is written as 125 after the conversion to
    // thousands. These two are the scale ends expected below.
    cells.count[analysis::SP_CellIndexOf("555")] = 9;
    cells.count[analysis::SP_CellIndexOf("111")] = 4;
    cells.amount[analysis::SP_CellIndexOf("543")] = 12.5;
    {
        WriterState w = build("TAVFP80X");
        analysis::RfmGroupTallies t{};
        // Index 1 is group A in row 3 and index 6 the unclassified row 8, so the first and last
        // rows of the charted range both hold figures.
        t[1] = {3, 300000, 30, 2, 1, 0, 1};
        t[6] = {1, 1000, 1, 0, 1, 1, 0};
        writeGroupValueSheet(w, t, "3", "2");
        for (Axis axis : {Axis::R, Axis::F, Axis::M})
            for (bool amounts : {false, true})
                writeViewpointSheet(w, axis, amounts, cells, g, sampleThresholds());
        deleteDefaultSheets(*w.out);
        w.out->saveAs(dir.path() + "/rfm.xls", excel::FileFormat::Excel97);
    }
    for (const char *kind : {"1", "4"}) { // pies, doughnuts
        WriterState w = build("TAVFR10X");
        analysis::DecileTallies t{};
        // Amounts fall from 10000 for decile 1 to 1000 for decile 10; the other figures are equal.
        for (int d = 1; d <= 10; ++d)
            t[size_t(d)] = {5, 1000 * (11 - d), 7, 2, 3, 1, 1};
        writeDecileValueSheet(w, t, kind);
        deleteDefaultSheets(*w.out);
        w.out->saveAs(dir.path() + "/decile" + kind + ".xls", excel::FileFormat::Excel97);
    }
    // All books are closed before reading, so what is checked next comes from the files.
    app->closeAll();

    auto rfm = app->open(dir.path() + "/rfm.xls", true);
    const QString gv = "グループ値";
    auto gs = rfm->sheet(gv);
    ASSERT_TRUE(gs);
    // 53 is the office's number for 100% stacked columns. Each series is listed as name, values
    // and categories, in the order chartsSeen writes them.
    QStringList want{"グラフ 1 53 「男性・女性」 凡例 | " + refs(gv, 2, 6, 2, 6) + " " + refs(gv, 3, 6, 8, 6) + " " + refs(gv, 3, 2, 8, 2) +
                     " | " + refs(gv, 2, 7, 2, 7) + " " + refs(gv, 3, 7, 8, 7) + " " + refs(gv, 3, 2, 8, 2)};
    QStringList names{"グラフ 1"};
    const QStringList headings{"人数", "購買額", "来店回数", "男性", "女性", "メール送付", "ＤＭ送付"};
    for (int i = 1; i <= 7; ++i) {
        names << QString("右") + QChar(u'０' + i);
        want << names.last() + " 51 「" + headings[i - 1] + "」 | " + refs(gv, 2, 2 + i, 2, 2 + i) + " " + refs(gv, 3, 2 + i, 8, 2 + i) + " " +
                    refs(gv, 3, 2, 8, 2);
    }
    EXPECT_EQ(chartsSeen(*gs, names).join("\n").toStdString(), want.join("\n").toStdString());
    // the categories are the groups' labels, never the heading row
    EXPECT_EQ(gs->value("B3").toString(), "グループＡ");
    EXPECT_EQ(gs->value("B8").toString(), "未分類");

    for (const auto &[sheet, largest] :
         {std::pair<QString, double>{"Ｒ視点人数", 9}, {"Ｒ視点金額", 125}, {"Ｆ視点人数", 9}, {"Ｆ視点金額", 125},
          {"Ｍ視点人数", 9}, {"Ｍ視点金額", 125}}) {
        auto vs = rfm->sheet(sheet);
        ASSERT_TRUE(vs) << sheet.toStdString();
        QStringList vnames, vwant;
        for (int b = 5; b >= 1; --b) {
            const int h = viewpointHeadingRow(b);
            vnames << QString("GRAF_R%1").arg(b);
            // each block titled by its own heading: R5 on the R sheets, F5 on the F sheets
            const QString letter = sheet.startsWith("Ｒ") ? "R" : sheet.startsWith("Ｆ") ? "F" : "M";
            QString line = vnames.last() + " 51 「" + letter + QString::number(b) + "」 凡例";
            // Series j stands on row h + 6 - j: with the heading in row 3, series 1 is row 8 and
            // series 5 is row 4.
            for (int j = 1; j <= 5; ++j)
                line += " | " + refs(sheet, h + 6 - j, 2, h + 6 - j, 2) + " " + refs(sheet, h + 6 - j, 3, h + 6 - j, 7) + " " +
                        refs(sheet, h, 3, h, 7);
            vwant << line;
        }
        EXPECT_EQ(chartsSeen(*vs, vnames).join("\n").toStdString(), vwant.join("\n").toStdString());
        // Compares the whole list, so a surplus chart or another order fails too.
        ASSERT_EQ(vs->chartNames(), vnames);
        for (int k = 0; k < 5; ++k) {
            auto c = vs->chart(vnames[k]);
            const auto scale = c->valueAxisScale();
            ASSERT_TRUE(scale.has_value()) << sheet.toStdString() << k;
            EXPECT_EQ(scale->first, 0);
            EXPECT_EQ(scale->second, largest) << sheet.toStdString() << k;
        }
        // R sheet, block R5: series 5 is the top row (M5), point 1 column F5:
        // cell 555 of group A (red); series 1 point 5 is 511 (unclassified, grey).
        auto first = vs->chart("GRAF_R5");
        // Which score a row or column stands for differs between viewpoints, so these two cell
        // numbers hold for the R sheets only.
        if (sheet == "Ｒ視点人数") {
            EXPECT_EQ(first->pointColorIndex(5, 1), groupColourIndex(analysis::SP_GroupOfCell(g, "555")));
            EXPECT_EQ(first->pointColorIndex(1, 5), groupColourIndex(analysis::SP_GroupOfCell(g, "511")));
        }
    }

    // The pies and doughnuts name their slices by the deciles' labels, in a
    // legend the saved book carries (read by the office and record by record).
    for (const auto &[kind, type] : {std::pair<QString, int>{"1", excel::chart_type::Pie}, {"4", excel::chart_type::Doughnut}}) {
        SCOPED_TRACE(kind.toStdString());
        const QString path = dir.path() + "/decile" + kind + ".xls";
        auto dec = app->open(path, true);
        const QString dv = "デシル値";
        auto ds = dec->sheet(dv);
        ASSERT_TRUE(ds);
        QStringList dnames, dwant;
        // The plotted columns are not consecutive: D, E and F are passed over, so the column
        // cannot be computed from i.
        const int columns[] = {3, 7, 8, 9, 10};
        const QStringList dheadings{"購買額", "来店回数", "男性", "女性", "メール送付"};
        for (int i = 1; i <= 5; ++i) {
            dnames << QString("みぎ") + QChar(u'０' + i);
            const int col = columns[i - 1];
            dwant << dnames.last() + " " + QString::number(type) + " 「" + dheadings[i - 1] + "」 凡例 | " + refs(dv, 2, col, 2, col) + " " +
                         refs(dv, 3, col, 12, col) + " " + refs(dv, 3, 2, 12, 2);
        }
        EXPECT_EQ(chartsSeen(*ds, dnames).join("\n").toStdString(), dwant.join("\n").toStdString());
        EXPECT_EQ(ds->value("B3").toString(), "デシル1");
        // The office lets go of the book before python opens the same file.
        dec->close();
        EXPECT_EQ(xlsChartLegends(path), (QList<bool>{true, true, true, true, true}));
    }
    app->quit();
}
