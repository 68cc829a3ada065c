// The market page frame in a headless ImGui without any web service: the
// stored choices applied once, the chip positions found again when the
// tickers replace the registry, the style keys, the chip and chart-style
// clicks, and the page's calls to the market refreshes.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <imgui.h>

#include "../../harness/imgui_harness.h"
#include "market_fixture.h"
#include "test_support.h"
#include "ui/pages/market/market_page.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "i18n/i18n.h"
#include "services/market_refresh_rules.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace fx = quorvex::test::market;

// The tickers list: Tradeport with QRVX/USDT and QRVX/USDC, then OurBit.
std::vector<ExchangeInfo> tickers() {
    // The registry copy gets a USDC ticker, cloned from the first exchange's first ticker and
    // appended as that exchange's second pair; every ticker gets the same last price.
    std::vector<ExchangeInfo> list = exchangeRegistry();
    ExchangeTicker usdc = list[0].tickers[0];
    usdc.target = "USDC";
    usdc.pair = "QRVX/USDC";
    list[0].tickers.push_back(usdc);
    for (auto& e : list) {
        for (auto& t : e.tickers) t.last = 0.0425;
    }
    return list;
}

class MarketPage : public ::testing::Test {
protected:
    // The harness viewport matches the 1200x900 window that frame() opens.
    MarketPage() : imgui(test::ImGuiHarnessOptions{ImVec2(1200, 900)}) {}

    void SetUp() override {
        fx::resetUi("market-page-test");
        NotificationManager::instance().clearHistory();
        // Each picker item reports its name and index; the harness records it as name plus index
        // (for example "market-chip1"), or the bare name for a negative index, so itemCenter can
        // find it later.
        SetPickerItemProbe([this](const char* name, int index) {
            imgui.markLastItem(index < 0 ? std::string(name) : std::string(name) + std::to_string(index));
        });
        app.settings = std::make_unique<Settings>();
        app.settings->path = (home.path() / "settings.json").string();
        app.settings->portfolio_entries = fx::entries();
        // The page charts against the real clock.
        fx::fillMarket(app.walletState.market, static_cast<std::int64_t>(std::time(nullptr)), true);
        fx::fillWallet(app.walletState);
    }
    void TearDown() override {
        // The probe captures this fixture's harness, so it is cleared before the harness is
        // destroyed.
        SetPickerItemProbe({});
        resetMarketPage();
        resetPortfolioManager();
    }

    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 900));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderMarketTab(&app);
        ImGui::End();
    }
    // History is cleared in SetUp, so this returns only this test's latest toast, or an empty
    // string.
    std::string lastToast() {
        const auto& h = NotificationManager::instance().history();
        return h.empty() ? std::string() : h.back().message;
    }
    // The settings file sits in a fresh temp dir, so it exists only after a save.
    bool saved() const { return std::filesystem::exists(app.settings->path); }

    test::TempDir home;
    test::ImGuiHarness imgui;
    App app;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(MarketPage, StoredChoicesAreAppliedOnce) {
    // The second registry exchange resolves to index 1 with its first pair.
    app.settings->selected_exchange = "OurBit";
    app.settings->chart_interval = 2;
    app.settings->chart_style = 0;
    imgui.runFrames(2, ui);
    EXPECT_EQ(marketPageState().exchangeIndex, 1);
    EXPECT_EQ(marketPageState().pairIndex, 0);
    EXPECT_EQ(marketPageState().chartInterval, 2);
    EXPECT_EQ(marketPageState().chartStyle, 0);
    // Later changes of the settings are not read again.
    app.settings->chart_interval = 0;
    imgui.runFrames(1, ui);
    EXPECT_EQ(marketPageState().chartInterval, 2);
    // Applying stored choices only reads settings.
    EXPECT_FALSE(saved()) << "applying writes nothing";
}

TEST_F(MarketPage, OutOfRangeStoredValuesKeepTheDefaults) {
    app.settings->selected_exchange = "Nowhere Exchange";
    // The unknown exchange falls back to index 0, interval 7 lies outside 0-4 and style 3 outside
    // 0-1, so the defaults stay: interval 4 and style 1.
    app.settings->chart_interval = 7;
    app.settings->chart_style = 3;
    imgui.runFrames(2, ui);
    EXPECT_EQ(marketPageState().exchangeIndex, 0);
    EXPECT_EQ(marketPageState().pairIndex, 0);
    EXPECT_EQ(marketPageState().chartInterval, 4);
    EXPECT_EQ(marketPageState().chartStyle, 1);
}

TEST_F(MarketPage, TheHighlightedChipFollowsTheStoredPairWhenTheTickersArrive) {
    app.settings->selected_exchange = "Tradeport";
    app.settings->selected_pair = "QRVX/USDC";
    imgui.runFrames(2, ui);
    EXPECT_EQ(marketPageState().pairIndex, 0) << "the registry has no USDC pair";
    // The first exchange now lists the stored USDC pair at position 1, so the chip index moves
    // there.
    app.walletState.market.exchanges = tickers();
    imgui.runFrames(1, ui);
    EXPECT_EQ(marketPageState().exchangeIndex, 0);
    EXPECT_EQ(marketPageState().pairIndex, 1) << "the chip names the pair the chart follows";
    // The address comparison shows the chip and the chart's ticker pick are the same element.
    const ExchangeTicker* charted = services::pickChartTicker(app.walletState.market.exchanges,
                                                              app.settings->selected_exchange, app.settings->selected_pair);
    EXPECT_EQ(charted, &app.walletState.market.exchanges[0].tickers[1]);

    // A list that shrinks below the positions resets them.
    app.walletState.market.exchanges.resize(1);
    app.walletState.market.exchanges[0].tickers.resize(1);
    imgui.runFrames(1, ui);
    // Position 1 no longer exists after the shrink, so the pair falls back to 0.
    EXPECT_EQ(marketPageState().pairIndex, 0);
}

TEST_F(MarketPage, ArrowKeysStepThePortfolioStyleWithAToast) {
    imgui.runFrames(2, ui);
    // The style cycles through three values: right goes 0 to 1, then left twice goes 1 to 0 and
    // wraps to 2, and each step toasts and saves.
    imgui.pressKey(ImGuiKey_RightArrow, ui);
    EXPECT_EQ(app.settings->portfolio_style, 1);
    EXPECT_EQ(lastToast(), "Portfolio style: Cards");
    EXPECT_TRUE(saved());
    imgui.pressKey(ImGuiKey_LeftArrow, ui);
    imgui.pressKey(ImGuiKey_LeftArrow, ui);
    EXPECT_EQ(app.settings->portfolio_style, 2);
    EXPECT_EQ(lastToast(), "Portfolio style: Spotlight");

    imgui.pressKey(ImGuiKey_RightArrow, ui, ImGuiMod_Ctrl);
    EXPECT_EQ(app.settings->portfolio_style, 2) << "not with Ctrl";
    // Two frames let the manager open before the key is pressed.
    openPortfolioManager(&app, 0);
    imgui.runFrames(2, ui);
    imgui.pressKey(ImGuiKey_RightArrow, ui);
    EXPECT_EQ(app.settings->portfolio_style, 2) << "not while the manager is open";
}

TEST_F(MarketPage, AChipClickStoresBothNamesAndAStyleClickTheChartStyle) {
    app.walletState.market.exchanges = tickers();
    imgui.runFrames(2, ui);
    // Chips are numbered across exchanges: chip0 and chip1 are the first exchange's USDT and USDC
    // pairs, chip2 is the second exchange's pair.
    imgui.click(imgui.itemCenter("market-chip1"), ui);
    EXPECT_EQ(app.settings->selected_exchange, "Tradeport");
    EXPECT_EQ(app.settings->selected_pair, "QRVX/USDC");
    EXPECT_EQ(marketPageState().pairIndex, 1);
    Settings reread;
    // Reading the file back shows the click saved at once.
    ASSERT_TRUE(reread.loadFrom(app.settings->path));
    EXPECT_EQ(reread.selected_pair, "QRVX/USDC");

    imgui.click(imgui.itemCenter("market-chip2"), ui);
    EXPECT_EQ(app.settings->selected_exchange, "OurBit");
    EXPECT_EQ(app.settings->selected_pair, "QRVX/USDT");

    // Style 1 is the default, so clicking style 0 must change it.
    ASSERT_EQ(marketPageState().chartStyle, 1);
    imgui.click(imgui.itemCenter("market-style0"), ui);
    EXPECT_EQ(marketPageState().chartStyle, 0);
    EXPECT_EQ(app.settings->chart_style, 0);
}

TEST_F(MarketPage, TheStyleSwitchNeedsTwoCandles) {
    bool drawn = false;
    // This test replaces the probe; it records only whether the style switch was drawn this frame.
    SetPickerItemProbe([&](const char* name, int) { drawn |= std::string(name) == "market-style"; });
    imgui.runFrames(1, ui);
    EXPECT_TRUE(drawn);
    app.walletState.market.exchangeChartLoaded = false;  // no candles
    drawn = false;
    imgui.runFrames(1, ui);
    EXPECT_FALSE(drawn) << "hidden although the candle style is chosen";
    // Hiding the switch leaves the chosen style untouched.
    EXPECT_EQ(marketPageState().chartStyle, 1);
}

TEST_F(MarketPage, NoPriceShowsTheLoadingOrUnavailableText) {
    MarketInfo& m = app.walletState.market;
    m.usd = 0.0;
    m.priceLoading = true;
    imgui.runFrames(2, ui);
    bool trade = false;
    // The probe is installed after the first frames and ORs the flag, so the last check shows only
    // that the button appeared once the price came back.
    SetPickerItemProbe([&](const char* name, int) { trade |= std::string(name) == "market-trade"; });
    imgui.runFrames(1, ui);
    EXPECT_FALSE(trade) << "no trade button without a price";
    m.priceLoading = false;
    m.priceError = "E503";
    imgui.runFrames(1, ui);
    m.usd = 0.0421;
    imgui.runFrames(1, ui);
    EXPECT_TRUE(trade);
}

// The header as drawn: the update line says when the last good price came
// and, after a failed fetch, that it failed; the change pill names the span
// its candles cover.
TEST_F(MarketPage, TheHeaderSaysWhenThePriceCameAndWhatItsChangeSpans) {
    MarketInfo& m = app.walletState.market;
    m.lastUpdated = "2026-12-15 15:31:02";
    imgui.runFrames(2, ui);
    EXPECT_EQ(marketPageState().drawnUpdated, "\xC2\xB7 Updated 2026-12-15 15:31:02");
    // With the fixture's data at the default interval 4, the pill spans 30d.
    EXPECT_NE(marketPageState().drawnPill.find(" 30d"), std::string::npos) << marketPageState().drawnPill;

    m.priceError = "Price fetch failed: OK (HTTP 429)";
    // A failed fetch keeps the last good time and adds the failure time to the line.
    m.priceFailedAt = "2026-12-15 15:32:00";
    imgui.runFrames(1, ui);
    EXPECT_EQ(marketPageState().drawnUpdated,
              "\xC2\xB7 Updated 2026-12-15 15:31:02 \xC2\xB7 the update at 2026-12-15 15:32:00 failed");
    EXPECT_FALSE(marketPageState().drawnPill.empty()) << "the last good price and its change stay";

    // Two hours of candles in the 1M range: the change says "2h".
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    m.exchangeCandlesDaily.clear();
    // 25 candles 300 s apart span 24*300 = 7200 s = 2h, and the closes rise from 0.040 to 0.0424,
    // so the change is positive.
    for (int i = 24; i >= 0; --i) {
        m.exchangeCandlesDaily.push_back({now - 300 * i, 0.040, 0.041, 0.039, 0.040 + 0.0001 * (24 - i)});
    }
    // The closes are derived from the candles again, so both agree.
    m.exchangeClosesDaily = services::closeSeries(m.exchangeCandlesDaily);
    marketPageState().chartInterval = 4;
    imgui.runFrames(1, ui);
    const std::string pill = marketPageState().drawnPill;
    EXPECT_EQ(pill.find("30d"), std::string::npos) << pill;
    // rfind from position 0 returning 0 means the pill starts with "+".
    EXPECT_EQ(pill.rfind("+", 0), 0u) << pill;
    EXPECT_NE(pill.find(" 2h"), std::string::npos) << pill;

    // In German.
    ASSERT_TRUE(util::I18n::instance().loadLanguage("de"));
    imgui.runFrames(1, ui);
    EXPECT_NE(marketPageState().drawnPill.find(" 2 Std."), std::string::npos) << marketPageState().drawnPill;
    EXPECT_EQ(marketPageState().drawnUpdated,
              "\xC2\xB7 Aktualisiert 2026-12-15 15:31:02 \xC2\xB7 Aktualisierung vom 2026-12-15 15:32:00 fehlgeschlagen");
    ASSERT_TRUE(util::I18n::instance().loadLanguage("en"));

    // A good fetch again.
    m.priceError.clear();
    m.priceFailedAt.clear();
    imgui.runFrames(1, ui);
    EXPECT_EQ(marketPageState().drawnUpdated, "\xC2\xB7 Updated 2026-12-15 15:31:02");
}

}  // namespace
