#pragma once
// A click on the home page under an open modal popup does nothing; once the
// modal is gone the same click leads to the page it should.
#include <gtest/gtest.h>

#include <functional>

#include <imgui.h>

#include "app/app.h"
#include "harness/imgui_harness.h"

namespace quorvex::test {

inline void expectInertUnderAModal(ImGuiHarness& imgui, const std::function<void()>& page, App& app, ImVec2 at,
                                   ImVec2 modalPos, NavPage leadsTo) {
    bool modal = true;
    const auto covered = [&] {
        page();
        if (modal) ImGui::OpenPopup("cover");
        ImGui::SetNextWindowPos(modalPos);
        if (ImGui::BeginPopupModal("cover", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::TextUnformatted("modal");
            if (!modal) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    };
    imgui.runFrames(3, covered);
    imgui.click(at, covered);
    EXPECT_EQ(app.currentPage, NavPage::Overview) << "inert under a modal";
    modal = false;
    imgui.runFrames(3, covered);
    imgui.click(at, covered);
    EXPECT_EQ(app.currentPage, leadsTo);
}

}  // namespace quorvex::test
