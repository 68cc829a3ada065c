// The bootstrap dialog on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme, against quorvex-sim-web: the intro, a download
// in progress (the archive trickles in), the success and the failure
// screens. Saved as bootstrap_intro.png, bootstrap_progress.png,
// bootstrap_success.png and bootstrap_failed.png in the test's HOME for a
// person to look at, and checked for content of about the dialog's width.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "../../util/bootstrap_fixture.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "sim_web_harness.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "util/outside_url.h"

namespace {

using namespace quorvex;
using ui::BootstrapDialog;
using Screen = BootstrapDialog::Screen;

constexpr int kWidth = 1024;
constexpr int kHeight = 640;

int luma(const std::vector<std::uint8_t>& rgba, int x, int y) { return test::shotLuma(rgba, kWidth, x, y); }

void drawPage() { test::drawShotBackdrop(kWidth, kHeight); }

TEST(BootstrapDialogScreenshot, EachScreen) {
    // Pictures go to the sandbox's HOME; the run itself gets a scratch one.
    const std::string shotHome = std::getenv("HOME") ? std::getenv("HOME") : ".";
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "bootstrap dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    test::TempDir home;
    test::ScopedHome scopedHome(home.path());
    test::simweb::SimWeb web;
    util::setSimWebBaseForTesting(web.base());
    const std::filesystem::path zip = home.path() / "QUORVEX.zip";
    test::bootstrap::writeZip(zip, {{"blocks/", ""}, {"blocks/blk00000.dat", test::bootstrap::noise(400000)}});

    App app;
    const auto frame = [&] {
        drawPage();
        BootstrapDialog::render(&app);
    };
    const auto settle = [&](int n) {
        for (int i = 0; i < n; ++i) {
            window.render(frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const auto runToResult = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (BootstrapDialog::screen() == Screen::Progress && std::chrono::steady_clock::now() < deadline) settle(1);
    };
    const auto shoot = [&](const char* file) {
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = shotHome + "/" + file;
        ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "bootstrap dialog: " << path << "\n";
        // The page-like overlay has no card: its drawn content spans about the dialog's width.
        const int background = luma(rgba, 4, 4);
        int left = kWidth;
        int right = -1;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (std::abs(luma(rgba, x, y) - background) <= 24) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        ASSERT_GE(right, 0) << file;
        EXPECT_GT(right - left, 200) << file;
    };

    BootstrapDialog::show(&app);
    settle(10);
    shoot("bootstrap_intro.png");

    // A slow download: about twenty seconds for the whole archive.
    web.serveBootstrap(zip.string(), {{"rate", 20000}});
    BootstrapDialog::startDownload("");
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Progress);
    settle(60);
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Progress);
    shoot("bootstrap_progress.png");
    BootstrapDialog::cancelRun();
    runToResult();
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Failed);
    settle(10);
    shoot("bootstrap_failed.png");

    web.serveBootstrap(zip.string());
    BootstrapDialog::startDownload("");
    runToResult();
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Success) << BootstrapDialog::errorText();
    settle(10);
    shoot("bootstrap_success.png");

    app.bootstrapInProgress = false;
    BootstrapDialog::show(nullptr);
    util::setSimWebBaseForTesting("");
}

}  // namespace
