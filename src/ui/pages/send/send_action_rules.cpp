/*
 * Implements the send page's decisions over its form state. They cover the Review button's
 * blocking reason and its tooltip key, clearing with timed undo, fee tiers, keeping a Max amount
 * after a fee change, and the confirm check. They also cover submission and its result, the status
 * card's kind and expiry, and picking recent sends. Each function either returns a value built
 * from its arguments or changes the given SendFormState. Submitting runs beginSubmission, then
 * applySendResult when the send ends, after which statusCard and expireSuccess read the fields it
 * set.
 */
#include "ui/pages/send/send_action_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/send_rules.h"
#include "ui/pages/history/tx_page_rules.h"
#include "util/amount_address.h"
#include "util/error_text.h"

namespace quorvex::ui::send_rules {

// ---- Review ----

ReviewBlock reviewBlock(const ReviewFacts& f) {
    // Checks run in a fixed order and the first failure wins, so a disconnected wallet reports
    // NotConnected even with no amount entered.
    if (!f.connected) return ReviewBlock::NotConnected;
    if (f.syncing) return ReviewBlock::Syncing;
    if (f.fromAddress.empty()) return ReviewBlock::NoSource;
    if (!f.recipientValid) return ReviewBlock::InvalidRecipient;
    // While a send is submitted the source's balance already lacks its
    // amount: the form's amount is not judged against it.
    if (!f.submitting) {
        // Compared in base units, so an amount that rounds to zero base units counts as no amount.
        if (util::toBaseUnits(f.amount) <= 0) return ReviewBlock::NoAmount;
        if (!coversAmountAndFee(f.sourceBalance, f.amount, f.fee)) return ReviewBlock::ExceedsBalance;
    }
    // A view-only source blocks review even during a submission, so InProgress is reported only
    // for a spendable source.
    if (!f.sourceSpendable) return ReviewBlock::ViewOnly;
    if (f.submitting) return ReviewBlock::InProgress;
    return ReviewBlock::None;
}

const char* reviewTooltipKey(ReviewBlock block) {
    switch (block) {
        case ReviewBlock::None: return nullptr;
        case ReviewBlock::NotConnected: return "send_tooltip_not_connected";
        case ReviewBlock::Syncing: return "send_tooltip_syncing";
        case ReviewBlock::NoSource: return "send_tooltip_select_source";
        case ReviewBlock::InvalidRecipient: return "send_tooltip_invalid_address";
        case ReviewBlock::NoAmount: return "send_tooltip_enter_amount";
        case ReviewBlock::ExceedsBalance: return "send_tooltip_exceeds_balance";
        case ReviewBlock::ViewOnly: return "send_tooltip_view_only";
        case ReviewBlock::InProgress: return "send_tooltip_in_progress";
    }
    // Reached only for a value outside the enum's cases.
    return nullptr;
}

bool sourceIsSpendable(const std::vector<AddressInfo>& addresses, std::string_view fromAddress) {
    for (const AddressInfo& a : addresses) {
        if (a.address == fromAddress) return a.spendable;
    }
    // An address missing from the list counts as spendable, so it is never reported as view-only.
    return true;
}

// ---- Cancel and Undo Clear ----

bool clearNeedsConfirm(const SendFormState& form) {
    // Only amount, recipient and memo count; a source or fee alone never asks for confirmation.
    return form.amount > 0.0 || form.toAddress[0] != '\0' || form.memo[0] != '\0';
}

// An undoTime of 0 means nothing to undo; otherwise undo is offered for kUndoSeconds after the
// clear.
bool undoOffered(double undoTime, double now) { return undoTime > 0.0 && now - undoTime < kUndoSeconds; }

float undoAlpha(double undoTime, double now) {
    // Fades linearly from 1 at the clear to 0 at kUndoSeconds, and stays at 0 after that.
    return static_cast<float>(std::max(0.0, 1.0 - (now - undoTime) / kUndoSeconds));
}

void restoreUndo(SendFormState& form) {
    copyToBuffer(form.fromAddress, form.undoFrom);
    copyToBuffer(form.toAddress, form.undoTo);
    copyToBuffer(form.memo, form.undoMemo);
    form.amount = form.undoAmount;
    form.amountIsMax = form.undoAmountIsMax;
    form.fee = form.undoFee;
    form.feeTier = form.undoFeeTier;
    form.sourceIndex = form.undoSourceIndex;
    // Zeroing undoTime ends the offer, so undoOffered turns false after a restore.
    form.undoTime = 0.0;
}

// ---- Fee tiers ----

void selectFeeTier(SendFormState& form, int tier) {
    // Out-of-range tiers are ignored, leaving tier and fee as they were.
    if (tier < 0 || tier >= kFeeTierCount) return;
    form.feeTier = tier;
    form.fee = kFeeTiers[tier].fee;
}

void keepMaxAfterFee(SendFormState& form, double feeBefore, double sourceBalance) {
    // Only a Max amount is recomputed, and only when the fee changed in base units.
    if (!form.amountIsMax || util::toBaseUnits(form.fee) == util::toBaseUnits(feeBefore)) return;
    form.amount = maxSendable(sourceBalance, form.fee);
}

// ---- Confirm ----

bool confirmRefused(bool connected, bool syncing, double amount, double fee, double sourceBalance) {
    // The review's balance and amount checks plus connection and sync, without the spendability or
    // in-progress states.
    return !connected || syncing || util::toBaseUnits(amount) <= 0 || !coversAmountAndFee(sourceBalance, amount, fee);
}

std::string memoToSend(std::string_view toAddress, std::string_view memo) {
    // Only a shielded recipient gets the memo; any other recipient gets an empty one.
    return recipientKind(toAddress) == RecipientKind::Shielded ? std::string(memo) : std::string();
}

void beginSubmission(SendFormState& form, double now, std::string_view sendingText) {
    form.submitting = true;
    form.submitStartTime = now;
    form.statusText = std::string(sendingText) + "...";
}

ResultToast applySendResult(SendFormState& form, bool ok, const std::string& text, double now,
                            const ResultTexts& texts) {
    form.submitting = false;
    // resultTime is set for every outcome, but expireSuccess only ever clears a success.
    form.resultTime = now;
    ResultToast toast;
    if (ok) {
        form.lastCancelled = false;
        form.statusText = texts.sent;
        form.lastTxid = text;
        form.lastSucceeded = true;
        form.toAddress[0] = '\0';
        form.memo[0] = '\0';
        form.amount = 0.0;
        form.amountIsMax = false;
        toast.success = true;
        toast.message = texts.success;
        toast.seconds = 5.0f;
        return toast;
    }
    // A cancel is recognised by text equal to kSendCancelled. Like an error, it leaves recipient,
    // memo and amount in the form.
    form.lastCancelled = text == ::quorvex::send_rules::kSendCancelled;
    if (form.lastCancelled) {
        form.statusText = texts.cancelled;
        form.lastTxid.clear();
        form.lastSucceeded = false;
        toast.info = true;
        toast.message = texts.cancelled;
        toast.seconds = 5.0f;
        return toast;
    }
    // The node's own "Error: " comes off: the card and the toast add theirs.
    form.statusText = util::formattedError(texts.errorPrefix.c_str(), text);
    form.lastTxid.clear();
    form.lastSucceeded = false;
    toast.message = util::prefixedError(texts.failed + ": ", text);
    // 4 seconds when the texts give no positive duration.
    toast.seconds = texts.errorSeconds > 0.0f ? texts.errorSeconds : 4.0f;
    return toast;
}

// ---- Status card ----

StatusCard statusCard(const SendFormState& form) {
    // While submitting, Progress overrides any earlier result.
    if (form.submitting) return StatusCard::Progress;
    if (form.statusText.empty()) return StatusCard::None;
    return form.lastSucceeded ? StatusCard::Success : StatusCard::Error;
}

void expireSuccess(SendFormState& form, double now, double timeout) {
    // Clears only a success older than timeout seconds; errors and cancels stay until the next
    // result.
    if (!form.lastSucceeded || !(form.resultTime > 0.0) || !(now - form.resultTime > timeout)) return;
    form.statusText.clear();
    form.lastTxid.clear();
    form.resultTime = 0.0;
}

std::string shortTxid(std::string_view id, std::size_t threshold, std::size_t keep) {
    // The id is kept whole when it is short, or when keeping both ends would cover it. Example: a
    // 64-character id with threshold 20 and keep 8 gives 8 characters, "...", then the last 8.
    if (id.size() <= threshold || keep * 2 >= id.size()) return std::string(id);
    std::string out(id.substr(0, keep));
    out += "...";
    out += id.substr(id.size() - keep);
    return out;
}

// ---- Recent sends ----

std::size_t recentRowLimit(float height, float rowHeight) {
    // At least 4 rows, more when they fit. Example: 200 px at 30 px gives 6.
    if (!(rowHeight > 0.0f)) return 4;
    const float fits = std::floor(std::max(height, rowHeight) / rowHeight);
    return std::max<std::size_t>(4, static_cast<std::size_t>(fits));
}

std::string recentSendAmountText(double amount) { return signedFigureText("-", amount, 4) + " QRVX"; }

std::vector<std::size_t> recentSendIndices(const std::vector<TransactionRow>& rows, std::size_t limit) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < rows.size() && out.size() < limit; ++i) {
        // Moves between own addresses are left out even though their type is "send".
        if (rows[i].type == "send" && !rows[i].ownMove) out.push_back(i);
    }
    return out;
}

}  // namespace quorvex::ui::send_rules
