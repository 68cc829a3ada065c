#pragma once
// Price candles in time order: the exchange client sorts what it reads, and
// the UI's list orders share the same rule.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <vector>

namespace quorvex::util {

// Any record whose open time is a signed count of seconds in `time`.
template <typename Candle>
concept OpenTimeRecord = requires(const Candle& c) {
    { c.time } -> std::convertible_to<std::int64_t>;
};

// Ascending by open time.
template <OpenTimeRecord Candle>
void sortCandlesByTime(std::vector<Candle>& candles) {
    std::sort(candles.begin(), candles.end(), [](const Candle& a, const Candle& b) {
        return static_cast<std::int64_t>(a.time) < static_cast<std::int64_t>(b.time);
    });
}

}  // namespace quorvex::util
