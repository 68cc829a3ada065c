#pragma once
// The home page's decisions, free of ImGui: stepping between layouts, easing
// the shown balances, the texts of amounts and prices, the recent block's row
// count and the classic layout's grid and status line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/pages/balance_layouts.h"

namespace quorvex::ui::balance_rules {

// ---- Layout switching ----
// The id the arrow keys lead to from current among the enabled options, with
// wrap; Left wins when both were pressed. Empty when nothing steps (no key,
// or no enabled option).
std::optional<std::string> stepLayout(const std::vector<BalanceLayoutOption>& options, const std::string& current,
                                      bool left, bool right);
// The name of the first option with that id (enabled or not), else the id.
std::string layoutDisplayName(const std::vector<BalanceLayoutOption>& options, const std::string& id);
// The id the page draws: the setting when it is set, else the default.
std::string currentLayoutId(const std::string& setting, const std::string& defaultId);

// ---- Easing ----
inline constexpr double kDefaultLerpSpeed = 8.0;
// The share of the gap closed this frame, at most 1. A speed of 0 or less
// counts as absent: it would freeze the shown balances at old values.
double easeFactor(double schemaSpeed, double dt, bool reduceMotion);
// One frame of one shown value toward its target; lands exactly within 1e-9.
double easeToward(double shown, double target, double k);

// ---- Texts ----
std::string formatUsdValue(double amount, double price);
// "-" for a payment out, none for a move between own addresses ("shield",
// "move"), "+" otherwise, then "%.4f QRVX" of the size; no sign on an amount
// that reads 0.0000.
std::string formatSignedAmount(const std::string& type, double amount);
// The classic card's unconfirmed badge: "+%.4f" of what is still coming in,
// no sign on an amount that reads 0.0000.
std::string unconfirmedBadgeText(double unconfirmed);
// The recent block's kind text of a row type: "Sent", "Received", "Mined",
// "Shielded", "Moved", or the type itself.
std::string recentKindText(const std::string& type);
// A balance figure by format (its one "%...f" conversion takes value), or,
// when the figures are not known (the node's were refused and no good ones
// came), the format with "—" in the figure's place.
std::string balanceFigureText(const char* format, double value, bool known);
// What stands in for a figure that is not known.
inline constexpr const char* kUnknownFigure = "\xE2\x80\x94";
// "$%.2f USD" of total x price, or "$-.-- USD".
std::string formatUsdCaption(double total, double price);
// "$%.4f" / "$%.6f" / "$%.8f" by size, "$--.--" without a price.
std::string formatMarketPrice(double price);
// Sign text of the 24-hour change, drawn before its size ("%.1f" of
// |change|): "+" above 0, "-" below, "" for a change that reads 0.0.
const char* changeSign(double change24h);
// Share of the shielded part in percent; 0 when the total is about 0.
double shieldedShare(double shielded, double total);

// ---- Sparkline ----
struct Point {
    float x = 0.0f;
    float y = 0.0f;
};
// The polyline of the values inside the box; empty for fewer than two.
std::vector<Point> sparklinePoints(const std::vector<double>& values, float left, float top, float right,
                                   float bottom);

// ---- Recent block ----
// Rows shown: (budget - header) / pitch, raised to 1, capped at 4, and no
// more than there are transactions.
int recentRowCount(float heightBudget, float headerHeight, float rowPitch, std::size_t transactions);

// ---- Classic layout ----
enum class SizeClass { Compact, Normal, Expanded };
SizeClass sizeClass(float width, float height, float s, float compactW, float compactH, float expandedW,
                    float expandedH);

struct ColumnFacts {
    SizeClass size = SizeClass::Normal;
    float availWidth = 0.0f;
    float s = 1.0f;
    int numCols = 4;      // card-num-cols
    int compactCols = 2;  // card-compact-cols
    int narrowCols = 1;   // card-narrow-cols
    float narrowWidth = 400.0f;
};
// At least 1: a theme's 0 or less would leave no usable grid.
int classicColumns(const ColumnFacts& f);

struct CardHeightFacts {
    float overline = 0.0f;  // font sizes
    float subtitle1 = 0.0f;
    float caption = 0.0f;
    float padding = 0.0f;  // P
    float s = 1.0f;
    float overlineValueGap = 6.0f;
    float cardHeight = 80.0f;     // negative: absent
    float cardMinHeight = 70.0f;  // fallback applied
    float lg = 12.0f;             // spacing tokens
    float md = 8.0f;
    float density = 1.0f;
    float v = 1.0f;
};
float classicCardHeight(const CardHeightFacts& f);

enum class StatusLine { None, Syncing, Mining, Stale, StaleOld };
struct StatusFacts {
    bool syncing = false;
    int headers = 0;
    bool generating = false;
    bool connected = false;
    std::int64_t lastCoreRefresh = 0;
    std::int64_t now = 0;
};
// Syncing wins over mining, mining over stale data; stale after 44 s, old
// (error colour) after 179 s.
StatusLine classicStatusLine(const StatusFacts& f);

}  // namespace quorvex::ui::balance_rules
