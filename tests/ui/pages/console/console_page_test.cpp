// The console page with a fake back end: submissions and built-ins, results
// turned into lines, and the page drawn in the headless ImGui harness with
// the keyboard on its command line and its toolbar buttons pressed.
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
#include <utility>
#include <vector>

namespace quorvex::ui {
namespace {

using Line = std::pair<ConsoleChannel, std::string>;

// The stored lines after a drain, welcome lines included.
std::vector<Line> storedLines(ConsoleTab& tab) {
    // Syncing first moves lines that are still pending into the store, so an echo queued by a
    // submit is counted here and not missed.
    tab.syncVisibleLines();
    std::vector<Line> out;
    for (std::size_t i = 0; i < tab.output.lineCount(); ++i) {
        out.emplace_back(tab.output.lineAt(i).channel, tab.output.lineAt(i).text);
    }
    return out;
}

// The lines after the three welcome lines.
std::vector<Line> linesAfterWelcome(ConsoleTab& tab) {
    std::vector<Line> all = storedLines(tab);
    // Drops the three welcome lines. The min keeps the erase inside the vector when the store has
    // fewer lines, so after a clear that left two lines the result is simply empty.
    all.erase(all.begin(), all.begin() + std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(all.size())));
    return all;
}

// Each case starts from a fresh tab and executor. The typed lines are submitted in order,
// submitted is what reached the executor, and lines is the expected output after the welcome. The
// stop question is answered case-insensitively by a second stop, is dropped by any other line, and
// is skipped on a light wallet.
TEST(ConsoleSubmit, BuiltInsAndTheStopQuestion) {
    using C = ConsoleChannel;
    struct Case {
        const char* name;
        bool fullNode;
        bool connected;
        std::vector<std::string> typed;
        std::vector<std::string> submitted;
        std::vector<Line> lines;
    };
    const std::string confirm =
        "'stop' will shut down the node and disconnect the wallet. Type 'stop' again to confirm.";
    // The echo of a secret-bearing line is redacted to the command plus ****, while the executor
    // still receives the line whole, as the last case shows.
    const Case cases[] = {
        {"stop asks first", true, true, {"stop"}, {}, {{C::Command, "> stop"}, {C::Warning, confirm}}},
        {"stop twice runs", true, true, {"stop", "STOP"}, {"STOP"},
         {{C::Command, "> stop"}, {C::Warning, confirm}, {C::Command, "> STOP"}}},
        {"another line drops the question", true, true, {"stop", "getinfo", "stop"}, {"getinfo"},
         {{C::Command, "> stop"}, {C::Warning, confirm}, {C::Command, "> getinfo"}, {C::Command, "> stop"},
          {C::Warning, confirm}}},
        {"confirmed stop while disconnected", true, false, {"stop", "stop"}, {},
         {{C::Command, "> stop"}, {C::Warning, confirm}, {C::Command, "> stop"},
          {C::Error, "Error: Not connected to daemon"}}},
        {"light wallet stops at once", false, true, {"stop"}, {"stop"}, {{C::Command, "> stop"}}},
        {"not connected, full node", true, false, {"getinfo"}, {},
         {{C::Command, "> getinfo"}, {C::Error, "Error: Not connected to daemon"}}},
        {"not connected, light wallet", false, false, {"getinfo"}, {},
         {{C::Command, "> getinfo"}, {C::Error, "Error: no wallet open"}}},
        {"quit is not needed", true, true, {"Exit"}, {},
         {{C::Command, "> Exit"}, {C::Info, "'quit'/'exit' aren't needed here — just close the window."}}},
        {"help in capitals", true, false, {"HELP"}, {},
         {{C::Command, "> HELP"}, {C::Info, "Available commands:"}, {C::Plain, "  help"}}},
        {"case kept for the node", true, true, {"GetBlockCount"}, {"GetBlockCount"}, {{C::Command, "> GetBlockCount"}}},
        {"secrets reach the node whole", true, true, {"walletpassphrase pw 60"}, {"walletpassphrase pw 60"},
         {{C::Command, "> walletpassphrase ****"}}},
    };
    for (const Case& c : cases) {
        ConsoleTab tab;
        test::FakeConsoleExecutor exec;
        exec.fullNode = c.fullNode;
        exec.connected = c.connected;
        // Every non-empty line returns true, including built-ins and a stop that only raised the
        // question.
        for (const std::string& line : c.typed) EXPECT_TRUE(tab.submitConsoleCommand(exec, line)) << c.name;
        EXPECT_EQ(exec.submitted, c.submitted) << c.name;
        EXPECT_EQ(linesAfterWelcome(tab), c.lines) << c.name;
    }
}

TEST(ConsoleSubmit, HistoryHoldsTheRedactedEcho) {
    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    // An empty line returns false and adds nothing to the history.
    EXPECT_FALSE(tab.submitConsoleCommand(exec, ""));
    EXPECT_TRUE(tab.history.empty());
    // historyPos is moved off -1 so the check below shows that a submit resets the browse
    // position.
    tab.historyPos = 0;
    tab.submitConsoleCommand(exec, "importprivkey L1secret label");
    tab.submitConsoleCommand(exec, "getinfo");
    tab.submitConsoleCommand(exec, "getinfo");
    // History keeps the redacted echo, with all arguments folded into one ****. The second of two
    // identical consecutive getinfo lines is not stored again.
    EXPECT_EQ(tab.history, (std::vector<std::string>{"importprivkey ****", "getinfo"}));
    EXPECT_EQ(tab.historyPos, -1);
}

TEST(ConsoleSubmit, ClearEmptiesTheStoreAndTheQuestion) {
    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    // Leaves the stop question pending, and the selection set below spans stored lines, so cls
    // must reset both.
    tab.submitConsoleCommand(exec, "stop");
    tab.syncVisibleLines();
    tab.selection.active = true;
    tab.selection.start = {1, 0};
    tab.selection.end = {2, 3};
    tab.submitConsoleCommand(exec, "cls");
    EXPECT_FALSE(tab.selection.active);
    EXPECT_FALSE(tab.stopConfirmPending);
    // The echo was still pending when the store was emptied: it arrives after.
    EXPECT_EQ(storedLines(tab), (std::vector<Line>{{ConsoleChannel::Command, "> cls"},
                                                   {ConsoleChannel::Info, "Console cleared"}}));
    tab.submitConsoleCommand(exec, "stop");
    // Nothing reaches the executor: with the question dropped by cls, this stop only asks again.
    EXPECT_TRUE(exec.submitted.empty());  // asked again after the clear
}

TEST(ConsoleResults, ClassifiedFoldableLines) {
    ConsoleTab tab;
    // The bool marks an error result. The JSON text is split into one stored line per text line.
    tab.appendCommandResult("{\n    \"version\": 1000050,\n    \"list\": [\n        \"a\"\n    ]\n}", false);
    tab.appendCommandResult("4211", false);
    tab.appendCommandResult("null", false);
    tab.appendCommandResult("Method not found", true);
    tab.syncVisibleLines();
    using C = ConsoleChannel;
    // Each tuple holds channel, text and foldSpan. An opening line's foldSpan counts the lines it
    // can fold up to and including its closer. For example, "{" gets 5 for the five lines after it
    // through "}", and "list": [ gets 2 for "a" and "]". A null result is shown as "(no result)",
    // and an error gains an "Error: " prefix.
    const std::vector<std::tuple<C, std::string, int>> expected = {
        {C::JsonPunct, "{", 5},
        {C::JsonKey, "    \"version\": 1000050,", 0},
        {C::JsonKey, "    \"list\": [", 2},
        {C::JsonString, "        \"a\"", 0},
        {C::JsonPunct, "    ]", 0},
        {C::JsonPunct, "}", 0},
        {C::Plain, "4211", 0},
        {C::Plain, "(no result)", 0},
        {C::Error, "Error: Method not found", 0},
    };
    // The three welcome lines come first, so the expected lines are read from index 3.
    ASSERT_EQ(tab.output.lineCount(), expected.size() + 3);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ConsoleLine& line = tab.output.lineAt(i + 3);
        EXPECT_EQ(line.channel, std::get<0>(expected[i])) << i;
        EXPECT_EQ(line.text, std::get<1>(expected[i])) << i;
        EXPECT_EQ(line.foldSpan, std::get<2>(expected[i])) << i;
    }
}

// ---- Drawn in the harness ----

class ConsolePage : public ::testing::Test {
protected:
    // consoleZoom, consoleShowRpcTrace and the RPC client's trace switch are not fixture members
    // and outlive each test. SetUp and TearDown both reset them so tests can't leak state into one
    // another.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "test"));
        Layout::refreshTokens();
        consoleZoom = 1.0f;
        consoleShowRpcTrace = false;
        rpc::RPCClient::setTraceEnabled(false);
    }
    void TearDown() override {
        consoleZoom = 1.0f;
        consoleShowRpcTrace = false;
        rpc::RPCClient::setTraceEnabled(false);
    }

    ImGuiID containerItem(const char* label) const {
        for (ImGuiWindow* window : GImGui->Windows) {
            // Item IDs inside the console's child window are hashes of the label seeded with that
            // window's ID, so this rebuilds the ID that ImGui gave the control. It reports a
            // failure and returns 0 if the container window doesn't exist.
            if (std::strstr(window->Name, "/ConsoleContainer_")) return ImHashStr(label, 0, window->ID);
        }
        ADD_FAILURE() << "no console container";
        return 0;
    }
    ImGuiID inputId() const { return containerItem("##ConsoleInput"); }

    // Presses a toolbar control the way keyboard navigation would.
    void press(const char* label) {
        ImGui::ActivateItemByID(containerItem(label));
        // Two frames are run: the activation is taken up on the first, and the control's result is
        // visible after the second.
        h.runFrames(2, ui);
    }

    void focusInput() {
        tab.requestInputFocus();
        h.runFrames(2, ui);
        // Two frames let the focus request reach the field. The assert fails the test here if the
        // field did not become the active item.
        ASSERT_EQ(ImGui::GetActiveID(), inputId());
    }

    void typeAndEnter(const std::string& text) {
        h.typeText(text, ui);
        h.pressKey(ImGuiKey_Enter, ui);
    }

    std::vector<std::string> texts() {
        std::vector<std::string> out;
        // Reads the store as it stands, without syncing, so lines still pending are not included.
        for (std::size_t i = 0; i < tab.output.lineCount(); ++i) out.push_back(tab.output.lineAt(i).text);
        return out;
    }
    bool hasLine(const std::string& text) {
        const std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    test::ImGuiHarness h;
    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    // Each frame draws the page in an undecorated window that fills the harness display.
    test::ImGuiHarness::Ui ui = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(h.displaySize());
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        tab.render(exec);
        ImGui::End();
    };
};

TEST_F(ConsolePage, EnterSubmitsTheTrimmedLine) {
    h.runFrame(ui);
    EXPECT_TRUE(hasLine("Welcome to Corvalune Console"));
    focusInput();
    // Surrounding spaces are trimmed before the line reaches the executor.
    typeAndEnter("  getinfo  ");
    EXPECT_EQ(exec.submitted, std::vector<std::string>{"getinfo"});
    // The echo lands in the store only on the frame after the submit.
    h.runFrame(ui);
    EXPECT_TRUE(hasLine("> getinfo"));
    EXPECT_STREQ(tab.inputBuffer, "");
    // The field keeps the keyboard for the next command.
    h.runFrames(2, ui);
    EXPECT_EQ(ImGui::GetActiveID(), inputId());

    // Its result arrives on a later frame, as lines.
    exec.results.emplace_back("4211", false);
    exec.pendingOutput.emplace_back("UpdateTip: height=4211", ConsoleChannel::Daemon);
    h.runFrame(ui);
    EXPECT_TRUE(hasLine("4211"));
    EXPECT_TRUE(hasLine("UpdateTip: height=4211"));
}

TEST_F(ConsolePage, HistoryAndCompletionKeys) {
    h.runFrame(ui);
    focusInput();
    typeAndEnter("getinfo");
    typeAndEnter("help");
    // Up recalls the newest entry first. A third Up stays on the oldest entry, getinfo, instead of
    // wrapping.
    h.pressKey(ImGuiKey_UpArrow, ui);
    EXPECT_STREQ(tab.inputBuffer, "help");
    h.pressKey(ImGuiKey_UpArrow, ui);
    h.pressKey(ImGuiKey_UpArrow, ui);
    EXPECT_STREQ(tab.inputBuffer, "getinfo");
    // The first Down returns to help, and the second moves past the newest entry, which leaves the
    // field empty.
    h.pressKey(ImGuiKey_DownArrow, ui);
    h.pressKey(ImGuiKey_DownArrow, ui);
    EXPECT_STREQ(tab.inputBuffer, "");

    h.typeText("getblockco", ui);
    // The prefix getblockco has a single match, so Tab completes it in place.
    h.pressKey(ImGuiKey_Tab, ui);
    EXPECT_STREQ(tab.inputBuffer, "getblockcount");
    // Five backspaces remove "count", leaving the prefix getblock, which several commands share.
    h.pressKey(ImGuiKey_Backspace, ui);
    h.pressKey(ImGuiKey_Backspace, ui);
    h.pressKey(ImGuiKey_Backspace, ui);
    h.pressKey(ImGuiKey_Backspace, ui);
    h.pressKey(ImGuiKey_Backspace, ui);
    EXPECT_STREQ(tab.inputBuffer, "getblock");
    // With several matches Tab leaves the text alone and prints the candidates as two output
    // lines, one more frame being needed for them to land.
    h.pressKey(ImGuiKey_Tab, ui);
    h.runFrame(ui);
    EXPECT_STREQ(tab.inputBuffer, "getblock");
    EXPECT_TRUE(hasLine("Completions:"));
    EXPECT_TRUE(hasLine("  getblockchaininfo  getblockcount  getblock  getblockhash  getblockheader"));
}

// Whether any byte run of an ImGui buffer, spare capacity included, holds text.
bool storageHolds(const ImVector<char>& v, const std::string& text) {
    // The whole capacity is read, not just Size, because wiped text could still sit in spare bytes
    // past the current length.
    if (!v.Data || v.Capacity <= 0) return false;
    return std::string(v.Data, static_cast<std::size_t>(v.Capacity)).find(text) != std::string::npos;
}

bool imguiHolds(const std::string& text) {
    ImGuiContext& g = *GImGui;
    // These are ImGui's edit buffer, its revert copy, its callback backup and the copy kept for a
    // field that was just deactivated.
    return storageHolds(g.InputTextState.TextA, text) || storageHolds(g.InputTextState.TextToRevertTo, text) ||
           storageHolds(g.InputTextState.CallbackTextBackup, text) ||
           storageHolds(g.InputTextDeactivatedState.TextA, text);
}

TEST_F(ConsolePage, SecretLinesAreRedactedAndWiped) {
    h.runFrame(ui);
    focusInput();
    const std::string typed = "walletpassphrase Tr0ub4dor&3 60";
    typeAndEnter(typed);
    EXPECT_EQ(exec.submitted, std::vector<std::string>{typed});
    // Not a byte of the line is left in the field's buffer.
    EXPECT_TRUE(std::all_of(std::begin(tab.inputBuffer), std::end(tab.inputBuffer), [](char c) { return c == 0; }));
    // Nor in ImGui's own copies of the field, and the field takes input again.
    EXPECT_FALSE(imguiHolds("Tr0ub4dor"));
    // The check is repeated after another frame so that ImGui copies made during that frame are
    // covered too, and the field must still be the active item.
    h.runFrame(ui);
    EXPECT_FALSE(imguiHolds("Tr0ub4dor"));
    EXPECT_EQ(ImGui::GetActiveID(), inputId());
    EXPECT_TRUE(hasLine("> walletpassphrase ****"));
    for (const std::string& line : texts()) EXPECT_EQ(line.find("Tr0ub4dor"), std::string::npos) << line;
    // Browsing history brings back the redacted form, never the secret.
    h.pressKey(ImGuiKey_UpArrow, ui);
    EXPECT_STREQ(tab.inputBuffer, "walletpassphrase ****");

    // The same from a command the reference left to run.
    tab.pendingRun = "z_importkey secret-extended-key-main1abc";
    h.runFrame(ui);
    EXPECT_EQ(exec.submitted.back(), "z_importkey secret-extended-key-main1abc");
    EXPECT_TRUE(tab.pendingRun.empty());
    EXPECT_TRUE(std::all_of(std::begin(tab.inputBuffer), std::end(tab.inputBuffer), [](char c) { return c == 0; }));
    h.runFrame(ui);
    EXPECT_TRUE(hasLine("> z_importkey ****"));
    EXPECT_FALSE(imguiHolds("secret-extended-key"));
}

TEST_F(ConsolePage, BusyDisablesTheField) {
    exec.busy = true;
    h.runFrame(ui);
    // While the executor is busy, the focus request is still consumed but the field does not
    // become active. Typed keys and Enter are then lost, and nothing is submitted.
    tab.requestInputFocus();
    h.runFrames(2, ui);
    EXPECT_FALSE(tab.inputFocusRequest);
    EXPECT_NE(ImGui::GetActiveID(), inputId());
    h.typeText("getinfo", ui);
    h.pressKey(ImGuiKey_Enter, ui);
    EXPECT_STREQ(tab.inputBuffer, "");
    EXPECT_TRUE(exec.submitted.empty());

    // Once the command is done the field takes input again.
    exec.busy = false;
    focusInput();
    typeAndEnter("getinfo");
    EXPECT_EQ(exec.submitted, std::vector<std::string>{"getinfo"});
}

TEST_F(ConsolePage, CopyLeavesTheClipboardAloneWhenEmpty) {
    h.runFrame(ui);
    // With an empty store, Copy must not overwrite the clipboard.
    tab.output.clear();
    ImGui::SetClipboardText("kept");
    press("Copy");
    EXPECT_STREQ(ImGui::GetClipboardText(), "kept");

    tab.addLine("first", ConsoleChannel::Plain);
    tab.addLine("second", ConsoleChannel::Daemon);
    // The daemon display flag is cleared to show that Copy takes every stored line, each ending in
    // a newline, whatever the view hides. The flag is a global and is restored before the check.
    consoleShowDaemonOutput = false;  // filtered or not, every stored line
    h.runFrame(ui);
    press("Copy");
    consoleShowDaemonOutput = true;
    EXPECT_STREQ(ImGui::GetClipboardText(), "first\nsecond\n");
}

TEST_F(ConsolePage, ToolbarTogglesAndZoom) {
    h.runFrame(ui);
    // The RPC toggle flips both the page flag and the client's trace switch. A second press turns
    // the trace off again.
    press("RPC##console_rpc_trace");
    EXPECT_TRUE(consoleShowRpcTrace);
    EXPECT_TRUE(rpc::RPCClient::isTraceEnabled());
    press("RPC##console_rpc_trace");
    EXPECT_FALSE(rpc::RPCClient::isTraceEnabled());

    // Each zoom step is 0.1, so one step in gives 1.1, and two steps out from there give 0.9.
    press("\xee\x85\x85##zoomin");
    EXPECT_NEAR(consoleZoom, 1.1f, 1e-5f);
    press("\xee\x85\x9b##zoomout");
    press("\xee\x85\x9b##zoomout");
    EXPECT_NEAR(consoleZoom, 0.9f, 1e-5f);

    // The accents flag is a global, so its old value is put back after the toggle has been
    // checked.
    const bool accents = consoleLineAccents;
    press("\xee\x88\xba##accents");
    EXPECT_NE(consoleLineAccents, accents);
    consoleLineAccents = accents;
}

TEST_F(ConsolePage, FilterCountsMatches) {
    tab.addLine("> getinfo", ConsoleChannel::Command);
    tab.addLine("other", ConsoleChannel::Plain);
    h.runFrame(ui);
    // Matching ignores case, so GETINFO matches "> getinfo". visibleLines holds store indices of
    // the matching lines only, and folding is off while a filter is active.
    std::strcpy(tab.filterBuffer, "GETINFO");
    h.runFrame(ui);
    EXPECT_EQ(tab.matchCount, 1);
    ASSERT_EQ(tab.visibleLines.size(), 1u);
    EXPECT_EQ(tab.output.lineAt(tab.visibleLines[0]).text, "> getinfo");
    EXPECT_FALSE(tab.foldingEnabled);
    // An empty filter reports no matches and makes every stored line visible again.
    tab.filterBuffer[0] = '\0';
    h.runFrame(ui);
    EXPECT_EQ(tab.matchCount, 0);
    EXPECT_EQ(tab.visibleLines.size(), tab.output.lineCount());
}

TEST_F(ConsolePage, NoCatalogClosesTheReference) {
    h.runFrame(ui);
    // A reference opened with an executor that gives no catalog, or with no executor at all,
    // closes itself on the first draw.
    tab.refOpen = true;
    tab.renderCommandReferencePopup(&exec);
    EXPECT_FALSE(tab.refOpen);
    tab.refOpen = true;
    tab.renderCommandReferencePopup(nullptr);
    EXPECT_FALSE(tab.refOpen);
}

}  // namespace
}  // namespace quorvex::ui
