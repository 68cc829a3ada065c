// The transaction jobs on a scripted node: paging, the shielded scan with its
// cursor and freshness window, the shielded sends, the enrichment budget, the
// merge with the previous list and the recent poll; and the decisions around
// them (scan limits, the snapshot, the chat follow-up, applying a result).
#include "services/network_refresh_service.h"
#include "services/transaction_refresh_rules.h"
#include "services/wallet_state.h"

#include "log_capture.h"
#include "scripted_gateway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex::services {
namespace {

using json = nlohmann::json;
using NRS = NetworkRefreshService;
using test::ScriptedGateway;

// Drives the transaction refresh code through scripted node replies and checks the lists, cursors,
// heights and details that come back. Small builders at the top make rows, listing entries and the
// exact parameter arrays the gateway is scripted with. Rule functions are checked in tables of
// cases. The FullRun fixture feeds one ScriptedGateway and one TransactionSnapshot into
// fetchTransactions and inspects the gateway's recorded calls. Several runs are chained, with the
// result's cursor and heights copied back into the snapshot the way a caller would between
// refreshes.
TransactionInfo row(const std::string& txid, const std::string& type, const std::string& address,
                    std::int64_t timestamp, const std::string& memo = "", double amount = 1.0) {
    TransactionInfo r;
    r.txid = txid;
    r.type = type;
    r.address = address;
    r.timestamp = timestamp;
    r.memo = memo;
    r.amount = amount;
    return r;
}

// Builds one listtransactions entry with a fixed amount of 1.0; tests that need another amount
// overwrite the "amount" key afterwards. The default of 10 confirmations is deep enough that such
// a row is not young; callers pass 1 or 3 where a young row is wanted.
json listEntry(const std::string& txid, const std::string& category, const std::string& address, std::int64_t time,
               int confirmations = 10) {
    return {{"txid", txid}, {"category", category}, {"address", address}, {"amount", 1.0},
            {"time", time}, {"confirmations", confirmations}};
}

// Wraps entries in the JSON array that a listing page is answered with.
json page(std::initializer_list<json> entries) { return json(entries); }

// Parameters of one full-refresh listing page: 1000 entries starting at skip. A page holding
// exactly 1000 makes the code ask for the next one at skip 1000, as PagesWhileAPageIsFull shows.
// The recent poll uses its own page size instead.
json listParams(int skip) { return json::array({"", 1000, skip}); }
// Parameters expected for one address's shielded receipt read; several tests script
// z_listsentbyaddress with the same array.
json scanParams(const std::string& address) { return json::array({address, 0}); }

// Makes n distinct addresses zs0, zs1, ... so that scan order can be read off the recorded calls;
// n of 0 gives an empty list.
std::vector<std::string> addressList(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("zs" + std::to_string(i));
    return out;
}

// Counts the recorded calls of one method. Each call is recorded as the method name followed
// directly by its JSON parameters, as the expected strings in
// CursorScanResumesAndSkipsFreshAddresses show. Matching the name plus "[" stops a name that is a
// prefix of another method from also counting the longer one.
int countCalls(const ScriptedGateway& g, const std::string& method) {
    return static_cast<int>(std::count_if(g.calls.begin(), g.calls.end(), [&](const std::string& c) {
        return c.compare(0, method.size() + 1, method + "[") == 0;
    }));
}

// Returns the first row with this txid and type, or nullptr. The pointer points into r, so it is
// valid only while r lives unchanged. Tests that expect one row per key rely on there being no
// second match.
const TransactionInfo* findRow(const TransactionRefreshResult& r, const std::string& txid, const std::string& type) {
    for (const TransactionInfo& t : r.transactions) {
        if (t.txid == txid && t.type == type) return &t;
    }
    return nullptr;
}

// ---- Rules ----

TEST(TransactionRefreshRules, ScanLimitsAndWindow) {
    // Page 3 gets twice the calls of the other pages probed: 8, against 4 for pages 0 and 5.
    EXPECT_EQ(fullScanCallsForPage(3), 8u);  // History
    EXPECT_EQ(fullScanCallsForPage(0), 4u);
    EXPECT_EQ(fullScanCallsForPage(5), 4u);

    struct Case {
        std::size_t n;
        bool slow;
        int window;
    };
    // Window per address count and slow flag, read from the table. Without the slow flag the
    // window stays 8 up to 575 addresses, reaches 12 at 960 and is capped at 50 by 4608. With the
    // slow flag the floor drops to 2 for no addresses, 500 gives 7 and 576 gives 8. A huge slow
    // count is also capped at 50.
    const Case cases[] = {
        {0, false, 8},   {575, false, 8},  {576, true, 8},  {960, false, 12},
        {0, true, 2},    {500, true, 7},   {4608, false, 50}, {100000, true, 50},
    };
    // The streamed count and flag name the row that failed.
    for (const Case& c : cases) EXPECT_EQ(scanFreshnessWindow(c.n, c.slow), c.window) << c.n << " slow " << c.slow;

    // Resuming needs the two tips to be equal and non-negative and the last scan to have stopped
    // early; each of the next three lines breaks exactly one of these.
    EXPECT_TRUE(resumesShieldedScan(10, 10, true));
    EXPECT_FALSE(resumesShieldedScan(10, 11, true));   // a new block starts over
    EXPECT_FALSE(resumesShieldedScan(10, 10, false));  // the last scan was complete
    EXPECT_FALSE(resumesShieldedScan(-1, -1, true));   // no result applied yet
}

TEST(TransactionRefreshRules, SnapshotOfTheWalletPicture) {
    WalletState state;
    // The empty address in the middle is dropped from shieldedAddresses, and the other two keep
    // their order.
    state.zAddresses = {AddressInfo("zs1a"), AddressInfo(""), AddressInfo("zs1b")};
    // A row is settled only with at least 7 confirmations (deep has 7; six has 6 and is left out),
    // a nonzero timestamp (undated has 50 confirmations but time 0) and a non-empty txid.
    TransactionInfo deep = row("deep", "receive", "R1", 100);
    deep.confirmations = 7;
    TransactionInfo six = row("six", "receive", "R1", 100);
    six.confirmations = 6;
    TransactionInfo undated = row("undated", "receive", "R1", 0);
    undated.confirmations = 50;
    TransactionInfo noTxid = row("", "receive", "R1", 100);
    noTxid.confirmations = 50;
    state.transactions = {deep, six, undated, noTxid};
    // A cache key counts as settled even though no row in the wallet list carries it.
    TransactionDetailCache cache{{"cached", TransactionDetail{}}};

    // The third argument comes back unchanged as sentTxids.
    const TransactionSnapshot s = buildKnownTransactionIndex(state, cache, {"sent"});
    EXPECT_EQ(s.shieldedAddresses, (std::vector<std::string>{"zs1a", "zs1b"}));
    EXPECT_EQ(s.settledTxids, (std::unordered_set<std::string>{"cached", "deep"}));
    EXPECT_EQ(s.detailCache.size(), 1u);
    EXPECT_EQ(s.sentTxids, (std::unordered_set<std::string>{"sent"}));
    EXPECT_EQ(s.previousTransactions, state.transactions);
    // Fields the index does not fill keep their defaults: no pending operations, cursor 0 and no
    // call limit.
    EXPECT_TRUE(s.pendingOperationIds.empty());
    EXPECT_EQ(s.scanCursor, 0u);
    EXPECT_EQ(s.maxScanCalls, 0u);
}

TEST(TransactionRefreshRules, ChatFollowUp) {
    struct Case {
        const char* name;
        // The facts are positional. They are the keys of the new messages, whether settings exist,
        // the hidden list, the muted list and whether the chat page is open, as the case names
        // read.
        ChatHarvestFacts facts;
        std::vector<std::string> hidden;
        bool save, toast;
    };
    // In the second case three messages keyed a meet the hidden list a, b, a. Every copy of a
    // leaves the list, so b remains, and the settings are saved once with one toast. A muted key
    // is still un-hidden but raises no toast. With the settings flag false nothing counts as
    // muted, so m toasts and nothing is saved.
    const Case cases[] = {
        {"nothing new", {{}, true, {"a"}, {}, false}, {"a"}, false, false},
        {"hidden comes back, every copy, one save", {{"a", "a", "a"}, true, {"a", "b", "a"}, {}, false}, {"b"}, true, true},
        {"muted only: no toast, still un-hidden", {{"m"}, true, {"m"}, {"m"}, false}, {}, true, false},
        {"one unmuted among muted", {{"m", "u"}, true, {}, {"m"}, false}, {}, false, true},
        {"on the chat page: no toast", {{"u"}, true, {}, {}, true}, {}, false, false},
        {"no settings: nothing muted, nothing saved", {{"m"}, false, {}, {"m"}, false}, {}, false, true},
    };
    for (const Case& c : cases) {
        const ChatHarvestPlan plan = decideChatHarvest(c.facts);
        EXPECT_EQ(plan.hidden, c.hidden) << c.name;
        EXPECT_EQ(plan.saveSettings, c.save) << c.name;
        EXPECT_EQ(plan.toast, c.toast) << c.name;
    }
}

// ---- Full run ----

class FullRun : public ::testing::Test {
protected:
    // Runs a full refresh at the given tip with the program's view budget. The budget test below
    // expects that budget to allow 25 views. Each test sets up g and s before calling run.
    TransactionRefreshResult run(int tip = 100) { return NRS::fetchTransactions(g, s, tip, kTransactionViewBudget); }

    // One gateway holds the script and the recorded calls for the whole test, and s is the
    // snapshot each run reads. Chained runs copy result fields back into s by hand.
    ScriptedGateway g;
    TransactionSnapshot s;
};

TEST_F(FullRun, NoShieldedAddressesMergesShieldedAndPendingRowsBack) {
    // Only page 0 is scripted. It holds a single entry, far short of 1000, so no second page is
    // asked for.
    g.on("listtransactions", listParams(0), page({listEntry("t1", "receive", "R1", 50)}));
    // The previous rows probe the merge: a receipt at a shielded address the wallet no longer
    // lists, a send with a memo, a pending operation id with time 0, a plain transparent receipt,
    // and an older copy of t1.
    s.previousTransactions = {row("old-z", "receive", "zs1gone", 40), row("old-memo", "send", "R9", 30, "hi"),
                              row("opid-1", "send", "R2", 0), row("old-t", "receive", "R1", 20),
                              row("t1", "receive", "R1", 10)};
    s.pendingOperationIds = {"opid-1"};
    const TransactionRefreshResult r = run();

    // With no shielded addresses neither the shielded receipt read nor the sent listing runs, and
    // the scan reports complete with cursor 0.
    EXPECT_EQ(countCalls(g, "z_listreceivedbyaddress"), 0);
    EXPECT_EQ(countCalls(g, "z_listsentbyaddress"), 0);
    EXPECT_TRUE(r.scanComplete);
    EXPECT_EQ(r.nextScanCursor, 0u);
    std::vector<std::string> txids;
    for (const auto& t : r.transactions) txids.push_back(t.txid);
    // Newest first; the node's own t1 wins over the previous copy; undated last.
    EXPECT_EQ(txids, (std::vector<std::string>{"t1", "old-z", "old-memo", "opid-1"}));
    // The node's time 50 replaced the previous t1 time of 10. old-t, a plain transparent receipt
    // the listing no longer holds, is not merged back.
    EXPECT_EQ(r.transactions[0].timestamp, 50);
    // The duration is measured, so only its sign is checked.
    EXPECT_GE(r.durationMs, 0.0);
}

TEST_F(FullRun, PagesWhileAPageIsFull) {
    struct Case {
        const char* name;
        int firstPage;
        bool secondPageEmpty;
        int calls;
        std::size_t rows;
    };
    // 999 rows stop after one call. Exactly 1000 is a full page, so a second call at skip 1000 is
    // made, and its empty answer ends paging with 1000 rows.
    const Case cases[] = {
        {"999 rows: one page", 999, false, 1, 999},
        {"exactly 1000: second page empty", 1000, true, 2, 1000},
    };
    for (const Case& c : cases) {
        // Each case uses its own gateway, so recorded calls do not add up across cases; the
        // fixture's g stays unused here.
        ScriptedGateway gw;
        json first = json::array();
        for (int i = 0; i < c.firstPage; ++i) first.push_back(listEntry("t" + std::to_string(i), "receive", "R1", i + 1));
        gw.on("listtransactions", listParams(0), first);
        if (c.secondPageEmpty) gw.on("listtransactions", listParams(1000), json::array());
        // An empty snapshot and a view budget of 25 are passed directly.
        const TransactionRefreshResult r = NRS::fetchTransactions(gw, TransactionSnapshot{}, 100, 25);
        EXPECT_EQ(countCalls(gw, "listtransactions"), c.calls) << c.name;
        EXPECT_EQ(r.transactions.size(), c.rows) << c.name;
    }
}

TEST_F(FullRun, NegativeTipCountsNothingFresh) {
    // With tip -1 neither address's height 5 counts as fresh, even with a window of 8, so both are
    // read. Two calls stay under the limit of 4.
    s.shieldedAddresses = {"zs1a", "zs1b"};
    s.shieldedScanHeights = {{"zs1a", 5}, {"zs1b", 5}};
    s.freshnessWindow = 8;
    s.maxScanCalls = 4;
    g.on("listtransactions", listParams(0), json::array());
    g.on("z_listreceivedbyaddress", scanParams("zs1a"), json::array());
    g.on("z_listreceivedbyaddress", scanParams("zs1b"), json::array());
    const TransactionRefreshResult r = run(-1);
    // Both reads count, although they return nothing.
    EXPECT_EQ(r.scanCalls, 2u);
    EXPECT_EQ(r.shieldedScanHeights, s.shieldedScanHeights);  // no height recorded
    // Reaching the end of the list does not make the scan complete here. Because the scan is
    // incomplete, the sent listing is skipped.
    EXPECT_FALSE(r.scanComplete);
    EXPECT_EQ(r.nextScanCursor, 0u);  // the scan reached the end of the list
    EXPECT_EQ(countCalls(g, "z_listsentbyaddress"), 0);
}

TEST_F(FullRun, CursorScanResumesAndSkipsFreshAddresses) {
    // Thirty addresses, at most four shielded reads per run and a freshness window of eight
    // blocks.
    s.shieldedAddresses = addressList(30);
    s.maxScanCalls = 4;
    s.freshnessWindow = 8;
    g.on("listtransactions", listParams(0), json::array());
    for (const auto& a : s.shieldedAddresses) g.on("z_listreceivedbyaddress", scanParams(a), json::array());

    TransactionRefreshResult r = run(100);
    // The listing comes first, then the addresses in list order from cursor 0: zs0 through zs3.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"listtransactions[\"\",1000,0]", "z_listreceivedbyaddress[\"zs0\",0]",
                                                 "z_listreceivedbyaddress[\"zs1\",0]", "z_listreceivedbyaddress[\"zs2\",0]",
                                                 "z_listreceivedbyaddress[\"zs3\",0]"}));
    EXPECT_EQ(r.nextScanCursor, 4u);
    EXPECT_FALSE(r.scanComplete);
    // Only the four addresses read get a height, each set to the tip 100.
    EXPECT_EQ(r.shieldedScanHeights.size(), 4u);

    // Same height: resumes at 4.
    s.scanCursor = r.nextScanCursor;
    // Cursor and heights are handed back as a caller would between runs. The tip is unchanged, so
    // the next run starts at cursor 4.
    s.shieldedScanHeights = r.shieldedScanHeights;
    // Clearing the record makes g.calls[1] the first shielded read of the next run, since index 0
    // is the listing.
    g.calls.clear();
    r = run(100);
    EXPECT_EQ(g.calls[1], "z_listreceivedbyaddress[\"zs4\",0]");
    EXPECT_EQ(r.nextScanCursor, 8u);

    // A block later the scan starts at 0 again, skipping the eight fresh ones.
    s.scanCursor = 0;
    // zs0..zs7 now carry height 100, and 101 minus 100 lies within the window of 8. They are
    // skipped, the four reads go to zs8..zs11, and the cursor ends at 12.
    s.shieldedScanHeights = r.shieldedScanHeights;
    g.calls.clear();
    r = run(101);
    EXPECT_EQ(g.calls[1], "z_listreceivedbyaddress[\"zs8\",0]");
    EXPECT_EQ(countCalls(g, "z_listreceivedbyaddress"), 4);
    EXPECT_EQ(r.nextScanCursor, 12u);

    // With every address fresh the scan is complete and the sends are listed.
    for (const auto& a : s.shieldedAddresses) s.shieldedScanHeights[a] = 101;
    // Only zs0 is scripted for the sent listing, and exactly one such call is expected, not one
    // per address.
    g.on("z_listsentbyaddress", scanParams("zs0"), json::array());
    g.calls.clear();
    r = run(101);
    // No stale address remains at 101. Nothing is read, the scan is complete and the cursor
    // returns to 0.
    EXPECT_TRUE(r.scanComplete);
    EXPECT_EQ(r.nextScanCursor, 0u);
    EXPECT_EQ(countCalls(g, "z_listreceivedbyaddress"), 0);
    EXPECT_EQ(countCalls(g, "z_listsentbyaddress"), 1);
}

TEST_F(FullRun, FailedScanKeepsEveryPreviousRow) {
    test::LogCapture log;
    s.shieldedAddresses = {"zs1a", "zs1b"};
    // zs1a was read at 50 and is stale at 100 with a window of 8. zs1b has no height and is stale
    // too.
    s.shieldedScanHeights = {{"zs1a", 50}};
    s.freshnessWindow = 8;
    s.previousTransactions = {row("old-t", "receive", "R1", 20)};
    g.on("listtransactions", listParams(0), json::array());
    // The first read answers with node error -4. The run logs it and still goes on to zs1b.
    g.failNode("z_listreceivedbyaddress", scanParams("zs1a"), -4, "wallet busy");
    g.on("z_listreceivedbyaddress", scanParams("zs1b"), json::array());
    const TransactionRefreshResult r = run(100);
    // The log line carries the node's message after the method name.
    EXPECT_TRUE(log.has("z_listreceivedbyaddress error: wallet busy\n"));
    EXPECT_EQ(r.scanCalls, 2u);  // the failed call counts
    // The failed address keeps its old height 50 and so stays stale for the next run, while zs1b
    // records 100.
    EXPECT_EQ(r.shieldedScanHeights.at("zs1a"), 50);
    EXPECT_EQ(r.shieldedScanHeights.at("zs1b"), 100);
    // One failed read leaves the scan incomplete even though every address was tried.
    EXPECT_FALSE(r.scanComplete);
    EXPECT_EQ(r.nextScanCursor, 0u);
    ASSERT_EQ(r.transactions.size(), 1u);  // keep-all merge: a transparent row too
    // After a failed read the merge keeps every previous row, even a plain transparent one.
    EXPECT_EQ(r.transactions[0].txid, "old-t");
}

TEST_F(FullRun, KeepSomeMergeLeavesPlainTransparentRowsToTheNode) {
    s.shieldedAddresses = addressList(5);
    s.maxScanCalls = 4;  // the fifth stays stale: the list may be partial
    s.freshnessWindow = 8;
    s.pendingOperationIds = {"opid-1"};
    // The previous rows are a plain transparent receipt, a receipt at a shielded address outside
    // the wallet's list, a send whose from_address is set to zs0 below, a send with a memo, and a
    // pending send.
    s.previousTransactions = {row("plain", "receive", "R1", 20), row("z-in", "receive", "zs9", 19),
                              row("z-from", "send", "R2", 18), row("memo", "send", "R3", 17, "note"),
                              row("opid-1", "send", "R4", 0)};
    s.previousTransactions[2].from_address = "zs0";
    g.on("listtransactions", listParams(0), json::array());
    for (const auto& a : s.shieldedAddresses) g.on("z_listreceivedbyaddress", scanParams(a), json::array());
    const TransactionRefreshResult r = run(100);
    ASSERT_FALSE(r.scanComplete);
    // This scan stops at its call limit rather than failing, and the merge keeps only some rows.
    // The plain transparent row is dropped and left to the node's listing, which here returns
    // nothing. Rows with a shielded address, a shielded source, a memo or a pending id are kept.
    EXPECT_EQ(findRow(r, "plain", "receive"), nullptr);
    EXPECT_NE(findRow(r, "z-in", "receive"), nullptr);
    EXPECT_NE(findRow(r, "z-from", "send"), nullptr);
    EXPECT_NE(findRow(r, "memo", "send"), nullptr);
    EXPECT_NE(findRow(r, "opid-1", "send"), nullptr);  // a pending send, whatever its address
}

TEST_F(FullRun, CompleteScanStandsAlone) {
    s.shieldedAddresses = {"zs1a"};
    s.freshnessWindow = 8;
    s.previousTransactions = {row("gone", "receive", "zs1a", 20), row("opid-1", "send", "R4", 0)};
    s.pendingOperationIds = {"opid-1"};
    g.on("listtransactions", listParams(0), json::array());
    // A contact request: its header memo at output 0, its text at output 1.
    const std::string header = chat::composeChatHeader("zs1peer", "c7", "Cont", "", std::string(64, 'b'), 0);
    // Both outputs share txid z1. The read gives the payload first and the header second, and the
    // message is still assembled with payloadPosition 1.
    g.on("z_listreceivedbyaddress", scanParams("zs1a"),
         json::array({{{"txid", "z1"}, {"amount", 2.0}, {"time", 90}, {"memoStr", "hello"}, {"outindex", 1}},
                      {{"txid", "z1"}, {"amount", 2.0}, {"time", 90}, {"memoStr", header}, {"outindex", 0}}}));
    // The sent listing names a transparent recipient R7 with amount -0.5, which the send row takes
    // as it stands.
    g.on("z_listsentbyaddress", scanParams("zs1a"),
         json::array({{{"txid", "s1"},
                       {"blocktime", 80},
                       {"sends", {{"transparentSends", json::array({{{"address", "R7"}, {"amount", -0.5}}})}}}}}));
    // Both views are empty, yet each txid still lands in r.details, which gives the two entries
    // checked at the end.
    g.on("z_viewtransaction", json::array({"z1"}), {{"spends", json::array()}, {"outputs", json::array()}});
    g.on("z_viewtransaction", json::array({"s1"}), {{"spends", json::array()}, {"outputs", json::array()}});
    const TransactionRefreshResult r = run(100);
    EXPECT_TRUE(r.scanComplete);
    // Every address was scanned: the new list replaces the old one whole.
    EXPECT_EQ(findRow(r, "gone", "receive"), nullptr);
    // With the scan complete, even the pending send from the previous list does not return.
    EXPECT_EQ(findRow(r, "opid-1", "send"), nullptr);
    ASSERT_NE(findRow(r, "s1", "send"), nullptr);
    EXPECT_DOUBLE_EQ(findRow(r, "s1", "send")->amount, -0.5);
    // Only z1 carries a chat header, so exactly one message comes out, with its kind and cid taken
    // from the header built above.
    ASSERT_EQ(r.chatMessages.size(), 1u);
    EXPECT_EQ(r.chatMessages[0].txid, "z1");
    EXPECT_EQ(r.chatMessages[0].kind, chat::ChatMemoKind::Cont);
    EXPECT_EQ(r.chatMessages[0].cid, "c7");
    EXPECT_EQ(r.chatMessages[0].payloadPosition, 1u);
    EXPECT_EQ(r.chatMessages[0].payload, "hello");
    EXPECT_EQ(r.details.size(), 2u);
}

TEST(ChatMemoCollection, OnlyChatMessagesAreKept) {
    const std::string header = chat::composeChatHeader("zs1peer", "c7", "Cont", "", std::string(64, 'b'), 0);
    std::vector<chat::IncomingChatMemo> found;
    // A memo that is not a chat header adds nothing, and neither does a proper header under an
    // empty txid.
    collectChatMemos(found, "t1", {{0, "a plain memo"}});
    collectChatMemos(found, "", {{0, header}, {1, "hi"}});
    EXPECT_TRUE(found.empty());
    // The outputs arrive out of order. The header at position 2 picks the payload at 3, just as
    // z1's header at 0 picked 1 above, and the unrelated memo at 5 is ignored.
    collectChatMemos(found, "t2", {{3, "hi"}, {2, header}, {5, "not chat"}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].txid, "t2");
    EXPECT_EQ(found[0].payloadPosition, 3u);
    EXPECT_EQ(found[0].payload, "hi");
}

// A spent view of a transaction sent from zs1a to zs9 with a memo.
json sendView(const std::string& to, double value) {
    // The spend names zs1a, so the send row's from_address becomes zs1a. The single output is
    // outgoing and carries the memo "paid".
    return {{"spends", json::array({{{"address", "zs1a"}}})},
            {"outputs", json::array({{{"address", to}, {"value", value}, {"outgoing", true}, {"memoStr", "paid"}}})}};
}

TEST_F(FullRun, EnrichmentFillsSendsAndTimes) {
    // Both txids are known sends, so they are handled even though neither appears in the listing.
    s.sentTxids = {"sent-novw", "sent-ok"};
    // recv0 has time 0 and 1 confirmation, so it is neither dated nor settled.
    g.on("listtransactions", listParams(0), page({listEntry("recv0", "receive", "R1", 0, 1)}));
    // recv0 has no time: its view is followed by "gettransaction".
    g.on("z_viewtransaction", json::array({"recv0"}), {{"outputs", json::array()}});
    // gettransaction supplies time 77 and 2 confirmations, which go into both the row and its
    // detail.
    g.on("gettransaction", json::array({"recv0"}), {{"time", 77}, {"confirmations", 2}});
    // A send whose view fails gets a send row from "gettransaction".
    g.failNode("z_viewtransaction", json::array({"sent-novw"}), -5, "no view");
    g.on("gettransaction", json::array({"sent-novw"}),
         {{"time", 60}, {"amount", -1.0}, {"details", json::array({{{"category", "send"}, {"address", "R5"}, {"amount", -1.0}}})}});
    // A viewed send: its outgoing output becomes the send row with source and memo.
    g.on("z_viewtransaction", json::array({"sent-ok"}), sendView("zs9", 0.25));
    g.on("gettransaction", json::array({"sent-ok"}), {{"time", 70}, {"confirmations", 1}});
    // The run is at tip 100 with no shielded addresses, so only the listing, the views and the
    // gettransaction lookups are made.
    const TransactionRefreshResult r = run(100);

    const TransactionInfo* recv = findRow(r, "recv0", "receive");
    ASSERT_NE(recv, nullptr);
    EXPECT_EQ(recv->timestamp, 77);
    EXPECT_EQ(r.details.at("recv0").time, 77);
    EXPECT_EQ(r.details.at("recv0").confirmations, 2);

    const TransactionInfo* fallback = findRow(r, "sent-novw", "send");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->address, "R5");
    EXPECT_EQ(r.details.count("sent-novw"), 0u);  // viewed again next time

    const TransactionInfo* sent = findRow(r, "sent-ok", "send");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->address, "zs9");
    EXPECT_EQ(sent->from_address, "zs1a");
    EXPECT_EQ(sent->memo, "paid");
    // The output value 0.25 turns negative on the send row: -0.25.
    EXPECT_DOUBLE_EQ(sent->amount, -0.25);
    // The time 70 comes from gettransaction, because the view carries none.
    EXPECT_EQ(sent->timestamp, 70);
    EXPECT_EQ(r.details.at("sent-ok").outputs.size(), 1u);
}

TEST_F(FullRun, ViewBudgetStopsViewsButNotCachedDetails) {
    // 27 new transactions ("a00".."a26") need a view; the cached sends sort after them.
    json entries = json::array();
    // Timestamps run from 100 to 126 with 1 confirmation each, so none is settled and every entry
    // needs a view. The buffer of 8 holds "a00".."a26" plus the terminator.
    for (int i = 0; i < 27; ++i) {
        char txid[8];
        std::snprintf(txid, sizeof txid, "a%02d", i);
        entries.push_back(listEntry(txid, "receive", "R1", 100 + i, 1));
        g.on("z_viewtransaction", json::array({txid}), {{"outputs", json::array()}});
    }
    g.on("listtransactions", listParams(0), entries);
    TransactionDetail cached;
    cached.fromAddress = "zs1a";
    cached.time = 50;
    cached.outputs = {SpendDetail{"zs9", 0.5, "kept memo", 0}};
    // z-cached is both cached and settled, so its send row is rebuilt from the cache without any
    // call.
    s.detailCache = {{"z-cached", cached}};
    s.settledTxids = {"z-cached"};
    const TransactionRefreshResult r = run(100);

    // Only 25 of the 27 are viewed. a25 is checked to be among the two left without a detail, to
    // be tried on a later run.
    EXPECT_EQ(countCalls(g, "z_viewtransaction"), 25);
    EXPECT_EQ(r.details.size(), 25u);
    EXPECT_EQ(r.details.count("a25"), 0u);
    // The list stands alone (no shielded address), yet the cached send is there.
    const TransactionInfo* send = findRow(r, "z-cached", "send");
    ASSERT_NE(send, nullptr);
    // The memo, source and time come from the cached detail and its one output.
    EXPECT_EQ(send->memo, "kept memo");
    EXPECT_EQ(send->from_address, "zs1a");
    EXPECT_EQ(send->timestamp, 50);
}

TEST_F(FullRun, SettledAndCachedTransactionsAreNotViewedAgain) {
    // old is settled and comes back in the listing, so it is neither viewed nor looked up.
    s.settledTxids = {"old"};
    TransactionDetail noOutputs;
    // A default detail has no outputs. Although sent-empty is also settled, its empty outputs make
    // the run view it again and then call gettransaction.
    s.detailCache = {{"sent-empty", noOutputs}};
    s.settledTxids.insert("sent-empty");
    s.sentTxids = {"sent-empty"};
    g.on("listtransactions", listParams(0), page({listEntry("old", "receive", "R1", 10)}));
    g.on("z_viewtransaction", json::array({"sent-empty"}), sendView("zs9", 1.0));
    g.on("gettransaction", json::array({"sent-empty"}), {{"time", 30}});
    const TransactionRefreshResult r = run(100);
    // The settled one is left alone; a cached send without outputs is viewed again.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"listtransactions[\"\",1000,0]",
                                                 "z_viewtransaction[\"sent-empty\"]",
                                                 "gettransaction[\"sent-empty\"]"}));
    // After the new view the detail holds the one output to zs9.
    EXPECT_EQ(r.details.at("sent-empty").outputs.size(), 1u);
}

TEST_F(FullRun, FailedListingKeepsRowsAndPreviousList) {
    test::LogCapture log;
    json full = json::array();
    // Exactly 1000 entries fill page 0, so a second page is asked for at skip 1000. That request
    // fails at the transport level, which ends paging without dropping the 1000 rows.
    for (int i = 0; i < 1000; ++i) full.push_back(listEntry("t" + std::to_string(i), "receive", "R1", 1000 + i));
    g.on("listtransactions", listParams(0), full);
    g.failTransport("listtransactions", listParams(1000));
    s.previousTransactions = {row("old-t", "receive", "R1", 5)};
    const TransactionRefreshResult r = run(100);
    EXPECT_TRUE(log.has("listtransactions error: RPC request failed: Couldn't connect to server\n"));
    // The result is the 1000 listed rows plus old-t merged back. Its time 5 is older than every
    // listed time (1000 to 1999), so it sorts last.
    EXPECT_EQ(r.transactions.size(), 1001u);
    EXPECT_EQ(r.transactions.back().txid, "old-t");
}

// A transaction paying two of the wallet's shielded addresses is a receipt
// at each, with each one's amount.
TEST_F(FullRun, AReceiptAtEachShieldedAddressOfOneTransaction) {
    s.shieldedAddresses = {"zs1a", "zs1b"};
    g.on("listtransactions", listParams(0), json::array());
    // x1 pays zs1a once and zs1b twice. The two zs1b outputs become one row of 0.25 + 0.25 = 0.5.
    g.on("z_listreceivedbyaddress", scanParams("zs1a"), json::array({{{"txid", "x1"}, {"amount", 0.125}, {"time", 70}}}));
    g.on("z_listreceivedbyaddress", scanParams("zs1b"),
         json::array({{{"txid", "x1"}, {"amount", 0.25}, {"time", 70}}, {{"txid", "x1"}, {"amount", 0.25}, {"time", 70}}}));
    // Only the first address, zs1a, is scripted for the sent listing.
    g.on("z_listsentbyaddress", json::array({"zs1a", 0}), json::array());
    g.on("z_viewtransaction", json::array({"x1"}),
         {{"spends", json::array()},
          {"outputs", json::array({{{"address", "zs1a"}, {"value", 0.125}, {"outgoing", false}},
                                   {{"address", "zs1b"}, {"value", 0.25}, {"outgoing", false}},
                                   {{"address", "zs1b"}, {"value", 0.25}, {"outgoing", false}}})}});
    // Every row must be a receipt: the view lists no spend, so nothing counts as sent.
    const TransactionRefreshResult r = run(100);
    std::map<std::string, double> received;
    for (const TransactionInfo& t : r.transactions) {
        EXPECT_EQ(t.type, "receive");
        received[t.address] += t.amount;
    }
    // Two rows remain, one per address; the duplicate zs1b output did not make a third.
    EXPECT_EQ(r.transactions.size(), 2u);
    EXPECT_EQ(received, (std::map<std::string, double>{{"zs1a", 0.125}, {"zs1b", 0.5}}));
}

// A previous row joins only when the fresh list lacks its key (txid, type,
// address): outputs to one address are one row, read afresh or carried, a
// receipt at another address of the wallet stays, and merging again repeats
// nothing.
TEST(MergePrevious, AKeyJoinsOnlyWhenTheFreshListLacksIt) {
    TransactionRefreshResult r;
    r.transactions = {row("a", "receive", "R1", 5)};
    // The previous rows are the same key with time 4, which loses to the fresh row, then a send, a
    // receipt of txid b, and a receipt at R2. The last three have keys the fresh list lacks.
    const std::vector<TransactionInfo> previous = {row("a", "receive", "R1", 4), row("a", "send", "R1", 4),
                                                   row("b", "send", "R1", 3), row("a", "receive", "R2", 4)};
    NRS::mergePreviousTransactions(r, previous, true, {});
    // The three joining rows follow the fresh one in their previous order, not sorted by time:
    // send (4), b (3), R2 (4).
    ASSERT_EQ(r.transactions.size(), 4u);
    EXPECT_EQ(r.transactions[0].timestamp, 5);  // the new row stays
    EXPECT_EQ(r.transactions[1].type, "send");
    EXPECT_EQ(r.transactions[2].timestamp, 3);
    EXPECT_EQ(r.transactions[3].address, "R2");

    TransactionRefreshResult again;
    again.transactions = {row("a", "receive", "R1", 5)};
    // Merging the merged list into a fresh copy again gives the same four rows, because every key
    // is already present once.
    NRS::mergePreviousTransactions(again, r.transactions, true, {});
    EXPECT_EQ(again.transactions, r.transactions);
}

// ---- Recent poll ----

TEST(RecentPoll, MergesByTxidAndType) {
    ScriptedGateway g;
    TransactionSnapshot s;
    TransactionInfo known = row("t1", "receive", "R1", 10, "old memo");
    // t1 has both a receive and a send row, and t0 does not appear in the new listing.
    s.previousTransactions = {known, row("t1", "send", "R1", 10), row("t0", "receive", "R1", 5)};
    s.shieldedAddresses = {"zs1a", "zs1b"};
    // One shielded read starting at cursor 1 reads zs1b only.
    s.maxScanCalls = 1;
    s.scanCursor = 1;
    json updated = listEntry("t1", "receive", "R1", 12, 3);
    // The poll asks for a single page of 100 entries, the last argument of
    // fetchRecentTransactions. No second page is requested, so two calls are made in all.
    g.on("listtransactions", json::array({"", 100, 0}), page({updated, listEntry("t2", "receive", "R2", 20)}));
    g.on("z_listreceivedbyaddress", scanParams("zs1b"), json::array({{{"txid", "z1"}, {"amount", 1.0}, {"time", 15}}}));
    const TransactionRefreshResult r = NRS::fetchRecentTransactions(g, s, 100, 100);

    EXPECT_EQ(g.calls.size(), 2u);
    // Five rows result: t2 and the updated t1 receive from the listing, z1 from the scan, and the
    // previous t1 send and t0.
    ASSERT_EQ(r.transactions.size(), 5u);
    const TransactionInfo* t1 = findRow(r, "t1", "receive");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->timestamp, 12);
    EXPECT_EQ(t1->confirmations, 3);
    EXPECT_EQ(t1->memo, "");  // the fresh reading has none
    EXPECT_NE(findRow(r, "t1", "send"), nullptr);
    EXPECT_NE(findRow(r, "z1", "receive"), nullptr);
    // t2 at time 20 is the newest, so it sorts first.
    EXPECT_EQ(r.transactions.front().txid, "t2");
    EXPECT_EQ(r.shieldedScanHeights.at("zs1b"), 100);
    EXPECT_EQ(r.scanCalls, 1u);
    EXPECT_EQ(r.nextScanCursor, 0u);  // past the last: back to the first
    // Cursor 1 plus one read reaches 2, the end of a two-address list, so the cursor wraps to 0
    // and the scan counts as complete. The poll records no duration and makes no views.
    EXPECT_TRUE(r.scanComplete);
    EXPECT_EQ(r.durationMs, 0.0);
    EXPECT_TRUE(r.details.empty());
}

// One transaction paying two of the wallet's transparent addresses, one of
// them twice: a row at each address, the twice-paid one of their sum, as a
// shielded address's; none takes another's amount, and the poll repeats none
// of them.
TEST(RecentPoll, OutputsToSeveralAddressesOfOneTransactionKeepTheirRows) {
    const auto entry = [](const std::string& address, double amount) {
        json e = listEntry("t1", "receive", address, 12, 3);
        e["amount"] = amount;
        return e;
    };
    // The listing pays t1 to R1 0.5, R2 0.25 and R1 0.125.
    const json listing = page({entry("R1", 0.5), entry("R2", 0.25), entry("R1", 0.125)});
    ScriptedGateway g;
    TransactionSnapshot s;
    // Known as an earlier version kept them: each output a row.
    s.previousTransactions = {row("t1", "receive", "R1", 10, "", 0.5), row("t1", "receive", "R2", 10, "", 0.25),
                              row("t1", "receive", "R1", 10, "", 0.125)};
    // The R1 outputs sum to 0.625 and replace the previous per-output rows; R2 stays 0.25.
    g.on("listtransactions", json::array({"", 100, 0}), listing);
    TransactionRefreshResult r = NRS::fetchRecentTransactions(g, s, 100, 100);
    const auto amounts = [](const TransactionRefreshResult& result) {
        std::multiset<std::pair<std::string, double>> out;
        for (const TransactionInfo& t : result.transactions) out.emplace(t.address, t.amount);
        return out;
    };
    const std::multiset<std::pair<std::string, double>> expected = {{"R1", 0.625}, {"R2", 0.25}};
    EXPECT_EQ(amounts(r), expected);
    // Every row takes the listing's time 12 over the previous 10.
    for (const TransactionInfo& t : r.transactions) EXPECT_EQ(t.timestamp, 12);

    // Polling again with the result as the previous list must not add the sums a second time:
    // still 0.625 and 0.25.
    s.previousTransactions = r.transactions;
    r = NRS::fetchRecentTransactions(g, s, 100, 100);
    EXPECT_EQ(amounts(r), expected);

    // A send row known without an address takes the first reading naming one.
    ScriptedGateway g2;
    TransactionSnapshot s2;
    // The known send has an empty address and amount 0.
    s2.previousTransactions = {row("s1", "send", "", 10, "", 0.0)};
    json sent = listEntry("s1", "send", "R7", 12, 3);
    sent["amount"] = -0.75;
    g2.on("listtransactions", json::array({"", 100, 0}), page({sent}));
    // The listing names R7 with -0.75. The single row takes both, and no second send row appears.
    r = NRS::fetchRecentTransactions(g2, s2, 100, 100);
    ASSERT_EQ(r.transactions.size(), 1u);
    EXPECT_EQ(r.transactions[0].address, "R7");
    EXPECT_EQ(r.transactions[0].amount, -0.75);
}

TEST(RecentPoll, ScanRange) {
    struct Case {
        const char* name;
        std::size_t n, cursor, maxCalls;
        std::vector<std::string> scanned;
        std::size_t next;
        bool failFirst;
    };
    // In these cases, 3 addresses from cursor 1 with one read give zs1 and a cursor of 2. A cursor
    // of 7 past two addresses starts over at zs0 and leaves 1. With one address the cursor wraps
    // to 0 after zs0. A limit of 0 reads from the cursor to the end, zs1 and zs2, without wrapping
    // to zs0. A failed first read still moves the cursor to 1.
    const Case cases[] = {
        {"next address", 3, 1, 1, {"zs1"}, 2, false},
        {"cursor beyond the list", 2, 7, 1, {"zs0"}, 1, false},
        {"cursor beyond, single address", 1, 4, 1, {"zs0"}, 0, false},
        {"no limit", 3, 1, 0, {"zs1", "zs2"}, 0, false},
        {"no addresses", 0, 0, 1, {}, 0, false},
        {"failed call: no height, not counted", 3, 0, 1, {"zs0"}, 1, true},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        ScriptedGateway g;
        TransactionSnapshot s;
        // The case count is a size_t, while addressList takes an int.
        s.shieldedAddresses = addressList(static_cast<int>(c.n));
        s.scanCursor = c.cursor;
        s.maxScanCalls = c.maxCalls;
        g.on("listtransactions", json::array({"", 100, 0}), json::array());
        for (const auto& a : s.shieldedAddresses) g.on("z_listreceivedbyaddress", scanParams(a), json::array());
        // The failure is scripted after the plain reply for zs0, and the case expects the read to
        // get the failure.
        if (c.failFirst) g.failNode("z_listreceivedbyaddress", scanParams("zs0"), -1, "boom");
        // The tip is 50 and the page size is 100, matching the listing parameters scripted above.
        const TransactionRefreshResult r = NRS::fetchRecentTransactions(g, s, 50, 100);
        std::vector<std::string> scanned;
        for (const auto& call : g.calls) {
            // Drops the 23-character method name, leaving the JSON parameter array; its first
            // element is the address that was read.
            if (call.rfind("z_listreceivedbyaddress", 0) == 0) scanned.push_back(json::parse(call.substr(23))[0]);
        }
        EXPECT_EQ(scanned, c.scanned) << c.name;
        EXPECT_EQ(r.nextScanCursor, c.next) << c.name;
        // A failed read gets neither a count in scanCalls nor a height. Otherwise each address
        // read gets one of each.
        EXPECT_EQ(r.scanCalls, c.failFirst ? 0u : c.scanned.size()) << c.name;
        EXPECT_EQ(r.shieldedScanHeights.size(), c.failFirst ? 0u : c.scanned.size()) << c.name;
        if (c.failFirst) {
            EXPECT_TRUE(log.has("recent z_listreceivedbyaddress error: boom\n")) << c.name;
        }
    }
}

TEST(RecentPoll, FailedListingKeepsTheList) {
    test::LogCapture log;
    ScriptedGateway g;
    TransactionSnapshot s;
    s.previousTransactions = {row("t0", "receive", "R1", 5)};
    // The one listing page fails with a node error.
    g.failNode("listtransactions", json::array({"", 100, 0}), -1, "down");
    const TransactionRefreshResult r = NRS::fetchRecentTransactions(g, s, 9, 100);
    EXPECT_TRUE(log.has("recent listtransactions error: down\n"));
    // On failure the previous list comes back unchanged.
    EXPECT_EQ(r.transactions, s.previousTransactions);
}

// ---- Applying a result to the wallet picture ----

TEST(ApplyTransactions, ListDetailsAndWaitingSends) {
    WalletState state;
    state.transactions = {row("old", "receive", "R1", 1)};
    TransactionDetailCache cache;
    // The cache starts with two entries, and the result below replaces over's.
    cache["kept"] = TransactionDetail{"zs1x", 1, 1, {}};
    cache["over"] = TransactionDetail{"zs1x", 1, 1, {}};
    // Three txids are waiting. Only the one whose new detail has outputs should leave the set.
    std::unordered_set<std::string> waiting = {"with-outputs", "without-outputs", "other"};
    // The tip starts at -1 and must take the result's tipHeight.
    int tip = -1;

    TransactionRefreshResult r;
    r.tipHeight = 42;
    r.nextScanCursor = 3;
    r.details["with-outputs"] = TransactionDetail{"zs1a", 5, 1, {SpendDetail{"zs9", 1.0, "", 0}}};
    r.details["without-outputs"] = TransactionDetail{};
    r.details["over"] = TransactionDetail{"zs1new", 9, 2, {}};
    // The result carries no transactions at all.
    state.applyTransactions(cache, waiting, tip, r, 1234);

    EXPECT_TRUE(state.transactions.empty());  // an empty result empties the list
    EXPECT_EQ(state.lastTransactionUpdate, 1234);
    EXPECT_EQ(tip, 42);
    // kept and over were cached, and with-outputs and without-outputs join them, making four. over
    // is replaced, so its fromAddress is now zs1new.
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_EQ(cache.at("over").fromAddress, "zs1new");
    // with-outputs leaves the waiting set because its detail has an output. without-outputs stays
    // because its detail is empty, and other had no detail.
    EXPECT_EQ(waiting, (std::unordered_set<std::string>{"without-outputs", "other"}));
    EXPECT_EQ(r.nextScanCursor, 3u);  // left for the caller

    r = TransactionRefreshResult{};
    r.transactions = {row("n", "receive", "R1", 2)};
    // The second apply uses a fresh result with one row and a later update time.
    state.applyTransactions(cache, waiting, tip, r, 1300);
    ASSERT_EQ(state.transactions.size(), 1u);
    // The row is installed, and the result's own list is empty afterwards.
    EXPECT_TRUE(r.transactions.empty());
}

// ---- Own moves, kept times and young rows ----

TransactionInfo sendRow(const std::string& txid, const std::string& address, double amount,
                        const std::string& memo = "") {
    // A send row at time 100 with 3 confirmations.
    TransactionInfo r = row(txid, "send", address, 100, memo, amount);
    r.confirmations = 3;
    return r;
}

TEST(TransactionRefreshRules, SendRowsTellWhatMoved) {
    // Each record gives recipient, source, amount and memo, then another value. user-tz adds a
    // sixth value, the fee 0.0001. user-none has no rows in any case.
    const ConfirmedSends confirmed = {
        {"user-z", ConfirmedSend{"zs1own", "zs1src", 77.9997, "fifty-one bytes of memo", 90}},
        {"user-t", ConfirmedSend{"R1own", "zs1src", 5.0, "", 91}},
        {"user-ext", ConfirmedSend{"zs1ext", "zs1src", 2.0, "kept", 92}},
        {"user-none", ConfirmedSend{"R9", "zs1src", 1.0, "", 93}},
        {"user-tz", ConfirmedSend{"zs1own2", "R1src", 0.3, "", 94, 0.0001}},
    };
    struct Case {
        const char* name;
        std::vector<TransactionInfo> rows;
        TransactionInfo wantSend;  // the txid's send row afterwards
    };
    // The receipt of user-z at its own shielded address, with the recorded amount and memo.
    TransactionInfo zReceipt = row("user-z", "receive", "zs1own", 100, "fifty-one bytes of memo", 77.9997);
    // A recorded send fills in recipient, negated amount, memo and source where the node's row
    // lacks them. Without a record, an empty send takes a shielded receipt of equal size (shield),
    // but not an unrelated transparent receipt (lost: -3 against 1.0). A zero send takes its
    // transparent receipt negated (moved: 4.0 becomes -4.0) or, with nothing received, its own
    // from_address (split). Duplicate send rows of one move collapse into the one that has a
    // recipient.
    const std::vector<Case> cases = {
        {"confirmed: the node's empty send row becomes the move",
         {sendRow("user-z", "", 0.0), zReceipt},
         [] {
             TransactionInfo w = sendRow("user-z", "zs1own", -77.9997, "fifty-one bytes of memo");
             w.from_address = "zs1src";
             return w;
         }()},
        {"confirmed: a move to an own transparent address stays a send of its real amount",
         {row("user-t", "receive", "R1own", 100, "", 5.0), sendRow("user-t", "", 0.0)},
         [] {
             TransactionInfo w = sendRow("user-t", "R1own", -5.0);
             w.from_address = "zs1src";
             return w;
         }()},
        {"confirmed: the node's own row to the recipient keeps its amount",
         {sendRow("user-ext", "zs1ext", -2.0)},
         [] {
             TransactionInfo w = sendRow("user-ext", "zs1ext", -2.0, "kept");
             w.from_address = "zs1src";
             return w;
         }()},
        {"shielding without a record takes the shielded receipt",
         {sendRow("shield", "", -71.9999), row("shield", "receive", "zs1own", 100, "", 71.9999)},
         sendRow("shield", "zs1own", -71.9999)},
        {"a loss to nowhere known is not pinned on a transparent receipt",
         {sendRow("lost", "", -3.0), row("lost", "receive", "R1change", 100, "", 1.0)},
         sendRow("lost", "", -3.0)},
        {"the listing's send without recipient beside the view's own row is the same move",
         {sendRow("seen-twice", "", -71.9999), sendRow("seen-twice", "zs1own", -71.9999),
          row("seen-twice", "receive", "zs1own", 100, "", 71.9999)},
         sendRow("seen-twice", "zs1own", -71.9999)},
        {"nothing left the wallet: the transparent receipt is where it went",
         {sendRow("moved", "", 0.0), row("moved", "receive", "R2own", 100, "", 4.0)},
         sendRow("moved", "R2own", -4.0)},
        {"nothing left the wallet and nothing was received elsewhere: notes cut anew at their address",
         {[] {
             TransactionInfo r = sendRow("split", "", 0.0);
             r.from_address = "zs1reply";
             return r;
         }()},
         [] {
             TransactionInfo w = sendRow("split", "zs1reply", 0.0);
             w.from_address = "zs1reply";
             return w;
         }()},
        {"a send of nothing whose source is not known keeps no recipient",
         {sendRow("unsourced", "", 0.0)},
         sendRow("unsourced", "", 0.0)},
        {"confirmed: the listing's send without recipient beside the recorded one is the same move, "
         "and the fee paid is the record's",
         {row("user-tz", "receive", "zs1own2", 100, "", 0.3), sendRow("user-tz", "", -0.3),
          sendRow("user-tz", "zs1own2", -0.3)},
         [] {
             // The record supplies the source R1src and its sixth value, the fee 0.0001.
             TransactionInfo w = sendRow("user-tz", "zs1own2", -0.3);
             w.from_address = "R1src";
             w.fee = 0.0001;
             return w;
         }()},
    };
    for (const Case& c : cases) {
        std::vector<TransactionInfo> rows = c.rows;
        // Each case works on its own copy of the rows.
        completeSendRows(rows, confirmed);
        const auto send = std::find_if(rows.begin(), rows.end(), [&](const TransactionInfo& r) {
            return r.txid == c.wantSend.txid && r.type == "send";
        });
        ASSERT_NE(send, rows.end()) << c.name;
        // The send row must match field by field, including fee and from_address.
        EXPECT_EQ(*send, c.wantSend) << c.name;
        const auto sends = std::count_if(rows.begin(), rows.end(), [&](const TransactionInfo& r) {
            return r.txid == c.wantSend.txid && r.type == "send";
        });
        // Exactly one send row per txid remains, even where the input had two.
        EXPECT_EQ(sends, 1) << c.name;
    }

    // A confirmed send whose rows lack one gets it; a txid the node lists
    // nothing of gets none.
    std::vector<TransactionInfo> rows = {row("user-t", "receive", "R1own", 100, "", 5.0)};
    // A record whose txid has only a receipt row gains an appended send: address R1own, amount
    // -5.0 and the receipt's timestamp 100.
    completeSendRows(rows, confirmed);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].type, "send");
    EXPECT_EQ(rows[1].address, "R1own");
    EXPECT_DOUBLE_EQ(rows[1].amount, -5.0);
    EXPECT_EQ(rows[1].timestamp, 100);
    // user-none has a record but no row, so nothing is added for it.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const TransactionInfo& r) { return r.txid == "user-none"; }),
              0);
}

// A fee is its transaction's: the rows of its txid share the largest one
// known, and a fee once known is kept through later lists.
TEST(TransactionRefreshRules, FeesSpreadOverTheirTxidAndAreKept) {
    const auto withFee = [](TransactionInfo t, double fee) {
        t.fee = fee;
        return t;
    };
    // a's send carries fee 0.0001 and its receipt none. b and c have no fee.
    std::vector<TransactionInfo> rows = {withFee(sendRow("a", "zs1own", -1.0), 0.0001),
                                         row("a", "receive", "zs1own", 0), sendRow("b", "R1", -2.0),
                                         row("c", "receive", "R2", 0)};
    spreadFees(rows);
    EXPECT_EQ(rows[1].fee, 0.0001) << "the receipt of the same move";
    EXPECT_EQ(rows[2].fee, 0.0) << "nothing known of b";

    // The previous list gives b 0.0002, plus a txid x that rows lack, which adds no row.
    keepKnownFees(rows, {withFee(sendRow("b", "R1", -2.0), 0.0002), withFee(row("x", "receive", "R9", 0), 0.5)});
    EXPECT_EQ(rows[2].fee, 0.0002) << "known from the previous list";
    EXPECT_EQ(rows[3].fee, 0.0);
    EXPECT_EQ(rows[0].fee, 0.0001) << "a fee this list knows stays";
}

// A pending row the node gives no time takes the moment the wallet saw it;
// a row with a time, or already in a block, keeps what it has.
TEST(TransactionRefreshRules, PendingRowsWithoutATimeAreStampedWhenFirstSeen) {
    const auto at = [](TransactionInfo r, int confirmations) {
        r.confirmations = confirmations;
        return r;
    };
    struct Case {
        const char* what;
        TransactionInfo row;
        std::int64_t want;
    };
    // The clock passed in is 1,700,000,500. Only rows with 0 confirmations and time 0 take it.
    const std::vector<Case> cases = {
        {"a pending receipt without a time", at(row("p", "receive", "zs1", 0), 0), 1'700'000'500},
        {"a pending send without a time", at(row("q", "send", "zs2", 0), 0), 1'700'000'500},
        {"a pending receipt whose time is known", at(row("k", "receive", "zs1", 1'700'000'100), 0), 1'700'000'100},
        {"a confirmed row without a time is no new sight", at(row("c", "receive", "zs1", 0), 3), 0},
        {"a conflicted row", at(row("x", "receive", "zs1", 0), -1), 0},
    };
    for (const Case& c : cases) {
        std::vector<TransactionInfo> rows = {c.row};
        // The return value is true exactly when a timestamp changed.
        EXPECT_EQ(stampFirstSeen(rows, 1'700'000'500), c.want != c.row.timestamp) << c.what;
        EXPECT_EQ(rows[0].timestamp, c.want) << c.what;
    }
    std::vector<TransactionInfo> rows = {at(row("p", "receive", "zs1", 0), 0)};
    EXPECT_FALSE(stampFirstSeen(rows, 0)) << "no clock, no stamp";
    EXPECT_EQ(rows[0].timestamp, 0);
}

TEST(TransactionRefreshRules, KnownTimesAndYoungAddresses) {
    std::vector<TransactionInfo> rows = {row("a", "receive", "zs1", 0), row("a", "send", "R1", 0),
                                         row("b", "receive", "zs2", 0), row("c", "send", "zs3", 0),
                                         row("c", "receive", "zs3", 300)};
    // The previous list holds a at 200 and an unrelated x.
    keepKnownTimes(rows, {row("a", "receive", "zs1", 200), row("x", "receive", "zs9", 5)});
    EXPECT_EQ(rows[0].timestamp, 200);
    // The send row of a has no previous copy of its own, yet it still takes 200 from a's receipt.
    EXPECT_EQ(rows[1].timestamp, 200) << "any row of the txid tells its time";
    EXPECT_EQ(rows[2].timestamp, 0) << "nothing known";
    EXPECT_EQ(rows[3].timestamp, 300) << "a row of this list tells the others";

    TransactionInfo settled = row("s", "receive", "zs-settled", 50);
    // Exactly kYoungRowConfirmations is not young; one fewer is.
    settled.confirmations = kYoungRowConfirmations;
    TransactionInfo young = row("y", "receive", "zs-young", 50);
    young.confirmations = kYoungRowConfirmations - 1;
    TransactionInfo undated = row("u", "receive", "zs-undated", 0);
    undated.confirmations = 40;
    TransactionInfo transparent = row("t", "receive", "R1", 50);
    // Expected are the young receipt and the undated one with 40 confirmations. The settled
    // receipt, the transparent receipt and the shielded send row are left out.
    const auto set = addressesWithYoungRows({settled, young, undated, transparent, sendRow("o", "zs-sent", -1.0)});
    EXPECT_EQ(set, (std::unordered_set<std::string>{"zs-young", "zs-undated"}));
}

TEST_F(FullRun, YoungReceiptsFollowTheNodeAndKeepTheirTime) {
    s.shieldedAddresses = {"zs1a", "zs1b"};
    s.freshnessWindow = 8;
    // Heights of 120 with a window of 8 make both addresses fresh at tip 121, so only a young row
    // can bring one back for a read.
    s.shieldedScanHeights = {{"zs1a", 120}, {"zs1b", 120}};  // both fresh at 121
    TransactionInfo reply = row("chat-reply", "receive", "zs1a", 500);
    // The reply at zs1a has 0 confirmations, which makes zs1a young; old at zs1b has 30.
    reply.confirmations = 0;
    TransactionInfo old = row("old", "receive", "zs1b", 400);
    old.confirmations = 30;
    s.previousTransactions = {reply, old};
    g.on("listtransactions", listParams(0), json::array());
    // The node's note has no "time": its block's time, 22 confirmations.
    g.on("z_listreceivedbyaddress", scanParams("zs1a"),
         json::array({{{"txid", "chat-reply"}, {"amount", 0.0}, {"confirmations", 22}, {"blocktime", 510}}}));
    const TransactionRefreshResult r = run(121);

    EXPECT_EQ(countCalls(g, "z_listreceivedbyaddress"), 1) << "only the young address is read again";
    const TransactionInfo* row = findRow(r, "chat-reply", "receive");
    ASSERT_NE(row, nullptr);
    // The row takes the node's 22 confirmations and, since the reading has no time, the block time
    // 510 in place of the previous 500.
    EXPECT_EQ(row->confirmations, 22);
    EXPECT_EQ(row->timestamp, 510);
    EXPECT_TRUE(r.scanComplete) << "a young address does not hold the scan open";
    // zs1b was not read, yet its old row is kept.
    EXPECT_NE(findRow(r, "old", "receive"), nullptr);
}

TEST_F(FullRun, OwnShieldedMoveBecomesASendRowAndWaitsNoLonger) {
    s.shieldedAddresses = {"zs1src", "zs1own"};
    // move is in sentTxids, so it is viewed even though only the scan lists it.
    s.sentTxids = {"move"};
    g.on("listtransactions", listParams(0), json::array());
    g.on("z_listreceivedbyaddress", scanParams("zs1src"), json::array());
    g.on("z_listreceivedbyaddress", scanParams("zs1own"),
         json::array({{{"txid", "move"}, {"amount", 77.9997}, {"memoStr", "memo"}, {"confirmations", 0}}}));
    g.on("z_listsentbyaddress", json::array({"zs1src", 0}), json::array());
    // The node's view: the source's note spent, one note to another own
    // address (not outgoing), and change back to the source.
    g.on("z_viewtransaction", json::array({"move"}),
         {{"spends", json::array({{{"address", "zs1src"}, {"value", 78.0}}})},
          {"outputs", json::array({{{"address", "zs1own"}, {"value", 77.9997}, {"outgoing", false}, {"memoStr", "memo"}},
                                   {{"address", "zs1src"}, {"value", 0.0002}, {"outgoing", false}}})}});
    // gettransaction supplies the time 900 that the send row carries.
    g.on("gettransaction", json::array({"move"}), {{"time", 900}, {"confirmations", 0}, {"amount", 0.0}});
    const TransactionRefreshResult r = run(100);

    const TransactionInfo* send = findRow(r, "move", "send");
    ASSERT_NE(send, nullptr);
    // The send row points at the output to the other own address, 77.9997, negated. The 0.0002
    // output back to the spending address is change; of the 78.0 spent, 0.0001 is left for neither
    // output.
    EXPECT_EQ(send->address, "zs1own");
    EXPECT_DOUBLE_EQ(send->amount, -77.9997);
    EXPECT_EQ(send->memo, "memo");
    EXPECT_EQ(send->timestamp, 900);
    ASSERT_EQ(r.details.count("move"), 1u) << "the detail is complete: the send waits no longer";
    EXPECT_EQ(r.details.at("move").outputs.size(), 1u) << "change is not a move";
}

TEST_F(FullRun, AMoveMadeOutsideTheWalletIsKnownByItsSpends) {
    // Not sent from this program: the node's view still shows the wallet's
    // own note spent, so the note to the other own address is the move.
    s.shieldedAddresses = {"zs1own"};
    g.on("listtransactions", listParams(0), json::array());
    g.on("z_listreceivedbyaddress", scanParams("zs1own"),
         json::array({{{"txid", "cli-move"}, {"amount", 5.0}, {"memoStr", "m"}, {"blocktime", 70}},
                      {{"txid", "gift"}, {"amount", 1.0}, {"blocktime", 60}}}));
    g.on("z_listsentbyaddress", json::array({"zs1own", 0}), json::array());
    // cli-move's view lists a spend from zs1src, which is neither in shieldedAddresses nor in
    // sentTxids. The listed spend alone makes its output to zs1own a move.
    g.on("z_viewtransaction", json::array({"cli-move"}),
         {{"spends", json::array({{{"address", "zs1src"}}})},
          {"outputs", json::array({{{"address", "zs1own"}, {"value", 5.0}, {"outgoing", false}, {"memoStr", "m"}}})}});
    // A receipt from someone else: no spend of the wallet's, nothing sent.
    g.on("z_viewtransaction", json::array({"gift"}),
         {{"spends", json::array()},
          {"outputs", json::array({{{"address", "zs1own"}, {"value", 1.0}, {"outgoing", false}}})}});
    const TransactionRefreshResult r = run(100);

    const TransactionInfo* send = findRow(r, "cli-move", "send");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->address, "zs1own");
    EXPECT_DOUBLE_EQ(send->amount, -5.0);
    EXPECT_EQ(send->from_address, "zs1src");
    // gift's view lists no spend, so it stays a receipt only.
    EXPECT_EQ(findRow(r, "gift", "send"), nullptr);
    EXPECT_NE(findRow(r, "gift", "receive"), nullptr);
}

TEST_F(FullRun, YoungCachedSendAsksTheNodeAgain) {
    TransactionDetail cached;
    cached.fromAddress = "zs1a";
    // The cached detail has time 0, and no txid is settled, so the row counts as young.
    cached.time = 0;
    cached.outputs = {SpendDetail{"zs1peer", 0.0, "{header}", 0}};
    s.detailCache = {{"chat-out", cached}};
    g.on("listtransactions", listParams(0), json::array());
    // Only gettransaction is scripted for chat-out, and no view is expected.
    g.on("gettransaction", json::array({"chat-out"}), {{"time", 640}, {"confirmations", 22}});
    const TransactionRefreshResult r = run(100);

    const TransactionInfo* send = findRow(r, "chat-out", "send");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->confirmations, 22);
    EXPECT_EQ(send->timestamp, 640);
    // The detail in r.details is refreshed to 22 confirmations as well.
    EXPECT_EQ(r.details.at("chat-out").confirmations, 22);
    EXPECT_EQ(countCalls(g, "z_viewtransaction"), 0);
}

TEST(RecentPoll, AReadingWithoutTimeKeepsTheKnownOne) {
    ScriptedGateway g;
    TransactionSnapshot s;
    s.previousTransactions = {row("z1", "receive", "zs1a", 333)};
    s.shieldedAddresses = {"zs1a"};
    s.maxScanCalls = 1;
    g.on("listtransactions", json::array({"", 100, 0}), json::array());
    g.on("z_listreceivedbyaddress", scanParams("zs1a"),
         json::array({{{"txid", "z1"}, {"amount", 1.0}, {"confirmations", 12}}}));
    const TransactionRefreshResult r = NRS::fetchRecentTransactions(g, s, 100, 100);
    const TransactionInfo* z1 = findRow(r, "z1", "receive");
    ASSERT_NE(z1, nullptr);
    EXPECT_EQ(z1->timestamp, 333);
    EXPECT_EQ(z1->confirmations, 12);
}

// ---- What a restart keeps ----

TransactionInfo atConf(TransactionInfo r, int confirmations, double fee = 0.0) {
    // Sets confirmations and fee together; the fee defaults to none.
    r.confirmations = confirmations;
    r.fee = fee;
    return r;
}

// Outputs of one transaction to one address are one row of their sum, to a
// transparent address as to a shielded one.
TEST(TransactionRefreshRules, OutputsToOneAddressAreOneRowOfTheirSum) {
    struct Case {
        const char* what;
        std::vector<TransactionInfo> rows;
        std::vector<TransactionInfo> want;
    };
    // undated comes first with time 0, no memo, 2 confirmations and no fee. dated brings time 70,
    // a memo, 3 confirmations and fee 0.0001. The combined row keeps undated's place, takes each
    // of those values and sums 0.5 + 0.25 = 0.75.
    TransactionInfo undated = atConf(row("t", "receive", "R1", 0, "", 0.5), 2);
    TransactionInfo dated = atConf(row("t", "receive", "R1", 70, "memo", 0.25), 3, 0.0001);
    TransactionInfo sum = atConf(row("t", "receive", "R1", 70, "memo", 0.75), 3, 0.0001);
    // Added as doubles, 0.1 + 0.2 is not exactly 0.3. The exact row comparison in the "sums in
    // base units" case passes only if the sum goes through base units.
    const std::vector<Case> cases = {
        {"two outputs to one transparent address",
         {row("t", "receive", "R1", 9, "", 0.5), row("t", "receive", "R1", 9, "", 0.25)},
         {row("t", "receive", "R1", 9, "", 0.75)}},
        {"the first keeps its place, takes a time, memo, confirmations and fee it lacks", {undated, dated}, {sum}},
        {"two payments to one outside address", {row("p", "send", "R9", 9, "", -0.75), row("p", "send", "R9", 9, "", -0.75)},
         {row("p", "send", "R9", 9, "", -1.5)}},
        {"sums in base units", {row("b", "receive", "R1", 9, "", 0.1), row("b", "receive", "R1", 9, "", 0.2)},
         {row("b", "receive", "R1", 9, "", 0.3)}},
        {"other addresses, kinds and transactions stay apart",
         {row("t", "receive", "R1", 9), row("t", "receive", "R2", 9), row("t", "send", "R1", 9), row("u", "receive", "R1", 9)},
         {row("t", "receive", "R1", 9), row("t", "receive", "R2", 9), row("t", "send", "R1", 9), row("u", "receive", "R1", 9)}},
        {"rows without a txid stay", {row("", "send", "R1", 9), row("", "send", "R1", 9)},
         {row("", "send", "R1", 9), row("", "send", "R1", 9)}},
    };
    for (const Case& c : cases) {
        std::vector<TransactionInfo> rows = c.rows;
        combineRowsOfOneAddress(rows);
        EXPECT_EQ(rows, c.want) << c.what;
    }
    // One of the two amounts is NaN, and the combined row must stay NaN rather than show 0.5.
    std::vector<TransactionInfo> garbled = {row("g", "receive", "R1", 9, "", 0.5),
                                            row("g", "receive", "R1", 9, "", std::numeric_limits<double>::quiet_NaN())};
    combineRowsOfOneAddress(garbled);
    ASSERT_EQ(garbled.size(), 1u);
    EXPECT_TRUE(std::isnan(garbled[0].amount)) << "a part that is no number leaves no amount to show";
}

// A send row that only a view of its transaction tells is kept when the run
// did not read that transaction, and gives way to nothing but the node's own
// answer.
TEST(TransactionRefreshRules, SendsNotReadAgainAreKept) {
    struct Case {
        const char* what;
        std::vector<TransactionInfo> fresh;
        std::vector<TransactionInfo> previous;
        OutputReadings readings;
        std::vector<TransactionInfo> want;
    };
    // toT and toZ are two send rows of the same txid x, to a transparent and a shielded recipient.
    const TransactionInfo toT = atConf(row("x", "send", "R2", 50, "", -2.5), 12, 0.0001);
    const TransactionInfo toZ = atConf(row("x", "send", "zs2", 50, "", -1.25), 9, 0.0001);
    const TransactionInfo split = atConf(row("s", "send", "zs1r", 60, "", 0.0), 7, 0.0001);
    // splitSeen is the node's row for s without a recipient, at 8 confirmations.
    const TransactionInfo splitSeen = atConf(row("s", "send", "", 60, "", 0.0), 8, 0.0001);
    // As the wallet showed it while its operation ran: no fee known yet.
    const TransactionInfo splitSent = atConf(row("s", "send", "zs1r", 60, "", 0.0), 0);
    // In the first case the unread toZ takes the fresh row's confirmations: 9 becomes 12. In the
    // second, nothing fresh names s, so the difference between the last two arguments (102 - 100 =
    // 2) is added: 7 becomes 9. Unknown drops the row. Read with recipients keeps only the node's
    // rows. Read without a recipient swaps in the known row under the fresh 8 confirmations and
    // the fee.
    const std::vector<Case> cases = {
        {"not read: its shielded output joins with the fresh rows' confirmations",
         {toT},
         {atConf(toT, 9, 0.0001), toZ},
         {},
         {toT, atConf(toZ, 12, 0.0001)}},
        {"not read and nothing fresh of it: the blocks since are counted", {}, {split}, {}, {atConf(split, 9, 0.0001)}},
        {"the node does not know it", {}, {split}, {{"s", OutputReading::Unknown}}, {}},
        {"read with its recipients: the node's word stands", {toT}, {toT, toZ}, {{"x", OutputReading::Read}}, {toT}},
        {"read without a recipient: the known one stands for it",
         {splitSeen},
         {split},
         {{"s", OutputReading::Read}},
         {atConf(split, 8, 0.0001)}},
        {"read: a known row without a recipient adds nothing", {}, {splitSeen}, {{"s", OutputReading::Read}}, {}},
        {"read: the known row takes the fee the node tells",
         {splitSeen},
         {splitSent},
         {{"s", OutputReading::Read}},
         {atConf(split, 8, 0.0001)}},
        {"receipts and pending operations are the merge's",
         {},
         {row("r", "receive", "zs1", 5), row("opid-1", "send", "zs9", 0)},
         {},
         {}},
        {"a key the fresh list has is not repeated", {toZ}, {toZ}, {}, {toZ}},
    };
    for (const Case& c : cases) {
        std::vector<TransactionInfo> rows = c.fresh;
        // The pending id list keeps opid-1 out of this join; the merge handles it instead.
        const bool joined = keepSendsNotReadAgain(rows, c.previous, c.readings, {"opid-1"}, 102, 100);
        EXPECT_EQ(rows, c.want) << c.what;
        // The return value is true exactly when the rows changed.
        EXPECT_EQ(joined, rows != c.fresh) << c.what;
    }
}

// After a restart the details of earlier runs are gone. A settled payment to
// a shielded and a transparent address keeps its shielded row without a view;
// a note split no listing names is viewed again and stays a move within its
// address; one the node no longer knows goes.
TEST_F(FullRun, ARestartedRunKeepsTheRowsOnlyViewsTold) {
    s.shieldedAddresses = {"zs1a"};
    s.freshnessWindow = 8;
    // The previous tip 99 is one block below this run's tip 100.
    s.previousTip = 99;
    TransactionInfo toT = atConf(row("x", "send", "R2", 50, "", -2.5), 20, 0.0001);
    TransactionInfo toZ = atConf(row("x", "send", "zs2", 50, "", -1.25), 20, 0.0001);
    toZ.from_address = "zs1a";
    // split has 2 confirmations, so it is not settled and gets viewed again.
    TransactionInfo split = atConf(row("s", "send", "zs1a", 60, "", 0.0), 2, 0.0001);
    split.from_address = "zs1a";
    // d is pending at 0 confirmations. Its view below fails as a non-wallet transaction, so its
    // row is dropped.
    const TransactionInfo dropped = atConf(row("d", "send", "zs2", 70, "", -0.5), 0, 0.0001);
    s.previousTransactions = {toT, toZ, split, dropped};
    // Only x is settled, so x is not viewed; s and d are, giving the two views counted below.
    s.settledTxids = {"x"};
    json listed = listEntry("x", "send", "R2", 50, 21);
    listed["amount"] = -2.5;
    // The listing gives 21 confirmations and fee -0.0001 for x's transparent send.
    listed["fee"] = -0.0001;
    g.on("listtransactions", listParams(0), page({listed}));
    g.on("z_listreceivedbyaddress", scanParams("zs1a"), json::array());
    g.on("z_listsentbyaddress", scanParams("zs1a"), json::array());
    // The split: its notes are the spending address's change, nothing left.
    g.on("z_viewtransaction", json::array({"s"}),
         {{"spends", json::array({{{"address", "zs1a"}, {"value", 0.05}}})},
          {"outputs", json::array({{{"address", "zs1a"}, {"value", 0.001}, {"outgoing", false}},
                                   {{"address", "zs1a"}, {"value", 0.0489}, {"outgoing", false}}})}});
    // gettransaction's fee of -0.0001 becomes the row's fee 0.0001.
    g.on("gettransaction", json::array({"s"}), {{"time", 60}, {"confirmations", 3}, {"amount", 0.0}, {"fee", -0.0001}});
    g.failNode("z_viewtransaction", json::array({"d"}), -5, "Invalid or non-wallet transaction id");
    const TransactionRefreshResult r = run(100);

    ASSERT_TRUE(r.scanComplete);
    EXPECT_EQ(countCalls(g, "z_viewtransaction"), 2) << "the settled one is not viewed";
    std::multiset<std::pair<std::string, double>> sends;
    for (const TransactionInfo& t : r.transactions) sends.emplace(t.txid + " " + t.address, t.amount);
    // x keeps both its listed R2 row and the carried zs2 row; s is a zero-amount move within zs1a;
    // d is gone.
    EXPECT_EQ(sends, (std::multiset<std::pair<std::string, double>>{{"x R2", -2.5}, {"x zs2", -1.25}, {"s zs1a", 0.0}}));
    const auto shielded = std::find_if(r.transactions.begin(), r.transactions.end(),
                                       [](const TransactionInfo& t) { return t.address == "zs2"; });
    EXPECT_EQ(shielded->confirmations, 21) << "as the listing's row of its transaction";
    EXPECT_EQ(shielded->from_address, "zs1a");
    const TransactionInfo* moved = findRow(r, "s", "send");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->from_address, "zs1a");
    EXPECT_EQ(moved->fee, 0.0001);
    // The result is flagged as carrying rows that only an earlier list held.
    EXPECT_TRUE(r.carriesEarlierRows);
}

// A full page of the poll may begin inside the oldest transaction it names:
// that one's known sum is not replaced by a part of it.
TEST(RecentPoll, APageCutInsideATransactionKeepsItsSum) {
    ScriptedGateway g;
    TransactionSnapshot s;
    // old sums to 0.75 at 4 confirmations; new is 1.0 at 1 confirmation.
    s.previousTransactions = {atConf(row("old", "receive", "R1", 10, "", 0.75), 4), atConf(row("new", "receive", "R2", 20, "", 1.0), 1)};
    const auto entry = [](const std::string& txid, const std::string& address, double amount, std::int64_t time) {
        json e = listEntry(txid, "receive", address, time, 5);
        e["amount"] = amount;
        return e;
    };
    // Two entries a page: the old one's second output is all that fits.
    g.on("listtransactions", json::array({"", 2, 0}), page({entry("old", "R1", 0.25, 10), entry("new", "R2", 1.0, 20)}));
    // A page size of 2 comes back full, so old, the oldest txid on the page, may have been cut.
    // Its reading of 0.25 is only part of the known 0.75.
    const TransactionRefreshResult r = NRS::fetchRecentTransactions(g, s, 100, 2);
    ASSERT_NE(findRow(r, "old", "receive"), nullptr);
    // The known sum and its 4 confirmations survive, rather than the page's 0.25 and 5.
    EXPECT_EQ(findRow(r, "old", "receive")->amount, 0.75);
    EXPECT_EQ(findRow(r, "old", "receive")->confirmations, 4);
    EXPECT_EQ(findRow(r, "new", "receive")->confirmations, 5) << "the rest of the page is read";
}

}  // namespace
}  // namespace quorvex::services
