#include "chat/chat_messages.h"

#include "chat/chat_store.h"

#include <algorithm>
#include <cctype>

namespace quorvex::chat {

namespace {

bool sameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool readingOrder(const ChatMessage& a, const ChatMessage& b) {
    if (a.timestamp != b.timestamp) return a.timestamp < b.timestamp;
    if (a.txid != b.txid) return a.txid < b.txid;
    return a.position < b.position;
}

}  // namespace

std::string chatDedupKey(const ChatMessage& message) {
    return message.txid + ":" + std::to_string(message.position);
}

// ---- ChatMessageList ----

ChatMessageList::~ChatMessageList() {
    for (ChatMessage& m : messages_) wipeText(m.body);
}

bool ChatMessageList::add(const ChatMessage& message) {
    if (!seen_.insert(chatDedupKey(message)).second) return false;
    messages_.push_back(message);
    if (!message.peerKey.empty()) pinnedKeys_.try_emplace(message.cid, message.peerKey);
    ++revision_;
    return true;
}

std::vector<std::string> ChatMessageList::conversations() const {
    std::vector<std::string> ids;
    std::unordered_set<std::string> listed;
    for (const ChatMessage& m : messages_) {
        if (listed.insert(m.cid).second) ids.push_back(m.cid);
    }
    return ids;
}

std::vector<ChatMessage> ChatMessageList::conversation(const std::string& cid) const {
    std::vector<ChatMessage> out;
    for (const ChatMessage& m : messages_) {
        if (m.cid == cid) out.push_back(m);
    }
    std::stable_sort(out.begin(), out.end(), readingOrder);
    return out;
}

std::size_t ChatMessageList::unreadCount(const std::function<bool(const std::string&)>& exclude,
                                         const std::function<std::int64_t(const std::string&)>& lastRead) const {
    std::size_t count = 0;
    for (const ChatMessage& m : messages_) {
        if (m.direction != ChatDirection::Incoming) continue;
        if (exclude && exclude(m.cid)) continue;
        if (m.timestamp > lastRead(m.cid)) ++count;
    }
    return count;
}

std::optional<ChatMessage> ChatMessageList::setDeliveryState(const std::string& txid, ChatDeliveryState state) {
    const auto it = std::find_if(messages_.begin(), messages_.end(), [&](const ChatMessage& m) { return m.txid == txid; });
    if (it == messages_.end()) return std::nullopt;
    it->delivery = state;
    ++revision_;
    return *it;
}

std::vector<ChatMessage> ChatMessageList::removeConversation(const std::string& cid) {
    std::vector<ChatMessage> removed;
    std::vector<ChatMessage> kept;
    kept.reserve(messages_.size());
    for (ChatMessage& m : messages_) {
        if (m.cid == cid) {
            seen_.erase(chatDedupKey(m));
            removed.push_back(std::move(m));
        } else {
            kept.push_back(std::move(m));
        }
    }
    messages_ = std::move(kept);
    if (!removed.empty()) {
        pinnedKeys_.erase(cid);
        ++revision_;
    }
    return removed;
}

void ChatMessageList::clear() {
    for (ChatMessage& m : messages_) wipeText(m.body);
    messages_.clear();
    seen_.clear();
    pinnedKeys_.clear();
    ++revision_;
}

const std::string* ChatMessageList::pinnedPeerKey(const std::string& cid) const {
    const auto it = pinnedKeys_.find(cid);
    return it == pinnedKeys_.end() ? nullptr : &it->second;
}

// ---- ChatContext ----

ChatComposeError ChatContext::composeMessage(const std::string& replyAddress, const std::string& peerPublicKeyHex,
                                             const std::string& recipient, const std::string& cid,
                                             const std::string& text, OutgoingChatMemos& out) const {
    if (!identity.ready) return ChatComposeError::MissingField;
    return composeChatMessage(identity, publicKeyHex(), replyAddress, peerPublicKeyHex, recipient, cid, text, out);
}

ChatComposeError ChatContext::composeContactRequest(const std::string& replyAddress, const std::string& recipient,
                                                    const std::string& cid, const std::string& text,
                                                    OutgoingChatMemos& out) const {
    if (!identity.ready) return ChatComposeError::MissingField;
    return chat::composeContactRequest(publicKeyHex(), replyAddress, recipient, cid, text, out);
}

bool ChatContext::addMessage(const ChatMessage& message) {
    if (!messages.add(message)) return false;
    if (store) store->insertMessage(message);
    return true;
}

bool ChatContext::addOutgoingMessage(const ChatMessage& message) {
    if (!messages.add(message)) return false;
    if (store) store->upsertMessage(message);
    return true;
}

bool ChatContext::setDeliveryState(const std::string& txid, ChatDeliveryState state) {
    const std::optional<ChatMessage> changed = messages.setDeliveryState(txid, state);
    if (!changed) return false;
    return store ? store->upsertMessage(*changed) : true;
}

void ChatContext::loadStoredMessages() {
    if (!store) return;
    std::vector<ChatMessage> stored = store->loadMessages();
    for (const ChatMessage& m : stored) {
        if (!blocked(m.cid)) messages.add(m);
    }
    for (ChatMessage& m : stored) wipeText(m.body);
}

bool ChatContext::deleteConversation(const std::string& cid, bool block) {
    if (store && !store->deleteMessages(messages.conversation(cid), !block)) return false;
    std::vector<ChatMessage> removed = messages.removeConversation(cid);
    for (ChatMessage& m : removed) wipeText(m.body);
    return true;
}

// ---- Incoming messages ----

std::int64_t incomingMessageTime(std::int64_t headerTime, std::int64_t transactionTime) {
    if (headerTime < 1) return transactionTime;
    if (transactionTime > 0 && headerTime - transactionTime > kMaxHeaderTimeLeadSeconds) return transactionTime;
    return headerTime;
}

std::size_t storeIncomingChatMessage(ChatContext& context, const std::vector<IncomingChatMemo>& memos,
                                     const std::unordered_map<std::string, std::int64_t>& txTimes, std::int64_t now,
                                     std::vector<std::string>* newConversationIds) {
    if (!context.identity.ready || (context.store && !context.store->isUnlocked())) return 0;
    const std::string ownKey = context.publicKeyHex();
    std::size_t added = 0;
    for (const IncomingChatMemo& memo : memos) {
        if (memo.publicKey == ownKey) continue;  // our own message, seen on chain
        ChatMessage m;
        m.direction = ChatDirection::Incoming;
        m.kind = memo.kind;
        m.txid = memo.txid;
        m.cid = memo.cid;
        m.peerAddress = memo.replyAddress;
        m.peerKey = memo.publicKey;
        m.position = memo.payloadPosition;
        m.delivery = ChatDeliveryState::Sent;
        const auto time = txTimes.find(memo.txid);
        m.timestamp = incomingMessageTime(memo.timestamp, time != txTimes.end() ? time->second : now);
        if (context.blocked(m.cid)) continue;
        if (context.store && context.store->isDeleted(m)) continue;
        // A conversation answers to the key it first heard from: another
        // key naming the same cid cannot join it.
        if (const std::string* pinned = context.messages.pinnedPeerKey(m.cid); pinned && !sameKey(*pinned, m.peerKey))
            continue;
        if (m.kind == ChatMemoKind::Cont) {
            m.body = memo.payload;
        } else if (decryptChatMessage(context.identity, memo.publicKey, memo.streamHeader, memo.payload, m.body) !=
                   ChatCryptoError::Ok) {
            continue;
        }
        if (context.messages.add(m)) {
            if (context.store) context.store->insertMessage(m);
            ++added;
            if (newConversationIds) newConversationIds->push_back(m.cid);
        }
        wipeText(m.body);
    }
    return added;
}

}  // namespace quorvex::chat
