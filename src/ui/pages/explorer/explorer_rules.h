#pragma once
// The explorer's decisions and readings as plain functions: what the node's
// block and transaction objects say, and how each answer and click moves the
// page state. No ImGui, no node: tests drive them by tables.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
// string elements of "tx". A wrong type throws nlohmann's type error. The
// bits, drawn as they come, lose control characters.
ExplorerBlockDetail readBlockDetail(const nlohmann::json& block);

// One output of a verbose transaction: its index, the first address of its
// script (empty: a shielded output, shown as "Shielded"; without control
// characters) and its value.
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

// ---- The search bar ----

inline constexpr double kSearchPause = 0.35;  // seconds without typing before a height or hash runs

enum class QueryKind { Empty, Height, Hash, FreeText };
// The text without leading and trailing space characters (only spaces).
std::string trimSpaces(std::string_view text);
// Digits only: a height; 64 hexadecimal characters: a hash; else free text.
QueryKind classifyQuery(std::string_view query);
// The height a height query anchors the table at: the typed height (0 is the
// genesis block), the chain height when the chain (1 or more) is lower; a
// value beyond int counts as above the chain.
int heightQueryTarget(std::string_view digits, int chainHeight);

enum class SearchStep { None, Run, Cleared };
// One frame of the field: whether the text was edited, Enter pressed or the
// button clicked, at ImGui time now. Reads st.searchQuery; keeps the pending
// edit, the last search and (when the field was emptied) the table's anchor.
// Run: the query runs now (runSearch).
SearchStep stepSearchBar(ExplorerPageState& st, bool edited, bool submitted, double now);

enum class SearchAction { None, Lookup, OpenBlock };
// Runs st.searchQuery: a height anchors the table and marks its row when the
// block is on the chain; submitted with Enter or the button while connected
// (with a worker), that block opens too (OpenBlock: st.searchTargetHeight).
// A height typed and left alone only moves the table: it may be half typed.
// A hash asks for a lookup while connected (with a worker); free text and a
// hash while not connected leave their error text.
SearchAction runSearch(ExplorerPageState& st, int chainHeight, bool connected, bool haveWorker,
                       bool submitted = false);

// What the lookup of a hash found: a block (getblock) or a transaction
// (getrawtransaction, verbose).
struct LookupAnswer {
    bool foundBlock = false;
    nlohmann::json block;
    bool foundTx = false;
    nlohmann::json tx;
};
// Applies the lookup of hash posted with serial (st.lookupSerial then): a
// block anchors the table at its height, marks its row and opens (returns
// its height to fetch); a transaction in a block anchors the table there and
// its block opens with the transaction's row expanded (returns that height);
// one still in the mempool, or nothing found, leaves an error text.
// kNothingToOpen: nothing to fetch. The answer to an older lookup is dropped
// (the newer one is still out), and so is the last one's when a later search
// replaced it; it then only ends the waiting.
inline constexpr int kNothingToOpen = -1;
int applyLookup(ExplorerPageState& st, const std::string& hash, const LookupAnswer& answer, std::uint64_t serial);

// ---- The recent-blocks table ----

// Rows of rowHeight that cover rowsHeight, at least 1.
int pageSizeFor(float rowsHeight, float rowHeight);

struct PagePlan {
    int top = 0;       // the height page 0 starts at
    int lastPage = 0;
    int page = 0;      // the requested page, clamped to 0..lastPage
    std::vector<int> heights;      // this page, counting down to the genesis block (0) at most
    std::vector<int> nextHeights;  // the page after it; empty on the last page
};
PagePlan planPage(int chainHeight, int targetHeight, int page, int pageSize);

inline constexpr double kFetchRetrySeconds = 5.0;
// Whether a height may be fetched at steady second now: never tried, or its
// last fetch failed at least kFetchRetrySeconds ago.
bool fetchDue(const std::map<int, double>& failedAt, int height, double now);

// After a round of block fetches that brought nothing usable the table asks
// one height at a time, and waits longer after each such round: 5 s, 10 s,
// 20 s and so on, at most kFetchPauseMax. A stored block ends the waiting.
inline constexpr double kFetchPauseMax = 60.0;
// The pause after strikes failed rounds (0 for none).
double fetchPause(int strikes);

enum class FetchOutcome { Stored, NoAnswer, Refused };
// What the table's fetch of the block at height (posted in round) came to,
// at steady second now. A failure counts as a strike only for the first
// answer of its round that failed: fetches posted together are one round.
void noteFetchOutcome(ExplorerFetchPacing& p, int height, std::uint64_t round, FetchOutcome outcome, double now);
// Which of the heights to fetch (in the table's order) to post now, with
// inFlight fetches under way: every due one while nothing failed; after a
// failed round only the first, once nothing is under way and the pause has
// passed.
std::vector<int> heightsToPost(const ExplorerFetchPacing& p, const std::vector<int>& wanted, std::size_t inFlight,
                               double now);
// The node's answers are for other blocks, or not blocks at all: the page
// says so until one is stored.
bool answersMismatch(const ExplorerFetchPacing& p);

using CachedRange = std::map<int, ExplorerCachedBlock>;
// The heights to ask the node for: the page's missing ones; only when none is
// missing, the next page's (readNext reads the cache between two heights).
std::vector<int> heightsToFetch(const PagePlan& plan, const CachedRange& pageCached,
                                const std::function<CachedRange(int, int)>& readNext);

// "%lld sec ago", "min", "hr" or "days", from the block's time to now; a
// time in the future is 0 seconds ago.
std::string blockAge(std::int64_t now, std::int64_t time);

// getblock's object for the block asked for (its height and the hash
// getblockhash gave) as the row the table stores: nothing when it describes
// another block, or a member the row shows (height, hash, time, size,
// difficulty, tx) is missing or of the wrong kind; such an answer is never
// stored, not even in part. why gets the reason.
std::optional<ExplorerCachedBlock> readBlockRow(const nlohmann::json& block, int height, const std::string& hash,
                                                std::string* why = nullptr);

struct MempoolSummary {
    int size = 0;
    std::int64_t bytes = 0;
};
// getmempoolinfo's object; throws on a wrong kind.
MempoolSummary readMempool(const nlohmann::json& info);

}  // namespace quorvex::ui::explorer
