#pragma once
// The simulated node's wallet: keys in wallet.dat, notes and transparent outputs
// read from the chain, asynchronous operations, encryption.
#include "node/node.h"
#include "node/wallet.h"
#include "node/walletdb.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quorvex::simnode {

struct WalletTKey {
    std::string address;
    Bytes pub, priv; // priv empty while locked
    std::string enc; // encrypted private key when the wallet is encrypted
    int64_t created = 0;
    int64_t seq = 0;
    int birth = 0; // outputs below this height are not seen until a rescan
    std::string label;
};

struct WalletZKey {
    std::string address;
    Bytes ivk, spending; // spending empty while locked or for a viewing key
    std::string enc;
    bool viewOnly = false;
    int64_t created = 0;
    int64_t seq = 0;
    int birth = 0;
};

struct NoteView {
    std::string txid;
    int index = 0;
    std::string address;
    int64_t value = 0;
    std::string memo; // hex, 512 bytes
    int height = -1;
    int conf = 0;
    bool spent = false;
    bool change = false;
    bool spendable = true;
    std::string nullifier;
};

struct UtxoView {
    std::string txid;
    int vout = 0;
    std::string address;
    int64_t value = 0;
    int height = -1;
    int conf = 0;
    bool coinbase = false;
    bool spent = false;
};

struct WalletView {
    int tip = 0;
    std::vector<NoteView> notes;
    std::vector<UtxoView> utxos;
    std::vector<Tx> txs; // transactions that touch the wallet, chain order, memory pool last
    std::map<std::string, NoteView> notesByNullifier;
    std::map<std::string, UtxoView> utxosByOutpoint; // "txid:n"
    std::set<std::string> sentBy;                    // txids that spend our funds
};

struct Operation {
    std::string id, method;
    std::string status = "queued";
    int64_t created = 0;
    int64_t startMs = 0, execMs = 0, endMs = 0;
    json params;
    json result;
    json error;
    // Work to do when the operation runs: returns the txid or throws RpcError.
    std::function<std::string()> run;
    // Transparent outputs ("txid:vout") it will spend, locked as the real
    // node locks them: no other operation selects them until it ends.
    std::set<std::string> holds;
};

inline std::string outpointKey(const UtxoView& u) { return u.txid + ":" + std::to_string(u.vout); }

class SimWallet : public Wallet {
public:
    explicit SimWallet(Node& node);
    bool open(std::string& err);
    void fillInfo(json& info) override;
    void registerMethods();
    void tick();
    std::string miningAddress();

    // ---- used by the methods ----
    Node& node;
    std::recursive_mutex mu;
    std::string file;
    bool mnemonicWallet = false;
    std::string mnemonic, mnemonicEnc;
    Bytes seedFp;
    uint32_t tCounter = 0, zCounter = 0;
    bool encrypted = false;
    json mkey;
    Bytes masterKey; // 32 bytes while unlocked
    int64_t unlockedUntil = 0;
    std::vector<WalletTKey> tkeys;
    std::vector<WalletZKey> zkeys;
    std::map<std::string, int64_t> txTimes;
    Records extra; // records of kinds this wallet does not manage, kept as they are
    int64_t nextSeq = 1;
    int64_t opMs = 1000;
    int64_t unlockCapSeconds = 0; // > 0: walletpassphrase unlocks for at most this long
    int maturity = 100;
    bool tooOld = false;

    std::map<std::string, Operation> ops;
    std::vector<std::string> opOrder;
    std::vector<std::pair<int, std::string>> failNextOps; // code, message

    bool save(std::string* err = nullptr);
    WalletView view();
    bool locked() const { return encrypted && masterKey.empty(); }
    void requireUnlocked();
    WalletTKey* findT(const std::string& address);
    WalletZKey* findZ(const std::string& address);
    WalletTKey& newTKey();
    WalletZKey& newZKey();
    void addTKey(const Bytes& priv, int birth, bool* added);
    WalletZKey& addZKey(const Bytes& spending, int birth, bool* added);
    WalletZKey& addViewingKey(const Bytes& ivk, int birth, bool* added);
    void lowerBirth(int height);
    std::string encryptSecret(const Bytes& secret);
    bool decryptSecret(const std::string& enc, Bytes& out);
    void unlockWith(const Bytes& mk);
    void lock();
    void noteTxTimes(const WalletView& v);
    std::string startOperation(const std::string& method, const json& params, std::function<std::string()> run,
                               std::set<std::string> holds = {});
    // The outputs held by operations that have not ended.
    std::set<std::string> heldOutpoints() const;
    void backgroundRescan(int from);

private:
    uint64_t seenGeneration_ = 0;
    size_t seenKeys_ = 0;
    void registerHistoryMethods();
    void registerOperationMethods();
    void registerKeyMethods();
    void registerControl();
    void loadRecords(const Records& recs);
    Records buildRecords();
    void createNew(bool withMnemonic);
};

} // namespace quorvex::simnode
