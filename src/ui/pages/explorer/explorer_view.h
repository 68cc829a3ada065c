#pragma once
// Drawing details the explorer page's pieces share. Main thread only, inside
// an ImGui frame.
#include <string>

#include <imgui.h>

namespace quorvex::ui {

inline constexpr const char* kExplorerSection = "tabs.explorer";

// The palette's var(--secondary-light), re-read when the schema changes.
ImU32 explorerSecondaryLight();
// "Loading" and zero to three dots, one more every third of a second, in the
// disabled text colour.
void drawExplorerLoadingText();
// "... showing first 100 of N".
std::string explorerShowingFirstLine(int total);

}  // namespace quorvex::ui
