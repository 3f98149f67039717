// The customer list book: the 39 cells of a customer's row, the headings of
// the classification columns, the row limit and the condition sheet.
#include "workbooks/customerlist.h"
#include "workbooks/templates.h"

#include "common/testsupport/testsupport.h"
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
