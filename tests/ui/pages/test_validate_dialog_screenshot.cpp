// The validate-address dialog on a real OpenGL context (Xvfb + llvmpipe) with
// the wallet's fonts and theme, showing an owned shielded address. Saved as
// validate-address.png in the test's HOME for a person to look at, and
// checked for a card of about the dialog's width in the middle.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "ui/pages/dialogs/validate_address_dialog.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1024;
constexpr int kHeight = 640;

int luma(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return (299 * rgba[i] + 587 * rgba[i + 1] + 114 * rgba[i + 2]) / 1000;
}

void drawPage() {
    ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(
        ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(30, 40, 90, 255), IM_COL32(90, 40, 110, 255),
        IM_COL32(20, 90, 120, 255), IM_COL32(20, 30, 60, 255));
}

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
        drawPage();
        ui::ValidateAddressDialog::render(&app);
    };
    for (int i = 0; i < 8; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = test::screenshotPath("validate-address.png");
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "validate dialog: " << path << "\n";

    const int y = kHeight / 2;
    const int scrim = luma(rgba, 4, y);
    int left = -1;
    int right = -1;
    for (int x = 0; x < kWidth; ++x) {
        if (std::abs(luma(rgba, x, y) - scrim) <= 6) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0);
    EXPECT_LE(right - left, 540);
    EXPECT_GT(right - left, 200);
    ui::ValidateAddressDialog::close();
}

}  // namespace
