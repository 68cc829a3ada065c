#pragma once
// What the refresh jobs build on the worker thread and hand to their
// main-thread step, which applies them to the wallet picture. An absent
// optional is a figure the node did not give (or a call that failed).
#include "services/money_checks.h"
#include "services/wallet_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex {

// Connection-init job: the node figures and the wallet's encryption state.
struct ConnectionInitResult {
    NodeInfo nodeInfo;
    EncryptionInfo encryption;
};

// Core job: balances (minimum confirmations 0 and 1) and the chain figures.
struct CoreRefreshResult {
    bool balancesValid = false;  // the minimum-0 balance reply was an object
    std::optional<double> shielded;
    std::optional<double> transparent;
    std::optional<double> total;
    std::optional<double> confirmedShielded;
    std::optional<double> confirmedTransparent;
    std::optional<double> confirmedTotal;
    bool chainValid = false;  // getblockchaininfo answered with an object
    std::optional<std::int32_t> blocks;
    std::optional<std::int32_t> headers;
    std::optional<std::string> bestblockhash;
    std::optional<double> verificationprogress;
    std::optional<std::int32_t> longestchain;
    std::optional<std::int32_t> notarized;
    double balanceFetchMs = 0.0;  // 0 when no balance call was made
    // The wallet's lock state, when it was asked for and read.
    std::optional<EncryptionInfo> encryption;
    // The balance replies held figures that cannot be money (balancesValid is
    // then false and no balance is given): which fault came first.
    services::FigureFault balanceFault = services::FigureFault::None;
};

// One warm-up poll: ready once "getinfo" answers without an error; until
// then message holds the error, which during warm-up is the node's phase.
struct WarmupPollResult {
    bool ready = false;
    NodeInfo info;
    std::string message;
    // The node itself answered with the error (a warm-up reply); false when
    // the call never reached it.
    bool nodeAnswered = false;
};

// The node's own coinbase shielding, as "z_autoshieldstatus" reports it.
struct AutoShieldStatus {
    bool autoshield = false;
    std::string address;
    std::string disabledReason;
    bool seedRecoverable = false;

    bool operator==(const AutoShieldStatus&) const = default;
};

// One "z_shieldcoinbase" request: the operation id, or the error text.
struct ShieldCoinbaseResult {
    std::string operationId;  // empty when the reply had none
    std::string error;        // empty on success
};

// One unspent shielded note.
struct ShieldedNote {
    double amount = 0.0;  // coins
    bool locked = false;
    std::int32_t confirmations = 0;
};

// Address job: both address lists in node order, with their balances.
struct AddressRefreshResult {
    std::vector<AddressInfo> zAddresses;
    std::vector<AddressInfo> tAddresses;
    bool listsOk = true;  // both lists were read without an error
    // Each list on its own: a list that could not be read is not applied.
    bool shieldedListOk = true;
    bool transparentListOk = true;
    double fetchMs = 0.0;
    std::vector<ShieldedNote> shieldedNotes;
    // Unspent outputs and notes with amounts that cannot be money, left out
    // of the balances and notes.
    std::size_t impossibleEntries = 0;
    // Holders of unspent outputs that are no address of this coin, left out
    // of the address list.
    std::size_t madeUpHolders = 0;
    // Entries of the node's address lists that are no address of their kind,
    // left out of the lists.
    std::size_t madeUpListed = 0;
};

// Mining job. The getmininginfo figures count only with hasMiningInfo.
struct MiningInfoResult {
    std::optional<double> localHashrate;  // getlocalsolps
    bool hasMiningInfo = false;
    std::optional<bool> generate;
    std::optional<int> genproclimit;
    std::optional<int> blocks;
    std::optional<double> difficulty;
    std::optional<double> networkhashps;
    std::optional<std::string> chain;
    double nodeMemoryMB = 0.0;  // sampled on the main thread at the start

    bool operator==(const MiningInfoResult&) const = default;
};

// Peer job.
struct PeerRefreshResult {
    std::vector<PeerInfo> peers;
    std::vector<BannedPeer> bannedPeers;
};

// Price job: what the price transfer brought back, handed to the parser.
struct PriceFetchResponse {
    bool ok = false;  // the transfer completed
    long status = 0;  // HTTP status, 0 when none was received
    std::string body;
    std::string transferError;  // the transfer library's text when ok is false
};

// Price job: only the price fields and lastUpdated of value are filled.
struct PriceRefreshResult {
    std::optional<MarketInfo> value;
    std::string error;     // set when value is empty
    std::string failedAt;  // then the local time of the fetch, as lastUpdated would have been
};

// Market chart task: each series empty when its request or reply failed.
struct MarketChartResult {
    std::vector<PricePoint> day;   // 1 day
    std::vector<PricePoint> year;  // 365 days
    // The first failed transfer, for the caller's log: its URL and what went
    // wrong ("<transfer error> (HTTP <status>)"); empty when none failed.
    std::string failedUrl;
    std::string failure;
};

// Candle task of the selected pair: each list empty when its request failed.
struct ExchangeCandlesResult {
    std::vector<PriceCandle> candles5m;
    std::vector<PriceCandle> candlesDaily;
    std::string failedUrl;  // as in MarketChartResult
    std::string failure;
};

// What the node's console output says about a rescan and a witness rebuild.
// Counts of -1 and a percent of -1 are figures the output did not give.
struct RescanOutputInfo {
    bool rescanning = false;
    bool finished = false;
    float rescanPercent = 0.0f;
    std::string statusLine;  // the last line that matched a rescan or witness pattern
    bool witnessActive = false;
    float witnessPercent = -1.0f;
    std::int32_t witnessRemaining = -1;
    std::int32_t witnessTotal = -1;
    bool witnessCacheLoading = false;
    std::vector<std::string> initialWitnessTxids;  // in order of appearance
    std::int32_t initialWitnessTotal = -1;

    // The rebuild reported itself complete.
    bool witnessComplete() const { return witnessPercent >= 100.0f; }
};

namespace services {

// Operation poll: what one "z_getoperationstatus" reply says about the
// tracked operations. Untracked operations are left out.
struct OperationStatusResult {
    std::vector<std::string> completedIds;  // succeeded, failed or cancelled, in reply order
    std::vector<std::string> missingIds;    // tracked but not in the reply, in tracked order
    std::unordered_map<std::string, std::string> txidByOperation;   // successes with a txid
    std::unordered_map<std::string, std::string> errorByOperation;  // failures and cancellations
    bool anySucceeded = false;  // with or without a txid
};

}  // namespace services

}  // namespace quorvex
