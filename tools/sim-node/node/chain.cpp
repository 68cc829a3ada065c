#include "node/chain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace quorvex::simnode {

namespace fs = std::filesystem;

namespace {
// Fixed genesis time, so every newly created chain file starts with an identical genesis block.
const int64_t kGenesisTime = 1700000000;

// Fingerprint that tells whether some process has rewritten the chain file. It mixes inode, size
// and modification time down to nanoseconds, so both a rename onto the path (new inode) and a
// rewrite within the same second change it. It returns -1 when stat fails.
int64_t fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_ino) * 1000003 + st.st_size * 7919 + st.st_mtim.tv_nsec +
           st.st_mtim.tv_sec * 1000000000LL;
}
} // namespace

// The size is an estimate built from counts: a coinbase with one vout gives 200 + 34 = 234. It is
// set before hashing, so it is part of the id. The id hashes the JSON without txid, height and
// blockhash, so a transaction keeps its id when it is mined or moved to a new block by reorg. The
// nonce is hashed, so two otherwise identical coinbases still get different ids.
void Tx::computeId() {
    size = static_cast<int>(200 + vin.size() * 150 + vout.size() * 34 + spends.size() * 384 + outputs.size() * 948);
    json j = toJson();
    j.erase("txid");
    j.erase("height");
    j.erase("blockhash");
    txid = hexEncode(sha256d(toBytes(j.dump())));
}

// ordered_json keeps insertion order, so the dump that computeId hashes is the same for the same
// field values.
json Tx::toJson() const {
    json j;
    j["txid"] = txid;
    j["time"] = time;
    j["coinbase"] = coinbase;
    j["vin"] = json::array();
    for (auto& i : vin) j["vin"].push_back({{"txid", i.txid}, {"vout", i.vout}});
    j["vout"] = json::array();
    for (auto& o : vout) j["vout"].push_back({{"n", o.n}, {"value", o.value}, {"address", o.address}});
    j["spends"] = spends;
    j["outputs"] = json::array();
    for (auto& o : outputs)
        j["outputs"].push_back({{"address", o.address}, {"value", o.value}, {"memo", o.memo}, {"cmu", o.cmu}});
    j["fee"] = fee;
    j["height"] = height;
    j["blockhash"] = blockhash;
    j["size"] = size;
    j["nonce"] = nonce;
    return j;
}

// Any missing field takes its default; a missing height gives -1, the mempool marker.
Tx Tx::fromJson(const json& j) {
    Tx t;
    t.txid = j.value("txid", "");
    t.time = j.value("time", int64_t{0});
    t.coinbase = j.value("coinbase", false);
    for (auto& i : j.value("vin", json::array())) t.vin.push_back({i.value("txid", ""), i.value("vout", 0)});
    for (auto& o : j.value("vout", json::array()))
        t.vout.push_back({o.value("n", 0), o.value("value", int64_t{0}), o.value("address", "")});
    t.spends = j.value("spends", std::vector<std::string>{});
    for (auto& o : j.value("outputs", json::array()))
        t.outputs.push_back(
            {o.value("address", ""), o.value("value", int64_t{0}), o.value("memo", ""), o.value("cmu", "")});
    t.fee = j.value("fee", int64_t{0});
    t.height = j.value("height", -1);
    t.blockhash = j.value("blockhash", "");
    t.size = j.value("size", 0);
    t.nonce = j.value("nonce", int64_t{0});
    return t;
}

json Block::toJson() const {
    return {{"height", height},         {"hash", hash}, {"prev", prev},   {"merkleroot", merkleroot},
            {"bits", bits},             {"time", time}, {"nonce", nonce}, {"tx", tx},
            {"size", size},             {"difficulty", difficulty}};
}

// The defaults for bits and difficulty match the Block member initializers, so an entry without
// them reads back like a fresh Block.
Block Block::fromJson(const json& j) {
    Block b;
    b.height = j.value("height", 0);
    b.hash = j.value("hash", "");
    b.prev = j.value("prev", "");
    b.merkleroot = j.value("merkleroot", "");
    b.bits = j.value("bits", "200f0f0f");
    b.time = j.value("time", int64_t{0});
    b.nonce = j.value("nonce", 0u);
    b.tx = j.value("tx", std::vector<std::string>{});
    b.size = j.value("size", 0);
    b.difficulty = j.value("difficulty", 1.0);
    return b;
}

// The nullifier depends only on txid and index, so every node derives the same one for a note. For
// example, txid T and index 0 hash "nf:T:0" to 32 bytes, which is 64 hex characters. Once a spend
// publishes it, submit rejects any further spend that carries it.
std::string noteNullifier(const std::string& txid, int index) {
    return hexEncode(blake2b(toBytes("nf:" + txid + ":" + std::to_string(index)), 32));
}

Chain::~Chain() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Blocks until the lock is granted. Before open has created the lock descriptor, it does nothing.
void Chain::lockFile(bool exclusive) {
    if (lockFd_ >= 0) ::flock(lockFd_, exclusive ? LOCK_EX : LOCK_SH);
}

void Chain::unlockFile() {
    if (lockFd_ >= 0) ::flock(lockFd_, LOCK_UN);
}

// The lock lives on a separate file because the chain file is replaced by rename on every save, so
// a lock on the chain file itself would sit on the old inode. The mutex is held throughout, and
// the file lock is released on both returns after it is taken.
bool Chain::open(const std::string& file, std::string& err) {
    std::lock_guard<std::mutex> lk(mu_);
    file_ = file;
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    lockFd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        err = "cannot open " + file + ".lock";
        return false;
    }
    lockFile(true);
    // loadLocked leaves blocks_ empty on any parse failure, so an empty chain here means the file
    // is unreadable.
    if (fs::exists(file_)) {
        loadLocked();
        if (blocks_.empty()) {
            unlockFile();
            err = "Error loading block database: " + file_ + " is unreadable";
            return false;
        }
    } else {
        // A missing file gets a genesis block at height 0 with a prev of 64 zeros and no
        // transactions. It is saved at once so that other nodes sharing the folder load this same
        // genesis.
        std::vector<Tx> none;
        blocks_.push_back(makeBlock(0, std::string(64, '0'), kGenesisTime, none));
        rebuildIndex();
        saveLocked();
    }
    unlockFile();
    return true;
}

// The stamp is taken before the read. If another writer replaces the file in between, the recorded
// stamp is the older one, and the next refresh reloads again. Blocks and transactions are parsed
// into locals. Invalid JSON, a non-object, or a missing or mistyped "blocks" or "txs" returns
// early and leaves blocks_, txs_ and stamp_ as they were.
void Chain::loadLocked() {
    std::string text;
    int64_t stamp = fileStamp(file_);
    if (!readFile(file_, text)) return;
    json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return;
    std::vector<Block> blocks;
    std::map<std::string, Tx> txs;
    try {
        for (auto& b : j.at("blocks")) blocks.push_back(Block::fromJson(b));
        for (auto& t : j.at("txs")) {
            Tx tx = Tx::fromJson(t);
            txs[tx.txid] = tx;
        }
        mempool_ = j.value("mempool", std::vector<std::string>{});
    } catch (const std::exception&) {
        return;
    }
    // Commits only after every entry has parsed, then rebuilds the indexes from the new data.
    blocks_ = std::move(blocks);
    txs_ = std::move(txs);
    stamp_ = stamp;
    rebuildIndex();
}

// Transactions are written in chain order, followed by the mempool's. The stamp is read after the
// write, so this process's own save does not look like a foreign change on the next refresh. gen_
// is bumped so that callers see new content.
void Chain::saveLocked() {
    json j;
    j["format"] = 1;
    j["blocks"] = json::array();
    for (auto& b : blocks_) j["blocks"].push_back(b.toJson());
    j["txs"] = json::array();
    for (auto& b : blocks_)
        for (auto& id : b.tx) j["txs"].push_back(txs_[id].toJson());
    for (auto& id : mempool_) j["txs"].push_back(txs_[id].toJson());
    j["mempool"] = mempool_;
    writeFileAtomic(file_, j.dump(1), 0600);
    stamp_ = fileStamp(file_);
    ++gen_;
}

// spentOut_ and nullifiers_ cover mempool transactions as well as mined ones. A second submit that
// spends the same output or nullifier as a pending transaction is therefore refused. The keys look
// like "txid:n".
void Chain::rebuildIndex() {
    byHash_.clear();
    spentOut_.clear();
    nullifiers_.clear();
    for (auto& b : blocks_) byHash_[b.hash] = b.height;
    for (auto& [id, t] : txs_) {
        for (auto& i : t.vin) spentOut_[i.txid + ":" + std::to_string(i.vout)] = true;
        for (auto& nf : t.spends) nullifiers_[nf] = true;
    }
    ++gen_;
}

// Comparing the stamp needs no file lock. A shared lock lets readers load concurrently, while any
// writer holding the exclusive lock makes them wait.
void Chain::refresh() {
    std::lock_guard<std::mutex> lk(mu_);
    if (fileStamp(file_) == stamp_) return;
    lockFile(false);
    loadLocked();
    unlockFile();
}

// A chain holding only genesis reports 0.
int Chain::height() {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    return static_cast<int>(blocks_.size()) - 1;
}

// blocks_ is contiguous from genesis, so the vector index equals the block height.
std::optional<Block> Chain::blockAt(int height) {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    if (height < 0 || height >= static_cast<int>(blocks_.size())) return std::nullopt;
    return blocks_[height];
}

std::optional<Block> Chain::blockByHash(const std::string& hash) {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    auto it = byHash_.find(hash);
    if (it == byHash_.end()) return std::nullopt;
    return blocks_[it->second];
}

std::optional<Tx> Chain::tx(const std::string& txid) {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    auto it = txs_.find(txid);
    if (it == txs_.end()) return std::nullopt;
    return it->second;
}

std::vector<Tx> Chain::mempool() {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    std::vector<Tx> out;
    for (auto& id : mempool_) out.push_back(txs_[id]);
    return out;
}

std::vector<Tx> Chain::allTransactions() {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    std::vector<Tx> out;
    for (auto& b : blocks_)
        for (auto& id : b.tx) out.push_back(txs_[id]);
    for (auto& id : mempool_) out.push_back(txs_[id]);
    return out;
}

// Sums the size estimates that computeId set for each pending transaction.
int64_t Chain::mempoolBytes() {
    int64_t n = 0;
    for (auto& t : mempool()) n += t.size;
    return n;
}

// Bumped by every rebuildIndex and saveLocked, including a reload of another node's write. Callers
// should compare values for change rather than count steps.
uint64_t Chain::generation() {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    return gen_;
}

bool Chain::spent(const std::string& txid, int vout) {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    return spentOut_.count(txid + ":" + std::to_string(vout)) > 0;
}

bool Chain::nullifierSeen(const std::string& nf) {
    refresh();
    std::lock_guard<std::mutex> lk(mu_);
    return nullifiers_.count(nf) > 0;
}

// The merkle root is sha256d over the concatenated hex txids, not a tree. The nonce is height ×
// 2654435761 mod 2^32 XOR salt: height 2 with salt 0 gives 1013904226. Genesis gets a hash from a
// fixed text, so it matches on every node whatever its time. The height and blockhash are written
// back into txs through the reference, so callers must store txs after this call.
Block Chain::makeBlock(int height, const std::string& prev, int64_t time, std::vector<Tx>& txs, uint32_t salt) {
    Block b;
    b.height = height;
    b.prev = prev;
    b.time = time;
    Bytes ids;
    for (auto& t : txs) {
        b.tx.push_back(t.txid);
        ids.insert(ids.end(), t.txid.begin(), t.txid.end());
        b.size += t.size;
    }
    b.size += 1487; // header and solution
    b.merkleroot = hexEncode(sha256d(ids));
    b.nonce = static_cast<uint32_t>(height * 2654435761u) ^ salt;
    std::string header = prev + b.merkleroot + std::to_string(time) + std::to_string(b.nonce) +
                         std::to_string(height);
    b.hash = hexEncode(sha256d(toBytes(header)));
    if (height == 0) b.hash = hexEncode(sha256d(toBytes("Quorvex simulated genesis")));
    for (auto& t : txs) {
        t.height = height;
        t.blockhash = b.hash;
    }
    return b;
}

// Only the first of the n blocks takes the mempool. mine(3) with two pending transactions puts
// both into block h+1, while h+2 and h+3 hold only a coinbase. Each block's time is at least one
// second past its tip's, so blocks mined within one second still increase. n <= 0 writes nothing
// and returns an empty list.
std::vector<Block> Chain::mine(int n, const std::string& coinbaseAddress) {
    std::vector<Block> made;
    std::lock_guard<std::mutex> lk(mu_);
    lockFile(true);
    if (fileStamp(file_) != stamp_) loadLocked();
    for (int i = 0; i < n; ++i) {
        // The tip is re-read on every pass because push_back below can move blocks_ and leave an
        // older reference dangling.
        const Block& tip = blocks_.back();
        int height = tip.height + 1;
        int64_t time = std::max(nowSeconds(), tip.time + 1);
        std::vector<Tx> txs;
        int64_t fees = 0;
        if (i == 0) {
            for (auto& id : mempool_) {
                txs.push_back(txs_[id]);
                fees += txs_[id].fee;
            }
            mempool_.clear();
        }
        Tx cb;
        cb.coinbase = true;
        cb.time = time;
        // Using the height as nonce gives each coinbase its own id, even for equal rewards to the
        // same address.
        cb.nonce = height;
        cb.vout.push_back({0, kBlockReward + fees, coinbaseAddress});
        cb.computeId();
        // The coinbase goes first, so it is b.tx[0] in every block.
        txs.insert(txs.begin(), cb);
        Block b = makeBlock(height, tip.hash, time, txs);
        for (auto& t : txs) txs_[t.txid] = t;
        blocks_.push_back(b);
        made.push_back(b);
    }
    if (n > 0) {
        rebuildIndex();
        saveLocked();
    }
    unlockFile();
    return made;
}

// Depth is clamped to [0, tip], so genesis is never replaced: with tip 10, depth 3 rebuilds
// heights 8 to 10 and depth 20 rebuilds 1 to 10. The salt is always odd, so makeBlock's nonce
// differs from that of a block mined with salt 0. Old coinbases are erased from txs_. Other
// transactions keep their ids and gain the new blockhash. Each block's time and prev come from the
// block just replaced below it.
std::vector<Block> Chain::reorg(int depth, const std::string& coinbaseAddress) {
    std::vector<Block> made;
    std::lock_guard<std::mutex> lk(mu_);
    lockFile(true);
    if (fileStamp(file_) != stamp_) loadLocked();
    const int tip = static_cast<int>(blocks_.size()) - 1;
    depth = std::max(0, std::min(depth, tip));
    // A salt no earlier block of these heights used: the new hashes differ.
    const auto salt = static_cast<uint32_t>(nowMillis() & 0x7fffffff) | 1u;
    for (int height = tip - depth + 1; height <= tip; ++height) {
        const Block old = blocks_[height];
        std::vector<Tx> txs;
        int64_t fees = 0;
        for (auto& id : old.tx) {
            const Tx& t = txs_[id];
            if (t.coinbase) {
                txs_.erase(id);
                continue;
            }
            txs.push_back(t);
            fees += t.fee;
        }
        const int64_t time = std::max(nowSeconds(), blocks_[height - 1].time + 1);
        Tx cb;
        cb.coinbase = true;
        cb.time = time;
        // The salt enters the coinbase nonce so the new coinbase's id differs from the one it
        // replaces.
        cb.nonce = height + static_cast<int64_t>(salt) * 1000003;
        cb.vout.push_back({0, kBlockReward + fees, coinbaseAddress});
        cb.computeId();
        txs.insert(txs.begin(), cb);
        Block b = makeBlock(height, blocks_[height - 1].hash, time, txs, salt);
        for (auto& t : txs) txs_[t.txid] = t;
        blocks_[height] = b;
        made.push_back(b);
    }
    if (!made.empty()) {
        rebuildIndex();
        saveLocked();
    }
    unlockFile();
    return made;
}

// Only double spends are checked, against indexes that include both mined and pending
// transactions. Each refusal releases the file lock before returning. The caller's Tx receives
// height -1 and its new txid through the reference.
bool Chain::submit(Tx& tx, std::string& err) {
    std::lock_guard<std::mutex> lk(mu_);
    lockFile(true);
    if (fileStamp(file_) != stamp_) loadLocked();
    for (auto& i : tx.vin) {
        if (spentOut_.count(i.txid + ":" + std::to_string(i.vout))) {
            unlockFile();
            err = "bad-txns-inputs-spent";
            return false;
        }
    }
    for (auto& nf : tx.spends) {
        if (nullifiers_.count(nf)) {
            unlockFile();
            err = "bad-txns-nullifier-double-spent";
            return false;
        }
    }
    tx.height = -1;
    tx.computeId();
    txs_[tx.txid] = tx;
    mempool_.push_back(tx.txid);
    rebuildIndex();
    saveLocked();
    unlockFile();
    return true;
}

} // namespace quorvex::simnode
