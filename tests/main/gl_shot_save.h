#pragma once
// Renders a screen for a few frames and keeps the last one as a PNG under the
// test's HOME, for a look by eye; the pixels come back for the test's checks.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include "gl_test_window.h"
#include "gl_wallet_look.h"

namespace quorvex::test {

inline std::vector<std::uint8_t> renderAndSaveShot(GlTestWindow& window, int frames, const char* name,
                                                   const std::function<void()>& frame) {
    for (int i = 0; i < frames; ++i) window.render(frame);
    std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = screenshotPath(name);
    EXPECT_NE(stbi_write_png(path.c_str(), window.width(), window.height(), 4, rgba.data(), window.width() * 4), 0);
    std::cout << name << ": " << path << "\n";
    return rgba;
}

// Pixels of a rectangle (2 px in from its edges) that differ from its first
// pixel: how much was drawn there.
inline int pixelsDrawnIn(const std::vector<std::uint8_t>& rgba, int width, ImVec2 min, ImVec2 max) {
    const auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return rgba[i] + 256 * rgba[i + 1] + 65536 * rgba[i + 2];
    };
    const int first = at(static_cast<int>(min.x) + 2, static_cast<int>(min.y) + 2);
    int n = 0;
    for (int y = static_cast<int>(min.y) + 2; y < static_cast<int>(max.y) - 2; ++y) {
        for (int x = static_cast<int>(min.x) + 2; x < static_cast<int>(max.x) - 2; ++x) n += at(x, y) != first;
    }
    return n;
}

// Mean brightness (0..255) of a rectangle of the picture.
inline double meanLuma(const std::vector<std::uint8_t>& rgba, int width, ImVec2 min, ImVec2 max) {
    double sum = 0.0;
    long n = 0;
    const int height = static_cast<int>(rgba.size() / (4 * static_cast<std::size_t>(width)));
    for (int y = std::max(0, static_cast<int>(min.y)); y < std::min(height, static_cast<int>(max.y)); ++y) {
        for (int x = std::max(0, static_cast<int>(min.x)); x < std::min(width, static_cast<int>(max.x)); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            sum += (299 * rgba[i] + 587 * rgba[i + 1] + 114 * rgba[i + 2]) / 1000.0;
            ++n;
        }
    }
    return n ? sum / static_cast<double>(n) : 0.0;
}

// Pixels of a rectangle within tolerance of a colour (the theme's text
// colour: how much text was drawn there).
inline int pixelsNear(const std::vector<std::uint8_t>& rgba, int width, ImVec2 min, ImVec2 max, ImU32 colour,
                      int tolerance) {
    const int r = static_cast<int>(colour & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
              b = static_cast<int>((colour >> 16) & 0xFF);
    int n = 0;
    const int height = static_cast<int>(rgba.size() / (4 * static_cast<std::size_t>(width)));
    for (int y = std::max(0, static_cast<int>(min.y)); y < std::min(height, static_cast<int>(max.y)); ++y) {
        for (int x = std::max(0, static_cast<int>(min.x)); x < std::min(width, static_cast<int>(max.x)); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            n += std::abs(rgba[i] - r) <= tolerance && std::abs(rgba[i + 1] - g) <= tolerance &&
                 std::abs(rgba[i + 2] - b) <= tolerance;
        }
    }
    return n;
}

// The theme's text colour, opaque.
inline ImU32 themeTextColour() { return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyleColorVec4(ImGuiCol_Text)) | IM_COL32_A_MASK; }

// A window of the latest frame whose name holds part: its rectangle and the
// bottom of what it laid out (its padding below included).
struct ShotWindow {
    bool found = false;
    ImVec2 min, max;
    float contentBottom = 0.0f;
};
inline ShotWindow shotWindow(const char* part) {
    ShotWindow out;
    for (const ImGuiWindow* w : GImGui->Windows) {
        if (!w->Active || !std::strstr(w->Name, part)) continue;
        out.found = true;
        out.min = w->Pos;
        out.max = ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
        out.contentBottom = std::max(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y) + w->WindowPadding.y;
        return out;
    }
    return out;
}

// The window is inside a display of this size, and all it laid out inside it.
inline void expectWindowWhole(const char* part, int width, int height) {
    const ShotWindow w = shotWindow(part);
    ASSERT_TRUE(w.found) << part;
    EXPECT_GE(w.min.x, -1.0f) << part;
    EXPECT_GE(w.min.y, -1.0f) << part;
    EXPECT_LE(w.max.x, width + 1.0f) << part;
    EXPECT_LE(w.max.y, height + 1.0f) << part;
    EXPECT_LE(w.contentBottom, w.max.y + 1.0f) << part << ": its content runs past its bottom";
}

}  // namespace quorvex::test
