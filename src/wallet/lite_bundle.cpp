/*
 * Copies one refresh snapshot into a wallet model, section by section, and records any issues
 * beside it. mapLiteRefreshData does all the work; buildLiteSnapshotBundle only passes it the
 * result's snapshot. A section is copied only when its has-flag is set in the snapshot. A bundle
 * with no section at all fails with an EmptyBundle issue. A bundle from an incomplete snapshot
 * still succeeds but carries an IncompleteBundle issue. The three name functions turn enum values
 * into fixed text, with a fallback for any value no case names.
 */
#include "wallet/lite_bundle.h"

#include <limits>
#include <utility>

namespace quorvex::wallet {

const char* liteBundleIssueKindName(LiteBundleIssueKind kind) {
    switch (kind) {
        case LiteBundleIssueKind::EmptyBundle: return "EmptyBundle";
        case LiteBundleIssueKind::IncompleteBundle: return "IncompleteBundle";
    }
    return "Unknown";
}

const char* liteAddressKindName(LiteAddressKind kind) {
    switch (kind) {
        case LiteAddressKind::Shielded: return "shielded";
        case LiteAddressKind::Transparent: return "transparent";
    }
    return "unknown";
}

const char* liteBundleTxKindName(LiteTxKind kind) {
    switch (kind) {
        case LiteTxKind::Send: return "send";
        case LiteTxKind::Receive: return "receive";
        case LiteTxKind::Unknown: break;
    }
    return "unknown";
}

void LiteSnapshotBundle::addIssue(LiteBundleIssueKind kind, std::string message) {
    issues.push_back(LiteBundleIssue{kind, std::move(message)});
}

LiteSnapshotBundle mapLiteRefreshData(const LiteSyncSnapshot& s) {
    LiteSnapshotBundle b;
    LiteWalletModel& m = b.model;
    m.complete = s.complete;
    m.parsedReplies = s.parsedReplies;
    if (s.hasInfo) {
        m.hasInfo = true;
        m.chainName = s.info.chainName;
        m.version = s.info.version;
        m.vendor = s.info.vendor;
        m.latestBlockHeight = s.info.latestBlockHeight;
        m.difficulty = s.info.difficulty;
        m.longestChain = s.info.longestChain;
        m.notarized = s.info.notarized;
    }
    if (s.hasHeight) {
        m.hasHeight = true;
        m.height = s.height;
    }
    if (s.hasBalance) {
        m.hasBalance = true;
        m.tbalance = s.tbalance;
        m.zbalance = s.zbalance;
        m.unconfirmed = s.unconfirmed;
        m.verifiedZbalance = s.verifiedZbalance;
        m.spendableZbalance = s.spendableZbalance;
        // totalBalance is transparent plus shielded only; unconfirmed and the verified and
        // spendable figures stay separate and are not added in.
        m.totalBalance = s.tbalance + s.zbalance;
    }
    if (s.hasAddresses) {
        m.hasAddresses = true;
        // Shielded addresses come first, then transparent ones, each in snapshot order, and
        // spendable is left unset on every entry.
        m.addresses.reserve(s.zAddresses.size() + s.tAddresses.size());
        for (const std::string& a : s.zAddresses) m.addresses.push_back({a, LiteAddressKind::Shielded, std::nullopt});
        for (const std::string& a : s.tAddresses) m.addresses.push_back({a, LiteAddressKind::Transparent, std::nullopt});
    }
    if (s.hasNotes) {
        m.hasNotes = true;
        // The four note lists are appended in a fixed order (unspent notes, utxos, pending notes,
        // pending utxos) with no merging or deduplication.
        m.notes.reserve(s.unspentNotes.size() + s.utxos.size() + s.pendingNotes.size() + s.pendingUtxos.size());
        for (const auto* list : {&s.unspentNotes, &s.utxos, &s.pendingNotes, &s.pendingUtxos})
            m.notes.insert(m.notes.end(), list->begin(), list->end());
    }
    if (s.hasTransactions) {
        m.hasTransactions = true;
        m.transactions.reserve(s.transactions.size());
        for (const LiteTransaction& t : s.transactions) {
            LiteBundleTransaction& bt = m.transactions.emplace_back();
            bt.txid = t.txid;
            // The kind is range-checked through its underlying integer: values 0 through 2 are
            // kept as they are, and any other value cast into the enum becomes Unknown.
            const auto kind = static_cast<std::int32_t>(t.kind);
            bt.kind = kind >= 0 && kind <= 2 ? t.kind : LiteTxKind::Unknown;
            bt.datetime = t.datetime;
            bt.blockHeight = t.blockHeight;
            bt.unconfirmed = t.unconfirmed;
            bt.address = t.address;
            bt.amount = t.amount;
            // The parser refuses INT64_MIN; should one arrive anyway it stays
            // as it is rather than overflow in the negation.
            const bool negate = bt.kind == LiteTxKind::Send && t.amount != std::numeric_limits<std::int64_t>::min();
            // Example: a send of 1500 gets signedAmount -1500, while a receive or an Unknown of
            // 1500 keeps 1500; amount itself is never negated.
            bt.signedAmount = negate ? -t.amount : t.amount;
            bt.memo = t.memo;
            bt.position = t.position;
            bt.outputs = t.outputs;
        }
    }
    if (s.hasSyncStatus) {
        m.hasSyncStatus = true;
        m.syncedBlocks = s.syncedBlocks;
        m.totalBlocks = s.totalBlocks;
        m.progress = s.progress;
        m.syncComplete = s.syncComplete;
    }
    // Only the has-flags count here, so complete or parsedReplies set on their own do not make a
    // usable bundle.
    const bool anyPart = m.hasInfo || m.hasHeight || m.hasBalance || m.hasAddresses || m.hasNotes ||
                         m.hasTransactions || m.hasSyncStatus;
    if (!anyPart) {
        b.addIssue(LiteBundleIssueKind::EmptyBundle, "lite refresh bundle has no mappable fields");
        // lastError mirrors the single issue's message, and ok stays false.
        b.lastError = b.issues.back().message;
        return b;
    }
    // A partial snapshot still yields ok true; the issue only flags it.
    if (!m.complete) b.addIssue(LiteBundleIssueKind::IncompleteBundle, "lite refresh bundle is partial");
    b.ok = true;
    return b;
}

LiteSnapshotBundle buildLiteSnapshotBundle(const LiteRefreshResult& result) { return mapLiteRefreshData(result.snapshot); }

}  // namespace quorvex::wallet
