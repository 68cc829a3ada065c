// libFuzzer entry: the input is split at 0xFF bytes into the memos of one
// transaction, each at the position of its place in the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/chat_memo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::chat;
    ChatMemoBatch batch;
    batch.txid = "fuzz";
    std::string current;
    std::uint64_t position = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            // Positions out of order too: every third memo comes first.
            batch.memos.push_back({position % 3 == 2 ? 0 : position, current});
            current.clear();
            ++position;
            continue;
        }
        current.push_back(static_cast<char>(data[i]));
    }
    const ChatParseResult result = parseChatMemos(batch);
    for (const IncomingChatMemo& m : result.messages) {
        if (m.txid != batch.txid || m.cid.empty() || m.replyAddress.empty() || m.payload.empty() ||
            m.payload.size() > kMaxMemoBytes)
            __builtin_trap();
    }
    if (result.messages.size() + result.issues.size() + result.ignoredMemos > batch.memos.size() * 2) __builtin_trap();
    return 0;
}
