#pragma once
// Draws a Material icon of the shared icon table by its name. Main thread
// only, inside an ImGui frame.
#include <string>

#include <imgui.h>

namespace quorvex::ui {

// The icon of a MaterialIconTable name centred on a point in the icon font at
// size pixels; "pickaxe" comes from the pickaxe font of that size. An unknown
// name, a row without glyph, a null font or a null draw list draw nothing.
void DrawMaterialIcon(ImDrawList* drawList, const std::string& name, ImVec2 centre, ImU32 colour, ImFont* font,
                      float size);

}  // namespace quorvex::ui
