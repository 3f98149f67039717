// The customer content books: the customer card's values, the visit interval,
// the history lists, the split into books with their index sheets, and the
// runs that write no customer sheet.
#include "workbooks/contentbooks.h"
#include "workbooks/customerlist.h"
#include "workbooks/templates.h"

#include "common/database.h"
#include "common/testsupport/testsupport.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QFile>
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
    t[1].name = QStringLiteral("地区");
    t[1].itemCodes[0] = QStringLiteral("01");
    t[1].itemNames[0] = QStringLiteral("北");
    return t;
}

QVariant cellOf(const QVariantList &values, const char *name)
{
    return values.value(customerSheetCellNames().indexOf(QString::fromUtf8(name)));
}

template <class Record>
void insert(Database &db, const tables::Table &table, const Record &r,
            void (*put)(Statement &, const Record &))
{
    Statement st = db.prepare(tables::insertSql(table));
    put(st, r);
    st.exec();
}

} // namespace

TEST(ContentBooks, CustomerCardValues)
{
    ASSERT_EQ(customerSheetCellNames().size(), 37);
    const ClassificationTable t = someClasses();
    struct Case {
        const char *sex, *mail, *dm, *zip, *sexText, *mailText, *dmText, *zipText;
        int mails;
        const char *mailsText;
    };
    const Case cases[] = {
        {"1", "1", "2", "1234567", "男", "　する", "しない", "〒123-4567", 3, "    3"},
        {"3", "", "", "", "　", "　　　", "", "〒   -    ", 12345, "12,345"},
    };
    for (const Case &k : cases) {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = QStringLiteral("0000012");
        c.M1KhSeib = QString::fromUtf8(k.sex);
        c.M1EmaOsr = QString::fromUtf8(k.mail);
        c.M1DmmOsr = QString::fromUtf8(k.dm);
        c.M1KhZIPC = QString::fromUtf8(k.zip);
        c.M1SakEka = qint16(k.mails);
        c.M1KhSraB = QStringLiteral("20050301");
        c.M1KhNenS = QStringLiteral("30");
        c.M1BunJC1 = QStringLiteral("03");
        c.M1BunJC2 = QStringLiteral("07"); // no such item: the name alone
        c.M1BunJC3 = QStringLiteral("00");
        const QVariantList v = customerSheetValues(c, t, 15, QDate(2011, 5, 1));
        ASSERT_EQ(v.size(), 37);
        EXPECT_EQ(cellOf(v, "基本の性別").toString(), QString::fromUtf8(k.sexText));
        EXPECT_EQ(cellOf(v, "EM情報のお知らせ").toString(), QString::fromUtf8(k.mailText));
        EXPECT_EQ(cellOf(v, "DM情報のお知らせ").toString(), QString::fromUtf8(k.dmText));
        EXPECT_EQ(cellOf(v, "基本の郵便番号").toString(), QString::fromUtf8(k.zipText));
        EXPECT_EQ(cellOf(v, "EM情報の送信回数").toString(), QString::fromUtf8(k.mailsText));
        EXPECT_EQ(cellOf(v, "基本の時点年齢").toInt(), 36); // no birth date: age at first visit plus the years since
        EXPECT_EQ(cellOf(v, "基本の時点年齢タイトル").toString(), QStringLiteral("2011年05月01日時点年齢"));
        EXPECT_EQ(cellOf(v, "分類情報").toString(), QStringLiteral("職業 03:学生  地区"));
        EXPECT_EQ(cellOf(v, "ポイント履歴の来店間隔").toString(), QStringLiteral("   全ポイント履歴中の平均来店間隔日数１５日"));
        EXPECT_EQ(customerSheetEntry(c).postal, QString::fromUtf8(k.zipText));
    }
    EXPECT_EQ(postalText(QString()), QStringLiteral("〒   -    "));

    // Several purchases on one day count as one visit; halves go to the even neighbour.
    const struct {
        QStringList dates;
        int mean;
    } intervals[] = {{{"20100101", "20100101", "20100111", "20100131"}, 15},
                     {{"20100101", "20100111", "20100126"}, 12},
                     {{"20100101", "20100111", "20100128"}, 14},
                     {{"20100101", "20100101"}, 0},
                     {{}, 0}};
    for (const auto &i : intervals)
        EXPECT_EQ(meanVisitInterval(i.dates), i.mean) << i.dates.join(',').toStdString();
    EXPECT_EQ(visitIntervalText(0), QString());

    PointHistoryRecord p;
    p.M2FlgSyu = QStringLiteral("5");
    p.M2FlgHpn = QStringLiteral("0");
    EXPECT_EQ(pointHistoryRow(p)[5], QString());
    EXPECT_EQ(pointHistoryRow(p)[7], QString());
    p.M2FlgSyu = QStringLiteral("B");
    p.M2FlgHpn = QStringLiteral("2");
    EXPECT_EQ(pointHistoryRow(p)[5], QStringLiteral("B:カ交"));
    EXPECT_EQ(pointHistoryRow(p)[7], QStringLiteral("2:返消"));

    EXPECT_EQ(bookBaseName(QStringLiteral("　C:\\data\\report.xls ")), QStringLiteral("C:\\data\\report"));
    EXPECT_EQ(bookBaseName(QStringLiteral("C:\\data\\report")), QStringLiteral("C:\\data\\report"));
    EXPECT_EQ(bookFileName(QStringLiteral("b"), 1, 1), QStringLiteral("b.XLS"));
    EXPECT_EQ(bookFileName(QStringLiteral("b"), 2, 3), QStringLiteral("b-002.XLS"));
    EXPECT_EQ(bookFileName(QStringLiteral("b"), 1000, 1000), QStringLiteral("b-1000.XLS"));
    for (const auto &[slot, n] : {std::pair{"250", 250}, {"", 1}, {"0", 1}, {"5000", 999}, {"2.5", 2}})
        EXPECT_EQ(sheetsPerBookOf(QString::fromUtf8(slot)), n) << slot;
}

namespace {

struct ContentRun {
    DataInstallation inst;
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;
    QStringList messages;

    explicit ContentRun(const QStringList &members)
    {
        EXPECT_TRUE(tavtest::writeAll(customerLauncherMemberListPath(), selection::memberListBytes(members)));
        selection::SP_WriteConditionFile(customerLauncherConditionPath(),
                                         selection::ResetConditions(selection::ConditionRecord()));
        excel::writeTemplateBook(*app, customerContentTemplate(), dir.path());
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), QStringLiteral("TAVYP41X"))));
    }
    ContentBooksResult write(int perBook, ContentBooksOptions o = {})
    {
        o.today = QDate(2011, 5, 1);
        o.message = [&](const QString &m) { messages << m; };
        return writeCustomerContentBooks(w, inst.db(), someClasses(), perBook, dir.path() + QStringLiteral("/顧客"), o);
    }
    int conditionLines()
    {
        return int(selection::SP_DescribeConditionsAsTable(
                       selection::SP_DescribeConditions(selection::SP_ReadConditionFile(customerLauncherConditionPath()),
                                                        someClasses()),
                       someClasses())
                       .size());
    }
};

} // namespace

TEST(ContentBooks, SheetsSplitIntoBooksWithTheirIndexes)
{
    const QStringList members{QStringLiteral("0000005"), QStringLiteral("0000001"), QStringLiteral("0000002"),
                              QStringLiteral("0000003"), QStringLiteral("0000004"), QStringLiteral("0000006"),
                              QStringLiteral("0000099")}; // the last is no longer a customer
    ContentRun run(members);
    Database &db = run.inst.db();
    for (int i = 1; i <= 6; ++i) {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = QStringLiteral("000000%1").arg(i);
        c.M1KhNamZ = QStringLiteral(" 客%1 ").arg(i);
        c.M1MisBan = QStringLiteral("001");
        c.M1KhTEL1 = QStringLiteral("0312345678");
        c.M1SakPoG = 100 * i;
        insert(db, tables::customerTable(), c, SP_PutCustomerRecord);
    }
    // Customer 1: 13 purchases on days 1, 3, 5, ..., 25 of January (mean 2), 7 DMs, 1 mail.
    for (int d = 1; d <= 13; ++d) {
        PointHistoryRecord p;
        p.M2CusCod = QStringLiteral("0000001");
        p.M2MisBan = QStringLiteral("002");
        p.M2BuyYmd = QStringLiteral("201101%1").arg(2 * d - 1, 2, 10, QLatin1Char('0'));
        p.M2BuyHks = QStringLiteral("1030");
        p.M2FlgSyu = QStringLiteral("1");
        p.M2BuyGak = d * 1000;
        insert(db, tables::pointHistoryTable(), p, SP_PutPointHistoryRecord);
    }
    DmMasterRecord dm;
    dm.M4DmmBan = QStringLiteral("00007");
    dm.M4KihMem = QStringLiteral("春の案内");
    insert(db, tables::dmMasterTable(), dm, SP_PutDmMasterRecord);
    for (int d = 1; d <= 7; ++d) {
        DmHistoryRecord h{QStringLiteral("0000%1").arg(d), QStringLiteral("0000001"),
                          QStringLiteral("2010010%1").arg(d), QStringLiteral("0900")};
        insert(db, tables::dmHistoryTable(), h, SP_PutDmHistoryRecord);
    }
    insert(db, tables::mailHistoryTable(),
           MailHistoryRecord{QStringLiteral("00077"), QStringLiteral("0000001"), QStringLiteral("20100505"),
                             QStringLiteral("1200")},
           SP_PutMailHistoryRecord);

    ContentBooksOptions o;
    o.backLink = false;
    const ContentBooksResult r = run.write(4, o);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_TRUE(run.messages[0].startsWith(QStringLiteral("対象データが７件あります。\r\r１ブック４シートに分割して作成し、\r")));
    const QString base = run.dir.path() + QStringLiteral("/顧客");
    ASSERT_EQ(r.books, (QStringList{base + QStringLiteral("-001.XLS"), base + QStringLiteral("-002.XLS")}));
    EXPECT_TRUE(r.complete);
    for (const QString &b : r.books)
        EXPECT_TRUE(QFile::exists(b));

    const int L = run.conditionLines();
    auto first = run.app->open(r.books[0], true);
    auto second = run.app->open(r.books[1], true);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->sheetNames(), (QStringList{QStringLiteral("0000001"), QStringLiteral("0000002"), QStringLiteral("0000003"),
                                                QStringLiteral("0000004"), QStringLiteral("抽出条件")}));
    EXPECT_EQ(second->sheetNames(), (QStringList{QStringLiteral("0000005"), QStringLiteral("0000006"), QStringLiteral("抽出条件")}));

    // The card of customer 1.
    auto templ = run.w.templ;
    auto s = first->sheet(QStringLiteral("0000001"));
    auto at = [&](const char *name) {
        const auto place = templ->namedRange(QString::fromUtf8(name));
        EXPECT_TRUE(place) << name;
        return place ? s->value(place->range.row, place->range.col) : QVariant();
    };
    EXPECT_EQ(s->value(QStringLiteral("B1")), QVariant()); // no back link asked for
    EXPECT_EQ(at("基本の会員番号"), QStringLiteral("0000001"));
    EXPECT_EQ(at("基本の店番"), QStringLiteral("001"));
    EXPECT_EQ(at("基本のお名前漢字"), QStringLiteral("客1"));
    EXPECT_EQ(at("最終の現在ポイント").toInt(), 100);
    EXPECT_EQ(at("ポイント履歴の来店間隔"), QStringLiteral("   全ポイント履歴中の平均来店間隔日数２日"));
    // The 12 newest of 13 purchases, newest first.
    EXPECT_EQ(s->value(QStringLiteral("K22")).toInt(), 13000);
    EXPECT_EQ(s->values(QStringLiteral("C22:J22")),
              (excel::Table{{QStringLiteral("002"), QVariant(), QVariant(), QStringLiteral("2011/01/25 10:30"), QVariant(),
                             QStringLiteral("1:買物"), QVariant(), QVariant()}}));
    EXPECT_EQ(s->value(QStringLiteral("F33")), QStringLiteral("2011/01/03 10:30"));
    EXPECT_EQ(s->value(QStringLiteral("F34")), QVariant());
    // The six latest DMs; a DM missing from the master leaves its memo empty.
    EXPECT_EQ(s->values(QStringLiteral("C36:I36")),
              (excel::Table{{QStringLiteral("2010/01/07 09:00"), QVariant(), QVariant(), QVariant(),
                             QStringLiteral("00007"), QVariant(), QStringLiteral("春の案内")}}));
    EXPECT_EQ(s->value(QStringLiteral("C41")), QStringLiteral("2010/01/02 09:00"));
    EXPECT_EQ(s->value(QStringLiteral("I41")), QVariant());
    EXPECT_EQ(s->value(QStringLiteral("C42")), QVariant());
    EXPECT_EQ(s->value(QStringLiteral("G44")), QStringLiteral("00077"));
    EXPECT_EQ(s->value(QStringLiteral("C45")), QVariant());
    // Customer 2 has no history.
    auto s2 = first->sheet(QStringLiteral("0000002"));
    EXPECT_EQ(s2->value(QStringLiteral("C22")), QVariant());

    // Each index lists only its own book's customers, linked to B1 of their sheets.
    const std::pair<std::shared_ptr<excel::Workbook>, QStringList> books[] = {
        {first, {"0000001", "0000002", "0000003", "0000004"}}, {second, {"0000005", "0000006"}}};
    for (const auto &[book, names] : books) {
        auto index = book->sheet(QStringLiteral("抽出条件"));
        EXPECT_EQ(index->value(QStringLiteral("C1")), QStringLiteral("ポイント顧客　顧客内容"));
        EXPECT_EQ(index->value(QStringLiteral("C2")), QStringLiteral("抽出条件"));
        EXPECT_EQ(index->value(L + 4, 3), QStringLiteral("※※　目　　次　※※"));
        EXPECT_EQ(index->value(L + 4, 4), QStringLiteral("会員番号をクリックすると該当シートに移動します"));
        for (int i = 0; i < names.size(); ++i) {
            const int row = L + 5 + i;
            EXPECT_EQ(index->value(row, 3), names[i]);
            EXPECT_EQ(index->hyperlink(QStringLiteral("C%1").arg(row)), QLatin1Char('\'') + names[i] + QStringLiteral("'!B1"));
            EXPECT_EQ(index->value(row, 4), QStringLiteral("客") + names[i].right(1));
            EXPECT_EQ(index->value(row, 6), QStringLiteral("〒   -    "));
            EXPECT_EQ(index->value(row, 8), QStringLiteral("0312345678"));
        }
        EXPECT_EQ(index->value(L + 5 + int(names.size()), 3), QVariant());
    }
}

TEST(ContentBooks, RunsWithoutCustomerSheets)
{
    { // More than 100 books: the run ends with the message and writes nothing.
        QStringList members;
        for (int i = 1; i <= 101; ++i)
            members << QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        ContentRun run(members);
        const ContentBooksResult r = run.write(1);
        EXPECT_TRUE(r.tooMany);
        EXPECT_TRUE(r.books.isEmpty());
        EXPECT_EQ(run.messages, QStringList{QStringLiteral("対象データが１０１件あります。\r\r１ブック１シートに分割して作成すると、\r"
                                                           "１０１ブックとなります。\r１００ブック以内になるように設定してください")});
    }
    { // No customer left: the frame's book gets the index alone.
        ContentRun run({QStringLiteral("0000099")});
        const ContentBooksResult r = run.write(250);
        ASSERT_EQ(r.books, QStringList{run.dir.path() + QStringLiteral("/顧客.XLS")});
        EXPECT_EQ(run.w.output->sheetNames(), QStringList{QStringLiteral("抽出条件")});
        EXPECT_EQ(run.w.output->sheet(1)->value(run.conditionLines() + 5, 3), QVariant());
    }
    { // Stopped after two customers: those two and the index, which says it is incomplete.
        ContentRun run({QStringLiteral("0000001"), QStringLiteral("0000002"), QStringLiteral("0000003")});
        for (int i = 1; i <= 3; ++i) {
            CustomerRecord c = SP_ClearCustomerRecord();
            c.M1KaiBan = QStringLiteral("000000%1").arg(i);
            insert(run.inst.db(), tables::customerTable(), c, SP_PutCustomerRecord);
        }
        int asked = 0;
        ContentBooksOptions o;
        o.cancelled = [&] { return ++asked > 2; };
        const ContentBooksResult r = run.write(250, o);
        EXPECT_FALSE(r.complete);
        ASSERT_EQ(r.books.size(), 1);
        EXPECT_EQ(run.w.output->sheetNames(),
                  (QStringList{QStringLiteral("0000001"), QStringLiteral("0000002"), QStringLiteral("抽出条件")}));
        EXPECT_NE(run.w.output->sheet(QStringLiteral("0000001"))->value(QStringLiteral("B1")), QVariant()); // back link kept
        auto index = run.w.output->sheet(QStringLiteral("抽出条件"));
        EXPECT_EQ(index->value(QStringLiteral("E1")), incompleteNote());
        EXPECT_EQ(index->value(run.conditionLines() + 7, 3), QVariant());
    }
}
