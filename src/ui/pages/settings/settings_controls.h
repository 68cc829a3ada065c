#pragma once
// Small layout helpers the settings page's tabs share. Main thread only,
// inside a frame.
#include <string>

#include <imgui.h>

namespace quorvex::ui {

// The translated text of key followed by "##" and id, so a translated label
// keeps a stable ImGui identifier.
std::string settingsLabelId(const char* key, const char* id);

// While the last item is hovered: the tooltip naming the user themes folder
// that the theme list's refresh scans.
void themeFolderTooltipOnHover();

// An invisible button of the given size drawn as a tile: rounded fill and
// outline, the icon glyph at the left and the label after it. True when
// clicked.
bool settingsTileButton(ImDrawList* drawList, float x, float y, float width, float height, const char* id,
                        const char* label, const char* icon);

// Tiles two per row in the current window, from the cursor position at
// construction.
class SettingsTileGrid {
public:
    SettingsTileGrid(float columnWidth, float rowHeight, float gap);
    bool next(const char* id, const char* label, const char* icon);
    // Moves the cursor below the last row.
    void finish();

private:
    ImVec2 origin_;
    float columnWidth_;
    float rowHeight_;
    float gap_;
    int index_ = 0;
};

// Places checkboxes in a flow: the next one stays on the current line while
// its box and label still fit in the width, else it starts a new line.
class SettingsCheckboxFlow {
public:
    explicit SettingsCheckboxFlow(float width);
    // Call before drawing each checkbox with its visible label.
    void place(const char* label);

private:
    float width_;
    float lineStartX_;
    float used_ = 0.0f;
    bool first_ = true;
};

}  // namespace quorvex::ui
