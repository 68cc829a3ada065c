// The App's side of the transaction refresh: the result steps, the shielded
// scan reset and pruning, the start conditions of both jobs, and one full and
// one recent run against a stand-in node that records what it is asked.
#include "app/app.h"

#include "../rpc/test_node.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using services::NetworkRefreshService;
using services::RefreshTimer;
using Job = NetworkRefreshService::Job;

// The App picks out shielded addresses by type "shielded", so the helper sets it.
AddressInfo shielded(const std::string& address) {
    AddressInfo a(address);
    a.type = "shielded";
    return a;
}

// A plain receipt to R1; only txid and timestamp differ between the rows the tests make.
TransactionInfo row(const std::string& txid, std::int64_t timestamp) {
    TransactionInfo r;
    r.txid = txid;
    r.type = "receive";
    r.address = "R1";
    r.timestamp = timestamp;
    return r;
}

// An App with settings and a main lane whose worker never runs.
class TransactionStep : public ::testing::Test {
protected:
    // The worker is made but never started, so any job the App queues stays in flight until a test
    // clears it.
    TransactionStep() {
        app_.settings = std::make_unique<Settings>();
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.walletState.connected = true;
        // With addresses not dirty, refreshTransactionData does not start the address job in place
        // of the transaction job.
        app_.addressRefreshRequested = false;
    }

    test::TempDir home_;
    // HOME points at a temporary directory, so files the App writes, such as the history cache
    // that historyCacheStores counts, stay out of the real home.
    test::ScopedHome scopedHome_{home_.path()};
    App app_;
};

TEST_F(TransactionStep, FullAndRecentResults) {
    // The first five fields set up the case; dirty, incomplete, historyLoaded and refreshMs are
    // the expected values afterwards.
    struct Case {
        const char* name;
        bool full;
        bool scanComplete;
        double durationMs;
        bool historyLoadedBefore;
        // afterwards
        bool dirty, incomplete, historyLoaded;
        double refreshMs;
    };
    // Only a full run with a complete scan clears dirty and incomplete and sets historyLoaded. An
    // incomplete full run keeps historyLoaded as it was. A poll changes none of the three. The
    // time is kept only from a full run with a nonzero duration; "poll, complete" reports 5.0 but
    // keeps 7.0.
    const Case cases[] = {
        {"full, scan incomplete", true, false, 12.0, false, true, true, false, 12.0},
        {"full, incomplete keeps a loaded history", true, false, 12.0, true, true, true, true, 12.0},
        {"full, scan complete", true, true, 30.0, false, false, false, true, 30.0},
        {"full without a duration", true, true, 0.0, false, false, false, true, 7.0},
        {"poll, incomplete", false, false, 0.0, false, true, true, false, 7.0},
        {"poll, complete", false, true, 5.0, true, true, true, true, 7.0},
    };
    // Each case starts a new App that is dirty, has an incomplete scan, an old time of 7.0, an old
    // height for zs-old and the row "old".
    for (const Case& c : cases) {
        App app;
        app.fullTransactionRefreshRequested = true;
        app.shieldedScanIncomplete = true;
        app.shieldedHistoryLoaded = c.historyLoadedBefore;
        app.lastTransactionRefreshMs = 7.0;
        app.shieldedScanHeights = {{"zs-old", 3}};
        app.walletState.transactions = {row("old", 1)};

        TransactionRefreshResult r;
        r.transactions = {row("new", 2)};
        r.tipHeight = 40;
        r.nextScanCursor = 5;
        r.shieldedScanHeights = {{"zs1a", 40}};
        r.scanComplete = c.scanComplete;
        r.durationMs = c.durationMs;
        // In every case the result replaces the list, the scan heights and the cursor, sets
        // lastTransactionCount to the tip height 40, stamps the update time and stores the history
        // once.
        app.applyTransactionRefreshResult(std::move(r), c.full);

        EXPECT_EQ(app.fullTransactionRefreshRequested, c.dirty) << c.name;
        EXPECT_EQ(app.shieldedScanIncomplete, c.incomplete) << c.name;
        EXPECT_EQ(app.shieldedHistoryLoaded, c.historyLoaded) << c.name;
        EXPECT_DOUBLE_EQ(app.lastTransactionRefreshMs, c.refreshMs) << c.name;
        EXPECT_EQ(app.shieldedScanCursor, 5u) << c.name;
        EXPECT_EQ(app.shieldedScanHeights, (services::ShieldedScanHeights{{"zs1a", 40}})) << c.name;
        EXPECT_EQ(app.lastTransactionCount, 40) << c.name;
        ASSERT_EQ(app.walletState.transactions.size(), 1u) << c.name;
        EXPECT_EQ(app.walletState.transactions[0].txid, "new") << c.name;
        EXPECT_GT(app.walletState.lastTransactionUpdate, 0) << c.name;
        EXPECT_EQ(app.historyCacheStores, 1u) << c.name;
    }
}

// Both details join the cache. "with" carries one SpendDetail and leaves the set of sends being
// enriched, while the empty "without" stays in it.
TEST_F(TransactionStep, DetailsJoinTheCacheAndSendsWaitForOutputs) {
    app_.sendsBeingEnriched = {"with", "without"};
    app_.walletState.transactions = {row("old", 1)};
    TransactionRefreshResult r;
    r.details["with"] = services::TransactionDetail{"zs1a", 5, 1, {services::SpendDetail{"zs9", 1.0, "m", 0}}};
    r.details["without"] = services::TransactionDetail{};
    app_.applyTransactionRefreshResult(std::move(r), true);
    EXPECT_EQ(app_.transactionDetailCache.size(), 2u);
    EXPECT_EQ(app_.sendsBeingEnriched, (std::unordered_set<std::string>{"without"}));
    EXPECT_TRUE(app_.walletState.transactions.empty());  // an empty result empties the list
}

// The memo's cid is in hidden_chat_cids; with no chat identity ready, the memo is dropped and the
// setting stays exactly as it was.
TEST_F(TransactionStep, ChatMessagesWithoutAReadyIdentityAreDropped) {
    app_.settings->hidden_chat_cids = {"c1"};
    TransactionRefreshResult r;
    chat::IncomingChatMemo memo;
    memo.txid = "t";
    memo.cid = "c1";
    memo.kind = chat::ChatMemoKind::Cont;
    memo.payload = "hi";
    r.chatMessages = {memo};
    app_.applyTransactionRefreshResult(std::move(r), false);
    EXPECT_EQ(app_.settings->hidden_chat_cids, (std::vector<std::string>{"c1"}));
}

// Pruning keeps heights only for shielded addresses the wallet still holds: zs1b goes, zs1a stays,
// and the address with an empty name adds nothing.
TEST_F(TransactionStep, ScanResetAndPrune) {
    app_.shieldedScanCursor = 3;
    app_.shieldedScanIncomplete = true;
    app_.shieldedHistoryLoaded = true;
    app_.shieldedScanHeights = {{"zs1a", 1}, {"zs1b", 2}};

    app_.walletState.zAddresses = {shielded("zs1a"), shielded("")};
    app_.pruneShieldedScanHeights();
    EXPECT_EQ(app_.shieldedScanHeights, (services::ShieldedScanHeights{{"zs1a", 1}}));

    app_.resetShieldedScan();
    EXPECT_EQ(app_.shieldedScanCursor, 0u);
    EXPECT_FALSE(app_.shieldedScanIncomplete);
    EXPECT_FALSE(app_.shieldedHistoryLoaded);
    EXPECT_TRUE(app_.shieldedScanHeights.empty());
}

// The third argument is the address identity taken before the result applies. Applying the same
// set leaves the scan alone; adding zs1b changes the identity and restarts the shielded scan.
TEST_F(TransactionStep, ChangedAddressSetResetsTheScan) {
    app_.walletState.zAddresses = {shielded("zs1a")};
    app_.walletState.transactions = {row("t", 1)};
    const std::string identity = app_.collectWalletAddresses();
    const auto apply = [&](std::vector<std::string> z) {
        AddressRefreshResult r;
        for (const auto& a : z) r.zAddresses.push_back(shielded(a));
        app_.applyAddressRefreshResult(std::move(r), 1, app_.collectWalletAddresses());
    };
    app_.shieldedHistoryLoaded = true;
    app_.shieldedScanCursor = 2;
    apply({"zs1a"});  // the same set
    EXPECT_TRUE(app_.shieldedHistoryLoaded);
    EXPECT_EQ(app_.shieldedScanCursor, 2u);
    apply({"zs1a", "zs1b"});
    EXPECT_NE(app_.collectWalletAddresses(), identity);
    EXPECT_FALSE(app_.shieldedHistoryLoaded);
    EXPECT_EQ(app_.shieldedScanCursor, 0u);
}

// A lost connection clears everything tied to the node: the cached details, the scan heights and
// the loaded flag.
TEST_F(TransactionStep, ConnectionResetDropsDetailsAndScan) {
    app_.transactionDetailCache["t"] = services::TransactionDetail{};
    app_.shieldedScanHeights = {{"zs1a", 1}};
    app_.shieldedHistoryLoaded = true;
    app_.resetConnectionState("Disconnected");
    EXPECT_TRUE(app_.transactionDetailCache.empty());
    EXPECT_TRUE(app_.shieldedScanHeights.empty());
    EXPECT_FALSE(app_.shieldedHistoryLoaded);
}

TEST_F(TransactionStep, FullRefreshStartConditions) {
    // Not connected: nothing at all.
    app_.walletState.connected = false;
    app_.refreshTransactionData();
    EXPECT_FALSE(app_.refreshService.isInFlight(Job::Transactions));
    app_.walletState.connected = true;

    // Addresses first: the address job runs and the transactions follow.
    app_.addressRefreshRequested = true;
    // The address job starts in place of the transaction job, and the Transactions timer stays due
    // so the transactions start on a later call.
    app_.refreshService.resetTimer(RefreshTimer::Transactions);
    app_.refreshTransactionData();
    EXPECT_TRUE(app_.refreshService.isInFlight(Job::Addresses));
    EXPECT_FALSE(app_.refreshService.isInFlight(Job::Transactions));
    EXPECT_TRUE(app_.refreshService.isDue(RefreshTimer::Transactions));
    app_.refreshService.clearInFlight(Job::Addresses);
    app_.addressRefreshRequested = false;

    // An unfinished scan resumes only at its own height.
    app_.walletState.blocks = 10;
    app_.lastTransactionCount = 10;
    app_.shieldedScanIncomplete = true;
    app_.shieldedScanCursor = 4;
    app_.refreshService.markDue(RefreshTimer::RecentPoll);
    app_.refreshTransactionData();
    EXPECT_TRUE(app_.refreshService.isInFlight(Job::Transactions));
    EXPECT_EQ(app_.shieldedScanCursor, 4u);
    EXPECT_TRUE(app_.shieldedScanIncomplete);
    EXPECT_FALSE(app_.refreshService.isDue(RefreshTimer::RecentPoll));  // the poll timer starts over

    // Refused while the job runs; the reset for a new block still happens.
    app_.walletState.blocks = 11;
    app_.refreshTransactionData();
    EXPECT_EQ(app_.refreshService.jobStats(Job::Transactions).skippedInFlight, 1u);
    EXPECT_EQ(app_.shieldedScanCursor, 0u);
    EXPECT_FALSE(app_.shieldedScanIncomplete);
}

// The poll starts only when its timer is due, a full refresh has set lastTransactionCount (-1
// means none yet), that count matches the tip, and neither addresses nor transactions are dirty.
// In "new block", 9 against 10 blocks the poll.
TEST_F(TransactionStep, RecentPollStartConditions) {
    struct Case {
        const char* name;
        bool timerDue;
        int lastTip;
        bool haveRows, addressesDirty, transactionsDirty;
        bool starts;
    };
    const Case cases[] = {
        {"all hold", true, 10, true, false, false, true},
        {"timer not due", false, 10, true, false, false, false},
        {"new block", true, 9, true, false, false, false},
        {"no full refresh yet", true, -1, true, false, false, false},
        // The first payment to a new wallet shows without waiting for a block.
        {"an empty list is polled too", true, 10, false, false, false, true},
        {"addresses dirty", true, 10, true, true, false, false},
        {"transactions dirty", true, 10, true, false, true, false},
    };
    for (const Case& c : cases) {
        App app;
        // The worker is not started, so a started poll stays in flight for the check below.
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.walletState.connected = true;
        app.walletState.blocks = 10;
        app.lastTransactionCount = c.lastTip;
        if (c.haveRows) app.walletState.transactions = {row("t", 1)};
        app.addressRefreshRequested = c.addressesDirty;
        app.fullTransactionRefreshRequested = c.transactionsDirty;
        if (c.timerDue) app.refreshService.markDue(RefreshTimer::RecentPoll);
        else app.refreshService.resetTimer(RefreshTimer::RecentPoll);
        app.refreshRecentTransactionData();
        EXPECT_EQ(app.refreshService.isInFlight(Job::Transactions), c.starts) << c.name;
        // Starting the poll uses up its due timer; a poll that does not start leaves the timer as
        // it was.
        EXPECT_EQ(app.refreshService.isDue(RefreshTimer::RecentPoll), c.timerDue && !c.starts) << c.name;
    }
}

// ---- Both jobs against a stand-in node ----

class TransactionJob : public ::testing::Test {
protected:
    TransactionJob()
        : node_([](const rpc::test::SeenRequest& req, httplib::Response& res) {
              using rpc::test::TestNode;
              if (req.method == "listtransactions") {
                  TestNode::reply(res, json::array({{{"txid", "t1"}, {"category", "receive"}, {"address", "R1"},
                                                     {"amount", 2.0}, {"time", 100}, {"confirmations", 9}}}));
              } else if (req.method == "z_listreceivedbyaddress" || req.method == "z_listsentbyaddress") {
                  TestNode::reply(res, json::array());
              } else {
                  TestNode::reply(res, TestNode::getinfo());
              }
          }) {
        app_.settings = std::make_unique<Settings>();
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        EXPECT_TRUE(app_.rpcClient->connect("127.0.0.1", node_.port(), "u", "p"));
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        // The worker runs here, and results are applied only when drainResults is called on this
        // thread.
        app_.rpcWorker->start();
        app_.walletState.connected = true;
        app_.addressRefreshRequested = false;
        app_.walletState.blocks = 50;
        // Ten shielded addresses are more than one full run scans, so the first run leaves the
        // scan incomplete.
        for (int i = 0; i < 10; ++i) app_.walletState.zAddresses.push_back(shielded("zs" + std::to_string(i)));
        // Requests made while connecting are cleared, so only the jobs' own calls are counted.
        node_.clearRequests();
    }

    bool waitForJob() {
        // Up to 500 rounds of 10 ms, draining results each round; applying the result is what
        // clears the in-flight mark.
        for (int i = 0; i < 500 && app_.refreshService.isInFlight(Job::Transactions); ++i) {
            app_.rpcWorker->drainResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !app_.refreshService.isInFlight(Job::Transactions);
    }

    std::vector<json> scanned() const {
        std::vector<json> out;
        for (const auto& r : node_.requests()) {
            if (r.method == "z_listreceivedbyaddress") out.push_back(r.params);
        }
        return out;
    }

    test::TempDir home_;
    test::ScopedHome scopedHome_{home_.path()};
    rpc::test::TestNode node_;
    App app_;
};

// On the History page, a full run scans eight shielded addresses; the ten here need two runs.
TEST_F(TransactionJob, FullRefreshOnHistoryScansEightThenThePollOne) {
    app_.currentPage = NavPage::History;
    app_.refreshTransactionData();
    ASSERT_TRUE(app_.refreshService.isInFlight(Job::Transactions));
    ASSERT_TRUE(waitForJob());
    EXPECT_EQ(scanned().size(), 8u);
    // Each scan asks for one address with minconf 0, starting at zs0.
    EXPECT_EQ(scanned().front(), json::array({"zs0", 0}));
    EXPECT_EQ(app_.shieldedScanCursor, 8u);
    EXPECT_TRUE(app_.shieldedScanIncomplete);
    // The scan stopped at cursor 8 of 10, so the full refresh stays requested for the next run.
    EXPECT_TRUE(app_.fullTransactionRefreshRequested);
    EXPECT_EQ(app_.lastTransactionCount, 50);
    ASSERT_EQ(app_.walletState.transactions.size(), 1u);
    EXPECT_GT(app_.lastTransactionRefreshMs, 0.0);

    // The next full run resumes at 8 and completes the scan.
    node_.clearRequests();
    app_.refreshTransactionData();
    ASSERT_TRUE(waitForJob());
    // The second run scans the remaining two addresses, zs8 and zs9, completes the scan and sets
    // the cursor back to 0.
    EXPECT_EQ(scanned().size(), 2u);
    EXPECT_TRUE(app_.shieldedHistoryLoaded);
    EXPECT_FALSE(app_.fullTransactionRefreshRequested);
    EXPECT_EQ(app_.shieldedScanCursor, 0u);

    // The poll reads the newest rows and one address.
    node_.clearRequests();
    app_.refreshService.markDue(RefreshTimer::RecentPoll);
    app_.refreshRecentTransactionData();
    ASSERT_TRUE(waitForJob());
    const auto requests = node_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The poll asks listtransactions for the newest 100 rows from offset 0, then scans the one
    // address at cursor 0 and moves the cursor to 1.
    EXPECT_EQ(requests[0].params, json::array({"", 100, 0}));
    EXPECT_EQ(requests[1].params, json::array({"zs0", 0}));
    EXPECT_EQ(app_.shieldedScanCursor, 1u);
    EXPECT_EQ(app_.walletState.transactions.size(), 1u);
}

}  // namespace
}  // namespace quorvex
