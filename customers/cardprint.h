#pragma once
// The customer card TAVA010P prints (the card itself: data/customercard.h).
#include "data/customercard.h"

namespace customers {

using cards::CardPrint;
using cards::CardWriter;
using cards::classificationLines;
using cards::latestDmHistory;
using cards::latestMailHistory;
using cards::latestPointHistory;
using cards::meanVisitInterval;
using cards::PointHistoryRead;

// TAVA010P's start function: the job request's member range on the report writer.
void SP_StartCustomerCardPrint();

} // namespace customers
