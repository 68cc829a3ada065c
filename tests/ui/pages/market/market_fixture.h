#pragma once
// Fixed market data and a wallet for the market page's tests: a price with
// its service series and history, two days of five-minute candles and a year
// of daily ones, the wallet's addresses and five portfolio entries.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "services/market_refresh_rules.h"
#include "ui/pages/market/market_common.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/market/portfolio_rules.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex::test::market {

inline constexpr std::int64_t kNow = 1'700'000'000;

// A week-long swell, a daily swing and an hourly ripple around 0.042.
inline double priceAt(std::int64_t t) {
    const double s = static_cast<double>(t);
    constexpr double kPi = 3.14159265358979323846;
    return 0.0421 * (1.0 + 0.08 * std::sin(2 * kPi * s / (7 * 86400.0)) + 0.03 * std::sin(2 * kPi * s / 86400.0) +
                     0.01 * std::sin(2 * kPi * s / 3600.0));
}

// Over a year: a slow climb and fall with a nine-day wobble.
inline double yearPriceAt(std::int64_t t) {
    const double s = static_cast<double>(t);
    constexpr double kPi = 3.14159265358979323846;
    return 0.036 + 0.008 * std::sin(2 * kPi * s / (200 * 86400.0)) + 0.0015 * std::sin(2 * kPi * s / (9 * 86400.0));
}

inline double pricingAt(std::int64_t t, std::int64_t step) { return step >= 86400 ? yearPriceAt(t) : priceAt(t); }

inline std::vector<PriceCandle> candles(std::int64_t now, std::int64_t step, int count) {
    std::vector<PriceCandle> out;
    const std::int64_t last = now / step * step;
    for (int i = count - 1; i >= 0; --i) {
        const std::int64_t t = last - i * step;
        const double open = pricingAt(t, step), close = pricingAt(t + step, step), mid = pricingAt(t + step / 2, step);
        out.push_back({t, open, std::max({open, close, mid}) * 1.004, std::min({open, close, mid}) * 0.996, close});
    }
    return out;
}

inline std::vector<PricePoint> series(std::int64_t now, std::int64_t step, int count) {
    std::vector<PricePoint> out;
    for (int i = count - 1; i >= 0; --i) out.push_back({now - i * step, pricingAt(now - i * step, step)});
    return out;
}

// Price, change, volume, cap, the service's series and 24 live prices;
// with exchange data also 576 five-minute and 365 daily candles.
inline void fillMarket(MarketInfo& m, std::int64_t now, bool exchangeData) {
    m.usd = 0.0421;
    m.btc = 6.2e-07;
    m.change24h = 3.25;
    m.volume24h = 18250.5;
    m.marketCap = 2875000.0;
    m.lastUpdated = "2023-11-14 22:13:20";
    m.chartDay = series(now, 300, 288);
    m.chartYear = series(now, 86400, 365);
    m.chartLoaded = true;
    m.priceHistory.clear();
    for (int i = 0; i < 24; ++i) m.priceHistory.push_back(priceAt(now - (23 - i) * 60));
    m.exchangeChartLoaded = exchangeData;
    m.exchangeCandles5m.clear();
    m.exchangeCandlesDaily.clear();
    if (exchangeData) {
        m.exchangeCandles5m = candles(now, 300, 576);
        m.exchangeCandlesDaily = candles(now, 86400, 365);
    }
    m.exchangeCloses5m = services::closeSeries(m.exchangeCandles5m);
    m.exchangeClosesDaily = services::closeSeries(m.exchangeCandlesDaily);
}

inline AddressInfo address(const std::string& text, const char* type, double balance) {
    AddressInfo a(text);
    a.type = type;
    a.balance = balance;
    a.confirmedBalance = balance;
    return a;
}

inline const std::string kSavings = "zs1savings00000000000000000000000000000000000000000000000000000000000000";
inline const std::string kSpending = "zs1spending0000000000000000000000000000000000000000000000000000000000000";
inline const std::string kMining = "t1Miningpayouts000000000000000000";
inline const std::string kSpare = "t1Spareaddress0000000000000000000";

// Two shielded and two transparent addresses, one of them empty; the
// balances and totals match.
inline void fillWallet(WalletState& w) {
    w.connected = true;
    w.zAddresses = {address(kSavings, "shielded", 812.5), address(kSpending, "shielded", 41.25)};
    w.tAddresses = {address(kMining, "transparent", 96.33), address(kSpare, "transparent", 0.0)};
    w.addresses = w.zAddresses;
    w.addresses.insert(w.addresses.end(), w.tAddresses.begin(), w.tAddresses.end());
    w.shieldedBalance = 853.75;
    w.transparentBalance = 96.33;
    w.totalBalance = 950.08;
}

inline Settings::PortfolioEntry entry(const char* label, const char* icon, std::uint32_t colour,
                                      std::vector<std::string> addresses, int basis, bool details) {
    Settings::PortfolioEntry e;
    e.label = label;
    e.icon = icon;
    e.color = colour;
    e.addresses = std::move(addresses);
    e.price_basis = basis;
    e.show_24h = details;
    e.show_sparkline = details;
    e.sparkline_interval = 2;
    return e;
}

// Five entries: USD with trend, BTC, manual EUR, QRVX only, and one whose
// only address is empty (drawn dimmed).
inline std::vector<Settings::PortfolioEntry> entries() {
    Settings::PortfolioEntry manual = entry("Rent reserve", "home", 0xFF6B6BFFu, {kSpending}, 3, false);
    manual.manual_price = 0.039;
    manual.manual_currency = "EUR";
    return {entry("Savings", "savings", 0xFFFF9D4Fu, {kSavings}, 0, true),
            entry("Mining rewards", "pickaxe", 0xFF3DB0FFu, {kMining}, 1, true), manual,
            entry("Cold storage \xE8\xB3\x87\xE7\x94\xA3", "diamond", 0, {kSavings, kSpending}, 2, false),
            entry("Spare change", "toll", 0xFF84DC3Du, {kSpare}, 0, true)};
}

// The context the page would hand over for a chart drawn at scale 1.
inline ui::MarketPageContext chartContext(App& app, std::int64_t now, float chartHeight = 220.0f) {
    ui::MarketPageState& st = ui::marketPageState();
    ui::market_rules::prepareChart(st.chartInterval, app.walletState.market, now, st.chart);
    ui::MarketPageContext c;
    c.app = &app;
    c.chartHeight = chartHeight;
    c.chartTimes = &st.chart.times;
    c.candles = &st.chart.candles;
    c.now = now;
    c.changePercent = st.chart.changePercent;
    c.changePositive = st.chart.changePositive;
    c.changeLabel = ui::market_rules::chartChangeLabel(st.chart, "");
    c.m = ui::marketMetrics(1.0f);
    c.ratioBarHeight = 6.0f;
    return c;
}

// The built-in schema and its layout tokens at scale 1, no overlay open, the
// market page and the portfolio manager at their start.
inline void resetUi(const char* schemaName) {
    ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), schemaName);
    ui::Layout::resetTokens();
    ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
    ui::detail::ResetOverlayState();
    ui::resetMarketPage();
    ui::resetPortfolioManager();
}

// The portfolio section as the page draws it, at scale 1.
inline void renderPortfolio(App& app, std::int64_t now = kNow) {
    ui::MarketPageContext c = chartContext(app, now);
    c.walletHash = app.walletHash();
    const int visible = static_cast<int>(
        ui::portfolio_rules::visibleEntries(app.settings->portfolio_entries, c.walletHash).size());
    ui::setPortfolioHeights(c, 1.0f, visible, app.settings->portfolio_style);
    ui::RenderPortfolio(c);
}

}  // namespace quorvex::test::market
