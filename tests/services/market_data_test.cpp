// The price job's reading of the market-price service, the market chart
// points, the plotted series per range, and the market refresh's decisions:
// freshness, the pair the candle chart follows and the per-pair cache.
#include "services/market_refresh_rules.h"
#include "services/market_series.h"
#include "services/network_refresh_service.h"
#include "services/wallet_state.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using NRS = NetworkRefreshService;

// Wall-clock seconds handed to the parsers. Each expected lastUpdated or priceFailedAt string is
// localText of this value or of an offset from it.
constexpr std::int64_t kFetchTime = 1700000123;
// One minute in steady-clock nanoseconds. This is the unit for the freshness, chart-cache and
// backoff checks below.
constexpr std::int64_t kMinute = 60'000'000'000;  // steady ns

// Formats seconds as local "YYYY-MM-DD HH:MM:SS" text with localtime_r. The code under test is
// expected to produce exactly this text, so both sides follow the machine's time zone. The
// 19-character result fits in the 32-byte buffer.
std::string localText(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tmv{};
    localtime_r(&tt, &tmv);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tmv);
    return text;
}

// A completed transfer: the first member is true, followed by the HTTP status, the body and an
// empty transfer-error text.
PriceFetchResponse reply(long status, std::string body) { return PriceFetchResponse{true, status, std::move(body), ""}; }

// A reply carrying all five figures; the first case expects it to parse into `full`.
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
    MarketInfo withUsd = zeros;
    withUsd.usd = 0.05;
    // Here btc arrives as text and the 24h volume as null, so only usd survives and the expected
    // record equals withUsd.
    MarketInfo partly = withUsd;  // the text and null members count as absent

    const std::string unrecognized = "Price fetch returned an unrecognized response";
    const std::string noPrice = "Price fetch returned no usable price";
    // A well-formed coin object with no usable usd gives noPrice. A body that fails to parse,
    // names another coin, has a non-object coin member or an array root, or is empty gives
    // unrecognized. 1e999 overflows a double and refuses the whole answer, whereas 1e308 parses
    // but is refused as a price. A non-200 status or a failed transfer gives "Price fetch failed:
    // <text> (HTTP n)", where the text reads OK when the transfer itself reported no error.
    const Case cases[] = {
        {"every field", reply(200, kFullPrice), full, ""},
        {"members of another kind count as absent", reply(200, R"({"quorvex-2":{"usd":0.05,"btc":"1e-6","usd_24h_vol":null}})"),
         partly, ""},
        // Figures beside the price that are not finite or absurd read as unknown.
        {"absurd figures beside a price read as unknown",
         reply(200, R"({"quorvex-2":{"usd":0.05,"btc":-5,"usd_24h_change":1e308,"usd_24h_vol":-1,"usd_market_cap":1e300}})"),
         withUsd, ""},
        // An answer without a usable price is no price.
        {"empty coin object", reply(200, R"({"quorvex-2":{}})"), std::nullopt, noPrice},
        {"zero", reply(200, R"({"quorvex-2":{"usd":0,"btc":1e-6}})"), std::nullopt, noPrice},
        {"negative", reply(200, R"({"quorvex-2":{"usd":-0.04}})"), std::nullopt, noPrice},
        {"NaN as text", reply(200, R"({"quorvex-2":{"usd":"NaN"}})"), std::nullopt, noPrice},
        {"Infinity as text", reply(200, R"({"quorvex-2":{"usd":"Infinity"}})"), std::nullopt, noPrice},
        {"a number as text", reply(200, R"({"quorvex-2":{"usd":"0.05"}})"), std::nullopt, noPrice},
        {"null", reply(200, R"({"quorvex-2":{"usd":null}})"), std::nullopt, noPrice},
        {"absurdly large", reply(200, R"({"quorvex-2":{"usd":1e308}})"), std::nullopt, noPrice},
        {"bare NaN is no JSON", reply(200, R"({"quorvex-2":{"usd":NaN}})"), std::nullopt, unrecognized},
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
    // EXPECT_EQ compares the whole optional record, lastUpdated included, so a success must also
    // stamp the local time of kFetchTime.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceRefreshResult result = NRS::parsePriceResponse(c.response, kFetchTime);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
    }
}

// The decision over the parsed answer: only a usable US dollar price is a
// price; the other figures never decide.
TEST(PriceReplies, OnlyAUsablePriceIsAPrice) {
    // priceOfAnswer decides over an already parsed record. A nullopt record means no coin was
    // named and is reported as unrecognized.
    struct Case {
        const char* name;
        std::optional<double> usd;  // nullopt: the answer named no coin
        bool price;
        std::string error;
    };
    const std::string noPrice = "Price fetch returned no usable price";
    // Zero, negative zero, negatives, NaN, infinity and 1e12 are refused, while 1e-12 and 0.0421
    // are accepted. The exact bounds between these values are not pinned by these cases.
    const Case cases[] = {
        {"no coin", std::nullopt, false, "Price fetch returned an unrecognized response"},
        {"zero", 0.0, false, noPrice},
        {"negative zero", -0.0, false, noPrice},
        {"negative", -0.0421, false, noPrice},
        {"NaN", std::nan(""), false, noPrice},
        {"infinite", INFINITY, false, noPrice},
        {"beyond any sane bound", 1e12, false, noPrice},
        {"the smallest price", 1e-12, true, ""},
        {"a price", 0.0421, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // btc, change24h and lastUpdated are filled with plausible values so the cases show that
        // these fields never decide the outcome.
        std::optional<MarketInfo> parsed;
        if (c.usd) {
            parsed.emplace();
            parsed->usd = *c.usd;
            parsed->btc = 6.2e-07;
            parsed->change24h = 3.25;
            parsed->lastUpdated = localText(kFetchTime);
        }
        const PriceRefreshResult result = priceOfAnswer(parsed);
        EXPECT_EQ(result.value.has_value(), c.price);
        if (c.price) {
            // An accepted price returns the parsed record unchanged, not just its usd.
            EXPECT_EQ(result.value, parsed);
        }
        EXPECT_EQ(result.error, c.error);
    }
}

// A run of answers without a price between good ones: the price, its time
// and its history are those of the last good answer throughout.
TEST(PriceReplies, AnswersWithoutAPriceLeaveTheLastGoodOne) {
    WalletState state;
    // Mirrors the caller: a price goes through applyPrice with its time, and anything else through
    // setPriceError with the failure time the result carries.
    const auto answer = [&state](const std::string& body, std::int64_t at) {
        const PriceRefreshResult result =
            NRS::fetchPrice([&body] { return std::optional<PriceFetchResponse>(reply(200, body)); }, at);
        if (result.value) {
            state.applyPrice(*result.value, at);
        } else {
            state.setPriceError(result.error, result.failedAt);
        }
    };
    answer(kFullPrice, kFetchTime);
    // After each priceless answer at +60 s, usd, priceHistory and lastUpdated must still be those
    // of the first answer. The error text and its failure time are expected to be set.
    for (const char* body : {R"({"quorvex-2":{}})", R"({"quorvex-2":{"usd":0}})", R"({"quorvex-2":{"usd":-1}})",
                             R"({"quorvex-2":{"usd":"NaN"}})", R"({"quorvex-2":{"usd":"0.05"}})"}) {
        SCOPED_TRACE(body);
        answer(body, kFetchTime + 60);
        EXPECT_EQ(state.market.usd, 0.0421);
        EXPECT_EQ(state.market.priceHistory, (std::vector<double>{0.0421}));
        EXPECT_EQ(state.market.lastUpdated, localText(kFetchTime));
        EXPECT_EQ(state.market.priceError, "Price fetch returned no usable price");
        EXPECT_EQ(state.market.priceFailedAt, localText(kFetchTime + 60));
    }
    // A good answer appends to priceHistory, giving {0.0421, 0.05}, and clears both the error text
    // and its time.
    answer(R"({"quorvex-2":{"usd":0.05}})", kFetchTime + 120);
    EXPECT_EQ(state.market.usd, 0.05);
    EXPECT_EQ(state.market.priceHistory, (std::vector<double>{0.0421, 0.05}));
    EXPECT_EQ(state.market.lastUpdated, localText(kFetchTime + 120));
    EXPECT_EQ(state.market.priceError, "");
    EXPECT_EQ(state.market.priceFailedAt, "");
}

// Only a price writes a log line, with usd at six decimals. A missing response, a thrown
// std::exception, any other thrown value and a bad status are each returned as text and logged
// nowhere.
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
        // Failures are only described: the App logs a run of them once.
        {"no transfer handle", [] { return std::optional<PriceFetchResponse>(); },
         "Price fetch failed: failed to initialize curl", {}},
        {"standard exception", []() -> std::optional<PriceFetchResponse> { throw std::runtime_error("out of memory"); },
         "Price fetch error: out of memory", {}},
        {"other exception", []() -> std::optional<PriceFetchResponse> { throw 7; },
         "Price fetch error: unknown exception", {}},
        {"429", [] { return std::optional<PriceFetchResponse>(reply(429, "")); }, "Price fetch failed: OK (HTTP 429)",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case keeps the lines of one case out of the next case's comparison.
        test::LogCapture log;
        const PriceRefreshResult result = NRS::fetchPrice(c.transfer, kFetchTime);
        EXPECT_EQ(result.value.has_value(), c.error.empty());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(log.lines(), c.log);
    }
}

// A real request to loopback port 9: a refused connection must still yield a response, with ok
// false, status 0 and the transfer's own text, not an empty optional.
TEST(PriceJob, ClosedPortGivesATransferErrorWithStatusZero) {
    // Port 9 on loopback: nothing listens in the test's sandbox.
    const auto response = NRS::webGet("http://127.0.0.1:9/api.coingecko.com/x", 10, 5);
    // ASSERT rather than EXPECT, because the lines below dereference the response.
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->status, 0);
    EXPECT_EQ(response->transferError, "Couldn't connect to server");
    EXPECT_EQ(NRS::parsePriceResponse(*response, kFetchTime).error,
              "Price fetch failed: Couldn't connect to server (HTTP 0)");
}

// Each failure keeps its parts for the header to tell in the user's
// language: our own words as a kind, the outside text as it came (printable
// and bounded) and the status; its English text is the one the log writes.
// A price leaves no failure behind in the wallet picture.
TEST(PriceJob, AFailureKeepsItsPartsAndTheOutsideTextBounded) {
    // 300 'x' characters followed by a newline and an escape sequence. The expected failure keeps
    // only 200 'x', so the text is bounded and the control characters never appear.
    const std::string longText = std::string(300, 'x') + "\n\x1b[31m";
    struct Case {
        const char* name;
        NRS::WebTransfer transfer;
        PriceFailure failure;
        std::string error;
    };
    // Transfer failures keep their HTTP status, so the timeout case keeps 200. Unrecognized and
    // NoPrice failures carry status 0 even though the reply was a 200. Control characters are
    // dropped, not replaced: "Timeout\x07 was\nreached" becomes "Timeout wasreached".
    const Case cases[] = {
        {"no transfer handle", [] { return std::optional<PriceFetchResponse>(); },
         {PriceFailureKind::NoTransfer, "", 0}, "Price fetch failed: failed to initialize curl"},
        {"no network",
         [] { return std::optional<PriceFetchResponse>(PriceFetchResponse{false, 0, "", "Couldn't connect to server"}); },
         {PriceFailureKind::Transfer, "Couldn't connect to server", 0},
         "Price fetch failed: Couldn't connect to server (HTTP 0)"},
        {"a transfer text with control characters",
         [] { return std::optional<PriceFetchResponse>(PriceFetchResponse{false, 200, "", "Timeout\x07 was\nreached"}); },
         {PriceFailureKind::Transfer, "Timeout wasreached", 200}, "Price fetch failed: Timeout wasreached (HTTP 200)"},
        {"429", [] { return std::optional<PriceFetchResponse>(reply(429, "")); }, {PriceFailureKind::Status, "", 429},
         "Price fetch failed: OK (HTTP 429)"},
        {"another coin", [] { return std::optional<PriceFetchResponse>(reply(200, R"({"bitcoin":{"usd":1}})")); },
         {PriceFailureKind::Unrecognized, "", 0}, "Price fetch returned an unrecognized response"},
        {"no usable price", [] { return std::optional<PriceFetchResponse>(reply(200, R"({"quorvex-2":{}})")); },
         {PriceFailureKind::NoPrice, "", 0}, "Price fetch returned no usable price"},
        {"a long exception text",
         [&longText]() -> std::optional<PriceFetchResponse> { throw std::runtime_error(longText); },
         {PriceFailureKind::Error, std::string(200, 'x'), 0}, "Price fetch error: " + std::string(200, 'x')},
        {"other exception", []() -> std::optional<PriceFetchResponse> { throw 7; },
         {PriceFailureKind::UnknownError, "", 0}, "Price fetch error: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceRefreshResult result = NRS::fetchPrice(c.transfer, kFetchTime);
        ASSERT_FALSE(result.value.has_value());
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.error, c.error);
        // With no format argument, priceFailureText rebuilds exactly the English error the result
        // carries.
        EXPECT_EQ(priceFailureText(result.failure), c.error);

        WalletState state;
        // This overload takes the structured failure and is expected to store both the text and
        // the failure itself.
        state.setPriceError(result.failure, result.failedAt);
        EXPECT_EQ(state.market.priceError, c.error);
        EXPECT_EQ(state.market.priceFailure, c.failure);
        // Applying any price, even an empty record, clears the stored failure.
        state.applyPrice(MarketInfo{}, kMinute);
        EXPECT_EQ(state.market.priceFailure, std::nullopt);
    }
    // The outside parts go in as arguments: a per cent sign in them is text.
    const PriceFailure percent{PriceFailureKind::Transfer, "100% %s %n", 503};
    EXPECT_EQ(priceFailureText(percent, "Kursabruf fehlgeschlagen: %s (HTTP %ld)"),
              "Kursabruf fehlgeschlagen: 100% %s %n (HTTP 503)");
}

// Milliseconds become seconds by truncating toward zero: 1700000000999 gives 1700000000, and -1500
// gives -1 rather than -2. A point needs a numeric time and a numeric price; extra members are
// ignored and the reply's order is kept. Prices of zero or below, and 1e308, are dropped. Any body
// without an object root holding a "prices" array yields no points.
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

// An empty list stands for a failed request and keeps the old series. If at least one list
// arrives, chartLoaded becomes true and chartFetchedAt takes the given time, 77. When both lists
// are empty, loaded stays false and the fetch time stays 0.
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

// Data is fresh while less than 30 minutes have passed: t0 + 30 min - 1 ns is fresh, and t0 + 30
// min is not. wantsMarketChart is true when the chart was never loaded or has reached that age.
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

// The values 0 through n-1, so every run average is easy to work out by hand.
std::vector<double> ramp(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

// Range 0, and unknown ranges such as 5 or -1, return the history unchanged. Otherwise consecutive
// chart points are averaged per hour (range 1), per day (2), per 7 days (3) or per 30 days (4).
// Take threeHours: the points at 7200 and 7300 s average to 2.0, the point at 10800 gives 4.0, and
// the points at 14400 and 14500 average to 7.0. When every chart point falls in one bucket, the
// history is averaged in runs of 60 or 1440 instead. For oneDayOnly, the run 0..1439 gives 719.5,
// 1440..2879 gives 2159.5 and 2880..2999 gives 2939.5.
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

// pair is always "base/target". Its key appears in the cases as "identifier:pair", for example
// "ourbit:QRVX/USDT".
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
    // ourbit:QRVX/USDC was cached 29 minutes ago and is still fresh. tradeport:QRVX/BTC was cached
    // 30 minutes ago and is stale.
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
    // A pair that no exchange lists falls back to the first ticker of the first exchange, even
    // when another exchange is named. hideShown is true when the fetch is for a key other than the
    // one shown, and false when the shown key is refetched or a fresh cache entry is used. A pick
    // with an empty identifier, or a first exchange with no tickers, clears the chart. A shown key
    // that is loaded and under 30 minutes old is kept.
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
        // For a fetch, the chosen ticker must produce the same key the decision reports.
        if (d.action == A::Fetch) {
            EXPECT_EQ(exchangePairKey(d.ticker), c.key);
        }
    }
}

TEST(ExchangeChart, CandlesBecomeCloseSeriesAndShow) {
    ExchangeCandlesResult result;
    // A candle's fifth member is its close, so the closes are (300, 1.5) and (600, 1.45).
    result.candles5m = {{300, 1.0, 2.0, 0.5, 1.5}, {600, 1.5, 1.6, 1.4, 1.45}};
    const ExchangeChartCacheEntry entry = exchangeChartEntry(result, 42);
    EXPECT_EQ(entry.closes5m, (std::vector<PricePoint>{{300, 1.5}, {600, 1.45}}));
    EXPECT_TRUE(entry.closesDaily.empty());
    EXPECT_EQ(entry.fetchedAt, 42);

    MarketInfo market;
    market.exchangeClosesDaily = {{1, 1.0}};
    market.exchangeCandlesDaily = {{1, 1.0, 1.0, 1.0, 1.0}};
    // Showing an entry replaces every shown list, so the entry's empty daily lists wipe the daily
    // closes and candles set above.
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
    // 15 keys plus the new one gives 16. With 16 keys already present, the store empties the cache
    // before adding, leaving only the new key.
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

// ---- Pacing of failing outside requests ----

TEST(OutsideBackoff, TheWaitDoublesFromAMinuteToFifteen) {
    // Zero or fewer failures means no wait. After that, the wait doubles from one minute (1, 2, 4,
    // 8), and the fifth failure's 16 minutes is capped at 15. The cap holds even at a million
    // failures.
    const std::pair<int, std::int64_t> table[] = {
        {-1, 0}, {0, 0}, {1, kMinute}, {2, 2 * kMinute}, {3, 4 * kMinute}, {4, 8 * kMinute},
        {5, 15 * kMinute}, {6, 15 * kMinute}, {40, 15 * kMinute}, {1'000'000, 15 * kMinute},
    };
    for (const auto& [failures, wait] : table) EXPECT_EQ(outsideRetryDelayNs(failures), wait) << failures;
}

TEST(OutsideBackoff, RequestsThatKeepFailingAreAskedOnTheTableOnly) {
    // A request every minute (the price timer), each failing at once: the
    // attempts fall on the minutes the table allows, counted from the
    // attempt before.
    OutsideBackoff b;
    // Failures 1 to 4 push the next attempt to minutes 1, 3, 7 and 15. The cap then spaces the
    // attempts 15 minutes apart: 30, 45 and 60, for 8 attempts and 8 failures in all.
    std::vector<int> attempts;
    for (int minute = 0; minute <= 60; ++minute) {
        const std::int64_t now = minute * kMinute;
        if (!outsideRequestAllowed(b, now)) continue;
        attempts.push_back(minute);
        noteOutsideAttempt(b, now);
        noteOutsideFailure(b);
    }
    EXPECT_EQ(attempts, (std::vector<int>{0, 1, 3, 7, 15, 30, 45, 60}));
    EXPECT_EQ(b.failures, 8);

    // A failure that took long to come still counts from its attempt.
    OutsideBackoff slow;
    // The wait runs from the attempt at 0, not from the failure, so the next request is refused at
    // 1 ns before the minute and allowed exactly at it.
    noteOutsideAttempt(slow, 0);
    noteOutsideFailure(slow);
    EXPECT_FALSE(outsideRequestAllowed(slow, kMinute - 1));
    EXPECT_TRUE(outsideRequestAllowed(slow, kMinute));

    // A success, or the user asking, clears the wait and the count.
    clearOutsideBackoff(b);
    EXPECT_TRUE(outsideRequestAllowed(b, 60 * kMinute + 1));
    noteOutsideAttempt(b, 61 * kMinute);
    noteOutsideFailure(b);
    EXPECT_EQ(b.retryAt, 62 * kMinute);
}

TEST(OutsideBackoff, MarketPacingClearsEveryWaitButKeepsTheRuns) {
    MarketFetchPacing pacing;
    // Each of the four pacers gets one failed attempt and one logged failure run.
    for (OutsideFetchPacer* p : {&pacing.price, &pacing.chart, &pacing.tickers, &pacing.candles}) {
        noteOutsideAttempt(p->backoff, 0);
        noteOutsideFailure(p->backoff);
        p->runLog.failure("x", "down", "x down");
    }
    pacing.clearWaits();
    // clearWaits resets every backoff but leaves the run logs alone, so each still counts its one
    // failure.
    for (const OutsideFetchPacer* p : {&pacing.price, &pacing.chart, &pacing.tickers, &pacing.candles}) {
        EXPECT_TRUE(outsideRequestAllowed(p->backoff, 1));
        EXPECT_EQ(p->backoff.failures, 0);
        EXPECT_EQ(p->runLog.count(), 1);
    }
}

TEST(FailureRunLog, ARunIsLoggedOnceThenWhenItChangesOrEnds) {
    struct Step {
        const char* failureKey;  // null: a success
        std::vector<std::string> logged;
    };
    // A failure with a new key opens a run and logs its own line. If the previous run held more
    // than one failure, a count line comes first. Repeats of the same key stay silent. A success
    // after a run logs the recovery with that run's count, in the singular for one; a success with
    // no run gives nothing.
    const std::vector<Step> steps = {
        {nullptr, {}},  // 1: no run, a success says nothing
        {"down", {"P: down at 2"}},
        {"down", {}},
        {"down", {}},
        {"429", {"P: the previous failure came 3 times", "P: 429 at 5"}},
        {"down", {"P: down at 6"}},  // a run of one needs no count
        {"down", {}},
        {nullptr, {"P recovered after 2 failures"}},
        {nullptr, {}},
        {"down", {"P: down at 10"}},
        {nullptr, {"P recovered after 1 failure"}},
    };
    FailureRunLog log;
    int n = 0;
    for (const Step& step : steps) {
        ++n;
        std::vector<std::string> lines;
        if (step.failureKey) {
            // The key decides whether a failure continues the run; the third argument is the line
            // logged when a run begins.
            lines = log.failure("P", step.failureKey, "P: " + std::string(step.failureKey) + " at " + std::to_string(n));
        } else if (const auto ended = log.success("P")) {
            lines.push_back(*ended);
        }
        EXPECT_EQ(lines, step.logged) << "step " << n;
    }
}

}  // namespace
}  // namespace quorvex::services
