/*
 * Turns raw market data into the texts and numbers the market page draws, without drawing
 * anything. The formatters bound the length of every price, dollar and percent figure.
 * prepareChart reads the interval table to pick a series and candles for the window, or falls back
 * to the live history, then works out the change. chartChangeLabel, spanLabel and changeLabelText
 * turn that change into the pill's label. The remaining helpers pad and label the price axis, map
 * stored pair names to chip positions, spot changes in the pair list, gate refreshes, validate
 * stored settings and size the portfolio rows; none of them keeps state between calls.
 */
#include "ui/pages/market/market_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "i18n/i18n.h"
#include "services/market_refresh_rules.h"

namespace quorvex::ui {

namespace {

constexpr const char* kNoFigure = "\xE2\x80\x94";  // an em dash: nothing to show
// The largest value (either sign) the price axis works with.
constexpr double kAxisLimit = 1e15;

}  // namespace

std::string formatPrice(double price) {
    if (!std::isfinite(price)) return kNoFigure;
    // Beyond a million the compact form: no label ever grows to hundreds of digits.
    if (std::fabs(price) >= 1e6) return formatCompactUsd(price);
    char buf[64];
    // Example: 0.5 gives "$0.5000" and 0.002 gives "$0.002000". Negatives above -1e6 fail both
    // tests and land in the last branch, so -5 prints "$-5.00000000".
    if (price >= 0.01) {
        std::snprintf(buf, sizeof buf, "$%.4f", price);
    } else if (price >= 0.0001) {
        std::snprintf(buf, sizeof buf, "$%.6f", price);
    } else {
        std::snprintf(buf, sizeof buf, "$%.8f", price);
    }
    return buf;
}

std::string formatCompactUsd(double value) {
    if (!std::isfinite(value)) return kNoFigure;
    char buf[64];
    // The 1e15 test uses the magnitude, so huge values of either sign print as "$1e+15"-style
    // text. The tiers below only test positive values. Example: 2.5e9 gives "$2.50B".
    if (std::fabs(value) >= 1e15) {
        std::snprintf(buf, sizeof buf, "$%.3g", value);
    } else if (value >= 1e12) {
        std::snprintf(buf, sizeof buf, "$%.2fT", value / 1e12);
    } else if (value >= 1e9) {
        std::snprintf(buf, sizeof buf, "$%.2fB", value / 1e9);
    } else if (value >= 1e6) {
        std::snprintf(buf, sizeof buf, "$%.2fM", value / 1e6);
    } else if (value >= 1000.0) {
        std::snprintf(buf, sizeof buf, "$%.2fK", value / 1000.0);
    } else if (value > -1e6) {
        std::snprintf(buf, sizeof buf, "$%.2f", value);
    } else {
        std::snprintf(buf, sizeof buf, "$%.3g", value);
    }
    return buf;
}

std::string formatChangePercent(double percent) {
    // A negative zero or a non-number prints as +0.00.
    const double change = std::isfinite(percent) && percent != 0.0 ? percent : 0.0;
    char buf[48];
    // Above a million percent, %.3g keeps the text short: 2500000 prints "+2.5e+06%".
    if (std::fabs(change) >= 1e6) {
        std::snprintf(buf, sizeof buf, "%+.3g%%", change);
    } else {
        std::snprintf(buf, sizeof buf, "%+.2f%%", change);
    }
    return buf;
}

namespace market_rules {

namespace {

// Indexed by interval number; the fields are label key, series, window in seconds, candle source
// and change label. 1D reads the day series, while 1W and 1M both read the year series with daily
// candles.
constexpr std::array<IntervalRow, kIntervalCount> kIntervals = {{
    {"market_iv_live", 0, 0, 0, "24h"},
    {"market_iv_1h", 1, 3600, 1, "1h"},
    {"market_iv_1d", 1, 86400, 2, "24h"},
    {"market_iv_1w", 2, 604800, 3, "7d"},
    {"market_iv_1m", 2, 2592000, 3, "30d"},
}};

// Merges runs of the same hour in place; the vector keeps its capacity.
void mergeHourlyInPlace(std::vector<PriceCandle>& candles) {
    // Merges only neighbouring candles of the same hour: times 3600, 3900, 7200 become 3600 (high
    // max, low min, close taken from 3900, open from 3600) and 7200. The out index never passes i,
    // so no unread candle is overwritten.
    std::size_t out = 0;
    for (std::size_t i = 0; i < candles.size(); ++i) {
        // Copied first, because candles[out] can be the same element as candles[i].
        const PriceCandle c = candles[i];
        const std::int64_t hour = c.time / 3600 * 3600;
        if (out > 0 && candles[out - 1].time == hour) {
            PriceCandle& m = candles[out - 1];
            m.high = std::max(m.high, c.high);
            m.low = std::min(m.low, c.low);
            m.close = c.close;
            continue;
        }
        candles[out] = c;
        candles[out].time = hour;
        ++out;
    }
    candles.resize(out);
}

}  // namespace

const IntervalRow& intervalRow(int interval) {
    // Any out-of-range interval reads as the last row (1M).
    if (interval < 0 || interval >= kIntervalCount) interval = kIntervalCount - 1;
    return kIntervals[static_cast<std::size_t>(interval)];
}

std::vector<PriceCandle> mergeHourly(const std::vector<PriceCandle>& candles) {
    // Works on a copy, so the caller's vector is left as it was.
    std::vector<PriceCandle> out = candles;
    mergeHourlyInPlace(out);
    return out;
}

void prepareChart(int interval, const MarketInfo& market, std::int64_t now, PreparedChart& out) {
    // Clearing keeps each vector's capacity, so later frames reuse the storage.
    out.values.clear();
    out.times.clear();
    out.candles.clear();
    const IntervalRow& row = intervalRow(interval);
    const bool exchange = market.exchangeChartLoaded;
    const std::int64_t start = now - row.window;

    bool fromSeries = false;
    if (row.series != 0) {
        // Exchange closes are used whenever the market record has exchange data, otherwise the
        // service's series.
        const std::vector<PricePoint>& series = row.series == 1 ? (exchange ? market.exchangeCloses5m : market.chartDay)
                                                                : (exchange ? market.exchangeClosesDaily : market.chartYear);
        for (const PricePoint& p : series) {
            if (p.time < start) continue;
            out.values.push_back(p.price);
            out.times.push_back(p.time);
        }
        // A single point cannot draw a line, so it counts as no series and the live fallback is
        // used.
        if (out.values.size() < 2) {
            out.values.clear();
            out.times.clear();
        }
        fromSeries = !out.values.empty();
    }
    if (out.values.empty()) {
        const std::vector<double>& history = market.priceHistory;
        const std::int64_t n = static_cast<std::int64_t>(history.size());
        for (std::int64_t i = 0; i < n; ++i) {
            out.values.push_back(history[static_cast<std::size_t>(i)]);
            // Synthetic times count back from now: three history points get now-120, now-60 and
            // now.
            out.times.push_back(now - (n - 1 - i) * kLiveSpacing);
        }
    }

    if (exchange && row.candles != 0) {
        // Candle sources 1 and 2 read the five-minute candles; source 2 then merges them into
        // hours.
        const std::vector<PriceCandle>& source = row.candles == 3 ? market.exchangeCandlesDaily : market.exchangeCandles5m;
        for (const PriceCandle& c : source) {
            if (c.time >= start) out.candles.push_back(c);
        }
        if (row.candles == 2) mergeHourlyInPlace(out.candles);
    }

    // One figure per meaning: the page's other 24 h change is the service's,
    // so a change over the day is worked out from the plotted series only
    // when it comes from an exchange, and then it names that exchange. The
    // live series (a fallback too) stands for no range: the service's
    // 24 h change goes with it.
    const bool dayRange = row.window == 86400;
    // Dividing by the first value needs it positive. Example: the 1D row drawn from the service's
    // day series is not computed, so change24h is used; exchange closes going 2.0 to 2.5 give 25%.
    const bool computed = fromSeries && (exchange || !dayRange) && out.values.front() > 0.0;
    out.changePercent = computed ? (out.values.back() - out.values.front()) / out.values.front() * 100.0
                                 : market.change24h;
    out.changePositive = out.changePercent >= 0.0;
    out.changeLabel = computed ? row.changeLabel : "24h";
    out.changeFromExchange = computed && exchange;
    out.changeSpan = 0;
    if (computed) {
        const std::int64_t span = std::max<std::int64_t>(0, out.times.back() - out.times.front());
        // At least 1, because 0 means the points cover the range; even a zero span must still read
        // as a shortfall.
        if (!pointsCoverRange(span, out.values.size(), row.window)) out.changeSpan = std::max<std::int64_t>(span, 1);
    }
}

bool pointsCoverRange(std::int64_t span, std::size_t count, std::int64_t window) {
    if (count < 2) return false;
    // The spacing is capped at a day so sparse points cannot claim a long range: two points 20
    // days apart reach 1728000+129600, short of 30 days.
    const double spacing = std::min(static_cast<double>(span) / static_cast<double>(count - 1), 86400.0);
    // Example: 25 five-minute points span 7200 s with 300 s spacing, so 7650 falls short of
    // 2592000; seven daily points span 518400, and 518400+129600 reaches 604800.
    return static_cast<double>(span) + 1.5 * spacing >= static_cast<double>(window);
}

std::string spanLabel(std::int64_t seconds) {
    const double s = static_cast<double>(std::max<std::int64_t>(seconds, 0));
    const char* key = "market_span_days";
    double count = s / 86400.0;
    // Minutes below 5400 s, hours below 172800 s, days otherwise. Example: 5400 gives 1.5 hours,
    // rounded to 2.
    if (s < 5400.0) {
        key = "market_span_minutes";
        count = s / 60.0;
    } else if (s < 172800.0) {
        key = "market_span_hours";
        count = s / 3600.0;
    }
    char buf[64];
    // The translation service keeps these texts to one integer conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof buf, util::tr(key), std::max(1, static_cast<int>(std::lround(count))));
#pragma GCC diagnostic pop
    return buf;
}

std::string ageLabel(double a, const char* nowText) {
    char buf[64];
    // A null nowText gives an empty label.
    if (a < 45.0) return nowText ? nowText : "";
    if (a < 5400.0) {
        std::snprintf(buf, sizeof buf, util::tr("market_age_minutes"), a / 60.0);
    } else if (a < 172800.0) {
        std::snprintf(buf, sizeof buf, util::tr("market_age_hours"), a / 3600.0);
    } else if (a < 1209600.0) {
        std::snprintf(buf, sizeof buf, util::tr("market_age_days"), a / 86400.0);
    } else if (a >= 7776000.0) {
        std::snprintf(buf, sizeof buf, util::tr("market_age_months"), a / 2592000.0);
    } else {
        std::snprintf(buf, sizeof buf, util::tr("market_age_weeks"), a / 604800.0);
    }
    return buf;
}

const char* changeLabelText(const char* label) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 4> kKeys = {{
        {"1h", "market_change_1h"},
        {"24h", "market_24h_change"},
        {"7d", "market_change_7d"},
        {"30d", "market_change_30d"},
    }};
    // A null label is compared as empty and returned as empty text.
    const std::string_view shown = label ? label : "";
    for (const auto& [text, key] : kKeys) {
        if (shown == text) return util::tr(key);
    }
    return label ? label : "";
}

std::string chartChangeLabel(const PreparedChart& chart, const std::string& source) {
    // A shortfall span replaces the range's label: a 1M chart whose change spans 7200 s is
    // labelled in hours.
    const std::string span = chart.changeSpan > 0 ? spanLabel(chart.changeSpan) : std::string();
    return changeLabelWithSource(span.empty() ? changeLabelText(chart.changeLabel) : span.c_str(), source);
}

UpdatedLine updatedLine(const std::string& lastGood, const std::string& failedAt) {
    UpdatedLine line;
    line.failed = !failedAt.empty();
    char buf[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Four cases: both times, only the good one, only the failure, or neither (empty text).
    if (!lastGood.empty() && line.failed) {
        std::snprintf(buf, sizeof buf, util::tr("market_updated_then_failed"), lastGood.c_str(), failedAt.c_str());
    } else if (!lastGood.empty()) {
        std::snprintf(buf, sizeof buf, util::tr("market_updated"), lastGood.c_str());
    } else if (line.failed) {
        std::snprintf(buf, sizeof buf, util::tr("market_update_failed_at"), failedAt.c_str());
    } else {
        buf[0] = '\0';
    }
#pragma GCC diagnostic pop
    line.text = buf;
    return line;
}

std::string priceErrorText(const MarketInfo& market) {
    // A structured failure is put into translated words through the services; a failure known only
    // as text is returned unchanged.
    if (!market.priceFailure) return market.priceError;
    const PriceFailure& failure = *market.priceFailure;
    return services::priceFailureText(failure, util::tr(services::priceFailureKey(failure.kind)));
}

std::string changePillText(double changePercent, const std::string& label) {
    return formatChangePercent(changePercent) + " " + label;
}

std::string changeLabelWithSource(const char* label, const std::string& source) {
    std::string text = label ? label : "";
    // Without a source the label stands alone, with no trailing separator.
    if (!source.empty()) text += " \xC2\xB7 " + source;
    return text;
}

std::string chartExchangeName(const std::vector<ExchangeInfo>& exchanges, const std::string& chartKey) {
    // Exchanges are scanned in list order and the first exchange holding a ticker with that key
    // wins.
    if (chartKey.empty()) return {};
    for (const ExchangeInfo& e : exchanges) {
        for (const ExchangeTicker& t : e.tickers) {
            if (services::exchangePairKey(t) == chartKey) return e.name;
        }
    }
    return {};
}

PriceRange paddedPriceRange(double low, double high) {
    // Outside data is checked long before it gets here; the clamp only keeps
    // the arithmetic below finite whatever arrives.
    const auto tame = [](double v) { return std::isfinite(v) ? std::clamp(v, -kAxisLimit, kAxisLimit) : 0.0; };
    low = tame(low);
    high = tame(high);
    // Arguments in either order give the same range.
    if (high < low) std::swap(low, high);
    // After taming, this is true only when the two ends are equal.
    if (!(high > low)) {
        // A flat series: a band of half a percent around it, so the axis
        // still reads in steps the eye can tell apart.
        const double half = std::max(std::fabs(low) * 0.005, 1e-8);
        low -= half;
        high += half;
    }
    const double pad = 0.12 * (high - low);
    return {low - pad, high + pad};
}

int axisLabelDecimals(double step) {
    if (!(step > 0.0) || !std::isfinite(step)) return 2;
    // One digit finer than the step, so neighbouring labels always differ.
    const int decimals = static_cast<int>(std::ceil(-std::log10(step))) + 1;
    return std::clamp(decimals, 2, 10);
}

std::array<std::string, 5> axisTickLabels(const PriceRange& range) {
    std::array<std::string, 5> labels;
    // Four steps between five labels. Example: range 8.8 to 21.2 gives step 3.1 and labels $21.20,
    // $18.10, $15.00, $11.90, $8.80.
    const double step = (range.hi - range.lo) / 4.0;
    const int decimals = axisLabelDecimals(step);
    for (int i = 0; i < 5; ++i) {
        const double v = range.hi - static_cast<double>(i) * step;
        char buf[64];
        if (!std::isfinite(v)) {
            labels[static_cast<std::size_t>(i)] = kNoFigure;
            continue;
        }
        // Very large values switch to %.4g so a label never grows to many digits.
        if (std::fabs(v) >= 1e12) {
            std::snprintf(buf, sizeof buf, "$%.4g", v);
        } else {
            std::snprintf(buf, sizeof buf, "$%.*f", decimals, v);
        }
        labels[static_cast<std::size_t>(i)] = buf;
    }
    return labels;
}

PairSelection findPairSelection(const std::vector<ExchangeInfo>& exchanges, const std::string& selectedExchange,
                                const std::string& selectedPair) {
    const ExchangeTicker* ticker = services::pickChartTicker(exchanges, selectedExchange, selectedPair);
    if (!ticker) return {};
    for (std::size_t e = 0; e < exchanges.size(); ++e) {
        const std::vector<ExchangeTicker>& pairs = exchanges[e].tickers;
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            // The ticker is matched by address, so only a pointer into these same vectors yields a
            // position; anything else gives 0, 0.
            if (&pairs[p] == ticker) return {static_cast<int>(e), static_cast<int>(p)};
        }
    }
    return {};
}

PairSelection clampPairSelection(const std::vector<ExchangeInfo>& exchanges, PairSelection selection) {
    if (selection.exchange < 0 || static_cast<std::size_t>(selection.exchange) >= exchanges.size()) {
        selection.exchange = 0;
    }
    // The pair is checked against the chosen exchange's tickers, after the exchange index itself
    // has been fixed; an empty list gives 0, 0.
    const std::size_t pairs =
        exchanges.empty() ? 0 : exchanges[static_cast<std::size_t>(selection.exchange)].tickers.size();
    if (selection.pair < 0 || static_cast<std::size_t>(selection.pair) >= pairs) selection.pair = 0;
    return selection;
}

std::vector<std::string> pairListKeys(const std::vector<ExchangeInfo>& exchanges) {
    std::vector<std::string> keys;
    for (const ExchangeInfo& e : exchanges) {
        for (const ExchangeTicker& t : e.tickers) keys.push_back(e.name + "\n" + t.pair);
    }
    return keys;
}

bool pairListMatches(const std::vector<ExchangeInfo>& exchanges, const std::vector<std::string>& keys) {
    std::size_t k = 0;
    for (const ExchangeInfo& e : exchanges) {
        for (const ExchangeTicker& t : e.tickers) {
            if (k >= keys.size()) return false;
            const std::string& key = keys[k++];
            // Compares the name, the newline and the pair piece by piece, so no string is built
            // each frame; the length check comes first.
            if (key.size() != e.name.size() + 1 + t.pair.size() || key.compare(0, e.name.size(), e.name) != 0 ||
                key[e.name.size()] != '\n' || key.compare(e.name.size() + 1, std::string::npos, t.pair) != 0) {
                return false;
            }
        }
    }
    // Leftover keys mean pairs were removed, so the list no longer matches.
    return k == keys.size();
}

bool refreshDue(double lastAsked, double now) {
    // A clock that went backwards counts as due, so it never blocks refreshes. Example: asked at
    // 10, not due at 24, due at 25.
    return lastAsked < 0.0 || now < lastAsked || now - lastAsked >= kRefreshSpacingSeconds;
}

bool askCandlesNow(const CandleAskFacts& f) {
    if (f.wantedKey.empty() || f.wantedKey == f.chartedKey || f.inFlight) return false;
    // A pair other than the last one asked for is requested at once; the same pair waits out the
    // spacing.
    return f.wantedKey != f.askedKey || refreshDue(f.askedAt, f.now);
}

// 0..4 matches the five rows of the interval table.
int storedChartInterval(int stored, int current) { return stored >= 0 && stored <= 4 ? stored : current; }

int storedChartStyle(int stored, int current) { return stored == 0 || stored == 1 ? stored : current; }

int nextPortfolioStyle(const StyleKeyFacts& f) {
    if (!f.haveSettings || f.managerOpen || f.textInput || f.ctrlHeld) return -1;
    // A stored style outside 0..2 is treated as 0.
    const int style = f.style >= 0 && f.style <= 2 ? f.style : 0;
    // Right is tested first, so it wins when both keys were pressed. Left steps back by one: 0
    // becomes 2.
    if (f.right) return (style + 1) % 3;
    if (f.left) return (style + 2) % 3;
    return -1;
}

RowMetrics portfolioRowMetrics(int style, float s, float smD, float captionSize) {
    if (style == 0) return {48.0f * s, 2.0f * s, 8.0f * s + captionSize};
    if (style == 1) return {68.0f * s, smD, 0.0f};
    return {92.0f * s, smD, 0.0f};
}

float portfolioBlockHeight(int n, const RowMetrics& m) {
    if (n <= 0) return 0.0f;
    const int rows = std::min(n, 4);
    // Example: table style with s 1 and caption 12 (row 48, gap 2, head 20) and six entries gives
    // 3·2 + 20 + 4·48 + 2 = 220.
    return static_cast<float>(rows - 1) * m.gap + m.head + static_cast<float>(rows) * m.row + m.gap;
}

}  // namespace market_rules

}  // namespace quorvex::ui
