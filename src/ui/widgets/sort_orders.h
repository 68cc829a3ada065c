#pragma once
// Orders that several lists share: file and folder names in the pickers,
// price candles by open time, and the rows of the wallets dialog. The first
// two sort with std::sort (ties in no particular order), the rows with
// std::stable_sort so equal keys keep the dialog's list order.
#include "util/candle_order.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {

// Byte-wise after ASCII lower-casing (only A to Z change); a proper prefix
// comes first. Bytes above 0x7F compare as unsigned values, unfolded.
bool caseInsensitiveLess(std::string_view a, std::string_view b);
void sortCaseInsensitive(std::vector<std::string>& names);

// Price candles ascending by open time (util/candle_order.h).
using util::sortCandlesByTime;

// Row i before row j: the row whose flag is set (the open wallet) first,
// whatever the direction; otherwise by key, ascending or descending. Keys may
// hold the bits of a non-negative double, which order as the numbers do.
bool walletRowLess(int i, int j, const std::vector<std::uint8_t>& flags, const std::vector<std::int64_t>& keys,
                   bool descending);
// Sorts row indices into flags and keys (both of the same length; every
// index must be below it). Rows that compare equal keep their index order.
void stableSortWalletRows(std::vector<int>& indices, const std::vector<std::uint8_t>& flags,
                          const std::vector<std::int64_t>& keys, bool descending);

}  // namespace quorvex::ui
