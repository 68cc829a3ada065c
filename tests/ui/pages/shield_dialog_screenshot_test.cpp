// The shield dialog (coinbase from "*") and the merge dialog with a loaded
// tally on a real OpenGL context (Xvfb + llvmpipe) with the wallet's fonts
// and theme. Saved as shield-dialog.png and merge-dialog.png in the test's
// HOME for a person to look at, and checked for a card of about the
// dialog's width in the middle.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "ui/pages/dialogs/shield_dialog.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1024;
constexpr int kHeight = 720;

void shoot(test::GlTestWindow& window, App& app, const char* name) {
    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::ShieldDialog::render(&app);
    };
    for (int i = 0; i < 8; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = test::screenshotPath(name);
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << name << ": " << path << "\n";
    const auto& hits = ui::ShieldDialog::hitAreas();
    const int row = static_cast<int>((hits.mainMin.y + hits.mainMax.y) * 0.5f);
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight, row);
    EXPECT_LE(card, 540) << name;
    EXPECT_GT(card, 200) << name;
}

TEST(ShieldDialogScreenshot, ShieldAndMerge) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "shield dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.walletState.connected = true;
    AddressInfo z("zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7");
    z.type = "shielded";
    z.balance = 3.25;
    app.walletState.zAddresses.push_back(z);

    ui::ShieldDialog::openShieldFrom("*");
    shoot(window, app, "shield-dialog.png");

    ui::ShieldDialog::openMerge();
    ui::shield::InputTally tally;
    tally.transparentCount = 12;
    tally.transparentTotal = 18.75;
    tally.shieldedCount = 40;
    tally.shieldedTotal = 4.5;
    ui::ShieldDialog::applyScopeResult(tally);
    shoot(window, app, "merge-dialog.png");
    ui::ShieldDialog::close();
}

}  // namespace
