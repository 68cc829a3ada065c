#pragma once
// Reading the backend's replies to wallet commands into outcome records.
// Reply texts are outside input: bounded, never thrown through.
#include <cstdint>
#include <string>
#include <vector>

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

// Amounts are base units; the callers convert coins before they build a request.
struct LiteSendRecipient {
    std::string address;
    std::uint64_t amount = 0;
    std::string memo;  // left out of the request when empty
};

struct LiteSendRequest {
    std::vector<LiteSendRecipient> recipients;
};

struct LiteNewAddressResult {
    bool ok = false;
    std::string address;
    std::string error;
};

struct LiteImportResult {
    bool ok = false;
    std::string text;  // the backend's reply as received
    std::string error;
};

// The key and seed texts are the caller's to wipe.
struct LiteKeyResult {
    bool ok = false;
    std::string keyText;
    std::string error;
};

struct LiteSeedResult {
    bool ok = false;
    std::string seedPhrase;
    std::uint64_t birthday = 0;
    std::string error;
};

struct LiteEncryptionStatus {
    bool ok = false;
    bool encrypted = false;
    bool locked = false;
    std::string error;
};

// The "error" member of a reply object: its text, or its compact JSON.
std::string liteReplyErrorText(const nlohmann::json& reply);
// Success unless the call failed or the reply is an object with "error".
LiteCommandOutcome mapLiteCommandReply(const LiteBridgeResult& call);
// A broadcast succeeded only with a non-empty "txid" text.
LiteBroadcastResult mapLiteBroadcastReply(const LiteBridgeResult& call);
// "send" with the recipients as a compact JSON array, and the reply mapped.
// Refuses an empty list or an empty address before sending anything.
LiteBroadcastResult sendLiteRecipients(const LiteClientBridge& bridge, const std::vector<LiteSendRecipient>& recipients);
// The compact JSON argument of "send"; false with error set when it cannot be built.
bool liteSendArgument(const std::vector<LiteSendRecipient>& recipients, std::string& out, std::string& error);

}  // namespace quorvex::wallet
