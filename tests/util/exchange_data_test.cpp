// The exchange registry, the tickers reader, the candle URLs and the candle
// readers, over small answer bodies.
#include "util/exchange_data.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quorvex;
using nlohmann::json;

namespace {

// One ticker object; empty texts leave the member out.
json ticker(const std::string& base, const std::string& target, const std::string& market,
            const std::string& tradeUrl, double last = 1.5, double volume = 100.0) {
    // A text member is written only when it is non-empty, so a case drops base, target, market or
    // trade_url by passing ""; a market named M always carries the identifier M plus "-id".
    json t = json::object();
    if (!base.empty()) t["base"] = base;
    if (!target.empty()) t["target"] = target;
    if (!market.empty()) t["market"] = {{"name", market}, {"identifier", market + "-id"}};
    if (!tradeUrl.empty()) t["trade_url"] = tradeUrl;
    // converted_last also carries a btc figure; only the usd figures appear in the summaries
    // below.
    t["converted_last"] = {{"usd", last}, {"btc", 0.1}};
    t["converted_volume"] = {{"usd", volume}};
    return t;
}

// Wraps the tickers in the shape the reader expects, a root object with a tickers array, and
// returns it as text.
std::string answer(std::vector<json> tickers) { return json{{"name", "Quorvex"}, {"tickers", tickers}}.dump(); }

// "Name[pair@last,...]|Name[...]" with the site URL in braces: compact enough
// to compare whole results in a table.
std::string summary(const std::vector<ExchangeInfo>& exchanges) {
    std::string out;
    for (const auto& e : exchanges) {
        if (!out.empty()) out += "|";
        out += e.name + "{" + e.siteUrl + "}[";
        for (std::size_t i = 0; i < e.tickers.size(); ++i) {
            const auto& t = e.tickers[i];
            char num[64];
            // %g prints 1.5 as "1.5", 100 as "100" and 0 as "0", which keeps table entries short;
            // each entry is pair@last/volume.
            std::snprintf(num, sizeof num, "@%g/%g", t.last, t.volume);
            out += (i ? "," : "") + t.pair + num;
        }
        out += "]";
    }
    return out;
}

}  // namespace

TEST(ExchangeRegistry, TwoRowsWithTheirTradePages) {
    const auto& rows = exchangeRegistry();
    ASSERT_EQ(rows.size(), 2u);
    // The same address on a second call shows the registry is built once and handed out by
    // reference.
    EXPECT_EQ(&rows, &exchangeRegistry());

    struct Row {
        const char* name;
        const char* site;
        const char* tradeUrl;
        const char* identifier;
    };
    const Row expected[] = {
        {"Tradeport", "https://tradeport.quorvex.example", "https://tradeport.quorvex.example/market/QRVX_USDT",
         "tradeport"},
        {"OurBit", "https://ourbit.quorvex.example", "https://ourbit.quorvex.example/exchange/QRVX_USDT", "ourbit"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].siteUrl, expected[i].site);
        ASSERT_EQ(rows[i].tickers.size(), 1u);
        const auto& t = rows[i].tickers[0];
        EXPECT_EQ(t.base, "QRVX");
        EXPECT_EQ(t.target, "USDT");
        EXPECT_EQ(t.pair, "QRVX/USDT");
        EXPECT_EQ(t.tradeUrl, expected[i].tradeUrl);
        EXPECT_EQ(t.identifier, expected[i].identifier);
        // Registry rows carry no market figures; last and volume stay 0.
        EXPECT_EQ(t.last, 0.0);
        EXPECT_EQ(t.volume, 0.0);
    }
}

TEST(CoinTickers, ReadsAnswersAsTabled) {
    json noConvertedLast = ticker("QRVX", "BTC", "Alpha", "https://alpha.example/t/QRVX_BTC", 9, 42);
    // Made with last 9 and volume 42, then converted_last removed: the expected row shows 0 for
    // last but still 42 for volume.
    noConvertedLast.erase("converted_last");
    json marketNotObject = ticker("QRVX", "USDT", "Beta", "https://beta.example/x");
    // market as a bare string instead of an object: the ticker is dropped like one with no market.
    marketNotObject["market"] = "Beta";

    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"first ticker of a pair wins",
         answer({ticker("QRVX", "USDT", "Alpha", "https://alpha.example/trade/1", 1.5, 10),
                 ticker("QRVX", "USDT", "Alpha", "https://alpha.example/trade/2", 2.5, 20)}),
         "Alpha{https://alpha.example}[QRVX/USDT@1.5/10]"},
        {"missing target or market contributes nothing",
         answer({ticker("QRVX", "", "Alpha", "https://alpha.example/a"), ticker("QRVX", "USDT", "", "https://b.example/a"),
                 marketNotObject, ticker("", "USDT", "Gamma", "https://g.example/a")}),
         ""},
        {"site URL forms",
         answer({ticker("QRVX", "USDT", "Path", "https://path.example/market/QRVX"),
                 ticker("QRVX", "USDT", "Host", "https://host.example"),
                 ticker("QRVX", "USDT", "NoScheme", "noscheme.example/market")}),
         "Path{https://path.example}[QRVX/USDT@1.5/100]|Host{https://host.example}[QRVX/USDT@1.5/100]|"
         "NoScheme{}[QRVX/USDT@1.5/100]"},
        {"missing converted_last gives 0 and is listed", answer({noConvertedLast}),
         "Alpha{https://alpha.example}[QRVX/BTC@0/42]"},
        {"non-object elements skipped",
         answer({json(3), json("text"), json::array(), ticker("QRVX", "USDT", "Alpha", "https://alpha.example/p")}),
         "Alpha{https://alpha.example}[QRVX/USDT@1.5/100]"},
        {"exchanges in the order of their first accepted ticker",
         answer({ticker("QRVX", "", "Zeta", "https://zeta.example/a"), ticker("QRVX", "USDT", "Beta", "https://b.example/a"),
                 ticker("QRVX", "BTC", "Alpha", "https://a.example/a"), ticker("QRVX", "BTC", "Beta", "https://b.example/c")}),
         "Beta{https://b.example}[QRVX/USDT@1.5/100,QRVX/BTC@1.5/100]|Alpha{https://a.example}[QRVX/BTC@1.5/100]"},
        {"missing tickers member", R"({"name":"Quorvex"})", ""},
        {"tickers not an array", R"({"tickers":{}})", ""},
        {"root not an object", R"([1,2])", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing tickers member, a tickers value that is not an array, or a root that is not an
        // object gives an empty list rather than an error.
        EXPECT_EQ(summary(parseCoinTickers(c.body)), c.expected);
    }
}

TEST(CoinTickers, KeepsIdentifierTradeUrlAndTexts) {
    // One well-formed ticker, used to check the fields that summary() leaves out.
    auto list = parseCoinTickers(answer({ticker("QRVX", "USDT", "OurBit", "https://ourbit.example/exchange/QRVX_USDT")}));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].tickers.size(), 1u);
    const auto& t = list[0].tickers[0];
    EXPECT_EQ(t.base, "QRVX");
    EXPECT_EQ(t.target, "USDT");
    // The identifier comes from market.identifier, not from the market name.
    EXPECT_EQ(t.identifier, "OurBit-id");
    EXPECT_EQ(t.tradeUrl, "https://ourbit.example/exchange/QRVX_USDT");
}

// One malformed ticker costs only itself (a pair without a link is not
// malformed); a malformed document is still refused whole.
TEST(CoinTickers, ABadTickerIsLeftOutAndTheListStays) {
    json nullTradeUrl = ticker("QRVX", "USDT", "Alpha", "https://a.example/x");
    // A null trade_url only loses the link: the expected summary still lists this market, with an
    // empty site URL.
    nullTradeUrl["trade_url"] = nullptr;
    json usdAsText = ticker("QRVX", "USDC", "Beta", "https://b.example/x");
    // A usd figure given as a string, a null base and a numeric market name each drop their own
    // ticker; the good ticker among them is still listed.
    usdAsText["converted_last"]["usd"] = "1.5";
    json nullBase = ticker("QRVX", "USDT", "Gamma", "https://g.example/x");
    nullBase["base"] = nullptr;
    json nameNumber = ticker("QRVX", "USDT", "Delta", "https://d.example/x");
    nameNumber["market"]["name"] = 7;
    const json good = ticker("QRVX", "USDT", "OurBit", "https://ourbit.example/exchange/QRVX_USDT", 0.042, 900);

    EXPECT_EQ(summary(parseCoinTickers(answer({nullTradeUrl, good, usdAsText, nullBase, nameNumber}))),
              "Alpha{}[QRVX/USDT@1.5/100]|OurBit{https://ourbit.example}[QRVX/USDT@0.042/900]");
    // When every ticker is malformed the result is an empty list, not an error.
    EXPECT_EQ(summary(parseCoinTickers(answer({usdAsText, nameNumber}))), "");
    // Truncated text and empty text are not JSON and throw the parser's parse_error.
    EXPECT_THROW(parseCoinTickers("{\"tickers\": ["), json::parse_error);
    EXPECT_THROW(parseCoinTickers(""), json::parse_error);
    // A number beyond the double range makes the text no JSON the reader takes.
    EXPECT_THROW(parseCoinTickers(R"({"tickers":[{"converted_last":{"usd":1e999}}]})"), json::out_of_range);
}

// Prices that are not finite, not above 0 or beyond any price read as 0
// (unknown); a volume that is not finite, negative or absurd likewise; a
// trade URL that is no https link as empty.
TEST(CoinTickers, AbsurdFiguresAndLinksAreDropped) {
    struct Case {
        const char* name;
        double last, volume;
        std::string tradeUrl;
        std::string expected;
    };
    // Each expected string is the summary, then "|", then the trade URL that was kept. A last of
    // 1e308 and a volume of 1e300 read as 0, negatives read as 0, and a rejected link leaves both
    // the trade URL and the site URL empty.
    const Case cases[] = {
        {"sane", 0.0421, 18250.5, "https://x.example/t", "X{https://x.example}[QRVX/USDT@0.0421/18250.5]|https://x.example/t"},
        {"last 1e308", 1e308, 5, "https://x.example/t", "X{https://x.example}[QRVX/USDT@0/5]|https://x.example/t"},
        {"negative last and volume", -1, -5, "https://x.example/t", "X{https://x.example}[QRVX/USDT@0/0]|https://x.example/t"},
        {"volume 1e300", 0.04, 1e300, "https://x.example/t", "X{https://x.example}[QRVX/USDT@0.04/0]|https://x.example/t"},
        {"javascript link", 0.04, 1, "javascript:alert(1)", "X{}[QRVX/USDT@0.04/1]|"},
        {"plain http link", 0.04, 1, "http://x.example/t", "X{}[QRVX/USDT@0.04/1]|"},
        {"https without a host", 0.04, 1, "https:///etc/passwd", "X{}[QRVX/USDT@0.04/1]|"},
        {"a blank in the link", 0.04, 1, "https://x.example/t --flag", "X{}[QRVX/USDT@0.04/1]|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper puts last into converted_last.usd and volume into converted_volume.usd.
        json t = ticker("QRVX", "USDT", "X", c.tradeUrl, c.last, c.volume);
        const auto list = parseCoinTickers(answer({t}));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(summary(list) + "|" + list[0].tickers[0].tradeUrl, c.expected);
    }
}

// Whatever the link member holds, the pair is listed; only an https link is
// kept. Names lose their control characters, and a pair whose name is only
// control characters is no pair.
TEST(CoinTickers, PairsWithoutALinkAndNamesWithControlCharacters) {
    struct Case {
        const char* name;
        bool linkPresent;
        json tradeUrl;
        const char* base;
        const char* market;
        std::string expected;  // summary, "|", the pair's trade URL
    };
    // A trade_url that is null, absent, a number, an object or empty keeps the pair with an empty
    // link; only a string that passes isHttpsLink is kept, and only such a string yields a site
    // URL. Control characters are removed from both base and market names, and the other bytes
    // stay in order.
    const Case cases[] = {
        {"trade_url null", true, json(nullptr), "QRVX", "OurBit", "OurBit{}[QRVX/USDT@1.5/100]|"},
        {"trade_url absent", false, json(), "QRVX", "OurBit", "OurBit{}[QRVX/USDT@1.5/100]|"},
        {"trade_url a number", true, json(42), "QRVX", "OurBit", "OurBit{}[QRVX/USDT@1.5/100]|"},
        {"trade_url an object", true, json::object({{"href", "https://x.example"}}), "QRVX", "OurBit",
         "OurBit{}[QRVX/USDT@1.5/100]|"},
        {"trade_url empty", true, json(""), "QRVX", "OurBit", "OurBit{}[QRVX/USDT@1.5/100]|"},
        {"a good link", true, json("https://x.example/t"), "QRVX", "OurBit",
         "OurBit{https://x.example}[QRVX/USDT@1.5/100]|https://x.example/t"},
        {"escape in the market name", true, json(nullptr), "QRVX", "Our\x1B[31mBit\x07", "Our[31mBit{}[QRVX/USDT@1.5/100]|"},
        {"bidi override in the base", true, json(nullptr), "\xE2\x80\xAEQRVX", "OurBit", "OurBit{}[QRVX/USDT@1.5/100]|"},
        {"a C1 control", true, json(nullptr), "QRVX", "Caf\xC2\x85\xC3\xA9", "Caf\xC3\xA9{}[QRVX/USDT@1.5/100]|"},
        {"a market name of controls only", true, json(nullptr), "QRVX", "\x1B\x1B", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ticker starts with a placeholder market and no trade_url. The case's market name is
        // then written over it, and the link member only when linkPresent.
        json t = ticker(c.base, "USDT", "placeholder", "");
        t["market"]["name"] = c.market;
        if (c.linkPresent) t["trade_url"] = c.tradeUrl;
        const auto list = parseCoinTickers(answer({t}));
        // The list is checked for emptiness before its first ticker is read, because a market name
        // made only of control characters yields no exchange at all.
        const std::string url = list.empty() ? "" : list[0].tickers[0].tradeUrl;
        EXPECT_EQ(list.empty() ? "" : summary(list) + "|" + url, c.expected);
    }
}

TEST(HttpsLink, OnlyHttpsWithAHostAndNoBlanks) {
    // The scheme matches in any letter case, and a port, query or fragment after the host is
    // accepted.
    for (const char* yes : {"https://a.example", "HTTPS://a.example/x?y=1", "https://a.example:8443/p#f"})
        EXPECT_TRUE(isHttpsLink(yes)) << yes;
    // Refused: other schemes, a missing host, an empty host after "@", a control character or
    // blank anywhere, and a leading blank.
    for (const char* no : {"", "https://", "http://a.example", "file:///etc/passwd", "javascript:x", "https:///x",
                           "https://a.example/\x01", "https://a b", " https://a.example", "https://@x", "ftp://a"})
        EXPECT_FALSE(isHttpsLink(no)) << no;
}

TEST(MarketSanity, BoundsOfPricesTotalsAndChanges) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(isSanePrice(0.0421));
    // kMaxSanePrice itself passes while 1% above it fails, so the bound is inclusive.
    EXPECT_TRUE(isSanePrice(kMaxSanePrice));
    // Zero, negatives, NaN, both infinities and 1e308 are all rejected as prices.
    for (double v : {0.0, -0.0421, nan, inf, -inf, 1e308, kMaxSanePrice * 1.01}) EXPECT_FALSE(isSanePrice(v)) << v;
    EXPECT_EQ(sanePriceOrZero(1e308), 0.0);
    // Unlike a price, a total may be 0; negatives, NaN, infinity and 1e308 still read 0.
    EXPECT_EQ(saneTotalOrZero(0.0), 0.0);
    EXPECT_EQ(saneTotalOrZero(2875000.0), 2875000.0);
    for (double v : {-1.0, nan, inf, 1e308}) EXPECT_EQ(saneTotalOrZero(v), 0.0) << v;
    // A change may be negative: -3.78 passes, but -1e7 reads 0, like NaN and the infinities.
    EXPECT_EQ(saneChangeOrZero(-3.78), -3.78);
    for (double v : {nan, inf, -inf, 1e308, -1e7}) EXPECT_EQ(saneChangeOrZero(v), 0.0) << v;
}

TEST(CandleUrl, PathsAndRangesPerExchange) {
    // A fixed clock makes the from and to values in the URLs predictable.
    const std::int64_t now = 1700000000;
    struct Case {
        const char* identifier;
        bool daily;
        std::string pathAndQuery;  // after the exchange's API base
    };
    // The first form asks for 576 five-minute rows (288 a day over two days) or 365 daily rows,
    // with base and target joined directly. The second joins them with "_" and sends a range:
    // 1700000000 - 172800 = 1699827200 for resolution 5, and 1700000000 - 31536000 = 1668464000
    // for resolution 1440.
    const Case cases[] = {
        {"ourbit", false, "/api/v3/klines?symbol=QRVXUSDT&interval=5m&limit=576"},
        {"ourbit", true, "/api/v3/klines?symbol=QRVXUSDT&interval=1d&limit=365"},
        {"tradeport", false, "/api/v2/market/candles?symbol=QRVX_USDT&resolution=5&from=1699827200&to=1700000000"},
        {"tradeport", true, "/api/v2/market/candles?symbol=QRVX_USDT&resolution=1440&from=1668464000&to=1700000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + (c.daily ? " daily" : " 5m"));
        const std::string base = exchangeApiBase(c.identifier);
        ASSERT_FALSE(base.empty());
        EXPECT_EQ(buildCandleUrl(c.identifier, "QRVX", "USDT", c.daily, now), base + c.pathAndQuery);
    }
    // to is now itself and from lies exactly two days or 365 days below it.
    for (bool daily : {false, true}) {
        const std::string url = buildCandleUrl("tradeport", "QRVX", "USDT", daily, now);
        // stoll reads the digits after the six characters of "&from=" and stops at the next "&".
        const auto from = std::stoll(url.substr(url.find("&from=") + 6));
        const auto to = std::stoll(url.substr(url.find("&to=") + 4));
        EXPECT_EQ(to, now);
        EXPECT_EQ(to - from, daily ? 31536000 : 172800);
    }

    // With now at 100, from is 100 - 172800 = -172700, so the range is not clamped at zero.
    EXPECT_EQ(buildCandleUrl("tradeport", "QRVX", "USDT", false, 100),
              exchangeApiBase("tradeport") + "/api/v2/market/candles?symbol=QRVX_USDT&resolution=5&from=-172700&to=100");
    // An identifier with no known API base gives an empty URL, and so does an empty identifier.
    EXPECT_EQ(buildCandleUrl("binance", "QRVX", "USDT", false, now), "");
    EXPECT_EQ(buildCandleUrl("", "QRVX", "USDT", true, now), "");
    EXPECT_EQ(exchangeApiBase("binance"), "");
}

TEST(ExchangeCandles, ReadsAnswersAsTabled) {
    struct Case {
        const char* name;
        const char* identifier;
        std::string body;
        std::vector<std::vector<double>> expected;  // {time, open, high, low, close}
    };
    const Case cases[] = {
        {"ourbit rows, extra items ignored, short row skipped", "ourbit",
         R"([[1700000000000,"1.1","1.4","1.0","1.2","55",1700000299999],[1700000300000,1,2,3],
             [1700000300000,1.2,1.5,1.1,1.3]])",
         {{1700000000, 1.1, 1.4, 1.0, 1.2}, {1700000300, 1.2, 1.5, 1.1, 1.3}}},
        {"ourbit close 0 and time 999 dropped", "ourbit",
         R"([[1700000000000,1,1,1,"0"],[999,1,1,1,1],[1999,1,1,1,1]])", {{1, 1, 1, 1, 1}}},
        {"ourbit numeric strings with blanks and trailing text", "ourbit", R"([["  1700000000500"," 2.5x","3","2","2.75"]])",
         {{1700000000, 2.5, 3, 2, 2.75}}},
        {"ourbit newest first comes back oldest first", "ourbit",
         R"([[3000,1,1,1,3],[1000,1,1,1,1],[2000,1,1,1,2]])", {{1, 1, 1, 1, 1}, {2, 1, 1, 1, 2}, {3, 1, 1, 1, 3}}},
        {"ourbit other roots and elements", "ourbit", R"({"bars":[]})", {}},
        {"ourbit non-array elements", "ourbit", R"([{"time":1000}, 5, "x"])", {}},
        {"tradeport bars without open/high/low take the close", "tradeport",
         R"({"bars":[{"time":1700000000000,"close":0.5},{"time":"1700000060000","close":"0.6","open":0.55,"high":0.7}]})",
         {{1700000000, 0.5, 0.5, 0.5, 0.5}, {1700000060, 0.55, 0.7, 0.6, 0.6}}},
        {"tradeport newest first comes back oldest first", "tradeport",
         R"({"bars":[{"time":5000,"close":5},{"time":4000,"close":4},{"time":6000,"close":6}]})",
         {{4, 4, 4, 4, 4}, {5, 5, 5, 5, 5}, {6, 6, 6, 6, 6}}},
        {"tradeport bars missing time or close skipped", "tradeport",
         R"({"bars":[{"close":1},{"time":1000},[1000,1],{"time":2000,"close":-1}]})", {}},
        {"tradeport empty array body", "tradeport", "[]", {}},
        {"tradeport bars not an array", "tradeport", R"({"bars":{}})", {}},
        {"empty body", "ourbit", "", {}},
        {"empty array", "ourbit", "[]", {}},
        {"unknown exchange", "binance", R"([[1700000000000,1,1,1,1]])", {}},
        {"time no clock holds", "ourbit", R"([["nan",1,1,1,1],[1e300,1,1,1,1]])", {}},
        // Prices that are no prices cost their own candle only.
        {"ourbit nan, inf and 1e999 as texts", "ourbit",
         R"([[1000,"nan",1,1,1],[2000,1,"inf",1,1],[3000,1,1,"-inf",1],[4000,1,1,1,"1e999"],[5000,1,2,0.5,1.5]])",
         {{5, 1, 2, 0.5, 1.5}}},
        {"ourbit text that is no number", "ourbit", R"([[1000,"abc",1,1,1],[2000,1,1,1,"0x"],[3000,1,1,1,2]])",
         {{3, 1, 1, 1, 2}}},
        {"ourbit absurd and negative prices", "ourbit",
         R"([[1000,1e308,1e308,1e308,1e308],[2000,1,1,-1e308,1],[3000,-1,1,1,1],[4000,1,1,1,1000000001],[5000,1,1,1,1]])",
         {{5, 1, 1, 1, 1}}},
        {"ourbit wrong-typed items", "ourbit", R"([[1000,null,true,[],{}],[2000,0.04,0.05,0.03,0.04]])",
         {{2, 0.04, 0.05, 0.03, 0.04}}},
        {"tradeport nan, inf and 1e999", "tradeport",
         R"({"bars":[{"time":1000,"close":"nan"},{"time":2000,"close":"1e999"},{"time":3000,"close":1,"open":"inf"},
                     {"time":"1e999","close":1},{"time":4000,"close":0.04,"high":1e308},{"time":5000,"close":2}]})",
         {{5, 2, 2, 2, 2}}},
    };
    // Answer times are milliseconds and come back as whole seconds, truncated: 1700000000500 gives
    // 1700000000, 1999 gives 1, and 999 gives 0 and is dropped. A row shorter than five items, a
    // close of 0, or any price that fails the sanity bounds drops only its own candle. A bar
    // missing open, high or low takes the close, so the second bar's low reads 0.6. Results are
    // sorted oldest first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = parseExchangeCandles(c.identifier, c.body);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Expected times are stored as doubles in the table and cast back to whole seconds for
            // the comparison.
            EXPECT_EQ(got[i].time, static_cast<std::int64_t>(c.expected[i][0]));
            EXPECT_DOUBLE_EQ(got[i].open, c.expected[i][1]);
            EXPECT_DOUBLE_EQ(got[i].high, c.expected[i][2]);
            EXPECT_DOUBLE_EQ(got[i].low, c.expected[i][3]);
            EXPECT_DOUBLE_EQ(got[i].close, c.expected[i][4]);
        }
    }
}

TEST(ExchangeCandles, MalformedTextIsRefusedWhole) {
    // Text that is not JSON throws parse_error for either identifier.
    EXPECT_THROW(parseExchangeCandles("ourbit", "not json"), json::parse_error);
    EXPECT_THROW(parseExchangeCandles("tradeport", "{\"bars\":["), json::parse_error);
    // A bare number beyond the double range throws out_of_range while parsing; the same figure
    // written as a string only drops its own candle.
    EXPECT_THROW(parseExchangeCandles("ourbit", "[[1000,1e999,1,1,1]]"), json::out_of_range);
}

TEST(JsonNumberOrString, ConvertsNumbersAndTexts) {
    // Every JSON number kind converts directly; the largest unsigned 64-bit value becomes its
    // nearest double.
    EXPECT_EQ(jsonNumberOrString(json(7)), 7.0);
    EXPECT_EQ(jsonNumberOrString(json(-7)), -7.0);
    EXPECT_EQ(jsonNumberOrString(json(18446744073709551615ull)), 18446744073709551615.0);
    EXPECT_EQ(jsonNumberOrString(json(0.25)), 0.25);
    // A string is read from its leading number: blanks before the number are skipped and any text
    // after it is ignored.
    EXPECT_EQ(jsonNumberOrString(json(" 12.5abc")), 12.5);
    // Null, booleans, arrays and objects all read as 0.
    EXPECT_EQ(jsonNumberOrString(json(nullptr)), 0.0);
    EXPECT_EQ(jsonNumberOrString(json(true)), 0.0);
    EXPECT_EQ(jsonNumberOrString(json::array({1})), 0.0);
    EXPECT_EQ(jsonNumberOrString(json::object()), 0.0);
    // An empty or non-numeric string throws invalid_argument instead of reading as 0.
    EXPECT_THROW(jsonNumberOrString(json("")), std::invalid_argument);
    EXPECT_THROW(jsonNumberOrString(json("abc")), std::invalid_argument);
}
