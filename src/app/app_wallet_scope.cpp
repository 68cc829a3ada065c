// The open wallet's scope key: what ties a contact to one wallet file.
#include "app/app.h"

#include "util/settings.h"

namespace quorvex {

// Returns the active wallet file's stored scope id if it has one; otherwise makes a random one
// with the "w:" prefix and records it in the wallet index, so later calls return the same key. It
// returns empty without settings or an active file.
std::string App::walletScopeKey() {
    if (!settings || settings->active_wallet_file.empty()) return {};
    const std::string& file = settings->active_wallet_file;
    if (const WalletIndexEntry* stored = walletIndex.find(file); stored && !stored->scopeId.empty())
        return stored->scopeId;

    const std::string key = randomHexId("w:", 16);
    if (key.empty()) return {};
    WalletIndexEntry entry;
    if (const WalletIndexEntry* stored = walletIndex.find(file)) entry = *stored;
    entry.file = file;
    if (entry.name.empty()) entry.name = file;
    entry.scopeId = key;
    // The index is written to disk only when upsert reports a change.
    if (walletIndex.upsert(entry)) walletIndex.save();
    return key;
}

// Entries without a scope id are skipped; the keys keep the index's order.
std::vector<std::string> App::knownWalletScopes() const {
    std::vector<std::string> keys;
    keys.reserve(walletIndex.entries.size());
    for (const WalletIndexEntry& entry : walletIndex.entries)
        if (!entry.scopeId.empty()) keys.push_back(entry.scopeId);
    return keys;
}

}  // namespace quorvex
