#pragma once
// The console page drawn over the whole test window on the theme's
// background for a few frames, read back with opaque alpha (top-down RGBA).
#include "../../../main/gl_test_window.h"
#include "fake_console_executor.h"
#include "ui/pages/console/console_tab.h"
#include "ui/theme/color_scheme.h"

#include <cstdint>
#include <vector>

namespace quorvex::test {

inline std::vector<std::uint8_t> shootConsolePage(GlTestWindow& window, ui::ConsoleTab& tab,
                                                  FakeConsoleExecutor& exec, int width, int height) {
    const ImU32 background = ui::GetColorScheme().background | IM_COL32_A_MASK;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const auto frame = [&] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), background);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(w, h));
        ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        tab.render(exec);
        ImGui::End();
    };
    for (int i = 0; i < 4; ++i) window.render(frame);
    std::vector<std::uint8_t> rgba = window.readBackBuffer();
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

}  // namespace quorvex::test
