// The home layouts beyond the classic one on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts and theme and demo balances, prices and
// transactions. Saved as home_<layout>.png in the test's HOME for a person
// to look at.
#include <gtest/gtest.h>

#include <string>

#include "home_shot_support.h"
#include "app/app.h"
#include "ui/pages/balance/layout_frame.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 720;

class BalanceLayoutsScreenshot : public ::testing::Test {
protected:
    void shoot(const char* layout, const char* file, bool refused = false) {
        test::GlTestWindow window;
        if (!window.open(kWidth, kHeight, "home page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        App app;
        test::fillHomeDemo(app);
        if (refused) {
            // The node's figures were refused before any good one came.
            app.walletState.balanceFiguresRefused = true;
            app.walletState.totalBalance = app.walletState.shieldedBalance = app.walletState.transparentBalance = 0.0;
            app.walletState.unconfirmedBalance = 0.0;
        }
        app.walletState.syncing = true;  // the consolidated card shows its strip
        app.walletState.headers = 120000;
        app.walletState.verificationProgress = 0.62;
        app.settings->balance_layout = layout;
        ASSERT_NO_FATAL_FAILURE(test::shootHomePage(window, app, kWidth, kHeight, file));
        if (std::string(layout) == "classic") return;  // not on the shared frame
        EXPECT_EQ(ui::frameLayoutRecord().layout, layout);
        EXPECT_GT(ui::frameLayoutRecord().listHeight, 0.0f);
    }
};

TEST_F(BalanceLayoutsScreenshot, Donut) { shoot("donut", "home_donut.png"); }

TEST_F(BalanceLayoutsScreenshot, Consolidated) {
    shoot("consolidated", "home_consolidated.png");
    if (IsSkipped()) return;
    EXPECT_TRUE(ui::frameLayoutRecord().syncStrip);
}

TEST_F(BalanceLayoutsScreenshot, Dashboard) {
    shoot("dashboard", "home_dashboard.png");
    if (IsSkipped()) return;
    EXPECT_EQ(ui::frameLayoutRecord().tileColumns, 4);
}

TEST_F(BalanceLayoutsScreenshot, Minimal) { shoot("minimal", "home_minimal.png"); }

TEST_F(BalanceLayoutsScreenshot, TwoRow) {
    shoot("two-row", "home_two_row.png");
    if (IsSkipped()) return;
    EXPECT_EQ(ui::frameLayoutRecord().statusTexts.size(), 2u) << "syncing and mining";
}

TEST_F(BalanceLayoutsScreenshot, VerticalStack) {
    shoot("vertical-stack", "home_vertical_stack.png");
    if (IsSkipped()) return;
    EXPECT_EQ(ui::frameLayoutRecord().shareBars, 2);
}

TEST_F(BalanceLayoutsScreenshot, Vertical2x2) { shoot("vertical-2x2", "home_vertical_2x2.png"); }

TEST_F(BalanceLayoutsScreenshot, Shield) {
    shoot("shield", "home_shield.png");
    if (IsSkipped()) return;
    EXPECT_EQ(ui::frameLayoutRecord().verdict, "Great privacy!");
}

// Refused figures: dashes, and no share of the unknown total, neither as a
// number nor as a ring split, a filled bar or a gauge needle (one window a
// test).
TEST_F(BalanceLayoutsScreenshot, RefusedFiguresClassic) { shoot("classic", "home_refused_classic.png", true); }
TEST_F(BalanceLayoutsScreenshot, RefusedFiguresDonut) { shoot("donut", "home_refused_donut.png", true); }
TEST_F(BalanceLayoutsScreenshot, RefusedFiguresShield) { shoot("shield", "home_refused_shield.png", true); }
TEST_F(BalanceLayoutsScreenshot, RefusedFiguresTwoRow) { shoot("two-row", "home_refused_two_row.png", true); }
TEST_F(BalanceLayoutsScreenshot, RefusedFiguresConsolidated) {
    shoot("consolidated", "home_refused_consolidated.png", true);
}
TEST_F(BalanceLayoutsScreenshot, RefusedFiguresVerticalStack) {
    shoot("vertical-stack", "home_refused_vertical_stack.png", true);
}

TEST_F(BalanceLayoutsScreenshot, Timeline) {
    shoot("timeline", "home_timeline.png");
    if (IsSkipped()) return;
    EXPECT_TRUE(ui::frameLayoutRecord().sparkline);
}

}  // namespace
