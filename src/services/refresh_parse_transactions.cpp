// The readers of the transaction listings: node replies into TransactionInfo
// rows and TransactionDetail records. Only fetchGetTransaction calls the node;
// none of them throws, and a reply of an unexpected shape adds nothing.
#include "services/network_refresh_service.h"

#include "services/json_fields.h"
#include "util/amount_address.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <set>

namespace quorvex::services {

namespace {

using json = nlohmann::json;
namespace jf = json_fields;

constexpr const char* kSend = "send";
constexpr const char* kReceive = "receive";
constexpr const char* kMined = "mined";

// Each present member replaces the field; an absent one leaves it.
template <typename T, typename U>
void take(T& field, const std::optional<U>& value) {
    if (value) field = static_cast<T>(*value);
}

// The output index of an array element: the first key that holds a number
// whose integer value is not negative, else the element's position.
std::int64_t outputIndexOf(const json& entry, std::size_t position) {
    for (const char* key : {"position", "outputIndex", "outindex"}) {
        const std::optional<int> index = jf::integer(entry, key);
        if (index && *index >= 0) return *index;
    }
    return static_cast<std::int64_t>(position);
}

// What of a payment to an address the send rows of txid do not show yet:
// rows may list its outputs one by one (listtransactions), or summed (an
// earlier reading), or some of them. Decided in base units.
std::optional<double> unshownPart(const std::vector<TransactionInfo>& rows, const std::string& txid,
                                  const std::string& address, double total) {
    std::int64_t shown = 0;
    bool any = false;
    for (const TransactionInfo& r : rows) {
        if (r.txid != txid || r.type != kSend || r.address != address) continue;
        any = true;
        const std::optional<std::int64_t> units = util::coinsToTandrels(std::fabs(r.amount));
        if (units && *units <= util::kMaxMoneyTandrels) shown = std::min(shown + *units, util::kMaxMoneyTandrels);
    }
    // A payment nothing shows yet is shown whole, a memo-only one of 0 too.
    if (!any) return total;
    const std::optional<std::int64_t> whole = util::coinsToTandrels(total);
    if (!whole || *whole > util::kMaxMoneyTandrels || *whole <= shown) return std::nullopt;
    return util::fromBaseUnits(*whole - shown);
}

// Outputs of one transaction to one address are one payment there: their
// values summed, in the order the addresses first appear.
struct AddressTotal {
    std::string address;
    double value = 0.0;
    std::size_t first = 0;  // the first output's position
};

template <typename Each>
std::vector<AddressTotal> totalsByAddress(std::size_t count, Each each) {
    std::vector<AddressTotal> totals;
    for (std::size_t i = 0; i < count; ++i) {
        std::string address;
        double value = 0.0;
        if (!each(i, address, value)) continue;
        const auto it = std::find_if(totals.begin(), totals.end(),
                                     [&](const AddressTotal& t) { return t.address == address; });
        if (it != totals.end()) {
            it->value += value;
        } else {
            totals.push_back({std::move(address), value, i});
        }
    }
    return totals;
}

bool hasRow(const std::vector<TransactionInfo>& rows, const std::string& txid, const char* type) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const TransactionInfo& r) { return r.txid == txid && r.type == type; });
}

// "time", or "timereceived" when "time" is absent.
std::optional<std::int64_t> timeOf(const json& entry) {
    std::optional<std::int64_t> time = jf::int64(entry, "time");
    return time ? time : jf::int64(entry, "timereceived");
}

// An amount member: absent reads as absent, but one that is there without
// being a number is no amount at all (not-a-number), so that the money check
// leaves its row out instead of showing it as zero.
std::optional<double> amountOf(const json& entry, const char* key) {
    const json* m = jf::member(entry, key);
    if (!m) return std::nullopt;
    if (!m->is_number()) return std::numeric_limits<double>::quiet_NaN();
    return m->get<double>();
}

// The fee a node lists (negative in "listtransactions" and "gettransaction",
// positive in "z_listsentbyaddress") as what was paid: its size.
std::optional<double> feeOf(const json& entry) {
    const std::optional<double> fee = amountOf(entry, "fee");
    if (!fee) return std::nullopt;
    return std::fabs(*fee);
}

}  // namespace

void NetworkRefreshService::parseListTransactionsPage(std::vector<TransactionInfo>& rows, CandidateTxids& candidates,
                                                      const json& reply, const MiningAddresses& miningAddresses) {
    if (!reply.is_array()) return;
    for (const json& entry : reply) {
        TransactionInfo row;
        take(row.txid, jf::text(entry, "txid"));
        take(row.type, jf::text(entry, "category"));
        take(row.amount, amountOf(entry, "amount"));
        take(row.timestamp, timeOf(entry));
        take(row.confirmations, jf::integer(entry, "confirmations"));
        take(row.address, jf::text(entry, "address"));
        take(row.fee, feeOf(entry));
        if (row.type == kReceive && !row.address.empty() && miningAddresses.count(row.address)) row.type = kMined;
        if (!row.txid.empty()) candidates.insert(row.txid);
        rows.push_back(std::move(row));
    }
}

void NetworkRefreshService::parseReceivedByAddress(std::vector<TransactionInfo>& rows, CandidateTxids& candidates,
                                                   const std::string& address, const json& reply,
                                                   const MiningAddresses& miningAddresses, MemoCollection* memos) {
    if (!reply.is_array()) return;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const json& entry = reply[i];
        const std::int64_t outputIndex = outputIndexOf(entry, i);
        const std::string txid = jf::text(entry, "txid").value_or(std::string());
        if (txid.empty()) continue;
        if (jf::flag(entry, "change").value_or(false)) continue;
        const std::optional<std::string> memo = jf::text(entry, "memoStr");
        // Every memo output reaches the chat reader, also of a txid already listed.
        if (memos && memo && !memo->empty()) (*memos)[txid].emplace_back(outputIndex, *memo);
        // Several notes of one transaction to this address (a split into
        // equal notes, two payments in one) are one receipt of their sum.
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const TransactionInfo& r) {
            return r.txid == txid && (r.type == kReceive || r.type == kMined);
        });
        if (same != rows.end()) {
            const std::optional<double> more = amountOf(entry, "amount");
            if (more) same->amount += *more;
            if (same->memo.empty() && memo) same->memo = *memo;
            continue;
        }

        TransactionInfo row;
        row.txid = txid;
        row.type = miningAddresses.count(address) ? kMined : kReceive;
        row.address = address;
        take(row.amount, amountOf(entry, "amount"));
        take(row.confirmations, jf::integer(entry, "confirmations"));
        // The node gives a mined note its block's time; "time" where a node has it.
        std::optional<std::int64_t> time = jf::int64(entry, "time");
        take(row.timestamp, time ? time : jf::int64(entry, "blocktime"));
        take(row.memo, memo);
        candidates.insert(txid);
        rows.push_back(std::move(row));
    }
}

void NetworkRefreshService::parseSentByAddress(std::vector<TransactionInfo>& rows, const std::string& txid,
                                               const json& entry) {
    const json* sends = jf::member(entry, "sends");
    const json* transparent = sends ? jf::member(*sends, "transparentSends") : nullptr;
    if (!transparent || !transparent->is_array()) return;

    const int confirmations = jf::integer(entry, "confirmations").value_or(0);
    std::int64_t time = jf::int64(entry, "blocktime").value_or(0);
    if (time == 0) time = jf::int64(entry, "time").value_or(0);
    // The fee is the transaction's: every row of it learns it.
    if (const std::optional<double> fee = feeOf(entry)) {
        for (TransactionInfo& r : rows)
            if (r.txid == txid && r.fee == 0.0) r.fee = *fee;
    }

    const std::vector<AddressTotal> totals =
        totalsByAddress(transparent->size(), [&](std::size_t i, std::string& address, double& value) {
            const json& send = (*transparent)[i];
            const std::optional<double> amount = jf::number(send, "amount");
            if (!amount) return false;
            address = jf::text(send, "address").value_or(std::string());
            value = std::fabs(*amount);
            return true;
        });
    for (const AddressTotal& total : totals) {
        const std::optional<double> part = unshownPart(rows, txid, total.address, total.value);
        if (!part) continue;
        TransactionInfo row;
        row.txid = txid;
        row.type = kSend;
        row.address = total.address;
        row.amount = -*part;
        row.timestamp = time;
        row.confirmations = confirmations;
        row.fee = feeOf(entry).value_or(0.0);
        rows.push_back(std::move(row));
    }
}

TransactionDetail NetworkRefreshService::parseViewTransaction(const json& reply, bool sentByWallet) {
    TransactionDetail detail;
    if (!reply.is_object()) return detail;
    std::set<std::string> spentFrom;
    if (const json* spends = jf::member(reply, "spends"); spends && spends->is_array()) {
        for (const json& spend : *spends) {
            if (const std::optional<std::string> from = jf::text(spend, "address")) {
                if (detail.fromAddress.empty()) detail.fromAddress = *from;
                spentFrom.insert(*from);
            }
        }
    }
    if (const json* outputs = jf::member(reply, "outputs"); outputs && outputs->is_array()) {
        for (std::size_t i = 0; i < outputs->size(); ++i) {
            const json& output = (*outputs)[i];
            const bool outgoing = jf::flag(output, "outgoing").value_or(false);
            const std::optional<std::string> to = jf::text(output, "address");
            const bool movedToOwn = sentByWallet && !outgoing && to && !to->empty() && !spentFrom.count(*to);
            if (!outgoing && !movedToOwn) continue;
            SpendDetail spend;
            take(spend.address, jf::text(output, "address"));
            take(spend.value, jf::number(output, "value"));
            take(spend.memo, jf::text(output, "memoStr"));
            spend.outputIndex = outputIndexOf(output, i);
            detail.outputs.push_back(std::move(spend));
        }
    }
    return detail;
}

void NetworkRefreshService::applyTransactionDetail(std::vector<TransactionInfo>& rows, const std::string& txid,
                                                   const TransactionDetail& detail) {
    const std::vector<AddressTotal> totals =
        totalsByAddress(detail.outputs.size(), [&](std::size_t i, std::string& address, double& value) {
            address = detail.outputs[i].address;
            value = detail.outputs[i].value;
            return true;
        });
    for (const AddressTotal& total : totals) {
        const std::optional<double> part = unshownPart(rows, txid, total.address, total.value);
        if (!part) continue;
        TransactionInfo row;
        row.txid = txid;
        row.type = kSend;
        row.address = total.address;
        row.amount = -*part;
        row.from_address = detail.fromAddress;
        row.memo = detail.outputs[total.first].memo;
        const auto first = std::find_if(rows.begin(), rows.end(), [&](const TransactionInfo& r) { return r.txid == txid; });
        row.timestamp = first != rows.end() ? first->timestamp : detail.time;
        row.confirmations = first != rows.end() ? first->confirmations : detail.confirmations;
        rows.push_back(std::move(row));
    }
}

bool NetworkRefreshService::fetchGetTransaction(RefreshRpcGateway& gateway, const std::string& txid, json& out) {
    try {
        out = gateway.call("gettransaction", json::array({txid}));
        return !out.is_null();
    } catch (...) {
        return false;
    }
}

void NetworkRefreshService::parseListTransactionsEntry(TransactionInfo& row, const json& reply, bool withAmounts) {
    if (reply.is_null()) return;
    take(row.timestamp, timeOf(reply));
    take(row.confirmations, jf::integer(reply, "confirmations"));
    if (row.fee == 0.0) take(row.fee, feeOf(reply));
    if (!withAmounts) return;
    take(row.amount, jf::number(reply, "amount"));
    const json* details = jf::member(reply, "details");
    if (!details || !details->is_array()) return;
    for (const json& d : *details) {
        if (jf::text(d, "category").value_or(std::string()) != kSend) continue;
        take(row.amount, jf::number(d, "amount"));
        take(row.address, jf::text(d, "address"));
        break;
    }
}

void NetworkRefreshService::ensureSendTransaction(std::vector<TransactionInfo>& rows, const std::string& txid,
                                                  const json* reply) {
    if (hasRow(rows, txid, kSend)) return;
    TransactionInfo row;
    row.txid = txid;
    row.type = kSend;
    if (reply) parseListTransactionsEntry(row, *reply, true);
    if (!(row.amount < 0.0)) row.amount = 0.0;
    rows.push_back(std::move(row));
}

}  // namespace quorvex::services
