#pragma once
// Small drawing helpers the mining page's panels share. Main thread only.
#include <imgui.h>

namespace quorvex::ui::mining_draw {

// A font's own size; the current font size for null.
float sizeOf(ImFont* font);
// Text width in a font at a size (the current font for null).
float textWidth(ImFont* font, float size, const char* text);
// The colour with its alpha replaced (clamped to 0..255).
ImU32 withAlpha(ImU32 colour, int alpha);
// The size of section.key in the UI schema; the fallback when absent.
float schemaSize(const char* section, const char* key, float fallback);

}  // namespace quorvex::ui::mining_draw
