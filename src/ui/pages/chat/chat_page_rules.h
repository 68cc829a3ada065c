#pragma once
// The chat page's decisions as pure functions: the conversation list and its
// cache key, the search filter, the relative time of a row, the contacts the
// new-conversation dialog offers, the identity key's tooltip and the export
// file's name and text. No ImGui, no App.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_messages.h"
#include "ui/pages/chat/chat_page_state.h"
#include "util/address_book.h"

namespace quorvex::ui::chat_page {

// Rebuilds the list when this changes.
std::int64_t listCacheKey(std::uint64_t listRevision, std::uint64_t bookRevision, bool showHidden);

struct ConversationList {
    std::vector<ChatConversationSummary> conversations;  // newest first
    std::int32_t hiddenCount = 0;
};
// In one pass over the messages. Hidden conversations count always and are
// listed only with showHidden. A conversation takes its address's label
// from the book only when who speaks in it is not in doubt (nobody has
// written, or an incoming message is proven, chat::chatSenderProven);
// otherwise it shows the elided address. Its address is the list's
// conversationAddress.
ConversationList buildConversationList(const chat::ChatMessageList& messages, const AddressBook& book,
                                       const std::vector<std::string>& hiddenCids, bool showHidden,
                                       const chat::ChatKeyPins& pins);

// Who a message of the conversation is shown from. An incoming message
// carries the conversation's name only when chat::chatSenderProven holds;
// any other shows the address it claims, shortened, marked unverified as
// History marks its row. Outgoing: youText.
struct MessageSender {
    std::string name;
    bool unverified = false;
};
MessageSender messageSender(const chat::ChatMessage& message, const ChatConversationSummary& summary,
                            const chat::ChatMessageList& messages, const chat::ChatKeyPins& pins,
                            const std::string& youText);

// An empty search matches all; otherwise the name or the last body contains
// it, ASCII letters compared without case.
bool matchesSearch(const ChatConversationSummary& summary, std::string_view search);

// A row's time: empty for no time, nowText within 44 s (or in the future),
// then minutes, hours and days, from a week on the local "%b %d" date.
std::string relativeTime(std::int64_t lastTime, std::int64_t now, const std::string& nowText);

// Contacts a conversation can be started with: a "z" address the contacts
// page shows with the open wallet (contacts::scopeVisible).
bool pickableContact(const AddressBookEntry& entry, const std::string& walletScope,
                     const std::vector<std::string>& knownWalletScopes);

// Upper case, groups of four split by spaces, a line break after every
// fourth group.
std::string keyTooltipGroups(std::string_view key);
// A key's short fingerprint: its first 16 hexadecimal digits in capitals,
// in groups of four ("AB12 CD34 EF56 7890").
std::string shortKeyFingerprint(std::string_view key);

// "quorvex-chat-" + the name with every byte but ASCII letters and digits
// turned into "_" ("chat" for an empty name) + ".txt".
std::string exportFileName(std::string_view displayName);
// The export file's text: three header lines, an empty one, then one line
// per message with its local time and its sender (messageSender; an
// unverified one followed by " [" + unverifiedText + "]").
std::string exportText(const ChatConversationSummary& summary, const std::vector<chat::ChatMessage>& messages,
                       bool use12Hour, const std::string& youText, const chat::ChatMessageList& list,
                       const chat::ChatKeyPins& pins, const std::string& unverifiedText);

// The clock format: chat_time_format 2 is 12-hour, 1 is 24-hour, 0 follows
// the global time_format (1: 12-hour).
bool use12HourClock(int chatTimeFormat, int timeFormat);

// The list's index of cid; -1 when it is not listed.
int findConversation(const std::vector<ChatConversationSummary>& list, const std::string& cid);

}  // namespace quorvex::ui::chat_page
