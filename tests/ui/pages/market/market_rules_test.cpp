// The market page's pure rules by tables: price texts, the chart's points,
// candles, change and time labels, the selected pair, the stored chart
// choices, the portfolio style keys and the reserved portfolio height.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ui/pages/balance/balance_rules.h"
#include "ui/pages/market/market_rules.h"
#include "services/market_refresh_rules.h"
#include "util/exchange_data.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace mr = quorvex::ui::market_rules;

// A fixed current time in seconds. Every series below is placed relative to it, so window cuts do
// not depend on the clock.
constexpr std::int64_t kNow = 1'700'000'000;

// The cases show three precisions: four decimals from 0.01 up (1234.56789 rounds to 1234.5679),
// six from 0.0001 up to below 0.01, and eight below that, zero and negatives included.
TEST(MarketTexts, PriceByItsSize) {
    struct Case {
        double price;
        const char* text;
    };
    const Case cases[] = {
        {0.01, "$0.0100"},       {0.00999, "$0.009990"},  {0.00005, "$0.00005000"},
        {0.0, "$0.00000000"},    {-2.5, "$-2.50000000"},  {1234.56789, "$1234.5679"},
        {0.0001, "$0.000100"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatPrice(c.price), c.text) << c.price;
}

// No figure from outside ever prints as "$-nan" or as hundreds of digits.
TEST(MarketTexts, LargeAndNonFiniteValuesStayShort) {
    struct Case {
        double value;
        const char* price;    // formatPrice
        const char* compact;  // formatCompactUsd
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {std::nan(""), "\xE2\x80\x94", "\xE2\x80\x94"},
        {-std::nan(""), "\xE2\x80\x94", "\xE2\x80\x94"},
        {inf, "\xE2\x80\x94", "\xE2\x80\x94"},
        {-inf, "\xE2\x80\x94", "\xE2\x80\x94"},
        {1e308, "$1e+308", "$1e+308"},
        {-1e308, "$-1e+308", "$-1e+308"},
        {2.5e12, "$2.50T", "$2.50T"},
        {999999.0, "$999999.0000", "$1000.00K"},
        {1e6, "$1.00M", "$1.00M"},
        {-2e6, "$-2e+06", "$-2e+06"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatPrice(c.value), c.price) << c.value;
        EXPECT_EQ(formatCompactUsd(c.value), c.compact) << c.value;
    }
    // A NaN or infinite change reads as +0.00%. A finite one keeps its sign and two decimals, and
    // a huge finite one uses exponent form.
    const struct {
        double percent;
        const char* text;
    } changes[] = {{3.25, "+3.25%"},          {-3.78, "-3.78%"},  {0.0, "+0.00%"},
                   {std::nan(""), "+0.00%"}, {inf, "+0.00%"},    {1e308, "+1e+308%"},
                   {-1e308, "-1e+308%"},     {999999.994, "+999999.99%"}};
    for (const auto& c : changes) EXPECT_EQ(formatChangePercent(c.percent), c.text) << c.percent;
}

// Five grid labels of the price axis: their precision follows the range, so
// no two read alike, narrow or wide, and none is "$-nan" or overlong.
TEST(MarketPriceAxis, TickLabelsDifferForNarrowAndWideRanges) {
    struct Case {
        const char* name;
        double low, high;
        const char* top;  // the first label
    };
    const Case cases[] = {
        {"flat live series", 0.0421, 0.0421, "$0.04236"},
        {"a narrow live series", 0.04210, 0.04212, "$0.0421224"},
        {"one percent", 0.0420, 0.0424, "$0.04245"},
        {"a day's swing", 0.0390, 0.0455, "$0.0463"},
        {"cents to dollars", 0.05, 3.0, "$3.35"},
        {"dollars to thousands", 10.0, 1000.0, "$1118.80"},
        {"tiny prices", 0.00000012, 0.00000015, "$0.0000001536"},
        {"a million", 1e6, 1.000001e6, "$1000001.12"},
        {"the whole double range", -1e308, 1e308, "$1.24e+15"},
        {"infinities", -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), nullptr},
        {"not a number", std::nan(""), 0.0421, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mr::PriceRange range = mr::paddedPriceRange(c.low, c.high);
        ASSERT_TRUE(std::isfinite(range.lo) && std::isfinite(range.hi));
        ASSERT_LT(range.lo, range.hi);
        const std::array<std::string, 5> labels = mr::axisTickLabels(range);
        // Ranges with non-finite ends have no fixed top label, so only the general checks below
        // apply to them.
        if (c.top) {
            EXPECT_EQ(labels[0], c.top);
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].find("nan"), std::string::npos) << labels[i];
            EXPECT_EQ(labels[i].find("inf"), std::string::npos) << labels[i];
            EXPECT_LE(labels[i].size(), 16u) << labels[i];
            for (std::size_t j = i + 1; j < labels.size(); ++j) EXPECT_NE(labels[i], labels[j]) << i << " " << j;
        }
    }
    // Decimals grow as the argument shrinks and stay between 2 and 10: 0.0001 gives 5, 1e-15 is
    // capped at 10, and NaN falls back to 2.
    EXPECT_EQ(mr::axisLabelDecimals(0.0001), 5);
    EXPECT_EQ(mr::axisLabelDecimals(250.0), 2);
    EXPECT_EQ(mr::axisLabelDecimals(1e-15), 10);
    EXPECT_EQ(mr::axisLabelDecimals(std::nan("")), 2);
}

TEST(MarketTexts, TheHomePageKeepsItsPlaceholderButSharesTheThresholds) {
    // The home page shows its placeholder for zero, negative and NaN prices. Each positive price
    // in the list formats exactly as formatPrice does.
    EXPECT_EQ(balance_rules::formatMarketPrice(0.0), "$--.--");
    EXPECT_EQ(balance_rules::formatMarketPrice(-1.0), "$--.--");
    EXPECT_EQ(balance_rules::formatMarketPrice(std::nan("")), "$--.--");
    for (const double p : {0.01, 0.00999, 0.00005, 3.25}) EXPECT_EQ(balance_rules::formatMarketPrice(p), formatPrice(p));
}

// Units start at 1000 (K), then M and B. 999.99 stays plain, and a negative value keeps its sign
// after the dollar.
TEST(MarketTexts, CompactUsd) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{1500.0, "$1.50K"},      {999.99, "$999.99"}, {1e6, "$1.00M"},
                          {1e9, "$1.00B"},         {2875000.0, "$2.88M"}, {0.0, "$0.00"},
                          {999999.0, "$1000.00K"}, {-5.0, "$-5.00"}};
    for (const Case& c : cases) EXPECT_EQ(formatCompactUsd(c.value), c.text) << c.value;
}

// Under 45 s the fallback text is used. After that come minutes, rounded so 5399 s reads ~90m;
// hours from 5400 s; days from two days; weeks from two weeks; and months from 7776000 s, that is
// 90 days.
TEST(MarketChartAges, LabelsByAge) {
    struct Case {
        double age;
        const char* text;
    };
    const Case cases[] = {{0, "Now"},        {44, "Now"},        {45, "~1m"},         {5399, "~90m"},
                          {5400, "~2h"},     {7200, "~2h"},      {172800, "~2d"},     {1209600, "~2w"},
                          {7775999, "~13w"}, {7776000, "~3mo"},  {31536000, "~12mo"}};
    for (const Case& c : cases) EXPECT_EQ(mr::ageLabel(c.age, "Now"), c.text) << c.age;
}

// In the hour window (interval 1) only the point 100 s old falls inside, since 5000 s is past the
// hour. One point is not a chart, so the live history is drawn, with times 60 s apart ending at
// now.
TEST(MarketChartPrep, AWindowWithOnePointFallsBackToTheLiveSeries) {
    MarketInfo m;
    m.chartDay = {{kNow - 7200, 1.0}, {kNow - 5000, 1.5}, {kNow - 100, 2.0}};
    m.priceHistory = {0.5, 0.6, 0.7};
    mr::PreparedChart chart;
    mr::prepareChart(1, m, kNow, chart);
    EXPECT_EQ(chart.values, (std::vector<double>{0.5, 0.6, 0.7}));
    EXPECT_EQ(chart.times, (std::vector<std::int64_t>{kNow - 120, kNow - 60, kNow}));
    EXPECT_TRUE(chart.candles.empty()) << "no exchange data, no candles";

    // Two points in the hour are the chart.
    m.chartDay.push_back({kNow - 50, 2.2});
    // With a second point 50 s old, the day series has two points in the hour and replaces the
    // fallback.
    mr::prepareChart(1, m, kNow, chart);
    EXPECT_EQ(chart.values, (std::vector<double>{2.0, 2.2}));
    EXPECT_EQ(chart.times, (std::vector<std::int64_t>{kNow - 100, kNow - 50}));
}

TEST(MarketChartPrep, ExchangeClosesReplaceTheServiceSeriesOnlyWithExchangeData) {
    MarketInfo m;
    m.chartYear = {{kNow - 3 * 86400, 1.0}, {kNow - 86400, 2.0}};
    // The daily closes are given out of order, with the ten-day point last, and the week window
    // still drops it.
    m.exchangeClosesDaily = {{kNow - 2 * 86400, 5.0}, {kNow - 86400, 6.0}, {kNow - 10 * 86400, 4.0}};
    m.exchangeCandlesDaily = {{kNow - 2 * 86400, 5, 7, 4, 5.5}, {kNow - 86400, 5.5, 8, 5, 6}};
    mr::PreparedChart chart;
    // Before exchangeChartLoaded is set, the week window draws the service's year series and no
    // candles.
    mr::prepareChart(3, m, kNow, chart);
    EXPECT_EQ(chart.values, (std::vector<double>{1.0, 2.0}));
    EXPECT_TRUE(chart.candles.empty());
    m.exchangeChartLoaded = true;
    mr::prepareChart(3, m, kNow, chart);
    EXPECT_EQ(chart.values, (std::vector<double>{5.0, 6.0})) << "the week window drops the ten-day point";
    EXPECT_EQ(chart.candles.size(), 2u);
}

// Live draws only priceHistory. With it empty there are no points, and exchange candles are not
// drawn in this interval.
TEST(MarketChartPrep, LiveIntervalWithoutHistoryHasNoPointsEvenWithCandles) {
    MarketInfo m;
    m.exchangeChartLoaded = true;
    m.exchangeCloses5m = {{kNow - 600, 1.0}, {kNow - 300, 1.1}};
    m.exchangeCandles5m = {{kNow - 600, 1, 1.2, 0.9, 1.0}, {kNow - 300, 1, 1.2, 0.9, 1.1}};
    mr::PreparedChart chart;
    mr::prepareChart(0, m, kNow, chart);
    EXPECT_TRUE(chart.values.empty());
    EXPECT_TRUE(chart.times.empty());
    EXPECT_TRUE(chart.candles.empty());
}

TEST(MarketChartPrep, FiveMinuteCandlesOfADayMergeIntoHours) {
    // Two values of now: one on an hour boundary, and kNow, which lies 800 s past one since kNow
    // modulo 3600 is 800. Each day of 288 five-minute candles, 300 s apart, ends exactly at now.
    for (const std::int64_t now : {std::int64_t{1'699'999'200}, kNow}) {  // on an hour boundary, and off it
        MarketInfo m;
        m.exchangeChartLoaded = true;
        for (int i = 0; i < 288; ++i) {
            const double base = 1.0 + 0.01 * i;
            m.exchangeCandles5m.push_back(
                {now - 86100 + 300 * i, base, base + 0.5 + 0.001 * (i % 7), base - 0.5 - 0.001 * (i % 5), base + 0.002});
        }
        m.exchangeCloses5m = services::closeSeries(m.exchangeCandles5m);
        mr::PreparedChart chart;
        mr::prepareChart(2, m, now, chart);
        ASSERT_TRUE(chart.candles.size() == 24 || chart.candles.size() == 25) << chart.candles.size();

        // Against a plain grouping by hour.
        std::vector<PriceCandle> expected;
        // The reference floors each time to its hour. A new hour opens a candle with that candle's
        // open; later candles in the same hour raise the high, lower the low and set the close.
        for (const PriceCandle& c : m.exchangeCandles5m) {
            const std::int64_t hour = c.time / 3600 * 3600;
            if (!expected.empty() && expected.back().time == hour) {
                expected.back().high = std::max(expected.back().high, c.high);
                expected.back().low = std::min(expected.back().low, c.low);
                expected.back().close = c.close;
            } else {
                expected.push_back({hour, c.open, c.high, c.low, c.close});
            }
        }
        EXPECT_EQ(chart.candles, expected);
        EXPECT_EQ(chart.candles.front().open, m.exchangeCandles5m.front().open) << "first open";
        EXPECT_EQ(chart.candles.back().close, m.exchangeCandles5m.back().close) << "last close";
        // mergeHourly alone gives the same candles as the day interval of prepareChart.
        EXPECT_EQ(mr::mergeHourly(m.exchangeCandles5m), expected);
    }
}

TEST(MarketChartPrep, ComputedChangeReplacesTheDayChangeForIntervalsOneToFour) {
    MarketInfo m;
    m.change24h = -3.0;
    m.priceHistory = {2.0, 2.5};
    m.chartDay = {{kNow - 80000, 1.0}, {kNow - 1000, 1.5}, {kNow - 500, 1.2}};
    m.chartYear = {{kNow - 20 * 86400, 4.0}, {kNow - 86400, 3.0}};
    // The hour uses the two day points inside the last hour, (1.2 - 1.5) / 1.5 = -20%. The month
    // uses the year series, (3.0 - 4.0) / 4.0 = -25%. The other intervals show the service's -3.
    struct Case {
        int interval;
        double change;
        const char* label;
    };
    // The day range over the service's own series shows the service's 24 h
    // change: the page has one 24 h figure from the service, not two. The
    // week has one point only, so it shows the live series, which stands
    // for no range: the 24 h figure again, not a "7d" change of a few minutes.
    const Case cases[] = {{0, -3.0, "24h"}, {1, -20.0, "1h"}, {2, -3.0, "24h"}, {3, -3.0, "24h"}, {4, -25.0, "30d"}};
    for (const Case& c : cases) {
        mr::PreparedChart chart;
        mr::prepareChart(c.interval, m, kNow, chart);
        EXPECT_NEAR(chart.changePercent, c.change, 1e-9) << c.interval;
        EXPECT_EQ(chart.changePositive, c.change >= 0.0) << c.interval;
        EXPECT_STREQ(chart.changeLabel, c.label) << c.interval;
        EXPECT_FALSE(chart.changeFromExchange) << c.interval;
    }
    // Interval 3 keeps the live series here (one point in the week): 2.0 -> 2.5.
    mr::PreparedChart chart;
    // Only the point one day old lies in the week, the one 20 days back being outside it. So the
    // live history, 2.0 then 2.5, is what gets drawn.
    m.chartYear = {{kNow - 20 * 86400, 4.0}, {kNow - 86400, 3.0}};
    mr::prepareChart(3, m, kNow, chart);
    EXPECT_EQ(chart.values, (std::vector<double>{2.0, 2.5}));
}

// One figure per meaning: every 24 h change on the page is the service's,
// except one worked out from an exchange's candles, which names its source;
// the live series (also as a fallback) stands for no range and shows the
// service's figure.
TEST(MarketChartPrep, OneDayChangePerSource) {
    MarketInfo m;
    m.change24h = 3.25;
    m.priceHistory = {0.0421, 0.0405};
    m.chartDay = {{kNow - 80000, 0.0440}, {kNow - 100, 0.0420}};
    m.exchangeCloses5m = {{kNow - 86000, 0.0430}, {kNow - 300, 0.0413}};
    m.exchangeCandles5m = {{kNow - 86000, 0.043, 0.044, 0.042, 0.043}, {kNow - 300, 0.042, 0.042, 0.041, 0.0413}};
    struct Case {
        const char* name;
        int interval;
        bool exchange;
        double change;
        const char* label;
        bool fromExchange;
    };
    const Case cases[] = {
        {"live", 0, false, 3.25, "24h", false},
        {"live with exchange data", 0, true, 3.25, "24h", false},
        {"day over the service's series", 2, false, 3.25, "24h", false},
        {"day over an exchange's closes", 2, true, (0.0413 - 0.0430) / 0.0430 * 100.0, "24h", true},
        {"hour falling back to the live series", 1, false, 3.25, "24h", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.exchangeChartLoaded = c.exchange;
        mr::PreparedChart chart;
        mr::prepareChart(c.interval, m, kNow, chart);
        EXPECT_NEAR(chart.changePercent, c.change, 1e-9);
        EXPECT_STREQ(chart.changeLabel, c.label);
        EXPECT_EQ(chart.changeFromExchange, c.fromExchange);
    }
    // The exchange's figure carries its name.
    std::vector<ExchangeInfo> list(1);
    list[0].name = "OurBit";
    list[0].tickers.resize(1);
    list[0].tickers[0].identifier = "ourbit";
    list[0].tickers[0].base = "QRVX";
    list[0].tickers[0].target = "USDT";
    EXPECT_EQ(mr::chartExchangeName(list, "ourbit:QRVX/USDT"), "OurBit");
    EXPECT_EQ(mr::chartExchangeName(list, "tradeport:QRVX/USDT"), "");
    EXPECT_EQ(mr::chartExchangeName(list, ""), "");
    EXPECT_EQ(mr::changeLabelWithSource("24h", "OurBit"), "24h \xC2\xB7 OurBit");
    EXPECT_EQ(mr::changeLabelWithSource("7d", ""), "7d");
    EXPECT_EQ(mr::changePillText(-3.953, mr::changeLabelWithSource("24h", "OurBit")), "-3.95% 24h \xC2\xB7 OurBit");
}

// Both calls have the same length and interval, so the values buffer keeps its address and is not
// reallocated, while the times are rebuilt to end at the new now.
TEST(MarketChartPrep, TheBuffersAreReusedFrameToFrame) {
    MarketInfo m;
    m.priceHistory.assign(24, 1.0);
    mr::PreparedChart chart;
    mr::prepareChart(0, m, kNow, chart);
    const double* data = chart.values.data();
    mr::prepareChart(0, m, kNow + 60, chart);
    EXPECT_EQ(chart.values.data(), data);
    EXPECT_EQ(chart.times.back(), kNow + 60);
}

// The change names the span its points cover: a range's label only when
// they reach it, else the span itself ("2h", not "30d").
TEST(MarketChartPrep, TheChangeNamesTheSpanItsPointsCover) {
    // Builds count closes spacing seconds apart, the last one lastAge seconds before now, with
    // rising values so each series has a change.
    const auto closes = [](std::int64_t spacing, int count, std::int64_t lastAge) {
        std::vector<PricePoint> points;
        for (int i = count - 1; i >= 0; --i) {
            points.push_back({kNow - lastAge - i * spacing, 1.0 + 0.01 * (count - i)});
        }
        return points;
    };
    // A series names the range only when its points cover it; otherwise the span from the first
    // point to the last is named. For example, 25 five-minute closes span 24 × 300 = 7200 s and
    // show 2h, and 121 of them span 36000 s and show 10h.
    struct Case {
        const char* name;
        int interval;
        std::vector<PricePoint> fiveMinute, daily;
        std::string pill;  // the label the page shows (without a source)
    };
    const Case cases[] = {
        {"two hours of five-minute closes in the 1M range", 4, {}, closes(300, 25, 0), "2h"},
        {"a month of daily closes", 4, {}, closes(86400, 30, 3600), "30d"},
        {"a week of daily closes ending at today's open", 3, {}, closes(86400, 7, 80000), "7d"},
        {"three days of daily closes in the 1W range", 3, {}, closes(86400, 3, 3600), "2d"},
        {"two closes nineteen days apart in the 1M range", 4, {}, {{kNow - 20 * 86400, 4.0}, {kNow - 86400, 3.0}},
         "19d"},
        {"an hour of five-minute closes", 1, closes(300, 12, 60), {}, "1h"},
        {"twenty minutes in the 1H range", 1, closes(300, 5, 0), {}, "20m"},
        {"a day of five-minute closes", 2, closes(300, 288, 0), {}, "24h"},
        {"ten hours in the 1D range", 2, closes(300, 121, 0), {}, "10h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarketInfo m;
        m.exchangeChartLoaded = true;
        m.exchangeCloses5m = c.fiveMinute;
        m.exchangeClosesDaily = c.daily;
        mr::PreparedChart chart;
        mr::prepareChart(c.interval, m, kNow, chart);
        // Every case has at least two exchange points, so the change comes from the exchange.
        ASSERT_GE(chart.values.size(), 2u);
        EXPECT_TRUE(chart.changeFromExchange);
        EXPECT_EQ(mr::chartChangeLabel(chart, ""), c.pill);
    }
    // The span in other languages, and with its source.
    MarketInfo m;
    m.exchangeChartLoaded = true;
    // Five-minute spacing in the daily slot still spans only two hours, so the month range names
    // 2h and the source is appended after it.
    m.exchangeClosesDaily = closes(300, 25, 0);
    mr::PreparedChart chart;
    mr::prepareChart(4, m, kNow, chart);
    EXPECT_EQ(mr::chartChangeLabel(chart, "OurBit"), "2h \xC2\xB7 OurBit");
    // The pill for a series spanning two hours must not claim 30d.
    EXPECT_EQ(mr::changePillText(chart.changePercent, mr::chartChangeLabel(chart, "")).find("30d"), std::string::npos);

    struct Span {
        std::int64_t seconds;
        const char* label;
    };
    // spanLabel rounds to whole minutes with a floor of 1m, so 0, 29, 31 and negative spans read
    // 1m and 90 s reads 2m. Hours start at 5400 s and run up to 48h, and days start at 172800 s.
    const Span spans[] = {{0, "1m"},        {29, "1m"},      {31, "1m"},      {90, "2m"},     {5399, "90m"},
                          {5400, "2h"},     {7200, "2h"},    {172799, "48h"}, {172800, "2d"}, {19 * 86400, "19d"},
                          {-5, "1m"}};
    for (const Span& sp : spans) EXPECT_EQ(mr::spanLabel(sp.seconds), sp.label) << sp.seconds;
}

// The cases agree with coverage meaning span plus one spacing reaching the window, the spacing
// being span over count - 1, capped at a day. For example, 3300 s over 11 gaps is 300 s, and 3600
// s covers the hour. Two points 19 days apart cap their spacing at a day, giving 20 days, which is
// short of 30.
TEST(MarketChartPrep, PointsCoverARange) {
    struct Case {
        std::int64_t span;
        std::size_t count;
        std::int64_t window;
        bool covers;
    };
    const Case cases[] = {
        {29 * 86400, 30, 30 * 86400, true},   // daily closes of a month
        {6 * 86400, 7, 7 * 86400, true},      // a week's closes from its first midnight
        {7200, 25, 30 * 86400, false},        // two hours
        {19 * 86400, 2, 30 * 86400, false},   // two points far apart: the spacing counts at most a day
        {3300, 12, 3600, true},               // an hour of five-minute closes
        {3000, 11, 3600, false},              // ten minutes short
        {86400, 1, 86400, false},             // one point covers nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mr::pointsCoverRange(c.span, c.count, c.window), c.covers) << c.span << "/" << c.count;
    }
}

// The update line under the chips: when the last good price came, and that
// the latest fetch failed (and when) once one did.
TEST(MarketUpdatedLine, LastGoodTimeAndAFailedFetch) {
    struct Case {
        const char* name;
        const char* lastGood;
        const char* failedAt;
        const char* text;
        bool failed;
    };
    // failed is set only when a failure time is given. Without a good time the line starts with
    // the capitalised failure sentence, and with neither time the line is empty.
    const Case cases[] = {
        {"a good fetch", "2026-12-15 15:31:02", "", "\xC2\xB7 Updated 2026-12-15 15:31:02", false},
        {"the latest fetch failed", "2026-12-15 15:31:02", "2026-12-15 15:32:00",
         "\xC2\xB7 Updated 2026-12-15 15:31:02 \xC2\xB7 the update at 2026-12-15 15:32:00 failed", true},
        {"no price yet and a failure", "", "2026-12-15 15:32:00",
         "\xC2\xB7 The price update at 2026-12-15 15:32:00 failed", true},
        {"nothing yet", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mr::UpdatedLine line = mr::updatedLine(c.lastGood, c.failedAt);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.failed, c.failed);
    }
}

TEST(MarketChangePill, SignAndLabel) {
    // Negative zero and NaN both print as +0.00%, and values round to two decimals, so 3.256
    // becomes +3.26%.
    EXPECT_EQ(mr::changePillText(0.0, "24h"), "+0.00% 24h");
    EXPECT_EQ(mr::changePillText(-0.0, "24h"), "+0.00% 24h");
    EXPECT_EQ(mr::changePillText(3.256, "7d"), "+3.26% 7d");
    EXPECT_EQ(mr::changePillText(-1.234, "30d"), "-1.23% 30d");
    EXPECT_EQ(mr::changePillText(std::nan(""), "1h"), "+0.00% 1h");
}

// Two exchanges: the first with two pairs, the second with one. Each ticker carries its exchange
// identifier, as chart keys need.
std::vector<ExchangeInfo> tickersList() {
    auto pair = [](const char* exchangeId, const char* target) {
        ExchangeTicker t;
        t.base = "QRVX";
        t.target = target;
        t.pair = std::string("QRVX/") + target;
        t.identifier = exchangeId;
        return t;
    };
    return {{"Tradeport", "https://tradeport.example", {pair("tradeport", "USDT"), pair("tradeport", "USDC")}},
            {"OurBit", "https://ourbit.example", {pair("ourbit", "USDT")}}};
}

TEST(MarketPairs, StoredNamesFindTheChartedPair) {
    const std::vector<ExchangeInfo> list = tickersList();
    struct Case {
        const char* exchange;
        const char* pair;
        mr::PairSelection selection;
    };
    // An exact exchange and pair give their positions. An unknown exchange, or a pair the named
    // exchange lacks, gives {0, 0}. An empty exchange name finds the pair on any exchange.
    const Case cases[] = {
        {"OurBit", "QRVX/USDT", {1, 0}},   {"Tradeport", "QRVX/USDC", {0, 1}}, {"Tradeport", "QRVX/USDT", {0, 0}},
        {"Nowhere", "QRVX/USDT", {0, 0}},  {"OurBit", "QRVX/USDC", {0, 0}},    {"", "QRVX/USDC", {0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mr::findPairSelection(list, c.exchange, c.pair), c.selection) << c.exchange << " " << c.pair;
        // The chip and the App's charted ticker never disagree.
        const ExchangeTicker* charted = services::pickChartTicker(list, c.exchange, c.pair);
        // pickChartTicker returns a ticker for every case here, unknown names included, and it is
        // the one at the chip's positions.
        ASSERT_NE(charted, nullptr);
        EXPECT_EQ(&list[static_cast<std::size_t>(c.selection.exchange)].tickers[static_cast<std::size_t>(c.selection.pair)],
                  charted);
    }
    // An empty list, or the built-in registry with names it lacks, gives {0, 0}.
    EXPECT_EQ(mr::findPairSelection({}, "OurBit", "QRVX/USDT"), (mr::PairSelection{0, 0}));
    EXPECT_EQ(mr::findPairSelection(exchangeRegistry(), "Unknown", "X/Y"), (mr::PairSelection{0, 0}));
}

TEST(MarketPairs, OutOfRangePositionsGoBackToZero) {
    const std::vector<ExchangeInfo> list = tickersList();
    // Each index is checked on its own. A pair past the exchange's tickers goes to 0. An exchange
    // past the list goes to 0, and its pair is then checked against the first exchange, so {2, 1}
    // becomes {0, 1}.
    EXPECT_EQ(mr::clampPairSelection(list, {1, 0}), (mr::PairSelection{1, 0}));
    EXPECT_EQ(mr::clampPairSelection(list, {1, 1}), (mr::PairSelection{1, 0}));
    EXPECT_EQ(mr::clampPairSelection(list, {2, 1}), (mr::PairSelection{0, 1}));
    EXPECT_EQ(mr::clampPairSelection(list, {-1, -1}), (mr::PairSelection{0, 0}));
    EXPECT_EQ(mr::clampPairSelection({}, {3, 3}), (mr::PairSelection{0, 0}));
    // pairListKeys yields one key per ticker, three here, and these differ from the registry's
    // keys.
    EXPECT_NE(mr::pairListKeys(list), mr::pairListKeys(exchangeRegistry()));
    EXPECT_EQ(mr::pairListKeys(list).size(), 3u);
}

TEST(MarketChoices, StoredIntervalAndStyleOnlyInRange) {
    struct Case {
        int stored, current, interval, style;
    };
    // Intervals 0 to 4 and styles 0 to 2 are taken from the stored value. Anything else keeps
    // current as passed, even a current style of 4.
    const Case cases[] = {{0, 4, 0, 0}, {4, 1, 4, 1}, {7, 4, 4, 4}, {3, 1, 3, 1}, {-1, 2, 2, 2}, {1, 0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(mr::storedChartInterval(c.stored, c.current), c.interval) << c.stored;
        EXPECT_EQ(mr::storedChartStyle(c.stored, c.current), c.style) << c.stored;
    }
}

TEST(MarketStyleKeys, ArrowsStepTheStyle) {
    struct Case {
        const char* name;
        mr::StyleKeyFacts facts;
        int next;
    };
    auto facts = [](bool left, bool right, int style) {
        mr::StyleKeyFacts f;
        f.haveSettings = true;
        f.left = left;
        f.right = right;
        f.style = style;
        return f;
    };
    mr::StyleKeyFacts managerOpen = facts(false, true, 0);
    managerOpen.managerOpen = true;
    mr::StyleKeyFacts typing = facts(false, true, 0);
    typing.textInput = true;
    mr::StyleKeyFacts ctrl = facts(true, false, 0);
    ctrl.ctrlHeld = true;
    mr::StyleKeyFacts noSettings = facts(false, true, 0);
    noSettings.haveSettings = false;
    // Three styles step round: right adds one and left subtracts one, wrapping, and right wins
    // when both are held. -1 means no change, as with no key, an open manager, a focused text
    // field, Ctrl or no settings. A stored 7 counts as style 0 before the step.
    const Case cases[] = {
        {"right", facts(false, true, 0), 1},        {"right wraps", facts(false, true, 2), 0},
        {"left", facts(true, false, 1), 0},         {"left wraps", facts(true, false, 0), 2},
        {"both: one step right", facts(true, true, 1), 2},
        {"none", facts(false, false, 1), -1},       {"manager open", managerOpen, -1},
        {"text field", typing, -1},                 {"ctrl", ctrl, -1},
        {"no settings", noSettings, -1},            {"stored 7 reads as 0", facts(false, true, 7), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(mr::nextPortfolioStyle(c.facts), c.next) << c.name;
}

TEST(MarketPortfolioBlock, HeightByEntriesAndStyle) {
    const float s = 1.0f, smD = 4.0f, caption = 11.0f;
    struct Case {
        int style;
        int entries;
        float height;
    };
    // The reserved height is the head (style 0 only), at most four rows, the gaps between them and
    // a margin after. Style 0 with two entries is 19 + 2 × 48 + 2 + 2 = 119, and five entries
    // reserve as much as four.
    const Case cases[] = {
        {0, 0, 0.0f},   {0, 1, 19 + 48 + 2},           {0, 2, 2 + 19 + 96 + 2},  {0, 4, 6 + 19 + 192 + 2},
        {0, 5, 6 + 19 + 192 + 2},                      {1, 0, 0.0f},             {1, 1, 68 + 4},
        {1, 3, 8 + 204 + 4},                           {1, 4, 4 * 4 + 4 * 68},   {1, 5, 4 * 4 + 4 * 68},
        {2, 1, 92 + 4}, {2, 4, 12 + 368 + 4},          {2, 9, 12 + 368 + 4},
    };
    for (const Case& c : cases) {
        const mr::RowMetrics metrics = mr::portfolioRowMetrics(c.style, s, smD, caption);
        EXPECT_FLOAT_EQ(mr::portfolioBlockHeight(c.entries, metrics), c.height) << c.style << "/" << c.entries;
    }
    // Doubling the scale, gap and caption doubles row, gap and head alike.
    const mr::RowMetrics doubled = mr::portfolioRowMetrics(0, 2.0f, 8.0f, 22.0f);
    EXPECT_FLOAT_EQ(doubled.row, 96.0f);
    EXPECT_FLOAT_EQ(doubled.gap, 4.0f);
    EXPECT_FLOAT_EQ(doubled.head, 38.0f);
}

TEST(MarketRefreshSpacing, SpacedCallsAndTheSelectedPairsCandles) {
    // Asks are spaced 15 s apart: 14.9 s after one is too soon and 15 s is due. A clock that went
    // back makes the ask due rather than stalling it.
    EXPECT_TRUE(mr::refreshDue(-1.0, 0.0)) << "never asked";
    EXPECT_FALSE(mr::refreshDue(10.0, 24.9));
    EXPECT_TRUE(mr::refreshDue(10.0, 25.0));
    EXPECT_TRUE(mr::refreshDue(10.0, 3.0)) << "a clock that went back";

    struct Case {
        const char* name;
        mr::CandleAskFacts facts;
        bool ask;
    };
    auto facts = [](const char* wanted, const char* charted, bool inFlight, const char* asked, double askedAt) {
        mr::CandleAskFacts f;
        f.wantedKey = wanted;
        f.chartedKey = charted;
        f.inFlight = inFlight;
        f.askedKey = asked;
        f.askedAt = askedAt;
        f.now = 100.0;
        return f;
    };
    // Candles are asked only when a key is wanted, it differs from the charted key and no fetch
    // runs. An ask for the same key less than 15 s before holds it back (10 s here), while a
    // recent ask for another key does not.
    const Case cases[] = {
        {"shown already", facts("t:QRVX/USDC", "t:QRVX/USDC", false, "", -1), false},
        {"another pair shown", facts("t:QRVX/USDC", "t:QRVX/USDT", false, "", -1), true},
        {"nothing shown", facts("t:QRVX/USDC", "", false, "t:QRVX/USDT", 99), true},
        {"a fetch runs", facts("t:QRVX/USDC", "", true, "", -1), false},
        {"asked a moment ago (failing)", facts("t:QRVX/USDC", "", false, "t:QRVX/USDC", 90), false},
        {"asked 15 s ago", facts("t:QRVX/USDC", "", false, "t:QRVX/USDC", 85), true},
        {"no candle interface", facts("", "", false, "", -1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(mr::askCandlesNow(c.facts), c.ask) << c.name;
}

TEST(MarketPairs, KeysTellWhenTheListChanged) {
    const std::vector<ExchangeInfo> list = tickersList();
    const std::vector<std::string> keys = mr::pairListKeys(list);
    // Keys hold the exchange name, so a name differing only in letter case no longer matches. An
    // extra key, or empty keys against a non-empty list, also mismatch, while two empty sides
    // match.
    EXPECT_TRUE(mr::pairListMatches(list, keys));
    EXPECT_FALSE(mr::pairListMatches(exchangeRegistry(), keys));
    EXPECT_FALSE(mr::pairListMatches(list, {}));
    std::vector<ExchangeInfo> renamed = list;
    renamed[1].name = "OurBiT";
    EXPECT_FALSE(mr::pairListMatches(renamed, keys));
    std::vector<std::string> longer = keys;
    longer.push_back("x\ny");
    EXPECT_FALSE(mr::pairListMatches(list, longer));
    EXPECT_TRUE(mr::pairListMatches({}, {}));
}

}  // namespace
