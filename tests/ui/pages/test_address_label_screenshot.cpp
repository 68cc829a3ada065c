// The address label dialog on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme: a label typed and an icon chosen. Saved as
// address_label_dialog.png in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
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

}  // namespace
