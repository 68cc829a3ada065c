// The confirmation popup over the send page (send_confirm.png) and the error
// card of a failed send (send_error_card.png) on a real OpenGL context (Xvfb
// + llvmpipe) with the wallet's fonts and theme, saved in the test's HOME for
// a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_shot_save.h"
#include "../../main/gl_wallet_look.h"
#include "../../util/text_rules_support.h"
#include "dialog_shot_support.h"
#include "app/app.h"
#include "app/send_rules.h"
#include "ui/pages/send/send_page.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
namespace sr = ui::send_rules;

// The first test's window size. The frame lambda insets its send window by 16 pixels on every
// side, so the page itself is laid out in 1068 x 688.
constexpr int kWidth = 1100;
constexpr int kHeight = 720;

// Builds an address row whose balance and confirmed balance are both the given value, so either
// one the page reads gives the same funds.
AddressInfo entry(const std::string& addr, const char* type, double balance) {
    AddressInfo a(addr);
    a.type = type;
    a.balance = balance;
    a.confirmedBalance = balance;
    return a;
}

// Builds a history entry stamped ago seconds before the current wall-clock time. For example, ago
// 7200 places it two hours back. Callers pass negative amounts, since these rows are money out.
TransactionInfo sent(const char* type, const std::string& to, double amount, std::int64_t ago) {
    TransactionInfo tx;
    tx.type = type;
    tx.address = to;
    tx.amount = amount;
    tx.timestamp = static_cast<std::int64_t>(std::time(nullptr)) - ago;
    return tx;
}

TEST(SendConfirmScreenshot, PopupAndErrorCard) {
    test::GlTestWindow window;
    // With no OpenGL 3.3 core context the test is skipped, not failed, and the window's error text
    // is printed with the skip.
    if (!window.open(kWidth, kHeight, "send confirm")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    // A bare App with default settings. Its wallet picture is filled in by hand below.
    App app;
    app.settings = std::make_unique<Settings>();
    WalletState& w = app.walletState;
    w.connected = true;
    // A nonzero price, so the popup draws its dollar line; usdShown is checked after the first
    // shot.
    w.market.usd = 0.0834;
    const std::string source = "zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7";
    const std::string to = test::saplingLike("zs", 3);
    // The source holds 1040, which covers the 125.5 payment and its fee, so the popup can show a
    // payment that is allowed.
    w.addresses = {entry(source, "shielded", 1040.0), entry("t1Ku9ZqexampleTransparentAddr7wd", "transparent", 242.25)};
    w.transactions = {sent("send", to, -125.5, 300), sent("send", test::saplingLike("zs", 5), -40.0, 7200),
                      sent("send", "t1Ku9ZqexampleTransparentAddr7wd", -2.25, 90000)};

    // sendForm() hands back one form state shared by every test in the process. It is reset here
    // before filling and reset again at the end of the test.
    ui::SendFormState& form = ui::sendForm();
    form = ui::SendFormState{};
    sr::copyToBuffer(form.toAddress, to);
    form.amount = 125.5;
    sr::copyToBuffer(form.memo, "Invoice 2026-118, thank you!");
    form.feeTier = 2;
    form.fee = 0.0002;
    // With showConfirm set, RenderSendConfirmPopup draws the confirmation over the page in the
    // frames that follow.
    form.showConfirm = true;

    // One frame draws the backdrop, then the send page in a fixed, borderless window, then the
    // popup inside the same window after the page.
    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("send", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderSendTab(&app);
        ui::RenderSendConfirmPopup(&app);
        ImGui::End();
    };
    const auto shoot = [&](const char* name) {
        // Ten frames are rendered before the back buffer is read, so the popup has opened and
        // measured itself before the capture.
        for (int i = 0; i < 10; ++i) window.render(frame);
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = test::screenshotPath(name);
        // Writes 4-channel RGBA rows of kWidth * 4 bytes. stbi_write_png returns 0 on failure,
        // which fails the assertion.
        ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "send confirm: " << path << "\n";
    };
    shoot("send_confirm.png");
    // lastSendConfirm() records what the last frame drew of the popup, so these checks confirm
    // that the picture holds the memo and dollar lines.
    EXPECT_TRUE(ui::lastSendConfirm().open);
    EXPECT_TRUE(ui::lastSendConfirm().memoShown);
    EXPECT_TRUE(ui::lastSendConfirm().usdShown);

    // The node turned the payment down: the card floats over the action row.
    form.showConfirm = false;
    // Applies a failure with a node-style reason. The texts are empty for both success strings,
    // "Error: %s" for the card, "Transaction failed" for the toast, and 4 seconds for the toast.
    sr::applySendResult(form, false, "Insufficient funds, have 1040.00, need 1125.50002 (code -6)", app.uiTime(),
                        {"", "", "Error: %s", "Transaction failed", 4.0f});
    shoot("send_error_card.png");
    // recentRows is 3 because each of the three "send" entries in w.transactions is listed under
    // the form.
    EXPECT_EQ(ui::lastSendPage().statusCard, sr::StatusCard::Error);
    EXPECT_EQ(ui::lastSendPage().recentRows, 3u);
    // Empties the shared form so the next test starts from defaults.
    form = ui::SendFormState{};
}

// A send cancelled on the lock screen at 1280 x 800 (send_cancelled_card.png):
// the card in the warning colour with Dismiss only, beside an error's card
// with Copy Error and Dismiss (send_error_card_1280.png).
TEST(SendConfirmScreenshot, ACancelledSendsCard) {
    // This test fills the whole 1280 x 800 window with the page and draws no confirmation popup.
    constexpr int kW = 1280;
    constexpr int kH = 800;
    test::GlTestWindow window;
    if (!window.open(kW, kH, "send cancelled")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.settings = std::make_unique<Settings>();
    WalletState& w = app.walletState;
    w.connected = true;
    w.market.usd = 0.0834;
    const std::string source = "zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7";
    const std::string to = test::saplingLike("zs", 3);
    w.addresses = {entry(source, "shielded", 1040.0)};
    w.transactions = {sent("send", test::saplingLike("zs", 5), -40.0, 7200)};

    ui::SendFormState& form = ui::sendForm();
    form = ui::SendFormState{};
    sr::copyToBuffer(form.toAddress, to);
    form.amount = 125.5;
    const auto frame = [&] {
        test::drawShotBackdrop(kW, kH);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kW, kH));
        ImGui::Begin("send", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderSendTab(&app);
        ImGui::End();
    };
    // renderAndSaveShot renders 10 frames with frame and then saves the picture under name, as the
    // first test's shoot does by hand.
    const auto shoot = [&](const char* name) { test::renderAndSaveShot(window, 10, name, frame); };
    // The sixth text is the cancelled message, which the card shows instead of an "Error: " line
    // when the reason is kSendCancelled.
    const sr::ResultTexts texts{"", "", "Error: %s", "Transaction failed", 4.0f, "Send cancelled: nothing was sent."};
    // A cancel still gives an Error-kind card, but with Dismiss only, so the Copy Error rectangle
    // stays at zero.
    sr::applySendResult(form, false, std::string(::quorvex::send_rules::kSendCancelled), app.uiTime(), texts);
    shoot("send_cancelled_card.png");
    EXPECT_EQ(ui::lastSendPage().statusCard, sr::StatusCard::Error);
    EXPECT_EQ(ui::lastSendPage().copyErrorMax.x, 0.0f);
    EXPECT_GT(ui::lastSendPage().dismissMax.x, 0.0f);

    // The same texts with an ordinary reason bring Copy Error back onto the card.
    sr::applySendResult(form, false, "Insufficient funds, have 1040.00, need 1125.50002 (code -6)", app.uiTime(), texts);
    shoot("send_error_card_1280.png");
    EXPECT_GT(ui::lastSendPage().copyErrorMax.x, 0.0f);
    form = ui::SendFormState{};
}

}  // namespace
