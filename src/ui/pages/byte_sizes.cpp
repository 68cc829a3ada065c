/*
 * Turns byte counts into display strings by formatting into a 48-byte stack buffer. Traffic totals
 * step through binary units up to exabytes, and block sizes use their own thresholds and
 * precision.
 */
#include "ui/pages/byte_sizes.h"

#include <cstdio>

namespace quorvex::ui {

std::string formatTrafficBytes(std::int64_t bytes) {
    constexpr std::int64_t kKiB = 1024;
    constexpr std::int64_t kMiB = kKiB * 1024;
    constexpr std::int64_t kGiB = kMiB * 1024;
    constexpr std::int64_t kTiB = kGiB * 1024;
    constexpr std::int64_t kPiB = kTiB * 1024;
    constexpr std::int64_t kEiB = kPiB * 1024;
    char text[48];
    // Negative counts are clamped to 0 and print as "0 B".
    if (bytes < 0) bytes = 0;
    const auto b = static_cast<double>(bytes);
    if (bytes >= kEiB) {
        std::snprintf(text, sizeof(text), "%.1f EB", b / static_cast<double>(kEiB));
    } else if (bytes >= kPiB) {
        std::snprintf(text, sizeof(text), "%.1f PB", b / static_cast<double>(kPiB));
    } else if (bytes >= kTiB) {
        std::snprintf(text, sizeof(text), "%.1f TB", b / static_cast<double>(kTiB));
    } else if (bytes >= kGiB) {
        std::snprintf(text, sizeof(text), "%.1f GB", b / static_cast<double>(kGiB));
    } else if (bytes >= kMiB) {
        std::snprintf(text, sizeof(text), "%.1f MB", b / static_cast<double>(kMiB));
    } else if (bytes < kKiB) {
        std::snprintf(text, sizeof(text), "%lld B", static_cast<long long>(bytes));
    } else {
        // The kilobyte case rounds to a whole number: 1536 bytes print as "2 KB".
        std::snprintf(text, sizeof(text), "%.0f KB", b / static_cast<double>(kKiB));
    }
    return text;
}

std::string formatBlockSize(std::int32_t bytes) {
    char text[48];
    // The comparisons are strict, so exactly 1048576 bytes prints "1024.00 KB" and exactly 1024
    // prints "1024 bytes".
    if (bytes > 1048576) {
        std::snprintf(text, sizeof(text), "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    } else if (bytes > 1024) {
        std::snprintf(text, sizeof(text), "%.2f KB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof(text), "%d bytes", static_cast<int>(bytes));
    }
    return text;
}

}  // namespace quorvex::ui
