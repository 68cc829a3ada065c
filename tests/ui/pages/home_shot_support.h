#pragma once
// The home page drawn on a GL test window over a fixed gradient for a
// screenshot, saved in the test's HOME under name.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "ui/pages/balance/balance_page.h"

namespace quorvex::test {

inline void shootHomePage(GlTestWindow& window, App& app, int width, int height, const char* name) {
    const auto frame = [&] {
        ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(
            ImVec2(0, 0), ImVec2(static_cast<float>(width), static_cast<float>(height)), IM_COL32(30, 40, 90, 255),
            IM_COL32(90, 40, 110, 255), IM_COL32(20, 90, 120, 255), IM_COL32(20, 30, 60, 255));
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width - 32), static_cast<float>(height - 32)));
        ImGui::Begin("home", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderBalanceTab(&app);
        ImGui::End();
    };
    for (int i = 0; i < 8; ++i) window.render(frame);
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    const std::string path = screenshotPath(name);
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
    std::cout << name << ": " << path << "\n";
}

}  // namespace quorvex::test
