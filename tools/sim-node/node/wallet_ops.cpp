// Asynchronous wallet operations: z_sendmany, z_shieldcoinbase, z_mergetoaddress
// and their status; plus the wallet's steering methods.
#include "node/keys.h"
#include "node/sim_wallet.h"
#include "node/wallet_util.h"

#include <sodium.h>

#include <algorithm>
#include <set>

namespace quorvex::simnode {

namespace {

// Money as the node prints it in messages: trailing zeros dropped, at least two decimals.
std::string fmtMoney(int64_t t) {
    // Registers the wallet's RPC methods for queued sends, coinbase shielding and merging, the
    // calls that report and clear queued operations, and simulator-only steering calls. Each
    // queued method checks its parameters under the wallet mutex. It then hands startOperation a
    // closure that builds a Tx and passes it to the shared submit helper, which puts it into the
    // chain's pool, records its time and saves the wallet. z_shieldcoinbase and z_mergetoaddress
    // pick their UTXOs at call time and give the chosen outpoints to startOperation, while
    // z_sendmany picks its inputs inside the closure. Operation records live in ops and are listed
    // in opOrder order.
    std::string s = formatAmount(t);
    while (s.size() > 3 && s.back() == '0' && s[s.size() - 3] != '.') s.pop_back();
    return s;
}

// One requested payment of z_sendmany, captured by value in the queued closure; shielded comes
// from the address kind and decides whether a memo and a repeated address are allowed.
struct Recipient {
    std::string address;
    int64_t amount = 0;
    std::string memo; // hex, empty for transparent
    bool shielded = false;
};

// Accepts either a Sapling or a transparent address; anything else ends the call with
// RPC_INVALID_ADDRESS_OR_KEY naming the address.
void checkAddress(const std::string& a) {
    if (!isSaplingAddress(a) && !isTransparentAddress(a))
        throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid parameter, unknown address format: " + a);
}

// Appends one output by address kind. A Sapling address gets a shielded output whose memo falls
// back to the no-memo value and whose cmu is 32 random bytes in hex. Any other address gets a
// transparent vout numbered by the current vout count, so outputs added in turn get indexes 0, 1,
// 2.
void addOutput(Tx& tx, const std::string& address, int64_t amount, const std::string& memo) {
    if (isSaplingAddress(address)) {
        ShieldedOutput o;
        o.address = address;
        o.value = amount;
        o.memo = memo.empty() ? noMemoHex() : memo;
        o.cmu = hexEncode(randomBytes(32));
        tx.outputs.push_back(o);
    } else {
        tx.vout.push_back({static_cast<int>(tx.vout.size()), amount, address});
    }
}

} // namespace

// Every handler captures w, the raw wallet pointer, and reaches the node and its chain through it.
void SimWallet::registerOperationMethods() {
    Node& n = node;
    SimWallet* w = this;
    using Lock = std::lock_guard<std::recursive_mutex>;

    // Submits a built transaction to the memory pool; the txid or an RPC error.
    auto submit = [w](Tx tx) {
        tx.time = nowSeconds();
        tx.nonce = static_cast<int64_t>(randombytes_random());
        std::string err;
        // On rejection the chain's own message becomes the RPC error, and nothing is recorded or
        // saved.
        if (!w->node.chain.submit(tx, err)) throw RpcError(RPC_VERIFY_REJECTED, err);
        // The time is keyed by tx.txid as read after submit, and the wallet is saved only once the
        // pool has accepted the transaction.
        w->txTimes[tx.txid] = tx.time;
        w->save();
        return tx.txid;
    };

    n.add("z_sendmany", "Wallet", "z_sendmany \"fromaddress\" [{\"address\":... ,\"amount\":...},...] ( minconf ) ( fee )\n\nSend multiple times. Amounts are decimal numbers with at most 8 digits of precision.",
          [w, submit](const json& p) {
              // Both the from address and the outputs array are required; a missing one returns
              // the method's help text as the error.
              if (!hasParam(p, 0) || !hasParam(p, 1)) throw RpcError(RPC_MISC_ERROR, w->node.helpText("z_sendmany"));
              std::string from = strParam(p, 0);
              // The lock is taken before the unlock and ownership checks, so those checks and the
              // queueing happen under one hold of the recursive mutex.
              Lock lk(w->mu);
              w->requireUnlocked();
              bool fromZ = isSaplingAddress(from);
              if (!fromZ && !isTransparentAddress(from))
                  throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid from address, should be a taddr or zaddr.");
              // A shielded sender needs a Z key that is not view-only; a transparent sender only
              // needs findT to find it.
              if (fromZ ? !(w->findZ(from) && !w->findZ(from)->viewOnly) : !w->findT(from))
                  throw RpcError(RPC_INVALID_ADDRESS_OR_KEY,
                                 "From address does not belong to this node, spending key not found.");
              const json& outputs = param(p, 1);
              if (!outputs.is_array()) throw RpcError(RPC_TYPE_ERROR, "Expected type array, got " + std::string(outputs.type_name()));
              if (outputs.empty()) throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, amounts array is empty.");
              std::vector<Recipient> recipients;
              int64_t total = 0;
              for (auto& o : outputs) {
                  if (!o.is_object()) throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, expected object");
                  // Only address, amount and memo keys are allowed in an output object; any other
                  // key fails the whole call.
                  for (auto& [k, v] : o.items())
                      if (k != "address" && k != "amount" && k != "memo")
                          throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, unknown key: " + k);
                  if (!o.contains("address") || !o["address"].is_string())
                      throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, missing address");
                  Recipient r;
                  r.address = o["address"].get<std::string>();
                  checkAddress(r.address);
                  r.shielded = isSaplingAddress(r.address);
                  // A shielded address may take several outputs (a chat message is two, a note
                  // split up to 40), each its own note; a transparent one only one.
                  if (!r.shielded)
                      for (auto& prev : recipients)
                          if (prev.address == r.address)
                              throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, duplicated address: " + r.address);
                  // A null memo counts as absent. A string memo is converted to its 512-byte hex
                  // form here, so a bad or overlong memo fails before anything is queued.
                  if (o.contains("memo") && !o["memo"].is_null()) {
                      if (!o["memo"].is_string()) throw RpcError(RPC_INVALID_PARAMETER, "Memo must be a string");
                      std::string memo = o["memo"].get<std::string>();
                      if (!r.shielded)
                          throw RpcError(RPC_INVALID_PARAMETER, "Memo cannot be used with a taddr.  It can only be used with a zaddr.");
                      r.memo = memoHex(memo);
                  }
                  if (!o.contains("amount")) throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, missing amount");
                  // Negative JSON numbers get this message first; a negative string such as "-1"
                  // reaches parseAmount and fails there with Amount out of range.
                  if (o["amount"].is_number() && o["amount"].get<double>() < 0)
                      throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, amount must be positive");
                  r.amount = parseAmount(o["amount"], "amount");
                  // total sums the recipient amounts only; the fee is added when inputs are
                  // chosen.
                  total += r.amount;
                  recipients.push_back(r);
              }
              // minconf defaults to 1 and 0 is allowed; the fee defaults to kDefaultFee.
              int64_t minconf = intParam(p, 2, 1);
              if (minconf < 0) throw RpcError(RPC_INVALID_PARAMETER, "Minimum number of confirmations cannot be less than 0");
              int64_t fee = hasParam(p, 3) ? parseAmount(param(p, 3), "fee") : kDefaultFee;
              // The params are copied for the operation record, which describe later reports as
              // params.
              json echo = p;
              // The closure captures everything by value. The wallet view and held outpoints are
              // read only when it runs, so the balance check reflects the wallet at that time, not
              // at the call.
              return json(w->startOperation("z_sendmany", echo, [w, submit, from, fromZ, recipients, total, minconf, fee] {
                  WalletView v = w->view();
                  Tx tx;
                  tx.fee = fee;
                  // need is the sum the chosen inputs must reach: two recipients of 30000 and
                  // 20000 units with the default fee give need 60000.
                  int64_t need = total + fee, have = 0, picked = 0;
                  if (fromZ) {
                      std::vector<NoteView> avail;
                      for (auto& note : v.notes)
                          if (note.address == from && !note.spent && note.spendable && note.conf >= minconf)
                              avail.push_back(note);
                      for (auto& note : avail) have += note.value;
                      // The whole eligible balance is compared first, so the error reports have
                      // and need rather than a partial pick.
                      if (have < need)
                          throw RpcError(RPC_WALLET_INSUFFICIENT_FUNDS,
                                         "Insufficient shielded funds, have " + fmtMoney(have) + ", need " + fmtMoney(need));
                      // Inputs are chosen greedily in wallet order until need is reached. With
                      // notes of 40000, 30000 and 50000 and need 60000, the first two are spent,
                      // picked is 70000 and 10000 comes back as change.
                      for (auto& note : avail) {
                          if (picked >= need) break;
                          tx.spends.push_back(note.nullifier);
                          picked += note.value;
                      }
                  } else {
                      std::vector<UtxoView> avail;
                      const std::set<std::string> held = w->heldOutpoints();
                      // Unlike notes, transparent inputs skip coinbase outputs younger than
                      // maturity and any outpoint in heldOutpoints; this method gives
                      // startOperation no holds of its own.
                      for (auto& u : v.utxos)
                          if (u.address == from && !u.spent && u.conf >= minconf &&
                              (!u.coinbase || u.conf >= w->maturity) && !held.count(outpointKey(u)))
                              avail.push_back(u);
                      for (auto& u : avail) have += u.value;
                      if (have < need)
                          throw RpcError(RPC_WALLET_INSUFFICIENT_FUNDS,
                                         "Insufficient transparent funds, have " + fmtMoney(have) + ", need " + fmtMoney(need));
                      for (auto& u : avail) {
                          if (picked >= need) break;
                          tx.vin.push_back({u.txid, u.vout});
                          picked += u.value;
                      }
                  }
                  // Recipient outputs come first, in request order. When picked exceeds need, the
                  // change goes back to the from address as the last output with no memo; an exact
                  // pick adds no change.
                  for (auto& r : recipients) addOutput(tx, r.address, r.amount, r.memo);
                  if (picked > need) addOutput(tx, from, picked - need, "");
                  return submit(tx);
              }));
          });

    n.add("z_shieldcoinbase", "Wallet", "z_shieldcoinbase \"fromaddress\" \"tozaddress\" ( fee ) ( limit )\n\nShield transparent coinbase funds by sending to a shielded address.",
          [w, submit](const json& p) {
              std::string from = strParam(p, 0), to = strParam(p, 1);
              Lock lk(w->mu);
              w->requireUnlocked();
              // "*" takes coinbase UTXOs from every address; any other from must be transparent.
              if (from != "*" && !isTransparentAddress(from))
                  throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid from address, should be a taddr or \"*\".");
              if (!isSaplingAddress(to)) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid parameter, unknown address format: " + to);
              int64_t fee = hasParam(p, 2) ? parseAmount(param(p, 2), "fee") : kDefaultFee;
              // limit defaults to 50. A limit of 0 means no cap, because the cap test below
              // applies only when limit > 0.
              int64_t limit = intParam(p, 3, 50);
              if (limit < 0) throw RpcError(RPC_INVALID_PARAMETER, "Limit on maximum number of utxos cannot be negative");
              // The UTXOs are selected now, under the lock, rather than when the operation runs.
              WalletView v = w->view();
              const std::set<std::string> held = w->heldOutpoints();
              std::vector<UtxoView> use;
              std::set<std::string> holds;
              int64_t shielding = 0, remaining = 0, remainingCount = 0;
              for (auto& u : v.utxos) {
                  // Only unspent coinbase outputs qualify, and they need at least one confirmation
                  // even when maturity is 0 or less.
                  if (u.spent || !u.coinbase || u.conf < std::max(1, w->maturity)) continue;
                  if (held.count(outpointKey(u))) continue;  // another operation's
                  if (from != "*" && u.address != from) continue;
                  // Past the cap, qualifying UTXOs are only counted as remaining. With limit 2 and
                  // three qualifying UTXOs of 125000 units each, two are shielded (250000) and one
                  // is reported as remaining.
                  if (limit > 0 && static_cast<int64_t>(use.size()) >= limit) {
                      remaining += u.value;
                      ++remainingCount;
                      continue;
                  }
                  use.push_back(u);
                  // holds collects the chosen outpoints and is given to startOperation together
                  // with the closure.
                  holds.insert(outpointKey(u));
                  shielding += u.value;
              }
              if (use.empty()) throw RpcError(RPC_WALLET_INSUFFICIENT_FUNDS, "Could not find any coinbase funds to shield.");
              // The shielded amount must stay positive after the fee, so a sum equal to the fee is
              // refused.
              if (shielding <= fee)
                  throw RpcError(RPC_WALLET_INSUFFICIENT_FUNDS,
                                 "Insufficient coinbase funds, have " + fmtMoney(shielding) + ", need " + fmtMoney(fee));
              std::string opid = w->startOperation(
                  "z_shieldcoinbase", p,
                  [submit, use, to, shielding, fee] {
                      Tx tx;
                      tx.fee = fee;
                      for (auto& u : use) tx.vin.push_back({u.txid, u.vout});
                      // One shielded output receives everything minus the fee, with the default
                      // memo: 250000 units with the default 10000 fee gives 240000.
                      addOutput(tx, to, shielding - fee, "");
                      return submit(tx);
                  },
                  std::move(holds));
              // The split and the opid are returned at once; the transaction itself is built when
              // the operation runs.
              return json{{"remainingUTXOs", remainingCount},
                          {"remainingValue", coins(remaining)},
                          {"shieldingUTXOs", use.size()},
                          {"shieldingValue", coins(shielding)},
                          {"opid", opid}};
          });

    n.add("z_mergetoaddress", "Wallet", "z_mergetoaddress [\"fromaddress\", ... ] \"toaddress\" ( fee ) ( transparent_limit ) ( shielded_limit ) ( memo )\n\nMerge multiple UTXOs and notes into a single UTXO or note.",
          [w, submit](const json& p) {
              // The first param must be a non-empty array of sources; this check runs before the
              // lock is taken.
              const json& sel = param(p, 0);
              if (!sel.is_array() || sel.empty())
                  throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, fromaddresses array is empty.");
              std::string to = strParam(p, 1);
              Lock lk(w->mu);
              w->requireUnlocked();
              checkAddress(to);
              bool anyT = false, anyZ = false;
              std::set<std::string> addrs;
              for (auto& s : sel) {
                  if (!s.is_string()) throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, expected string");
                  std::string a = s.get<std::string>();
                  // Wildcards widen the selection: ANY_TADDR takes every eligible UTXO,
                  // ANY_SAPLING or ANY_ZADDR every eligible note, and "*" both. Named addresses
                  // are checked only for their format.
                  if (a == "ANY_TADDR") anyT = true;
                  else if (a == "ANY_SAPLING" || a == "ANY_ZADDR") anyZ = true;
                  else if (a == "*") anyT = anyZ = true;
                  else if (isTransparentAddress(a) || isSaplingAddress(a)) addrs.insert(a);
                  else throw RpcError(RPC_INVALID_PARAMETER, "Unknown address format: " + a);
              }
              int64_t fee = hasParam(p, 2) ? parseAmount(param(p, 2), "fee") : kDefaultFee;
              // The caps default to 50 UTXOs and 20 notes. Zero or a negative value is not
              // rejected and leaves that side uncapped, since a cap applies only above zero.
              int64_t tlimit = intParam(p, 3, 50), zlimit = intParam(p, 4, 20);
              std::string memo = strParam(p, 5);
              // A memo is allowed only when the destination is Sapling, and it is converted here
              // so a bad memo fails before queueing.
              if (!memo.empty() && !isSaplingAddress(to))
                  throw RpcError(RPC_INVALID_PARAMETER, "Memo can not be used with a taddr.  It can only be used with a zaddr.");
              std::string memoH = memo.empty() ? "" : memoHex(memo);
              WalletView v = w->view();
              const std::set<std::string> held = w->heldOutpoints();
              std::set<std::string> holds;
              std::vector<UtxoView> utxos;
              std::vector<NoteView> notes;
              int64_t tv = 0, zv = 0, tRest = 0, zRest = 0, tRestN = 0, zRestN = 0;
              for (auto& u : v.utxos) {
                  // UTXOs need one confirmation and, when coinbase, maturity; held outpoints are
                  // skipped.
                  if (u.spent || u.conf < 1 || (u.coinbase && u.conf < w->maturity)) continue;
                  if (!anyT && !addrs.count(u.address)) continue;
                  if (held.count(outpointKey(u))) continue;  // another operation's
                  if (tlimit > 0 && static_cast<int64_t>(utxos.size()) >= tlimit) {
                      tRest += u.value;
                      ++tRestN;
                      continue;
                  }
                  utxos.push_back(u);
                  holds.insert(outpointKey(u));
                  tv += u.value;
              }
              // Notes need one confirmation and must be spendable. Notes get no held check and are
              // not added to holds.
              for (auto& note : v.notes) {
                  if (note.spent || note.conf < 1 || !note.spendable) continue;
                  if (!anyZ && !addrs.count(note.address)) continue;
                  if (zlimit > 0 && static_cast<int64_t>(notes.size()) >= zlimit) {
                      zRest += note.value;
                      ++zRestN;
                      continue;
                  }
                  notes.push_back(note);
                  zv += note.value;
              }
              // Either side may be empty, but not both.
              if (utxos.empty() && notes.empty())
                  throw RpcError(RPC_WALLET_INSUFFICIENT_FUNDS, "Could not find any funds to merge.");
              if (tv + zv <= fee)
                  throw RpcError(RPC_WALLET_INSUFFICIENT_FUNDS,
                                 "Insufficient funds, have " + fmtMoney(tv + zv) + ", need " + fmtMoney(fee));
              std::string opid = w->startOperation(
                  "z_mergetoaddress", p,
                  [submit, utxos, notes, to, tv, zv, fee, memoH] {
                      Tx tx;
                      tx.fee = fee;
                      for (auto& u : utxos) tx.vin.push_back({u.txid, u.vout});
                      for (auto& note : notes) tx.spends.push_back(note.nullifier);
                      // All merged value minus the fee goes to one output; with an empty memoH, a
                      // Sapling destination gets the no-memo value from addOutput.
                      addOutput(tx, to, tv + zv - fee, memoH);
                      return submit(tx);
                  },
                  std::move(holds));
              return json{{"remainingUTXOs", tRestN},   {"remainingTransparentValue", coins(tRest)},
                          {"remainingNotes", zRestN},   {"remainingShieldedValue", coins(zRest)},
                          {"mergingUTXOs", utxos.size()}, {"mergingTransparentValue", coins(tv)},
                          {"mergingNotes", notes.size()}, {"mergingShieldedValue", coins(zv)},
                          {"opid", opid}};
          });

    // Builds the status object shared by both status calls. result and execution_secs appear only
    // on success, error only on failure, and any other status shows only the base fields.
    // execution_secs is endMs minus execMs in seconds, so 1500 ms gives 1.5.
    auto describe = [](const Operation& op) {
        json j = {{"id", op.id}, {"status", op.status}, {"creation_time", op.created}, {"method", op.method},
                  {"params", op.params}};
        if (op.status == "success") {
            j["result"] = op.result;
            j["execution_secs"] = double(op.endMs - op.execMs) / 1000.0;
        } else if (op.status == "failed") {
            j["error"] = op.error;
        }
        return j;
    };

    n.add("z_getoperationstatus", "Wallet", "z_getoperationstatus ([\"operationid\", ... ])\n\nGet operation status and any associated result or error data.",
          [w, describe](const json& p) {
              // An empty id list selects every operation.
              json ids = parseIds(p);
              Lock lk(w->mu);
              json out = json::array();
              // Output follows opOrder; ids in opOrder without an ops entry are skipped, and
              // nothing is removed.
              for (auto& id : w->opOrder) {
                  auto it = w->ops.find(id);
                  if (it == w->ops.end()) continue;
                  if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
                  out.push_back(describe(it->second));
              }
              return out;
          });

    n.add("z_getoperationresult", "Wallet", "z_getoperationresult ([\"operationid\", ... ])\n\nRetrieve the result and status of finished operations and remove them from memory.",
          [w, describe](const json& p) {
              json ids = parseIds(p);
              Lock lk(w->mu);
              json out = json::array();
              std::vector<std::string> keep;
              // opOrder is rebuilt from keep, so an id drops out when it is returned here or when
              // its ops entry is already gone; running and unrequested operations keep their
              // order.
              for (auto& id : w->opOrder) {
                  auto it = w->ops.find(id);
                  if (it == w->ops.end()) continue;
                  bool wanted = ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end();
                  // Only success and failed count as finished; operations with any other status
                  // stay even when requested.
                  bool done = it->second.status == "success" || it->second.status == "failed";
                  if (wanted && done) {
                      out.push_back(describe(it->second));
                      w->ops.erase(it);
                  } else {
                      keep.push_back(id);
                  }
              }
              w->opOrder = keep;
              return out;
          });

    n.add("z_listoperationids", "Wallet", "z_listoperationids ( \"status\" )\n\nReturns the list of operation ids currently known to the wallet.",
          [w](const json& p) {
              // An empty status lists every id; otherwise the status must match exactly.
              std::string status = strParam(p, 0);
              Lock lk(w->mu);
              json out = json::array();
              for (auto& id : w->opOrder)
                  if (auto it = w->ops.find(id); it != w->ops.end() && (status.empty() || it->second.status == status))
                      out.push_back(id);
              return out;
          });
}

// Registers nothing unless control is enabled on the node.
void SimWallet::registerControl() {
    if (!node.controlEnabled) return;
    Node& n = node;
    SimWallet* w = this;
    using Lock = std::lock_guard<std::recursive_mutex>;

    n.add("sim_credit", "Simulator", "sim_credit \"address\" amount ( \"memo\" confirm )\n\nPays an address from outside the wallet (with a memo for a shielded one); mined at once unless confirm is false.",
          [w](const json& p) {
              std::string a = strParam(p, 0);
              checkAddress(a);
              int64_t amount = parseAmount(param(p, 1), "amount");
              std::string memo = strParam(p, 2);
              // Text that neither starts with utf8: nor reads as hex gets the utf8: prefix, so
              // plain words become a text memo while a string of hex digits is taken as raw bytes.
              if (!memo.empty() && !startsWith(memo, "utf8:") && !isHex(memo)) memo = "utf8:" + memo;
              std::string memoH = memo.empty() ? "" : memoHex(memo);
              // The check uses the converted memo, so any non-empty memo sent to a transparent
              // address fails.
              if (!memoH.empty() && !isSaplingAddress(a))
                  throw RpcError(RPC_INVALID_PARAMETER, "Memo cannot be used with a taddr.  It can only be used with a zaddr.");
              bool confirm = boolParam(p, 3, true);
              // The credit has no inputs, only its output, and goes straight to the chain rather
              // than through submit, so it is neither entered in txTimes nor saved here.
              Tx tx;
              tx.time = nowSeconds();
              tx.nonce = static_cast<int64_t>(randombytes_random());
              addOutput(tx, a, amount, memoH);
              std::string err;
              if (!w->node.chain.submit(tx, err)) throw RpcError(RPC_VERIFY_REJECTED, err);
              // With confirm left true, one block is mined to the node's network address before
              // the call returns.
              if (confirm) w->node.mineBlocks(1, w->node.networkAddress());
              // The wallet lock is taken only after submitting and mining; tick then runs under
              // it.
              Lock lk(w->mu);
              w->tick();
              return json(tx.txid);
          });

    // One payment from outside with several outputs: notes to one address or
    // to several, in the given order (outindex 0, 1, ...).
    n.add("sim_creditmany", "Simulator", "sim_creditmany [{\"address\":...,\"amount\":...,\"memo\":...},...] ( confirm )\n\nPays several outputs from outside the wallet in one transaction; mined at once unless confirm is false.",
          [w](const json& p) {
              // Each list entry becomes one output of a single transaction, in list order.
              const json& list = param(p, 0);
              if (!list.is_array() || list.empty())
                  throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, expected a list of outputs");
              Tx tx;
              tx.time = nowSeconds();
              tx.nonce = static_cast<int64_t>(randombytes_random());
              for (const json& o : list) {
                  if (!o.is_object() || !o.contains("address") || !o["address"].is_string() || !o.contains("amount"))
                      throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, an output needs an address and an amount");
                  const std::string a = o["address"].get<std::string>();
                  checkAddress(a);
                  int64_t amount = parseAmount(o["amount"], "amount");
                  // A memo that is missing or not a string counts as no memo.
                  std::string memo = o.contains("memo") && o["memo"].is_string() ? o["memo"].get<std::string>() : "";
                  if (!memo.empty() && !startsWith(memo, "utf8:") && !isHex(memo)) memo = "utf8:" + memo;
                  std::string memoH = memo.empty() ? "" : memoHex(memo);
                  if (!memoH.empty() && !isSaplingAddress(a))
                      throw RpcError(RPC_INVALID_PARAMETER, "Memo cannot be used with a taddr.  It can only be used with a zaddr.");
                  addOutput(tx, a, amount, memoH);
              }
              // Here confirm is the second param, and it also defaults to true.
              bool confirm = boolParam(p, 1, true);
              std::string err;
              if (!w->node.chain.submit(tx, err)) throw RpcError(RPC_VERIFY_REJECTED, err);
              if (confirm) w->node.mineBlocks(1, w->node.networkAddress());
              Lock lk(w->mu);
              w->tick();
              return json(tx.txid);
          });

    n.add("sim_failop", "Simulator", "sim_failop \"message\" ( code count )\n\nThe next operations (default 1) fail with this message.",
          [w](const json& p) {
              Lock lk(w->mu);
              // count defaults to 1, and each pass queues one entry of code and message. The code
              // defaults to RPC_WALLET_ERROR and the message to Operation failed; a count of 0 or
              // less queues nothing.
              int64_t count = intParam(p, 2, 1);
              for (int64_t i = 0; i < count; ++i)
                  w->failNextOps.push_back({static_cast<int>(intParam(p, 1, RPC_WALLET_ERROR)), strParam(p, 0, "Operation failed")});
              return json(nullptr);
          });

    n.add("sim_forgetop", "Simulator", "sim_forgetop ( \"opid\" )\n\nForgets an operation (all with \"*\" or no id) as a restarted node would.",
          [w](const json& p) {
              // "*", the default, forgets every operation; the returned count is the number of
              // matching opOrder entries.
              std::string id = strParam(p, 0, "*");
              Lock lk(w->mu);
              int count = 0;
              std::vector<std::string> keep;
              for (auto& o : w->opOrder) {
                  if (id == "*" || o == id) {
                      w->ops.erase(o);
                      ++count;
                  } else {
                      keep.push_back(o);
                  }
              }
              w->opOrder = keep;
              return json(count);
          });

    n.add("sim_setunlockcap", "Simulator", "sim_setunlockcap seconds\n\nwalletpassphrase unlocks for at most this long (0: as asked).",
          [w](const json& p) {
              Lock lk(w->mu);
              // Negative values are clamped to 0.
              w->unlockCapSeconds = std::max<int64_t>(0, intParam(p, 0, 0));
              return json(nullptr);
          });

    // The relock a time-out would bring, when the test says so rather than
    // when a clock runs out.
    n.add("sim_relock", "Simulator", "sim_relock\n\nLocks an encrypted wallet now, as the end of its unlock time-out does; true when it was unlocked.",
          [w](const json&) {
              Lock lk(w->mu);
              // Only an encrypted wallet can be relocked; the result is read before lock() so it
              // reports the state before the call.
              if (!w->encrypted)
                  throw RpcError(RPC_WALLET_WRONG_ENC_STATE, "Error: running with an unencrypted wallet, but sim_relock was called.");
              const bool wasUnlocked = !w->locked();
              w->lock();
              return json(wasUnlocked);
          });

    n.add("sim_setopms", "Simulator", "sim_setopms ms\n\nHow long an operation takes from queued to its end.",
          [w](const json& p) {
              Lock lk(w->mu);
              // Defaults to 1000 ms and clamps negative values to 0.
              w->opMs = std::max<int64_t>(0, intParam(p, 0, 1000));
              return json(nullptr);
          });
}

} // namespace quorvex::simnode
