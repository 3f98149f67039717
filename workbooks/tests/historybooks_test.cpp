// The customer history books: the block layout of the purchase and campaign
// histories, the cells of a row, and the stops for the row limit and the
// cancel flag with the condition sheet still written.
#include "workbooks/customerlist.h"
#include "workbooks/historybooks.h"

#include "common/testsupport/testsupport.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "excel/cells.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbooks;

namespace {

template <class Record, class Put>
void insert(Database &db, const tables::Table &t, const Record &r, Put put)
{
    Statement st = db.prepare(tables::insertSql(t));
    put(st, r);
    st.exec();
}

struct HistoryFixture {
    DataInstallation inst;
    QTemporaryDir dir;
    std::unique_ptr<excel::Application> app = excel::createMemoryApplication();
    WriterState w;

    HistoryFixture()
    {
        // Member 0000003 is listed but has no history; 0000009 is listed but
        // not a customer.
        for (const char *n : {"0000002", "0000001", "0000003"}) {
            CustomerRecord c = SP_ClearCustomerRecord();
            c.M1KaiBan = QString::fromLatin1(n);
            c.M1MisBan = QStringLiteral("01");
            c.M1KikBan = QStringLiteral("02");
            c.M1KhNamH = QStringLiteral(" ﾔﾏﾀﾞ ") + QString::fromLatin1(n).right(1);
            c.M1KhNamZ = QStringLiteral("　山田 ");
            insert(inst.db(), tables::customerTable(), c, SP_PutCustomerRecord);
        }
        EXPECT_TRUE(tavtest::writeAll(customerLauncherMemberListPath(),
                                      selection::memberListBytes({QStringLiteral("0000002"), QStringLiteral("0000001"),
                                                                  QStringLiteral("0000003"), QStringLiteral("0000009")})));
        selection::SP_WriteConditionFile(customerLauncherConditionPath(),
                                         selection::ResetConditions(selection::ConditionRecord()));
    }

    const HistoryWriterInfo &open(const QString &program)
    {
        for (const excel::TemplateDefinition &d : historyTemplateDefinitions())
            if (d.program == program)
                excel::writeTemplateBook(*app, d, dir.path());
        EXPECT_TRUE(openWriterBooks(w, *app, excel::templateBookPath(dir.path(), program)));
        return *historyWriterInfo(program);
    }

    void purchase(const char *member, const char *date, const char *time, int amount, int issued, const char *used,
                  const char *kind = "1", const char *ret = "0")
    {
        PointHistoryRecord h;
        h.M2CusCod = QString::fromLatin1(member);
        h.M2BuyYmd = QString::fromLatin1(date);
        h.M2BuyHks = QString::fromLatin1(time);
        h.M2BuyGak = amount;
        h.M2PitKon = issued;
        h.M2PitUse = QString::fromLatin1(used);
        h.M2PitCur = 500;
        h.M2FlgSyu = QString::fromLatin1(kind);
        h.M2FlgHpn = QString::fromLatin1(ret);
        insert(inst.db(), tables::pointHistoryTable(), h, SP_PutPointHistoryRecord);
    }

    void twoPurchasesEach()
    {
        purchase("0000002", "20100602", "101500", 300, 3, "0", "5");
        purchase("0000001", "20100601", "093000", 1000, 10, "5", "0", "1");
        purchase("0000002", "20100501", "000000", 200, 2, "7", "9");
        purchase("0000001", "00000000", "000000", 500, 5, "0", "7");
    }

    excel::Table rows(int last, int lastCol = 14)
    {
        return w.output->sheet(1)->values(excel::SP_RangeAddress(2, 1, last, lastCol));
    }
};

QVariantList v(std::initializer_list<QVariant> l) { return QVariantList(l); }

} // namespace

TEST(HistoryBooks, PurchaseBlocksWithSubtotals)
{
    HistoryFixture f;
    f.twoPurchasesEach();
    const HistoryWriterInfo &info = f.open(QStringLiteral("TAVYP50X"));
    QList<std::pair<int, int>> progress;
    HistoryOptions o;
    o.progress = [&](qint32 done, qint32 total) { progress << std::pair{int(done), int(total)}; };
    EXPECT_TRUE(writeHistoryBook(f.w, f.inst.db(), ClassificationTable(), info, o));
    deleteDefaultSheets(f.w);
    EXPECT_EQ(f.w.output->sheetNames(), (QStringList{QStringLiteral("ポイント顧客購買履歴"), QStringLiteral("抽出条件")}));
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(f.w.output->sheet(1)->value(QStringLiteral("A1")), QStringLiteral("店番号"));

    const QString blank10(10, QLatin1Char(' ')), blank5(5, QLatin1Char(' ')), blank4(4, QLatin1Char(' '));
    const QVariant e;
    const excel::Table expected{
        // 0000001: the zero date first, then the return.
        v({"01", "02", "0000001", "ﾔﾏﾀﾞ 1", "　山田", 1, blank10, "　", blank5, blank4, 500, 5, 0, 500}),
        v({"01", "02", "0000001", e, e, 2, "2010/06/01", "火", "09:30", "返品", 1000, 10, 5, 500}),
        v({e, e, e, e, e, e, e, e, e, "合計", 1500, 15, 5, e}),
        v({e, e, e, e, e, e, e, e, e, e, e, e, e, e}),
        v({"01", "02", "0000002", "ﾔﾏﾀﾞ 2", "　山田", 1, "2010/05/01", "土", blank5, "カ発", 200, 2, 7, 500}),
        v({"01", "02", "0000002", e, e, 2, "2010/06/02", "水", "10:15", blank4, 300, 3, 0, 500}),
        v({e, e, e, e, e, e, e, e, e, "合計", 500, 5, 7, e}),
        v({e, e, e, e, e, e, e, e, e, e, e, e, e, e}), // 0000003 has no rows
    };
    const excel::Table got = f.rows(9);
    ASSERT_EQ(got.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < 14; ++c)
            EXPECT_EQ(got[r].value(c).toString(), expected[r][c].toString()) << "row " << r + 2 << " column " << c + 1;
    EXPECT_EQ(got[0][12].typeId(), QMetaType::Int); // exchanged points are numbers

    auto cond = f.w.output->sheet(2);
    EXPECT_EQ(cond->value(QStringLiteral("C1")), QStringLiteral("ポイント顧客購買履歴"));
    EXPECT_EQ(cond->value(QStringLiteral("C2")), QStringLiteral("抽出条件"));
    EXPECT_EQ(cond->value(QStringLiteral("E1")), QVariant());
}

TEST(HistoryBooks, CampaignRowsInNumberOrderWithMemo)
{
    for (const char *program : {"TAVYP51X", "TAVYP52X"}) {
        HistoryFixture f;
        const bool dm = QLatin1String(program) == QLatin1String("TAVYP51X");
        DmMasterRecord d;
        d.M4DmmBan = QStringLiteral("0002");
        d.M4KihMem = QStringLiteral(" 夏のセール ");
        insert(f.inst.db(), tables::dmMasterTable(), d, SP_PutDmMasterRecord);
        MailMasterRecord m;
        m.M6EmlBan = QStringLiteral("0002");
        m.M6KihMem = QStringLiteral(" 夏のセール ");
        insert(f.inst.db(), tables::mailMasterTable(), m, SP_PutMailMasterRecord);
        for (const auto &[member, number, date] : {std::tuple{"0000001", "0002", "20100101"},
                                                   {"0000001", "0001", "20100301"},
                                                   {"0000002", "0003", "20100102"}}) {
            if (dm)
                insert(f.inst.db(), tables::dmHistoryTable(),
                       DmHistoryRecord{QString::fromLatin1(number), QString::fromLatin1(member),
                                       QString::fromLatin1(date), QStringLiteral("120000")},
                       SP_PutDmHistoryRecord);
            else
                insert(f.inst.db(), tables::mailHistoryTable(),
                       MailHistoryRecord{QString::fromLatin1(number), QString::fromLatin1(member),
                                         QString::fromLatin1(date), QStringLiteral("120000")},
                       SP_PutMailHistoryRecord);
        }
        const HistoryWriterInfo &info = f.open(QString::fromLatin1(program));
        EXPECT_TRUE(writeHistoryBook(f.w, f.inst.db(), ClassificationTable(), info));
        const excel::Table got = f.rows(6, 11);
        const auto col = [&](int c) {
            QStringList l;
            for (const QVariantList &r : got)
                l << r.value(c - 1).toString();
            return l;
        };
        EXPECT_EQ(col(3), (QStringList{"0000001", "0000001", "", "0000002", ""})) << program;
        EXPECT_EQ(col(4), (QStringList{"ﾔﾏﾀﾞ 1", "", "", "ﾔﾏﾀﾞ 2", ""})) << program;
        EXPECT_EQ(col(6), (QStringList{"0001", "0002", "", "0003", ""})) << program;
        EXPECT_EQ(col(7), (QStringList{"2010/03/01", "2010/01/01", "", "2010/01/02", ""})) << program;
        EXPECT_EQ(col(9), (QStringList{"12:00", "12:00", "", "12:00", ""})) << program;
        EXPECT_EQ(col(10), (QStringList{"未登録", "夏のセール", "", "未登録", ""})) << program;
        EXPECT_EQ(col(11), (QStringList{"", "", "", "", ""})) << program;
        EXPECT_EQ(f.w.output->sheet(1)->name(), info.title);
        for (const char *cell : {"C2", "F5"}) // member and campaign numbers keep their zeros
            EXPECT_EQ(f.w.output->sheet(1)->numberFormat(QString::fromLatin1(cell)), QStringLiteral("@")) << program;
    }
}

TEST(HistoryBooks, RowLimitAndCancelStillWriteTheConditionSheet)
{
    // The first block takes rows 2 to 4, the second rows 6 to 8: a limit of 4
    // still lets the second customer in, a limit of 3 stops before it.
    for (const auto &[limit, lastRow] : {std::pair{4, 8}, {3, 4}}) {
        HistoryFixture f;
        f.twoPurchasesEach();
        const HistoryWriterInfo &info = f.open(QStringLiteral("TAVYP50X"));
        HistoryOptions o;
        o.rowLimit = limit;
        QStringList messages;
        o.message = [&](const QString &m) { messages << m; };
        EXPECT_FALSE(writeHistoryBook(f.w, f.inst.db(), ClassificationTable(), info, o));
        EXPECT_EQ(messages, QStringList{QStringLiteral("%1 件を超えたためこれで中止します").arg(limit)});
        deleteDefaultSheets(f.w);
        EXPECT_EQ(f.w.output->sheet(1)->usedRange().lastRow(), lastRow);
        EXPECT_EQ(f.w.output->sheet(2)->value(QStringLiteral("E1")), incompleteNote());
    }

    HistoryFixture f;
    f.twoPurchasesEach();
    const HistoryWriterInfo &info = f.open(QStringLiteral("TAVYP50X"));
    HistoryOptions o;
    o.cancelled = [] { return true; };
    EXPECT_FALSE(writeHistoryBook(f.w, f.inst.db(), ClassificationTable(), info, o));
    deleteDefaultSheets(f.w);
    EXPECT_EQ(f.w.output->sheetNames(), (QStringList{QStringLiteral("ポイント顧客購買履歴"), QStringLiteral("抽出条件")}));
    EXPECT_EQ(f.w.output->sheet(1)->usedRange().lastRow(), 1); // headings only
    auto cond = f.w.output->sheet(2);
    EXPECT_EQ(cond->value(QStringLiteral("C1")), QStringLiteral("ポイント顧客購買履歴"));
    EXPECT_EQ(cond->value(QStringLiteral("E1")), incompleteNote());
}
