#pragma once
// The settings page: the tab pills, the scrolling body with its edge fade,
// the active tab, then the page's confirmation dialogs. Main thread only.
#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Draws the page for one frame.
void RenderSettingsPage(App* app);

inline constexpr int kSettingsTabCount = 7;

// Where the last frame put the tab bar and the body (screen pixels).
struct SettingsPageLayout {
    ImVec2 pillMin[kSettingsTabCount];
    ImVec2 pillMax[kSettingsTabCount];
    int pillRows = 0;
    float dividerY = 0.0f;
    ImVec2 bodyMin;
    ImVec2 bodyMax;
};
const SettingsPageLayout& settingsPageLayout();

}  // namespace quorvex::ui
