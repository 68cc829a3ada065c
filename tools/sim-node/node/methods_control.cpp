// Steering methods for tests (sim_*), and the matching QUORVEX_SIM_* variables.
#include "node/node.h"

#include <algorithm>
#include <unistd.h>

namespace quorvex::simnode {

namespace {

// "method:a:b;method2:c" -> [(method, [a, b]), ...]; the last field keeps any ':'.
std::vector<std::pair<std::string, std::vector<std::string>>> parseList(const std::string& text, int fields) {
    // Parses "method:a:b;method2:c" into pairs of method and arguments. Only the first fields-1
    // colons split an entry, so with fields 3 "getinfo:-28:Loading: wait" gives method getinfo
    // with arguments "-28" and "Loading: wait". Blank entries are skipped, and an entry without
    // ':' gives a method with no arguments.
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (auto& entry : split(text, ';')) {
        std::string e = trim(entry);
        if (e.empty()) continue;
        std::vector<std::string> parts;
        size_t pos = 0;
        for (int i = 0; i < fields - 1; ++i) {
            size_t c = e.find(':', pos);
            if (c == std::string::npos) break;
            parts.push_back(e.substr(pos, c - pos));
            pos = c + 1;
        }
        parts.push_back(e.substr(pos));
        std::string method = parts.empty() ? "" : parts[0];
        // parts always holds at least the final piece pushed above, so removing the method name is
        // fine.
        parts.erase(parts.begin());
        out.push_back({method, parts});
    }
    return out;
}

// Parses a leading integer, falling back to def when none can be read, for example for an empty
// string. std::stoll stops at the first non-digit, so "250ms" gives 250.
int64_t toInt(const std::string& s, int64_t def) {
    try {
        return std::stoll(s);
    } catch (...) {
        return def;
    }
}

} // namespace

// Loads fail, delay and garbling rules from the FAIL, DELAY and MALFORMED settings at start-up,
// using the same setSteer store as the sim_fail, sim_delay and sim_malformed methods.
void applySteeringSettings(Node& node) {
    for (auto& [m, f] : parseList(node.opts.getSim("FAIL"), 3)) {
        SteerEntry e;
        // A missing or unreadable code falls back to RPC_MISC_ERROR.
        e.code = static_cast<int>(toInt(f.size() > 0 ? f[0] : "", RPC_MISC_ERROR));
        e.message = f.size() > 1 ? f[1] : "Simulated failure";
        node.setSteer("fail", m, e);
    }
    for (auto& [m, f] : parseList(node.opts.getSim("DELAY"), 2)) {
        SteerEntry e;
        e.ms = toInt(f.empty() ? "" : f[0], 0);
        node.setSteer("delay", m, e);
    }
    for (auto& [m, f] : parseList(node.opts.getSim("MALFORMED"), 2)) {
        SteerEntry e;
        // An empty or missing kind means wrongtypes. Unlike sim_malformed, the kind is not checked
        // against the known names here.
        e.kind = f.empty() || f[0].empty() ? "wrongtypes" : f[0];
        node.setSteer("malformed", m, e);
    }
}

void registerControlMethods(Node& node) {
    Node* n = &node;

    n->add("sim_info", "Simulator", "sim_info\n\nThe simulator's own state.", [n](const json&) {
        std::string phrase;
        // phrase is only filled during warm-up, so it is reported only then.
        bool warm = n->inWarmup(&phrase);
        return json{{"pid", static_cast<int64_t>(getpid())},
                    {"datadir", n->dataDir},
                    {"network", n->networkDir},
                    {"rpcport", n->rpcPort},
                    {"cookie", n->cookieAuth},
                    {"height", n->chain.height()},
                    {"warmup", warm},
                    {"warmup_phrase", warm ? phrase : ""},
                    {"generate", n->generate.load()},
                    {"ignore_stop", n->ignoreStop.load()},
                    {"wallet", n->wallet != nullptr}};
    });

    n->add("sim_mine", "Simulator", "sim_mine ( blocks \"address\" )\n\nMines blocks at once (default 1); returns their hashes.",
           [n](const json& p) {
               int64_t count = intParam(p, 0, 1);
               // Up to 100000 blocks per call. Zero is accepted.
               if (count < 0 || count > 100000) throw RpcError(RPC_INVALID_PARAMETER, "Invalid block count");
               std::string addr = strParam(p, 1);
               // Without an address, the miner-address callback supplies one when it is set.
               // Otherwise an empty address is passed on.
               if (addr.empty() && n->minerAddress) addr = n->minerAddress();
               json out = json::array();
               for (auto& b : n->mineBlocks(static_cast<int>(count), addr)) out.push_back(b.hash);
               return out;
           });

    n->add("sim_reorg", "Simulator", "sim_reorg ( depth )\n\nReplaces the top blocks (default 1) by new blocks at the same heights; returns their hashes.",
           [n](const json& p) {
               int64_t depth = intParam(p, 0, 1);
               // The depth can be at most the tip height, so a reorg never reaches below height 0.
               if (depth < 1 || depth > n->chain.height()) throw RpcError(RPC_INVALID_PARAMETER, "Invalid reorg depth");
               json out = json::array();
               for (auto& b : n->reorgBlocks(static_cast<int>(depth))) out.push_back(b.hash);
               return out;
           });

    n->add("sim_setwarmup", "Simulator", "sim_setwarmup ms ( \"phrase\" )\n\nStarts a warm-up of ms milliseconds now (0 ends it).",
           [n](const json& p) {
               n->startWarmup(intParam(p, 0, 0), strParam(p, 1));
               return json(nullptr);
           });

    n->add("sim_fail", "Simulator", "sim_fail \"method\" code \"message\" ( count )\n\nMakes a method fail with an error; count -1 (default) until cleared.",
           [n](const json& p) {
               SteerEntry e;
               e.code = static_cast<int>(intParam(p, 1, RPC_MISC_ERROR));
               e.message = strParam(p, 2, "Simulated failure");
               // -1 keeps the failure active until sim_clear.
               e.remaining = static_cast<int>(intParam(p, 3, -1));
               n->setSteer("fail", strParam(p, 0), e);
               return json(nullptr);
           });

    n->add("sim_delay", "Simulator", "sim_delay \"method\" ms ( count )\n\nHolds every answer of a method for ms milliseconds.",
           [n](const json& p) {
               SteerEntry e;
               e.ms = intParam(p, 1, 0);
               e.remaining = static_cast<int>(intParam(p, 2, -1));
               n->setSteer("delay", strParam(p, 0), e);
               return json(nullptr);
           });

    n->add("sim_malformed", "Simulator", "sim_malformed \"method\" ( \"kind\" count )\n\nGarbles a method's answer: wrongtypes, null, emptystring, garbage, truncated, empty, otherheight, textdifficulty, negative, huge, parts or nantext.",
           [n](const json& p) {
               SteerEntry e;
               e.kind = strParam(p, 1, "wrongtypes");
               static const std::vector<std::string> kinds = {"wrongtypes", "null",     "emptystring", "garbage",
                                                             "truncated",  "empty",    "otherheight", "textdifficulty",
                                                             "negative",   "huge",     "parts",       "nantext"};
               // Unknown kinds are rejected here, so only the twelve listed names can be stored
               // through this method.
               if (std::find(kinds.begin(), kinds.end(), e.kind) == kinds.end())
                   throw RpcError(RPC_INVALID_PARAMETER, "Unknown kind: " + e.kind);
               e.remaining = static_cast<int>(intParam(p, 2, -1));
               n->setSteer("malformed", strParam(p, 0), e);
               return json(nullptr);
           });

    n->add("sim_clear", "Simulator", "sim_clear ( \"method\" )\n\nRemoves failures, delays and garbling (of one method or all).",
           [n](const json& p) {
               n->clearSteer(strParam(p, 0));
               return json(nullptr);
           });

    n->add("sim_crash", "Simulator", "sim_crash ( ms \"how\" \"logline\" )\n\nEnds the process after ms: how is an exit code, \"abort\" or \"segv\".",
           [n](const json& p) {
               const json& how = param(p, 1);
               // An integer exit code is turned into its decimal text, so codes and the named
               // kinds "abort" and "segv" travel as one string. The default is "1".
               std::string h = how.is_number_integer() ? std::to_string(how.get<int64_t>()) : strParam(p, 1, "1");
               n->scheduleCrash(intParam(p, 0, 0), h, strParam(p, 2));
               return json(nullptr);
           });

    n->add("sim_ignorestop", "Simulator", "sim_ignorestop ( mode )\n\n1: stop answers but the node keeps running; 2: SIGTERM is ignored too; 0: normal.",
           [n](const json& p) {
               const json& v = param(p, 0);
               // A boolean gives 1 or 0, a number is taken as given, and no argument means 1. The
               // stop handler ignores any value of 1 or more.
               n->ignoreStop = v.is_boolean() ? (v.get<bool>() ? 1 : 0) : static_cast<int>(intParam(p, 0, 1));
               return json(nullptr);
           });

    n->add("sim_log", "Simulator", "sim_log \"line\" ...\n\nWrites lines (strings or arrays of strings) to debug.log.",
           [n](const json& p) {
               int count = 0;
               // Parameters may be one value or an array. Strings, and strings inside one level of
               // nested array, are written. Other values are skipped and not counted.
               for (auto& v : p.is_array() ? p : json::array({p})) {
                   if (v.is_string()) {
                       n->log.line(v.get<std::string>());
                       ++count;
                   } else if (v.is_array()) {
                       for (auto& s : v)
                           if (s.is_string()) {
                               n->log.line(s.get<std::string>());
                               ++count;
                           }
                   }
               }
               return json(count);
           });

    n->add("sim_witnessrebuild", "Simulator", "sim_witnessrebuild ( notes finish )\n\nWrites the witness-rebuild lines; with finish false the rebuild stays open (getrescaninfo: rescanning).",
           [n](const json& p) {
               int notes = static_cast<int>(intParam(p, 0, 3));
               bool finish = boolParam(p, 1, true);
               int h = n->chain.height();
               n->log.logf("Cleared witness data from %d notes at height %d", notes, h);
               n->log.logf("Reading blocks for witness rebuild: 0/%d", h);
               for (int i = 1; i <= notes; ++i) {
                   // Note txids come from hashing "witness" plus the index, so every run logs the
                   // same ids.
                   std::string txid = hexEncode(blake2b(toBytes("witness" + std::to_string(i)), 32));
                   n->log.logf("Setting Initial Sapling Witness for tx %s, %d of %d", txid.c_str(), i, notes);
               }
               n->log.logf("Reading blocks for witness rebuild: %d/%d", h / 2, h);
               n->log.logf("Building Witnesses for block %d 0.5000 complete, %d remaining", h / 2, h - h / 2);
               // A rebuild runs inside a rescan: getrescaninfo says so until it ends.
               n->setRescan(!finish, finish ? 1.0 : 0.5);
               if (finish) {
                   n->log.logf("Reading blocks for witness rebuild: %d/%d", h, h);
                   n->log.logf("Building Witnesses for block %d 1.0000 complete, 0 remaining", h);
                   n->log.logf("Wrote %d note witness cache(s) to height %d", notes, h);
               }
               return json(nullptr);
           });

    n->add("sim_prune", "Simulator", "sim_prune ( height )\n\nPrunes the blocks below height: getblock refuses them (0: none).",
           [n](const json& p) {
               // Zero or a negative height disables pruning: getblock refuses only heights below
               // this value, and getblockchaininfo reports pruning only above 0.
               n->pruneBelow = static_cast<int>(intParam(p, 0, 0));
               return json(n->pruneBelow.load());
           });

    n->add("sim_madeupholders", "Simulator", "sim_madeupholders ( count )\n\nlistunspent also names count outputs of 0.001 held by made-up holders (0: none).",
           [n](const json& p) {
               const int64_t count = intParam(p, 0, 0);
               // The count must lie between 0 and one million.
               if (count < 0 || count > 1000000) throw RpcError(RPC_INVALID_PARAMETER, "Invalid count");
               n->madeUpHolders = count;
               return json(count);
           });

    n->add("sim_madeupaddresses", "Simulator", "sim_madeupaddresses ( count )\n\nz_listaddresses and getaddressesbyaccount also list count texts that are no address (0: none).",
           [n](const json& p) {
               const int64_t count = intParam(p, 0, 0);
               if (count < 0 || count > 1000000) throw RpcError(RPC_INVALID_PARAMETER, "Invalid count");
               n->madeUpAddresses = count;
               return json(count);
           });

    n->add("sim_callcount", "Simulator", "sim_callcount ( \"method\" )\n\nHow often the method was called since start; without one, every method's count.",
           [n](const json& p) {
               const std::string method = strParam(p, 0);
               // An empty name returns every method's count, not the count for "".
               return method.empty() ? n->callCounts() : json(n->callCount(method));
           });

    n->add("sim_setlongestchain", "Simulator", "sim_setlongestchain height\n\nPretends the network is at that height (0: our own).",
           [n](const json& p) {
               // Values at or below our own height change nothing, because longestChain takes the
               // larger of the two.
               n->longestChainOverride = static_cast<int>(intParam(p, 0, 0));
               return json(nullptr);
           });

    n->add("sim_setpeers", "Simulator", "sim_setpeers count\n\nNumber of simulated peers.", [n](const json& p) {
        // With no argument the peer count is reset to 3.
        n->net.setPeerCount(static_cast<int>(intParam(p, 0, 3)));
        return json(nullptr);
    });

    n->add("sim_addpeers", "Simulator", "sim_addpeers [objects]\n\nPeer objects getpeerinfo lists as given after the simulated ones ([]: none).",
           [n](const json& p) {
               const json& peers = param(p, 0);
               if (!peers.is_array()) throw RpcError(RPC_INVALID_PARAMETER, "Expected an array of peer objects");
               n->net.setExtraPeers(peers);
               return json(nullptr);
           });

    n->add("sim_setminepace", "Simulator", "sim_setminepace ms ( network_ms )\n\nBlock pace while setgenerate is on; network_ms > 0 adds blocks from other miners.",
           [n](const json& p) {
               // Each argument is applied only when given. The own pace has a floor of 10 ms, so 3
               // becomes 10.
               if (hasParam(p, 0)) n->minePaceMs = std::max<int64_t>(10, intParam(p, 0, 2000));
               if (hasParam(p, 1)) n->networkBlockMs = intParam(p, 1, 0);
               return json(nullptr);
           });
}

} // namespace quorvex::simnode
