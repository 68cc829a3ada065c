#pragma once
// What a wallet file holds, read page by page without a database library and
// without the node: key, name and transaction counts, encryption, the HD seed
// kind and the oldest key's creation time. Used before a wallet file is put in
// front of the node (restore, rebuild, the sibling scan, the wallets dialog).
#include <cstdint>
#include <string>

namespace quorvex::wallet {

// Read cap of the wallets dialog's listing (per file), the rebuilt-file check
// and the funded-sibling scan.
inline constexpr std::uint64_t kWalletSummaryCap = 0x10000000; // 256 MiB

struct WalletFileSummary {
    bool ok = false;       // every tree walked to the end within the limits
    bool complete = false; // the bytes read are the whole file
    std::uint32_t transparentKeys = 0; // key, wkey, ckey
    std::uint32_t shieldedKeys = 0;    // zkey, czkey, sapzkey, csapzkey
    std::uint32_t names = 0;           // address-book names
    std::uint32_t transactions = 0;    // tx
    std::int64_t earliestKeyTime = 0;  // smallest positive keymeta time, 0 when none
    bool encrypted = false;            // an mkey record was seen
    bool hd = false;                   // an hdseed, chdseed or hdchain record was seen
    std::int32_t seedKind = 0;         // 0 undetermined, 1 seed-phrase wallet, 2 HD without a phrase
    std::uint64_t bytesRead = 0;       // at most the cap
};

inline constexpr std::int32_t kSeedKindUnknown = 0;
inline constexpr std::int32_t kSeedKindPhrase = 1;
inline constexpr std::int32_t kSeedKindHdOnly = 2;

// Reads at most maxBytes of the file at path (UTF-8) and counts its records.
// Never throws and never logs: an unreadable or too small file gives the
// all-zero summary; a bad meta page leaves ok false with bytesRead and
// complete set; a walk limit leaves ok false with the counts gathered so far.
WalletFileSummary summarizeWalletFile(const std::string& path, std::uint64_t maxBytes);

} // namespace quorvex::wallet
