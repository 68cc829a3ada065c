// The address refresh (job 1): both address lists with their balances, and
// what hangs off the address set: the wallet identity that names the wallet,
// the wallet index entry, the chat note budget and the transaction history.
#include "app/app.h"

#include "app/app_refresh_gateway.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/address_refresh_rules.h"
#include "services/transaction_history_cache.h"
#include "util/platform.h"
#include "util/settings.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace quorvex {

namespace {

using services::NetworkRefreshService;
using Job = NetworkRefreshService::Job;

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::size_t addressCount(const WalletState& s) { return s.zAddresses.size() + s.tAddresses.size(); }

// The addresses the node's own lists name. A coin holder that only its unspent
// outputs name comes and goes with its coins (auto-shield empties it): were it
// counted, the wallet would change its name, and its history cache with it.
std::size_t listedAddressCount(const WalletState& s) {
    std::size_t n = 0;
    for (const auto* list : {&s.zAddresses, &s.tAddresses})
        for (const AddressInfo& a : *list) n += a.holderOnly ? 0 : 1;
    return n;
}

std::vector<std::string> addressTexts(const std::vector<AddressInfo>& list) {
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (const AddressInfo& a : list)
        if (!a.holderOnly) texts.push_back(a.address);
    return texts;
}

// Size of a regular file in the node data folder.
std::optional<std::int64_t> walletFileSize(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::path(util::Platform::getDaemonDataDir()) / file;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::int64_t>(size);
}

}  // namespace

void App::refreshAddressData() {
    if (!rpcWorker || !rpcClient || !walletState.connected) return;

    const std::size_t countBefore = listedAddressCount(walletState);
    std::string identityBefore = collectWalletAddresses();
    const int page = static_cast<int>(currentPage);
    // Known ownership is not asked again, except after a connection reset.
    NetworkRefreshService::OwnershipMap ownership;
    if (!revalidateAddressOwnership) ownership = walletState.collectAddressFlags();

    rpc::RPCClient* client = rpcClient.get();
    refreshService.enqueue(
        Job::Addresses, *rpcWorker,
        [this, client, page, countBefore, identityBefore = std::move(identityBefore),
         ownership = std::move(ownership)]() -> std::function<void()> {
            AppRefreshRpcGateway gateway(client, NetworkRefreshService::callSourceForPage(page, "Address refresh"));
            auto result = std::make_shared<AddressRefreshResult>(NetworkRefreshService::fetchAddresses(gateway, ownership));
            return [this, result, countBefore, identityBefore] {
                applyAddressRefreshResult(std::move(*result), countBefore, identityBefore);
            };
        },
        NetworkRefreshService::backlogLimit(Job::Addresses));
}

void App::requestAddressRefresh() {
    addressRefreshRequested = true;
    refreshAddressData();
}

void App::applyAddressRefreshResult(AddressRefreshResult&& result, std::size_t countBefore,
                                    const std::string& identityBefore) {
    if (result.fetchMs > 0.0) lastAddressRefreshMs = result.fetchMs;
    const std::vector<ShieldedNote> notes = std::move(result.shieldedNotes);
    const bool listsOk = result.listsOk;
    impossibleUnspentEntries = result.impossibleEntries;
    notAddressEntries = result.madeUpHolders + result.madeUpListed;
    if (result.impossibleEntries > 0) {
        noteImpossibleFigures(std::to_string(result.impossibleEntries) + " unspent entries with impossible amounts");
    }
    if (result.madeUpHolders > 0) {
        noteImpossibleFigures(std::to_string(result.madeUpHolders) +
                              " holders of unspent outputs that are no address of this coin");
    }
    if (result.madeUpListed > 0) {
        noteImpossibleFigures(std::to_string(result.madeUpListed) +
                              " entries of the address lists that are no address of this coin");
    }
    raiseFigureNoticeIfDue();
    walletState.applyAddressRefresh(std::move(result));

    // A light wallet counts its own notes; the node's count only without one.
    if (chat.ready && !liteController) updateChatNoteBudget(notes);
    if (listsOk) walletState.lastAddressRefresh = unixNow();
    // The pending outgoing sends stay taken off the fresh per-address balances.
    reapplyPendingSendAdjustments(false);

    addressRefreshRequested = false;
    revalidateAddressOwnership = false;
    addressListChanged = true;

    const bool changed =
        services::addressSetChanged(countBefore, identityBefore, listedAddressCount(walletState),
                                   collectWalletAddresses());
    // An empty list that a full refresh read is the wallet's history: the
    // poll of the newest entries brings its first payment.
    const bool empty = walletState.transactions.empty();
    const services::AddressFollowUp followUp =
        services::decideAddressFollowUp(changed, empty, empty && lastTransactionCount >= 0);
    if (followUp.resetShieldedScan) resetShieldedScan();
    if (followUp.markTransactionsDirty) {
        fullTransactionRefreshRequested = true;
        lastTransactionCount = -1;
        refreshService.markDue(services::RefreshTimer::Transactions);
    }
    if (followUp.loadHistoryCache) loadTransactionHistoryCache();
    if (followUp.storeHistoryCache) storeTransactionHistoryCache();

    clearChatBufferPending();
    updateWalletIndexEntry(false);
    clearSendSubmittingIfSettled();
}

std::string App::collectWalletAddresses() const {
    return TransactionHistoryCache::buildWalletIdentity(addressTexts(walletState.zAddresses),
                                                        addressTexts(walletState.tAddresses));
}

std::string App::walletHash() const {
    const std::string identity = collectWalletAddresses();
    return identity.empty() ? std::string() : TransactionHistoryCache::walletHash(identity);
}

void App::updateWalletIndexEntry(bool touchLastOpened) {
    if (!settings || settings->active_wallet_file.empty()) return;
    services::WalletIndexFacts facts;
    facts.file = settings->active_wallet_file;
    facts.connected = walletState.connected;
    facts.walletHash = walletHash();
    // A total the node's figures never gave (refused, or not read yet) is
    // no balance: the stored one stays.
    if (walletState.lastCoreRefresh > 0 && !walletState.balanceFiguresRefused) {
        facts.totalBalance = walletState.totalBalance;
    }
    facts.addressCount = static_cast<std::int64_t>(addressCount(walletState));
    facts.fileSize = walletFileSize(facts.file);
    if (touchLastOpened) facts.openedAt = unixNow();
    if (walletIndex.upsert(services::walletIndexEntryFor(walletIndex.find(facts.file), facts))) walletIndex.save();
}

void App::updateChatNoteBudget(const std::vector<ShieldedNote>& notes) {
    applyChatNoteBudget(services::countChatNotes(notes));
}

void App::clearChatBufferPending() {
    if (!chat.splitPending || !chat.sendQueue.empty() || !pendingOperationIds.empty() || addressRefreshRequested ||
        refreshJobInFlight(static_cast<int>(Job::Addresses))) {
        return;
    }
    chat.splitPending = false;
}

}  // namespace quorvex
