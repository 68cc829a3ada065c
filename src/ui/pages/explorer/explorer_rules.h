#pragma once
// The explorer's decisions and readings as plain functions: what the node's
// block and transaction objects say, and how each answer and click moves the
// page state. No ImGui, no node: tests drive them by tables.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/pages/explorer/explorer_state.h"

namespace quorvex::ui::explorer {

// Rows of a block's transaction list, and of a transaction's outputs, shown
// at most.
inline constexpr int kMaxListedRows = 100;

// ---- Readings ----

// getblock's object: height, hash, time, size, difficulty and bits with
// defaults (the result must be an object); confirmations, merkle root,
// previous and next hash only when present, and then of the right type; the
// string elements of "tx". A wrong type throws nlohmann's type error.
ExplorerBlockDetail readBlockDetail(const nlohmann::json& block);

// One output of a verbose transaction: its index, the first address of its
// script (empty: a shielded output, shown as "Shielded") and its value.
struct TxOutput {
    int n = 0;
    std::string address;
    double value = 0.0;
};
// What the expanded row shows of a verbose transaction. Never throws: a
// member of the wrong kind reads as absent.
struct TxView {
    bool hasSize = false;
    int size = 0;
    bool hasOutputs = false;
    int outputCount = 0;  // all of them; outputs holds the first kMaxListedRows
    std::vector<TxOutput> outputs;
};
TxView readTxView(const nlohmann::json& tx);

// ---- The detail overlay's state steps ----

// A block fetch is posted.
void beginBlockDetail(ExplorerDetailState& s);
// The block fetch's answer: an error text, or the block object (null: an
// invalid answer). Clears the flags first; a block of the wrong shape then
// throws and leaves the overlay as it was.
void applyBlockDetail(ExplorerDetailState& s, const nlohmann::json& block, const std::string& error);

// A left click on transaction row index: true when its transaction must be
// fetched (it was not the expanded row, which a click collapses instead).
bool clickTxRow(ExplorerDetailState& s, int index);
// A transaction fetch for txid is posted.
void beginTxDetail(ExplorerDetailState& s, const std::string& txid);
// The answer for txid (null when the fetch failed). An answer for any but the
// latest fetch is dropped: a late answer never shows under another row.
void applyTxDetail(ExplorerDetailState& s, const std::string& txid, nlohmann::json tx);
// The transaction shown under the expanded row of txid; null when there is
// none for that transaction.
const nlohmann::json* shownTx(const ExplorerDetailState& s, const std::string& txid);
// Whether the row of txid waits for its transaction.
bool txRowLoading(const ExplorerDetailState& s, const std::string& txid);

}  // namespace quorvex::ui::explorer
