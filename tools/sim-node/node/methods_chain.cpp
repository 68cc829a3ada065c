// Blockchain, mining, network and control-of-the-process methods.
#include "common/version.h"
#include "node/node.h"
#include "node/wallet.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace quorvex::simnode {

namespace {

// Builds deterministic pseudo-random hex text of exactly bytes*2 characters. It hashes seed plus a
// counter ("0", "1", …) to 32 bytes per round, which adds 64 hex characters each time, then cuts
// the result to length. For example, bytes=72 needs 144 characters: three rounds give 192, and the
// last 48 are dropped. The same seed always gives the same text, so repeated calls describe an
// object identically.
std::string fakeHex(const std::string& seed, size_t bytes) {
    std::string out;
    int i = 0;
    while (out.size() < bytes * 2) out += hexEncode(blake2b(toBytes(seed + std::to_string(i++)), 32));
    return out.substr(0, bytes * 2);
}

// Returns a pay-to-pubkey-hash style scriptPubKey. The 20-byte hash is derived from the address,
// so a given address always gets the same script, and the "hex" field is the byte form of the
// "asm" line.
json scriptFor(const std::string& address) {
    std::string h = fakeHex("script:" + address, 20);
    return {{"asm", "OP_DUP OP_HASH160 " + h + " OP_EQUALVERIFY OP_CHECKSIG"},
            {"hex", "76a914" + h + "88ac"},
            {"reqSigs", 1},
            {"type", "pubkeyhash"},
            {"addresses", json::array({address})}};
}

// Renders a transaction in the shape of a verbose getrawtransaction answer. Real values are the
// txid, amounts, addresses, nullifiers, cmu, size and height. Signatures, proofs and keys are hex
// strings seeded from those values.
json txToJson(Node& node, const Tx& tx) {
    int tip = node.chain.height();
    json j;
    // "hex" is the hex of the transaction's own JSON text, not a consensus serialization, so
    // callers can only round-trip it through this simulator.
    j["hex"] = hexEncode(toBytes(tx.toJson().dump()));
    j["txid"] = tx.txid;
    j["overwintered"] = true;
    j["version"] = 4;
    j["versiongroupid"] = "892f2085";
    j["locktime"] = 0;
    // Coinbase gets 0. A mined transaction expires 40 blocks after its height, and a mempool one
    // 40 after the next block. For example, with tip 100 an unmined transaction gets 141.
    j["expiryheight"] = tx.coinbase ? 0 : (tx.height >= 0 ? tx.height : tip + 1) + 40;
    int64_t tIn = 0, tOut = 0;
    json vin = json::array();
    if (tx.coinbase) {
        vin.push_back({{"coinbase", fakeHex("cb" + std::to_string(tx.nonce), 8)}, {"sequence", 4294967295u}});
    } else {
        for (auto& in : tx.vin) {
            json e = {{"txid", in.txid}, {"vout", in.vout}};
            // An input only adds to tIn when its previous transaction is known and the output
            // index exists. An unknown input is listed with just txid and vout and contributes
            // nothing to the balance.
            if (auto prev = node.chain.tx(in.txid); prev && in.vout < static_cast<int>(prev->vout.size())) {
                const TxOut& o = prev->vout[in.vout];
                e["value"] = amountToDouble(o.value);
                e["valueZat"] = o.value;
                e["address"] = o.address;
                tIn += o.value;
            }
            std::string sig = fakeHex("sig:" + in.txid + std::to_string(in.vout), 72);
            e["scriptSig"] = {{"asm", sig}, {"hex", sig}};
            e["sequence"] = 4294967295u;
            vin.push_back(e);
        }
    }
    j["vin"] = vin;
    json vout = json::array();
    for (auto& o : tx.vout) {
        tOut += o.value;
        vout.push_back({{"value", amountToDouble(o.value)},
                        {"valueZat", o.value},
                        {"valueSat", o.value},
                        {"n", o.n},
                        {"scriptPubKey", scriptFor(o.address)}});
    }
    j["vout"] = vout;
    j["vjoinsplit"] = json::array();
    // Whatever the known inputs do not cover is shown as shielded value balance. For example,
    // known inputs of 5, outputs of 3 and fee 1 give 3 + 1 - 5 = -1.
    int64_t valueBalance = tx.coinbase ? 0 : tOut + tx.fee - tIn;
    j["valueBalance"] = amountToDouble(valueBalance);
    j["valueBalanceZat"] = valueBalance;
    json spends = json::array();
    for (auto& nf : tx.spends)
        spends.push_back({{"cv", fakeHex("cv" + nf, 32)},
                          {"anchor", fakeHex("anchor" + tx.txid, 32)},
                          {"nullifier", nf},
                          {"rk", fakeHex("rk" + nf, 32)},
                          {"proof", fakeHex("proof" + nf, 192)},
                          {"spendAuthSig", fakeHex("sas" + nf, 64)}});
    j["vShieldedSpend"] = spends;
    json outs = json::array();
    // Each shielded output is seeded with "txid:index", so outputs of one transaction differ but
    // stay stable across calls. A cmu stored on the output is kept as is.
    for (size_t i = 0; i < tx.outputs.size(); ++i) {
        std::string seed = tx.txid + ":" + std::to_string(i);
        outs.push_back({{"cv", fakeHex("cv" + seed, 32)},
                        {"cmu", tx.outputs[i].cmu.empty() ? fakeHex("cmu" + seed, 32) : tx.outputs[i].cmu},
                        {"ephemeralKey", fakeHex("epk" + seed, 32)},
                        {"encCiphertext", fakeHex("enc" + seed, 580)},
                        {"outCiphertext", fakeHex("out" + seed, 80)},
                        {"proof", fakeHex("proof" + seed, 192)}});
    }
    j["vShieldedOutput"] = outs;
    // A binding signature appears only when the transaction has shielded spends or outputs.
    if (!tx.spends.empty() || !tx.outputs.empty()) j["bindingSig"] = fakeHex("bind" + tx.txid, 64);
    j["size"] = tx.size;
    if (tx.height >= 0) {
        j["blockhash"] = tx.blockhash;
        j["height"] = tx.height;
        // A transaction in the tip block has 1 confirmation.
        j["confirmations"] = tip - tx.height + 1;
        // time and blocktime are left out if the block at that height is gone, for example after a
        // reorg.
        if (auto b = node.chain.blockAt(tx.height)) {
            j["time"] = b->time;
            j["blocktime"] = b->time;
        }
    } else {
        j["confirmations"] = 0;
        j["time"] = tx.time;
    }
    return j;
}

// Renders a block for getblock. At verbosity 2 or more each transaction is expanded through
// txToJson, and ids the chain no longer knows are dropped without error. Below 2 only ids are
// listed.
json blockToJson(Node& node, const Block& b, int verbosity) {
    int tip = node.chain.height();
    json j;
    j["hash"] = b.hash;
    j["confirmations"] = tip - b.height + 1;
    j["size"] = b.size;
    j["height"] = b.height;
    j["version"] = 4;
    j["merkleroot"] = b.merkleroot;
    j["finalsaplingroot"] = fakeHex("root" + b.hash, 32);
    json txs = json::array();
    for (auto& id : b.tx) {
        if (verbosity >= 2) {
            if (auto t = node.chain.tx(id)) txs.push_back(txToJson(node, *t));
        } else {
            txs.push_back(id);
        }
    }
    j["tx"] = txs;
    j["time"] = b.time;
    j["nonce"] = fakeHex("nonce" + std::to_string(b.nonce), 32);
    j["solution"] = fakeHex("sol" + b.hash, 32);
    j["bits"] = b.bits;
    j["difficulty"] = b.difficulty;
    j["chainwork"] = fakeHex("work" + std::to_string(b.height), 32);
    j["anchor"] = fakeHex("anchor" + b.hash, 32);
    j["blocktype"] = "mined";
    // The block at height 0 has no previousblockhash field.
    if (b.height > 0) j["previousblockhash"] = b.prev;
    // nextblockhash is present only while a block exists one height above, so the tip has none.
    if (auto next = node.chain.blockAt(b.height + 1)) j["nextblockhash"] = next->hash;
    return j;
}

// Resolves a getblock identifier. A JSON integer is looked up as a height with no range check, so
// an unknown height yields nullopt. A 64-character string is a hash, lower-cased before lookup so
// upper-case input matches. A short all-digit string is a height and throws when above the tip.
// Anything else is an error.
std::optional<Block> findBlock(Node& node, const json& id) {
    if (id.is_number_integer()) return node.chain.blockAt(static_cast<int>(id.get<int64_t>()));
    if (!id.is_string()) throw RpcError(RPC_TYPE_ERROR, "Expected type string, got " + std::string(id.type_name()));
    std::string s = id.get<std::string>();
    if (s.size() == 64) {
        if (!isHex(s)) throw RpcError(RPC_INVALID_PARAMETER, "blockhash must be hexadecimal string (not '" + s + "')");
        return node.chain.blockByHash(toLower(s));
    }
    // Limiting the digit string to under 10 characters keeps it at or below 999999999, so
    // std::stoi cannot overflow.
    if (!s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos) {
        int h = std::stoi(s);
        if (h > node.chain.height()) throw RpcError(RPC_INVALID_PARAMETER, "Block height out of range");
        return node.chain.blockAt(h);
    }
    throw RpcError(RPC_INVALID_PARAMETER, "blockhash must be of length 64 (not " + std::to_string(s.size()) +
                                              ", for '" + s + "')");
}

// Reports 41.5 solutions per second per mining thread, and 0 while generation is off. A negative
// thread limit means every hardware thread, at least one. For example, limit -1 on a machine
// reporting 4 gives 166.0.
double localSolPs(Node& node) {
    if (!node.generate) return 0.0;
    int threads = node.genProcLimit.load();
    if (threads < 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return 41.5 * threads;
}

// The override only matters when it is above the real height, so 0 or any lower value means "our
// own height".
int longestChain(Node& node) {
    int h = node.chain.height();
    return std::max(h, node.longestChainOverride.load());
}

} // namespace

// Each handler captures a raw Node pointer, so the node must outlive every registered method.
void registerChainMethods(Node& node) {
    Node* n = &node;

    n->add("help", "Control", "help ( \"command\" )\n\nList all commands, or get help for a specified command.",
           [n](const json& p) { return json(n->helpText(strParam(p, 0))); });

    n->add("stop", "Control", "stop\n\nStop Quorvex server.", [n](const json&) {
        // With ignoreStop 1 or 2 the call is only logged, yet the caller still gets the usual
        // "stopping" answer.
        if (n->ignoreStop.load() >= 1) {
            n->log.line("stop requested over RPC (ignored)");
        } else if (n->abruptStop.load()) {
            // A node that is gone before its answer leaves: the caller sees the
            // process end while it still waits for the reply.
            n->log.line("Shutdown requested over RPC: ending at once");
            // _exit skips destructors and stdio flushing, so stdout is flushed by hand first to
            // keep the log line.
            std::fflush(stdout);
            _exit(0);
        } else {
            // The orderly path only asks the node to stop and still returns the answer below.
            n->requestStop("Shutdown requested over RPC");
        }
        return json("Quorvex server stopping");
    });

    n->add("getinfo", "Control", "getinfo\n\nReturns an object containing various state info.", [n](const json&) {
        int h = n->chain.height();
        json j = {{"version", QUORVEX_SIM_VERSION_NUMBER},
                  {"protocolversion", 170010},
                  {"KMDversion", "0.9.0"},
                  {"synced", h >= longestChain(*n)},
                  {"notarized", 0},
                  {"prevMoMheight", 0},
                  {"notarizedhash", std::string(64, '0')},
                  {"notarizedtxid", std::string(64, '0')},
                  {"blocks", h},
                  {"longestchain", longestChain(*n)},
                  {"timeoffset", 0},
                  {"tiptime", n->chain.blockAt(h) ? n->chain.blockAt(h)->time : 0},
                  {"connections", n->net.connectionCount()},
                  {"tls_connections", n->net.connectionCount()},
                  {"proxy", ""},
                  {"difficulty", 1.0},
                  {"testnet", false},
                  {"paytxfee", 0.0},
                  {"relayfee", 0.000001},
                  {"errors", ""},
                  {"CCid", 2},
                  {"name", "QUORVEX"},
                  {"p2pport", n->p2pPort},
                  {"rpcport", n->rpcPort},
                  {"magic", 0x5a51f2d4},
                  {"premine", 0},
                  {"reward", std::to_string(kBlockReward)},
                  {"halving", "3500000"},
                  {"private", 1},
                  {"sapling", 1}};
        // Wallet fields are merged in only when a wallet is loaded.
        if (n->wallet) n->wallet->fillInfo(j);
        return j;
    });

    n->add("getblockchaininfo", "Blockchain", "getblockchaininfo\n\nReturns an object containing various state info regarding block chain processing.",
           [n](const json&) {
               int h = n->chain.height();
               int lc = longestChain(*n);
               auto tip = n->chain.blockAt(h);
               json j{{"chain", "main"},
                           {"blocks", h},
                           {"headers", lc},
                           {"bestblockhash", tip ? tip->hash : ""},
                           {"difficulty", 1.0},
                           {"verificationprogress", lc > 0 ? double(h) / lc : 1.0},
                           {"chainwork", fakeHex("work" + std::to_string(h), 32)},
                           {"pruned", n->pruneBelow.load() > 0},
                           {"size_on_disk", 2000 * (h + 1)},
                           {"commitments", 0},
                           {"valuePools", json::array()},
                           {"softforks", json::array()},
                           {"upgrades", json::object()},
                           {"consensus", {{"chaintip", "76b809bb"}, {"nextblock", "76b809bb"}}},
                           {"longestchain", lc},
                           {"notarized", 0}};
               // pruneheight is present only while pruning is on, matching "pruned" above.
               if (n->pruneBelow.load() > 0) j["pruneheight"] = n->pruneBelow.load();
               return j;
           });

    n->add("getblockcount", "Blockchain", "getblockcount\n\nReturns the number of blocks in the best valid block chain.",
           [n](const json&) { return json(n->chain.height()); });

    n->add("getbestblockhash", "Blockchain", "getbestblockhash\n\nReturns the hash of the best (tip) block in the longest block chain.",
           [n](const json&) { return json(n->chain.blockAt(n->chain.height())->hash); });

    n->add("getdifficulty", "Blockchain", "getdifficulty\n\nReturns the proof-of-work difficulty.",
           [](const json&) { return json(1.0); });

    n->add("getblockhash", "Blockchain", "getblockhash index\n\nReturns hash of block in best-block-chain at index provided.",
           [n](const json& p) {
               if (!hasParam(p, 0)) throw RpcError(RPC_MISC_ERROR, n->helpText("getblockhash"));
               int64_t h = intParam(p, 0, 0);
               // The range is checked before narrowing to int, so a value such as 2^32 cannot wrap
               // to a valid small height.
               auto b = h >= 0 && h <= INT32_MAX ? n->chain.blockAt(static_cast<int>(h)) : std::nullopt;
               if (!b) throw RpcError(RPC_INVALID_PARAMETER, "Block height out of range");
               return json(b->hash);
           });

    n->add("getblock", "Blockchain", "getblock \"hash|height\" ( verbosity )\n\nReturns data for the block.",
           [n](const json& p) {
               if (!hasParam(p, 0)) throw RpcError(RPC_MISC_ERROR, n->helpText("getblock"));
               int verbosity = 1;
               const json& v = param(p, 1);
               // A boolean maps true to 1 and false to 0. A missing or null value keeps verbosity
               // 1.
               if (v.is_boolean()) verbosity = v.get<bool>() ? 1 : 0;
               else if (!v.is_null()) verbosity = static_cast<int>(intParam(p, 1, 1));
               auto b = findBlock(*n, param(p, 0));
               if (!b) throw RpcError(RPC_INVALID_ADDRESS_OR_KEY, "Block not found");
               // Blocks below pruneBelow are refused even though they are still stored. pruneBelow
               // 0 lets every block through.
               if (b->height < n->pruneBelow.load()) throw RpcError(RPC_MISC_ERROR, "Block not available (pruned data)");
               // Verbosity 0 returns the hex of the block's JSON text, not a real block
               // serialization.
               if (verbosity == 0) return json(hexEncode(toBytes(b->toJson().dump())));
               return blockToJson(*n, *b, verbosity);
           });

    n->add("getrawtransaction", "Rawtransactions", "getrawtransaction \"txid\" ( verbose )\n\nReturn the raw transaction data.",
           [n](const json& p) {
               // The id is lower-cased before validation, so mixed-case ids are accepted and
               // looked up in canonical form.
               std::string id = toLower(strParam(p, 0));
               if (id.size() != 64 || !isHex(id))
                   throw RpcError(RPC_INVALID_PARAMETER, "parameter 1 must be hexadecimal string (not '" + id + "')");
               bool verbose = false;
               const json& v = param(p, 1);
               if (v.is_boolean()) verbose = v.get<bool>();
               else if (!v.is_null()) verbose = intParam(p, 1, 0) != 0;
               auto t = n->chain.tx(id);
               if (!t)
                   throw RpcError(RPC_INVALID_ADDRESS_OR_KEY,
                                  "No information available about transaction");
               json j = txToJson(*n, *t);
               // The non-verbose answer is the same hex that verbose output carries.
               if (!verbose) return json(j["hex"]);
               return j;
           });

    n->add("getrawmempool", "Blockchain", "getrawmempool ( verbose )\n\nReturns all transaction ids in memory pool.",
           [n](const json&) {
               json out = json::array();
               for (auto& t : n->chain.mempool()) out.push_back(t.txid);
               return out;
           });

    n->add("getmempoolinfo", "Blockchain", "getmempoolinfo\n\nReturns details on the active state of the TX memory pool.",
           [n](const json&) {
               auto pool = n->chain.mempool();
               int64_t bytes = 0;
               for (auto& t : pool) bytes += t.size;
               // Usage is reported as three times the summed transaction sizes.
               return json{{"size", pool.size()}, {"bytes", bytes}, {"usage", bytes * 3}};
           });

    n->add("getmininginfo", "Mining", "getmininginfo\n\nReturns a json object containing mining-related information.",
           [n](const json&) {
               double local = localSolPs(*n);
               return json{{"blocks", n->chain.height()},
                           {"currentblocksize", 0},
                           {"currentblocktx", 0},
                           {"difficulty", 1.0},
                           {"errors", ""},
                           {"genproclimit", n->genProcLimit.load()},
                           {"localsolps", local},
                           {"networksolps", 1520.0 + local},
                           {"networkhashps", 1520.0 + local},
                           {"pooledtx", n->chain.mempool().size()},
                           {"testnet", false},
                           {"chain", "main"},
                           {"generate", n->generate.load()}};
           });

    n->add("getlocalsolps", "Mining", "getlocalsolps\n\nReturns the average local solutions per second since this node was started.",
           [n](const json&) { return json(localSolPs(*n)); });

    n->add("getnetworkhashps", "Mining", "getnetworkhashps ( blocks height )\n\nReturns the estimated network solutions per second.",
           [n](const json&) { return json(1520.0 + localSolPs(*n)); });
    n->add("getnetworksolps", "Mining", "getnetworksolps ( blocks height )\n\nReturns the estimated network solutions per second.",
           [n](const json&) { return json(1520.0 + localSolPs(*n)); });

    n->add("getgenerate", "Generating", "getgenerate\n\nReturn if the server is set to generate coins or not.",
           [n](const json&) { return json(n->generate.load()); });

    n->add("setgenerate", "Generating", "setgenerate generate ( genproclimit )\n\nSet 'generate' true or false to turn generation on or off.",
           [n](const json& p) {
               // Only the first argument is required. The thread limit defaults to -1, meaning all
               // hardware threads.
               if (!hasParam(p, 0)) throw RpcError(RPC_MISC_ERROR, n->helpText("setgenerate"));
               bool on = boolParam(p, 0, false);
               int limit = static_cast<int>(intParam(p, 1, -1));
               // A limit of 0 turns generation off even when generate is true.
               if (limit == 0) on = false;
               n->genProcLimit = limit;
               // exchange gives the previous state, so a start or stop line is logged only on a
               // real change, not on repeated calls.
               bool was = n->generate.exchange(on);
               if (on && !was) n->log.logf("QuorvexMiner started with %d threads", limit);
               if (!on && was) n->log.line("QuorvexMiner terminated");
               return json(nullptr);
           });

    n->add("getconnectioncount", "Network", "getconnectioncount\n\nReturns the number of connections to other nodes.",
           [n](const json&) { return json(n->net.connectionCount()); });

    n->add("getnetworkinfo", "Network", "getnetworkinfo\n\nReturns an object containing various state info regarding P2P networking.",
           [n](const json&) {
               return json{{"version", QUORVEX_SIM_VERSION_NUMBER},
                           {"subversion", "/Velmora:1.0.4/"},
                           {"protocolversion", 170010},
                           {"localservices", "0000000070000005"},
                           {"timeoffset", 0},
                           {"connections", n->net.connectionCount()},
                           {"networks", json::array()},
                           {"relayfee", 0.000001},
                           {"localaddresses", json::array()},
                           {"warnings", ""}};
           });

    n->add("getpeerinfo", "Network", "getpeerinfo\n\nReturns data about each connected network node as a json array of objects.",
           [n](const json&) { return n->net.peerInfo(n->chain.height()); });

    n->add("listbanned", "Network", "listbanned\n\nList all banned IPs/Subnets.",
           [n](const json&) { return n->net.listBanned(); });

    n->add("setban", "Network", "setban \"ip(/netmask)\" \"add|remove\" (bantime) (absolute)\n\nAttempts to add or remove an IP/Subnet from the banned list.",
           [n](const json& p) {
               std::string cmd = strParam(p, 1);
               // A missing address or a command other than add or remove yields the help text as
               // the error.
               if (!hasParam(p, 0) || (cmd != "add" && cmd != "remove"))
                   throw RpcError(RPC_MISC_ERROR, n->helpText("setban"));
               std::string message;
               int code = n->net.setBan(strParam(p, 0), cmd, intParam(p, 2, 0), boolParam(p, 3, false), message);
               // A non-zero result from the network layer becomes the RPC error code, with its
               // message.
               if (code != 0) throw RpcError(code, message);
               return json(nullptr);
           });

    n->add("clearbanned", "Network", "clearbanned\n\nClear all banned IPs.", [n](const json&) {
        n->net.clearBanned();
        return json(nullptr);
    });

    n->add("getrescaninfo", "Wallet", "getrescaninfo\n\nReturns info about the rescan status.", [n](const json&) {
        bool on = false;
        double progress = 0;
        n->getRescan(on, progress);
        char buf[32];
        // Progress is reported as a string with four decimals, for example 0.25 becomes "0.2500".
        std::snprintf(buf, sizeof buf, "%.4f", progress);
        json j = {{"rescanning", on}};
        if (on) {
            j["rescan_progress"] = buf;
            // The height is tip times progress, truncated. For example, tip 1000 at 0.25 gives
            // 250.
            j["rescan_height"] = static_cast<int>(n->chain.height() * progress);
        }
        return j;
    });

    n->add("rescan", "Wallet", "rescan \"height\"\n\nRescan all transactions from height (default 0).", [n](const json& p) {
        bool on = false;
        double progress = 0;
        n->getRescan(on, progress);
        // Only one rescan at a time: a request while one runs is refused.
        if (on) throw RpcError(RPC_WALLET_ERROR, "Wallet is currently rescanning. Abort existing rescan or wait.");
        int64_t from = intParam(p, 0, 0);
        // The start must lie between 0 and the current tip, inclusive.
        if (from < 0 || from > n->chain.height()) throw RpcError(RPC_INVALID_PARAMETER, "Invalid height");
        n->runRescan(static_cast<int>(from), n->rescanMs);
        // stop_height is the tip at the moment of the call.
        return json{{"start_height", from}, {"stop_height", n->chain.height()}};
    });
}

} // namespace quorvex::simnode
