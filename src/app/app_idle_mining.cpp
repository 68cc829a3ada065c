// Idle mining and the automatic pool choice in the App: gathers the facts for
// the rules in idle_mining_rules.h and carries out what they decide.
#include "app/app.h"

#include "mining/idle_mining_rules.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/widgets/notifications.h"
#include "mining/known_pools.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"

#include <climits>
#include <string>
#include <thread>

namespace quorvex {

namespace {

// Stored in the shared answer while the background GPU query has not finished, so any value other
// than this, including -1, counts as an answer.
constexpr int kGpuAnswerPending = INT_MIN;
// Name under which the GPU query is handed to the task manager.
constexpr const char* kGpuQueryTask = "idle-gpu-query";

// A probe set in idleProbes replaces the platform call. With idleProbes.idleSeconds empty,
// util::Platform::getIdleSeconds answers.
int probe(const std::function<int()>& source, int (*platform)()) { return source ? source() : platform(); }

// std::thread::hardware_concurrency gives 0 when the count is unknown, and that 0 reaches the
// rules as it is.
int platformHardwareThreads() { return static_cast<int>(std::thread::hardware_concurrency()); }

}  // namespace

bool App::isMiningBenchmarkRunning() const { return ui::isMiningBenchmarkRunning(); }

// Runs from update each frame. It gathers the facts, takes one decision from evaluateIdleMining,
// and carries it out.
void App::updateIdleMining() {
    namespace rules = idle_mining_rules;
    rules::IdleFacts facts;
    // Without settings, the settings fields keep the defaults of IdleFacts.
    facts.haveSettings = settings != nullptr;
    if (settings) {
        facts.mineWhenIdle = settings->mine_when_idle;
        facts.idleDelaySeconds = settings->mine_idle_delay;
        facts.threadScaling = settings->idle_thread_scaling;
        facts.threadsActive = settings->idle_threads_active;
        facts.threadsIdle = settings->idle_threads_idle;
        facts.gpuAware = settings->idle_gpu_aware;
        facts.poolMode = settings->pool_mode;
        facts.poolThreads = settings->pool_threads;
    }
    facts.benchmarkRunning = isMiningBenchmarkRunning();
    // The probes cost a little each; nothing reads them while the feature is off.
    if (facts.haveSettings && facts.mineWhenIdle && !facts.benchmarkRunning) {
        facts.idleSeconds = probe(idleProbes.idleSeconds, &util::Platform::getIdleSeconds);
        facts.hardwareThreads = probe(idleProbes.hardwareThreads, &platformHardwareThreads);
    }

    // The GPU tool is a child process: it runs in the background under a time
    // limit (a tool that hangs answers -1, "no answer"), and one reading
    // serves for a while.
    const std::int64_t nowMs = steadyNowNs() / 1000000;
    // A finished query becomes a reading stamped with the current time. Dropping the pointer tells
    // gpuQueryDue, through its third argument, that no query is in flight.
    if (mining.idleGpuAnswer && mining.idleGpuAnswer->load() != kGpuAnswerPending) {
        mining.idleGpuReading = rules::GpuReading{true, mining.idleGpuAnswer->load(), nowMs};
        mining.idleGpuAnswer.reset();
    }
    // The pickup runs before this check, so a query that finished this frame does not block a new
    // one.
    if (rules::gpuQueryDue(mining.idleGpuReading, rules::wantsGpuReading(facts), mining.idleGpuAnswer != nullptr, nowMs)) {
        // Each query gets its own atomic. The task holds a copy of the shared pointer, so the
        // atomic lives until the task is done even after the App drops it.
        mining.idleGpuAnswer = std::make_shared<std::atomic<int>>(kGpuAnswerPending);
        mining.idleGpuReading.nextQueryStartedMs = nowMs;
        // The probe function is captured by value, so the task does not read idleProbes from
        // another thread.
        tasks.submit(kGpuQueryTask, [answer = mining.idleGpuAnswer, source = idleProbes.gpuUtilization](
                                        const util::AsyncTaskManager::Token&) {
            answer->store(probe(source, &util::Platform::getGpuUtilization));
        });
    }
    // The percent is passed even when the reading is too old. gpuKnown tells the rules whether to
    // trust it.
    facts.gpuKnown = rules::gpuReadingUsable(mining.idleGpuReading, nowMs);
    facts.gpuPercent = mining.idleGpuReading.percent;

    // With no miner manager, the pool thread count is 0.
    daemon::XmrigManager* miner = xmrigManager();
    facts.poolMinerRunning = isPoolMinerRunning();
    facts.poolMinerThreads = miner ? miner->getThreadCount() : 0;
    facts.soloGenerating = walletState.generate;
    facts.soloThreads = walletState.genProcLimit;
    facts.soloRequestInFlight = soloRequestInFlight.load();
    facts.connected = walletState.connected;
    facts.syncing = walletState.syncing;
    facts.state = mining.idle;

    const rules::IdleActions actions = rules::evaluateIdleMining(facts);
    // The decided state is stored back, so the next frame's facts.state carries it.
    mining.idle = actions.state;
    // Stops run before starts. A switch from solo to pool mining stops the solo miner before the
    // pool miner starts with actions.startPool threads.
    if (actions.stopPool) stopPoolMining();
    if (actions.stopSolo) stopMining();
    if (actions.startPool > 0) startPoolMining(actions.startPool);
    if (actions.startSolo > 0) startMining(actions.startSolo);
    if (!actions.logLine.empty()) QLOG("%s", actions.logLine.c_str());
}

void App::updatePoolAutoSelection() {
    namespace rules = idle_mining_rules;
    rules::PoolChoiceFacts facts;
    facts.haveSettings = settings != nullptr;
    if (settings) {
        // A pool_select_mode of 1 turns on automatic balancing.
        facts.autoBalance = settings->pool_select_mode == 1;
        facts.poolMode = settings->pool_mode;
    }
    facts.benchmarkRunning = isMiningBenchmarkRunning();
    facts.nowMs = steadyNowNs() / 1000000;
    facts.statsStartedMs = mining.poolStatsStartedMs;
    facts.refreshRequested = mining.poolStatsRefreshRequested;
    facts.loading = mining.poolStats.loading.load();
    facts.resultsApplied = mining.poolStatsApplied;

    switch (rules::evaluatePoolChoice(facts)) {
    case rules::PoolChoiceStep::Nothing: break;
    case rules::PoolChoiceStep::StartRefresh:
        // The start time is recorded and both flags are cleared before the refresh, so later calls
        // judge this round by its own start.
        mining.poolStatsStartedMs = facts.nowMs;
        mining.poolStatsRefreshRequested = false;
        mining.poolStatsApplied = false;
        mining.poolStats.refresh(util::knownPools());
        break;
    case rules::PoolChoiceStep::CheckResults: {
        const util::PoolStatsSnapshot snapshot = mining.poolStats.snapshot();
        // A snapshot without data leaves poolStatsApplied false, so the results are checked again
        // on the next call.
        if (!snapshot.hasData) break;
        // Set before balancing, so one round of statistics moves the pool at most once.
        mining.poolStatsApplied = true;
        autoBalancePool(snapshot);
        break;
    }
    }
}

void App::autoBalancePool(const util::PoolStatsSnapshot& snapshot) {
    if (!settings) return;
    // The choice takes the current pool URL and the App's rng. A null result means staying on the
    // current pool.
    const util::KnownPool* pool =
        idle_mining_rules::choosePoolToMoveTo(util::knownPools(), snapshot, settings->pool_url, rng);
    if (!pool) return;
    // The new URL is saved at once.
    settings->pool_url = pool->stratumUrl;
    settings->save();
    ui::NotificationManager::instance().info(
        std::string(util::I18n::instance().translate("mining_auto_balanced_to")) + " " + pool->name);
    // A running pool miner is restarted with the thread count it had.
    if (isPoolMinerRunning()) {
        const int threads = xmrigManager()->getThreadCount();
        stopPoolMining();
        startPoolMining(threads);
    }
}

}  // namespace quorvex
