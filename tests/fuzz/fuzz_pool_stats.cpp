// Fuzz entry: any byte string is a pool's statistics answer, read in both
// formats for the pool the catalogue knows and for others. Nothing throws;
// a figure not found reads as 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "util/pool_stats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::util;
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (std::int32_t format : {0, 1}) {
        for (const char* pool : {"quorvex", "a", ""}) {
            bool found = true;
            const double rate = readPoolHashrate(format, body, pool, found);
            if (!found && rate != 0.0) __builtin_trap();
            found = true;
            const double fee = readPoolFee(format, body, pool, found);
            if (!found && fee != 0.0) __builtin_trap();
        }
    }
    return 0;
}
