// The navigation sidebar driven by simulated mouse and keys in a headless
// ImGui: page clicks under the wallet lock, keyboard moves, the collapse and
// exit strips, overlays that block it, and what it draws at each width.
#include "app/app.h"
#include "app/app_sidebar.h"
#include "harness/imgui_harness.h"
#include "widgets/widget_test_util.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorvex {
namespace {


// Each frame lays out the sidebar from the fixture's fields, draws it in a borderless window
// covering the display, puts a text field at (600, 40) that the key tests can focus, and draws an
// overlay dialog on top when overlay is set. renderSidebar writes page, collapsed and status back,
// so tests set the fields, run frames and then read them.
class SidebarInFrame : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetMainWindowGlobals();
        // Two frames run before any test body, so geometry already holds the rectangles of a
        // laid-out frame when the first click aims at them.
        ui = [this] { frame(); };
        harness.runFrames(2, ui);
    }

    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(harness.displaySize());
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::PopStyleVar();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        // The geometry comes from the same origin, width, height and collapsed flag that
        // renderSidebar gets in this frame, so clicks aimed at it land on what was drawn.
        geometry = sidebarGeometry(origin, width, height, collapsed);
        app.renderSidebar(page, width, height, status, collapsed, locked);
        ImGui::SetCursorScreenPos(ImVec2(600, 40));
        // The focus request is cleared after one use, so it is made in a single frame only; the
        // Keys test sets it to put WantTextInput on.
        if (focusField) {
            ImGui::SetKeyboardFocusHere();
            focusField = false;
        }
        ImGui::InputText("##search", field, sizeof field);
        ImGui::End();
        // The overlay is begun after the main window has ended, so it lies above the sidebar and
        // can block its hover and clicks.
        if (overlay) {
            ui::OverlayDialogSpec spec;
            spec.idSuffix = "sidebar_test";
            if (ui::BeginOverlayDialog(spec)) {
                ImGui::TextUnformatted("Busy");
                ui::EndOverlayDialog();
            }
        }
    }

    ImVec2 itemCentre(NavPage p) const {
        const auto i = static_cast<std::size_t>(p);
        return test::centreOf(geometry.itemMin[i], geometry.itemMax[i]);
    }

    // Colours of what the sidebar drew in the last frame, in order.
    std::vector<ImU32> sidebarColours() const {
        std::vector<ImU32> out;
        const ImDrawData* data = harness.drawData();
        for (int i = 0; data && i < data->CmdListsCount; ++i) {
            const ImDrawList* list = data->CmdLists[i];
            // Only draw lists owned by a window whose name contains "##Sidebar" are read, so the
            // search field and the overlay add no colours. Colours are kept in vertex order, so
            // two results are equal only when every vertex matches.
            if (!list->_OwnerName || !std::strstr(list->_OwnerName, "##Sidebar")) continue;
            for (const ImDrawVert& v : list->VtxBuffer) out.push_back(v.col);
        }
        return out;
    }

    // Exact match on the packed colour: a colour drawn with a different alpha does not count.
    bool drew(ImU32 colour) const {
        for (ImU32 c : sidebarColours())
            if (c == colour) return true;
        return false;
    }

    test::ImGuiHarness harness;
    App app;
    test::ImGuiHarness::Ui ui;
    NavPage page = NavPage::Overview;
    // 140 is the expanded width in WhatEachWidthDraws; that test changes it per case.
    float width = 140.0f;
    float height = 700.0f;
    SidebarStatus status;
    bool collapsed = false;
    bool locked = false;
    bool overlay = false;
    bool focusField = false;
    char field[32] = {};
    SidebarGeometry geometry;
};

// Console, Network and Settings can be opened while the wallet is locked; Send and Explorer
// cannot, and unlocked every row can.
TEST_F(SidebarInFrame, ClicksUnderTheWalletLock) {
    struct Case {
        bool locked;
        NavPage target;
        NavPage expected;
    };
    const std::vector<Case> cases = {
        {true, NavPage::Send, NavPage::Overview},  // a wallet page ignores the click
        {true, NavPage::Explorer, NavPage::Overview},
        {true, NavPage::Console, NavPage::Console},
        {true, NavPage::Network, NavPage::Network},
        {true, NavPage::Settings, NavPage::Settings},
        {false, NavPage::Send, NavPage::Send},
        {false, NavPage::Chat, NavPage::Chat},
    };
    for (const auto& c : cases) {
        page = NavPage::Overview;
        locked = c.locked;
        // A frame with the new lock state runs before the click, so the click is judged under that
        // state and with current geometry.
        harness.runFrame(ui);
        harness.click(itemCentre(c.target), ui);
        EXPECT_EQ(page, c.expected) << "locked " << c.locked << ", row " << static_cast<int>(c.target);
    }
}

TEST_F(SidebarInFrame, LockedItemsDrawInTheDisabledColour) {
    locked = true;
    harness.runFrame(ui);
    // Drawn only when something is locked: locked rows show the disabled colour, and after
    // unlocking no vertex uses it.
    EXPECT_TRUE(drew(ui::GetColorScheme().onSurfaceDisabled));
    locked = false;
    harness.runFrame(ui);
    EXPECT_FALSE(drew(ui::GetColorScheme().onSurfaceDisabled));
}

TEST_F(SidebarInFrame, Keys) {
    struct Case {
        const char* name;
        NavPage from;
        ImGuiKey key;
        ImGuiKeyChord mods;
        bool typing;
        NavPage page;
        bool collapsed;
    };
    const std::vector<Case> cases = {
        {"down, locked", NavPage::Overview, ImGuiKey_DownArrow, 0, false, NavPage::Send, false},
        {"j past the hidden console row", NavPage::Console, ImGuiKey_J, 0, false, NavPage::Network, false},
        {"k", NavPage::Send, ImGuiKey_K, 0, false, NavPage::Overview, false},
        {"up at the top", NavPage::Overview, ImGuiKey_UpArrow, 0, false, NavPage::Overview, false},
        {"bracket", NavPage::Chat, ImGuiKey_LeftBracket, 0, false, NavPage::Chat, true},
        {"ctrl held", NavPage::Overview, ImGuiKey_DownArrow, ImGuiMod_Ctrl, false, NavPage::Overview, false},
        {"typing in a field", NavPage::Overview, ImGuiKey_DownArrow, 0, true, NavPage::Overview, false},
    };
    // Every case runs locked, and Down still moves from Overview to Send: keys are not held back
    // by the lock the way clicks are.
    locked = true;
    for (const auto& c : cases) {
        page = c.from;
        collapsed = false;
        focusField = c.typing;
        // Three frames let the focus request take effect before the key, and the assert checks the
        // typing case really has a focused field.
        harness.runFrames(3, ui);
        ASSERT_EQ(ImGui::GetIO().WantTextInput, c.typing) << c.name;
        harness.pressKey(c.key, ui, c.mods);
        EXPECT_EQ(page, c.page) << c.name;
        EXPECT_EQ(collapsed, c.collapsed) << c.name;
    }
}

TEST_F(SidebarInFrame, CollapseStripToggles) {
    // Two clicks on the strip toggle collapsed on and back off; the page stays Overview
    // throughout.
    harness.click(test::centreOf(geometry.collapseMin, geometry.collapseMax), ui);
    EXPECT_TRUE(collapsed);
    harness.click(test::centreOf(geometry.collapseMin, geometry.collapseMax), ui);
    EXPECT_FALSE(collapsed);
    EXPECT_EQ(page, NavPage::Overview);
}

TEST_F(SidebarInFrame, ExitStripRequestsTheExit) {
    // Hovering the exit strip alone does not request the exit; only the click does.
    harness.moveMouse(test::centreOf(geometry.exitMin, geometry.exitMax), ui);
    EXPECT_FALSE(status.exitRequested);
    harness.click(test::centreOf(geometry.exitMin, geometry.exitMax), ui);
    EXPECT_TRUE(status.exitRequested);
    // The exit strip sits below the last item.
    EXPECT_GE(geometry.exitMin.y, geometry.itemMax[static_cast<std::size_t>(NavPage::Settings)].y);
}

TEST_F(SidebarInFrame, OverlayKeepsItemsAtRestForItsFrameAndTheNext) {
    // The mouse is parked at (1000, 600), away from the sidebar, to record its resting colours.
    harness.moveMouse(ImVec2(1000, 600), ui);
    const std::vector<ImU32> resting = sidebarColours();
    const ImVec2 send = itemCentre(NavPage::Send);

    harness.moveMouse(send, ui);
    ASSERT_NE(sidebarColours(), resting) << "a hovered item is drawn pressed in";
    harness.moveMouse(ImVec2(1000, 600), ui);

    overlay = true;
    // Three frames with the overlay up; hovering and clicking Send underneath must neither change
    // the drawing nor the page.
    harness.runFrames(3, ui);
    harness.moveMouse(send, ui);
    EXPECT_EQ(sidebarColours(), resting);
    harness.click(send, ui);
    EXPECT_EQ(page, NavPage::Overview);

    // The press lands in the first frame without the overlay.
    overlay = false;
    // Pressing and releasing over Send in the first frame without the overlay still leaves it at
    // rest and the page unchanged, so the block lasts one frame longer than the overlay.
    harness.mouseDown(0, ui);
    EXPECT_EQ(sidebarColours(), resting);
    harness.mouseUp(0, ui);
    EXPECT_EQ(page, NavPage::Overview);

    // A fresh click after that frame opens Send, showing the item is no longer blocked.
    harness.click(send, ui);
    EXPECT_EQ(page, NavPage::Send);
}

TEST_F(SidebarInFrame, WhatEachWidthDraws) {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const ImU32 medium = scheme.onSurfaceMedium;
    // Labels drawn halfway through the expansion use the medium text colour at half its alpha.
    const ImU32 halfMedium = test::withAlpha(medium, test::alphaOf(medium) / 2);
    struct Case {
        const char* name;
        float width;
        bool halfAlphaLabels;
        bool dividers;
        bool badgeNumber;
    };
    // At 102 the sidebar is halfway between 64 and 140, so labels fade to half alpha; 86 is still
    // unlabelled, so it draws like the rail with dividers and no badge number.
    const std::vector<Case> cases = {
        {"expanded", 140.0f, false, false, true},
        {"halfway", 102.0f, true, false, true},
        {"rail", 64.0f, false, true, false},
        {"nearly collapsed", 86.0f, false, true, false},
    };
    // Three pending transactions give the History badge and active mining gives the mining dot,
    // both expected at every width.
    status.pendingTxCount = 3;
    status.miningActive = true;
    for (const auto& c : cases) {
        width = c.width;
        harness.runFrames(2, ui);
        EXPECT_EQ(drew(halfMedium), c.halfAlphaLabels) << c.name;
        EXPECT_EQ(drew(scheme.divider), c.dividers) << c.name;
        EXPECT_TRUE(drew(scheme.warning)) << c.name << ": the History badge shows in every mode";
        EXPECT_TRUE(drew(scheme.success)) << c.name << ": the mining dot";
        EXPECT_EQ(drew(scheme.onWarning), c.badgeNumber) << c.name;
    }
}

// What the theme effects were asked to draw, and over which rectangle.
struct EffectCalls {
    int glow = 0;
    int shimmer = 0;
    // Counts edge trace, ember rise and gradient border together.
    int panel = 0;
    // Each call overwrites these, so they hold the rectangle and rounding of the last effect
    // drawn.
    ImVec2 min, max;
    float rounding = 0.0f;
};
// The hooks are captureless lambdas, so they reach the counters and the switch through these
// globals.
EffectCalls g_effectCalls;
// Read by the enabled hook, so a test can turn the effects off without replacing the hooks.
bool g_effectsOn = true;

// The member pointer picks which counter to bump; the rectangle and rounding are overwritten on
// every call.
void recordEffect(int EffectCalls::*counter, const ImVec2& min, const ImVec2& max, float rounding) {
    ++(g_effectCalls.*counter);
    g_effectCalls.min = min;
    g_effectCalls.max = max;
    g_effectCalls.rounding = rounding;
}

TEST_F(SidebarInFrame, SelectedItemGetsTheThemeEffects) {
    ui::ThemeEffectsHooks hooks;
    hooks.enabled = [] { return g_effectsOn; };
    hooks.drawGlowPulse = [](ImDrawList*, const ImVec2& a, const ImVec2& b, float r) {
        recordEffect(&EffectCalls::glow, a, b, r);
    };
    hooks.drawShimmer = [](ImDrawList*, const ImVec2& a, const ImVec2& b, float r) {
        recordEffect(&EffectCalls::shimmer, a, b, r);
    };
    hooks.drawEdgeTrace = [](ImDrawList*, const ImVec2& a, const ImVec2& b, float r) {
        recordEffect(&EffectCalls::panel, a, b, r);
    };
    hooks.drawEmberRise = [](ImDrawList*, const ImVec2& a, const ImVec2& b) {
        // Ember rise gets no rounding, so it records 0.22 × 36 = 7.92, the value the rounding
        // check expects from whichever panel hook ran last.
        recordEffect(&EffectCalls::panel, a, b, 0.22f * 36.0f);
    };
    hooks.drawGradientBorder = [](ImDrawList*, const ImVec2& a, const ImVec2& b, float r, float, float) {
        recordEffect(&EffectCalls::panel, a, b, r);
    };
    // The hooks are global; they are reset at the end of the test so later tests run without them.
    ui::SetThemeEffectsHooks(hooks);
    page = NavPage::Market;
    g_effectsOn = true;
    g_effectCalls = {};
    harness.runFrame(ui);
    // Once per frame, for the selected item only.
    EXPECT_EQ(g_effectCalls.glow, 1);
    EXPECT_EQ(g_effectCalls.shimmer, 1);
    EXPECT_EQ(g_effectCalls.panel, 3);  // edge trace, ember rise, gradient border
    const auto market = static_cast<std::size_t>(NavPage::Market);
    // Only y is compared, to show the effects cover the Market row's height.
    EXPECT_FLOAT_EQ(g_effectCalls.min.y, geometry.itemMin[market].y);
    EXPECT_FLOAT_EQ(g_effectCalls.max.y, geometry.itemMax[market].y);
    EXPECT_FLOAT_EQ(g_effectCalls.rounding, 0.22f * 36.0f);

    // With enabled returning false, none of the five hooks is called in the frame.
    g_effectsOn = false;
    g_effectCalls = {};
    harness.runFrame(ui);
    EXPECT_EQ(g_effectCalls.glow + g_effectCalls.shimmer + g_effectCalls.panel, 0);
    ui::SetThemeEffectsHooks({});
}

// Below the built-in min-height the items once stopped shrinking at 55 %
// and the last of them (Settings among them) lay below the sidebar, out of
// reach; now the whole plan shrinks until it fits.
TEST_F(SidebarInFrame, ShortWindowShrinksItemsAndPinsTheExitStrip) {
    // At 300 high the 614 px built-in plan cannot fit, so the items shrink below the 0.55 floor,
    // to under 19.8 px but above 10.
    height = 300.0f;
    harness.runFrames(2, ui);
    const auto settings = static_cast<std::size_t>(NavPage::Settings);
    const float itemHeight = geometry.itemMax[settings].y - geometry.itemMin[settings].y;
    EXPECT_LT(itemHeight, 36.0f * 0.55f);
    EXPECT_GT(itemHeight, 10.0f);
    EXPECT_LE(geometry.itemMax[settings].y, geometry.exitMin.y);
    // The exit strip ends at the panel's bottom, and Settings still ends above it, so it stays
    // clickable.
    EXPECT_FLOAT_EQ(geometry.exitMax.y, geometry.panelMax.y);
    EXPECT_LE(geometry.panelMax.y, geometry.panelMin.y + 300.0f) << "the whole panel on the sidebar";
    harness.click(itemCentre(NavPage::Settings), ui);
    EXPECT_EQ(page, NavPage::Settings);

    height = 700.0f;
    harness.runFrames(2, ui);
    // Back at 700 the full 36 px plan fits again and nothing shrinks.
    EXPECT_FLOAT_EQ(geometry.itemMax[settings].y - geometry.itemMin[settings].y, 36.0f);
}

}  // namespace
}  // namespace quorvex
