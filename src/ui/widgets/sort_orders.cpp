/*
 * Sorting helpers shared by the pickers and the wallets dialog. Names are compared with ASCII case
 * folding and sorted with std::sort. Wallet rows are sorted as indices with std::stable_sort, the
 * flagged row first and the rest by a 64-bit key.
 */
#include "ui/widgets/sort_orders.h"

namespace quorvex::ui {

namespace {

unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

bool caseInsensitiveLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = asciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char cb = asciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    // When one name is a prefix of the other, the shorter one comes first, so "Data" sorts before
    // "data2". Equal lengths give false both ways, which is a tie.
    return a.size() < b.size();
}

void sortCaseInsensitive(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return caseInsensitiveLess(a, b); });
}

bool walletRowLess(int i, int j, const std::vector<std::uint8_t>& flags, const std::vector<std::int64_t>& keys,
                   bool descending) {
    const bool fi = flags[static_cast<std::size_t>(i)] != 0;
    const bool fj = flags[static_cast<std::size_t>(j)] != 0;
    // fi is true only when row i is flagged and row j is not. The flagged row therefore leads
    // whichever direction is chosen.
    if (fi != fj) return fi;
    const std::int64_t ki = keys[static_cast<std::size_t>(i)];
    const std::int64_t kj = keys[static_cast<std::size_t>(j)];
    return descending ? kj < ki : ki < kj;
}

void stableSortWalletRows(std::vector<int>& indices, const std::vector<std::uint8_t>& flags,
                          const std::vector<std::int64_t>& keys, bool descending) {
    std::stable_sort(indices.begin(), indices.end(),
                     [&](int i, int j) { return walletRowLess(i, j, flags, keys, descending); });
}

}  // namespace quorvex::ui
