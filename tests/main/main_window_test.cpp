// The App's main window on a real OpenGL context (Xvfb + llvmpipe) against
// the simulated node, with the shell's textures and theme effects installed
// as the program installs them: one frame of every page index, and the
// window connected at 1280 x 800 and at 760 wide with the sidebar collapsed.
// Screenshots go to the test's HOME (or QUORVEX_MAIN_WINDOW_SHOT_DIR):
// main_window.png and main_window_narrow.png.
#include "rpc/rpc_client.h"
#include "../app/app_sim_fixture.h"
#include "gl_wallet_look.h"
#include "harness/imgui_harness.h"

#include "app/app.h"
#include "app/app_sidebar.h"
#include "main/app_shell_install.h"
#include "ui/theme/color_scheme.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kNarrowWidth = 760;
constexpr int kChainHeight = 120;

using test::drawnWindow;

class MainWindowGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "main window")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        ASSERT_TRUE(qt::loadWalletLook(window_));
        // The fixture moves HOME to a scratch folder: the shots stay in the test's.
        shotDir_ = fs::path(qt::screenshotPath("x")).parent_path();
        if (const char* dir = std::getenv("QUORVEX_MAIN_WINDOW_SHOT_DIR"); dir && *dir) shotDir_ = dir;
        sim_ = std::make_unique<qt::AppSim>();
        shell::installAppShellHooks(sim_->app);
        sim_->node().env["QUORVEX_SIM_INIT_BLOCKS"] = std::to_string(kChainHeight);
        ASSERT_TRUE(sim_->startNode()) << sim_->node().stderrText();
        app().tryConnect();
    }

    App& app() { return sim_->app; }

    // One frame as the frame loop draws it: the App's update, then its render.
    void frame() {
        window_.render([&] {
            app().update();
            app().render();
        });
    }

    // Frames until done holds, within a bound.
    bool framesUntil(const std::function<bool()>& done, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    bool connectedWithChain() {
        const WalletState& ws = app().walletState;
        return ws.connected && !ws.warmingUp && ws.encryptionStateKnown && ws.blocks == kChainHeight;
    }

    std::string describe() {
        const WalletState& ws = app().walletState;
        return app().connectionStatus + " connected " + std::to_string(ws.connected) + " warming " +
               std::to_string(ws.warmingUp) + " encryption known " + std::to_string(ws.encryptionStateKnown) +
               " blocks " + std::to_string(ws.blocks) + " peers " + std::to_string(ws.peers.size());
    }

    std::vector<std::uint8_t> screenshot(const char* name, int width) {
        std::vector<std::uint8_t> rgba = window_.readBackBuffer();
        // A narrower shot keeps the left part of the frame.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&out[static_cast<std::size_t>(y) * width * 4], &rgba[static_cast<std::size_t>(y) * kWidth * 4],
                        static_cast<std::size_t>(width) * 4);
        const std::string target = (shotDir_ / name).string();
        EXPECT_NE(stbi_write_png(target.c_str(), width, kHeight, 4, out.data(), width * 4), 0) << target;
        std::cout << name << ": " << target << "\n";
        return out;
    }

    // Pixels of about a colour in a rectangle of a shot.
    static int countNear(const std::vector<std::uint8_t>& rgba, int width, int x0, int y0, int x1, int y1,
                         qt::Pixel colour, int tolerance) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qt::nearPixel(qt::pixelAt(rgba, width, x, y), colour, tolerance)) ++n;
        return n;
    }

    qt::GlTestWindow window_;
    std::unique_ptr<qt::AppSim> sim_;
    fs::path shotDir_;
};

TEST_F(MainWindowGl, ConnectedWindowAtFullAndNarrowWidth) {
    ASSERT_TRUE(framesUntil([&] { return connectedWithChain(); })) << describe();
    EXPECT_EQ(app().connectionStatus, "Connected");
    // Settle the logo, the sidebar and the page fade.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(app().sidebarCollapsed);
    ASSERT_NE(drawnWindow("##ContentArea"), nullptr);
    const std::vector<std::uint8_t> wide = screenshot("main_window.png", kWidth);

    // The status bar's connection dot, green, at the foot on the left.
    EXPECT_GT(countNear(wide, kWidth, 0, kHeight - 30, 200, kHeight, qt::Pixel{51, 204, 51}, 40), 8);
    // The title in the header band and the sidebar's glass to the left of the content.
    const qt::Pixel text = qt::pixelOf(ui::GetColorScheme().onSurface);
    EXPECT_GT(countNear(wide, kWidth, 0, 0, 300, 36, text, 90), 10);
    ImGuiWindow* sidebar = drawnWindow("##Sidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_FLOAT_EQ(sidebar->Size.x, 140.0f);

    // Narrower than 800: the sidebar collapses to its rail.
    SDL_Window* sdl = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdl, nullptr);
    ASSERT_TRUE(SDL_SetWindowSize(sdl, kNarrowWidth, kHeight));
    SDL_SyncWindow(sdl);
    ASSERT_TRUE(framesUntil([&] { return app().sidebarCollapsed && app().sidebarWidth < 64.5f; }, 10))
        << "width " << app().sidebarWidth;
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_FLOAT_EQ(ImGui::GetMainViewport()->WorkSize.x, static_cast<float>(kNarrowWidth));
    const std::vector<std::uint8_t> narrow = screenshot("main_window_narrow.png", kNarrowWidth);
    EXPECT_GT(countNear(narrow, kNarrowWidth, 0, kHeight - 30, 200, kHeight, qt::Pixel{51, 204, 51}, 40), 8);
    sidebar = drawnWindow("##Sidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_FLOAT_EQ(sidebar->Size.x, 64.0f);
}

TEST_F(MainWindowGl, EveryPageIndexDrawsAFrame) {
    ASSERT_TRUE(framesUntil([&] { return connectedWithChain(); })) << describe();
    for (int page = 0; page < 14; ++page) {
        app().currentPage = static_cast<NavPage>(page);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NO_THROW(frame()) << "page " << page;
        }
        EXPECT_EQ(static_cast<int>(app().previousPage), page);
        EXPECT_NE(drawnWindow("##ContentArea"), nullptr) << "page " << page;
        EXPECT_NE(drawnWindow("##StatusBar"), nullptr) << "page " << page;
    }
    // The console rows made their executor.
    EXPECT_NE(app().consoleExecutor, nullptr);
}

}  // namespace
}  // namespace quorvex
