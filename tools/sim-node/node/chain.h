#pragma once
// The simulated chain: blocks, transactions and the memory pool, kept in one
// JSON file. Several nodes may share the file (a shared network folder); every
// change takes an exclusive file lock and re-reads the file first.
#include "common/util.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::simnode {

using json = nlohmann::ordered_json; // answers keep the order a real node writes

constexpr int64_t kCoin = 100000000;
constexpr int64_t kBlockReward = 3 * kCoin; // -ac_reward=300000000
constexpr int kCoinbaseMaturity = 100;

struct TxIn {
    std::string txid;
    int vout = 0;
};

struct TxOut {
    int n = 0;
    int64_t value = 0;
    std::string address;
};

// A shielded output. The simulator keeps recipient, value and memo in the clear
// inside the chain file; only the recipient's own wallet ever reports them.
struct ShieldedOutput {
    std::string address;
    int64_t value = 0;
    std::string memo; // hex of the 512 memo bytes; empty means "no memo"
    std::string cmu;
};

struct Tx {
    std::string txid;
    int64_t time = 0;
    bool coinbase = false;
    std::vector<TxIn> vin;
    std::vector<TxOut> vout;
    std::vector<std::string> spends; // nullifiers of spent notes
    std::vector<ShieldedOutput> outputs;
    int64_t fee = 0;
    int height = -1; // -1 while in the memory pool
    std::string blockhash;
    int size = 0;
    int64_t nonce = 0;

    void computeId();
    json toJson() const;
    static Tx fromJson(const json& j);
};

struct Block {
    int height = 0;
    std::string hash, prev, merkleroot, bits = "200f0f0f";
    int64_t time = 0;
    uint32_t nonce = 0;
    std::vector<std::string> tx;
    int size = 0;
    double difficulty = 1.0;

    json toJson() const;
    static Block fromJson(const json& j);
};

// Nullifier of the note at (txid, index): what a spend of that note publishes.
std::string noteNullifier(const std::string& txid, int index);

class Chain {
public:
    ~Chain();
    // file: the chain file; created with a genesis block when missing.
    bool open(const std::string& file, std::string& err);

    // Every reader calls this first: picks up blocks written by other nodes.
    void refresh();

    int height();
    std::optional<Block> blockAt(int height);
    std::optional<Block> blockByHash(const std::string& hash);
    std::optional<Tx> tx(const std::string& txid);
    std::vector<Tx> mempool();
    // Every transaction in chain order, mempool last. Cheap enough for a small chain.
    std::vector<Tx> allTransactions();
    int64_t mempoolBytes();
    uint64_t generation(); // changes whenever the content changes

    // Mines n blocks with the memory pool in the first; coinbase to address.
    std::vector<Block> mine(int n, const std::string& coinbaseAddress);
    // Replaces the top depth blocks (never the genesis block) by new ones at
    // the same heights, as a competing chain would: new hashes and coinbases
    // to address, the other transactions kept at their heights. Returns the
    // new blocks, lowest first.
    std::vector<Block> reorg(int depth, const std::string& coinbaseAddress);
    // Adds to the memory pool after checking double spends. Fills txid.
    bool submit(Tx& tx, std::string& err);
    // Forgets the chain (after a reindex nothing changes; kept for tests).
    bool spent(const std::string& txid, int vout);
    bool nullifierSeen(const std::string& nf);

private:
    void loadLocked();
    void saveLocked();
    void lockFile(bool exclusive);
    void unlockFile();
    void rebuildIndex();
    Block makeBlock(int height, const std::string& prev, int64_t time, std::vector<Tx>& txs, uint32_t salt = 0);

    std::mutex mu_;
    std::string file_;
    int lockFd_ = -1;
    int64_t stamp_ = -1; // mtime + size of the file we read last
    uint64_t gen_ = 0;
    std::vector<Block> blocks_;
    std::map<std::string, Tx> txs_;
    std::vector<std::string> mempool_;
    std::map<std::string, int> byHash_;
    std::map<std::string, bool> spentOut_; // "txid:n"
    std::map<std::string, bool> nullifiers_;
};

} // namespace quorvex::simnode
