/*
 * Folds history rows into a purchase total one at a time: the caller hands in the totals so far
 * and gets an updated copy, so a throw leaves the caller's own totals unchanged.
 */
#include "data/purchase.h"

#include <stdexcept>

namespace {
Currency addAmount(Currency total, Currency amount)
{
    Currency sum;
    if (__builtin_add_overflow(total, amount, &sum))
        throw std::overflow_error("purchase total overflow");
    return sum;
}
} // namespace

PurchaseTotals SP_AccumulatePurchase(const QString &kind, const QString &returnCode, Currency amount,
                                     const PurchaseTotals &totals)
{
    PurchaseTotals out = totals;
    if (kind == QLatin1String("1")) {
        int32_t count;
        if (__builtin_add_overflow(out.count, int32_t(1), &count))
            throw std::overflow_error("purchase count overflow");
        out.total = addAmount(out.total, amount);
        out.count = count;
    } else if (kind == QLatin1String("3")) {
        // The count stays, so a purchase of 500 cancelled with -500 ends at total 0, count 1.
        out.total = addAmount(out.total, amount);
    } else if (kind == QLatin1String("0") &&
               (returnCode == QLatin1String("1") || returnCode == QLatin1String("2"))) {
        out.total = addAmount(out.total, amount);
    }
    return out;
}
