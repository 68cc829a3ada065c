#pragma once
// What "z_viewtransaction" tells about one of the wallet's transactions: the
// address it spent from and its outgoing outputs. The transaction refresh
// keeps these by txid so that settled transactions are not viewed again.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvex::services {

// One outgoing output.
struct SpendDetail {
    std::string address;
    double value = 0.0;  // coins
    std::string memo;
    std::int64_t outputIndex = 0;

    bool operator==(const SpendDetail&) const = default;
};

struct TransactionDetail {
    std::string fromAddress;  // first spend's address
    std::int64_t time = 0;    // Unix seconds; 0 until "gettransaction" fills it
    int confirmations = 0;    // 0 until "gettransaction" fills it
    std::vector<SpendDetail> outputs;

    bool operator==(const TransactionDetail&) const = default;
};

// The txids a transaction run will look at more closely, in byte order.
using CandidateTxids = std::set<std::string>;
// Memos received per txid: (output index, memo text) pairs in reading order.
using MemoCollection = std::unordered_map<std::string, std::vector<std::pair<std::int64_t, std::string>>>;
// Addresses whose receipts count as mined.
using MiningAddresses = std::set<std::string>;

}  // namespace quorvex::services
