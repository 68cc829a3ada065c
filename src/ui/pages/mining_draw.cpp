/*
 * Small drawing helpers the mining panels share, each a direct wrapper around ImGui font, colour
 * or UI schema lookups.
 */
#include "ui/pages/mining_draw.h"

#include <algorithm>
#include <cfloat>

#include "ui/theme/ui_schema.h"

namespace quorvex::ui::mining_draw {

float sizeOf(ImFont* font) { return font ? font->LegacySize : ImGui::GetFontSize(); }

float textWidth(ImFont* font, float size, const char* text) {
    if (!font) return ImGui::CalcTextSize(text).x;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x;
}

ImU32 withAlpha(ImU32 colour, int alpha) {
    // Clears the alpha bits and ORs in the clamped alpha, so alpha 300 becomes 255 and the RGB
    // part stays as it was.
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

float schemaSize(const char* section, const char* key, float fallback) {
    const float v = UISchema::instance().get(section, key).size;
    // A negative size counts as absent and gives the fallback.
    return v >= 0.0f ? v : fallback;
}

}  // namespace quorvex::ui::mining_draw
