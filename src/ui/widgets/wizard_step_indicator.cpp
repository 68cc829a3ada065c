/*
 * Draws one wizard card's frame on a draw list split into channels. The glass panel goes on the
 * background channel, and the active card also gets a fading shadow there. The overlay channel
 * gets the active card's outline or the other cards' dimming fill. Channel 1 is left current for
 * the card's content.
 */
#include "ui/widgets/wizard_step_indicator.h"

#include "ui/theme/color_scheme.h"
#include "ui/widgets/glass.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

int wizardShadowAlpha(float d, float u) {
    const double sigma = 2.4 * u;
    // Gaussian falloff with a peak alpha of 34 at the card's edge and sigma of 2.4u. At u = 1 and
    // d = 6 (the outermost ring), the alpha is 34 * exp(-36 / 11.52), about 1.5, which rounds to
    // 1.
    return static_cast<int>(std::lround(34.0 * std::exp(-(static_cast<double>(d) * d) / (2.0 * sigma * sigma))));
}

namespace {

ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

void drawShadow(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding, float u) {
    const float spread = 6.0f * u;
    // The current clip grown by the spread, no larger than the card's shadow
    // box nor the viewport.
    const ImVec4 clip = dl->_ClipRectStack.back();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 cmin(std::max({clip.x - spread, min.x - spread, vp->Pos.x}),
                      std::max({clip.y - spread, min.y - spread, vp->Pos.y}));
    const ImVec2 cmax(std::min({clip.z + spread, max.x + spread, vp->Pos.x + vp->Size.x}),
                      std::min({clip.w + spread, max.y + spread, vp->Pos.y + vp->Size.y}));
    // Nothing is drawn when the card lies more than the spread outside the current clip.
    if (cmax.x <= cmin.x || cmax.y <= cmin.y) return;
    // intersect_with_current is false because the rect already holds the current clip grown by the
    // spread. This lets the shadow spill up to the spread past the current clip.
    dl->PushClipRect(cmin, cmax, false);
    for (int i = 0; i <= 5; ++i) {
        const float d = static_cast<float>(i) * spread / 5.0f;
        const int alpha = wizardShadowAlpha(d, u);
        if (alpha <= 0) continue;
        dl->AddRect(ImVec2(min.x - d, min.y - d), ImVec2(max.x + d, max.y + d), IM_COL32(50, 53, 58, alpha),
                    rounding + d, 0, 1.3f * u);
    }
    dl->PopClipRect();
}

}  // namespace

// Any state other than 1 takes the plain branch, and only 2 gets the lighter fill. Any other value
// is drawn as upcoming.
void wizardStepIndicator(float left, float width, float top, float bottom, int state, float u) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ColorScheme& scheme = GetColorScheme();
    const ImVec2 min(left, top);
    const ImVec2 max(left + width, bottom);
    const float rounding = 12.0f * u;
    GlassPanelSpec spec;
    spec.rounding = rounding;
    spec.fillAlpha = 18;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;

    dl->ChannelsSetCurrent(0);
    if (state == 1) {
        drawShadow(dl, min, max, rounding, u);
        DrawGlassPanel(dl, min, max, spec);
        dl->ChannelsSetCurrent(2);
        dl->AddRect(min, max, scheme.primary, rounding, 0, 1.5f * u);
    } else {
        DrawGlassPanel(dl, min, max, spec);
        dl->ChannelsSetCurrent(2);
        dl->AddRectFilled(min, max, withAlpha(scheme.surface, state == 2 ? 70 : 115), rounding);
    }
    dl->ChannelsSetCurrent(1);
}

}  // namespace quorvex::ui
