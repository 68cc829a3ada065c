#pragma once
// The decisions behind the App's transaction history cache: which key may
// open it, which rows it keeps and the time a snapshot carries. Free of App
// state so each can be checked on its own.
#include "services/wallet_records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::history_cache_rules {

// The passphrase of an unencrypted wallet's cache is this prefix and the
// wallet hash. Anyone holding the file can rebuild it (the hash lies in
// clear), so for such a wallet the seal only obscures; never change it, or
// every stored snapshot becomes unreadable.
inline constexpr std::string_view kUnencryptedPassphrasePrefix = "corvalune-unencrypted-tx-history-key-v1:";
static_assert(kUnencryptedPassphrasePrefix.size() == 40);

std::string unencryptedWalletPassphrase(const std::string& walletHash);

struct KeyFacts {
    bool encryptionStateKnown = false;
    // Known only because the main window stopped waiting for the node.
    bool encryptionStateAssumed = false;
    bool encrypted = false;
};

// The built-in key may open the cache only when a reading from the node said
// the wallet is not encrypted: an assumed state could seal an encrypted
// wallet's history under a key anyone can derive.
bool mayUseBuiltInKey(const KeyFacts& facts);

// The rows a snapshot keeps: every row in list order except those of sends
// still in progress (their txid is an operation id).
std::vector<TransactionInfo> rowsToStore(const std::vector<TransactionInfo>& transactions,
                                         const std::vector<std::string>& pendingOperationIds);

// The list's last update time, or now when it was never stamped.
std::int64_t snapshotTime(std::int64_t lastTransactionUpdate, std::int64_t now);

// What the cache does when the wallet's lock state becomes known.
enum class LockStateAction { Load, Store, LockDown };
LockStateAction actionForLockState(bool encrypted, bool locked, bool transactionsEmpty);

}  // namespace quorvex::history_cache_rules
