#pragma once
// The App's picture of the connected node and wallet. Only the main thread
// writes it. The node refresh fills in the rest of the picture; these are
// the fields the node actions and the shutdown read and write.
#include <cstdint>
#include <string>

namespace quorvex {

struct WalletState {
    // ---- Rescan ----
    bool rescanning = false;
    float rescanProgress = 0.0f;  // 0..1
    std::string rescanStatus;

    // ---- Node ----
    std::int32_t version = 0;  // getinfo "version"; 0 until the node has answered
};

}  // namespace quorvex
