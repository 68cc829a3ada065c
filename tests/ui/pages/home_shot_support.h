/*
 * Fills an App with fixed demo wallet data and renders the balance tab into a GL test window for a
 * screenshot. fillHomeDemo gives the App a fresh Settings and a wallet state, and
 * homeDemoTransaction builds each demo entry relative to the current clock. shootHomePage then
 * draws the page over the shot backdrop, reads back the frame and writes it as a PNG. Call
 * fillHomeDemo before shootHomePage, because the page reads app.settings and app.walletState while
 * it draws.
 */
#pragma once
// The home page drawn on a GL test window over a fixed gradient for a
// screenshot, saved in the test's HOME under name.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "dialog_shot_support.h"
#include "app/app.h"
#include "ui/pages/balance/balance_page.h"
#include "util/settings.h"

namespace quorvex::test {

// The txid joins the type and the age, so "receive" with 300 gives tx-receive300; two entries
// clash only if they share both. The timestamp is ago seconds before now, so the relative times in
// the shot are the same whatever day it runs.
inline TransactionInfo homeDemoTransaction(const char* type, double amount, std::int64_t ago, const char* address) {
    TransactionInfo tx;
    tx.txid = std::string("tx-") + type + std::to_string(ago);
    tx.type = type;
    tx.amount = amount;
    tx.timestamp = static_cast<std::int64_t>(std::time(nullptr)) - ago;
    tx.confirmations = 12;
    tx.address = address;
    return tx;
}

// Demo balances, a price with its history, a few addresses and
// transactions; reduced motion so the shot shows the real balances.
inline void fillHomeDemo(App& app) {
    // Replaces any Settings the App already had, so earlier changes to app.settings are dropped.
    app.settings = std::make_unique<Settings>();
    app.settings->reduce_motion = true;
    WalletState& w = app.walletState;
    w.connected = true;
    w.totalBalance = 1284.56217390;
    w.shieldedBalance = 1042.31000000;
    w.transparentBalance = 242.25217390;
    w.unconfirmedBalance = 0.5;
    w.generate = true;
    w.localHashrate = 1520.0;
    w.market.usd = 0.0834;
    w.market.change24h = 3.4;
    w.market.priceHistory = {0.071, 0.073, 0.072, 0.075, 0.078, 0.077, 0.080, 0.079, 0.082, 0.081, 0.0834};
    AddressInfo z;
    z.address = "zs1demo";
    z.type = "shielded";
    w.zAddresses = {z, z};
    AddressInfo t;
    t.address = "t1demo";
    t.type = "transparent";
    w.tAddresses = {t};
    w.transactions = {homeDemoTransaction("receive", 25.0, 300, "zs1qv8exampleshieldedpaymentaddress0f3k9"),
                      homeDemoTransaction("send", -4.75, 5400, "t1Ku9ZqexampleTransparentAddr7wd"),
                      homeDemoTransaction("mined", 3.0, 86400, "t1Ku9ZqexampleTransparentAddr7wd"),
                      homeDemoTransaction("receive", 100.0, 3 * 86400, "zs1qv8exampleshieldedpaymentaddress0f3k9")};
}

inline void shootHomePage(GlTestWindow& window, App& app, int width, int height, const char* name) {
    const auto frame = [&] {
        drawShotBackdrop(width, height);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        // Inset 16 pixels on each side, so a 1024-wide target gives a 992-wide window.
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width - 32), static_cast<float>(height - 32)));
        ImGui::Begin("home", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderBalanceTab(&app);
        ImGui::End();
    };
    // Several frames are drawn before the read-back, so the PNG holds a later frame and not the
    // first one laid out.
    for (int i = 0; i < 8; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = screenshotPath(name);
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
    std::cout << name << ": " << path << "\n";
}

}  // namespace quorvex::test
