#pragma once
// The open conversation as the chat page lays it out, over an App with the
// demonstration conversations and a shielded address: the emoji picker in the
// list's place when open, the thread panel, the compose box below it. Sends
// go through recording hooks that add the new message as Sending, as the
// App's send queue does.
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "ui/pages/chat/chat_compose.h"
#include "ui/pages/chat/chat_send_bridge.h"
#include "ui/pages/chat/chat_thread.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"

namespace quorvex::test {

struct SentChat {
    std::string cid;
    std::string peerAddress;  // contact requests only
    std::string text;
};

class ChatThreadScene {
public:
    ChatThreadScene() {
        app.settings = std::make_unique<Settings>();
        app.seedDemoChat(1751286000);  // 2025-06-30 12:20 UTC
        AddressInfo z;
        z.address = "zs1testreplyaddressforthechatthreadtests0000000000000000000000";
        z.type = "shielded";
        z.spendable = true;
        z.balance = 1.5;
        app.walletState.zAddresses = {z};
        // Alice's address and the key trusted for it, as the demonstration holds them.
        const chat::ChatMessage alice = conversation().front();
        aliceAddress = alice.peerAddress;
        aliceKey = alice.peerKey;
        target.cid = "demo-1";
        target.displayName = "Alice";
        target.peerAddress = aliceAddress;
        target.peerKey = aliceKey;
        ui::chatSendHooks().sendChatMessage = [this](App& a, const std::string& cid, const std::string& text) {
            sent.push_back({cid, {}, text});
            addSending(a, cid, text, chat::ChatMemoKind::Memo);
        };
        ui::chatSendHooks().sendChatContactRequest = [this](App& a, const std::string& cid, const std::string& peer,
                                                            const std::string& text) {
            sent.push_back({cid, peer, text});
            addSending(a, cid, text, chat::ChatMemoKind::Cont);
        };
    }
    ~ChatThreadScene() { ui::chatSendHooks() = {}; }

    // A message of demo-1 after the demonstration ones, Alice's when incoming.
    void addMessage(const std::string& txid, chat::ChatDirection direction, const std::string& body,
                    std::int64_t timestamp, chat::ChatDeliveryState delivery = chat::ChatDeliveryState::Sent,
                    chat::ChatMemoKind kind = chat::ChatMemoKind::Memo) {
        chat::ChatMessage m;
        m.direction = direction;
        m.kind = kind;
        m.txid = txid;
        m.cid = "demo-1";
        m.peerAddress = aliceAddress;
        m.peerKey = aliceKey;
        m.body = body;
        m.timestamp = timestamp;
        m.delivery = delivery;
        app.chat.context.messages.add(m);
    }

    // One frame of the page's right side (and the picker when open) in a
    // window of the given size.
    void draw(ImVec2 size, ImVec2 pos = ImVec2(0, 0)) {
        ImGui::SetNextWindowPos(pos);
        ImGui::SetNextWindowSize(size);
        ImGui::Begin("chat", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        if (state.emojiPickerOpen) {
            ImGui::BeginChild("##ChatList", ImVec2(260.0f, 0.0f), ImGuiChildFlags_AlwaysUseWindowPadding);
            ui::renderChatEmojiPicker(&app, state);
            ImGui::EndChild();
            ImGui::SameLine(0.0f, 10.0f);
        }
        const float area = ui::advanceChatCompose(state, target);
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        if (panels) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ui::GlassPanelSpec glass;
            glass.rounding = ui::Layout::glassRounding();
            glass.fillAlpha = 12;
            glass.borderAlpha = 34;
            ui::DrawGlassPanel(ImGui::GetWindowDrawList(), at, ImVec2(at.x + avail.x, at.y + avail.y - area), glass);
        }
        ImGui::BeginChild("##ChatThread", ImVec2(avail.x, avail.y - area), ImGuiChildFlags_AlwaysUseWindowPadding,
                          ImGuiWindowFlags_NoBackground);
        ui::renderChatThread(&app, state, target);
        ImGui::EndChild();
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        ui::renderChatCompose(&app, state, target, min.x, max.y, max.x - min.x);
        ImGui::End();
    }

    std::vector<chat::ChatMessage> conversation() const { return app.chat.context.messages.conversation("demo-1"); }

    App app;
    std::string aliceAddress;
    std::string aliceKey;
    bool panels = false;  // the page's glass panels behind the thread, for screenshots
    ui::ChatPageState state;
    ui::ChatConversationSummary target;
    std::vector<SentChat> sent;

private:
    static void addSending(App& a, const std::string& cid, const std::string& text, chat::ChatMemoKind kind) {
        static int counter = 0;
        chat::ChatMessage m;
        m.direction = chat::ChatDirection::Outgoing;
        m.kind = kind;
        m.txid = "local:" + std::to_string(++counter);
        m.cid = cid;
        m.body = text;
        m.timestamp = 1751290000 + counter;
        m.delivery = chat::ChatDeliveryState::Sending;
        a.chat.context.messages.add(m);
    }
};

}  // namespace quorvex::test
