/*
 * Keeps the open wallet's chat messages in memory and decides whose key each conversation answers
 * to. `ChatMessageList::add` de-duplicates messages by "txid:position" and records, per
 * conversation id, the first peer key, the address of this wallet's first contact request, and the
 * candidate addresses that `conversationAddress` later ranks against `ChatKeyPins`. `ChatContext`
 * forwards each accepted change to the optional store and rejects composing while the identity is
 * not ready. `storeIncomingChatMessage` is the intake path: it fixes each memo's time, filters it,
 * opens it and adds it, then pins the answering key for a conversation this wallet opened. Both
 * revision counters move only when something changed, except the `clear` methods and `setSendIds`,
 * which always bump.
 */
#include "chat/chat_messages.h"

#include "chat/chat_store.h"

#include <algorithm>

namespace quorvex::chat {

namespace {

// A strict order: timestamp, then txid, then payload position. For example, two messages at time
// 100 in txids "a1" and "b0" read "a1" first, and two memos of one transaction read by position.
bool readingOrder(const ChatMessage& a, const ChatMessage& b) {
    if (a.timestamp != b.timestamp) return a.timestamp < b.timestamp;
    if (a.txid != b.txid) return a.txid < b.txid;
    return a.position < b.position;
}

}  // namespace

bool sameChatKey(const std::string& a, const std::string& b) {
    // Only ASCII capitals are folded, and lengths must match first, so "AB12" equals "ab12" but
    // not "ab123".
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

ChatSenderTrust chatSenderTrust(bool heardFrom, bool authenticated, const std::string& peerKey,
                                const std::string* pinnedKey) {
    // Verified needs all of these: a sender, an authenticated message, a pinned key, and a
    // non-empty peer key matching the pinned one without case; anything less is Unverified.
    if (!heardFrom) return ChatSenderTrust::NoSender;
    if (authenticated && pinnedKey && !peerKey.empty() && sameChatKey(*pinnedKey, peerKey))
        return ChatSenderTrust::Verified;
    return ChatSenderTrust::Unverified;
}

const std::string* chatTrustedKey(const ChatMessageList& messages, const ChatKeyPins& pins, const std::string& cid) {
    const std::string& address = messages.conversationAddress(cid, pins);
    // Null both when the conversation has no address yet and when that address has no pin.
    return address.empty() ? nullptr : pins.find(address);
}

bool chatSenderProven(const ChatMessage& message, const ChatMessageList& messages, const ChatKeyPins& pins) {
    // Outgoing messages are never proven; a contact request (`Cont`) counts as unauthenticated, so
    // it can reach Unverified at most.
    if (message.direction != ChatDirection::Incoming) return false;
    return chatSenderTrust(true, message.kind == ChatMemoKind::Memo, message.peerKey,
                           chatTrustedKey(messages, pins, message.cid)) == ChatSenderTrust::Verified;
}

std::string chatDedupKey(const ChatMessage& message) {
    // Outgoing messages carry position 0, so their local txid alone keeps them apart; "abc" at
    // position 2 gives "abc:2".
    return message.txid + ":" + std::to_string(message.position);
}

// ---- ChatMessageList ----

ChatMessageList::~ChatMessageList() {
    for (ChatMessage& m : messages_) wipeText(m.body);
}

bool ChatMessageList::add(const ChatMessage& message) {
    // A duplicate returns false before anything, the revision included, is touched.
    if (!seen_.insert(chatDedupKey(message)).second) return false;
    messages_.push_back(message);
    // The first non-empty key in add order wins; later keys never overwrite it.
    if (!message.peerKey.empty()) pinnedKeys_.try_emplace(message.cid, message.peerKey);
    if (message.direction == ChatDirection::Outgoing && message.kind == ChatMemoKind::Cont && !message.peerAddress.empty())
        openedTo_.try_emplace(message.cid, message.peerAddress);
    if (!message.peerAddress.empty()) {
        Addresses& a = addresses_[message.cid];
        const Place place{message.timestamp, message.txid, message.position, message.peerAddress};
        const auto keepFirst = [&](std::optional<Place>& slot) {
            // Replaces only an earlier place in reading order, so the result does not depend on
            // add order: a slot at time 200 yields to a new place at 150.
            if (!slot || place.before(*slot)) slot = place;
        };
        keepFirst(a.named);
        if (message.direction == ChatDirection::Outgoing) keepFirst(a.writtenTo);
        // Only incoming sealed messages with a key can later prove an address. Keys that differ
        // only in case share one entry that keeps the first text stored and the earliest place.
        if (message.direction == ChatDirection::Incoming && message.kind == ChatMemoKind::Memo && !message.peerKey.empty()) {
            auto& keys = a.sealed[message.peerAddress];
            const auto same = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return sameChatKey(k.first, message.peerKey); });
            if (same == keys.end())
                keys.emplace_back(message.peerKey, place);
            else if (place.before(same->second))
                same->second = place;
        }
    }
    ++revision_;
    return true;
}

std::vector<std::string> ChatMessageList::conversations() const {
    std::vector<std::string> ids;
    std::unordered_set<std::string> listed;
    for (const ChatMessage& m : messages_) {
        // Order of first appearance in add order, not reading order.
        if (listed.insert(m.cid).second) ids.push_back(m.cid);
    }
    return ids;
}

std::vector<ChatMessage> ChatMessageList::conversation(const std::string& cid) const {
    std::vector<ChatMessage> out;
    for (const ChatMessage& m : messages_) {
        if (m.cid == cid) out.push_back(m);
    }
    // The sort runs on copies; the list itself stays in add order.
    std::stable_sort(out.begin(), out.end(), readingOrder);
    return out;
}

// `exclude` may be empty, but `lastRead` is called unchecked and must hold a target. A message
// stamped exactly at the last-read time counts as read.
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
    // Only the first message with the txid changes; the copy returned is what the store is given.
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
            // Erasing the dedup keys lets the same messages be added again later.
            seen_.erase(chatDedupKey(m));
            removed.push_back(std::move(m));
        } else {
            kept.push_back(std::move(m));
        }
    }
    messages_ = std::move(kept);
    // The per-conversation maps are erased and the revision bumped only when something was
    // removed.
    if (!removed.empty()) {
        pinnedKeys_.erase(cid);
        openedTo_.erase(cid);
        addresses_.erase(cid);
        ++revision_;
    }
    return removed;
}

void ChatMessageList::clear() {
    for (ChatMessage& m : messages_) wipeText(m.body);
    messages_.clear();
    seen_.clear();
    pinnedKeys_.clear();
    openedTo_.clear();
    addresses_.clear();
    ++revision_;
}

const std::string* ChatMessageList::pinnedPeerKey(const std::string& cid) const {
    // Points into the map; the pointer lasts until that entry is erased by `removeConversation` or
    // `clear`.
    const auto it = pinnedKeys_.find(cid);
    return it == pinnedKeys_.end() ? nullptr : &it->second;
}

const std::string* ChatMessageList::openedTo(const std::string& cid) const {
    const auto it = openedTo_.find(cid);
    return it == openedTo_.end() ? nullptr : &it->second;
}

bool ChatMessageList::Place::before(const Place& other) const {
    if (timestamp != other.timestamp) return timestamp < other.timestamp;
    if (txid != other.txid) return txid < other.txid;
    return position < other.position;
}

const std::string& ChatMessageList::conversationAddress(const std::string& cid, const ChatKeyPins& pins) const {
    // A static empty string, so a reference can be returned on every path.
    static const std::string kNone;
    // Only the holder of the address we wrote to read our request and its id.
    if (const std::string* opened = openedTo(cid)) return *opened;
    const auto it = addresses_.find(cid);
    if (it == addresses_.end()) return kNone;
    const Addresses& a = it->second;
    // Anyone may copy the id and the contact's key into a request with an
    // early time and an address of their own; only the pinned key can seal.
    const Place* proven = nullptr;
    // Keeps the earliest place, in reading order, among keys matching the pin; `proven` points
    // into `a.sealed`.
    const auto consider = [&](const std::vector<std::pair<std::string, Place>>& keys, const std::string& pinned) {
        for (const auto& [key, place] : keys)
            if (sameChatKey(key, pinned) && (!proven || place.before(*proven))) proven = &place;
    };
    // Through the shorter of the two: a sender can name many addresses.
    if (a.sealed.size() <= pins.size()) {
        for (const auto& [address, keys] : a.sealed)
            if (const std::string* pinned = pins.find(address)) consider(keys, *pinned);
    } else {
        for (const auto& [address, pinned] : pins.all())
            if (const auto keys = a.sealed.find(address); keys != a.sealed.end()) consider(keys->second, pinned);
    }
    if (proven) return proven->address;
    // Where the user already chose to write stays, whatever claims an earlier time.
    if (a.writtenTo) return a.writtenTo->address;
    return a.named ? a.named->address : kNone;
}

std::optional<ChatMessage> ChatMessageList::setSendIds(const std::string& txid, const std::string& operationId,
                                                       const std::string& sentTxid) {
    const auto it = std::find_if(messages_.begin(), messages_.end(), [&](const ChatMessage& m) { return m.txid == txid; });
    if (it == messages_.end()) return std::nullopt;
    // Empty ids leave the fields alone, yet the revision is bumped even when both are empty.
    if (!operationId.empty()) it->operationId = operationId;
    if (!sentTxid.empty()) it->sentTxid = sentTxid;
    ++revision_;
    return *it;
}

// ---- ChatKeyPins ----

const std::string* ChatKeyPins::find(const std::string& address) const {
    const auto it = keys_.find(address);
    return it == keys_.end() ? nullptr : &it->second;
}

bool ChatKeyPins::pin(const std::string& address, const std::string& key, bool replace) {
    // An empty address or key never pins.
    if (address.empty() || key.empty()) return false;
    const auto [it, added] = keys_.try_emplace(address, key);
    if (!added) {
        // An existing pin changes only with `replace` and a different key: re-pinning "ab" over
        // "AB" returns false.
        if (!replace || sameChatKey(it->second, key)) return false;
        it->second = key;
    }
    ++revision_;
    return true;
}

void ChatKeyPins::forget(const std::string& address) {
    // Only an actual erase bumps the revision.
    if (keys_.erase(address) > 0) ++revision_;
}

void ChatKeyPins::clear() {
    keys_.clear();
    // Bumps even when already empty.
    ++revision_;
}

// ---- ChatContext ----

ChatComposeError ChatContext::composeMessage(const std::string& replyAddress, const std::string& peerPublicKeyHex,
                                             const std::string& recipient, const std::string& cid,
                                             const std::string& text, OutgoingChatMemos& out) const {
    // Checked here so neither composer runs with an unready identity.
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
    // The store's result is ignored; the list decides the return value.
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
    // With a store, the upsert's answer becomes the result.
    return store ? store->upsertMessage(*changed) : true;
}

bool ChatContext::setSendIds(const std::string& txid, const std::string& operationId, const std::string& sentTxid) {
    const std::optional<ChatMessage> changed = messages.setSendIds(txid, operationId, sentTxid);
    if (!changed) return false;
    if (store) store->upsertMessage(*changed);
    return true;
}

bool ChatContext::pinKey(const std::string& address, const std::string& key, bool replace) {
    if (!pins.pin(address, key, replace)) return false;
    // `pin` returned true, so `find` is non-null and the store receives exactly the key now held.
    if (store) store->savePin(address, *pins.find(address));
    return true;
}

void ChatContext::loadStoredMessages() {
    if (!store) return;
    // Stored pins load without `replace`, so a duplicate address keeps its first key.
    for (const auto& [address, key] : store->loadPins()) pins.pin(address, key, false);
    std::vector<ChatMessage> stored = store->loadMessages();
    for (const ChatMessage& m : stored) {
        // Blocked conversations are never loaded; every loaded copy's text is then wiped.
        if (!blocked(m.cid)) messages.add(m);
    }
    for (ChatMessage& m : stored) wipeText(m.body);
    // A store written before pins were kept: the conversations it shows this
    // wallet opened and heard back from prove their keys as they did then.
    for (const ChatMessage& m : messages.messages()) {
        // Walks in list order and pins without `replace`, so the first authenticated answer per
        // opened address wins.
        if (m.direction != ChatDirection::Incoming || m.kind != ChatMemoKind::Memo) continue;
        const std::string* address = messages.openedTo(m.cid);
        if (address && !pins.find(*address)) pinKey(*address, m.peerKey, false);
    }
}

bool ChatContext::deleteConversation(const std::string& cid, bool block) {
    // The store goes first; if it fails, memory is left untouched, so both stay consistent. Its
    // second argument is true unless `block`.
    if (store && !store->deleteMessages(messages.conversation(cid), !block)) return false;
    std::vector<ChatMessage> removed = messages.removeConversation(cid);
    for (ChatMessage& m : removed) wipeText(m.body);
    return true;
}

std::unordered_map<std::string, std::int64_t> newestMessageTimes(const ChatMessageList& messages) {
    std::unordered_map<std::string, std::int64_t> newest;
    for (const ChatMessage& m : messages.messages()) {
        const auto [it, added] = newest.try_emplace(m.cid, m.timestamp);
        // Keeps the maximum time per conversation id.
        if (!added) it->second = std::max(it->second, m.timestamp);
    }
    return newest;
}

// ---- Incoming messages ----

std::int64_t incomingMessageTime(std::int64_t headerTime, std::int64_t transactionTime) {
    // A header time of 0 falls back to the transaction time. A header at 1700000100 in a
    // transaction at 1700000000 gets 1700000000. A transaction time of 0 or less keeps any header
    // time at or after `kEarliestChatTime`.
    if (headerTime < kEarliestChatTime) return transactionTime;
    if (transactionTime > 0 && headerTime > transactionTime) return transactionTime;
    return headerTime;
}

std::size_t storeIncomingChatMessage(ChatContext& context, const std::vector<IncomingChatMemo>& memos,
                                     const std::unordered_map<std::string, std::int64_t>& txTimes, std::int64_t now,
                                     std::vector<std::string>* newConversationIds) {
    // Returns 0 before touching any memo.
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
        // A listing without a time (0) knows no more than the missing entry.
        const auto time = txTimes.find(memo.txid);
        // A missing or zero listing time uses `now`; for example, a header time of 0 with no
        // listing becomes `now`.
        m.timestamp = incomingMessageTime(memo.timestamp, time != txTimes.end() && time->second > 0 ? time->second : now);
        if (context.blocked(m.cid)) continue;
        // Checked after the message is built, because the store's deletion test takes the whole
        // message.
        if (context.store && context.store->isDeleted(m)) continue;
        // A conversation answers to the key it first heard from: another
        // key naming the same cid cannot join it.
        if (const std::string* pinned = context.messages.pinnedPeerKey(m.cid); pinned && !sameChatKey(*pinned, m.peerKey))
            continue;
        if (m.kind == ChatMemoKind::Cont) {
            // A contact request's text is stored as received; a sealed message must open or it is
            // skipped.
            m.body = memo.payload;
        } else if (decryptChatMessage(context.identity, memo.publicKey, memo.streamHeader, memo.payload, m.body) !=
                   ChatCryptoError::Ok) {
            continue;
        }
        // Only a new message is stored, counted, reported and allowed to pin.
        if (context.messages.add(m)) {
            if (context.store) context.store->insertMessage(m);
            ++added;
            if (newConversationIds) newConversationIds->push_back(m.cid);
            // Only the holder of the address we wrote to read our request and
            // its conversation id: an authenticated answer there proves the key.
            if (m.kind == ChatMemoKind::Memo) {
                const std::string* address = context.messages.openedTo(m.cid);
                if (address && !context.pins.find(*address)) context.pinKey(*address, m.peerKey, false);
            }
        }
        // Wipes this local copy whether or not it was added; the list holds its own copy.
        wipeText(m.body);
    }
    return added;
}

}  // namespace quorvex::chat
