// The mining controls card's decisions, one table per rule.
#include "ui/pages/mining/mining_controls_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

namespace cr = controls_rules;

// Inclusive of to, stepping by step, so range(2, 32, 2) gives the 16 values 2, 4, ..., 32; it
// returns empty when from is past to, and step must be positive or the loop never ends.
std::vector<int> range(int from, int to, int step) {
    std::vector<int> v;
    for (int k = from; k <= to; k += step) v.push_back(k);
    return v;
}

// The cases expect one cell per count up to 12, then 1 plus every second count up to 32, then 1
// plus every fourth count for 64; a count of 0 still yields the single cell 1.
TEST(MiningControlsRules, ThreadGridCells) {
    struct Case {
        int threads;
        std::vector<int> want;
    };
    // c32 is {1, 2, 4, ..., 32}, 17 cells: the even counts follow the lone 1.
    std::vector<int> c32{1};
    for (int k : range(2, 32, 2)) c32.push_back(k);
    // 33 is not on the even step, so the expected grid is the 32 grid with the top count appended
    // as its last cell.
    std::vector<int> c33 = c32;
    c33.push_back(33);
    // c64 is {1, 4, 8, ..., 64}, again 17 cells.
    std::vector<int> c64{1};
    for (int k : range(4, 64, 4)) c64.push_back(k);
    const std::vector<Case> cases = {
        {1, {1}}, {0, {1}}, {2, {1, 2}}, {12, range(1, 12, 1)}, {32, c32}, {33, c33}, {64, c64},
    };
    for (const Case& c : cases) EXPECT_EQ(cr::threadGridCells(c.threads), c.want) << c.threads;
}

// Expected parsing: one leading v or V is dropped, but a second one ("vv6") leaves nothing to read
// and gives {0}; anything after a dash is ignored, so "6.25.3-1.2" stops at 3; a non-numeric
// element ("x") and an empty one after a trailing dot both read as 0.
TEST(MiningControlsRules, ParseMinerVersionText) {
    struct Case {
        const char* text;
        std::vector<int> want;
    };
    const std::vector<Case> cases = {
        {"V6.25.3-beta", {6, 25, 3}},
        {"v6.25.10", {6, 25, 10}},
        {"", {0}},
        {"6.", {6, 0}},
        {"6.x.2", {6, 0, 2}},
        {"vv6", {0}},
        {"6.25.3-1.2", {6, 25, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMinerVersionText(c.text), c.want) << c.text;
}

// Versions are compared element by element as numbers, so 10 beats 3 in the third place; a missing
// element counts as 0 ("6.25" equals "6.25.0"), a v prefix does not matter, and an empty version
// on either side gives Unknown.
TEST(MiningControlsRules, MinerUpdateState) {
    struct Case {
        const char* installed;
        const char* latest;
        cr::MinerUpdate want;
    };
    using U = cr::MinerUpdate;
    const std::vector<Case> cases = {
        {"6.25.3", "v6.25.10", U::Available},  // the third elements decide, as numbers
        {"6.26", "6.25.9", U::UpToDate},
        {"6.25", "6.25.0", U::UpToDate},
        {"v6.25.3", "6.25.3", U::UpToDate},
        {"6.24.0", "6.25", U::Available},
        {"", "6.25.0", U::Unknown},
        {"6.25.0", "", U::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cr::minerUpdateState(c.installed, c.latest), c.want) << c.installed << " vs " << c.latest;
}

// The estimate uses the default RamSizes; 2852 MB is shown in GB with 1024 MB each, 2852 / 1024 =
// 2.79, printed with one decimal as 2.8 after two leading spaces.
TEST(MiningControlsRules, RamEstimate) {
    const cr::RamSizes sizes;
    EXPECT_DOUBLE_EQ(cr::ramEstimateMB(8, sizes), 2852.0);
    EXPECT_EQ(cr::ramEstimateText(8, sizes), "  RAM ~2.8GB");
    // 200 threads still reads only 3.2GB, so the thread count adds little to the fixed part.
    EXPECT_EQ(cr::ramEstimateText(200, sizes), "  RAM ~3.2GB");
}

// 30 and 600 have their own labels, while 45 falls back to the "2m" label; storing 10 raises it to
// 30 and 300 is kept as is.
TEST(MiningControlsRules, IdleChoices) {
    EXPECT_STREQ(cr::idleDelayLabel(30), "30s");
    EXPECT_STREQ(cr::idleDelayLabel(600), "10m");
    EXPECT_STREQ(cr::idleDelayLabel(45), "2m");
    EXPECT_EQ(cr::storedIdleDelay(10), 30);
    EXPECT_EQ(cr::storedIdleDelay(300), 300);
    // An idle count of 0 previews as every hardware thread, 12; a set count is shown unchanged.
    EXPECT_EQ(cr::idleThreadsIdlePreview(0, 12), 12);
    EXPECT_EQ(cr::idleThreadsIdlePreview(5, 12), 5);
    // An active count of 0 previews as half the hardware threads, rounded down (12 gives 6, 5
    // gives 2); -1 with 3 hardware threads gives 1.
    EXPECT_EQ(cr::idleThreadsActivePreview(0, 12), 6);
    EXPECT_EQ(cr::idleThreadsActivePreview(-1, 3), 1);
    EXPECT_EQ(cr::idleThreadsActivePreview(0, 5), 2);
    EXPECT_EQ(cr::idleThreadsActivePreview(3, 12), 3);
}

// Going by the case names, GridInput holds the hovered cell (0 when off the grid), a press this
// frame, the mouse held, a benchmark running and a popup open; the expected GridStep is selected,
// dragActive, apply.
TEST(MiningControlsRules, GridPressAndDrag) {
    struct Case {
        const char* name;
        cr::GridInput in;
        int selected;
        bool drag;
        cr::GridStep want;
    };
    const std::vector<Case> cases = {
        {"press selects", {4, true, true, false, false}, 2, false, {4, true, true}},
        {"press on the selected cell applies again", {4, true, true, false, false}, 4, false, {4, true, true}},
        {"drag onto a new cell", {6, false, true, false, false}, 4, true, {6, true, true}},
        {"drag staying on the cell", {6, false, true, false, false}, 6, true, {6, true, false}},
        {"drag off the grid keeps the drag", {0, false, true, false, false}, 6, true, {6, true, false}},
        {"release ends the drag", {8, false, false, false, false}, 6, true, {6, false, false}},
        {"hover without a drag", {8, false, true, false, false}, 6, false, {6, false, false}},
        {"no press while benchmarking", {4, true, true, true, false}, 2, false, {2, false, false}},
        {"no press while a popup is open", {4, true, true, false, true}, 2, false, {2, false, false}},
    };
    // Each case feeds the selection and drag flag from the previous frame; a press always applies,
    // even on the cell already selected, while a drag applies only when it reaches a new cell.
    for (const Case& c : cases) {
        const cr::GridStep got = cr::stepThreadGrid(c.in, c.selected, c.drag);
        EXPECT_EQ(got.selected, c.want.selected) << c.name;
        EXPECT_EQ(got.dragActive, c.want.dragActive) << c.name;
        EXPECT_EQ(got.apply, c.want.apply) << c.name;
    }
}

// "x" is accepted while "X" is not, so the check is case sensitive; an empty payout is rejected.
TEST(MiningControlsRules, PayoutAccepted) {
    EXPECT_FALSE(cr::payoutAccepted(""));
    EXPECT_TRUE(cr::payoutAccepted("x"));
    EXPECT_FALSE(cr::payoutAccepted("X"));
    EXPECT_FALSE(cr::payoutAccepted("not-an-address"));
}

// Solo mode needs a connection with no sync and nothing in flight; pool mode needs no node
// connection but a payout, and solo off. A running pool miner keeps the button enabled, even in
// solo mode or without a payout, so it can be stopped, unless a request is in flight in pool mode.
TEST(MiningControlsRules, StartStopDisabled) {
    struct Case {
        const char* name;
        cr::StartStopFacts f;
        bool want;
    };
    //                    pool  poolRuns solo  conn  sync  flight payout
    const std::vector<Case> cases = {
        {"solo ready", {false, false, false, true, false, false, false}, false},
        {"solo disconnected", {false, false, false, false, false, false, false}, true},
        {"solo syncing", {false, false, false, true, true, false, false}, true},
        {"solo in flight", {false, false, false, true, false, true, false}, true},
        {"solo mode while the pool miner runs", {false, true, false, false, true, true, false}, false},
        {"pool ready", {true, false, false, false, false, false, true}, false},
        {"pool with solo on", {true, false, true, true, false, false, true}, true},
        {"pool without payout", {true, false, false, true, false, false, false}, true},
        {"pool running without payout", {true, true, false, true, false, false, false}, false},
        {"pool in flight", {true, true, false, true, false, true, true}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(cr::startStopDisabled(c.f), c.want) << c.name;
}

// One facts struct is changed step by step, so each expectation depends on every field set before
// it.
TEST(MiningControlsRules, StartStopTooltipAndClick) {
    using A = cr::StartStopAction;
    // Only connected and inFlight are set here; the other fields keep their defaults.
    cr::StartStopFacts f;
    f.connected = true;
    f.inFlight = true;
    // While a request is in flight the second argument picks the text: stopping when true,
    // starting when false.
    EXPECT_STREQ(cr::startStopTooltipKey(f, true), "mining_stopping_tooltip");
    EXPECT_STREQ(cr::startStopTooltipKey(f, false), "mining_starting_tooltip");
    f.inFlight = false;
    f.syncing = true;
    EXPECT_STREQ(cr::startStopTooltipKey(f, false), "mining_syncing_tooltip");
    f.syncing = false;
    EXPECT_STREQ(cr::startStopTooltipKey(f, false), "start_mining");
    // Solo mode with nothing running: the click starts solo mining.
    EXPECT_EQ(cr::startStopAction(f), A::StartSolo);
    f.soloOn = true;
    EXPECT_STREQ(cr::startStopTooltipKey(f, true), "stop_mining");
    EXPECT_EQ(cr::startStopAction(f), A::StopSolo);

    // Pool mode while solo still mines asks for solo to be stopped first, ahead of the payout
    // check.
    f.poolMode = true;
    EXPECT_STREQ(cr::startStopTooltipKey(f, false), "mining_stop_solo_for_pool");
    f.soloOn = false;
    EXPECT_STREQ(cr::startStopTooltipKey(f, false), "mining_pool_needs_payout_tooltip");
    f.payoutAccepted = true;
    EXPECT_STREQ(cr::startStopTooltipKey(f, false), "start_mining");
    EXPECT_EQ(cr::startStopAction(f), A::StartPool);
    // A running pool miner makes the click a pool stop, before anything else is considered.
    f.poolMinerRunning = true;
    EXPECT_EQ(cr::startStopAction(f), A::StopPool);
    // Solo mode while the pool miner still runs: the click stops it.
    f.poolMode = false;
    f.soloOn = false;
    EXPECT_EQ(cr::startStopAction(f), A::StopPool);
}

// The benchmark button: the press that starts a run follows the warning
// that fits it. Armed while idle, a start of mining (pool or solo) makes the
// next press warn again; so does a stop, the few seconds passing, or the
// mode's switch hiding the button. Without a payout a press says why.
TEST(MiningControlsRules, BenchmarkPressFollowsTheWarningThatFits) {
    using N = cr::MiningNow;
    using P = cr::BenchmarkPress;
    // The idle text is for a run that stops nothing; the interrupts text for a run that would stop
    // mining now under way.
    const char* idle = "mining_benchmark_takes_secs_idle";
    const char* interrupts = "grpc_benchmark_takes_secs";
    const char* needsPayout = "mining_benchmark_needs_payout";
    // An arm is made with some mining state (armedWith) and ages in seconds; every case is in pool
    // mode.
    struct Case {
        const char* name;
        bool payout;
        N now;
        bool armed;
        N armedWith;
        double age;
        bool poolMode;
        P want;
        const char* key;
    } cases[] = {
        {"first press, idle", true, N::Idle, false, N::Idle, 0.0, true, P::Arm, idle},
        {"first press, solo", true, N::Solo, false, N::Idle, 0.0, true, P::Arm, interrupts},
        {"first press, pool", true, N::Pool, false, N::Idle, 0.0, true, P::Arm, interrupts},
        {"armed idle, still idle", true, N::Idle, true, N::Idle, 2.0, true, P::Start, nullptr},
        {"armed solo, still solo", true, N::Solo, true, N::Solo, 7.9, true, P::Start, nullptr},
        {"armed pool, still pool", true, N::Pool, true, N::Pool, 0.5, true, P::Start, nullptr},
        {"armed idle, pool started since", true, N::Pool, true, N::Idle, 2.0, true, P::Arm, interrupts},
        {"armed idle, solo started since", true, N::Solo, true, N::Idle, 2.0, true, P::Arm, interrupts},
        {"armed pool, pool stopped since", true, N::Idle, true, N::Pool, 2.0, true, P::Arm, idle},
        {"armed solo, solo stopped since", true, N::Idle, true, N::Solo, 2.0, true, P::Arm, idle},
        {"armed solo, pool started since", true, N::Pool, true, N::Solo, 2.0, true, P::Arm, interrupts},
        {"armed idle, seconds gone", true, N::Idle, true, N::Idle, 8.0, true, P::Arm, idle},
        {"armed pool, long ago", true, N::Pool, true, N::Pool, 600.0, true, P::Arm, interrupts},
        {"armed, clock went back", true, N::Idle, true, N::Idle, -1.0, true, P::Arm, idle},
        {"no payout, first press", false, N::Idle, false, N::Idle, 0.0, true, P::NeedsPayout, needsPayout},
        {"no payout, armed before", false, N::Pool, true, N::Pool, 1.0, true, P::NeedsPayout, needsPayout},
    };
    // Each case builds fresh facts, so nothing carries over from one case to the next.
    for (const Case& c : cases) {
        cr::BenchmarkPressFacts f;
        f.poolMode = c.poolMode;
        f.payoutAccepted = c.payout;
        f.now = c.now;
        f.armed = c.armed;
        f.armedWith = c.armedWith;
        f.armedAgeSeconds = c.age;
        const cr::BenchmarkPressStep step = cr::benchmarkPress(f);
        EXPECT_EQ(step.action, c.want) << c.name;
        // A press that starts the run shows no warning, so its text key is null.
        if (c.key) {
            EXPECT_STREQ(step.textKey, c.key) << c.name;
        } else {
            EXPECT_EQ(step.textKey, nullptr) << c.name;
        }
        // What the frame keeps: an arm holds exactly when a press would start.
        EXPECT_EQ(cr::benchmarkArmHolds(f), c.want == P::Start) << c.name;
    }

    // Solo mode hides the button: an arm made in pool mode does not wait there.
    cr::BenchmarkPressFacts hidden;
    // poolMode keeps its default here, and the test expects the arm not to hold until pool mode is
    // set.
    hidden.payoutAccepted = true;
    hidden.armed = true;
    hidden.armedAgeSeconds = 1.0;
    EXPECT_FALSE(cr::benchmarkArmHolds(hidden));
    hidden.poolMode = true;
    EXPECT_TRUE(cr::benchmarkArmHolds(hidden));

    // Pool takes precedence: pool and solo together map to Pool.
    EXPECT_EQ(cr::miningNow(false, false), N::Idle);
    EXPECT_EQ(cr::miningNow(false, true), N::Solo);
    EXPECT_EQ(cr::miningNow(true, false), N::Pool);
    EXPECT_EQ(cr::miningNow(true, true), N::Pool) << "the pool start stops solo mining anyway";
}

}  // namespace
}  // namespace quorvex::ui
