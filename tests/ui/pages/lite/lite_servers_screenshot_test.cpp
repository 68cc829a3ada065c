// The App on the light-wallet servers page on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts, theme and the shell's hooks: three
// servers, the one in use a local listener that answers. Saved as
// lite_servers_page.png (a wallet syncing) and lite_servers_page_closed.png
// (none open) in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "../../../main/gl_wallet_look.h"
#include "app/app.h"
#include "test_support.h"
#include "loopback_listener.h"
#include "main/app_shell_install.h"
#include "ui/pages/lite/lite_servers_page.h"
#include "util/known_hosts.h"
#include "util/settings.h"

namespace quorvex {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

class LiteServersScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "lite servers")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::resetLiteServersPageForTesting();
        shell::installAppShellHooks(app);
        app.settings = std::make_unique<Settings>();
        app.settings->path = (dir.path() / "settings.json").string();
        Settings::LiteWalletSettings& lw = app.settings->lite_wallet;
        lw.servers = {{std::string(util::hosts::kBuiltinLiteServers.front().url), "Quorvex Lite", true},
                      {"https://lite.example.org", "Community server", true},
                      {local.url(), "Home node", true}};
        lw.sticky_server_url = local.url();
        app.currentPage = NavPage::LiteServers;
    }
    void TearDown() override { ui::resetLiteServersPageForTesting(); }

    std::vector<std::uint8_t> shoot(const char* name) {
        // The probe runs while the frames go by.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        window.render([&] { app.render(); });
        while (ui::liteServersProbe().isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(ui::liteServersProbe().isRunning());
        return test::renderAndSaveShot(window, 30, name, [&] { app.render(); });
    }

    test::TempDir dir;
    test::LoopbackListener local;
    test::GlTestWindow window;
    App app;
};

TEST_F(LiteServersScreenshot, ThreeServersOneAnswering) {
    WalletState& w = app.walletState;
    w.connected = true;
    w.syncing = true;
    w.blocks = 98120;
    w.headers = 231455;
    w.verificationProgress = 0.424;
    shoot("lite_servers_page.png");
    const auto results = ui::liteServersProbe().results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results.at(local.url()).reachable);
    EXPECT_FALSE(results.at("https://lite.example.org").reachable) << "outside servers reach only the closed stand-in";
    const auto& cards = ui::liteServersPageLayout().cards;
    ASSERT_EQ(cards.size(), 3u);
    // Stacked, inside the window.
    for (std::size_t i = 1; i < cards.size(); ++i) EXPECT_GT(cards[i].body.min.y, cards[i - 1].body.max.y);
    EXPECT_LT(cards.back().body.max.y, static_cast<float>(kHeight));
}

TEST_F(LiteServersScreenshot, NoWalletOpenWithAHiddenServer) {
    app.settings->lite_wallet.hidden_servers = {"https://lite.example.org"};
    app.settings->lite_wallet.server_selection_mode = 1;
    shoot("lite_servers_page_closed.png");
    EXPECT_EQ(ui::liteServersPageLayout().cards.size(), 2u);
    EXPECT_GT(ui::liteServersPageLayout().showHiddenCheckbox.max.x, 0.0f);
}

}  // namespace
}  // namespace quorvex
