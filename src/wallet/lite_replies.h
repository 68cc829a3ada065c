#pragma once
// Reading the backend's replies to wallet commands into outcome records.
// Reply texts are outside input: bounded, never thrown through.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "wallet/lite_bridge.h"

namespace quorvex::wallet {

struct LiteBroadcastResult {
    bool ok = false;
    std::string txid;
    std::string error;
};

struct LiteCommandOutcome {
    bool ok = false;
    std::string error;
};

// The "error" member of a reply object: its text, or its compact JSON.
std::string liteReplyErrorText(const nlohmann::json& reply);
// Success unless the call failed or the reply is an object with "error".
LiteCommandOutcome mapLiteCommandReply(const LiteBridgeResult& call);
// A broadcast succeeded only with a non-empty "txid" text.
LiteBroadcastResult mapLiteBroadcastReply(const LiteBridgeResult& call);

}  // namespace quorvex::wallet
