#pragma once
// The mining controls card's decisions: the thread grid's cells, the memory
// estimate, the miner version compare, the idle choices, the grid's press and
// drag, and the start/stop block's state, tooltip and click. Pure functions
// over plain values.
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {

// Version text to numbers: one leading "v"/"V" dropped, cut at the first
// "-", split at "."; a piece without leading digits is 0 ("V6.25.3-beta" ->
// 6, 25, 3; "" -> 0; "6." -> 6, 0).
std::vector<int> parseMinerVersionText(std::string_view text);

namespace controls_rules {

// 1, then every multiple of the step (1, 2, 4 or 8 by machine size) between
// 1 and n, then n.
std::vector<int> threadGridCells(int hardwareThreads);

struct RamSizes {
    double baseMB = 500.0;
    double datasetMB = 2080.0;
    double cacheMB = 256.0;
    double perThreadMB = 2.0;
};
double ramEstimateMB(int threads, const RamSizes& sizes);
// "  RAM ~2.8GB".
std::string ramEstimateText(int threads, const RamSizes& sizes);

// Element by element, a missing element counting as 0: -1, 0 or 1.
int compareVersions(const std::vector<int>& a, const std::vector<int>& b);
enum class MinerUpdate { Unknown, UpToDate, Available };
// Unknown while either text is empty.
MinerUpdate minerUpdateState(const std::string& installed, const std::string& latest);

struct IdleDelayChoice {
    int seconds;
    const char* label;
};
inline constexpr IdleDelayChoice kIdleDelayChoices[] = {
    {30, "30s"}, {60, "1m"}, {120, "2m"}, {300, "5m"}, {600, "10m"}};
// The label of the stored delay, "2m" when it matches no choice.
const char* idleDelayLabel(int seconds);
// What a choice stores: never under 30 seconds.
int storedIdleDelay(int seconds);
// The idle combos' previews when the setting is below 1.
int idleThreadsIdlePreview(int setting, int hardwareThreads);
int idleThreadsActivePreview(int setting, int hardwareThreads);

// One frame of the grid's pointer: hoveredCount is the count of the cell under
// the pointer, 0 for none (or blocked).
struct GridInput {
    int hoveredCount = 0;
    bool pressed = false;     // the left button went down this frame
    bool buttonDown = false;  // the left button is held
    bool benchmarkRunning = false;
    bool popupOpen = false;
};
struct GridStep {
    int selected = 0;
    bool dragActive = false;
    bool apply = false;  // apply selected (press, or a drag onto a new cell)
};
GridStep stepThreadGrid(const GridInput& in, int selected, bool dragActive);

// The start/stop block.
struct StartStopFacts {
    bool poolMode = false;
    bool poolMinerRunning = false;
    bool soloOn = false;
    bool connected = false;
    bool syncing = false;
    bool inFlight = false;
    bool payoutAccepted = false;  // see payoutAccepted()
};
// "x" or a valid address of the coin.
bool payoutAccepted(std::string_view payout);
bool startStopDisabled(const StartStopFacts& f);
// The tooltip's text key; "mining_syncing_tooltip" takes the sync percentage.
const char* startStopTooltipKey(const StartStopFacts& f, bool active);
enum class StartStopAction { StopPool, StartPool, StopSolo, StartSolo };
StartStopAction startStopAction(const StartStopFacts& f);

// The benchmark button. Its first press arms and shows a warning chosen by
// what mines at that moment; only a second press soon after, with the same
// mining going on, starts the run, so the run always follows the warning
// that fits it.

// What mines now. The pool miner counts when both run: its start stops
// solo mining anyway.
enum class MiningNow { Idle, Solo, Pool };
MiningNow miningNow(bool poolMinerRunning, bool soloOn);

// How long an armed button waits for the second press; the warning shows as long.
inline constexpr double kBenchmarkArmSeconds = 8.0;

// The first press: when (App::uiTime) and what mined then.
struct BenchmarkArm {
    bool armed = false;
    double armedAt = 0.0;
    MiningNow armedWith = MiningNow::Idle;
    // The confirming press was made and waits for the node's word on its
    // mining (a switch from outside may not be in the last refresh).
    bool confirming = false;
};

struct BenchmarkPressFacts {
    bool poolMode = false;  // the button is shown
    bool payoutAccepted = false;
    MiningNow now = MiningNow::Idle;
    bool armed = false;
    MiningNow armedWith = MiningNow::Idle;
    double armedAgeSeconds = 0.0;
};

// The armed state still stands: the button is shown, the press was less
// than kBenchmarkArmSeconds ago, and mining has neither started nor stopped
// since (checked every frame, so a start and stop in between is seen too).
bool benchmarkArmHolds(const BenchmarkPressFacts& f);

enum class BenchmarkPress { NeedsPayout, Arm, Start };
struct BenchmarkPressStep {
    BenchmarkPress action = BenchmarkPress::Arm;
    // NeedsPayout: the reason; Arm: the warning (a format taking the
    // run's seconds); Start: null.
    const char* textKey = nullptr;
};
BenchmarkPressStep benchmarkPress(const BenchmarkPressFacts& f);
// The arming warning for what mines: idle says the pool miner runs all the
// time, solo and pool say that mining is interrupted.
const char* benchmarkWarningKey(MiningNow now);

}  // namespace controls_rules
}  // namespace quorvex::ui
