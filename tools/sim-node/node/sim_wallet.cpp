/*
 * Keeps the wallet's keys, seed or seed phrase, encryption state and first-seen transaction times
 * in memory, and persists them as a map of typed records read and written through readWalletFile
 * and writeWalletFile. open settles the file first: salvage, then create or load, then the zap and
 * rescan options, then a save. New and imported keys go through findT and findZ, so a duplicate
 * only lowers the birth height of the stored key. view() works out balances by replaying the
 * chain's transactions against each key's birth height. tick, run under the recursive mutex mu,
 * moves asynchronous operations through queued, executing and done, relocks the wallet when the
 * unlock time runs out, and records first-seen times.
 */
#include "node/sim_wallet.h"

#include "node/keys.h"

#include <sodium.h>
#include <algorithm>

#include <filesystem>
#include <set>

namespace quorvex::simnode {

namespace fs = std::filesystem;

SimWallet::SimWallet(Node& n) : node(n) {}

// ---------------------------------------------------------------- storage

namespace {

// The wallet format this node writes and the newest it can read.
constexpr uint32_t kWalletVersion = 60000;

std::string serBytes(const Bytes& b) { return serString(std::string(b.begin(), b.end())); }

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// 24 bytes: version 1 at 0, created at 4, seq at 12, birth at 20. These are the offsets applyMeta
// reads.
std::string keyMeta(int64_t created, int64_t seq, int birth) {
    return leU32(1) + leI64(created) + leI64(seq) + leU32(static_cast<uint32_t>(birth));
}

// Layout: version 3 at 0, the fingerprint at 4..35, the transparent counter at 36, the shielded
// counter at 40, eight zero bytes, the seed-phrase flag at 52, and three padding bytes
// (4+32+4+4+8+1+3 = 56).
std::string hdChain(const Bytes& fp, uint32_t t, uint32_t z, bool mnemonic) {
    std::string s = leU32(3);
    Bytes f = fp;
    // The fingerprint is padded or cut to exactly 32 bytes, so the counters always land at offsets
    // 36 and 40.
    f.resize(32, 0);
    s += std::string(f.begin(), f.end());
    s += leU32(t) + leU32(z) + std::string(8, '\0');
    s.push_back(mnemonic ? 1 : 0);
    s += std::string(3, '\0');
    return s; // 56 bytes; the seed-phrase flag sits at offset 52
}

} // namespace

void SimWallet::createNew(bool withMnemonic) {
    mnemonicWallet = withMnemonic;
    if (withMnemonic) {
        mnemonic = newMnemonic();
        // A seed-phrase wallet derives its fingerprint from the seed with a keyed 32-byte blake2b;
        // a legacy wallet gets 32 random bytes.
        seedFp = blake2b(seedFromMnemonic(mnemonic), 32, "QrvxSdFp");
    } else {
        seedFp = randomBytes(32);
    }
}

void SimWallet::loadRecords(const Records& recs) {
    // The first pass gathers metadata and viewing keys by id, so the second pass finds them
    // whatever order the records come in.
    std::map<std::string, std::string> meta; // id -> keymeta
    std::map<std::string, Bytes> ivks;
    for (auto& [k, v] : recs) {
        std::string type, id;
        if (!splitRecordKey(k, type, id)) continue;
        if (type == "keymeta") meta[id] = v;
        else if (type == "sapivk") ivks[id] = bytesOf(v);
    }
    auto applyMeta = [&](const std::string& id, int64_t& created, int64_t& seq, int& birth) {
        auto it = meta.find(id);
        if (it == meta.end()) return;
        created = readLeI64(it->second, 4);
        seq = readLeI64(it->second, 12);
        birth = static_cast<int>(readLeU32(it->second, 20));
        // nextSeq stays above every loaded seq, so keys added later sort after the loaded ones.
        nextSeq = std::max(nextSeq, seq + 1);
    };
    for (auto& [k, v] : recs) {
        std::string type, id;
        if (!splitRecordKey(k, type, id)) {
            extra[k] = v;
            continue;
        }
        // The id is the serialized public key as buildRecords writes it with serBytes; substr(1)
        // drops its first byte. A plain "key" record rebuilds everything from the private key. A
        // "ckey" record keeps only the public key and the ciphertext, and unlockWith fills in the
        // private key later.
        if (type == "key" || type == "ckey") {
            WalletTKey t;
            t.pub = bytesOf(id.substr(1));
            if (type == "key") {
                t = {};
                auto full = transparentFromPrivate(bytesOf(v));
                t.pub = full.pub;
                t.priv = full.priv;
                t.address = full.address;
            } else {
                t.enc = v;
                t.address = transparentAddressFromPub(t.pub);
            }
            applyMeta(id, t.created, t.seq, t.birth);
            tkeys.push_back(t);
        } else if (type == "sapzkey" || type == "csapzkey") {
            WalletZKey z;
            z.address = id.substr(1);
            if (type == "sapzkey") {
                auto full = saplingFromSpending(bytesOf(v));
                z.spending = full.spending;
                z.ivk = full.ivk;
            } else {
                z.enc = v;
                // An encrypted shielded key takes its viewing key from the matching sapivk record,
                // since its spending key is unreadable until unlock.
                z.ivk = ivks[id];
            }
            applyMeta(id, z.created, z.seq, z.birth);
            zkeys.push_back(z);
        } else if (type == "sapivk") {
            // viewing keys without a spending key are added after the loop
        } else if (type == "hdchain") {
            // These offsets mirror hdChain: the fingerprint at 4..35, the counters at 36 and 40,
            // and the seed-phrase flag at 52 (a shorter record counts as legacy).
            seedFp = bytesOf(v.substr(4, 32));
            tCounter = readLeU32(v, 36);
            zCounter = readLeU32(v, 40);
            mnemonicWallet = v.size() > 52 && v[52] != 0;
        } else if (type == "hdseed") {
            mnemonic = v;
        } else if (type == "chdseed") {
            mnemonicEnc = v;
        } else if (type == "mkey") {
            // Parsed without throwing; the wallet counts as encrypted only when the record holds a
            // JSON object.
            mkey = json::parse(v, nullptr, false);
            encrypted = mkey.is_object();
        } else if (type == "tx") {
            // The transaction id is stored as raw bytes and kept in memory as hex.
            txTimes[hexEncode(bytesOf(id))] = readLeI64(v, 0);
        } else if (type == "name") {
            // applied below
        } else if (type == "keymeta" || type == "version" || type == "minversion" || type == "purpose") {
        } else {
            extra[k] = v;
        }
    }
    // A viewing key with no spending key for its address becomes a view-only entry.
    for (auto& [id, ivk] : ivks) {
        std::string address = id.substr(1);
        if (findZ(address)) continue;
        WalletZKey z;
        z.address = address;
        z.ivk = ivk;
        z.viewOnly = true;
        applyMeta(id, z.created, z.seq, z.birth);
        zkeys.push_back(z);
    }
    // Labels are applied only after every key exists, so a name record can precede its key in the
    // map. The first byte of the stored value is dropped to match serString in buildRecords.
    for (auto& [k, v] : recs) {
        std::string type, id;
        if (splitRecordKey(k, type, id) && type == "name")
            if (auto* t = findT(id.substr(1))) t->label = v.empty() ? "" : v.substr(1);
    }
    // Sorting by seq restores creation order, which miningAddress relies on when it takes
    // tkeys.front().
    std::sort(tkeys.begin(), tkeys.end(), [](auto& a, auto& b) { return a.seq < b.seq; });
    std::sort(zkeys.begin(), zkeys.end(), [](auto& a, auto& b) { return a.seq < b.seq; });
}

Records SimWallet::buildRecords() {
    // Starting from extra means records this class does not understand are written back unchanged.
    Records r = extra;
    r[recordKey("version")] = leU32(kWalletVersion);
    r[recordKey("minversion")] = leU32(kWalletVersion);
    r[recordKey("hdchain")] = hdChain(seedFp, tCounter, zCounter, mnemonicWallet);
    if (mnemonicWallet) {
        std::string fp(seedFp.begin(), seedFp.end());
        if (encrypted) r[recordKey("chdseed", fp)] = mnemonicEnc;
        else r[recordKey("hdseed", fp)] = mnemonic;
    }
    // An encrypted wallet writes only ciphertexts (ckey, csapzkey, chdseed) together with the
    // master-key record; a plain wallet writes the raw secrets. A view-only shielded entry writes
    // just its sapivk and keymeta.
    if (encrypted) r[recordKey("mkey", leU32(1))] = mkey.dump();
    for (auto& t : tkeys) {
        std::string id = serBytes(t.pub);
        if (encrypted) r[recordKey("ckey", id)] = t.enc;
        else r[recordKey("key", id)] = std::string(t.priv.begin(), t.priv.end());
        r[recordKey("keymeta", id)] = keyMeta(t.created, t.seq, t.birth);
        r[recordKey("name", serString(t.address))] = serString(t.label);
        r[recordKey("purpose", serString(t.address))] = serString("receive");
    }
    for (auto& z : zkeys) {
        std::string id = serString(z.address);
        if (!z.viewOnly) {
            if (encrypted) r[recordKey("csapzkey", id)] = z.enc;
            else r[recordKey("sapzkey", id)] = std::string(z.spending.begin(), z.spending.end());
        }
        r[recordKey("sapivk", id)] = std::string(z.ivk.begin(), z.ivk.end());
        r[recordKey("keymeta", id)] = keyMeta(z.created, z.seq, z.birth);
    }
    for (auto& [txid, t] : txTimes) {
        Bytes raw;
        hexDecode(txid, raw);
        r[recordKey("tx", std::string(raw.begin(), raw.end()))] = leI64(t);
    }
    return r;
}

// The caller decides whether to use the reason; a failure is always logged.
bool SimWallet::save(std::string* err) {
    std::string e;
    bool ok = writeWalletFile(file, buildRecords(), e);
    if (!ok) node.log.line("Error writing " + file + ": " + e);
    if (err) *err = e;
    return ok;
}

bool SimWallet::open(std::string& err) {
    Options& o = node.opts;
    std::string name = o.get("wallet", "wallet.dat");
    // The name must be a bare file name inside the data directory: no slashes, "." or "..".
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        err = "Invalid -wallet file name: " + name;
        return false;
    }
    file = node.dataDir + name;
    opMs = o.getSimInt("OP_MS", 1000);
    // A negative unlock cap is clamped to 0.
    unlockCapSeconds = std::max<int64_t>(0, o.getSimInt("UNLOCK_CAP", 0));
    maturity = static_cast<int>(o.getSimInt("COINBASE_MATURITY", kCoinbaseMaturity));
    tooOld = o.getSimBool("TOO_OLD", false);
    node.log.line("Using wallet " + name);

    // Salvage renames the file to wallet.<seconds>.bak, reads it back and writes any records it
    // finds under the original name. When it finds no records, no file is left under that name, so
    // the step below creates a fresh wallet.
    if (o.getBool("salvagewallet", false) && fs::exists(file)) {
        std::string bak = node.dataDir + "wallet." + std::to_string(nowSeconds()) + ".bak";
        fs::rename(file, bak);
        node.log.line("Renamed " + name + " to " + fs::path(bak).filename().string());
        Records recs;
        std::string e;
        if (readWalletFile(bak, recs, e) && !recs.empty()) {
            node.log.logf("Salvage(aggressive) found %d records", static_cast<int>(recs.size()));
            std::string we;
            if (!writeWalletFile(file, recs, we)) {
                err = "Error writing the salvaged wallet: " + we;
                return false;
            }
            node.log.line("CDBEnv::Salvage: " + name + " corrupt, data salvaged; original " + name + " saved as " +
                          fs::path(bak).filename().string());
        } else {
            node.log.line("Salvage(aggressive) found no records in " + fs::path(bak).filename().string() + ".");
        }
    }

    bool fresh = !fs::exists(file);
    if (fresh) {
        // A node built without seed phrases makes legacy wallets whatever it is told.
        createNew(o.getBool("usemnemonic", false) && !o.getSimBool("NO_SEED_PHRASE", false));
        node.log.line(mnemonicWallet ? "Created a new seed-phrase wallet" : "Created a new wallet");
    } else {
        Records recs;
        std::string e;
        if (!readWalletFile(file, recs, e)) {
            err = "Error loading " + name + ": Wallet corrupted (" + e + ")";
            return false;
        }
        auto minVersion = recs.find(recordKey("minversion"));
        // A minversion record shorter than 4 bytes is not checked.
        if (minVersion != recs.end() && minVersion->second.size() >= 4 &&
            readLeU32(minVersion->second, 0) > kWalletVersion) {
            err = "Error loading " + name + ": Wallet requires newer version of Quorvex";
            return false;
        }
        loadRecords(recs);
        node.log.logf("Loaded wallet %s: %d transparent keys, %d shielded keys, %d transactions%s", name.c_str(),
                      static_cast<int>(tkeys.size()), static_cast<int>(zkeys.size()),
                      static_cast<int>(txTimes.size()), encrypted ? ", encrypted" : "");
    }
    // Zapping forgets every first-seen time and lowers each birth to 0; view() then rediscovers
    // the transactions from the chain.
    if (o.has("zapwallettxes")) {
        node.log.line("Zapping all transactions from wallet...");
        node.log.logf("Zapped %d transactions", static_cast<int>(txTimes.size()));
        txTimes.clear();
        lowerBirth(0);
    }
    // A birth of 0 makes view() count outputs at every height for every key.
    if (o.getBool("rescan", false) || o.has("zapwallettxes") || o.getBool("salvagewallet", false)) lowerBirth(0);
    // Every successful open writes the file, so a new wallet exists on disk and a loaded one is
    // rewritten in the current record form.
    if (!save(&err)) {
        err = "Error writing " + name + ": " + err;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- keys

WalletTKey* SimWallet::findT(const std::string& address) {
    for (auto& t : tkeys)
        if (t.address == address) return &t;
    return nullptr;
}

WalletZKey* SimWallet::findZ(const std::string& address) {
    for (auto& z : zkeys)
        if (z.address == address) return &z;
    return nullptr;
}

void SimWallet::requireUnlocked() {
    if (locked())
        throw RpcError(RPC_WALLET_UNLOCK_NEEDED, "Error: Please enter the wallet passphrase with walletpassphrase first.");
}

// A key already present is not added again; its birth is lowered to the earlier of the two
// heights, and added reports false.
void SimWallet::addTKey(const Bytes& priv, int birth, bool* added) {
    TransparentKey k = transparentFromPrivate(priv);
    if (auto* t = findT(k.address)) {
        if (added) *added = false;
        t->birth = std::min(t->birth, birth);
        return;
    }
    WalletTKey t;
    t.address = k.address;
    t.pub = k.pub;
    t.priv = k.priv;
    if (encrypted) t.enc = encryptSecret(k.priv);
    t.created = nowSeconds();
    t.seq = nextSeq++;
    t.birth = birth;
    tkeys.push_back(t);
    if (added) *added = true;
}

// Importing the spending key of a view-only address turns it into a spendable key, and added
// reports true because new capability was gained.
WalletZKey& SimWallet::addZKey(const Bytes& spending, int birth, bool* added) {
    SaplingKey k = saplingFromSpending(spending);
    if (auto* z = findZ(k.address)) {
        if (added) *added = z->viewOnly;
        if (z->viewOnly) {
            z->viewOnly = false;
            z->spending = k.spending;
            if (encrypted) z->enc = encryptSecret(k.spending);
        }
        z->birth = std::min(z->birth, birth);
        return *z;
    }
    WalletZKey z;
    z.address = k.address;
    z.ivk = k.ivk;
    z.spending = k.spending;
    if (encrypted) z.enc = encryptSecret(k.spending);
    z.created = nowSeconds();
    z.seq = nextSeq++;
    z.birth = birth;
    zkeys.push_back(z);
    if (added) *added = true;
    return zkeys.back();
}

// The address is derived from the viewing key. A key already present, spendable or not, keeps its
// state and only lowers its birth.
WalletZKey& SimWallet::addViewingKey(const Bytes& ivk, int birth, bool* added) {
    std::string address = saplingAddressFromIvk(ivk);
    if (auto* z = findZ(address)) {
        if (added) *added = false;
        z->birth = std::min(z->birth, birth);
        return *z;
    }
    WalletZKey z;
    z.address = address;
    z.ivk = ivk;
    z.viewOnly = true;
    z.created = nowSeconds();
    z.seq = nextSeq++;
    z.birth = birth;
    zkeys.push_back(z);
    if (added) *added = true;
    return zkeys.back();
}

// A seed-phrase wallet derives key number tCounter and then advances the counter; a legacy wallet
// uses 32 random bytes. A locked wallet throws -13 before any counter moves.
WalletTKey& SimWallet::newTKey() {
    requireUnlocked();
    Bytes priv = mnemonicWallet ? hdTransparentPrivate(seedFromMnemonic(mnemonic), tCounter++) : randomBytes(32);
    addTKey(priv, 0, nullptr);
    return tkeys.back();
}

WalletZKey& SimWallet::newZKey() {
    requireUnlocked();
    Bytes sk = mnemonicWallet ? hdSaplingSpending(seedFromMnemonic(mnemonic), zCounter++)
                              : saplingSpendingFromSeed(randomBytes(32));
    return addZKey(sk, 0, nullptr);
}

// Only lowers birth heights: a key born at 50 moves to 10 for lowerBirth(10) but stays at 50 for
// lowerBirth(80).
void SimWallet::lowerBirth(int height) {
    for (auto& t : tkeys) t.birth = std::min(t.birth, height);
    for (auto& z : zkeys) z.birth = std::min(z.birth, height);
}

// Returns the oldest transparent key. When there is none, one is made and saved, unless the wallet
// is locked, in which case the result is empty.
std::string SimWallet::miningAddress() {
    std::lock_guard<std::recursive_mutex> lk(mu);
    if (!tkeys.empty()) return tkeys.front().address;
    if (locked()) return "";
    newTKey();
    save();
    return tkeys.front().address;
}

// ---------------------------------------------------------------- encryption

std::string SimWallet::encryptSecret(const Bytes& secret) {
    // The stored form is the nonce followed by the secretbox output. With libsodium's 24-byte
    // nonce and 16-byte MAC, a 32-byte secret takes 72 bytes.
    Bytes nonce = randomBytes(crypto_secretbox_NONCEBYTES);
    Bytes box(secret.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(box.data(), secret.data(), secret.size(), nonce.data(), masterKey.data());
    return std::string(nonce.begin(), nonce.end()) + std::string(box.begin(), box.end());
}

bool SimWallet::decryptSecret(const std::string& enc, Bytes& out) {
    // Input too short to hold a nonce and a MAC, or a master key that is not 32 bytes, fails
    // without touching the output.
    if (enc.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES || masterKey.size() != 32) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(enc.data());
    out.resize(enc.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    return crypto_secretbox_open_easy(out.data(), p + crypto_secretbox_NONCEBYTES,
                                      enc.size() - crypto_secretbox_NONCEBYTES, p, masterKey.data()) == 0;
}

// Every ciphertext is opened with the given master key. View-only entries have no spending
// ciphertext and are skipped.
void SimWallet::unlockWith(const Bytes& mk) {
    masterKey = mk;
    for (auto& t : tkeys) decryptSecret(t.enc, t.priv);
    for (auto& z : zkeys)
        if (!z.viewOnly) decryptSecret(z.enc, z.spending);
    if (mnemonicWallet) {
        Bytes m;
        if (decryptSecret(mnemonicEnc, m)) mnemonic.assign(m.begin(), m.end());
        sodium_memzero(m.data(), m.size());
    }
}

// The ciphertexts stay in place, so unlockWith can restore the secrets; only the plaintext copies
// and the master key are wiped.
void SimWallet::lock() {
    auto wipeBytes = [](Bytes& b) {
        if (!b.empty()) sodium_memzero(b.data(), b.size());
        b.clear();
    };
    wipeBytes(masterKey);
    for (auto& t : tkeys) wipeBytes(t.priv);
    for (auto& z : zkeys) wipeBytes(z.spending);
    wipe(mnemonic);
    unlockedUntil = 0;
}

// ---------------------------------------------------------------- the view

WalletView SimWallet::view() {
    WalletView v;
    v.tip = node.chain.height();
    std::map<std::string, int> tBirth, zBirth;
    std::map<std::string, bool> zSpend;
    for (auto& t : tkeys) tBirth[t.address] = t.birth;
    for (auto& z : zkeys) {
        zBirth[z.address] = z.birth;
        zSpend[z.address] = !z.viewOnly;
    }
    std::map<std::string, size_t> noteIdx, utxoIdx;
    for (const Tx& tx : node.chain.allTransactions()) {
        bool touches = false, sends = false;
        std::set<std::string> spentFrom; // shielded addresses whose notes this transaction spends
        // Unconfirmed transactions (height -1) are always counted; a confirmed one only at or
        // above the key's birth. Example: birth 100 skips a transaction at height 99.
        auto seen = [&](int birth) { return tx.height < 0 || tx.height >= birth; };
        for (auto& in : tx.vin) {
            auto it = utxoIdx.find(in.txid + ":" + std::to_string(in.vout));
            if (it != utxoIdx.end()) {
                v.utxos[it->second].spent = true;
                touches = sends = true;
            }
        }
        for (auto& nf : tx.spends) {
            auto it = noteIdx.find(nf);
            if (it != noteIdx.end()) {
                v.notes[it->second].spent = true;
                spentFrom.insert(v.notes[it->second].address);
                touches = sends = true;
            }
        }
        // Example: tip 120 and height 118 give 3 confirmations; unconfirmed gives 0.
        int conf = tx.height < 0 ? 0 : v.tip - tx.height + 1;
        for (auto& o : tx.vout) {
            auto b = tBirth.find(o.address);
            if (b == tBirth.end() || !seen(b->second)) continue;
            UtxoView u{tx.txid, o.n, o.address, o.value, tx.height, conf, tx.coinbase, false};
            utxoIdx[tx.txid + ":" + std::to_string(o.n)] = v.utxos.size();
            v.utxos.push_back(u);
            touches = true;
        }
        for (size_t i = 0; i < tx.outputs.size(); ++i) {
            const auto& o = tx.outputs[i];
            auto b = zBirth.find(o.address);
            if (b == zBirth.end() || !seen(b->second)) continue;
            NoteView n;
            n.txid = tx.txid;
            n.index = static_cast<int>(i);
            n.address = o.address;
            n.value = o.value;
            n.memo = o.memo;
            n.height = tx.height;
            n.conf = conf;
            // As the real node: change is a note to an address that spent
            // notes in the same transaction; a move to another own address
            // (or a shielding) is received, not change.
            n.change = spentFrom.count(o.address) > 0;
            // Spendable only if the address holds a spending key, not just a viewing key.
            n.spendable = zSpend[o.address];
            // The nullifier is derived from the txid and output index, so a later transaction
            // spending this note finds it in noteIdx.
            n.nullifier = noteNullifier(tx.txid, static_cast<int>(i));
            noteIdx[n.nullifier] = v.notes.size();
            v.notes.push_back(n);
            touches = true;
        }
        if (sends) v.sentBy.insert(tx.txid);
        if (touches) v.txs.push_back(tx);
    }
    // The lookup maps are filled after the replay, so the copies carry the final spent flags.
    for (auto& n : v.notes) v.notesByNullifier[n.nullifier] = n;
    for (auto& u : v.utxos) v.utxosByOutpoint[u.txid + ":" + std::to_string(u.vout)] = u;
    return v;
}

void SimWallet::noteTxTimes(const WalletView& v) {
    bool changed = false;
    for (auto& t : v.txs) {
        if (!txTimes.count(t.txid)) {
            // Only a transaction's first sighting is recorded: its own time when nonzero,
            // otherwise now. The file is saved only if something was added.
            txTimes[t.txid] = t.time ? t.time : nowSeconds();
            changed = true;
        }
    }
    if (changed) save();
}

// ---------------------------------------------------------------- operations

std::set<std::string> SimWallet::heldOutpoints() const {
    // Outputs named by queued or executing operations count as held; finished operations release
    // theirs.
    std::set<std::string> held;
    for (const auto& [id, op] : ops) {
        if (op.status == "queued" || op.status == "executing") held.insert(op.holds.begin(), op.holds.end());
    }
    return held;
}

std::string SimWallet::startOperation(const std::string& method, const json& params, std::function<std::string()> run,
                                      std::set<std::string> holds) {
    Operation op;
    op.holds = std::move(holds);
    Bytes r = randomBytes(16);
    std::string h = hexEncode(r);
    // 16 random bytes give 32 hex digits. They are laid out in UUID form with a fixed "4" and a
    // fixed "a"; hex digits 12 and 16 are skipped.
    op.id = "opid-" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-4" + h.substr(13, 3) + "-a" + h.substr(17, 3) + "-" +
            h.substr(20, 12);
    op.method = method;
    op.params = params;
    op.created = nowSeconds();
    op.startMs = nowMillis();
    // With opMs 1000 the operation shows as executing after 200 ms and finishes at 1000 ms.
    op.execMs = op.startMs + opMs / 5;
    op.endMs = op.startMs + opMs;
    op.run = std::move(run);
    ops[op.id] = op;
    opOrder.push_back(op.id);
    node.log.logf("%s: queued operation %s", method.c_str(), op.id.c_str());
    return op.id;
}

void SimWallet::tick() {
    std::lock_guard<std::recursive_mutex> lk(mu);
    int64_t now = nowMillis();
    // An encrypted wallet relocks once the unlock time has passed; unlockedUntil 0 means no expiry
    // is set.
    if (encrypted && !masterKey.empty() && unlockedUntil > 0 && nowSeconds() >= unlockedUntil) lock();
    for (auto& id : opOrder) {
        auto it = ops.find(id);
        if (it == ops.end()) continue;
        Operation& op = it->second;
        // Both steps can happen in one tick, so an operation whose end time has already passed
        // goes from queued to finished at once.
        if (op.status == "queued" && now >= op.execMs) op.status = "executing";
        if (op.status == "executing" && now >= op.endMs) {
            try {
                // Each queued failure is used by exactly one finishing operation. That operation
                // fails with the queued code and message, and its run function is never called.
                if (!failNextOps.empty()) {
                    auto f = failNextOps.front();
                    failNextOps.erase(failNextOps.begin());
                    throw RpcError(f.first, f.second);
                }
                std::string txid = op.run();
                op.status = "success";
                op.result = {{"txid", txid}};
                node.log.logf("%s: operation %s succeeded, txid=%s", op.method.c_str(), op.id.c_str(), txid.c_str());
            } catch (const RpcError& e) {
                op.status = "failed";
                op.error = {{"code", e.code}, {"message", e.what()}};
                node.log.logf("%s: operation %s failed: %s", op.method.c_str(), op.id.c_str(), e.what());
            }
            // The run function is dropped once the operation ends, so it cannot run twice and
            // whatever it holds is released.
            op.run = nullptr;
        }
    }
    // Received times are noted only when the chain or the key set changed.
    uint64_t gen = node.chain.generation();
    size_t keys = tkeys.size() + zkeys.size();
    // The full view is rebuilt only when the chain generation or the number of keys has changed
    // since the last pass.
    if (gen == seenGeneration_ && keys == seenKeys_) return;
    seenGeneration_ = gen;
    seenKeys_ = keys;
    noteTxTimes(view());
}

void SimWallet::backgroundRescan(int from) {
    bool on = false;
    double p = 0;
    node.getRescan(on, p);
    // Only one rescan runs at a time. Marking it on before the thread starts makes a second call
    // return here.
    if (on) return;
    node.setRescan(true, 0);
    std::thread([this, from] { node.runRescan(from, node.rescanMs); }).detach();
}

} // namespace quorvex::simnode
