#pragma once
// One frosted-glass surface as the acrylic back end draws it. The only
// definition of the record: themes build sets of these, glass panels hand
// them to ImGuiAcrylic::DrawAcrylicRect. Kept free of GL so any UI code can
// include it.
#include <imgui.h>

namespace quorvex::ui {

struct AcrylicMaterial {
    ImVec4 tint{0.10f, 0.10f, 0.12f, 0.95f};  // colour of the tinted fallback
    float tintOpacity = 0.75f;                 // multiplies the tint alpha
    float luminosityOpacity = 0.6f;            // carried for themes; not drawn
    float blurRadius = 30.0f;                  // before the user's blur strength
    bool absoluteRadius = false;  // use blurRadius as it is, not times the user's blur strength
    float noiseOpacity = 0.02f;   // grain strength, times the global noise opacity
    // Solid colour when blur is off or unavailable; its alpha also sets the
    // alpha of the blurred image.
    ImVec4 fallbackColor{0.12f, 0.12f, 0.14f, 1.0f};
    bool enabled = true;  // false: always the solid fallback colour
};

} // namespace quorvex::ui
