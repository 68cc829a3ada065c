// The thread, the compose box and the emoji picker on a real OpenGL context
// (Xvfb + llvmpipe) with the wallet's fonts and theme, for a person to look
// at in the test's HOME: chat_thread.png (the first demonstration
// conversation with a selection, a failed send and one on its way) and
// chat_emoji_picker.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "../../../main/gl_wallet_look.h"
#include "../dialog_shot_support.h"
#include "chat_thread_fixture.h"
#include "ui/theme/imgui_style.h"

namespace quorvex::ui {
namespace {

class ChatThreadScreenshot : public ::testing::Test {
protected:
    bool open(int width, int height) {
        if (!window.open(width, height, "chat-thread")) return false;
        return test::loadWalletLook(window);
    }
    void TearDown() override { ApplyDefaultTheme(); }

    std::vector<std::uint8_t> shoot(const char* name) {
        scene.panels = true;
        return test::renderAndSaveShot(window, 12, name, [&] {
            test::drawShotBackdrop(window.width(), window.height());
            scene.draw(ImVec2(static_cast<float>(window.width() - 32), static_cast<float>(window.height() - 32)),
                       ImVec2(16, 16));
        });
    }

    test::GlTestWindow window;
    test::ChatThreadScene scene;
};

#define OPEN_OR_SKIP(w, h) \
    if (!open(w, h)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error()

TEST_F(ChatThreadScreenshot, ThreadWithASelection) {
    OPEN_OR_SKIP(1000, 640);
    scene.addMessage("long", chat::ChatDirection::Incoming,
                     "Selections follow the wrapped lines: drag across a bubble and the copy button beside it puts "
                     "exactly those bytes on the clipboard.",
                     1751286100);
    scene.addMessage("f1", chat::ChatDirection::Outgoing, "this one did not make it", 1751286700,
                     chat::ChatDeliveryState::Failed);
    scene.addMessage("s1", chat::ChatDirection::Outgoing, "sending the rest now :qrvx:", 1751286760,
                     chat::ChatDeliveryState::Sending);
    std::string("draft reply").copy(scene.state.composeText, 11);
    scene.state.selectionCid = "demo-1";
    scene.state.selectionMessage = 3;
    scene.state.selectionAnchor = 12;
    scene.state.selectionCaret = 118;
    shoot("chat_thread.png");
    const ChatThreadFrame& f = lastChatThreadFrame();
    ASSERT_EQ(f.bubbles.size(), 6u);
    EXPECT_TRUE(f.copyShown);
    EXPECT_TRUE(f.bubbles[4].retryShown);
    EXPECT_EQ(f.bubbles[5].mark, "sending");
    EXPECT_TRUE(f.bubbles[5].rich);
}

TEST_F(ChatThreadScreenshot, EmojiPicker) {
    OPEN_OR_SKIP(1000, 640);
    scene.state.emojiPickerOpen = true;
    shoot("chat_emoji_picker.png");
    EXPECT_TRUE(lastChatEmojiPickerFrame().coinShown);
    EXPECT_EQ(lastChatEmojiPickerFrame().shown.size(), kChatEmojiCount);
}

}  // namespace
}  // namespace quorvex::ui
