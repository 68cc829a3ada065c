#pragma once
// The thread benchmark: runs the pool miner with each candidate thread count
// in turn, waits until the hashrate settles, measures it and keeps the count
// with the highest average. A state machine the mining page advances once per
// frame; the page applies the actions it returns. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct MiningBenchmark {
    enum Phase : int { Idle = 0, StartStep = 1, Stabilize = 2, Measure = 3, StepDone = 4, CoolDown = 5, Done = 6 };

    struct Result {
        int threads = 0;
        double hashrate = 0.0;
    };

    // What the page does after a tick, in this order: stop, save, start,
    // solo resume, inconclusive toast.
    struct Action {
        bool stopMiner = false;
        bool startMiner = false;
        int startThreads = 0;
        bool saveBest = false;
        int bestThreads = 0;
        bool inconclusive = false;
        bool resumeSolo = false;  // solo mining the run stopped goes on
        int soloThreads = 0;
    };

    int phase = Idle;
    std::vector<int> candidates;
    int index = 0;  // candidate under test; also the number of finished steps
    std::vector<Result> results;
    float phaseElapsed = 0.0f;
    double lastWindowAverage = 0.0;  // 0: no window yet
    double windowSum = 0.0;
    int windowCount = 0;
    float windowElapsed = 0.0f;
    int stableWindows = 0;
    double measureSum = 0.0;
    int measureCount = 0;
    int bestThreads = 0;  // 0: none yet
    double bestHashrate = 0.0;
    bool wasPoolMining = false;
    int savedThreads = 0;
    float totalStabilizeSeconds = 0.0f;
    bool wasSoloMining = false;  // the run stopped solo mining at its start

    void reset();
    // Candidates n/2 .. n (1 .. n below four threads).
    void start(int hardwareThreads);
    bool isRunning() const { return phase != Idle && phase != Done; }
    // dt in seconds, hashrate the pool miner's 10-second figure (samples at
    // or below 0 are not counted).
    Action tick(float dt, double hashrate);

    float averageStabilizeSeconds() const;
    float totalEstimateSeconds() const;
    float progress() const;
    // The candidate under test, 0 past the end.
    int currentCandidate() const;
    // The running item's estimate of the time left, in seconds.
    float remainingSeconds() const;
};

// The running item's label key: cooling, stabilizing (from 90 s on) or testing.
const char* benchmarkLabelKey(const MiningBenchmark& bench);
// "<label> 3/9 (10t) ~12m5s", or "... ~42s" under a minute, in the current language.
std::string benchmarkProgressText(const MiningBenchmark& bench, const char* label);
// The arming toast's seconds: the whole run's estimate, rounded.
int benchmarkEstimateRounded(const MiningBenchmark& bench);

// What mining comes back when a run ends, with threads (the best count, or
// the count from before the run): the pool miner when it ran before, else
// solo mining when the run stopped it. 0: that kind stays off.
struct BenchmarkAfterRun {
    int poolThreads = 0;
    int soloThreads = 0;
};
BenchmarkAfterRun benchmarkAfterRun(bool wasPoolMining, bool wasSoloMining, int threads);

// The four App mining actions the mining page uses. Tests replace them to see
// what the page asked for; an empty set restores the App's own methods.
struct MiningActions {
    std::function<void(App&, int)> startSolo;
    std::function<void(App&)> stopSolo;
    std::function<void(App&, int)> startPool;
    std::function<void(App&)> stopPool;
    // A pool start whose caller tells the user itself (empty: startPool).
    std::function<void(App&, int)> startPoolQuietly;
};
void setMiningActionsForTesting(MiningActions actions);
void startSoloMining(App& app, int threads);
void stopSoloMining(App& app);
// announce false: the App's "Starting pool miner" notice is left out, since
// the caller's own notice says that mining goes on (failures still show).
void startPoolMining(App& app, int threads, bool announce = true);
void stopPoolMining(App& app);

// The page's benchmark runs; idle mining and the pool choice hold off meanwhile.
bool isMiningBenchmarkRunning();
// Solo mining a run stopped starts again with threads; when the node still
// has a solo request of ours on its way (which would drop the start), a
// notice says that solo mining stays stopped instead.
void resumeSoloMining(App& app, int threads);
// Ends a running benchmark (the cancel button): its miner stops and goes
// back to Idle; the mining from before the run comes back with the count
// from before it (benchmarkAfterRun). announceRestart false leaves out the
// pool start's own notice. Nothing when no run is going on.
BenchmarkAfterRun finishMiningBenchmark(App& app, MiningBenchmark& bench, bool announceRestart);
// Switching to solo: finishMiningBenchmark on the page's benchmark. True
// when a run was ended. Also drops an armed benchmark button.
bool endMiningBenchmark(App& app);
// Leaving the page: the same, and a warning toast says the run was cancelled
// and what mining goes on with how many threads; the pool restart adds no
// notice of its own, so this one stays the newest.
void cancelMiningBenchmark(App& app);

// The first press's warning, by its key (controls_rules::benchmarkWarningKey).
std::string benchmarkArmText(const MiningBenchmark& bench, const char* warningKey);
// The notice at the end of a run with a result and what goes on mining with
// the best count (benchmarkAfterRun; none: it is now the thread count).
std::string benchmarkDoneText(int bestThreads, double bestHashrate, const BenchmarkAfterRun& after);
// The notice when leaving the page ends a run, with what mining comes back.
std::string benchmarkCancelledText(const BenchmarkAfterRun& after);

}  // namespace quorvex::ui
