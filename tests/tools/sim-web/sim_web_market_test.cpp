// The wallet's own readers against the stand-in's market answers: what the
// market refresh will fetch reads into the records the market page draws.
#include "sim_web_harness.h"

#include "util/exchange_data.h"
#include "util/http.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvex;
using namespace quorvex::test::simweb;

namespace {

// Fixed clock handed to the server through --now; the candle times below are checked against it.
constexpr std::int64_t kNow = 1700000123;

class WalletReadersOnSimWeb : public ::testing::Test {
protected:
    // web_ is built before the body runs, so base() is ready. The wallet's outside URLs point at
    // this server for the test and are reset to an empty base in the destructor.
    WalletReadersOnSimWeb() : web_({"--now", std::to_string(kNow)}) { util::setSimWebBaseForTesting(web_.base()); }
    ~WalletReadersOnSimWeb() override { util::setSimWebBaseForTesting(""); }
    SimWeb web_;
};

}  // namespace

TEST_F(WalletReadersOnSimWeb, TickersReadIntoTheRegistrysExchanges) {
    // The request log check at the end shows that this URL reached the simulated server.
    const std::string url = util::outsideUrl(std::string(util::hosts::kMarketPriceBase) + "/coins/" +
                                             std::string(util::hosts::kMarketCoinId) + "/tickers");
    auto exchanges = parseCoinTickers(util::httpGet(url, "[test]"));
    const auto& registry = exchangeRegistry();
    // Every registry exchange must come back in registry order, with its name, site and first pair
    // matching the registry.
    ASSERT_EQ(exchanges.size(), registry.size());
    for (std::size_t i = 0; i < registry.size(); ++i) {
        SCOPED_TRACE(registry[i].name);
        EXPECT_EQ(exchanges[i].name, registry[i].name);
        EXPECT_EQ(exchanges[i].siteUrl, registry[i].siteUrl);
        ASSERT_GE(exchanges[i].tickers.size(), 1u);
        EXPECT_EQ(exchanges[i].tickers[0].pair, registry[i].tickers[0].pair);
        EXPECT_EQ(exchanges[i].tickers[0].tradeUrl, registry[i].tickers[0].tradeUrl);
        EXPECT_EQ(exchanges[i].tickers[0].identifier, registry[i].tickers[0].identifier);
        EXPECT_GT(exchanges[i].tickers[0].last, 0.0);
        EXPECT_GT(exchanges[i].tickers[0].volume, 0.0);
    }
    // Tradeport also trades QRVX/USDC, listed after its first pair.
    ASSERT_EQ(exchanges[0].tickers.size(), 2u);
    EXPECT_EQ(exchanges[0].tickers[1].pair, "QRVX/USDC");
    EXPECT_EQ(exchanges[0].tickers[1].identifier, exchanges[0].tickers[0].identifier);
    EXPECT_EQ(exchanges[1].tickers.size(), 1u);
    // Exactly one request for the tickers path must be logged, so the reader fetched once.
    auto seen = web_.requestsFor(std::string(util::hosts::kMarketPriceHost), "/api/v3/coins/quorvex-2/tickers");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["user_agent"], "Corvalune/1.0");
}

TEST_F(WalletReadersOnSimWeb, CandlesOfBothExchangesReadOldestFirst) {
    // Each case gives the exchange, whether candles are daily or 5-minute, the expected count, and
    // the spacing in seconds.
    struct Case {
        std::string identifier;
        bool daily;
        std::size_t candles;
        std::int64_t step;
    };
    // 576 five-minute candles span 48 hours (576 * 300 s); 365 daily candles span a year.
    const Case cases[] = {
        {"ourbit", false, 576, 300},
        {"ourbit", true, 365, 86400},
        {"tradeport", false, 576, 300},
        {"tradeport", true, 365, 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier + (c.daily ? " daily" : " 5m"));
        const std::string url = buildCandleUrl(c.identifier, "QRVX", "USDT", c.daily, kNow);
        // The built URL must start at this server's base followed by "/api.".
        ASSERT_EQ(url.rfind(web_.base() + "/api.", 0), 0u) << url;
        auto candles = parseExchangeCandles(c.identifier, util::httpGet(url, "[test]"));
        ASSERT_EQ(candles.size(), c.candles);
        EXPECT_TRUE(std::is_sorted(candles.begin(), candles.end(),
                                   [](const PriceCandle& a, const PriceCandle& b) { return a.time < b.time; }));
        // The newest candle sits on the last interval boundary at or before kNow. For 5 minutes
        // that is 1700000123 / 300 * 300 = 1700000100; for days it is 1700000123 / 86400 * 86400 =
        // 1699920000.
        EXPECT_EQ(candles.back().time, kNow / c.step * c.step);
        EXPECT_EQ(candles[1].time - candles[0].time, c.step);
        for (const auto& k : candles) {
            // Each candle's high and low must bound both its open and its close.
            EXPECT_GE(k.high, std::max(k.open, k.close));
            EXPECT_LE(k.low, std::min(k.open, k.close));
        }
    }
}

TEST_F(WalletReadersOnSimWeb, TradeportsSecondPairHasItsOwnCandles) {
    // Runs once for 5-minute and once for daily candles.
    for (const bool daily : {false, true}) {
        const auto usdt = parseExchangeCandles(
            "tradeport", util::httpGet(buildCandleUrl("tradeport", "QRVX", "USDT", daily, kNow), "[test]"));
        const auto usdc = parseExchangeCandles(
            "tradeport", util::httpGet(buildCandleUrl("tradeport", "QRVX", "USDC", daily, kNow), "[test]"));
        ASSERT_EQ(usdc.size(), usdt.size()) << daily;
        ASSERT_FALSE(usdc.empty());
        // Both pairs end on the same candle time, so only their prices differ.
        EXPECT_EQ(usdc.back().time, usdt.back().time);
        EXPECT_GT(usdc.back().close, usdt.back().close) << "the USDC pair trades a little above";
    }
    // The USDC request for the other exchange must parse to no candles.
    EXPECT_TRUE(parseExchangeCandles("ourbit", util::httpGet(buildCandleUrl("ourbit", "QRVX", "USDC", false, kNow),
                                                             "[test]"))
                    .empty())
        << "OurBit lists no USDC pair";
}
