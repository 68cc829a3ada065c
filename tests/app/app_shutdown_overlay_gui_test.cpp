// The shutdown overlay drawn on a real OpenGL context (Xvfb + llvmpipe), as
// main draws it over the window while the wallet closes: saved as
// shutdown_overlay.png in the test's HOME (or QUORVEX_SHUTDOWN_OVERLAY_SHOT)
// for a person to look at, and checked for its main parts. Also opens the
// two questions the close can ask.
#include "app/app.h"

#include "../main/gl_shot_support.h"
#include "daemon/daemon_controller.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

constexpr int kWidth = 960;
constexpr int kHeight = 600;

using qt::Pixel;

class ShutdownOverlayGui : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "shutdown overlay")) {
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        }
        ASSERT_TRUE(qt::loadProgramUi(window_, "test"));
        app_.settings = std::make_unique<Settings>();
    }

    void frames(int n, const std::function<void()>& ui) {
        for (int i = 0; i < n; ++i) window_.render(ui);
    }

    static Pixel at(const std::vector<std::uint8_t>& rgba, int x, int y) { return qt::pixelAt(rgba, kWidth, x, y); }

    // A packed colour drawn over the overlay's veil (0.04, 0.04, 0.06, 0.92 on black).
    static Pixel overVeil(ImU32 colour) {
        const float a = static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
        auto mix = [a](int channel, float veil) {
            return static_cast<int>(static_cast<float>(channel) * a + veil * 255.0f * 0.92f * (1.0f - a) + 0.5f);
        };
        return {mix(static_cast<int>(colour & 0xFF), 0.04f), mix(static_cast<int>((colour >> 8) & 0xFF), 0.04f),
                mix(static_cast<int>((colour >> 16) & 0xFF), 0.06f)};
    }

    static bool near(const Pixel& p, const Pixel& q, int tolerance) { return qt::nearPixel(p, q, tolerance); }

    static int rowsWith(const std::vector<std::uint8_t>& rgba, int y0, int y1,
                        const std::function<bool(const Pixel&)>& test) {
        return qt::rowsWith(rgba, kWidth, y0, y1, test);
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    test::GlTestWindow window_;
    App app_;
};

TEST_F(ShutdownOverlayGui, OverlayScreenshot) {
    // A node that is stopping, with its last output in debug.log.
    app_.daemonController = std::make_unique<daemon::DaemonController>();
    const fs::path dataDir = util::Platform::getDaemonDataDir();
    fs::create_directories(dataDir);
    qt::writeFile(dataDir / "debug.log",
                  "2024-05-01 10:00:00 init message: Done loading\n"
                  "2024-05-01 10:00:01 UpdateTip: new best=0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9 "
                  "height=4211 version=4 log2_work=21.3 tx=8420 date='2024-05-01 10:00:01' progress=1.000000 cache=0.1MiB(12txo)\n"
                  "2024-05-01 10:00:02 Received a POST request for / from 127.0.0.1\n"
                  "2024-05-01 10:00:02 stop: shutting down\n"
                  "2024-05-01 10:00:03 Flushing wallet.dat\n"
                  "2024-05-01 10:00:03 Flushed wallet.dat 12ms\n");
    app_.shuttingDown.store(true);
    app_.setShutdownStatusText("Waiting for quorvexd process to exit...");
    // 25 s into the close, the step unchanged for 9 s: Force Quit is offered.
    app_.shutdownElapsed = 25.0f;
    app_.shutdownForceQuitTimer.advance(app_.shutdownStatusText(), 0.0f);
    app_.shutdownForceQuitTimer.advance(app_.shutdownStatusText(), 9.0f);

    frames(4, [&] { app_.renderShutdownOverlay(); });
    const std::vector<std::uint8_t> rgba = window_.readBackBuffer();

    std::string shot = (home_.path() / "shutdown_overlay.png").string();
    if (const char* env = std::getenv("QUORVEX_SHUTDOWN_OVERLAY_SHOT"); env && *env) shot = env;
    ASSERT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "shutdown overlay: " << shot << "\n";

    // Dark veil over everything.
    const Pixel corner = at(rgba, 2, 2);
    EXPECT_LT(corner.r, 30);
    EXPECT_LT(corner.g, 30);
    EXPECT_LT(corner.b, 30);
    // The title and the stuck-step line in the theme's warning colour, the
    // spinner's arc in its accent colour (both over the veil).
    const Pixel warning = overVeil(ui::GetColorScheme().warning);
    EXPECT_GT(rowsWith(rgba, 0, kHeight, [&](const Pixel& p) { return near(p, warning, 40); }), 8);
    const Pixel accent =
        overVeil(ui::UISchema::instance().resolveColor("var(--spinner-active)", IM_COL32(0xFF, 0xDA, 0x00, 0xC8)));
    EXPECT_GT(rowsWith(rgba, 0, kHeight, [&](const Pixel& p) { return near(p, accent, 30); }), 20);
    // The node output in the theme's success colour inside the panel.
    const ImU32 success = ui::GetColorScheme().success;
    const Pixel output = qt::pixelOf(success);
    EXPECT_GT(rowsWith(rgba, kHeight / 2, kHeight, [&](const Pixel& p) { return near(p, output, 30); }), 8);
    // Force Quit's red button.
    EXPECT_GT(rowsWith(rgba, 0, kHeight,
                       [](const Pixel& p) { return p.r > 120 && p.r < 200 && p.g < 60 && p.b < 60; }),
              10);
    EXPECT_FALSE(app_.shutdownDone.load());
}

TEST_F(ShutdownOverlayGui, WitnessRebuildQuestionOpensAsAModal) {
    app_.daemonStopConfirmRequested = true;
    bool confirmOpen = false;
    frames(2, [&] {
        app_.renderDaemonStopConfirm();
        confirmOpen = ImGui::IsPopupOpen("##DaemonStopConfirm");
    });
    EXPECT_TRUE(confirmOpen);
    EXPECT_TRUE(app_.daemonStopConfirmOpen);
    EXPECT_FALSE(app_.daemonStopConfirmRequested);
    EXPECT_FALSE(app_.shuttingDown.load());  // nothing happens until the user answers
}

TEST_F(ShutdownOverlayGui, ForceQuitAsksFirst) {
    App closing;
    closing.shuttingDown.store(true);
    closing.forceQuitConfirmRequested = true;
    bool anyPopup = false;
    frames(4, [&] {  // stays open while the overlay keeps itself in front
        closing.renderShutdownOverlay();
        anyPopup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    });
    EXPECT_TRUE(anyPopup);
    EXPECT_FALSE(closing.forceQuitConfirmRequested);
    EXPECT_FALSE(closing.shutdownDone.load());  // asked, not answered
}

}  // namespace
}  // namespace quorvex
