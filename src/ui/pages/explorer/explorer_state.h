#pragma once
// The explorer page's state: one record for the whole run, touched only on
// the main thread and never reset when the user leaves the page, disconnects
// or switches wallets, so a search, a page position or an open block view is
// still there on return.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "explorer/explorer_block_cache.h"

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

// The pacing of the recent-blocks table's fetches. Heights whose last fetch
// brought nothing usable wait a pause of their own, so a node that cannot
// give a block (pruned, failing, answering for another one) is not asked
// every frame; after a whole round failed the table asks one height at a
// time with a growing pause (explorer_rules.h).
struct ExplorerFetchPacing {
    std::map<int, double> failedAt;  // height -> steady second its last fetch failed
    int strikes = 0;                 // failed rounds since a block was last stored
    std::uint64_t round = 0;         // fetches carry the round they were posted in
    double lastFailureAt = -1.0;
    bool refused = false;  // the latest failure was an answer refused, not a missing one
};

struct ExplorerPageState {
    // The search bar.
    char searchBuffer[128] = {};
    std::string searchQuery;   // the field without leading and trailing spaces
    std::string lastSearch;    // the query of the last search that ran
    double lastEditTime = -1;  // ImGui time of the last edit while a search waits; -1 none
    // The recent-blocks table counts down from here; -1 (or above the chain)
    // is the tip.
    int searchTargetHeight = -1;
    // The block the standing search found: its row is marked; -1 none.
    int foundHeight = -1;
    // Counts the searches that ran (and clearings of the field); the lookup
    // posted last carries the count of its search. An answer to any other
    // lookup, or one a later search replaced, is not shown.
    std::uint64_t searchSerial = 0;
    std::uint64_t lookupSerial = 0;
    int recentPage = 0;
    int recentMaxPage = 0;
    // The free-text filter's cache search, re-run when the text changes.
    std::string filterQuery;
    std::vector<ExplorerCachedBlock> filterResults;
    // Node tasks under way.
    std::set<int> fetchingHeights;
    // How the table paces its block fetches after answers it could not use.
    ExplorerFetchPacing pacing;
    // The steady clock in seconds; empty: the system's (tests step their own).
    std::function<double()> clock;
    // Kinds of node answers refused so far (logged once each).
    std::set<std::string> refusalsLogged;
    bool tipCheckInFlight = false;
    bool mempoolLoading = false;
    int mempoolSize = 0;
    std::int64_t mempoolBytes = 0;

    ExplorerDetailState detail;
};

ExplorerPageState& explorerPageState();

}  // namespace quorvex::ui
