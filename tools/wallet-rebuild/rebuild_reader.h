#pragma once
// Salvages the readable records of a wallet file for the rebuild tool.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bdbpage/page_reader.h"

namespace quorvex::wallet {

// The tool reads at most this much of a source wallet.
inline constexpr std::uint64_t kRebuildReadCap = 536870912; // 512 MiB

// Key and value bytes of one record; any byte value, NUL included.
struct WalletRecord {
    std::string_view key; // never empty
    std::string_view value;
};

struct WalletReadResult {
    bool ok = false;       // readable, and every walk ended within the limits
    bool complete = false; // the whole file was read
    // The records point into the file image, which the result keeps alive:
    // a million records then cost no copies and no heap blocks of their own.
    WalletImage image;
    std::vector<WalletRecord> records;
    std::int32_t keyRecords = 0;      // copied pairs naming a key or seed record
    std::int32_t skippedOverflow = 0; // pairs with a usable key whose value was not copied
};

// True when a key's type name equals literal exactly (length and bytes).
bool isRecordType(std::size_t nameLength, const std::uint8_t* name, const char* literal);

// True when a key names one of the key or seed record types.
bool isKeyOrSeedRecord(const std::uint8_t* key, std::size_t keyLength);

// Copies every pair stored whole on a leaf page, in walk order. Never throws:
// unreadable input, exhausted memory or a walk limit leave ok false.
WalletReadResult readSourceWallet(const std::string& path, std::uint64_t maxBytes);
WalletReadResult readWalletRecords(WalletImage image, WalletWalkLimits limits = {});

} // namespace quorvex::wallet
