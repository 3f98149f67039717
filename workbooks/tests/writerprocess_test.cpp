// The point-customer writers as real programs with the real office: a job
// request of the launcher, a small selection, the book saved as a 97-2003
// workbook that is read back, the launcher started again and the book shown.
#include "menus/tests/menufixture.h"

#include "common/codec.h"
#include "common/database.h"
#include "common/jobrequest.h"
#include "common/switching.h"
#include "common/testsupport/xlsreadback.h"
#include "data/records.h"
#include "excel/chartoptions.h"
#include "excel/spreadsheet.h"
#include "excel/templatebooks.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"
#include "workbooks/pointbins.h"
#include "workbooks/pointbooks.h"
#include "workbooks/templates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Runs three writers as separate processes and reads their books back: the monthly one with the
// office, the per-day one in memory, the customer list with the office again. Installation,
// database and job request are shared, so a later part depends on what the earlier ones left
// behind.
TEST(WriterProcess, MonthlyWriterSavesTheBookAndRestartsTheLauncher)
{
    MenuInstallation inst;
    ASSERT_TRUE(inst.ok);
    ProgramRun run{inst};
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP02X")));
    // A fake takes the place of the launcher, under the same name that slot 1 of the request
    // carries.
    inst.fakeProgram(QStringLiteral("TAVYP02"));
    {
        auto app = excel::createOfficeApplication();
        for (const excel::TemplateDefinition &d : workbooks::workbookTemplateDefinitions())
            if (d.program == QLatin1String("TAVYP02X"))
                excel::writeTemplateBook(*app, d, inst.layout.programFolder);
        // The office is ended before the writer starts one of its own.
        app->quit();
    }

    // The work database is made anew before it is opened, so the three purchases below are the
    // whole history.
    SP_RebuildWorkDatabase();
    SP_OpenDatabases();
    auto addCustomer = [](const QString &n) {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = n;
        Statement st = SP_Db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    };
    // Kind 1 without a return, so each row adds its amount to the total and 1 to the count.
    // Weekday and hour are fixed, as the monthly bins go by the date.
    auto addHistory = [](const QString &n, const QString &date, qint32 amount) {
        PointHistoryRecord h;
        h.M2CusCod = n;
        h.M2BuyYmd = date;
        h.M2BuyHks = QStringLiteral("100000");
        h.M2BuyHjt = QStringLiteral("10");
        h.M2BuyYob = QStringLiteral("2");
        h.M2BuyGak = amount;
        h.M2FlgSyu = QStringLiteral("1");
        h.M2FlgHpn = QStringLiteral("0");
        Statement st = SP_Db().prepare(tables::insertSql(tables::pointHistoryTable()));
        SP_PutPointHistoryRecord(st, h);
        st.exec();
    };
    addCustomer(QStringLiteral("0000001"));
    addCustomer(QStringLiteral("0000002"));
    // January gets two purchases, 1000 + 3000 = 4000 with an average of 2000; March gets one of
    // 500; February stays empty.
    addHistory(QStringLiteral("0000001"), QStringLiteral("20100105"), 1000);
    addHistory(QStringLiteral("0000001"), QStringLiteral("20100106"), 3000);
    addHistory(QStringLiteral("0000002"), QStringLiteral("20100301"), 500);
    // Closed here because the writer opens the same data from its own process.
    SP_CloseDatabases();
    ASSERT_TRUE(tavtest::writeAll(workbooks::pointLauncherMemberListPath(),
                                  selection::memberListBytes({QStringLiteral("0000001"), QStringLiteral("0000002")})));
    selection::SP_WriteConditionFile(workbooks::pointLauncherConditionPath(),
                                     selection::ResetConditions(selection::ConditionRecord()));

    // Gridlines on the category axis asked for in the chart options.
    excel::ChartOptionsRecord options = excel::SP_LoadChartOptions();
    options.marker = QStringLiteral("DUZ");
    options.xGrid = QStringLiteral("1");
    ASSERT_TRUE(excel::saveChartOptions(options));

    const QString book = inst.dir.path() + QStringLiteral("/分析/顧客_ポイント顧客月別.XLS");
    tav::JobRequestRecord req(tav::JobLayout::Workbook);
    req.setField(1, QStringLiteral("TAVYP02"));
    req.setField(2, QStringLiteral("EXC"));
    req.setField(3, QStringLiteral("OUT"));
    req.setField(5, workbooks::pointLauncherMemberListPath());
    req.setField(34, QStringLiteral("1"));
    // The path is wrapped in a full-width and a plain space on purpose. The log and the file are
    // looked up under the bare path, so the writer has to strip both kinds.
    req.setField(35, QStringLiteral("　") + book + QStringLiteral(" "));
    ASSERT_TRUE(tav::WriteJobRequest(req));
    tav::SP_WriteLaunchToken(QStringLiteral("MN"));

    QProcess p;
    run.start(p, QStringLiteral("TAVYP02X"));
    ASSERT_TRUE(p.waitForStarted(5000));
    // The long limit allows for the start of a real office. The checks that follow need the
    // finished book, so the test ends here if the program is still running.
    ASSERT_TRUE(p.waitForFinished(90000));
    const QString log = run.lines(run.log).join('\n'), msgs = run.lines(run.messages).join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("show-book ") + book)) << log.toStdString() << "\n" << msgs.toStdString();
    // A message would mean that the writer had something to report to the user; a good run shows
    // none.
    EXPECT_TRUE(msgs.isEmpty()) << msgs.toStdString();
    // The office was ended cleanly: no lock file beside the book or the template.
    for (const QString &folder : {QFileInfo(book).absolutePath(), inst.layout.programFolder})
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral(".~lock.*")}, QDir::Files | QDir::Hidden).join(' ').toStdString(), "")
            << folder.toStdString();

    const QJsonObject read = tavtest::readXlsBook(book);
    EXPECT_EQ(read["sheets"].toArray().toVariantList(),
              (QVariantList{QStringLiteral("ポイント顧客月別購買額"), QStringLiteral("抽出条件")}));
    const QJsonArray data = read["cells"].toObject()[QStringLiteral("ポイント顧客月別購買額")].toArray();
    // Rows and columns count from 0 in the data read back: index 3 is sheet row 4, January, and
    // column index 1 is B.
    const QJsonArray jan = data.at(3).toArray(), mar = data.at(5).toArray(), feb = data.at(4).toArray();
    EXPECT_EQ(jan.at(1).toString(), QStringLiteral("1月"));
    EXPECT_EQ(jan.at(2).toDouble(), 2);
    EXPECT_EQ(jan.at(3).toDouble(), 4000);
    EXPECT_EQ(jan.at(4).toDouble(), 2000); // the average formula, calculated
    EXPECT_EQ(mar.at(3).toDouble(), 500);
    // February has no purchases, so its average is a plain 0 and not a division error.
    EXPECT_EQ(feb.at(4).toDouble(), 0);
    const QJsonArray cond = read["cells"].toObject()[QStringLiteral("抽出条件")].toArray();
    EXPECT_EQ(cond.at(0).toArray().at(2).toString(), QStringLiteral("ポイント顧客月別購買額"));
    EXPECT_EQ(cond.at(1).toArray().at(2).toString(), QStringLiteral("抽出条件"));
    // The raw data of the three history rows under the legend and headings.
    QStringList columnB;
    // Column B mixes texts with member numbers that became numeric, so the cells are turned into
    // strings before the search.
    for (const QJsonValue &row : cond)
        columnB << row.toArray().at(1).toVariant().toString();
    const int head = int(columnB.indexOf(QStringLiteral("会員番号")));
    // indexOf gives -1 when the heading is missing, and the sums below would then mean nothing.
    ASSERT_GT(head, 0);
    EXPECT_EQ(columnB.indexOf(QStringLiteral("以降は原始データ")), head - 5);
    // head counts from 0: head + 1 rows up to and including the headings, then three history rows,
    // and nothing after them.
    EXPECT_EQ(cond.size(), head + 4);

    // The office's own check: the charts are there and point at the data sheet.
    auto office = excel::createOfficeApplication();
    auto b = office->open(book, true);
    auto sheet = b->sheet(1);
    EXPECT_EQ(sheet->chartNames(),
              (QStringList{QString::fromUtf8(workbooks::PointChart1), QString::fromUtf8(workbooks::PointChart2)}));
    // Charts are counted from 0 here, while sheets and series start at 1.
    auto chart = workbooks::pointChart(*sheet, 0);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->seriesValues(1), QStringLiteral("='ポイント顧客月別購買額'!R4C4:R15C4"));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(workbooks::pointChart(*sheet, i)->majorGridlines(excel::CategoryAxis)) << i;
    // It prints as its model sheet: no header or footer of the office's own,
    // the table with its charts on one page, the conditions on another.
    for (int i = 1; i <= b->sheetCount(); ++i)
        for (const char *spot : {"LeftHeader", "CenterHeader", "RightHeader", "LeftFooter", "CenterFooter", "RightFooter"})
            EXPECT_EQ(b->sheet(i)->pageSetup(QLatin1String(spot)).toString().toStdString(), "") << i << spot;
    const QString pdf = inst.dir.path() + QStringLiteral("/月別.pdf");
    b->printOut(pdf);
    // One page for each of the two sheets; a chart running over the page edge would add a third.
    EXPECT_EQ(tavtest::pdfPageCount(pdf), 2);
    office->quit();

    // The per-day writer on the in-memory spreadsheet: slot 13 "1" leaves out
    // the days without purchases; the period comes from the condition record.
    qputenv("TAV_SPREADSHEET", "memory");
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP04X")));
    auto memory = excel::createMemoryApplication();
    for (const excel::TemplateDefinition &d : workbooks::workbookTemplateDefinitions())
        if (d.program == QLatin1String("TAVYP04X"))
            excel::writeTemplateBook(*memory, d, inst.layout.programFolder);
    selection::ConditionRecord c = selection::ResetConditions(selection::ConditionRecord());
    c[48] = QStringLiteral("20100101");
    c[49] = QStringLiteral("20100331");
    selection::SP_WriteConditionFile(workbooks::pointLauncherConditionPath(), c);
    const QString daily = inst.dir.path() + QStringLiteral("/分析/日別.XLS");
    // The request is used again: slots that are not set here keep their values from the monthly
    // run.
    req.setField(13, QStringLiteral("1"));
    req.setField(35, daily);
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP04X"), req, 30000));
    qunsetenv("TAV_SPREADSHEET");
    EXPECT_TRUE(run.lines(run.log).contains(QStringLiteral("show-book ") + daily)) << run.lines(run.messages).join('\n').toStdString();
    // The book was saved by another process, so this application reads it from disk.
    auto d = memory->open(daily);
    EXPECT_EQ(d->sheetNames(), (QStringList{QStringLiteral("ポイント顧客日別購買額"), QStringLiteral("抽出条件")}));
    auto days = d->sheet(1);
    // The period has 90 days, 31 + 28 + 31, but three rows are left: 5 and 6 January and 1 March.
    // Purchases are counted per day here, so January takes two rows, and the total follows
    // directly in row 7.
    EXPECT_EQ(days->values(QStringLiteral("D4:E6")),
              (excel::Table{{1.0, 1000.0}, {1.0, 3000.0}, {1.0, 500.0}}));
    EXPECT_EQ(days->value(QStringLiteral("B7")), QStringLiteral("合計"));

    // The customer list with the office: one row per selected customer in
    // member order, leading zeros kept.
    ASSERT_TRUE(run.copyProgram(QStringLiteral("TAVYP40X")));
    {
        auto app = excel::createOfficeApplication();
        for (const excel::TemplateDefinition &d : workbooks::workbookTemplateDefinitions())
            if (d.program == QLatin1String("TAVYP40X"))
                excel::writeTemplateBook(*app, d, inst.layout.programFolder);
        app->quit();
    }
    // The list names 0000002 first, while the rows are expected with 0000001 first.
    ASSERT_TRUE(tavtest::writeAll(inst.work(QStringLiteral("TAVYP01.KEY")),
                                  selection::memberListBytes({QStringLiteral("0000002"), QStringLiteral("0000001")})));
    selection::SP_WriteConditionFile(inst.work(QStringLiteral("TAVYP01.KQX")), selection::ResetConditions(selection::ConditionRecord()));
    const QString list = inst.dir.path() + QStringLiteral("/分析/一覧.XLS");
    req.setField(1, QStringLiteral("TAVYP02"));
    req.setField(35, list);
    ASSERT_TRUE(run.runWriter(QStringLiteral("TAVYP40X"), req, 60000));
    const QJsonObject listBook = tavtest::readXlsBook(list);
    EXPECT_EQ(listBook["sheets"].toArray().toVariantList(),
              (QVariantList{QStringLiteral("ポイント顧客一覧"), QStringLiteral("抽出条件")}));
    const QJsonArray rows = listBook["cells"].toObject()[QStringLiteral("ポイント顧客一覧")].toArray();
    // A heading row and two customers.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).toArray().size(), 39);
    // Compared as text: a cell that had become a number would read back as 1.
    EXPECT_EQ(rows.at(1).toArray().at(2).toVariant().toString(), QStringLiteral("0000001"));
    EXPECT_EQ(rows.at(2).toArray().at(2).toVariant().toString(), QStringLiteral("0000002"));
}
