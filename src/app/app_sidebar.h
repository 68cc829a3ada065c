#pragma once
// The navigation sidebar's sizes (components.sidebar of the UI schema) and
// where its parts go on screen. Main thread, inside an ImGui frame.
#include "app/sidebar_rules.h"

#include <array>

#include <imgui.h>

namespace quorvex {

namespace ui {

// Size of components.sidebar.<key>, or fallback when unset; unscaled.
float sidebarMetric(const char* key, float fallback);

}  // namespace ui

// Screen rectangles of the sidebar drawn as a child at origin.
struct SidebarGeometry {
    float expansion = 1.0f;
    bool labelled = true;
    sidebar_rules::Plan plan;
    ImVec2 panelMin, panelMax;
    ImVec2 collapseMin, collapseMax;
    ImVec2 exitMin, exitMax;
    // By row; the hidden rows stay empty.
    std::array<ImVec2, kNavItems.size()> itemMin{}, itemMax{};
};

// The layout for a sidebar of width x height; the item inset follows the
// collapsed flag, the labels the width.
SidebarGeometry sidebarGeometry(const ImVec2& origin, float width, float height, bool collapsed);

// Where the last drawn sidebar put an item's icon and label (screen
// rectangles, the label at the size it was drawn); empty for rows it did not
// draw with a label (hidden rows, the icon rail).
struct SidebarDrawnItem {
    ImVec2 iconMin, iconMax;
    ImVec2 labelMin, labelMax;
    float labelSize = 0.0f;  // 0: no label drawn
};
const std::array<SidebarDrawnItem, kNavItems.size()>& sidebarDrawnItems();

}  // namespace quorvex
