#pragma once
// Shared pieces of the widget tests: a clean global state per test, a log
// collector and a way to see what a painter appended to a draw list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_materials.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/glass.h"
#include "log_capture.h"

namespace quorvex::test {

// Resets every process-wide piece the painters read, and loads a schema.
inline void resetWidgetGlobals(const std::string& schemaText = {}) {
    ui::detail::ResetColorSchemeState();
    ui::detail::ResetThemeMaterialsState();
    ui::SetWindowTranslucent(false);
    ui::SetAcrylicHooks({});
    ui::SetThemeEffectsHooks({});
    ui::SetGlassOpaqueFrame(false);
    auto& schema = ui::UISchema::instance();
    if (schemaText.empty())
        ASSERT_TRUE(schema.loadFromString(ui::builtinUiSchemaText(), "embedded"));
    else
        ASSERT_TRUE(schema.loadFromString(schemaText, "test"));
}

// The widget globals, the layout tokens and the overlay records: where a
// frame of the whole main window starts from.
inline void resetMainWindowGlobals() {
    resetWidgetGlobals();
    ui::Layout::resetTokens();
    ui::Layout::refreshTokens();
    ui::detail::ResetOverlayState();
}

// Vertices a painter appended to a window draw list, in draw order, and the
// indices that reference them in layer order.
struct Drawn {
    std::vector<ImDrawVert> verts;
    std::vector<ImU32> colorsInLayerOrder;  // colour of each indexed vertex
};

// The canvas window covers the display, or has the given size at the top left.
inline Drawn drawIn(ImGuiHarness& h, const std::function<void(ImDrawList*)>& paint, ImVec2 size = ImVec2(0, 0)) {
    Drawn out;
    h.runFrame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(size.x > 0.0f && size.y > 0.0f ? size : h.displaySize());
        ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int first = dl->VtxBuffer.Size;
        paint(dl);
        out.verts.assign(dl->VtxBuffer.Data + first, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
        ImGui::End();
    });
    return out;
}

// Colours that show: alpha above 0.
inline std::set<ImU32> visibleColors(const std::vector<ImDrawVert>& verts) {
    std::set<ImU32> out;
    for (const auto& v : verts)
        if ((v.col & IM_COL32_A_MASK) != 0) out.insert(v.col);
    return out;
}

inline int alphaOf(ImU32 c) { return static_cast<int>(c >> IM_COL32_A_SHIFT); }
inline ImU32 withAlpha(ImU32 c, int a) { return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT); }

// Bounding box of the vertices of one colour.
inline bool boundsOf(const std::vector<ImDrawVert>& verts, ImU32 color, ImVec2& min, ImVec2& max) {
    bool any = false;
    for (const auto& v : verts) {
        if (v.col != color) continue;
        if (!any) {
            min = max = v.pos;
            any = true;
        }
        min = ImVec2(std::min(min.x, v.pos.x), std::min(min.y, v.pos.y));
        max = ImVec2(std::max(max.x, v.pos.x), std::max(max.y, v.pos.y));
    }
    return any;
}

}  // namespace quorvex::test
