/*
 * Draws a progress bar at the cursor in the window's draw list: a faint rounded track, a
 * primary-coloured fill clamped by barFraction, then a dummy item that reserves the bar's space so
 * layout continues below it.
 */
#include "ui/pages/downloads/download_bar.h"

#include <imgui.h>

#include "ui/pages/downloads/bootstrap_rules.h"
#include "ui/theme/color_scheme.h"

namespace quorvex::ui {

void DrawDownloadBar(float percent, float s) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = 8.0f * s;
    const float rounding = 4.0f * s;
    dl->AddRectFilled(at, ImVec2(at.x + width, at.y + height), IM_COL32(255, 255, 255, 30), rounding);
    const float fraction = bootstrap_rules::barFraction(percent);
    // Skipped at zero, so no zero-width rounded rect is drawn over the track.
    if (fraction > 0.0f) {
        dl->AddRectFilled(at, ImVec2(at.x + width * fraction, at.y + height), GetColorScheme().primary, rounding);
    }
    ImGui::Dummy(ImVec2(width, height));
}

}  // namespace quorvex::ui
