// The market-price service (CoinGecko's v3 interface) and the candle
// interfaces of the two exchanges, for the one coin the wallet asks about.
// Every number is a function of the request and the stand-in's clock, so a
// test that fixes the clock gets the same answer every time.
#include "routes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace quorvex::simweb {

namespace {

using ojson = nlohmann::ordered_json;

// The only coin id that is answered: other ids are left out of simple/price and get a 404 under
// coins.
constexpr const char* kCoinId = "quorvex-2";
constexpr const char* kCoinName = "Quorvex";
// Fixed exchange rates that turn the USD figures into BTC and ETH.
constexpr double kBtcUsd = 68000.0;
constexpr double kEthUsd = 3500.0;
constexpr double kPi = 3.14159265358979323846;

// The simple-price figures are fixed; the series below move around them.
constexpr double kPriceUsd = 0.0421;
// The USD figure; the BTC change is reported 1.5 lower, at 1.75.
constexpr double kChange24h = 3.25;
constexpr double kVolume24hUsd = 18250.5;
constexpr double kMarketCapUsd = 2875000.0;
// Tradeport's QRVX/USDC pair trades this much above the USDT one.
constexpr double kUsdcScale = 1.004;

// Rounds to eight decimals, so 0.123456789 becomes 0.12345679.
double round8(double v) { return std::round(v * 1e8) / 1e8; }

// Price in USD at a Unix time: a week-long swell, a daily swing and an hourly ripple.
double priceAt(std::int64_t t) {
    const double s = static_cast<double>(t);
    // The three sines add at most 0.12 in either direction, so the price stays between 0.037048
    // and 0.047152; at t = 0 every sine is zero and the price is exactly 0.0421.
    return round8(kPriceUsd * (1.0 + 0.08 * std::sin(2 * kPi * s / (7 * 86400.0)) +
                               0.03 * std::sin(2 * kPi * s / 86400.0) + 0.01 * std::sin(2 * kPi * s / 3600.0)));
}

double volumeAt(std::int64_t t, std::int64_t seconds) {
    // The daily volume is scaled to the window's length and swings by half either way over a
    // 12-hour cycle: a 3600-second window at t = 0 gives 18250.5 / 24 = 760.4375.
    return round8(kVolume24hUsd * static_cast<double>(seconds) / 86400.0 *
                  (1.0 + 0.5 * std::sin(2 * kPi * static_cast<double>(t) / 43200.0)) );
}

std::string fixed8(double v) {
    char buf[64];
    // %.8f keeps trailing zeros; the OurBit rows carry their numbers as these strings.
    std::snprintf(buf, sizeof buf, "%.8f", v);
    return buf;
}

Answer json200(const ojson& doc) { return Answer{200, doc.dump(), "application/json"}; }
Answer jsonError(int status, const ojson& doc) { return Answer{status, doc.dump(), "application/json"}; }

// Empty items are dropped, so usd,,btc gives two entries; spaces are kept, so an item with a
// leading space matches nothing.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

bool parseInt(const std::string& text, std::int64_t& out) {
    // Empty text is refused before stoll, which throws on it. Any throw fails, including out of
    // range, and so does trailing text such as 12x, because used stops short of the length.
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        out = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

// Rounds down toward negative infinity rather than toward zero: floorTo(650, 300) is 600 and
// floorTo(-1, 300) is -300.
std::int64_t floorTo(std::int64_t t, std::int64_t step) { return t >= 0 ? t / step * step : -((-t + step - 1) / step) * step; }

struct Candle {
    std::int64_t time;
    double open, high, low, close, volume;
};

// scale sets a pair's own level (a USDC pair trades a little apart).
Candle candleAt(std::int64_t t, std::int64_t seconds, double scale = 1.0) {
    // Open and close are the prices at the window's two ends and mid is the price at its middle;
    // high and low push the extremes out by 0.2% each, so high stays above low.
    const double open = round8(priceAt(t) * scale);
    const double close = round8(priceAt(t + seconds) * scale);
    const double mid = round8(priceAt(t + seconds / 2) * scale);
    return Candle{t,
                  open,
                  round8(std::max({open, close, mid}) * 1.002),
                  round8(std::min({open, close, mid}) * 0.998),
                  close,
                  volumeAt(t, seconds)};
}

// ---------------------------------------------------------------- CoinGecko

ojson tickerFor(const char* market, const char* identifier, const char* target, const char* tradeUrl, double last,
                double volume, std::int64_t now) {
    // The volume field is in coins, which is the USD volume divided by the last price; the
    // converted fields use the fixed rates.
    return ojson{{"base", "QRVX"},
                 {"target", target},
                 {"market", {{"name", market}, {"identifier", identifier}, {"has_trading_incentive", false}}},
                 {"last", last},
                 {"volume", round8(volume / last)},
                 {"converted_last", {{"btc", round8(last / kBtcUsd)}, {"eth", round8(last / kEthUsd)}, {"usd", last}}},
                 {"converted_volume",
                  {{"btc", round8(volume / kBtcUsd)}, {"eth", round8(volume / kEthUsd)}, {"usd", volume}}},
                 {"trust_score", "green"},
                 {"bid_ask_spread_percentage", 0.42},
                 {"timestamp", std::to_string(now)},
                 {"is_anomaly", false},
                 {"is_stale", false},
                 {"trade_url", tradeUrl},
                 {"token_info_url", nullptr},
                 {"coin_id", kCoinId},
                 {"target_coin_id", std::string(target) == "USDC" ? "usd-coin" : "tether"}};
}

std::optional<Answer> simplePrice(const HostRequest& r) {
    // Only vs_currencies is required; if ids is missing, the answer is an empty object.
    if (!r.has("vs_currencies")) return jsonError(400, {{"error", "Missing parameter vs_currencies"}});
    // Each flag is on only for the exact text true.
    const bool cap = r.param("include_market_cap") == "true";
    const bool vol = r.param("include_24hr_vol") == "true";
    const bool change = r.param("include_24hr_change") == "true";
    ojson doc = ojson::object();
    for (const auto& id : splitList(r.param("ids"))) {
        if (id != kCoinId) continue;
        ojson coin = ojson::object();
        for (const auto& cur : splitList(r.param("vs_currencies"))) {
            double rate;
            if (cur == "usd") rate = 1.0;
            else if (cur == "btc") rate = 1.0 / kBtcUsd;
            else continue;
            // Currencies other than usd and btc are skipped, so a known id can map to an empty
            // object. For btc the price is 0.0421 / 68000, which rounds to 0.00000062.
            coin[cur] = round8(kPriceUsd * rate);
            if (cap) coin[cur + "_market_cap"] = round8(kMarketCapUsd * rate);
            if (vol) coin[cur + "_24h_vol"] = round8(kVolume24hUsd * rate);
            if (change) coin[cur + "_24h_change"] = cur == "usd" ? kChange24h : kChange24h - 1.5;
        }
        doc[id] = coin;
    }
    return json200(doc);
}

std::optional<Answer> marketChart(const HostRequest& r) {
    const std::string cur = r.param("vs_currency");
    if (cur.empty()) return jsonError(400, {{"error", "Missing parameter vs_currency"}});
    // Only usd and btc are known; a zero rate marks anything else.
    const double rate = cur == "usd" ? 1.0 : cur == "btc" ? 1.0 / kBtcUsd : 0.0;
    if (rate == 0.0) return jsonError(400, {{"error", "invalid vs_currency"}});
    std::int64_t days = 0;
    const std::string daysText = r.param("days");
    // max stands for three years of 365 days, 1095 days in all.
    if (daysText == "max") days = 3 * 365;
    else if (!parseInt(daysText, days) || days < 1) return jsonError(400, {{"error", "invalid days"}});

    // The service's own granularity: 5 minutes for a day, hourly up to 90 days, daily beyond.
    const std::int64_t step = days == 1 ? 300 : days <= 90 ? 3600 : 86400;
    // Adding step - 1 before flooring rounds the start up to the first step boundary inside the
    // window. With now 1000, days 1 and step 300, the window opens at -85400 and the first point
    // is at -85200, which gives 288 points up to 900.
    const std::int64_t first = floorTo(r.now - days * 86400 + step - 1, step);
    ojson prices = ojson::array(), caps = ojson::array(), volumes = ojson::array();
    for (std::int64_t t = first; t <= r.now; t += step) {
        const double p = priceAt(t);
        // Timestamps are sent in milliseconds.
        const std::int64_t ms = t * 1000;
        prices.push_back({ms, round8(p * rate)});
        // The market cap moves in proportion to the price around its fixed level.
        caps.push_back({ms, round8(kMarketCapUsd * p / kPriceUsd * rate)});
        volumes.push_back({ms, round8(volumeAt(t, 86400) * rate)});
    }
    return json200({{"prices", prices}, {"market_caps", caps}, {"total_volumes", volumes}});
}

std::optional<Answer> coinGecko(const HostRequest& r) {
    // Other methods, and paths outside these routes, get no answer from this host.
    if (r.method != "GET" && r.method != "HEAD") return std::nullopt;
    const std::string coins = "/api/v3/coins/";
    if (r.path == "/api/v3/ping") return json200({{"gecko_says", "(V3) To the Moon!"}});
    if (r.path == "/api/v3/simple/price") return simplePrice(r);
    if (r.path.rfind(coins, 0) != 0) return std::nullopt;

    const std::string rest = r.path.substr(coins.size());
    const auto slash = rest.find('/');
    const std::string id = rest.substr(0, slash);
    // For example, /api/v3/coins/quorvex-2/tickers splits into id quorvex-2 and what /tickers.
    const std::string what = slash == std::string::npos ? "" : rest.substr(slash);
    // Unknown sub-paths get no answer before the id is checked, so a wrong id gets a 404 only on
    // the two known sub-paths.
    if (what != "/market_chart" && what != "/tickers") return std::nullopt;
    if (id != kCoinId) return jsonError(404, {{"error", "coin not found"}});
    if (what == "/market_chart") return marketChart(r);
    // Ticker prices and volumes are fixed; only the timestamp follows the clock.
    return json200({{"name", kCoinName},
                    {"tickers",
                     {tickerFor("Tradeport", "tradeport", "USDT", "https://tradeport.quorvex.example/market/QRVX_USDT",
                                0.04215, 11250.75, r.now),
                      tickerFor("OurBit", "ourbit", "USDT", "https://ourbit.quorvex.example/exchange/QRVX_USDT",
                                0.04198, 7000.25, r.now),
                      tickerFor("Tradeport", "tradeport", "USDC", "https://tradeport.quorvex.example/market/QRVX_USDC",
                                0.04227, 2480.5, r.now)}}});
}

// ---------------------------------------------------------------- OurBit

std::optional<Answer> ourBit(const HostRequest& r) {
    if (r.path != "/api/v3/klines") return std::nullopt;
    // Errors here carry a numeric code and msg text rather than an error member.
    if (r.param("symbol") != "QRVXUSDT") return jsonError(400, {{"code", -1121}, {"msg", "Invalid symbol."}});
    static const std::map<std::string, std::int64_t> intervals = {
        {"1m", 60}, {"5m", 300}, {"15m", 900}, {"30m", 1800}, {"60m", 3600}, {"1h", 3600}, {"4h", 14400}, {"1d", 86400}};
    auto interval = intervals.find(r.param("interval"));
    if (interval == intervals.end()) return jsonError(400, {{"code", -1120}, {"msg", "Invalid interval."}});
    std::int64_t limit = 500;
    if (r.has("limit") && !parseInt(r.param("limit"), limit)) return jsonError(400, {{"code", -1100}, {"msg", "Illegal characters found in parameter 'limit'."}});
    // A limit out of range is pulled into range rather than refused: 0 or a negative value gives
    // one row, and 5000 gives 1000.
    limit = std::clamp<std::int64_t>(limit, 1, 1000);

    const std::int64_t step = interval->second;
    // The newest row is the interval that contains now, which is still open.
    const std::int64_t last = floorTo(r.now, step);
    ojson rows = ojson::array();
    for (std::int64_t t = last - (limit - 1) * step; t <= last; t += step) {
        const Candle c = candleAt(t, step);
        // Each row holds the open time, then open, high, low and close, the volume in coins, a
        // close time one millisecond before the next open, and the USD volume. With now 1000, 1m
        // and limit 3, the rows open at 840, 900 and 960 seconds, and the last one closes at
        // 1019999 ms.
        rows.push_back({t * 1000, fixed8(c.open), fixed8(c.high), fixed8(c.low), fixed8(c.close),
                        fixed8(round8(c.volume / c.close)), (t + step) * 1000 - 1, fixed8(c.volume)});
    }
    return json200(rows);
}

// ---------------------------------------------------------------- Tradeport

std::optional<Answer> tradeport(const HostRequest& r) {
    if (r.path != "/api/v2/market/candles") return std::nullopt;
    const std::string symbol = r.param("symbol");
    if (symbol != "QRVX_USDT" && symbol != "QRVX_USDC") return jsonError(400, {{"error", "unknown symbol"}});
    // Both pairs follow the same price path; the USDC pair is scaled up by kUsdcScale.
    const double scale = symbol == "QRVX_USDC" ? kUsdcScale : 1.0;
    std::int64_t resolution = 0, from = 0, to = 0;
    // resolution is in minutes and must be one of seven values, from 1 to 1440.
    if (!parseInt(r.param("resolution"), resolution) ||
        (resolution != 1 && resolution != 5 && resolution != 15 && resolution != 30 && resolution != 60 &&
         resolution != 240 && resolution != 1440)) {
        return jsonError(400, {{"error", "invalid resolution"}});
    }
    if (!parseInt(r.param("from"), from) || !parseInt(r.param("to"), to)) {
        return jsonError(400, {{"error", "from and to are required"}});
    }
    const std::int64_t step = resolution * 60;
    // A to in the future is capped at now. With resolution 5, to = now = 1000 and from = 0, bars
    // open at 900, 600, 300 and 0.
    const std::int64_t newest = floorTo(std::min(to, r.now), step);
    ojson bars = ojson::array();
    // Newest first, at most 1000 bars, as the exchange sends them.
    for (std::int64_t t = newest; t >= from && bars.size() < 1000; t -= step) {
        const Candle c = candleAt(t, step, scale);
        bars.push_back({{"time", t * 1000},
                        {"open", c.open},
                        {"high", c.high},
                        {"low", c.low},
                        {"close", c.close},
                        {"volume", c.volume}});
    }
    // resolution is sent back as a string.
    return json200({{"symbol", symbol}, {"resolution", std::to_string(resolution)}, {"bars", bars}});
}

}  // namespace

void addMarketHosts(HostTable& hosts) {
    // Binds each of the three host names to its handler.
    hosts["api.coingecko.com"] = coinGecko;
    hosts["api.ourbit.quorvex.example"] = ourBit;
    hosts["api.tradeport.quorvex.example"] = tradeport;
}

}  // namespace quorvex::simweb
