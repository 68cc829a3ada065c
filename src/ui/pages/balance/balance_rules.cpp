/*
 * Pure helpers for the home page, none of which keep state of their own. Layout ids are stepped
 * and named by scanning the option list. Shown balances ease toward their targets through
 * easeFactor and easeToward, called once per frame. Amounts, prices and figures are turned into
 * text with snprintf. Sparkline points, the recent block's row count, and the classic layout's
 * size class, columns, card height and status line are computed from plain numbers, so tests can
 * check them without a window.
 */
#include "ui/pages/balance/balance_rules.h"

#include "i18n/i18n.h"
#include "services/record_display.h"
#include "ui/pages/history/tx_page_rules.h"

#include "ui/pages/market/market_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::ui::balance_rules {

std::optional<std::string> stepLayout(const std::vector<BalanceLayoutOption>& options, const std::string& current,
                                      bool left, bool right) {
    if (!left && !right) return std::nullopt;
    std::vector<const std::string*> enabled;
    for (const auto& o : options) {
        if (o.enabled) enabled.push_back(&o.id);
    }
    if (enabled.empty()) return std::nullopt;
    const int count = static_cast<int>(enabled.size());
    // When current is not among the enabled ids (disabled or unknown), n stays 0. With three
    // enabled ids, Right then gives the second one and Left gives the last.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (*enabled[i] == current) {
            n = i;
            break;
        }
    }
    // Adding count before subtracting keeps the left step non-negative: with n = 0 and count = 3,
    // (0 + 3 - 1) % 3 = 2.
    const int next = left ? (n + count - 1) % count : (n + 1) % count;
    return *enabled[next];
}

std::string layoutDisplayName(const std::vector<BalanceLayoutOption>& options, const std::string& id) {
    for (const auto& o : options) {
        // With duplicate ids, the first one in list order wins.
        if (o.id == id) return o.name;
    }
    return id;
}

std::string currentLayoutId(const std::string& setting, const std::string& defaultId) {
    return setting.empty() ? defaultId : setting;
}

double easeFactor(double schemaSpeed, double dt, bool reduceMotion) {
    if (reduceMotion) return 1.0;  // however short the frame
    // Example: speed 8 and dt 0.016 give 0.128 of the gap. A 0.2 s stall gives 1.6, which is
    // capped to 1. A negative dt gives 0, so the value holds still.
    const double speed = schemaSpeed > 0.0 ? schemaSpeed : kDefaultLerpSpeed;
    return std::min(1.0, speed * std::max(0.0, dt));
}

double easeToward(double shown, double target, double k) {
    if (std::fabs(target - shown) < 1e-9) return target;
    const double next = shown + (target - shown) * k;
    return std::fabs(target - next) < 1e-9 ? target : next;
}

std::string formatUsdValue(double amount, double price) {
    // The negated comparisons also reject NaN, not only zero and negative inputs.
    if (!(amount > 0.0) || !(price > 0.0)) return {};
    const double v = amount * price;
    char buf[32];
    // Precision grows as the value shrinks: 2.5 gives "$2.50", 0.05 gives "$0.0500" and 0.003
    // gives "$0.003000".
    if (v >= 1.0) {
        std::snprintf(buf, sizeof buf, "$%.2f", v);
    } else if (v >= 0.01) {
        std::snprintf(buf, sizeof buf, "$%.4f", v);
    } else {
        std::snprintf(buf, sizeof buf, "$%.6f", v);
    }
    return buf;
}

std::string formatSignedAmount(const std::string& type, double amount) {
    // A move between own addresses ("shield", "move") came and went nowhere.
    const bool move = isOwnMoveType(type);
    // Only "send" gets "-". Receipts, mined coins and any unknown type fall through to "+".
    return signedFigureText(move ? "" : type == "send" ? "-" : "+", amount, 4) + " QRVX";
}

std::string unconfirmedBadgeText(double unconfirmed) { return signedFigureText("+", unconfirmed, 4); }

std::string balanceFigureText(const char* format, double value, bool known) {
    char buf[256];
    if (known) {
        std::snprintf(buf, sizeof buf, format, value);
        return buf;
    }
    std::string out;
    bool replaced = false;
    // On unknown figures, plain characters are copied and "%%" becomes "%". Only the first
    // conversion is replaced, so "%.8f QRVX" reads "— QRVX".
    for (const char* c = format; *c; ++c) {
        if (*c != '%') {
            out.push_back(*c);
        } else if (c[1] == '%') {
            out.push_back('%');
            ++c;
        } else if (!replaced) {
            // Skip the conversion's flags, width and precision up to its 'f'.
            const char* end = c + 1;
            while (*end && *end != 'f') ++end;
            // If no 'f' follows the '%', the text built so far is returned: "Total %d" gives
            // "Total ".
            if (!*end) break;
            out += kUnknownFigure;
            replaced = true;
            c = end;
        }
    }
    return out;
}

std::string recentKindText(const std::string& type) {
    // Other types go through the category name of a TransactionInfo that carries only the type.
    if (type == "shield") return util::tr("shielded_type");
    if (type == "move") return util::tr("moved_type");
    TransactionInfo entry;
    entry.type = type;
    return transactionCategoryName(entry);
}

std::string formatUsdCaption(double total, double price) {
    const double v = total * price;
    // The negated test sends zero, negative and NaN products to the placeholder.
    if (!(v > 0.0)) return "$-.-- USD";
    char buf[64];
    std::snprintf(buf, sizeof buf, "$%.2f USD", v);
    return buf;
}

std::string formatMarketPrice(double price) {
    if (!(price > 0.0)) return "$--.--";
    return formatPrice(price);
}

const char* changeSign(double change24h) { return figureSign(change24h >= 0.0 ? "+" : "-", change24h, 1); }

// The 1e-9 floor avoids division by zero. Shielded 2.5 of a total of 10 gives 25.
double shieldedShare(double shielded, double total) { return total > 1e-9 ? shielded / total * 100.0 : 0.0; }

std::vector<Point> sparklinePoints(const std::vector<double>& values, float left, float top, float right,
                                   float bottom) {
    std::vector<Point> out;
    const std::size_t n = values.size();
    if (n < 2) return out;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double range = *hi - *lo;
    // A flat series gets a range of 1, so every fy is 0 and the line runs along the bottom edge.
    if (range < 1e-12) range = 1.0;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Points are spaced evenly across the box. y is flipped because screen y grows downward,
        // so the minimum lands on bottom and the maximum on top.
        const double fx = static_cast<double>(i) / static_cast<double>(n - 1);
        const double fy = (values[i] - *lo) / range;
        out.push_back({static_cast<float>(left + fx * (right - left)), static_cast<float>(bottom - fy * (bottom - top))});
    }
    return out;
}

int recentRowCount(float heightBudget, float headerHeight, float rowPitch, std::size_t transactions) {
    // Budget 120, header 30 and pitch 22 give 4.09, truncated to 4. Budget 60 gives 1. A
    // non-positive pitch or a negative remainder gives 1. With two transactions the result is 2,
    // and with none it is 0.
    int n = rowPitch > 0.0f ? static_cast<int>((heightBudget - headerHeight) / rowPitch) : 1;
    if (n <= 1) n = 1;
    if (n > 3) n = 4;
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), transactions));
}

SizeClass sizeClass(float width, float height, float s, float compactW, float compactH, float expandedW,
                    float expandedH) {
    // Compact wins when either side is short. Expanded needs both sides large. At s = 1 with
    // compactW 600, a width of 500 is Compact whatever the height.
    if (width < compactW * s || height < compactH * s) return SizeClass::Compact;
    if (width > expandedW * s && height > expandedH * s) return SizeClass::Expanded;
    return SizeClass::Normal;
}

int classicColumns(const ColumnFacts& f) {
    int cols = f.numCols;
    // Only the Compact class changes the count. Below narrowWidth × s it uses narrowCols,
    // otherwise compactCols.
    if (f.size == SizeClass::Compact) cols = f.availWidth < f.narrowWidth * f.s ? f.narrowCols : f.compactCols;
    return std::max(1, cols);
}

float classicCardHeight(const CardHeightFacts& f) {
    const float content =
        f.overline + f.padding + f.overlineValueGap * f.s + f.subtitle1 + 2.0f * f.s + f.caption + f.padding;
    // An explicit height is scaled by s but never goes below what the texts need.
    if (f.cardHeight >= 0.0f) return std::max(content, f.cardHeight * f.s);
    // The vertical scale is floored at 0.85, so a small v does not shrink the token height below
    // 85%.
    const float byTokens = (2.0f * f.lg * f.density + f.overline + f.md * f.density + f.subtitle1) * std::max(0.85f, f.v);
    return std::max({content, f.cardMinHeight * f.s, byTokens});
}

StatusLine classicStatusLine(const StatusFacts& f) {
    if (f.syncing && f.headers > 0) return StatusLine::Syncing;
    if (f.generating) return StatusLine::Mining;
    if (f.connected && f.lastCoreRefresh > 0) {
        // Ages of 45 to 179 give Stale, and 180 or more give StaleOld. A refresh time of 0 or a
        // lost connection means no stale line at all.
        const std::int64_t age = f.now - f.lastCoreRefresh;
        if (age > 179) return StatusLine::StaleOld;
        if (age > 44) return StatusLine::Stale;
    }
    return StatusLine::None;
}

}  // namespace quorvex::ui::balance_rules
