// The App and its pool miner with stand-in miners (scripts in the extraction
// folder): the running flag the lock screen reads, the status tick's copy of
// the figures and output, the "Miner stopped" report, the console's miner
// lines, the version step and the miner stop at shutdown.
#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "mining/xmrig_manager.h"
#include "log_capture.h"
#include "test_support.h"
#include "test_wait.h"
#include "ui/pages/console/console_executor.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using State = daemon::XmrigManager::State;

bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    return test::pollUntil(done, std::chrono::milliseconds(ms));
}


int toasts(ui::NotificationType type, const std::string& prefix) {
    const auto& history = ui::NotificationManager::instance().history();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const auto& e) {
        return e.type == type && e.message.rfind(prefix, 0) == 0;
    }));
}

class AppPoolMiner : public ::testing::Test {
protected:
    AppPoolMiner() {
        ui::NotificationManager::instance().clearHistory();
        fs::create_directories(util::Platform::getConfigDir());
    }

    static void installMiner(const std::string& body) {
        const fs::path miner = fs::path(EmbeddedResources::getDaemonDirectory()) / EmbeddedResources::kXmrigName;
        fs::create_directories(miner.parent_path());
        test::writeFile(miner, "#!/bin/sh\n" + body);
        fs::permissions(miner, fs::perms::owner_all);
    }

    static daemon::XmrigManager::PoolConfig config() {
        daemon::XmrigManager::PoolConfig cfg;
        cfg.url = "127.0.0.1:1";
        cfg.user = "zs1payout";
        cfg.threads = 1;
        return cfg;
    }

    // One status tick whose phase turns true: the one that copies.
    void copyingTick() {
        app.minerStatsPhase = false;
        app.runStatusTick();
    }

    test::TempDir home;
    test::ScopedHome scoped{home.path()};
    test::LogCapture log;
    App app;
};

TEST_F(AppPoolMiner, NoManagerOnlyFlipsThePhase) {
    EXPECT_EQ(app.xmrigManager(), nullptr);
    EXPECT_FALSE(app.isPoolMinerRunning());
    const bool phase = app.minerStatsPhase;
    app.runStatusTick();
    EXPECT_NE(app.minerStatsPhase, phase);
    EXPECT_FALSE(app.walletState.poolMining);
    EXPECT_EQ(app.xmrigManager(), nullptr) << "only a pool start makes the manager";
}

TEST_F(AppPoolMiner, RunningMinerReachesTheWalletPictureEverySecondTick) {
    installMiner("echo 'net use pool 127.0.0.1:1'\necho ' cpu accepted (1/0) diff 1000'\nexec sleep 60\n");
    daemon::XmrigManager& miner = app.ensureXmrigManager();
    EXPECT_EQ(&app.ensureXmrigManager(), &miner) << "one manager for the App's life";
    ASSERT_TRUE(miner.start(config()));
    EXPECT_TRUE(app.isPoolMinerRunning());
    ASSERT_TRUE(waitFor([&] { return miner.recentOutputLines(30).size() == 2; }));

    copyingTick();
    EXPECT_TRUE(app.minerStatsPhase);
    EXPECT_TRUE(app.walletState.poolMining);
    EXPECT_EQ(app.walletState.minerOutput,
              (std::vector<std::string>{"net use pool 127.0.0.1:1", " cpu accepted (1/0) diff 1000"}));
    EXPECT_GT(app.walletState.minerMemoryBytes, 0);
    EXPECT_EQ(app.walletState.poolHashrateHistory.size(), 1u);

    app.runStatusTick();  // the phase turns false: nothing is copied
    EXPECT_EQ(app.walletState.poolHashrateHistory.size(), 1u);
    app.runStatusTick();
    EXPECT_EQ(app.walletState.poolHashrateHistory.size(), 2u);

    // The console shows the miner's lines, classified.
    ui::FullNodeConsoleExecutor console(&app);
    std::vector<std::pair<std::string, ui::ConsoleChannel>> lines;
    console.drainOutput(
        [&](const std::string& text, ui::ConsoleChannel channel) { lines.emplace_back(text, channel); });
    const auto has = [&](const std::string& text, ui::ConsoleChannel channel) {
        return std::find(lines.begin(), lines.end(), std::make_pair(text, channel)) != lines.end();
    };
    EXPECT_TRUE(has("net use pool 127.0.0.1:1", ui::ConsoleChannel::Miner));
    EXPECT_TRUE(has(" cpu accepted (1/0) diff 1000", ui::ConsoleChannel::Success));

    // Figures as a running miner reports them, then Stop: none stay on screen.
    app.walletState.poolHashrate10s = 2210;
    app.walletState.sharesAccepted = 68;
    app.walletState.poolUptime = 600;
    app.walletState.poolConnected = true;
    miner.stop(3000);
    // A killed miner that is slow to go (a loaded machine) is reaped once it has.
    ASSERT_TRUE(waitFor([&] { return !app.isPoolMinerRunning(); }));
    app.runStatusTick();
    EXPECT_FALSE(app.walletState.poolMining) << "a stopped miner is no longer shown";
    EXPECT_EQ(toasts(ui::NotificationType::Error, "Miner stopped"), 0) << "stopped on purpose: no report";
    EXPECT_EQ(app.walletState.poolHashrate10s, 0.0);
    EXPECT_EQ(app.walletState.sharesAccepted, 0);
    EXPECT_EQ(app.walletState.poolUptime, 0);
    EXPECT_FALSE(app.walletState.poolConnected);
    EXPECT_TRUE(app.walletState.poolHashrateHistory.empty());
    EXPECT_EQ(app.walletState.minerOutput.size(), 2u) << "the last output stays readable";
}

TEST_F(AppPoolMiner, MinerThatEndsIsReportedOnce) {
    // It ends when the test says so: once it has been shown running.
    const fs::path endNow = home.path() / "end-now";
    installMiner("echo started\nwhile [ ! -e '" + endNow.string() + "' ]; do sleep 0.05; done\nexit 3\n");
    daemon::XmrigManager& miner = app.ensureXmrigManager();
    // Its end comes inside the grace period, however slow the machine.
    miner.holdGracePeriodForTesting(true);
    ASSERT_TRUE(miner.start(config()));
    app.mining.poolMinerAwaitingHash = true;
    copyingTick();
    ASSERT_TRUE(app.walletState.poolMining);
    test::writeFile(endNow, "");

    // Ended, but still within the monitor's grace period: still shown.
    ASSERT_TRUE(waitFor([&] { return !miner.isRunning(); }, 60000));
    EXPECT_EQ(miner.getState(), State::Running);
    app.runStatusTick();
    EXPECT_TRUE(app.walletState.poolMining);

    miner.holdGracePeriodForTesting(false);
    ASSERT_TRUE(waitFor([&] { return miner.getState() == State::Error; }));
    EXPECT_TRUE(waitFor([&] { return log.has("[ERROR] XmrigManager: process exited (code 3)\n"); }));
    app.walletState.poolHashrate10s = 5;
    app.runStatusTick();
    EXPECT_FALSE(app.walletState.poolMining);
    EXPECT_EQ(app.walletState.poolHashrate10s, 0.0);
    EXPECT_FALSE(app.mining.poolMinerAwaitingHash);
    EXPECT_EQ(toasts(ui::NotificationType::Error, "Miner stopped: xmrig process exited unexpectedly"), 1);
    app.runStatusTick();
    app.runStatusTick();
    EXPECT_EQ(toasts(ui::NotificationType::Error, "Miner stopped"), 1) << "exactly once";
}

TEST_F(AppPoolMiner, StatusTickShowsTheDetectedVersion) {
    installMiner("echo 'XMRig 6.22.2 with GCC 12.2.0'\n");
    EXPECT_TRUE(waitFor([] { return App::minerVersion() == "6.22.2"; }));
    app.runStatusTick();
    EXPECT_EQ(app.walletState.minerVersion, "6.22.2");
}

TEST_F(AppPoolMiner, ShutdownStopsTheMiner) {
    installMiner("exec sleep 60\n");
    daemon::XmrigManager& miner = app.ensureXmrigManager();
    ASSERT_TRUE(miner.start(config()));
    const pid_t pid = miner.processIdForTesting();
    app.beginShutdown();
    EXPECT_EQ(miner.getState(), State::Stopped);
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_TRUE(log.has("[INFO] XmrigManager: stopped\n"));
}

}  // namespace
}  // namespace quorvex
