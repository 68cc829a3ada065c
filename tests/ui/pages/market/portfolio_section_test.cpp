// The portfolio section in a headless ImGui: the style switch saves only a
// new style, five entries draw in each style, pruning is saved, and an entry
// without balance is dimmed above an untouched background.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "../../harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "market_fixture.h"
#include "test_support.h"
#include "ui/pages/market/portfolio_rules.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace fx = quorvex::test::market;
namespace pr = quorvex::ui::portfolio_rules;

// Each test gets a fresh temporary home, harness and App. SetUp points the settings file into that
// directory, and the file does not exist until something saves, so the tests use its existence as
// proof that a save happened. It also gives the settings the fixture's five entries and fills the
// market and wallet.
class PortfolioSection : public ::testing::Test {
protected:
    void SetUp() override {
        fx::resetUi("portfolio-test");
        app.settings = std::make_unique<Settings>();
        app.settings->path = (home.path() / "settings.json").string();
        app.settings->portfolio_entries = fx::entries();
        fx::fillMarket(app.walletState.market, fx::kNow, true);
        fx::fillWallet(app.walletState);
    }

    // Draws a fixed 1000x800 undecorated, unmovable window at the origin, so the geometry that
    // styleSegment recomputes matches what is drawn.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 800));
        ImGui::Begin("portfolio", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        fx::renderPortfolio(app);
        ImGui::End();
    }

    // Centre of segment i of the style switch, laid out as the section does.
    ImVec2 styleSegment(int i) {
        // The switch sits left of the manage button: its left edge is the right content edge minus
        // 210, the sm gap and the button (text width plus 2*md). With 70-pixel segments, segment i
        // is centred at x + 70*(i+0.5); for example i=2 gives x+175. If the section's layout
        // constants change, these clicks miss.
        const MarketMetrics m = marketMetrics(1.0f);
        const float button = CalcTextSizeIn(Typography::instance().getFont(TypeStyle::Body2),
                                            util::tr("portfolio_manage")).x + 2.0f * m.md;
        const float right = 1000.0f - ImGui::GetStyle().WindowPadding.x;
        const float x = right - (210.0f + m.sm + button);
        return ImVec2(x + 70.0f * (static_cast<float>(i) + 0.5f),
                      ImGui::GetStyle().WindowPadding.y + ImGui::GetFrameHeight() * 0.5f);
    }

    test::TempDir home;
    test::ImGuiHarness imgui;
    App app;
    // The per-frame callback the harness runs for every frame and click.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(PortfolioSection, ChoosingTheCurrentStyleSavesNothing) {
    // Two frames run first so the window and its items exist with their final positions before the
    // click lands.
    imgui.runFrames(2, ui);
    // Segment 0 is the style already set, so clicking it must leave the settings file unwritten.
    imgui.click(styleSegment(0), ui);
    EXPECT_EQ(app.settings->portfolio_style, 0);
    EXPECT_FALSE(std::filesystem::exists(app.settings->path)) << "the current style is not saved again";
    // A different style changes the value in memory and writes the file. A separate Settings
    // reading it back proves the value was persisted.
    imgui.click(styleSegment(2), ui);
    EXPECT_EQ(app.settings->portfolio_style, 2);
    ASSERT_TRUE(std::filesystem::exists(app.settings->path));
    Settings reread;
    ASSERT_TRUE(reread.loadFrom(app.settings->path));
    EXPECT_EQ(reread.portfolio_style, 2);
}

TEST_F(PortfolioSection, FiveEntriesDrawInEveryStyle) {
    // Each of styles 0 to 2 is rendered for two frames on the same fixture data.
    for (int style = 0; style <= 2; ++style) {
        app.settings->portfolio_style = style;
        imgui.runFrames(2, ui);
        ImGuiWindow* rows = test::drawnWindow("##pfRows");
        ASSERT_NE(rows, nullptr) << style;
        // More than 500 vertices is a coarse sign that content drew. A content height beyond four
        // 48-pixel rows shows the fifth row was laid out too.
        EXPECT_GT(rows->DrawList->VtxBuffer.Size, 500) << style;
        EXPECT_GT(rows->ContentSize.y, 4.0f * 48.0f) << style << ": every row laid out";
    }
    // Rendering alone neither removes entries nor writes the settings file.
    EXPECT_EQ(app.settings->portfolio_entries.size(), 5u) << "nothing pruned";
    EXPECT_FALSE(std::filesystem::exists(app.settings->path));
}

TEST_F(PortfolioSection, EntriesWithoutAddressesArePrunedAndSaved) {
    // An entry with no addresses that is scoped to another wallet is still removed. It is inserted
    // at index 1 so the check also covers the order of the remaining entries.
    pr::Entry empty = fx::entry("Being built", "", 0, {}, 0, false);
    empty.scope = "another wallet's hash";
    app.settings->portfolio_entries.insert(app.settings->portfolio_entries.begin() + 1, empty);
    // One frame is enough: the prune and its save happen in the first frame, leaving exactly the
    // fixture's entries.
    imgui.runFrames(1, ui);
    EXPECT_EQ(app.settings->portfolio_entries, fx::entries());
    Settings reread;
    ASSERT_TRUE(reread.loadFrom(app.settings->path));
    EXPECT_EQ(reread.portfolio_entries.size(), 5u);
}

TEST_F(PortfolioSection, NoEntriesShowTheEmptyState) {
    app.settings->portfolio_entries.clear();
    imgui.runFrames(2, ui);
    ImGuiWindow* rows = test::drawnWindow("##pfRows");
    ASSERT_NE(rows, nullptr);
    // Even with no entries, the rows window draws something, namely the empty state.
    EXPECT_GT(rows->DrawList->VtxBuffer.Size, 0);
    // Entries of another wallet are not shown either.
    app.settings->portfolio_entries = fx::entries();
    // Every entry is hidden for this wallet, but each still has addresses, so none is pruned and
    // the count stays 5.
    for (auto& e : app.settings->portfolio_entries) e.scope = "another wallet's hash";
    imgui.runFrames(2, ui);
    EXPECT_EQ(app.settings->portfolio_entries.size(), 5u);
}

// Runs without the fixture, so it loads the built-in schema and layout tokens itself before
// drawing.
TEST(PortfolioEntryDimming, ContentAtHalfAlphaOverAnUntouchedBackground) {
    UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "portfolio-test");
    Layout::resetTokens();
    Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
    test::ImGuiHarness imgui;
    WalletState empty, tiny;
    fx::fillWallet(empty);
    fx::fillWallet(tiny);
    // A balance of 0.00001 is not zero, yet it prints the same text as zero. Both draws therefore
    // emit the same number of vertices and differ only in dimming.
    tiny.addresses[3].balance = 0.00001;  // prints as 0.0000 QRVX and $0.00: the same shapes
    MarketInfo market;
    fx::fillMarket(market, fx::kNow, false);
    const Settings::PortfolioEntry spare = fx::entries()[4];

    for (int style = 0; style <= 2; ++style) {
        imgui.beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 300));
        ImGui::Begin("entry");
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Returns the vertices added by one RenderPortfolioEntry call. Both calls go into the same
        // draw list within one frame.
        auto draw = [&](const WalletState& w) {
            const int start = dl->VtxBuffer.Size;
            RenderPortfolioEntry(dl, ImVec2(20, 40), ImVec2(700, 132), spare, w, market, style, 1.0f, ImGui::GetFont(),
                                 ImGui::GetFont(), true, true, 1.0f);
            return std::vector<ImDrawVert>(dl->VtxBuffer.Data + start, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
        };
        const std::vector<ImDrawVert> dimmed = draw(empty);
        const std::vector<ImDrawVert> plain = draw(tiny);
        ImGui::End();
        imgui.endFrame();

        // Equal counts are required so the two vertex lists can be compared one to one.
        ASSERT_EQ(dimmed.size(), plain.size()) << style;
        std::size_t background = 0;
        while (background < plain.size() && dimmed[background].col == plain[background].col) ++background;
        EXPECT_GT(background, 0u) << style << ": the background comes first, untouched";
        ASSERT_LT(background, plain.size()) << style << ": some content is dimmed";
        for (std::size_t i = background; i < plain.size(); ++i) {
            // Every vertex after that prefix keeps its RGB, and its alpha is halved by integer
            // division; for example, 255 becomes 127.
            const ImU32 a = plain[i].col >> IM_COL32_A_SHIFT;
            EXPECT_EQ(dimmed[i].col >> IM_COL32_A_SHIFT, a / 2) << style << " vertex " << i;
            EXPECT_EQ(dimmed[i].col & 0x00FFFFFFu, plain[i].col & 0x00FFFFFFu) << style << " vertex " << i;
        }
    }
}

}  // namespace
