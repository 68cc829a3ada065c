// The harness itself: frames run headless, fonts bake on the CPU, and the
// input helpers reach real widgets.
#include "harness/imgui_harness.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
