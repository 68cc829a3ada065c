// The node and miner update dialogs on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts and theme, on their demonstration
// releases: the node dialog's release list with its badges, the same
// without a signing key, the miner dialog's download in progress and its
// installed result. Saved as update_node_dialog.png, update_node_no_key.png,
// update_miner_installing.png and update_miner_installed.png in the test's
// HOME for a person to look at, and checked for the dialog's width.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "ui/pages/updates/update_dialogs.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

TEST(UpdateDialogScreenshot, ListInstallingAndInstalled) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "update dialogs")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    util::UpdaterStatus installing;
    installing.state = util::UpdaterState::Downloading;
    installing.percent = 62.0f;
    installing.latestVersion = "v6.26.0-beta";
    installing.statusText = "Downloading qrv-xmrig-6.26.0-beta-linux-x64.zip\xE2\x80\xA6 5.0 MB / 8.0 MB";
    util::UpdaterStatus installed = installing;
    installed.state = util::UpdaterState::Installed;
    installed.percent = 100.0f;
    installed.statusText = "Miner installed (v6.26.0-beta).";

    struct Shot {
        const char* file;
        std::function<void()> open;
    };
    const Shot shots[] = {
        {"update_node_dialog.png",
         [&] { ui::DaemonUpdateDialog::showPreview(&app, ui::demoDaemonReleases(), ui::kDemoDaemonVersion); }},
        {"update_node_no_key.png",
         [&] {
             ui::DaemonUpdateDialog::showPreview(&app, ui::demoDaemonReleases(), ui::kDemoDaemonVersion, false);
         }},
        {"update_miner_installing.png",
         [&] {
             ui::XmrigUpdateDialog::showPreview(&app, ui::demoXmrigReleases(), ui::kDemoXmrigVersion);
             ui::XmrigUpdateDialog::setPreviewStatus(installing);
         }},
        {"update_miner_installed.png",
         [&] {
             ui::XmrigUpdateDialog::showPreview(&app, ui::demoXmrigReleases(), ui::kDemoXmrigVersion);
             ui::XmrigUpdateDialog::setPreviewStatus(installed);
         }},
    };
    const auto frame = [] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::XmrigUpdateDialog::render();
        ui::DaemonUpdateDialog::render();
    };
    for (const Shot& shot : shots) {
        shot.open();
        for (int i = 0; i < 8; ++i) window.render(frame);
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = test::screenshotPath(shot.file);
        ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "update dialog: " << path << "\n";

        // A page-like dialog (no card): the list and the detail pane span
        // most of its 880 units, and nothing is drawn beyond them.
        int widest = -1;
        for (int row = 0; row < kHeight; row += 4)
            widest = std::max(widest, test::middleRowCardWidth(rgba, kWidth, kHeight, row));
        EXPECT_GT(widest, 760) << shot.file;
        EXPECT_LE(widest, 880) << shot.file;
        ui::DaemonUpdateDialog::close();
        ui::XmrigUpdateDialog::close();
        window.render(frame);
    }
    EXPECT_EQ(app.settings, nullptr) << "a preview records nothing";
}

}  // namespace
