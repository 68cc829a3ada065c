/*
 * Turns the message store into the chat page's conversation list and supplies the page's small
 * text rules, with no ImGui calls. buildConversationList groups messages by cid in one pass,
 * gather keeps the first keyed and last message and the sender flags, and summaryOf turns that
 * into a summary with name, trust and key conflict; the list is then sorted newest first.
 * messageSender is used by the summaries, the rows' preview mark and exportText, so all three
 * decide "unverified" the same way. listCacheKey lets the page rebuild only when the messages,
 * address book or hidden setting change.
 */
#include "ui/pages/chat/chat_page_rules.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "ui/pages/chat/chat_text.h"
#include "ui/pages/contacts/contacts_rules.h"

namespace quorvex::ui::chat_page {

namespace {

// Case-insensitive substring test done by std::search with a per-character tolower comparison; an
// empty part matches any text, since std::search then returns text.begin().
bool containsNoCase(std::string_view text, std::string_view part) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// Gives an empty string for times at or before 0 and when localtime_r fails; strftime returns 0
// when the result does not fit in 48 bytes, which also yields an empty string.
std::string localTime(std::int64_t unixTime, const char* format) {
    if (unixTime <= 0) return {};
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buffer[48];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

}  // namespace

// The top bit is masked off so the key is always a non-negative int64.
std::int64_t listCacheKey(std::uint64_t listRevision, std::uint64_t bookRevision, bool showHidden) {
    // Wrapping arithmetic: only a change matters, not the value.
    const std::uint64_t key = listRevision * 1000003ULL + (bookRevision << 20) + (showHidden ? 1U : 0U);
    return static_cast<std::int64_t>(key & 0x7FFFFFFFFFFFFFFFULL);
}

namespace {

// A total order for messages: timestamp first, then txid, then position, so equal timestamps still
// sort the same way every time.
bool readingOrderBefore(const chat::ChatMessage& a, const chat::ChatMessage& b) {
    if (a.timestamp != b.timestamp) return a.timestamp < b.timestamp;
    if (a.txid != b.txid) return a.txid < b.txid;
    return a.position < b.position;
}

// What one pass keeps of a conversation: its first message with a key and
// its last message, in reading order.
struct Gathered {
    const chat::ChatMessage* firstKey = nullptr;
    const chat::ChatMessage* last = nullptr;
    std::int32_t count = 0;
    bool heardFrom = false;      // an incoming message
    bool authenticated = false;  // an incoming message that opened with the sender's key
    bool proven = false;         // an incoming message whose sender is proven
};

// The count stops rising at INT32_MAX instead of overflowing. firstKey becomes the earliest
// message with a non-empty peerKey and last the latest, both by readingOrderBefore.
// chatSenderProven is only called until one incoming message is proven, so later messages skip
// that check.
void gather(Gathered& g, const chat::ChatMessage& m, const chat::ChatMessageList& list, const chat::ChatKeyPins& pins) {
    if (g.count < INT32_MAX) ++g.count;
    if (!m.peerKey.empty() && (!g.firstKey || readingOrderBefore(m, *g.firstKey))) g.firstKey = &m;
    if (!g.last || readingOrderBefore(*g.last, m)) g.last = &m;
    if (m.direction == chat::ChatDirection::Incoming) {
        g.heardFrom = true;
        if (m.kind == chat::ChatMemoKind::Memo) g.authenticated = true;
        if (!g.proven && chat::chatSenderProven(m, list, pins)) g.proven = true;
    }
}

// g.last is non-null here because buildConversationList creates a Gathered only for a cid it then
// gathers at least one message into.
ChatConversationSummary summaryOf(const std::string& cid, const Gathered& g, const chat::ChatMessageList& list,
                                  const AddressBook& book, const chat::ChatKeyPins& pins) {
    ChatConversationSummary out;
    out.cid = cid;
    out.peerAddress = list.conversationAddress(cid, pins);
    if (g.firstKey) out.peerKey = g.firstKey->peerKey;
    out.lastBody = g.last->body;
    out.lastTime = g.last->timestamp;
    out.messageCount = g.count;
    out.authenticated = g.authenticated;
    const std::string* pinned = out.peerAddress.empty() ? nullptr : pins.find(out.peerAddress);
    // No incoming message gives NoSender, any proven incoming message gives Verified, and incoming
    // messages with none proven give Unverified.
    out.trust = !g.heardFrom ? chat::ChatSenderTrust::NoSender
                : g.proven   ? chat::ChatSenderTrust::Verified
                             : chat::ChatSenderTrust::Unverified;
    // A conflict needs both a pinned key for the address and a first key, and the two must differ
    // by sameChatKey.
    out.keyConflict = pinned && !out.peerKey.empty() && !chat::sameChatKey(*pinned, out.peerKey);
    // Unverified conversations and those without an address skip the address book, so a contact's
    // label is never shown for an unproven sender; they show the address, or else the cid,
    // shortened with elideMiddle(…, 12, 6).
    const int entry = out.trust == chat::ChatSenderTrust::Unverified || out.peerAddress.empty()
                          ? -1
                          : book.findByAddress(out.peerAddress);
    out.labelled = entry >= 0;
    if (entry >= 0)
        out.displayName = book.entries[static_cast<std::size_t>(entry)].label;
    else
        out.displayName = elideMiddle(out.peerAddress.empty() ? cid : out.peerAddress, 12, 6);
    // The empty youText is harmless: only the unverified flag is read, and an outgoing last
    // message always yields false.
    out.lastUnverified = messageSender(*g.last, out, list, pins, {}).unverified;
    return out;
}

}  // namespace

ConversationList buildConversationList(const chat::ChatMessageList& messages, const AddressBook& book,
                                       const std::vector<std::string>& hiddenCids, bool showHidden,
                                       const chat::ChatKeyPins& pins) {
    // Conversations in the order each first occurs, gathered in one pass.
    std::unordered_map<std::string_view, std::size_t> index;
    std::vector<const std::string*> cids;
    std::vector<Gathered> gathered;
    for (const chat::ChatMessage& m : messages.messages()) {
        // try_emplace adds an entry only for a cid not seen yet, so conversations keep the order
        // of their first message until the sort below.
        const auto [it, added] = index.try_emplace(m.cid, gathered.size());
        if (added) {
            cids.push_back(&m.cid);
            gathered.emplace_back();
        }
        gather(gathered[it->second], m, messages, pins);
    }
    const std::unordered_set<std::string_view> hidden(hiddenCids.begin(), hiddenCids.end());
    ConversationList list;
    list.conversations.reserve(gathered.size());
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        // Hidden conversations are counted even when not listed, so the page can show the count on
        // its toggle.
        const bool isHidden = hidden.count(*cids[i]) > 0;
        if (isHidden) {
            ++list.hiddenCount;
            if (!showHidden) continue;
        }
        ChatConversationSummary summary = summaryOf(*cids[i], gathered[i], messages, book, pins);
        summary.hidden = isHidden;
        list.conversations.push_back(std::move(summary));
    }
    // std::sort is not stable, so conversations with the same lastTime may appear in any order
    // relative to each other.
    std::sort(list.conversations.begin(), list.conversations.end(),
              [](const ChatConversationSummary& a, const ChatConversationSummary& b) { return a.lastTime > b.lastTime; });
    return list;
}

MessageSender messageSender(const chat::ChatMessage& message, const ChatConversationSummary& summary,
                            const chat::ChatMessageList& messages, const chat::ChatKeyPins& pins,
                            const std::string& youText) {
    // Outgoing messages are labelled with youText; a proven sender gets the conversation's display
    // name; anything else gets its own address, or its cid when empty, shortened, and is flagged
    // unverified.
    if (message.direction == chat::ChatDirection::Outgoing) return {youText, false};
    if (chat::chatSenderProven(message, messages, pins)) return {summary.displayName, false};
    return {elideMiddle(message.peerAddress.empty() ? message.cid : message.peerAddress, 12, 6), true};
}

bool matchesSearch(const ChatConversationSummary& summary, std::string_view search) {
    return search.empty() || containsNoCase(summary.displayName, search) || containsNoCase(summary.lastBody, search);
}

// Example with now − lastTime: 30 gives nowText, 125 gives "2m", 7200 gives "2h", 200000 gives
// "2d", and 604800 or more gives a local date such as "%b %d". A lastTime in the future clamps to
// 0 and shows nowText; a lastTime of 0 or less shows nothing.
std::string relativeTime(std::int64_t lastTime, std::int64_t now, const std::string& nowText) {
    if (lastTime <= 0) return {};
    const std::int64_t d = std::max<std::int64_t>(0, now - lastTime);
    if (d <= 44) return nowText;
    if (d <= 3599) return std::to_string(d / 60) + "m";
    if (d <= 86399) return std::to_string(d / 3600) + "h";
    if (d <= 604799) return std::to_string(d / 86400) + "d";
    return localTime(lastTime, "%b %d");
}

bool pickableContact(const AddressBookEntry& entry, const std::string& walletScope,
                     const std::vector<std::string>& knownWalletScopes) {
    // Only entries whose address starts with 'z' qualify, and then only if the contact's scope is
    // visible for this wallet.
    if (entry.address.empty() || entry.address[0] != 'z') return false;
    return contacts::scopeVisible(entry.scope, walletScope, knownWalletScopes);
}

// Uppercases the key in groups of four, with a space between groups and a newline after every
// fourth group; "abcdefgh12345678ab" gives "ABCD EFGH 1234 5678\nAB".
std::string keyTooltipGroups(std::string_view key) {
    std::string out;
    out.reserve(key.size() + key.size() / 4 + 1);
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.push_back(i % 16 == 0 ? '\n' : ' ');
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(key[i]))));
    }
    return out;
}

// The first 16 characters give exactly four groups on one line.
std::string shortKeyFingerprint(std::string_view key) { return keyTooltipGroups(key.substr(0, 16)); }

std::string exportFileName(std::string_view displayName) {
    std::string name;
    name.reserve(displayName.size());
    // Every character that is not alphanumeric becomes '_', so "Ann B." gives
    // "quorvex-chat-Ann_B_.txt"; an empty name falls back to "chat".
    for (char c : displayName) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    if (name.empty()) name = "chat";
    return "quorvex-chat-" + name + ".txt";
}

std::string exportText(const ChatConversationSummary& summary, const std::vector<chat::ChatMessage>& messages,
                       bool use12Hour, const std::string& youText, const chat::ChatMessageList& list,
                       const chat::ChatKeyPins& pins, const std::string& unverifiedText) {
    std::string out = "Quorvex chat export\n";
    out += summary.displayName + "  <" + summary.peerAddress + ">\n";
    out += "cid: " + summary.cid + "\n\n";
    const char* format = use12Hour ? "%Y-%m-%d %I:%M %p" : "%Y-%m-%d %H:%M";
    for (const chat::ChatMessage& m : messages) {
        out += "[" + localTime(m.timestamp, format) + "] ";
        const MessageSender sender = messageSender(m, summary, list, pins, youText);
        out += sender.name;
        if (sender.unverified) out += " [" + unverifiedText + "]";
        out += ": " + m.body + "\n";
    }
    return out;
}

// A chat setting of 2 forces 12-hour and 1 forces 24-hour; any other value follows the general
// time format, where 1 means 12-hour.
bool use12HourClock(int chatTimeFormat, int timeFormat) {
    if (chatTimeFormat == 2) return true;
    if (chatTimeFormat == 1) return false;
    return timeFormat == 1;
}

// Linear search returning the index, or -1 when no summary has this cid.
int findConversation(const std::vector<ChatConversationSummary>& list, const std::string& cid) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].cid == cid) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace quorvex::ui::chat_page
