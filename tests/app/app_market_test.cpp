// The App's market refreshes against quorvex-sim-web: what each request
// brings into walletState.market, what is not asked again (tickers once,
// fresh charts, cached pairs), the fetch_prices switch, and the wiring (the
// price timer, a new connection).
#include "app_sim_fixture.h"
#include "sim_web_harness.h"

#include "../support/log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using qt::simweb::json;
using qt::simweb::SimWeb;
using services::NetworkRefreshService;
using Job = NetworkRefreshService::Job;

constexpr std::int64_t kMinuteNs = 60'000'000'000;
const std::string kGecko(util::hosts::kMarketPriceHost);
const std::string kOurBitApi(util::hosts::kOurBitApiHost);
const std::string kTradeportApi(util::hosts::kFirstExchangeApiHost);
const std::string kPricePath = "/api/v3/simple/price";
const std::string kChartPath = "/api/v3/coins/quorvex-2/market_chart";
const std::string kTickersPath = "/api/v3/coins/quorvex-2/tickers";
const std::string kKlinesPath = "/api/v3/klines";
const std::string kBarsPath = "/api/v2/market/candles";
// Where the stand-in goes back to after a test: a closed loopback port.
constexpr const char* kNoWeb = "http://127.0.0.1:9";

// An App with settings and its main worker (no node), pointed at a fresh
// stand-in, with a steady clock the test moves.
class MarketOnSimWeb : public ::testing::Test {
protected:
    MarketOnSimWeb() {
        util::setSimWebBaseForTesting(web.base());
        sim.app.setSteadyClockForTesting([this] { return steadyNow; });
    }
    ~MarketOnSimWeb() override { util::setSimWebBaseForTesting(kNoWeb); }

    App& app() { return sim.app; }
    MarketInfo& market() { return sim.app.walletState.market; }

    // Runs the worker's queue to its end, results applied.
    void settle() {
        bool done = false;
        app().rpcWorker->post([&done]() -> rpc::RPCWorker::MainThreadCallback { return [&done] { done = true; }; });
        sim.runRefreshStep = false;
        ASSERT_TRUE(sim.pumpUntil([&] { return done; }, 60));
    }

    std::size_t count(const std::string& host, const std::string& path) { return web.requestsFor(host, path).size(); }

    SimWeb web;
    qt::AppSim sim;
    std::int64_t steadyNow = 1000 * kMinuteNs;
};

TEST_F(MarketOnSimWeb, EveryEndpointReachesMarketInfo) {
    app().refreshMarketData();
    EXPECT_TRUE(market().priceLoading);
    settle();

    const MarketInfo& m = market();
    EXPECT_FALSE(m.priceLoading);
    EXPECT_EQ(m.priceError, "");
    EXPECT_DOUBLE_EQ(m.usd, 0.0421);
    EXPECT_DOUBLE_EQ(m.btc, 6.2e-07);
    EXPECT_DOUBLE_EQ(m.change24h, 3.25);
    EXPECT_DOUBLE_EQ(m.volume24h, 18250.5);
    EXPECT_DOUBLE_EQ(m.marketCap, 2875000);
    EXPECT_EQ(m.lastUpdated.size(), 19u);
    EXPECT_EQ(m.priceHistory, (std::vector<double>{0.0421}));
    EXPECT_EQ(m.priceUpdatedAt, steadyNow);

    EXPECT_TRUE(m.chartLoaded);
    EXPECT_EQ(m.chartFetchedAt, steadyNow);
    EXPECT_GE(m.chartDay.size(), 287u);  // every 5 minutes over a day
    EXPECT_EQ(m.chartYear.size(), 365u);
    EXPECT_LT(m.chartDay.front().time, m.chartDay.back().time);
    EXPECT_GT(m.chartDay.back().price, 0.0);

    ASSERT_EQ(m.exchanges.size(), 2u);
    EXPECT_EQ(m.exchanges[0].name, "Tradeport");
    EXPECT_EQ(m.exchanges[1].name, "OurBit");
    EXPECT_DOUBLE_EQ(m.exchanges[1].tickers.at(0).last, 0.04198);

    // Default selection: Tradeport's QRVX/USDT, from the registry while the
    // tickers were still on their way.
    EXPECT_TRUE(m.exchangeChartLoaded);
    EXPECT_EQ(app().exchangeChartKey, "tradeport:QRVX/USDT");
    EXPECT_EQ(app().exchangeChartFetchedAt, steadyNow);
    // Two days of 5-minute bars and a year of daily ones (one more when the
    // clock stands on a bar's start).
    EXPECT_NEAR(static_cast<double>(m.exchangeCandles5m.size()), 576.5, 0.5);
    EXPECT_NEAR(static_cast<double>(m.exchangeCandlesDaily.size()), 365.5, 0.5);
    ASSERT_EQ(m.exchangeCloses5m.size(), m.exchangeCandles5m.size());
    EXPECT_EQ(m.exchangeCloses5m.back().time, m.exchangeCandles5m.back().time);
    EXPECT_EQ(m.exchangeCloses5m.back().price, m.exchangeCandles5m.back().close);
    EXPECT_EQ(app().exchangeChartCache.size(), 1u);

    // The price and ticker requests name the wallet; the charts go through
    // the shared helper.
    const auto price = web.requestsFor(kGecko, kPricePath);
    ASSERT_EQ(price.size(), 1u);
    EXPECT_EQ(price[0]["query"], "ids=quorvex-2&vs_currencies=usd,btc&include_24hr_change=true&include_24hr_vol=true"
                                 "&include_market_cap=true");
    EXPECT_EQ(price[0]["user_agent"], "Quorvex-Wallet/1.0");
    const auto tickers = web.requestsFor(kGecko, kTickersPath);
    ASSERT_EQ(tickers.size(), 1u);
    EXPECT_EQ(tickers[0]["user_agent"], "Quorvex-Wallet/1.0");
    const auto charts = web.requestsFor(kGecko, kChartPath);
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0]["query"], "vs_currency=usd&days=1");
    EXPECT_EQ(charts[1]["query"], "vs_currency=usd&days=365");
    EXPECT_EQ(charts[0]["user_agent"], "Corvalune/1.0");
    EXPECT_EQ(count(kTradeportApi, kBarsPath), 2u);
    EXPECT_EQ(web.requests().size(), 6u);
}

TEST_F(MarketOnSimWeb, FetchPricesOffAsksNothing) {
    app().settings->fetch_prices = false;
    app().refreshMarketData();
    app().refreshPrice();
    app().refreshMarketChart();
    app().refreshExchanges();
    app().refreshExchangeChart();
    app().refreshService.markDue(services::RefreshTimer::Price);
    app().runRefreshStep(0.0f);
    settle();
    EXPECT_FALSE(market().priceLoading);
    EXPECT_FALSE(app().refreshService.isInFlight(Job::Price));
    EXPECT_FALSE(app().marketChartInFlight);
    EXPECT_FALSE(app().exchangesInFlight);
    EXPECT_FALSE(app().exchangeChartInFlight);
    EXPECT_EQ(web.requests(), json::array());
}

TEST_F(MarketOnSimWeb, PriceTimerRunsThePriceAndTheCharts) {
    app().refreshService.markDue(services::RefreshTimer::Price);
    app().runRefreshStep(0.0f);
    app().runRefreshStep(0.0f);  // the timer was consumed
    settle();
    EXPECT_EQ(count(kGecko, kPricePath), 1u);
    EXPECT_EQ(count(kGecko, kChartPath), 2u);
    EXPECT_EQ(web.requests().size(), 3u);
    EXPECT_DOUBLE_EQ(market().usd, 0.0421);
}

TEST_F(MarketOnSimWeb, FailedPriceKeepsThePreviousOne) {
    app().refreshPrice();
    settle();
    ASSERT_DOUBLE_EQ(market().usd, 0.0421);
    const std::string good = market().lastUpdated;
    ASSERT_FALSE(good.empty());
    EXPECT_EQ(market().priceFailedAt, "");
    struct Case {
        const char* name;
        json route;  // steering of the price path; null: the stand-in is gone
        std::string error;
    };
    const Case cases[] = {
        {"rate limited", {{"status", 429}, {"body", R"({"status":{"error_code":429}})"}},
         "Price fetch failed: OK (HTTP 429)"},
        {"another coin", {{"body", R"({"bitcoin":{"usd":68000}})"}}, "Price fetch returned an unrecognized response"},
        // A 200 answer without a usable price is a failed fetch too.
        {"empty coin object", {{"body", R"({"quorvex-2":{}})"}}, "Price fetch returned no usable price"},
        {"zero", {{"body", R"({"quorvex-2":{"usd":0,"usd_24h_change":0}})"}}, "Price fetch returned no usable price"},
        {"negative", {{"body", R"({"quorvex-2":{"usd":-0.0421}})"}}, "Price fetch returned no usable price"},
        {"NaN as text", {{"body", R"({"quorvex-2":{"usd":"NaN"}})"}}, "Price fetch returned no usable price"},
        {"a number as text", {{"body", R"({"quorvex-2":{"usd":"0.0421"}})"}}, "Price fetch returned no usable price"},
        {"no network", nullptr, "Price fetch failed: Couldn't connect to server (HTTP 0)"},
    };
    std::string previousError;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.route.is_null()) {
            util::setSimWebBaseForTesting(kNoWeb);
        } else {
            web.route("/" + kGecko + kPricePath, c.route);
        }
        qt::LogCapture log;
        steadyNow += 15 * kMinuteNs;  // the previous failure's wait is over
        app().refreshPrice();
        EXPECT_TRUE(market().priceLoading);
        settle();
        EXPECT_FALSE(market().priceLoading);
        EXPECT_EQ(market().priceError, c.error);
        // A run of the same failure is logged once.
        EXPECT_EQ(log.has(c.error + "\n"), c.error != previousError);
        previousError = c.error;
        EXPECT_DOUBLE_EQ(market().usd, 0.0421);
        EXPECT_DOUBLE_EQ(market().change24h, 3.25);
        EXPECT_EQ(market().priceHistory, (std::vector<double>{0.0421}));
        // When the last good price came stays; when the failed fetch was is kept beside it.
        EXPECT_EQ(market().lastUpdated, good);
        EXPECT_EQ(market().priceFailedAt.size(), good.size()) << market().priceFailedAt;
        EXPECT_GE(market().priceFailedAt, good);
    }
    // A good price again: no failure to tell of.
    util::setSimWebBaseForTesting(web.base());
    web.control("clear", {{"path", "/" + kGecko + kPricePath}});
    steadyNow += 15 * kMinuteNs;
    app().refreshPrice();
    settle();
    EXPECT_EQ(market().priceError, "");
    EXPECT_EQ(market().priceFailedAt, "");
    EXPECT_FALSE(market().lastUpdated.empty());
}

TEST_F(MarketOnSimWeb, FailingDayChartWithAGoodYearChart) {
    const std::vector<PricePoint> oldDay{{1700000000, 0.03}};
    market().chartDay = oldDay;
    // The 1-day request comes first: only it gets the failure.
    web.route("/" + kGecko + kChartPath, {{"status", 500}, {"count", 1}});
    qt::LogCapture log;
    app().refreshMarketChart();
    EXPECT_TRUE(app().marketChartInFlight);
    app().refreshMarketChart();  // in flight: nothing more
    settle();
    EXPECT_FALSE(app().marketChartInFlight);
    EXPECT_EQ(market().chartDay, oldDay);
    EXPECT_EQ(market().chartYear.size(), 365u);
    EXPECT_TRUE(market().chartLoaded);
    EXPECT_EQ(market().chartFetchedAt, steadyNow);
    EXPECT_TRUE(log.containsText("[market-chart] GET " + web.base() + "/" + kGecko + kChartPath +
                                 "?vs_currency=usd&days=1 failed: "));
    EXPECT_EQ(count(kGecko, kChartPath), 2u);

    // Fresh for 30 minutes on the steady clock, then asked again.
    steadyNow += 30 * kMinuteNs - 1;
    app().refreshMarketChart();
    settle();
    EXPECT_EQ(count(kGecko, kChartPath), 2u);
    steadyNow += 1;
    app().refreshMarketChart();
    settle();
    EXPECT_EQ(count(kGecko, kChartPath), 4u);
    EXPECT_GT(market().chartDay.size(), 1u);
}

TEST_F(MarketOnSimWeb, BothChartsFailingLeavesThemNotLoaded) {
    web.route("/" + kGecko + kChartPath, {{"status", 503}, {"count", 2}});
    app().refreshMarketChart();
    settle();
    EXPECT_FALSE(market().chartLoaded);
    EXPECT_TRUE(market().chartDay.empty());
    steadyNow += kMinuteNs - 1;
    app().refreshMarketChart();  // a failure waits a minute
    settle();
    EXPECT_EQ(count(kGecko, kChartPath), 2u);
    steadyNow += 1;
    app().refreshMarketChart();  // then tries again
    settle();
    EXPECT_TRUE(market().chartLoaded);
    EXPECT_EQ(count(kGecko, kChartPath), 4u);
}

TEST_F(MarketOnSimWeb, TickersAreAskedUntilAListArrivesThenNeverAgain) {
    web.route("/" + kGecko + kTickersPath, {{"status", 500}, {"count", 1}});
    app().refreshExchanges();
    settle();
    EXPECT_TRUE(market().exchanges.empty());
    EXPECT_FALSE(app().exchangesInFlight);

    steadyNow += kMinuteNs;  // a failure waits a minute
    app().refreshExchanges();
    settle();
    EXPECT_EQ(market().exchanges.size(), 2u);
    EXPECT_TRUE(app().exchangesInFlight);

    steadyNow += 600 * kMinuteNs;
    app().refreshExchanges();
    app().refreshMarketData();
    settle();
    EXPECT_EQ(count(kGecko, kTickersPath), 2u);
}

TEST_F(MarketOnSimWeb, SwitchingBackToAPairWithin30MinutesAsksNothing) {
    app().settings->selected_exchange = "OurBit";
    app().refreshExchangeChart();
    EXPECT_TRUE(app().exchangeChartInFlight);
    settle();
    ASSERT_EQ(app().exchangeChartKey, "ourbit:QRVX/USDT");
    const std::vector<PriceCandle> ourbitDaily = market().exchangeCandlesDaily;
    const std::int64_t ourbitFetchedAt = app().exchangeChartFetchedAt;
    EXPECT_EQ(count(kOurBitApi, kKlinesPath), 2u);

    steadyNow += 10 * kMinuteNs;
    app().settings->selected_exchange = "Tradeport";
    app().refreshExchangeChart();
    EXPECT_FALSE(market().exchangeChartLoaded) << "the previous pair is no longer shown";
    settle();
    EXPECT_EQ(app().exchangeChartKey, "tradeport:QRVX/USDT");
    EXPECT_EQ(count(kTradeportApi, kBarsPath), 2u);

    steadyNow += 19 * kMinuteNs;  // 29 minutes after the OurBit fetch
    app().settings->selected_exchange = "OurBit";
    app().refreshExchangeChart();
    EXPECT_FALSE(app().exchangeChartInFlight);
    EXPECT_TRUE(market().exchangeChartLoaded);
    EXPECT_EQ(app().exchangeChartKey, "ourbit:QRVX/USDT");
    EXPECT_EQ(app().exchangeChartFetchedAt, ourbitFetchedAt);
    EXPECT_EQ(market().exchangeCandlesDaily, ourbitDaily);
    app().refreshExchangeChart();  // shown and fresh
    settle();
    EXPECT_EQ(count(kOurBitApi, kKlinesPath), 2u);

    steadyNow += 1 * kMinuteNs;  // now 30 minutes old: asked again
    app().refreshExchangeChart();
    settle();
    EXPECT_EQ(count(kOurBitApi, kKlinesPath), 4u);
    EXPECT_EQ(app().exchangeChartFetchedAt, steadyNow);
}

TEST_F(MarketOnSimWeb, FailedCandlesLeaveNoChartShown) {
    web.route("/" + kTradeportApi + kBarsPath, {{"body", "not json"}, {"count", 2}});
    app().refreshExchangeChart();
    settle();
    EXPECT_FALSE(market().exchangeChartLoaded);
    EXPECT_EQ(app().exchangeChartKey, "");
    EXPECT_TRUE(app().exchangeChartCache.empty());
}

TEST_F(MarketOnSimWeb, SeventeenthPairKeyLeavesACacheOfOne) {
    // Seventeen pairs on one exchange; the stand-in answers every symbol alike.
    ExchangeInfo ourbit{"OurBit", "https://ourbit.quorvex.example", {}};
    for (int i = 0; i < 17; ++i) {
        ExchangeTicker t;
        t.base = "QRVX";
        t.target = "T" + std::to_string(i);
        t.pair = t.base + "/" + t.target;
        t.identifier = "ourbit";
        ourbit.tickers.push_back(t);
    }
    market().exchanges = {ourbit};
    web.route("/" + kOurBitApi + kKlinesPath,
              {{"body", R"([[1700000000000,"0.04","0.05","0.03","0.045","1"],[1700000300000,"0.045","0.05","0.04","0.046","1"]])"}});
    app().settings->selected_exchange = "OurBit";
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        app().settings->selected_pair = "QRVX/T" + std::to_string(i);
        app().refreshExchangeChart();
        settle();
        EXPECT_EQ(app().exchangeChartKey, "ourbit:QRVX/T" + std::to_string(i));
        EXPECT_EQ(app().exchangeChartCache.size(), i < 16 ? static_cast<std::size_t>(i + 1) : 1u);
    }
    EXPECT_EQ(app().exchangeChartCache.count("ourbit:QRVX/T16"), 1u);
    EXPECT_EQ(market().exchangeCloses5m, (std::vector<PricePoint>{{1700000000, 0.045}, {1700000300, 0.046}}));
    EXPECT_EQ(count(kOurBitApi, kKlinesPath), 34u);
}

// The price service gone: the price timer's minutes bring requests only as
// the back-off allows, one log line says it for the whole run; opening the
// Market page asks again at once, and the success closes the run with its
// count.
TEST_F(MarketOnSimWeb, AnUnreachableServiceIsAskedOnTheBackoffTableAndLoggedOnce) {
    util::setSimWebBaseForTesting(kNoWeb);
    qt::LogCapture log;
    const std::int64_t start = steadyNow;
    std::vector<int> priceMinutes;
    std::uint64_t started = app().refreshService.jobStats(Job::Price).started;
    for (int minute = 0; minute <= 60; ++minute) {
        steadyNow = start + minute * kMinuteNs;
        app().refreshService.markDue(services::RefreshTimer::Price);
        app().runRefreshStep(0.0f);
        settle();
        const std::uint64_t now = app().refreshService.jobStats(Job::Price).started;
        if (now != started) priceMinutes.push_back(minute);
        started = now;
    }
    EXPECT_EQ(priceMinutes, (std::vector<int>{0, 1, 3, 7, 15, 30, 45, 60}));
    EXPECT_EQ(app().marketPacing.chart.backoff.failures, 8) << "the charts keep the same pace";
    const auto linesWith = [&](const std::string& text) {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(linesWith("Price fetch failed: Couldn't connect to server (HTTP 0)"), 1);
    EXPECT_EQ(linesWith("[market-chart]"), 1);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(market().priceError, "Price fetch failed: Couldn't connect to server (HTTP 0)");

    // Back online, in the middle of a fifteen-minute wait: the Market page
    // opened asks at once.
    util::setSimWebBaseForTesting(web.base());
    steadyNow += kMinuteNs;
    app().setCurrentPage(NavPage::Market);
    app().refreshService.markDue(services::RefreshTimer::Price);
    app().runRefreshStep(0.0f);
    settle();
    EXPECT_DOUBLE_EQ(market().usd, 0.0421);
    EXPECT_TRUE(market().chartLoaded);
    EXPECT_EQ(linesWith("Price fetch recovered after 8 failures"), 1);
    EXPECT_EQ(linesWith("[market-chart] recovered after 8 failures"), 1);
    EXPECT_EQ(app().marketPacing.price.backoff.failures, 0);
}

TEST_F(MarketOnSimWeb, ALockedWalletAsksNothing) {
    app().walletState.encrypted = app().walletState.locked = true;
    app().refreshMarketData();
    app().refreshService.markDue(services::RefreshTimer::Price);
    app().runRefreshStep(0.0f);
    settle();
    EXPECT_EQ(web.requests(), json::array());
    EXPECT_FALSE(market().priceLoading);

    // Unlocked, the price timer that ran over fires.
    app().walletState.locked = false;
    app().runRefreshStep(0.0f);
    settle();
    EXPECT_EQ(count(kGecko, kPricePath), 1u);
    EXPECT_EQ(count(kGecko, kChartPath), 2u);
}

TEST_F(MarketOnSimWeb, AConnectionBringsAllFourRefreshes) {
    ASSERT_TRUE(sim.startNode());
    ASSERT_TRUE(sim.connectOnce());
    ASSERT_TRUE(app().walletState.connected);
    settle();  // the connection's reading of the lock state
    settle();  // then the market data
    EXPECT_EQ(count(kGecko, kPricePath), 1u);
    EXPECT_EQ(count(kGecko, kTickersPath), 1u);
    EXPECT_EQ(count(kGecko, kChartPath), 2u);
    EXPECT_EQ(count(kTradeportApi, kBarsPath), 2u);
    EXPECT_DOUBLE_EQ(market().usd, 0.0421);
    EXPECT_TRUE(market().exchangeChartLoaded);
}

}  // namespace
}  // namespace quorvex
