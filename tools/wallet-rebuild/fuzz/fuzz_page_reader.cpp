// libFuzzer entry: any byte string is a wallet file image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rebuild_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::wallet;
    WalletImage image = WalletImage::fromBytes(std::span<const std::uint8_t>(data, size), size);
    // Small limits keep each run short; the walk logic is the same.
    WalletReadResult result = readWalletRecords(image, WalletWalkLimits{20000, 100000});
    for (const auto& record : result.records)
        if (record.key.empty()) __builtin_trap();
    return 0;
}
