#include "ui/widgets/read_only_field.h"

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets/small_widgets.h"

namespace quorvex::ui {

void ReadOnlyField(const char* id, std::string_view text, float width) {
    // Selecting and copying work on the whole text: a read-only field reads
    // its buffer every frame.
    const bool selecting = ImGui::GetActiveID() == ImGui::GetID(id);
    ImGui::SetNextItemWidth(width);
    const float room = ImGui::CalcItemWidth() - 2.0f * ImGui::GetStyle().FramePadding.x;
    std::string shown =
        selecting ? std::string(text) : truncateMiddle(text, ImGui::GetFont(), ImGui::GetFontSize(), room);
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(id, shown.data(), shown.size() + 1, ImGuiInputTextFlags_ReadOnly);
}

}  // namespace quorvex::ui
