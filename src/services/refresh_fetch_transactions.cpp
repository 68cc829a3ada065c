// The transaction jobs on the worker: the full run (all transparent pages, a
// budgeted shielded scan, shielded sends, enrichment) and the recent poll.
// They read only their snapshot and build only their result.
#include "services/network_refresh_service.h"

#include "rpc/rpc_client.h"
#include "services/json_fields.h"
#include "services/transaction_refresh_rules.h"
#include "util/logger.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quorvex::services {

namespace {

using json = nlohmann::json;
namespace jf = json_fields;
using RefreshRpcGateway = NetworkRefreshService::RefreshRpcGateway;

constexpr const char* kSend = "send";
constexpr const char* kReceive = "receive";
// The node's answer for a txid that is not the wallet's.
constexpr int kUnknownTransaction = -5;

bool hasRow(const std::vector<TransactionInfo>& rows, const char* type) {
    return std::any_of(rows.begin(), rows.end(), [&](const TransactionInfo& r) { return r.type == type; });
}

// The rows of a full run with their positions by txid. Every reader but the
// listing ones looks only at rows of the txid it handles, so it is handed
// those rows alone: on a wallet of 100,000 rows each call stays cheap.
class RunRows {
public:
    explicit RunRows(std::vector<TransactionInfo>& rows) : rows_(rows) {
        positions_.reserve(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) positions_[rows_[i].txid].push_back(i);
    }

    // Runs read over copies of txid's rows in list order; the rows it
    // changed are written back and the rows it appended join the list.
    template <typename Read>
    void withTxid(const std::string& txid, Read&& read) {
        std::vector<std::size_t>& at = positions_[txid];
        std::vector<TransactionInfo> own;
        own.reserve(at.size() + 1);
        for (std::size_t p : at) own.push_back(rows_[p]);
        read(own);
        const std::size_t known = at.size();
        for (std::size_t k = 0; k < known; ++k) rows_[at[k]] = std::move(own[k]);
        for (std::size_t k = known; k < own.size(); ++k) {
            at.push_back(rows_.size());
            rows_.push_back(std::move(own[k]));
        }
    }

    // The receipts read from one shielded address, less those listed for
    // that address already.
    void appendReceipts(std::vector<TransactionInfo>&& receipts) {
        for (TransactionInfo& row : receipts) {
            if (hasReceipt(row.txid, row.address)) continue;
            positions_[row.txid].push_back(rows_.size());
            rows_.push_back(std::move(row));
        }
    }

private:
    bool hasReceipt(const std::string& txid, const std::string& address) const {
        const auto it = positions_.find(txid);
        if (it == positions_.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](std::size_t p) {
            return rows_[p].type == kReceive && rows_[p].address == address;
        });
    }

    std::vector<TransactionInfo>& rows_;
    std::unordered_map<std::string, std::vector<std::size_t>> positions_;
};

// A shielded address scanned within the window counts as fresh; with no tip
// known nothing does.
class Freshness {
public:
    Freshness(const ShieldedScanHeights& heights, int tip, int window)
        : heights_(heights), tip_(tip), threshold_(tip - std::max(0, window)) {}

    bool operator()(const std::string& address) const {
        if (tip_ < 0) return false;
        const auto it = heights_.find(address);
        return it != heights_.end() && it->second >= threshold_;
    }

private:
    const ShieldedScanHeights& heights_;
    int tip_;
    int threshold_;
};

bool spendsOwnNotes(const json& view) {
    const json* spends = jf::member(view, "spends");
    if (!spends || !spends->is_array()) return false;
    return std::any_of(spends->begin(), spends->end(), [](const json& spend) {
        const std::optional<std::string> address = jf::text(spend, "address");
        return address && !address->empty();
    });
}

void collectAll(TransactionRefreshResult& result, const MemoCollection& memos) {
    for (const auto& [txid, pairs] : memos) collectChatMemos(result.chatMessages, txid, pairs);
}

// What a viewed transaction adds: its send rows, the times of undated rows
// (also the detail's), and for an own send a "send" row in any case. own is
// the transaction's rows.
void applyView(RefreshRpcGateway& gateway, const std::string& txid, bool sent, TransactionDetail& detail,
               std::vector<TransactionInfo>& own) {
    NetworkRefreshService::applyTransactionDetail(own, txid, detail);
    json reply;
    bool haveReply = false;
    if (std::any_of(own.begin(), own.end(), [](const TransactionInfo& r) { return r.timestamp == 0; })) {
        haveReply = NetworkRefreshService::fetchGetTransaction(gateway, txid, reply);
        if (haveReply) {
            std::optional<std::int64_t> time = jf::int64(reply, "time");
            if (!time) time = jf::int64(reply, "timereceived");
            if (time) detail.time = *time;
            if (const auto conf = jf::integer(reply, "confirmations")) detail.confirmations = *conf;
            for (TransactionInfo& row : own) {
                if (row.timestamp == 0) NetworkRefreshService::parseListTransactionsEntry(row, reply, false);
            }
        }
    }
    if (sent && !hasRow(own, kSend)) {
        if (!haveReply) haveReply = NetworkRefreshService::fetchGetTransaction(gateway, txid, reply);
        NetworkRefreshService::ensureSendTransaction(own, txid, haveReply ? &reply : nullptr);
        for (TransactionInfo& row : own) {
            if (row.type == kSend && row.address.empty() && row.from_address.empty())
                row.from_address = detail.fromAddress;
        }
    }
}

// One enrichment pass over the candidates in txid order. Details already
// cached are applied without a call; the others are viewed while the budget
// lasts. Past the budget the pass still applies cached details, so that a
// list that stands alone keeps their send rows and memos.
void enrich(RefreshRpcGateway& gateway, const TransactionSnapshot& s, const CandidateTxids& candidates,
            int viewBudget, RunRows& rows, TransactionRefreshResult& result, OutputReadings& readings) {
    int views = 0;
    for (const std::string& txid : candidates) {
        const bool sent = s.sentTxids.count(txid) > 0;
        const auto cached = s.detailCache.find(txid);
        if (cached != s.detailCache.end() && !(sent && cached->second.outputs.empty())) {
            readings[txid] = OutputReading::Read;
            // Rows that only the detail gives (a send to someone else's
            // shielded address) take their time and confirmations from the
            // detail: while young, the node is asked again for them.
            const TransactionDetail& known = cached->second;
            const bool young = known.confirmations < kYoungRowConfirmations || known.time == 0;
            rows.withTxid(txid, [&](std::vector<TransactionInfo>& own) {
                const bool listed = !own.empty();
                if (!listed && young && !known.outputs.empty() && views < viewBudget) {
                    ++views;
                    TransactionDetail fresh = known;
                    json reply;
                    if (NetworkRefreshService::fetchGetTransaction(gateway, txid, reply)) {
                        std::optional<std::int64_t> time = jf::int64(reply, "time");
                        if (!time) time = jf::int64(reply, "timereceived");
                        if (time) fresh.time = *time;
                        if (const auto conf = jf::integer(reply, "confirmations")) fresh.confirmations = *conf;
                    }
                    NetworkRefreshService::applyTransactionDetail(own, txid, fresh);
                    if (fresh != known) result.details[txid] = std::move(fresh);
                    return;
                }
                NetworkRefreshService::applyTransactionDetail(own, txid, known);
            });
            continue;
        }
        if (cached == s.detailCache.end() && !sent && s.settledTxids.count(txid)) continue;
        if (views >= viewBudget) continue;
        ++views;

        json view;
        // Only a node that answered tells what it does not know; a call that
        // failed otherwise leaves what was known.
        bool answered = true;
        try {
            view = gateway.call("z_viewtransaction", json::array({txid}));
        } catch (const rpc::RpcError& e) {
            answered = e.code() == kUnknownTransaction;
            view = json();
        } catch (const std::exception&) {
            answered = false;
            view = json();
        }
        if (answered) readings[txid] = view.is_object() ? OutputReading::Read : OutputReading::Unknown;
        if (!view.is_object()) {
            if (!sent) continue;
            json reply;
            const bool got = NetworkRefreshService::fetchGetTransaction(gateway, txid, reply);
            rows.withTxid(txid, [&](std::vector<TransactionInfo>& own) {
                NetworkRefreshService::ensureSendTransaction(own, txid, got ? &reply : nullptr);
            });
            continue;
        }
        // The node lists only the spends of the wallet's own notes: a view
        // with one is the wallet's send, also one made outside this program.
        const bool ownSend = sent || spendsOwnNotes(view);
        TransactionDetail detail = NetworkRefreshService::parseViewTransaction(view, ownSend);
        rows.withTxid(txid, [&](std::vector<TransactionInfo>& own) { applyView(gateway, txid, ownSend, detail, own); });
        // A send seen without its outputs is viewed again by a later run.
        if (!(sent && detail.outputs.empty())) result.details[txid] = std::move(detail);
    }
}

// A run's result before its first call: the tip, the address count and
// the heights it starts from.
TransactionRefreshResult startResult(const TransactionSnapshot& s, int tipHeight) {
    TransactionRefreshResult result;
    result.tipHeight = tipHeight;
    result.shieldedAddressCount = s.shieldedAddresses.size();
    result.shieldedScanHeights = s.shieldedScanHeights;
    result.scanComplete = true;
    return result;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void sortNewestFirst(std::vector<TransactionInfo>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TransactionInfo& a, const TransactionInfo& b) { return a.timestamp > b.timestamp; });
}

void collectChatMemos(std::vector<chat::IncomingChatMemo>& messages, const std::string& txid,
                      const std::vector<std::pair<std::int64_t, std::string>>& memos) {
    if (txid.empty() || memos.empty()) return;
    chat::ChatMemoBatch batch{txid, {}};
    batch.memos.reserve(memos.size());
    for (const auto& [index, text] : memos) batch.memos.push_back({static_cast<std::uint64_t>(index), text});
    chat::ChatParseResult parsed = chat::parseChatMemos(batch);
    for (chat::IncomingChatMemo& m : parsed.messages) messages.push_back(std::move(m));
}

TransactionRefreshResult NetworkRefreshService::fetchTransactions(RefreshRpcGateway& gateway,
                                                                  const TransactionSnapshot& s, int tipHeight,
                                                                  int viewBudget) {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string>& addresses = s.shieldedAddresses;
    const std::size_t n = addresses.size();
    TransactionRefreshResult result = startResult(s, tipHeight);

    bool failed = false;
    CandidateTxids candidates;
    MemoCollection memos;

    // Transparent pages, while a page comes back full.
    for (std::int64_t skip = 0;; skip += kTransactionPageSize) {
        json page;
        try {
            page = gateway.call("listtransactions", json::array({"", kTransactionPageSize, skip}));
        } catch (const std::exception& e) {
            QLOG("listtransactions error: %s\n", e.what());
            failed = true;
            break;
        }
        parseListTransactionsPage(result.transactions, candidates, page, s.miningAddresses);
        if (!page.is_array() || page.size() < static_cast<std::size_t>(kTransactionPageSize)) break;
    }

    RunRows rows(result.transactions);

    // Shielded scan from the cursor to the end of the list: stale addresses,
    // and those whose receipts are still young.
    const Freshness fresh(result.shieldedScanHeights, tipHeight, s.freshnessWindow);
    const std::unordered_set<std::string> young = addressesWithYoungRows(s.previousTransactions);
    std::size_t stop = 0;
    for (std::size_t i = s.scanCursor < n ? s.scanCursor : 0; i < n; ++i) {
        const std::string& address = addresses[i];
        if (fresh(address) && !young.count(address)) continue;
        if (s.maxScanCalls != 0 && result.scanCalls >= s.maxScanCalls) {
            stop = i;
            break;
        }
        ++result.scanCalls;
        json reply;
        try {
            reply = gateway.call("z_listreceivedbyaddress", json::array({address, 0}));
        } catch (const std::exception& e) {
            QLOG("z_listreceivedbyaddress error: %s\n", e.what());
            failed = true;
            continue;
        }
        std::vector<TransactionInfo> receipts;
        parseReceivedByAddress(receipts, candidates, address, reply, s.miningAddresses, &memos);
        rows.appendReceipts(std::move(receipts));
        if (tipHeight >= 0) result.shieldedScanHeights[address] = tipHeight;
    }

    // Complete when no address is stale, looking from where the scan stopped.
    result.nextScanCursor = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (stop + k) % n;
        if (!fresh(addresses[i])) {
            result.nextScanCursor = i;
            result.scanComplete = false;
            break;
        }
    }

    if (result.scanComplete && n > 0) {
        try {
            const json sent = gateway.call("z_listsentbyaddress", json::array({addresses.front(), 0}));
            if (sent.is_array()) {
                for (const json& entry : sent) {
                    const std::optional<std::string> txid = jf::text(entry, "txid");
                    if (!txid || txid->empty()) continue;
                    rows.withTxid(*txid, [&](std::vector<TransactionInfo>& own) {
                        parseSentByAddress(own, *txid, entry);
                    });
                    candidates.insert(*txid);
                }
            }
        } catch (const std::exception& e) {
            QLOG("z_listsentbyaddress error: %s\n", e.what());
            failed = true;
        }
    }

    candidates.insert(s.sentTxids.begin(), s.sentTxids.end());
    for (const auto& [txid, detail] : s.detailCache) {
        if (!detail.outputs.empty()) candidates.insert(txid);
    }
    // Sends known from before that no listing names (a move within one
    // address, a payment to another shielded address) are looked at too.
    for (std::string& txid : unsettledSendTxids(s)) candidates.insert(std::move(txid));
    OutputReadings readings;
    enrich(gateway, s, candidates, viewBudget, rows, result, readings);

    collectAll(result, memos);

    combineRowsOfOneAddress(result.transactions);
    if (keepSendsNotReadAgain(result.transactions, s.previousTransactions, readings, s.pendingOperationIds, tipHeight,
                              s.previousTip))
        result.carriesEarlierRows = true;
    if (!s.previousTransactions.empty()) {
        if (failed) {
            mergePreviousTransactions(result, s.previousTransactions, true, s.pendingOperationIds);
        } else if (n == 0 || !result.scanComplete || result.scanCalls < n) {
            mergePreviousTransactions(result, s.previousTransactions, false, s.pendingOperationIds);
        }
    }
    completeSendRows(result.transactions, s.confirmedSends);
    keepKnownTimes(result.transactions, s.previousTransactions);
    keepKnownFees(result.transactions, s.previousTransactions);
    sortNewestFirst(result.transactions);
    result.durationMs = millisecondsSince(started);
    return result;
}

TransactionRefreshResult NetworkRefreshService::fetchRecentTransactions(RefreshRpcGateway& gateway,
                                                                        const TransactionSnapshot& s, int tipHeight,
                                                                        int pageSize) {
    const std::vector<std::string>& addresses = s.shieldedAddresses;
    const std::size_t n = addresses.size();
    TransactionRefreshResult result = startResult(s, tipHeight);
    result.transactions = s.previousTransactions;
    result.carriesEarlierRows = true;

    // The known rows by key: outputs to one address are one row of their sum.
    combineRowsOfOneAddress(result.transactions);
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(result.transactions.size() + static_cast<std::size_t>(std::max(pageSize, 0)));
    for (std::size_t i = 0; i < result.transactions.size(); ++i) index.emplace(transactionRowKey(result.transactions[i]), i);

    // A known row takes the fresh reading, an empty memo included; a row
    // known without an address takes the first reading that names one.
    auto mergeRows = [&](std::vector<TransactionInfo>&& fresh) {
        combineRowsOfOneAddress(fresh);
        for (TransactionInfo& row : fresh) {
            const std::string key = transactionRowKey(row);
            auto at = index.find(key);
            if (at == index.end() && !row.address.empty()) {
                at = index.find(transactionRowKey(row.txid, row.type, std::string()));
                // That row is this one from now on.
                if (at != index.end()) {
                    const std::size_t position = at->second;
                    index.erase(at);
                    at = index.emplace(key, position).first;
                }
            }
            if (at == index.end()) {
                index.emplace(key, result.transactions.size());
                result.transactions.push_back(std::move(row));
                continue;
            }
            TransactionInfo& known = result.transactions[at->second];
            known.type = std::move(row.type);
            known.amount = row.amount;
            // A reading without a time keeps the one known.
            if (row.timestamp != 0) known.timestamp = row.timestamp;
            known.confirmations = row.confirmations;
            known.address = std::move(row.address);
            known.from_address = std::move(row.from_address);
            known.memo = std::move(row.memo);
            // A reading without a fee keeps the one known.
            if (row.fee > 0.0) known.fee = row.fee;
        }
    };

    CandidateTxids candidates;  // the poll looks no closer at them
    MemoCollection memos;
    try {
        const json page = gateway.call("listtransactions", json::array({"", pageSize, 0}));
        std::vector<TransactionInfo> rows;
        parseListTransactionsPage(rows, candidates, page, s.miningAddresses);
        // A full page may begin inside the oldest transaction it names: its
        // sum there would be a part of it, so it waits for the full run.
        if (page.is_array() && pageSize > 0 && page.size() >= static_cast<std::size_t>(pageSize) && !rows.empty()) {
            const std::string cut = rows.front().txid;
            std::erase_if(rows, [&](const TransactionInfo& r) { return r.txid == cut; });
        }
        mergeRows(std::move(rows));
    } catch (const std::exception& e) {
        QLOG("recent listtransactions error: %s\n", e.what());
    }

    const std::size_t begin = s.scanCursor < n ? s.scanCursor : 0;
    const std::size_t left = n - begin;
    const std::size_t end = begin + (s.maxScanCalls == 0 ? left : std::min(s.maxScanCalls, left));
    for (std::size_t i = begin; i < end; ++i) {
        const std::string& address = addresses[i];
        json reply;
        try {
            reply = gateway.call("z_listreceivedbyaddress", json::array({address, 0}));
        } catch (const std::exception& e) {
            QLOG("recent z_listreceivedbyaddress error: %s\n", e.what());
            continue;
        }
        std::vector<TransactionInfo> rows;
        parseReceivedByAddress(rows, candidates, address, reply, s.miningAddresses, &memos);
        mergeRows(std::move(rows));
        if (tipHeight >= 0) result.shieldedScanHeights[address] = tipHeight;
        ++result.scanCalls;
    }
    result.nextScanCursor = end < n ? end : 0;

    collectAll(result, memos);
    completeSendRows(result.transactions, s.confirmedSends);
    keepKnownTimes(result.transactions, s.previousTransactions);
    keepKnownFees(result.transactions, s.previousTransactions);
    sortNewestFirst(result.transactions);
    return result;
}

void NetworkRefreshService::mergePreviousTransactions(TransactionRefreshResult& result,
                                                      const std::vector<TransactionInfo>& previous, bool keepAll,
                                                      const std::unordered_set<std::string>& pendingOperationIds) {
    result.carriesEarlierRows = true;
    // A key the fresh list has is read afresh: outputs to one address are
    // one row of their sum, so no earlier row of it joins.
    std::unordered_set<std::string> present;
    present.reserve(result.transactions.size());
    for (const TransactionInfo& row : result.transactions) present.insert(transactionRowKey(row));
    for (const TransactionInfo& row : previous) {
        const bool shielded = (!row.address.empty() && row.address.front() == 'z') ||
                              (!row.from_address.empty() && row.from_address.front() == 'z') || !row.memo.empty();
        const bool candidate = pendingOperationIds.count(row.txid) > 0 || keepAll || shielded;
        if (!candidate || present.count(transactionRowKey(row))) continue;
        result.transactions.push_back(row);
    }
}

}  // namespace quorvex::services
