#pragma once
// The App's whole memo chat state in one object: the encrypted store, the
// chat context that points to it, the provisioning of the identity with its
// wallet generation, the read marks with the cached unread count, and the
// fast scan's bookkeeping. Main thread only.
#include "chat/chat_messages.h"
#include "chat/chat_store.h"

#include <cstdint>
#include <map>
#include <string>

namespace quorvex::chat {

struct ChatState {
    // Declared before the context, which points to it.
    ChatStore store;
    ChatContext context;

    // ---- Identity provisioning ----
    bool ready = false;         // identity from the wallet's secret, store attached, unlock tried
    bool provisioning = false;  // a secret fetch is on the RPC worker
    // Raised by every reset; work started under another value is ignored.
    std::int32_t generation = 0;
    bool secretUnavailable = false;  // no usable secret until the next reset
    // UI time of the last fetch that came back without a secret (transport
    // failure, an answer without one); below 0 none.
    double lastFetchFailure = -1.0;

    // ---- Read marks and the unread count ----
    std::map<std::string, std::int64_t> lastRead;  // cid -> newest timestamp counted as read
    mutable std::uint64_t unreadRevision = 0;
    mutable std::int32_t unreadCached = 0;
    mutable double unreadTime = 0.0;  // UI time of the last count
    mutable bool unreadCounted = false;

    // ---- Fast scan of the reply address ----
    float scanTimer = 0.0f;  // seconds towards the next scan
    bool scanInFlight = false;
    double scanStartTime = 0.0;   // UI time the last scan was posted
    double scanDurationMs = 0.0;  // how long the last scan took on the worker
    std::int32_t scanSeenLogged = 0;  // memo-note count of the last "sees" line
};

}  // namespace quorvex::chat
