#pragma once
// A second, private node that creates a brand-new seed wallet without touching
// the wallet the main node has open: own data folder, own port, no network.
#include <functional>
#include <string>

namespace quorvex::daemon {

struct IsolatedSeedWalletResult {
    bool ok = false;
    std::string mnemonic;    // secret: the caller wipes it after use
    std::string address;
    std::string tempFolder;  // set only when kept
    std::string error;
};

// Blocks for the whole run (tens of seconds, at most about 110 s): call it on
// a background thread, never twice at once.
IsolatedSeedWalletResult createSeedWalletViaIsolatedNode(bool keepWallet,
                                                         const std::function<void(const std::string&)>& onProgress);

// Folder of the run: <program data>/seed-migrate, its node data in QUORVEX/.
std::string isolatedSeedTempFolder();

// Ports tried for the isolated node, in ascending order.
inline constexpr int kIsolatedPortFirst = 21770;
inline constexpr int kIsolatedPortLast = 21899;

} // namespace quorvex::daemon
