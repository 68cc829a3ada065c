#pragma once
// What the market refresh decides without the App: whether outside market
// data is still fresh, which pair's candles the market page follows, the
// per-pair candle cache, and how the replies land in the market record.
// Steady times are monotonic nanoseconds.
#include "services/refresh_results.h"
#include "services/wallet_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex::services {

// Market data fetched less than 30 minutes ago is not asked for again.
inline constexpr std::int64_t kMarketDataFreshNs = 1'800'000'000'000;
// A store into a cache holding more pair keys than this empties it first.
inline constexpr std::size_t kExchangeChartCacheLimit = 15;

// fetchedAt lies strictly less than 30 minutes before now.
bool isMarketDataFresh(std::int64_t fetchedAt, std::int64_t now);

// The market charts are asked for unless loaded and fresh.
bool wantsMarketChart(const MarketInfo& market, std::int64_t now);

// A non-empty series replaces its chart; either one marks the charts loaded
// at now. Two empty series change nothing, so the next call asks again.
void applyMarketChart(MarketInfo& market, const MarketChartResult& result, std::int64_t now);

// One pair's candles as the market record holds them.
struct ExchangeChartCacheEntry {
    std::vector<PricePoint> closes5m;
    std::vector<PricePoint> closesDaily;
    std::vector<PriceCandle> candles5m;
    std::vector<PriceCandle> candlesDaily;
    std::int64_t fetchedAt = 0;  // steady
};
using ExchangeChartCache = std::unordered_map<std::string, ExchangeChartCacheEntry>;

// The ticker the chart follows: the first one whose pair is selectedPair in
// an exchange named selectedExchange (any exchange when that is empty); else
// the first ticker of the first exchange; null when that exchange has none.
const ExchangeTicker* pickChartTicker(const std::vector<ExchangeInfo>& exchanges, const std::string& selectedExchange,
                                      const std::string& selectedPair);

// identifier ":" base "/" target, e.g. "ourbit:QRVX/USDT".
std::string exchangePairKey(const ExchangeTicker& ticker);

struct ExchangeChartFacts {
    // The fetched exchange list, or the registry while that is empty.
    const std::vector<ExchangeInfo>* exchanges = nullptr;
    std::string selectedExchange;
    std::string selectedPair;
    std::string currentKey;      // the pair whose chart the market record holds
    bool loaded = false;         // the market record holds it
    std::int64_t fetchedAt = 0;  // of that chart
    const ExchangeChartCache* cache = nullptr;
    std::int64_t now = 0;
};

enum class ExchangeChartAction {
    Clear,      // no pair with a known candle interface: forget the shown chart
    Keep,       // the shown chart is this pair's and fresh
    FromCache,  // a fresh cached chart of this pair
    Fetch,      // ask the exchange
};

struct ExchangeChartDecision {
    ExchangeChartAction action = ExchangeChartAction::Clear;
    std::string key;
    ExchangeTicker ticker;
    bool hideShown = false;  // Fetch of another pair: stop showing the previous one
};

ExchangeChartDecision decideExchangeChart(const ExchangeChartFacts& facts);

// {time, close} of each candle, in the same order.
std::vector<PricePoint> closeSeries(const std::vector<PriceCandle>& candles);

// The candles of a pair as the market record and the cache hold them.
ExchangeChartCacheEntry exchangeChartEntry(const ExchangeCandlesResult& result, std::int64_t now);
// Shows entry's chart in the market record.
void showExchangeChart(MarketInfo& market, const ExchangeChartCacheEntry& entry);

// Stores entry under key; a cache holding more than 15 keys is emptied first.
void storeExchangeChart(ExchangeChartCache& cache, const std::string& key, ExchangeChartCacheEntry entry);

}  // namespace quorvex::services
