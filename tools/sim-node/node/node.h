#pragma once
// The node's shared state and its method table. Method handlers live in the
// methods_*.cpp files; the HTTP side is server.cpp.
#include "node/chain.h"
#include "node/debuglog.h"
#include "node/network.h"
#include "node/options.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorvex::simnode {

using json = nlohmann::ordered_json; // answers keep the order a real node writes

class Wallet;

struct RpcError : std::runtime_error {
    int code;
    RpcError(int c, const std::string& m) : std::runtime_error(m), code(c) {}
};

// Standard error codes of the node.
enum RpcCode {
    RPC_MISC_ERROR = -1,
    RPC_TYPE_ERROR = -3,
    RPC_INVALID_ADDRESS_OR_KEY = -5,
    RPC_OUT_OF_MEMORY = -7,
    RPC_INVALID_PARAMETER = -8,
    RPC_DATABASE_ERROR = -20,
    RPC_DESERIALIZATION_ERROR = -22,
    RPC_VERIFY_ERROR = -25,
    RPC_VERIFY_REJECTED = -26,
    RPC_IN_WARMUP = -28,
    RPC_CLIENT_NODE_ALREADY_ADDED = -23,
    RPC_CLIENT_INVALID_IP_OR_SUBNET = -30,
    RPC_WALLET_ERROR = -4,
    RPC_WALLET_INSUFFICIENT_FUNDS = -6,
    RPC_WALLET_KEYPOOL_RAN_OUT = -12,
    RPC_WALLET_UNLOCK_NEEDED = -13,
    RPC_WALLET_PASSPHRASE_INCORRECT = -14,
    RPC_WALLET_WRONG_ENC_STATE = -15,
    RPC_WALLET_ENCRYPTION_FAILED = -16,
    RPC_WALLET_ALREADY_UNLOCKED = -17,
    RPC_INVALID_REQUEST = -32600,
    RPC_METHOD_NOT_FOUND = -32601,
    RPC_PARSE_ERROR = -32700,
};

// Parameter helpers: a missing or null parameter gives the default; a value of
// the wrong type is the node's usual -3 type error.
const json& param(const json& params, size_t i);
bool hasParam(const json& params, size_t i);
int64_t intParam(const json& params, size_t i, int64_t def);
double numParam(const json& params, size_t i, double def);
std::string strParam(const json& params, size_t i, const std::string& def = "");
bool boolParam(const json& params, size_t i, bool def);

// One steering entry for a method: fail it, hold it, or garble its answer.
struct SteerEntry {
    int code = 0;
    std::string message;
    int64_t ms = 0;
    std::string kind;
    int remaining = -1; // -1: until cleared
};

class Node {
public:
    using Handler = std::function<json(const json& params)>;

    Options opts;
    DebugLog log;
    Chain chain;
    Network net;
    std::unique_ptr<Wallet> wallet;

    std::string dataDir; // ends with '/'
    std::string confPath;
    std::string exportDir;
    std::string networkDir; // shared network folder, empty when private
    std::string rpcUser, rpcPassword;
    bool cookieAuth = false;
    int rpcPort = 21769;
    int p2pPort = 21768;
    bool controlEnabled = false;

    Node();
    ~Node();

    // Method table.
    void add(const std::string& name, const std::string& category, const std::string& help, Handler h);
    bool hasMethod(const std::string& name) const;
    // Runs one call with warm-up, steering and errors applied. malform receives the
    // garbling kind to apply to the answer, if any.
    json call(const std::string& method, const json& params, std::string& malform);
    std::string helpText(const std::string& method) const;

    // Warm-up: while it lasts every method but stop answers -28.
    void startWarmup(int64_t ms, const std::string& fixedPhrase);
    bool inWarmup(std::string* phrase = nullptr);

    // Stop handling.
    void requestStop(const std::string& why);
    void waitForStop();
    bool stopRequested() const { return stop_.load(); }
    std::atomic<int> ignoreStop{0}; // 1: ignore the RPC stop; 2: ignore SIGTERM as well
    std::atomic<bool> abruptStop{false}; // the RPC stop ends the process before it answers

    // Steering (sim_ methods and QUORVEX_SIM_* variables).
    void setSteer(const std::string& table, const std::string& method, const SteerEntry& e);
    void clearSteer(const std::string& method);
    void scheduleCrash(int64_t ms, const std::string& how, const std::string& logLine);

    // Mining.
    std::atomic<bool> generate{false};
    std::atomic<int> genProcLimit{-1};
    std::atomic<int64_t> minePaceMs{2000};
    std::atomic<int64_t> networkBlockMs{0};
    std::atomic<int> longestChainOverride{0};
    // Blocks below this height are pruned: getblock refuses them (0: none).
    std::atomic<int> pruneBelow{0};
    // listunspent also names this many outputs of 0.001 held by made-up
    // holders ("t1Hostile...", no address of any coin), as a hostile node may.
    std::atomic<int64_t> madeUpHolders{0};
    // z_listaddresses and getaddressesbyaccount also list this many texts
    // that are no address ("zs1hostile...", "t1Hostile..."), as a hostile
    // node may.
    std::atomic<int64_t> madeUpAddresses{0};
    // How often each method (sim_ methods aside) was called since start.
    int64_t callCount(const std::string& method);
    json callCounts();
    std::function<std::string()> minerAddress; // the wallet installs its own
    std::function<void()> tick;                // the wallet's timers (operations, relock)
    std::function<void(int)> rescanHook;       // a rescan from a height: the wallet looks again
    std::string networkAddress() const;        // coinbase of blocks nobody in this node mined
    std::vector<Block> mineBlocks(int n, const std::string& address);
    // A competing chain replaces the top depth blocks (sim_reorg); the tip
    // lines are logged as a real node logs a reorganisation.
    std::vector<Block> reorgBlocks(int depth);
    // Writes an UpdateTip line (with "height=") for every block not yet logged.
    void logNewTips();
    void logTip(const Block& b);

    // Rescan state reported by getrescaninfo.
    void setRescan(bool on, double progress);
    void getRescan(bool& on, double& progress);
    int64_t rescanMs = 1500;
    // Writes the rescan lines for a rescan of the blocks from 'from' over ms milliseconds.
    void runRescan(int from, int64_t ms);

    // Background work: new-tip log lines, mining, network blocks, crash timer.
    void startBackground();

    int64_t startedAt = 0;

private:
    struct Method {
        std::string category, help;
        Handler handler;
    };
    bool takeSteer(std::map<std::string, SteerEntry>& table, const std::string& method, SteerEntry& out);
    void housekeeping();
    void warmupThread();

    std::map<std::string, Method> methods_;

    std::mutex warmMu_;
    int64_t warmupStartMs_ = 0, warmupEndMs_ = 0;
    std::string warmupFixed_;
    std::condition_variable warmCv_;
    bool warmupLogged_ = true;
    bool warmupFirstPass_ = false;  // the thread has logged where the warm-up stands

    std::mutex stopMu_;
    std::condition_variable stopCv_;
    std::atomic<bool> stop_{false};

    std::mutex steerMu_;
    std::map<std::string, SteerEntry> fail_, delay_, malform_;

    std::mutex countMu_;
    std::map<std::string, int64_t> calls_;

    std::mutex rescanMu_;
    bool rescanOn_ = false;
    double rescanProgress_ = 0;

    std::mutex crashMu_;
    int64_t crashAtMs_ = -1;
    std::string crashHow_, crashLine_;

    std::thread house_, warm_;
    std::mutex tipMu_;
    int lastLoggedTip_ = -1;
};

void registerChainMethods(Node& node);
void registerControlMethods(Node& node);
void registerWalletMethods(Node& node);

// Reads the QUORVEX_SIM_FAIL / _DELAY / _MALFORMED variables into the node.
void applySteeringSettings(Node& node);

} // namespace quorvex::simnode
