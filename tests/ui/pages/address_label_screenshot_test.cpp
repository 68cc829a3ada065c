// The address list's dialogs on a real OpenGL context (Xvfb + llvmpipe) with
// the wallet's fonts and theme: the label dialog with a label typed and an
// icon chosen, and the transfer dialog moving everything out of a shielded
// address. Saved as address_label_dialog.png and address_transfer_dialog.png
// in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/widgets/address_label_dialog.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

TEST(AddressLabelScreenshot, LabelAndIconChosen) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "label dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    App app;
    ui::AddressLabelDialog::show(&app, "zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7abcdefg",
                                 true);
    std::snprintf(ui::AddressLabelDialog::labelBuffer, sizeof(ui::AddressLabelDialog::labelBuffer), "Savings");
    ui::AddressLabelDialog::selectedIcon = ui::FindMaterialIcon("savings");
    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::AddressLabelDialog::render();
    };
    for (int i = 0; i < 10; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = test::screenshotPath("address_label_dialog.png");
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "label dialog: " << path << "\n";
    // Save is drawn inside the window, below the grid.
    const float* r = ui::AddressLabelDialog::saveButtonRect;
    EXPECT_GT(r[2], r[0]);
    EXPECT_LT(r[3], static_cast<float>(kHeight));
    ui::AddressLabelDialog::open = false;
}

TEST(AddressLabelScreenshot, TransferEmptyingAShieldedAddress) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "transfer dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    App app;
    ui::TransferFundsRequest request;
    request.fromAddress = "zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7abcdefg";
    request.toAddress = "t1Xk9exampleTransparentAddr00000001";
    request.fromBalance = 1.5;
    request.toBalance = 0.25;
    request.fromShielded = true;
    ui::AddressTransferDialog::show(&app, request);
    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::AddressTransferDialog::render();
    };
    for (int i = 0; i < 10; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = test::screenshotPath("address_transfer_dialog.png");
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "transfer dialog: " << path << "\n";
    EXPECT_LT(ui::AddressTransferDialog::confirmMax.y, static_cast<float>(kHeight));
    ui::AddressTransferDialog::open = false;
}

}  // namespace
