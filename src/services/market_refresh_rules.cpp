/*
 * Pure rules for the market refresh. They turn a price answer or failure into a PriceRefreshResult
 * with its text, and decide whether the day and year charts or a pair's candles are kept, taken
 * from the cache or fetched. decideExchangeChart picks the ticker with pickChartTicker and keys it
 * with exchangePairKey; a fetched reply becomes an entry through exchangeChartEntry, which
 * showExchangeChart displays and storeExchangeChart caches. The back-off expects
 * noteOutsideAttempt before each request, because noteOutsideFailure counts the wait from
 * lastAttempt.
 */
#include "services/market_refresh_rules.h"

#include "util/exchange_data.h"
#include "util/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quorvex::services {

PriceRefreshResult priceOfAnswer(std::optional<MarketInfo> parsed) {
    // A missing parse is Unrecognized and a parse without a sane USD price is NoPrice; only a sane
    // price yields a result that carries the value.
    if (!parsed) return priceFailed(PriceFailureKind::Unrecognized);
    if (!isSanePrice(parsed->usd)) return priceFailed(PriceFailureKind::NoPrice);
    PriceRefreshResult result;
    result.value = std::move(parsed);
    return result;
}

PriceRefreshResult priceFailed(PriceFailureKind kind, std::string_view detail, long status) {
    PriceRefreshResult result;
    result.failure.kind = kind;
    // The detail is made printable and cut to kPriceFailureDetailBytes before it is stored, and
    // error is built from the stored parts, so the text shows the trimmed detail.
    result.failure.detail = util::printableText(detail, kPriceFailureDetailBytes);
    result.failure.status = status;
    result.error = priceFailureText(result.failure);
    return result;
}

const char* priceFailureKey(PriceFailureKind kind) {
    switch (kind) {
    case PriceFailureKind::Failed: return "market_price_failed";
    case PriceFailureKind::NoTransfer: return "market_price_no_transfer";
    case PriceFailureKind::Transfer: return "market_price_transfer_failed";
    case PriceFailureKind::Status: return "market_price_http_failed";
    case PriceFailureKind::Error: return "market_price_error";
    case PriceFailureKind::UnknownError: return "market_price_unknown_error";
    case PriceFailureKind::Unrecognized: return "market_price_unrecognized";
    case PriceFailureKind::NoPrice: return "market_price_not_usable";
    }
    return "market_price_failed";
}

const char* priceFailureEnglish(PriceFailureKind kind) {
    switch (kind) {
    case PriceFailureKind::Failed: return "Price fetch failed";
    case PriceFailureKind::NoTransfer: return "Price fetch failed: failed to initialize curl";
    case PriceFailureKind::Transfer: return "Price fetch failed: %s (HTTP %ld)";
    case PriceFailureKind::Status: return "Price fetch failed: OK (HTTP %ld)";
    case PriceFailureKind::Error: return "Price fetch error: %s";
    case PriceFailureKind::UnknownError: return "Price fetch error: unknown exception";
    case PriceFailureKind::Unrecognized: return kPriceUnrecognized;
    case PriceFailureKind::NoPrice: return kPriceMissing;
    }
    return "Price fetch failed";
}

std::string priceFailureText(const PriceFailure& failure, const char* format) {
    if (!format) format = priceFailureEnglish(failure.kind);
    // The translation service keeps each text's conversions those of its
    // English one, so each kind's arguments fit whatever language format is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const auto formatted = [format](auto... args) {
        // The first call only measures: with a null buffer snprintf returns the length without the
        // terminator, or a negative value on an encoding error, which yields an empty text.
        const int n = std::snprintf(nullptr, 0, format, args...);
        if (n < 0) return std::string();
        // One extra byte holds the terminator snprintf writes and is popped afterwards, so a
        // 30-character result is built in 31 bytes and returned as 30.
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(text.data(), text.size(), format, args...);
        text.pop_back();
        return text;
    };
#pragma GCC diagnostic pop
    switch (failure.kind) {
    // Transfer takes a string then a long, Status only the long, and Error only the string,
    // matching their English conversions; every other kind's format takes no arguments and is
    // returned as it stands.
    case PriceFailureKind::Transfer: return formatted(failure.detail.c_str(), failure.status);
    case PriceFailureKind::Status: return formatted(failure.status);
    case PriceFailureKind::Error: return formatted(failure.detail.c_str());
    default: return format;
    }
}

std::string priceFailureText(const PriceFailure& failure) {
    return priceFailureText(failure, priceFailureEnglish(failure.kind));
}

// The test is strict: a fetch exactly 30 minutes (1,800,000,000,000 ns) before now is stale, and
// one 29 minutes before is fresh.
bool isMarketDataFresh(std::int64_t fetchedAt, std::int64_t now) { return now - fetchedAt < kMarketDataFreshNs; }

bool wantsMarketChart(const MarketInfo& market, std::int64_t now) {
    return !(market.chartLoaded && isMarketDataFresh(market.chartFetchedAt, now));
}

void applyMarketChart(MarketInfo& market, const MarketChartResult& result, std::int64_t now) {
    if (!result.day.empty()) market.chartDay = result.day;
    if (!result.year.empty()) market.chartYear = result.year;
    // Each series is copied before this check, and only a reply with at least one series restamps
    // chartFetchedAt, so an empty reply keeps the old time and wantsMarketChart keeps asking.
    if (result.day.empty() && result.year.empty()) return;
    market.chartLoaded = true;
    market.chartFetchedAt = now;
}

const ExchangeTicker* pickChartTicker(const std::vector<ExchangeInfo>& exchanges, const std::string& selectedExchange,
                                      const std::string& selectedPair) {
    for (const ExchangeInfo& exchange : exchanges) {
        if (!selectedExchange.empty() && exchange.name != selectedExchange) continue;
        for (const ExchangeTicker& ticker : exchange.tickers) {
            if (ticker.pair == selectedPair) return &ticker;
        }
    }
    // With no match this falls back to the first ticker of the first exchange, even when
    // selectedExchange names another one.
    if (exchanges.empty() || exchanges.front().tickers.empty()) return nullptr;
    return &exchanges.front().tickers.front();
}

std::string exchangePairKey(const ExchangeTicker& ticker) {
    return ticker.identifier + ":" + ticker.base + "/" + ticker.target;
}

ExchangeChartDecision decideExchangeChart(const ExchangeChartFacts& facts) {
    ExchangeChartDecision decision;
    const ExchangeTicker* ticker =
        facts.exchanges ? pickChartTicker(*facts.exchanges, facts.selectedExchange, facts.selectedPair) : nullptr;
    // With no ticker, or an exchange without a candle interface, the default Clear is returned
    // with an empty key.
    if (!ticker || !hasCandleInterface(ticker->identifier)) return decision;

    decision.key = exchangePairKey(*ticker);
    // Keep applies only when the shown chart is this pair's, loaded and fresh. A fresh cache entry
    // is checked next, so a stale shown chart can still be replaced from the cache.
    if (decision.key == facts.currentKey && facts.loaded && isMarketDataFresh(facts.fetchedAt, facts.now)) {
        decision.action = ExchangeChartAction::Keep;
        return decision;
    }
    if (facts.cache) {
        const auto cached = facts.cache->find(decision.key);
        if (cached != facts.cache->end() && isMarketDataFresh(cached->second.fetchedAt, facts.now)) {
            decision.action = ExchangeChartAction::FromCache;
            return decision;
        }
    }
    decision.action = ExchangeChartAction::Fetch;
    decision.ticker = *ticker;
    // Only a Fetch carries the ticker, and hideShown stays false for a refetch of the pair already
    // shown.
    decision.hideShown = decision.key != facts.currentKey;
    return decision;
}

std::vector<PricePoint> closeSeries(const std::vector<PriceCandle>& candles) {
    std::vector<PricePoint> closes;
    closes.reserve(candles.size());
    for (const PriceCandle& candle : candles) closes.push_back(PricePoint{candle.time, candle.close});
    return closes;
}

ExchangeChartCacheEntry exchangeChartEntry(const ExchangeCandlesResult& result, std::int64_t now) {
    return ExchangeChartCacheEntry{closeSeries(result.candles5m), closeSeries(result.candlesDaily), result.candles5m,
                                   result.candlesDaily, now};
}

void showExchangeChart(MarketInfo& market, const ExchangeChartCacheEntry& entry) {
    market.exchangeCloses5m = entry.closes5m;
    market.exchangeClosesDaily = entry.closesDaily;
    market.exchangeCandles5m = entry.candles5m;
    market.exchangeCandlesDaily = entry.candlesDaily;
    market.exchangeChartLoaded = true;
}

void storeExchangeChart(ExchangeChartCache& cache, const std::string& key, ExchangeChartCacheEntry entry) {
    // The check runs before insertion, so the cache can reach 16 keys. With 15 stored, a new key
    // makes 16; with 16 stored, any store, even of a key already there, empties the cache and
    // leaves 1.
    if (cache.size() > kExchangeChartCacheLimit) cache.clear();
    cache[key] = std::move(entry);
}

std::int64_t outsideRetryDelayNs(int failures) {
    constexpr std::int64_t kMinuteNs = 60'000'000'000;
    constexpr std::int64_t kLongestNs = 15 * kMinuteNs;
    if (failures <= 0) return 0;
    // 1, 2, 4, 8, then the cap; the shift stays small whatever the count.
    const int doublings = std::min(failures - 1, 4);
    // For example, 3 failures give 2 doublings, so 4 minutes; 5 or more would give 16 minutes,
    // capped to 15.
    return std::min(kMinuteNs << doublings, kLongestNs);
}

bool outsideRequestAllowed(const OutsideBackoff& backoff, std::int64_t now) {
    return backoff.retryAt == 0 || now >= backoff.retryAt;
}

void noteOutsideAttempt(OutsideBackoff& backoff, std::int64_t now) { backoff.lastAttempt = now; }

void noteOutsideFailure(OutsideBackoff& backoff) {
    // The count stops at a million so it cannot overflow; the delay reached its cap long before
    // that.
    if (backoff.failures < 1'000'000) ++backoff.failures;
    backoff.retryAt = backoff.lastAttempt + outsideRetryDelayNs(backoff.failures);
}

void clearOutsideBackoff(OutsideBackoff& backoff) {
    backoff.failures = 0;
    backoff.retryAt = 0;
}

std::vector<std::string> FailureRunLog::failure(const std::string& label, const std::string& key,
                                                const std::string& line) {
    std::vector<std::string> lines;
    // The same key while a run is open is only counted, and nothing is logged.
    if (count_ > 0 && key == key_) {
        if (count_ < 1'000'000'000) ++count_;
        return lines;
    }
    // A run that came only once needs no summary. For example, key A three times then B logs the
    // summary for 3, then B's line.
    if (count_ > 1) lines.push_back(label + ": the previous failure came " + std::to_string(count_) + " times");
    lines.push_back(line);
    key_ = key;
    count_ = 1;
    return lines;
}

std::optional<std::string> FailureRunLog::success(const std::string& label) {
    if (count_ == 0) return std::nullopt;
    const int n = count_;
    count_ = 0;
    key_.clear();
    return label + " recovered after " + std::to_string(n) + (n == 1 ? " failure" : " failures");
}

void MarketFetchPacing::clearWaits() {
    clearOutsideBackoff(price.backoff);
    // The failure counts are reset too, so the next failure waits one minute again.
    clearOutsideBackoff(chart.backoff);
    clearOutsideBackoff(tickers.backoff);
    clearOutsideBackoff(candles.backoff);
}

}  // namespace quorvex::services
