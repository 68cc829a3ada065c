#pragma once
// The wallet-file name rules shared by the rebuild task and the funded-sibling
// scan: which files beside the active wallet are wallets, and the number in a
// node backup's name ("wallet." + digits + ".bak").
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::wallet {

// Full paths (UTF-8) of the regular files in folder whose names start with
// "wallet" and end with ".dat" (or ".bak" when includeBackups), leaving out
// links to outside wallets ("wallet-ip-...") and the file named exclude. In
// directory order; empty when the folder cannot be read, partial when the
// listing fails part-way.
std::vector<std::string> listSiblingWalletFiles(const std::string& folder, const std::string& exclude,
                                                bool includeBackups);

// The number in "wallet.<1 to 18 digits>.bak", leading zeros allowed; -1 for
// any other name.
std::int64_t parseWalletBackupTimestamp(const std::string& name);

} // namespace quorvex::wallet
