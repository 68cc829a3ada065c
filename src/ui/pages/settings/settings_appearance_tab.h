#pragma once
// Where the Appearance tab's last frame put its Theme list and its sliders
// (screen pixels), for tests that drive them.
#include <imgui.h>

namespace quorvex::ui {

struct SettingsAppearanceLayout {
    ImVec2 themeComboMin, themeComboMax;
    ImVec2 fontScaleMin, fontScaleMax;
    ImVec2 effectsToggleMin, effectsToggleMax;
    // Zero while the advanced effects are closed.
    ImVec2 blurMin, blurMax;
};
const SettingsAppearanceLayout& settingsAppearanceLayout();

}  // namespace quorvex::ui
