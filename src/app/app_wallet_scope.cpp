// The open wallet's scope key: what ties a contact to one wallet file.
#include "app/app.h"

#include <sodium.h>

#include "util/settings.h"

namespace quorvex {

std::string App::walletScopeKey() {
    if (!settings || settings->active_wallet_file.empty()) return {};
    const std::string& file = settings->active_wallet_file;
    if (const WalletIndexEntry* stored = walletIndex.find(file); stored && !stored->scopeId.empty())
        return stored->scopeId;

    if (sodium_init() < 0) return {};
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[2 * sizeof bytes + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    const std::string key = std::string("w:") + hex;
    WalletIndexEntry entry;
    if (const WalletIndexEntry* stored = walletIndex.find(file)) entry = *stored;
    entry.file = file;
    if (entry.name.empty()) entry.name = file;
    entry.scopeId = key;
    if (walletIndex.upsert(entry)) walletIndex.save();
    return key;
}

}  // namespace quorvex
