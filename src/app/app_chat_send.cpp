// Chat messages going out: the chat page's three ways to send, the queue
// they wait in, the pump that hands the head to the send path when a
// verified note is free, and what each transaction's outcome does to it.
#include "app/app.h"

#include "chat/chat_send_rules.h"
#include "i18n/i18n.h"
#include "ui/widgets/notifications.h"
#include "util/amount_address.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

#include <ctime>

namespace quorvex {

namespace {

using json = nlohmann::json;

// Origin label given to submitZSendMany for chat broadcasts.
constexpr const char* kBroadcastSource = "VelmoraChat / broadcast";

void activity(const std::string& line) { wallet::ActivityLog::instance().append(line); }

void toastInfo(const char* key) { ui::NotificationManager::instance().info(util::tr(key)); }
void toastError(const char* key) { ui::NotificationManager::instance().error(util::tr(key)); }

// Shared by both success outcomes; the count is the queue size after any pop.
std::string sentLine(std::size_t stillQueued) {
    return "chat: message broadcast (Sent); " + std::to_string(stillQueued) + " still queued";
}

// A new outgoing message as it shows until its transaction's outcome.
chat::ChatMessage outgoingMessage(chat::ChatMemoKind kind, std::string localId, const std::string& cid,
                                  const std::string& peerAddress, const std::string& peerKey,
                                  const std::string& text) {
    // The local id serves as the txid until send ids are recorded, and the message starts in the
    // Sending state.
    chat::ChatMessage m;
    m.direction = chat::ChatDirection::Outgoing;
    m.kind = kind;
    m.txid = std::move(localId);
    m.cid = cid;
    m.peerAddress = peerAddress;
    m.peerKey = peerKey;
    m.body = text;
    // Stamped with the wall-clock time of composing, not of the broadcast.
    m.timestamp = static_cast<std::int64_t>(std::time(nullptr));
    m.position = 0;
    m.delivery = chat::ChatDeliveryState::Sending;
    return m;
}

}  // namespace

namespace {

// What the send path calls when a chat message's operation ends. While it
// waits the send path keeps it under the operation id; its type is how the
// chat finds that id and writes it to the message, so a restart in between
// can ask the node about it instead of offering the message again.
struct ChatBroadcastDone {
    App* app;
    std::string localId;
    std::int32_t generation;
    // Runs when the send path reports the operation's end. A stale generation is ignored;
    // otherwise the in-flight record is cleared first, and on success a non-empty text is recorded
    // as the message's second send id.
    void operator()(bool ok, const std::string& text) const {
        if (generation != app->chat.generation) return;
        app->chat.inFlight = {};
        if (ok && !text.empty()) app->chat.context.setSendIds(localId, "", text);
        // The record's kind and time are placeholders; the outcome handler reads only its
        // generation and local id.
        app->handleChatSendResult({chat::ChatSendKind::None, localId, generation, 0.0}, ok, text);
    }
};

}  // namespace

// Records the node's operation id for the message in flight, found by searching the pending send
// callbacks for a ChatBroadcastDone with the same local id.
void App::noteChatOperationId() {
    const ChatInFlightSend& f = chat.inFlight;
    // Runs once per in-flight message or contact request; the noted flag stops later pumps from
    // searching again.
    if (chat.inFlightOperationNoted || (f.kind != ChatSendKind::Message && f.kind != ChatSendKind::ContactRequest))
        return;
    for (const auto& [operationId, completion] : sendCallbacks) {
        // target returns null when the stored callable is of another type, so callbacks that did
        // not come from chat broadcasts are skipped.
        const auto* done = completion.target<ChatBroadcastDone>();
        if (!done || done->localId != f.localId) continue;
        chat.context.setSendIds(f.localId, operationId, "");
        chat.inFlightOperationNoted = true;
        return;
    }
}

void App::sendChatMessage(const std::string& cid, const std::string& text) {
    if (!chat.context.identity.ready || cid.empty() || text.empty()) return;
    // The address by the rule that also decides whose messages are proven:
    // a header's own claim of an early time cannot take the user's replies.
    const std::string peerAddress = chat.context.messages.conversationAddress(cid, chat.context.pins);
    std::string peerKey;
    // The first message in the conversation that carries a peer key supplies it.
    for (const chat::ChatMessage& m : chat.context.messages.conversation(cid)) {
        if (!m.peerKey.empty()) {
            peerKey = m.peerKey;
            break;
        }
    }
    // A conversation whose contact request was never answered has no key, so the user is told to
    // wait and nothing is queued.
    if (peerKey.empty()) {
        toastInfo("chat_toast_waiting_reply");
        return;
    }
    const std::string replyAddress = chatReplyAddress();
    if (replyAddress.empty()) {
        toastError("chat_toast_no_zaddr");
        return;
    }
    chat::OutgoingChatMemos memos;
    // A compose failure leaves no message in the list and nothing in the queue.
    if (chat.context.composeMessage(replyAddress, peerKey, peerAddress, cid, text, memos) != chat::ChatComposeError::Ok) {
        toastError("chat_toast_compose_failed");
        return;
    }
    const std::string localId = randomHexId("out:", 8);
    // Added to the list before queuing, so it shows as Sending while it waits its turn.
    chat.context.addOutgoingMessage(
        outgoingMessage(chat::ChatMemoKind::Memo, localId, cid, peerAddress, peerKey, text));
    queueChatMessage(ChatSendKind::Message, memos, localId);
}

void App::sendChatContactRequest(const std::string& cid, const std::string& recipient, const std::string& text) {
    if (!chat.context.identity.ready || cid.empty() || recipient.empty() || text.empty()) return;
    const std::string replyAddress = chatReplyAddress();
    if (replyAddress.empty()) {
        toastError("chat_toast_no_zaddr");
        return;
    }
    chat::OutgoingChatMemos memos;
    if (chat.context.composeContactRequest(replyAddress, recipient, cid, text, memos) != chat::ChatComposeError::Ok) {
        toastError("chat_toast_request_compose_failed");
        return;
    }
    const std::string localId = randomHexId("out:", 8);
    // A contact request carries no peer key, and its peer address is the recipient as typed.
    chat.context.addOutgoingMessage(outgoingMessage(chat::ChatMemoKind::Cont, localId, cid, recipient, "", text));
    queueChatMessage(ChatSendKind::ContactRequest, memos, localId);
    ui::NotificationManager::instance().success(util::tr("chat_toast_request_queued"));
}

void App::startChatConversation(const std::string& recipient, const std::string& text) {
    if (!chat.context.identity.ready || recipient.empty() || text.empty()) return;
    // A new conversation gets a random sixteen-character id and is opened with a contact request.
    sendChatContactRequest(randomHexId("", 16), recipient, text);
}

void App::queueChatMessage(ChatSendKind kind, const chat::OutgoingChatMemos& memos, const std::string& localId) {
    // Each entry starts with no deferrals and takes the current generation, which the pump later
    // compares to find stale entries.
    chat.sendQueue.push_back({kind, memos, localId, chat.generation, 0});
    activity(std::string("chat: queued outgoing ") +
             (kind == ChatSendKind::ContactRequest ? "contact request" : "message") + " (queue depth " +
             std::to_string(chat.sendQueue.size()) + ", verified notes ~" + std::to_string(chat.verifiedNotes) + ")");
}

void App::pumpChatSendQueue() {
    // Node path only: while something is in flight, the pump keeps looking for its operation id
    // until it is found.
    if (chat.inFlight.kind != ChatSendKind::None && !liteController) noteChatOperationId();
    chat::ChatPumpFacts f;
    f.identityReady = chat.context.identity.ready;
    f.connected = walletState.connected;
    f.walletLocked = walletState.encrypted && walletState.locked;
    f.inFlight = chat.inFlight.kind != ChatSendKind::None;
    f.sendPathBusy = chatSendPathBusy();
    f.queueEmpty = chat.sendQueue.empty();
    // A head queued before a chat reset is stale, and the pump drops it.
    f.headStale = !f.queueEmpty && chat.sendQueue.front().generation != chat.generation;
    f.verifiedNotes = chat.verifiedNotes;
    switch (chat::decideChatPump(f)) {
    case chat::ChatPumpStep::Idle: return;
    case chat::ChatPumpStep::DropStaleHead: chat.sendQueue.pop_front(); return;
    // When the decision is to split, the split replaces a broadcast for this frame.
    case chat::ChatPumpStep::Split: splitChatNotes(); return;
    case chat::ChatPumpStep::Broadcast: break;
    }
    // The head stays queued until its outcome arrives.
    const ChatQueueEntry& head = chat.sendQueue.front();
    if (liteController) {
        // If the hand-off fails, nothing is marked in flight and the next pump tries the same head
        // again.
        if (!broadcastChatMemosLite(head.memos)) return;
        // The light wallet's outcome comes back through the frame's step.
        liteSession.pendingKind = static_cast<int>(head.kind);
        // The completion is cleared because the light wallet's outcome is handled through the
        // pending kind.
        liteSession.pendingCompletion = nullptr;
    } else if (!broadcastChatMemos(head.memos, head.localId)) {
        return;
    }
    // The record's generation comes from the queue entry, so an outcome after a reset is ignored.
    chat.inFlight = {head.kind, head.localId, head.generation, uiTime()};
    // Cleared so that the new operation's id is looked up by noteChatOperationId.
    chat.inFlightOperationNoted = false;
    // A note is counted as used right away, so the next pump does not spend the same note before a
    // budget refresh recounts.
    --chat.verifiedNotes;
}

bool App::broadcastChatMemos(const chat::OutgoingChatMemos& memos, const std::string& localId) {
    // Without a recipient nothing is submitted, and the caller leaves the head queued.
    if (memos.recipient.empty()) return false;
    if (!walletState.connected || !rpcClient || !rpcWorker) return false;
    const std::string from = chatFundingAddress(chat::kChatFeeCoins);
    if (from.empty()) return false;
    json outputs = json::array();
    for (const chat::ChatMemoOutput& o : chat::encodeMemoText(memos, true))
        outputs.push_back({{"address", o.address}, {"amount", util::formatAmount(0.0, 8)}, {"memo", o.memo}});
    submitZSendMany(from, memos.recipient, 0.0, chat::kChatFeeCoins, "", outputs, kBroadcastSource, true,
                    ChatBroadcastDone{this, localId, chat.generation}, true);
    return true;
}

bool App::broadcastChatMemosLite(const chat::OutgoingChatMemos& memos) {
    if (!liteController) return false;
    wallet::LiteSendRequest request;
    // Light outputs also send zero, in units, with one memo each.
    for (const chat::ChatMemoOutput& o : chat::encodeMemoText(memos, false)) request.recipients.push_back({o.address, 0, o.memo});
    return liteController->sendTransaction(request);
}

bool App::chatSendPathBusy() const {
    if (liteController) return liteController->broadcasting();
    // On the node, either a pending-operation count or an outstanding operation id counts as busy.
    return pendingOperations > 0 || !pendingOperationIds.empty();
}

void App::handleChatSendResult(const ChatInFlightSend& record, bool ok, const std::string& text) {
    chat::ChatOutcomeFacts f;
    f.generationMatches = record.generation == chat.generation;
    // The outcome belongs to the queue head only when their local ids match.
    f.headMatches = !chat.sendQueue.empty() && chat.sendQueue.front().localId == record.localId;
    f.ok = ok;
    f.insufficientFunds = !ok && chat::isInsufficientFundsError(text);
    // Deferrals are read from the head only when it is this record's entry.
    f.headDeferrals = f.headMatches ? chat.sendQueue.front().deferrals : 0;
    switch (chat::decideChatOutcome(f)) {
    case chat::ChatOutcomeStep::Ignore: return;
    // The message is marked Sent but the entry stays in the queue.
    case chat::ChatOutcomeStep::MarkSent:
        chat.context.setDeliveryState(record.localId, chat::ChatDeliveryState::Sent);
        activity(sentLine(chat.sendQueue.size()));
        return;
    // The message is marked Failed but the entry stays in the queue.
    case chat::ChatOutcomeStep::MarkFailed:
        chat.context.setDeliveryState(record.localId, chat::ChatDeliveryState::Failed);
        activity("chat: send FAILED: " + text);
        return;
    case chat::ChatOutcomeStep::Defer: {
        // Nothing more goes out until a budget refresh finds a verified note.
        chat.verifiedNotes = 0;
        // The head keeps its place, and its deferral count grows by one for the next decision.
        const std::int32_t retry = ++chat.sendQueue.front().deferrals;
        activity("chat: send deferred — funds still confirming (retry " + std::to_string(retry) +
                 "); message stays 'Sending'");
        return;
    }
    // Success ends the entry, so the pump can move on to the next head.
    case chat::ChatOutcomeStep::SentAndPop:
        chat.context.setDeliveryState(record.localId, chat::ChatDeliveryState::Sent);
        chat.sendQueue.pop_front();
        activity(sentLine(chat.sendQueue.size()));
        return;
    case chat::ChatOutcomeStep::FailedAndPop:
        chat.context.setDeliveryState(record.localId, chat::ChatDeliveryState::Failed);
        chat.sendQueue.pop_front();
        activity("chat: send FAILED: " + text);
        return;
    }
}

}  // namespace quorvex
