// The thread benchmark's state machine driven by a simulated clock and a
// hashrate feed: when stabilising ends, which count wins, what it asks the
// page to do in each phase, and its estimates and item text.
#include "ui/pages/mining/mining_benchmark.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

using Bench = MiningBenchmark;

// Ticks once a second until the phase leaves from; returns the seconds spent.
int runWhile(Bench& b, int from, const std::function<double(int second)>& feed, int limit = 1000) {
    int t = 0;
    while (b.phase == from && t < limit) {
        b.tick(1.0f, feed(t));
        ++t;
    }
    return t;
}

// A started benchmark entering its first Stabilize.
Bench startedWith(int hardwareThreads, bool wasPoolMining) {
    Bench b;
    b.start(hardwareThreads);
    b.wasPoolMining = wasPoolMining;
    b.phase = Bench::StartStep;
    b.tick(1.0f, 0.0);
    return b;
}

TEST(MiningBenchmark, ThreeStableWindowsEndStabilisingAt120Seconds) {
    Bench b = startedWith(1, true);
    ASSERT_EQ(b.phase, Bench::Stabilize);
    const int spent = runWhile(b, Bench::Stabilize, [](int) { return 100.0; });
    EXPECT_EQ(spent, 120);
    EXPECT_EQ(b.phase, Bench::Measure);
    EXPECT_FLOAT_EQ(b.totalStabilizeSeconds, 120.0f);
}

TEST(MiningBenchmark, SmallDriftStillCountsAsStable) {
    Bench b = startedWith(1, true);
    // Each 10-second window 2 % above the one before.
    const int spent = runWhile(b, Bench::Stabilize, [](int t) { return t < 90 ? 100.0 : 100.0 * (1.0 + 0.02 * (t / 10 - 8)); });
    EXPECT_EQ(spent, 120);
}

TEST(MiningBenchmark, NeverStableLeavesAt300Seconds) {
    Bench b = startedWith(1, true);
    const int spent = runWhile(b, Bench::Stabilize, [](int t) { return (t / 10) % 2 ? 200.0 : 100.0; });
    EXPECT_EQ(spent, 300);
    EXPECT_EQ(b.phase, Bench::Measure);
}

TEST(MiningBenchmark, OneUnstableWindowStartsTheCountAgain) {
    Bench b = startedWith(1, true);
    // Stable at 100, 110; the window ending at 120 jumps; then stable again.
    const int spent = runWhile(b, Bench::Stabilize, [](int t) { return t >= 110 && t < 120 ? 150.0 : 100.0; });
    // 120 unstable, 130 unstable (back down), 140, 150, 160 stable.
    EXPECT_EQ(spent, 160);
}

struct RunLog {
    std::vector<Bench::Action> actions;  // the non-empty ones, in order
    std::vector<int> phases;             // phase before each such tick
};

bool empty(const Bench::Action& a) {
    return !a.stopMiner && !a.startMiner && !a.saveBest && !a.inconclusive && !a.resumeSolo;
}

// Runs a whole benchmark with a feed that knows the running thread count.
RunLog runAll(Bench& b, const std::function<double(int threads)>& rate) {
    RunLog log;
    int threads = 0;
    for (int i = 0; i < 100000 && b.isRunning(); ++i) {
        const int before = b.phase;
        const Bench::Action a = b.tick(1.0f, threads > 0 ? rate(threads) : 0.0);
        if (a.stopMiner) threads = 0;
        if (a.startMiner) threads = a.startThreads;
        if (!empty(a)) {
            log.actions.push_back(a);
            log.phases.push_back(before);
        }
    }
    return log;
}

TEST(MiningBenchmark, ATieKeepsTheFewerThreads) {
    Bench b;
    b.start(2);
    b.phase = Bench::StartStep;
    runAll(b, [](int) { return 250.0; });
    ASSERT_EQ(b.results.size(), 2u);
    EXPECT_EQ(b.bestThreads, 1);
    EXPECT_DOUBLE_EQ(b.bestHashrate, 250.0);
}

TEST(MiningBenchmark, ActionsOfEachPhaseForARunThatWasMining) {
    Bench b;
    b.start(2);
    b.wasPoolMining = true;
    b.phase = Bench::StartStep;
    const RunLog log = runAll(b, [](int threads) { return 100.0 * threads; });
    ASSERT_EQ(log.actions.size(), 4u);
    // StartStep: stop and start with the candidate.
    EXPECT_EQ(log.phases[0], Bench::StartStep);
    EXPECT_TRUE(log.actions[0].stopMiner && log.actions[0].startMiner);
    EXPECT_EQ(log.actions[0].startThreads, 1);
    // StepDone with a candidate left: stop only (cool-down follows).
    EXPECT_EQ(log.phases[1], Bench::StepDone);
    EXPECT_TRUE(log.actions[1].stopMiner);
    EXPECT_FALSE(log.actions[1].startMiner || log.actions[1].saveBest);
    EXPECT_EQ(log.phases[2], Bench::StartStep);
    EXPECT_EQ(log.actions[2].startThreads, 2);
    // The last StepDone: stop, save the best and start it again.
    EXPECT_EQ(log.phases[3], Bench::StepDone);
    const Bench::Action& last = log.actions[3];
    EXPECT_TRUE(last.stopMiner && last.saveBest && last.startMiner);
    EXPECT_EQ(last.bestThreads, 2);
    EXPECT_EQ(last.startThreads, 2);
    EXPECT_FALSE(last.inconclusive);
    EXPECT_EQ(b.phase, Bench::Done);
    EXPECT_EQ(b.results.size(), 2u);
    EXPECT_DOUBLE_EQ(b.results[1].hashrate, 200.0);
}

TEST(MiningBenchmark, ARunThatWasNotMiningLeavesTheMinerStopped) {
    Bench b;
    b.start(1);
    b.phase = Bench::StartStep;
    const RunLog log = runAll(b, [](int) { return 80.0; });
    ASSERT_FALSE(log.actions.empty());
    const Bench::Action& last = log.actions.back();
    EXPECT_TRUE(last.stopMiner && last.saveBest);
    EXPECT_EQ(last.bestThreads, 1);
    EXPECT_FALSE(last.startMiner);
}

TEST(MiningBenchmark, NoPositiveSampleEndsInconclusive) {
    Bench b;
    b.start(2);
    b.wasPoolMining = true;
    b.phase = Bench::StartStep;
    const RunLog log = runAll(b, [](int) { return 0.0; });
    const Bench::Action& last = log.actions.back();
    EXPECT_TRUE(last.inconclusive);
    EXPECT_TRUE(last.stopMiner);
    EXPECT_FALSE(last.saveBest);
    EXPECT_FALSE(last.startMiner);
    EXPECT_EQ(b.bestThreads, 0);
    EXPECT_EQ(b.phase, Bench::Done);
    // Without samples the stabilisation runs its full 300 s per candidate.
    EXPECT_FLOAT_EQ(b.totalStabilizeSeconds, 600.0f);
}

// What comes back at the end of a run: the pool miner with the best count
// when it ran before; else solo mining the run stopped, with the best count
// (or the count from before, when no count won); else nothing.
TEST(MiningBenchmark, TheMiningFromBeforeComesBackAtTheEnd) {
    struct Case {
        const char* name;
        bool pool, solo;
        double rate;  // 0: no sample, inconclusive
        int poolThreads, soloThreads;
    } cases[] = {
        {"nothing was mining", false, false, 80.0, 0, 0},
        {"pool", true, false, 80.0, 2, 0},
        {"solo", false, true, 80.0, 0, 2},
        {"pool and solo: the pool start stops solo anyway", true, true, 80.0, 2, 0},
        {"solo, inconclusive: the count from before", false, true, 0.0, 0, 5},
        {"pool, inconclusive: stays off", true, false, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        Bench b;
        b.start(2);
        b.wasPoolMining = c.pool;
        b.wasSoloMining = c.solo;
        b.savedThreads = 5;
        b.phase = Bench::StartStep;
        const RunLog log = runAll(b, [&](int threads) { return c.rate * threads; });
        ASSERT_FALSE(log.actions.empty()) << c.name;
        const Bench::Action& last = log.actions.back();
        EXPECT_EQ(b.phase, Bench::Done) << c.name;
        EXPECT_TRUE(last.stopMiner) << c.name;
        EXPECT_EQ(last.startMiner, c.poolThreads > 0) << c.name;
        EXPECT_EQ(last.startMiner ? last.startThreads : 0, c.poolThreads) << c.name;
        EXPECT_EQ(last.resumeSolo, c.soloThreads > 0) << c.name;
        EXPECT_EQ(last.soloThreads, c.soloThreads) << c.name;
        EXPECT_EQ(last.inconclusive, c.rate <= 0.0) << c.name;
        // The same rule when a run is ended early: the count from before.
        const BenchmarkAfterRun early = benchmarkAfterRun(c.pool, c.solo, 5);
        EXPECT_EQ(early.poolThreads, c.pool ? 5 : 0) << c.name;
        EXPECT_EQ(early.soloThreads, !c.pool && c.solo ? 5 : 0) << c.name;
    }
    EXPECT_EQ(benchmarkAfterRun(true, false, 0).poolThreads, 0) << "no count, nothing to start";
}

TEST(MiningBenchmark, CandidateLists) {
    struct Case {
        int threads;
        std::vector<int> want;
    };
    const std::vector<Case> cases = {
        {1, {1}},
        {3, {1, 2, 3}},
        {4, {2, 3, 4}},
        {16, {8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        Bench b;
        b.start(c.threads);
        EXPECT_EQ(b.candidates, c.want) << c.threads;
    }
}

TEST(MiningBenchmark, OneHardwareThreadTestsOnlyOne) {
    Bench b;
    b.start(1);
    b.phase = Bench::StartStep;
    const RunLog log = runAll(b, [](int) { return 50.0; });
    ASSERT_EQ(b.results.size(), 1u);
    EXPECT_EQ(b.results[0].threads, 1);
    EXPECT_EQ(log.actions.front().startThreads, 1);
}

TEST(MiningBenchmark, EstimatesAndProgress) {
    Bench b;
    b.start(16);
    EXPECT_FLOAT_EQ(b.totalEstimateSeconds(), 2065.0f);
    EXPECT_EQ(benchmarkEstimateRounded(b), 2065);
    EXPECT_FLOAT_EQ(b.averageStabilizeSeconds(), 195.0f);
    EXPECT_FLOAT_EQ(b.progress(), 0.0f);

    // Two steps done after 120 s of stabilising each.
    b.index = 2;
    b.totalStabilizeSeconds = 240.0f;
    EXPECT_FLOAT_EQ(b.averageStabilizeSeconds(), 120.0f);
    // 5 x 6 + 7 x 150 + (35 x 2 + 240)
    EXPECT_FLOAT_EQ(b.totalEstimateSeconds(), 30.0f + 1050.0f + 310.0f);
    b.phaseElapsed = 10.0f;
    EXPECT_FLOAT_EQ(b.progress(), 320.0f / 1390.0f);

    Bench none;
    EXPECT_FLOAT_EQ(none.totalEstimateSeconds(), 0.0f);
    EXPECT_FLOAT_EQ(none.progress(), 0.0f);
}

TEST(MiningBenchmark, ItemTexts) {
    Bench b;
    b.start(16);
    b.phase = Bench::StartStep;
    // 30 + 8 x (195 + 35) = 1870 s.
    EXPECT_STREQ(benchmarkLabelKey(b), "mining_benchmark_testing");
    EXPECT_EQ(benchmarkProgressText(b, "Testing"), "Testing 1/9 (8t) ~31m10s");

    b.phase = Bench::Stabilize;
    b.phaseElapsed = 89.0f;
    EXPECT_STREQ(benchmarkLabelKey(b), "mining_benchmark_testing");
    b.phaseElapsed = 90.0f;
    EXPECT_STREQ(benchmarkLabelKey(b), "mining_benchmark_stabilizing");

    b.phase = Bench::CoolDown;
    EXPECT_STREQ(benchmarkLabelKey(b), "mining_benchmark_cooling");

    Bench last;
    last.start(1);
    last.phase = Bench::Measure;
    last.phaseElapsed = 12.5f;
    EXPECT_EQ(benchmarkProgressText(last, "Testing"), "Testing 1/1 (1t) ~17s");
    // Past the end the candidate reads 0.
    last.index = 1;
    last.phase = Bench::StepDone;
    EXPECT_EQ(last.currentCandidate(), 0);
}

TEST(MiningBenchmark, IdleAndDoneTicksChangeNothing) {
    Bench b;
    const Bench::Action a = b.tick(5.0f, 100.0);
    EXPECT_TRUE(empty(a));
    EXPECT_EQ(b.phase, Bench::Idle);
    EXPECT_FLOAT_EQ(b.phaseElapsed, 0.0f);
    b.phase = Bench::Done;
    EXPECT_TRUE(empty(b.tick(5.0f, 100.0)));
    EXPECT_FLOAT_EQ(b.phaseElapsed, 0.0f);
    EXPECT_FALSE(b.isRunning());
    b.reset();
    EXPECT_EQ(b.phase, Bench::Idle);
    EXPECT_TRUE(b.candidates.empty());
}

}  // namespace
}  // namespace quorvex::ui
