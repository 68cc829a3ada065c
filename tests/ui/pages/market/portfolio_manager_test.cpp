// The portfolio manager in a headless ImGui over the portfolio section: a
// group made, saved and shown, deleted in two clicks; Escape and the colour
// popup; disarming the delete glyph; Add without a wallet.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "../../harness/imgui_harness.h"
#include "market_fixture.h"
#include "test_support.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/market/portfolio_rules.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace fx = quorvex::test::market;

// Fixture that runs the real portfolio section and its manager in a headless ImGui harness. Each
// frame draws the section in a full-size window and then the manager on top. Tests find widgets by
// the names the code marks on them, then click, type or hover at their centres. Settings are saved
// to a file in a temporary home.
class PortfolioManager : public ::testing::Test {
protected:
    // The harness viewport is 1400 x 900, the same size frame() gives its window, so the section
    // covers the whole screen.
    PortfolioManager() : imgui(test::ImGuiHarnessOptions{ImVec2(1400, 900)}) {}

    void SetUp() override {
        fx::resetUi("portfolio-test");
        // Picker items report themselves through this probe. A negative index marks the bare name;
        // otherwise the index is appended, so a name with index 2 is found under that name
        // followed by "2".
        SetPickerItemProbe([this](const char* name, int index) {
            imgui.markLastItem(index < 0 ? std::string(name) : std::string(name) + std::to_string(index));
        });
        app.settings = std::make_unique<Settings>();
        // Settings point at a file in the temporary home, so reread() can check what each save
        // actually wrote.
        app.settings->path = (home.path() / "settings.json").string();
        fx::fillMarket(app.walletState.market, fx::kNow, true);
        fx::fillWallet(app.walletState);
    }
    void TearDown() override {
        // The probe captures this fixture, so it is cleared before the fixture goes away. The
        // manager is reset because its editor state is reached through free functions, not through
        // the fixture, and would otherwise carry over into the next test.
        SetPickerItemProbe({});
        resetPortfolioManager();
    }

    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1400, 900));
        ImGui::Begin("portfolio", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        fx::renderPortfolio(app);
        ImGui::End();
        // The manager is drawn after the section's window has ended, so its overlay and scrim lie
        // above the section.
        RenderPortfolioManager(&app);
    }

    ImVec2 at(const std::string& name) {
        const ImVec2 c = imgui.itemCenter(name);
        // itemCenter gives a negative x for an item not marked in the last frame. The failure
        // names the missing widget, but the point is still returned and used.
        EXPECT_GE(c.x, 0.0f) << name << " was not drawn";
        return c;
    }
    void click(const std::string& name) { imgui.click(at(name), ui); }
    // Segment i of a three-way pill marked under name.
    ImVec2 segment(const std::string& name, int i) {
        ImVec2 min, max;
        EXPECT_TRUE(imgui.itemRect(name, min, max)) << name;
        // Splits the pill's rectangle into thirds and aims at the middle of third i. For example,
        // a pill from x=100 to x=400 with i=2 gives x = 100 + 300 × 2.5 / 3 = 350.
        return ImVec2(min.x + (max.x - min.x) * (static_cast<float>(i) + 0.5f) / 3.0f, (min.y + max.y) * 0.5f);
    }
    std::vector<Settings::PortfolioEntry>& entries() { return app.settings->portfolio_entries; }
    // Loads a fresh Settings from the saved path, so a comparison sees what reached the file
    // rather than the copy in memory.
    Settings reread() {
        Settings s;
        EXPECT_TRUE(s.loadFrom(app.settings->path));
        return s;
    }

    test::TempDir home;
    test::ImGuiHarness imgui;
    App app;
    // The same callable is passed to every runFrames, click and key call, so each simulated frame
    // draws the same UI.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(PortfolioManager, AGroupIsMadeSavedShownAndDeletedInTwoClicks) {
    // Two frames let the harness record where items are before the first click.
    imgui.runFrames(2, ui);
    click("pf-manage");
    ASSERT_TRUE(isPortfolioManagerOpen());
    imgui.runFrames(2, ui);
    click("pf-add");
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].label, "Untitled");
    EXPECT_EQ(entries()[0].scope, app.walletHash());
    EXPECT_EQ(portfolioEditorState().editingIndex, 0);

    click("pf-label");
    // Ctrl+A selects the default "Untitled" so that the typed text replaces it.
    imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    imgui.typeText("Travel fund", ui);
    // The third segment of the tabs pill opens the address tab, where the pf-addr rows are drawn.
    imgui.click(segment("pf-tabs", 2), ui);
    EXPECT_EQ(portfolioEditorState().detailTab, 2);
    imgui.runFrames(2, ui);
    click("pf-addr0");  // the savings address
    click("pf-addr2");  // the mining payouts
    EXPECT_EQ(portfolioEditorState().addresses, (std::vector<std::string>{fx::kSavings, fx::kMining}));
    click("pf-save");
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].label, "Travel fund");
    EXPECT_EQ(entries()[0].addresses, (std::vector<std::string>{fx::kSavings, fx::kMining}));
    EXPECT_EQ(reread().portfolio_entries, entries()) << "saved to the file";

    // Closing runs the section's pruning, and frames afterwards let it redraw. An entry that has
    // addresses survives and gets a row.
    click("pf-close");
    EXPECT_FALSE(isPortfolioManagerOpen());
    imgui.runFrames(3, ui);
    EXPECT_EQ(entries().size(), 1u) << "not pruned: it has addresses";
    EXPECT_GE(imgui.itemCenter("pf-row0").x, 0.0f) << "the group shows in the section";

    click("pf-row0");
    ASSERT_TRUE(isPortfolioManagerOpen());
    imgui.runFrames(2, ui);
    // Deleting takes two clicks on the same glyph: the first only sets armedDelete to the row, and
    // the second removes it and saves the file.
    click("pf-delete0");
    EXPECT_EQ(entries().size(), 1u) << "the first click only arms";
    EXPECT_EQ(portfolioEditorState().armedDelete, 0);
    click("pf-delete0");
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(portfolioEditorState().editingIndex, -1);
    EXPECT_TRUE(reread().portfolio_entries.empty());
}

TEST_F(PortfolioManager, EscapeWaitsForTheColourPopupThenSavesAndCloses) {
    entries() = fx::entries();
    entries()[3].color = 0;
    imgui.runFrames(2, ui);
    openPortfolioManager(&app, 3);
    portfolioEditorState().detailTab = 0;
    imgui.runFrames(3, ui);
    click("pf-customcol");
    // Any popup at any level counts, since the colour popup's id is not named here.
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    EXPECT_EQ(portfolioEditorState().color, 0xFFFF9D4Fu) << "the picker starts at #4F9DFF and writes it at once";
    imgui.pressKey(ImGuiKey_Escape, ui);
    EXPECT_TRUE(isPortfolioManagerOpen()) << "Escape with the popup open keeps the manager";
    EXPECT_EQ(entries()[3].color, 0u) << "nothing saved yet";

    // Once the popup is gone, Escape saves and closes.
    imgui.click(ImVec2(5, 5), ui);
    // The click at (5,5) lands outside the popup to dismiss it. It may also land on the scrim and
    // close the manager, which the next check allows for.
    imgui.runFrames(2, ui);
    ASSERT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    if (!isPortfolioManagerOpen()) openPortfolioManager(&app, 3);  // a click on the scrim closes (and saves) too
    imgui.runFrames(2, ui);
    imgui.pressKey(ImGuiKey_Escape, ui);
    EXPECT_FALSE(isPortfolioManagerOpen());
    EXPECT_EQ(entries()[3].color, 0xFFFF9D4Fu);
    EXPECT_EQ(reread().portfolio_entries[3].color, 0xFFFF9D4Fu);
}

TEST_F(PortfolioManager, HoveringAnotherRowsGlyphDisarms) {
    entries() = fx::entries();
    imgui.runFrames(2, ui);
    openPortfolioManager(&app, 0);
    imgui.runFrames(2, ui);
    click("pf-delete0");
    ASSERT_EQ(portfolioEditorState().armedDelete, 0);
    // Moving onto another row's body alone must leave the arming on row 0.
    imgui.moveMouse(at("pf-master1"), ui);
    imgui.runFrames(2, ui);
    EXPECT_EQ(portfolioEditorState().armedDelete, 0) << "hovering the row alone keeps the arming";
    imgui.moveMouse(at("pf-delete1"), ui);
    imgui.runFrames(1, ui);
    // -1 means no row is armed. Reaching the other row's glyph disarms without deleting anything,
    // as the unchanged count of five shows.
    EXPECT_EQ(portfolioEditorState().armedDelete, -1);
    EXPECT_EQ(entries().size(), 5u);
}

// The bin of a row that is not the selected one: the first click arms that
// row, the second deletes it, and the selection stays where it was.
TEST_F(PortfolioManager, TwoClicksOnTheBinOfARowNotSelectedDeleteThatRow) {
    entries() = fx::entries();
    const std::vector<Settings::PortfolioEntry> before = entries();
    imgui.runFrames(2, ui);
    openPortfolioManager(&app, 0);
    imgui.runFrames(2, ui);
    // Hovering row 2 first makes its delete glyph show, so the click has something to hit.
    imgui.moveMouse(at("pf-master2"), ui);
    imgui.runFrames(1, ui);
    click("pf-delete2");
    EXPECT_EQ(entries(), before) << "the first click only arms";
    EXPECT_EQ(portfolioEditorState().armedDelete, 2);
    EXPECT_EQ(portfolioEditorState().editingIndex, 0) << "a click on the bin selects nothing";
    click("pf-delete2");
    std::vector<Settings::PortfolioEntry> expected = before;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(entries(), expected) << "the row clicked is gone, the others stay";
    EXPECT_EQ(reread().portfolio_entries, expected) << "saved to the file";
    EXPECT_EQ(portfolioEditorState().editingIndex, 0);
    EXPECT_EQ(portfolioEditorState().armedDelete, -1);

    // A row behind the selected one: the selection follows its entry.
    openPortfolioManager(&app, 3);
    imgui.runFrames(2, ui);
    ASSERT_EQ(entries()[3].label, "Spare change");
    imgui.moveMouse(at("pf-master1"), ui);
    imgui.runFrames(1, ui);
    click("pf-delete1");
    click("pf-delete1");
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(portfolioEditorState().editingIndex, 2);
    EXPECT_EQ(entries()[2].label, "Spare change");
}

// Switching rows saves the current edit first when it is valid. An edit with an empty label is
// invalid, so it is dropped and entry 1 keeps its label.
TEST_F(PortfolioManager, SwitchingEntriesSavesAValidEditAndDropsAnInvalidOne) {
    entries() = fx::entries();
    imgui.runFrames(2, ui);
    openPortfolioManager(&app, 0);
    imgui.runFrames(2, ui);
    portfolioEditorState().icon = "star";
    click("pf-master1");
    EXPECT_EQ(entries()[0].icon, "star") << "saved before switching";
    EXPECT_EQ(portfolioEditorState().editingIndex, 1);
    portfolioEditorState().label[0] = '\0';  // unnamed: invalid
    click("pf-master2");
    EXPECT_EQ(entries()[1].label, "Mining rewards") << "an invalid edit is dropped";
    EXPECT_EQ(portfolioEditorState().editingIndex, 2);
}

TEST_F(PortfolioManager, AddIsDisabledWithoutAWalletAndSaysWhy) {
    // With all three address lists empty, walletHash() is empty, so pf-add must do nothing.
    // Hovering it for three frames shows the tooltip that explains why.
    app.walletState.zAddresses.clear();
    app.walletState.tAddresses.clear();
    app.walletState.addresses.clear();
    ASSERT_TRUE(app.walletHash().empty());
    imgui.runFrames(2, ui);
    openPortfolioManager(&app, firstVisiblePortfolioEntry(&app));
    imgui.runFrames(2, ui);
    click("pf-add");
    EXPECT_TRUE(entries().empty());
    imgui.moveMouse(at("pf-add"), ui);
    imgui.runFrames(3, ui);
    EXPECT_NE(test::drawnWindow("##Tooltip"), nullptr) << "the wallet-loading tooltip";
}

}  // namespace
