// The receive page with a payment request (amount and memo on a shielded
// address), the QR popup and the request dialog, on a real OpenGL context
// (Xvfb + llvmpipe) with the wallet's fonts, theme and the shell's textures.
// Saved as receive_request.png, qr_popup.png, request_payment.png and receive_z_none.png in the
// test's HOME for a person to look at; a QR decoder reads the request back from the page's screenshot.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "main/textures.h"
#include "receive_fixture.h"
#include "util/payment_uri.h"
#include "util/platform.h"

namespace {

using namespace quorvex;

// Window size shared by open, the page window and the PNG writer's row stride.
constexpr int kWidth = 1100;
constexpr int kHeight = 760;

const std::string kZ = "zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7abcdefg";
const std::string kT = "t1Xk9exampleTransparentAddr00000001";

class ReceiveScreenshot : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp also skips the test body, and TearDown still runs afterwards.
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "receive page"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        // Installs the shell's texture hooks rather than the counting ones, so the QR code is
        // actually drawn into the image.
        ui::InstallWidgetTextureHooks();
        test::resetReceiveWorld();
        app.settings = std::make_unique<Settings>();
        WalletState& w = app.walletState;
        w.connected = true;
        // At 0.5 USD per coin, the 1.5-coin request below is 0.75 USD.
        w.market.usd = 0.5;
        AddressInfo z = test::makeAddress(kZ, "shielded", 12.0);
        // The shielded address holds 12 against 3.25, and shielded addresses are listed first, so
        // the automatic pick is index 0.
        test::setAddresses(app, {z}, {test::makeAddress(kT, "transparent", 3.25)});
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        // Six received rows an hour apart, from 1.25 to 7.5 coins. Row 2 is mined into the
        // transparent address; the rest go to the shielded one.
        for (int i = 0; i < 6; ++i) {
            TransactionInfo tx;
            tx.txid = "rx" + std::to_string(i);
            tx.type = i == 2 ? "mined" : "receive";
            tx.amount = 1.25 * (i + 1);
            tx.timestamp = now - 3600 * (i + 1);
            tx.address = i == 2 ? kT : kZ;
            w.transactions.push_back(tx);
        }
    }
    void TearDown() override {
        test::resetReceiveWorld();
        // Hooks are global; clearing them stops a later test from releasing textures through this
        // window's context.
        ui::SetTextureHooks({});
    }

    // The page sits 16 pixels inside the window on every side, over the backdrop, with both
    // dialogs drawn on top.
    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("receive", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderReceiveTab(&app);
        ImGui::End();
        ui::QRPopupDialog::render(&app);
        ui::RequestPaymentDialog::render(&app);
    }

    std::string shoot(const char* name) {
        // Eight frames run before the read-back, because the dialogs pick up their inputs a frame
        // after they are set and the QR texture is built during a frame.
        for (int i = 0; i < 8; ++i) window.render([&] { frame(); });
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = test::screenshotPath(name);
        // Four bytes per RGBA pixel, so each row is kWidth * 4 bytes.
        EXPECT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << name << ": " << path << "\n";
        return path;
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(ReceiveScreenshot, RequestWithAmountAndMemoThenThePopup) {
    ui::PaymentRequestState& req = ui::paymentRequestState();
    req.amount = 1.5;
    req.amountUsd = 0.75;
    // memo is a fixed char array; snprintf with its size copies the text and terminates it.
    std::snprintf(req.memo, sizeof req.memo, "%s", "coffee beans");
    const std::string path = shoot("receive_request.png");
    ASSERT_EQ(ui::receiveSelectionState().selectedIndex, 0);
    // No label, so the expected URI carries only the amount and the memo.
    const std::string expected = util::buildPaymentUri(kZ, 1.5, "", "coffee beans");
    EXPECT_EQ(req.qrPayload, expected);
    EXPECT_NE(req.qrTexture, ImTextureID_Invalid);

    // The decoder is optional here; without zbarimg only the payload and texture checks run.
    const std::string zbar = util::Platform::findExecutableOnPath("zbarimg");
    if (!zbar.empty()) {
        int code = -1;
        std::string out = util::Platform::runCommand({zbar, "--raw", "-q", path}, false, &code);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        // Trailing newlines from zbarimg are stripped above; otherwise this comparison would fail.
        EXPECT_EQ(out, expected) << "the QR code on screen";
    }

    ui::QRPopupDialog::show(kZ, "Savings");
    shoot("qr_popup.png");
    EXPECT_NE(ui::QRPopupDialog::texture(), ImTextureID_Invalid);
    // Closed before the request dialog opens, so each image shows one dialog.
    ui::QRPopupDialog::close();

    ui::RequestPaymentDialog::show(kZ);
    ui::RequestPaymentDialog::setAmount(2.0);
    ui::RequestPaymentDialog::setMemo("thanks");
    shoot("request_payment.png");
    EXPECT_EQ(ui::RequestPaymentDialog::uri(), util::buildPaymentUri(kZ, 2.0, "", "thanks"));
    EXPECT_NE(ui::RequestPaymentDialog::texture(), ImTextureID_Invalid);
    ui::RequestPaymentDialog::close();
}

// Z with no shielded address: no QR and no address, an offer to make one.
TEST_F(ReceiveScreenshot, TheZFilterWithoutAShieldedAddress) {
    test::setAddresses(app, {}, {test::makeAddress(kT, "transparent", 3.25)});
    // The Z filter with no shielded address in the list.
    ui::receiveSelectionState().filter = ui::receive::FilterShielded;
    shoot("receive_z_none.png");
    EXPECT_TRUE(ui::lastReceiveLayout().noAddressShown);
    EXPECT_TRUE(ui::paymentRequestState().qrPayload.empty());
    EXPECT_GT(ui::lastReceiveLayout().offerMax.x, ui::lastReceiveLayout().offerMin.x);
}

// A wallet without an address in a 1280 x 800 window: what the home page
// says, with both kinds of address to make.
TEST(ReceiveScreenshotNoAddress, AWalletWithoutAnAddress) {
    // Uses a window of its own rather than the fixture, so the page is drawn at 1280 x 800 without
    // the addresses that SetUp adds.
    test::GlTestWindow window;
    if (!window.open(1280, 800, "receive page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    test::resetReceiveWorld();
    App app;
    app.settings = std::make_unique<Settings>();
    app.walletState.connected = true;
    // A nonzero refresh time marks the node's lists as read. That turns the empty view from the
    // loading skeleton into NoAddresses.
    app.walletState.lastAddressRefresh = 1700000000;
    for (int i = 0; i < 8; ++i) {
        window.render([&] {
            test::drawShotBackdrop(1280, 800);
            ImGui::SetNextWindowPos(ImVec2(16, 16));
            ImGui::SetNextWindowSize(ImVec2(1248, 768));
            ImGui::Begin("receive", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ui::RenderReceiveTab(&app);
            ImGui::End();
        });
    }
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = test::screenshotPath("receive_no_address.png");
    ASSERT_NE(stbi_write_png(path.c_str(), 1280, 800, 4, rgba.data(), 1280 * 4), 0);
    std::cout << "receive_no_address.png: " << path << "\n";
    EXPECT_EQ(ui::lastReceiveLayout().view, ui::ReceiveLayout::NoAddresses);
    EXPECT_GT(ui::lastReceiveLayout().newTMax.x, ui::lastReceiveLayout().newTMin.x);
    // Page state is global; it is reset so the next test starts without this one's selection.
    test::resetReceiveWorld();
}

}  // namespace
