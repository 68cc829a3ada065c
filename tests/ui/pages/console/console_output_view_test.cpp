// The console's output view drawn in the headless ImGui harness: fold arrows,
// following and the badge, keyboard and mouse selection with copying, and the
// context menu's word.
#include "ui/pages/console/console_tab.h"

#include "fake_console_executor.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_output_layout.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

// Fixture for every test: a headless harness with a 1280x1200 display, one ConsoleTab, a fake
// executor, and a ui callback that draws the tab in an undecorated window filling the display, so
// each frame lays out the whole view.
class ConsoleOutputView : public ::testing::Test {
protected:
    void SetUp() override {
        // The built-in schema must load before anything is drawn; if it fails, the test stops
        // here.
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "test"));
        Layout::refreshTokens();
        reset();
    }
    void TearDown() override { reset(); }
    // These switches are globals shared by every ConsoleTab, so they are reset before and after
    // each test to keep one test's filters, zoom or tracing from leaking into the next.
    static void reset() {
        consoleZoom = 1.0f;
        consoleShowDaemonOutput = true;
        consoleErrorsOnly = false;
        consoleShowRpcTrace = false;
        consoleShowAppOutput = true;
        rpc::RPCClient::setTraceEnabled(false);
    }

    // Maps a store line to its index in the visible list, which is the index that layout.tops and
    // layout.rows use; a hidden line records a failure without ending the test.
    std::size_t visibleIndexOf(std::uint32_t storeLine) const {
        const auto it = std::find(tab.visibleLines.begin(), tab.visibleLines.end(), storeLine);
        EXPECT_NE(it, tab.visibleLines.end()) << "line " << storeLine << " not visible";
        return static_cast<std::size_t>(it - tab.visibleLines.begin());
    }

    // Screen point on a store line's fold arrow, from the last frame's layout.
    ImVec2 arrowOf(std::uint32_t storeLine) const {
        const ConsoleOutputFrame& f = tab.outputFrame;
        const std::size_t v = visibleIndexOf(storeLine);
        // The arrow sits in the gutter left of originX: half a gutter to the left, and half a line
        // height below the top of the line's first row.
        return ImVec2(f.originX - 0.5f * f.gutter, f.originY + tab.layout.tops[v] + 0.5f * f.lineHeight);
    }

    // Screen point just right of a byte's left edge, inside its half.
    ImVec2 textPoint(std::uint32_t storeLine, std::uint32_t column) const {
        const ConsoleOutputFrame& f = tab.outputFrame;
        const std::size_t v = visibleIndexOf(storeLine);
        const std::vector<ConsoleLayoutRow>& rows = tab.layout.rows[v];
        std::size_t r = 0;
        while (r + 1 < rows.size() && rows[r + 1].start <= column) ++r;
        const std::string& text = tab.output.lineAt(storeLine).text;
        const ImFontConsoleMeasure measure(f.font, f.fontSize);
        // The width is measured from the row's first byte up to the column with the frame's own
        // font and size; the extra pixel in the next line lands inside the byte rather than on its
        // edge.
        const float x = measure.textWidth(text.data() + rows[r].start, text.data() + column);
        return ImVec2(f.originX + x + 1.0f, f.originY + tab.layout.tops[v] + rows[r].top + 0.5f * f.lineHeight);
    }

    // The tests move the mouse here before wheel and key input so that the input lands on the
    // output view.
    ImVec2 viewCentre() const {
        const ConsoleOutputFrame& f = tab.outputFrame;
        return ImVec2(0.5f * (f.viewMinX + f.viewMaxX), 0.5f * (f.viewMinY + f.viewMaxY));
    }

    // Every store line, welcome lines included, is joined by '\n' with no trailing newline; this
    // is the text that Ctrl+A followed by Ctrl+C should copy.
    std::string joinedStore() const {
        std::string all;
        for (std::size_t i = 0; i < tab.output.lineCount(); ++i) {
            if (i) all += '\n';
            all += tab.output.lineAt(i).text;
        }
        return all;
    }

    test::ImGuiHarness h{test::ImGuiHarnessOptions{ImVec2(1280.0f, 1200.0f)}};
    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    test::ImGuiHarness::Ui ui = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(h.displaySize());
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        tab.render(exec);
        ImGui::End();
    };
};

// A 50-line result: "{", 48 members and "}".
std::string fiftyLineJson() {
    std::string json = "{\n";
    // Keys k0 to k47 each get a comma except the last; with the braces that makes 50 lines.
    for (int i = 0; i < 48; ++i) json += "    \"k" + std::to_string(i) + "\": " + std::to_string(i) + (i < 47 ? ",\n" : "\n");
    return json + "}";
}

TEST_F(ConsoleOutputView, FoldArrowHidesAJsonResult) {
    // With RPC trace lines shown the view is unfiltered, and folding needs that, as the end of
    // this test shows.
    consoleShowRpcTrace = true;
    tab.appendCommandResult(fiftyLineJson(), false);
    h.runFrames(2, ui);
    const std::uint32_t open = 3;  // after the welcome lines
    ASSERT_EQ(tab.output.lineAt(open).text, "{");
    ASSERT_EQ(tab.output.lineAt(open).foldSpan, 49);
    ASSERT_TRUE(tab.foldingEnabled);
    // Three welcome lines plus the 50 result lines.
    ASSERT_EQ(tab.visibleLines.size(), 53u);

    h.click(arrowOf(open), ui);
    h.runFrame(ui);
    EXPECT_TRUE(tab.output.lineAt(open).collapsed);
    // Collapsing hides the 49 lines that follow the opener, so only the welcome lines and the "{"
    // stay visible.
    EXPECT_EQ(tab.visibleLines, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(consoleCollapsedSuffix(tab.output.lineAt(open).text), " ... }");
    // A click on the arrow toggles the fold without starting a text selection.
    EXPECT_FALSE(tab.selection.active);

    h.click(arrowOf(open), ui);
    h.runFrame(ui);
    EXPECT_FALSE(tab.output.lineAt(open).collapsed);
    EXPECT_EQ(tab.visibleLines.size(), 53u);

    // With RPC lines hidden the view is filtered: no arrows, nothing folds.
    consoleShowRpcTrace = false;
    h.runFrame(ui);
    EXPECT_FALSE(tab.foldingEnabled);
    // arrowOf still reads the previous frame's layout, so this clicks where the arrow used to be;
    // with folding off, nothing toggles.
    h.click(arrowOf(open), ui);
    h.runFrame(ui);
    EXPECT_FALSE(tab.output.lineAt(open).collapsed);

    // Folded earlier, shown whole while filtered.
    tab.output.lineAt(open).collapsed = true;
    // Bumping the generation makes the tab rebuild its visible lines, which shows that a fold is
    // ignored while the view is filtered.
    ++tab.output.generation;
    h.runFrame(ui);
    EXPECT_EQ(tab.visibleLines.size(), 53u);
}

TEST_F(ConsoleOutputView, WheelStopsFollowingUntilBackAtTheBottom) {
    // 300 lines make the content taller than the view, so there is room to scroll.
    for (int i = 0; i < 300; ++i) tab.addLine("line " + std::to_string(i), ConsoleChannel::Plain);
    h.runFrames(3, ui);
    ASSERT_TRUE(tab.following);
    ASSERT_GT(tab.outputFrame.scrollMaxY, 0.0f);
    EXPECT_NEAR(tab.outputFrame.scrollY, tab.outputFrame.scrollMaxY, 1.0f);

    h.moveMouse(viewCentre(), ui);
    // One notch up ends following and starts a hold-off timer.
    h.wheel(1.0f, ui);
    EXPECT_FALSE(tab.following);
    EXPECT_GT(tab.holdOff, 0.0f);

    // Only lines that pass the filter count as new.
    consoleShowDaemonOutput = false;
    for (int i = 0; i < 4; ++i) tab.addLine("new " + std::to_string(i), ConsoleChannel::Plain);
    for (int i = 0; i < 3; ++i) tab.addLine("node " + std::to_string(i), ConsoleChannel::Daemon);
    h.runFrames(60, ui);  // a second: the hold-off ran out, but the view stays scrolled up
    EXPECT_FALSE(tab.following);
    EXPECT_EQ(tab.newLineCount, 4);
    // The view is still more than one and a half font sizes above the bottom, so it did not snap
    // back on its own.
    EXPECT_LT(tab.outputFrame.scrollY, tab.outputFrame.scrollMaxY - 1.5f * tab.outputFrame.fontSize);

    // Back at the bottom by the wheel: following resumes.
    h.wheel(-5.0f, ui);
    h.runFrames(60, ui);
    EXPECT_TRUE(tab.following);
    EXPECT_EQ(tab.newLineCount, 0);

    // Scrolled up again, the badge takes the view back.
    h.wheel(3.0f, ui);
    tab.addLine("one more", ConsoleChannel::Plain);
    h.runFrames(2, ui);
    ASSERT_EQ(tab.newLineCount, 1);
    const ConsoleOutputFrame& f = tab.outputFrame;
    const float scale = Layout::currentEffectiveScale();
    // The badge sits at the bottom centre of the view, 20 scaled pixels above its lower edge;
    // clicking it restores following and clears the count.
    h.click(ImVec2(0.5f * (f.viewMinX + f.viewMaxX), f.viewMaxY - 20.0f * scale), ui);
    EXPECT_TRUE(tab.following);
    EXPECT_EQ(tab.newLineCount, 0);
}

TEST_F(ConsoleOutputView, CtrlASelectsAllAndCtrlCCopies) {
    tab.addLine("alpha", ConsoleChannel::Plain);
    tab.addLine("beta gamma", ConsoleChannel::Error);
    h.runFrame(ui);
    h.moveMouse(viewCentre(), ui);
    h.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    EXPECT_TRUE(tab.selection.active);
    // The clipboard is preset so that the check below proves Ctrl+C wrote to it.
    ImGui::SetClipboardText("before");
    h.pressKey(ImGuiKey_C, ui, ImGuiMod_Ctrl);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), joinedStore());
    // 16 bytes is "alpha", a newline and "beta gamma"; the Error channel of the second line does
    // not change the copied text.
    EXPECT_EQ(joinedStore().substr(joinedStore().size() - 16), "alpha\nbeta gamma");
}

TEST_F(ConsoleOutputView, DragAcrossWrappedLinesCopiesTheVisibleText) {
    std::string longLine = "wrap:";
    for (int i = 0; i < 60; ++i) longLine += " word" + std::to_string(i);
    tab.addLine(longLine, ConsoleChannel::Plain);
    tab.addLine("hidden middle", ConsoleChannel::Plain);
    tab.addLine("wrap end line", ConsoleChannel::Plain);
    h.runFrames(2, ui);
    const std::uint32_t first = 3;
    const std::uint32_t last = 5;
    ASSERT_GT(tab.layout.rows[visibleIndexOf(first)].size(), 1u) << "the long line wraps";

    // From the middle of the long line's second row to the middle of the last line.
    const std::uint32_t startColumn = tab.layout.rows[visibleIndexOf(first)][1].start + 5;
    h.moveMouse(textPoint(first, startColumn), ui);
    // Press, move and release make a drag; the end point falls before byte 4 of "wrap end line",
    // so only "wrap" of that line is selected.
    h.mouseDown(0, ui);
    h.moveMouse(textPoint(last, 4), ui);
    h.mouseUp(0, ui);
    ASSERT_TRUE(tab.selection.active);
    EXPECT_FALSE(tab.selection.dragging);
    EXPECT_EQ(tab.selectedText(), longLine.substr(startColumn) + "\nhidden middle\nwrap");

    // The filter hides the middle line: the copy holds the visible parts only.
    std::snprintf(tab.filterBuffer, sizeof(tab.filterBuffer), "wrap");
    h.runFrame(ui);
    h.moveMouse(viewCentre(), ui);
    h.pressKey(ImGuiKey_C, ui, ImGuiMod_Ctrl);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), longLine.substr(startColumn) + "\nwrap");

    // A click without a drag clears the selection.
    h.click(textPoint(last, 2), ui);
    EXPECT_FALSE(tab.selection.active);
}

TEST_F(ConsoleOutputView, RightClickTakesTheWordUnderTheMouse) {
    const std::string word(22, 'b');
    tab.addLine("hash " + word + " end", ConsoleChannel::Plain);
    h.runFrames(2, ui);
    // "hash " takes five bytes, so the word covers columns 5 to 26 and column 9 lies inside it;
    // button 1 is the right button.
    h.click(textPoint(3, 9), ui, 1);
    EXPECT_EQ(tab.contextWord, word);
    EXPECT_EQ(consoleContextWordShown(tab.contextWord), word);
    EXPECT_FALSE(GImGui->OpenPopupStack.empty());
    // A left click, here on the blank after "hash", dismisses the open context menu.
    h.click(textPoint(3, 4), ui);  // closes the menu
    EXPECT_TRUE(GImGui->OpenPopupStack.empty());

    // On the blank after "hash", the word taken is the one that ends there.
    h.click(textPoint(3, 4), ui, 1);  // on the blank after "hash"
    EXPECT_EQ(tab.contextWord, "hash");
}

}  // namespace
}  // namespace quorvex::ui
