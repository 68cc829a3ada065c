// Every language fits its places: the sidebar's items, the settings page's
// tab pills and the segmented switches in page headers, drawn with the
// wallet's own fonts in a headless ImGui, in all nine languages. No label is
// wider than its place, none runs under a badge, and none is squeezed below
// what can still be read.
#include "app/app.h"
#include "app/app_sidebar.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "test_support.h"
#include "ui/pages/settings/settings_page.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"
#include "widgets/widget_test_util.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

// A label set smaller than this share of its style's size no longer reads well.
constexpr float kLeastShare = 0.6f;

class LanguageLayout : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetMainWindowGlobals();
        ui::userFontScale = 1.0f;
        ASSERT_TRUE(ui::Typography::instance().reload(harness.io(), 1.0f));
        ui::Layout::refreshTokens();
        ui::resetSettingsPageState();
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
    }
    void TearDown() override {
        ui::resetSettingsPageState();
        util::I18n::instance().loadLanguage("en");
    }

    static std::vector<std::string> languages() {
        std::vector<std::string> codes;
        for (const auto& [code, name] : util::I18n::instance().getAvailableLanguages()) codes.push_back(code);
        return codes;
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::ImGuiHarness harness{test::ImGuiHarnessOptions{.displaySize = ImVec2(1280, 800), .defaultFont = false}};
    App app;
};

TEST_F(LanguageLayout, SidebarLabelsStayInsideTheirItemsAndClearOfTheBadges) {
    // The sidebar width comes from the current effective scale, while the badge metrics below are
    // taken at scale 1.
    const float width = App::sidebarScaledMetric(ui::Layout::currentEffectiveScale(), "width", 160.0f);
    const float height = 700.0f;
    const float numberRadius = App::sidebarScaledMetric(1.0f, "badge-radius-number", 8.0f);
    const float dotRadius = App::sidebarScaledMetric(1.0f, "badge-radius-dot", 4.0f);
    const float insetX = App::sidebarScaledMetric(1.0f, "badge-inset-x", 6.0f);
    // Exactly nine languages must be available, so adding or dropping one fails here before any
    // label is checked.
    ASSERT_EQ(languages().size(), 9u);
    for (const std::string& code : languages()) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        // Each page selected in turn: a selected label is set in a heavier style.
        for (const NavItem& selectedRow : kNavItems) {
            if (!sidebar_rules::isShownPage(selectedRow.page)) continue;
            NavPage page = selectedRow.page;
            SidebarStatus status;
            // Pending transactions, a two-digit unread count and active mining make the History
            // and Chat rows carry number badges and the Mining row carry a dot, which the bounds
            // at the end of the loop expect.
            status.pendingTxCount = 3;
            status.chatUnread = 12;
            status.miningActive = true;
            bool collapsed = false;
            SidebarGeometry geometry;
            harness.runFrame([&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(width, height));
                // Padding is pushed before Begin and popped right after it, so the window opens
                // with no padding and the cursor starts at the window's corner (0, 0).
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
                ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
                ImGui::PopStyleVar();
                // The item rectangles are taken from the same cursor position before renderSidebar
                // draws, so each drawn label can be checked against the item it belongs to.
                geometry = sidebarGeometry(ImGui::GetCursorScreenPos(), width, height, collapsed);
                app.renderSidebar(page, width, height, status, collapsed, false);
                ImGui::End();
            });
            ASSERT_TRUE(geometry.labelled);
            for (const NavItem& row : kNavItems) {
                if (!sidebar_rules::isShownPage(row.page)) continue;
                // The page's enum value indexes both the drawn items and the geometry arrays.
                const auto i = static_cast<std::size_t>(row.page);
                const SidebarDrawnItem& drawn = sidebarDrawnItems()[i];
                const ImVec2 min = geometry.itemMin[i];
                const ImVec2 max = geometry.itemMax[i];
                const std::string what = std::string(util::tr(row.labelKey)) + (row.page == page ? " (selected)" : "");
                // Only the selected row is set in Subtitle2; every other row uses Body2, so the
                // minimum size is checked against the style actually used.
                const ui::TypeStyle style = row.page == page ? ui::TypeStyle::Subtitle2 : ui::TypeStyle::Body2;
                const float styleSize = ui::FontDrawSize(ui::Typography::instance().getFont(style));
                ASSERT_GT(drawn.labelSize, 0.0f) << what;
                // For example, a 14-pixel style allows a label squeezed down to 8.4 pixels and no
                // smaller.
                EXPECT_GE(drawn.labelSize, kLeastShare * styleSize) << what;
                // The icon's box holds the glyph really drawn.
                ImFont* icons = ui::IconFont(ui::IconSize::Medium);
                // Five zeroed bytes hold a UTF-8 sequence of up to four bytes plus its terminator.
                char glyph[5] = {};
                ImTextCharToUtf8(glyph, static_cast<unsigned int>(sidebar_rules::navIcon(row.page)));
                // The 0.01 tolerance absorbs float rounding between the box and the measured glyph
                // width.
                EXPECT_GE(drawn.iconMax.x - drawn.iconMin.x,
                          icons->CalcTextSizeA(ui::FontDrawSize(icons), FLT_MAX, 0.0f, glyph).x - 0.01f)
                    << what;
                // Inside the item, with air on both sides.
                EXPECT_GE(drawn.iconMin.x, min.x + 2.0f) << what;
                EXPECT_GE(drawn.labelMin.x, drawn.iconMax.x) << what;
                // The 2-pixel margin leaves air between the label's right edge and the item's
                // edge.
                EXPECT_LE(drawn.labelMax.x, max.x - 2.0f) << what;
                EXPECT_GE(drawn.labelMin.y, min.y) << what;
                EXPECT_LE(drawn.labelMax.y, max.y) << what;
                // Clear of the badge in the item's corner.
                float badgeLeft = FLT_MAX;
                // With max.x 160, an inset of 6 and a number radius of 8, the badge starts at 160
                // - 6 - 16 = 138. Rows without a badge keep FLT_MAX, so the check below always
                // passes for them.
                if (row.page == NavPage::History || row.page == NavPage::Chat)
                    badgeLeft = max.x - insetX - 2.0f * numberRadius;
                else if (row.page == NavPage::Mining)
                    badgeLeft = max.x - insetX - 2.0f * dotRadius;
                EXPECT_LE(drawn.labelMax.x, badgeLeft) << what;
            }
        }
    }
}

TEST_F(LanguageLayout, SettingsTabPillsHoldTheirLabelsInsideThePage) {
    // The page's width in a 1280-pixel window beside the expanded sidebar.
    const float pageWidth = 1100.0f;
    ImFont* font = ui::Typography::instance().getFont(ui::TypeStyle::Body2);
    // The array is sized by kSettingsTabCount, so a list with more keys than tabs does not
    // compile. The keys must follow the pills' order for the index below to pair each label with
    // its pill.
    const char* const keys[ui::kSettingsTabCount] = {"grpa_tab_appearance", "grpa_tab_wallet",
                                                     "grpa_tab_backup_data", "grpa_tab_node_security",
                                                     "grpa_tab_explorer", "grpa_tab_chat", "grpa_tab_about"};
    for (const std::string& code : languages()) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        // The layout is read only after two frames have been drawn.
        harness.runFrames(2, [&] {
            // The window starts at x = 170, which is the left bound the pills are checked against
            // below.
            ImGui::SetNextWindowPos(ImVec2(170, 40));
            ImGui::SetNextWindowSize(ImVec2(pageWidth, 700));
            ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration);
            ui::RenderSettingsPage(&app);
            ImGui::End();
        });
        const ui::SettingsPageLayout& l = ui::settingsPageLayout();
        EXPECT_EQ(l.pillRows, 1) << "one row of tabs at the design width";
        for (int i = 0; i < ui::kSettingsTabCount; ++i) {
            const float label = ui::CalcTextSizeIn(font, util::tr(keys[i])).x;
            // Each pill must be at least 8 pixels wider than its Body2 label measured with the
            // same font.
            EXPECT_GE(l.pillMax[i].x - l.pillMin[i].x, label + 8.0f) << keys[i];
            EXPECT_GE(l.pillMin[i].x, 170.0f) << keys[i];
            EXPECT_LE(l.pillMax[i].x, 170.0f + pageWidth) << keys[i];
        }
    }
}

// The switch a page header carries at a fixed width: the portfolio's style
// switch, 210 dp beside Manage on the market page.
TEST_F(LanguageLayout, HeaderSwitchLabelsFitTheirSegments) {
    // A switch with its label keys, its total width and the text style its labels use.
    struct Switch {
        const char* name;
        std::vector<const char*> keys;
        float widthDp;
        ui::TypeStyle style;
    };
    const std::vector<Switch> switches = {
        {"portfolio style", {"portfolio_style_compact", "portfolio_style_detailed", "portfolio_style_featured"}, 210.0f,
         ui::TypeStyle::Caption},
    };
    for (const std::string& code : languages()) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(util::I18n::instance().loadLanguage(code));
        for (const Switch& sw : switches) {
            ImFont* font = ui::Typography::instance().getFont(sw.style);
            std::vector<const char*> labels;
            for (const char* key : sw.keys) labels.push_back(util::tr(key));
            const auto count = static_cast<int>(labels.size());
            const ImVec2 pos(100.0f, 100.0f);
            // For example, 210 split over three labels gives segments 70 wide.
            const float segment = sw.widthDp / static_cast<float>(count);
            const std::vector<ImDrawVert> verts =
                test::drawIn(harness, [&](ImDrawList* dl) {
                    // The switch is 26 high and segment 0 is the selected one.
                    ui::SegmentedControl(dl, pos, sw.widthDp, 26.0f, labels.data(), count, 0, font, "##switch", 1.0f);
                }).verts;
            // The labels' glyphs (white on the selected segment, on-surface-medium elsewhere).
            const ImU32 medium = ui::GetColorScheme().onSurfaceMedium;
            for (const ImDrawVert& v : verts) {
                // Only vertices in the two label colours count; every other vertex is skipped.
                if (v.col != medium && v.col != IM_COL32_WHITE) continue;
                // The segment is found from the vertex's x: a vertex at x = 175 gives (175 - 100)
                // / 70, truncated to 1.
                const int at = static_cast<int>((v.pos.x - pos.x) / segment);
                ASSERT_GE(at, 0) << sw.name;
                ASSERT_LT(at, count) << sw.name;
                // A glyph in segment 1 must lie between 172 and 238, which is 2 pixels inside each
                // edge of the segment spanning 170 to 240.
                EXPECT_GE(v.pos.x, pos.x + segment * static_cast<float>(at) + 2.0f) << sw.name << ": " << labels[at];
                EXPECT_LE(v.pos.x, pos.x + segment * static_cast<float>(at + 1) - 2.0f)
                    << sw.name << ": " << labels[at];
            }
            for (const char* label : labels) {
                // The label is fitted into the segment less 8 pixels (62 of 70), and the size it
                // is given must still be at least 0.6 of the font's draw size.
                EXPECT_GE(ui::FittedTextSize(font, label, segment - 8.0f), kLeastShare * ui::FontDrawSize(font))
                    << sw.name << ": " << label;
            }
        }
    }
}

}  // namespace
}  // namespace quorvex
