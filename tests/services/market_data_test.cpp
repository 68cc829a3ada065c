// The price job's reading of the market-price service, the market chart
// points, the plotted series per range, and the market refresh's decisions:
// freshness, the pair the candle chart follows and the per-pair cache.
#include "services/market_refresh_rules.h"
#include "services/market_series.h"
#include "services/network_refresh_service.h"
#include "services/wallet_state.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using NRS = NetworkRefreshService;

constexpr std::int64_t kFetchTime = 1700000123;
constexpr std::int64_t kMinute = 60'000'000'000;  // steady ns

std::string localText(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tmv{};
    localtime_r(&tt, &tmv);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tmv);
    return text;
}

PriceFetchResponse reply(long status, std::string body) { return PriceFetchResponse{true, status, std::move(body), ""}; }

const std::string kFullPrice =
    R"({"quorvex-2":{"usd":0.0421,"btc":6.2e-07,"usd_24h_change":3.25,"usd_24h_vol":18250.5,"usd_market_cap":2875000}})";

TEST(PriceReplies, ParseIntoPriceOrErrorText) {
    struct Case {
        const char* name;
        PriceFetchResponse response;
        std::optional<MarketInfo> value;  // price fields only
        std::string error;
    };
    MarketInfo full;
    full.usd = 0.0421;
    full.btc = 6.2e-07;
    full.change24h = 3.25;
    full.volume24h = 18250.5;
    full.marketCap = 2875000;
    full.lastUpdated = localText(kFetchTime);
    MarketInfo zeros;
    zeros.lastUpdated = localText(kFetchTime);
    MarketInfo partly = zeros;
    partly.btc = 1e-6;  // the text and null members count as absent

    const std::string unrecognized = "Price fetch returned an unrecognized response";
    const Case cases[] = {
        {"every field", reply(200, kFullPrice), full, ""},
        {"empty coin object gives zeros", reply(200, R"({"quorvex-2":{}})"), zeros, ""},
        {"members of another kind count as absent", reply(200, R"({"quorvex-2":{"usd":"0.05","btc":1e-6,"usd_24h_vol":null}})"),
         partly, ""},
        // Figures that are not finite or absurd read as unknown.
        {"absurd figures read as unknown",
         reply(200, R"({"quorvex-2":{"usd":1e308,"btc":-5,"usd_24h_change":1e308,"usd_24h_vol":-1,"usd_market_cap":1e300}})"),
         zeros, ""},
        {"a number beyond the double range", reply(200, R"({"quorvex-2":{"usd":1e999}})"), std::nullopt, unrecognized},
        {"another coin", reply(200, R"({"bitcoin":{"usd":68000}})"), std::nullopt, unrecognized},
        {"coin member not an object", reply(200, R"({"quorvex-2":0.05})"), std::nullopt, unrecognized},
        {"array root", reply(200, R"([{"quorvex-2":{}}])"), std::nullopt, unrecognized},
        {"not JSON", reply(200, "<html>busy</html>"), std::nullopt, unrecognized},
        {"empty body", reply(200, ""), std::nullopt, unrecognized},
        {"429 rate limit", reply(429, R"({"status":{"error_code":429}})"), std::nullopt,
         "Price fetch failed: OK (HTTP 429)"},
        {"204 without a body", reply(204, ""), std::nullopt, "Price fetch failed: OK (HTTP 204)"},
        {"no network", PriceFetchResponse{false, 0, "", "Couldn't connect to server"}, std::nullopt,
         "Price fetch failed: Couldn't connect to server (HTTP 0)"},
        {"cut off after the status", PriceFetchResponse{false, 200, R"({"quorvex-2":{"usd":0.)", "Timeout was reached"},
         std::nullopt, "Price fetch failed: Timeout was reached (HTTP 200)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceRefreshResult result = NRS::parsePriceResponse(c.response, kFetchTime);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(PriceReplies, EmptyCoinObjectPutsAZeroSampleInTheHistory) {
    WalletState state;
    state.market.priceHistory = {0.04};
    const PriceRefreshResult result = NRS::parsePriceResponse(reply(200, R"({"quorvex-2":{}})"), kFetchTime);
    ASSERT_TRUE(result.value);
    state.applyPrice(*result.value, 5);
    EXPECT_EQ(state.market.priceHistory, (std::vector<double>{0.04, 0.0}));
    EXPECT_EQ(state.market.usd, 0.0);
    EXPECT_TRUE(state.market.priceError.empty());
}

TEST(PriceJob, TransferOutcomesAndTheirLogLines) {
    struct Case {
        const char* name;
        NRS::WebTransfer transfer;
        std::string error;            // empty: a price
        std::vector<std::string> log;  // in order
    };
    const Case cases[] = {
        {"a price", [] { return std::optional<PriceFetchResponse>(reply(200, kFullPrice)); }, "",
         {"Price updated: $0.042100 USD\n"}},
        {"no transfer handle", [] { return std::optional<PriceFetchResponse>(); },
         "Price fetch failed: failed to initialize curl",
         {"Failed to initialize curl for price fetch\n", "Price fetch failed: failed to initialize curl\n"}},
        {"standard exception", []() -> std::optional<PriceFetchResponse> { throw std::runtime_error("out of memory"); },
         "Price fetch error: out of memory",
         {"Price fetch error: out of memory\n", "Price fetch error: out of memory\n"}},
        {"other exception", []() -> std::optional<PriceFetchResponse> { throw 7; },
         "Price fetch error: unknown exception",
         {"Price fetch error: unknown exception\n", "Price fetch error: unknown exception\n"}},
        {"429", [] { return std::optional<PriceFetchResponse>(reply(429, "")); }, "Price fetch failed: OK (HTTP 429)",
         {"Price fetch failed: OK (HTTP 429)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        const PriceRefreshResult result = NRS::fetchPrice(c.transfer, kFetchTime);
        EXPECT_EQ(result.value.has_value(), c.error.empty());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(log.lines(), c.log);
    }
}

TEST(PriceJob, ClosedPortGivesATransferErrorWithStatusZero) {
    // Port 9 on loopback: nothing listens in the test's sandbox.
    const auto response = NRS::webGet("http://127.0.0.1:9/api.coingecko.com/x", 10, 5);
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->status, 0);
    EXPECT_EQ(response->transferError, "Couldn't connect to server");
    EXPECT_EQ(NRS::parsePriceResponse(*response, kFetchTime).error,
              "Price fetch failed: Couldn't connect to server (HTTP 0)");
}

TEST(MarketChart, PointsOfTheReply) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<PricePoint> points;
    };
    const Case cases[] = {
        {"999 ms past a second truncates", R"({"prices":[[1700000000999,0.042]]})", {{1700000000, 0.042}}},
        {"fractional milliseconds", R"({"prices":[[1700000000999.9,0.042]]})", {{1700000000, 0.042}}},
        {"single-number point skipped", R"({"prices":[[1700000000000],[1700000300000,0.05]]})", {{1700000300, 0.05}}},
        {"non-number members skipped", R"({"prices":[["1700000000000",0.04],[1700000000000,"0.04"],5,null]})", {}},
        {"extra members ignored, reply order kept",
         R"({"prices":[[1700000600000,0.2,9],[1700000000000,0.1]],"market_caps":[]})",
         {{1700000600, 0.2}, {1700000000, 0.1}}},
        {"before 1970 truncates toward zero", R"({"prices":[[-1500,1.0]]})", {{-1, 1.0}}},
        {"prices not an array", R"({"prices":{"a":[1,2]}})", {}},
        {"no prices", R"({"error":"coin not found"})", {}},
        {"array root", R"([[1700000000000,0.1]])", {}},
        {"not JSON", "Service Unavailable", {}},
        {"prices that are no prices dropped",
         R"({"prices":[[1700000000000,1e308],[1700000060000,-1e308],[1700000120000,0],[1700000180000,-0.04],[1700000240000,0.0421]]})",
         {{1700000240, 0.0421}}},
        {"a number beyond the double range refuses the answer", R"({"prices":[[1700000000000,1e999],[1700000060000,0.04]]})",
         {}},
        {"empty body (a failed request)", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NRS::parseMarketChart(c.body), c.points);
    }
}

TEST(MarketChart, ReplyLandsInTheMarketRecord) {
    const std::vector<PricePoint> oldDay{{100, 1.0}};
    const std::vector<PricePoint> oldYear{{200, 2.0}};
    const std::vector<PricePoint> day{{300, 3.0}, {600, 3.5}};
    const std::vector<PricePoint> year{{86400, 4.0}};
    struct Case {
        const char* name;
        MarketChartResult result;
        std::vector<PricePoint> chartDay;
        std::vector<PricePoint> chartYear;
        bool loaded;
        std::int64_t fetchedAt;
    };
    const Case cases[] = {
        {"both", {day, year}, day, year, true, 77},
        {"1-day request failed", {{}, year}, oldDay, year, true, 77},
        {"365-day request failed", {day, {}}, day, oldYear, true, 77},
        {"both failed: nothing changes", {{}, {}}, oldDay, oldYear, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarketInfo market;
        market.chartDay = oldDay;
        market.chartYear = oldYear;
        applyMarketChart(market, c.result, 77);
        EXPECT_EQ(market.chartDay, c.chartDay);
        EXPECT_EQ(market.chartYear, c.chartYear);
        EXPECT_EQ(market.chartLoaded, c.loaded);
        EXPECT_EQ(market.chartFetchedAt, c.fetchedAt);
    }
}

TEST(Freshness, ThirtyMinutesOnTheSteadyClock) {
    const std::int64_t t0 = 5'000'000'000'000;
    EXPECT_TRUE(isMarketDataFresh(t0, t0));
    EXPECT_TRUE(isMarketDataFresh(t0, t0 + 30 * kMinute - 1));
    EXPECT_FALSE(isMarketDataFresh(t0, t0 + 30 * kMinute));

    MarketInfo market;
    EXPECT_TRUE(wantsMarketChart(market, t0)) << "never loaded";
    market.chartLoaded = true;
    market.chartFetchedAt = t0;
    EXPECT_FALSE(wantsMarketChart(market, t0 + 29 * kMinute));
    EXPECT_TRUE(wantsMarketChart(market, t0 + 30 * kMinute));
}

MarketInfo withHistory(std::vector<double> history) {
    MarketInfo m;
    m.priceHistory = std::move(history);
    return m;
}

std::vector<double> ramp(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

TEST(MarketSeriesRanges, ValuesForRange) {
    // 130 samples 0..129: runs of 60 average 29.5, 89.5 and (120..129) 124.5.
    const std::vector<double> runsOf60{29.5, 89.5, 124.5};
    MarketInfo oneHour = withHistory(ramp(130));
    oneHour.chartDay = {{7200, 1.0}, {7260, 2.0}, {10799, 3.0}};
    MarketInfo threeHours = withHistory({5.0});
    threeHours.chartDay = {{7200, 1.0}, {7300, 3.0}, {10800, 4.0}, {14400, 6.0}, {14500, 8.0}};
    MarketInfo backAndForth = withHistory({});
    backAndForth.chartDay = {{0, 1.0}, {3600, 2.0}, {10, 3.0}};  // consecutive groups only
    MarketInfo days = withHistory({});
    days.chartYear = {{0, 1.0}, {86399, 3.0}, {86400, 5.0}};
    MarketInfo weeks = withHistory({});
    weeks.chartYear = {{0, 1.0}, {604799, 2.0}, {604800, 4.0}, {2 * 604800, 8.0}};
    MarketInfo months = withHistory({});
    months.chartYear = {{0, 2.0}, {2592000, 4.0}};
    MarketInfo oneDayOnly = withHistory(ramp(3000));
    oneDayOnly.chartYear = {{0, 1.0}, {3600, 2.0}};

    struct Case {
        const char* name;
        const MarketInfo* market;
        int range;
        std::vector<double> values;
    };
    const MarketInfo threeSamples = withHistory({1.0, 2.0, 4.0});
    const MarketInfo empty;
    const Case cases[] = {
        {"index 0 is the history unchanged", &threeSamples, 0, {1.0, 2.0, 4.0}},
        {"index 1, one hour of chart: runs of 60", &oneHour, 1, runsOf60},
        {"index 1, hourly averages", &threeHours, 1, {2.0, 4.0, 7.0}},
        {"index 1 groups consecutive points only", &backAndForth, 1, {1.0, 2.0, 3.0}},
        {"index 2, daily averages", &days, 2, {2.0, 5.0}},
        {"index 3, weekly averages", &weeks, 3, {1.5, 4.0, 8.0}},
        {"index 4, 30-day averages", &months, 4, {2.0, 4.0}},
        {"index 2, one day of chart: runs of 1440", &oneDayOnly, 2, {719.5, 2159.5, 2939.5}},
        {"unknown index 5", &threeSamples, 5, {1.0, 2.0, 4.0}},
        {"unknown index -1", &threeSamples, -1, {1.0, 2.0, 4.0}},
        {"empty history", &empty, 0, {}},
        {"empty history and chart", &empty, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarketSeries::valuesForRange(*c.market, c.range), c.values);
    }
}

ExchangeTicker ticker(std::string identifier, std::string base, std::string target) {
    ExchangeTicker t;
    t.identifier = std::move(identifier);
    t.base = std::move(base);
    t.target = std::move(target);
    t.pair = t.base + "/" + t.target;
    return t;
}

TEST(ExchangeChart, PickedPairAndWhatToDo) {
    const std::vector<ExchangeInfo> list{
        {"Tradeport", "", {ticker("tradeport", "QRVX", "USDT"), ticker("tradeport", "QRVX", "BTC")}},
        {"OurBit", "", {ticker("ourbit", "QRVX", "USDT"), ticker("ourbit", "QRVX", "USDC")}},
        {"Elsewhere", "", {ticker("elsewhere", "QRVX", "EUR")}},
    };
    const std::vector<ExchangeInfo> noTickersFirst{{"Empty", "", {}}, {"OurBit", "", {ticker("ourbit", "QRVX", "USDT")}}};
    const std::vector<ExchangeInfo> unnamed{{"Anon", "", {ticker("", "QRVX", "USDT")}}};
    const std::int64_t now = 100 * kMinute;
    ExchangeChartCache cache;
    cache["ourbit:QRVX/USDC"].fetchedAt = now - 29 * kMinute;
    cache["tradeport:QRVX/BTC"].fetchedAt = now - 30 * kMinute;

    using A = ExchangeChartAction;
    struct Case {
        const char* name;
        const std::vector<ExchangeInfo>* exchanges;
        std::string exchange, pair, currentKey;
        bool loaded;
        std::int64_t fetchedAt;
        A action;
        std::string key;
        bool hideShown;
    };
    const Case cases[] = {
        {"named exchange and pair", &list, "OurBit", "QRVX/USDT", "", false, 0, A::Fetch, "ourbit:QRVX/USDT", true},
        {"any exchange: the first listing the pair", &list, "", "QRVX/USDC", "", false, 0, A::FromCache,
         "ourbit:QRVX/USDC", false},
        {"pair nobody lists: first ticker of the first exchange", &list, "OurBit", "QRVX/JPY", "", false, 0, A::Fetch,
         "tradeport:QRVX/USDT", true},
        {"pair on another exchange than the named one", &list, "Tradeport", "QRVX/USDC", "", false, 0, A::Fetch,
         "tradeport:QRVX/USDT", true},
        {"exchange without a candle interface", &list, "Elsewhere", "QRVX/EUR", "ourbit:QRVX/USDT", true, now,
         A::Clear, "", false},
        {"empty identifier", &unnamed, "", "QRVX/USDT", "", false, 0, A::Clear, "", false},
        {"first exchange has no tickers", &noTickersFirst, "", "QRVX/JPY", "", false, 0, A::Clear, "", false},
        {"shown, loaded and fresh", &list, "OurBit", "QRVX/USDT", "ourbit:QRVX/USDT", true, now - 29 * kMinute, A::Keep,
         "ourbit:QRVX/USDT", false},
        {"shown but 30 minutes old", &list, "OurBit", "QRVX/USDT", "ourbit:QRVX/USDT", true, now - 30 * kMinute,
         A::Fetch, "ourbit:QRVX/USDT", false},
        {"shown key not loaded", &list, "OurBit", "QRVX/USDT", "ourbit:QRVX/USDT", false, now, A::Fetch,
         "ourbit:QRVX/USDT", false},
        {"cached 29 minutes ago", &list, "OurBit", "QRVX/USDC", "ourbit:QRVX/USDT", true, now, A::FromCache,
         "ourbit:QRVX/USDC", false},
        {"cached 30 minutes ago", &list, "Tradeport", "QRVX/BTC", "ourbit:QRVX/USDT", true, now, A::Fetch,
         "tradeport:QRVX/BTC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeChartFacts f;
        f.exchanges = c.exchanges;
        f.selectedExchange = c.exchange;
        f.selectedPair = c.pair;
        f.currentKey = c.currentKey;
        f.loaded = c.loaded;
        f.fetchedAt = c.fetchedAt;
        f.cache = &cache;
        f.now = now;
        const ExchangeChartDecision d = decideExchangeChart(f);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.key, c.key);
        EXPECT_EQ(d.hideShown, c.hideShown);
        if (d.action == A::Fetch) {
            EXPECT_EQ(exchangePairKey(d.ticker), c.key);
        }
    }
}

TEST(ExchangeChart, CandlesBecomeCloseSeriesAndShow) {
    ExchangeCandlesResult result;
    result.candles5m = {{300, 1.0, 2.0, 0.5, 1.5}, {600, 1.5, 1.6, 1.4, 1.45}};
    const ExchangeChartCacheEntry entry = exchangeChartEntry(result, 42);
    EXPECT_EQ(entry.closes5m, (std::vector<PricePoint>{{300, 1.5}, {600, 1.45}}));
    EXPECT_TRUE(entry.closesDaily.empty());
    EXPECT_EQ(entry.fetchedAt, 42);

    MarketInfo market;
    market.exchangeClosesDaily = {{1, 1.0}};
    market.exchangeCandlesDaily = {{1, 1.0, 1.0, 1.0, 1.0}};
    showExchangeChart(market, entry);
    EXPECT_TRUE(market.exchangeChartLoaded);
    EXPECT_EQ(market.exchangeCandles5m, result.candles5m);
    EXPECT_TRUE(market.exchangeClosesDaily.empty()) << "an empty list replaces the shown one";
    EXPECT_TRUE(market.exchangeCandlesDaily.empty());
}

TEST(ExchangeChart, CacheIsEmptiedWhenAStoreFindsMoreThanFifteenKeys) {
    struct Case {
        int before;
        std::size_t after;
    };
    const Case cases[] = {{0, 1}, {15, 16}, {16, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ExchangeChartCache cache;
        for (int i = 0; i < c.before; ++i) cache["ourbit:QRVX/T" + std::to_string(i)].fetchedAt = i;
        storeExchangeChart(cache, "ourbit:QRVX/NEW", ExchangeChartCacheEntry{{}, {}, {}, {}, 99});
        EXPECT_EQ(cache.size(), c.after);
        EXPECT_EQ(cache.at("ourbit:QRVX/NEW").fetchedAt, 99);
    }
}

}  // namespace
}  // namespace quorvex::services
