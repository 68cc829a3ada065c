/*
 * Turns raw mining-card inputs into plain decisions: version text into comparable number lists,
 * machine thread counts into grid cells, memory sizes into an estimate, and pointer and button
 * facts into grid selection, start/stop state and benchmark presses. Every function reads only its
 * arguments or the constant choice table, so the card can call them in any order each frame.
 * Callers carry state between frames themselves: stepThreadGrid hands back the selection and drag
 * flag, and benchmarkPress is fed the arm facts it needs.
 */
#include "ui/pages/mining/mining_controls_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "util/amount_address.h"

namespace quorvex::ui {

std::vector<int> parseMinerVersionText(std::string_view text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) text = text.substr(0, dash);
    std::vector<int> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string piece(text.substr(0, dot));
        // atoi reads leading digits and gives 0 without any; keep it in range.
        const long value = std::strtol(piece.c_str(), nullptr, 10);
        parts.push_back(static_cast<int>(std::clamp<long>(value, 0, 1000000)));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}

namespace controls_rules {

std::vector<int> threadGridCells(int hardwareThreads) {
    const int n = std::max(hardwareThreads, 1);
    // With n=30 the step is 2, which gives 1, 2, 4, …, 28, 30. With n=100 the step is 8: 1, 8, 16,
    // …, 96, 100. A count of zero or below is treated as 1 and gives just {1}.
    const int step = n <= 24 ? 1 : n <= 48 ? 2 : n <= 96 ? 4 : 8;
    std::vector<int> cells{1};
    for (int k = step; k < n; k += step) {
        // With step 1 the loop starts at k=1, which is already the first cell, so it is skipped to
        // avoid a duplicate.
        if (k > 1) cells.push_back(k);
    }
    if (n > 1) cells.push_back(n);
    return cells;
}

double ramEstimateMB(int threads, const RamSizes& sizes) {
    // With the default sizes and 8 threads this is 500+2080+256+16 = 2852 MB, which the text below
    // shows as "~2.8GB".
    return sizes.baseMB + sizes.datasetMB + sizes.cacheMB + static_cast<double>(threads) * sizes.perThreadMB;
}

std::string ramEstimateText(int threads, const RamSizes& sizes) {
    char text[48];
    std::snprintf(text, sizeof(text), "  RAM ~%.1fGB", ramEstimateMB(threads, sizes) / 1024.0);
    return text;
}

int compareVersions(const std::vector<int>& a, const std::vector<int>& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        // The first differing element decides. So {6,25} equals {6,25,0}, and {6,25} is less than
        // {6,25,1}.
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

MinerUpdate minerUpdateState(const std::string& installed, const std::string& latest) {
    if (installed.empty() || latest.empty()) return MinerUpdate::Unknown;
    // Only an installed version strictly older than the latest counts as Available. An equal or
    // newer one reads as UpToDate.
    return compareVersions(parseMinerVersionText(installed), parseMinerVersionText(latest)) < 0
               ? MinerUpdate::Available
               : MinerUpdate::UpToDate;
}

const char* idleDelayLabel(int seconds) {
    for (const IdleDelayChoice& c : kIdleDelayChoices) {
        if (c.seconds == seconds) return c.label;
    }
    return "2m";
}

// A stored value of 10 becomes 30. Values at or above 30 pass through unchanged, even when they
// match no choice.
int storedIdleDelay(int seconds) { return std::max(seconds, 30); }

int idleThreadsIdlePreview(int setting, int hardwareThreads) {
    return setting >= 1 ? setting : std::max(hardwareThreads, 1);
}

int idleThreadsActivePreview(int setting, int hardwareThreads) {
    if (setting >= 1) return setting;
    // With no explicit setting, 16 hardware threads preview 8, and fewer than 4 preview 1.
    return hardwareThreads < 4 ? 1 : hardwareThreads / 2;
}

GridStep stepThreadGrid(const GridInput& in, int selected, bool dragActive) {
    GridStep out{selected, dragActive, false};
    // Once the button is neither pressed nor held, any drag ends, while the selection stays as it
    // was.
    if (!in.buttonDown && !in.pressed) {
        out.dragActive = false;
        return out;
    }
    if (in.hoveredCount <= 0) return out;
    // A fresh press starts a drag and applies at once, unless a benchmark runs or a popup is open.
    // A blocked press falls through to the drag check below.
    if (in.pressed && !in.benchmarkRunning && !in.popupOpen) {
        out.dragActive = true;
        out.selected = in.hoveredCount;
        out.apply = true;
        return out;
    }
    // During a drag, only moving onto a different cell applies again, so holding still over one
    // cell does not re-apply every frame.
    if (out.dragActive && in.buttonDown && in.hoveredCount != selected) {
        out.selected = in.hoveredCount;
        out.apply = true;
    }
    return out;
}

bool payoutAccepted(std::string_view payout) {
    if (payout.empty()) return false;
    return payout == "x" || util::isValidAddress(payout);
}

bool startStopDisabled(const StartStopFacts& f) {
    if (!f.poolMode) {
        // In solo mode a running pool miner keeps the button enabled, so it can be stopped
        // whatever the node's connection or sync state.
        if (f.poolMinerRunning) return false;
        return !f.connected || f.syncing || f.inFlight;
    }
    // In pool mode, solo mining must end first, and a stopped pool miner needs an accepted payout
    // before it may start.
    if (f.soloOn && !f.poolMinerRunning) return true;
    if (!f.poolMinerRunning && !f.payoutAccepted) return true;
    return f.inFlight;
}

const char* startStopTooltipKey(const StartStopFacts& f, bool active) {
    // The order sets priority: a pending request outranks every other reason, and the plain
    // start/stop key is the fallback.
    if (f.inFlight) return active ? "mining_stopping_tooltip" : "mining_starting_tooltip";
    if (!f.poolMode && f.syncing) return "mining_syncing_tooltip";
    if (f.poolMode && f.soloOn && !f.poolMinerRunning) return "mining_stop_solo_for_pool";
    if (f.poolMode && !f.poolMinerRunning && !f.payoutAccepted) return "mining_pool_needs_payout_tooltip";
    return active ? "stop_mining" : "start_mining";
}

StartStopAction startStopAction(const StartStopFacts& f) {
    // A running pool miner is stopped even when the card is in solo mode, matching
    // startStopDisabled, which keeps the button enabled for that case.
    if (f.poolMode || f.poolMinerRunning) {
        return f.poolMinerRunning ? StartStopAction::StopPool : StartStopAction::StartPool;
    }
    return f.soloOn ? StartStopAction::StopSolo : StartStopAction::StartSolo;
}

MiningNow miningNow(bool poolMinerRunning, bool soloOn) {
    if (poolMinerRunning) return MiningNow::Pool;
    return soloOn ? MiningNow::Solo : MiningNow::Idle;
}

bool benchmarkArmHolds(const BenchmarkPressFacts& f) {
    // A clock that went backwards is no proof of "moments ago".
    return f.armed && f.poolMode && f.payoutAccepted && f.now == f.armedWith && f.armedAgeSeconds >= 0.0 &&
           f.armedAgeSeconds < kBenchmarkArmSeconds;
}

BenchmarkPressStep benchmarkPress(const BenchmarkPressFacts& f) {
    // The payout check comes first, so with no accepted payout a press neither arms nor starts.
    if (!f.payoutAccepted) return {BenchmarkPress::NeedsPayout, "mining_benchmark_needs_payout"};
    if (benchmarkArmHolds(f)) return {BenchmarkPress::Start, nullptr};
    // A press that finds no standing arm re-arms, using the warning for what mines now.
    return {BenchmarkPress::Arm, benchmarkWarningKey(f.now)};
}

const char* benchmarkWarningKey(MiningNow now) {
    // Only Idle gets its own warning. Solo and Pool share one key.
    return now == MiningNow::Idle ? "mining_benchmark_takes_secs_idle" : "grpc_benchmark_takes_secs";
}

}  // namespace controls_rules
}  // namespace quorvex::ui
