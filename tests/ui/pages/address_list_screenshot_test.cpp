// The home page with its address list on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts and theme: a favourite, a hidden row shown
// through Show Hidden, labelled rows with icons, a mining address and a
// selected row. Saved as home_addresses.png in the test's HOME for a person
// to look at, and checked for the rows in their order.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "home_shot_support.h"
#include "app/app.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/balance_page.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

AddressInfo address(const char* text, bool shielded, double balance) {
    AddressInfo a(text);
    a.type = shielded ? "shielded" : "transparent";
    a.balance = balance;
    a.confirmedBalance = balance;
    return a;
}

TEST(AddressListScreenshot, HomeAddresses) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "home addresses")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->reduce_motion = true;
    WalletState& w = app.walletState;
    w.connected = true;
    w.totalBalance = 1284.56217390;
    w.shieldedBalance = 1042.31;
    w.transparentBalance = 242.2521739;
    w.market.usd = 0.0834;
    w.market.change24h = 3.4;
    const char* savings = "zs1savings7q0d4kx9h2w6m3rj5y8c0fzlu4n7vgt2s9pe6ka3xq8mw0dcr5hyl2ntj4uq7gv";
    const char* cold = "zs1coldstore3x8r5m2k9w4q7d0p6j1h8s5v3c2n9l4t7y0f6g1b8a5e2u9z3wkmd7yq";
    const char* fresh = "zs1fresh0n5w8d3k7q2x9m4r6j1p8s5v3c2h9l4t7y0f6g1b8a5e2u9z3wq4udn6h";
    const char* pool = "RMiningPayouts7wdKu9ZqexampleTr4ns";
    const char* old = "RHiddenOldAddr3xWq8exampleTran5p";
    const char* spare = "RSpareChange9mZk2exampleTransp7";
    w.zAddresses = {address(savings, true, 812.5), address(cold, true, 229.81), address(fresh, true, 0.0)};
    w.tAddresses = {address(pool, false, 238.0021739), address(old, false, 4.25), address(spare, false, 0.0)};

    app.favoriteAddress(cold);
    app.setAddressLabel(savings, "Savings for the roof");
    app.setAddressIcon(savings, "savings");
    app.setAddressLabel(pool, "Solo pool payouts");
    app.setAddressIcon(pool, "pickaxe");
    app.setMiningAddress(pool, true);
    app.hideAddress(old);
    app.favoriteAddress(fresh);  // a zero-balance favourite stays with Hide 0 Balances on

    ui::AddressListState& st = ui::addressListState();
    st = ui::AddressListState{};
    st.showHidden = true;
    st.selectedIndex = 2;

    ASSERT_NO_FATAL_FAILURE(test::shootHomePage(window, app, kWidth, kHeight, "home_addresses.png"));

    const ui::AddressListRecord& r = ui::lastAddressList();
    EXPECT_EQ(r.content, ui::AddressListContent::Rows);
    EXPECT_EQ(r.rows, (std::vector<std::string>{cold, fresh, savings, pool, old}));
    EXPECT_EQ(r.countLine, "Showing 5 of 6 addresses");
    EXPECT_TRUE(r.showHiddenBox);
}

// The panel's text states, for a look at their placing: not connected, and a
// wallet whose addresses all hold nothing (hidden, so not "none yet").
TEST(AddressListScreenshot, HomeAddressesEmptyStates) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "home addresses")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    App app;
    app.settings = std::make_unique<Settings>();
    app.walletState.zAddresses = {address("zs1empty", true, 0.0)};
    app.walletState.tAddresses = {address("RSpare", false, 0.0)};
    ui::addressListState() = ui::AddressListState{};
    ASSERT_NO_FATAL_FAILURE(test::shootHomePage(window, app, kWidth, kHeight, "home_addresses_disconnected.png"));
    EXPECT_EQ(ui::lastAddressList().content, ui::AddressListContent::NotConnected);
    app.walletState.connected = true;
    ASSERT_NO_FATAL_FAILURE(test::shootHomePage(window, app, kWidth, kHeight, "home_addresses_all_hidden.png"));
    EXPECT_EQ(ui::lastAddressList().content, ui::AddressListContent::NoMatch);
    EXPECT_EQ(ui::lastAddressList().message, "No addresses match filter");
    EXPECT_EQ(ui::lastAddressList().countLine, "Showing 0 of 2 addresses");
}

}  // namespace
