/*
 * Applies the results of the connection setup and the refresh jobs to WalletState, resets it when
 * the connection ends, and keeps the market price state. Each apply step takes one result type.
 * Most copy only the fields a result actually holds, through storeIfPresent, and whole groups are
 * skipped when a result is marked invalid or failed, so a partial answer leaves the last good
 * values. Chain heights keep longestChain at or above blocks once it is positive. The hashrate and
 * price histories are capped sample lists, oldest first.
 */
#include "services/wallet_state.h"

#include "services/market_refresh_rules.h"

#include <algorithm>
#include <utility>

namespace quorvex {

namespace {

// Appends value and drops the oldest samples beyond max.
void appendCapped(std::vector<double>& samples, double value, std::size_t max) {
    samples.push_back(value);
    // For example, with max 300 and 301 samples, only the first (oldest) one is erased.
    if (samples.size() > max) samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(max));
}

template <typename T, typename U>
void storeIfPresent(T& target, const std::optional<U>& value) {
    // The cast converts U to T, so a wider value, such as a 64-bit number stored into an int32, is
    // narrowed.
    if (value) target = static_cast<T>(*value);
}

}  // namespace

void WalletState::clear() {
    // Everything goes back to its default by assignment from a fresh picture,
    // so a member added later is reset too; only the market and the storage
    // of the six lists are carried across.
    MarketInfo keptMarket = std::move(market);
    std::vector<AddressInfo> keptAddresses = std::move(addresses);
    std::vector<AddressInfo> keptZ = std::move(zAddresses);
    std::vector<AddressInfo> keptT = std::move(tAddresses);
    std::vector<TransactionInfo> keptTransactions = std::move(transactions);
    std::vector<PeerInfo> keptPeers = std::move(peers);
    std::vector<BannedPeer> keptBans = std::move(bannedPeers);

    *this = WalletState{};

    market = std::move(keptMarket);
    // clear() drops the elements but keeps the capacity, and moving the vectors into the fresh
    // members hands that capacity over.
    keptAddresses.clear();
    keptZ.clear();
    keptT.clear();
    keptTransactions.clear();
    keptPeers.clear();
    keptBans.clear();
    addresses = std::move(keptAddresses);
    zAddresses = std::move(keptZ);
    tAddresses = std::move(keptT);
    transactions = std::move(keptTransactions);
    peers = std::move(keptPeers);
    bannedPeers = std::move(keptBans);
}

void WalletState::applyTransactions(services::TransactionDetailCache& detailCache,
                                    std::unordered_set<std::string>& sentTxidsAwaitingDetail, int& lastTransactionTip,
                                    TransactionRefreshResult& result, std::int64_t now) {
    transactions = std::move(result.transactions);
    // A moved-from vector is left in an unspecified state; clearing it gives the caller a defined
    // empty list. The same holds for details below.
    result.transactions.clear();
    lastTransactionUpdate = now;
    lastTransactionTip = result.tipHeight;
    for (auto& [txid, detail] : result.details) {
        // A detail without outputs stays wanted: a later run views it again.
        if (!detail.outputs.empty()) sentTxidsAwaitingDetail.erase(txid);
        detailCache.insert_or_assign(txid, std::move(detail));
    }
    result.details.clear();
}

void WalletState::applyNodeInfo(const NodeInfo& info) {
    if (!info.valid) return;
    storeIfPresent(version, info.version);
    storeIfPresent(protocolVersion, info.protocolversion);
    storeIfPresent(p2pPort, info.p2pport);
    // A missing or 0 longestchain keeps the earlier positive value.
    if (info.longestchain && *info.longestchain > 0) longestChain = *info.longestchain;
    storeIfPresent(notarized, info.notarized);
    storeIfPresent(blocks, info.blocks);
    // For example, longestChain 100 and blocks 105 become 105. A longestChain of 0 stays 0.
    if (longestChain > 0 && longestChain < blocks) longestChain = blocks;
}

void WalletState::applyEncryptionInfo(const EncryptionInfo& info) {
    if (!info.known) return;
    if (info.encrypted) {
        encrypted = true;
        unlockedUntil = info.unlockedUntil;
        // An unlockedUntil of 0 on an encrypted wallet means it is locked.
        locked = info.unlockedUntil == 0;
    } else {
        encrypted = false;
        locked = false;
        unlockedUntil = 0;
    }
    encryptionStateKnown = true;
    encryptionStateAssumed = false;
}

void WalletState::applyConnectionInit(const ConnectionInitResult& result) {
    applyNodeInfo(result.nodeInfo);
    applyEncryptionInfo(result.encryption);
}

void WalletState::applyCoreRefresh(const CoreRefreshResult& r, std::int64_t now) {
    // Refused figures leave the last good ones; with none known, none show.
    if (r.balanceFault != services::FigureFault::None && lastCoreRefresh == 0) balanceFiguresRefused = true;
    if (r.balancesValid) {
        balanceFiguresRefused = false;
        storeIfPresent(privateBalance(), r.shielded);
        storeIfPresent(publicBalance(), r.transparent);
        storeIfPresent(overallBalance(), r.total);
        // A missing confirmed figure falls back to the balance just stored, so that part counts as
        // nothing pending.
        confirmedShielded = r.confirmedShielded.value_or(shieldedBalance);
        confirmedTransparent = r.confirmedTransparent.value_or(transparentBalance);
        confirmedTotal = r.confirmedTotal.value_or(totalBalance);
        // A confirmed figure above the unconfirmed one (funds spent meanwhile)
        // is no negative pending amount.
        unconfirmedBalance = std::max(totalBalance - confirmedTotal, 0.0);
        // Set only for valid balances: a result that is valid only for the chain does not advance
        // it.
        lastCoreRefresh = now;
    }
    if (r.chainValid) {
        storeIfPresent(blocks, r.blocks);
        storeIfPresent(headers, r.headers);
        storeIfPresent(bestBlockHash, r.bestblockhash);
        storeIfPresent(verificationProgress, r.verificationprogress);
        if (r.longestchain) {
            longestChainReported = *r.longestchain > 0;
            // A 0 reading marks longestchain as not reported, but the last positive height stays.
            if (*r.longestchain > 0) longestChain = *r.longestchain;
        } else {
            longestChainReported = false;
        }
        if (longestChain > 0) {
            if (longestChain < blocks) longestChain = blocks;
            // For example, with longestChain 1000, blocks 997 is syncing (997 < 998) and blocks
            // 998 is not.
            syncing = blocks < longestChain - 2;
        } else {
            // With no longest chain known, headers decide: headers 1000 and blocks 997 give 998 >
            // 997, which is syncing.
            syncing = headers - 2 > blocks;
        }
        storeIfPresent(notarized, r.notarized);
    }
}

void WalletState::rebuildAddressList() {
    addresses.clear();
    addresses.reserve(zAddresses.size() + tAddresses.size());
    addresses.insert(addresses.end(), zAddresses.begin(), zAddresses.end());
    addresses.insert(addresses.end(), tAddresses.begin(), tAddresses.end());
}

std::unordered_map<std::string, bool> WalletState::collectAddressFlags() const {
    std::unordered_map<std::string, bool> flags;
    flags.reserve(zAddresses.size());
    for (const AddressInfo& a : zAddresses) {
        // Only shielded addresses are taken. A duplicate address keeps the flag of its last entry.
        if (!a.address.empty()) flags[a.address] = a.spendable;
    }
    return flags;
}

void WalletState::applyAddressRefresh(AddressRefreshResult&& result) {
    // A list the node failed to give keeps the last one read: an empty or cut
    // list would change the wallet's identity.
    if (result.shieldedListOk) zAddresses = std::move(result.zAddresses);
    if (result.transparentListOk) tAddresses = std::move(result.tAddresses);
    // Rebuilt even when both lists failed, so addresses always matches zAddresses followed by
    // tAddresses.
    rebuildAddressList();
}

void WalletState::applyPeers(PeerRefreshResult&& result, std::int64_t now) {
    // Both lists are replaced whole; this result has no flags for a failed list.
    peers = std::move(result.peers);
    bannedPeers = std::move(result.bannedPeers);
    lastPeerRefresh = now;
}

void WalletState::applyMiningInfo(const MiningInfoResult& r, std::int64_t now) {
    // A sample is added only when the result carries a local hashrate, capped at 300.
    if (r.localHashrate) {
        localHashrate = *r.localHashrate;
        appendCapped(hashrateHistory, localHashrate, kHashrateHistoryMax);
    }
    if (r.hasMiningInfo) {
        storeIfPresent(generate, r.generate);
        storeIfPresent(genProcLimit, r.genproclimit);
        storeIfPresent(miningBlocks, r.blocks);
        storeIfPresent(difficulty, r.difficulty);
        storeIfPresent(networkHashrate, r.networkhashps);
        storeIfPresent(chain, r.chain);
        lastMiningRefresh = now;
    }
    // Taken on every call, even a result without mining info.
    nodeMemoryMB = r.nodeMemoryMB;
}

void WalletState::setPriceLoading() {
    // Clearing the error lets the header show the fetch as loading; the last good price stays.
    market.priceLoading = true;
    market.priceError.clear();
    market.priceFailure.reset();
}

void WalletState::setPriceError(const std::string& message, const std::string& failedAt) {
    market.priceLoading = false;
    market.priceError = message.empty() ? std::string("Price fetch failed") : message;
    // Only the empty message is known words; any other text is shown as it stands.
    if (message.empty()) market.priceFailure = PriceFailure{};
    else market.priceFailure.reset();
    market.priceFailedAt = failedAt;
}

void WalletState::setPriceError(const PriceFailure& failure, const std::string& failedAt) {
    setPriceError(services::priceFailureText(failure), failedAt);
    // The string overload has just reset or defaulted priceFailure, so this line must come after
    // it to keep the given failure.
    market.priceFailure = failure;
}

void WalletState::applyPrice(const MarketInfo& price, std::int64_t steadyNow) {
    market.priceLoading = false;
    market.priceError.clear();
    market.priceFailure.reset();
    market.priceFailedAt.clear();
    market.usd = price.usd;
    market.btc = price.btc;
    market.change24h = price.change24h;
    market.volume24h = price.volume24h;
    market.marketCap = price.marketCap;
    market.lastUpdated = price.lastUpdated;
    market.priceUpdatedAt = steadyNow;
    // One sample per good fetch, at most 24, using the USD price.
    appendCapped(market.priceHistory, price.usd, kPriceHistoryMax);
}

}  // namespace quorvex
