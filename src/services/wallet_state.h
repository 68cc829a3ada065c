#pragma once
// The App's picture of the connected node and wallet. Pages read it every
// frame; only the main thread writes it: through the apply operations below
// (run by the main-thread steps of the refresh jobs), through clear() when
// the connection is reset, and through the few direct writes of the App.
// Times are Unix seconds unless named steady (monotonic nanoseconds); 0 means
// never.
#include "services/refresh_results.h"
#include "services/transaction_refresh.h"
#include "services/wallet_records.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvex {

struct WalletState {
    // ---- Connection ----
    bool connected = false;   // the main RPC client is connected
    bool warmingUp = false;   // the node answers but still loads
    bool nodeStarting = false;  // a connect attempt found the node starting
    std::string warmupStatus;
    std::string warmupDetail;

    // ---- Node ----
    std::int32_t version = 0;  // getinfo "version"; 0 until the node has answered
    int protocolVersion = 0;
    int p2pPort = 0;

    // ---- Chain and sync ----
    int longestChain = 0;  // never below blocks once positive
    int notarized = 0;
    int blocks = 0;
    int headers = 0;
    double verificationProgress = 0.0;  // 0..1
    bool syncing = false;  // more than 2 blocks behind
    std::string bestBlockHash;

    // ---- Rescan ----
    bool rescanning = false;
    float rescanProgress = 0.0f;  // 0..1
    std::string rescanStatus;
    bool witnessBuild = false;
    int witnessPhase = 0;  // 1 building witnesses, 2 rebuilding the witness cache
    float witnessProgress = 0.0f;  // 0..1, only raised within a phase
    int witnessRemaining = 0;
    bool longestChainReported = false;  // the last chain result had a positive longestchain

    // ---- Balances (coins) ----
    double shieldedBalance = 0.0;     // unconfirmed funds included
    double transparentBalance = 0.0;  // unconfirmed funds included
    double totalBalance = 0.0;        // unconfirmed funds included
    double unconfirmedBalance = 0.0;  // totalBalance - confirmedTotal, never below 0
    double confirmedShielded = 0.0;
    double confirmedTransparent = 0.0;
    double confirmedTotal = 0.0;
    // The node's balances were refused (they cannot be money) and no good
    // ones are known yet: the balance cards show none.
    bool balanceFiguresRefused = false;

    // ---- Lists ----
    std::vector<AddressInfo> addresses;  // copies of zAddresses, then of tAddresses
    std::vector<AddressInfo> zAddresses;
    std::vector<AddressInfo> tAddresses;
    std::vector<TransactionInfo> transactions;
    // Rows the node listed with amounts that cannot be money, left out of
    // transactions on this connection.
    std::size_t transactionsLeftOut = 0;
    std::vector<PeerInfo> peers;
    std::vector<BannedPeer> bannedPeers;

    // ---- Solo mining ----
    bool generate = false;
    int genProcLimit = 0;
    double localHashrate = 0.0;
    double networkHashrate = 0.0;
    int miningBlocks = 0;
    double difficulty = 0.0;
    std::string chain;
    double nodeMemoryMB = 0.0;
    std::vector<double> hashrateHistory;  // oldest first, at most 300
    std::vector<std::string> nodeOutput;  // the node's last 50 lines

    // ---- Pool mining (a copy of the miner's statistics) ----
    bool poolMining = false;
    std::string poolUrl;
    std::string poolAlgorithm;
    std::string minerVersion;
    double poolHashrate10s = 0.0;
    double poolHashrate60s = 0.0;
    double poolHashrate15m = 0.0;
    std::int64_t sharesAccepted = 0;
    std::int64_t sharesRejected = 0;
    std::int64_t poolUptime = 0;  // seconds
    std::uint64_t poolDifficulty = 0;
    bool poolConnected = false;
    std::int64_t minerMemoryBytes = 0;
    int minerThreads = 0;
    double poolTotalHashrate = 0.0;
    std::vector<double> poolHashrateHistory;  // poolHashrate10s samples, at most 60
    std::vector<std::string> minerOutput;     // the miner's last 30 lines

    // ---- Market ----
    MarketInfo market;

    // ---- Encryption ----
    bool encrypted = false;
    bool locked = false;  // encrypted and locked
    std::int64_t unlockedUntil = 0;  // 0 locked or not encrypted
    bool encryptionStateKnown = false;  // a reading arrived since the last reset
    // Known only because the node never answered the query: the main window
    // took the wallet as unencrypted after waiting; a reading clears it.
    bool encryptionStateAssumed = false;

    // ---- Refresh times ----
    std::int64_t lastCoreRefresh = 0;
    std::int64_t lastAddressRefresh = 0;
    std::int64_t lastTransactionUpdate = 0;
    std::int64_t lastPeerRefresh = 0;
    std::int64_t lastMiningRefresh = 0;

    static constexpr std::size_t kHashrateHistoryMax = 300;
    static constexpr std::size_t kPriceHistoryMax = 24;

    // Other names for five members, as some pages call them.
    double& privateBalance() { return shieldedBalance; }
    double& publicBalance() { return transparentBalance; }
    double& overallBalance() { return totalBalance; }
    double& pendingBalance() { return unconfirmedBalance; }
    std::vector<BannedPeer>& bans() { return bannedPeers; }
    const double& privateBalance() const { return shieldedBalance; }
    const double& publicBalance() const { return transparentBalance; }
    const double& overallBalance() const { return totalBalance; }
    const double& pendingBalance() const { return unconfirmedBalance; }
    const std::vector<BannedPeer>& bans() const { return bannedPeers; }

    // Back to the not-connected state. Market data survive; the six lists keep
    // their storage for reuse, the output and sample lists release theirs.
    void clear();

    void applyNodeInfo(const NodeInfo& info);
    void applyEncryptionInfo(const EncryptionInfo& info);
    void applyConnectionInit(const ConnectionInitResult& result);
    void applyCoreRefresh(const CoreRefreshResult& result, std::int64_t now);
    void applyAddressRefresh(AddressRefreshResult&& result);
    void applyPeers(PeerRefreshResult&& result, std::int64_t now);
    void applyMiningInfo(const MiningInfoResult& result, std::int64_t now);
    void setPriceLoading();
    // An empty message reads "Price fetch failed"; failedAt is the local
    // time of the failed fetch (the market's priceFailedAt). The price shown
    // stays the last good one.
    void setPriceError(const std::string& message, const std::string& failedAt = {});
    // A failure in parts, for the header to tell in the user's language; the
    // message is its English text.
    void setPriceError(const PriceFailure& failure, const std::string& failedAt);
    // Takes the six price fields of price; the rest of market stays.
    void applyPrice(const MarketInfo& price, std::int64_t steadyNow);
    // Takes the list and the details out of a transaction result (its other
    // fields stay for the caller): the list replaces the old one whole, the
    // details overwrite their entries in detailCache, and a send whose new
    // detail has outputs stops waiting for one.
    void applyTransactions(services::TransactionDetailCache& detailCache,
                           std::unordered_set<std::string>& sentTxidsAwaitingDetail, int& lastTransactionTip,
                           TransactionRefreshResult& result, std::int64_t now);
    // zAddresses then tAddresses, copied into addresses.
    void rebuildAddressList();
    // Each non-empty shielded address with its spendable flag: the ownership
    // the address job need not ask the node again.
    std::unordered_map<std::string, bool> collectAddressFlags() const;

    bool operator==(const WalletState&) const = default;
};

}  // namespace quorvex
