/*
 * Pure helpers for the mining panels: the two-click deletion of saved rows, saved-list edits, text
 * buffers and field widths, uptime and pool figures, the hash rate trend and chart geometry, and
 * log scrolling. None of them draws; each takes numbers or strings and returns what a panel then
 * draws or stores.
 */
#include "ui/pages/mining/mining_panel_rules.h"

#include "i18n/i18n.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/pages/mining/mining_texts.h"
#include "util/amount_address.h"

namespace quorvex::ui::mining_panel_rules {

// A row of -1 means nothing is armed. An armed row lapses once more than kDeleteArmSeconds have
// passed since it was armed.
void expirePendingDelete(PendingDelete& pending, double now) {
    if (pending.row >= 0 && now - pending.armedAt > kDeleteArmSeconds) pending.row = -1;
}

// One frame of a saved row's two-step delete: a click on a row's delete zone arms it, a second
// click on the same armed zone deletes the row, and a click elsewhere on the row selects it. For
// example, with nothing armed, clicking row 2's zone returns Armed, and the next click there
// returns Delete.
SavedRowOutcome savedRowStep(PendingDelete& pending, const SavedRowInput& in) {
    if (in.zoneHovered && pending.row != in.row) {
        pending.row = -1;  // hovering another row's zone is enough to disarm
        if (!in.clicked) return SavedRowOutcome::None;
        pending.row = in.row;
        pending.armedAt = in.now;
        return SavedRowOutcome::Armed;
    }
    // From here on, any hovered zone belongs to the armed row itself.
    if (!in.clicked) return SavedRowOutcome::None;
    if (in.zoneHovered) {
        pending.row = -1;
        return SavedRowOutcome::Delete;
    }
    // A click outside the row leaves an armed row armed, to lapse with time.
    if (!in.rowHovered) return SavedRowOutcome::None;
    pending.row = -1;
    return SavedRowOutcome::Select;
}

// Returns how many copies were removed, which is zero when the text was absent.
std::size_t removeAllEqual(std::vector<std::string>& list, const std::string& text) {
    const std::size_t before = list.size();
    std::erase(list, text);
    return before - list.size();
}

// Refuses empty text, duplicates, and, in the payout list only, the lone x.
bool canSaveText(const std::vector<std::string>& list, const std::string& text, bool payoutList) {
    if (text.empty()) return false;
    if (payoutList && text == "x") return false;
    return !listContainsText(list, text);
}

// Copies at most capacity-1 bytes and always adds the terminator. A null buffer or zero capacity
// leaves memory untouched.
void copyToBuffer(char* buffer, std::size_t capacity, std::string_view text) {
    if (!buffer || capacity == 0) return;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Splits what is left after two small gaps and five frame heights 30/70 between pool and payout,
// with floors and scaled caps. For example, row 1000, sm 8, frame 20 and s 1 give r = 884, so pool
// = 265.2 and payout = min(560, 618.8) = 560.
ConfigFieldWidths configFieldWidths(float rowWidth, float sm, float frameHeight, float s) {
    const float r = rowWidth - 2.0f * sm - 5.0f * frameHeight;
    ConfigFieldWidths w;
    w.pool = std::min(420.0f * s, std::max(60.0f, 0.3f * r));
    w.payout = std::min(560.0f * s, std::max(40.0f, 0.7f * r));
    return w;
}

// Empty text gets the hint, x or a valid address gets the normal tooltip, and anything else gets
// the invalid warning.
const char* payoutTooltipKey(std::string_view payout) {
    if (payout.empty()) return "mining_generate_z_address_hint";
    if (payout == "x" || util::isValidAddress(payout)) return "mining_payout_tooltip";
    return "mining_payout_invalid";
}

// Below one second the result is the not-available text; under an hour it shows minutes and
// seconds, otherwise hours and minutes. For example, 125 gives 2 and 5, and 3725 gives 1 and 2.
std::string formatUptime(std::int64_t seconds) {
    if (seconds < 1) return util::tr("grpc_na");
    char buf[64];
    if (seconds < 3600) {
        std::snprintf(buf, sizeof buf, util::tr("mining_uptime_min_sec"), static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(buf, sizeof buf, util::tr("mining_uptime_hr_min"), static_cast<long long>(seconds / 3600),
                      static_cast<long long>((seconds % 3600) / 60));
    }
    return buf;
}

// No pool, no stats entry or an unknown rate all give none, so callers can tell an unknown rate
// from zero.
std::optional<double> poolHashrate(const util::KnownPool* pool, const util::PoolStatsSnapshot& snapshot) {
    if (!pool) return std::nullopt;
    const auto it = snapshot.stats.find(pool->id);
    if (it == snapshot.stats.end() || !it->second.hashrateKnown) return std::nullopt;
    return it->second.hashrate;
}

std::string poolHashrateText(const util::KnownPool* pool, const util::PoolStatsSnapshot& snapshot) {
    const std::optional<double> rate = poolHashrate(pool, snapshot);
    return rate ? formatHashrate(*rate) : "\xE2\x80\x94";
}

// The fee comes from the live stats when they hold a non-negative value, otherwise from the pool's
// own entry. With neither fee, or with no format, the rate alone is returned. The format receives
// the rate text first, then the fee text.
std::string poolRowRightText(const util::KnownPool& pool, const util::PoolStatsSnapshot& snapshot,
                             const char* feeFormat) {
    const auto it = snapshot.stats.find(pool.id);
    const util::PoolStats* stats = it != snapshot.stats.end() ? &it->second : nullptr;
    const std::string rate = poolHashrateText(&pool, snapshot);
    double fee = -1.0;
    if (stats && stats->feePercent >= 0.0) {
        fee = stats->feePercent;
    } else if (pool.feePercent >= 0.0) {
        fee = pool.feePercent;
    }
    if (fee < 0.0 || !feeFormat) return rate;
    const std::string feeText = formatFixed2(fee);
    char buf[192];
    std::snprintf(buf, sizeof buf, feeFormat, rate.c_str(), feeText.c_str());
    return buf;
}

// Needs at least six samples and compares the mean of the last three with the mean of the three
// before, using a 2% band. For example, a previous mean of 100 and a recent one of 103 is Up,
// while 101 is None.
Trend hashrateTrend(const std::vector<double>& samples) {
    const std::size_t n = samples.size();
    if (n < 6) return Trend::None;
    const double recent = (samples[n - 1] + samples[n - 2] + samples[n - 3]) / 3.0;
    const double previous = (samples[n - 4] + samples[n - 5] + samples[n - 6]) / 3.0;
    if (recent > previous * 1.02) return Trend::Up;
    if (recent < previous * 0.98) return Trend::Down;
    return Trend::None;
}

// For example, width 1000 at s 1 gives 300. The result always stays between 210 and 440, scaled by
// s.
float poolListCardWidth(float contentWidth, float s) {
    return std::clamp(0.3f * contentWidth, 210.0f * s, 440.0f * s);
}

float figuresBandHeight(const StatsBlockMetrics& m) { return m.xs + m.overlineSize + m.subtitleSize + m.sm; }

// Solo mode uses the log, the figures band and the padding. Pool mode grows the card to fit the
// pool rows, figures and selector whenever those need more room.
float statsCardHeight(const StatsBlockMetrics& m, bool poolMode) {
    float h = m.logHeight + figuresBandHeight(m) + m.pad;
    if (!poolMode) return h;
    const float rows = 2.6f * (10.0f * m.s + m.captionSize);
    const float figures = 4.0f * (7.0f * m.s + m.subtitleSize);
    const float selector = m.subtitleSize + 10.0f * m.s;
    const float margins = 1.5f * m.pad + 1.5f * m.gap + 4.0f * m.s + m.overlineSize;
    return std::max(h, rows + figures + selector + margins);
}

// Empty input gives the default bounds. A flat series is widened by 1, and a 10% margin is added
// on each side. For example, 100..200 gives 210 and 90, while 0..50 stops at 0 rather than -5.
ChartBounds chartBounds(const std::vector<double>& samples) {
    if (samples.empty()) return {};
    const auto [lo, hiIt] = std::minmax_element(samples.begin(), samples.end());
    const double low = *lo;
    double high = *hiIt;
    if (high <= low) high = low + 1.0;
    const double margin = (high - low) * 0.1;
    // A hash rate is never below zero: the axis of non-negative samples stops there.
    return {high + margin, low >= 0.0 ? std::max(0.0, low - margin) : low - margin};
}

// About one step per 3 pixels, kept between 1 and 16; for example, 30 pixels gives 10.
int catmullRomSteps(float distance) {
    const float steps = distance / 3.0f;
    if (!(steps >= 1.0f)) return 1;  // also catches NaN
    if (steps >= 16.0f) return 16;
    return static_cast<int>(steps);
}

namespace {

// Uniform Catmull-Rom in one coordinate: t 0 gives p1 and t 1 gives p2.
float catmullRom(float p0, float p1, float p2, float p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

}  // namespace

// Fits the samples between the top caption and the labels below, evenly spaced across the width,
// with the bounds' bottom at plotBottom. Fewer than two samples leave no points, two give a
// straight line, and more are smoothed into a curve.
ChartGeometry chartGeometry(const std::vector<double>& samples, ImVec2 topLeft, ImVec2 bottomRight,
                            float captionSize, float s) {
    ChartGeometry g;
    g.plotTop = topLeft.y + captionSize + 4.0f * s;
    g.plotBottom = bottomRight.y - 2.0f * captionSize - 16.0f * s;
    const std::size_t n = samples.size();
    if (n < 2) return g;
    g.bounds = chartBounds(samples);
    // Flooring the height at 1 keeps a negative plot height from turning the curve upside down.
    const float height = std::max(g.plotBottom - g.plotTop, 1.0f);
    const double span = g.bounds.top - g.bounds.bottom;
    const float step = (bottomRight.x - topLeft.x) / static_cast<float>(n - 1);
    g.points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double f = (samples[i] - g.bounds.bottom) / span;
        g.points.emplace_back(topLeft.x + static_cast<float>(i) * step,
                              g.plotBottom - static_cast<float>(f) * height);
    }
    if (n == 2) {
        g.polyline = g.points;
        return g;
    }
    // A plot squeezed below its labels still keeps the curve between them.
    const float yMin = std::min(g.plotTop, g.plotBottom);
    const float yMax = std::max(g.plotTop, g.plotBottom);
    for (std::size_t i = 1; i < n; ++i) {
        // At both ends of the series, the end points stand in for the missing neighbours.
        const ImVec2& p0 = g.points[i >= 2 ? i - 2 : 0];
        const ImVec2& p1 = g.points[i - 1];
        const ImVec2& p2 = g.points[i];
        const ImVec2& p3 = g.points[std::min(i + 1, n - 1)];
        const int k = catmullRomSteps(std::hypot(p2.x - p1.x, p2.y - p1.y));
        // t runs over [0, 1), so each segment stops just short of its end point, where the next
        // segment starts. The final point is added after the loop.
        for (int j = 0; j < k; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(k);
            const float y = catmullRom(p0.y, p1.y, p2.y, p3.y, t);
            g.polyline.emplace_back(catmullRom(p0.x, p1.x, p2.x, p3.x, t), std::clamp(y, yMin, yMax));
        }
    }
    g.polyline.push_back(g.points.back());
    return g;
}

// The label changes at 60 and at 300 samples; below 60, the left edge is labelled as the start.
const char* chartLeftLabelKey(std::size_t samples) {
    if (samples >= 300) return "mining_chart_5m_ago";
    if (samples < 60) return "mining_chart_start";
    return "mining_chart_1m_ago";
}

// Clears out first, skips empty lines and ends each kept line with a newline.
void joinLogLines(const std::vector<std::string>& lines, std::string& out) {
    out.clear();
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        out += line;
        out += '\n';
    }
}

// Within 1 pixel of the bottom, the log always follows. Otherwise it keeps following only if not
// scrolled up by more than half a pixel. For example, a following log that was at 500 and is now
// at 480 stops following.
bool logFollowsNewest(bool following, float lastScrollY, float scrollY, float scrollMaxY) {
    if (scrollY >= scrollMaxY - 1.0f) return true;
    return following && scrollY >= lastScrollY - 0.5f;
}

}  // namespace quorvex::ui::mining_panel_rules
