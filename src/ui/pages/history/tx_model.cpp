/*
 * Turns the wallet's transaction entries into list rows, summary figures and pages, and caches
 * each stage. mergeRows groups entries by txid and pairs a send with its partner receive into one
 * move row, and every other entry becomes a plain row. Both buildTransactionRows (which then
 * sorts) and computeTransactionSummary start from those rows. TransactionModelCache chains the
 * stages by keys: ownAddresses sets ownKey_, which the summary and row keys include; fingerprint
 * feeds summary() and rows(); rowBuildCount ties filteredRows() to the last rows() build. So each
 * frame should call ownAddresses, fingerprint, then summary or rows, then filteredRows.
 */
#include "ui/pages/history/tx_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "chat/chat_memo.h"
#include "services/wallet_state.h"
#include "util/amount_address.h"
#include "util/fnv1a.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

// Added to the sort order in transactionRowKey, so order 0 still changes the fingerprint rather
// than xoring in nothing.
constexpr std::uint64_t kRowKeyMix = 0x9E3779B97F4A7C15ULL;

// Folds 64-bit values FNV-1a style, one xor and one multiply per value rather than per byte; h
// starts at the FNV offset each time a Fold is made.
struct Fold {
    std::uint64_t h = util::kFnv1aStart;
    void value(std::uint64_t v) { h = (h ^ v) * util::kFnv1aPrime; }
    void signedValue(std::int64_t v) { value(static_cast<std::uint64_t>(v)); }
    void text(std::string_view s) {
        // The length goes in first, so the texts "ab","c" and "a","bc" folded in turn hash
        // differently.
        value(s.size());
        for (const char c : s) value(static_cast<unsigned char>(c));
    }
    // The same bytes eight at a time: a pass over a hundred thousand
    // addresses every frame stays a small part of the frame.
    void words(std::string_view s) {
        // The size comes first because the zero-padded tail alone cannot tell "ab" from "ab\0".
        value(s.size());
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, s.data() + i, 8);
            value(w);
        }
        std::uint64_t rest = 0;
        // Copies the 0 to 7 bytes left into a zeroed word; with none left this copies nothing and
        // folds a zero.
        std::memcpy(&rest, s.data() + i, s.size() - i);
        value(rest);
    }
};

// The fields a fingerprint covers, of one entry. A fee is folded only when
// known, so a list without fees hashes as it always did.
void foldEntry(Fold& f, const TransactionInfo& t) {
    f.text(t.txid);
    // The exact bit pattern, so any change to the amount, down to its last bit, moves the
    // fingerprint.
    f.value(std::bit_cast<std::uint64_t>(t.amount));
    f.signedValue(t.confirmations);
    f.signedValue(t.timestamp);
    f.text(t.type);
    f.text(t.address);
    // A fee equal to 0.0, including -0.0, is skipped.
    if (t.fee != 0.0) f.value(std::bit_cast<std::uint64_t>(t.fee));
}

using Groups = std::unordered_map<std::string_view, std::vector<int>>;

// Entry indices by txid, each list in list order. Views point into the list.
Groups groupByTxid(const std::vector<TransactionInfo>& transactions) {
    // The string_view keys point into the entries' txids, so the groups are only valid while that
    // vector is unchanged.
    Groups groups;
    groups.reserve(transactions.size());
    for (std::size_t i = 0; i < transactions.size(); ++i)
        groups[transactions[i].txid].push_back(static_cast<int>(i));
    return groups;
}

// Only the first character is checked: an address starting with 'z' counts as shielded.
bool toShieldedAddress(const TransactionInfo& t) { return !t.address.empty() && t.address.front() == 'z'; }

bool isMinedType(std::string_view type) { return type == "generate" || type == "immature" || type == "mined"; }

// The type of a move between own addresses, by where it went.
const char* moveType(const std::string& to) { return !to.empty() && to.front() == 'z' ? "shield" : "move"; }

// Copies the entry as it stands; sendIndex and receiveIndex stay -1 because no pair was formed.
TransactionRow plainRow(const TransactionInfo& t, int index, const OwnAddressSet* own) {
    TransactionRow row;
    row.txid = t.txid;
    row.type = t.type;
    row.amount = t.amount;
    row.timestamp = t.timestamp;
    row.confirmations = t.confirmations;
    row.address = t.address;
    row.from_address = t.from_address;
    row.memo = t.memo;
    row.fee = t.fee;
    row.sourceIndex = index;
    // A send to one of the wallet's own addresses whose receipt is not
    // listed (the node lists none for a transparent one) is a move too.
    if (t.type == "send" && own && !t.address.empty() && own->contains(t.address)) {
        row.type = moveType(t.address);
        // A move shows what moved, unsigned, whatever sign the send carried.
        row.amount = std::fabs(t.amount);
        row.ownMove = true;
    }
    return row;
}

TransactionRow mergedRow(const TransactionInfo& s, int sendIndex, const TransactionInfo& r, int receiveIndex) {
    TransactionRow row;
    row.txid = s.txid;
    row.type = moveType(r.address);
    row.ownMove = true;
    // Each field takes the larger of the two entries, so the pair shows the fee that either side
    // knows, the later time and the deeper confirmation.
    row.fee = std::max(s.fee, r.fee);
    // The receive's amount is what arrived at the own address.
    row.amount = std::fabs(r.amount);
    row.timestamp = std::max(s.timestamp, r.timestamp);
    row.confirmations = std::max(s.confirmations, r.confirmations);
    row.address = r.address;
    // A send entry that names the receiving address itself tells the source
    // in its from address.
    row.from_address = !s.address.empty() && s.address != r.address ? s.address : s.from_address;
    // The receive's memo wins; the send's memo is shown only when the receive has none.
    row.memo = !r.memo.empty() ? r.memo : s.memo;
    row.sourceIndex = sendIndex;
    row.sendIndex = sendIndex;
    row.receiveIndex = receiveIndex;
    row.merged = true;
    return row;
}

// A chat message carries its header in the row's memo: the conversation is
// the header's reply address for a received one, the recipient for a sent one.
// Anyone can write any reply address into a header, so a received row keeps
// the node's address; the reply address is only the sender's claim.
void markChatRow(TransactionRow& row) {
    // Only a memo opening with '{' goes to the header parser, so plain memos skip the parse.
    if (row.memo.empty() || row.memo.front() != '{') return;
    const chat::ChatHeaderResult header = chat::parseChatHeader(row.memo);
    if (!header.ok) return;
    if (row.type == "receive") {
        if (header.header.replyAddress.empty()) return;
        row.chatPeer = header.header.replyAddress;
    } else {
        row.chatPeer = row.address;
    }
}

// The shared tie-break: newer first, then the larger txid (a longer text
// before its own prefix).
bool newerFirst(const TransactionRow& a, const TransactionRow& b) {
    if (a.timestamp != b.timestamp) return a.timestamp > b.timestamp;
    return a.txid > b.txid;
}

}  // namespace

// ---- Fingerprint and row key ----

std::uint64_t transactionListFingerprint(const std::vector<TransactionInfo>& transactions, std::int64_t changedAt) {
    Fold f;
    f.value(transactions.size());
    f.signedValue(changedAt);
    for (const TransactionInfo& t : transactions) foldEntry(f, t);
    return f.h;
}

std::uint64_t transactionListFingerprint(const WalletState& state) {
    return transactionListFingerprint(state.transactions, state.lastTransactionUpdate);
}

std::uint64_t transactionRowKey(std::uint64_t fingerprint, int sortOrder) {
    // Cast through int64 so a negative order sign-extends: -1 becomes all ones before the mix is
    // added, wrapping.
    const std::uint64_t order = static_cast<std::uint64_t>(static_cast<std::int64_t>(sortOrder));
    return (fingerprint ^ (order + kRowKeyMix)) * util::kFnv1aPrime;
}

// ---- Rows and summary ----

namespace {

// The send's partner in its txid: the receive at the address it paid, or,
// unless the send is known to have gone elsewhere, the first receive still
// free when that one is at a shielded address (a move whose send row names
// another address, or none).
int partnerOf(const std::vector<TransactionInfo>& transactions, const std::vector<int>& members,
              const std::vector<char>& consumed, int send, const OwnAddressSet* own) {
    const TransactionInfo& s = transactions[static_cast<std::size_t>(send)];
    int first = -1;
    for (const int k : members) {
        if (consumed[static_cast<std::size_t>(k)]) continue;
        const TransactionInfo& t = transactions[static_cast<std::size_t>(k)];
        if (t.type != "receive") continue;
        // An exact address match wins at once, even when an earlier free receive exists.
        if (!s.address.empty() && t.address == s.address) return k;
        if (first < 0) first = k;
    }
    // With no own set, or an empty one, nothing counts as paid elsewhere, so the shielded fallback
    // still applies.
    const bool paidElsewhere = own && !own->empty() && !s.address.empty() && !own->contains(s.address);
    // Example: a send to a t-address not in own, alongside a receive at a z-address, stays two
    // rows.
    if (first < 0 || paidElsewhere || !toShieldedAddress(transactions[static_cast<std::size_t>(first)])) return -1;
    return first;
}

// The rows in list order (a merged pair at its first entry's turn).
std::vector<TransactionRow> mergeRows(const std::vector<TransactionInfo>& transactions, const OwnAddressSet* own) {
    std::vector<TransactionRow> rows;
    rows.reserve(transactions.size());
    // Each txid is looked up once per turn, not scanned for across the whole list.
    const Groups groups = groupByTxid(transactions);
    std::vector<char> consumed(transactions.size(), 0);
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        if (consumed[i]) continue;
        const TransactionInfo& entry = transactions[i];
        // at() cannot throw here: every entry's txid was inserted by groupByTxid.
        const std::vector<int>& members = groups.at(entry.txid);
        if (members.size() > 1) {
            int s = -1;
            // The send is the txid's first unconsumed send, not necessarily entry i. A txid
            // holding two sends and two receives can therefore form a second pair at a later
            // entry's turn.
            for (const int k : members) {
                const std::size_t at = static_cast<std::size_t>(k);
                if (!consumed[at] && transactions[at].type == "send") {
                    s = k;
                    break;
                }
            }
            const int r = s >= 0 ? partnerOf(transactions, members, consumed, s, own) : -1;
            if (r >= 0) {
                rows.push_back(mergedRow(transactions[static_cast<std::size_t>(s)], s,
                                         transactions[static_cast<std::size_t>(r)], r));
                consumed[static_cast<std::size_t>(s)] = 1;
                consumed[static_cast<std::size_t>(r)] = 1;
            }
        }
        // An entry of another kind whose turn made the pair keeps a row of its
        // own, so nothing the node listed drops out of the list.
        if (!consumed[i]) {
            rows.push_back(plainRow(entry, static_cast<int>(i), own));
            consumed[i] = 1;
        }
    }
    // Runs after merging so a merged row's chosen memo and type decide its chat peer.
    for (TransactionRow& row : rows) markChatRow(row);
    return rows;
}

}  // namespace

std::string transactionRowIdentity(const TransactionRow& row) {
    std::string id;
    id.reserve(row.txid.size() + row.type.size() + row.address.size() + 2);
    // The 0x1f separator keeps the fields apart: txid "ab" with type "c" cannot equal txid "a"
    // with type "bc".
    id.append(row.txid).push_back('\x1f');
    id.append(row.type).push_back('\x1f');
    id.append(row.address);
    return id;
}

RowContribution rowContribution(const TransactionRow& row) {
    RowContribution c;
    // Both values lose their sign before conversion; the card decides the direction, not the sign.
    const std::int64_t amount = util::toBaseUnits(std::fabs(row.amount));
    const std::int64_t fee = util::toBaseUnits(std::fabs(row.fee));
    // A move adds only its fee to SENT. Its amount stayed in the wallet, so it counts as a sent
    // row but adds nothing else.
    if (row.ownMove) {
        c.sentRow = true;
        c.fee = fee;
    } else if (row.type == "send") {
        c.sentRow = true;
        c.sent = amount;
        c.fee = fee;
    } else if (row.type == "receive") {
        c.receivedRow = true;
        c.received = amount;
    } else if (isMinedType(row.type)) {
        c.minedRow = true;
        c.mined = amount;
    }
    return c;
}

OwnAddressSet ownAddressSet(const WalletState& state) {
    OwnAddressSet own;
    // Empty addresses are skipped, and an address listed twice ends up once in the set.
    own.reserve(state.zAddresses.size() + state.tAddresses.size());
    for (const auto* list : {&state.zAddresses, &state.tAddresses})
        for (const AddressInfo& a : *list)
            if (!a.address.empty()) own.insert(a.address);
    return own;
}

std::uint64_t ownAddressKey(const WalletState& state) {
    Fold f;
    // Each list's size is folded before its addresses, so an address moving from the z list to the
    // t list changes the key.
    for (const auto* list : {&state.zAddresses, &state.tAddresses}) {
        f.value(list->size());
        for (const AddressInfo& a : *list) f.words(a.address);
    }
    return f.h;
}

TransactionSummary summarizeTransactionRows(const std::vector<TransactionRow>& rows) {
    TransactionSummary out;
    std::int64_t sent = 0;
    std::int64_t received = 0;
    std::int64_t mined = 0;
    // A transaction pays its fee once, whatever number of its outputs the
    // node lists as rows (several recipients, a split into several notes).
    std::unordered_map<std::string_view, std::int64_t> feeByTxid;
    // And a card counts it once, however many of its rows it adds; rows
    // without a txid each count.
    std::unordered_set<std::string_view> sentTxids;
    std::unordered_set<std::string_view> receivedTxids;
    std::unordered_set<std::string_view> minedTxids;
    // Returns 1 for a row its card counts whose txid is empty or not seen before. Example: two
    // rows of one txid add 1.
    const auto count = [](bool counts, const std::string& txid, std::unordered_set<std::string_view>& seen) {
        return counts && (txid.empty() || seen.insert(txid).second) ? 1 : 0;
    };
    for (const TransactionRow& row : rows) {
        const RowContribution c = rowContribution(row);
        out.sentCount += count(c.sentRow, row.txid, sentTxids);
        out.receivedCount += count(c.receivedRow, row.txid, receivedTxids);
        out.minedCount += count(c.minedRow, row.txid, minedTxids);
        sent += c.sent;
        received += c.received;
        mined += c.mined;
        // A fee of zero or less adds nothing and makes no fee slot.
        if (c.fee <= 0) continue;
        if (row.txid.empty()) {
            sent += c.fee;
        } else {
            // Keeps the largest fee seen for the txid. Example: rows with fees of 10 and 10 base
            // units add 10, not 20.
            std::int64_t& fee = feeByTxid[row.txid];
            fee = std::max(fee, c.fee);
        }
    }
    // The order the map yields does not matter; the fees are only summed.
    for (const auto& [txid, fee] : feeByTxid) sent += fee;
    out.sentTotal = util::fromBaseUnits(sent);
    out.receivedTotal = util::fromBaseUnits(received);
    out.minedTotal = util::fromBaseUnits(mined);
    return out;
}

TransactionSummary computeTransactionSummary(const std::vector<TransactionInfo>& transactions,
                                             const OwnAddressSet* own) {
    // Builds the same rows buildTransactionRows does but skips the sort, which the totals do not
    // need.
    return summarizeTransactionRows(mergeRows(transactions, own));
}

std::vector<TransactionRow> buildTransactionRows(const std::vector<TransactionInfo>& transactions, int sortOrder,
                                                 const OwnAddressSet* own) {
    std::vector<TransactionRow> rows = mergeRows(transactions, own);
    std::sort(rows.begin(), rows.end(),
              [sortOrder](const TransactionRow& a, const TransactionRow& b) {
                  return compareTransactionRows(sortOrder, a, b);
              });
    return rows;
}

bool compareTransactionRows(int sortOrder, const TransactionRow& a, const TransactionRow& b) {
    switch (sortOrder) {
    case TransactionSortDateOldest:
        // Mirrors newerFirst exactly, so Oldest is Newest reversed apart from the pending rule.
        if (a.timestamp != b.timestamp) return a.timestamp < b.timestamp;
        return a.txid < b.txid;
    case TransactionSortAmountHigh:
    case TransactionSortAmountLow: {
        const double x = std::fabs(a.amount);
        const double y = std::fabs(b.amount);
        // Only the size of the amount counts, so a send of -5 ranks with a receive of 5. Equal
        // sizes fall back to newest first in both directions.
        if (x != y) return sortOrder == TransactionSortAmountHigh ? x > y : x < y;
        return newerFirst(a, b);
    }
    default: {
        // With the default order, rows at zero confirmations sit above all confirmed rows, newest
        // first within each group.
        const bool aPending = a.confirmations == 0;
        const bool bPending = b.confirmations == 0;
        if (aPending != bPending) return aPending;
        return newerFirst(a, b);
    }
    }
}

bool isChatRow(const TransactionRow& row, const ChatTxidSet& chat) {
    // A row counts as chat either by its parsed header or by a txid the chat knows, even if its
    // memo carries no header.
    return !row.chatPeer.empty() || chat.contains(row.txid);
}

bool transactionRowPasses(const TransactionRow& row, int typeFilter, std::string_view search, const ChatTxidSet& chat) {
    switch (typeFilter) {
    case TransactionFilterSent:
        // ownMove rows pass Sent whatever their type, "shield" or "move".
        if (row.type != "send" && !row.ownMove) return false;
        break;
    case TransactionFilterReceived:
        if (row.type != "receive") return false;
        break;
    case TransactionFilterMined:
        if (!isMinedType(row.type)) return false;
        break;
    case TransactionFilterChat:
        if (!isChatRow(row, chat)) return false;
        break;
    default:
        break;
    }
    if (search.empty()) return true;
    return util::containsIgnoreCase(row.address, search) || util::containsIgnoreCase(row.txid, search) ||
           util::containsIgnoreCase(row.memo, search) ||
           (row.type == "shield" && util::containsIgnoreCase("shielded", search));
}

std::vector<int> filterTransactionRows(const std::vector<TransactionRow>& rows, int typeFilter,
                                       std::string_view search, const ChatTxidSet& chat) {
    std::vector<int> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (transactionRowPasses(rows[i], typeFilter, search, chat)) out.push_back(static_cast<int>(i));
    // Positions refer to rows, so they stay valid only until rows are rebuilt.
    return out;
}

// ---- Paging ----

int transactionRowsPerPage(float schemaSize) {
    // Written as !(x >= 0) so NaN takes the default as well as negatives.
    if (!(schemaSize >= 0.0f)) return kDefaultTransactionRowsPerPage;
    const float capped = std::min(schemaSize, 1.0e9f);  // keeps the conversion to int defined
    // Example: 7.9 gives 7, raised to 10; 75.5 gives 75.
    return std::max(static_cast<int>(capped), kMinTransactionRowsPerPage);
}

std::int32_t transactionPageSignature(int searchLength, int typeFilter, int sortOrder, int filteredCount) {
    // The sum is done in unsigned arithmetic so overflow wraps instead of being undefined.
    // Example: search 3, filter 1, sort 0, 200 rows gives 1006206.
    const std::uint32_t sum = static_cast<std::uint32_t>(searchLength) +
                              static_cast<std::uint32_t>(typeFilter) * 1000003u +
                              static_cast<std::uint32_t>(sortOrder) * 7919u +
                              static_cast<std::uint32_t>(filteredCount) * 31u;
    return static_cast<std::int32_t>(sum);
}

TransactionPageView pageTransactionRows(int& page, int& signature, int filteredCount, int rowsPerPage,
                                        int searchLength, int typeFilter, int sortOrder) {
    TransactionPageView view;
    // A rows-per-page value of zero or less is taken as 1, keeping the divisions below defined.
    view.rowsPerPage = std::max(rowsPerPage, 1);
    const int count = std::max(filteredCount, 0);
    // Rounds up: 101 rows at 50 per page give 3 pages. Zero rows still give 1 page, with begin and
    // end both 0.
    view.pageCount = std::max(1, count / view.rowsPerPage + (count % view.rowsPerPage != 0 ? 1 : 0));
    const std::int32_t now = transactionPageSignature(searchLength, typeFilter, sortOrder, filteredCount);
    // Any change of search length, filter, sort or filtered count puts the page back at the start
    // before it is clamped.
    if (now != signature) {
        page = 0;
        signature = now;
    } else if (page >= view.pageCount) {
        page = view.pageCount - 1;
    } else if (page < 0) {
        page = 0;
    }
    view.page = page;
    // Computed in long long so page times rowsPerPage cannot overflow int before it is clamped to
    // count.
    const long long first = static_cast<long long>(page) * view.rowsPerPage;
    view.begin = static_cast<int>(std::min<long long>(first, count));
    view.end = static_cast<int>(std::min<long long>(count, first + view.rowsPerPage));
    return view;
}

// ---- Caches ----

namespace {

// Entries at each end of the list that the quick look hashes in full.
constexpr std::size_t kGlanceEntries = 16;

std::uint64_t glanceAt(const std::vector<TransactionInfo>& transactions, std::int64_t changedAt) {
    Fold f;
    // The buffer address is included, so a reallocated or replaced vector forces a full hash even
    // with equal contents.
    f.value(reinterpret_cast<std::uintptr_t>(transactions.data()));
    f.value(transactions.size());
    f.signedValue(changedAt);
    const std::size_t n = transactions.size();
    const std::size_t head = std::min(n, kGlanceEntries);
    for (std::size_t i = 0; i < head; ++i) foldEntry(f, transactions[i]);
    // The tail starts no earlier than the end of the head, so no entry is folded twice. Example:
    // 20 entries fold 0 to 15, then 16 to 19. 40 entries fold 0 to 15, then 24 to 39.
    for (std::size_t i = std::max(head, n - std::min(n, kGlanceEntries)); i < n; ++i) foldEntry(f, transactions[i]);
    return f.h;
}

}  // namespace

std::uint64_t TransactionModelCache::fingerprint(const std::vector<TransactionInfo>& transactions,
                                                 std::int64_t changedAt) {
    const std::uint64_t glance = glanceAt(transactions, changedAt);
    // A change to a middle entry alone is picked up only when the size, buffer, change time or an
    // end entry moves as well.
    if (!fingerprintKnown_ || glance != glance_) {
        fingerprint_ = transactionListFingerprint(transactions, changedAt);
        glance_ = glance;
        fingerprintKnown_ = true;
        ++fingerprintPasses_;
    }
    return fingerprint_;
}

std::uint64_t TransactionModelCache::fingerprint(const WalletState& state) {
    return fingerprint(state.transactions, state.lastTransactionUpdate);
}

void TransactionModelCache::ownAddresses(const WalletState& state) {
    const std::uint64_t key = ownAddressKey(state);
    // Key equality is trusted: a hash match keeps the old set without comparing the addresses.
    if (ownKnown_ && key == ownKey_) return;
    own_ = ownAddressSet(state);
    ownKey_ = key;
    ownKnown_ = true;
}

const TransactionSummary& TransactionModelCache::summary(std::uint64_t fingerprint,
                                                         const std::vector<TransactionInfo>& transactions) {
    // ownKey_ is part of the key, so ownAddresses must run first in the frame or this may pair a
    // new list with stale addresses.
    if (!summaryBuilt_ || fingerprint != summaryFingerprint_ || ownKey_ != summaryOwnKey_) {
        summary_ = computeTransactionSummary(transactions, &own_);
        summaryFingerprint_ = fingerprint;
        summaryOwnKey_ = ownKey_;
        summaryBuilt_ = true;
        ++summaryBuilds_;
    }
    return summary_;
}

const std::vector<TransactionRow>& TransactionModelCache::rows(std::uint64_t fingerprint, int sortOrder,
                                                               const std::vector<TransactionInfo>& transactions) {
    // Xoring in ownKey_ makes a change to own addresses rebuild the rows even when the list and
    // the order are the same.
    const std::uint64_t key = transactionRowKey(fingerprint ^ ownKey_, sortOrder);
    if (!rowsBuilt_ || key != rowKey_) {
        rows_ = buildTransactionRows(transactions, sortOrder, &own_);
        rowKey_ = key;
        rowsBuilt_ = true;
        ++rowBuilds_;
    }
    return rows_;
}

const std::vector<int>& TransactionModelCache::filteredRows(int typeFilter, std::string_view search,
                                                           const ChatTxidSet& chat) {
    // Comparing rowBuilds_ catches any row rebuild, including a change of sort order, since the
    // stored indices refer to row positions. The chat set is compared by value on every call.
    if (!filterBuilt_ || filterRowBuilds_ != rowBuilds_ || filterType_ != typeFilter || filterSearch_ != search ||
        filterChat_ != chat) {
        // Reads rows_ as the last rows() call left it; before any build that is empty and gives no
        // indices.
        filtered_ = filterTransactionRows(rows_, typeFilter, search, chat);
        filterRowBuilds_ = rowBuilds_;
        filterBuilt_ = true;
        filterType_ = typeFilter;
        filterSearch_.assign(search);
        filterChat_ = chat;
        ++filterPasses_;
    }
    return filtered_;
}

TransactionModelCache& transactionModelCache() {
    // A function-local static: made on first call and alive until exit.
    static TransactionModelCache cache;
    return cache;
}

TransactionModelCache& recentRowsModelCache() {
    // A second instance, so the recent-rows pages do their own sorting and filtering without
    // evicting the transactions page's rows.
    static TransactionModelCache cache;
    return cache;
}

}  // namespace quorvex::ui
