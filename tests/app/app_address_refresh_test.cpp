// The App's side of the address refresh: the result step (lists, chat note
// budget, refresh marks, the follow-up of a changed address set, the wallet
// index entry), the chat buffer release, and the job against a stand-in node
// that counts the ownership questions.
#include "app/app.h"

#include "../rpc/test_node.h"
#include "../util/text_rules_support.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "app/history_cache_rules.h"
#include "services/money_checks.h"
#include "services/transaction_history_cache.h"
#include "test_support.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorvex {
namespace {

// A transparent address of this coin that the account does not list.
const std::string kHolder = test::transparentLike(0x3c);
// The stand-in node's own addresses.
const std::string kZa = test::saplingLike("zs", 1), kZb = test::saplingLike("zs", 2);
const std::string kR1 = test::transparentLike(0x1d);

using json = nlohmann::json;
using services::NetworkRefreshService;
using services::RefreshTimer;
using Job = NetworkRefreshService::Job;

AddressInfo shielded(const std::string& address) {
    AddressInfo a(address);
    a.type = "shielded";
    return a;
}

AddressRefreshResult resultWith(std::vector<std::string> z, std::vector<std::string> t) {
    AddressRefreshResult r;
    for (const auto& a : z) r.zAddresses.push_back(shielded(a));
    for (const auto& a : t) r.tAddresses.emplace_back(a);
    r.fetchMs = 4.5;
    return r;
}

// An App whose main lane exists but whose worker never runs; the wallet
// index and node folder live in a HOME of the test's own.
class AddressStep : public ::testing::Test {
protected:
    AddressStep() {
        app_.settings = std::make_unique<Settings>();
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.walletState.connected = true;
        app_.addressRefreshRequested = true;
        app_.setUiClockForTesting([this] { return clock_; });
    }

    // Runs the step as if the job had started with the lists as they are.
    void apply(AddressRefreshResult r) {
        const std::size_t count = app_.walletState.zAddresses.size() + app_.walletState.tAddresses.size();
        app_.applyAddressRefreshResult(std::move(r), count, app_.collectWalletAddresses());
    }

    static WalletIndex savedIndex() {
        WalletIndex index;
        index.load();
        return index;
    }

    test::TempDir home_;
    test::ScopedHome scopedHome_{home_.path()};
    double clock_ = 1000.0;
    App app_;
};

TEST_F(AddressStep, AppliesListsAndClearsTheRequests) {
    app_.revalidateAddressOwnership = true;
    apply(resultWith({"zs1a"}, {"R1"}));
    EXPECT_EQ(app_.walletState.addresses.size(), 2u);
    EXPECT_EQ(app_.walletState.addresses[0].address, "zs1a");  // shielded first
    EXPECT_DOUBLE_EQ(app_.lastAddressRefreshMs, 4.5);
    EXPECT_GT(app_.walletState.lastAddressRefresh, 0);
    EXPECT_FALSE(app_.addressRefreshRequested);
    EXPECT_FALSE(app_.revalidateAddressOwnership);
    EXPECT_TRUE(app_.addressListChanged);
}

TEST_F(AddressStep, FailedListsDoNotAdvanceTheRefreshTime) {
    AddressRefreshResult r = resultWith({}, {"R1"});
    r.listsOk = false;
    r.fetchMs = 0.0;
    app_.lastAddressRefreshMs = 7.0;
    apply(std::move(r));
    EXPECT_EQ(app_.walletState.lastAddressRefresh, 0);
    EXPECT_DOUBLE_EQ(app_.lastAddressRefreshMs, 7.0);  // no duration: the last one stays
    EXPECT_EQ(app_.walletState.tAddresses.size(), 1u);  // applied as far as read
    EXPECT_FALSE(app_.addressRefreshRequested);
}

TEST_F(AddressStep, ChangedAddressSetMarksTransactions) {
    struct Case {
        const char* name;
        std::vector<std::string> before, after;
        bool haveTransactions;
        bool dirty;
        int lastTip = 120;  // of the last full refresh; below 0 none yet
    };
    const Case cases[] = {
        {"first lists", {}, {"zs1a"}, false, true},
        {"same set in a new order", {"zs1a", "zs1b"}, {"zs1b", "zs1a"}, true, false},
        {"one address more", {"zs1a"}, {"zs1a", "zs1b"}, true, true},
        {"same count, another address", {"zs1a"}, {"zs1c"}, true, true},
        {"unchanged but no transactions read yet", {"zs1a"}, {"zs1a"}, false, true, -1},
        // The poll of the newest entries brings an empty wallet's first payment.
        {"unchanged, an empty history read", {"zs1a"}, {"zs1a"}, false, false},
    };
    for (const Case& c : cases) {
        App app;
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.walletState.connected = true;
        for (const auto& a : c.before) app.walletState.zAddresses.push_back(shielded(a));
        if (c.haveTransactions) app.walletState.transactions.push_back(TransactionInfo{});
        app.lastTransactionCount = c.lastTip;
        app.refreshService.resetTimer(RefreshTimer::Transactions);
        const std::size_t count = app.walletState.zAddresses.size();
        app.applyAddressRefreshResult(resultWith(c.after, {}), count, app.collectWalletAddresses());
        EXPECT_EQ(app.fullTransactionRefreshRequested, c.dirty) << c.name;
        EXPECT_EQ(app.lastTransactionCount, c.dirty ? -1 : c.lastTip) << c.name;
        EXPECT_EQ(app.refreshService.isDue(RefreshTimer::Transactions), c.dirty) << c.name;
        // A known list is kept in step with the history snapshot.
        EXPECT_EQ(app.historyCacheStores, c.haveTransactions ? 1u : 0u) << c.name;
    }
}

TEST_F(AddressStep, ChatBudgetOnlyWithAReadyIdentity) {
    AddressRefreshResult r = resultWith({"zs1a"}, {});
    r.shieldedNotes = {{0.0001, false, 1}, {0.00009999, false, 5}, {2.0, true, 5}, {0.5, false, 0}};
    apply(r);
    EXPECT_FALSE(app_.chat.budgetKnown);

    app_.chat.ready = true;
    clock_ = 1234.0;
    apply(r);
    EXPECT_TRUE(app_.chat.budgetKnown);
    EXPECT_EQ(app_.chat.verifiedNotes, 1);
    EXPECT_EQ(app_.chat.noteCount, 2);
    EXPECT_EQ(app_.chat.spendableBalance, 10000u);
}

TEST_F(AddressStep, NoteBudgetEndsASplit) {
    struct Case {
        const char* name;
        int notes;
        double startedAt;
        bool stillPending;
    };
    const Case cases[] = {
        {"three notes, recent", 3, 900.0, true},
        {"four notes", 4, 900.0, false},
        {"three notes, 1200 s", 3, 1000.0 - 1200.0, true},
        {"three notes, over 1200 s", 3, 1000.0 - 1200.5, false},
    };
    for (const Case& c : cases) {
        app_.chat.ready = true;
        app_.chat.splitPending = true;
        app_.chat.splitTime = c.startedAt;
        std::vector<ShieldedNote> notes(static_cast<std::size_t>(c.notes), ShieldedNote{1.0, false, 0});
        app_.updateChatNoteBudget(notes);
        EXPECT_EQ(app_.chat.splitPending, c.stillPending) << c.name;
    }
}

TEST_F(AddressStep, ChatBufferRelease) {
    struct Case {
        const char* name;
        int queued;
        bool operation, addressesDirty, addressJobRunning;
        bool released;
    };
    const Case cases[] = {
        {"nothing pending", 0, false, false, false, true},
        {"a chat send queued", 1, false, false, false, false},
        {"a node operation", 0, true, false, false, false},
        {"addresses wanted", 0, false, true, false, false},
        {"address job running", 0, false, false, true, false},
    };
    for (const Case& c : cases) {
        App app;
        app.chat.splitPending = true;
        app.chat.sendQueue.resize(static_cast<std::size_t>(c.queued));
        if (c.operation) app.pendingOperationIds.push_back("opid-1");
        app.addressRefreshRequested = c.addressesDirty;
        if (c.addressJobRunning) app.refreshService.tryBegin(Job::Addresses);
        app.clearChatBufferPending();
        EXPECT_EQ(app.chat.splitPending, !c.released) << c.name;
    }
}

TEST_F(AddressStep, WalletIndexEntryFollowsTheWallet) {
    // The wallet file's size is recorded from the node data folder.
    std::filesystem::create_directories(util::Platform::getDaemonDataDir());
    std::ofstream(util::Platform::getDaemonDataDir() + "wallet.dat") << std::string(1234, 'w');

    app_.walletState.totalBalance = 6.25;
    app_.walletState.lastCoreRefresh = 1;  // the node's balances were read
    apply(resultWith({"zs1a"}, {"R1", "R2"}));
    const std::string hash = app_.walletHash();
    ASSERT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash, TransactionHistoryCache::walletHash(app_.collectWalletAddresses()));

    WalletIndex index = savedIndex();
    ASSERT_NE(index.find("wallet.dat"), nullptr);
    WalletIndexEntry entry = *index.find("wallet.dat");
    EXPECT_EQ(entry.name, "wallet.dat");
    EXPECT_EQ(entry.identity, hash);
    EXPECT_EQ(entry.balance, 6.25);
    EXPECT_EQ(entry.addresses, 3);
    EXPECT_EQ(entry.size, 1234);
    EXPECT_TRUE(entry.syncedHere);
    EXPECT_EQ(entry.lastOpened, 0);  // only a connection records the open time

    // An unchanged entry is not written again.
    std::filesystem::remove(WalletIndex::getDefaultPath());
    apply(resultWith({"zs1a"}, {"R2", "R1"}));
    EXPECT_FALSE(std::filesystem::exists(WalletIndex::getDefaultPath()));

    // The connection records the open time.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    app_.updateWalletIndexEntry(true);
    index = savedIndex();
    ASSERT_NE(index.find("wallet.dat"), nullptr);
    EXPECT_GE(index.find("wallet.dat")->lastOpened, before);

    // No settings, or no active wallet file: nothing is written.
    std::filesystem::remove(WalletIndex::getDefaultPath());
    app_.settings->active_wallet_file.clear();
    app_.updateWalletIndexEntry(true);
    EXPECT_FALSE(std::filesystem::exists(WalletIndex::getDefaultPath()));
}

// A total the node's figures never gave is no balance: while they are
// refused (or not read yet) the entry keeps what it held, "never seen" or the
// last good figure; the connection's first good total is stored at once.
TEST_F(AddressStep, ARefusedTotalIsNeverStored) {
    WalletState& w = app_.walletState;
    apply(resultWith({"zs1a"}, {"R1"}));
    EXPECT_EQ(savedIndex().find("wallet.dat")->balance, -1.0) << "not read yet";

    CoreRefreshResult refused;
    refused.chainValid = true;
    refused.blocks = 10;
    refused.balanceFault = services::FigureFault::TotalNotParts;
    app_.applyCoreRefresh(refused);
    ASSERT_TRUE(w.balanceFiguresRefused);
    apply(resultWith({"zs1a"}, {"R1", "R2"}));
    WalletIndexEntry entry = *savedIndex().find("wallet.dat");
    EXPECT_EQ(entry.balance, -1.0) << "refused: nothing stored";
    EXPECT_EQ(entry.addresses, 3) << "the rest of the entry follows the wallet";
    EXPECT_TRUE(entry.syncedHere);

    // A good figure from before stays while the node's are refused.
    app_.walletIndex.find("wallet.dat")->balance = 2.5;
    ASSERT_TRUE(app_.walletIndex.save());
    apply(resultWith({"zs1a"}, {"R1"}));
    EXPECT_EQ(savedIndex().find("wallet.dat")->balance, 2.5);

    // The first good total of the connection is stored without waiting for
    // the next address result.
    CoreRefreshResult good;
    good.balancesValid = true;
    good.shielded = 1.25;
    good.transparent = 0.5;
    good.total = 1.75;
    good.chainValid = true;
    good.blocks = 10;
    app_.applyCoreRefresh(good);
    ASSERT_FALSE(w.balanceFiguresRefused);
    EXPECT_EQ(savedIndex().find("wallet.dat")->balance, 1.75);
}

TEST_F(AddressStep, NoAddressesNoHash) {
    EXPECT_EQ(app_.collectWalletAddresses(), "");
    EXPECT_EQ(app_.walletHash(), "");
    // The entry is still written, without wallet figures.
    app_.updateWalletIndexEntry(false);
    WalletIndex index = savedIndex();
    ASSERT_NE(index.find("wallet.dat"), nullptr);
    EXPECT_EQ(index.find("wallet.dat")->identity, "");
    EXPECT_EQ(index.find("wallet.dat")->addresses, -1);
}

TEST_F(AddressStep, ResetForgetsTheBudgetAndRevalidates) {
    app_.chat.budgetKnown = true;
    app_.chat.noteCount = 5;
    app_.chat.splitPending = true;
    app_.chat.inFlight = {chat::ChatSendKind::NoteSplit, "", app_.chat.generation, 5.0};
    app_.resetConnectionState("Connection failed");
    EXPECT_EQ(app_.chat.inFlight.kind, chat::ChatSendKind::None);
    EXPECT_FALSE(app_.chat.budgetKnown);
    EXPECT_EQ(app_.chat.noteCount, 0);
    EXPECT_FALSE(app_.chat.splitPending);
    EXPECT_TRUE(app_.revalidateAddressOwnership);
}

// ---- The job against a stand-in node ----

class AddressJob : public ::testing::Test {
protected:
    AddressJob()
        : node_([this](const rpc::test::SeenRequest& req, httplib::Response& res) {
              using rpc::test::TestNode;
              if (req.method == "z_listaddresses" && failListOnce_.exchange(false)) {
                  TestNode::replyRaw(res, 500, R"({"result":null,"error":{"code":-1,"message":"busy"},"id":1})");
              } else if (req.method == "z_listaddresses") {
                  TestNode::reply(res, json::array({kZa, kZb}));
              } else if (req.method == "z_validateaddress") {
                  TestNode::reply(res, {{"isvalid", true}, {"ismine", req.params[0] == kZa}});
              } else if (req.method == "getaddressesbyaccount") {
                  TestNode::reply(res, json::array({kR1}));
              } else if (req.method == "listunspent" && holderCoins_.load()) {
                  // Coins at an address the account does not list (the node
                  // mines to a key of its pool).
                  TestNode::reply(res, json::array({{{"address", kHolder}, {"amount", 3.0}, {"confirmations", 5}}}));
              } else if (req.method == "z_listunspent" || req.method == "listunspent") {
                  TestNode::reply(res, json::array());
              } else {
                  TestNode::reply(res, TestNode::getinfo());
              }
          }) {
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        EXPECT_TRUE(app_.rpcClient->connect("127.0.0.1", node_.port(), "u", "p"));
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.rpcWorker->start();
        app_.walletState.connected = true;
    }

    // One job carried to its end; false when none started or it never ended.
    bool runJob() {
        app_.refreshAddressData();
        if (!app_.refreshService.isInFlight(Job::Addresses)) return false;
        for (int i = 0; i < 500 && app_.refreshService.isInFlight(Job::Addresses); ++i) {
            app_.rpcWorker->drainResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !app_.refreshService.isInFlight(Job::Addresses);
    }

    // A history of one row ("t1") with a shielded scan under way, stored in
    // the wallet's cache.
    void storeOneRowHistory() {
        TransactionInfo row;
        row.txid = "t1";
        app_.walletState.transactions = {row};
        app_.shieldedScanHeights = {{kZa, 10}, {kZb, 11}};
        app_.shieldedScanCursor = 1;
        app_.shieldedHistoryLoaded = true;
        app_.storeTransactionHistoryCache();
    }

    int validateCalls() const {
        const auto methods = node_.methods();
        return static_cast<int>(std::count(methods.begin(), methods.end(), "z_validateaddress"));
    }

    std::atomic<bool> failListOnce_{false};  // the next z_listaddresses fails
    std::atomic<bool> holderCoins_{false};   // listunspent names an unlisted holder
    rpc::test::TestNode node_;
    App app_;
};

TEST_F(AddressJob, OwnershipIsAskedOncePerConnection) {
    ASSERT_TRUE(runJob());
    EXPECT_EQ(validateCalls(), 2);
    ASSERT_EQ(app_.walletState.zAddresses.size(), 2u);
    EXPECT_TRUE(app_.walletState.zAddresses[0].spendable);
    EXPECT_FALSE(app_.walletState.zAddresses[1].spendable);
    EXPECT_EQ(app_.walletState.tAddresses.size(), 1u);

    // Known addresses are not asked again...
    ASSERT_TRUE(runJob());
    EXPECT_EQ(validateCalls(), 2);
    EXPECT_FALSE(app_.walletState.zAddresses[1].spendable);

    // ...until a connection reset, after which all are.
    app_.revalidateAddressOwnership = true;
    ASSERT_TRUE(runJob());
    EXPECT_EQ(validateCalls(), 4);
}

// A z_listaddresses that fails once, between two good answers, changes
// nothing of the wallet's identity, scan position or history cache.
TEST_F(AddressJob, OneFailedListKeepsTheIdentityScanAndHistoryCache) {
    app_.settings = std::make_unique<Settings>();
    app_.walletState.encryptionStateKnown = true;
    app_.walletState.blocks = 12;
    ASSERT_TRUE(runJob());
    ASSERT_EQ(app_.walletState.zAddresses.size(), 2u);
    const std::string identity = app_.collectWalletAddresses();
    const std::string hash = app_.walletHash();
    storeOneRowHistory();
    const auto cacheFile = std::filesystem::path(util::Platform::getConfigDir()) / "transaction_history.sqlite";
    ASSERT_TRUE(std::filesystem::exists(cacheFile));

    app_.fullTransactionRefreshRequested = false;
    failListOnce_ = true;
    ASSERT_TRUE(runJob());
    EXPECT_FALSE(failListOnce_.load()) << "the failing answer was given";
    EXPECT_EQ(app_.collectWalletAddresses(), identity);
    EXPECT_EQ(app_.walletHash(), hash);
    EXPECT_EQ(app_.walletState.zAddresses.size(), 2u);
    EXPECT_EQ(app_.walletState.tAddresses.size(), 1u);
    EXPECT_EQ(app_.shieldedScanCursor, 1u);
    EXPECT_TRUE(app_.shieldedHistoryLoaded);
    EXPECT_EQ(app_.shieldedScanHeights, (std::unordered_map<std::string, int>{{kZa, 10}, {kZb, 11}}));
    EXPECT_FALSE(app_.fullTransactionRefreshRequested);

    // The snapshot still opens under the same wallet, with its rows and heights.
    TransactionHistoryCache reader;
    ASSERT_TRUE(reader.unlock(identity, history_cache_rules::unencryptedWalletPassphrase(hash)));
    const TransactionHistorySnapshot snapshot = reader.load(identity, 0, "");
    ASSERT_TRUE(snapshot.loaded);
    ASSERT_EQ(snapshot.transactions.size(), 1u);
    EXPECT_EQ(snapshot.transactions[0].txid, "t1");
    EXPECT_EQ(snapshot.shieldedScanHeights.size(), 2u);
    EXPECT_EQ(reader.count(), 1);
}

// A coin holder that only "listunspent" names is listed while it holds coins,
// but the wallet's identity, and so the name of its history cache, is the
// node's address lists': auto-shield emptying the holder renames nothing.
TEST_F(AddressJob, ACoinHolderOutsideTheListsLeavesTheIdentityAlone) {
    app_.settings = std::make_unique<Settings>();
    app_.walletState.encryptionStateKnown = true;
    app_.walletState.blocks = 12;
    ASSERT_TRUE(runJob());
    const std::string identity = app_.collectWalletAddresses();
    const std::string hash = app_.walletHash();
    ASSERT_FALSE(hash.empty());
    storeOneRowHistory();
    app_.fullTransactionRefreshRequested = false;

    const auto holderListed = [&] {
        const auto& t = app_.walletState.tAddresses;
        return std::any_of(t.begin(), t.end(), [](const AddressInfo& a) { return a.address == kHolder; });
    };
    for (const bool coins : {true, false}) {
        holderCoins_ = coins;
        ASSERT_TRUE(runJob());
        EXPECT_EQ(holderListed(), coins) << "the holder is listed while it holds coins";
        EXPECT_EQ(app_.collectWalletAddresses(), identity) << "coins " << coins;
        EXPECT_EQ(app_.walletHash(), hash) << "coins " << coins;
        EXPECT_EQ(app_.shieldedScanCursor, 1u) << "coins " << coins;
        EXPECT_TRUE(app_.shieldedHistoryLoaded) << "coins " << coins;
        EXPECT_FALSE(app_.fullTransactionRefreshRequested) << "coins " << coins;
    }

    // The history cache is still the one of that name, with its rows.
    TransactionHistoryCache reader;
    ASSERT_TRUE(reader.unlock(identity, history_cache_rules::unencryptedWalletPassphrase(hash)));
    const TransactionHistorySnapshot snapshot = reader.load(identity, 0, "");
    ASSERT_TRUE(snapshot.loaded);
    ASSERT_EQ(snapshot.transactions.size(), 1u);
    EXPECT_EQ(reader.count(), 1);
}

TEST_F(AddressJob, NothingWithoutAConnection) {
    app_.walletState.connected = false;
    app_.refreshAddressData();
    EXPECT_FALSE(app_.refreshService.isInFlight(Job::Addresses));
    app_.walletState.connected = true;
    // requestAddressRefresh marks the lists wanted, then starts the job.
    app_.addressRefreshRequested = false;
    app_.requestAddressRefresh();
    EXPECT_TRUE(app_.addressRefreshRequested);
    EXPECT_TRUE(app_.refreshService.isInFlight(Job::Addresses));
    for (int i = 0; i < 500 && app_.refreshService.isInFlight(Job::Addresses); ++i) {
        app_.rpcWorker->drainResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(app_.addressRefreshRequested);
}

}  // namespace
}  // namespace quorvex
