/*
 * Turns the market-price service's tickers answer and two exchanges' candle answers into
 * ExchangeInfo and PriceCandle records, and builds the candle request URLs. Outside text goes
 * through the bounded JSON parser. Members are read with type checks, so a bad entry drops only
 * itself, and prices, totals and links pass the sanity checks before they are kept. The registry,
 * hasCandleInterface, exchangeApiBase, buildCandleUrl and parseExchangeCandles all branch on the
 * same two identifier tests, isOurBit and isTradeport.
 */
#include "util/exchange_data.h"
#include "util/bounded_json.h"

#include "util/known_hosts.h"
#include "util/outside_url.h"
#include "util/candle_order.h"
#include "util/utf8_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace quorvex {

using nlohmann::json;

namespace {

constexpr std::string_view kPairBase = "QRVX";
constexpr std::string_view kPairTarget = "USDT";

// Registry rows all use the QRVX/USDT pair. The trade URL is the site followed by the exchange's
// market path, and last and volume are left at 0.
ExchangeInfo registryRow(std::string_view name, std::string_view site, std::string_view tradePath,
                         std::string_view identifier) {
    ExchangeTicker ticker;
    ticker.base = kPairBase;
    ticker.target = kPairTarget;
    ticker.pair = ticker.base + "/" + ticker.target;
    ticker.tradeUrl = std::string(site) + std::string(tradePath);
    ticker.identifier = identifier;
    return ExchangeInfo{std::string(name), std::string(site), {ticker}};
}

// A member that is present must have the type the answer is read as (a null
// counts as absent); a wrong type costs its ticker rather than reading as
// silently empty.
std::string textMember(const json& object, const char* key) {
    // get<std::string> throws json::type_error for a value that is not a string; parseCoinTickers
    // catches it and drops that ticker.
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? std::string() : it->get<std::string>();
}

// A name the page draws (base, target, market): no control characters.
std::string nameMember(const json& object, const char* key) { return util::printableText(textMember(object, key), 64); }

double usdMember(const json& object, const char* key) {
    auto it = object.find(key);
    // A missing or non-object container reads as unknown (0). A present usd member that is not a
    // number throws instead, just as textMember does.
    if (it == object.end() || !it->is_object()) return 0.0;
    auto usd = it->find("usd");
    if (usd == it->end()) return 0.0;
    // Thrown as json::type_error so that parseCoinTickers' catch drops the ticker.
    if (!usd->is_number()) throw json::type_error::create(302, "type must be number, but is " + std::string(usd->type_name()), &*usd);
    return usd->get<double>();
}

std::string siteOf(const std::string& tradeUrl) {
    auto scheme = tradeUrl.find("://");
    if (scheme == std::string::npos) return tradeUrl;
    auto slash = tradeUrl.find('/', scheme + 3);
    return slash == std::string::npos ? tradeUrl : tradeUrl.substr(0, slash);
}

// Milliseconds to whole seconds, toward zero; values no clock can hold give 0,
// which the caller drops.
std::int64_t secondsFromMillis(double millis) {
    // Example: 1700000000999 ms becomes 1700000000 and -1500 becomes -1, which the candle filter
    // later drops. The 9e18 bound keeps the cast inside the int64 range, and NaN and infinity also
    // give 0.
    double seconds = std::trunc(millis / 1000.0);
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.0e18) return 0;
    return static_cast<std::int64_t>(seconds);
}

bool isOurBit(std::string_view identifier) { return identifier == util::hosts::kOurBitId; }
bool isTradeport(std::string_view identifier) { return identifier == util::hosts::kFirstExchangeId; }

}  // namespace

const std::vector<ExchangeInfo>& exchangeRegistry() {
    // A function-local static: it is built once on the first call (initialization the language
    // makes thread-safe) and then shared by reference.
    static const std::vector<ExchangeInfo> registry{
        registryRow(util::hosts::kFirstExchangeName, util::hosts::kFirstExchangeSite, "/market/QRVX_USDT",
                    util::hosts::kFirstExchangeId),
        registryRow(util::hosts::kOurBitName, util::hosts::kOurBitSite, "/exchange/QRVX_USDT",
                    util::hosts::kOurBitId),
    };
    return registry;
}

bool hasCandleInterface(std::string_view identifier) { return isOurBit(identifier) || isTradeport(identifier); }

std::string exchangeApiBase(std::string_view identifier) {
    if (isOurBit(identifier)) return util::outsideUrl(util::hosts::kOurBitApiHost, "");
    if (isTradeport(identifier)) return util::outsideUrl(util::hosts::kFirstExchangeApiHost, "");
    return {};
}

bool isSanePrice(double value) { return std::isfinite(value) && value > 0.0 && value <= kMaxSanePrice; }

double sanePriceOrZero(double value) { return isSanePrice(value) ? value : 0.0; }

double saneTotalOrZero(double value) {
    return std::isfinite(value) && value >= 0.0 && value <= kMaxSaneTotal ? value : 0.0;
}

double saneChangeOrZero(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxSaneChangePercent ? value : 0.0;
}

bool isHttpsLink(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    // Requires at least one character after the scheme; the scheme itself matches in any letter
    // case.
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    }
    const char first = url[kScheme.size()];
    if (first == '/' || first == '?' || first == '#' || first == '@') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

double jsonNumberOrString(const json& value) {
    if (value.is_number()) return value.get<double>();
    // std::stod throws std::invalid_argument or std::out_of_range; parseExchangeCandles catches
    // both. It reads only a leading number, so "12abc" gives 12.
    if (value.is_string()) return std::stod(value.get_ref<const std::string&>());
    return 0.0;
}

std::vector<ExchangeInfo> parseCoinTickers(const std::string& body) {
    const json doc = util::parseJsonBounded(body);
    std::vector<ExchangeInfo> exchanges;
    if (!doc.is_object()) return exchanges;
    auto list = doc.find("tickers");
    if (list == doc.end() || !list->is_array()) return exchanges;

    // Maps a market name to its index in exchanges, so tickers of one market gather into a single
    // entry in first-seen order.
    std::unordered_map<std::string, std::size_t> byName;
    for (const json& item : *list) {
        if (!item.is_object()) continue;
        ExchangeTicker ticker;
        std::string market;
        try {
            ticker.base = nameMember(item, "base");
            ticker.target = nameMember(item, "target");
            auto marketIt = item.find("market");
            if (marketIt != item.end() && marketIt->is_object()) {
                market = nameMember(*marketIt, "name");
                ticker.identifier = nameMember(*marketIt, "identifier");
            }
            // Only the link is optional: a pair without one is listed, its
            // trade button inert.
            const auto url = item.find("trade_url");
            // A trade_url of another type is ignored rather than throwing, unlike the name
            // members.
            if (url != item.end() && url->is_string()) ticker.tradeUrl = url->get<std::string>();
            // Skipped before the prices are read, so a ticker missing its base, target or market
            // name never reaches the usd checks.
            if (ticker.base.empty() || ticker.target.empty() || market.empty()) continue;
            ticker.last = sanePriceOrZero(usdMember(item, "converted_last"));
            ticker.volume = saneTotalOrZero(usdMember(item, "converted_volume"));
        } catch (const json::type_error&) {
            // One malformed ticker costs only itself.
            continue;
        }
        if (!isHttpsLink(ticker.tradeUrl)) ticker.tradeUrl.clear();
        ticker.pair = ticker.base + "/" + ticker.target;

        // The first ticker of a market sets its siteUrl. A market first seen without a valid link
        // keeps an empty site even when later tickers have one.
        auto [slot, added] = byName.try_emplace(market, exchanges.size());
        if (added) exchanges.push_back(ExchangeInfo{market, siteOf(ticker.tradeUrl), {}});
        auto& tickers = exchanges[slot->second].tickers;
        // A pair that repeats within one exchange keeps its first ticker; later ones are dropped.
        bool known = std::any_of(tickers.begin(), tickers.end(),
                                 [&](const ExchangeTicker& t) { return t.pair == ticker.pair; });
        if (!known) tickers.push_back(std::move(ticker));
    }
    std::erase_if(exchanges, [](const ExchangeInfo& e) { return e.tickers.empty(); });
    return exchanges;
}

std::string buildCandleUrl(std::string_view identifier, std::string_view base, std::string_view quote, bool daily,
                           std::int64_t now) {
    const std::string b(base), q(quote);
    if (isOurBit(identifier)) {
        // Five-minute candles times 576 cover 48 hours, and daily candles times 365 cover a year,
        // matching the spans used for the other exchange.
        return exchangeApiBase(identifier) + "/api/v3/klines?symbol=" + b + q + "&interval=" + (daily ? "1d" : "5m") +
               "&limit=" + (daily ? "365" : "576");
    }
    if (isTradeport(identifier)) {
        // 31536000 s is 365 days and 172800 s is 2 days; resolution is given in minutes. Example:
        // with now = 1000000 and daily false, from=828000 and to=1000000.
        const std::int64_t span = daily ? 31536000 : 172800;
        return exchangeApiBase(identifier) + "/api/v2/market/candles?symbol=" + b + "_" + q +
               "&resolution=" + (daily ? "1440" : "5") + "&from=" + std::to_string(now - span) +
               "&to=" + std::to_string(now);
    }
    return {};
}

std::vector<PriceCandle> parseExchangeCandles(std::string_view identifier, const std::string& body) {
    std::vector<PriceCandle> candles;
    // An empty body gives no candles instead of a parse error.
    if (body.empty()) return candles;
    const json doc = util::parseJsonBounded(body);

    // A value given as text that is no number costs only its own candle.
    const auto number = [](const json& value, double& out) {
        // Only stod's two exceptions are caught here; a value that is neither number nor string
        // reads as 0 and is then dropped by the price filter.
        try {
            out = jsonNumberOrString(value);
            return true;
        } catch (const std::invalid_argument&) {
        } catch (const std::out_of_range&) {
        }
        return false;
    };
    if (isOurBit(identifier)) {
        if (!doc.is_array()) return candles;
        for (const json& row : doc) {
            // Each row is read as an array of open time in milliseconds, open, high, low and
            // close. Rows with fewer than five entries are skipped, and entries past the fifth are
            // ignored.
            if (!row.is_array() || row.size() < 5) continue;
            double millis = 0.0;
            PriceCandle c;
            if (!number(row[0], millis) || !number(row[1], c.open) || !number(row[2], c.high) ||
                !number(row[3], c.low) || !number(row[4], c.close)) {
                continue;
            }
            c.time = secondsFromMillis(millis);
            candles.push_back(c);
        }
    } else if (isTradeport(identifier)) {
        if (!doc.is_object()) return candles;
        auto bars = doc.find("bars");
        if (bars == doc.end() || !bars->is_array()) return candles;
        for (const json& bar : *bars) {
            // time and close are required; a missing open, high or low takes the close value
            // through orClose.
            if (!bar.is_object() || !bar.contains("time") || !bar.contains("close")) continue;
            PriceCandle c;
            double millis = 0.0;
            if (!number(bar["time"], millis) || !number(bar["close"], c.close)) continue;
            c.time = secondsFromMillis(millis);
            auto orClose = [&](const char* key, double& out) {
                if (!bar.contains(key)) {
                    out = c.close;
                    return true;
                }
                return number(bar[key], out);
            };
            // Example: a bar {"time":..., "close":2} with no high, low or open gives a flat candle
            // with all four values equal to 2.
            if (!orClose("open", c.open) || !orClose("high", c.high) || !orClose("low", c.low)) continue;
            candles.push_back(c);
        }
    }

    // Not finite, not above 0 or beyond any price: no candle.
    std::erase_if(candles, [](const PriceCandle& c) {
        // c.time > 0 also removes candles whose time secondsFromMillis set to 0.
        return !(c.time > 0 && isSanePrice(c.open) && isSanePrice(c.high) && isSanePrice(c.low) &&
                 isSanePrice(c.close));
    });
    // Sorting happens after the filter, so the result is oldest first whatever order the exchange
    // sent.
    util::sortCandlesByTime(candles);
    return candles;
}

}  // namespace quorvex
