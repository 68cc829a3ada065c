/*
 * Routes the chat page's two sends. A hook set in chatSendHooks wins; otherwise the call goes to
 * the App's own method, and when the App type has no such method the call does nothing. The hooks
 * live in one function-local static, so setting them changes every later send.
 */
#include "ui/pages/chat/chat_send_bridge.h"

#include "app/app.h"

namespace quorvex::ui {

namespace {

// The App's chat sends, when this build's App has them; hooks stand in for
// them in tests.
template <typename A>
void appSendMessage(A& app, const std::string& cid, const std::string& text) {
    // The requires test is checked at compile time against A; without a matching member the branch
    // is discarded and the function body is empty.
    if constexpr (requires { app.sendChatMessage(cid, text); }) app.sendChatMessage(cid, text);
}

template <typename A>
void appSendContactRequest(A& app, const std::string& cid, const std::string& peerAddress, const std::string& text) {
    if constexpr (requires { app.sendChatContactRequest(cid, peerAddress, text); })
        app.sendChatContactRequest(cid, peerAddress, text);
}

}  // namespace

ChatSendHooks& chatSendHooks() {
    static ChatSendHooks hooks;
    return hooks;
}

void chatSendMessage(App& app, const std::string& cid, const std::string& text) {
    // The hook is tested on each call, so setting or clearing it takes effect on the next send.
    if (chatSendHooks().sendChatMessage)
        chatSendHooks().sendChatMessage(app, cid, text);
    else
        appSendMessage(app, cid, text);
}

void chatSendContactRequest(App& app, const std::string& cid, const std::string& peerAddress,
                            const std::string& text) {
    if (chatSendHooks().sendChatContactRequest)
        chatSendHooks().sendChatContactRequest(app, cid, peerAddress, text);
    else
        appSendContactRequest(app, cid, peerAddress, text);
}

}  // namespace quorvex::ui
