#pragma once
// Records of the market page: one candle of an exchange chart and one trading
// pair of the coin at an exchange. The wallet picture holds lists of both.
#include <cstdint>
#include <string>

namespace quorvex {

struct PriceCandle {
    std::int64_t time = 0;  // open time, Unix seconds
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;

    bool operator==(const PriceCandle&) const = default;
};

struct ExchangeTicker {
    std::string base;        // "QRVX"
    std::string target;      // "USDT"
    std::string pair;        // base + "/" + target
    std::string tradeUrl;    // the exchange's page for this pair
    std::string identifier;  // the exchange's id at the market-price service
    double last = 0.0;       // USD, 0 when unknown
    double volume = 0.0;     // 24 h, USD, 0 when unknown

    bool operator==(const ExchangeTicker&) const = default;
};

}  // namespace quorvex
