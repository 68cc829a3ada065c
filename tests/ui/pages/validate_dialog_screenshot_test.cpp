// The validate-address dialog on a real OpenGL context (Xvfb + llvmpipe) with
// the wallet's fonts and theme, showing an owned shielded address. Saved as
// validate-address.png in the test's HOME for a person to look at, and
// checked for a card of about the dialog's width in the middle.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "ui/pages/dialogs/validate_address_dialog.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1024;
constexpr int kHeight = 640;

TEST(ValidateDialogScreenshot, OwnedShieldedAddress) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "validate dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.walletState.connected = true;
    ui::ValidateAddressDialog::show();
    ui::ValidateAddressDialog::setInput("zs1qv8exampleshieldedpaymentaddress0f3k9xw7");
    ui::ValidateAddressDialog::applyReply({true, true, ""}, ui::validate_address::AddressKind::Shielded);
    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::ValidateAddressDialog::render(&app);
    };
    for (int i = 0; i < 8; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = test::screenshotPath("validate-address.png");
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "validate dialog: " << path << "\n";

    // The address field spans about the dialog's width.
    const auto& hits = ui::ValidateAddressDialog::hitAreas();
    const int fieldRow = static_cast<int>((hits.inputMin.y + hits.inputMax.y) * 0.5f);
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight, fieldRow);
    EXPECT_LE(card, 540);
    EXPECT_GT(card, 200);
    ui::ValidateAddressDialog::close();
}

}  // namespace
