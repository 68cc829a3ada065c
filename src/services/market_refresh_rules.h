#pragma once
// What the market refresh decides without the App: whether outside market
// data is still fresh, which pair's candles the market page follows, the
// per-pair candle cache, and how the replies land in the market record.
// Steady times are monotonic nanoseconds.
#include "services/refresh_results.h"
#include "services/wallet_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvex::services {

// What a price answer holds, as the price job reads it. An answer that names
// the coin but carries no usable US dollar price (absent, zero, negative,
// text, not finite, beyond any sane bound) is a failed fetch like any other:
// the last good price, its time and its history stay.
inline constexpr const char* kPriceUnrecognized = "Price fetch returned an unrecognized response";
inline constexpr const char* kPriceMissing = "Price fetch returned no usable price";
// parsed: the coin's fields as read from a 200 answer, nullopt when the
// answer was not an object naming the coin.
PriceRefreshResult priceOfAnswer(std::optional<MarketInfo> parsed);

// What is kept of an outside text in a price failure.
inline constexpr std::size_t kPriceFailureDetailBytes = 200;
// A failed price fetch with its parts and its English text. The outside text
// is kept printable and at most kPriceFailureDetailBytes long.
PriceRefreshResult priceFailed(PriceFailureKind kind, std::string_view detail = {}, long status = 0);
// The language-table key of a failure's own words; its English text is
// priceFailureEnglish(kind), a format that takes the failure's outside parts.
const char* priceFailureKey(PriceFailureKind kind);
const char* priceFailureEnglish(PriceFailureKind kind);
// The failure told through format, a text of its key in any language: the
// detail and the status go in as arguments, never as a format.
std::string priceFailureText(const PriceFailure& failure, const char* format);
// In English, as the log has it.
std::string priceFailureText(const PriceFailure& failure);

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

// ---- Pacing of outside requests that fail ----

// The wait before the next request after `failures` failures in a row: none
// before the first, then one minute, doubling up to fifteen.
std::int64_t outsideRetryDelayNs(int failures);

// One kind of outside request, as far as its failures go. Steady times.
struct OutsideBackoff {
    int failures = 0;              // in a row
    std::int64_t lastAttempt = 0;  // when the last request was posted
    std::int64_t retryAt = 0;      // no request before; 0 = none held back
};

bool outsideRequestAllowed(const OutsideBackoff& backoff, std::int64_t now);
void noteOutsideAttempt(OutsideBackoff& backoff, std::int64_t now);
// The wait counts from the attempt, so a request that took long to fail
// does not push the next one past the following timer tick.
void noteOutsideFailure(OutsideBackoff& backoff);
// A success, or the user asking (the Market page opened): no wait.
void clearOutsideBackoff(OutsideBackoff& backoff);

// A run of identical failures is logged once: its first failure as it
// stands; the same failure again only counts; another failure ends the run
// (saying how often the last one came, when more than once) and starts a
// new one; a success ends it with the count. label names the request in the
// lines that close a run ("Price fetch", "[market-chart]").
class FailureRunLog {
public:
    // key tells failures apart (without the varying parts of a URL); line is
    // what the first of a run logs. Returns the lines to log now.
    std::vector<std::string> failure(const std::string& label, const std::string& key, const std::string& line);
    // The line that ends a run on success; nothing outside a run.
    std::optional<std::string> success(const std::string& label);
    int count() const { return count_; }

private:
    std::string key_;
    int count_ = 0;
};

// Each outside market request's back-off and failure run.
struct OutsideFetchPacer {
    OutsideBackoff backoff;
    FailureRunLog runLog;
};

struct MarketFetchPacing {
    OutsideFetchPacer price;
    OutsideFetchPacer chart;
    OutsideFetchPacer tickers;
    OutsideFetchPacer candles;

    // The waits go (the runs stay, so a failure that persists is still not
    // logged again).
    void clearWaits();
};

}  // namespace quorvex::services
