// The mining page on a real OpenGL context (Xvfb + llvmpipe), driven by the
// mouse like a user: pool mining with the real XMRig that scripts/deps.sh
// builds on quorvex-sim-pool (QUORVEX_SIM_POOL), then solo mining on the
// simulated node (setgenerate). Writes mining_page_pool.png and
// mining_page_solo.png into the test's HOME. Skipped without XMRig or a
// display.
#include "app_sim_fixture.h"

#include "rpc/rpc_client.h"

#include "../main/gl_shot_save.h"
#include "daemon/embedded_resources.h"
#include "mining/xmrig_manager.h"
#include "sim_pool_harness.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/mining/mining_mode_config.h"
#include "ui/pages/mining/mining_page.h"
#include "ui/theme/color_scheme.h"
#include "mining/known_pools.h"
#include "util/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>
#include <functional>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

const std::string kBuiltMiner = QUORVEX_XMRIG_BIN;
constexpr int kWidth = 1280;
constexpr int kHeight = 760;

ImVec2 centre(ImVec2 min, ImVec2 max) { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }

class MiningPageGui : public ::testing::Test {
protected:
    void SetUp() override {
        if (kBuiltMiner.empty() || !fs::exists(kBuiltMiner)) GTEST_SKIP() << "XMRig is not built (scripts/deps.sh)";
        if (!window_.open(kWidth, kHeight, "mining page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        ASSERT_TRUE(qt::loadWalletLook(window_));
        const fs::path miner = fs::path(EmbeddedResources::getDaemonDirectory()) / EmbeddedResources::kXmrigName;
        fs::create_directories(miner.parent_path());
        fs::create_directories(util::Platform::getConfigDir());
        fs::copy_file(kBuiltMiner, miner, fs::copy_options::overwrite_existing);
        fs::permissions(miner, fs::perms::owner_all);
    }
    void TearDown() override {
        if (sim_.app.isPoolMinerRunning()) sim_.app.stopPoolMining();
        sim_.pumpUntil([&] { return !sim_.app.isPoolMinerRunning(); }, 20);
    }

    void page() {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight),
                                                      ui::GetColorScheme().background | IM_COL32_A_MASK);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderMiningTab(&sim_.app);
        ImGui::End();
    }
    void frame() { window_.render([&] { page(); }); }
    // Kept in the test's own HOME (the fixture's scratch home goes with it).
    void shot(const char* name) {
        for (int i = 0; i < 3; ++i) frame();
        const std::vector<std::uint8_t> rgba = window_.readBackBuffer();
        const std::string path = shotDir_ + "/" + name;
        EXPECT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0) << path;
        std::cout << name << ": " << path << "\n";
        EXPECT_GT(qt::pixelsDrawnIn(rgba, kWidth, ImVec2(0, 0), ImVec2(kWidth, kHeight)), 10000);
    }
    // The App's upkeep and a drawn frame until done() holds.
    bool runUntil(const std::function<bool()>& done, int seconds) {
        return sim_.pumpUntil([&] {
            frame();
            return done();
        }, seconds);
    }
    void click(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(at.x, at.y);
        frame();
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
        io.AddMousePosEvent(5.0f, kHeight - 5.0f);
        frame();
    }

    const std::string shotDir_ = std::getenv("HOME") ? std::getenv("HOME") : ".";
    qt::GlTestWindow window_;
    qt::AppSim sim_;
};

TEST_F(MiningPageGui, PoolThenSoloMiningFromThePage) {
    App& app = sim_.app;
    ASSERT_TRUE(sim_.startNode());
    const std::string payout = sim_.node().call("z_getnewaddress").get<std::string>();
    ASSERT_TRUE(sim_.connectOnce());
    ASSERT_TRUE(sim_.pumpUntil([&] { return app.walletState.connected && !app.walletState.addresses.empty(); }));

    // A share every few dozen hashes: the miner runs at idle priority and gets
    // a few hashes a second on a busy machine.
    test::simpool::SimPool pool({"--port", "34331", "--diff", "20"});
    ASSERT_EQ(util::builtinPoolUrl(), pool.address());
    app.settings->pool_mode = true;
    app.settings->pool_url = pool.address();
    app.settings->pool_worker = payout;
    app.settings->pool_threads = 1;
    app.settings->pool_hugepages = false;
    app.setCurrentPage(NavPage::Mining);
    for (int i = 0; i < 3; ++i) frame();

    // Start, in the big block beside the thread card.
    const ui::MiningControlsLayout& controls = ui::lastMiningControlsLayout();
    click(centre(controls.blockMin, controls.blockMax));
    ASSERT_TRUE(runUntil([&] { return app.isPoolMinerRunning(); }, 120)) << "the page started the miner";
    ASSERT_NE(app.xmrigManager(), nullptr);
    EXPECT_EQ(app.xmrigManager()->getThreadCount(), 1);
    const WalletState& w = app.walletState;
    ASSERT_TRUE(runUntil([&] { return w.poolConnected && w.sharesAccepted >= 1 && w.poolHashrate10s > 0.0 &&
                                      !w.minerOutput.empty(); }, 120))
        << "connected " << w.poolConnected << " shares " << w.sharesAccepted << " hashrate " << w.poolHashrate10s;
    EXPECT_EQ(w.poolUrl, pool.address());
    EXPECT_GE(pool.stats()["accepted"].get<int>(), 1);
    shot("mining_page_pool.png");

    // Stop, in the same block.
    click(centre(controls.blockMin, controls.blockMax));
    ASSERT_TRUE(runUntil([&] { return !app.isPoolMinerRunning() && !w.poolMining; }, 30)) << "Stop stops it";

    // Solo: the mode switch, then Start; the node mines.
    const ui::MiningModeConfigLayout& row = ui::lastMiningModeConfigLayout();
    click(centre(row.soloMin, row.soloMax));
    EXPECT_FALSE(app.settings->pool_mode);
    click(centre(controls.blockMin, controls.blockMax));
    ASSERT_TRUE(runUntil([&] { return w.generate && w.hashrateHistory.size() >= 2 && w.localHashrate > 0.0; }, 60));
    EXPECT_EQ(sim_.node().call("getmininginfo")["generate"], true);
    shot("mining_page_solo.png");
    click(centre(controls.blockMin, controls.blockMax));
    ASSERT_TRUE(runUntil([&] { return !w.generate; }, 30));
    EXPECT_EQ(sim_.node().call("getmininginfo")["generate"], false);
}

}  // namespace
}  // namespace quorvex
