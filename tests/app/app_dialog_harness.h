#pragma once
// The App's dialogs in a headless ImGui: the built-in UI schema, the overlay
// state reset around the test, and the controls the dialogs report through
// their item observer, found by name where the card has come to rest.
//
//   test::AppDialogHarness dialogs([&] { app.renderBackupDialog(); });
//   app.keyDialogItemObserver = dialogs.observer();
//   app.backupDialogOpen = true;
//   dialogs.press("create");
#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/overlay_dialog.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace quorvex::test {

// Every byte of the buffer is zero (also past its terminator).
inline bool allZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

class AppDialogHarness {
public:
    explicit AppDialogHarness(ImGuiHarness::Ui ui) : ui_(std::move(ui)) {
        EXPECT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::detail::ResetOverlayState();
    }
    ~AppDialogHarness() { ui::detail::ResetOverlayState(); }
    AppDialogHarness(const AppDialogHarness&) = delete;
    AppDialogHarness& operator=(const AppDialogHarness&) = delete;

    // For the dialogs' item observer: remembers each control's rectangle and
    // whether it was disabled, by name.
    std::function<void(const char*)> observer() {
        return [this](const char* name) {
            imgui.markLastItem(name);
            controls_[name] = (GImGui->LastItemData.ItemFlags & ImGuiItemFlags_Disabled) != 0;
        };
    }

    void frames(int n) { imgui.runFrames(n, ui_); }
    // Drawn in the last of a few frames (the card settles its height over them).
    bool shown(const std::string& name) {
        frames(9);
        controls_.clear();
        frames(1);
        return controls_.count(name) > 0;
    }
    bool disabled(const std::string& name) { return shown(name) && controls_[name]; }
    void press(const std::string& name) {
        ASSERT_TRUE(shown(name)) << name << " not drawn";
        imgui.click(imgui.itemCenter(name), ui_);
    }
    void type(const std::string& text) { imgui.typeText(text, ui_); }
    void key(ImGuiKey key) { imgui.pressKey(key, ui_); }
    void clickOutside() {
        frames(5);
        imgui.click(ImVec2(4.0f, 4.0f), ui_);
    }

    ImGuiHarness imgui;

private:
    ImGuiHarness::Ui ui_;
    std::map<std::string, bool> controls_;  // drawn in the latest frame: disabled
};

}  // namespace quorvex::test
