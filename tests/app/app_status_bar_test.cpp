// The status bar driven in a headless ImGui: the alert bell and its popup
// (seen counter, unread dot, clearing, action links), the recovered-wallet
// link and the help button. Items are found by moving the pointer over the
// bar until ImGui reports the wanted item under it.
#include "app/app.h"
#include "app/status_rules.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using ui::NotificationType;
using status_rules::StatusTextKind;

ui::NotificationManager& alerts() { return ui::NotificationManager::instance(); }

using test::drawnWindow;

// Derives an item's id the way ImGui hashes a label against the window's ID, for comparison with
// GImGui->HoveredId. This holds only for items submitted with no IDs pushed in that window.
ImGuiID itemId(const ImGuiWindow* window, const char* label) { return ImHashStr(label, 0, window->ID); }

// Counts the draw-list vertices whose packed colour equals colour exactly. A nonzero count means
// something was drawn in that colour, such as the unread dot.
int verticesIn(const ImGuiWindow* window, ImU32 colour) {
    int n = 0;
    for (const ImDrawVert& v : window->DrawList->VtxBuffer) n += v.col == colour ? 1 : 0;
    return n;
}

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The built-in schema, the Quorvex colour scheme and the layout tokens give the bar its
        // colours and sizes, which verticesIn compares against.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::SetColorScheme(ui::QuorvexColorScheme());
        ui::Layout::refreshTokens();
        alerts().clearHistory();
        // Every alert pushed so far is marked seen, so each test starts with no unread dot.
        app.alertsSeenCount = alerts().totalPushed();
        // Each frame draws a full-size main window with the bar 40 px above its bottom edge. It
        // then calls afterBar, if a test set one, so the test can record state inside that same
        // frame.
        ui = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(harness.displaySize());
            ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::SetCursorPosY(harness.displaySize().y - 40.0f);
            app.renderStatusBar();
            if (afterBar) afterBar();
            ImGui::End();
        };
        // Two frames ensure the bar window exists before drawnWindow or find look it up.
        harness.runFrames(2, ui);
    }

    // Moves the pointer over the window's rectangle (rows top down, right to
    // left) until the item is under it; its position then.
    std::optional<ImVec2> find(const char* windowPart, ImGuiID id) {
        const ImGuiWindow* w = drawnWindow(windowPart);
        if (!w) return std::nullopt;
        const ImVec2 min = w->Pos;
        const ImVec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
        // Each 3 px step runs a whole frame with the pointer at that spot. An item narrower or
        // shorter than 3 px can fall between steps and be missed.
        for (float y = min.y + 2.0f; y < max.y; y += 3.0f) {
            for (float x = max.x - 2.0f; x > min.x; x -= 3.0f) {
                harness.moveMouse(ImVec2(x, y), ui);
                if (GImGui->HoveredId == id) return ImVec2(x, y);
            }
        }
        return std::nullopt;
    }
    std::optional<ImVec2> findInBar(const char* label) {
        const ImGuiWindow* bar = drawnWindow("##StatusBar");
        return bar ? find("##StatusBar", itemId(bar, label)) : std::nullopt;
    }
    // The ASSERTs here only return from this void helper. A caller keeps running after a failure
    // unless it checks for one.
    void openPopup() {
        const auto bell = findInBar("##AlertBell");
        ASSERT_TRUE(bell);
        harness.click(*bell, ui);
        harness.runFrames(3, ui);  // an auto-sized popup settles over a few frames
        ASSERT_NE(drawnWindow("##Popup_"), nullptr) << "the bell opens the history";
    }

    test::ImGuiHarness harness;
    App app;
    std::function<void()> ui;
    std::function<void()> afterBar;
};

TEST_F(StatusBarTest, BellClickMarksEverythingSeenAndRemovesTheDot) {
    alerts().warning("Disk almost full");
    alerts().error("Send failed");
    alerts().info("Copied");
    harness.runFrame(ui);
    const ImU32 error = ui::GetColorScheme().error;
    ASSERT_NE(verticesIn(drawnWindow("##StatusBar"), error), 0) << "an unseen error gives an error-coloured dot";

    openPopup();
    // Opening the bell's popup sets alertsSeenCount to totalPushed, which is what removes the dot.
    EXPECT_EQ(app.alertsSeenCount, alerts().totalPushed());
    EXPECT_EQ(status_rules::unreadDot(alerts().history(), alerts().totalPushed(), app.alertsSeenCount),
              status_rules::UnreadDot::None);
    EXPECT_EQ(verticesIn(drawnWindow("##StatusBar"), error), 0) << "the dot is gone once the bell was clicked";

    alerts().info("Address copied");
    harness.runFrame(ui);
    // An unseen info alert gives a primary-coloured dot instead of an error-coloured one.
    EXPECT_NE(verticesIn(drawnWindow("##StatusBar"), ui::GetColorScheme().primary), 0) << "a new alert: a new dot";
}

TEST_F(StatusBarTest, ClearingInsideThePopupShowsTheEmptyTextInTheSameFrame) {
    alerts().warning("First");
    alerts().error("Second");
    harness.runFrame(ui);
    openPopup();
    ASSERT_NE(drawnWindow("##AlertRows"), nullptr);

    struct FrameRecord {
        bool historyEmpty;
        bool rowsDrawn;
        bool popupDrawn;
    };
    std::vector<FrameRecord> frames;
    // Records, from inside each frame after the bar is drawn, whether the history is empty and
    // which windows exist. This shows what the clearing frame itself drew.
    afterBar = [&] {
        frames.push_back({alerts().history().empty(), drawnWindow("##AlertRows") != nullptr,
                          drawnWindow("##Popup_") != nullptr});
    };
    alerts().info("Third");  // arrives while the popup is open
    harness.runFrames(3, ui);
    const ImGuiWindow* popup = drawnWindow("##Popup_");
    ASSERT_NE(popup, nullptr);
    const auto clear = find("##Popup_", itemId(popup, "##ClearAlerts"));
    ASSERT_TRUE(clear);
    // Only the frames run by the click itself are kept.
    frames.clear();
    harness.click(*clear, ui);

    ASSERT_FALSE(frames.empty());
    const FrameRecord& last = frames.back();
    EXPECT_TRUE(last.historyEmpty);
    EXPECT_TRUE(last.popupDrawn) << "the popup stays open";
    EXPECT_FALSE(last.rowsDrawn) << "the frame that cleared drew the empty text, not the old rows";
    EXPECT_EQ(app.alertsSeenCount, alerts().totalPushed()) << "clearing marks everything seen";
}

TEST_F(StatusBarTest, AnActionLinkRunsAndClosesThePopup) {
    int runs = 0;
    // The action raises a toast of its own, which changes the history.
    alerts().push("Rescan suggested", NotificationType::Warning, 5.0f,
                  [&] {
                      ++runs;
                      alerts().info("Rescan started");
                  },
                  "Rescan");
    alerts().info("Older note");
    harness.runFrame(ui);
    openPopup();

    const ImGuiWindow* rows = drawnWindow("##AlertRows");
    ASSERT_NE(rows, nullptr);
    // The link's id is rebuilt the way ImGui derives it under an int pushed as ID. The int is
    // hashed with rows->ID as the seed, then the label is hashed with that result as the seed.
    // Index 0 is the older entry, which is the one with the action.
    const int index = 0;  // the entry with the action is the older of the two
    const ImGuiID link = ImHashStr("##AlertAction", 0, ImHashData(&index, sizeof(index), rows->ID));
    const auto at = find("##AlertRows", link);
    ASSERT_TRUE(at);
    harness.click(*at, ui);
    // One more frame lets the popup close after the action has run.
    harness.runFrame(ui);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(drawnWindow("##Popup_"), nullptr) << "running an action closes the popup";
    // The toast raised by the action is now the newest history entry.
    EXPECT_EQ(alerts().history().back().message, "Rescan started");
}

TEST_F(StatusBarTest, RecoveredWalletLinkReopensTheDialog) {
    struct Case {
        int stateBefore;
        int stateAfter;
    };
    // Recovery states 2 and 3 are reset to 0 by the click, while state 1 is left as it is. In each
    // case the recovered-wallet dialog opens.
    for (const Case c : {Case{2, 0}, Case{3, 0}, Case{1, 1}}) {
        // The fields are reset on every pass so each case starts with the dialog closed.
        app.connectionStatus = "Wallet repair available";
        app.walletRecovered = true;
        app.walletRecoveredDialogOpen = false;
        app.walletRecoveryState = c.stateBefore;
        harness.runFrame(ui);
        const auto link = findInBar("##RecoveredLink");
        ASSERT_TRUE(link) << c.stateBefore;
        harness.click(*link, ui);
        EXPECT_TRUE(app.walletRecoveredDialogOpen) << c.stateBefore;
        EXPECT_EQ(app.walletRecoveryState, c.stateAfter) << c.stateBefore;
    }

    // While a repair finishes the text is not a link.
    app.finishingRepair = true;
    app.walletRecoveredDialogOpen = false;
    harness.runFrame(ui);
    EXPECT_FALSE(findInBar("##RecoveredLink"));
}

// In another language the App stores the translated word for connected: the
// right side must still leave it to the left side's "Connected".
TEST_F(StatusBarTest, TheSettledConnectionShowsNoStatusTextInAnyLanguage) {
    util::I18n& i18n = util::I18n::instance();
    // Carries a German text in which only "connected" is translated, so the status holds
    // "Verbunden".
    i18n.setCarriedTextForTesting("de", R"({"connected": "Verbunden"})");
    ASSERT_TRUE(i18n.loadLanguage("de"));
    // Returns the bar's vertex count after two frames, or -1 when no bar was drawn.
    const auto barVertices = [&] {
        harness.runFrames(2, ui);
        const ImGuiWindow* bar = drawnWindow("##StatusBar");
        return bar ? bar->DrawList->VtxBuffer.Size : -1;
    };
    app.walletState.connected = true;
    app.connectionStatus.clear();
    // The baseline has an empty connection status, so the bar shows no right-side status text.
    const int bare = barVertices();
    ASSERT_GT(bare, 0);

    app.connectionStatus = util::tr("connected");
    ASSERT_EQ(app.connectionStatus, "Verbunden");
    // The translated word for connected still counts as no status text, so the vertex count equals
    // the baseline.
    EXPECT_EQ(app.statusTextShown().kind, StatusTextKind::None);
    EXPECT_EQ(barVertices(), bare) << "no second connection text on the right";

    // Still warming up: the status says so.
    app.walletState.warmingUp = true;
    app.connectionStatus = "Loading block index";
    EXPECT_EQ(app.statusTextShown().kind, StatusTextKind::Plain);
    // A warming-up status is drawn as plain text, which adds vertices over the baseline.
    EXPECT_GT(barVertices(), bare);

    // Drops the carried German text and restores English for the tests that run after this one.
    i18n.setCarriedTextForTesting("de", std::nullopt);
    i18n.loadLanguage("en");
}

TEST_F(StatusBarTest, HelpButtonOpensTheHelp) {
    const auto help = findInBar("##HelpFaq");
    ASSERT_TRUE(help);
    harness.click(*help, ui);
    EXPECT_TRUE(app.helpDialogOpen);
}

}  // namespace
}  // namespace quorvex
