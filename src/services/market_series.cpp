#include "services/market_series.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quorvex {

namespace {

// Seconds per chart group of ranges 1 to 4.
constexpr std::int64_t kGroupSeconds[MarketSeries::kRangeCount] = {0, 3600, 86400, 604800, 2592000};

// The average price of each run of consecutive points in the same period.
std::vector<double> averageByPeriod(const std::vector<PricePoint>& points, std::int64_t seconds) {
    std::vector<double> values;
    std::size_t i = 0;
    while (i < points.size()) {
        const std::int64_t period = points[i].time / seconds;
        double sum = 0.0;
        std::size_t n = 0;
        for (; i < points.size() && points[i].time / seconds == period; ++i, ++n) sum += points[i].price;
        values.push_back(sum / static_cast<double>(n));
    }
    return values;
}

// The average of each run of size samples; the last run may be shorter.
std::vector<double> averageInRuns(const std::vector<double>& samples, std::size_t size) {
    if (size <= 1) return samples;
    std::vector<double> values;
    for (std::size_t start = 0; start < samples.size(); start += size) {
        const std::size_t end = std::min(samples.size(), start + size);
        double sum = 0.0;
        for (std::size_t k = start; k < end; ++k) sum += samples[k];
        values.push_back(sum / static_cast<double>(end - start));
    }
    return values;
}

}  // namespace

std::vector<double> MarketSeries::valuesForRange(const MarketInfo& market, int range) {
    if (range < 0 || range >= kRangeCount) return market.priceHistory;
    if (range > 0) {
        const std::vector<PricePoint>& chart = range == 1 ? market.chartDay : market.chartYear;
        std::vector<double> values = averageByPeriod(chart, kGroupSeconds[range]);
        if (values.size() >= 2) return values;
    }
    return averageInRuns(market.priceHistory, static_cast<std::size_t>(kBucketSizes[range]));
}

}  // namespace quorvex
