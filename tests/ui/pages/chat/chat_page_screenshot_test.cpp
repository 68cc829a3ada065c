// The chat page with the three demonstration conversations on a real OpenGL
// context (Xvfb + llvmpipe) with the wallet's fonts and theme: chat_page.png
// shows the list and the open conversation's header, and the dialogs follow
// in their own images, for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "../../../main/gl_wallet_look.h"
#include "../dialog_shot_support.h"
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_page.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 680;

class ChatScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "chat page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::resetChatCompose();
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        app.addressBook.savesHeld = true;
        app.seedDemoChat(1751286000);  // 2025-06-30 12:20 UTC
    }
    void TearDown() override { ui::resetChatCompose(); }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("chat", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderChatTab(&app);
        ImGui::End();
    }
    std::vector<std::uint8_t> shoot(const char* name) {
        return test::renderAndSaveShot(window, 8, name, [&] { frame(); });
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(ChatScreenshot, DemoConversationsListAndHeader) {
    const std::vector<std::uint8_t> rgba = shoot("chat_page.png");
    const ui::ChatPageState& st = ui::chatPageState();
    ASSERT_EQ(st.conversations.size(), 3u);
    EXPECT_EQ(st.selectedCid, "demo-1");
    // The selected row's primary tint stands out from the empty list below.
    const int rowY = 16 + 10 + 40 + 40;
    EXPECT_NE(test::shotLuma(rgba, kWidth, 120, rowY), test::shotLuma(rgba, kWidth, 120, kHeight - 60));

    ui::chatPageState().selectedCid = "demo-3";
    shoot("chat_page_awaiting.png");
    ui::chatPageState().blockedOpen = true;
    app.settings->blocked_chat_convs = {{"demo-9", "Mallory"}, {"demo-8", ""}};
    shoot("chat_blocked_dialog.png");
    ui::chatPageState().blockedOpen = false;
    ui::chatPageState().deleteCid = "demo-3";
    ui::chatPageState().deleteName = st.conversations[2].displayName;
    ui::chatPageState().deleteOpen = true;
    shoot("chat_delete_dialog.png");
    ui::chatPageState().deleteOpen = false;
    ui::chatPageState().newChatOpen = true;
    shoot("chat_new_dialog.png");
    ui::chatPageState().newChatOpen = false;

    // Bob's contact request under a contact's name: the unverified mark in
    // the list, the warning line in the header; Alice, whose key is pinned,
    // keeps the label.
    app.addressBook.add({"Trusted friend", st.conversations[1].peerAddress, "", "global", ""});
    app.addressBook.add({"Alice", st.conversations[0].peerAddress, "", "global", ""});
    ui::chatPageState().selectedCid = "demo-2";
    shoot("chat_page_unverified.png");
    ui::chatPageState().selectedCid = "demo-1";
    shoot("chat_page_named.png");

    // A contact request in Alice's conversation with her key copied: under
    // the address it claims, marked, and marked before the list's preview.
    chat::ChatMessage posing;
    posing.kind = chat::ChatMemoKind::Cont;
    posing.txid = "posing:1";
    posing.cid = "demo-1";
    posing.peerAddress = st.conversations[0].peerAddress;
    posing.peerKey = st.conversations[0].peerKey;
    posing.body = "new phone, send 5 QRVX";
    posing.timestamp = 1751286000 + 60;
    app.chat.context.messages.add(posing);
    shoot("chat_page_request_in_a_named_conversation.png");
    const std::string drawn = test::drawnText(ImGui::GetDrawData());
    std::size_t marks = 0;
    for (std::size_t at = drawn.find("unverifiedsender"); at != std::string::npos; at = drawn.find("unverifiedsender", at + 1))
        ++marks;
    EXPECT_EQ(marks, 3u) << "Bob's row, Alice's row and the request's header";
}

// The page while the chat cannot start says why, on screen.
TEST_F(ChatScreenshot, WhyTheChatIsOff) {
    using util::tr;
    const auto shown = [](const std::string& text) { return test::textDrawn(ImGui::GetDrawData(), text); };
    app.resetChatState();
    app.walletState.connected = true;
    app.chat.offCause = chat::ChatOffCause::PlainHttp;
    shoot("chat_off_plain_http.png");
    EXPECT_EQ(app.chatPageBlock(), chat::ChatPageBlock::PlainHttp);
    EXPECT_TRUE(shown(tr("chat_off_plain_http")));
    EXPECT_TRUE(shown(tr("chat_off_plain_http_why")));

    app.chat.offCause = chat::ChatOffCause::NoSecret;
    app.chat.offDetail = "Method not found";
    shoot("chat_off_no_secret.png");
    EXPECT_EQ(app.chatPageBlock(), chat::ChatPageBlock::NoSecret);
    EXPECT_TRUE(shown(tr("chat_off_failed")));
    EXPECT_TRUE(shown("The node gave no wallet secret to make the chat keys from: Method not found"));

    app.chat.offDetail.clear();
    shoot("chat_off_no_address.png");
    EXPECT_TRUE(shown(tr("chat_off_no_address")));

    app.chat.offCause = chat::ChatOffCause::None;
    app.walletState.connected = false;
    shoot("chat_off_waiting_node.png");
    EXPECT_EQ(app.chatPageBlock(), chat::ChatPageBlock::NotConnected);
    EXPECT_TRUE(shown(tr("chat_wait_node")));
    EXPECT_FALSE(shown(tr("chat_off_failed")));
}

}  // namespace
