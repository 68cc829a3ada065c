// The App's side of the transaction history cache in a HOME of its own: which
// key opens it, when the snapshot fills the list, what a store writes and
// when the cache is locked down. What the App wrote is read back through a
// second cache object on the same file.
#include "app/app.h"

#include "app/history_cache_rules.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex {
namespace {

namespace rules = history_cache_rules;

// Passphrase for the encrypted-wallet cases; these tests also check that a snapshot written under
// it cannot be read with the built-in key.
constexpr const char* kPassphrase = "the wallet's own passphrase";

// Sets the type to "shielded" so the address can sit in zAddresses, which are part of the wallet
// identity that collectWalletAddresses builds.
AddressInfo shielded(const std::string& address) {
    AddressInfo a(address);
    a.type = "shielded";
    return a;
}

// Every row shares type, amount, address and timestamp, so only txid and memo tell rows apart.
// Txids starting with "opid-" mark sends that are also listed in pendingOperationIds.
TransactionInfo row(const std::string& txid, const std::string& memo = {}) {
    TransactionInfo r;
    r.txid = txid;
    r.type = "receive";
    r.amount = 1.0;
    r.address = "zs1mine";
    r.timestamp = 1700000000;
    r.memo = memo;
    return r;
}

// Keeps list order, so comparing the result checks both which rows are present and their order.
std::vector<std::string> txids(const std::vector<TransactionInfo>& list) {
    std::vector<std::string> out;
    for (const TransactionInfo& t : list) out.push_back(t.txid);
    return out;
}

// ---- Rules ----

TEST(HistoryCacheRules, TheBuiltInKeyNeedsAReadingOfAnUnencryptedWallet) {
    // The three flags feed, in order, the known, assumed and encrypted fields of the reading
    // passed to mayUseBuiltInKey.
    struct Case {
        bool known, assumed, encrypted, allowed;
    };
    // Only the reading that is known, not assumed and not encrypted may use the built-in key. Any
    // other combination needs a passphrase or has no key at all.
    const Case cases[] = {
        {false, false, false, false},  // no reading yet
        {true, true, false, false},    // the main window's assumption
        {true, false, true, false},    // encrypted: only its passphrase opens it
        {true, false, false, true},
    };
    for (const Case& c : cases) {
        // The streamed flags print as three digits, for example 110, which names the failing row.
        EXPECT_EQ(rules::mayUseBuiltInKey({c.known, c.assumed, c.encrypted}), c.allowed)
            << c.known << c.assumed << c.encrypted;
    }
    const std::string hash(64, 'f');
    EXPECT_EQ(rules::unencryptedWalletPassphrase(hash), "corvalune-unencrypted-tx-history-key-v1:" + hash);
    // The fixed prefix is 40 characters long. Adding the 64-character hash gives 104.
    EXPECT_EQ(rules::unencryptedWalletPassphrase(hash).size(), 104u);
}

TEST(HistoryCacheRules, RowsTimeAndLockState) {
    const std::vector<TransactionInfo> list = {row("a"), row("opid-1"), row("b"), row("opid-2")};
    // Rows whose txid is a pending operation id are dropped, and the others keep their order: a,
    // opid-1, b, opid-2 becomes a, b.
    EXPECT_EQ(txids(rules::rowsToStore(list, {"opid-1", "opid-2"})), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(txids(rules::rowsToStore(list, {})), txids(list));
    // A list made only of pending sends leaves nothing to store.
    EXPECT_TRUE(rules::rowsToStore({row("opid-1")}, {"opid-1"}).empty());

    // A nonzero first argument wins. Zero falls back to the second argument, so snapshotTime(0,
    // 9999) gives 9999.
    EXPECT_EQ(rules::snapshotTime(1234, 9999), 1234);
    EXPECT_EQ(rules::snapshotTime(0, 9999), 9999);

    using A = rules::LockStateAction;
    struct Case {
        bool encrypted, locked, empty;
        A action;
    };
    // An encrypted and locked wallet always gets LockDown, whether the list is empty or not. In
    // every other row an empty list gets Load and a filled one gets Store.
    const Case cases[] = {{false, false, true, A::Load},  {false, false, false, A::Store},
                          {true, false, true, A::Load},   {true, false, false, A::Store},
                          {true, true, true, A::LockDown}, {true, true, false, A::LockDown}};
    for (const Case& c : cases) {
        EXPECT_EQ(rules::actionForLockState(c.encrypted, c.locked, c.empty), c.action)
            << c.encrypted << c.locked << c.empty;
    }
}

// ---- The App ----

class HistoryCacheApp : public ::testing::Test {
protected:
    // Connected wallet at height 200 with tip "tip200", one shielded and one transparent address.
    // addressRefreshRequested starts false so the decrypt test can see it get set.
    HistoryCacheApp() {
        app_.settings = std::make_unique<Settings>();
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.walletState.connected = true;
        app_.addressRefreshRequested = false;
        app_.walletState.blocks = 200;
        app_.walletState.bestBlockHash = "tip200";
        app_.walletState.zAddresses = {shielded("zs1mine")};
        app_.walletState.tAddresses = {AddressInfo("t1mine")};
    }

    // The only reading that the rules table allows to use the built-in key.
    void readingUnencrypted() {
        app_.walletState.encryptionStateKnown = true;
        app_.walletState.encryptionStateAssumed = false;
        app_.walletState.encrypted = false;
        app_.walletState.locked = false;
    }
    // Leaves encryptionStateAssumed at whatever value it had before.
    void readingEncryptedUnlocked() {
        app_.walletState.encryptionStateKnown = true;
        app_.walletState.encrypted = true;
        app_.walletState.locked = false;
    }

    // The wallet hash, and so which snapshot and built-in key apply, is derived from this string.
    // Adding an address changes all three.
    std::string identity() const { return app_.collectWalletAddresses(); }
    // Recomputed on each call from the current addresses, so after an address change it gives a
    // different key than before.
    std::string builtInKey() const {
        return rules::unencryptedWalletPassphrase(TransactionHistoryCache::walletHash(identity()));
    }

    // What the file holds for the current wallet under passphrase.
    TransactionHistorySnapshot stored(const std::string& passphrase) {
        // A separate cache object on the same file, so the test sees what reached disk and not the
        // App's in-memory state. If unlock fails it returns a default snapshot whose loaded flag
        // is false.
        TransactionHistoryCache reader;
        if (!reader.unlock(identity(), passphrase)) return {};
        return reader.load(identity(), 0, "");
    }
    int snapshotRows() {
        // Counts without unlocking anything. The tests read the result as the number of snapshots
        // in the file, whichever wallet they belong to.
        TransactionHistoryCache reader;
        return reader.count();
    }

    // Members are built in declaration order, so HOME points at the temporary directory before App
    // is built. They are destroyed in reverse order, so App goes before the directory is removed.
    test::TempDir home_;
    test::ScopedHome scopedHome_{home_.path()};
    App app_;
};

TEST_F(HistoryCacheApp, AnUnencryptedWalletStoresUnderTheBuiltInKeyWithoutPendingSends) {
    readingUnencrypted();
    app_.walletState.transactions = {row("a", "for rent"), row("opid-send"), row("b")};
    // Marks "opid-send" as a pending send, so rowsToStore leaves it out of the snapshot.
    app_.pendingOperationIds = {"opid-send"};
    app_.walletState.lastTransactionUpdate = 1700000100;
    // "zs1notours" is not one of the wallet's addresses, so its height is pruned both from the
    // snapshot and from the App's own map.
    app_.shieldedScanHeights = {{"zs1mine", 190}, {"zs1notours", 150}};
    app_.storeTransactionHistoryCache();

    // Reading back with builtInKey proves which key the store used.
    const TransactionHistorySnapshot s = stored(builtInKey());
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(txids(s.transactions), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.transactions[0].memo, "for rent");
    EXPECT_EQ(s.updatedAt, 1700000100);
    EXPECT_EQ(s.tipHeight, 200);
    EXPECT_EQ(s.tipHash, "tip200");
    EXPECT_EQ(s.shieldedScanHeights, (std::unordered_map<std::string, int>{{"zs1mine", 190}}));
    EXPECT_EQ(app_.shieldedScanHeights.count("zs1notours"), 0u) << "pruned before the store";

    // The file is the owner's alone, in a folder of the owner's.
    const auto file = home_.path() / ".config" / "Corvalune" / "transaction_history.sqlite";
    // Masking with perms::all drops any non-permission bits, leaving exactly owner read and write
    // (0600).
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(HistoryCacheApp, NothingIsStoredWithoutRowsAKeyOrAReading) {
    struct Case {
        const char* name;
        bool known, assumed, encrypted;
        std::vector<TransactionInfo> rows;
        std::vector<std::string> pending;
    };
    const std::vector<Case> cases = {
        {"an empty list", true, false, false, {}, {}},
        {"only pending sends", true, false, false, {row("opid-1"), row("opid-2")}, {"opid-1", "opid-2"}},
        {"no encryption reading yet", false, false, false, {row("a")}, {}},
        {"the main window's assumption", true, true, false, {row("a")}, {}},
        {"encrypted, no passphrase given", true, false, true, {row("a")}, {}},
    };
    for (const Case& c : cases) {
        // Locks first so an unlock left by an earlier case does not carry over into this one.
        app_.transactionHistoryCache.lock();
        app_.walletState.encryptionStateKnown = c.known;
        app_.walletState.encryptionStateAssumed = c.assumed;
        app_.walletState.encrypted = c.encrypted;
        app_.walletState.transactions = c.rows;
        app_.pendingOperationIds = c.pending;
        app_.storeTransactionHistoryCache();
        app_.loadTransactionHistoryCache();
        // Zero after both a store and a load means neither path wrote a snapshot.
        EXPECT_EQ(snapshotRows(), 0) << c.name;
        // The empty and all-pending cases are skipped. The remaining three have storable rows but
        // no usable key, and for them the cache must also stay closed.
        if (c.rows.empty() || c.pending.size() == c.rows.size()) continue;
        EXPECT_FALSE(app_.transactionHistoryCache.isUnlockedFor(identity())) << c.name;
    }
}

TEST_F(HistoryCacheApp, APassphraseGivenBeforeTheAddressesWaitsThenOpensTheCacheAndIsWiped) {
    const auto addresses = app_.walletState.zAddresses;
    const auto transparent = app_.walletState.tAddresses;
    // With no addresses the identity is not yet known, so the passphrase has no wallet hash to
    // open.
    app_.walletState.zAddresses.clear();
    app_.walletState.tAddresses.clear();
    readingEncryptedUnlocked();
    // The passphrase is kept in cachedPassphrase until the addresses arrive.
    app_.unlockTransactionCacheWithPassphrase(kPassphrase);
    EXPECT_EQ(app_.cachedPassphrase, kPassphrase);

    app_.walletState.zAddresses = addresses;
    app_.walletState.tAddresses = transparent;
    app_.walletState.transactions = {row("a")};
    // Now that an identity exists, the store opens the cache with the held passphrase, writes the
    // snapshot and wipes the held copy.
    app_.storeTransactionHistoryCache();
    EXPECT_TRUE(app_.transactionHistoryCache.isUnlockedFor(identity()));
    EXPECT_TRUE(app_.cachedPassphrase.empty());
    EXPECT_EQ(txids(stored(kPassphrase).transactions), std::vector<std::string>{"a"});
    EXPECT_FALSE(stored(builtInKey()).loaded);

    // A passphrase change rewrites the snapshot under the new key.
    app_.walletState.transactions = {row("a"), row("b")};
    // Given while the cache is open, the new passphrase rewrites the current list. Afterwards the
    // old key loads nothing.
    app_.unlockTransactionCacheWithPassphrase("a new passphrase");
    EXPECT_FALSE(stored(kPassphrase).loaded);
    EXPECT_EQ(txids(stored("a new passphrase").transactions), (std::vector<std::string>{"a", "b"}));
}

TEST_F(HistoryCacheApp, TheSnapshotFillsOnlyAnEmptyListOncePerConnection) {
    readingUnencrypted();
    app_.walletState.transactions = {row("a"), row("b")};
    app_.walletState.lastTransactionUpdate = 1700000100;
    app_.shieldedScanHeights = {{"zs1mine", 190}};
    app_.storeTransactionHistoryCache();
    // The wallet lost an address since: its height is dropped on the way in.
    {
        // Overwrites the App's snapshot with tip height 180 and an extra height for "zs1old". The
        // braces destroy the writer before the App reads the file.
        TransactionHistoryCache writer;
        ASSERT_TRUE(writer.unlock(identity(), builtInKey()));
        ASSERT_TRUE(writer.store(identity(), 180, "tip180", app_.walletState.transactions, 1700000100,
                                 {{"zs1mine", 190}, {"zs1old", 100}}));
    }

    // A list that already holds rows is left alone.
    app_.walletState.transactions = {row("opid-1")};
    // A non-empty list blocks the load, and transactionCacheLoaded stays false.
    app_.loadTransactionHistoryCache();
    EXPECT_EQ(txids(app_.walletState.transactions), std::vector<std::string>{"opid-1"});
    EXPECT_FALSE(app_.transactionCacheLoaded);

    // Clears every field the load fills, so each value checked below can only come from the
    // snapshot.
    app_.walletState.transactions.clear();
    app_.walletState.lastTransactionUpdate = 0;
    app_.shieldedScanHeights.clear();
    app_.lastTransactionCount = -1;
    app_.fullTransactionRefreshRequested = false;
    app_.loadTransactionHistoryCache();
    EXPECT_EQ(txids(app_.walletState.transactions), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(app_.transactionCacheLoaded);
    EXPECT_EQ(app_.shieldedScanHeights, (services::ShieldedScanHeights{{"zs1mine", 190}}));
    EXPECT_EQ(app_.walletState.lastTransactionUpdate, 1700000100);
    // Equals the 180 that the writer passed to store.
    EXPECT_EQ(app_.lastTransactionCount, 180);
    // After filling from the snapshot the App asks for a full refresh and marks the transactions
    // timer as due.
    EXPECT_TRUE(app_.fullTransactionRefreshRequested);
    EXPECT_TRUE(app_.refreshService.isDue(services::RefreshTimer::Transactions));

    // Once per connection: an emptied list is not filled again...
    app_.walletState.transactions.clear();
    // transactionCacheLoaded stops a second fill on the same connection.
    app_.loadTransactionHistoryCache();
    EXPECT_TRUE(app_.walletState.transactions.empty());

    // ...until the connection reset locks the cache down.
    app_.resetConnectionState("test");
    EXPECT_FALSE(app_.transactionCacheLoaded);
    EXPECT_FALSE(app_.transactionHistoryCache.isUnlockedFor(identity()));
    EXPECT_TRUE(app_.shieldedScanHeights.empty());
}

TEST_F(HistoryCacheApp, ANewAddressLeavesTheOldSnapshotBehindAndTheNextStorePrunesIt) {
    readingUnencrypted();
    app_.walletState.transactions = {row("a")};
    app_.storeTransactionHistoryCache();
    const std::string oldIdentity = identity();
    const std::string oldKey = builtInKey();

    // A new address changes the identity, and with it the wallet hash and the built-in key, so the
    // load finds no snapshot.
    app_.walletState.zAddresses.push_back(shielded("zs1fresh"));
    app_.walletState.transactions.clear();
    app_.loadTransactionHistoryCache();
    EXPECT_TRUE(app_.walletState.transactions.empty()) << "no snapshot under the new wallet hash";

    app_.walletState.transactions = {row("a"), row("c")};
    // Writes under the new hash and removes the old snapshot, so the file holds one.
    app_.storeTransactionHistoryCache();
    EXPECT_EQ(snapshotRows(), 1);
    EXPECT_EQ(txids(stored(builtInKey()).transactions), (std::vector<std::string>{"a", "c"}));
    TransactionHistoryCache reader;
    // The old key still unlocks for the old identity, but there is nothing left to load.
    ASSERT_TRUE(reader.unlock(oldIdentity, oldKey));
    EXPECT_FALSE(reader.load(oldIdentity, 0, "").loaded);
}

TEST_F(HistoryCacheApp, StoreNowKeepsTheRowsWithoutScanHeights) {
    readingUnencrypted();
    app_.walletState.transactions = {row("a")};
    app_.shieldedScanHeights = {{"zs1mine", 190}};
    app_.shieldedHistoryLoaded = true;
    app_.storeTransactionHistoryCache();
    ASSERT_EQ(stored(builtInKey()).shieldedScanHeights.size(), 1u);

    // Writes the same rows but drops the scan heights and clears shieldedHistoryLoaded.
    app_.storeTransactionHistoryCacheNow(true);
    const TransactionHistorySnapshot s = stored(builtInKey());
    EXPECT_EQ(txids(s.transactions), std::vector<std::string>{"a"});
    EXPECT_TRUE(s.shieldedScanHeights.empty());
    EXPECT_FALSE(app_.shieldedHistoryLoaded);
}

// A send whose details are still being fetched stays on that list through
// every way of storing the cache: the refresh that fetches them still comes.
TEST_F(HistoryCacheApp, StoringKeepsTheSendsAwaitingTheirDetails) {
    readingUnencrypted();
    app_.walletState.transactions = {row("a")};
    // The txid is not in the list. It must survive all three store paths untouched while the
    // stored rows stay just "a".
    app_.sendsBeingEnriched = {"sent-txid"};
    app_.storeTransactionHistoryCache();
    app_.storeTransactionHistoryCacheNow(true);
    app_.storeTransactionHistoryCacheOnLock();
    EXPECT_EQ(app_.sendsBeingEnriched, (std::unordered_set<std::string>{"sent-txid"}));
    EXPECT_EQ(txids(stored(builtInKey()).transactions), std::vector<std::string>{"a"});
}

TEST_F(HistoryCacheApp, ALockedReadingLocksTheCacheDownAndAnUnlockedOneLoads) {
    readingEncryptedUnlocked();
    app_.walletState.transactions = {row("a")};
    // With rows present, unlocking also stores them under the passphrase.
    app_.unlockTransactionCacheWithPassphrase(kPassphrase);
    ASSERT_TRUE(app_.transactionHistoryCache.isUnlockedFor(identity()));
    ASSERT_TRUE(stored(kPassphrase).loaded);

    EncryptionInfo locked;
    locked.known = true;
    locked.encrypted = true;
    // Encrypted with unlockedUntil 0 counts as a locked reading, so the rules answer LockDown.
    locked.unlockedUntil = 0;
    // Seeded so the test can see that the lock-down wipes the held passphrase.
    app_.cachedPassphrase = "left behind";
    app_.shieldedScanHeights = {{"zs1mine", 190}};
    app_.applyWalletEncryptionState(locked);
    EXPECT_FALSE(app_.transactionHistoryCache.isUnlockedFor(identity()));
    EXPECT_TRUE(app_.cachedPassphrase.empty());
    EXPECT_TRUE(app_.shieldedScanHeights.empty());

    // Locked, nothing is read: the list stays empty.
    app_.walletState.transactions.clear();
    // While the cache is locked the load reads nothing.
    app_.loadTransactionHistoryCache();
    EXPECT_TRUE(app_.walletState.transactions.empty());

    // The user unlocks again: the passphrase opens the cache and fills the list.
    app_.walletState.locked = false;
    // The list is empty and the cache opens, so the unlock fills the list from the snapshot.
    app_.unlockTransactionCacheWithPassphrase(kPassphrase);
    EXPECT_EQ(txids(app_.walletState.transactions), std::vector<std::string>{"a"});
    EXPECT_TRUE(app_.transactionCacheLoaded);
}

TEST_F(HistoryCacheApp, AnUnencryptedReadingLoadsAndTheAddressStepLoadsAnEmptyList) {
    readingUnencrypted();
    app_.walletState.transactions = {row("a")};
    app_.storeTransactionHistoryCache();
    // The reset locks the cache and clears the wallet picture. The next lines restore the
    // connection and the addresses.
    app_.resetConnectionState("reconnect");
    // The reset emptied the picture; the addresses come back first.
    app_.walletState.connected = true;
    app_.walletState.zAddresses = {shielded("zs1mine")};
    app_.walletState.tAddresses = {AddressInfo("t1mine")};

    EncryptionInfo plain;
    plain.known = true;
    plain.encrypted = false;
    // Not encrypted, not locked and an empty list give the Load action, so applying the reading
    // fills the list.
    app_.applyWalletEncryptionState(plain);
    EXPECT_EQ(txids(app_.walletState.transactions), std::vector<std::string>{"a"});
}

TEST_F(HistoryCacheApp, AfterADecryptTheAddressesAreReadAgainAndTheListStored) {
    readingUnencrypted();
    app_.walletState.transactions = {row("a")};
    app_.shieldedScanHeights = {{"zs1mine", 190}};
    // Asks for the addresses to be read again with ownership revalidated, and stores the rows
    // without scan heights.
    app_.storeTransactionHistoryCacheAfterDecrypt();
    EXPECT_TRUE(app_.addressRefreshRequested);
    EXPECT_TRUE(app_.revalidateAddressOwnership);
    const TransactionHistorySnapshot s = stored(builtInKey());
    EXPECT_EQ(txids(s.transactions), std::vector<std::string>{"a"});
    EXPECT_TRUE(s.shieldedScanHeights.empty());
}

}  // namespace
}  // namespace quorvex
