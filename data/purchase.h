#pragma once
// Purchase totals from point-history rows, for the analyses that total a
// customer's buying from the history rather than from the customer row.
#include "common/textutil.h"

#include <QString>
#include <cstdint>

struct PurchaseTotals {
    Currency total = 0; // net amount bought (times 10,000)
    int32_t count = 0;        // purchase transactions
};

// The totals after one history row (M2FlgSyu, M2FlgHpn, M2BuyGak): a purchase
// ("1") counts and adds its amount; a cancelled purchase ("3") and a return or
// cancelled return (kind "0", return code "1" or "2") add their signed amount;
// every other row leaves the totals as they were. A count beyond 2,147,483,647
// or a total beyond the amount's range throws std::overflow_error.
PurchaseTotals SP_AccumulatePurchase(const QString &kind, const QString &returnCode, Currency amount,
                                     const PurchaseTotals &totals);
