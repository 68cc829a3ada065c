/*
 * Builds, runs and merges a light-wallet refresh. buildRequest turns the input's wanted flags into
 * one command per kind and refuses the whole request if any command lacks a usable server; refresh
 * then runs nothing unless availability() is Ready. Each command goes through executeCommand (the
 * bridge call), then parseReply, which uses parseInto to pick the kind's parser and copy its
 * payload. mergeLiteRefreshResults folds every parsed result and the input's sync values into one
 * snapshot, and refresh derives usability and status from it. The gateway's members are all const,
 * so calls share no mutable state.
 */
#include "wallet/lite_refresh.h"

#include <array>
#include <utility>

namespace quorvex::wallet {

namespace {

constexpr const char* kUnusableUrl = "lite gateway server URL is not usable";
constexpr const char* kNoCommands = "lite refresh request has no commands";
constexpr const char* kCallFailed = "lite wallet gateway bridge call failed";
constexpr const char* kNotParsed = "lite wallet gateway response could not be parsed";
constexpr const char* kParsed = "lite gateway response parsed into intermediate refresh model";
constexpr const char* kAssembled = "lite wallet refresh bundle assembled; runtime wallet state is unchanged";
constexpr const char* kNoUsableData = "lite refresh produced no usable data";

// The order must match LiteRefreshKind and the wanted array in requestedLiteRefreshKinds, which
// pairs wanted[i] with kAllKinds[i]; reordering either would silently tie a flag to another
// command.
constexpr std::array<LiteRefreshKind, 6> kAllKinds = {LiteRefreshKind::Info,      LiteRefreshKind::Height,
                                                      LiteRefreshKind::Balance,   LiteRefreshKind::Addresses,
                                                      LiteRefreshKind::Notes,     LiteRefreshKind::List};

// Fills the payload of the command's kind from its parser; false when the reply did not parse.
bool parseInto(LiteRefreshCommandResult& r, const std::string& reply) {
    // Only the parser's code is kept; its path and message are not carried into the command
    // result.
    const auto fail = [&](const LiteParseResult& p) {
        r.parseError = p.error.code;
        return false;
    };
    switch (r.command.kind) {
        case LiteRefreshKind::Info: {
            LiteInfoResult p = parseLiteInfo(reply);
            if (!p.ok) return fail(p);
            // p is local, so its payload is moved rather than copied.
            r.info = std::move(p.info);
            return true;
        }
        case LiteRefreshKind::Height: {
            const LiteHeightResult p = parseLiteHeight(reply);
            if (!p.ok) return fail(p);
            r.height = p.height;
            return true;
        }
        case LiteRefreshKind::Balance: {
            const LiteBalanceResult p = parseLiteBalance(reply);
            if (!p.ok) return fail(p);
            r.tbalance = p.tbalance;
            r.zbalance = p.zbalance;
            r.unconfirmed = p.unconfirmed;
            r.verifiedZbalance = p.verifiedZbalance;
            r.spendableZbalance = p.spendableZbalance;
            return true;
        }
        case LiteRefreshKind::Addresses: {
            LiteAddressesResult p = parseLiteAddresses(reply);
            if (!p.ok) return fail(p);
            r.zAddresses = std::move(p.zAddresses);
            r.tAddresses = std::move(p.tAddresses);
            return true;
        }
        case LiteRefreshKind::Notes: {
            LiteNotesResult p = parseLiteNotes(reply);
            if (!p.ok) return fail(p);
            r.notes = std::move(p.notes);
            return true;
        }
        case LiteRefreshKind::List: {
            LiteTransactionsResult p = parseLiteTransactions(reply);
            if (!p.ok) return fail(p);
            r.transactions = std::move(p.transactions);
            return true;
        }
    }
    // A kind outside the table has no parser.
    r.parseError = LiteParseErrorCode::InvalidJson;
    return false;
}

}  // namespace

const char* liteRefreshKindName(LiteRefreshKind kind) {
    // Indexed by the enum value, so the names must stay in enumerator order: kind 4 gives "notes",
    // and anything outside 0..5 gives "unknown".
    static constexpr std::array<const char*, 6> kNames = {"info", "height", "balance", "addresses", "notes", "list"};
    const auto i = static_cast<std::int32_t>(kind);
    return i >= 0 && i < 6 ? kNames[static_cast<std::size_t>(i)] : "unknown";
}

const char* liteGatewayAvailabilityName(LiteSyncAvailability value) { return liteSyncAvailabilityName(value); }

LiteRefreshCommandResult LiteRefreshCommandResult::refused(LiteRefreshCommand command, LiteStatus status) {
    LiteRefreshCommandResult r;
    r.command = std::move(command);
    r.responseText = "<empty>";
    // The message is copied before status is moved on the next line; swapping the two would leave
    // error with a moved-from string.
    r.error = status.message;
    r.status = std::move(status);
    return r;
}

LiteWalletGateway::LiteWalletGateway(LiteBuildInfo buildOptions_, LiteServerConfig serverConfig_,
                                     const LiteClientBridge* bridge_, bool bridgeCallsEnabled_)
    : buildOptions(buildOptions_),
      serverConfig(std::move(serverConfig_)),
      bridge(bridge_),
      bridgeCallsEnabled(bridgeCallsEnabled_) {}

LiteSyncAvailability LiteWalletGateway::availability() const {
    return liteCallAvailability(buildOptions, bridge, serverConfig, bridgeCallsEnabled);
}

LiteStatus LiteWalletGateway::statusForAvailability(LiteSyncAvailability value, const std::string& message) const {
    // Fixed texts handed to liteAvailabilityStatus together with the caller's message and the
    // bridge pointer.
    static constexpr LiteAvailabilityTexts kTexts{
        "lite wallet gateway scaffold ready; refresh execution is fake-test only",
        "lite wallet gateway is unsupported in full-node builds", "lite wallet gateway bridge calls are disabled",
        "unknown lite wallet gateway state"};
    return liteAvailabilityStatus(value, message, bridge, kTexts);
}

LiteStatus LiteWalletGateway::currentStatus() const {
    const LiteSyncAvailability value = availability();
    // With no usable server the status is built from the server configuration, not from the
    // availability texts.
    if (value == LiteSyncAvailability::NoUsableServer) return noUsableLiteServerStatus(serverConfig);
    return statusForAvailability(value, {});
}

std::vector<LiteRefreshKind> requestedLiteRefreshKinds(const LiteRefreshInput& in) {
    // Pairs with kAllKinds by index, so wantBalance and wantList alone give {Balance, List},
    // always in kind order whatever order the flags were set in.
    const std::array<bool, 6> wanted = {in.wantInfo,      in.wantHeight, in.wantBalance,
                                        in.wantAddresses, in.wantNotes,  in.wantList};
    std::vector<LiteRefreshKind> kinds;
    for (std::size_t i = 0; i < kAllKinds.size(); ++i)
        if (wanted[i]) kinds.push_back(kAllKinds[i]);
    return kinds;
}

LiteRefreshCommand LiteWalletGateway::buildCommand(LiteRefreshKind kind, const std::string& serverUrl) const {
    LiteRefreshCommand c;
    c.kind = kind;
    c.command = liteRefreshKindName(kind);
    c.bridgeCallsEnabled = bridgeCallsEnabled;
    // The server fields, and whether the command is ok, come from resolving serverUrl (empty means
    // the configured selection) against the config, with kUnusableUrl as the failure text.
    takeLiteServer(resolveLiteServer(serverConfig, serverUrl, kUnusableUrl), c);
    return c;
}

LiteRefreshRequest LiteWalletGateway::buildRequest(const LiteRefreshInput& input) const {
    LiteRefreshRequest req;
    const std::vector<LiteRefreshKind> kinds = requestedLiteRefreshKinds(input);
    // No wanted kind at all is an error: no commands, ok false.
    if (kinds.empty()) {
        req.error = kNoCommands;
        return req;
    }
    for (const LiteRefreshKind kind : kinds) {
        LiteRefreshCommand c = buildCommand(kind, input.serverUrl);
        // The first command without a server ends the build; commands already built stay in
        // req.commands but ok stays false, and refresh still hands them on in its result.
        if (!c.ok) {
            req.error = c.error;
            return req;
        }
        req.commands.push_back(std::move(c));
    }
    req.ok = true;
    return req;
}

LiteRefreshCommandResult LiteWalletGateway::parseReply(const LiteRefreshCommand& command,
                                                       const std::string& reply) const {
    LiteRefreshCommandResult r;
    // The flags and Ready status start optimistic and are lowered only if parsing fails;
    // callSucceeded stays true either way because the bridge did return output.
    r.parsed = true;
    r.callAttempted = true;
    r.callSucceeded = true;
    r.command = command;
    r.status = liteStatus(LiteStatusCode::Ready, kParsed);
    // Set before parsing and never replaced, so the reply text is not stored whether it parsed or
    // not.
    r.responseText = "<redacted>";
    if (!parseInto(r, reply)) {
        r.parsed = false;
        r.status = liteStatus(LiteStatusCode::Failed, kNotParsed);
        r.error = kNotParsed;
    }
    return r;
}

LiteRefreshCommandResult LiteWalletGateway::executeCommand(const LiteRefreshCommand& command) const {
    // Callers check availability first; a missing bridge still fails rather than crashes.
    if (!bridge) return LiteRefreshCommandResult::refused(command, currentStatus());
    // arguments is empty for every refresh command, so only the command text selects what the
    // backend does.
    const LiteBridgeResult call = bridge->execute(command.command, command.arguments);
    if (!call.ok) {
        LiteRefreshCommandResult r = LiteRefreshCommandResult::refused(command, liteStatus(LiteStatusCode::Failed, kCallFailed));
        r.callAttempted = true;
        // Only whether the bridge gave error text is recorded; callSucceeded stays false and
        // parsed stays false, so merging skips this result.
        r.responseText = call.error.empty() ? "<empty>" : "<redacted>";
        return r;
    }
    return parseReply(command, call.output);
}

LiteRefreshCommandResult LiteWalletGateway::refreshOne(LiteRefreshKind kind, const std::string& serverUrl) const {
    // The command is built before availability is checked, so a bad URL reports its own error even
    // when the gateway is not ready.
    LiteRefreshCommand c = buildCommand(kind, serverUrl);
    if (!c.ok) {
        LiteStatus s = liteStatus(LiteStatusCode::Failed, c.error);
        return LiteRefreshCommandResult::refused(std::move(c), std::move(s));
    }
    if (availability() != LiteSyncAvailability::Ready) return LiteRefreshCommandResult::refused(std::move(c), currentStatus());
    return executeCommand(c);
}

LiteSyncSnapshot mergeLiteRefreshResults(const std::vector<LiteRefreshCommandResult>& results,
                                         const LiteRefreshInput& input) {
    // Sync values come only from the input, never from a command reply.
    LiteSyncSnapshot s;
    if (input.hasSyncStatus) {
        s.hasSyncStatus = true;
        s.syncedBlocks = input.syncedBlocks;
        s.totalBlocks = input.totalBlocks;
        s.progress = input.progress;
        s.syncComplete = input.syncComplete;
    }
    for (const LiteRefreshCommandResult& r : results) {
        // Results that did not parse add nothing; their default payload fields are never read.
        if (!r.parsed) continue;
        ++s.parsedReplies;
        // Two parsed results of the same kind would leave the later one's payload in the snapshot.
        switch (r.command.kind) {
            case LiteRefreshKind::Info:
                s.hasInfo = true;
                s.info = r.info;
                break;
            case LiteRefreshKind::Height:
                s.hasHeight = true;
                s.height = r.height;
                break;
            case LiteRefreshKind::Balance:
                s.hasBalance = true;
                s.tbalance = r.tbalance;
                s.zbalance = r.zbalance;
                s.unconfirmed = r.unconfirmed;
                s.verifiedZbalance = r.verifiedZbalance;
                s.spendableZbalance = r.spendableZbalance;
                break;
            case LiteRefreshKind::Addresses:
                s.hasAddresses = true;
                s.zAddresses = r.zAddresses;
                s.tAddresses = r.tAddresses;
                break;
            case LiteRefreshKind::Notes:
                s.hasNotes = true;
                s.unspentNotes = r.notes.unspentNotes;
                s.utxos = r.notes.utxos;
                s.pendingNotes = r.notes.pendingNotes;
                s.pendingUtxos = r.notes.pendingUtxos;
                break;
            case LiteRefreshKind::List:
                s.hasTransactions = true;
                s.transactions = r.transactions;
                break;
        }
    }
    // Counts wanted kinds against parsed replies: three wanted and two parsed gives 3 != 2, so not
    // complete. With nothing wanted and no results, 0 == 0 marks it complete.
    s.complete = requestedLiteRefreshKinds(input).size() == s.parsedReplies;
    return s;
}

LiteRefreshResult LiteWalletGateway::refresh(const LiteRefreshInput& input) const {
    LiteRefreshResult out;
    LiteRefreshRequest req = buildRequest(input);
    out.requestOk = req.ok;
    out.commands = std::move(req.commands);
    out.requestError = std::move(req.error);
    // A request that could not be built returns before any availability check, with executed
    // false.
    if (!out.requestOk) {
        out.status = liteStatus(LiteStatusCode::Failed, out.requestError);
        out.error = out.requestError;
        return out;
    }
    // Not Ready: nothing is sent, executed stays false and the status explains the availability.
    if (availability() != LiteSyncAvailability::Ready) {
        out.status = currentStatus();
        out.error = out.status.message;
        return out;
    }
    out.executed = true;
    out.results.reserve(out.commands.size());
    // Commands run one after another and a failure never stops the rest, so results line up
    // one-to-one with commands.
    for (const LiteRefreshCommand& c : out.commands) out.results.push_back(executeCommand(c));
    out.snapshot = mergeLiteRefreshResults(out.results, input);
    // One parsed reply is enough to be usable, even when other commands failed; the status then
    // comes from the sync values when present, otherwise kAssembled.
    if (out.snapshot.parsedReplies > 0 || out.snapshot.hasSyncStatus) {
        out.usable = true;
        out.status = input.hasSyncStatus ? liteStatusFromSyncStatus(input.syncedBlocks, input.totalBlocks,
                                                                    input.progress, input.syncComplete)
                                         : liteStatus(LiteStatusCode::Ready, kAssembled);
        return out;
    }
    // Only the first unparsed result is examined: if it carries error text, that result's status
    // and error are returned; otherwise the loop stops and the generic kNoUsableData failure
    // follows.
    for (const LiteRefreshCommandResult& r : out.results) {
        if (r.parsed) continue;
        if (!r.error.empty()) {
            out.status = r.status;
            out.error = r.error;
            return out;
        }
        break;
    }
    out.status = liteStatus(LiteStatusCode::Failed, kNoUsableData);
    out.error = kNoUsableData;
    return out;
}

}  // namespace quorvex::wallet
