/*
 * Maps bridge results of wallet write commands into outcome records. A failed call keeps the
 * bridge's error text or a fixed fallback; a reply that parses as an object with "error" fails
 * with that member's text; broadcasts additionally need a non-empty "txid" text.
 * sendLiteRecipients builds the JSON argument first and sends nothing when that fails.
 */
#include "wallet/lite_replies.h"

#include <nlohmann/json.hpp>

#include "util/bounded_json.h"

namespace quorvex::wallet {

namespace {

constexpr const char* kUnconfirmed = "Transaction status could not be confirmed — check Transactions before retrying";

}  // namespace

std::string liteReplyErrorText(const nlohmann::json& reply) {
    const auto it = reply.find("error");
    if (it == reply.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // A non-string error is written compactly, and the replace handler substitutes invalid UTF-8
    // instead of throwing.
    return it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

LiteCommandOutcome mapLiteCommandReply(const LiteBridgeResult& call) {
    LiteCommandOutcome out;
    if (!call.ok) {
        out.error = call.error.empty() ? "operation failed" : call.error;
        return out;
    }
    const nlohmann::json reply = util::parseJsonBoundedOrDiscarded(call.output);
    // Any other reply, including one that is not an object, counts as success.
    if (reply.is_object() && reply.contains("error")) {
        out.error = liteReplyErrorText(reply);
        return out;
    }
    out.ok = true;
    return out;
}

LiteBroadcastResult mapLiteBroadcastReply(const LiteBridgeResult& call) {
    LiteBroadcastResult out;
    if (!call.ok) {
        out.error = call.error.empty() ? "backend call failed" : call.error;
        return out;
    }
    const nlohmann::json reply = util::parseJsonBoundedOrDiscarded(call.output);
    if (reply.is_object() && reply.contains("error")) {
        out.error = liteReplyErrorText(reply);
        return out;
    }
    if (reply.is_object()) {
        const auto it = reply.find("txid");
        if (it != reply.end() && it->is_string()) {
            out.txid = it->get<std::string>();
            out.ok = !out.txid.empty();
            if (!out.ok) out.error = "backend returned an empty txid";
            return out;
        }
    }
    // The call returned but gave no txid text, so ok stays false and the message says the outcome
    // is unknown rather than that the send failed.
    out.error = kUnconfirmed;
    return out;
}

bool liteSendArgument(const std::vector<LiteSendRecipient>& recipients, std::string& out, std::string& error) {
    if (recipients.empty()) {
        error = "no recipients";
        return false;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const LiteSendRecipient& r : recipients) {
        if (r.address.empty()) {
            error = "recipient address is empty";
            return false;
        }
        nlohmann::json entry = nlohmann::json::object();
        entry["address"] = r.address;
        // The amount is written as a JSON number in base units.
        entry["amount"] = r.amount;
        if (!r.memo.empty()) entry["memo"] = r.memo;
        list.push_back(std::move(entry));
    }
    try {
        out = list.dump();
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be written as JSON.
        error = "recipient text is not valid UTF-8";
        return false;
    }
    return true;
}

LiteBroadcastResult sendLiteRecipients(const LiteClientBridge& bridge, const std::vector<LiteSendRecipient>& recipients) {
    LiteBroadcastResult r;
    std::string argument;
    if (!liteSendArgument(recipients, argument, r.error)) return r;
    // r is replaced whole by the mapped reply; its error is only set here when argument building
    // failed.
    r = mapLiteBroadcastReply(bridge.execute("send", argument));
    return r;
}

}  // namespace quorvex::wallet
