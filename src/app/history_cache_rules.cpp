/*
 * Stateless helpers of the transaction history cache: the built-in passphrase of an unencrypted
 * wallet, the gate on using it, the filtering of pending send rows, and the time and action a
 * snapshot takes.
 */
#include "app/history_cache_rules.h"

#include <algorithm>

namespace quorvex::history_cache_rules {

std::string unencryptedWalletPassphrase(const std::string& walletHash) {
    return std::string(kUnencryptedPassphrasePrefix) + walletHash;
}

bool mayUseBuiltInKey(const KeyFacts& facts) {
    return facts.encryptionStateKnown && !facts.encryptionStateAssumed && !facts.encrypted;
}

std::vector<TransactionInfo> rowsToStore(const std::vector<TransactionInfo>& transactions,
                                         const std::vector<std::string>& pendingOperationIds) {
    std::vector<TransactionInfo> rows;
    rows.reserve(transactions.size());
    for (const TransactionInfo& t : transactions) {
        // A linear search for each row, so the cost grows with rows times pending ids; a row is
        // dropped only when its txid equals an id exactly.
        const bool pending =
            std::find(pendingOperationIds.begin(), pendingOperationIds.end(), t.txid) != pendingOperationIds.end();
        if (!pending) rows.push_back(t);
    }
    return rows;
}

std::int64_t snapshotTime(std::int64_t lastTransactionUpdate, std::int64_t now) {
    // Zero means never stamped, so a last update of 0 with now 1700 gives 1700.
    return lastTransactionUpdate != 0 ? lastTransactionUpdate : now;
}

LockStateAction actionForLockState(bool encrypted, bool locked, bool transactionsEmpty) {
    // A locked encrypted wallet takes precedence over the list's contents; otherwise an empty list
    // is loaded from the cache and a non-empty one is stored.
    if (encrypted && locked) return LockStateAction::LockDown;
    return transactionsEmpty ? LockStateAction::Load : LockStateAction::Store;
}

}  // namespace quorvex::history_cache_rules
