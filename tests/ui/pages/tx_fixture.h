/*
 * Builds TransactionInfo values from positional arguments so the page's tests can state each
 * wallet entry on one line, with memo and sender left empty unless given.
 */
#pragma once
// Wallet entries for the transactions page's tests, one line each.
#include <cstdint>
#include <string>
#include <utility>

#include "services/wallet_records.h"

namespace quorvex::test {

// Moves the string arguments into the entry, and every field not set here, such as the fee, keeps
// TransactionInfo's own default.
inline TransactionInfo makeTransaction(std::string txid, std::string type, double amount, std::int64_t timestamp,
                                       int confirmations, std::string address, std::string memo = {},
                                       std::string from = {}) {
    TransactionInfo t;
    t.txid = std::move(txid);
    t.type = std::move(type);
    t.amount = amount;
    t.timestamp = timestamp;
    t.confirmations = confirmations;
    t.address = std::move(address);
    t.memo = std::move(memo);
    t.from_address = std::move(from);
    return t;
}

}  // namespace quorvex::test
