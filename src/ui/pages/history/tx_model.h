#pragma once
// The transactions page's model: the wallet's entries turned into list rows
// (a send and its receive at one of our own addresses become one row of a
// move between own addresses), ordered, filtered, searched and paged, plus
// the figures of the three summary cards, which add up the rows the list
// shows. Money is what moved: a move between own addresses (a shielding, an
// auto-shield, a transfer) costs the wallet only its fee. Merging and sorting
// are cached behind a fingerprint of the list, so a frame only pays for the
// fingerprint, the filter pass and one page of rows. No drawing; main thread
// only.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "services/wallet_records.h"

namespace quorvex {
struct WalletState;
}

namespace quorvex::ui {

enum TransactionTypeFilter : int {
    TransactionFilterAll = 0,
    TransactionFilterSent = 1,
    TransactionFilterReceived = 2,
    TransactionFilterMined = 3,
    TransactionFilterChat = 4,
};

enum TransactionSortOrder : int {
    TransactionSortDateNewest = 0,
    TransactionSortDateOldest = 1,
    TransactionSortAmountHigh = 2,
    TransactionSortAmountLow = 3,
};

// One list row. Indices point into the wallet state's transaction list.
struct TransactionRow {
    std::string txid;
    // The entry's type; for a move between own addresses "shield" (into a
    // shielded address) or "move" (into a transparent one).
    std::string type;
    double amount = 0.0;
    std::int64_t timestamp = 0;
    std::int32_t confirmations = 0;
    std::string address;  // merged: the receiving shielded address
    std::string from_address;
    std::string memo;
    std::int32_t sourceIndex = -1;  // the entry shown (merged: the send)
    std::int32_t sendIndex = -1;     // merged only
    std::int32_t receiveIndex = -1;  // merged only
    bool merged = false;
    // A chat message's row: the conversation's address (for a received one
    // the reply address its sender claims; the row's address stays the
    // node's); empty for other rows.
    std::string chatPeer;
    double fee = 0.0;      // what the transaction paid the network, when known
    bool ownMove = false;  // between own addresses: amount is what moved, unsigned

    bool operator==(const TransactionRow&) const = default;
};

// The row's identity, for what stays with a transaction while rows come and
// go: txid, type and address.
std::string transactionRowIdentity(const TransactionRow& row);

// What one row adds to the summary cards, in base units: a payment out its
// amount to SENT; a receipt its amount to RECEIVED; mined coins theirs to
// MINED. A payment out and a move between own addresses name the fee their
// transaction paid, which SENT counts once per transaction however many of
// its outputs have a row. Each flag says which card counts the row.
struct RowContribution {
    std::int64_t sent = 0;
    std::int64_t received = 0;
    std::int64_t mined = 0;
    std::int64_t fee = 0;
    bool sentRow = false;
    bool receivedRow = false;
    bool minedRow = false;

    bool operator==(const RowContribution&) const = default;
};
RowContribution rowContribution(const TransactionRow& row);

// The wallet's own addresses, which tell a move between them from a payment.
using OwnAddressSet = std::unordered_set<std::string>;
OwnAddressSet ownAddressSet(const WalletState& state);
// A hash of the same addresses, cheap enough for every frame.
std::uint64_t ownAddressKey(const WalletState& state);

// Counts and sums (coins, from whole base units) for the RECEIVED, SENT and
// MINED cards: the rows' contributions added up, each transaction's fee once
// (the largest its rows know; rows without a txid each count their own), and
// each card's count the transactions it holds, not their rows.
struct TransactionSummary {
    int receivedCount = 0;
    int sentCount = 0;
    int minedCount = 0;
    double receivedTotal = 0.0;
    double sentTotal = 0.0;
    double minedTotal = 0.0;

    bool operator==(const TransactionSummary&) const = default;
};

// Txids of the chat's messages, incoming and outgoing.
using ChatTxidSet = std::unordered_set<std::string>;

// Any list of messages with a `txid` text (the chat's message list); empty
// txids match nothing and are left out.
template <class Messages>
ChatTxidSet chatTransactionSet(const Messages& messages) {
    ChatTxidSet out;
    for (const auto& m : messages)
        if (!m.txid.empty()) out.insert(m.txid);
    return out;
}

// ---- Fingerprint and row key ----

// Over the entry count, the list's change time and, per entry, txid, amount
// bits, confirmations, timestamp, type, address and a known fee; memo and
// from_address are left out, so editing them rebuilds nothing.
std::uint64_t transactionListFingerprint(const std::vector<TransactionInfo>& transactions, std::int64_t changedAt);
// The wallet state's list with its change time (lastTransactionUpdate).
std::uint64_t transactionListFingerprint(const WalletState& state);
// The fingerprint mixed with the sort order: the rows' cache key.
std::uint64_t transactionRowKey(std::uint64_t fingerprint, int sortOrder);

// ---- Rows and summary ----

// The rows' contributions added up (the rows as buildTransactionRows makes them).
TransactionSummary computeTransactionSummary(const std::vector<TransactionInfo>& transactions,
                                             const OwnAddressSet* own = nullptr);
TransactionSummary summarizeTransactionRows(const std::vector<TransactionRow>& rows);
// Every entry gets a row (a merged pair shares one), sorted for the order.
// In a txid's entries a send merges with the receive at its own address, or,
// unless own shows the send went elsewhere, with the txid's first receive
// when that is at a shielded address. A lone send to an own address is a
// move too. A row whose memo is a chat header is a chat row (chatPeer set).
std::vector<TransactionRow> buildTransactionRows(const std::vector<TransactionInfo>& transactions, int sortOrder,
                                                 const OwnAddressSet* own = nullptr);
// True when a comes before b. An unknown order sorts as DateNewest.
bool compareTransactionRows(int sortOrder, const TransactionRow& a, const TransactionRow& b);

// The type filter, then the search (used as typed, ASCII case folded) over
// address, txid and memo; shield rows also match parts of "shielded". An
// unknown filter passes every row. Sent passes payments out and moves between
// own addresses (their fee left the wallet). Chat passes the chat set's txids
// and the chat rows.
bool isChatRow(const TransactionRow& row, const ChatTxidSet& chat);
bool transactionRowPasses(const TransactionRow& row, int typeFilter, std::string_view search, const ChatTxidSet& chat);
// Indices of the rows that pass, in row order.
std::vector<int> filterTransactionRows(const std::vector<TransactionRow>& rows, int typeFilter,
                                       std::string_view search, const ChatTxidSet& chat);

// ---- Paging ----

inline constexpr int kDefaultTransactionRowsPerPage = 50;
inline constexpr int kMinTransactionRowsPerPage = 10;

// The schema's rows-per-page size: negative (absent) gives 50, otherwise its
// whole part but at least 10.
int transactionRowsPerPage(float schemaSize);
// searchLength + filter x 1000003 + sort x 7919 + filtered x 31, wrapping as
// 32-bit integers do.
std::int32_t transactionPageSignature(int searchLength, int typeFilter, int sortOrder, int filteredCount);

struct TransactionPageView {
    int rowsPerPage = kDefaultTransactionRowsPerPage;
    int pageCount = 1;   // at least 1
    int page = 0;        // after the reset or clamp
    int begin = 0;       // first filtered position shown
    int end = 0;         // one past the last
};

// A changed signature returns to page 0 (and is stored); otherwise the page
// is clamped into range. page and signature are the page's own state.
TransactionPageView pageTransactionRows(int& page, int& signature, int filteredCount, int rowsPerPage,
                                        int searchLength, int typeFilter, int sortOrder);

// ---- Caches ----

// The summary and the sorted rows, each rebuilt only when its key moved.
class TransactionModelCache {
public:
    // The wallet's own addresses the rows are told apart by; call once a
    // frame before summary() and rows(). Rebuilt only when they changed.
    void ownAddresses(const WalletState& state);

    // The list's fingerprint, hashed again only when a quick look at the list
    // moved: its buffer, size and change time and its first and last entries
    // (where new, pending and promoted entries sit). Hashing every entry
    // costs milliseconds per frame at 100,000 entries.
    std::uint64_t fingerprint(const std::vector<TransactionInfo>& transactions, std::int64_t changedAt);
    std::uint64_t fingerprint(const WalletState& state);
    const TransactionSummary& summary(std::uint64_t fingerprint, const std::vector<TransactionInfo>& transactions);
    const std::vector<TransactionRow>& rows(std::uint64_t fingerprint, int sortOrder,
                                            const std::vector<TransactionInfo>& transactions);

    // Indices of the cached rows that pass; filtered again only when the
    // rows, the filter, the search or the chat's txids changed. Call rows()
    // first.
    const std::vector<int>& filteredRows(int typeFilter, std::string_view search, const ChatTxidSet& chat);

    const std::vector<TransactionRow>& cachedRows() const { return rows_; }
    bool rowsBuilt() const { return rowsBuilt_; }
    // How often each was computed: lets callers see a cache hit.
    std::uint64_t summaryBuilds() const { return summaryBuilds_; }
    std::uint64_t rowBuilds() const { return rowBuilds_; }
    std::uint64_t filterPasses() const { return filterPasses_; }
    std::uint64_t fingerprintPasses() const { return fingerprintPasses_; }

private:
    OwnAddressSet own_;
    std::uint64_t ownKey_ = 0;
    bool ownKnown_ = false;
    std::uint64_t summaryOwnKey_ = 0;
    std::uint64_t glance_ = 0;
    bool fingerprintKnown_ = false;
    std::uint64_t fingerprint_ = 0;
    std::uint64_t fingerprintPasses_ = 0;
    TransactionSummary summary_;
    std::uint64_t summaryFingerprint_ = 0;
    bool summaryBuilt_ = false;
    std::vector<TransactionRow> rows_;
    std::uint64_t rowKey_ = 0;
    bool rowsBuilt_ = false;
    std::uint64_t summaryBuilds_ = 0;
    std::uint64_t rowBuilds_ = 0;
    std::vector<int> filtered_;
    std::uint64_t filterRowBuilds_ = 0;  // rowBuilds_ the filter ran on
    bool filterBuilt_ = false;
    int filterType_ = 0;
    std::string filterSearch_;
    ChatTxidSet filterChat_;
    std::uint64_t filterPasses_ = 0;
};

// The transactions page's cache, alive for the whole run.
TransactionModelCache& transactionModelCache();
// The same model for the pages that show a few recent rows (home, send,
// receive), which sort and look at the rows on their own.
TransactionModelCache& recentRowsModelCache();

}  // namespace quorvex::ui
