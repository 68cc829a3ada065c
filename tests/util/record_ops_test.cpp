// The chat list setters of the settings: hidden conversation ids and blocked
// conversations, as the chat page toggles them.
#include "util/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

using Ids = std::vector<std::string>;
using Blocked = std::vector<Settings::BlockedConversation>;

// Each case fills only hidden_chat_cids and calls the two-argument toggleChatListMembership. The
// list acts like a set: hiding an id it already holds keeps one copy, and unhiding drops every
// copy. Matching is byte-exact, so "C1" and "c1 " stay beside the new "c1".
TEST(ChatLists, HiddenConversationIds) {
    struct Case {
        const char* name;
        Ids before;
        const char* cid;
        bool member;
        Ids after;
    };
    const Case cases[] = {
        {"hide", {"c1"}, "c2", true, {"c1", "c2"}},
        {"hide again keeps one copy", {"c1", "c2"}, "c2", true, {"c1", "c2"}},
        {"unhide removes every copy", {"c2", "c1", "c2", "c3"}, "c2", false, {"c1", "c3"}},
        {"unhide a stranger", {"c1"}, "c9", false, {"c1"}},
        {"exact match only", {"C1", "c1 "}, "c1", true, {"C1", "c1 ", "c1"}},
    };
    for (const Case& c : cases) {
        Settings s;
        s.hidden_chat_cids = c.before;
        s.toggleChatListMembership(c.cid, c.member);
        EXPECT_EQ(s.hidden_chat_cids, c.after) << c.name;
        // The two-argument overload must leave the blocked list untouched.
        EXPECT_TRUE(s.blocked_chat_convs.empty()) << c.name;
    }
}

// Entries pair an id with a label but match by id alone. Blocking again under a new label keeps
// the first entry, and unblocking with an empty label still removes every entry with that id.
TEST(ChatLists, BlockedConversations) {
    struct Case {
        const char* name;
        Blocked before;
        const char* cid;
        const char* label;
        bool member;
        Blocked after;
    };
    const Case cases[] = {
        {"block", {}, "c1", "Ann", true, {{"c1", "Ann"}}},
        {"blocked under another name keeps the first", {{"c1", "Ann"}}, "c1", "Anna", true, {{"c1", "Ann"}}},
        {"unblock removes every entry", {{"c1", "Ann"}, {"c2", "Bo"}, {"c1", "A"}}, "c1", "", false, {{"c2", "Bo"}}},
        {"unblock a stranger", {{"c2", "Bo"}}, "c1", "Ann", false, {{"c2", "Bo"}}},
    };
    for (const Case& c : cases) {
        Settings s;
        s.blocked_chat_convs = c.before;
        s.toggleChatListMembership(c.cid, c.label, c.member);
        EXPECT_EQ(s.blocked_chat_convs, c.after) << c.name;
        EXPECT_TRUE(s.hidden_chat_cids.empty()) << c.name;
    }
}

}  // namespace
}  // namespace quorvex
