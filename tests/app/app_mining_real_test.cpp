// Pool mining from the App end to end: the real XMRig that scripts/deps.sh
// builds, on quorvex-sim-pool standing in for the built-in pool
// (QUORVEX_SIM_POOL), with one thread. Skipped when XMRig is not built.
#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "harness/imgui_harness.h"
#include "mining/xmrig_manager.h"
#include "rpc/rpc_worker.h"
#include "sim_pool_harness.h"
#include "sim_web_harness.h"
#include "test_support.h"
#include "ui/pages/mining/mining_page.h"
#include "ui/pages/mining/mining_stats_panel.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "mining/known_pools.h"
#include "util/outside_url.h"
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
    ASSERT_TRUE(pumpUntil([&] { return app.mining.poolMinerAwaitingHash; }, 120)) << "the start's outcome arrives";
    daemon::XmrigManager* manager = app.xmrigManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getState(), State::Running);
    EXPECT_EQ(manager->getThreadCount(), 1);
    const nlohmann::json cfg =
        nlohmann::json::parse(test::readFile(util::Platform::getConfigDir() + daemon::XmrigManager::kConfigFileName));
    EXPECT_EQ(cfg["pools"][0]["user"], kPayout);
    EXPECT_EQ(cfg["pools"][0]["url"], pool.address());
    EXPECT_EQ(cfg["pools"][0]["algo"], "rx/velmora");

    ASSERT_TRUE(pumpUntil([&] { return manager->getStats().connected; }, 120));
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
    // A killed miner that is slow to go (a loaded machine) is reaped once it has.
    EXPECT_TRUE(pumpUntil([&] { return !app.isPoolMinerRunning(); }, 60));
}

// The running miner's own reading of its pool's hash rate (the manager asks
// the pool's statistics server, quorvex-sim-web here, every 30 s) is what the
// mining page shows under POOL HASHRATE. Nothing else reads the pool's
// statistics in this test (no App start, no per-frame pool choice), so the
// figure can only come from the miner's reading.
TEST(PoolMiningEndToEnd, TheMinersReadingOfThePoolIsDrawnUnderPoolHashrate) {
    if (kBuiltMiner.empty() || !fs::exists(kBuiltMiner)) GTEST_SKIP() << "XMRig is not built (scripts/deps.sh)";
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    const fs::path miner = fs::path(EmbeddedResources::getDaemonDirectory()) / EmbeddedResources::kXmrigName;
    fs::create_directories(miner.parent_path());
    fs::create_directories(util::Platform::getConfigDir());
    fs::copy_file(kBuiltMiner, miner);
    fs::permissions(miner, fs::perms::owner_all);

    test::simpool::SimPool pool({"--port", "34331", "--diff", "200"});
    ASSERT_EQ(util::builtinPoolUrl(), pool.address());
    test::simweb::SimWeb web;
    util::setSimWebBaseForTesting(web.base());
    // A figure of its own, so that no default of any kind can pass for it.
    constexpr double kReading = 486200.0;
    web.route("/pool.quorvex.example/api/stats",
              {{"body", nlohmann::json{{"pools", {{"quorvex", {{"hashrate", kReading}, {"poolFee", 1.0}}}}}}.dump()}});

    test::ImGuiHarness imgui{test::ImGuiHarnessOptions{.displaySize = ImVec2(1240, 800), .defaultFont = false}};
    ui::userFontScale = 1.0f;
    ASSERT_TRUE(ui::Typography::instance().reload(imgui.io(), 1.0f));
    ASSERT_TRUE(ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "pool-reading"));
    ui::Layout::resetTokens();
    ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
    ui::detail::ResetOverlayState();

    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->savesHeld = true;
    app.settings->pool_mode = true;
    app.settings->pool_url = util::builtinPoolUrl();
    app.settings->pool_worker = "x";  // the wallet's own address
    app.settings->pool_hugepages = false;
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.rpcWorker->start();
    AddressInfo z(kPayout);
    z.type = "shielded";
    app.walletState.zAddresses = {z};
    const auto frame = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1240, 800));
        ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ui::RenderMiningTab(&app);
        ImGui::End();
    };
    const auto poolHashrateShown = [] {
        const std::vector<std::string>& figures = ui::lastMiningStatsLayout().figureValues;
        return figures.size() == 4 ? figures[1] : std::string("no pool figures");
    };
    imgui.runFrames(2, frame);
    EXPECT_EQ(poolHashrateShown(), "\xE2\x80\x94") << "nothing read yet";

    app.startPoolMining(1);
    daemon::XmrigManager* manager = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < deadline) {
        app.rpcWorker->drainResults();
        app.runStatusTick();
        imgui.runFrame(frame);
        manager = app.xmrigManager();
        if (manager && manager->getStats().poolHashrate > 0.0 && app.walletState.poolMining &&
            poolHashrateShown() != "\xE2\x80\x94")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(manager, nullptr);
    ASSERT_DOUBLE_EQ(manager->getStats().poolHashrate, kReading) << "the miner read its pool";
    imgui.runFrames(2, frame);
    EXPECT_EQ(poolHashrateShown(), ui::formatHashrate(kReading));
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), ui::formatHashrate(kReading))) << test::drawnText(imgui.drawData());
    EXPECT_FALSE(web.requestsFor("pool.quorvex.example", "/api/stats").empty());

    app.stopPoolMining();
    const auto stopBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (manager->isRunning() && std::chrono::steady_clock::now() < stopBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(app.isPoolMinerRunning());
}

}  // namespace
}  // namespace quorvex
