// The harness itself: frames run headless, fonts bake on the CPU, and the
// input helpers reach real widgets.
#include "harness/imgui_harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "ui/widgets/error_recovery.h"
#include "ui/widgets/toolkit_errors.h"

namespace {

using quorvex::test::ImGuiHarness;
using quorvex::test::ImGuiHarnessOptions;

TEST(ImGuiHarness, RunsFramesWithFixedSizeAndTime) {
    ImGuiHarnessOptions options;
    options.displaySize = ImVec2(800.0f, 600.0f);
    options.deltaTime = 0.25f;
    ImGuiHarness h(options);
    ImVec2 viewport;
    h.runFrames(4, [&] { viewport = ImGui::GetMainViewport()->Size; });
    EXPECT_EQ(h.frameCount(), 4);
    EXPECT_FLOAT_EQ(viewport.x, 800.0f);
    EXPECT_FLOAT_EQ(viewport.y, 600.0f);
    EXPECT_DOUBLE_EQ(ImGui::GetTime(), 1.0);

    h.setDisplaySize(ImVec2(480.0f, 380.0f));
    h.runFrame([&] { viewport = ImGui::GetMainViewport()->Size; });
    EXPECT_FLOAT_EQ(viewport.x, 480.0f);
}

TEST(ImGuiHarness, BuildsTheFontAtlasAndServesTextures) {
    ImGuiHarness h;
    // A new window is measured on its first frame and drawn from the second.
    h.runFrames(2, [] {
        ImGui::Begin("text");
        ImGui::TextUnformatted("Quorvex 0123456789");
        ImGui::End();
    });
    EXPECT_GE(h.texturesCreated(), 1);
    ASSERT_NE(h.drawData(), nullptr);
    EXPECT_GT(h.drawData()->TotalVtxCount, 0);
    // A new font size bakes more glyphs; the frame still completes.
    h.runFrame([] {
        ImGui::Begin("text");
        ImGui::PushFont(nullptr, 31.0f);
        ImGui::TextUnformatted("Larger");
        ImGui::PopFont();
        ImGui::End();
    });
    EXPECT_EQ(h.frameCount(), 3);
}

TEST(ImGuiHarness, ClickReachesAButton) {
    ImGuiHarness h;
    int pressed = 0;
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::Begin("buttons", nullptr, ImGuiWindowFlags_NoSavedSettings);
        if (ImGui::Button("Press me")) ++pressed;
        h.markLastItem("press");
        ImGui::End();
    };
    h.runFrame(ui);
    const ImVec2 center = h.itemCenter("press");
    ASSERT_GT(center.x, 10.0f);
    h.click(center, ui);
    EXPECT_EQ(pressed, 1);
    // A click beside the button does nothing.
    h.click(ImVec2(700, 500), ui);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(h.itemCenter("missing").x, -1.0f);
}

TEST(ImGuiHarness, TypesIntoAFocusedField) {
    ImGuiHarness h;
    char buffer[64] = "";
    auto ui = [&] {
        ImGui::Begin("form");
        ImGui::InputText("##field", buffer, sizeof(buffer));
        h.markLastItem("field");
        ImGui::End();
    };
    h.runFrame(ui);
    h.click(h.itemCenter("field"), ui);
    h.typeText("t1 \xC3\xA9", ui);  // includes a two-byte character
    EXPECT_EQ(std::string(buffer), "t1 \xC3\xA9");
    h.pressKey(ImGuiKey_Backspace, ui);
    EXPECT_EQ(std::string(buffer), "t1 ");
    h.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);  // select all
    h.typeText("x", ui);
    EXPECT_EQ(std::string(buffer), "x");
}

TEST(ImGuiHarness, TwoHarnessesKeepTheirOwnContexts) {
    ImGuiHarness a;
    {
        ImGuiHarness b;
        b.runFrame();
        EXPECT_EQ(ImGui::GetCurrentContext(), b.context());
    }
    a.runFrame();
    EXPECT_EQ(ImGui::GetCurrentContext(), a.context());
    EXPECT_EQ(a.frameCount(), 1);
}

// The text a frame drew is read back from its vertices: what was drawn is
// found, what was clipped away or never drawn is not.
TEST(ImGuiHarnessDrawnText, ReadsBackWhatTheFrameDrew) {
    ImGuiHarness h;
    bool hidden = false;
    const auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("w");
        ImGui::TextUnformatted("Hello drawn world");
        ImGui::GetWindowDrawList()->AddText(ImVec2(20, 100), IM_COL32_WHITE, "by the draw list");
        if (!hidden) ImGui::Button("Press me");
        ImGui::End();
    };
    h.runFrames(2, ui);
    EXPECT_TRUE(quorvex::test::textDrawn(h.drawData(), "Hello drawn world"));
    EXPECT_TRUE(quorvex::test::textDrawn(h.drawData(), "by the draw list"));
    EXPECT_TRUE(quorvex::test::textDrawn(h.drawData(), "Press me"));
    EXPECT_FALSE(quorvex::test::textDrawn(h.drawData(), "Goodbye"));
    hidden = true;
    h.runFrames(2, ui);
    EXPECT_FALSE(quorvex::test::textDrawn(h.drawData(), "Press me")) << "not drawn any more";
    EXPECT_NE(quorvex::test::drawnText(h.drawData()).find("Hellodrawnworld"), std::string::npos);
}

// Each run comes with the rectangle its glyphs cover on screen.
TEST(ImGuiHarnessDrawnText, RunsComeWithTheirPlaceOnScreen) {
    ImGuiHarness h;
    const auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::GetWindowDrawList()->AddText(ImVec2(40, 100), IM_COL32_WHITE, "left text");
        ImGui::GetWindowDrawList()->AddText(ImVec2(200, 180), IM_COL32_WHITE, "lower");
        ImGui::End();
    };
    h.runFrames(2, ui);
    const float size = ImGui::GetFontSize();
    const ImVec2 width = ImGui::CalcTextSize("left text");
    int found = 0;
    for (const quorvex::test::DrawnTextBox& box : quorvex::test::drawnTextBoxes(h.drawData())) {
        if (box.text == "left text") {
            ++found;
            EXPECT_GE(box.min.x, 40.0f);
            EXPECT_LE(box.max.x, 40.0f + width.x);
            EXPECT_GE(box.min.y, 100.0f);
            EXPECT_LE(box.max.y, 100.0f + size);
        } else if (box.text == "lower") {
            ++found;
            EXPECT_GE(box.min.x, 200.0f);
            EXPECT_GE(box.min.y, 180.0f);
            EXPECT_LE(box.max.y, 180.0f + size);
        }
    }
    EXPECT_EQ(found, 2);
}

}  // namespace

// A misuse ImGui can recover from (the red box of the shipped build) fails
// the test that causes it; a recovery after an exception is not reported
// again; the program's log takes each distinct report once.
namespace toolkit_errors {

using quorvex::test::ImGuiHarness;
using quorvex::test::ImGuiHarnessOptions;

// The cursor moved past a child's end with nothing submitted there.
void growByCursor() {
    ImGui::Begin("grow");
    ImGui::BeginChild("##list", ImVec2(200.0f, 100.0f));
    ImGui::Button("row");
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 40.0f);
    ImGui::EndChild();
    ImGui::End();
}

TEST(ImGuiHarnessToolkitErrors, AMisuseFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ImGuiHarness h;
            h.runFrame(growByCursor);
        },
        "SetCursorPos()/SetCursorScreenPos() to extend window/parent boundaries");
}

TEST(ImGuiHarnessToolkitErrors, ReportsAreReadableWhenExpected) {
    ImGuiHarnessOptions options;
    options.failOnToolkitErrors = false;
    ImGuiHarness h(options);
    h.runFrames(2, growByCursor);
    const std::size_t reports = h.toolkitErrors().size();
    ASSERT_GE(reports, 1u);
    EXPECT_NE(h.toolkitErrors()[0].find("In window 'grow/##list_"), std::string::npos) << h.toolkitErrors()[0];
    // No tooltip of ImGui's own: the only windows are the test's.
    EXPECT_EQ(quorvex::test::drawnWindow("##Tooltip"), nullptr);

    // The same list with its row submitted where the cursor went: nothing.
    h.runFrames(2, [] {
        ImGui::Begin("grow");
        ImGui::BeginChild("##list", ImVec2(200.0f, 100.0f));
        ImGui::Button("row");
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 40.0f);
        ImGui::Dummy(ImVec2(0.0f, 0.0f));
        ImGui::EndChild();
        ImGui::End();
    });
    EXPECT_EQ(h.toolkitErrors().size(), reports);
}

TEST(ImGuiHarnessToolkitErrors, RecoveryAfterAnExceptionIsNotReportedAgain) {
    ImGuiHarness h;
    h.runFrame([] {
        ImGui::Begin("page");
        ImGuiErrorRecoveryState state;
        ImGui::ErrorRecoveryStoreState(&state);
        ImGui::BeginChild("##inner");
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
        // A throw here would leave both open; the page's handler rewinds them.
        quorvex::ui::recoverImGuiState(state);
        ImGui::End();
    });
    EXPECT_TRUE(h.toolkitErrors().empty());
}

TEST(ToolkitErrorOnce, OneLinePerDistinctReport) {
    quorvex::ui::ToolkitErrorOnce once;
    EXPECT_EQ(once.take("a/##list_1", "Code uses SetCursorPos()\nPlease submit"),
              "In window 'a/##list_1': Code uses SetCursorPos() Please submit");
    EXPECT_EQ(once.take("a/##list_1", "Code uses SetCursorPos()\nPlease submit"), "") << "every frame after: nothing";
    EXPECT_NE(once.take("b", "Code uses SetCursorPos()\nPlease submit"), "") << "another window";
    EXPECT_NE(once.take("a/##list_1", "Missing End()"), "") << "another message";
    EXPECT_NE(once.take(nullptr, nullptr), "");

    quorvex::ui::ToolkitErrorOnce flood;
    for (std::size_t i = 0; i < quorvex::ui::ToolkitErrorOnce::kLimit; ++i)
        ASSERT_NE(flood.take("w", std::to_string(i).c_str()), "");
    EXPECT_NE(flood.take("w", "one more").find("further reports not logged"), std::string::npos);
    EXPECT_EQ(flood.take("w", "and another"), "");
    EXPECT_EQ(flood.take("w", "0"), "") << "an early one is still known";
}

}  // namespace toolkit_errors
