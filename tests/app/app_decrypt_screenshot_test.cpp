// The remove-encryption dialog on a real OpenGL context (Xvfb + llvmpipe)
// with the wallet's fonts and theme, as a run looks 12 s into the node
// restart: four rows done, the restart row counting, the amber bar and the
// total time. Saved as decrypt-dialog-running.png in the test's HOME (or
// QUORVEX_DECRYPT_SHOT), with the prompt after a wrong passphrase as
// decrypt-dialog-prompt.png, for a person to look at; the running view is
// checked for the amber segment and content of about the dialog's width.
#include "app/app.h"
#include "app/decrypt_rules.h"

#include "../main/gl_wallet_look.h"
#include "../ui/pages/dialog_shot_support.h"
#include "test_support.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 560;

TEST(DecryptDialogScreenshot, Running) {
    // Pictures go to the sandbox's HOME; the run itself gets a scratch one.
    const std::string path = test::screenshotPath("decrypt-dialog-running.png", "QUORVEX_DECRYPT_SHOT");
    const std::string prompt = test::screenshotPath("decrypt-dialog-prompt.png");
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "decrypt dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    test::TempDir home;
    test::ScopedHome scopedHome(home.path());

    App app;
    app.settings = std::make_unique<Settings>();
    App::showDecryptRunning(app);
    std::vector<std::uint8_t> rgba;
    double shotTime = 0.0;
    for (int i = 0; i < 12; ++i) {
        window.render([&] {
            test::drawShotBackdrop(kWidth, kHeight);
            app.renderDecryptWalletDialog();
            shotTime = ImGui::GetTime();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    rgba = window.readBackBuffer();
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "decrypt dialog: " << path << "\n";

    // The bar's amber segment (255, 218, 0 at alpha 200) shows somewhere,
    // unless the animation has it (nearly) off the bar in the frame shot.
    const decrypt_rules::Segment seg = decrypt_rules::barSegment(0.0f, 100.0f, shotTime);
    const bool segmentShows = seg.visible && seg.right - seg.left > 5.0f;
    int amber = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            if (rgba[i] > 180 && rgba[i + 1] > 150 && rgba[i + 2] < 80) ++amber;
        }
    }
    if (segmentShows) {
        EXPECT_GT(amber, 20) << "no amber bar segment";
    }
    int widest = -1;
    for (int y = kHeight / 4; y < 3 * kHeight / 4; y += 8)
        widest = std::max(widest, test::middleRowCardWidth(rgba, kWidth, kHeight, y));
    EXPECT_GT(widest, 300) << "the dialog's content spans its width";

    // No close control while running: the open flag stays however the frame went.
    EXPECT_TRUE(app.decryptDialogOpen);

    // The prompt after a wrong passphrase, for a look by eye.
    app.openDecryptWalletDialog();
    app.securityController.returnDecryptToPrompt("Incorrect passphrase");
    for (int i = 0; i < 8; ++i) {
        window.render([&] {
            test::drawShotBackdrop(kWidth, kHeight);
            app.renderDecryptWalletDialog();
        });
    }
    rgba = window.readBackBuffer();
    ASSERT_NE(stbi_write_png(prompt.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "decrypt dialog: " << prompt << "\n";
}

}  // namespace
}  // namespace quorvex
