/*
 * Single-line input fields that show long text elided in the middle while idle and the full text
 * while the user works in them. ReadOnlyField feeds ImGui::InputText a buffer rebuilt each frame,
 * the full text while the field is active and truncateMiddle's form otherwise. EditableField draws
 * ImGui's own field with its text made transparent when eliding, then paints truncateMiddle's form
 * at the same spot.
 */
#include "ui/widgets/read_only_field.h"

#include <cfloat>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets/small_widgets.h"

namespace quorvex::ui {

void ReadOnlyField(const char* id, std::string_view text, float width) {
    // Selecting and copying work on the whole text: a read-only field reads
    // its buffer every frame.
    const bool selecting = ImGui::GetActiveID() == ImGui::GetID(id);
    // CalcItemWidth below reads this width to find the room for text inside the frame padding.
    ImGui::SetNextItemWidth(width);
    const float room = ImGui::CalcItemWidth() - 2.0f * ImGui::GetStyle().FramePadding.x;
    std::string shown =
        selecting ? std::string(text) : truncateMiddle(text, ImGui::GetFont(), ImGui::GetFontSize(), room);
    // Set again right before InputText so the field itself is laid out at the given width.
    ImGui::SetNextItemWidth(width);
    // A copy in a local string is handed over; the read-only flag keeps ImGui from writing it, and
    // size + 1 counts the terminator the string keeps.
    ImGui::InputText(id, shown.data(), shown.size() + 1, ImGuiInputTextFlags_ReadOnly);
}

bool EditableField(const char* id, char* buffer, std::size_t size, ImGuiInputTextFlags flags) {
    // Compared by ID before InputText so the elided overlay is skipped while the user edits or
    // selects.
    const bool editing = ImGui::GetActiveID() == ImGui::GetID(id);
    ImFont* font = ImGui::GetFont();
    const float fontSize = ImGui::GetFontSize();
    const float room = ImGui::CalcItemWidth() - 2.0f * ImGui::GetStyle().FramePadding.x;
    const std::string_view text(buffer);
    // The field draws its own text unseen; the elided form goes on top.
    const bool elide = !editing && font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x > room;
    // Transparent text keeps the field's caret, selection and input behaviour while hiding ImGui's
    // unelided text.
    if (elide) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    const bool result = ImGui::InputText(id, buffer, size, flags);
    if (elide) {
        ImGui::PopStyleColor();
        const std::string shown = truncateMiddle(text, font, fontSize, room);
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        // The overlay starts at the item's top-left corner plus frame padding, where InputText
        // places its own text.
        const ImVec2 at(ImGui::GetItemRectMin().x + pad.x, ImGui::GetItemRectMin().y + pad.y);
        ImGui::GetWindowDrawList()->AddText(font, fontSize, at, ImGui::GetColorU32(ImGuiCol_Text), shown.c_str());
    }
    return result;
}

}  // namespace quorvex::ui
