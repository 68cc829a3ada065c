// Fuzz entry: any byte string is an answer of the market-price service (a
// simple price, a market chart, a tickers list) or of either exchange's
// candle interface. Whatever the readers keep is checked: every price and
// candle they hand on is finite and within its bound, candles come oldest
// first, and a trade URL is empty or an https link.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "services/network_refresh_service.h"
#include "util/bounded_json.h"
#include "util/exchange_data.h"

namespace {

using namespace quorvex;

void checkCandles(const char* identifier, const std::string& body) {
    try {
        const std::vector<PriceCandle> candles = parseExchangeCandles(identifier, body);
        std::int64_t last = 0;
        for (const PriceCandle& c : candles) {
            if (c.time <= 0 || c.time < last || !isSanePrice(c.open) || !isSanePrice(c.high) ||
                !isSanePrice(c.low) || !isSanePrice(c.close))
                __builtin_trap();
            last = c.time;
        }
    } catch (const nlohmann::json::exception&) {
    } catch (const util::JsonTooDeep&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        for (const ExchangeInfo& e : parseCoinTickers(body)) {
            if (e.name.empty() || e.tickers.empty()) __builtin_trap();
            for (const ExchangeTicker& t : e.tickers) {
                if (!(t.last == 0.0 || isSanePrice(t.last)) || !std::isfinite(t.volume) || t.volume < 0.0)
                    __builtin_trap();
                if (!t.tradeUrl.empty() && !isHttpsLink(t.tradeUrl)) __builtin_trap();
            }
        }
    } catch (const nlohmann::json::exception&) {
    } catch (const util::JsonTooDeep&) {
    }
    checkCandles("ourbit", body);
    checkCandles("tradeport", body);

    using NRS = services::NetworkRefreshService;
    if (const auto price = NRS::parsePriceJson(body, 1700000000)) {
        if (!(price->usd == 0.0 || isSanePrice(price->usd)) || !std::isfinite(price->change24h) ||
            !std::isfinite(price->volume24h) || !std::isfinite(price->marketCap))
            __builtin_trap();
    }
    // A price answer is a price only with a usable one.
    const auto answer = NRS::parsePriceResponse(PriceFetchResponse{true, 200, body, ""}, 1700000000);
    if (answer.value.has_value() == !answer.error.empty() || (answer.value && !isSanePrice(answer.value->usd)))
        __builtin_trap();
    for (const PricePoint& p : NRS::parseMarketChart(body)) {
        if (!isSanePrice(p.price)) __builtin_trap();
    }
    return 0;
}
