// The App's chat decisions by tables: provisioning, the two addresses, the
// fast scan's gate and its reading of a node answer, light-wallet updates.
#include "chat/chat_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quorvex::chat {
namespace {

using json = nlohmann::json;

// Builds facts in which every precondition for a fetch holds: connected, client and worker
// present, encryption and addresses known, nothing locked, ready or pending, and the clock at 100.
// Each row below changes one or two fields, so its expected step shows that field's effect alone.
ProvisionFacts startable() {
    ProvisionFacts f;
    f.connected = f.haveClient = f.haveWorker = f.encryptionKnown = f.addressesKnown = true;
    f.now = 100.0;
    return f;
}

TEST(ChatProvision, Table) {
    struct Case {
        const char* name;
        // A plain function pointer, so each row's captureless lambda converts to it and no row can
        // capture local state.
        void (*change)(ProvisionFacts&);
        ProvisionStep expected;
    };
    using S = ProvisionStep;
    // Lock with chat or identity already ready gives Reset, and lock alone gives None. With the
    // clock at 100, a failure at 95.1 is 4.9 s back and still blocks, while 95.0 is exactly 5 s
    // and fetches again, so the wait ends inclusively at 5 s. Plain HTTP gives Refuse only while
    // no unavailable secret is recorded.
    const std::vector<Case> cases = {
        {"all set", [](ProvisionFacts&) {}, S::Fetch},
        {"locked, chat off", [](ProvisionFacts& f) { f.walletLocked = true; }, S::None},
        {"locked, chat ready", [](ProvisionFacts& f) { f.walletLocked = f.ready = true; }, S::Reset},
        {"locked, identity ready", [](ProvisionFacts& f) { f.walletLocked = f.identityReady = true; }, S::Reset},
        {"identity ready", [](ProvisionFacts& f) { f.identityReady = true; }, S::None},
        {"ready", [](ProvisionFacts& f) { f.ready = true; }, S::None},
        {"fetch on its way", [](ProvisionFacts& f) { f.provisioning = true; }, S::None},
        {"secret unavailable", [](ProvisionFacts& f) { f.secretUnavailable = true; }, S::None},
        {"not connected", [](ProvisionFacts& f) { f.connected = false; }, S::None},
        {"no client", [](ProvisionFacts& f) { f.haveClient = false; }, S::None},
        {"no worker", [](ProvisionFacts& f) { f.haveWorker = false; }, S::None},
        {"encryption unknown", [](ProvisionFacts& f) { f.encryptionKnown = false; }, S::None},
        {"addresses not listed yet", [](ProvisionFacts& f) { f.addressesKnown = false; }, S::None},
        {"failed 4.9 s ago", [](ProvisionFacts& f) { f.lastFetchFailure = 95.1; }, S::None},
        {"failed 5 s ago", [](ProvisionFacts& f) { f.lastFetchFailure = 95.0; }, S::Fetch},
        {"plain HTTP to another host", [](ProvisionFacts& f) { f.plaintextRemote = true; }, S::Refuse},
        {"plain HTTP, chat unavailable already",
         [](ProvisionFacts& f) { f.plaintextRemote = f.secretUnavailable = true; }, S::None},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh copy, so one row's change never leaks into the next.
        ProvisionFacts f = startable();
        c.change(f);
        EXPECT_EQ(decideProvision(f), c.expected) << c.name;
    }
}

// Spaces, tabs, carriage returns and newlines go from both ends while inner spaces stay, and input
// made only of whitespace comes back empty.
TEST(ChatProvision, TrimSecret) {
    EXPECT_EQ(trimSecret(" phrase words\n"), "phrase words");
    EXPECT_EQ(trimSecret("\t\r\n "), "");
    EXPECT_EQ(trimSecret("phrase"), "phrase");
}

// The chat page says why there is no chat yet.
TEST(ChatPageBlock, Table) {
    struct Case {
        const char* name;
        // Filled by position. The rows show the first flag alone gives None even when the third is
        // false, the second gives Locked over any cause, and the fourth holds an earlier off
        // cause.
        ChatPageFacts facts;
        ChatPageBlock expected;
    };
    using B = ChatPageBlock;
    using C = ChatOffCause;
    // Priority as the rows fix it: the first flag, then lock, then a recorded cause, which stays
    // shown even after a disconnect; only with no cause does the connection flag choose between
    // NotConnected and Loading.
    const std::vector<Case> cases = {
        {"ready", {true, false, true, C::None}, B::None},
        {"ready with a demo identity, offline", {true, false, false, C::None}, B::None},
        {"locked", {false, true, true, C::None}, B::Locked},
        {"locked wins over an earlier cause", {false, true, true, C::PlainHttp}, B::Locked},
        {"node not connected yet", {false, false, false, C::None}, B::NotConnected},
        {"connected, keys on their way", {false, false, true, C::None}, B::Loading},
        {"plain HTTP to another host", {false, false, true, C::PlainHttp}, B::PlainHttp},
        {"the node gave no secret", {false, false, true, C::NoSecret}, B::NoSecret},
        {"keys not derived", {false, false, true, C::DerivationFailed}, B::KeysFailed},
        {"a cause stays shown after a disconnect", {false, false, false, C::NoSecret}, B::NoSecret},
    };
    for (const Case& k : cases) EXPECT_EQ(chatPageBlock(k.facts), k.expected) << k.name;
}

TEST(ChatPageBlock, ShownReasonIsOneBoundedLine) {
    EXPECT_EQ(shownReason("Method not found"), "Method not found");
    // Newlines and tabs each become one space, so the reason always fits on one line.
    EXPECT_EQ(shownReason("two\nlines\tand a tab"), "two lines and a tab");
    // With no limit given, 500 characters are cut to 160.
    EXPECT_EQ(shownReason(std::string(500, 'x')).size(), 160u);
    // The two-byte é occupies bytes 4 and 5, so a 4-byte limit drops it whole rather than keep its
    // first byte.
    EXPECT_EQ(shownReason("caf\xC3\xA9", 4), "caf") << "never half a character";
    // A byte that is not valid UTF-8 becomes the three-byte replacement character in place.
    EXPECT_EQ(shownReason("bad \xFF byte"), "bad \xEF\xBF\xBD byte");
}

// What the node says about an operation of a message still Sending.
TEST(ChatUnsent, OperationStatusTable) {
    struct Case {
        const char* name;
        json answer;
        UnsentOutcome outcome;
        std::string txid;
    };
    // Builds one operation entry with an id and a status, the shape readOperationStatus searches
    // for the asked id.
    const auto op = [](const char* id, const char* status) { return json{{"id", id}, {"status", status}}; };
    // The result's txid must come back in the verdict; a success without a result still counts as
    // Sent with an empty txid.
    json success = op("op-1", "success");
    success["result"] = {{"txid", "ab12"}};
    // success gives Sent, failed and cancelled give Failed, and executing and queued give Later.
    // An array without the id, an empty array, or one whose entries are not objects gives Failed,
    // while an answer that is not an array gives Later.
    const std::vector<Case> cases = {
        {"success", json::array({success}), UnsentOutcome::Sent, "ab12"},
        {"success without a result", json::array({op("op-1", "success")}), UnsentOutcome::Sent, ""},
        {"failed", json::array({op("op-1", "failed")}), UnsentOutcome::Failed, ""},
        {"cancelled", json::array({op("op-1", "cancelled")}), UnsentOutcome::Failed, ""},
        {"executing", json::array({op("op-1", "executing")}), UnsentOutcome::Later, ""},
        {"queued", json::array({op("op-1", "queued")}), UnsentOutcome::Later, ""},
        {"not listed: never reached the node", json::array({op("op-2", "success")}), UnsentOutcome::Failed, ""},
        {"empty list", json::array(), UnsentOutcome::Failed, ""},
        {"not a list", json::object(), UnsentOutcome::Later, ""},
        {"entries of other types", json::array({1, "op-1", nullptr}), UnsentOutcome::Failed, ""},
    };
    for (const Case& k : cases) {
        // "op-1" is the operation being asked about; only an entry with that id decides.
        const UnsentVerdict v = readOperationStatus(k.answer, "op-1");
        EXPECT_EQ(v.outcome, k.outcome) << k.name;
        EXPECT_EQ(v.txid, k.txid) << k.name;
    }
}

TEST(ChatAddresses, ReplyTable) {
    // Fields are the text, the spendable flag and the balance; a has balance 0, b 500, and the
    // view-only one 900.
    const ChatAddress a{"zs1aaa", true, 0}, b{"zs1bbb", true, 500}, viewOnly{"zs1000", false, 900}, empty{"", true, 1};
    struct Case {
        const char* name;
        std::string stored;
        std::vector<ChatAddress> list;
        std::string address;
        bool store;
    };
    // A stored address is kept when listed and spendable; otherwise the spendable one with the
    // smallest balance wins, as a at 0 beats b at 500. store is true only when that choice differs
    // from the stored text. A list with only view-only entries returns one unsaved, empty texts
    // are skipped, and an empty list gives an empty address.
    const std::vector<Case> cases = {
        {"stored and spendable", "zs1bbb", {a, b}, "zs1bbb", false},
        {"stored view-only: smallest spendable, saved", "zs1000", {b, viewOnly, a}, "zs1aaa", true},
        {"nothing stored", "", {b, a}, "zs1aaa", true},
        {"stored is gone", "zs1gone", {b}, "zs1bbb", true},
        {"the smallest already stored", "zs1aaa", {a}, "zs1aaa", false},
        {"only view-only: not stored", "", {viewOnly}, "zs1000", false},
        {"empty texts are skipped", "", {empty, b}, "zs1bbb", true},
        {"no shielded address", "zs1aaa", {}, "", false},
    };
    for (const Case& c : cases) {
        const ReplyAddressChoice r = chooseReplyAddress(c.stored, c.list);
        EXPECT_EQ(r.address, c.address) << c.name;
        EXPECT_EQ(r.store, c.store) << c.name;
    }
}

TEST(ChatAddresses, FundingTable) {
    constexpr std::int64_t kMin = 10000;  // 0.0001 QRVX
    // poor sits one unit below kMin, and middle sits exactly on it.
    const ChatAddress poor{"zs1poor", true, 9999}, rich{"zs1rich", true, 80000}, rich2{"zs1rich2", true, 80000},
        middle{"zs1mid", true, 10000}, viewOnly{"zs1view", false, 900000};
    struct Case {
        const char* name;
        std::string stored;
        std::vector<ChatAddress> list;
        std::string expected;
    };
    // The stored address is kept while spendable and holding at least kMin, so exactly 10000
    // qualifies. Otherwise the largest spendable balance at or above kMin wins, and of two equal
    // balances the earlier in the list, rich2, wins. A view-only address is never chosen, even at
    // 900000, and with no candidate the result is empty.
    const std::vector<Case> cases = {
        {"stored reply address holds enough", "zs1mid", {rich, middle}, "zs1mid"},
        {"stored below the minimum", "zs1poor", {poor, middle, rich}, "zs1rich"},
        {"stored view-only", "zs1view", {viewOnly, middle}, "zs1mid"},
        {"equal balances: first in list order", "", {middle, rich2, rich}, "zs1rich2"},
        {"exactly the minimum", "", {poor, middle}, "zs1mid"},
        {"none holds enough", "", {poor, viewOnly}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseFundingAddress(c.stored, c.list, kMin), c.expected) << c.name;
}

TEST(ChatFastScan, GateTable) {
    // Opens every gate. Wall-clock seconds (unixNow) are used for the cool-down and the monotonic
    // now for spacing after the last scan.
    const auto open = [] {
        FastScanFacts f;
        f.identityReady = f.connected = f.haveClient = f.haveWorker = f.onChatPage = true;
        f.unixNow = 1000;
        f.now = 50.0;
        return f;
    };
    struct Case {
        const char* name;
        void (*change)(FastScanFacts&);
        bool expected;
    };
    // backoffUntil equal to unixNow no longer blocks. After a 2000 ms scan, a start 19 s back
    // still blocks and 21 s back does not, so the required gap lies between those two.
    const std::vector<Case> cases = {
        {"chat page, all set", [](FastScanFacts&) {}, true},
        {"another page", [](FastScanFacts& f) { f.onChatPage = false; }, false},
        {"light-wallet controller", [](FastScanFacts& f) { f.liteController = true; }, false},
        {"identity not ready", [](FastScanFacts& f) { f.identityReady = false; }, false},
        {"not connected", [](FastScanFacts& f) { f.connected = false; }, false},
        {"scan in flight", [](FastScanFacts& f) { f.inFlight = true; }, false},
        {"node syncing", [](FastScanFacts& f) { f.syncing = true; }, false},
        {"cool-down ahead", [](FastScanFacts& f) { f.backoffUntil = 1001; }, false},
        {"cool-down passed", [](FastScanFacts& f) { f.backoffUntil = 1000; }, true},
        {"last took 2 s, 19 s ago", [](FastScanFacts& f) { f.lastDurationMs = 2000; f.lastStart = 31.0; }, false},
        {"last took 2 s, 21 s ago", [](FastScanFacts& f) { f.lastDurationMs = 2000; f.lastStart = 29.0; }, true},
    };
    for (const Case& c : cases) {
        FastScanFacts f = open();
        c.change(f);
        EXPECT_EQ(shouldStartFastScan(f), c.expected) << c.name;
    }
}

TEST(ChatFastScan, PositionKeysAndBatches) {
    // Position comes from "position", then "outputIndex", then "outindex", and a negative,
    // fractional or string value is passed over. With none usable, the entry's index in the array
    // is taken, as for e at 4 and f at 5.
    const json reply = json::array({
        {{"txid", "t1"}, {"memoStr", "a"}, {"position", 7}, {"outindex", 1}},
        {{"txid", "t1"}, {"memoStr", "b"}, {"outputIndex", 3}, {"outindex", 9}},
        {{"txid", "t2"}, {"memoStr", "c"}, {"outindex", 4}},
        {{"txid", "t2"}, {"memoStr", "d"}, {"position", -1}, {"outindex", 5}},
        {{"txid", "t3"}, {"memoStr", "e"}},
        {{"txid", "t3"}, {"memoStr", "f"}, {"position", 1.5}, {"outindex", "2"}},
        {{"txid", "t4"}},
        {{"memoStr", "no txid"}},
        "not an object",
        {{"txid", "t4"}, {"memoStr", ""}},
    });
    const FastScanRead read = readFastScanReply(reply);
    // Counts the six memos a to f; the t4 entries with no memo or an empty one, the entry without
    // a txid and the bare string count for nothing.
    EXPECT_EQ(read.memoNotes, 6);
    // Memos are grouped by txid in order of first appearance: t1, t2, t3.
    ASSERT_EQ(read.batches.size(), 3u);
    const auto positions = [](const ChatMemoBatch& b) {
        std::vector<std::uint64_t> out;
        for (const ChatMemo& m : b.memos) out.push_back(m.position);
        return out;
    };
    EXPECT_EQ(read.batches[0].txid, "t1");
    EXPECT_EQ(positions(read.batches[0]), (std::vector<std::uint64_t>{7, 3}));
    EXPECT_EQ(positions(read.batches[1]), (std::vector<std::uint64_t>{4, 5}));
    EXPECT_EQ(positions(read.batches[2]), (std::vector<std::uint64_t>{4, 5}));  // their index in the answer
    EXPECT_EQ(read.batches[2].memos[1].text, "f");
    // An answer that is not an array yields no batches.
    EXPECT_TRUE(readFastScanReply(json::object()).batches.empty());
}

TEST(ChatLiteHarvest, ReceivedMemosWithAPositionOnly) {
    // Only t1 qualifies: t2's second field is false, t3's memo is empty and t4 has no position, so
    // all three are dropped.
    const std::vector<LiteChatTransaction> update = {
        {"t1", true, 100, false, "header", 0},
        {"t1", true, 150, false, "payload", 1},
        {"t2", false, 200, true, "sent by us", 0},
        {"t3", true, 300, false, "", 0},
        {"t4", true, 400, true, "no position", std::nullopt},
    };
    const LiteChatHarvest h = collectLiteChatMemos(update);
    ASSERT_EQ(h.batches.size(), 1u);
    EXPECT_EQ(h.batches[0].memos.size(), 2u);
    EXPECT_EQ(h.times.at("t1"), 150);  // the later entry wins
    // t4's fourth field is true, but a dropped entry does not set sawMempool; t5 below is kept, so
    // it does.
    EXPECT_FALSE(h.sawMempool);
    EXPECT_TRUE(collectLiteChatMemos({{"t5", true, 1, true, "m", 2}}).sawMempool);
}

}  // namespace
}  // namespace quorvex::chat
