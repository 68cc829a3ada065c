#pragma once
// A cheap look at wallet files too large or too damaged for a summary: the
// magic number, then a streamed search of the raw bytes for the names of a few
// telling record types. A hit may come from a deleted record or a free page;
// a miss in an incomplete scan says nothing.
#include <cstdint>
#include <string>

namespace quorvex::wallet {

// Probe cap of the wallet restore and rebuild tasks; the wallets dialog's
// listing probes up to kWalletSummaryCap per file.
inline constexpr std::uint64_t kWalletProbeTaskCap = 0x6000000; // 96 MiB

struct WalletFileProbe {
    bool isBerkeleyDb = false;    // the btree magic at offset 12, in either byte order
    bool encrypted = false;       // an mkey record's name was found
    bool hasHdSeed = false;       // hdseed, chdseed or hdchain
    bool hasShieldedKeys = false; // zkey, czkey, sapzkey or csapzkey
    bool complete = false;        // reached the end of the file, or found all three
    std::uint64_t bytesScanned = 0;
};

// Scans at most maxBytes from offset 0 of the file at path (UTF-8), in 1 MiB
// chunks. Never throws and never logs; an unreadable file or one without the
// magic gives the all-zero probe.
WalletFileProbe probeWalletFile(const std::string& path, std::uint64_t maxBytes);

} // namespace quorvex::wallet
