// Transaction history as the wallet reads it: listtransactions, gettransaction,
// z_listreceivedbyaddress, z_listsentbyaddress and z_viewtransaction.
#include "node/keys.h"
#include "node/sim_wallet.h"
#include "node/wallet_util.h"

#include <set>

namespace quorvex::simnode {

namespace {

// Per-transaction values that factsOf computes once, so that addCommon, entriesOf and the RPC
// handlers all read the same confirmations, debits, time and block position.
struct TxFacts {
    // Zero while unmined (height < 0); otherwise tip - height + 1. For example, tip 100 and height
    // 98 give 3.
    int conf = 0;
    int64_t debitT = 0; // our transparent outputs this transaction spends
    // Set when any nullifier the transaction spends matches a note in the wallet view.
    bool debitZ = false;
    // Taken from the wallet's own txTimes record when one exists; otherwise it falls back to the
    // transaction's time.
    int64_t time = 0;
    std::string blockhash;
    int64_t blocktime = 0;
    // Position of the txid in its block's tx list. It stays 0 when the block cannot be found.
    int blockindex = 0;
};

// Sums the wallet UTXOs that the inputs consume and flags shielded debits through the nullifier
// map. Block time and index are filled only for mined transactions whose block the chain still
// returns.
TxFacts factsOf(SimWallet& w, const WalletView& v, const Tx& tx) {
    TxFacts f;
    // An unmined transaction gets 0 rather than a count derived from its negative height.
    f.conf = tx.height < 0 ? 0 : v.tip - tx.height + 1;
    for (auto& in : tx.vin) {
        // Outpoints are looked up by the key "txid:vout", so this must match the key format of
        // utxosByOutpoint.
        auto it = v.utxosByOutpoint.find(in.txid + ":" + std::to_string(in.vout));
        if (it != v.utxosByOutpoint.end()) f.debitT += it->second.value;
    }
    for (auto& nf : tx.spends)
        if (v.notesByNullifier.count(nf)) f.debitZ = true;
    auto t = w.txTimes.find(tx.txid);
    f.time = t != w.txTimes.end() ? t->second : tx.time;
    if (tx.height >= 0) {
        f.blockhash = tx.blockhash;
        if (auto b = w.node.chain.blockAt(tx.height)) {
            f.blocktime = b->time;
            // The scan does not stop at a match, so if the txid appeared twice the later index
            // would be kept.
            for (size_t i = 0; i < b->tx.size(); ++i)
                if (b->tx[i] == tx.txid) f.blockindex = static_cast<int>(i);
        }
    }
    return f;
}

// Writes the fields that listtransactions entries and the top level of gettransaction share. The
// block fields appear only for mined transactions.
void addCommon(json& e, const Tx& tx, const TxFacts& f) {
    e["confirmations"] = f.conf;
    if (tx.coinbase) e["generated"] = true;
    if (tx.height >= 0) {
        e["blockhash"] = f.blockhash;
        e["blockindex"] = f.blockindex;
        e["blocktime"] = f.blocktime;
    }
    // A coinbase gets 0. Any other transaction gets its height plus 40, or 40 when unmined; height
    // 120 gives 160.
    e["expiryheight"] = tx.coinbase ? 0 : (tx.height >= 0 ? tx.height : 0) + 40;
    e["txid"] = tx.txid;
    e["walletconflicts"] = json::array();
    e["time"] = f.time;
    e["timereceived"] = f.time;
    e["vjoinsplit"] = json::array();
    // gettransaction erases this key again from its top-level object.
    e["size"] = tx.size;
}

// The transparent entries of one wallet transaction, as listtransactions shows them.
json entriesOf(SimWallet& w, const WalletView& v, const Tx& tx, const TxFacts& f, bool common) {
    json out = json::array();
    // Counts as our send if it spent any of our transparent coins or any of our notes.
    bool sent = f.debitT > 0 || f.debitZ;
    for (auto& o : tx.vout) {
        bool ours = w.findT(o.address) != nullptr;
        json e = {{"account", ""}, {"address", o.address}};
        // Coinbase outputs are listed only when ours. They are "orphan" when unmined, "generate"
        // once conf reaches maturity, and "immature" before that. With maturity 100, conf 99 gives
        // "immature".
        if (tx.coinbase) {
            if (!ours) continue;
            e["category"] = tx.height < 0 ? "orphan" : f.conf >= w.maturity ? "generate" : "immature";
            e["amount"] = coins(o.value);
        } else if (ours && f.debitT == 0) {
            e["category"] = "receive";
            e["amount"] = coins(o.value);
        } else if (!ours && sent) {
            e["category"] = "send";
            e["amount"] = -coins(o.value);
            e["fee"] = -coins(tx.fee);
        } else {
            continue;
        }
        e["vout"] = o.n;
        if (common) addCommon(e, tx, f);
        out.push_back(e);
    }
    // As the real node: what a transaction paid from our transparent coins
    // into the shielded pool is a "send" without an address.
    if (!tx.coinbase && f.debitT > 0) {
        int64_t moved = 0;
        for (auto& o : tx.outputs) moved += o.value;
        for (auto& nf : tx.spends)
            if (auto it = v.notesByNullifier.find(nf); it != v.notesByNullifier.end()) moved -= it->second.value;
        if (moved > 0) {
            json e = {{"account", ""}, {"category", "send"}, {"amount", -coins(moved)},
                      {"vout", static_cast<int>(tx.vout.size())}, {"fee", -coins(tx.fee)}};
            if (common) addCommon(e, tx, f);
            out.push_back(e);
        }
    }
    return out;
}

// Linear search over the snapshot. The pointer it sets refers into v, so it is usable only while
// that WalletView is alive.
void requireWalletTx(const WalletView& v, const std::string& txid, const Tx*& out) {
    for (auto& t : v.txs)
        if (t.txid == txid) {
            out = &t;
            return;
        }
    throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid or non-wallet transaction id");
}

} // namespace

// Every handler takes the recursive wallet mutex before building a WalletView snapshot, and it
// works only from that snapshot plus the chain.
void SimWallet::registerHistoryMethods() {
    Node& n = node;
    SimWallet* w = this;
    using Lock = std::lock_guard<std::recursive_mutex>;

    n.add("listtransactions", "Wallet", "listtransactions ( \"account\" count from includeWatchonly )\n\nReturns up to 'count' most recent transactions skipping the first 'from' transactions.",
          [w](const json& p) {
              // Parameter 0 (account) is ignored. count defaults to 10 and from to 0.
              int64_t count = intParam(p, 1, 10), from = intParam(p, 2, 0);
              if (count < 0) throw RpcError(RPC_INVALID_PARAMETER, "Negative count");
              if (from < 0) throw RpcError(RPC_INVALID_PARAMETER, "Negative from");
              Lock lk(w->mu);
              WalletView v = w->view();
              // All entries of all wallet transactions are flattened in v.txs order, and the
              // window is then cut from the end.
              std::vector<json> all;
              for (auto& tx : v.txs) {
                  TxFacts f = factsOf(*w, v, tx);
                  for (auto& e : entriesOf(*w, v, tx, f, true)) all.push_back(e);
              }
              int64_t total = static_cast<int64_t>(all.size());
              // With 25 entries, from 5 and count 10: end is 20 and begin is 10, so entries 10 to
              // 19 are returned. If from is total or more, end is 0 and the result is empty.
              int64_t end = std::max<int64_t>(0, total - from);
              int64_t begin = std::max<int64_t>(0, end - count);
              json out = json::array();
              for (int64_t i = begin; i < end; ++i) out.push_back(all[static_cast<size_t>(i)]);
              return out;
          });

    n.add("gettransaction", "Wallet", "gettransaction \"txid\" ( includeWatchonly )\n\nGet detailed information about in-wallet transaction.",
          [w](const json& p) {
              std::string txid = strParam(p, 0);
              Lock lk(w->mu);
              WalletView v = w->view();
              const Tx* tx = nullptr;
              requireWalletTx(v, txid, tx);
              TxFacts f = factsOf(*w, v, *tx);
              int64_t credit = 0;
              for (auto& o : tx->vout)
                  if (w->findT(o.address) && !(tx->coinbase && f.conf < w->maturity)) credit += o.value;
              bool sent = f.debitT > 0 || f.debitZ;
              // Our transparent debit is netted against credit, with the fee added back so it is
              // reported separately. Spending 10, getting 3 change and paying a fee of 1 gives 3 -
              // 10 + 1 = -6.
              int64_t amount = credit - f.debitT + (f.debitT > 0 ? tx->fee : 0);
              json j = {{"amount", coins(amount)}, {"amountZat", amount}};
              if (sent) j["fee"] = -coins(tx->fee);
              addCommon(j, *tx, f);
              // The top-level object drops size, which addCommon added.
              j.erase("size");
              json details = json::array();
              // Detail entries are built without the common fields, because those already sit at
              // the top level.
              for (auto& e : entriesOf(*w, v, *tx, f, false)) details.push_back(e);
              j["details"] = details;
              // The hex is the hex of the transaction's JSON text, not a binary serialization.
              j["hex"] = hexEncode(toBytes(tx->toJson().dump()));
              return j;
          });

    n.add("z_listreceivedbyaddress", "Wallet", "z_listreceivedbyaddress \"address\" ( minconf )\n\nReturn a list of amounts received by a shielded address belonging to the node's wallet.",
          [w](const json& p) {
              std::string a = strParam(p, 0);
              // minconf defaults to 1, so unmined notes (conf 0) are hidden unless 0 is passed.
              int64_t minconf = intParam(p, 1, 1);
              if (minconf < 0) throw RpcError(RPC_INVALID_PARAMETER, "Minimum number of confirmations cannot be less than 0");
              if (!isSaplingAddress(a)) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid zaddr.");
              Lock lk(w->mu);
              // Only addresses with a wallet key, spending or viewing, are accepted.
              if (!w->findZ(a))
                  throw RpcError(RPC_INVALID_ADDRESS_OR_KEY,
                                 "From address does not belong to this node, zaddr spending key or viewing key not found.");
              WalletView v = w->view();
              json out = json::array();
              for (auto& note : v.notes) {
                  if (note.address != a || note.conf < minconf) continue;
                  json j = {{"txid", note.txid},
                            {"amount", coins(note.value)},
                            {"amountZat", note.value},
                            {"outindex", note.index},
                            {"confirmations", note.conf},
                            {"rawconfirmations", note.conf},
                            {"blockheight", note.height},
                            {"change", note.change},
                            {"spent", note.spent}};
                  addMemo(j, note.memo);
                  // blocktime and blockindex are added only for mined notes whose block is found.
                  // Otherwise the keys are absent.
                  if (note.height >= 0)
                      if (auto b = w->node.chain.blockAt(note.height)) {
                          j["blocktime"] = b->time;
                          for (size_t i = 0; i < b->tx.size(); ++i)
                              if (b->tx[i] == note.txid) j["blockindex"] = static_cast<int>(i);
                      }
                  out.push_back(j);
              }
              return out;
          });

    // The wallet's sends that spent funds of the address or paid the address (which
    // need not be ours: a sweep to another wallet is found this way).
    n.add("z_listsentbyaddress", "Wallet", "z_listsentbyaddress \"address\" ( minconf )\n\nReturn this wallet's transactions that spent from or paid an address, with their outputs.",
          [w](const json& p) {
              std::string a = strParam(p, 0);
              int64_t minconf = intParam(p, 1, 1);
              if (!isSaplingAddress(a) && !isTransparentAddress(a))
                  throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid address: " + a);
              Lock lk(w->mu);
              WalletView v = w->view();
              json out = json::array();
              for (auto& tx : v.txs) {
                  // Only transactions recorded in sentBy are considered. Transactions that merely
                  // paid us are never listed here.
                  if (!v.sentBy.count(tx.txid)) continue;
                  // Collects the addresses of our notes and UTXOs that this transaction spent.
                  // These count both as the sources and as change destinations.
                  std::set<std::string> sources;
                  for (auto& nf : tx.spends)
                      if (auto it = v.notesByNullifier.find(nf); it != v.notesByNullifier.end())
                          sources.insert(it->second.address);
                  for (auto& in : tx.vin)
                      if (auto it = v.utxosByOutpoint.find(in.txid + ":" + std::to_string(in.vout));
                          it != v.utxosByOutpoint.end())
                          sources.insert(it->second.address);
                  bool pays = false;
                  for (auto& o : tx.outputs) pays = pays || o.address == a;
                  for (auto& o : tx.vout) pays = pays || o.address == a;
                  TxFacts f = factsOf(*w, v, tx);
                  // The transaction is kept when the address was a source or a recipient and the
                  // transaction has at least minconf confirmations.
                  if ((!sources.count(a) && !pays) || f.conf < minconf) continue;
                  json tsends = json::array(), zsends = json::array();
                  // Transparent outputs back to a source address are treated as change and left
                  // out. The rest are listed as negative sends.
                  for (auto& o : tx.vout)
                      if (!sources.count(o.address))
                          tsends.push_back({{"address", o.address}, {"amount", -coins(o.value)}, {"vout", o.n}});
                  for (size_t i = 0; i < tx.outputs.size(); ++i) {
                      const auto& o = tx.outputs[i];
                      if (sources.count(o.address)) continue; // change
                      json s = {{"address", o.address}, {"amount", -coins(o.value)}, {"outindex", static_cast<int>(i)}};
                      addMemo(s, o.memo);
                      zsends.push_back(s);
                  }
                  // Unlike listtransactions, the fee here is positive.
                  out.push_back({{"txid", tx.txid},
                                 {"confirmations", f.conf},
                                 {"rawconfirmations", f.conf},
                                 {"blockheight", tx.height},
                                 {"blocktime", f.blocktime},
                                 {"time", f.time},
                                 {"fee", coins(tx.fee)},
                                 {"sends", {{"transparentSends", tsends}, {"saplingSends", zsends}}}});
              }
              return out;
          });

    n.add("z_viewtransaction", "Wallet", "z_viewtransaction \"txid\"\n\nGet detailed shielded information about in-wallet transaction.",
          [w](const json& p) {
              std::string txid = strParam(p, 0);
              Lock lk(w->mu);
              WalletView v = w->view();
              const Tx* tx = nullptr;
              requireWalletTx(v, txid, tx);
              // Sent means the snapshot records this transaction in sentBy.
              bool sent = v.sentBy.count(txid) > 0;
              json spends = json::array(), outputs = json::array();
              for (size_t i = 0; i < tx->spends.size(); ++i) {
                  auto it = v.notesByNullifier.find(tx->spends[i]);
                  // Spends of notes not in the wallet are skipped, but "spend" keeps the original
                  // position i in tx->spends.
                  if (it == v.notesByNullifier.end()) continue;
                  spends.push_back({{"type", "sapling"},
                                    {"spend", static_cast<int>(i)},
                                    {"txidPrev", it->second.txid},
                                    {"outputPrev", it->second.index},
                                    {"address", it->second.address},
                                    {"value", coins(it->second.value)},
                                    {"valueZat", it->second.value}});
              }
              for (size_t i = 0; i < tx->outputs.size(); ++i) {
                  const auto& o = tx->outputs[i];
                  bool ours = w->findZ(o.address) != nullptr;
                  // Outputs are shown when they pay us or when we sent the transaction. "outgoing"
                  // marks foreign recipients, and "walletInternal" marks our own outputs in our
                  // sends.
                  if (!ours && !sent) continue;
                  json j = {{"type", "sapling"},
                            {"output", static_cast<int>(i)},
                            {"outindex", static_cast<int>(i)},
                            {"address", o.address},
                            {"outgoing", !ours},
                            {"walletInternal", ours && sent},
                            {"value", coins(o.value)},
                            {"valueZat", o.value}};
                  addMemo(j, o.memo);
                  outputs.push_back(j);
              }
              return json{{"txid", txid}, {"spends", spends}, {"outputs", outputs}};
          });
}

} // namespace quorvex::simnode
