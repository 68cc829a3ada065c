// The address job: both address lists with their per-address balances and
// the wallet's unspent shielded notes. Runs on the main RPC worker and
// touches nothing but the gateway and the result it builds.
#include "services/network_refresh_service.h"

#include "services/json_fields.h"
#include "services/money_checks.h"
#include "util/amount_address.h"
#include "util/logger.h"

#include <chrono>
#include <exception>
#include <unordered_map>
#include <utility>

namespace quorvex::services {

namespace {

using json = nlohmann::json;
namespace jf = json_fields;

constexpr const char* kShielded = "shielded";

// A "z_validateaddress" answer: owned only when it says so.
bool ownedByReply(const json& reply) { return jf::flag(reply, "ismine").value_or(false); }

// An entry's "amount" when it can be money; an entry without a usable one
// is left out of balances and notes.
std::optional<double> plausibleAmount(const json& entry) {
    const std::optional<double> amount = jf::number(entry, "amount");
    if (!amount || !plausibleUnspent(*amount)) return std::nullopt;
    return amount;
}

// An entry whose amount is there but cannot be money (a text, a negative
// figure, one beyond the supply).
bool impossibleAmount(const json& entry) {
    return jf::member(entry, "amount") != nullptr && !plausibleAmount(entry);
}

ShieldedNote noteFromEntry(const json& entry) {
    ShieldedNote note;
    note.amount = jf::number(entry, "amount").value_or(0.0);
    note.locked = jf::flag(entry, "locked").value_or(false);
    // The raw count ignores the node's notarisation adjustment.
    const json* raw = jf::member(entry, "rawconfirmations");
    note.confirmations = raw && raw->is_number_integer() ? jf::integer(entry, "rawconfirmations").value_or(0)
                                                        : jf::integer(entry, "confirmations").value_or(0);
    return note;
}

// Per-address balances from "z_getbalance", for a node without "z_listunspent".
void balancesByAddress(NetworkRefreshService::RefreshRpcGateway& gateway, std::vector<AddressInfo>& addresses) {
    for (AddressInfo& entry : addresses) {
        try {
            const json all = gateway.call("z_getbalance", json::array({entry.address, 0}));
            if (all.is_number()) entry.balance = all.get<double>();
        } catch (const std::exception& e) {
            QLOG("z_getbalance error: %s\n", e.what());
        }
        entry.confirmedBalance = entry.balance;
        try {
            const json confirmed = gateway.call("z_getbalance", json::array({entry.address, 1}));
            if (confirmed.is_number()) entry.confirmedBalance = confirmed.get<double>();
        } catch (const std::exception& e) {
            QLOG("z_getbalance error: %s\n", e.what());
        }
    }
}

}  // namespace

std::size_t NetworkRefreshService::parseUnspent(std::vector<AddressInfo>& addresses, const json& reply) {
    if (!reply.is_array()) return 0;
    // Summed in base units: the balance is the exact sum of its outputs.
    struct Sums {
        std::int64_t total = 0;
        std::int64_t confirmed = 0;
    };
    std::unordered_map<std::string, Sums> sums;
    std::size_t impossible = 0;
    for (const json& entry : reply) {
        const std::optional<std::string> address = jf::text(entry, "address");
        if (impossibleAmount(entry)) {
            ++impossible;
            continue;
        }
        const std::optional<double> amount = plausibleAmount(entry);
        if (!address || !amount) continue;
        Sums& s = sums[*address];
        const std::int64_t units = util::toBaseUnits(*amount);
        s.total += units;
        if (jf::int64(entry, "confirmations").value_or(0) > 0) s.confirmed += units;
    }
    for (AddressInfo& entry : addresses) {
        const auto it = sums.find(entry.address);
        entry.balance = it == sums.end() ? 0.0 : util::fromBaseUnits(it->second.total);
        entry.confirmedBalance = it == sums.end() ? 0.0 : util::fromBaseUnits(it->second.confirmed);
    }
    return impossible;
}

std::size_t NetworkRefreshService::addUnlistedHolders(std::vector<AddressInfo>& addresses, const json& reply) {
    if (!reply.is_array()) return 0;
    std::unordered_map<std::string, std::size_t> listed;
    for (std::size_t i = 0; i < addresses.size(); ++i) listed.emplace(addresses[i].address, i);
    std::size_t madeUp = 0;
    for (const json& entry : reply) {
        const std::optional<std::string> address = jf::text(entry, "address");
        if (!address || address->empty() || !plausibleAmount(entry)) continue;
        if (!listed.emplace(*address, addresses.size()).second) continue;
        // Only an address of this coin can be the wallet's; a text that is
        // none is no holder, however many coins the node gives it.
        if (!util::isTransparentAddress(*address)) {
            ++madeUp;
            continue;
        }
        AddressInfo info(*address);
        info.spendable = jf::flag(entry, "spendable").value_or(true);
        info.holderOnly = true;
        addresses.push_back(std::move(info));
    }
    return madeUp;
}

std::vector<ShieldedNote> NetworkRefreshService::parseShieldedNotes(const json& reply) {
    std::vector<ShieldedNote> notes;
    if (!reply.is_array()) return notes;
    for (const json& entry : reply) {
        if (entry.is_object() && !impossibleAmount(entry)) notes.push_back(noteFromEntry(entry));
    }
    return notes;
}

std::vector<AddressInfo> NetworkRefreshService::parseAddressList(const json& reply, std::size_t* leftOut) {
    std::vector<AddressInfo> list;
    if (!reply.is_array()) return list;
    list.reserve(reply.size());
    for (const json& element : reply) {
        std::string text = element.get<std::string>();
        if (!util::isTransparentAddress(text)) {
            if (leftOut) ++*leftOut;
            continue;
        }
        list.emplace_back(std::move(text));
    }
    return list;
}

AddressRefreshResult NetworkRefreshService::fetchAddresses(RefreshRpcGateway& gateway, const OwnershipMap& ownership) {
    const auto start = std::chrono::steady_clock::now();
    AddressRefreshResult result;

    // 1. Shielded addresses; ownership asked only for those not seen before.
    try {
        const json list = gateway.call("z_listaddresses", json::array());
        if (list.is_array()) {
            for (const json& element : list) {
                std::string text = element.get<std::string>();
                // A text that is no shielded address of this coin is none of
                // the wallet's, and not worth asking the node about.
                if (!util::isShieldedAddress(text)) {
                    ++result.madeUpListed;
                    continue;
                }
                AddressInfo entry(std::move(text));
                entry.type = kShielded;
                if (const auto known = ownership.find(entry.address); known != ownership.end()) {
                    entry.spendable = known->second;
                } else {
                    try {
                        entry.spendable = ownedByReply(gateway.call("z_validateaddress", json::array({entry.address})));
                    } catch (const std::exception& e) {
                        // Unknown stays spendable: a send then meets the node's own check.
                        QLOG("z_validateaddress error: %s\n", e.what());
                        entry.spendable = true;
                    }
                }
                result.zAddresses.push_back(std::move(entry));
            }
        }
    } catch (const std::exception& e) {
        QLOG("z_listaddresses error: %s\n", e.what());
        result.listsOk = false;
        result.shieldedListOk = false;
    }

    // 2. and 3. Shielded balances and notes, else balances address by address.
    try {
        const json unspent = gateway.call("z_listunspent", json::array({0, 9999999, false}));
        result.impossibleEntries += parseUnspent(result.zAddresses, unspent);
        result.shieldedNotes = parseShieldedNotes(unspent);
    } catch (const std::exception& e) {
        QLOG("z_listunspent unavailable (%s), falling back to z_getbalance\n", e.what());
        result.shieldedNotes.clear();
        balancesByAddress(gateway, result.zAddresses);
    }

    // 4. Transparent addresses.
    try {
        const json listed = gateway.call("getaddressesbyaccount", json::array({""}));
        result.tAddresses = parseAddressList(listed, &result.madeUpListed);
    } catch (const std::exception& e) {
        QLOG("getaddressesbyaccount error: %s\n", e.what());
        result.listsOk = false;
        result.transparentListOk = false;
        result.tAddresses.clear();
    }

    // 5. Transparent balances. An address holding coins is the wallet's even
    // when the account lists it not (the node mines to a key of its pool).
    try {
        const json unspent = gateway.call("listunspent", json::array({0}));
        if (result.transparentListOk) result.madeUpHolders = addUnlistedHolders(result.tAddresses, unspent);
        result.impossibleEntries += parseUnspent(result.tAddresses, unspent);
    } catch (const std::exception& e) {
        QLOG("listunspent error: %s\n", e.what());
    }

    const auto elapsed = std::chrono::steady_clock::now() - start;
    result.fetchMs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e6;
    return result;
}

}  // namespace quorvex::services
