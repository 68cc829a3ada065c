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
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key = "w:";
    for (const unsigned char b : bytes) {
        key.push_back(kHex[b >> 4]);
        key.push_back(kHex[b & 0x0F]);
    }
    WalletIndexEntry entry;
    if (const WalletIndexEntry* stored = walletIndex.find(file)) entry = *stored;
    entry.file = file;
    if (entry.name.empty()) entry.name = file;
    entry.scopeId = key;
    if (walletIndex.upsert(entry)) walletIndex.save();
    return key;
}

}  // namespace quorvex
