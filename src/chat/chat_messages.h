#pragma once
// The chat in memory: one message as it is kept, shown and stored, the list
// of every message of the open wallet with its conversation views, and the
// chat context that ties the list to the identity and the encrypted store.
// storeIncomingChatMessage turns what the memo reader found into opened,
// de-duplicated, stored messages. Main thread only; nothing throws or logs.
#include "chat/chat_crypto.h"
#include "chat/chat_memo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex::chat {

class ChatStore;
class ChatKeyPins;

enum class ChatDirection : std::int32_t { Incoming = 0, Outgoing = 1 };
enum class ChatDeliveryState : std::int32_t { Sent = 0, Failed = 1, Sending = 2 };

// The stored JSON keys are given after each field.
struct ChatMessage {
    ChatDirection direction = ChatDirection::Incoming;  // "d"
    ChatMemoKind kind = ChatMemoKind::Memo;              // "k"
    std::string txid;         // "txid"; outgoing: the send path's local id
    std::string cid;          // "cid"
    std::string peerAddress;  // "z": the peer's reply address
    std::string peerKey;      // "p": the peer's public key in hex, as received
    std::string body;         // "b": the opened text or the contact request's text
    std::int64_t timestamp = 0;   // "ts", Unix seconds
    std::uint64_t position = 0;   // "pos": the payload memo's position; outgoing 0
    ChatDeliveryState delivery = ChatDeliveryState::Sent;  // "dl"
    // Outgoing only, written while known: the node operation that sends the
    // message and the transaction it became, so a message still Sending at
    // a restart can be checked against the node before it is offered again.
    std::string operationId;  // "op"
    std::string sentTxid;     // "tx"

    bool operator==(const ChatMessage&) const = default;
};

// Same key text: hexadecimal digits compared without case.
bool sameChatKey(const std::string& a, const std::string& b);

// Who speaks in a conversation, for its name on screen. Verified: an
// authenticated message under the key pinned for the conversation's
// address. Unverified: someone wrote, but that is not proven (a contact
// request's body is not authenticated; a key other than the pinned one, or
// no pinned key). NoSender: nobody has written yet.
enum class ChatSenderTrust { NoSender, Verified, Unverified };

ChatSenderTrust chatSenderTrust(bool heardFrom, bool authenticated, const std::string& peerKey,
                                const std::string* pinnedKey);

// "<txid>:<position>": two messages with the same key are the same message.
std::string chatDedupKey(const ChatMessage& message);

class ChatMessageList {
public:
    ChatMessageList() = default;
    // Message bodies are wiped when the list goes.
    ~ChatMessageList();
    ChatMessageList(const ChatMessageList&) = delete;
    ChatMessageList& operator=(const ChatMessageList&) = delete;

    // Appends the message when its dedup key is new.
    bool add(const ChatMessage& message);
    // Distinct conversation ids in the order each first occurs.
    std::vector<std::string> conversations() const;
    // Copies of one conversation's messages in reading order: by timestamp,
    // then txid, then position.
    std::vector<ChatMessage> conversation(const std::string& cid) const;
    // Incoming messages of conversations not excluded whose timestamp is
    // after the conversation's last-read time.
    std::size_t unreadCount(const std::function<bool(const std::string&)>& exclude,
                            const std::function<std::int64_t(const std::string&)>& lastRead) const;
    // The first message with the txid gets the state; the changed message,
    // or none.
    std::optional<ChatMessage> setDeliveryState(const std::string& txid, ChatDeliveryState state);
    // Takes the conversation out (its dedup keys too) and returns it in list order.
    std::vector<ChatMessage> removeConversation(const std::string& cid);
    void clear();

    // The first non-empty peer key the conversation holds: the key it is
    // pinned to. Null while it has none.
    const std::string* pinnedPeerKey(const std::string& cid) const;
    // The address this wallet's first contact request in the conversation
    // went to: set only for conversations this wallet opened. Null otherwise.
    const std::string* openedTo(const std::string& cid) const;
    // The address the conversation is with: where the user's messages go and
    // whose pinned key proves who writes in it. A header's address and time
    // are the sender's word, so it is the first of: the address this wallet
    // opened the conversation to; the first, in reading order, that proved
    // itself (an incoming message sealed with the key pinned for the address
    // it names); the first this wallet wrote to; the first any message
    // names. Empty while it has none.
    const std::string& conversationAddress(const std::string& cid, const ChatKeyPins& pins) const;
    // Writes the node operation and the transaction of an outgoing message
    // (empty leaves one as it is); the changed message, or none.
    std::optional<ChatMessage> setSendIds(const std::string& txid, const std::string& operationId,
                                          const std::string& sentTxid);

    const std::vector<ChatMessage>& messages() const { return messages_; }
    // Bumped by every change.
    std::uint64_t revision() const { return revision_; }

private:
    std::vector<ChatMessage> messages_;  // in the order added
    std::unordered_set<std::string> seen_;
    std::unordered_map<std::string, std::string> pinnedKeys_;  // cid -> first non-empty peer key
    std::unordered_map<std::string, std::string> openedTo_;    // cid -> address of our first request
    // A message's place in reading order, with the address it names.
    struct Place {
        std::int64_t timestamp = 0;
        std::string txid;
        std::uint64_t position = 0;
        std::string address;
        bool before(const Place& other) const;
    };
    // What a conversation's address is chosen from (conversationAddress).
    struct Addresses {
        std::optional<Place> named;      // the first message naming an address
        std::optional<Place> writtenTo;  // the first outgoing one
        // Incoming sealed messages: address -> the first with each key.
        std::unordered_map<std::string, std::vector<std::pair<std::string, Place>>> sealed;
    };
    std::unordered_map<std::string, Addresses> addresses_;  // cid ->
    std::uint64_t revision_ = 0;
};

// Keys tied to contacts' addresses. Anyone can write any reply address into
// a memo, so an address names a conversation only under the key an exchange
// proved for it: the first authenticated answer in a conversation this
// wallet opened to that address, or the user's own "trust this key".
class ChatKeyPins {
public:
    // The key pinned for the address; null when none.
    const std::string* find(const std::string& address) const;
    // Pins key for address; an existing pin stays unless replace. True when
    // something changed.
    bool pin(const std::string& address, const std::string& key, bool replace);
    void forget(const std::string& address);
    void clear();
    std::size_t size() const { return keys_.size(); }
    const std::unordered_map<std::string, std::string>& all() const { return keys_; }
    std::uint64_t revision() const { return revision_; }

private:
    std::unordered_map<std::string, std::string> keys_;  // address -> key
    std::uint64_t revision_ = 0;
};

// The key a conversation trusts: the one pinned for the address it is with
// (ChatMessageList::conversationAddress); null when none is pinned.
const std::string* chatTrustedKey(const ChatMessageList& messages, const ChatKeyPins& pins, const std::string& cid);

// Whether the chat has proven who sent this message: an incoming message
// sealed with a key (not a contact request) under the key its conversation
// trusts. Every other incoming message names its sender only as a claim:
// the chat page and History show it under no contact's name and mark it
// the same way.
bool chatSenderProven(const ChatMessage& message, const ChatMessageList& messages, const ChatKeyPins& pins);

// The App's chat block: identity, messages, the store it writes through and
// the blocked-conversation test.
class ChatContext {
public:
    ChatContext() = default;
    ChatContext(const ChatContext&) = delete;
    ChatContext& operator=(const ChatContext&) = delete;

    // MissingField while the identity is not ready; otherwise the composers
    // with the identity's public key.
    ChatComposeError composeMessage(const std::string& replyAddress, const std::string& peerPublicKeyHex,
                                    const std::string& recipient, const std::string& cid, const std::string& text,
                                    OutgoingChatMemos& out) const;
    ChatComposeError composeContactRequest(const std::string& replyAddress, const std::string& recipient,
                                           const std::string& cid, const std::string& text,
                                           OutgoingChatMemos& out) const;
    // True when new to the list; a new message is also inserted (incoming)
    // or written over (outgoing) in the store. The store's answer does not
    // change the result.
    bool addMessage(const ChatMessage& message);
    bool addOutgoingMessage(const ChatMessage& message);
    // The store's answer when a message changed and a store is attached,
    // else whether a message was found.
    bool setDeliveryState(const std::string& txid, ChatDeliveryState state);
    // Writes an outgoing message's operation and transaction ids (through to
    // the store); false when no message has the txid.
    bool setSendIds(const std::string& txid, const std::string& operationId, const std::string& sentTxid);
    // Every stored message of a conversation that is not blocked, and the
    // stored pins; conversations this wallet opened and heard back from pin
    // their key when their address has none yet (stores from before pins).
    void loadStoredMessages();
    // Pins key for address in memory and in the store; replace says the user
    // chose it over a pin already there. True when something changed.
    bool pinKey(const std::string& address, const std::string& key, bool replace);
    // Deletes the conversation from the store first (tombstones unless
    // block), then from the list; a failed store delete leaves it all.
    bool deleteConversation(const std::string& cid, bool block);

    std::string publicKeyHex() const { return keyToHex(identity.publicKey); }
    bool blocked(const std::string& cid) const { return isBlocked && isBlocked(cid); }

    ChatIdentity identity;
    ChatMessageList messages;
    ChatKeyPins pins;
    ChatStore* store = nullptr;  // not owned; null keeps everything in memory
    std::function<bool(const std::string& cid)> isBlocked;
};

// Each conversation's newest message time, in one pass over the list.
std::unordered_map<std::string, std::int64_t> newestMessageTimes(const ChatMessageList& messages);

// No chat message is older than this (2020-01-01 UTC): a header time before
// it, 1970 for one, is made up.
inline constexpr std::int64_t kEarliestChatTime = 1577836800;

// The message time: the header's, unless it is before the earliest chat
// time or after the transaction's own time (the sender's clock cannot put a
// message after the transaction that carries it); then the transaction's.
std::int64_t incomingMessageTime(std::int64_t headerTime, std::int64_t transactionTime);

// Opens, de-duplicates and stores the messages read from received
// transactions; skips own echoes, blocked and deleted conversations, what
// does not open, and messages whose key differs from the key their
// conversation is pinned to. The first authenticated answer in a
// conversation this wallet opened pins its key for the address it opened. txTimes gives each txid's time (now stands in
// for a missing one). Each new message's cid joins newConversationIds when
// given. Returns the number of new messages; 0 while the identity is not
// ready or the attached store is locked.
std::size_t storeIncomingChatMessage(ChatContext& context, const std::vector<IncomingChatMemo>& memos,
                                     const std::unordered_map<std::string, std::int64_t>& txTimes, std::int64_t now,
                                     std::vector<std::string>* newConversationIds = nullptr);

}  // namespace quorvex::chat
