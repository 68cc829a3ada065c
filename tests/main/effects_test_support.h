#pragma once
// Draws theme effects into the foreground list of a headless ImGui frame and
// reports what came out. Anti-aliasing is off, so every primitive has a fixed
// size: a filled circle of n segments is n vertices and 3 (n - 2) indices, a
// line 4 vertices and 6 indices, a gradient rectangle 4 and 6.
#include <functional>

#include <gtest/gtest.h>
#include <set>
#include <vector>

#include <imgui.h>

#include "harness/imgui_harness.h"
#include "main/theme_effects.h"
#include "ui/theme/typography.h"

namespace quorvex::test {

struct Drawn {
    int vertices = 0;
    int indices = 0;
    std::vector<ImU32> colors;  // one per vertex
    std::vector<ImVec2> positions;

    bool empty() const { return vertices == 0; }
    std::set<int> alphas() const {
        std::set<int> out;
        for (ImU32 c : colors) out.insert(static_cast<int>((c >> IM_COL32_A_SHIFT) & 0xFF));
        return out;
    }
    std::set<ImU32> rgbs() const {
        std::set<ImU32> out;
        for (ImU32 c : colors) out.insert(c & ~IM_COL32_A_MASK);
        return out;
    }
    int maxAlpha() const { return alphas().empty() ? 0 : *alphas().rbegin(); }
};

inline int discVertices(int segments) { return segments; }
inline int discIndices(int segments) { return 3 * (segments - 2); }

class EffectsCanvas {
public:
    explicit EffectsCanvas(ImVec2 display = ImVec2(1200.0f, 700.0f))
        : harness_(ImGuiHarnessOptions{display, 1.0f / 60.0f, true}) {
        ImGui::GetStyle().AntiAliasedLines = false;
        ImGui::GetStyle().AntiAliasedLinesUseTex = false;
        ImGui::GetStyle().AntiAliasedFill = false;
        ui::ThemeEffects::setLowSpecMode(false);
        previousDpi_ = ui::Typography::instance().dpiScale;
        previousUserScale_ = ui::userFontScale;
        ui::Typography::instance().dpiScale = 1.0f;
        ui::userFontScale = 1.0f;
    }
    ~EffectsCanvas() {
        ui::ThemeEffects::setLowSpecMode(false);
        ui::Typography::instance().dpiScale = previousDpi_;
        ui::userFontScale = previousUserScale_;
    }

    ImGuiHarness& harness() { return harness_; }

    Drawn draw(const std::function<void(ImDrawList*)>& paint) {
        Drawn d;
        harness_.runFrame([&] {
            ImDrawList* dl = ImGui::GetForegroundDrawList();
            const int v0 = dl->VtxBuffer.Size;
            const int i0 = dl->IdxBuffer.Size;
            paint(dl);
            d.vertices = dl->VtxBuffer.Size - v0;
            d.indices = dl->IdxBuffer.Size - i0;
            for (int i = v0; i < dl->VtxBuffer.Size; ++i) {
                d.colors.push_back(dl->VtxBuffer[i].col);
                d.positions.push_back(dl->VtxBuffer[i].pos);
            }
        });
        return d;
    }

private:
    ImGuiHarness harness_;
    float previousDpi_ = 1.0f;
    float previousUserScale_ = 1.0f;
};

// Common row changes.
inline void lowSpecOn(ui::ThemeEffects&) { ui::ThemeEffects::setLowSpecMode(true); }
inline void effectsOff(ui::ThemeEffects& fx) { fx.enabled = false; }

// One row of a draw table: a change to the effects and what it must draw.
struct DrawCase {
    const char* what;
    std::function<void(ui::ThemeEffects&)> setup;
    int vertices;
    int indices;
};

// Each row draws with `op` on fresh effects at frame time 1 s after `base`; with `empty`
// also checks that a window without area shows nothing.
inline void runDrawCases(const std::vector<DrawCase>& cases,
                         const std::function<void(const ui::ThemeEffects&, ImDrawList*)>& op,
                         const std::function<void(ui::ThemeEffects&)>& base, EffectsCanvas* empty = nullptr) {
    EffectsCanvas canvas;
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ThemeEffects fx;
        fx.time = 1.0f;
        base(fx);
        ui::ThemeEffects::setLowSpecMode(false);
        if (c.setup) c.setup(fx);
        const Drawn d = canvas.draw([&](ImDrawList* dl) { op(fx, dl); });
        EXPECT_EQ(d.vertices, c.vertices);
        EXPECT_EQ(d.indices, c.indices);
        if (empty) {
            EXPECT_TRUE(empty->draw([&](ImDrawList* dl) { op(fx, dl); }).empty());
        }
    }
    ui::ThemeEffects::setLowSpecMode(false);
}

}  // namespace quorvex::test
