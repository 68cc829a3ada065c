/*
 * Recognises wallet files by name alone, never reading their contents. listSiblingWalletFiles
 * walks a single folder, not its subfolders, and keeps the regular files that pass the prefix and
 * suffix rules; parseWalletBackupTimestamp pulls the digits out of a node backup's name.
 */
#include "wallet/wallet_file_names.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvex::wallet {

namespace {

constexpr std::string_view kWalletPrefix = "wallet";
constexpr std::string_view kLinkPrefix = "wallet-ip-";
constexpr std::string_view kDataSuffix = ".dat";
constexpr std::string_view kBackupSuffix = ".bak";
constexpr std::string_view kBackupPrefix = "wallet.";
// 19 digits could reach 9,999,999,999,999,999,999, past the signed 64-bit maximum of
// 9,223,372,036,854,775,807.
constexpr std::size_t kMaxBackupDigits = 18; // always fits a signed 64-bit number

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

} // namespace

std::vector<std::string> listSiblingWalletFiles(const std::string& folder, const std::string& exclude,
                                                bool includeBackups) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    // Paths are UTF-8 bytes on this platform, as the callers hand them over.
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) return out;
    // The error-code increment never throws; a failed step ends the loop with the paths gathered
    // so far.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        // ".bak" is as long as ".dat", so this drops names that are a bare suffix with either one.
        if (name.size() <= kDataSuffix.size()) continue;
        if (!endsWith(name, kDataSuffix) && !(includeBackups && endsWith(name, kBackupSuffix))) continue;
        // "wallet-ip-..." also starts with "wallet", so it needs its own test after the prefix
        // check.
        if (!name.starts_with(kWalletPrefix) || name.starts_with(kLinkPrefix)) continue;
        if (!exclude.empty() && name == exclude) continue;
        std::error_code typeError;
        // This type check follows links, and an error in it only skips the entry.
        if (!entry.is_regular_file(typeError)) continue;
        out.push_back(entry.path().string());
    }
    return out;
}

std::int64_t parseWalletBackupTimestamp(const std::string& name) {
    if (!name.starts_with(kBackupPrefix)) return -1;
    // "wallet.bak" (10 bytes) and "wallet..bak" (11 bytes) are refused: at least one character
    // must sit between "wallet." and ".bak".
    if (name.size() <= kBackupPrefix.size() + kBackupSuffix.size() || !endsWith(name, kBackupSuffix)) return -1;
    std::string_view digits(name);
    digits = digits.substr(kBackupPrefix.size(), name.size() - kBackupPrefix.size() - kBackupSuffix.size());
    if (digits.empty() || digits.size() > kMaxBackupDigits) return -1;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        // E.g. "wallet.0042.bak" gives 42.
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace quorvex::wallet
