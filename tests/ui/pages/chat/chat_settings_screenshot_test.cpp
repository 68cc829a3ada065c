// The chat settings on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme, for a person to look at in the test's HOME:
// chat_settings_dialog.png (the preview beside the options, as the chat
// page's dialog lays them out) and chat_settings_cards.png (the options on
// cards with the preview below, as the settings page's Chat tab shows them).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../../../main/gl_shot_save.h"
#include "../../../main/gl_wallet_look.h"
#include "../dialog_shot_support.h"
#include "app/app.h"
#include "ui/pages/chat/chat_settings_panel.h"
#include "ui/theme/imgui_style.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

class ChatSettingsScreenshot : public ::testing::Test {
protected:
    bool open(int width, int height) {
        if (!window.open(width, height, "chat-settings")) return false;
        app.settings = std::make_unique<Settings>();
        app.settings->chat_bubble_accent = 1;
        return test::loadWalletLook(window);
    }
    void TearDown() override { ApplyDefaultTheme(); }

    test::GlTestWindow window;
    App app;
    bool dialogOpen = true;
};

#define OPEN_OR_SKIP(w, h) \
    if (!open(w, h)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error()

TEST_F(ChatSettingsScreenshot, Dialog) {
    OPEN_OR_SKIP(1100, 720);
    test::renderAndSaveShot(window, 12, "chat_settings_dialog.png", [&] {
        test::drawShotBackdrop(window.width(), window.height());
        OverlayDialogSpec spec;
        spec.title = "Chat Settings";
        spec.open = &dialogOpen;
        spec.maxWidth = 800.0f;
        spec.idSuffix = "chatsettings";
        if (!BeginOverlayDialog(spec)) return;
        const float s = std::max(0.01f, Layout::currentEffectiveScale());
        const float avail = ImGui::GetContentRegionAvail().x;
        const float left = std::clamp(0.4f * avail, 240.0f * s, 340.0f * s);
        const float right = std::max(avail - left - 16.0f * s, 300.0f * s);
        ImGui::BeginChild("##chatPreviewCol", ImVec2(left, 0.0f), ImGuiChildFlags_AutoResizeY);
        renderChatPreview(&app, left);
        ImGui::EndChild();
        ImGui::SameLine(0.0f, 16.0f * s);
        ImGui::BeginChild("##chatControlsCol", ImVec2(right, 0.0f), ImGuiChildFlags_AutoResizeY);
        RenderChatSettings(&app, 0.0f, false);
        ImGui::EndChild();
        EndOverlayDialog();
    });
    EXPECT_TRUE(lastChatSettingsFrame().drawn);
    EXPECT_FALSE(lastChatSettingsFrame().twoColumns);
    EXPECT_TRUE(lastChatPreviewFrame().drawn);
}

TEST_F(ChatSettingsScreenshot, Cards) {
    OPEN_OR_SKIP(1100, 720);
    test::renderAndSaveShot(window, 12, "chat_settings_cards.png", [&] {
        test::drawShotBackdrop(window.width(), window.height());
        ImGui::SetNextWindowPos(ImVec2(24, 24));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(window.width() - 48), static_cast<float>(window.height() - 48)));
        ImGui::Begin("tab", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        RenderChatSettings(&app, 0.0f, true);
        ImGui::End();
    });
    EXPECT_TRUE(lastChatSettingsFrame().twoColumns);
    EXPECT_TRUE(lastChatPreviewFrame().drawn);
}

}  // namespace
}  // namespace quorvex::ui
