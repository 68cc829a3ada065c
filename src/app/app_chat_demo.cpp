// Three fixed demonstration conversations, so the chat page can be shown and
// captured without a node, a funded wallet or a real peer. They live only in
// the message list and go with the next chat reset.
#include "app/app.h"

#include "app/sweep_demo_data.h"

#include <sodium.h>

#include <ctime>
#include <vector>

namespace quorvex {

namespace {

struct DemoMessage {
    const char* txid;
    const char* cid;
    chat::ChatDirection direction;
    chat::ChatMemoKind kind;
    int peer;  // 0 Alice, 1 Bob, 2 the peer who has not answered yet
    const char* body;
    std::int64_t secondsBefore;  // the newest message
};

using D = chat::ChatDirection;
using K = chat::ChatMemoKind;

// Alice's three, ten minutes apart, end with the newest; Bob's of a day before; the
// request still waiting, of two days ago.
constexpr DemoMessage kDemoMessages[] = {
    {"demo:a1", "demo-1", D::Incoming, K::Memo, 0, "hey! got the Quorvex wallet running, chat works great", 1200},
    {"demo:a2", "demo-1", D::Outgoing, K::Memo, 0, "nice - this is end-to-end encrypted over shielded memos", 600},
    {"demo:a3", "demo-1", D::Incoming, K::Memo, 0, "and it survives the daemon's output shuffle now", 0},
    {"demo:b1", "demo-2", D::Incoming, K::Cont, 1, "hi, add me? - bob", 86000},
    {"demo:c1", "demo-3", D::Outgoing, K::Cont, 2, "hey, let's chat", 186000},
};

std::string demoPeerAddress(int peer) {
    switch (peer) {
    case 0: return sweep_demo::address(sweep_demo::AddressKind::Shielded, "alice");
    case 1: return sweep_demo::address(sweep_demo::AddressKind::Shielded, "bob");
    default: return sweep_demo::address(sweep_demo::AddressKind::Shielded, "awaiting reply");
    }
}

std::string demoPeerKey(int peer) {
    switch (peer) {
    case 0: return sweep_demo::txid("alice chat key");
    case 1: return sweep_demo::txid("bob chat key");
    default: return {};  // no reply yet, so no key
    }
}

}  // namespace

void App::seedDemoChat(std::int64_t newestAt) {
    if (!chat.context.identity.ready) {
        // A throwaway identity; chat.ready stays false, so a wallet's own
        // provisioning still follows the next reset.
        std::string secret = randomHexId("demo-chat:", 24);
        chat::ChatKeyPair keyPair{};
        if (chat::deriveChatIdentity(secret, keyPair, true).state == chat::ChatIdentityState::Ready)
            chat.context.identity.setKeys(keyPair);
        sodium_memzero(keyPair.data(), keyPair.size());
        chat::wipeText(secret);
    }
    // Straight into the list: nothing reaches the store, blocked lists are
    // not asked, and a second call finds every dedup key known.
    if (newestAt == 0) newestAt = static_cast<std::int64_t>(std::time(nullptr)) - 40 * 60;
    for (const DemoMessage& d : kDemoMessages) {
        chat::ChatMessage m;
        m.direction = d.direction;
        m.kind = d.kind;
        m.txid = d.txid;
        m.cid = d.cid;
        m.peerAddress = demoPeerAddress(d.peer);
        m.peerKey = demoPeerKey(d.peer);
        m.body = d.body;
        m.timestamp = newestAt - d.secondsBefore;
        m.position = 0;
        m.delivery = chat::ChatDeliveryState::Sent;
        chat.context.messages.add(m);
    }
    // Alice's conversation shows a peer whose key is trusted, Bob's request
    // one who is not proven yet. In memory only, like the messages.
    chat.context.pins.pin(demoPeerAddress(0), demoPeerKey(0), false);
}

void App::clearDemoChat() {
    for (const DemoMessage& d : kDemoMessages) {
        std::vector<chat::ChatMessage> removed = chat.context.messages.removeConversation(d.cid);
        for (chat::ChatMessage& m : removed) chat::wipeText(m.body);
    }
    if (!chat.ready) chat.context.identity.reset();
    chat.context.pins.forget(demoPeerAddress(0));
}

}  // namespace quorvex
