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

}  // namespace quorvex::test
