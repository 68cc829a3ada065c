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
    return it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

LiteCommandOutcome mapLiteCommandReply(const LiteBridgeResult& call) {
    LiteCommandOutcome out;
    if (!call.ok) {
        out.error = call.error.empty() ? "operation failed" : call.error;
        return out;
    }
    const nlohmann::json reply = util::parseJsonBoundedOrDiscarded(call.output);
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
    out.error = kUnconfirmed;
    return out;
}

}  // namespace quorvex::wallet
