// The market page's screens on a real OpenGL context (Xvfb + llvmpipe) with
// the wallet's fonts and theme, from fixed market data, saved in the test's
// HOME for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "../../../main/gl_wallet_look.h"
#include "../dialog_shot_support.h"
#include "i18n/i18n.h"
#include "market_fixture.h"
#include "ui/pages/market/market_chart.h"
#include "ui/pages/market/market_page.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/widgets/glass.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
namespace fx = quorvex::test::market;

class MarketScreenshot : public ::testing::Test {
protected:
    void openWindow(int width, int height) {
        if (!window.open(width, height, "market page"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::resetMarketPage();
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        fx::fillMarket(app.walletState.market, fx::kNow, true);
        fx::fillWallet(app.walletState);
    }
    void TearDown() override { ui::resetMarketPage(); }

    // A page-sized window over the backdrop with body drawn inside it.
    std::vector<std::uint8_t> shoot(const char* name, const std::function<void()>& body) {
        const float w = static_cast<float>(window.width()), h = static_cast<float>(window.height());
        return test::renderAndSaveShot(window, 8, name, [&] {
            if (ui::IsDarkTheme()) {
                test::drawShotBackdrop(window.width(), window.height());
            } else {
                ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), ui::GetColorScheme().background);
            }
            ImGui::SetNextWindowPos(ImVec2(16, 16));
            ImGui::SetNextWindowSize(ImVec2(w - 32, h - 32));
            ImGui::Begin("market", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            body();
            ImGui::End();
        });
    }

    // The chart on the glass card it sits on in the page.
    void chartOnCard() {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float W = ImGui::GetContentRegionAvail().x;
        ui::DrawGlassPanel(ImGui::GetWindowDrawList(), p, ImVec2(p.x + W, p.y + 260.0f), {8.0f, 18, 30, 1.0f});
        ImGui::Dummy(ImVec2(W, 40.0f));
        ui::RenderPriceChart(fx::chartContext(app, fx::kNow));
    }

    // The portfolio section in the stored style, in a child of height h.
    void portfolioIn(int style, float h) {
        app.settings->portfolio_style = style;
        ImGui::PushID(style);
        ImGui::BeginChild("section", ImVec2(0.0f, h), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
        ui::MarketPageContext c = fx::chartContext(app, fx::kNow);
        c.walletHash = app.walletHash();
        ui::setPortfolioHeights(c, 1.0f, static_cast<int>(app.settings->portfolio_entries.size()), style);
        ui::RenderPortfolio(c);
        ImGui::EndChild();
        ImGui::PopID();
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(MarketScreenshot, PriceChartAsLineAndCandles) {
    openWindow(900, 320);
    ui::marketPageState().chartInterval = 2;
    ui::marketPageState().chartStyle = 0;
    const auto line = shoot("price_chart_line.png", [&] { chartOnCard(); });
    ui::marketPageState().chartStyle = 1;
    const auto candles = shoot("price_chart_candles.png", [&] { chartOnCard(); });
    EXPECT_NE(line, candles);
    // Both draw the success colour of a rising day across many rows.
    const test::Pixel success = test::pixelOf(ui::GetColorScheme().success);
    auto greenRows = [&](const std::vector<std::uint8_t>& rgba) {
        return test::rowsWith(rgba, window.width(), 0, window.height(),
                              [&](const test::Pixel& px) { return test::nearPixel(px, success, 40); });
    };
    EXPECT_GT(greenRows(line), 40);
    EXPECT_GT(greenRows(candles), 40);
}

TEST_F(MarketScreenshot, PortfolioInItsThreeStyles) {
    openWindow(1000, 1040);
    app.settings->portfolio_entries = fx::entries();
    const auto rgba = shoot("portfolio_styles.png", [&] {
        portfolioIn(0, 250.0f);
        portfolioIn(1, 330.0f);
        portfolioIn(2, 400.0f);
    });
    EXPECT_EQ(app.settings->portfolio_entries.size(), 5u);
    // The entries' own colours show in the cards (the Savings blue).
    const test::Pixel blue = test::pixelOf(0xFFFF9D4Fu);
    EXPECT_GT(test::rowsWith(rgba, window.width(), 0, window.height(),
                             [&](const test::Pixel& px) { return test::nearPixel(px, blue, 30); }),
              10);
}

TEST_F(MarketScreenshot, PortfolioManagerOnItsAddressesTab) {
    openWindow(1280, 820);
    app.settings->portfolio_entries = fx::entries();
    app.settings->portfolio_style = 1;
    ui::resetPortfolioManager();
    ui::openPortfolioManager(&app, 0);
    ui::portfolioEditorState().detailTab = 2;
    ui::portfolioEditorState().show24h = true;  // an unsaved change: the dirty dot shows
    const auto rgba = shoot("portfolio_manager.png", [&] {
        portfolioIn(1, 700.0f);
        ui::RenderPortfolioManager(&app);
    });
    EXPECT_TRUE(ui::isPortfolioManagerOpen());
    // The manager stands whole in the window, over the scrim, with its texts.
    test::expectWindowWhole("##OverlayDialogContent", window.width(), window.height());
    const test::ShotWindow card = test::shotWindow("##OverlayDialogContent");
    EXPECT_GT(test::middleRowCardWidth(rgba, window.width(), window.height()), 600);
    EXPECT_GT(test::pixelsNear(rgba, window.width(), card.min, card.max, test::themeTextColour(), 40), 1500);
    ui::portfolioEditorState().detailTab = 0;
    shoot("portfolio_manager_appearance.png", [&] {
        portfolioIn(1, 700.0f);
        ui::RenderPortfolioManager(&app);
    });
    ui::portfolioEditorState().detailTab = 1;
    shoot("portfolio_manager_price.png", [&] {
        portfolioIn(1, 700.0f);
        ui::RenderPortfolioManager(&app);
    });
    ui::resetPortfolioManager();
}

class MarketPageScreenshot : public MarketScreenshot {
protected:
    void openPage(int width, int height) {
        openWindow(width, height);
        if (HasFatalFailure() || IsSkipped()) return;
        fx::fillMarket(app.walletState.market, static_cast<std::int64_t>(std::time(nullptr)), true);
        app.walletState.market.exchanges = exchangeRegistry();
        for (auto& e : app.walletState.market.exchanges) {
            for (auto& p : e.tickers) {
                p.last = 0.04215;
                p.volume = 11250.75;
            }
        }
        app.settings->portfolio_entries = fx::entries();
    }
    std::vector<std::uint8_t> page(const char* name, int style, bool light) {
        app.settings->portfolio_style = style;
        if (light) {
            ui::ApplyBuiltinTheme("light");
        } else {
            ui::ApplyDefaultTheme();
        }
        return shoot(name, [&] { ui::RenderMarketTab(&app); });
    }
};

TEST_F(MarketPageScreenshot, WideInDarkAndLightWithEveryStyle) {
    openPage(1400, 900);
    const auto dark = page("market_page.png", 0, false);
    page("market_page_cards.png", 1, false);
    page("market_page_spotlight.png", 2, false);
    const auto light = page("market_page_light.png", 1, true);
    // The light theme lightens the page.
    long darkSum = 0, lightSum = 0;
    for (std::size_t i = 0; i < dark.size(); i += 4) {
        darkSum += dark[i];
        lightSum += light[i];
    }
    EXPECT_GT(lightSum, darkSum);
}

// An offline start at the page's size in a 1280 x 800 window: no price
// ever came, and the failure stands beside the status above the range chips.
TEST_F(MarketPageScreenshot, OfflineInEnglishAndGerman) {
    openPage(1100, 740);
    app.walletState.market = MarketInfo{};
    app.walletState.setPriceError("Price fetch failed: Couldn't resolve host name (HTTP 0)", "2025-03-01 09:30:00");
    const auto english = page("market_page_offline.png", 0, false);
    ASSERT_TRUE(util::I18n::instance().loadLanguage("de"));
    const auto german = page("market_page_offline_de.png", 0, false);
    util::I18n::instance().loadLanguage("en");
    EXPECT_NE(english, german);
}

// The node's total refused before any good one came: a dash in each of the
// portfolio's totals, no share bar, in a 1280 x 800 window.
TEST_F(MarketPageScreenshot, RefusedTotals) {
    openPage(1280, 800);
    WalletState& w = app.walletState;
    w.balanceFiguresRefused = true;
    w.totalBalance = w.shieldedBalance = w.transparentBalance = 0.0;
    const auto refused = page("market_page_refused.png", 0, false);
    w.balanceFiguresRefused = false;
    w.totalBalance = 12.5;
    w.shieldedBalance = 10.0;
    w.transparentBalance = 2.5;
    const auto known = page("market_page_known.png", 0, false);
    EXPECT_NE(refused, known);
}

TEST_F(MarketPageScreenshot, NarrowInDarkAndLightWithTheManager) {
    openPage(760, 900);
    const auto dark = page("market_page_narrow.png", 2, false);
    const auto light = page("market_page_narrow_light.png", 0, true);
    // The light theme lightens the narrow page as a whole.
    const ImVec2 all(static_cast<float>(window.width()), static_cast<float>(window.height()));
    EXPECT_GT(test::meanLuma(light, window.width(), ImVec2(0, 0), all),
              test::meanLuma(dark, window.width(), ImVec2(0, 0), all) + 30.0);
    ui::resetPortfolioManager();
    ui::openPortfolioManager(&app, 1);
    ui::portfolioEditorState().detailTab = 0;
    const auto manager = page("market_page_narrow_manager.png", 1, false);
    // The manager fits the narrow window, nearly as wide as it, with its texts.
    test::expectWindowWhole("##OverlayDialogContent", window.width(), window.height());
    const test::ShotWindow card = test::shotWindow("##OverlayDialogContent");
    EXPECT_GT(card.max.x - card.min.x, window.width() * 0.8f);
    EXPECT_GT(test::pixelsNear(manager, window.width(), card.min, card.max, test::themeTextColour(), 40), 1500);
    ui::resetPortfolioManager();
}

}  // namespace
