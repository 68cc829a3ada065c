#pragma once
// The explorer page's state: one record for the whole run, touched only on
// the main thread and never reset when the user leaves the page, disconnects
// or switches wallets, so a search, a page position or an open block view is
// still there on return.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/pages/explorer/explorer_block_cache.h"

namespace quorvex::ui {

// The block the detail overlay shows, read from the node's getblock object.
struct ExplorerBlockDetail {
    int height = 0;
    std::string hash;
    std::int64_t time = 0;
    int confirmations = 0;
    int size = 0;
    double difficulty = 0.0;
    std::string bits;
    std::string merkleRoot;
    std::string previousHash;  // empty for the first block
    std::string nextHash;      // empty at the tip
    std::vector<std::string> txids;  // block order
};

// The detail overlay's part of the state, shared with the search and the
// recent-blocks table.
struct ExplorerDetailState {
    ExplorerBlockDetail block;
    bool detailLoading = false;  // a block fetch is pending
    bool detailOpen = false;     // the overlay shows block
    bool lookupPending = false;  // a block fetch or a search lookup is pending
    std::string lastError;       // shown under the search bar
    nlohmann::json txDetail;     // the node's verbose transaction, or null
    std::string txDetailTxid;    // the transaction txDetail describes
    std::string txRequested;     // the latest transaction fetch posted
    bool txLoading = false;
    int expandedTx = -1;  // row index, -1 none
    // A transaction the search found: its row is expanded with this answer
    // once its block's detail arrives.
    std::string focusTxid;
    nlohmann::json focusTx;
};

struct ExplorerPageState {
    ExplorerDetailState detail;
};

ExplorerPageState& explorerPageState();

}  // namespace quorvex::ui
