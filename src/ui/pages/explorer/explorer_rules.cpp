#include "ui/pages/explorer/explorer_rules.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "i18n/i18n.h"

namespace quorvex::ui::explorer {

namespace {

using json = nlohmann::json;

// A number as the int it means, kept inside the int range; a boolean as 0 or
// 1; anything else throws nlohmann's type error.
template <typename Int>
Int clampedInteger(const json& v) {
    constexpr Int lo = std::numeric_limits<Int>::min();
    constexpr Int hi = std::numeric_limits<Int>::max();
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(hi) ? hi : static_cast<Int>(u);
    }
    if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        return i < static_cast<std::int64_t>(lo) ? lo : i > static_cast<std::int64_t>(hi) ? hi : static_cast<Int>(i);
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d <= static_cast<double>(lo)) return d > 0 ? hi : lo;
        return d >= static_cast<double>(hi) ? hi : static_cast<Int>(d);
    }
    return static_cast<Int>(v.get<int>());
}

// A member read with a default: the object must be one (nlohmann's value()
// throws otherwise), a present member must have the right kind.
template <typename T, typename Read>
T memberOr(const json& obj, const char* key, T fallback, Read read) {
    if (!obj.is_object()) return obj.value(key, fallback);
    const auto it = obj.find(key);
    return it == obj.end() ? fallback : read(*it);
}

int intMember(const json& obj, const char* key) {
    return memberOr(obj, key, 0, [](const json& v) { return clampedInteger<int>(v); });
}

std::string stringMember(const json& obj, const char* key) {
    return memberOr(obj, key, std::string(), [](const json& v) { return v.get<std::string>(); });
}

// The same without any throw: a member of the wrong kind is absent.
const json* numberAt(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    const auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? &*it : nullptr;
}

}  // namespace

// ---- Readings ----

ExplorerBlockDetail readBlockDetail(const json& block) {
    ExplorerBlockDetail d;
    d.height = intMember(block, "height");
    d.hash = stringMember(block, "hash");
    d.time = memberOr(block, "time", std::int64_t{0}, [](const json& v) { return clampedInteger<std::int64_t>(v); });
    d.size = intMember(block, "size");
    d.difficulty = memberOr(block, "difficulty", 0.0, [](const json& v) { return v.get<double>(); });
    d.bits = stringMember(block, "bits");
    d.confirmations = intMember(block, "confirmations");
    d.merkleRoot = stringMember(block, "merkleroot");
    d.previousHash = stringMember(block, "previousblockhash");
    d.nextHash = stringMember(block, "nextblockhash");
    const auto tx = block.find("tx");
    if (tx != block.end() && tx->is_array()) {
        for (const json& id : *tx) {
            if (id.is_string()) d.txids.push_back(id.get<std::string>());
        }
    }
    return d;
}

TxView readTxView(const json& tx) {
    TxView view;
    if (const json* size = numberAt(tx, "size")) {
        view.hasSize = true;
        view.size = clampedInteger<int>(*size);
    }
    const auto vout = tx.is_object() ? tx.find("vout") : tx.end();
    if (!tx.is_object() || vout == tx.end() || !vout->is_array()) return view;
    view.hasOutputs = true;
    view.outputCount = static_cast<int>(std::min<std::size_t>(vout->size(), std::numeric_limits<int>::max()));
    for (const json& o : *vout) {
        if (static_cast<int>(view.outputs.size()) >= kMaxListedRows) break;
        TxOutput out;
        if (const json* n = numberAt(o, "n")) out.n = clampedInteger<int>(*n);
        if (const json* value = numberAt(o, "value")) out.value = value->get<double>();
        const auto script = o.is_object() ? o.find("scriptPubKey") : o.end();
        if (o.is_object() && script != o.end() && script->is_object()) {
            const auto addresses = script->find("addresses");
            if (addresses != script->end() && addresses->is_array() && !addresses->empty() &&
                addresses->front().is_string()) {
                out.address = addresses->front().get<std::string>();
            }
        }
        view.outputs.push_back(std::move(out));
    }
    return view;
}

// ---- The detail overlay's state steps ----

void beginBlockDetail(ExplorerDetailState& s) {
    s.detailLoading = true;
    s.lookupPending = true;
    s.lastError.clear();
}

void applyBlockDetail(ExplorerDetailState& s, const json& block, const std::string& error) {
    s.detailLoading = false;
    s.lookupPending = false;
    const std::string focusTxid = std::exchange(s.focusTxid, {});
    json focusTx = std::exchange(s.focusTx, nullptr);
    if (!error.empty() || block.is_null()) {
        s.lastError = error.empty() ? util::tr("explorer_invalid_response") : error;
        s.detailOpen = false;
        return;
    }
    s.block = readBlockDetail(block);
    s.detailOpen = true;
    s.lastError.clear();
    s.expandedTx = -1;
    if (focusTxid.empty()) return;
    for (std::size_t i = 0; i < s.block.txids.size(); ++i) {
        if (s.block.txids[i] != focusTxid) continue;
        s.expandedTx = static_cast<int>(i);
        s.txRequested = focusTxid;
        s.txDetailTxid = focusTxid;
        s.txDetail = std::move(focusTx);
        s.txLoading = false;
        break;
    }
}

bool clickTxRow(ExplorerDetailState& s, int index) {
    if (index == s.expandedTx) {
        s.expandedTx = -1;
        return false;
    }
    s.expandedTx = index;
    return true;
}

void beginTxDetail(ExplorerDetailState& s, const std::string& txid) {
    s.txLoading = true;
    s.txDetail = nullptr;
    s.txDetailTxid.clear();
    s.txRequested = txid;
}

void applyTxDetail(ExplorerDetailState& s, const std::string& txid, json tx) {
    if (txid != s.txRequested) return;  // a newer fetch is under way
    s.txLoading = false;
    s.txDetail = std::move(tx);
    s.txDetailTxid = txid;
}

const json* shownTx(const ExplorerDetailState& s, const std::string& txid) {
    return !s.txDetail.is_null() && s.txDetailTxid == txid ? &s.txDetail : nullptr;
}

bool txRowLoading(const ExplorerDetailState& s, const std::string& txid) {
    return s.txLoading && s.txRequested == txid;
}

}  // namespace quorvex::ui::explorer
