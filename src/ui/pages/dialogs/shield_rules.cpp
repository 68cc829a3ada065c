/*
 * Free functions with no shared state that hold the dialog's decisions. The caller fills an
 * InputTally with addInputs, one listing per kind. It then passes the tally to correctSource,
 * inputsOf and showBatchWarning, and uses tallyDue, mainButtonEnabled, disabledTooltipKey and
 * readPollResult to gate requests, buttons and polling. Amounts are summed in whole base units so
 * long sums stay exact.
 */
#include "ui/pages/dialogs/shield_rules.h"

#include <algorithm>
#include <cmath>

#include "util/amount_address.h"

namespace quorvex::ui::shield {

// Consolidation switches to notes whenever any exist, whatever the chosen source. Otherwise an
// empty source moves to the other kind, or to Both when neither has inputs. Both narrows to the
// only non-empty kind. For example, source 0 with counts (0, 3) returns 1.
int correctSource(int source, int transparentCount, int shieldedCount, bool consolidate) {
    const bool t = transparentCount > 0;
    const bool z = shieldedCount > 0;
    if (consolidate && z) return kSourceShielded;
    if (source == kSourceTransparent && !t) return z ? kSourceShielded : kSourceBoth;
    if (source == kSourceShielded && !z) return t ? kSourceTransparent : kSourceBoth;
    if (source == kSourceBoth) {
        if (z && !t) return kSourceShielded;
        if (t && !z) return kSourceTransparent;
    }
    return source;
}

// Any value other than transparent or shielded, Both included, sends the "*" selector.
std::vector<std::string> sourceSelectors(int source) {
    if (source == kSourceTransparent) return {"ANY_TADDR"};
    if (source == kSourceShielded) return {"ANY_SAPLING"};
    return {"*"};
}

// Whole base units: the node takes no finer fee.
double clampFee(double fee) { return util::roundToBaseUnits(std::clamp(fee, 0.0, 1.0)); }

int clampInputLimit(int limit) { return std::clamp(limit, 1, 100); }

// The negated comparison also sends NaN to the default, because NaN >= 1 is false; 7.9 gives 7.
int inputLimitFromSchema(float size) {
    if (!(size >= 1.0f)) return kDefaultInputLimit;
    return static_cast<int>(std::trunc(size));
}

// A negative maxLength turns shortening off. front and back are clamped to 0..size so both substr
// calls stay in range. For example, a 40-character address with maxLength 20, front 8 and back 6
// becomes 8 + "..." + 6 = 17 characters.
std::string shortenAddress(std::string_view address, int maxLength, int front, int back) {
    if (maxLength < 0 || address.size() <= static_cast<std::size_t>(maxLength)) return std::string(address);
    const std::size_t f = std::min<std::size_t>(static_cast<std::size_t>(std::max(front, 0)), address.size());
    const std::size_t b = std::min<std::size_t>(static_cast<std::size_t>(std::max(back, 0)), address.size());
    return std::string(address.substr(0, f)) + "..." + std::string(address.substr(address.size() - b));
}

std::string shortenConfirmDestination(std::string_view address) {
    if (address.size() <= 20) return std::string(address);
    // The escaped bytes are the single ellipsis character in UTF-8, so the result shows 10 + 1 + 8
    // characters.
    return std::string(address.substr(0, 10)) + "\xE2\x80\xA6" + std::string(address.substr(address.size() - 8));
}

void addInputs(const nlohmann::json& listing, bool transparent, InputTally& tally) {
    if (!listing.is_array()) return;
    for (const nlohmann::json& entry : listing) {
        if (!entry.is_object()) {
            tally.error = "unexpected entry in the unspent list";
            // Returning here keeps the counts and totals already added for earlier entries.
            return;
        }
        const auto conf = entry.find("confirmations");
        // A missing or non-numeric "confirmations" reads as 0, so such entries are skipped as
        // unconfirmed.
        const long long confirmations = conf != entry.end() && conf->is_number() ? conf->get<long long>() : 0;
        if (confirmations <= 0) continue;
        if (transparent) {
            const auto spendable = entry.find("spendable");
            // Only transparent entries are checked, and a missing "spendable" counts as spendable.
            if (spendable != entry.end()) {
                if (!spendable->is_boolean()) {
                    tally.error = "\"spendable\" is not a boolean";
                    return;
                }
                if (!spendable->get<bool>()) continue;
            }
        }
        const auto amount = entry.find("amount");
        // A missing or non-numeric amount still counts as an input, with value zero.
        const double value = amount != entry.end() && amount->is_number() ? amount->get<double>() : 0.0;
        // Summed in whole base units: a long list of doubles drifts.
        double& total = transparent ? tally.transparentTotal : tally.shieldedTotal;
        total = util::fromBaseUnits(util::toBaseUnits(total) + util::toBaseUnits(value));
        ++(transparent ? tally.transparentCount : tally.shieldedCount);
    }
}

SourceInputs inputsOf(int source, const InputTally& tally) {
    if (source == kSourceTransparent) return {tally.transparentCount, tally.transparentTotal};
    if (source == kSourceShielded) return {tally.shieldedCount, tally.shieldedTotal};
    // Both adds the two totals through base units, in the same way addInputs sums them.
    return {tally.transparentCount + tally.shieldedCount,
            util::fromBaseUnits(util::toBaseUnits(tally.transparentTotal) + util::toBaseUnits(tally.shieldedTotal))};
}

bool showBatchWarning(bool tallyLoaded, int inputLimit, int sourceCount) {
    return tallyLoaded && inputLimit < sourceCount;
}

bool tallyDue(const TallyFacts& f) {
    // Any one blocker stops the request. A tally that never failed is due at once; otherwise it is
    // due after kTallyRetrySeconds, e.g. a failure at 10.0 is due from 12.0.
    if (f.mode != kModeMerge || f.loaded || f.loading || f.operationStarted || !f.hasWorker) return false;
    return f.lastFailure < 0.0 || f.now - f.lastFailure >= kTallyRetrySeconds;
}

bool mainButtonEnabled(const ButtonFacts& f) {
    // A tally that is not loaded yet does not block a merge; only a loaded tally with an empty
    // source does.
    if (f.submitting || !f.hasDestination || !f.connected || f.syncing) return false;
    return !(f.mode == kModeMerge && f.tallyLoaded && f.sourceCount < 1);
}

const char* disabledTooltipKey(const ButtonFacts& f) {
    // A pending submission shows no tooltip. The checks below report the first reason in this
    // order.
    if (mainButtonEnabled(f) || f.submitting) return nullptr;
    if (!f.connected) return "send_tooltip_not_connected";
    if (f.syncing) return "send_tooltip_syncing";
    if (!f.hasDestination) return "shield_select_z";
    if (f.mode == kModeMerge) return "merge_no_spendable";
    return nullptr;
}

PollReading readPollResult(const nlohmann::json& result, const std::string& error) {
    PollReading r;
    // Only the first entry is read. Any status other than "success" or "failed" reads as Nothing.
    if (!error.empty() || !result.is_array() || result.empty() || !result[0].is_object()) return r;
    const nlohmann::json& entry = result[0];
    const auto st = entry.find("status");
    const std::string status = st != entry.end() && st->is_string() ? st->get<std::string>() : std::string();
    if (status == "success") {
        r.outcome = PollOutcome::Success;
    } else if (status == "failed") {
        r.outcome = PollOutcome::Failed;
        const auto err = entry.find("error");
        if (err != entry.end() && err->is_object()) {
            const auto msg = err->find("message");
            if (msg != err->end() && msg->is_string()) r.message = msg->get<std::string>();
        }
    }
    return r;
}

}  // namespace quorvex::ui::shield
