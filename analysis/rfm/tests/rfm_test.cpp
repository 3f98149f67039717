/*
 * Checks RFM scoring and decile grouping, from single rank rules and template files up to whole
 * work tables. The database tests share one path: addCustomer and addHistory fill a fresh
 * installation, writeList names the members to analyse, PrepareDecileData or PrepareRfmData builds
 * the work table, and textOf flattens a query into one string to compare. The two work table tests
 * also build a second table by plain SQL and compare it with the first column by column. The rank,
 * cell and template tests need no database.
 */
#include "analysis/decile/decile.h"
#include "analysis/rfm/rfm.h"

#include "common/testsupport/testsupport.h"
#include "data/records.h"
#include "data/tests/fixture.h"
#include "selection/memberlist.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Lets a failed expectation show a QString as quoted text. It stands outside the unnamed namespace
// because the test library finds it by argument-dependent lookup, which searches the namespace of
// QString itself.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace analysis;

// Takes the limits from rank 5 down to rank 2 but stores each at the index of its rank, so
// th("30", "60", "90", "180")[2] is "180". Entries 0 and 1 stay empty.
Thresholds th(const char *t5, const char *t4, const char *t3, const char *t2)
{
    return {QString(), QString(), QString::fromUtf8(t2), QString::fromUtf8(t3), QString::fromUtf8(t4), QString::fromUtf8(t5)};
}

// The visit time is fixed at 120000 for all customers; expected values further down that show this
// time for members without a purchase in the period rest on it.
void addCustomer(Database &db, const QString &member, qint32 amount, qint32 visits, const QString &last,
                 const QString &sex = "1")
{
    CustomerRecord c;
    c.M1KaiBan = member;
    c.M1SakRgk = amount;
    c.M1SakRik = visits;
    c.M1SakHby = last;
    c.M1SakHbh = "120000";
    c.M1KhSeib = sex;
    c.M1SakEka = 1;
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}

// The kind and the return flag together decide how a row counts towards a period's totals;
// PeriodTotalsReplaceTheMastersTotals goes through the combinations.
void addHistory(Database &db, const QString &member, const QString &date, const QString &time, const QString &kind,
                qint32 amount, const QString &returnFlag = "")
{
    Statement st = db.prepare("INSERT INTO M2_ポイント履歴 (M2CusCod, M2BuyYmd, M2BuyHks, M2FlgSyu, M2FlgHpn, M2BuyGak)"
                              " VALUES (?, ?, ?, ?, ?, ?)");
    st.bind(1, member).bind(2, date).bind(3, time).bind(4, kind).bind(5, returnFlag).bind(6, amount);
    st.exec();
}

// Twelve customers stored out of member order (amount, visits and a January
// purchase in steps of the given units), and the list that names them in yet
// another order with one member who is not stored.
QStringList addScatteredCustomers(Database &db, qint32 amountUnit, qint32 visitUnit, qint32 purchaseUnit)
{
    // The remainders spread the data: customer 7 gets 3 amount units and 1 visit unit, customer 12
    // gets neither. Amounts repeat every four numbers and there are just two last-visit dates, so
    // ties are certain and the order among equals gets tested.
    for (const int i : {7, 3, 9, 1, 12, 5, 11, 2, 8, 4, 10, 6}) {
        const QString m = QString("%1").arg(i, 7, 10, QChar('0'));
        addCustomer(db, m, i % 4 * amountUnit, i % 3 * visitUnit, i % 2 ? "20251201" : "20251101", i % 2 ? "1" : "2");
        // Customers 3, 6, 9 and 12 get no purchase at all, while the even ones among the rest get
        // one of 0 yen. That keeps "nothing bought" and "bought for nothing" apart: both add up to
        // 0, but only the second has a visit date in the period.
        if (i % 3)
            addHistory(db, m, "20260110", "101010", "1", i % 2 * purchaseUnit);
        // A name outside ASCII and a NULL address give the column comparisons something a careless
        // copy would change.
        Statement st = db.prepare("UPDATE M1_お客様マスタ SET M1KhNamZ = ?, M1KhADD1 = NULL WHERE M1KaiBan = ?");
        st.bind(1, QStringLiteral("お客様%1").arg(i)).bind(2, m);
        st.exec();
    }
    return {"0000005", "0000011", "0000001", "0000012", "0000003", "0000009", "0000002",
            "0000010", "0000007", "0000004", "0000008", "0000006", "0000099"};
}

// ASSERT_TRUE leaves only this helper when the write fails; the calling test goes on, with the
// failure recorded.
void writeList(const QString &path, const QStringList &members)
{
    ASSERT_TRUE(tavtest::writeAll(path, selection::memberListBytes(members)));
}

// Joins the first column of all rows with commas. The row order is whatever the query gives, so a
// query for several rows needs its own ORDER BY.
QString textOf(Database &db, const QString &sql)
{
    Statement q = db.prepare(sql);
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out.join(',');
}

} // namespace

// The primary order lets F fall fastest, then M, then R: the index is 1 + 25(5-R) + 5(5-M) +
// (5-F). Code 511 gives 1 + 0 + 20 + 4 = 25. By frequency F and R change places, so 25 is 151; by
// monetary value M is the slowest and R the middle one, so 25 is 115. Indexes 0 and 126 lie just
// outside the grid and give 000.
TEST(Rfm, CellOrdersAndLookups)
{
    const struct {
        int i;
        const char *primary, *byF, *byM;
    } cases[] = {{1, "555", "555", "555"}, {2, "545", "455", "545"}, {5, "515", "155", "515"}, {6, "554", "554", "455"},
                 {25, "511", "151", "115"}, {26, "455", "545", "554"}, {125, "111", "111", "111"}, {0, "000", "000", "000"},
                 {126, "000", "000", "000"}};
    for (const auto &c : cases) {
        EXPECT_EQ(CellCodeAt(c.i), c.primary) << c.i;
        EXPECT_EQ(CellCodeAtByFrequency(c.i), c.byF) << c.i;
        EXPECT_EQ(CellCodeAtByMonetary(c.i), c.byM) << c.i;
    }
    // Each code must lead back to its own index, which also proves that no two cells share a code.
    for (int i = 1; i <= 125; ++i)
        ASSERT_EQ(SP_CellIndexOf(CellCodeAt(i)), i);
    Grouping g = sampleGrouping();
    // A digit above 5, a zero digit, a short code and an empty one all give index 0, the sign for
    // no cell. The group lookup turns such a code into X, the letter that the valid cell 111 also
    // has in the sample grouping.
    for (const char *none : {"000", "", "615", "55"})
        EXPECT_EQ(SP_CellIndexOf(none), 0) << none;
    EXPECT_EQ(SP_GroupOfCell(g, "615"), "X");
    EXPECT_EQ(SP_GroupOfCell(g, "555"), "A");
    EXPECT_EQ(SP_GroupOfCell(g, "111"), "X");
    EXPECT_EQ(SP_GroupOfCell(g, "151"), "E"); // R1 block, M1 row, F5 column
    g[1] = "";
    EXPECT_EQ(SP_GroupOfCell(g, "555"), ""); // the stored entry as it is
}

TEST(Rfm, RankRulesAtTheirBounds)
{
    // A recency rank holds up to and including its limit: 30 days is still 5, 31 days is 4, and
    // 181 days is past the last limit and gives 1. A visit after the base date counts negative
    // days and ranks 5. An empty or impossible date ranks 1 and leaves the days empty rather than
    // 0.
    const Thresholds r = th("30", "60", "90", "180");
    const struct {
        const char *last, *digit, *days;
    } rec[] = {{"20261219", "5", "0"}, {"20261119", "5", "30"}, {"20261118", "4", "31"}, {"20260622", "2", "180"},
               {"20260621", "1", "181"}, {"20261226", "5", "-7"}, {"", "1", ""}, {"20261332", "1", ""}};
    for (const auto &c : rec) {
        const Recency got = RankRecency("20261219", c.last, r);
        EXPECT_EQ(got.digit, c.digit) << c.last;
        EXPECT_EQ(got.days, c.days) << c.last;
    }
    // Frequency runs the other way: a rank is reached at its limit or above, so 50 visits make 5
    // and 49 make 4. Below the limit of rank 2 the digit is 1.
    const Thresholds f = th("50", "30", "10", "2");
    for (auto [n, d] : {std::pair{50, "5"}, {49, "4"}, {2, "2"}, {1, "1"}, {0, "1"}})
        EXPECT_EQ(RankFrequency(n, f), d) << n;
    const Thresholds m = th("100", "50", "20", "10");
    EXPECT_EQ(RankMonetary(15000, th("", "", "", "2")), "5"); // empty thresholds count 0
    // Yen are first rounded to units of 10,000 and then compared: 995,000 is 99.5, rounds to 100
    // and reaches rank 5; 95,000 is 9.5, rounds to 10 and reaches rank 2; 34,999 becomes 3 and
    // stays at rank 1.
    for (auto [yen, d] : {std::pair{995000, "5"}, {95000, "2"}, {34999, "1"}, {150000, "2"}})
        EXPECT_EQ(RankMonetary(yen, m), d) << yen;
    // 15,000 and 25,000 yen are both 2 units (halves to even)
    EXPECT_EQ(RankMonetary(15000, th("3", "3", "3", "2")), "2");
    // Rounding halves upwards would make this 3 units and rank 5, so this line tells the two ways
    // of rounding apart.
    EXPECT_EQ(RankMonetary(25000, th("3", "3", "3", "2")), "2");
    // An empty limit counts as 0 and the top rank is tried first, so even no visits at all reach
    // 5.
    EXPECT_EQ(RankFrequency(0, th("", "", "", "")), "5");
    EXPECT_DOUBLE_EQ(thresholdValue("12ab"), 12);
    EXPECT_DOUBLE_EQ(thresholdValue("x"), 0);
}

TEST(Rfm, TemplatesRoundTripAndDamagedOnesAreRefused)
{
    QTemporaryDir dir;
    const QString groups = dir.filePath("上位.F01"), limits = dir.filePath("標準.F02");
    Grouping g = sampleGrouping();
    ASSERT_TRUE(writeGroupTemplate(groups, g));
    EXPECT_EQ(tavtest::readAll(groups).size(), 125);
    EXPECT_EQ(tavtest::readAll(groups).left(5), "AAABB");
    EXPECT_EQ(readGroupTemplate(groups).value(), g);
    ASSERT_TRUE(tavtest::writeAll(groups, QByteArray(124, 'A')));
    EXPECT_FALSE(readGroupTemplate(groups)); // short
    ThresholdSet t;
    t.r = th("30", "60", "90", "180");
    // Chosen to show a text that is too long, an empty field in the middle and short numbers in
    // one axis.
    t.f = th("12345", "7", "", "1");
    t.m = th("100", "50", "20", "10");
    ASSERT_TRUE(writeThresholdTemplate(limits, t));
    const QByteArray bytes = tavtest::readAll(limits);
    ASSERT_EQ(bytes.size(), 60);
    // F is the second block of 20 bytes, after R. A block holds fields 1 to 5 of four bytes each,
    // left-aligned and filled with spaces: blank, "1", blank, "7", "1234". The fifth character of
    // 12345 has no room, so the value read back is 1234.
    EXPECT_EQ(bytes.mid(20, 20), QByteArray("    1       7   1234"));
    const ThresholdSet back = readThresholdTemplate(limits).value();
    EXPECT_EQ(back.f[5], "1234");
    EXPECT_EQ(back.f[4], "7");
    EXPECT_EQ(back.r[2], "180");
    // One byte less than three whole blocks is refused outright, not read as far as it goes.
    ASSERT_TRUE(tavtest::writeAll(limits, bytes.left(59)));
    EXPECT_FALSE(readThresholdTemplate(limits));
    EXPECT_FALSE(readThresholdTemplate(dir.filePath("none.F02")));
}

// A group template's byte that is no group letter loads its cell as
// unclassified and the other cells as the file gives them; only a file cut
// short of its 125 cells is refused.
TEST(Rfm, GroupTemplateBytesOfNoGroupLoadAsUnclassified)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("上位.F01");
    const QByteArray sample = groupTemplateBytes(sampleGrouping());
    // Copies the sample and overwrites it from the given cell on, as many bytes as are passed.
    // Cells count from 1 and file bytes from 0, hence the minus one; the file keeps its length as
    // long as the bytes fit behind the cell.
    auto with = [&](int cell, const QByteArray &bytes) { return QByteArray(sample).replace(cell - 1, bytes.size(), bytes); };
    const struct {
        const char *what;
        QByteArray file;
        std::optional<QByteArray> loaded; // as written back; none when refused
    } cases[] = {
        {"a two-byte character over cells 1 and 2", with(1, "\x82\xa0"), with(1, "XX")},
        {"a small letter", with(125, "a"), with(125, "X")},
        {"a NUL", with(60, QByteArray(1, '\0')), with(60, "X")},
        {"a digit and a space", with(3, "1 "), with(3, "XX")},
        {"nothing but CP932 bytes", QByteArray(125, '\x82'), QByteArray(125, 'X')},
        {"a whole record of 8192 bytes", sample + QByteArray(8192 - 125, '\0'), sample},
        {"cut at 124 bytes", sample.left(124), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(tavtest::writeAll(path, c.file)) << c.what;
        const std::optional<Grouping> g = readGroupTemplate(path);
        // Has to stop the test on a mismatch, because the comparison below dereferences the
        // expected bytes whenever a grouping was read.
        ASSERT_EQ(g.has_value(), c.loaded.has_value()) << c.what;
        if (g) {
            // Turning the grouping back into bytes checks all 125 cells in one comparison, the
            // untouched ones included.
            EXPECT_EQ(groupTemplateBytes(*g), *c.loaded) << c.what;
        }
    }
    EXPECT_FALSE(readGroupTemplate(dir.filePath("none.F01")));
}

TEST(Decile, GroupSizesAndAssignment)
{
    // The size is a tenth of the customers with halves rounded to even, and at least 1: 105 gives
    // 10.5 and so 10, 115 gives 11.5 and so 12, 5 gives 0.5, which rounds to 0 and is raised to 1.
    for (auto [n, size] : {std::pair{100, 10}, {105, 10}, {115, 12}, {95, 10}, {25, 2}, {15, 2}, {7, 1}, {5, 1}, {4, 1}, {1, 1}, {0, 1}})
        EXPECT_EQ(decileGroupSize(n), size) << n;
    // Entry 0 is unused, so an index is a decile number. The tenth decile takes whatever is left:
    // 105 customers fill nine of 10 and leave 15, 115 fill nine of 12 and leave 7. With 15
    // customers in twos the list runs out in the eighth decile, and the last two stay empty.
    const struct {
        int n;
        std::array<int, 11> sizes;
    } cases[] = {
        {105, {0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 15}},
        {115, {0, 12, 12, 12, 12, 12, 12, 12, 12, 12, 7}},
        {15, {0, 2, 2, 2, 2, 2, 2, 2, 1, 0, 0}},
        {5, {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {1, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto &k : cases) {
        DataInstallation inst;
        QStringList members;
        for (int i = 1; i <= k.n; ++i) {
            const QString m = QString("%1").arg(i, 7, 10, QChar('0'));
            // Amounts fall as the member number rises, so member 0000001 has the highest and must
            // land in decile 01.
            addCustomer(inst.db(), m, (k.n - i) * 1000, 1, "20260101", i % 3 == 0 ? "2" : "1"); // equal amounts never
            members << m;
        }
        writeList(inst.work + "TAVFR10.KEY", members);
        const DecileResult r = PrepareDecileData(inst.db(), inst.work + "TAVFR10.KEY", "WorkDesir_1", {}, k.n);
        for (int d = 1; d <= 10; ++d)
            EXPECT_EQ(r.tallies[d].customers, k.sizes[d]) << k.n << " decile " << d;
        EXPECT_EQ(textOf(inst.db(), "SELECT DesiruTi FROM WorkDesir_1 WHERE M1KaiBan = '0000001'"), "01");
        // The tallies alone would not show a row left without a decile.
        EXPECT_EQ(textOf(inst.db(), "SELECT COUNT(*) FROM WorkDesir_1 WHERE DesiruTi IS NULL"), "0");
    }
}

TEST(Decile, PeriodTotalsReplaceTheMastersTotals)
{
    DataInstallation inst;
    Database &db = inst.db();
    addCustomer(db, "0000001", 999999, 99, "20261201");
    addCustomer(db, "0000002", 500, 5, "20261130");
    addHistory(db, "0000001", "20260101", "090000", "1", 1000); // the period's first day counts
    addHistory(db, "0000001", "20260131", "180000", "1", 2000); // and its last
    addHistory(db, "0000001", "20260131", "100000", "3", -500);
    addHistory(db, "0000001", "20260115", "100000", "0", -300, "1");
    // Together the rows make 1000 + 2000 - 500 - 300 = 2200 yen but only 2 visits: the two
    // negative rows lower the amount without counting as visits.
    addHistory(db, "0000001", "20260116", "100000", "0", 700, "9"); // other return codes add nothing
    addHistory(db, "0000001", "20260201", "100000", "1", 5000);     // after the period
    writeList(inst.work + "TAVFR10.KEY", {"0000001", "0000002"});
    PurchasePeriod p{true, "20260101", "20260131", false};
    PrepareDecileData(db, inst.work + "TAVFR10.KEY", "WorkDesir_1", p, 2);
    // Member 0000002 has no history, so its totals become 0 and 0, not the master's 500 and 5. The
    // master's amount moves to the Save column in both rows.
    EXPECT_EQ(textOf(db, "SELECT M1SakRgk || '/' || M1SakRik || '/' || SaveM1SakRgk FROM WorkDesir_1 ORDER BY M1KaiBan"),
              "2200/2/999999,0/0/500");
    // the RFM analysis may take the last visit from the period
    RfmScoring s;
    s.baseDate = "20260131";
    s.period = {true, "20260101", "20260131", true};
    writeList(inst.work + "TAVFP80.KEY", {"0000001", "0000002"});
    PrepareRfmData(db, inst.work + "TAVFP80.KEY", "WorkRFM_1", s, 2);
    // For 0000001 the latest purchase, at 180000, wins over the one of 100000 on the same day.
    // 0000002 bought nothing and gets 20260131, here both the end of the period and the base date,
    // at 120000. The Save column still shows the master's date.
    EXPECT_EQ(textOf(db, "SELECT M1SakHby || ' ' || M1SakHbh || ' ' || SaveM1SakHby FROM WorkRFM_1 ORDER BY M1KaiBan"),
              "20260131 180000 20261201,20260131 120000 20261130");
}

// Member numbers that differ only in leading zeros or length are different
// customers; a full-width number (longer than seven bytes as stored) counts too.
TEST(Decile, PeriodTotalsKeepEveryMemberNumberApart)
{
    DataInstallation inst;
    Database &db = inst.db();
    const QStringList members{"12", "012", "0000012", QString::fromUtf8("１２３")};
    for (const QString &m : members)
        addCustomer(db, m, 1, 1, "20261201");
    // The member at position i gets i + 1 purchases of 100 x (i + 1) yen, so the totals are 100,
    // 400, 900 and 1600 with 1 to 4 visits. If 12 and 012 were taken for one customer, the result
    // would be 500 yen and 3 visits. The time differs by k to keep a member's rows distinct.
    for (int i = 0; i < members.size(); ++i)
        for (int k = 0; k <= i; ++k)
            addHistory(db, members[i], "20260110", QString::asprintf("%06d", k), "1", 100 * (i + 1));
    writeList(inst.work + "TAVFR10.KEY", members);
    PrepareDecileData(db, inst.work + "TAVFR10.KEY", "WorkDesir_1", {true, "20260101", "20260131", false}, 4);
    EXPECT_EQ(textOf(db, "SELECT M1KaiBan || ':' || M1SakRgk || '/' || M1SakRik FROM WorkDesir_1 ORDER BY M1SakRgk"),
              QString::fromUtf8("12:100/1,012:400/2,0000012:900/3,１２３:1600/4"));
}

// The work table holds what copying the customer rows and then setting the
// deciles and period totals row by row would leave: the same columns and
// types, the rows in the copy's order under the same rowids, every other
// column as the master has it, for periods on and off and a cancelled pass.
TEST(Decile, WorkTableIsTheCopyOfTheCustomerRowsWithDecilesAndTotals)
{
    for (const bool on : {false, true})
        for (const bool cancel : {false, true}) {
            DataInstallation inst;
            Database &db = inst.db();
            // Customers stored out of member order, listed in yet another order;
            // equal amounts and last visits across a decile boundary.
            const QStringList members = addScatteredCustomers(db, 1000, 1, 500);
            writeList(inst.work + "TAVFR10.KEY", members);
            const PurchasePeriod period{on, "20260101", "20260131", false};
            int seen = 0;
            // When cancelling, the first progress report already returns false; otherwise every
            // report returns true. The count of 13 includes the listed member who is not stored,
            // so 12 rows are the most the table can have.
            const DecileResult r = PrepareDecileData(db, inst.work + "TAVFR10.KEY", "WorkDesir_1", period, 13,
                                                     [&](qint64, qint64) { return !cancel || ++seen < 1; });
            EXPECT_EQ(r.cancelled, cancel);

            // The plain way: the copy, its added columns, then each row set on its own.
            selection::SP_JoinMemberListWithCustomers(db, "WorkTAVFR10X_1", "Plain");
            db.exec("ALTER TABLE Plain ADD COLUMN DesiruTi CHAR(2)");
            if (on)
                for (const QString &c : saveColumnsClause().split(", "))
                    db.exec("ALTER TABLE Plain ADD COLUMN " + c);
            auto schema = [&](const QString &t) {
                return textOf(db, "SELECT name || ' ' || type FROM pragma_table_info('" + t + "') ORDER BY cid");
            };
            EXPECT_EQ(schema("WorkDesir_1"), schema("Plain"));
            EXPECT_EQ(textOf(db, "SELECT rowid || M1KaiBan FROM WorkDesir_1 ORDER BY rowid"),
                      textOf(db, "SELECT rowid || M1KaiBan FROM Plain ORDER BY rowid"));
            // SQL evaluates the right-hand sides before it assigns, so the Save columns receive
            // the master's values although the same statement replaces the totals. Taking the new
            // totals from the tested table means that the comparison below proves the Save columns
            // and the untouched ones; the totals have tests of their own.
            if (on)
                db.exec("UPDATE Plain SET SaveM1SakRgk = Plain.M1SakRgk, SaveM1SakRik = Plain.M1SakRik,"
                        " SaveM1SakHby = Plain.M1SakHby, SaveM1SakHbh = Plain.M1SakHbh, M1SakRgk = w.M1SakRgk,"
                        " M1SakRik = w.M1SakRik FROM WorkDesir_1 AS w WHERE w.rowid = Plain.rowid");
            db.exec("UPDATE Plain SET DesiruTi = w.DesiruTi FROM WorkDesir_1 AS w WHERE w.rowid = Plain.rowid");
            // Every column, with its storage type, row by row.
            QStringList all;
            // quote turns NULL into the word NULL; a bare NULL would make the whole joined row
            // NULL and hide any difference in it. typeof adds the storage class, so a number that
            // was stored as text is noticed.
            for (const QString &c : db.columnNames("Plain"))
                all << "quote(" + quoteId(c) + ") || typeof(" + quoteId(c) + ")";
            const QString each = all.join(" || '|' || ");
            EXPECT_EQ(textOf(db, "SELECT " + each + " FROM WorkDesir_1 ORDER BY rowid"),
                      textOf(db, "SELECT " + each + " FROM Plain ORDER BY rowid"));
            // The cancel comes with the progress report of the tenth row.
            EXPECT_EQ(textOf(db, "SELECT COUNT(DesiruTi) FROM WorkDesir_1"), cancel ? "9" : "12");
            // The amounts (the period's within one) in order, highest first;
            // equal ones as the copy holds them.
            const QString decided = "SELECT group_concat(M1KaiBan || ':' || DesiruTi, ' ') FROM (SELECT M1KaiBan, DesiruTi"
                                    " FROM WorkDesir_1 WHERE DesiruTi IS NOT NULL ORDER BY ";
            // Lists the same rows once by decile and once by amount, last visit and rowid. The two
            // strings agree only when no customer stands in a better decile than one who comes
            // earlier in that order.
            EXPECT_EQ(textOf(db, decided + "DesiruTi, rowid)"), textOf(db, decided + "M1SakRgk DESC, M1SakHby DESC, rowid)"));
        }
}

// Scores, group, days, amount and last visit of each row of the test below
// in the copy's order: the master's totals, a period's, a period's with its
// last visits; each whole and cancelled at the tenth row.
const char *const expectedScores[3][2] = {
    {"335B/61/300000/20251201 315D/61/300000/20251201 313D/61/100000/20251201 333D/61/100000/20251201 "
     "211E/91/0/20251101 353B/61/100000/20251201 355A/61/300000/20251201 254B/91/200000/20251101 251D/91/0/20251101 "
     "231E/91/0/20251101 234D/91/200000/20251101 214E/91/200000/20251101",
     "335B/61/300000/20251201 315D/61/300000/20251201 313D/61/100000/20251201 333D/61/100000/20251201 "
     "211E/91/0/20251101 353B/61/100000/20251201 355A/61/300000/20251201 254B/91/200000/20251101 251D/91/0/20251101 "
     "--/-/0/20251101 --/-/200000/20251101 --/-/200000/20251101"},
    {"312E/61/50000/20251201 311E/61/0/20251201 311E/61/0/20251201 312E/61/50000/20251201 211E/91/0/20251101 "
     "312E/61/50000/20251201 312E/61/50000/20251201 211E/91/0/20251101 211E/91/0/20251101 211E/91/0/20251101 "
     "211E/91/0/20251101 211E/91/0/20251101",
     "312E/61/50000/20251201 311E/61/0/20251201 311E/61/0/20251201 312E/61/50000/20251201 211E/91/0/20251101 "
     "312E/61/50000/20251201 312E/61/50000/20251201 211E/91/0/20251101 211E/91/0/20251101 --/-/0/20251101 "
     "--/-/0/20251101 --/-/0/20251101"},
    {"512D/21/50000/20260110 511D/0/0/20260131 511D/0/0/20260131 512D/21/50000/20260110 511D/0/0/20260131 "
     "512D/21/50000/20260110 512D/21/50000/20260110 511D/21/0/20260110 511D/21/0/20260110 511D/21/0/20260110 "
     "511D/21/0/20260110 511D/0/0/20260131",
     "512D/21/50000/20260110 511D/0/0/20260131 511D/0/0/20260131 512D/21/50000/20260110 511D/0/0/20260131 "
     "512D/21/50000/20260110 512D/21/50000/20260110 511D/21/0/20260110 511D/21/0/20260110 --/-/0/20260110 "
     "--/-/0/20260110 --/-/0/20260131"}};

// The scored table likewise: the copy of the customer rows with the scores
// and, within a period, the period's totals and the old ones kept, the last
// visit taken from the period when asked; with a cancelled pass too.
TEST(Rfm, WorkTableIsTheCopyOfTheCustomerRowsWithScoresAndTotals)
{
    for (const int setting : {0, 1, 2})
        for (const bool cancel : {false, true}) {
            DataInstallation inst;
            Database &db = inst.db();
            const QStringList members = addScatteredCustomers(db, 100000, 4, 50000);
            writeList(inst.work + "TAVFP80.KEY", members);
            RfmScoring s;
            s.baseDate = "20260131";
            s.thresholds.r = th("30", "60", "90", "180");
            s.thresholds.f = th("8", "6", "4", "2");
            s.thresholds.m = th("30", "20", "10", "1");
            s.grouping = sampleGrouping();
            // Setting 0 has no period, 1 takes the totals from the period, and 2 takes the last
            // visit from it as well.
            s.period = {setting > 0, "20260101", "20260131", setting > 1};
            int seen = 0;
            const RfmResult r = PrepareRfmData(db, inst.work + "TAVFP80.KEY", "WorkRFM_1", s, 13,
                                               [&](qint64, qint64) { return !cancel || ++seen < 1; });
            EXPECT_EQ(r.cancelled, cancel);
            // Only scored rows are counted: the tenth row, where the cancel comes, is no longer
            // among them.
            EXPECT_EQ(r.rows, cancel ? 9 : 12);

            selection::SP_JoinMemberListWithCustomers(db, "WorkTAVFP80X_1", "Plain");
            // The columns must be added in this order and before the Save columns, since the
            // schema comparison goes by column position.
            for (const char *c : {"\"RFM値\" CHAR(3)", "\"グループ\" CHAR(1)", "\"日数\" CHAR(6)"})
                db.exec(QString("ALTER TABLE Plain ADD COLUMN ") + QString::fromUtf8(c));
            if (s.period.on)
                for (const QString &c : saveColumnsClause().split(", "))
                    db.exec("ALTER TABLE Plain ADD COLUMN " + c);
            auto schema = [&](const QString &t) {
                return textOf(db, "SELECT name || ' ' || type FROM pragma_table_info('" + t + "') ORDER BY cid");
            };
            EXPECT_EQ(schema("WorkRFM_1"), schema("Plain"));
            EXPECT_EQ(textOf(db, "SELECT rowid || M1KaiBan FROM WorkRFM_1 ORDER BY rowid"),
                      textOf(db, "SELECT rowid || M1KaiBan FROM Plain ORDER BY rowid"));
            // Unlike the decile test this also takes over the last visit and its time. In setting
            // 1 the tested table should still hold the master's values there, and expectedScores
            // confirms the date.
            if (s.period.on)
                db.exec("UPDATE Plain SET SaveM1SakRgk = Plain.M1SakRgk, SaveM1SakRik = Plain.M1SakRik,"
                        " SaveM1SakHby = Plain.M1SakHby, SaveM1SakHbh = Plain.M1SakHbh, M1SakRgk = w.M1SakRgk,"
                        " M1SakRik = w.M1SakRik, M1SakHby = w.M1SakHby, M1SakHbh = w.M1SakHbh"
                        " FROM WorkRFM_1 AS w WHERE w.rowid = Plain.rowid");
            // The scores are copied from the tested table, so the column comparison cannot judge
            // them; the fixed texts of expectedScores do that.
            db.exec("UPDATE Plain SET \"RFM値\" = w.\"RFM値\", \"グループ\" = w.\"グループ\", \"日数\" = w.\"日数\""
                    " FROM WorkRFM_1 AS w WHERE w.rowid = Plain.rowid");
            QStringList all;
            for (const QString &c : db.columnNames("Plain"))
                all << "quote(" + quoteId(c) + ") || typeof(" + quoteId(c) + ")";
            const QString each = all.join(" || '|' || ");
            EXPECT_EQ(textOf(db, "SELECT " + each + " FROM WorkRFM_1 ORDER BY rowid"),
                      textOf(db, "SELECT " + each + " FROM Plain ORDER BY rowid"));
            // The scores themselves, the first rows of the copy's order scored.
            EXPECT_EQ(textOf(db, "SELECT group_concat(ifnull(\"RFM値\", '-') || ifnull(\"グループ\", '-') || '/' ||"
                                 " ifnull(\"日数\", '-') || '/' || M1SakRgk || '/' || M1SakHby, ' ') FROM"
                                 " (SELECT * FROM WorkRFM_1 ORDER BY rowid)"),
                      QString::fromUtf8(expectedScores[setting][cancel ? 1 : 0]));
        }
}

TEST(Rfm, ScoringFillsTheTableAndTheTallies)
{
    DataInstallation inst;
    Database &db = inst.db();
    addCustomer(db, "0000001", 1000000, 50, "20261219", "1"); // 555
    addCustomer(db, "0000002", 150000, 10, "20261101", "2");  // 4 (48 days), 3, 2 -> "432"
    addCustomer(db, "0000003", 0, 0, "20250101", "9");        // 111
    addCustomer(db, "0000004", 1000000, 50, "20261219", "2"); // 555
    // The fifth member is not stored, so the expected row count is 4 although 5 are announced.
    writeList(inst.work + "TAVFP80.KEY", {"0000001", "0000002", "0000003", "0000004", "0000099"});
    RfmScoring s;
    s.baseDate = "20261219";
    s.thresholds.r = th("30", "60", "90", "180");
    s.thresholds.f = th("50", "30", "10", "2");
    s.thresholds.m = th("100", "50", "20", "10");
    s.grouping = sampleGrouping();
    const RfmResult r = PrepareRfmData(db, inst.work + "TAVFP80.KEY", "WorkRFM_1", s, 5);
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(textOf(db, "SELECT \"RFM値\" || \"グループ\" || '/' || \"日数\" FROM WorkRFM_1 ORDER BY M1KaiBan"),
              "555A/0,432C/48,111X/717,555A/0");
    EXPECT_EQ(r.cells.count[1], 2);
    // Cell amounts are in units of 10,000 yen, two customers with 100 each, whereas the group
    // amount checked below is in plain yen.
    EXPECT_DOUBLE_EQ(r.cells.amount[1], 200);
    EXPECT_EQ(r.cells.largestCount, 2);
    EXPECT_EQ(r.groups[groupIndex("A")].customers, 2);
    EXPECT_EQ(r.groups[groupIndex("A")].male, 1);
    EXPECT_EQ(r.groups[groupIndex("A")].female, 1);
    // Customer 0000003 carries sex code 9 and is the one member of X, so neither count rises.
    EXPECT_EQ(r.groups[groupIndex("X")].male + r.groups[groupIndex("X")].female, 0); // sex unknown
    EXPECT_EQ(r.groups[groupIndex("C")].amount, 150000);
    // a cancel at the first progress report leaves the rest unscored
    const RfmResult stopped = PrepareRfmData(db, inst.work + "TAVFP80.KEY", "WorkRFM_1", s, 5,
                                             [](qint64, qint64) { return false; });
    EXPECT_FALSE(stopped.cancelled); // fewer than ten rows: no report came
}

TEST(Decile, WithinAPeriodTheDecilesFollowThePeriodsTotals)
{
    DataInstallation inst;
    Database &db = inst.db();
    addCustomer(db, "0000001", 999999, 99, "20261201"); // bought little within the period
    addCustomer(db, "0000002", 0, 0, "20261130");       // bought most
    addCustomer(db, "0000003", 50000, 5, "20261130");   // bought nothing then
    addHistory(db, "0000001", "20260110", "090000", "1", 100);
    addHistory(db, "0000002", "20260111", "090000", "1", 5000);
    addHistory(db, "0000003", "20260301", "090000", "1", 90000);
    writeList(inst.work + "TAVFR10.KEY", {"0000001", "0000002", "0000003"});
    // Read before the run, so the later check holds whatever value the connection started with.
    const QString before = textOf(db, "PRAGMA main.synchronous");
    const DecileResult r = PrepareDecileData(db, inst.work + "TAVFR10.KEY", "WorkDesir_1", {true, "20260101", "20260131", false}, 3);
    // With three customers a decile holds one. The order is 5000, 100, 0, so 0000002 comes first,
    // though the master's totals would put 0000001 there. Each entry is the member number, the
    // decile and the amount: 0000002, 01, 5000.
    EXPECT_EQ(textOf(db, "SELECT M1KaiBan || DesiruTi || '/' || M1SakRgk FROM WorkDesir_1 ORDER BY DesiruTi"),
              "000000201/5000,000000102/100,000000303/0");
    EXPECT_EQ(r.tallies[1].amount, 5000);
    EXPECT_EQ(textOf(db, "PRAGMA main.synchronous"), before); // the work database's setting comes back
}

TEST(Rfm, ACancelWithinAPeriodStillLeavesEveryRowsTotals)
{
    DataInstallation inst;
    Database &db = inst.db();
    QStringList members;
    for (int i = 1; i <= 12; ++i) {
        const QString m = QString("%1").arg(i, 7, 10, QChar('0'));
        addCustomer(db, m, 70000, 7, "20251201");
        // Even members buy nothing, so the rows after the cancel include both kinds: 0000011 with
        // 11,000 yen between two members without a purchase.
        if (i % 2)
            addHistory(db, m, "20260115", "101010", "1", i * 1000);
        members << m;
    }
    writeList(inst.work + "TAVFP80.KEY", members);
    RfmScoring s;
    s.baseDate = "20260131";
    s.period = {true, "20260101", "20260131", true};
    const RfmResult r = PrepareRfmData(db, inst.work + "TAVFP80.KEY", "WorkRFM_1", s, 12, [](qint64, qint64) { return false; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.rows, 9);
    // COUNT of a column skips NULL, so this reads as 9 rows scored but all 12 with their old
    // totals kept.
    EXPECT_EQ(textOf(db, "SELECT COUNT(\"RFM値\") || '/' || COUNT(SaveM1SakRgk) FROM WorkRFM_1"), "9/12");
    // Members 0000010 to 0000012 are the ones the cancel left unscored, and still none shows the
    // master's 70,000 yen. Comparing the numbers as text works because they are padded to the same
    // length.
    EXPECT_EQ(textOf(db, "SELECT M1SakRgk || ' ' || M1SakHby || ' ' || M1SakHbh FROM WorkRFM_1 WHERE M1KaiBan >= '0000010' "
                         "ORDER BY M1KaiBan"),
              "0 20260131 120000,11000 20260115 101010,0 20260131 120000");
}
