#include "ui/pages/chat/chat_send_bridge.h"

#include "app/app.h"

namespace quorvex::ui {

ChatSendHooks& chatSendHooks() {
    static ChatSendHooks hooks;
    return hooks;
}

void chatSendMessage(App& app, const std::string& cid, const std::string& text) {
    if (chatSendHooks().sendChatMessage) chatSendHooks().sendChatMessage(app, cid, text);
}

void chatSendContactRequest(App& app, const std::string& cid, const std::string& peerAddress,
                            const std::string& text) {
    if (chatSendHooks().sendChatContactRequest) chatSendHooks().sendChatContactRequest(app, cid, peerAddress, text);
}

}  // namespace quorvex::ui
