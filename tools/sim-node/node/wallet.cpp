// The wallet's RPC methods and the node's wallet entry points.
#include "common/version.h"
#include "node/keys.h"
#include "node/sim_wallet.h"
#include "node/wallet_util.h"
#include "common/encoding.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvex::simnode {

namespace fs = std::filesystem;

// Builds the node's info fields from a fresh view under the wallet mutex. Balance counts only
// unspent transparent outputs with at least one confirmation. Mined outputs must also reach
// `maturity` (100 by default), so a coinbase with 40 confirmations adds nothing. Shielded notes
// are not counted here.
void SimWallet::fillInfo(json& info) {
    std::lock_guard<std::recursive_mutex> lk(mu);
    WalletView v = view();
    int64_t bal = 0;
    for (auto& u : v.utxos)
        if (!u.spent && u.conf >= 1 && (!u.coinbase || u.conf >= maturity)) bal += u.value;
    info["walletversion"] = 60000;
    info["balance"] = coins(bal);
    // With no transparent keys yet, the current time stands in as the oldest key time.
    // `keypoolsize` is always reported as 100.
    info["keypoololdest"] = tkeys.empty() ? nowSeconds() : tkeys.front().created;
    info["keypoolsize"] = 100;
    // `unlocked_until` appears only for encrypted wallets, and is 0 while the master key is
    // absent.
    if (encrypted) info["unlocked_until"] = locked() ? 0 : unlockedUntil;
}

// Registers the address, validation and balance methods directly, then hands off to the four
// private registration helpers. Every handler captures the raw `this` pointer and takes the
// recursive mutex before reading keys or building a view.
void SimWallet::registerMethods() {
    Node& n = node;
    SimWallet* w = this;
    using Lock = std::lock_guard<std::recursive_mutex>;

    // ------------------------------------------------------------ addresses
    n.add("getnewaddress", "Wallet", "getnewaddress ( \"account\" )\n\nReturns a new transparent address for receiving payments.",
          [w](const json&) {
              Lock lk(w->mu);
              // A locked wallet gets no new transparent key; the caller receives the keypool error
              // instead.
              if (w->locked())
                  throw RpcError(RPC_WALLET_KEYPOOL_RAN_OUT, "Error: Keypool ran out, please call keypoolrefill first");
              std::string a = w->newTKey().address;
              // Saves at once so the new key is in wallet.dat before the address is returned.
              w->save();
              return json(a);
          });

    n.add("z_getnewaddress", "Wallet", "z_getnewaddress ( type )\n\nReturns a new shielded address for receiving payments.",
          [w](const json& p) {
              // The type defaults to "sapling" when absent, and any other type is rejected before
              // the lock is taken.
              std::string type = strParam(p, 0, "sapling");
              if (type != "sapling") throw RpcError(RPC_INVALID_PARAMETER, "Invalid address type");
              Lock lk(w->mu);
              std::string a = w->newZKey().address;
              w->save();
              return json(a);
          });

    n.add("z_listaddresses", "Wallet", "z_listaddresses ( includeWatchonly )\n\nReturns the list of shielded addresses belonging to the wallet.",
          [w](const json& p) {
              // View-only keys are listed only when includeWatchonly is true.
              bool watch = boolParam(p, 0, false);
              Lock lk(w->mu);
              json out = json::array();
              for (auto& z : w->zkeys)
                  if (!z.viewOnly || watch) out.push_back(z.address);
              // Made-up entries: "o" and "i" are no Bech32 letters, so no
              // checksum can hold.
              const int64_t madeUp = w->node.madeUpAddresses.load();
              // Appends the node's count of made-up entries. Each is "zs1hostile" followed by the
              // index zero-padded to 68 digits, so index 3 gives 67 zeros and then "3". That is 78
              // characters, which fits the 80-byte buffer with its terminator.
              for (int64_t i = 0; i < madeUp; ++i) {
                  char text[80];
                  std::snprintf(text, sizeof text, "zs1hostile%068lld", static_cast<long long>(i));
                  out.push_back(text);
              }
              return out;
          });

    n.add("getaddressesbyaccount", "Wallet", "getaddressesbyaccount \"account\"\n\nReturns the list of addresses for the given account.",
          [w](const json& p) {
              // A missing account parameter is an error carrying the usage text, while an empty
              // string is accepted.
              if (!hasParam(p, 0)) throw RpcError(RPC_MISC_ERROR, "getaddressesbyaccount \"account\"");
              std::string account = strParam(p, 0);
              Lock lk(w->mu);
              json out = json::array();
              // Only the empty account name lists addresses. Any other name returns an empty
              // array, whatever labels the keys carry.
              if (account.empty()) {
                  for (auto& t : w->tkeys) out.push_back(t.address);
                  // Made-up entries: a 0 is no Base58 digit.
                  const int64_t madeUp = w->node.madeUpAddresses.load();
                  for (int64_t i = 0; i < madeUp; ++i) {
                      char text[40];
                      // The text is "t1Hostile" plus 26 digits, 35 characters, inside a 40-byte
                      // buffer.
                      std::snprintf(text, sizeof text, "t1Hostile%026lld", static_cast<long long>(i));
                      out.push_back(text);
                  }
              }
              return out;
          });

    // Used by both validation methods. Decoding happens before the lock, because only the
    // ownership lookup touches wallet state.
    auto validateZ = [w](const std::string& a) {
        json j = {{"isvalid", isSaplingAddress(a)}};
        if (!j["isvalid"]) return j;
        j["address"] = a;
        j["type"] = "sapling";
        Bytes d;
        std::string hrp;
        bech32Decode(a, hrp, d);
        // The decoded payload splits into the first 11 bytes as diversifier and the rest as
        // transmission key. This relies on `isSaplingAddress` having accepted the text first.
        j["diversifier"] = hexEncode(Bytes(d.begin(), d.begin() + 11));
        j["diversifiedtransmissionkey"] = hexEncode(Bytes(d.begin() + 11, d.end()));
        Lock lk(w->mu);
        WalletZKey* z = w->findZ(a);
        // A key found with only a viewing key counts as watch-only, not mine.
        j["ismine"] = z && !z->viewOnly;
        j["iswatchonly"] = z && z->viewOnly;
        return j;
    };
    auto validateT = [w](const std::string& a) {
        json j = {{"isvalid", isTransparentAddress(a)}};
        if (!j["isvalid"]) return j;
        Lock lk(w->mu);
        WalletTKey* t = w->findT(a);
        j["address"] = a;
        // The script is the pay-to-pubkey-hash template around a 20-byte blake2b hash of the
        // address text itself. It therefore depends only on the string, not on any key.
        j["scriptPubKey"] = "76a914" + hexEncode(blake2b(toBytes(a), 20)) + "88ac";
        j["ismine"] = t != nullptr;
        j["iswatchonly"] = false;
        j["isscript"] = false;
        // Public key and label are reported only for addresses the wallet holds.
        if (t) {
            j["pubkey"] = hexEncode(t->pub);
            j["iscompressed"] = true;
            j["account"] = t->label;
        }
        return j;
    };
    n.add("z_validateaddress", "Wallet", "z_validateaddress \"zaddr\"\n\nReturn information about the given shielded address.",
          [validateZ, validateT](const json& p) {
              std::string a = strParam(p, 0);
              // Transparent input is accepted too and marked "p2pkh". Anything else goes to the
              // Sapling check, which reports isvalid false for unknown text.
              if (isTransparentAddress(a)) {
                  json j = validateT(a);
                  j["type"] = "p2pkh";
                  return j;
              }
              return validateZ(a);
          });
    n.add("validateaddress", "Util", "validateaddress \"address\"\n\nReturn information about the given address.",
          [validateZ, validateT](const json& p) {
              std::string a = strParam(p, 0);
              // Non-Sapling text always goes to the transparent check, whose `isvalid` decides the
              // answer.
              return isSaplingAddress(a) ? validateZ(a) : validateT(a);
          });

    // ------------------------------------------------------------ balances
    n.add("z_listunspent", "Wallet", "z_listunspent ( minconf maxconf includeWatchonly [\"zaddr\",...] )\n\nReturns unspent shielded notes.",
          [w](const json& p) {
              // Defaults: minconf 1, maxconf 9999999. The bounds are inclusive.
              int64_t minconf = intParam(p, 0, 1), maxconf = intParam(p, 1, 9999999);
              bool watch = boolParam(p, 2, false);
              std::set<std::string> filter;
              // Every filter entry must be a valid Sapling address string; one bad entry fails the
              // whole call.
              if (param(p, 3).is_array())
                  for (auto& a : param(p, 3)) {
                      if (!a.is_string() || !isSaplingAddress(a.get<std::string>()))
                          throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, address is not a valid zaddr: " + a.dump());
                      filter.insert(a.get<std::string>());
                  }
              Lock lk(w->mu);
              json out = json::array();
              for (auto& note : w->view().notes) {
                  // Spent notes and notes outside the confirmation window are skipped. Notes held
                  // only by viewing keys appear only with includeWatchonly, and an empty filter
                  // admits every address.
                  if (note.spent || note.conf < minconf || note.conf > maxconf) continue;
                  if (!note.spendable && !watch) continue;
                  if (!filter.empty() && !filter.count(note.address)) continue;
                  json j = {{"txid", note.txid},      {"outindex", note.index},       {"confirmations", note.conf},
                            {"rawconfirmations", note.conf}, {"spendable", note.spendable}, {"address", note.address},
                            {"amount", coins(note.value)},   {"amountZat", note.value},     {"change", note.change},
                            {"locked", false}};
                  // The memo is added by `addMemo` from the note's hex memo, after the fixed
                  // fields.
                  addMemo(j, note.memo);
                  out.push_back(j);
              }
              return out;
          });

    n.add("listunspent", "Wallet", "listunspent ( minconf maxconf [\"address\",...] )\n\nReturns unspent transparent outputs.",
          [w](const json& p) {
              int64_t minconf = intParam(p, 0, 1), maxconf = intParam(p, 1, 9999999);
              std::set<std::string> filter;
              // Unlike z_listunspent, non-string filter entries are silently ignored rather than
              // rejected.
              if (param(p, 2).is_array())
                  for (auto& a : param(p, 2))
                      if (a.is_string()) filter.insert(a.get<std::string>());
              Lock lk(w->mu);
              json out = json::array();
              for (auto& u : w->view().utxos) {
                  if (u.spent || u.conf < minconf || u.conf > maxconf) continue;
                  if (u.coinbase && u.conf < w->maturity) continue; // not spendable yet, as on the real node
                  if (!filter.empty() && !filter.count(u.address)) continue;
                  out.push_back({{"txid", u.txid},
                                 {"vout", u.vout},
                                 {"generated", u.coinbase},
                                 {"address", u.address},
                                 {"scriptPubKey", "76a914" + hexEncode(blake2b(toBytes(u.address), 20)) + "88ac"},
                                 {"amount", coins(u.value)},
                                 {"amountZat", u.value},
                                 {"confirmations", u.conf},
                                 {"spendable", true}});
              }
              // Outputs of made-up holders: "t1Hostile" and digits is no
              // Base58Check text (a 0 is no Base58 digit).
              const int64_t madeUp = minconf <= 1 && filter.empty() ? w->node.madeUpHolders.load() : 0;
              // Made-up holder outputs are appended only when minconf is at most 1 and no address
              // filter is given; maxconf is not checked. Each has vout 0, one confirmation, 100000
              // zatoshi, no scriptPubKey field, and a txid of the index zero-padded to 64 digits.
              for (int64_t i = 0; i < madeUp; ++i) {
                  char address[40];
                  std::snprintf(address, sizeof address, "t1Hostile%026lld", static_cast<long long>(i));
                  char txid[65];
                  std::snprintf(txid, sizeof txid, "%064lld", static_cast<long long>(i));
                  out.push_back({{"txid", txid},
                                 {"vout", 0},
                                 {"generated", false},
                                 {"address", address},
                                 {"amount", 0.001},
                                 {"amountZat", 100000},
                                 {"confirmations", 1},
                                 {"spendable", true}});
              }
              return out;
          });

    n.add("z_getbalance", "Wallet", "z_getbalance \"address\" ( minconf )\n\nReturns the balance of an address.",
          [w](const json& p) {
              std::string a = strParam(p, 0);
              int64_t minconf = intParam(p, 1, 1);
              // The address kind decides which set is summed.
              bool z = isSaplingAddress(a);
              if (!z && !isTransparentAddress(a))
                  throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid from address, should be a taddr or zaddr.");
              Lock lk(w->mu);
              // A shielded address must belong to the wallet, by spending or viewing key. A
              // transparent address is not checked and simply sums to 0 if foreign.
              if (z && !w->findZ(a))
                  throw RpcError(RPC_WALLET_ERROR, "From address does not belong to this node, zaddr spending key or viewing key not found.");
              int64_t sum = 0;
              WalletView v = w->view();
              if (z) {
                  // Notes held by viewing keys count here, since `spendable` is not tested.
                  for (auto& note : v.notes)
                      if (note.address == a && !note.spent && note.conf >= minconf) sum += note.value;
              } else {
                  // As on the real node, immature mined coins are no balance yet.
                  for (auto& u : v.utxos)
                      if (u.address == a && !u.spent && u.conf >= minconf && (!u.coinbase || u.conf >= w->maturity))
                          sum += u.value;
              }
              return json(coins(sum));
          });

    n.add("getbalance", "Wallet", "getbalance ( \"account\" minconf )\n\nReturns the transparent balance.", [w](const json& p) {
        // The account at index 0 is never read; only minconf at index 1 matters.
        int64_t minconf = intParam(p, 1, 1);
        Lock lk(w->mu);
        int64_t sum = 0;
        for (auto& u : w->view().utxos)
            if (!u.spent && u.conf >= minconf && (!u.coinbase || u.conf >= w->maturity)) sum += u.value;
        return json(coins(sum));
    });

    n.add("z_gettotalbalance", "Wallet", "z_gettotalbalance ( minconf includeWatchonly )\n\nReturns the transparent, shielded and total balances.",
          [w](const json& p) {
              int64_t minconf = intParam(p, 0, 1);
              bool watch = boolParam(p, 1, false);
              Lock lk(w->mu);
              WalletView v = w->view();
              int64_t t = 0, z = 0;
              // Transparent totals follow the same maturity rule as getbalance. Shielded notes
              // from viewing keys count only with includeWatchonly.
              for (auto& u : v.utxos)
                  if (!u.spent && u.conf >= minconf && (!u.coinbase || u.conf >= w->maturity)) t += u.value;
              for (auto& note : v.notes)
                  if (!note.spent && note.conf >= minconf && (note.spendable || watch)) z += note.value;
              return json{{"transparent", formatAmount(t)}, {"private", formatAmount(z)}, {"total", formatAmount(t + z)}};
          });

    n.add("z_autoshieldstatus", "Wallet", "z_autoshieldstatus\n\nWhether the node shields mined coins by itself.",
          [w](const json&) {
              Lock lk(w->mu);
              return json{{"autoshield", false},
                          {"autoshieldaddress", ""},
                          {"disabled_reason", "automatic shielding is not enabled on this node"},
                          {"seed_recoverable", w->mnemonicWallet}};
          });

    n.add("getwalletinfo", "Wallet", "getwalletinfo\n\nReturns an object containing various wallet state info.", [w](const json&) {
        Lock lk(w->mu);
        WalletView v = w->view();
        int64_t bal = 0, unconf = 0, immature = 0, zbal = 0, zunconf = 0;
        // Each unspent output falls into exactly one bucket. A young coinbase is immature whatever
        // its confirmations, so one with 50 confirmations and maturity 100 is immature. Otherwise
        // one confirmation means balance and zero means unconfirmed.
        for (auto& u : v.utxos) {
            if (u.spent) continue;
            if (u.coinbase && u.conf < w->maturity) immature += u.value;
            else if (u.conf >= 1) bal += u.value;
            else unconf += u.value;
        }
        for (auto& note : v.notes) {
            // Viewing-key notes are left out of both shielded totals.
            if (note.spent || !note.spendable) continue;
            (note.conf >= 1 ? zbal : zunconf) += note.value;
        }
        json j = {{"walletversion", 60000},
                  {"balance", coins(bal)},
                  {"unconfirmed_balance", coins(unconf)},
                  {"immature_balance", coins(immature)},
                  {"shielded_balance", formatAmount(zbal)},
                  {"shielded_unconfirmed_balance", formatAmount(zunconf)},
                  {"txcount", v.txs.size()},
                  {"keypoololdest", w->tkeys.empty() ? nowSeconds() : w->tkeys.front().created},
                  {"keypoolsize", 100},
                  {"paytxfee", 0.0},
                  {"seedfp", hexEncode(w->seedFp)},
                  {"mnemonic", w->mnemonicWallet}};
        if (w->encrypted) j["unlocked_until"] = w->locked() ? 0 : w->unlockedUntil;
        return j;
    });

    // These helpers register the remaining wallet methods on the same node.
    registerHistoryMethods();
    registerOperationMethods();
    registerKeyMethods();
    registerControl();
}

// ---------------------------------------------------------------- entry points

bool openWallet(Node& node, std::string& err) {
    // The wallet must open successfully before any node hook is set. On failure the node is left
    // untouched and `err` holds the reason.
    auto w = std::make_unique<SimWallet>(node);
    if (!w->open(err)) return false;
    SimWallet* raw = w.get();
    // The hooks hold a raw pointer. It stays valid because ownership moves into `node.wallet` at
    // the end.
    node.minerAddress = [raw] { return raw->miningAddress(); };
    node.tick = [raw] { raw->tick(); };
    // A chain rescan lowers key birth heights so outputs below them become visible, and persists
    // the change.
    node.rescanHook = [raw](int height) {
        std::lock_guard<std::recursive_mutex> lk(raw->mu);
        raw->lowerBirth(height);
        raw->save();
    };
    node.wallet = std::move(w);
    return true;
}

// Does nothing without a wallet. Otherwise it saves and then calls `lock()` while holding the
// mutex. The cast relies on `openWallet` storing a `SimWallet`.
void closeWallet(Node& node) {
    if (!node.wallet) return;
    auto* w = static_cast<SimWallet*>(node.wallet.get());
    std::lock_guard<std::recursive_mutex> lk(w->mu);
    w->save();
    w->lock();
}

// Registers wallet methods only when a wallet was opened, so it must run after `openWallet`.
void registerWalletMethods(Node& node) {
    if (node.wallet) static_cast<SimWallet*>(node.wallet.get())->registerMethods();
}

} // namespace quorvex::simnode
