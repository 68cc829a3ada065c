/*
 * Finds the best mining thread count by running the pool miner with each candidate count in turn.
 * A state machine in MiningBenchmark is advanced by tick() once per frame, and it returns an
 * Action for the caller to carry out. The free functions turn that state into labels, estimates
 * and notices. They route every miner start and stop through a replaceable MiningActions set. They
 * also end a run early and bring back the mining that was going on before it, using the flags and
 * thread count saved when the run started.
 */
#include "ui/pages/mining/mining_benchmark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

// Times are in seconds. Stabilising lasts from 90 s to 300 s. From 90 s on, 10 s windows are
// compared, and three windows in a row that stay within 5% of the window before end it early. The
// earliest exit is therefore about 120 s: the first window closes at 90 s and only sets the
// reference, and the stable windows close at 100, 110 and 120 s.
constexpr float kMinStabilize = 90.0f;
constexpr float kMaxStabilize = 300.0f;
constexpr float kWindow = 10.0f;
constexpr double kStableShare = 0.05;
constexpr float kMeasure = 30.0f;
constexpr float kCoolDown = 5.0f;
// Until a step has finished, the stabilisation is guessed at its middle.
constexpr float kGuessStabilize = 195.0f;

// Starts a new averaging window; the previous window's average is kept separately in
// lastWindowAverage.
void clearWindow(MiningBenchmark& b) {
    b.windowSum = 0.0;
    b.windowCount = 0;
    b.windowElapsed = 0.0f;
}

void clearMeasure(MiningBenchmark& b) {
    b.measureSum = 0.0;
    b.measureCount = 0;
}

// A function-local static, so tests can swap the hooks; any hook left empty falls back to the App
// method in the wrappers below.
MiningActions& actions() {
    static MiningActions a;
    return a;
}

}  // namespace

// Value-initialises every field, so phase becomes Idle, candidates and results are emptied, and
// index and bestThreads go back to 0.
void MiningBenchmark::reset() { *this = MiningBenchmark{}; }

// For 8 hardware threads the candidates are 4, 5, 6, 7, 8. For 3 they are 1, 2, 3. A count of 0 or
// below is treated as 1, giving just {1}.
void MiningBenchmark::start(int hardwareThreads) {
    candidates.clear();
    const int n = std::max(hardwareThreads, 1);
    const int first = n < 4 ? 1 : n / 2;
    for (int t = first; t <= n; ++t) candidates.push_back(t);
}

MiningBenchmark::Action MiningBenchmark::tick(float dt, double hashrate) {
    Action a;
    // Idle and Done do nothing and return an Action with every flag false.
    if (!isRunning()) return a;
    phaseElapsed += dt;
    const int count = static_cast<int>(candidates.size());
    switch (phase) {
    case StartStep:
        // An empty candidate list ends the run here, without starting a miner or producing a
        // result.
        if (index < 0 || index >= count) {
            phase = Done;
            break;
        }
        // Stop then start, so the miner is restarted with this step's count.
        a.stopMiner = true;
        a.startMiner = true;
        a.startThreads = candidates[static_cast<std::size_t>(index)];
        // Per-step counters are cleared here so that nothing from the previous candidate leaks
        // into this one.
        lastWindowAverage = 0.0;
        clearWindow(*this);
        stableWindows = 0;
        clearMeasure(*this);
        phaseElapsed = 0.0f;
        phase = Stabilize;
        break;
    case Stabilize: {
        // Samples of 0 or below (no figure yet) are left out of the average but still use up time.
        if (hashrate > 0.0) {
            windowSum += hashrate;
            ++windowCount;
        }
        windowElapsed += dt;
        bool leave = phaseElapsed >= kMaxStabilize;
        // The window is never cleared before 90 s, so the first comparison window holds every
        // sample since the step began. With no positive sample, the window stays open and keeps
        // growing.
        if (phaseElapsed >= kMinStabilize && windowElapsed >= kWindow && windowCount > 0) {
            const double average = windowSum / windowCount;
            if (lastWindowAverage > 0.0) {
                // For example, with a previous average of 1000 H/s, a window of 1040 H/s gives
                // 0.04 and counts as stable, while 1060 H/s gives 0.06 and resets the streak.
                if (std::fabs(average - lastWindowAverage) / lastWindowAverage < kStableShare) {
                    if (++stableWindows > 2) leave = true;
                } else {
                    stableWindows = 0;
                }
            }
            clearWindow(*this);
            lastWindowAverage = average;
        }
        if (leave) {
            // Summed over finished steps so that averageStabilizeSeconds() can refine the time
            // estimates.
            totalStabilizeSeconds += phaseElapsed;
            phaseElapsed = 0.0f;
            clearMeasure(*this);
            phase = Measure;
        }
        break;
    }
    case Measure:
        if (hashrate > 0.0) {
            measureSum += hashrate;
            ++measureCount;
        }
        if (phaseElapsed >= kMeasure) {
            // A step without any positive sample records 0 H/s, which can never beat the initial
            // bestHashrate of 0.
            const double average = measureCount > 0 ? measureSum / measureCount : 0.0;
            const int threads = currentCandidate();
            results.push_back({threads, average});
            // Strictly higher: on a tie the fewer threads stay best.
            if (average > bestHashrate) {
                bestThreads = threads;
                bestHashrate = average;
            }
            phaseElapsed = 0.0f;
            phase = StepDone;
        }
        break;
    // Every step ends with a stop, so the miner is also off during the cool-down.
    case StepDone:
        a.stopMiner = true;
        ++index;
        if (index < count) {
            phaseElapsed = 0.0f;
            phase = CoolDown;
            break;
        }
        phase = Done;
        // A best count exists only when at least one step measured a positive average.
        if (bestThreads >= 1) {
            a.saveBest = true;
            a.bestThreads = bestThreads;
            const BenchmarkAfterRun after = benchmarkAfterRun(wasPoolMining, wasSoloMining, bestThreads);
            a.startMiner = after.poolThreads > 0;
            a.startThreads = after.poolThreads;
            a.resumeSolo = after.soloThreads > 0;
            a.soloThreads = after.soloThreads;
        } else {
            // Without a reading the pool may be at fault: the pool miner
            // stays off; solo mining on the node does not depend on it.
            a.inconclusive = true;
            // The pool flag is passed as false so the pool miner stays off, and solo mining
            // resumes only if the run itself stopped it.
            const BenchmarkAfterRun after = benchmarkAfterRun(false, wasSoloMining && !wasPoolMining, savedThreads);
            a.resumeSolo = after.soloThreads > 0;
            a.soloThreads = after.soloThreads;
        }
        break;
    // After 5 s the next tick goes to StartStep, which starts the following candidate.
    case CoolDown:
        if (phaseElapsed >= kCoolDown) {
            phaseElapsed = 0.0f;
            phase = StartStep;
        }
        break;
    default:
        break;
    }
    return a;
}

float MiningBenchmark::averageStabilizeSeconds() const {
    // This is the mean over finished steps, since index counts them. Before any step has finished,
    // the 195 s guess is used instead.
    return index > 0 ? totalStabilizeSeconds / static_cast<float>(index) : kGuessStabilize;
}

// Finished steps contribute their real stabilising time plus 35 s. Each remaining step gets 30 s
// plus the average stabilisation, and each gap between remaining steps gets 5 s. For example, with
// 5 candidates at index 0 this is 4·5 + 5·225 = 1145 s.
float MiningBenchmark::totalEstimateSeconds() const {
    const int c = static_cast<int>(candidates.size());
    if (c <= 0) return 0.0f;
    const int i = index;
    const float perStep = i > 0 ? kMeasure + averageStabilizeSeconds() : kMeasure + kGuessStabilize;
    return kCoolDown * static_cast<float>(std::max(c - i - 1, 0)) + static_cast<float>(c - i) * perStep +
           ((kMeasure + kCoolDown) * static_cast<float>(i) + totalStabilizeSeconds);
}

float MiningBenchmark::progress() const {
    const float total = totalEstimateSeconds();
    if (!(total > 0.0f)) return 0.0f;
    // Work done so far is each finished step's 30 s measure and 5 s cool-down, plus its real
    // stabilisation time, plus the time spent in the current phase. The result is capped at 1.
    const float done = (kMeasure + kCoolDown) * static_cast<float>(index) + totalStabilizeSeconds + phaseElapsed;
    return std::min(done / total, 1.0f);
}

int MiningBenchmark::currentCandidate() const {
    if (index < 0 || index >= static_cast<int>(candidates.size())) return 0;
    return candidates[static_cast<std::size_t>(index)];
}

float MiningBenchmark::remainingSeconds() const {
    const float average = averageStabilizeSeconds();
    // Stabilize targets the average stabilisation time, CoolDown targets 5 s, and every other
    // phase targets 30 s. For example, with 100 s into a 195 s stabilisation and 2 steps left
    // after it, the result is 95 + 2·230 = 555 s.
    const float target = phase == Stabilize ? average : (phase == CoolDown ? kCoolDown : kMeasure);
    const int c = static_cast<int>(candidates.size());
    return std::max(target - phaseElapsed, 0.0f) +
           static_cast<float>(c - index - 1) * (average + kMeasure + kCoolDown);
}

const char* benchmarkLabelKey(const MiningBenchmark& bench) {
    if (bench.phase == MiningBenchmark::CoolDown) return "mining_benchmark_cooling";
    // Before 90 s the label stays "testing", because windows are not compared yet.
    if (bench.phase == MiningBenchmark::Stabilize && bench.phaseElapsed >= kMinStabilize)
        return "mining_benchmark_stabilizing";
    return "mining_benchmark_testing";
}

std::string benchmarkProgressText(const MiningBenchmark& bench, const char* label) {
    const float remaining = bench.remainingSeconds();
    // Truncated to whole seconds. A time of 725 s is shown as 12 min 5 s by the minute format.
    const int whole = remaining > 0.0f ? static_cast<int>(remaining) : 0;
    const int step = bench.index + 1;
    const int count = static_cast<int>(bench.candidates.size());
    char text[256];
    if (whole >= 60) {
        std::snprintf(text, sizeof(text), util::tr("mining_benchmark_progress_min"), label, step, count,
                      bench.currentCandidate(), whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof(text), util::tr("mining_benchmark_progress_sec"), label, step, count,
                      bench.currentCandidate(), whole);
    }
    return text;
}

int benchmarkEstimateRounded(const MiningBenchmark& bench) {
    return static_cast<int>(std::lround(bench.totalEstimateSeconds()));
}

BenchmarkAfterRun benchmarkAfterRun(bool wasPoolMining, bool wasSoloMining, int threads) {
    BenchmarkAfterRun after;
    // A count of 0 or below brings nothing back. When both flags are set, the pool miner wins.
    if (threads <= 0) return after;
    if (wasPoolMining) {
        after.poolThreads = threads;
    } else if (wasSoloMining) {
        after.soloThreads = threads;
    }
    return after;
}

void setMiningActionsForTesting(MiningActions replacement) { actions() = std::move(replacement); }

void startSoloMining(App& app, int threads) {
    if (actions().startSolo) return actions().startSolo(app, threads);
    app.startMining(threads);
}

void stopSoloMining(App& app) {
    if (actions().stopSolo) return actions().stopSolo(app);
    app.stopMining();
}

void startPoolMining(App& app, int threads, bool announce) {
    // A silent start prefers the quiet hook. Without one it falls to startPool, whose own
    // announcing is up to the hook.
    if (!announce && actions().startPoolQuietly) return actions().startPoolQuietly(app, threads);
    if (actions().startPool) return actions().startPool(app, threads);
    app.startPoolMining(threads, announce);
}

void stopPoolMining(App& app) {
    if (actions().stopPool) return actions().stopPool(app);
    app.stopPoolMining();
}

bool isMiningBenchmarkRunning() { return miningPageState().benchmark.isRunning(); }

void resumeSoloMining(App& app, int threads) {
    // The node takes one solo request at a time: while the run's own stop is
    // still on its way, a start now would be dropped without a word.
    if (app.soloRequestInFlight.load()) {
        QLOG("[Mining] Solo mining stopped by the benchmark was not started again: a request was in flight\n");
        // The warning stays for at least 6 s, whatever the configured warning duration is.
        NotificationManager::instance().push(util::tr("mining_benchmark_solo_still_stopped"), NotificationType::Warning,
                                             std::max(notificationDuration("duration-warning", 3.5f), 6.0f));
        return;
    }
    startSoloMining(app, threads);
}

BenchmarkAfterRun finishMiningBenchmark(App& app, MiningBenchmark& bench, bool announceRestart) {
    if (!bench.isRunning()) return {};
    // This is computed before reset(), which clears the saved flags and the thread count. The
    // count comes from before the run, not from any result.
    const BenchmarkAfterRun after = benchmarkAfterRun(bench.wasPoolMining, bench.wasSoloMining, bench.savedThreads);
    bench.reset();
    // The benchmark's own miner goes; mining the user never started does
    // not come back.
    stopPoolMining(app);
    // The pool miner is stopped every time. It restarts only when it was running before the run,
    // and solo mining resumes only when the run stopped it.
    if (after.poolThreads > 0) startPoolMining(app, after.poolThreads, announceRestart);
    if (after.soloThreads > 0) resumeSoloMining(app, after.soloThreads);
    QLOG("[Mining] Benchmark ended before its result\n");
    return after;
}

namespace {

// Fills the translated format for key with a single integer, and the result must fit in 320 bytes.
std::string formatted(const char* key, int number) {
    char text[320];
    std::snprintf(text, sizeof(text), util::tr(key), number);
    return text;
}

}  // namespace

bool endMiningBenchmark(App& app) {
    MiningPageState& page = miningPageState();
    // The armed button is dropped even when no run is going on.
    page.benchmarkArm = {};
    if (!page.benchmark.isRunning()) return false;
    (void)finishMiningBenchmark(app, page.benchmark, true);
    return true;
}

void cancelMiningBenchmark(App& app) {
    MiningPageState& page = miningPageState();
    // A press made before leaving confirms nothing seen after coming back.
    page.benchmarkArm = {};
    if (!page.benchmark.isRunning()) return;
    // A run of a quarter of an hour is not lost without a word, and the
    // restart that follows does not cover that word a second later.
    const BenchmarkAfterRun after = finishMiningBenchmark(app, page.benchmark, false);
    // This warning also stays for at least 6 s. The pool restart inside finishMiningBenchmark was
    // made quiet, so no later notice covers it.
    NotificationManager::instance().push(benchmarkCancelledText(after), NotificationType::Warning,
                                         std::max(notificationDuration("duration-warning", 3.5f), 6.0f));
}

std::string benchmarkArmText(const MiningBenchmark& bench, const char* warningKey) {
    return formatted(warningKey, benchmarkEstimateRounded(bench));
}

std::string benchmarkDoneText(int bestThreads, double bestHashrate, const BenchmarkAfterRun& after) {
    // Pool restart takes priority, then solo resume, then the plain result.
    const char* key = after.poolThreads > 0   ? "mining_benchmark_done_restarting"
                      : after.soloThreads > 0 ? "mining_benchmark_done_solo"
                                              : "mining_benchmark_done";
    char text[320];
    std::snprintf(text, sizeof(text), util::tr(key), bestThreads, formatHashrate(bestHashrate).c_str());
    return text;
}

std::string benchmarkCancelledText(const BenchmarkAfterRun& after) {
    if (after.poolThreads > 0) return formatted("mining_benchmark_cancelled_restarting", after.poolThreads);
    if (after.soloThreads > 0) return formatted("mining_benchmark_cancelled_solo", after.soloThreads);
    // Neither kind of mining comes back, so only the cancellation is reported.
    return util::tr("mining_benchmark_cancelled_left_page");
}

}  // namespace quorvex::ui
