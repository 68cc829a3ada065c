// The command reference drawn in the headless ImGui harness over the console
// page with a fake back end: keyboard selection, inserting, running with and
// without the question, and no typed value left behind once it closes.
#include "ui/pages/console/console_tab.h"

#include "fake_console_executor.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "ui/pages/console/console_colors.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvex::ui {
namespace {

bool holds(const char* data, std::size_t size, std::string_view text) {
    return data && std::search(data, data + size, text.begin(), text.end()) != data + size;
}

class ConsoleReference : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "test"));
        Layout::refreshTokens();
        consoleShowRpcTrace = false;
        rpc::RPCClient::setTraceEnabled(false);
        exec.catalog = fullNodeCommandCatalog();
        h.runFrame(ui);
    }

    // Opens the popup as the toolbar's button does and lets the search
    // field take the focus.
    void open() {
        tab.refOpen = true;
        tab.refSearch[0] = '\0';
        h.runFrames(3, ui);
        ASSERT_EQ(ImGui::GetActiveID(), itemIn("##OverlayDialogContent_cmdref", "##CmdSearch"));
    }

    // The window whose own name (the last part of a child's path) starts
    // with part.
    static ImGuiWindow* window(const char* part) {
        for (ImGuiWindow* w : GImGui->Windows) {
            const char* last = std::strrchr(w->Name, '/');
            if (std::strncmp(last ? last + 1 : w->Name, part, std::strlen(part)) == 0) return w;
        }
        ADD_FAILURE() << "no window " << part;
        return nullptr;
    }
    // The id of a widget drawn directly in that window.
    static ImGuiID itemIn(const char* part, const char* label) {
        ImGuiWindow* w = window(part);
        return w ? ImHashStr(label, 0, w->ID) : 0;
    }
    void press(const char* window, const char* label) {
        ImGui::ActivateItemByID(itemIn(window, label));
        h.runFrames(2, ui);
    }
    const ConsoleCommandInfo* selected() const {
        if (tab.refSelCategory < 0) return nullptr;
        return &(*exec.catalog)[static_cast<std::size_t>(tab.refSelCategory)].commands[tab.refSelCommand];
    }
    std::string selectedName() const { return selected() ? selected()->command : ""; }

    test::ImGuiHarness h;
    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    test::ImGuiHarness::Ui ui = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(h.displaySize());
        ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration);
        tab.render(exec);
        ImGui::End();
        tab.renderCommandReferencePopup(&exec);
    };
};

TEST_F(ConsoleReference, EnterInSearchInsertsTheFirstHit) {
    open();
    h.typeText("ban", ui);
    EXPECT_EQ(selectedName(), "setban");
    h.pressKey(ImGuiKey_Enter, ui);
    EXPECT_FALSE(tab.refOpen);
    EXPECT_STREQ(tab.refSearch, "");
    EXPECT_STREQ(tab.inputBuffer, "setban \"ip\" \"add|remove\" [bantime] [absolute]");
    EXPECT_TRUE(exec.submitted.empty());
}

TEST_F(ConsoleReference, UpAndDownStayInsideTheList) {
    open();
    EXPECT_EQ(selectedName(), "help");
    h.pressKey(ImGuiKey_UpArrow, ui);
    EXPECT_EQ(selectedName(), "help");
    h.pressKey(ImGuiKey_DownArrow, ui);
    h.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_EQ(selectedName(), "stop");
    // Another text selects its first hit; a single hit stays under Down.
    h.typeText("clearbanned", ui);
    EXPECT_EQ(selectedName(), "clearbanned");
    h.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_EQ(selectedName(), "clearbanned");
    // Nothing matches: no selection until the text matches again.
    h.typeText("zzz", ui);
    EXPECT_EQ(selected(), nullptr);
    h.pressKey(ImGuiKey_Backspace, ui);
    h.pressKey(ImGuiKey_Backspace, ui);
    h.pressKey(ImGuiKey_Backspace, ui);
    EXPECT_EQ(selectedName(), "clearbanned");
}

TEST_F(ConsoleReference, ConsequentialRunAsksAndEscapeCancelsOnlyTheQuestion) {
    open();
    h.pressKey(ImGuiKey_DownArrow, ui);
    h.pressKey(ImGuiKey_DownArrow, ui);
    ASSERT_EQ(selectedName(), "stop");
    press("##cmdDetail", "Insert & run");
    EXPECT_EQ(tab.refConfirmRow, selected());
    EXPECT_TRUE(tab.refOpen);
    EXPECT_TRUE(tab.pendingRun.empty());

    h.pressKey(ImGuiKey_Escape, ui);
    EXPECT_EQ(tab.refConfirmRow, nullptr);
    EXPECT_TRUE(tab.refOpen);
    h.pressKey(ImGuiKey_Escape, ui);
    EXPECT_FALSE(tab.refOpen);
    EXPECT_TRUE(exec.submitted.empty());

    // Asked again, Run hands the line to the page, which runs it as typed:
    // the page's own stop question follows.
    open();
    press("##cmdDetail", "Insert & run");
    press("##cmdDetail", "Run");
    EXPECT_FALSE(tab.refOpen);
    h.runFrame(ui);
    EXPECT_TRUE(tab.pendingRun.empty());
    EXPECT_EQ(tab.history.back(), "stop");
    EXPECT_TRUE(tab.stopConfirmPending);
}

TEST_F(ConsoleReference, FilledFieldsRunTheBuiltLine) {
    open();
    h.typeText("getblock", ui);
    for (int i = 0; i < 2; ++i) h.pressKey(ImGuiKey_DownArrow, ui);
    ASSERT_EQ(selectedName(), "getblock");
    // Required hash still empty: the line cannot run.
    ImGui::ActivateItemByID(itemIn("##cmdDetail", "Insert & run"));
    h.runFrames(2, ui);
    EXPECT_TRUE(tab.refOpen);

    std::snprintf(tab.refParamValues[0], sizeof(tab.refParamValues[0]), "00ab12");
    h.runFrame(ui);
    press("##cmdDetail", "Insert & run");
    EXPECT_FALSE(tab.refOpen);
    h.runFrame(ui);
    ASSERT_EQ(exec.submitted.size(), 1u);
    EXPECT_EQ(exec.submitted[0], "getblock \"00ab12\"");
}

TEST_F(ConsoleReference, NothingTypedStaysAfterClosing) {
    open();
    h.typeText("walletpassphrase", ui);
    ASSERT_EQ(selectedName(), "walletpassphrase");
    // Type the passphrase into its field through ImGui.
    ImGuiWindow* detail = window("##cmdDetail");
    ASSERT_NE(detail, nullptr);
    const int first = 0;  // the field's PushID
    const ImGuiID field = ImHashStr("##pv", 0, ImHashData(&first, sizeof(first), detail->ID));
    ImGui::ActivateItemByID(field);
    h.runFrames(2, ui);
    ASSERT_EQ(ImGui::GetActiveID(), field);
    h.typeText("orchard-velvet-42", ui);
    ASSERT_STREQ(tab.refParamValues[0], "orchard-velvet-42");

    press("##OverlayDialogContent_cmdref", "Close");
    EXPECT_FALSE(tab.refOpen);
    for (const auto& value : tab.refParamValues) {
        EXPECT_TRUE(std::all_of(value, value + sizeof(value), [](char c) { return c == 0; }));
    }
    ImGuiContext& g = *GImGui;
    EXPECT_FALSE(holds(g.InputTextState.TextA.Data, static_cast<std::size_t>(g.InputTextState.TextA.Capacity),
                       "orchard-velvet"));
    EXPECT_FALSE(holds(g.InputTextDeactivatedState.TextA.Data,
                       static_cast<std::size_t>(g.InputTextDeactivatedState.TextA.Capacity), "orchard-velvet"));
    h.runFrames(2, ui);
    EXPECT_STREQ(tab.refParamValues[0], "");
}

TEST_F(ConsoleReference, AnotherRowClearsTheFields) {
    open();
    h.runFrame(ui);
    std::snprintf(tab.refParamValues[0], sizeof(tab.refParamValues[0]), "getinfo");
    h.runFrame(ui);
    h.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_EQ(selectedName(), "getinfo");
    EXPECT_STREQ(tab.refParamValues[0], "");
}

}  // namespace
}  // namespace quorvex::ui
