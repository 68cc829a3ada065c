// The home page's classic layout on a real OpenGL context (Xvfb + llvmpipe)
// with the wallet's fonts and theme and demo balances, prices and
// transactions. Saved as home_classic.png in the test's HOME for a person to
// look at, and checked for four cards in one row.
#include <gtest/gtest.h>

#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "home_shot_support.h"
#include "app/app.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/balance_widgets.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 720;

TransactionInfo entry(const char* type, double amount, std::int64_t ago, const char* address) {
    TransactionInfo tx;
    tx.txid = std::string("tx-") + type + std::to_string(ago);
    tx.type = type;
    tx.amount = amount;
    tx.timestamp = static_cast<std::int64_t>(std::time(nullptr)) - ago;
    tx.confirmations = 12;
    tx.address = address;
    return tx;
}

TEST(BalancePageScreenshot, HomeClassic) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "home page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->reduce_motion = true;  // the shot shows the real balances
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
    w.transactions = {entry("receive", 25.0, 300, "zs1qv8exampleshieldedpaymentaddress0f3k9"),
                      entry("send", -4.75, 5400, "t1Ku9ZqexampleTransparentAddr7wd"),
                      entry("mined", 3.0, 86400, "t1Ku9ZqexampleTransparentAddr7wd"),
                      entry("receive", 100.0, 3 * 86400, "zs1qv8exampleshieldedpaymentaddress0f3k9")};

    ASSERT_NO_FATAL_FAILURE(test::shootHomePage(window, app, kWidth, kHeight, "home_classic.png"));

    EXPECT_EQ(ui::lastClassicLayout().columns, 4);
    EXPECT_DOUBLE_EQ(ui::DisplayedBalances().total, w.totalBalance);
}

}  // namespace
