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

TEST(BalancePageScreenshot, HomeClassic) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "home page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    test::fillHomeDemo(app);
    const WalletState& w = app.walletState;

    ASSERT_NO_FATAL_FAILURE(test::shootHomePage(window, app, kWidth, kHeight, "home_classic.png"));

    EXPECT_EQ(ui::lastClassicLayout().columns, 4);
    EXPECT_DOUBLE_EQ(ui::DisplayedBalances().total, w.totalBalance);
}

}  // namespace
