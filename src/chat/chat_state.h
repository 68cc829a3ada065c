#pragma once
// The App's whole memo chat state in one object: the encrypted store, the
// chat context that points to it, the provisioning of the identity with its
// wallet generation, the read marks with the cached unread count, and the
// fast scan's bookkeeping, the send queue and the note budget. Main thread
// only.
#include "chat/chat_messages.h"
#include "chat/chat_rules.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_store.h"

#include <cstdint>
#include <deque>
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
    // Why secretUnavailable is set, for the chat page; the node's words when
    // it gave them.
    ChatOffCause offCause = ChatOffCause::None;
    std::string offDetail;
    // The store could not be used and the user was told: once a run.
    bool storeTroubleReported = false;

    // ---- Messages Sending at a restart, checked against the node ----
    bool unsentCheckPending = false;  // some wait for the node's answer
    bool unsentCheckInFlight = false;
    double unsentCheckAfter = 0.0;    // UI seconds: not asked again before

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

    // ---- Sending: first in, first out; one transaction on its way ----
    std::deque<ChatQueueEntry> sendQueue;
    ChatInFlightSend inFlight;
    // The in-flight message's operation id is written to its message.
    bool inFlightOperationNoted = false;

    // ---- Note budget ----
    std::int32_t verifiedNotes = 0;  // chat-usable and confirmed: what the pump may spend
    std::int32_t noteCount = 0;      // chat-usable, any confirmation count
    std::uint64_t spendableBalance = 0;  // base units
    bool budgetKnown = false;            // read since the last reset
    bool splitPending = false;           // a split went out and its notes have not shown yet
    double splitTime = 0.0;              // UI seconds of the last split broadcast
    bool budgetInFlight = false;         // a budget refresh is on the RPC worker
    double budgetStartTime = 0.0;        // UI seconds it was posted
    double budgetDurationMs = 0.0;       // how long the last one took on the worker
    std::int64_t liteHeight = 0;         // chain height of the last light-wallet update
    double splitRetryAfter = 0.0;        // UI seconds: no split before, after a failed one
};

}  // namespace quorvex::chat
