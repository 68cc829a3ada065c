#pragma once
// What the dialog screenshot tests share: a page-like backdrop under the
// dialog, and the width of what the middle row shows apart from the scrim.
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quorvex::test {

inline int shotLuma(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return (299 * rgba[i] + 587 * rgba[i + 1] + 114 * rgba[i + 2]) / 1000;
}

// A colourful gradient where the page would be, so the scrim shows.
inline void drawShotBackdrop(int width, int height) {
    ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(
        ImVec2(0, 0), ImVec2(static_cast<float>(width), static_cast<float>(height)), IM_COL32(30, 40, 90, 255),
        IM_COL32(90, 40, 110, 255), IM_COL32(20, 90, 120, 255), IM_COL32(20, 30, 60, 255));
}

// Width in pixels of what differs from the scrim on a row (the middle one
// when row is negative); -1 when the row is the scrim alone.
inline int middleRowCardWidth(const std::vector<std::uint8_t>& rgba, int width, int height, int row = -1) {
    const int y = row >= 0 ? row : height / 2;
    const int scrim = shotLuma(rgba, width, 4, y);
    int left = -1;
    int right = -1;
    for (int x = 0; x < width; ++x) {
        if (std::abs(shotLuma(rgba, width, x, y) - scrim) <= 6) continue;
        if (left < 0) left = x;
        right = x;
    }
    return left < 0 ? -1 : right - left;
}

}  // namespace quorvex::test
