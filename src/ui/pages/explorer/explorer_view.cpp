#include "ui/pages/explorer/explorer_view.h"

#include <cstdint>
#include <cstdio>

#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {

ImU32 explorerSecondaryLight() {
    static std::uint32_t generation = 0;
    static bool known = false;
    static ImU32 colour = 0;
    const UISchema& schema = UISchema::instance();
    if (!known || generation != schema.generation()) {
        colour = schema.resolveColor("var(--secondary-light)", GetColorScheme().secondaryLight);
        generation = schema.generation();
        known = true;
    }
    return colour;
}

void drawExplorerLoadingText() {
    static const char* const kDots[] = {"", ".", "..", "..."};
    const int dots = static_cast<int>(ImGui::GetTime() * 3.0) % 4;
    ImGui::PushStyleColor(ImGuiCol_Text, GetColorScheme().onSurfaceDisabled);
    ImGui::Text("%s%s", util::tr("loading"), kDots[dots]);
    ImGui::PopStyleColor();
}

std::string explorerShowingFirstLine(int total) {
    char buf[128];
    // The translation service keeps this text to one integer conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof(buf), util::tr("grpa_showing_first_100_of"), total);
#pragma GCC diagnostic pop
    return buf;
}

}  // namespace quorvex::ui
