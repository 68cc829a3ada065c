#pragma once
// The chat page's way to the App's chat sends. The App queues the message,
// shows it as Sending and reports every refusal itself; the page never waits
// for the answer. Tests and a build without the App's send queue set hooks.
#include <functional>
#include <string>

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct ChatSendHooks {
    std::function<void(App& app, const std::string& cid, const std::string& text)> sendChatMessage;
    std::function<void(App& app, const std::string& cid, const std::string& peerAddress, const std::string& text)>
        sendChatContactRequest;
};
ChatSendHooks& chatSendHooks();

void chatSendMessage(App& app, const std::string& cid, const std::string& text);
void chatSendContactRequest(App& app, const std::string& cid, const std::string& peerAddress,
                            const std::string& text);

}  // namespace quorvex::ui
