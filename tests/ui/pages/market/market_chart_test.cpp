// The price chart and the shared market widgets in a headless ImGui: the
// pill switch, the interval buttons and their setting, the hover read-out
// kept under an overlay, both modes with full candle sets, and the glyphs the
// market pages draw against the carried icon font.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "../../harness/imgui_harness.h"
#include "market_fixture.h"
#include "test_support.h"
#include "i18n/i18n.h"
#include "ui/pages/market/market_chart.h"
#include "ui/pages/market/market_common.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/embedded_fonts.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/material_icon.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace fx = quorvex::test::market;

// Each test draws the price chart alone in a fixed 1000x400 undecorated window, with an optional
// overlay dialog on top, and keeps where the chart began and how many vertices its window holds.
class MarketChart : public ::testing::Test {
protected:
    // The settings path sits in a fresh temp home, so the file exists only once something saves;
    // the market gets both the service series and the exchange candles at kNow.
    void SetUp() override {
        fx::resetUi("market-test");
        app.settings = std::make_unique<Settings>();
        app.settings->path = (home.path() / "settings.json").string();
        fx::fillMarket(app.walletState.market, fx::kNow, true);
    }
    // The market page state is shared across tests, so interval, style and chart data are reset
    // here and do not carry over.
    void TearDown() override { resetMarketPage(); }

    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 400));
        ImGui::Begin("chart", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        // Read before the chart draws; intervalButton and the hover points use the value from an
        // earlier frame, so at least one frame must run before they are used.
        chartOrigin = ImGui::GetCursorScreenPos();
        RenderPriceChart(fx::chartContext(app, fx::kNow));
        // Counted before End and before the overlay, which draws in its own window, so the count
        // holds only what the chart put into this window.
        chartVertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        ImGui::End();
        // The dialog gets a pointer to overlay, so the tests open it by setting the flag and close
        // it by clearing it.
        if (overlay) {
            OverlayDialogSpec spec;
            spec.title = "over";
            spec.open = &overlay;
            spec.idSuffix = "charttest";
            if (BeginOverlayDialog(spec)) {
                ImGui::TextUnformatted("above the chart");
                EndOverlayDialog();
            }
        }
    }

    // Centre of interval button i, laid out as the chart lays them out.
    ImVec2 intervalButton(int i) {
        ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
        const MarketMetrics m = marketMetrics(1.0f);
        float x = chartOrigin.x + m.cardInnerPadding;
        const float h = FontDrawSize(caption) + 2.0f * m.xs;
        // The loop has no bound and i must be a valid interval row. Buttons run left to right from
        // the card's inner padding, each as wide as its caption label plus 2*sm, with xs between
        // them; for i=2 the x skips the widths of labels 0 and 1 plus two xs gaps.
        for (int k = 0;; ++k) {
            const char* label = util::tr(market_rules::intervalRow(k).labelKey);
            const float w = CalcTextSizeIn(caption, label).x + 2.0f * m.sm;
            if (k == i) return ImVec2(x + w * 0.5f, chartOrigin.y + m.xs + h * 0.5f);
            x += w + m.xs;
        }
    }

    test::TempDir home;
    test::ImGuiHarness imgui;
    App app;
    bool overlay = false;
    ImVec2 chartOrigin;
    int chartVertices = 0;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(MarketChart, IntervalClickStoresTheSettingAndSavesIt) {
    // Two frames give chartOrigin a value and give ImGui the button rects before the click.
    imgui.runFrames(2, ui);
    // Drawing alone must not save, so the later existence check shows the click itself wrote the
    // file.
    ASSERT_FALSE(std::filesystem::exists(app.settings->path));
    imgui.click(intervalButton(2), ui);
    EXPECT_EQ(marketPageState().chartInterval, 2);
    EXPECT_EQ(app.settings->chart_interval, 2);
    ASSERT_TRUE(std::filesystem::exists(app.settings->path)) << "saved at once";
    // Reading the file back shows the value reached the disk, not only the in-memory settings.
    Settings reread;
    ASSERT_TRUE(reread.loadFrom(app.settings->path));
    EXPECT_EQ(reread.chart_interval, 2);

    imgui.click(intervalButton(0), ui);
    EXPECT_EQ(app.settings->chart_interval, 0);
}

TEST_F(MarketChart, TheHoverReadOutStaysUnderAnOverlay) {
    marketPageState().chartStyle = 0;
    for (const int style : {0, 1}) {
        marketPageState().chartStyle = style;
        // Halfway across the 1000-wide window and 120 down, inside the default 220-high plot from
        // chartContext.
        const ImVec2 plot(chartOrigin.x + 500.0f, chartOrigin.y + 120.0f);
        // Near the window's bottom-right corner, away from the plot, so this count is the chart
        // without its read-out.
        imgui.moveMouse(ImVec2(995.0f, 395.0f), ui);
        imgui.runFrames(2, ui);
        const int away = chartVertices;
        imgui.moveMouse(plot, ui);
        imgui.runFrames(2, ui);
        const int hovered = chartVertices;
        // A margin of more than 20 vertices separates the read-out's line and labels from small
        // hover changes.
        EXPECT_GT(hovered, away + 20) << "style " << style << ": the read-out draws";

        overlay = true;
        // With the overlay over the chart, the count must equal the away count exactly, so the
        // read-out is treated as if the mouse had left.
        imgui.runFrames(3, ui);
        EXPECT_EQ(chartVertices, away) << "style " << style << ": nothing shows through the overlay";
        overlay = false;
        // Once the overlay closes, the same hover draws the same read-out again.
        imgui.runFrames(3, ui);
        EXPECT_EQ(chartVertices, hovered) << "style " << style;
    }
}

TEST_F(MarketChart, FullCandleSetsDrawInBothModesAndEveryInterval) {
    // Two days of five-minute candles (576) and a year of daily ones (365) come from fillMarket.
    ASSERT_EQ(app.walletState.market.exchangeCandles5m.size(), 576u);
    ASSERT_EQ(app.walletState.market.exchangeCandlesDaily.size(), 365u);
    // The mouse stays over the plot, so each style and interval also draws its read-out.
    imgui.moveMouse(ImVec2(chartOrigin.x + 400.0f, chartOrigin.y + 150.0f), ui);
    for (int style = 0; style <= 1; ++style) {
        for (int interval = 0; interval <= 4; ++interval) {
            marketPageState().chartStyle = style;
            marketPageState().chartInterval = interval;
            imgui.runFrames(2, ui);
            EXPECT_GT(chartVertices, 400) << style << "/" << interval;
        }
    }
    // The year of daily closes as a line: 365 values, no candles.
    app.walletState.market.exchangeChartLoaded = false;
    // With the exchange chart marked unloaded, the chart falls back on the service's year series:
    // 365 daily points ending at kNow.
    app.walletState.market.chartYear = fx::series(fx::kNow, 86400, 365);
    marketPageState().chartInterval = 4;
    imgui.runFrames(2, ui);
    // The month window holds 30 days of one-day steps, counted with both ends: 30 + 1 = 31 values.
    EXPECT_EQ(marketPageState().chart.values.size(), 31u) << "the month window of the year series, both ends in";
    EXPECT_TRUE(marketPageState().chart.candles.empty());
}

TEST_F(MarketChart, EmptyHistoryShowsTheTextOrTheSpinnerWhileFetching) {
    MarketInfo& m = app.walletState.market;
    // A default MarketInfo has no price, no series and no candles, so the chart has nothing to
    // plot.
    m = MarketInfo{};
    marketPageState().chartInterval = 0;
    imgui.runFrames(2, ui);
    // The idle count is the empty-history text.
    const int idle = chartVertices;
    app.marketChartInFlight = true;
    // The flag is cleared first, so only the next frame can set it.
    ClearAnimationFlag();
    imgui.runFrames(1, ui);
    EXPECT_TRUE(AnimationFlagSet()) << "the spinner asks for the next frame";
    // The spinner replaces the text, so the vertex count changes.
    EXPECT_NE(chartVertices, idle);
    app.marketChartInFlight = false;
    ClearAnimationFlag();
    imgui.runFrames(1, ui);
    // Once the fetch ends, nothing asks for more frames.
    EXPECT_FALSE(AnimationFlagSet());
}

// The pill is 300 wide from x=10 with three 100-wide segments: 10-110, 110-210 and 210-310. The
// click at x=260 falls in segment 2, and x=110 falls on segment 1's first pixel; y=25 lies inside
// the 10-40 band.
TEST(MarketPill, ReturnsTheClickedSegment) {
    test::ImGuiHarness imgui;
    int clicked = -1;
    int selected = 0;
    const auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 100));
        ImGui::Begin("pill", nullptr, ImGuiWindowFlags_NoDecoration);
        const char* labels[3] = {"Table", "Cards", "Spotlight"};
        const int r = DrawSegmentedPill(ImGui::GetWindowDrawList(), ImVec2(10, 10), 300, 30, labels, selected,
                                        ImGui::GetFont(), "##pill", 1.0f);
        if (r >= 0) {
            clicked = r;
            selected = r;
        }
        ImGui::End();
    };
    imgui.runFrame(ui);
    // A frame with no click returns -1.
    EXPECT_EQ(clicked, -1);
    imgui.click(ImVec2(260, 25), ui);
    EXPECT_EQ(clicked, 2);
    imgui.click(ImVec2(110, 25), ui);
    EXPECT_EQ(clicked, 1);
    // With a null draw list, null labels and a null font it returns -1.
    EXPECT_EQ(DrawSegmentedPill(nullptr, ImVec2(0, 0), 10, 10, nullptr, 0, nullptr, "##none", 1.0f), -1);
}

TEST(MarketFitting, ShortErrorTextsStayWholeAndLongOnesEndInAnEllipsis) {
    test::ImGuiHarness imgui;
    imgui.beginFrame();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    // The width of 1.0 fits almost nothing, yet texts up to the limit of 4 stay whole; "timeout"
    // keeps its first four characters plus an ellipsis.
    EXPECT_EQ(fitTextFromEnd("E503", font, size, 1.0f, 4), "E503");
    // The UTF-8 text stays whole as well.
    EXPECT_EQ(fitTextFromEnd("\xC3\x9C\xC3\xA9\xC3\xA8\xC3\xA0", font, size, 1.0f, 4), "\xC3\x9C\xC3\xA9\xC3\xA8\xC3\xA0");
    EXPECT_EQ(fitTextFromEnd("timeout", font, size, 1.0f, 4), "time\xE2\x80\xA6");
    // Here the width is zero and the last argument is left at its default.
    EXPECT_EQ(fitTextFromEnd("x", font, size, 0.0f), "x") << "one character is never shortened";
    imgui.endFrame();
}

TEST(MarketIcons, NamesDrawThroughTheTableAndUnknownOnesDrawNothing) {
    // No default font is loaded, so each icon font comes from the built-in schema through
    // Typography.
    test::ImGuiHarness imgui(test::ImGuiHarnessOptions{.defaultFont = false});
    ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "embedded"));
    ASSERT_TRUE(Typography::instance().load(imgui.io(), 1.0f));
    ImFont* icons = Typography::instance().iconFont(IconSize::Small);
    ASSERT_NE(icons, nullptr);
    imgui.beginFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 200));
    ImGui::Begin("icons");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    auto drawn = [&](const char* name, ImFont* font) {
        const int before = dl->VtxBuffer.Size;
        DrawMaterialIcon(dl, name, ImVec2(100, 100), IM_COL32_WHITE, font, 16.0f);
        return dl->VtxBuffer.Size - before;
    };
    EXPECT_GT(drawn("savings", icons), 0);
    EXPECT_GT(drawn("pickaxe", nullptr), 0) << "the pickaxe font draws it, whatever font is passed";
    // A named icon with a null font draws nothing.
    EXPECT_EQ(drawn("savings", nullptr), 0) << "no font";
    EXPECT_EQ(drawn("no_such_icon", icons), 0);
    EXPECT_EQ(drawn("", icons), 0);
    // With a null draw list the call must simply return.
    DrawMaterialIcon(nullptr, "savings", ImVec2(0, 0), IM_COL32_WHITE, icons, 16.0f);
    ImGui::End();
    imgui.endFrame();
}

TEST(MarketIcons, TheCarriedIconFontHoldsTheMarketGlyphs) {
    ASSERT_FALSE(embeddedFontData(EmbeddedFont::Icons).empty());
    // A Typography of its own, not the singleton, loads from the embedded font data checked above.
    test::ImGuiHarness h(test::ImGuiHarnessOptions{.defaultFont = false});
    ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "embedded"));
    Typography typo;
    ASSERT_TRUE(typo.load(h.io(), 1.0f));
    ImFont* icons = typo.iconFont(IconSize::Small);
    ASSERT_NE(icons, nullptr);
    // refresh, open in new, show chart, candlestick chart, pie chart, delete,
    // delete outline.
    for (const ImWchar cp : std::initializer_list<ImWchar>{0xE5D5, 0xE89E, 0xE6E1, 0xEAD4, 0xE6C4, 0xE872, 0xE92E})
        EXPECT_TRUE(icons->IsGlyphInFont(cp)) << std::hex << cp;
}

TEST(MarketChartDates, LocalDateWithOrWithoutTheYear) {
    // TZ is forced to UTC and tzset re-reads it, so the local-time text does not depend on the
    // machine; true gives the year, false the time of day.
    test::ScopedEnv tz("TZ", "UTC");
    tzset();
    EXPECT_EQ(formatChartDate(fx::kNow, true), "Nov 14, 2023");
    EXPECT_EQ(formatChartDate(fx::kNow, false), "Nov 14 22:13");
}

}  // namespace
