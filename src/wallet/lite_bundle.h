#pragma once
// One refresh cycle's snapshot turned into the wallet picture the App gets.
// Amounts stay in base units; the App converts them. Pure: no locks, no
// backend calls, no logging.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wallet/lite_parse.h"
#include "wallet/lite_refresh.h"

namespace quorvex::wallet {

enum class LiteBundleIssueKind : std::int32_t { EmptyBundle = 0, IncompleteBundle = 1 };
enum class LiteAddressKind : std::int32_t { Shielded = 0, Transparent = 1 };

const char* liteBundleIssueKindName(LiteBundleIssueKind kind);  // "Unknown" for other values
const char* liteAddressKindName(LiteAddressKind kind);          // "unknown" for other values
const char* liteBundleTxKindName(LiteTxKind kind);              // "unknown" for other values

struct LiteBundleIssue {
    LiteBundleIssueKind kind = LiteBundleIssueKind::EmptyBundle;
    std::string message;
};

struct LiteBundleAddress {
    std::string address;
    LiteAddressKind kind = LiteAddressKind::Shielded;
    std::optional<bool> spendable;  // unset: the App treats the address as spendable
};

struct LiteBundleTransaction {
    std::string txid;
    LiteTxKind kind = LiteTxKind::Unknown;
    std::int64_t datetime = 0;
    std::optional<std::int64_t> blockHeight;
    bool unconfirmed = false;
    std::string address;
    std::int64_t amount = 0;        // as reported
    std::int64_t signedAmount = 0;  // negative for a send
    std::string memo;
    std::optional<std::int64_t> position;
    std::vector<LiteTxOutput> outputs;
};

struct LiteWalletModel {
    bool complete = false;
    bool hasInfo = false;
    bool hasHeight = false;
    bool hasBalance = false;
    bool hasAddresses = false;
    bool hasNotes = false;
    bool hasTransactions = false;
    bool hasSyncStatus = false;
    // Filled by the controller from the wallet's encryption status.
    bool encryptionKnown = false;
    bool encrypted = false;
    bool locked = false;
    std::uint64_t parsedReplies = 0;
    std::optional<std::string> chainName;
    std::optional<std::string> version;
    std::optional<std::string> vendor;
    std::optional<std::int64_t> latestBlockHeight;
    std::optional<std::int64_t> difficulty;
    std::optional<std::int64_t> longestChain;
    std::optional<std::int64_t> notarized;
    std::int64_t height = 0;
    std::uint64_t tbalance = 0;
    std::uint64_t zbalance = 0;
    std::uint64_t unconfirmed = 0;
    std::uint64_t verifiedZbalance = 0;
    std::uint64_t spendableZbalance = 0;
    std::uint64_t totalBalance = 0;  // tbalance + zbalance
    std::uint64_t syncedBlocks = 0;
    std::uint64_t totalBlocks = 0;
    double progress = 0.0;
    bool syncComplete = false;
    std::vector<LiteBundleAddress> addresses;  // shielded first, then transparent
    std::vector<LiteNote> notes;               // unspent, utxos, pending notes, pending utxos
    std::vector<LiteBundleTransaction> transactions;
};

struct LiteSnapshotBundle {
    bool ok = false;  // false only for an empty bundle
    LiteWalletModel model;
    std::vector<LiteBundleIssue> issues;
    std::string lastError;

    void addIssue(LiteBundleIssueKind kind, std::string message);
};

LiteSnapshotBundle mapLiteRefreshData(const LiteSyncSnapshot& snapshot);
LiteSnapshotBundle buildLiteSnapshotBundle(const LiteRefreshResult& result);

}  // namespace quorvex::wallet
