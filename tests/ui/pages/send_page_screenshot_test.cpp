// The send page on a real OpenGL context (Xvfb + llvmpipe) with the wallet's
// fonts and theme: a filled form with a price, a shielded recipient, an amount
// and a memo (send_form.png), the same while syncing (send_syncing.png) and an
// empty wallet (send_empty.png), saved in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "../../util/text_rules_support.h"
#include "dialog_shot_support.h"
#include "app/app.h"
#include "ui/pages/send/send_page.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 720;

AddressInfo entry(const char* addr, const char* type, double balance, double confirmed) {
    AddressInfo a(addr);
    a.type = type;
    a.balance = balance;
    a.confirmedBalance = confirmed;
    return a;
}

TEST(SendPageScreenshot, FilledForm) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "send page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.settings = std::make_unique<Settings>();
    WalletState& w = app.walletState;
    w.connected = true;
    w.market.usd = 0.0834;
    w.addresses = {entry("zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7", "shielded",
                         1042.31, 1040.0),
                   entry("t1Ku9ZqexampleTransparentAddr7wd", "transparent", 242.25217390, 242.25217390)};
    // A payment request fills recipient, amount and memo as a URI would.
    app.pendingPaymentRequest = {true, test::saplingLike("zs", 3), 125.5, "Invoice 2026-118, thank you!", "Shop"};

    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("send", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderSendTab(&app);
        ImGui::End();
    };
    const auto shoot = [&](const char* name) {
        for (int i = 0; i < 8; ++i) window.render(frame);
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = test::screenshotPath(name);
        ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "send page: " << path << "\n";
    };
    shoot("send_form.png");
    const ui::SendPageRecord& r = ui::lastSendPage();
    EXPECT_TRUE(r.formCard);
    EXPECT_TRUE(r.memoBlock);
    EXPECT_EQ(ui::sendForm().sourceIndex, 0);
    EXPECT_DOUBLE_EQ(ui::sendForm().amount, 125.5);

    // While syncing: the banner over a faded form.
    w.syncing = true;
    w.verificationProgress = 0.734;
    shoot("send_syncing.png");
    EXPECT_TRUE(r.syncBanner);

    // A wallet without funds: only the card that leads to Receive.
    w.syncing = false;
    for (AddressInfo& a : w.addresses) a.balance = a.confirmedBalance = 0.0;
    shoot("send_empty.png");
    EXPECT_TRUE(r.walletEmptyCard);
    ui::sendForm() = ui::SendFormState{};
}

}  // namespace
