#pragma once
// Keeps the refresh jobs orderly: at most one run of each job at a time, no
// new run while the worker's queue is already long, and no result applied
// from a run that an invalidation (a disconnect) has overtaken. Every accepted
// run gets a ticket carrying a generation; the main-thread step of a run only
// runs while its ticket is still current.
//
// The job side is atomics only, so the service needs no mutex: the job bodies
// run on RPC worker threads, everything else on the main thread. The refresh
// timers (the base class) are main thread only.
//
// The fetch and parse routines of each job join this class in their own group
// below; their results are in refresh_results.h.
#include "services/refresh_results.h"
#include "services/refresh_timers.h"
#include "services/transaction_detail.h"
#include "services/transaction_refresh.h"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex::services {

class NetworkRefreshService : public RefreshTimers {
public:
    using RefreshTimer = services::RefreshTimer;

    enum class Job : int {
        Core = 0,
        Addresses = 1,
        Transactions = 2,
        Mining = 3,
        Peers = 4,
        Price = 5,
        Encryption = 6,
        ConnectionInit = 7,
    };
    static constexpr std::size_t kJobCount = 8;

    // One start attempt. A refused ticket carries the job's current generation.
    struct EnqueueResult {
        Job job = Job::Core;
        std::uint64_t generation = 0;
        bool accepted = false;
    };

    struct JobStats {
        std::uint64_t started = 0;
        std::uint64_t completed = 0;
        std::uint64_t skippedInFlight = 0;
        std::uint64_t skippedBacklog = 0;
        std::uint64_t stale = 0;
        std::uint64_t lastQueueDepth = 0;

        bool operator==(const JobStats&) const = default;
    };

    // How a job's fetch routine reaches the node without seeing the App.
    class RefreshRpcGateway {
    public:
        virtual ~RefreshRpcGateway() = default;
        // The reply's "result"; throws what the RPC client throws.
        virtual nlohmann::json call(const std::string& method, const nlohmann::json& params) = 0;
    };

    NetworkRefreshService() = default;
    NetworkRefreshService(const NetworkRefreshService&) = delete;
    NetworkRefreshService& operator=(const NetworkRefreshService&) = delete;

    // The timers alone, to copy out and back in around a refresh decision.
    RefreshTimers& timers() { return *this; }
    const RefreshTimers& timers() const { return *this; }

    // Queued tasks on the worker at which a job is not started (0: no limit).
    static constexpr std::uint64_t backlogLimit(Job job) {
        switch (job) {
        case Job::Mining:
        case Job::Peers: return 2;
        case Job::Price: return 0;
        default: return 3;
        }
    }

    // The RPC trace label of a job started on a page: the page's tab label,
    // then " / " and the operation when there is one.
    static std::string callSourceForPage(int page, const char* operation);

    // ---- Tickets (main thread) ----
    EnqueueResult tryBegin(Job job, std::uint64_t queueDepth, std::uint64_t maxDepth);
    // No backlog limit; records a depth of 0.
    EnqueueResult tryBegin(Job job);
    // True when the ticket is still current; then the job is no longer in flight.
    bool complete(const EnqueueResult& ticket);
    // Ends a current ticket's run without counting a completion.
    void release(const EnqueueResult& ticket);
    bool isInFlight(Job job) const;
    void clearInFlight(Job job);
    // Every in-flight flag cleared, then every generation raised: all tickets
    // issued so far are stale, and each job may start again at once.
    void invalidateAll();
    JobStats jobStats(Job job) const;

    // Starts a run of job on worker unless refused. body runs on the worker
    // and returns the main-thread step (std::function<void()>, may be empty).
    // Whatever body throws is swallowed and leaves an empty step. On the main
    // thread the run's callback first calls complete(ticket), then runs the
    // step only when the ticket was still current. So a failed run still ends
    // its in-flight state, and a result that arrives after an invalidation is
    // dropped. The service must outlive the worker's queued callbacks.
    template <typename Worker, typename Body>
    EnqueueResult enqueue(Job job, Worker& worker, Body&& body, std::uint64_t maxDepth) {
        const EnqueueResult ticket = tryBegin(job, static_cast<std::uint64_t>(worker.pendingTaskCount()), maxDepth);
        if (!ticket.accepted) return ticket;
        // Shared so that a move-only body still fits the worker's copyable task.
        auto shared = std::make_shared<std::decay_t<Body>>(std::forward<Body>(body));
        worker.post([this, ticket, shared]() -> std::function<void()> {
            std::function<void()> step;
            try {
                step = (*shared)();
            } catch (const std::exception& e) {
                noteBodyFailure(ticket.job, e.what());
                step = nullptr;
            } catch (...) {
                noteBodyFailure(ticket.job, "unknown exception");
                step = nullptr;
            }
            return [this, ticket, step = std::move(step)]() {
                if (complete(ticket) && step) step();
            };
        });
        return ticket;
    }

    // ---- Connection init: fetch and parse ----

    // A "getinfo" reply: valid when it is an object; each figure present
    // when the reply holds it as a number.
    static NodeInfo parseNodeInfo(const nlohmann::json& reply);
    // The node part is cachedNodeInfo when that is valid, else a "getinfo"
    // call; then "getwalletinfo". A failed call leaves its part unknown.
    static ConnectionInitResult fetchConnectionInit(RefreshRpcGateway& gateway, const NodeInfo& cachedNodeInfo);

    // ---- Core: fetch and parse ----

    // The member key of an object as int32 (a fraction cut off, a boolean as
    // 0 or 1); empty when value is no object or lacks the key. Any other kind
    // of member throws the JSON library's type error.
    static std::optional<std::int32_t> jsonOptionalInt(const nlohmann::json& value, const char* key);
    // "getblockchaininfo", then (unless the node is more than 2 blocks behind
    // its longest chain, or fetchBalances is false) "z_gettotalbalance" with
    // 0 and 1 confirmations, timed; with fetchWalletInfo then "getwalletinfo"
    // (the lock state of an encrypted wallet, which the node ends by itself).
    // Failed calls leave their part invalid; a malformed balance or chain
    // figure throws.
    static CoreRefreshResult fetchCoreData(RefreshRpcGateway& gateway, bool fetchBalances,
                                           bool fetchWalletInfo = false);
    // Pure conversion; balanceFetchMs is left to the caller. Balances are
    // decimal strings read in base units (blanks around them allowed); a
    // member of another kind throws. Figures that cannot be money (no number,
    // negative, beyond the supply, a total not the sum of its parts) leave the
    // balances out and name the fault.
    static CoreRefreshResult parseBlockchainAndBalance(const nlohmann::json& balances, const nlohmann::json& confirmedBalances,
                                                       bool balancesCalled, const nlohmann::json& chain, bool chainCalled);
    // One "getinfo" while the node warms up.
    static WarmupPollResult parseGetInfo(RefreshRpcGateway& gateway);
    // A "z_autoshieldstatus" reply; members of the wrong kind throw.
    static AutoShieldStatus parseAutoShieldStatus(const nlohmann::json& reply);
    // "z_shieldcoinbase" from every transparent address to target; never throws.
    static ShieldCoinbaseResult shieldCoinbase(RefreshRpcGateway& gateway, const std::string& target,
                                               const std::string& feeText);

    // ---- Addresses: fetch and parse ----

    // Shielded address to its spendable flag, for the addresses whose
    // ownership is already known.
    using OwnershipMap = std::unordered_map<std::string, bool>;

    // Both address lists with their balances, in the node's order:
    // "z_listaddresses" (with "z_validateaddress" for shielded addresses not
    // in ownership), "z_listunspent" (else "z_getbalance" per address),
    // "getaddressesbyaccount" and "listunspent". Failed calls are logged and
    // leave their part empty; a failed list also clears listsOk. A listed
    // entry that is no address of its kind (shielded: Bech32 with its
    // checksum and a Sapling prefix; transparent: Base58Check) is left out
    // and counted, and costs no ownership question.
    static AddressRefreshResult fetchAddresses(RefreshRpcGateway& gateway, const OwnershipMap& ownership);
    // Sets balance and confirmedBalance of every entry from an unspent-output
    // array: entries need an "address" text and a numeric "amount"; one
    // confirmation or more counts as confirmed. Other replies change nothing.
    // Entries whose amount cannot be money (not a number, negative, beyond
    // the supply) are left out; returns how many.
    static std::size_t parseUnspent(std::vector<AddressInfo>& addresses, const nlohmann::json& reply);
    // Appends, in the answer's order, every address of a "listunspent"
    // answer that holds an output and is not in addresses yet (spendable as
    // the output says; marked holderOnly). A holder that is no transparent
    // address of this coin is left out; returns how many such holders there
    // were. Other replies change nothing.
    static std::size_t addUnlistedHolders(std::vector<AddressInfo>& addresses, const nlohmann::json& reply);
    // The notes of a "z_listunspent" answer (objects only; raw confirmations
    // preferred; amounts that cannot be money left out); none for another answer.
    static std::vector<ShieldedNote> parseShieldedNotes(const nlohmann::json& reply);
    // A "getaddressesbyaccount" array as transparent entries; a non-array
    // gives none, an element that is no text throws. Texts that are no
    // transparent address of this coin are left out and counted in leftOut.
    static std::vector<AddressInfo> parseAddressList(const nlohmann::json& reply, std::size_t* leftOut = nullptr);

    // ---- Transactions: fetch and parse ----
    // The readers below never throw: a reply of another shape adds nothing.
    // rows is the list being built; candidates collects txids worth a closer
    // look.

    // One "listtransactions" page: a row per entry, receipts to a mining
    // address turned "mined".
    static void parseListTransactionsPage(std::vector<TransactionInfo>& rows, CandidateTxids& candidates,
                                          const nlohmann::json& reply, const MiningAddresses& miningAddresses);
    // The receipts of one shielded address: one "receive" (or "mined") row per
    // txid, change left out; every non-empty memo goes to memos (when given)
    // with its output index.
    static void parseReceivedByAddress(std::vector<TransactionInfo>& rows, CandidateTxids& candidates,
                                       const std::string& address, const nlohmann::json& reply,
                                       const MiningAddresses& miningAddresses, MemoCollection* memos);
    // One "z_listsentbyaddress" entry: a "send" row per transparent send that
    // no row of txid matches yet; its fee goes to every row of txid without one.
    static void parseSentByAddress(std::vector<TransactionInfo>& rows, const std::string& txid,
                                   const nlohmann::json& entry);
    // A "z_viewtransaction" reply: the first spend's address and the
    // outgoing outputs. sentByWallet: the wallet made this transaction, so
    // its outputs to other own addresses (not back to an address it spent
    // from, which is change) are what it moved and count as outputs too.
    static TransactionDetail parseViewTransaction(const nlohmann::json& reply, bool sentByWallet = false);
    // A "send" row per output of detail that no row of txid matches yet.
    static void applyTransactionDetail(std::vector<TransactionInfo>& rows, const std::string& txid,
                                       const TransactionDetail& detail);
    // "gettransaction" [txid] into out; true when the reply is not null.
    // Failures return false, unlogged.
    static bool fetchGetTransaction(RefreshRpcGateway& gateway, const std::string& txid, nlohmann::json& out);
    // Time, confirmations and (when row has none) the fee of a "gettransaction"
    // reply into row; with withAmounts also the amount, and the first "send"
    // detail's amount and address. A null reply changes nothing.
    static void parseListTransactionsEntry(TransactionInfo& row, const nlohmann::json& reply, bool withAmounts);
    // Appends a "send" row for txid unless one exists, filled from reply
    // (a "gettransaction" reply; null pointer: none). A send never reads as
    // a gain: a net amount above 0 (what moved stayed in the wallet) is 0.
    static void ensureSendTransaction(std::vector<TransactionInfo>& rows, const std::string& txid,
                                      const nlohmann::json* reply);

    // The full run of job 2: every "listtransactions" page, the shielded
    // addresses that are not fresh from the snapshot's cursor on (at most
    // maxScanCalls), the shielded sends once no address is stale, then the
    // candidates in txid order with at most viewBudget "z_viewtransaction"
    // calls. A list that may be partial is merged with the previous one.
    // Failed calls are logged; other exceptions reach the caller.
    static TransactionRefreshResult fetchTransactions(RefreshRpcGateway& gateway, const TransactionSnapshot& snapshot,
                                                      int tipHeight, int viewBudget);
    // The recent poll: the newest pageSize rows and the next maxScanCalls
    // shielded addresses merged into a copy of the previous list by txid and
    // type. No freshness test, no details.
    static TransactionRefreshResult fetchRecentTransactions(RefreshRpcGateway& gateway,
                                                            const TransactionSnapshot& snapshot, int tipHeight,
                                                            int pageSize);
    // Appends the previous rows the result lacks (same txid, type and
    // address): all of them with keepAll, else only shielded, memo and
    // pending-send rows.
    static void mergePreviousTransactions(TransactionRefreshResult& result,
                                          const std::vector<TransactionInfo>& previous, bool keepAll,
                                          const std::unordered_set<std::string>& pendingOperationIds);

    // ---- Mining and peers: fetch and parse ----

    // "getlocalsolps" when withLocalHashrate, then "getmininginfo" when
    // withMiningInfo; a call that fails is logged and counts as not made.
    static MiningInfoResult fetchMiningInfo(RefreshRpcGateway& gateway, double nodeMemoryMB, bool withMiningInfo,
                                            bool withLocalHashrate);
    // Never throws: the hashrate counts when its call succeeded with a
    // number; the mining figures only when theirs succeeded with an object.
    static MiningInfoResult parseMiningInfo(const nlohmann::json& miningInfo, bool miningInfoOk,
                                            const nlohmann::json& localHashrate, bool localHashrateOk,
                                            double nodeMemoryMB);
    // "getpeerinfo", then "listbanned"; a failed call is logged and reads as
    // an empty list.
    static PeerRefreshResult fetchPeerInfo(RefreshRpcGateway& gateway);
    // One record per array element, in order; an element that is not an
    // object, or a member of the wrong kind, leaves the defaults. Never throws.
    static PeerRefreshResult parsePeers(const nlohmann::json& peers, const nlohmann::json& bans);

    // ---- Price and market: fetch and parse ----

    // One GET made by the price job or the tickers task: starts the transfer
    // and returns what it brought; nullopt when no transfer could be started.
    using WebTransfer = std::function<std::optional<PriceFetchResponse>()>;
    // The user agent of the price and ticker requests.
    static constexpr const char* kMarketUserAgent = "Quorvex-Wallet/1.0";
    // The market-price service's requests, through the outside-URL rule.
    static std::string priceUrl();
    static std::string marketChartUrl(int days);
    static std::string coinTickersUrl();
    // A GET with the whole body collected, redirects followed, the market
    // user agent and the given time-outs in seconds. Never throws.
    static std::optional<PriceFetchResponse> webGet(const std::string& url, long totalSeconds, long connectSeconds);
    // Job 5 on the worker: runs transfer and parses its answer with fetch
    // time now (Unix seconds). A price is logged; a failure only described,
    // for the caller to log. Never throws.
    static PriceRefreshResult fetchPrice(const WebTransfer& transfer, std::int64_t now);
    // A price only from a 200 answer that holds one (priceOfAnswer).
    static PriceRefreshResult parsePriceResponse(const PriceFetchResponse& response, std::int64_t fetchTime);
    // The coin's price fields; nullopt for anything but an object holding it.
    static std::optional<MarketInfo> parsePriceJson(const std::string& body, std::int64_t fetchTime);
    // The "prices" points of a market chart reply, in reply order.
    static std::vector<PricePoint> parseMarketChart(const std::string& body);
    // Both market charts, 1 day first, through util::httpGet; a failed
    // transfer is described in the result, not logged.
    static MarketChartResult fetchMarketChart();
    // The exchange list of a tickers transfer; empty unless it completed with
    // a 2xx status and a readable body.
    static std::vector<ExchangeInfo> parseTickerResponse(const std::optional<PriceFetchResponse>& response);
    // The selected pair's candles, 5-minute URL first; an unreadable body
    // gives an empty list; a failed transfer is described, not logged.
    static ExchangeCandlesResult fetchExchangeCandles(const std::string& identifier, const std::string& url5m,
                                                      const std::string& urlDaily);

    // ---- Encryption state: fetch and parse ----

    // A "getwalletinfo" reply: known when it is an object; encrypted when it
    // holds "unlocked_until", which must then be a JSON integer (else throws).
    static EncryptionInfo parseWalletInfo(const nlohmann::json& reply);

    // ---- Operation status: parse ----

    // The tracked operations in a "z_getoperationstatus" reply (which lists
    // every operation the node remembers). A reply that is no array settles
    // nothing. A non-string "txid" or error "message" throws the JSON
    // library's type error.
    static OperationStatusResult parseOperationStatus(const nlohmann::json& reply,
                                                      const std::vector<std::string>& trackedIds);

    // ---- Rescan and witness progress: parse ----

    // The rescan and witness-rebuild lines of a block of node output, line
    // by line; later lines overwrite earlier figures, and numbers that do not
    // read are skipped. Never throws.
    static RescanOutputInfo parseRescanProgress(const std::string& text);

private:
    static std::size_t indexOf(Job job);
    static void noteBodyFailure(Job job, const char* what);

    std::array<std::atomic<bool>, kJobCount> inFlight_{};
    std::array<std::atomic<std::uint64_t>, kJobCount> generation_{};
    std::array<std::atomic<std::uint64_t>, kJobCount> started_{};
    std::array<std::atomic<std::uint64_t>, kJobCount> completed_{};
    std::array<std::atomic<std::uint64_t>, kJobCount> skippedInFlight_{};
    std::array<std::atomic<std::uint64_t>, kJobCount> skippedBacklog_{};
    std::array<std::atomic<std::uint64_t>, kJobCount> stale_{};
    std::array<std::atomic<std::uint64_t>, kJobCount> lastQueueDepth_{};
};

}  // namespace quorvex::services
