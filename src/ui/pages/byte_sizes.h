#pragma once
// Byte counts as the pages show them. Each page keeps its own units and
// precision, so each has its own function here. Pure: any thread.
#include <cstdint>
#include <string>

namespace quorvex::ui {

// Traffic totals of the network page: "%.1f GB" from 2^30 bytes, "%.1f MB"
// from 2^20, "%lld B" below 1024, else "%.0f KB"; "%.1f TB", "PB" and "EB"
// from 2^40, 2^50 and 2^60, so the largest count prints as "8.0 EB"; a
// negative count is 0 B.
std::string formatTrafficBytes(std::int64_t bytes);

// A block's size in the block information dialog: "%.2f MB" above 1,048,576
// bytes, "%.2f KB" above 1024, else "%d bytes".
std::string formatBlockSize(std::int32_t bytes);

}  // namespace quorvex::ui
