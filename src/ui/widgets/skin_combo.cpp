/*
 * Fills an open combo with selectable theme entries and returns the id picked this frame. One
 * lambda draws each entry: invalid themes appear disabled in red with an error tooltip, and valid
 * ones as selectables that mark the active theme. Shipped themes come first; a second pass under
 * its own heading runs only when the first pass met a non-shipped one.
 */
#include "ui/widgets/skin_combo.h"

#include <imgui.h>

#include "ui/theme/skin_manager.h"
#include "ui/widgets/small_widgets.h"

namespace quorvex::ui {

std::string SkinComboItems(const SkinManager& skins, const char* builtinHeading, const char* customHeading,
                           const char* invalidSuffix, float groupGap) {
    std::string picked;
    auto item = [&](const SkinInfo& skin) {
        // Scoping by theme id keeps two themes with the same name from sharing one ImGui id.
        ImGui::PushID(skin.id.c_str());
        if (!skin.valid) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.3f, 0.3f, 1.0f));
            ImGui::Selectable((skin.name + invalidSuffix).c_str(), false, ImGuiSelectableFlags_Disabled);
            ImGui::PopStyleColor();
            // A disabled item counts as hovered only with AllowWhenDisabled, which the error
            // tooltip needs.
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && !skin.validationError.empty())
                Tooltip("%s", skin.validationError.c_str());
        } else {
            const bool selected = skin.id == skins.activeSkinId();
            std::string label = skin.name;
            if (!skin.shipped && !skin.author.empty()) label += "  (" + skin.author + ")";
            if (ImGui::Selectable(label.c_str(), selected)) picked = skin.id;
            // Lets the opening combo scroll to and focus the active theme.
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::PopID();
    };
    ImGui::TextDisabled("%s", builtinHeading);
    ImGui::Separator();
    bool anyCustom = false;
    // The first pass draws shipped themes and only notes whether any user theme exists, so the
    // second heading is drawn only when needed.
    for (const SkinInfo& skin : skins.skins()) {
        if (skin.shipped)
            item(skin);
        else
            anyCustom = true;
    }
    if (anyCustom) {
        if (groupGap > 0.0f) ImGui::Dummy(ImVec2(0.0f, groupGap));
        ImGui::TextDisabled("%s", customHeading);
        ImGui::Separator();
        for (const SkinInfo& skin : skins.skins())
            if (!skin.shipped) item(skin);
    }
    return picked;
}

}  // namespace quorvex::ui
