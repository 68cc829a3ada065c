#pragma once
// The values the market page plots for each of its ranges.
#include "services/wallet_records.h"

#include <vector>

namespace quorvex {

struct MarketSeries {
    // Ranges by index: minute, hour, day, week, 30 days.
    static constexpr int kRangeCount = 5;
    // Price-history samples averaged into one value, by range (one sample per
    // minute, as the price timer fires every 60 seconds).
    static constexpr int kBucketSizes[kRangeCount] = {1, 60, 1440, 10080, 43200};

    // Index 1 to 4: the market chart averaged per hour (1-day chart), day,
    // week or 30 days (365-day chart); with fewer than two values, and for
    // index 0, the price history averaged in runs of the range's bucket size.
    // Any other index gives the price history as it is.
    static std::vector<double> valuesForRange(const MarketInfo& market, int range);
};

}  // namespace quorvex
