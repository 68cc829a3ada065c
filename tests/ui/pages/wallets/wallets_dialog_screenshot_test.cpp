// The wallets dialog on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme: wallet files of the node data folder (one a real
// wallet database, so its badges and counts show) and one of an extra
// folder. Saved as wallets-dialog.png in the test's HOME for a person to
// look at, and checked for a card of about the dialog's width.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "../../../main/gl_wallet_look.h"
#include "../dialog_shot_support.h"
#include "app/app.h"
#include "test_support.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet_fixtures.h"

namespace {

using namespace quorvex;
namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

TEST(WalletsDialogScreenshot, DataFolderAndExtraFolder) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "wallets dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    const fs::path node = util::Platform::getDaemonDataDir();
    fs::create_directories(node);
    test::writeBdbFile(node / "wallet.dat", test::sampleWalletRecords(40));
    test::writeBdbFile(node / "wallet-savings.dat", test::sampleWalletRecords(6));
    test::writeFile(node / "wallet-cold.dat", std::string(70000, '\0'));
    test::writeFile(node / "peers.dat", "x");
    const fs::path extra = fs::path(util::Platform::getHomeDir()) / "old-wallets" / "2023";
    fs::create_directories(extra);
    test::writeBdbFile(extra / "backup.dat", test::sampleWalletRecords(3));

    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->active_wallet_file = "wallet.dat";
    app.walletSeedStatus = WalletSeedStatus::Legacy;
    WalletIndexEntry entry;
    entry.file = "wallet.dat";
    entry.balance = 15.7526;
    entry.addresses = 4;
    entry.lastOpened = 1720000000;
    app.walletIndex.upsert(entry);
    app.walletIndex.addExtraFolder(extra.string());
    app.sweepRunning = true;  // the probe loop runs inside the scan: every result is there

    ui::WalletsDialog::show(&app);
    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::WalletsDialog::render();
    };
    for (int i = 0; i < 8; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = test::screenshotPath("wallets-dialog.png");
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "wallets dialog: " << path << "\n";

    ASSERT_EQ(ui::WalletsDialog::rows().size(), 4u);
    EXPECT_TRUE(ui::WalletsDialog::isOpen());
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight);
    EXPECT_LE(card, 900);
    EXPECT_GT(card, 600);

    // The open wallet while the node's figures are refused: its row reads a
    // dash where its balance stood.
    app.walletState.connected = true;
    app.walletState.balanceFiguresRefused = true;
    for (int i = 0; i < 4; ++i) window.render(frame);
    const std::vector<std::uint8_t> refused = window.readBackBuffer();
    const std::string refusedPath = test::screenshotPath("wallets-dialog-refused.png");
    ASSERT_NE(stbi_write_png(refusedPath.c_str(), kWidth, kHeight, 4, refused.data(), kWidth * 4), 0);
    std::cout << "wallets dialog, figures refused: " << refusedPath << "\n";
    EXPECT_NE(refused, rgba);
    ui::WalletsDialog::close();
}

}  // namespace
