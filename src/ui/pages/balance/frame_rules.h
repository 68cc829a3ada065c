#pragma once
// Decisions of the frame the card-based home layouts share (donut,
// consolidated, dashboard and the later ones), free of ImGui: shares, ring
// segments, market texts, card heights, tile placement, upper-casing, the
// minimal separator's dashes, the two-row mini cards and the privacy gauge.
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui::balance_rules {

// ---- Shares ----
// The shielded part of the total, 0 to 1. A total that is 0 in single
// precision gives zeroShare (0.5: two equal halves; the gauge uses 0).
double frameShieldedShare(double shielded, double total, double zeroShare = 0.5);
// The share a layout draws as a split of the total (ring segments, share
// bars, the gauge's arc and needle): frameShieldedShare's while the total is
// known, none while it is not (the node's figures were refused).
std::optional<double> drawnShieldedShare(double shielded, double total, bool known, double zeroShare = 0.5);

// Which ring segments the donut draws for the shielded share c: shielded
// above 1 %, transparent below 99 %.
struct DonutSegments {
    bool shielded = false;
    bool transparent = false;
};
DonutSegments donutSegments(double share);

// ---- Market texts ----
// Decimals of a price text: 4 from 0.01 up, 8 above 0 and below 0.01, 0 when
// there is no price (no text, or "$--.--").
int framePriceDecimals(double price);
// "$%.4f" / "$%.8f" by framePriceDecimals, "$--.--" without a price.
std::string framePriceText(double price);
// "+1.2%" / "-3.2%"; a change that reads 0.0 has no sign ("0.0%").
std::string frameChangeText(double change24h);

// ---- Cards ----
// A card's height from its content budget and its three keys: the fixed
// height wins when present (not below the budget); otherwise the largest of
// ratio x available height (divided among rows), minimum x s and the budget.
struct CardHeightKeys {
    float budget = 0.0f;
    float fixed = -1.0f;    // negative: absent
    float minimum = 0.0f;   // fallback applied
    float ratio = 0.0f;     // fallback applied
    float availHeight = 0.0f;
    float s = 1.0f;
    int rows = 1;           // the dashboard shares the ratio among its rows
};
float frameCardHeight(const CardHeightKeys& k);

// ---- Dashboard tiles ----
struct TileFacts {
    float availWidth = 0.0f;
    float availHeight = 0.0f;
    float s = 1.0f;
    float compactWidth = 500.0f;   // layout tokens
    float compactHeight = 450.0f;
    float compactCutoff = 500.0f;  // compact-cutoff
    float numCols = 4.0f;          // tile-num-cols
    float compactCols = 2.0f;      // tile-compact-cols
};
struct TileGrid {
    int columns = 4;
    int rows = 1;
};
// Two columns only when compact and narrower than the cutoff; two rows only
// with two columns. At least one column: a theme's 0 would divide by zero.
TileGrid tileGrid(const TileFacts& f);
struct TileCell {
    int column = 0;
    int row = 0;
};
// Four columns: one row; any other count: two per row, as designed (three
// columns overlap the content below).
TileCell tileCell(int index, int columns);
// Height the grid reserves: the rows, plus one gap with two columns.
float tileReservedHeight(const TileGrid& g, float tileHeight, float gap);


// ---- Minimal layout ----
struct Dash {
    float x0 = 0.0f;
    float x1 = 0.0f;
};
// Dashes from left across width, each dashLength long with dashGap between,
// the last cut at the right edge. None for a width or step of 0 or less.
std::vector<Dash> dashSegments(float left, float width, float dashLength, float dashGap);

// ---- Two-row layout ----
// "%.*f" of a mini card's amount; decimals below 0 count as 0.
std::string miniCardAmount(double amount, int decimals);
// "%.0f%%" of part / total, 0 % for a total of about 0.
std::string miniCardShare(double part, double total);

// ---- Shield layout ----
enum class GaugeLevel { Good, Medium, Low };
// The gauge's colour by the theme's thresholds (percent).
GaugeLevel gaugeLevel(double percent, double goodThreshold, double mediumThreshold);
// The verdict by the fixed limits 80 and 50, whatever the theme says.
GaugeLevel privacyVerdict(double percent);
const char* privacyVerdictKey(GaugeLevel verdict);

// ---- Timeline layout ----
// `chart-height` x s when present, else the ratio or the minimum; no budget.
float timelineChartHeight(float chartHeight, float ratio, float minimum, float availHeight, float s);

}  // namespace quorvex::ui::balance_rules
