#pragma once
// Exchanges that trade the coin, their price candles and the price series
// points the market page draws; the wallet picture's market record holds
// these records. Pure functions: the requests themselves, the worker thread
// and the caches belong to the App's market refresh.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// One trading pair on one exchange.
struct ExchangeTicker {
    std::string base;        // "QRVX"
    std::string target;      // "USDT"
    std::string pair;        // base + "/" + target; unique within its exchange
    std::string tradeUrl;    // the exchange's web page for the pair
    std::string identifier;  // the exchange's id at the market-price service ("ourbit")
    double last = 0.0;       // USD, 0 when unknown
    double volume = 0.0;     // 24-hour volume in USD, 0 when unknown

    bool operator==(const ExchangeTicker&) const = default;
};

// One exchange with its pairs in first-seen order.
struct ExchangeInfo {
    std::string name;  // display name; the value of `selected_exchange`
    std::string siteUrl;
    std::vector<ExchangeTicker> tickers;

    bool operator==(const ExchangeInfo&) const = default;
};

// One candle; time is its open time in whole Unix seconds.
struct PriceCandle {
    std::int64_t time = 0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;

    bool operator==(const PriceCandle&) const = default;
};

// One point of a price series (Unix seconds, USD).
struct PricePoint {
    std::int64_t time = 0;
    double price = 0.0;

    bool operator==(const PricePoint&) const = default;
};

// The two exchanges whose candle interfaces the program knows, built once.
const std::vector<ExchangeInfo>& exchangeRegistry();

// The exchanges whose candles buildCandleUrl and parseExchangeCandles know.
bool hasCandleInterface(std::string_view identifier);

// "https://" + the exchange's API host, through the outside-URL rule; empty
// for an identifier without a known candle interface.
std::string exchangeApiBase(std::string_view identifier);

// Figures from outside are checked before anything uses them. A price (USD
// or BTC per coin, a candle's open, high, low or close) is finite, above 0
// and at most kMaxSanePrice; a total (volume, market value) finite, not
// negative and at most kMaxSaneTotal; a change finite and within
// kMaxSaneChangePercent either way.
inline constexpr double kMaxSanePrice = 1e9;
inline constexpr double kMaxSaneTotal = 1e15;
inline constexpr double kMaxSaneChangePercent = 1e6;
bool isSanePrice(double value);
// The value when it passes, else 0 (unknown).
double sanePriceOrZero(double value);
double saneTotalOrZero(double value);
double saneChangeOrZero(double value);

// A link the program may hand to the browser from outside data: "https://",
// a host, and no blank or control character anywhere.
bool isHttpsLink(std::string_view url);

// Reads the market-price service's tickers answer, grouped by market name.
// Throws the JSON parse error on malformed text. A ticker with a member of
// the wrong type (a price given as text, a base that is a number) is left
// out, the rest of the list stays; a null member counts as absent; prices
// that fail the checks above read as 0 and a trade URL that is not an https
// link (null, a number, http) as empty: the pair is kept without a link.
// Names (base, target, market, identifier) lose their control characters.
std::vector<ExchangeInfo> parseCoinTickers(const std::string& body);

// Candle request URL: five-minute candles over two days, or daily ones over a
// year ending at now. Empty for an unknown identifier.
std::string buildCandleUrl(std::string_view identifier, std::string_view base, std::string_view quote, bool daily,
                           std::int64_t now);

// Candles of an exchange's answer, oldest first. Throws the JSON parse error
// on malformed text. A candle with a number given as text that is none, or
// with an open, high, low or close that is no sane price, is left out.
std::vector<PriceCandle> parseExchangeCandles(std::string_view identifier, const std::string& body);

// JSON numbers as double, strings by std::stod, anything else 0.
double jsonNumberOrString(const nlohmann::json& value);

}  // namespace quorvex
