#include "services/transaction_history_cache.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace quorvex {

std::string TransactionHistoryCache::buildWalletIdentity(const std::vector<std::string>& shielded,
                                                         const std::vector<std::string>& transparent) {
    std::vector<std::string> lines;
    lines.reserve(shielded.size() + transparent.size());
    for (const std::string& a : shielded) {
        if (!a.empty()) lines.push_back("z:" + a);
    }
    for (const std::string& a : transparent) {
        if (!a.empty()) lines.push_back("t:" + a);
    }
    if (lines.empty()) return {};
    std::sort(lines.begin(), lines.end());
    std::string identity = "wallet-addresses-v1\n";
    for (const std::string& line : lines) {
        identity += line;
        identity += '\n';
    }
    return identity;
}

std::string TransactionHistoryCache::walletHash(const std::string& text) {
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data(), digest.size() * 2);
}

}  // namespace quorvex
