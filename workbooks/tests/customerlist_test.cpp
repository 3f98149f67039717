// The customer list book: the 39 cells of a customer's row, the headings of
// the classification columns, the row limit and the condition sheet.
#include "workbooks/customerlist.h"
#include "workbooks/templates.h"

#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

ClassificationTable someClasses()
{
    ClassificationTable t;
    t[0].name = QStringLiteral("職業");
    t[0].itemCodes[2] = QStringLiteral("03");
    t[0].itemNames[2] = QStringLiteral("学生");
    t[3].name = QStringLiteral("趣味");
    return t;
}

} // namespace

TEST(CustomerList, CellsOfACustomerRow)
{
    const ClassificationTable t = someClasses();
    EXPECT_EQ(classificationText(t, 1, QStringLiteral("03")), QStringLiteral("03:学生"));
    EXPECT_EQ(classificationText(t, 1, QStringLiteral("07")), QString());
    EXPECT_EQ(classificationText(t, 1, QStringLiteral("00")), QString());
    EXPECT_EQ(classificationText(t, 1, QStringLiteral("  ")), QString());

    const struct {
        const char *sex, *dm, *kind, *sexText, *dmText, *kindText;
    } cases[] = {{"1", "1", "1", "男", "　する", "PC"}, {"2", "2", "2", "女", "しない", "携帯"}, {"", "", "", "　", "　　　", ""}};
    for (const auto &c : cases) {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = QStringLiteral("0000123");
        r.M1KhSeib = QString::fromUtf8(c.sex);
        r.M1DmmOsr = QString::fromUtf8(c.dm);
        r.M1EmaSbt = QString::fromUtf8(c.kind);
        r.M1KhBart = QStringLiteral("19800615");
        r.M1SakDmk = 1234;
        r.M1SakEka = 3;
        r.M1BunJC1 = QStringLiteral("03");
        r.M1SakPoG = 0;
        r.M1KhNamZ = QStringLiteral(" 山田 太郎 ");
        const QVariantList row = customerListRow(r, t, QDate(2010, 6, 1));
        ASSERT_EQ(row.size(), CustomerListColumns);
        EXPECT_EQ(row[2].toString(), QStringLiteral("0000123"));
        EXPECT_EQ(row[4].toString(), QString::fromUtf8(c.sexText));
        EXPECT_EQ(row[5].toString(), QStringLiteral("1980/06/15"));
        EXPECT_EQ(row[7].toString(), QStringLiteral("29"));
        EXPECT_EQ(row[8].toString(), QString::fromUtf8(c.dmText));
        EXPECT_EQ(row[9].toString(), QStringLiteral("1,234"));
        EXPECT_EQ(row[12].toString(), QStringLiteral("    3"));
        EXPECT_EQ(row[14].toString(), QString::fromUtf8(c.kindText));
        EXPECT_EQ(row[16].toString(), QStringLiteral("03:学生"));
        EXPECT_EQ(row[25].typeId(), QMetaType::Int); // points are numbers, 0 too
        EXPECT_EQ(row[31].toString(), QStringLiteral("山田 太郎"));
    }
}

TEST(CustomerList, ListSheetRowLimitAndConditions)
{
    DataInstallation inst;
    for (const char *n : {"0000003", "0000001", "0000002"}) {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = QString::fromLatin1(n);
        Statement st = inst.db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    }
    ASSERT_TRUE(tavtest::writeAll(customerLauncherMemberListPath(),
                                  selection::memberListBytes({QStringLiteral("0000003"), QStringLiteral("0000001"),
                                                              QStringLiteral("0000002")})));
    selection::ConditionRecord c = selection::ResetConditions(selection::ConditionRecord());
    selection::SP_WriteConditionFile(customerLauncherConditionPath(), c);

    QTemporaryDir dir;
    auto app = excel::createMemoryApplication();
    for (const excel::TemplateDefinition &d : workbookTemplateDefinitions())
        if (d.program == QLatin1String("TAVYP40X"))
            excel::writeTemplateBook(*app, d, dir.path());
    WriterState w;
    ASSERT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), QStringLiteral("TAVYP40X"))));
    CustomerListOptions o;
    o.rowLimit = 2; // two customers fit
    QStringList messages;
    o.message = [&](const QString &m) { messages << m; };
    EXPECT_FALSE(writeCustomerList(w, inst.db(), someClasses(), o));
    EXPECT_EQ(messages, QStringList{QStringLiteral("2 件を超えたためこれで中止します")});
    deleteDefaultSheets(w);
    EXPECT_EQ(w.output->sheetNames(), (QStringList{QStringLiteral("ポイント顧客一覧"), QStringLiteral("抽出条件")}));
    auto list = w.output->sheet(1);
    EXPECT_EQ(list->values(QStringLiteral("Q1:T1")),
              (excel::Table{{QStringLiteral("職業"), QVariant(), QVariant(), QStringLiteral("趣味")}}));
    EXPECT_EQ(list->value(QStringLiteral("C2")), QStringLiteral("0000001")); // member order, leading zeros kept
    EXPECT_EQ(list->value(QStringLiteral("C3")), QStringLiteral("0000002"));
    EXPECT_EQ(list->value(QStringLiteral("C4")), QVariant());
    auto cond = w.output->sheet(2);
    EXPECT_EQ(cond->value(QStringLiteral("C1")), QStringLiteral("ポイント顧客一覧"));
    EXPECT_EQ(cond->value(QStringLiteral("C2")), QStringLiteral("抽出条件"));
}

// On the office the saved list keeps the texts of the shop's numbers (member,
// shop, terminal and postal numbers, the padded counts and the age) as texts,
// and the totals and points as numbers, over more rows than one block holds.
TEST(CustomerList, OfficeBookKeepsTextsAndNumbers)
{
    if (!excel::isInstalled())
        TAV_SKIP_FOR_MISSING_PEER("no office");
    DataInstallation inst;
    const int customers = CustomerListFitRows + 3;
    QStringList members;
    Transaction tx(inst.db());
    Statement st = inst.db().prepare(tables::insertSql(tables::customerTable()));
    for (int i = 1; i <= customers; ++i) {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        r.M1MisBan = QStringLiteral("001");
        r.M1KikBan = QStringLiteral("01");
        r.M1KhZIPC = QStringLiteral("0010001");
        r.M1KhBart = QStringLiteral("19800615");
        r.M1SakRgk = 1000 * i;
        r.M1SakPoG = i;
        r.M1SakDmk = 12;
        SP_PutCustomerRecord(st, r);
        st.exec();
        st.reset();
        members << r.M1KaiBan;
    }
    tx.commit();
    ASSERT_TRUE(tavtest::writeAll(customerLauncherMemberListPath(), selection::memberListBytes(members)));
    selection::SP_WriteConditionFile(customerLauncherConditionPath(),
                                     selection::ResetConditions(selection::ConditionRecord()));
    QTemporaryDir dir;
    auto app = excel::createOfficeApplication();
    for (const excel::TemplateDefinition &d : workbookTemplateDefinitions())
        if (d.program == QLatin1String("TAVYP40X"))
            excel::writeTemplateBook(*app, d, dir.path() + QStringLiteral("/"));
    WriterState w;
    ASSERT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path() + QStringLiteral("/"), QStringLiteral("TAVYP40X"))));
    CustomerListOptions o;
    o.today = QDate(2010, 6, 1);
    EXPECT_TRUE(writeCustomerList(w, inst.db(), someClasses(), o));
    deleteDefaultSheets(w);
    const QString book = dir.filePath(QStringLiteral("一覧.xls"));
    w.output->saveAs(book, excel::FileFormat::Excel97);
    app->quit();

    const QJsonArray rows = tavtest::xlsRows(tavtest::readXlsBook(book), QStringLiteral("ポイント顧客一覧"));
    ASSERT_EQ(rows.size(), customers + 1);
    for (int i : {1, CustomerListFitRows, CustomerListFitRows + 1, customers}) {
        const QJsonArray r = rows[i].toArray();
        EXPECT_EQ(r[0].toString(), QStringLiteral("001")) << i;
        EXPECT_EQ(r[1].toString(), QStringLiteral("01")) << i;
        EXPECT_EQ(r[2].toString(), members[i - 1]) << i;
        EXPECT_EQ(r[7].toString(), QStringLiteral("29")) << i;      // H age
        EXPECT_EQ(r[9].toString(), QStringLiteral("   12")) << i;   // J count, padded
        EXPECT_EQ(r[20].toDouble(), 1000.0 * i) << i;               // U total
        EXPECT_TRUE(r[20].isDouble()) << i;
        EXPECT_EQ(r[25].toDouble(), double(i)) << i;                // Z points
        EXPECT_EQ(r[32].toString(), QStringLiteral("0010001")) << i; // AG postal code
    }
}
