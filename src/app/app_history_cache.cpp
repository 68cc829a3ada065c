// The App's side of the transaction history cache: which key opens it, when
// the snapshot fills the list, when the list is written back and when the
// cache is locked again. The cache of an encrypted wallet opens only with
// the passphrase the user gave in this run; an unencrypted wallet's opens by
// itself, but only after the node said it is unencrypted.
#include "app/app.h"

#include "app/history_cache_rules.h"
#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "services/money_checks.h"
#include "services/transaction_refresh_rules.h"
#include "ui/widgets/notifications.h"

#include <ctime>
#include <utility>

namespace quorvex {

namespace rules = history_cache_rules;

bool App::ensureTransactionCacheUnlocked(const std::string& identity) {
    if (identity.empty()) return false;
    if (transactionHistoryCache.isUnlockedFor(identity)) return true;
    if (!cachedPassphrase.empty()) {
        std::string copy = cachedPassphrase;
        const bool ok = transactionHistoryCache.unlock(identity, copy);
        rpc::wipeString(copy);
        announceTransactionCacheReplaced();
        if (ok) {
            wipeCachedPassphrase();
            return true;
        }
    }
    rules::KeyFacts facts;
    facts.encryptionStateKnown = walletState.encryptionStateKnown;
    facts.encryptionStateAssumed = walletState.encryptionStateAssumed;
    facts.encrypted = walletState.encrypted;
    if (!rules::mayUseBuiltInKey(facts)) return false;
    std::string builtIn = rules::unencryptedWalletPassphrase(TransactionHistoryCache::walletHash(identity));
    const bool ok = transactionHistoryCache.unlock(identity, builtIn);
    rpc::wipeString(builtIn);
    announceTransactionCacheReplaced();
    return ok;
}

void App::announceTransactionCacheReplaced() {
    // The cache replaces a damaged file once per run, so this comes once;
    // a file of a newer format is not called damaged.
    if (transactionHistoryCache.takeReplacedNotice())
        ui::NotificationManager::instance().warning(util::tr(transactionHistoryCache.replacedNewerFormat()
                                                                 ? "history_cache_newer_format"
                                                                 : "history_cache_replaced"));
}

void App::loadTransactionHistoryCache() {
    if (transactionCacheLoaded || !walletState.transactions.empty()) return;
    const std::string identity = collectWalletAddresses();
    if (identity.empty() || !ensureTransactionCacheUnlocked(identity)) return;
    TransactionHistorySnapshot snapshot =
        transactionHistoryCache.load(identity, walletState.blocks, walletState.bestBlockHash);
    announceTransactionCacheReplaced();
    if (!snapshot.loaded) return;
    walletState.transactions = std::move(snapshot.transactions);
    // A snapshot of an earlier version may hold what the node got wrong then,
    // and outputs to one transparent address as rows of their own.
    services::dropImplausibleTransactions(walletState.transactions, nullptr);
    services::combineRowsOfOneAddress(walletState.transactions);
    shieldedScanHeights = std::move(snapshot.shieldedScanHeights);
    pruneShieldedScanHeights();
    walletState.lastTransactionUpdate = snapshot.updatedAt;
    lastTransactionCount = snapshot.tipHeight;
    transactionListTip = snapshot.tipHeight;
    transactionCacheLoaded = true;
    // The next transaction refresh is a full one that reconciles the list
    // with the node, and it comes at the next check.
    fullTransactionRefreshRequested = true;
    refreshService.markDue(services::RefreshTimer::Transactions);
}

void App::storeTransactionHistoryCache() {
    ++historyCacheStores;
    // An empty list never overwrites a snapshot.
    if (walletState.transactions.empty()) return;
    const std::string identity = collectWalletAddresses();
    if (identity.empty() || !ensureTransactionCacheUnlocked(identity)) return;
    pruneShieldedScanHeights();
    const std::vector<TransactionInfo> rows = rules::rowsToStore(walletState.transactions, pendingOperationIds);
    if (rows.empty()) return;
    const std::int64_t updatedAt =
        rules::snapshotTime(walletState.lastTransactionUpdate, static_cast<std::int64_t>(std::time(nullptr)));
    // A failed store leaves the previous snapshot; the next trigger retries.
    transactionHistoryCache.store(identity, walletState.blocks, walletState.bestBlockHash, rows, updatedAt,
                                  shieldedScanHeights);
    announceTransactionCacheReplaced();
}

void App::storeTransactionHistoryCacheNow(bool storeNow) {
    // Sends still waiting for their details keep waiting: the store does not
    // fetch them again.
    resetShieldedScan();
    if (storeNow) storeTransactionHistoryCache();
}

void App::storeTransactionHistoryCacheAfterDecrypt() {
    addressRefreshRequested = true;
    revalidateAddressOwnership = true;
    resetShieldedScan();
    storeTransactionHistoryCache();
}

void App::storeTransactionHistoryCacheOnLock() {
    addressRefreshRequested = true;
    revalidateAddressOwnership = true;
    fullTransactionRefreshRequested = true;
    lastTransactionCount = -1;
    storeTransactionHistoryCacheNow(true);
}

void App::unlockTransactionCacheWithPassphrase(const std::string& passphrase) {
    if (passphrase.empty()) return;
    const std::string identity = collectWalletAddresses();
    if (identity.empty()) {
        // The addresses are not read yet: the passphrase waits for them.
        wipeCachedPassphrase();
        cachedPassphrase = passphrase;
        return;
    }
    const bool unlocked = transactionHistoryCache.unlock(identity, passphrase);
    announceTransactionCacheReplaced();
    if (!unlocked) return;
    wipeCachedPassphrase();
    // After a passphrase change the store rewrites the snapshot under the new key.
    if (walletState.transactions.empty()) loadTransactionHistoryCache();
    else storeTransactionHistoryCache();
}

void App::followWalletLockStateInHistoryCache() {
    switch (rules::actionForLockState(walletState.encrypted, walletState.locked, walletState.transactions.empty())) {
        case rules::LockStateAction::Load:
            loadTransactionHistoryCache();
            break;
        case rules::LockStateAction::Store:
            storeTransactionHistoryCache();
            break;
        case rules::LockStateAction::LockDown:
            lockDownTransactionHistoryCache();
            break;
    }
}

void App::lockDownTransactionHistoryCache() {
    transactionHistoryCache.lock();
    wipeCachedPassphrase();
    transactionCacheLoaded = false;
    resetShieldedScan();
}

}  // namespace quorvex
