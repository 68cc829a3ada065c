// The chat page's conversation list over a long list of conversations: one
// build as the page makes it when the message list changes (one pass over
// the messages), against the per-conversation views the list was built
// from before (one scan of every message for each conversation), and one
// new message followed by the rebuild, as every arriving message costs.
//   chat_list_bench [conversations=8000] [messages per conversation=5] [rounds=7]
#include "chat/chat_messages.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "util/address_book.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

chat::ChatMessage messageOf(int conversation, int i, std::int64_t time) {
    chat::ChatMessage m;
    m.direction = i % 2 ? chat::ChatDirection::Outgoing : chat::ChatDirection::Incoming;
    m.txid = std::to_string(conversation) + ":" + std::to_string(i) + std::string(48, 'a');
    m.cid = "conversation-" + std::to_string(conversation);
    m.peerAddress = "zs1" + std::to_string(conversation) + std::string(70, 'q');
    m.peerKey = std::string(64, 'b');
    m.body = "message " + std::to_string(i) + " of a conversation that goes on for a while";
    m.timestamp = time;
    return m;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int conversations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8000;
    const int perConversation = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    chat::ChatMessageList list;
    std::int64_t time = 1700000000;
    // Conversations interleaved, as messages arrive over time.
    for (int i = 0; i < perConversation; ++i)
        for (int c = 0; c < conversations; ++c) list.add(messageOf(c, i, ++time));
    AddressBook book;
    for (int c = 0; c < 50; ++c) book.entries.push_back({"Contact " + std::to_string(c), messageOf(c, 0, 0).peerAddress, "", "global", ""});
    chat::ChatKeyPins pins;
    for (int c = 0; c < 50; ++c) pins.pin(messageOf(c, 0, 0).peerAddress, std::string(64, 'b'), false);
    const std::vector<std::string> hidden = {"conversation-3", "conversation-7"};
    std::printf("%d conversations, %zu messages\n", conversations, list.messages().size());

    std::vector<double> views, build, arrival;
    std::size_t checksum = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (const std::string& cid : list.conversations()) checksum += list.conversation(cid).size();
        views.push_back(msSince(t0));

        t0 = Clock::now();
        checksum += ui::chat_page::buildConversationList(list, book, hidden, false, pins).conversations.size();
        build.push_back(msSince(t0));

        t0 = Clock::now();
        list.add(messageOf(r % conversations, perConversation + r, ++time));
        checksum += ui::chat_page::buildConversationList(list, book, hidden, false, pins).conversations.size();
        arrival.push_back(msSince(t0));
    }
    std::printf("per-conversation views (the former build): median %.1f ms\n", median(views));
    std::printf("one-pass list build: median %.2f ms\n", median(build));
    std::printf("a new message and the rebuild: median %.2f ms (%d rounds, checksum %zu)\n", median(arrival), rounds,
                checksum);
    return 0;
}
