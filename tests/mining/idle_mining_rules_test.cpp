// Idle mining and the automatic pool choice as decisions over injected facts
// (8 hardware threads): when mining starts, stops or changes its thread
// count, what is logged, the GPU reading's reuse, and when a statistics pass
// starts and its results are applied.
#include "mining/idle_mining_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::idle_mining_rules {
namespace {

// Expected log line when idle mining ends because the user came back; it is compared byte for byte
// with logLine, so the escaped bytes must match exactly.
const std::string kStopped = "[App] Idle mining stopped \xE2\x80\x94 user returned\n";

// Base facts with the feature on, a 120 s delay and GPU awareness off, so idleness depends on
// idleSeconds alone. With 8 hardware threads the automatic count is 4, which is why most start
// expectations below are 4.
IdleFacts enabled(bool poolMode) {
    IdleFacts f;
    f.mineWhenIdle = true;
    f.idleDelaySeconds = 120;
    f.gpuAware = false;
    f.poolMode = poolMode;
    f.hardwareThreads = 8;
    f.connected = true;
    return f;
}

// Scaling form with mining running at threads.
IdleFacts scalingMiner(bool poolMode, int threads) {
    IdleFacts f = enabled(poolMode);
    f.threadScaling = true;
    (poolMode ? f.poolMinerRunning : f.soloGenerating) = true;
    (poolMode ? f.poolMinerThreads : f.soloThreads) = threads;
    return f;
}

// Feeds each evaluation's state into the next, as the App does.
IdleActions step(IdleFacts& f) {
    const IdleActions a = evaluateIdleMining(f);
    f.state = a.state;
    return a;
}

// True only when the evaluation posts no stop, no start and no log line. A start count of 0 means
// "no start".
bool quiet(const IdleActions& a) {
    return !a.stopPool && !a.stopSolo && a.startPool == 0 && a.startSolo == 0 && a.logLine.empty();
}

TEST(IdleMiningRules, AutomaticAndStartCounts) {
    struct Case {
        int hardware, expected;
    };
    // The pairs expect half the hardware count rounded down, with at least 1. For example, 9 gives
    // 4, 3 gives 1, and 0 gives 1.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{8, 4}, Case{9, 4}})
        EXPECT_EQ(automaticThreads(c.hardware), c.expected) << c.hardware;
}

TEST(IdleMiningRules, StartsAtTheDelayOnceAndStopsOnceWhenTheUserReturns) {
    struct Case {
        bool pool;
        int poolThreads, expectedThreads;
    };
    // poolThreads 0 selects the automatic count (4 of 8). A non-zero value is used as is, and the
    // solo case with 3 shows it also sets the solo thread count.
    for (const Case& c : {Case{true, 0, 4}, Case{true, 6, 6}, Case{false, 0, 4}, Case{false, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << "pool " << c.pool << " pool_threads " << c.poolThreads);
        IdleFacts f = enabled(c.pool);
        f.poolThreads = c.poolThreads;
        // One second short of the 120 s delay, so nothing may happen yet.
        f.idleSeconds = 119;
        EXPECT_TRUE(quiet(step(f)));

        // Reaching the delay exactly is enough to start, so the comparison is inclusive.
        f.idleSeconds = 120;
        const IdleActions started = step(f);
        EXPECT_EQ(c.pool ? started.startPool : started.startSolo, c.expectedThreads);
        EXPECT_EQ(c.pool ? started.startSolo : started.startPool, 0);
        EXPECT_FALSE(started.stopPool || started.stopSolo);
        EXPECT_EQ(started.logLine, "[App] Idle mining started after 120 seconds idle\n");
        EXPECT_TRUE(f.state.miningStarted);

        // The start is still on its way: nothing is posted twice.
        f.idleSeconds = 121;
        // miningStarted is already set while the miner is not yet reported running, and that flag
        // alone suppresses a second start.
        EXPECT_TRUE(quiet(step(f)));
        (c.pool ? f.poolMinerRunning : f.soloGenerating) = true;
        EXPECT_TRUE(quiet(step(f)));

        // Zero idle seconds means the user is back. Only the miner this feature started is
        // stopped.
        f.idleSeconds = 0;
        const IdleActions back = step(f);
        EXPECT_EQ(c.pool ? back.stopPool : back.stopSolo, true);
        EXPECT_EQ(back.logLine, kStopped);
        EXPECT_FALSE(f.state.miningStarted);
        (c.pool ? f.poolMinerRunning : f.soloGenerating) = false;
        // miningStarted was cleared by the stop, so further active frames have nothing to undo.
        EXPECT_TRUE(quiet(step(f))) << "a second return does nothing";
    }
}

TEST(IdleMiningRules, MiningStartedByHandIsLeftAlone) {
    for (bool pool : {true, false}) {
        IdleFacts f = enabled(pool);
        (pool ? f.poolMinerRunning : f.soloGenerating) = true;
        f.idleSeconds = 500;
        EXPECT_TRUE(quiet(step(f))) << pool;
        f.idleSeconds = 0;
        EXPECT_TRUE(quiet(step(f))) << pool;
        f.mineWhenIdle = false;
        EXPECT_TRUE(quiet(step(f))) << pool;
    }
}

TEST(IdleMiningRules, MinerThatEndedStillLogsTheReturnAndPoolStopIsAlwaysPosted) {
    // The pool stop goes on the same queue as the start, so it also ends a
    // miner whose start has not run yet.
    IdleFacts f = enabled(true);
    // 200 s idle passes the 120 s delay, so pool mining starts with the automatic 4 threads.
    f.idleSeconds = 200;
    ASSERT_EQ(step(f).startPool, 4);
    f.idleSeconds = 1;
    // poolMinerRunning was never set, yet the stop and the log line are still produced because the
    // state says the feature started mining.
    const IdleActions back = step(f);
    EXPECT_TRUE(back.stopPool);
    EXPECT_EQ(back.logLine, kStopped);
}

TEST(IdleMiningRules, SoloStopWaitsForASoloStartOnItsWay) {
    // One solo request at a time: a stop posted now would be dropped and the
    // start would then run on for good.
    IdleFacts f = enabled(false);
    f.idleSeconds = 130;
    ASSERT_EQ(step(f).startSolo, 4);
    // While a solo request is in flight the stop is withheld and miningStarted is kept, so the
    // stop is posted on the first frame after the request clears.
    f.soloRequestInFlight = true;
    f.idleSeconds = 0;
    EXPECT_TRUE(quiet(step(f)));
    EXPECT_TRUE(f.state.miningStarted);
    f.soloRequestInFlight = false;
    f.soloGenerating = true;
    const IdleActions back = step(f);
    EXPECT_TRUE(back.stopSolo);
    EXPECT_EQ(back.logLine, kStopped);
}

TEST(IdleMiningRules, SwitchingTheFeatureOffStopsWhatItStarted) {
    struct Case {
        bool pool, running;
        bool stopPool, stopSolo;
    };
    // Each row is pool mode, miner running, expected pool stop, expected solo stop. Pool stop is
    // posted whether or not the pool miner runs, while solo stop needs soloGenerating.
    for (const Case& c : {Case{true, true, true, false}, Case{true, false, true, false}, Case{false, true, false, true},
                          Case{false, false, false, false}}) {
        IdleFacts f = enabled(c.pool);
        f.state.miningStarted = true;
        f.state.threadsRaised = true;
        (c.pool ? f.poolMinerRunning : f.soloGenerating) = c.running;
        f.mineWhenIdle = false;
        const IdleActions a = step(f);
        EXPECT_EQ(a.stopPool, c.stopPool) << c.pool << c.running;
        EXPECT_EQ(a.stopSolo, c.stopSolo) << c.pool << c.running;
        // Switching off clears both miningStarted and threadsRaised and writes no log line.
        EXPECT_EQ(a.state, IdleState{}) << "both flags cleared";
        EXPECT_TRUE(a.logLine.empty());
    }
    // Without settings: only solo mining is stopped.
    IdleFacts f = enabled(true);
    // With haveSettings false the pool stop is not posted even in pool mode with a running pool
    // miner, while the running solo generation is stopped.
    f.haveSettings = false;
    f.state.miningStarted = true;
    f.poolMinerRunning = true;
    f.soloGenerating = true;
    const IdleActions a = step(f);
    EXPECT_TRUE(a.stopSolo);
    EXPECT_FALSE(a.stopPool);
    EXPECT_EQ(a.state, IdleState{});
}

TEST(IdleMiningRules, ScalingRaisesAndLowersTheThreadCount) {
    for (bool pool : {true, false}) {
        SCOPED_TRACE(pool ? "pool" : "solo");
        // Thread scaling on a miner running 4 threads, so the rules only change its count and
        // never start or stop mining from scratch.
        IdleFacts f = scalingMiner(pool, 4);
        f.idleSeconds = 300;
        const IdleActions up = step(f);
        EXPECT_EQ(pool ? up.startPool : up.startSolo, 8);
        // For the pool the new count takes effect through a stop plus a start with 8. Solo gets
        // only a start with the new count.
        EXPECT_EQ(up.stopPool, pool) << "a pool restart is a stop and a start";
        EXPECT_FALSE(up.stopSolo);
        EXPECT_EQ(up.logLine, "[App] Idle thread scaling: 4 -> 8 threads (idle)\n");
        EXPECT_TRUE(f.state.threadsRaised);
        // threadsRaised stays set, so the next idle frame does not raise again while the miner
        // still reports 4.
        EXPECT_TRUE(quiet(step(f))) << "raised once";

        (pool ? f.poolMinerThreads : f.soloThreads) = 8;
        // 2 s is below the delay, so the user counts as active and the count returns to the active
        // count 4.
        f.idleSeconds = 2;
        const IdleActions down = step(f);
        EXPECT_EQ(pool ? down.startPool : down.startSolo, 4);
        EXPECT_EQ(down.logLine, "[App] Idle thread scaling: 8 -> 4 threads (active)\n");
        EXPECT_FALSE(f.state.threadsRaised);
        (pool ? f.poolMinerThreads : f.soloThreads) = 4;
        EXPECT_TRUE(quiet(step(f)));
    }
}

TEST(IdleMiningRules, ScalingUsesTheConfiguredCountsClampedToTheMachine) {
    IdleFacts f = scalingMiner(true, 2);
    // threadsIdle 64 is cut to the 8 hardware threads, while threadsActive 2 matches the running
    // count, so only the idle raise happens.
    f.threadsActive = 2;
    f.threadsIdle = 64;
    f.idleSeconds = 300;
    const IdleActions up = step(f);
    EXPECT_EQ(up.startPool, 8);
    EXPECT_EQ(up.logLine, "[App] Idle thread scaling: 2 -> 8 threads (idle)\n");
}

TEST(IdleMiningRules, ScalingNeverStartsMining) {
    for (bool pool : {true, false}) {
        IdleFacts f = enabled(pool);
        f.threadScaling = true;
        // Without a running miner, scaling posts nothing at any idle time, including 0, below the
        // delay, at the delay and far beyond it.
        for (int idle : {0, 119, 120, 5000}) {
            f.idleSeconds = idle;
            EXPECT_TRUE(quiet(step(f))) << pool << " " << idle;
        }
    }
}

TEST(IdleMiningRules, InitialCorrectionPostsOnePairUntilTheRestartHappened) {
    // The miner runs 6 threads while the active count is 4. At 3 s idle the user is active, so the
    // running count is corrected once.
    IdleFacts f = scalingMiner(true, 6);
    f.idleSeconds = 3;
    int stops = 0, starts = 0;
    std::vector<std::string> lines;
    // Ten frames while the restart is still queued: the count stays 6.
    for (int frame = 0; frame < 10; ++frame) {
        const IdleActions a = step(f);
        stops += a.stopPool;
        starts += a.startPool > 0;
        if (a.startPool > 0) {
            EXPECT_EQ(a.startPool, 4);
        }
        if (!a.logLine.empty()) lines.push_back(a.logLine);
    }
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(lines, std::vector<std::string>{"[App] Idle thread scaling: initial 6 -> 4 threads (active)\n"});

    // The restart ran: settled, nothing more.
    f.poolMinerThreads = 4;
    EXPECT_TRUE(quiet(step(f)));
    EXPECT_EQ(f.state.restartAwaited, 0);
    // Later started by hand with another count: corrected again.
    f.poolMinerThreads = 7;
    EXPECT_EQ(step(f).startPool, 4);
}

TEST(IdleMiningRules, InitialCorrectionAfterAFailedRestartIsTriedAgain) {
    IdleFacts f = scalingMiner(true, 6);
    ASSERT_EQ(step(f).startPool, 4);
    // A miner that stops after the correction clears restartAwaited without posting anything, so
    // the next mismatch is corrected once more.
    f.poolMinerRunning = false;  // the restart failed: the miner is down
    EXPECT_TRUE(quiet(step(f)));
    EXPECT_EQ(f.state.restartAwaited, 0);
    f.poolMinerRunning = true;  // started again by hand with 6
    EXPECT_EQ(step(f).startPool, 4);
}

TEST(IdleMiningRules, SoloInitialCorrectionWaitsForTheRequest) {
    IdleFacts f = scalingMiner(false, 6);
    const IdleActions a = step(f);
    EXPECT_EQ(a.startSolo, 4);
    EXPECT_EQ(a.logLine, "[App] Idle thread scaling: initial 6 -> 4 threads (active)\n");
    f.soloRequestInFlight = true;
    EXPECT_TRUE(quiet(step(f)));
    // A solo count of 0 is not treated as a mismatch, so no correction is posted until a real
    // count is reported.
    f.soloThreads = 0;  // not known yet
    f.soloRequestInFlight = false;
    EXPECT_TRUE(quiet(step(f)));
}

TEST(IdleMiningRules, BusyGraphicsCardKeepsTheUserActive) {
    struct Case {
        bool aware, known;
        int percent;
        bool idle;
    };
    // Each row is awareness, reading known, percent, expected idle. With awareness on, 10 % or
    // more keeps the user active, 9 % or less or -1 allows idle, and an unknown reading blocks
    // idle. With awareness off the reading is ignored.
    const std::vector<Case> cases = {
        {true, true, 10, false}, {true, true, 100, false}, {true, true, 9, true},   {true, true, 0, true},
        {true, true, -1, true},  {true, false, -1, false}, {false, false, 50, true}, {false, true, 99, true},
    };
    for (const Case& c : cases) {
        IdleFacts f = enabled(true);
        f.gpuAware = c.aware;
        f.gpuKnown = c.known;
        f.gpuPercent = c.percent;
        f.idleSeconds = 500;
        EXPECT_EQ(userIdle(f), c.idle) << c.aware << c.known << c.percent;
        // The same verdict decides whether pool mining starts at 500 s idle.
        EXPECT_EQ(step(f).startPool > 0, c.idle) << c.aware << c.known << c.percent;
    }
}

TEST(IdleMiningRules, GpuReadingIsWantedOnlyWhenTheIdleTimeAloneWouldCount) {
    IdleFacts f = enabled(true);
    f.gpuAware = true;
    // Below the delay a reading would not change anything, so none is wanted. From 120 s on it is
    // wanted, unless awareness is off, a benchmark runs or the feature is off.
    f.idleSeconds = 119;
    EXPECT_FALSE(wantsGpuReading(f));
    f.idleSeconds = 120;
    EXPECT_TRUE(wantsGpuReading(f));
    f.gpuAware = false;
    EXPECT_FALSE(wantsGpuReading(f));
    f.gpuAware = true;
    f.benchmarkRunning = true;
    EXPECT_FALSE(wantsGpuReading(f));
    f.benchmarkRunning = false;
    f.mineWhenIdle = false;
    EXPECT_FALSE(wantsGpuReading(f));
}

TEST(IdleMiningRules, GpuReadingIsReusedForFiveSeconds) {
    const GpuReading none;
    // A known reading whose third value, 10000 ms, is the time these cases measure from.
    const GpuReading taken{true, 30, 10000};
    struct Case {
        GpuReading reading;
        bool wanted, running;
        std::int64_t now;
        bool due, usable;
    };
    // Each row is reading, wanted, query running, now, expected due, expected usable. A new query
    // is due from 5 s after the reading (15000) unless one already runs. The reading stays usable
    // until just before 10 s (19999) and not at 20000.
    const std::vector<Case> cases = {
        {none, true, false, 10000, true, false},
        {none, false, false, 10000, false, false},
        {none, true, true, 10000, false, false},
        {taken, true, false, 10000, false, true},
        {taken, true, false, 14999, false, true},
        {taken, true, false, 15000, true, true},
        {taken, true, true, 15000, false, true},
        {taken, true, false, 19999, true, true},
        {taken, true, false, 20000, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gpuQueryDue(c.reading, c.wanted, c.running, c.now), c.due) << c.now;
        EXPECT_EQ(gpuReadingUsable(c.reading, c.now), c.usable) << c.now;
    }
}

// A slow tool: the reading stands while the query that replaces it runs, so
// its age alone never turns the user "active"; a reading that was already old
// when the query started is not trusted (it may be from before the user left).
TEST(IdleMiningRules, GpuReadingStandsWhileItsSuccessorIsOnItsWay) {
    struct Case {
        std::int64_t queryStarted;  // 0: none runs
        std::int64_t now;
        bool usable;
    };
    // The reading was taken at 10000. A replacement query started before 20000 keeps it usable at
    // any later time, while one started at 20000 or later, or no query (0), leaves the 10 s age
    // limit in force.
    const std::vector<Case> cases = {
        {15000, 15000, true},
        {15000, 19999, true},
        {15000, 20000, true},   // older than 10 s, its successor started at 5 s
        {15000, 60000, true},   // the query ends at its limit with "no answer"
        {19999, 90000, true},
        {20000, 20000, false},  // already 10 s old when the query started
        {50000, 50000, false},
        {0, 20000, false},
    };
    for (const Case& c : cases) {
        GpuReading reading{true, 3, 10000};
        reading.nextQueryStartedMs = c.queryStarted;
        EXPECT_EQ(gpuReadingUsable(reading, c.now), c.usable) << c.queryStarted << " " << c.now;
    }
    GpuReading none;
    none.nextQueryStartedMs = 10000;
    EXPECT_FALSE(gpuReadingUsable(none, 10000)) << "no reading at all yet";
}

TEST(IdleMiningRules, SoloStartWaitsForTheNode) {
    struct Case {
        bool connected, syncing, inFlight;
    };
    // Each row blocks a solo start in one way: the node is syncing, not connected, or a request is
    // already in flight. miningStarted stays false, so the start is retried once all three clear.
    for (const Case& c : {Case{true, true, false}, Case{false, false, false}, Case{true, false, true}}) {
        IdleFacts f = enabled(false);
        f.connected = c.connected;
        f.syncing = c.syncing;
        f.soloRequestInFlight = c.inFlight;
        f.idleSeconds = 1000;
        for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(quiet(step(f)));
        EXPECT_FALSE(f.state.miningStarted);
        f.syncing = false;
        f.connected = true;
        f.soloRequestInFlight = false;
        EXPECT_EQ(step(f).startSolo, 4) << "tried again once the node is ready";
    }
}

TEST(IdleMiningRules, RunningBenchmarkBlocksEverything) {
    IdleFacts idle = enabled(true);
    idle.idleSeconds = 1000;
    IdleFacts returned = enabled(true);
    returned.state.miningStarted = true;
    returned.poolMinerRunning = true;
    const IdleFacts scaling = scalingMiner(true, 6);
    // Three situations that would otherwise act: an idle start, a stop on return, and an initial
    // scaling correction. A running benchmark makes all of them quiet and leaves the state
    // untouched.
    for (IdleFacts f : {idle, returned, scaling}) {
        f.benchmarkRunning = true;
        const IdleFacts before = f;
        EXPECT_TRUE(quiet(step(f)));
        EXPECT_EQ(f.state, before.state);
    }
}

// ---- Automatic pool choice ----

TEST(PoolChoiceRules, WhenAPassStartsAndWhenResultsApply) {
    PoolChoiceFacts base;
    base.autoBalance = true;
    base.poolMode = true;
    // The last pass started 1,000,000 ms before now, inside the 30 minute window, and its results
    // are not yet applied, so the base case checks results.
    base.nowMs = 5000000;
    base.statsStartedMs = 4000000;
    struct Case {
        const char* what;
        void (*change)(PoolChoiceFacts&);
        PoolChoiceStep step;
    };
    // The window is 1,800,000 ms: 1,799,999 ms after the last start does nothing and 1,800,000
    // starts a pass. A refresh request starts a pass unless one is loading. Manual choice, solo
    // mode, a benchmark or missing settings block a pass even with no pass ever started (0).
    const std::vector<Case> cases = {
        {"waiting, not applied", [](PoolChoiceFacts&) {}, PoolChoiceStep::CheckResults},
        {"applied", [](PoolChoiceFacts& f) { f.resultsApplied = true; }, PoolChoiceStep::Nothing},
        {"never", [](PoolChoiceFacts& f) { f.statsStartedMs = 0; f.resultsApplied = true; }, PoolChoiceStep::StartRefresh},
        {"29:59.999", [](PoolChoiceFacts& f) { f.statsStartedMs = f.nowMs - 1799999; f.resultsApplied = true; },
         PoolChoiceStep::Nothing},
        {"30 minutes", [](PoolChoiceFacts& f) { f.statsStartedMs = f.nowMs - 1800000; f.resultsApplied = true; },
         PoolChoiceStep::StartRefresh},
        {"requested", [](PoolChoiceFacts& f) { f.refreshRequested = true; f.resultsApplied = true; },
         PoolChoiceStep::StartRefresh},
        {"requested while loading", [](PoolChoiceFacts& f) { f.refreshRequested = true; f.loading = true; },
         PoolChoiceStep::Nothing},
        {"loading", [](PoolChoiceFacts& f) { f.loading = true; }, PoolChoiceStep::Nothing},
        {"manual", [](PoolChoiceFacts& f) { f.autoBalance = false; f.statsStartedMs = 0; }, PoolChoiceStep::Nothing},
        {"solo", [](PoolChoiceFacts& f) { f.poolMode = false; f.statsStartedMs = 0; }, PoolChoiceStep::Nothing},
        {"benchmark", [](PoolChoiceFacts& f) { f.benchmarkRunning = true; f.statsStartedMs = 0; },
         PoolChoiceStep::Nothing},
        {"no settings", [](PoolChoiceFacts& f) { f.haveSettings = false; f.statsStartedMs = 0; },
         PoolChoiceStep::Nothing},
    };
    for (const Case& c : cases) {
        PoolChoiceFacts f = base;
        c.change(f);
        EXPECT_EQ(evaluatePoolChoice(f), c.step) << c.what;
    }
}

// The App's bookkeeping around a statistics service that finishes a pass
// when told: which passes run and which results are applied.
struct ChoiceLoop {
    PoolChoiceFacts facts;
    int passesStarted = 0;
    int resultPass = 0;  // the pass whose results the snapshot holds; 0 none
    std::vector<int> applied;

    ChoiceLoop() {
        facts.autoBalance = true;
        facts.poolMode = true;
        facts.nowMs = 1000;
    }
    void tick() {
        switch (evaluatePoolChoice(facts)) {
        case PoolChoiceStep::Nothing: break;
        // Starting a pass records its start time, consumes the request, marks the results
        // unapplied and sets loading, which blocks further starts until finishPass.
        case PoolChoiceStep::StartRefresh:
            facts.statsStartedMs = facts.nowMs;
            facts.refreshRequested = false;
            facts.resultsApplied = false;
            facts.loading = true;
            ++passesStarted;
            break;
        case PoolChoiceStep::CheckResults:
            // With no finished pass the check waits. Otherwise the latest finished pass's results
            // are applied and recorded.
            if (resultPass == 0) break;
            facts.resultsApplied = true;
            applied.push_back(resultPass);
            break;
        }
        // Each tick advances the clock by one second.
        facts.nowMs += 1000;
    }
    void finishPass() {
        facts.loading = false;
        // The snapshot now holds the most recently started pass, so results of a pass replaced by
        // a newer start are never applied.
        resultPass = passesStarted;
    }
};

TEST(PoolChoiceRules, RequestDuringAPassRunsANewPassAndOnlyItsResultsApply) {
    ChoiceLoop loop;
    loop.tick();
    ASSERT_EQ(loop.passesStarted, 1);
    // The request arrives while pass 1 loads. It is held in the facts until loading ends and then
    // starts pass 2 before pass 1's results can be checked.
    loop.facts.refreshRequested = true;  // the refresh button, while pass 1 runs
    for (int i = 0; i < 5; ++i) loop.tick();
    EXPECT_EQ(loop.passesStarted, 1) << "one pass at a time";
    loop.finishPass();
    loop.tick();
    EXPECT_EQ(loop.passesStarted, 2) << "the request starts a new pass at once";
    EXPECT_TRUE(loop.applied.empty()) << "pass 1's results are not applied";
    for (int i = 0; i < 3; ++i) loop.tick();
    loop.finishPass();
    for (int i = 0; i < 5; ++i) loop.tick();
    EXPECT_EQ(loop.applied, std::vector<int>{2}) << "applied once";
    EXPECT_EQ(loop.passesStarted, 2);
}

TEST(PoolChoiceRules, ThirtyMinutesFromPassStartToPassStart) {
    ChoiceLoop loop;
    loop.tick();
    loop.finishPass();
    loop.tick();
    ASSERT_EQ(loop.applied, std::vector<int>{1});
    // One millisecond short of the refresh interval, measured from the start of pass 1. That tick
    // does nothing, and because the tick adds 1000 ms, the next tick is past the interval and
    // starts pass 2.
    loop.facts.nowMs = loop.facts.statsStartedMs + kPoolStatsRefreshMs - 1;
    loop.tick();
    EXPECT_EQ(loop.passesStarted, 1);
    loop.tick();
    EXPECT_EQ(loop.passesStarted, 2);
}

// Two catalogue pools. The second's id combines a prefix with its stratum address, and both use
// host:port URLs without a scheme.
std::vector<util::KnownPool> catalogue() {
    util::KnownPool a;
    a.id = "official";
    a.name = "Official";
    a.stratumUrl = "pool.one.example:3433";
    util::KnownPool b;
    b.id = "user:pool.two.example:4000";
    b.name = "Two";
    b.stratumUrl = "pool.two.example:4000";
    return {a, b};
}

util::PoolStatsSnapshot snapshotOf(std::vector<util::PoolStats> stats) {
    util::PoolStatsSnapshot s;
    // Stats are keyed by poolId, and hasData marks the snapshot as filled.
    for (const util::PoolStats& p : stats) s.stats[p.poolId] = p;
    s.hasData = true;
    return s;
}

TEST(PoolChoiceRules, RecordsInCatalogueOrderWithUnknownGaps) {
    const util::PoolStats one{"official", 500.0, true, 1.0};
    // The snapshot only covers the first pool. The result still has one record per catalogue pool
    // in catalogue order, and the missing one gets its id with 0.0, false and -1.0.
    const auto records = poolChoiceRecords(catalogue(), snapshotOf({one}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], one);
    EXPECT_EQ(records[1], (util::PoolStats{"user:pool.two.example:4000", 0.0, false, -1.0}));
}

TEST(PoolChoiceRules, MovesToTheOnlyKnownPoolAndStaysWithoutData) {
    const std::vector<util::KnownPool> pools = catalogue();
    // A fixed seed keeps the draws repeatable.
    std::mt19937 rng(7);
    const util::PoolStatsSnapshot oneKnown = snapshotOf({{"official", 1e6, true, 1.0}});
    // A pool the user typed, not in the catalogue: any known pool wins.
    EXPECT_EQ(choosePoolToMoveTo(pools, oneKnown, "custom.example:1234", rng), &pools[0]);
    EXPECT_EQ(choosePoolToMoveTo(pools, oneKnown, "pool.two.example:4000", rng), &pools[0]);
    // The current URL is matched despite the scheme prefix and upper-case host, so being on the
    // only known pool means no move.
    EXPECT_EQ(choosePoolToMoveTo(pools, oneKnown, "stratum+tcp://POOL.one.example:3433", rng), nullptr)
        << "already there";
    // With no pool marked true in the snapshot, no pool is chosen from either current URL.
    const util::PoolStatsSnapshot nothing = snapshotOf({{"official", 0.0, false, -1.0}});
    EXPECT_EQ(choosePoolToMoveTo(pools, nothing, "pool.two.example:4000", rng), nullptr);
    EXPECT_EQ(choosePoolToMoveTo(pools, nothing, "custom.example:1234", rng), nullptr) << "empty pick";
}

TEST(PoolChoiceRules, WeightedDrawFavoursTheSmallerPool) {
    const std::vector<util::KnownPool> pools = catalogue();
    const util::PoolStatsSnapshot both =
        snapshotOf({{"official", 1e6, true, 1.0}, {"user:pool.two.example:4000", 1e3, true, 1.0}});
    std::mt19937 rng(1);
    int toTwo = 0;
    // The first values, 1e6 and 1e3, weight the draw towards the pool with the smaller one, so
    // more than 190 of 200 draws pick the second pool.
    for (int i = 0; i < 200; ++i) toTwo += choosePoolToMoveTo(pools, both, "custom.example:1", rng) == &pools[1];
    EXPECT_GT(toTwo, 190);
}

}  // namespace
}  // namespace quorvex::idle_mining_rules
