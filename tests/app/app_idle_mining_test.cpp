// The App's idle mining and automatic pool choice with stand-in pool miners
// (scripts in the extraction folder) and injected idle time, GPU load and
// clock: the miner started and stopped around the idle time with the log
// lines, the GPU query off the frame and reused, and a move to the built-in
// pool that saves, tells the user and restarts the running miner.
#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "mining/xmrig_manager.h"
#include "log_capture.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "test_wait.h"
#include "ui/widgets/notifications.h"
#include "mining/known_pools.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using State = daemon::XmrigManager::State;

const std::string kStarted30 = "[App] Idle mining started after 30 seconds idle\n";
const std::string kStopped = "[App] Idle mining stopped \xE2\x80\x94 user returned\n";

// The thread count the mining actions clamp to.
int machineThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

int infoToasts(const std::string& text) {
    const auto& history = ui::NotificationManager::instance().history();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const auto& e) {
        return e.type == ui::NotificationType::Info && e.message == text;
    }));
}

class AppIdleMining : public ::testing::Test {
protected:
    AppIdleMining() {
        ui::NotificationManager::instance().clearHistory();
        fs::create_directories(util::Platform::getConfigDir());
        const fs::path miner = fs::path(EmbeddedResources::getDaemonDirectory()) / EmbeddedResources::kXmrigName;
        fs::create_directories(miner.parent_path());
        test::writeFile(miner, "#!/bin/sh\nexec sleep 60\n");
        fs::permissions(miner, fs::perms::owner_all);

        app.settings = std::make_unique<Settings>();
        Settings& s = *app.settings;
        s.pool_mode = true;
        s.pool_url = "127.0.0.1:1";
        s.pool_hugepages = false;
        s.mine_when_idle = true;
        s.mine_idle_delay = 30;
        s.idle_gpu_aware = false;
        AddressInfo z("zs1payoutaddressoftheidleminingtests");
        z.type = "shielded";
        app.walletState.zAddresses = {z};
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();

        app.idleProbes.idleSeconds = [this] { return idle.load(); };
        app.idleProbes.hardwareThreads = [] { return 8; };
        app.setSteadyClockForTesting([this] { return nowMs.load() * 1000000; });
    }
    ~AppIdleMining() override {
        if (app.xmrigManager()) app.xmrigManager()->stop(3000);
    }

    // Frames of the idle evaluation and the main lane until done holds.
    bool framesUntil(const std::function<bool()>& done) {
        return test::pollUntil(
            [&] {
                app.rpcWorker->drainResults();
                app.tasks.reapFinished();
                app.updateIdleMining();
                return done();
            },
            std::chrono::seconds(15));
    }
    bool minerRunning() { return app.isPoolMinerRunning(); }

    test::TempDir home;
    test::ScopedHome scoped{home.path()};
    test::LogCapture log;
    std::atomic<int> idle{0};
    std::atomic<std::int64_t> nowMs{1000000};
    App app;
};

TEST_F(AppIdleMining, StartsAfterTheDelayAndStopsWhenTheUserReturns) {
    app.settings->pool_threads = 2;
    idle = 29;
    for (int i = 0; i < 5; ++i) app.updateIdleMining();
    EXPECT_EQ(app.xmrigManager(), nullptr) << "29 s of a 30 s delay: nothing";

    idle = 30;
    app.updateIdleMining();
    EXPECT_EQ(log.count(kStarted30), 1);
    // The manager logs its start just after it reports running.
    ASSERT_TRUE(framesUntil([&] { return minerRunning() && log.count("[INFO] XmrigManager: started\n") >= 1; }));
    EXPECT_EQ(app.xmrigManager()->getThreadCount(), 2) << "pool_threads";
    for (int i = 0; i < 20; ++i) app.updateIdleMining();
    EXPECT_EQ(log.count(kStarted30), 1);
    EXPECT_EQ(log.count("[INFO] XmrigManager: started\n"), 1) << "one start";

    idle = 0;
    app.updateIdleMining();
    EXPECT_EQ(log.count(kStopped), 1);
    ASSERT_TRUE(framesUntil([&] { return app.xmrigManager()->getState() == State::Stopped; }));
    for (int i = 0; i < 5; ++i) app.updateIdleMining();
    EXPECT_EQ(log.count(kStopped), 1) << "logged once";
    EXPECT_FALSE(minerRunning());
}

TEST_F(AppIdleMining, ReturnBeforeTheMinerIsUpStillEndsIt) {
    idle = 45;
    app.updateIdleMining();
    idle = 0;
    app.updateIdleMining();  // the start may still be queued
    EXPECT_EQ(log.count(kStopped), 1);
    ASSERT_TRUE(framesUntil([&] { return log.count("[INFO] XmrigManager: started\n") == 1; }));
    ASSERT_TRUE(framesUntil([&] { return !minerRunning(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(minerRunning());
}

TEST_F(AppIdleMining, MinerStartedByHandIsNotStopped) {
    app.startPoolMining(1);
    ASSERT_TRUE(framesUntil([&] { return minerRunning(); }));
    idle = 500;
    for (int i = 0; i < 5; ++i) app.updateIdleMining();
    idle = 0;
    for (int i = 0; i < 5; ++i) app.updateIdleMining();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(minerRunning());
    EXPECT_FALSE(log.containsText("Idle mining"));
}

TEST_F(AppIdleMining, ScalingCorrectsAMinerStartedWithAnotherCountOnce) {
    if (machineThreads() < 6) GTEST_SKIP() << "needs 6 hardware threads";
    app.settings->idle_thread_scaling = true;
    app.settings->mine_when_idle = false;  // while it is started by hand
    app.startPoolMining(6);
    ASSERT_TRUE(framesUntil([&] { return minerRunning(); }));
    ASSERT_EQ(app.xmrigManager()->getThreadCount(), 6);
    app.settings->mine_when_idle = true;
    idle = 1;
    // The manager logs its start just after it reports running.
    ASSERT_TRUE(framesUntil([&] {
        return app.xmrigManager()->getThreadCount() == 4 && minerRunning() &&
               log.count("[INFO] XmrigManager: started\n") >= 2;
    }));
    for (int i = 0; i < 20; ++i) app.updateIdleMining();
    EXPECT_EQ(log.count("[App] Idle thread scaling: initial 6 -> 4 threads (active)\n"), 1);
    EXPECT_EQ(log.count("[INFO] XmrigManager: started\n"), 2) << "the hand start and one restart";
}

TEST_F(AppIdleMining, GpuQueryRunsOffTheFrameAndOneReadingServesFiveSeconds) {
    app.settings->idle_gpu_aware = true;
    std::atomic<int> calls{0};
    std::atomic<int> load{10};
    app.idleProbes.gpuUtilization = [&] {
        ++calls;
        return load.load();
    };
    idle = 10;
    for (int i = 0; i < 5; ++i) app.updateIdleMining();
    EXPECT_EQ(calls, 0) << "not asked before the idle time alone would count";

    idle = 100;
    ASSERT_TRUE(framesUntil([&] { return app.mining.idleGpuReading.known; }));
    for (int i = 0; i < 20; ++i) app.updateIdleMining();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(app.xmrigManager(), nullptr) << "a GPU at 10 % keeps the user active";

    load = 9;
    nowMs += 4999;
    app.updateIdleMining();
    app.tasks.joinAll();
    EXPECT_EQ(calls, 1) << "reused";
    nowMs += 1;
    ASSERT_TRUE(framesUntil([&] { return app.mining.idleGpuReading.percent == 9; }));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.has("[App] Idle mining started after 100 seconds idle\n"));
    app.tasks.joinAll();  // the probe reads this test's counters
}

// A GPU tool that takes longer than a reading lives: the idle reading it
// gave stands until the next answer, so mining started by idle mining is not
// stopped as if the user had come back.
TEST_F(AppIdleMining, SlowGpuToolDoesNotCountAsTheUserComingBack) {
    app.settings->idle_gpu_aware = true;
    std::atomic<int> calls{0};
    std::atomic<bool> hold{false};
    struct Release {
        std::atomic<bool>& hold;
        ~Release() { hold = false; }  // whatever happens, the probe ends
    } release{hold};
    app.idleProbes.gpuUtilization = [&] {
        ++calls;
        while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 3;
    };
    idle = 100;
    ASSERT_TRUE(framesUntil([&] { return app.mining.idleGpuReading.known; }));
    ASSERT_TRUE(framesUntil([&] { return minerRunning(); }));
    ASSERT_TRUE(log.has("[App] Idle mining started after 100 seconds idle\n"));

    hold = true;  // the next query hangs (the real one ends at its time limit)
    nowMs += 5000;
    app.updateIdleMining();
    ASSERT_TRUE(framesUntil([&] { return calls.load() == 2; }));
    nowMs += 60000;  // the reading is long past its age
    for (int i = 0; i < 20; ++i) app.updateIdleMining();
    EXPECT_FALSE(log.has(kStopped));
    EXPECT_TRUE(minerRunning());

    hold = false;
    app.tasks.joinAll();  // the probe reads this test's counters
}

TEST_F(AppIdleMining, AutoBalanceMovesACustomPoolToTheBuiltInOneAndRestartsTheMiner) {
    app.settings->mine_when_idle = false;
    app.settings->pool_select_mode = 1;
    app.settings->pool_url = "custom.example:1234";
    app.startPoolMining(3);
    ASSERT_TRUE(framesUntil([&] { return minerRunning(); }));
    daemon::XmrigManager* miner = app.xmrigManager();
    const pid_t firstPid = miner->processIdForTesting();

    const util::KnownPool& builtin = util::knownPools().front();
    util::PoolStatsSnapshot snapshot;
    snapshot.stats[builtin.id] = util::PoolStats{builtin.id, 2.5e6, true, 1.0};
    snapshot.hasData = true;
    app.autoBalancePool(snapshot);

    EXPECT_EQ(app.settings->pool_url, util::builtinPoolUrl());
    Settings saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.pool_url, util::builtinPoolUrl()) << "saved at once";
    EXPECT_EQ(infoToasts("Auto-balanced mining to " + builtin.name), 1);
    ASSERT_TRUE(framesUntil([&] { return minerRunning() && miner->processIdForTesting() != firstPid; }));
    EXPECT_EQ(miner->getThreadCount(), std::min(3, machineThreads())) << "restarted with its thread count";
    EXPECT_NE(test::readFile(fs::path(util::Platform::getConfigDir()) / daemon::XmrigManager::kConfigFileName)
                  .find(util::builtinPoolUrl()),
              std::string::npos);

    // Already on the built-in pool: nothing more happens.
    app.autoBalancePool(snapshot);
    EXPECT_EQ(infoToasts("Auto-balanced mining to " + builtin.name), 1);
}

TEST_F(AppIdleMining, ManualSelectionNeverRefreshesNorMoves) {
    app.settings->mine_when_idle = false;
    app.settings->pool_select_mode = 0;
    app.settings->pool_url = "custom.example:1234";
    app.mining.poolStatsRefreshRequested = true;
    for (int i = 0; i < 5; ++i) {
        app.updatePoolAutoSelection();
        nowMs += 3600000;
    }
    EXPECT_EQ(app.mining.poolStatsStartedMs, 0);
    EXPECT_FALSE(app.mining.poolStats.loading);
    EXPECT_EQ(app.settings->pool_url, "custom.example:1234");
}

}  // namespace
}  // namespace quorvex
