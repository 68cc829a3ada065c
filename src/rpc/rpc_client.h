#pragma once
// JSON-RPC 1.0 client for the node daemon: HTTP(S) with Basic authentication
// over one reused libcurl handle. Every failure is an exception:
// std::runtime_error ("Not connected", "RPC request failed: ..."), RpcError for
// the node's answers, and the JSON library's own errors for bodies that are
// not JSON.
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::rpc {

using json = nlohmann::json;

using OnSuccess = std::function<void(const json& result)>;
using OnError = std::function<void(const std::string& error)>;
// Result first, error text second; exactly one of them is meaningful.
using UnifiedCallback = std::function<void(const json& result, const std::string& error)>;

// A failed node call, with the node's error code (0 when the answer had none).
class RpcError : public std::runtime_error {
public:
    RpcError(const std::string& message, int code);
    ~RpcError() override;
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A call that got no answer: the connection failed, broke or timed out.
// When the request went out, the node may still be carrying it out.
class TransportError : public std::runtime_error {
public:
    TransportError(const std::string& message, bool requestSent);
    ~TransportError() override;
    bool requestSent() const noexcept { return requestSent_; }

private:
    bool requestSent_;
};

class RPCClient {
public:
    using TraceCallback = std::function<void(const std::string& source, const std::string& method)>;

    static constexpr std::size_t kMaxResponseBytes = 0x10000000;  // 256 MiB
    static constexpr long kDefaultTimeoutSeconds = 30;

    RPCClient();
    ~RPCClient();
    RPCClient(const RPCClient&) = delete;
    RPCClient& operator=(const RPCClient&) = delete;

    // Process-wide libcurl set-up; runs once however often it is called. The
    // constructor calls it too, but start-up should call it early, before any
    // other thread exists.
    static void globalInit();

    // Opens a new connection and probes it with "getinfo". True when the node
    // answered or is warming up (isWarmingUp tells which).
    bool connect(const std::string& host, const std::string& port, const std::string& user,
                 const std::string& password, bool useTls = false);
    void disconnect();

    bool isConnected() const;
    bool isWarmingUp() const;
    std::string getWarmupStatus() const;
    std::string getLastConnectError() const;
    // The getinfo result of the last successful connect; null otherwise.
    json getDaemonInfo() const;
    std::string getUrl() const;

    // Lock-free, for use while another thread is inside a call: every transfer
    // fails at its next progress report until clearAbort or the next connect.
    void requestAbort() noexcept { abort_.store(true); }
    void clearAbort() noexcept { abort_.store(false); }

    json call(const std::string& method, const json& params = json());
    // Never throws a std::exception: failures (also from onSuccess) go to
    // onError, or to the log when onError is empty.
    void callWithCallbacks(const std::string& method, const json& params, OnSuccess onSuccess,
                           OnError onError);
    // Like call, then wipes every string of the parsed answer and the raw text.
    json callSensitive(const std::string& method, const json& params = json());
    // For results that are one secret string (key exports).
    std::string callString(const std::string& method, const json& params = json());
    // Like call with its own overall time-out for this one transfer.
    json callWithTimeout(const std::string& method, const json& params, int timeoutSeconds);
    // The console's variant: the result as text, members in the node's order.
    std::string callOrdered(const std::string& method, const json& params = json());

    static std::pair<OnSuccess, OnError> splitUnified(UnifiedCallback callback);

    // Answers saying the wallet must be unlocked first (the node's code -13,
    // or its words), counted over every client of the process since start:
    // a rise tells the App that the node has locked its wallet.
    static std::uint64_t unlockNeededAnswers();
    static bool isUnlockNeeded(int code, const std::string& message);

    // Trace hook shared by every client; see call_source.h for the labels.
    static void setTraceCallback(TraceCallback callback);
    static void setTraceEnabled(bool enabled);
    static bool isTraceEnabled();
    static void notifyTrace(const std::string& method);

    // ---- Typed node methods. Each blocks for the exchange and never throws.
    void getInfo(OnSuccess onSuccess, OnError onError);
    void getInfo(UnifiedCallback callback);
    void getBlockchainInfo(OnSuccess onSuccess, OnError onError);
    void getMiningInfo(OnSuccess onSuccess, OnError onError);
    void getBalance(OnSuccess onSuccess, OnError onError);
    void zGetTotalBalance(OnSuccess onSuccess, OnError onError);
    void listUnspent(OnSuccess onSuccess, OnError onError);
    void zListUnspent(OnSuccess onSuccess, OnError onError);
    void getAddressesByAccount(OnSuccess onSuccess, OnError onError);
    void zListAddresses(OnSuccess onSuccess, OnError onError);
    void getNewAddress(OnSuccess onSuccess, OnError onError);
    void zGetNewAddress(OnSuccess onSuccess, OnError onError);
    void listTransactions(int count, OnSuccess onSuccess, OnError onError);
    void zViewTransaction(const std::string& txid, OnSuccess onSuccess, OnError onError);
    void getRawTransaction(const std::string& txid, OnSuccess onSuccess, OnError onError);
    void getTransaction(const std::string& txid, OnSuccess onSuccess, OnError onError);
    void sendToAddress(const std::string& address, double amount, OnSuccess onSuccess, OnError onError);
    void zSendMany(const std::string& fromAddress, const json& recipients, OnSuccess onSuccess,
                   OnError onError);
    void zShieldCoinbase(const std::string& fromAddress, const std::string& toAddress, double fee, int limit,
                         OnSuccess onSuccess, OnError onError);
    void zShieldCoinbase(const std::string& fromAddress, const std::string& toAddress, double fee, int limit,
                         UnifiedCallback callback);
    void zMergeToAddress(const std::vector<std::string>& fromAddresses, const std::string& toAddress,
                         double fee, int limit, OnSuccess onSuccess, OnError onError);
    void zMergeToAddress(const std::vector<std::string>& fromAddresses, const std::string& toAddress,
                         double fee, int limit, UnifiedCallback callback);
    void zGetOperationStatus(const std::vector<std::string>& operationIds, OnSuccess onSuccess,
                             OnError onError);
    void zGetOperationStatus(const std::vector<std::string>& operationIds, UnifiedCallback callback);
    void zGetOperationResult(const std::vector<std::string>& operationIds, OnSuccess onSuccess,
                             OnError onError);
    void zListReceivedByAddress(const std::string& address, int minConfirmations, OnSuccess onSuccess,
                                OnError onError);
    void setGenerate(bool generate, int threads, OnSuccess onSuccess, OnError onError);
    void getNetworkHashPs(OnSuccess onSuccess, OnError onError);
    void getLocalSolPs(OnSuccess onSuccess, OnError onError);
    void getPeerInfo(OnSuccess onSuccess, OnError onError);
    void listBanned(OnSuccess onSuccess, OnError onError);
    void setBan(const std::string& address, const std::string& command, OnSuccess onSuccess, OnError onError,
                int banTime);
    void clearBanned(OnSuccess onSuccess, OnError onError);
    void validateAddress(const std::string& address, OnSuccess onSuccess, OnError onError);
    void zValidateAddress(const std::string& address, OnSuccess onSuccess, OnError onError);
    void getBlockHash(int height, OnSuccess onSuccess, OnError onError);
    void getBlockByHash(const std::string& hash, OnSuccess onSuccess, OnError onError);
    // "getblockhash", then "getblock" with the hash it returned.
    void getBlock(int height, UnifiedCallback callback);
    void stop(OnSuccess onSuccess, OnError onError);
    void rescan(int height, OnSuccess onSuccess, OnError onError);
    void rescan(int height, UnifiedCallback callback);
    void getWalletInfo(OnSuccess onSuccess, OnError onError);
    void walletLock(OnSuccess onSuccess, OnError onError);
    void zExportWallet(const std::string& fileName, OnSuccess onSuccess, OnError onError);
    void zImportWallet(const std::string& fileName, OnSuccess onSuccess, OnError onError);
    // Methods carrying passphrases or keys: the answer goes through the wiping
    // path, and the copies these members make (parameters, result) are wiped
    // once the callbacks have run.
    void dumpPrivKey(const std::string& address, OnSuccess onSuccess, OnError onError);
    void zExportKey(const std::string& address, OnSuccess onSuccess, OnError onError);
    void zExportViewingKey(const std::string& address, OnSuccess onSuccess, OnError onError);
    void importPrivKey(const std::string& key, bool rescan, OnSuccess onSuccess, OnError onError);
    void zImportKey(const std::string& key, bool rescan, OnSuccess onSuccess, OnError onError);
    void encryptWallet(const std::string& passphrase, OnSuccess onSuccess, OnError onError);
    void walletPassphrase(const std::string& passphrase, int timeoutSeconds, OnSuccess onSuccess,
                          OnError onError);
    void walletPassphraseChange(const std::string& oldPassphrase, const std::string& newPassphrase,
                                OnSuccess onSuccess, OnError onError);

    // Lowers the response cap so tests can reach it without 256 MiB bodies.
    void setResponseLimitForTesting(std::size_t bytes);

    // The reader of a node's answer: the result of a 200 answer (its strings
    // wiped in the document when wipe is set), else the RpcError the body or
    // the status describes. Throws RpcError, JsonTooDeep or the JSON
    // library's errors for a body that is no JSON-RPC reply. Pure; public for
    // the fuzz target.
    static json parseResponse(long status, const std::string& body, bool wipe);

private:
    struct Transfer;

    struct Reply {
        std::string body;
        long status = 0;
    };

    Reply postRequest(const std::string& method, const json& params);
    // parseResponse, counting an answer that asks for the unlock.
    static json parseReply(const Reply& reply, bool wipe);
    static void noteNodeError(int code, const std::string& message);
    void requireHandle() const;
    void freeHandle();
    void callSensitiveWithCallbacks(const std::string& method, json params, OnSuccess onSuccess,
                                    OnError onError);

    std::string host_;
    std::string port_;
    std::string credential_;  // Base64 of user:password; wiped on change
    // Atomics: read every frame on the main thread, while a call may hold
    // the client lock for its whole transfer; written under the lock.
    std::atomic<bool> connected_{false};
    std::atomic<bool> abort_{false};
    std::atomic<bool> warmingUp_{false};
    std::string warmupStatus_;
    std::string lastConnectError_;
    json daemonInfo_;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<Transfer> transfer_;
};

} // namespace quorvex::rpc
