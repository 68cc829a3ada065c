#pragma once
// What the market page decides without drawing: price texts, the chart's
// intervals and the points, candles and change it plots, the time axis
// labels, which exchange pair is selected, the portfolio style keys and the
// height reserved for the portfolio rows. Pure functions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/wallet_records.h"
#include "util/exchange_data.h"

namespace quorvex::ui {

// "$%.4f" from 0.01, "$%.6f" from 0.0001, else "$%.8f" (0 and negatives);
// from a million up (either sign) the compact form below; an em dash for a
// value that is not finite.
std::string formatPrice(double price);
// "$%.2fT", "$%.2fB", "$%.2fM", "$%.2fK" from 1e12, 1e9, 1e6 and 1000, else
// "$%.2f"; "$%.3g" from 1e15 and below -1e6 (either sign), an em dash for a
// value that is not finite. No figure ever prints hundreds of digits.
std::string formatCompactUsd(double value);
// "%+.2f%%"; "%+.3g%%" from a million percent either way; a negative zero or
// a value that is not finite prints as +0.00%.
std::string formatChangePercent(double percent);

namespace market_rules {

// ---- Chart intervals ----

inline constexpr int kIntervalCount = 5;  // live, 1H, 1D, 1W, 1M

struct IntervalRow {
    const char* labelKey;
    int series;              // 0 none (live), 1 the day series, 2 the year series
    std::int64_t window;     // seconds before now
    int candles;             // 0 none, 1 five-minute, 2 five-minute merged into hours, 3 daily
    const char* changeLabel;
};
// The row of an interval; an interval outside 0..4 reads as 4.
const IntervalRow& intervalRow(int interval);

// What the chart plots for one frame. The vectors keep their capacity from
// frame to frame.
struct PreparedChart {
    std::vector<double> values;
    std::vector<std::int64_t> times;
    std::vector<PriceCandle> candles;
    double changePercent = 0.0;
    bool changePositive = true;
    const char* changeLabel = "24h";
    bool changeFromExchange = false;  // worked out from an exchange's candles: the label names it
    // The seconds the worked-out change spans when its points cover less
    // than the interval's range (two hours of points in the 1M range): the
    // label then names that span (spanLabel) instead of changeLabel. 0: the
    // points cover the range.
    std::int64_t changeSpan = 0;
};

// Live points are this many seconds apart (one price fetch a minute).
inline constexpr std::int64_t kLiveSpacing = 60;

// The interval's series inside its window when two or more points are there
// (exchange closes when the market record has exchange data, else the
// service's series), otherwise the price history as the live series; the
// window's candles (exchange data only; interval 2 merged per hour). The
// change: from the plotted series for intervals 1 to 4, except the day range
// drawn from the service's own series, whose change is the service's 24-hour
// figure (the one the rest of the page shows); the live series, a fallback
// included, shows the 24-hour figure labelled "24h". A worked-out change
// whose points fall short of the range names the span they cover.
void prepareChart(int interval, const MarketInfo& market, std::int64_t now, PreparedChart& out);

// Whether points spanning span seconds (count of them) cover a range of
// window seconds: the span and half again their spacing (at most a day)
// reach it, so daily points over a week cover "7d" and two hours of points
// cover no "30d".
bool pointsCoverRange(std::int64_t span, std::size_t count, std::int64_t window);
// The change label of a span: whole minutes below 90 minutes, whole hours
// below 48 hours, else whole days, in the current language ("2h").
std::string spanLabel(std::int64_t seconds);

// Consecutive candles of one hour (time / 3600) as one candle.
std::vector<PriceCandle> mergeHourly(const std::vector<PriceCandle>& candles);

// A time axis label for an age in seconds: nowText below 45 s, then "~%.0fm",
// "~%.0fh", "~%.0fd", "~%.0fw" and from 90 days "~%.0fmo", each in the
// current language.
std::string ageLabel(double ageSeconds, const char* nowText);

// The change range of PreparedChart::changeLabel ("1h", "24h", "7d", "30d")
// as the current language writes it; any other text as it is.
const char* changeLabelText(const char* label);

// The pill's label of a prepared chart: the span its points cover when they
// fall short of the range, else the range's label; then the source as
// changeLabelWithSource adds it.
std::string chartChangeLabel(const PreparedChart& chart, const std::string& source);

// The update line under the pair chips: when the last good price came
// (lastGood, "· Updated %s") and, after a failed fetch (failedAt not
// empty), that the latest fetch failed and when. Empty without either.
struct UpdatedLine {
    std::string text;
    bool failed = false;  // drawn as a warning
};
UpdatedLine updatedLine(const std::string& lastGood, const std::string& failedAt);

// The failed price fetch beside the status, in the user's language: our own
// words from the language table, the outside text and the status as they
// came. A failure known only as a text is that text.
std::string priceErrorText(const MarketInfo& market);

// The change pill: formatChangePercent, a blank and the label.
std::string changePillText(double changePercent, const std::string& label);
// The pill's label, followed by " · " and the source when there is one.
std::string changeLabelWithSource(const char* label, const std::string& source);
// The name of the exchange whose pair has the chart key ("ourbit:QRVX/USDT");
// empty when none of the list has it.
std::string chartExchangeName(const std::vector<ExchangeInfo>& exchanges, const std::string& chartKey);

// ---- Price axis ----

struct PriceRange {
    double lo = 0.0;
    double hi = 1.0;
};
// The plotted range around the least and greatest value: 12 % of the span
// added at both ends; a flat series gets a band of half a percent (at least
// 1e-8) each way first. Values beyond 1e15 either way are taken as 1e15, a
// value that is not finite as 0, so the range is always finite.
PriceRange paddedPriceRange(double low, double high);
// Decimals of the axis labels for a step between grid lines: one digit finer
// than the step, from 2 to 10.
int axisLabelDecimals(double step);
// The five grid labels from the top (hi) down to lo, "$" and the value at
// the range's decimals ("$%.4g" from 1e12 either way).
std::array<std::string, 5> axisTickLabels(const PriceRange& range);

// ---- Exchange pairs ----

struct PairSelection {
    int exchange = 0;
    int pair = 0;
    bool operator==(const PairSelection&) const = default;
};

// The chip positions of the pair the chart follows, found by the stored
// names the way the App's candle refresh finds it; 0, 0 when none.
PairSelection findPairSelection(const std::vector<ExchangeInfo>& exchanges, const std::string& selectedExchange,
                                const std::string& selectedPair);

// Positions out of the list's range go back to 0.
PairSelection clampPairSelection(const std::vector<ExchangeInfo>& exchanges, PairSelection selection);

// One text per chip ("name\npair"), to see when the list changed.
std::vector<std::string> pairListKeys(const std::vector<ExchangeInfo>& exchanges);

// Whether keys (pairListKeys) still describe the list.
bool pairListMatches(const std::vector<ExchangeInfo>& exchanges, const std::vector<std::string>& keys);

// The page asks the App's market refreshes (which decide for themselves
// whether to fetch) at most this often: a failing service is not asked
// again every frame. lastAsked below 0 means never.
inline constexpr double kRefreshSpacingSeconds = 15.0;
bool refreshDue(double lastAsked, double now);

// Between the spaced refreshes the page still asks for the selected pair's
// candles at once when the chart shows another pair, unless that pair was
// asked for within the spacing (a failing exchange waits like the rest).
struct CandleAskFacts {
    std::string wantedKey;   // the selected pair's key; empty without a candle interface
    std::string chartedKey;  // the pair the App's chart holds
    bool inFlight = false;
    std::string askedKey;    // the pair last asked for this way
    double askedAt = -1.0;
    double now = 0.0;
};
bool askCandlesNow(const CandleAskFacts& facts);

// The stored chart interval (0..4) and style (0..1); other values keep the
// current ones.
int storedChartInterval(int stored, int current);
int storedChartStyle(int stored, int current);

// ---- Portfolio style keys ----

struct StyleKeyFacts {
    bool haveSettings = false;
    bool managerOpen = false;
    bool textInput = false;  // a text field takes the keys
    bool ctrlHeld = false;
    bool left = false;       // pressed this frame (repeats count)
    bool right = false;
    int style = 0;           // portfolio_style now
};
// The new style, or -1 for none. Right wins when both were pressed.
int nextPortfolioStyle(const StyleKeyFacts& facts);

// ---- Portfolio rows ----

struct RowMetrics {
    float row = 0.0f;
    float gap = 0.0f;
    float head = 0.0f;  // the table's header row
};
// Table (0): rows 48 s, gaps 2 s, header 8 s + caption; cards (1): 68 s and
// sm·d; spotlight (2 and anything else): 92 s and sm·d, no header.
RowMetrics portfolioRowMetrics(int style, float s, float smD, float captionSize);

// The height the page reserves for the rows panel: up to four rows with the
// gaps between them, the header and one gap more; 0 without entries.
float portfolioBlockHeight(int visibleEntries, const RowMetrics& metrics);

}  // namespace market_rules

}  // namespace quorvex::ui
