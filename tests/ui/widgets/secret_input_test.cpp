// The secret field in a headless ImGui: no undo, and a wipe that leaves
// nothing typed in ImGui's own buffers, cannot be undone by ImGui writing its
// copy back, and leaves ordinary fields alone.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/widgets/secret_input.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::ImGuiHarness;

// Searches the whole allocated capacity rather than only the current size, so leftover bytes past
// the end of the text are found too. It returns false when there is no buffer or the capacity is
// smaller than the text.
bool holds(const ImVector<char>& v, const std::string& text) {
    if (!v.Data || static_cast<std::size_t>(v.Capacity) < text.size()) return false;
    const char* begin = v.Data;
    const char* end = begin + v.Capacity;
    return std::search(begin, end, text.begin(), text.end()) != end;
}

class SecretInput : public ::testing::Test {
protected:
    void SetUp() override { quorvex::test::resetWidgetGlobals(); }

    ImGuiHarness h;
    // Zero-filled, so each field starts empty and null-terminated.
    char secret[64] = {};
    char plain[64] = {};
    bool focusSecret = true;
    bool focusPlain = false;
    // Each focus flag is cleared once it is used, so keyboard focus is requested in one frame
    // only.
    ImGuiHarness::Ui ui = [this] {
        ImGui::Begin("form");
        if (focusSecret) ImGui::SetKeyboardFocusHere();
        focusSecret = false;
        ui::SecretInputText("##secret", secret, sizeof(secret), ImGuiInputTextFlags_Password);
        if (focusPlain) ImGui::SetKeyboardFocusHere();
        focusPlain = false;
        ImGui::InputText("##plain", plain, sizeof(plain));
        ImGui::End();
    };
};

TEST_F(SecretInput, UndoIsOff) {
    h.runFrames(2, ui);
    h.typeText("abcd", ui);
    // Ctrl+Z would undo the typing if undo were on; the text has to stay "abcd".
    h.pressKey(ImGuiKey_Z, ui, ImGuiMod_Ctrl);
    EXPECT_STREQ(secret, "abcd");
}

TEST_F(SecretInput, WipeClearsEveryCopyAndNothingComesBack) {
    h.runFrames(2, ui);
    h.typeText("orchard", ui);
    h.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    h.typeText("lantern", ui);  // "orchard" goes to the undo store
    ASSERT_STREQ(secret, "lantern");

    // Wipes in the same frame, after the field has been drawn.
    h.runFrame([&] {
        ui();
        ui::WipeSecretInput(secret, sizeof(secret));
    });
    ImGuiContext& g = *GImGui;
    EXPECT_EQ(std::string(secret), "");
    // The wipe also releases the active field, so ImGui stops editing it.
    EXPECT_EQ(g.ActiveId, 0u) << "the field let go of its state";
    for (const char* text : {"lantern", "orchard"}) {
        // Checks ImGui's edit buffer, its revert copy and the state kept for a field that was just
        // deactivated, for both words.
        EXPECT_FALSE(holds(g.InputTextState.TextA, text)) << text;
        EXPECT_FALSE(holds(g.InputTextState.TextToRevertTo, text)) << text;
        EXPECT_FALSE(holds(g.InputTextDeactivatedState.TextA, text)) << text;
    }
    // Three more frames in which ImGui could write a kept copy back into the caller's buffer.
    h.runFrames(3, ui);
    EXPECT_STREQ(secret, "") << "ImGui wrote its copy back";
}

TEST_F(SecretInput, AnOrdinaryFieldInUseIsLeftAlone) {
    h.runFrames(2, ui);
    h.typeText("1234", ui);
    focusPlain = true;
    h.runFrames(2, ui);
    h.typeText("memo", ui);
    ASSERT_STREQ(plain, "memo");
    // After focus moves, the plain field is the active one.
    const ImGuiID plainId = GImGui->ActiveId;
    ASSERT_NE(plainId, 0u);

    // Called while an ordinary field is in use: that field must stay active and keep its text.
    ui::WipeSecretFieldCopies();
    EXPECT_EQ(GImGui->ActiveId, plainId);
    EXPECT_TRUE(holds(GImGui->InputTextState.TextA, "memo"));
    // Typing still goes into the plain field after the call.
    h.typeText("s", ui);
    EXPECT_STREQ(plain, "memos");
    EXPECT_STREQ(secret, "1234") << "the caller's buffer is the caller's to wipe";
    EXPECT_FALSE(ui::IsSecretFieldId(plainId));
}

}  // namespace
