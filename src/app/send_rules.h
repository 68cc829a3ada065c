#pragma once
// The App's send action as pure decisions: whether a send may start, what
// the node is handed for it, and whether a failed send is worth a second try
// that pays its own fee back to the source. The App applies them
// (app_send.cpp).
#include "app/pending_send_rules.h"
#include "services/wallet_state.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::send_rules {

inline constexpr std::string_view kNotConnected = "Not connected";
inline constexpr std::string_view kAlreadySubmitting = "A transaction is already being submitted \u2014 please wait.";
inline constexpr std::string_view kViewOnlySource =
    "This is a view-only address (no spending key). Import the spending key to send from this address.";
inline constexpr std::string_view kNoWorker = "RPC worker unavailable";
inline constexpr std::string_view kUnknownSendFailure = "Send failed (unknown error)";
// A send that waited for the unlock and was cancelled: the node never got it.
inline constexpr std::string_view kSendCancelled = "Cancelled before it went out: nothing was sent.";

// What decides whether a user's send may start.
struct SendFacts {
    bool connected = false;  // connected, with a main client
    int sendsSubmitting = 0;  // z_sendmany calls not yet answered
    std::string from;
    const std::vector<AddressInfo>* shieldedAddresses = nullptr;
};

// The refusal text of a send, or nothing when it may go ahead. A shielded
// source must be one of the wallet's own with its spending key.
std::optional<std::string_view> sendRefusal(const SendFacts& facts);

// One output of a z_sendmany: the amount as 8-decimal text, the memo key only
// with a memo.
nlohmann::json output(const std::string& address, double amount, const std::string& memo);
// The outputs of a retry: the recipient as before, then the fee back to the source.
nlohmann::json outputsWithSelfOutput(const std::string& from, const std::string& to, double amount, double fee,
                                     const std::string& memo);

// The node's "Insufficient shielded funds, have X, need Y" read apart.
struct FeeGapMessage {
    bool matches = false;  // all three marker texts are there
    std::optional<double> have;
    std::optional<double> need;
};
FeeGapMessage readFeeGapMessage(std::string_view message);

// What decides whether a failed operation is retried with a self-output.
struct FeeGapFacts {
    FeeGapMessage message;
    const PendingSend* send = nullptr;  // the operation's pending send, when recorded
    bool retryBarred = false;  // the operation is itself a retry, or asked for none
};

struct FeeGapDecision {
    bool retry = false;
    double have = 0.0;
    double need = 0.0;
    double fee = 0.0;  // the fee of the retry
};

// Retried when the amount alone fits the shielded source's funds (in whole
// base units) and the amount and fee together do not. A fee of 0 or less
// becomes 0.0001. A message without readable numbers is not retried.
FeeGapDecision decideFeeGap(const FeeGapFacts& facts);

}  // namespace quorvex::send_rules
