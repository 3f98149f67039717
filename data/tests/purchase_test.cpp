/*
 * Checks how SP_AccumulatePurchase folds one sales row at a time into a running total and count.
 * The table cases go through run, which hands each result to the next call; the other tests call
 * the function directly with prepared totals. Amounts are whole numbers of 1/10000 yen, so
 * expected values can be compared exactly.
 */
#include "data/purchase.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {
struct Row { const char *kind, *ret; double yen; };

PurchaseTotals run(const std::vector<Row> &rows)
{
    PurchaseTotals t;
    // llround is needed because a product such as 123.4567 * 10000 may land just under 1234567 in
    // binary, and truncation would lose a unit.
    for (const auto &r : rows)
        t = SP_AccumulatePurchase(r.kind, r.ret, Currency(std::llround(r.yen * 10000)), t);
    return t;
}
} // namespace

TEST(Purchase, TotalsAndCounts)
{
    // Kind "1" adds and counts, "3" only adds, and "0" only adds when the return code is "1" or
    // "2". The other rows listed here change nothing.
    struct Case { std::vector<Row> rows; double total; int count; } cases[] = {
        {{{"1", "", 1000}, {"1", "", 500}, {"3", "", -500}}, 1000, 2},
        {{{"1", "", 1000}, {"0", "1", -300}}, 700, 1},
        {{{"1", "", 1000}, {"0", "1", -300}, {"0", "2", 300}}, 1000, 1}, // a cancelled return
        {{{"1", "0", 1000}, {"3", "9", -1000}}, 0, 1},                 // the return code is not looked at
        {{{"2", "", 100}, {"4", "", 100}, {"6", "", 100}, {"8", "", 100}, {"9", "", 100}, {"B", "", 100}}, 0, 0},
        {{{"0", "", -300}, {"0", "3", -300}, {"0", " 1", -300}}, 0, 0},
        {{{" 1", "", 1000}, {"01", "", 1000}, {"", "", 1000}}, 0, 0},   // kinds compared as texts
        {{{"1", "", 123.4567}, {"1", "", 0.0001}}, 123.4568, 2},
    };
    for (const auto &c : cases) {
        const PurchaseTotals t = run(c.rows);
        EXPECT_EQ(t.total, Currency(std::llround(c.total * 10000)));
        EXPECT_EQ(t.count, c.count);
    }
}

TEST(Purchase, KeepsTheTotalsItIsGiven)
{
    const PurchaseTotals before{50000, 3};
    const PurchaseTotals after = SP_AccumulatePurchase("1", "", 10000, before);
    EXPECT_EQ(before.total, 50000);
    EXPECT_EQ(before.count, 3);
    EXPECT_EQ(after.total, 60000);
    EXPECT_EQ(after.count, 4);
}

TEST(Purchase, OverflowReachesTheCaller)
{
    PurchaseTotals full{0, std::numeric_limits<int32_t>::max()};
    EXPECT_THROW(SP_AccumulatePurchase("1", "", 10000, full), std::overflow_error);
    // A cancellation does not count, so it cannot overflow the count.
    EXPECT_EQ(SP_AccumulatePurchase("3", "", -10000, full).count, std::numeric_limits<int32_t>::max());
    // There is room for 5 more units, so adding 10 overflows the total.
    PurchaseTotals rich{std::numeric_limits<Currency>::max() - 5, 0};
    EXPECT_THROW(SP_AccumulatePurchase("3", "", 10, rich), std::overflow_error);
}
