// Price, market charts, exchange tickers and the selected pair's candles from
// outside web services. Every request runs on the main RPC worker, in the
// same queue as node calls; the results land in walletState.market here.
#include "app/app.h"

#include "rpc/rpc_worker.h"
#include "services/market_refresh_rules.h"
#include "util/exchange_data.h"
#include "util/logger.h"
#include "util/settings.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

using services::ExchangeChartAction;
using services::NetworkRefreshService;
using Job = NetworkRefreshService::Job;

// Time limits of the price and ticker requests, in seconds.
constexpr long kPriceTimeout = 10;
constexpr long kTickersTimeout = 12;
constexpr long kMarketConnectTimeout = 5;

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Web requests are allowed, the main worker exists and the wallet is not
// locked: the lock screen shows no market data, so nothing is asked for it.
bool canFetchMarket(const App& app) {
    const bool locked = app.walletState.encrypted && app.walletState.locked;
    return app.settings && app.settings->fetch_prices && app.rpcWorker && !locked;
}

void logLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) QLOG("%s\n", line.c_str());
}

// A request of the kind may go out now; if so, it is noted as the attempt.
bool beginOutsideRequest(services::OutsideFetchPacer& pacer, std::int64_t now) {
    if (!services::outsideRequestAllowed(pacer.backoff, now)) return false;
    services::noteOutsideAttempt(pacer.backoff, now);
    return true;
}

// Whether the request brought something: the back-off goes or grows.
void noteOutsideOutcome(services::OutsideFetchPacer& pacer, bool brought) {
    if (brought) {
        services::clearOutsideBackoff(pacer.backoff);
    } else {
        services::noteOutsideFailure(pacer.backoff);
    }
}

// The log side of an outcome: a failure (empty: none) by its key, or the
// end of a failure run.
void logOutsideOutcome(services::OutsideFetchPacer& pacer, const char* label, const std::string& key,
                       const std::string& line) {
    if (key.empty()) {
        if (const auto ended = pacer.runLog.success(label)) QLOG("%s\n", ended->c_str());
        return;
    }
    logLines(pacer.runLog.failure(label, key, line));
}

// What the log says of a chart or candle task that failed: the first failed
// transfer (its URL varies with the time, so only the reason tells failures
// apart), or replies that held nothing usable.
void logChartOutcome(services::OutsideFetchPacer& pacer, const char* tag, bool brought, const std::string& failedUrl,
                     const std::string& failure) {
    if (!failure.empty()) {
        logOutsideOutcome(pacer, tag, failure, std::string(tag) + " GET " + failedUrl + " failed: " + failure);
    } else if (!brought) {
        logOutsideOutcome(pacer, tag, "no data", std::string(tag) + " the replies held no chart data");
    } else {
        logOutsideOutcome(pacer, tag, "", "");
    }
}

}  // namespace

std::int64_t App::steadyNowNs() const {
    if (steadyClock_) return steadyClock_();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void App::setSteadyClockForTesting(std::function<std::int64_t()> clock) { steadyClock_ = std::move(clock); }

void App::refreshPrice() {
    if (!canFetchMarket(*this)) return;
    const std::int64_t now = steadyNowNs();
    if (!services::outsideRequestAllowed(marketPacing.price.backoff, now)) return;
    const auto ticket = refreshService.enqueue(
        Job::Price, *rpcWorker,
        [this]() -> std::function<void()> {
            const std::string url = NetworkRefreshService::priceUrl();
            PriceRefreshResult result = NetworkRefreshService::fetchPrice(
                [&url] { return NetworkRefreshService::webGet(url, kPriceTimeout, kMarketConnectTimeout); }, unixNow());
            return [this, result = std::move(result)] {
                if (result.value) {
                    walletState.applyPrice(*result.value, steadyNowNs());
                } else {
                    walletState.setPriceError(result.failure, result.failedAt);
                }
                noteOutsideOutcome(marketPacing.price, result.value.has_value());
                logOutsideOutcome(marketPacing.price, "Price fetch", result.value ? std::string() : result.error,
                                  result.error);
            };
        },
        NetworkRefreshService::backlogLimit(Job::Price));
    if (!ticket.accepted) return;
    services::noteOutsideAttempt(marketPacing.price.backoff, now);
    walletState.setPriceLoading();
}

void App::refreshMarketChart() {
    if (!canFetchMarket(*this) || marketChartInFlight) return;
    const std::int64_t now = steadyNowNs();
    if (!services::wantsMarketChart(walletState.market, now)) return;
    if (!beginOutsideRequest(marketPacing.chart, now)) return;
    marketChartInFlight = true;
    rpcWorker->post([this]() -> rpc::RPCWorker::MainThreadCallback {
        MarketChartResult result;
        try {
            result = NetworkRefreshService::fetchMarketChart();
        } catch (...) {
            result = MarketChartResult{};
        }
        return [this, result = std::move(result)] {
            marketChartInFlight = false;
            services::applyMarketChart(walletState.market, result, steadyNowNs());
            const bool brought = !result.day.empty() || !result.year.empty();
            noteOutsideOutcome(marketPacing.chart, brought);
            logChartOutcome(marketPacing.chart, "[market-chart]", brought, result.failedUrl, result.failure);
        };
    });
}

void App::refreshExchanges() {
    if (!canFetchMarket(*this) || exchangesInFlight) return;
    if (!beginOutsideRequest(marketPacing.tickers, steadyNowNs())) return;
    exchangesInFlight = true;
    rpcWorker->post([this]() -> rpc::RPCWorker::MainThreadCallback {
        std::vector<ExchangeInfo> exchanges;
        try {
            exchanges = NetworkRefreshService::parseTickerResponse(NetworkRefreshService::webGet(
                NetworkRefreshService::coinTickersUrl(), kTickersTimeout, kMarketConnectTimeout));
        } catch (...) {
            exchanges.clear();
        }
        return [this, exchanges = std::move(exchanges)] {
            // Ticker failures are not logged; they only back off.
            noteOutsideOutcome(marketPacing.tickers, !exchanges.empty());
            // A non-empty list is kept for the App's life: the flag stays set.
            if (exchanges.empty()) {
                exchangesInFlight = false;
                return;
            }
            walletState.market.exchanges = exchanges;
        };
    });
}

void App::refreshExchangeChart() {
    if (!canFetchMarket(*this) || exchangeChartInFlight) return;
    MarketInfo& market = walletState.market;
    services::ExchangeChartFacts facts;
    facts.exchanges = market.exchanges.empty() ? &exchangeRegistry() : &market.exchanges;
    facts.selectedExchange = settings->selected_exchange;
    facts.selectedPair = settings->selected_pair;
    facts.currentKey = exchangeChartKey;
    facts.loaded = market.exchangeChartLoaded;
    facts.fetchedAt = exchangeChartFetchedAt;
    facts.cache = &exchangeChartCache;
    facts.now = steadyNowNs();
    const services::ExchangeChartDecision decision = services::decideExchangeChart(facts);

    switch (decision.action) {
    case ExchangeChartAction::Clear:
        exchangeChartKey.clear();
        market.exchangeChartLoaded = false;
        return;
    case ExchangeChartAction::Keep: return;
    case ExchangeChartAction::FromCache: {
        const services::ExchangeChartCacheEntry& entry = exchangeChartCache.at(decision.key);
        services::showExchangeChart(market, entry);
        exchangeChartKey = decision.key;
        exchangeChartFetchedAt = entry.fetchedAt;
        return;
    }
    case ExchangeChartAction::Fetch: break;
    }
    if (!beginOutsideRequest(marketPacing.candles, facts.now)) return;

    if (decision.hideShown) market.exchangeChartLoaded = false;
    exchangeChartInFlight = true;
    const ExchangeTicker& ticker = decision.ticker;
    const std::int64_t now = unixNow();
    std::string url5m = buildCandleUrl(ticker.identifier, ticker.base, ticker.target, false, now);
    std::string urlDaily = buildCandleUrl(ticker.identifier, ticker.base, ticker.target, true, now);
    rpcWorker->post([this, identifier = ticker.identifier, key = decision.key, url5m = std::move(url5m),
                     urlDaily = std::move(urlDaily)]() -> rpc::RPCWorker::MainThreadCallback {
        ExchangeCandlesResult result;
        try {
            result = NetworkRefreshService::fetchExchangeCandles(identifier, url5m, urlDaily);
        } catch (...) {
            result = ExchangeCandlesResult{};
        }
        return [this, key, result = std::move(result)] {
            exchangeChartInFlight = false;
            const bool brought = !result.candles5m.empty() || !result.candlesDaily.empty();
            noteOutsideOutcome(marketPacing.candles, brought);
            logChartOutcome(marketPacing.candles, "[exch-chart]", brought, result.failedUrl, result.failure);
            if (!brought) {
                walletState.market.exchangeChartLoaded = false;
                exchangeChartKey.clear();
                return;
            }
            services::ExchangeChartCacheEntry entry = services::exchangeChartEntry(result, steadyNowNs());
            services::showExchangeChart(walletState.market, entry);
            exchangeChartKey = key;
            exchangeChartFetchedAt = entry.fetchedAt;
            services::storeExchangeChart(exchangeChartCache, key, std::move(entry));
        };
    });
}

void App::refreshMarketData() {
    // The user asked: failing services are tried again now.
    marketPacing.clearWaits();
    refreshPrice();
    refreshExchanges();
    refreshMarketChart();
    refreshExchangeChart();
}

}  // namespace quorvex
