#pragma once
// What the screenshot tests share on top of GlTestWindow: the program's
// schema and fonts loaded for the window's ImGui, and a look at the pixels of
// a read-back frame (top-down RGBA rows).
#include "gl_test_window.h"

#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quorvex::test {

// The built-in UI schema (under the given name) and the program's fonts,
// sized for what the window's renderer accepts. False when either fails.
inline bool loadProgramUi(const GlTestWindow& window, const char* schemaName) {
    if (!ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), schemaName)) return false;
    GLint maxTexture = 0;
    window.gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    ui::Typography::instance().setMaxTextureSize(maxTexture);
    return ui::Typography::instance().load(ImGui::GetIO(), 1.0f);
}

struct Pixel {
    int r, g, b;
    int luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

inline Pixel pixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// The colour channels of a packed ImGui colour, alpha left out.
inline Pixel pixelOf(ImU32 colour) {
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

inline bool nearPixel(const Pixel& p, const Pixel& q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

// Rows [y0, y1) holding at least one pixel that passes test.
inline int rowsWith(const std::vector<std::uint8_t>& rgba, int width, int y0, int y1,
                    const std::function<bool(const Pixel&)>& test) {
    int rows = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < width; ++x) {
            if (test(pixelAt(rgba, width, x, y))) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

}  // namespace quorvex::test
