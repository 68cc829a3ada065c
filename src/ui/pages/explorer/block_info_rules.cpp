/*
 * Implements the block dialog's rules over a State: open and beginLookup reset it, clampHeight and
 * the step checks govern the height field, and applyLookup copies a getblock answer into its
 * fields. Numbers are read through numberOr0, so out-of-range values saturate instead of wrapping.
 */
#include "ui/pages/explorer/block_info_rules.h"

#include <algorithm>
#include <limits>

#include "util/time_format.h"
#include "util/error_text.h"

namespace quorvex::ui::block_info {

namespace {

// A numeric member, 0 when absent. A non-number throws nlohmann's type
// error; a number outside T is held at T's bounds instead of overflowing.
template <typename T>
T numberOr0(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return 0;
    // A float is checked for NaN first, which gives 0, then saturated; e.g. 3e9 read as an int
    // gives int's maximum.
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (!(v == v)) return 0;
        if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        return static_cast<T>(v);
    }
    // An unsigned value cannot be below zero, so only the upper bound is applied.
    if (it->is_number_unsigned()) {
        return static_cast<T>(std::min<std::uint64_t>(it->get<std::uint64_t>(),
                                                      static_cast<std::uint64_t>(std::numeric_limits<T>::max())));
    }
    const auto v = it->get<std::int64_t>();  // throws for a non-number
    return static_cast<T>(std::clamp<std::int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// An absent key gives an empty string; a present non-string throws from get.
std::string textOrEmpty(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? std::string() : it->get<std::string>();
}

}  // namespace

void open(State& s, int height) {
    s.open = true;
    s.error.clear();
    s.loading = false;
    s.valid = false;
    s.height = height < 0 ? 0 : height;
}

int clampHeight(int height, int nodeBlocks) {
    if (height < 0) height = 0;
    // nodeBlocks of 0 or less means unknown, so only the lower bound applies.
    if (nodeBlocks > 0 && nodeBlocks < height) height = nodeBlocks;
    return height;
}

bool canStepPrevious(int height) { return height > 0; }

bool canStepNext(int height, int nodeBlocks, const std::string& nextHash) {
    // E.g. height 300 with nodeBlocks 300 cannot step on, while with nodeBlocks 0 any next hash
    // allows the step.
    return !nextHash.empty() && (nodeBlocks < 1 || height < nodeBlocks);
}

std::string shortNeighbourHash(const std::string& hash, int limit, int head, int tail) {
    // A hash of exactly limit characters is kept whole.
    if (static_cast<int>(hash.size()) <= limit) return hash;
    return util::truncateHeadTail(hash, head, tail);
}

void beginLookup(State& s) {
    s.error.clear();
    s.loading = true;
    s.valid = false;
}

void applyLookup(State& s, const nlohmann::json& result, const std::string& error, const std::string& errorPrefix,
                 const std::string& invalidText) {
    s.loading = false;
    if (!error.empty()) {
        s.error = util::prefixedError(errorPrefix, error);
        return;
    }
    if (result.is_null()) {
        s.error = invalidText;
        return;
    }
    // value() throws for anything but an object, and get() for a wrong type:
    // the worker's callback runner logs it and the dialog stays as it was.
    s.hash = result.value("hash", std::string());
    s.time = numberOr0<std::int64_t>(result, "time");
    s.confirmations = numberOr0<int>(result, "confirmations");
    s.size = numberOr0<int>(result, "size");
    s.bits = textOrEmpty(result, "bits");
    // Unlike the other numbers, difficulty is read with get<double>, so a non-number throws and no
    // clamping happens.
    s.difficulty = result.contains("difficulty") ? result.at("difficulty").get<double>() : 0.0;
    s.previousHash = textOrEmpty(result, "previousblockhash");
    s.nextHash = textOrEmpty(result, "nextblockhash");
    s.merkleRoot = textOrEmpty(result, "merkleroot");
    const auto tx = result.find("tx");
    // A tx member that is not an array counts as 0 transactions.
    s.transactionCount = tx != result.end() && tx->is_array() ? static_cast<int>(tx->size()) : 0;
    // Set only after every field is read, so a throw partway leaves valid as it was, while earlier
    // fields already hold new values.
    s.valid = true;
}

}  // namespace quorvex::ui::block_info
