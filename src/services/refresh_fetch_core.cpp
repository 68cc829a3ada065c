// The fetch and parse routines of the connection-init and core jobs, the
// warm-up poll and the auto-shield calls. They run on an RPC worker and touch
// nothing but the gateway and the records they build.
#include "services/network_refresh_service.h"

#include "rpc/rpc_client.h"
#include "services/json_fields.h"
#include "util/amount_address.h"
#include "util/logger.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace quorvex::services {

namespace {

using json = nlohmann::json;

// The number a text begins with, blanks before it skipped and whatever
// follows it ignored, as strtod reads: "2.25 QRVX" is 2.25. Empty when the
// text does not begin with one ("nan" and "inf" do not count).
std::string_view leadingNumber(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\r\n\f\v");
    if (i == std::string_view::npos) return {};
    const std::size_t start = i;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (text[i] == '-' || text[i] == '+') ++i;
    std::size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0) return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t mark = i;
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        if (digits() == 0) i = mark;
    }
    return text.substr(start, i - start);
}

// Balances arrive as decimal text, read in base units. A member of another
// kind is no balance reply at all and fails the step; a text that holds no
// number is a figure the money check refuses.
void readBalanceMember(const json& reply, const char* key, std::optional<std::int64_t>& out, bool& unreadable) {
    const auto it = reply.find(key);
    if (it == reply.end()) return;
    if (!it->is_string()) {
        throw std::runtime_error(std::string("z_gettotalbalance: \"") + key + "\" is not a decimal text");
    }
    out = util::parseCoinText(leadingNumber(it->get_ref<const std::string&>()));
    if (!out) unreadable = true;
}

BalanceReading readBalances(const json& reply) {
    BalanceReading r;
    readBalanceMember(reply, "private", r.shielded, r.unreadable);
    readBalanceMember(reply, "transparent", r.transparent, r.unreadable);
    readBalanceMember(reply, "total", r.total, r.unreadable);
    return r;
}

std::optional<double> coins(const std::optional<std::int64_t>& units) {
    if (!units) return std::nullopt;
    return util::fromBaseUnits(*units);
}

// The six getinfo figures of an object reply, each read with read(reply, key).
template <typename Read>
NodeInfo nodeFigures(const json& reply, Read read) {
    NodeInfo info;
    if (!reply.is_object()) return info;
    info.valid = true;
    info.version = read(reply, "version");
    info.protocolversion = read(reply, "protocolversion");
    info.p2pport = read(reply, "p2pport");
    info.longestchain = read(reply, "longestchain");
    info.notarized = read(reply, "notarized");
    info.blocks = read(reply, "blocks");
    return info;
}

}  // namespace

// ---- Connection init ----

NodeInfo NetworkRefreshService::parseNodeInfo(const json& reply) { return nodeFigures(reply, json_fields::integer); }

ConnectionInitResult NetworkRefreshService::fetchConnectionInit(RefreshRpcGateway& gateway,
                                                                const NodeInfo& cachedNodeInfo) {
    ConnectionInitResult result;
    if (cachedNodeInfo.valid) {
        result.nodeInfo = cachedNodeInfo;
    } else {
        try {
            result.nodeInfo = parseNodeInfo(gateway.call("getinfo", json::array()));
        } catch (...) {
            result.nodeInfo = NodeInfo{};
        }
    }
    try {
        result.encryption = parseWalletInfo(gateway.call("getwalletinfo", json::array()));
    } catch (...) {
        result.encryption = EncryptionInfo{};
    }
    return result;
}

// ---- Encryption state ----

EncryptionInfo NetworkRefreshService::parseWalletInfo(const json& reply) {
    EncryptionInfo info;
    if (!reply.is_object()) return info;
    info.known = true;
    const auto it = reply.find("unlocked_until");
    if (it != reply.end()) {
        // Taken for "not encrypted", a time of another kind would remove the
        // PIN vault of an encrypted wallet: no reading at all.
        if (!it->is_number_integer()) throw std::runtime_error("getwalletinfo: \"unlocked_until\" is not an integer");
        info.encrypted = true;
        info.unlockedUntil = it->get<std::int64_t>();
    }
    return info;
}

// ---- Core ----

std::optional<std::int32_t> NetworkRefreshService::jsonOptionalInt(const json& value, const char* key) {
    if (!value.is_object()) return std::nullopt;
    const auto it = value.find(key);
    if (it == value.end()) return std::nullopt;
    return it->get<std::int32_t>();
}

CoreRefreshResult NetworkRefreshService::parseBlockchainAndBalance(const json& balances, const json& confirmedBalances,
                                                                   bool balancesCalled, const json& chain,
                                                                   bool chainCalled) {
    CoreRefreshResult r;
    r.balancesValid = balancesCalled && balances.is_object();
    if (r.balancesValid) {
        const BalanceReading all = readBalances(balances);
        const BalanceReading confirmed =
            confirmedBalances.is_object() ? readBalances(confirmedBalances) : BalanceReading{};
        r.balanceFault = checkBalanceReading(all);
        if (r.balanceFault == FigureFault::None) r.balanceFault = checkBalanceReading(confirmed);
        if (r.balanceFault != FigureFault::None) {
            // Nothing of either reply is shown as money.
            r.balancesValid = false;
        } else {
            r.shielded = coins(all.shielded);
            r.transparent = coins(all.transparent);
            r.total = coins(all.total);
            r.confirmedShielded = coins(confirmed.shielded);
            r.confirmedTransparent = coins(confirmed.transparent);
            r.confirmedTotal = coins(confirmed.total);
        }
    }
    r.chainValid = chainCalled && chain.is_object();
    if (r.chainValid) {
        r.blocks = jsonOptionalInt(chain, "blocks");
        r.headers = jsonOptionalInt(chain, "headers");
        r.longestchain = jsonOptionalInt(chain, "longestchain");
        r.notarized = jsonOptionalInt(chain, "notarized");
        r.bestblockhash = json_fields::text(chain, "bestblockhash");
        r.verificationprogress = json_fields::number(chain, "verificationprogress");
    }
    return r;
}

CoreRefreshResult NetworkRefreshService::fetchCoreData(RefreshRpcGateway& gateway, bool fetchBalances,
                                                       bool fetchWalletInfo) {
    json chain;
    bool chainCalled = false;
    try {
        chain = gateway.call("getblockchaininfo", json::array());
        chainCalled = true;
    } catch (const std::exception& e) {
        QLOG("BlockchainInfo error: %s\n", e.what());
    }

    // A node catching up has no meaningful balances yet, and they are slow.
    bool catchingUp = false;
    if (chainCalled && chain.is_object()) {
        const std::int32_t blocks = jsonOptionalInt(chain, "blocks").value_or(0);
        const std::optional<std::int32_t> longest = jsonOptionalInt(chain, "longestchain");
        catchingUp = longest && *longest > 0 && static_cast<std::int64_t>(blocks) < static_cast<std::int64_t>(*longest) - 2;
    }

    json balances;
    json confirmedBalances;
    bool balancesCalled = false;
    double balanceFetchMs = 0.0;
    if (!catchingUp && fetchBalances) {
        balancesCalled = true;
        const auto start = std::chrono::steady_clock::now();
        try {
            balances = gateway.call("z_gettotalbalance", json::array({0}));
        } catch (const std::exception& e) {
            QLOG("Balance error: %s\n", e.what());
            balances = json();
        }
        try {
            confirmedBalances = gateway.call("z_gettotalbalance", json::array({1}));
        } catch (...) {
            confirmedBalances = json();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        balanceFetchMs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e6;
    }

    CoreRefreshResult result = parseBlockchainAndBalance(balances, confirmedBalances, balancesCalled, chain, chainCalled);
    result.balanceFetchMs = balanceFetchMs;
    if (fetchWalletInfo) {
        try {
            result.encryption = parseWalletInfo(gateway.call("getwalletinfo", json::array()));
        } catch (const std::exception& e) {
            QLOG("WalletInfo error: %s\n", e.what());
        }
    }
    return result;
}

WarmupPollResult NetworkRefreshService::parseGetInfo(RefreshRpcGateway& gateway) {
    WarmupPollResult result;
    json reply;
    try {
        reply = gateway.call("getinfo", json::array());
        result.ready = true;
    } catch (const rpc::RpcError& e) {
        result.message = e.what();
        result.nodeAnswered = true;
    } catch (const json::exception& e) {
        result.message = e.what();
        result.nodeAnswered = true;
    } catch (const std::exception& e) {
        result.message = e.what();
    }
    // Read strictly: a figure of the wrong kind fails the poll's step.
    if (result.ready) result.info = nodeFigures(reply, jsonOptionalInt);
    return result;
}

AutoShieldStatus NetworkRefreshService::parseAutoShieldStatus(const json& reply) {
    AutoShieldStatus status;
    if (!reply.is_object()) return status;
    if (const auto it = reply.find("autoshield"); it != reply.end()) status.autoshield = it->get<bool>();
    if (const auto it = reply.find("autoshieldaddress"); it != reply.end()) status.address = it->get<std::string>();
    if (const auto it = reply.find("disabled_reason"); it != reply.end()) status.disabledReason = it->get<std::string>();
    if (const auto it = reply.find("seed_recoverable"); it != reply.end()) status.seedRecoverable = it->get<bool>();
    return status;
}

ShieldCoinbaseResult NetworkRefreshService::shieldCoinbase(RefreshRpcGateway& gateway, const std::string& target,
                                                          const std::string& feeText) {
    // 50: the node's limit on coinbase outputs in one operation.
    ShieldCoinbaseResult result;
    try {
        const json reply = gateway.call("z_shieldcoinbase", json::array({"*", target, feeText, 50}));
        if (reply.is_object()) {
            if (const auto it = reply.find("opid"); it != reply.end() && it->is_string()) {
                result.operationId = it->get<std::string>();
            }
        }
    } catch (const std::exception& e) {
        result.error = e.what();
        // Never an empty text for a failure.
        if (result.error.empty()) result.error = "z_shieldcoinbase failed";
    } catch (...) {
        result.error = "z_shieldcoinbase failed";
    }
    return result;
}

}  // namespace quorvex::services
