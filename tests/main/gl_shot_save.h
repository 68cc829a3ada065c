#pragma once
// Renders a screen for a few frames and keeps the last one as a PNG under the
// test's HOME, for a look by eye; the pixels come back for the test's checks.
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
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

}  // namespace quorvex::test
