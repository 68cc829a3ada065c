// Pool mining from the App end to end: the real XMRig that scripts/deps.sh
// builds, on quorvex-sim-pool standing in for the built-in pool
// (QUORVEX_SIM_POOL), with one thread. Skipped when XMRig is not built.
#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "mining/xmrig_manager.h"
#include "rpc/rpc_worker.h"
#include "sim_pool_harness.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "mining/known_pools.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using State = daemon::XmrigManager::State;

const std::string kBuiltMiner = QUORVEX_XMRIG_BIN;
constexpr const char* kPayout = "zs1payoutofthepoolminingendtoendtest";

TEST(PoolMiningEndToEnd, TheRealMinerOnTheStandInPool) {
    if (kBuiltMiner.empty() || !fs::exists(kBuiltMiner)) GTEST_SKIP() << "XMRig is not built (scripts/deps.sh)";
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    const fs::path miner = fs::path(EmbeddedResources::getDaemonDirectory()) / EmbeddedResources::kXmrigName;
    fs::create_directories(miner.parent_path());
    fs::create_directories(util::Platform::getConfigDir());
    fs::copy_file(kBuiltMiner, miner);
    fs::permissions(miner, fs::perms::owner_all);

    // This test's own network: the stand-in takes the port QUORVEX_SIM_POOL names.
    test::simpool::SimPool pool({"--port", "34331", "--diff", "200"});
    ASSERT_EQ(util::builtinPoolUrl(), pool.address());

    ui::NotificationManager::instance().clearHistory();
    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->pool_hugepages = false;
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.rpcWorker->start();
    AddressInfo z(kPayout);
    z.type = "shielded";
    app.walletState.zAddresses = {z};

    const auto pumpUntil = [&](const std::function<bool()>& done, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            app.rpcWorker->drainResults();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    };

    app.startPoolMining(1);
    ASSERT_TRUE(pumpUntil([&] { return app.mining.poolMinerAwaitingHash; }, 30)) << "the start's outcome arrives";
    daemon::XmrigManager* manager = app.xmrigManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getState(), State::Running);
    EXPECT_EQ(manager->getThreadCount(), 1);
    const nlohmann::json cfg =
        nlohmann::json::parse(test::readFile(util::Platform::getConfigDir() + daemon::XmrigManager::kConfigFileName));
    EXPECT_EQ(cfg["pools"][0]["user"], kPayout);
    EXPECT_EQ(cfg["pools"][0]["url"], pool.address());
    EXPECT_EQ(cfg["pools"][0]["algo"], "rx/velmora");

    ASSERT_TRUE(pumpUntil([&] { return manager->getStats().connected; }, 60));
    EXPECT_GE(pool.stats()["logins"].get<int>(), 1);

    // Every second status tick copies the figures; the first connected one says so.
    app.minerStatsPhase = false;
    app.runStatusTick();
    EXPECT_TRUE(app.walletState.poolMining);
    EXPECT_TRUE(app.walletState.poolConnected);
    EXPECT_EQ(app.walletState.poolUrl, pool.address());
    EXPECT_FALSE(app.mining.poolMinerAwaitingHash);

    app.stopPoolMining();
    ASSERT_TRUE(pumpUntil([&] { return manager->getState() == State::Stopped; }, 30));
    EXPECT_FALSE(app.isPoolMinerRunning());
}

}  // namespace
}  // namespace quorvex
