#pragma once
// The light wallet's picture in one refresh: up to six read commands (info,
// height, balance, addresses, notes, list) sent one after another through
// the bridge, each reply parsed by its own parser, and everything that parsed
// merged with the cycle's sync status into one snapshot. A failed command
// never stops the others. The gateway keeps nothing between refreshes; no
// reply or bridge error text ever reaches a result, only "<redacted>" or
// "<empty>" in its place.
#include <cstdint>
#include <string>
#include <vector>

#include "wallet/lite_bridge.h"
#include "wallet/lite_parse.h"
#include "wallet/lite_servers.h"
#include "wallet/lite_status.h"
#include "wallet/lite_sync.h"

namespace quorvex::wallet {

// One per backend command. Not the parser's response kinds (list and notes
// swap places there); the two are never converted into each other.
enum class LiteRefreshKind : std::int32_t {
    Info = 0,
    Height = 1,
    Balance = 2,
    Addresses = 3,
    Notes = 4,
    List = 5,
};

// The command text; "unknown" for any other value.
const char* liteRefreshKindName(LiteRefreshKind kind);
const char* liteGatewayAvailabilityName(LiteSyncAvailability value);

struct LiteRefreshInput {
    std::string serverUrl;  // empty: the configured selection
    bool wantInfo = false;
    bool wantHeight = false;
    bool wantBalance = false;
    bool wantAddresses = false;
    bool wantNotes = false;
    bool wantList = false;
    // The sync values below come from a parsed poll of the same cycle.
    bool hasSyncStatus = false;
    std::uint64_t syncedBlocks = 0;
    std::uint64_t totalBlocks = 0;
    double progress = 0.0;
    bool syncComplete = false;
};

struct LiteRefreshCommand {
    bool ok = false;  // a usable server was resolved
    LiteRefreshKind kind = LiteRefreshKind::Info;
    std::string serverUrl;
    std::string serverLabel;
    bool serverEnabled = true;
    std::uint64_t serverIndex = 0;
    bool serverCustom = false;
    bool bridgeCallsEnabled = false;
    std::string command;
    std::string arguments;  // always empty
    std::string error;      // why no server was resolved
};

struct LiteRefreshRequest {
    bool ok = false;  // every wanted command was built
    std::vector<LiteRefreshCommand> commands;
    std::string error;
};

struct LiteRefreshCommandResult {
    bool parsed = false;  // only then does the payload count
    bool callAttempted = false;
    bool callSucceeded = false;
    LiteRefreshCommand command;
    LiteParseErrorCode parseError = LiteParseErrorCode::None;
    LiteStatus status;
    std::string responseText;  // "<redacted>" or "<empty>", never the reply
    std::string error;
    // Only the command's own kind is filled, and only when parsed.
    LiteServerInfo info;
    std::int64_t height = 0;
    std::uint64_t tbalance = 0;
    std::uint64_t zbalance = 0;
    std::uint64_t unconfirmed = 0;
    std::uint64_t verifiedZbalance = 0;
    std::uint64_t spendableZbalance = 0;
    std::vector<std::string> zAddresses;
    std::vector<std::string> tAddresses;
    LiteNotesSnapshot notes;
    std::vector<LiteTransaction> transactions;

    // A command that went nowhere: flags cleared, "<empty>", the status's message as error.
    static LiteRefreshCommandResult refused(LiteRefreshCommand command, LiteStatus status);
};

struct LiteSyncSnapshot {
    bool hasInfo = false;
    bool hasHeight = false;
    bool hasBalance = false;
    bool hasAddresses = false;
    bool hasNotes = false;
    bool hasTransactions = false;
    bool hasSyncStatus = false;
    bool complete = false;  // every wanted kind parsed
    std::uint64_t parsedReplies = 0;
    LiteServerInfo info;
    std::int64_t height = 0;
    std::uint64_t tbalance = 0;
    std::uint64_t zbalance = 0;
    std::uint64_t unconfirmed = 0;
    std::uint64_t verifiedZbalance = 0;
    std::uint64_t spendableZbalance = 0;
    std::vector<std::string> zAddresses;
    std::vector<std::string> tAddresses;
    std::vector<LiteNote> unspentNotes;
    std::vector<LiteNote> utxos;
    std::vector<LiteNote> pendingNotes;
    std::vector<LiteNote> pendingUtxos;
    std::vector<LiteTransaction> transactions;
    std::uint64_t syncedBlocks = 0;
    std::uint64_t totalBlocks = 0;
    double progress = 0.0;
    bool syncComplete = false;
};

struct LiteRefreshResult {
    bool usable = false;    // at least one reply parsed, or a sync status came in
    bool executed = false;  // the commands were sent
    bool requestOk = false;
    std::vector<LiteRefreshCommand> commands;
    std::string requestError;
    std::vector<LiteRefreshCommandResult> results;  // one per command, in request order
    LiteSyncSnapshot snapshot;
    LiteStatus status;
    std::string error;  // empty when usable
};

class LiteWalletGateway {
public:
    // The bridge is not owned and may be null; it outlives the gateway. Makes no call.
    LiteWalletGateway(LiteBuildInfo buildOptions, LiteServerConfig serverConfig, const LiteClientBridge* bridge,
                      bool bridgeCallsEnabled);

    LiteSyncAvailability availability() const;
    LiteStatus currentStatus() const;
    LiteStatus statusForAvailability(LiteSyncAvailability availability, const std::string& message) const;

    LiteRefreshRequest buildRequest(const LiteRefreshInput& input) const;
    LiteRefreshCommand buildCommand(LiteRefreshKind kind, const std::string& serverUrl) const;

    // Blocks for up to six backend calls in sequence.
    LiteRefreshResult refresh(const LiteRefreshInput& input) const;
    LiteRefreshCommandResult refreshOne(LiteRefreshKind kind, const std::string& serverUrl) const;
    LiteRefreshCommandResult executeCommand(const LiteRefreshCommand& command) const;
    LiteRefreshCommandResult parseReply(const LiteRefreshCommand& command, const std::string& reply) const;

    const LiteBuildInfo buildOptions;
    const LiteServerConfig serverConfig;
    const LiteClientBridge* const bridge;
    const bool bridgeCallsEnabled;
};

// The wanted kinds in kind order.
std::vector<LiteRefreshKind> requestedLiteRefreshKinds(const LiteRefreshInput& input);
// Everything that parsed, with the input's sync values; complete when every wanted kind parsed.
LiteSyncSnapshot mergeLiteRefreshResults(const std::vector<LiteRefreshCommandResult>& results,
                                         const LiteRefreshInput& input);

}  // namespace quorvex::wallet
