// The fetch and parse routines of the price job and of the market chart,
// ticker and candle tasks. They run on the main RPC worker and touch nothing
// but the records they build.
#include "services/network_refresh_service.h"

#include "services/market_refresh_rules.h"
#include "util/bounded_json.h"
#include "util/exchange_data.h"
#include "util/http.h"
#include "util/known_hosts.h"
#include "util/logger.h"
#include "util/outside_url.h"

#include <curl/curl.h>

#include <cmath>
#include <ctime>
#include <exception>

namespace quorvex::services {

namespace {

using json = nlohmann::json;
using util::hosts::kMarketCoinId;
using util::hosts::kMarketPriceBase;

// Joins the fixed market base with the given path and query, then passes the whole URL through
// util::outsideUrl.
std::string marketApi(std::string_view pathAndQuery) {
    return util::outsideUrl(std::string(kMarketPriceBase) + std::string(pathAndQuery));
}

std::string coinPath() { return "/coins/" + std::string(kMarketCoinId); }

// An absent key, or a value that is not a JSON number (a quoted "12", say), reads as 0.0, so
// callers never see a parse exception from a missing figure.
double numberOrZero(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Returns an empty string if localtime_r fails, and also if strftime reports zero characters. The
// 19-character pattern fits the 32-byte buffer.
std::string localTimeText(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tmv{};
    if (!localtime_r(&t, &tmv)) return {};
    char text[32];
    const std::size_t n = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tmv);
    return std::string(text, n);
}

// Milliseconds to whole seconds, toward zero; nullopt when no clock can hold it.
std::optional<std::int64_t> secondsOfMillis(const json& value) {
    // Signed integers take exact integer division, which truncates toward zero: -1500 gives -1.
    // Unsigned and floating values go through double, where trunc gives the same direction.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>() / 1000;
    const double seconds = std::trunc(value.get<double>() / 1000.0);
    // The 9e18 bound sits below the int64 maximum of about 9.22e18, so the cast that follows
    // cannot overflow. NaN and infinity are rejected here.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

// A single request asks for the USD and BTC prices with the 24-hour change, volume and market cap.
// These are the keys that parsePriceJson reads back.
std::string NetworkRefreshService::priceUrl() {
    return marketApi("/simple/price?ids=" + std::string(kMarketCoinId) +
                     "&vs_currencies=usd,btc&include_24hr_change=true&include_24hr_vol=true&include_market_cap=true");
}

// fetchMarketChart calls this with 1 for the day series and 365 for the year series.
std::string NetworkRefreshService::marketChartUrl(int days) {
    return marketApi(coinPath() + "/market_chart?vs_currency=usd&days=" + std::to_string(days));
}

std::string NetworkRefreshService::coinTickersUrl() { return marketApi(coinPath() + "/tickers"); }

// Returns nullopt only when no curl handle can be made. Otherwise it always returns a response: ok
// is false on a failed transfer, and transferError holds curl's text for the code.
std::optional<PriceFetchResponse> NetworkRefreshService::webGet(const std::string& url, long totalSeconds,
                                                                 long connectSeconds) {
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    PriceFetchResponse response;
    // Shared settings: redirects within web schemes, certificate checks on.
    util::httpPrepareHandle(curl, url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kMarketUserAgent);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, totalSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, util::httpWriteToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    const CURLcode rc = curl_easy_perform(curl);
    // The status is read before cleanup, because the handle is freed right after. It is read even
    // after a failed transfer.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_cleanup(curl);
    response.ok = rc == CURLE_OK;
    if (!response.ok) response.transferError = curl_easy_strerror(rc);
    return response;
}

PriceRefreshResult NetworkRefreshService::fetchPrice(const WebTransfer& transfer, std::int64_t now) {
    // A failure is only described: the caller paces its retries and logs a
    // run of the same failure once.
    PriceRefreshResult result;
    try {
        // An empty optional from the transfer counts as NoTransfer, apart from a response that
        // came back with a failure.
        const std::optional<PriceFetchResponse> response = transfer();
        if (!response) {
            result = priceFailed(PriceFailureKind::NoTransfer);
        } else {
            result = parsePriceResponse(*response, now);
        }
    } catch (const std::exception& e) {
        result = priceFailed(PriceFailureKind::Error, e.what());
    } catch (...) {
        result = priceFailed(PriceFailureKind::UnknownError);
    }
    // Only a failure is stamped with failedAt, the local time of now. A success is logged with its
    // USD price instead.
    if (result.value) QLOG("Price updated: $%.6f USD\n", result.value->usd);
    else result.failedAt = localTimeText(now);
    return result;
}

PriceRefreshResult NetworkRefreshService::parsePriceResponse(const PriceFetchResponse& response,
                                                             std::int64_t fetchTime) {
    // Only a completed transfer with status exactly 200 is parsed. Any other status on a completed
    // transfer is a Status failure. A failed transfer keeps both its error text and whatever
    // status curl reported.
    if (response.ok && response.status == 200) return priceOfAnswer(parsePriceJson(response.body, fetchTime));
    if (response.ok) return priceFailed(PriceFailureKind::Status, {}, response.status);
    return priceFailed(PriceFailureKind::Transfer, response.transferError, response.status);
}

std::optional<MarketInfo> NetworkRefreshService::parsePriceJson(const std::string& body, std::int64_t fetchTime) {
    // Malformed JSON, or a top level that is not an object, yields nullopt. priceOfAnswer then
    // decides what that means.
    const json doc = util::parseJsonBoundedOrDiscarded(body);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    const auto coin = doc.find(std::string(kMarketCoinId));
    if (coin == doc.end() || !coin->is_object()) return std::nullopt;
    // A figure that is not finite or beyond any sane bound reads as unknown.
    MarketInfo price;
    price.usd = sanePriceOrZero(numberOrZero(*coin, "usd"));
    price.btc = sanePriceOrZero(numberOrZero(*coin, "btc"));
    price.change24h = saneChangeOrZero(numberOrZero(*coin, "usd_24h_change"));
    price.volume24h = saneTotalOrZero(numberOrZero(*coin, "usd_24h_vol"));
    price.marketCap = saneTotalOrZero(numberOrZero(*coin, "usd_market_cap"));
    // lastUpdated is the local time of the fetch, not a time taken from the answer.
    price.lastUpdated = localTimeText(fetchTime);
    return price;
}

std::vector<PricePoint> NetworkRefreshService::parseMarketChart(const std::string& body) {
    std::vector<PricePoint> points;
    const json doc = util::parseJsonBoundedOrDiscarded(body);
    // Any mismatch in shape gives an empty series rather than an error.
    if (doc.is_discarded() || !doc.is_object()) return points;
    const auto prices = doc.find("prices");
    if (prices == doc.end() || !prices->is_array()) return points;
    points.reserve(prices->size());
    for (const json& item : *prices) {
        // Each entry must be [milliseconds, price]. A malformed entry is skipped alone:
        // [1700000000000, 0.5] becomes {1700000000, 0.5}, while ["x", 0.5] is dropped.
        if (!item.is_array() || item.size() < 2 || !item[0].is_number() || !item[1].is_number()) continue;
        const std::optional<std::int64_t> time = secondsOfMillis(item[0]);
        const double usd = item[1].get<double>();
        if (!time || !isSanePrice(usd)) continue;
        points.push_back(PricePoint{*time, usd});
    }
    return points;
}

MarketChartResult NetworkRefreshService::fetchMarketChart() {
    MarketChartResult result;
    const auto seriesOf = [&result](const std::string& url) {
        std::string failure;
        std::vector<PricePoint> points = parseMarketChart(util::httpGet(url, "[market-chart]", &failure));
        // Only the first failure is kept, so when both requests fail, failedUrl names the day URL.
        // Both series are still parsed from whatever httpGet returned.
        if (!failure.empty() && result.failure.empty()) {
            result.failedUrl = url;
            result.failure = std::move(failure);
        }
        return points;
    };
    result.day = seriesOf(marketChartUrl(1));
    result.year = seriesOf(marketChartUrl(365));
    return result;
}

std::vector<ExchangeInfo> NetworkRefreshService::parseTickerResponse(
    const std::optional<PriceFetchResponse>& response) {
    // Any 2xx status is accepted here, unlike the exact 200 that the price job requires. A parser
    // exception yields an empty list.
    if (!response || !response->ok || response->status < 200 || response->status > 299) return {};
    try {
        return parseCoinTickers(response->body);
    } catch (...) {
        return {};
    }
}

ExchangeCandlesResult NetworkRefreshService::fetchExchangeCandles(const std::string& identifier,
                                                                  const std::string& url5m,
                                                                  const std::string& urlDaily) {
    ExchangeCandlesResult result;
    // A transfer failure records the first failing URL and its text. An exception, from either the
    // fetch or the parse, returns an empty list without recording any failure.
    const auto candlesOf = [&identifier, &result](const std::string& url) -> std::vector<PriceCandle> {
        std::string failure;
        try {
            std::string body = util::httpGet(url, "[exch-chart]", &failure);
            if (failure.empty()) return parseExchangeCandles(identifier, body);
        } catch (...) {
            return {};
        }
        if (result.failure.empty()) {
            result.failedUrl = url;
            result.failure = std::move(failure);
        }
        return {};
    };
    result.candles5m = candlesOf(url5m);
    result.candlesDaily = candlesOf(urlDaily);
    return result;
}

}  // namespace quorvex::services
