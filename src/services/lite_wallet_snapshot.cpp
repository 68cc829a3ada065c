/*
 * Copies a lite wallet model into the shared WalletState. Each part (balances, addresses,
 * transactions, sync status, encryption) is written only when the model's matching flag says it
 * was read. State that is not written keeps its earlier values. Amounts arrive in base units and
 * are divided by 1e8 to give coins.
 */
#include "services/lite_wallet_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

namespace quorvex::services {

namespace {

constexpr double kBaseUnitsPerCoin = 100000000.0;

double coins(std::uint64_t units) { return static_cast<double>(units) / kBaseUnitsPerCoin; }
double coins(std::int64_t units) { return static_cast<double>(units) / kBaseUnitsPerCoin; }

// Block counts above the int range are held at its maximum.
int clampInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

void writeAddresses(const wallet::LiteWalletModel& m, WalletState& s) {
    std::unordered_map<std::string, std::uint64_t> sums;
    std::unordered_map<std::string, double> previous;
    // With notes, a balance is the sum of its address's notes that are unspent, not awaiting a
    // spend and not pending.
    if (m.hasNotes) {
        for (const wallet::LiteNote& n : m.notes)
            if (!n.spent && !n.unconfirmedSpent && !n.pending) sums[n.address] += n.value;
    } else {
        // Without notes, each address keeps the balance it had before the lists are cleared.
        for (const AddressInfo& a : s.addresses) previous[a.address] = a.balance;
    }
    s.addresses.clear();
    s.zAddresses.clear();
    s.tAddresses.clear();
    for (const wallet::LiteBundleAddress& a : m.addresses) {
        AddressInfo info(a.address);
        const bool shielded = a.kind == wallet::LiteAddressKind::Shielded;
        info.type = shielded ? "shielded" : "transparent";
        info.spendable = a.spendable.value_or(true);
        // With notes, an address that has no qualifying note is left at the default balance of
        // AddressInfo.
        if (const auto it = sums.find(a.address); it != sums.end()) {
            info.balance = coins(it->second);
        } else if (!m.hasNotes) {
            const auto old = previous.find(a.address);
            info.balance = old != previous.end() ? old->second : 0.0;
        }
        // The lite model gives no separate confirmed figure.
        info.confirmedBalance = info.balance;
        (shielded ? s.zAddresses : s.tAddresses).push_back(info);
        s.addresses.push_back(std::move(info));
    }
}

TransactionInfo transactionOf(const wallet::LiteBundleTransaction& t, const wallet::LiteWalletModel& m) {
    TransactionInfo tx;
    tx.txid = t.txid;
    if (t.kind == wallet::LiteTxKind::Send) tx.type = "send";
    else if (t.kind == wallet::LiteTxKind::Receive) tx.type = "receive";
    else tx.type = t.signedAmount < 0 ? "send" : "receive";
    tx.timestamp = t.datetime;
    tx.amount = coins(t.amount);
    tx.address = t.address;
    tx.memo = t.memo;
    // A send that has no address of its own shows its first output's address, and that output's
    // memo when its own memo is empty.
    if (tx.type == "send" && tx.address.empty() && !t.outputs.empty()) {
        tx.address = t.outputs.front().address;
        if (tx.memo.empty()) tx.memo = t.outputs.front().memo;
    }
    if (t.unconfirmed) {
        tx.confirmations = 0;
    } else if (t.blockHeight && m.hasSyncStatus && m.totalBlocks != 0) {
        // Halving the cap keeps tip + 1 from overflowing.
        const std::int64_t tip = static_cast<std::int64_t>(std::min<std::uint64_t>(m.totalBlocks, INT64_MAX / 2));
        // With tip 100 and height 95, confirmations are 6. A height above tip + 1 gives a negative
        // value, which is shown as 0.
        const std::int64_t confirmations = tip + 1 - *t.blockHeight;
        tx.confirmations = confirmations < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(confirmations, INT32_MAX));
    } else {
        // A confirmed transaction with no height or known tip is shown with one confirmation.
        tx.confirmations = 1;
    }
    return tx;
}

}  // namespace

void buildWalletSnapshot(const wallet::LiteWalletModel& m, WalletState& s) {
    if (m.hasBalance) {
        // Confirmed figures equal the totals because the model gives no separate confirmed
        // amounts.
        s.shieldedBalance = s.confirmedShielded = coins(m.zbalance);
        s.transparentBalance = s.confirmedTransparent = coins(m.tbalance);
        s.totalBalance = s.confirmedTotal = coins(m.totalBalance);
        s.unconfirmedBalance = coins(m.unconfirmed);
    }
    if (m.hasAddresses) writeAddresses(m, s);
    if (m.hasTransactions) {
        s.transactions.clear();
        s.transactions.reserve(m.transactions.size());
        for (const wallet::LiteBundleTransaction& t : m.transactions) s.transactions.push_back(transactionOf(t, m));
    }
    if (m.hasSyncStatus) {
        s.blocks = clampInt(m.syncedBlocks);
        s.headers = clampInt(m.totalBlocks);
        s.verificationProgress = m.progress;
        s.syncing = !m.syncComplete;
    }
    if (m.encryptionKnown) {
        s.encrypted = m.encrypted;
        s.locked = m.locked;
    }
}

}  // namespace quorvex::services
