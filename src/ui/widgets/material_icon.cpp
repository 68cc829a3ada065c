/*
 * Draws a named icon glyph centred on a point. The glyph comes from the shared icon table, except
 * for the pickaxe, which comes from its own font.
 */
#include "ui/widgets/material_icon.h"

#include "ui/theme/typography.h"
#include "ui/widgets/address_label_dialog.h"

namespace quorvex::ui {

namespace {

void drawCentred(ImDrawList* drawList, ImFont* font, float size, ImVec2 centre, ImU32 colour, const char* glyph) {
    // This is a single-line text box (wrap width 0); half of it is subtracted so the box centre
    // lands on centre.
    const ImVec2 box = font->CalcTextSizeA(size, 1000.0f, 0.0f, glyph);
    drawList->AddText(font, size, ImVec2(centre.x - box.x * 0.5f, centre.y - box.y * 0.5f), colour, glyph);
}

}  // namespace

void DrawMaterialIcon(ImDrawList* drawList, const std::string& name, ImVec2 centre, ImU32 colour, ImFont* font,
                      float size) {
    if (!drawList) return;
    // This is checked before the table lookup, so the pickaxe ignores the font passed in.
    if (name == "pickaxe") {
        // The table's pickaxe row has no glyph: the pickaxe font draws it.
        ImFont* pickaxe = Typography::instance().pickaxeFont(size);
        if (pickaxe) drawCentred(drawList, pickaxe, size, centre, colour, "\xEE\x80\x81");  // U+E001
        return;
    }
    const int row = FindMaterialIcon(name);
    if (row < 0 || !font) return;
    const char* glyph = MaterialIconTable[static_cast<std::size_t>(row)].glyph;
    if (!glyph || glyph[0] == '\0') return;
    drawCentred(drawList, font, size, centre, colour, glyph);
}

}  // namespace quorvex::ui
