/*
 * Calculations behind the card layouts' shared frame that do not touch ImGui: shares of the total,
 * ring segments, price and change texts, card heights, dashboard tile placement, separator dashes,
 * mini-card texts and gauge levels. Each function takes plain numbers and returns a value or
 * string; the layouts call them each frame and draw the results.
 */
#include "ui/pages/balance/frame_rules.h"

#include "ui/pages/history/tx_page_rules.h"

#include <algorithm>
#include <cstdio>

namespace quorvex::ui::balance_rules {

double frameShieldedShare(double shielded, double total, double zeroShare) {
    // The test runs in single precision: a total of 1e-12 becomes a float not above 1e-9 and gives
    // zeroShare.
    if (static_cast<float>(total) > 1e-9f) return shielded / total;
    return zeroShare;
}

std::optional<double> drawnShieldedShare(double shielded, double total, bool known, double zeroShare) {
    if (!known) return std::nullopt;
    return frameShieldedShare(shielded, total, zeroShare);
}

// The limits are strict: a share of exactly 0.01 draws no shielded segment, and 0.5 draws both.
DonutSegments donutSegments(double share) { return {share > 0.01, share < 0.99}; }

int framePriceDecimals(double price) {
    // Examples: 0.5 gives "$0.5000", 0.001 gives "$0.00100000", and 0 or a negative price gives
    // the placeholder.
    if (price >= 0.01) return 4;
    if (price > 0.0) return 8;
    return 0;
}

std::string framePriceText(double price) {
    const int decimals = framePriceDecimals(price);
    if (decimals == 0) return "$--.--";
    char buf[64];
    std::snprintf(buf, sizeof buf, "$%.*f", decimals, price);
    return buf;
}

std::string frameChangeText(double change24h) {
    return signedFigureText(change24h >= 0.0 ? "+" : "-", change24h, 1) + "%";
}

float frameCardHeight(const CardHeightKeys& k) {
    // Example: fixed 50 with s 2 and budget 120 gives 120, because the fixed height still cannot
    // go below the budget.
    if (k.fixed >= 0.0f) return std::max(k.budget, k.fixed * k.s);
    // rows is taken as at least 1, so a count of 0 never divides by zero. Example: ratio 0.16 of
    // 600 over one row gives 96.
    const float byRatio = k.ratio * k.availHeight / static_cast<float>(std::max(1, k.rows));
    return std::max({byRatio, k.minimum * k.s, k.budget});
}

TileGrid tileGrid(const TileFacts& f) {
    const bool compact = f.availWidth < f.compactWidth * f.s || f.availHeight < f.compactHeight * f.s;
    // Compact without also being below the cutoff keeps numCols.
    const float count = compact && f.availWidth < f.compactCutoff * f.s ? f.compactCols : f.numCols;
    TileGrid g;
    g.columns = std::max(1, static_cast<int>(count));
    // Any column count other than 2, such as 3, gets one row.
    g.rows = g.columns == 2 ? 2 : 1;
    return g;
}

TileCell tileCell(int index, int columns) {
    if (columns == 4) return {index, 0};
    return {index % 2, index / 2};
}

float tileReservedHeight(const TileGrid& g, float tileHeight, float gap) {
    return tileHeight * static_cast<float>(g.rows) + (g.columns == 2 ? gap : 0.0f);
}

std::vector<Dash> dashSegments(float left, float width, float dashLength, float dashGap) {
    std::vector<Dash> out;
    const float step = dashLength + dashGap;
    // A zero or negative step would never pass right, so it returns no dashes.
    if (width <= 0.0f || dashLength <= 0.0f || step <= 0.0f) return out;
    const float right = left + width;
    for (int i = 0;; ++i) {
        const float x0 = left + static_cast<float>(i) * step;
        if (x0 >= right) break;
        // The last dash is clipped at the right edge. Example: left 0, width 10, dash 4, gap 2
        // gives 0–4, 6–10.
        out.push_back({x0, std::min(x0 + dashLength, right)});
    }
    return out;
}

std::string miniCardAmount(double amount, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, decimals), amount);
    return buf;
}

std::string miniCardShare(double part, double total) {
    char buf[64];
    // A total of 1e-9 or less shows "0%" rather than dividing.
    std::snprintf(buf, sizeof buf, "%.0f%%", total > 1e-9 ? part / total * 100.0 : 0.0);
    return buf;
}

GaugeLevel gaugeLevel(double percent, double goodThreshold, double mediumThreshold) {
    if (percent >= goodThreshold) return GaugeLevel::Good;
    if (percent >= mediumThreshold) return GaugeLevel::Medium;
    return GaugeLevel::Low;
}

GaugeLevel privacyVerdict(double percent) { return gaugeLevel(percent, 80.0, 50.0); }

const char* privacyVerdictKey(GaugeLevel verdict) {
    switch (verdict) {
        case GaugeLevel::Good: return "privacy_great";
        case GaugeLevel::Medium: return "privacy_medium";
        case GaugeLevel::Low: break;
    }
    // Low, and any value outside the three cases, reads as low privacy.
    return "privacy_low";
}

float timelineChartHeight(float chartHeight, float ratio, float minimum, float availHeight, float s) {
    // A present chart-height wins outright; otherwise the larger of ratio × available height and
    // minimum × s.
    if (chartHeight >= 0.0f) return chartHeight * s;
    return std::max(ratio * availHeight, minimum * s);
}

}  // namespace quorvex::ui::balance_rules
