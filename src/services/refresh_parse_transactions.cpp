// The readers of the transaction listings: node replies into TransactionInfo
// rows and TransactionDetail records. Only fetchGetTransaction calls the node;
// none of them throws, and a reply of an unexpected shape adds nothing.
#include "services/network_refresh_service.h"

#include "services/json_fields.h"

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
constexpr double kAmountTolerance = 1e-8;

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

// A "send" row of amount a pays value v when a + v is zero within the tolerance.
bool amountsMatch(double rowAmount, double value) { return std::fabs(rowAmount + value) < kAmountTolerance; }

bool hasSendRow(const std::vector<TransactionInfo>& rows, const std::string& txid, const std::string& address,
                double value) {
    return std::any_of(rows.begin(), rows.end(), [&](const TransactionInfo& r) {
        return r.txid == txid && r.type == kSend && r.address == address && amountsMatch(r.amount, value);
    });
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
        if (hasRow(rows, txid, kReceive)) continue;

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

    for (const json& send : *transparent) {
        const std::optional<double> amount = jf::number(send, "amount");
        if (!amount) continue;
        const double x = std::fabs(*amount);
        const std::string sendAddress = jf::text(send, "address").value_or(std::string());
        if (hasSendRow(rows, txid, sendAddress, x)) continue;
        TransactionInfo row;
        row.txid = txid;
        row.type = kSend;
        row.address = sendAddress;
        row.amount = -x;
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
    for (const SpendDetail& output : detail.outputs) {
        if (hasSendRow(rows, txid, output.address, output.value)) continue;
        TransactionInfo row;
        row.txid = txid;
        row.type = kSend;
        row.address = output.address;
        row.amount = -output.value;
        row.from_address = detail.fromAddress;
        row.memo = output.memo;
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
