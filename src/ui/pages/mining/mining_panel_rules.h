#pragma once
// The small decisions of the mining page's first row and statistics block:
// the two-click delete of saved pools and payout addresses, what may be
// saved, the row's field widths, the payout tooltip, the uptime and pool-row
// texts, the solo trend arrow, the hashrate chart's geometry and the log
// text. Pure functions over plain values; the drawing lives beside them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "mining/known_pools.h"
#include "mining/pool_stats.h"

namespace quorvex::ui::mining_panel_rules {

// ---- Saved pools and payout addresses ----

// An armed delete button disarms by itself after this much UI time.
inline constexpr double kDeleteArmSeconds = 3.0;

// The armed row of one saved list (-1: none) and when it was armed.
struct PendingDelete {
    int row = -1;
    double armedAt = 0.0;
};

// Disarms once more than kDeleteArmSeconds have passed since arming.
void expirePendingDelete(PendingDelete& pending, double now);

// One saved row this frame: what the mouse does on it.
struct SavedRowInput {
    int row = 0;
    bool rowHovered = false;   // anywhere on the row, delete zone included
    bool zoneHovered = false;  // on the row's delete zone
    bool clicked = false;
    double now = 0.0;
};
enum class SavedRowOutcome { None, Armed, Delete, Select };

// Hovering another row's zone disarms the armed row; a click there arms it;
// a click on the armed row's zone deletes; a click elsewhere on a row
// selects it. Delete and Select leave nothing armed.
SavedRowOutcome savedRowStep(PendingDelete& pending, const SavedRowInput& in);

// Removes every entry equal to text; returns how many went.
std::size_t removeAllEqual(std::vector<std::string>& list, const std::string& text);

// Whether the save button adds text: not empty, not saved yet (exact
// compare), and for payout addresses never the placeholder "x".
bool canSaveText(const std::vector<std::string>& list, const std::string& text, bool payoutList);

// The text into a NUL-terminated buffer of capacity bytes, cut to capacity - 1.
void copyToBuffer(char* buffer, std::size_t capacity, std::string_view text);

// ---- The row's geometry and tooltips ----

struct ConfigFieldWidths {
    float pool = 0.0f;
    float payout = 0.0f;
};
// rowWidth runs from the field row's start to the content's right edge; two
// sm gaps and five square buttons of the frame height come off it first.
ConfigFieldWidths configFieldWidths(float rowWidth, float sm, float frameHeight, float s);

// The translation key of the payout field's tooltip: the hint to make an
// address when empty, "valid" for "x" or a coin address, else the warning.
const char* payoutTooltipKey(std::string_view payout);

// ---- Statistics ----

// "N/A" below 1 s, "%lldm %llds" below an hour, else "%lldh %lldm", in the
// current language.
std::string formatUptime(std::int64_t seconds);

// A pool's hash rate as the pool list reads it: the statistics' figure when
// known, else nothing. The list's rows and the POOL HASHRATE figure both show
// this one reading, so they never disagree.
std::optional<double> poolHashrate(const util::KnownPool* pool, const util::PoolStatsSnapshot& snapshot);
// Its text: the hashrate, or the em dash while it is not known.
std::string poolHashrateText(const util::KnownPool* pool, const util::PoolStatsSnapshot& snapshot);

// A pool row's right text: the known hashrate or the em dash, and the fee
// (the statistics' when read, else the pool's own, when either is >= 0)
// through feeFormat ("%s  %s%% fee"); the hashrate part alone without a fee.
std::string poolRowRightText(const util::KnownPool& pool, const util::PoolStatsSnapshot& snapshot,
                             const char* feeFormat);

enum class Trend { None, Up, Down };
// Mean of the last three samples against the three before: more than 2 %
// up or down; None with fewer than six samples.
Trend hashrateTrend(const std::vector<double>& samples);

// The left card's width in pool mode: 30 % of the block, kept to 210 s .. 440 s.
float poolListCardWidth(float contentWidth, float s);

// The statistics block's card height (see the drawing for the inputs).
struct StatsBlockMetrics {
    float logHeight = 0.0f;
    float xs = 0.0f, sm = 0.0f;
    float overlineSize = 0.0f, subtitleSize = 0.0f, captionSize = 0.0f;
    float pad = 0.0f, gap = 0.0f, s = 1.0f;
};
// The figures band: xs + overline + subtitle + sm.
float figuresBandHeight(const StatsBlockMetrics& m);
// Log height + band + pad; in pool mode at least what the pool list needs.
float statsCardHeight(const StatsBlockMetrics& m, bool poolMode);

// ---- Hashrate chart ----

struct ChartBounds {
    double top = 0.0;     // max + 10 % of the range
    double bottom = 0.0;  // min - 10 % of the range
};
// A flat series gets a range of 1 above its value. Needs at least one sample.
ChartBounds chartBounds(const std::vector<double>& samples);

// Points a Catmull-Rom segment of that length (pixels) is cut into: 1 .. 16.
int catmullRomSteps(float distance);

struct ChartGeometry {
    ChartBounds bounds;
    float plotTop = 0.0f;
    float plotBottom = 0.0f;
    std::vector<ImVec2> points;    // the samples, evenly spread across the width
    std::vector<ImVec2> polyline;  // the curve drawn (empty below two samples)
};
// The plot area leaves the caption size + 4 s above and 2 captions + 16 s
// below for the labels; curve points keep inside it vertically.
ChartGeometry chartGeometry(const std::vector<double>& samples, ImVec2 topLeft, ImVec2 bottomRight,
                            float captionSize, float s);

// The left axis label's key: "5m ago" from 300 samples, "Start" below 60,
// else "1m ago".
const char* chartLeftLabelKey(std::size_t samples);

// ---- Logs ----

// Every non-empty line followed by a line feed, into out (its storage reused).
void joinLogLines(const std::vector<std::string>& lines, std::string& out);

// Whether a log view keeps to its newest line: it does until the user moves
// it up, and again once it is back at the end (within a pixel). scrollY and
// scrollMaxY are this frame's, lastScrollY the previous frame's.
bool logFollowsNewest(bool following, float lastScrollY, float scrollY, float scrollMaxY);

}  // namespace quorvex::ui::mining_panel_rules
