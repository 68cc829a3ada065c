#pragma once
// The per-wallet transaction history cache. For now it holds only what names
// a wallet: the identity text of its address set and the hash of that text,
// by which the cache, the wallet index and per-wallet page data tell wallets
// apart.
#include <string>
#include <vector>

namespace quorvex {

class TransactionHistoryCache {
public:
    // Empty for a wallet without addresses; otherwise "wallet-addresses-v1"
    // and a line feed, then one "z:<address>" or "t:<address>" line per
    // non-empty address, sorted by bytes, each ended by a line feed. The
    // order in which the node lists its addresses does not matter.
    static std::string buildWalletIdentity(const std::vector<std::string>& shielded,
                                           const std::vector<std::string>& transparent);
    // BLAKE2b-256 of the text (no key), as 64 lower-case hex digits.
    static std::string walletHash(const std::string& text);
};

}  // namespace quorvex
