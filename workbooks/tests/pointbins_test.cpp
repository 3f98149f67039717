// The point-customer data step: which bin a history row lands in, what the
// raw-data log holds, and the work tables made again on every run.
#include "workbooks/pointbins.h"

#include "common/codec.h"
#include "common/testsupport/testsupport.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "selection/conditionfile.h"
#include "selection/memberlist.h"

#include <gtest/gtest.h>

using namespace workbooks;

TEST(PointBins, BinsOfHistoryRows)
{
    const struct {
        const char *text;
        int month, weekday, hour;
    } rows[] = {
        {"20100315", 3, 0, 1}, {"20101200", 12, 0, 1}, {"20100015", 0, 0, 1}, {"2010AB15", 0, 0, 1},
    };
    // The month comes from the fifth and sixth characters alone: a day of 00 does no harm, while
    // month 00 or letters give 0, the value for no month.
    for (const auto &r : rows)
        EXPECT_EQ(monthBin(QString::fromUtf8(r.text)), r.month) << r.text;
    // Hours 10 to 23 have bins of their own, hour minus 8, so 10 gives 2 and 23 gives 15. Earlier
    // hours, blanks, 24 and text that is no number share bin 1.
    const struct {
        const char *hour;
        int bin;
    } hours[] = {{"00", 1}, {"09", 1}, {"  ", 1}, {"10", 2}, {"23", 15}, {"24", 1}, {"x", 1}};
    for (const auto &h : hours)
        EXPECT_EQ(hourBin(QString::fromUtf8(h.hour)), h.bin) << h.hour;
    // Codes run from 1 for Sunday to 7 for Saturday; a code outside that range gives bin 0 and an
    // empty name.
    EXPECT_EQ(weekdayBin(QStringLiteral("1")), 1);
    EXPECT_EQ(weekdayBin(QStringLiteral("8")), 0);
    EXPECT_EQ(weekdayNameOfCode(QStringLiteral("7")), QStringLiteral("土"));
    EXPECT_EQ(weekdayNameOfCode(QStringLiteral("0")), QString());
    // Bands are closed at their upper age: 10 is still band 2 and 11 opens band 3. The width
    // changes on the way, ten years up to 20, five from 21 to 70, then wider again. Age 0 and ages
    // from 100 fall back to band 1.
    const int ages[][2] = {{0, 1}, {1, 2}, {10, 2}, {11, 3}, {20, 3}, {21, 4}, {25, 4}, {26, 5},
                           {66, 13}, {70, 13}, {71, 14}, {80, 14}, {81, 15}, {99, 15}, {100, 1}};
    for (const auto &a : ages)
        EXPECT_EQ(ageBand(a[0]), a[1]) << a[0];
    // A number that is not negative gets a space where the minus sign would be, zero included. The
    // amounts in the raw log are written in this form.
    EXPECT_EQ(signedNumberText(1500), QStringLiteral(" 1500"));
    EXPECT_EQ(signedNumberText(0), QStringLiteral(" 0"));
    EXPECT_EQ(signedNumberText(-20), QStringLiteral("-20"));
}

namespace {

// Puts customers and history into the test database and writes the launcher's two files.
// SP_BuildPointBins is not handed the member list or the conditions; it takes them from those
// paths, so selectMembers has to run before it.
struct PointFixture : DataInstallation {
    void addCustomer(const QString &number, const QString &birth = QString())
    {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = number;
        r.M1KhBart = birth;
        Statement st = db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    }
    // The hour is stored twice, as two digits and as a full time: "10" gives "100000" and "10". By
    // default the row is no return and falls on weekday code 2.
    void addHistory(const QString &member, const QString &date, const QString &time, qint32 amount,
                    const QString &kind, const QString &ret = QStringLiteral("0"), const QString &weekday = QStringLiteral("2"))
    {
        PointHistoryRecord h;
        h.M2CusCod = member;
        h.M2BuyYmd = date;
        h.M2BuyHks = time + QStringLiteral("0000");
        h.M2BuyHjt = time;
        h.M2BuyYob = weekday;
        h.M2BuyGak = amount;
        h.M2FlgSyu = kind;
        h.M2FlgHpn = ret;
        Statement st = db().prepare(tables::insertSql(tables::pointHistoryTable()));
        SP_PutPointHistoryRecord(st, h);
        st.exec();
    }
    // Replaces the list and the conditions of an earlier call. The condition file is written in
    // its reset state, so a test that needs a period must write its own record afterwards. A
    // failed ASSERT leaves this helper only, not the test that called it.
    void selectMembers(const QStringList &members)
    {
        ASSERT_TRUE(tavtest::writeAll(pointLauncherMemberListPath(), selection::memberListBytes(members)));
        selection::SP_WriteConditionFile(pointLauncherConditionPath(),
                                         selection::ResetConditions(selection::ConditionRecord()));
    }
};

} // namespace

TEST(PointBins, MonthlyBinsAndTheRawLogOfTheSelectedMembers)
{
    PointFixture f;
    f.addCustomer(QStringLiteral("0000001"));
    f.addCustomer(QStringLiteral("0000002"));
    f.addCustomer(QStringLiteral("0000003")); // not selected
    f.addHistory(QStringLiteral("0000001"), QStringLiteral("20100315"), QStringLiteral("10"), 1500, QStringLiteral("1"));
    f.addHistory(QStringLiteral("0000001"), QStringLiteral("20100320"), QStringLiteral("11"), -500, QStringLiteral("3"));
    f.addHistory(QStringLiteral("0000001"), QStringLiteral("20100321"), QStringLiteral("12"), 300, QStringLiteral("2"));
    f.addHistory(QStringLiteral("0000002"), QStringLiteral("20101201"), QStringLiteral("09"), 800, QStringLiteral("0"),
                 QStringLiteral("1"));
    // Month 00 belongs to no bin, so this row is missing from the totals and from the log,
    // although its member is selected.
    f.addHistory(QStringLiteral("0000002"), QStringLiteral("20100001"), QStringLiteral("09"), 999, QStringLiteral("1"));
    f.addHistory(QStringLiteral("0000003"), QStringLiteral("20100101"), QStringLiteral("09"), 7000, QStringLiteral("1"));
    f.selectMembers({QStringLiteral("0000001"), QStringLiteral("0000002")});

    // The program name picks the kind of bins: 12 months here, 20 age bands for TAVYP06X, one bin
    // per day of the period for TAVYP04X.
    const PointWriterInfo &info = *pointWriterInfo(QStringLiteral("TAVYP02X"));
    PointStepOptions o;
    o.rawLog = true;
    const PointBins b = SP_BuildPointBins(f.db(), info, ClassificationTable(), o);
    EXPECT_EQ(b.members, 2);
    ASSERT_EQ(b.counts.size(), 12);
    // Bins are counted from 0, so March is index 2. Three rows fall in March, but the purchase of
    // kind 1 is the only one that adds to the count.
    EXPECT_EQ(b.counts[2], 1);
    EXPECT_EQ(b.totals[2], 1000 * kCurrencyScale); // 1500 bought, 500 cancelled, points used add nothing
    EXPECT_EQ(b.counts[11], 0);
    EXPECT_EQ(b.totals[11], 800 * kCurrencyScale); // a return of kind 0 adds its amount
    EXPECT_EQ(b.totals[0], 0);                      // member 3 is not selected
    // The file is Shift-JIS and its last line ends with a line break too, which is why the split
    // yields an empty string at the end.
    const QStringList log = codec::fromSjis(tavtest::readAll(pointLogPath(info))).split(QStringLiteral("\r\n"));
    // The last three fields are the amount of the row, what it added to the total and what it
    // added to the count. The row of kind 2 shows the difference: 300, then 0 and 0.
    EXPECT_EQ(log, (QStringList{QStringLiteral("0000001,20100315,1,0, 1500, 1500, 1"),
                                QStringLiteral("0000001,20100320,3,0,-500,-500, 0"),
                                QStringLiteral("0000001,20100321,2,0, 300, 0, 0"),
                                QStringLiteral("0000002,20101201,0,1, 800, 800, 0"), QString()}));

    // Without the raw-data flag the log is there and empty; the work tables are made again.
    f.selectMembers({QStringLiteral("0000003")});
    const PointBins again = SP_BuildPointBins(f.db(), info, ClassificationTable());
    EXPECT_EQ(again.members, 1);
    EXPECT_EQ(again.totals[0], 7000 * kCurrencyScale);
    EXPECT_TRUE(tavtest::readAll(pointLogPath(info)).isEmpty());
    // One row is left, though the run before it worked on two members and logged four rows; had
    // the table been kept, the old rows would be counted as well.
    Statement n = f.db().prepare(QStringLiteral("SELECT COUNT(*) FROM WorkTAVYP02P_2"));
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.int32(0), 1);
}

TEST(PointBins, AgeBandsFollowTheMember)
{
    PointFixture f;
    f.addCustomer(QStringLiteral("0000001"), QStringLiteral("19800101"));
    f.addCustomer(QStringLiteral("0000002"));
    f.addHistory(QStringLiteral("0000001"), QStringLiteral("20100315"), QStringLiteral("10"), 100, QStringLiteral("1"));
    f.addHistory(QStringLiteral("0000002"), QStringLiteral("20100315"), QStringLiteral("10"), 200, QStringLiteral("1"));
    f.selectMembers({QStringLiteral("0000001"), QStringLiteral("0000002")});
    PointStepOptions o;
    // A fixed day keeps the age the same whenever the test runs.
    o.today = QDate(2010, 6, 1); // 30 years old
    // Both purchases have the same date and hour, so the birth date alone separates them. Age 30
    // is in band 5, index 4.
    const PointBins b = SP_BuildPointBins(f.db(), *pointWriterInfo(QStringLiteral("TAVYP06X")), ClassificationTable(), o);
    ASSERT_EQ(b.totals.size(), 20);
    EXPECT_EQ(b.totals[4], 100 * kCurrencyScale);
    EXPECT_EQ(b.totals[0], 200 * kCurrencyScale); // no birth date: band 1
}

TEST(PointBins, DaysOfTheLastVisitPeriod)
{
    PointFixture f;
    f.addCustomer(QStringLiteral("0000001"));
    f.addHistory(QStringLiteral("0000001"), QStringLiteral("20100302"), QStringLiteral("10"), 100, QStringLiteral("1"),
                 QStringLiteral("0"), QStringLiteral("3"));
    f.addHistory(QStringLiteral("0000001"), QStringLiteral("20100401"), QStringLiteral("10"), 900, QStringLiteral("1"));
    f.selectMembers({QStringLiteral("0000001")});
    selection::ConditionRecord c = selection::ResetConditions(selection::ConditionRecord());
    c[48] = QStringLiteral("20100301");
    c[49] = QStringLiteral("20100303");
    // Must follow selectMembers, which writes a reset record to the same path and would wipe out
    // the period.
    selection::SP_WriteConditionFile(pointLauncherConditionPath(), c);
    const PointWriterInfo &info = *pointWriterInfo(QStringLiteral("TAVYP04X"));
    PointStepOptions o;
    o.rawLog = true;
    const PointBins b = SP_BuildPointBins(f.db(), info, ClassificationTable(), o);
    // Both ends of the period count: 1, 2 and 3 March make three days, and the purchase on the 2nd
    // lands at index 1. Days without purchases keep a bin of 0.
    EXPECT_EQ(b.days.size(), 3);
    EXPECT_EQ(b.totals, (QList<Currency>{0, 100 * kCurrencyScale, 0})); // the April row is outside the period
    // The per-day log has one field more than the monthly one: the weekday name after the date,
    // here 火 for code 3.
    EXPECT_EQ(codec::fromSjis(tavtest::readAll(pointLogPath(info))),
              QStringLiteral("0000001,20100302,火,1,0, 100, 100, 1\r\n"));
}
