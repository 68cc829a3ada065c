#pragma once
// The decisions around the act of sending: when Review may open the
// confirmation, the fee tiers, when Confirm is refused, what a send result
// does to the form, the Undo Clear window, the status card's states and the
// recent sends. Pure: the page and the popup feed them what they read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/wallet_records.h"
#include "ui/pages/history/tx_model.h"
#include "ui/pages/send/send_rules.h"

namespace quorvex::ui::send_rules {

// ---- Review ----
// Why Review is not allowed, in the order the tooltip tells them.
enum class ReviewBlock {
    None,
    NotConnected,
    Syncing,
    NoSource,
    InvalidRecipient,
    NoAmount,
    ExceedsBalance,
    ViewOnly,
    InProgress,
};
struct ReviewFacts {
    bool connected = false;
    bool syncing = false;
    bool recipientValid = false;
    std::string_view fromAddress;
    double amount = 0.0;
    double fee = 0.0;
    double sourceBalance = 0.0;  // confirmed
    bool sourceSpendable = true;
    bool submitting = false;
};
// The first reason that applies; None when Review is allowed.
ReviewBlock reviewBlock(const ReviewFacts& facts);
// The tooltip's text key; null for None.
const char* reviewTooltipKey(ReviewBlock block);
// A source that is not among the wallet's addresses counts as spendable.
bool sourceIsSpendable(const std::vector<AddressInfo>& addresses, std::string_view fromAddress);

// ---- Cancel and Undo Clear ----
inline constexpr double kUndoSeconds = 8.0;
// Cancel asks first only when amount, recipient or memo hold something.
bool clearNeedsConfirm(const SendFormState& form);
// Undo Clear is offered while less than 8 s passed since the snapshot.
bool undoOffered(double undoTime, double now);
// The button's alpha: fades from 1 to 0 over the 8 seconds.
float undoAlpha(double undoTime, double now);
// The snapshot back into the form: source, recipient, amount, memo, max
// flag, fee with its tier and source index; the offer ends.
void restoreUndo(SendFormState& form);

// ---- Fee tiers ----
struct FeeTier {
    const char* labelKey;
    double fee;
};
inline constexpr FeeTier kFeeTiers[] = {
    {"send_fee_low", 0.00005},
    {"send_fee_normal", 0.0001},
    {"send_fee_high", 0.0002},
};
inline constexpr int kFeeTierCount = 3;
// A click on a tier: tier and fee set.
void selectFeeTier(SendFormState& form, int tier);
// With the Max flag, a fee that changed this frame recomputes the amount as
// max(0, balance - fee).
void keepMaxAfterFee(SendFormState& form, double feeBefore, double sourceBalance);

// ---- Confirm ----
// Not connected, syncing, no positive amount, or confirmed funds below
// amount plus fee (in whole base units).
bool confirmRefused(bool connected, bool syncing, double amount, double fee, double sourceBalance);
// The memo goes only to a shielded recipient.
std::string memoToSend(std::string_view toAddress, std::string_view memo);
// The form as a submission starts; statusText is the sending line.
void beginSubmission(SendFormState& form, double now, std::string_view sendingText);

// What the send result asks the page to raise.
struct ResultToast {
    bool success = false;
    bool info = false;  // neither success nor failure: a cancelled send
    std::string message;
    float seconds = 0.0f;
};
// The texts the result uses, translated by the caller.
struct ResultTexts {
    std::string sent;          // "Transaction sent!"
    std::string success;       // "Transaction sent successfully!"
    std::string errorPrefix;   // "Error: %s"
    std::string failed;        // "Transaction failed"
    float errorSeconds = 4.0f; // the schema's error duration (4 when not above 0)
    std::string cancelled;     // "Send cancelled: nothing was sent."
};
// A success empties recipient, amount, memo and the Max flag and keeps the
// source and fee; a failure keeps every field, and so does a send that
// waited for the unlock and was cancelled there (the App's cancel text),
// which the card tells as cancelled, not as an error.
ResultToast applySendResult(SendFormState& form, bool ok, const std::string& text, double now,
                            const ResultTexts& texts);

// ---- Status card ----
enum class StatusCard { None, Progress, Success, Error };
StatusCard statusCard(const SendFormState& form);
// A success's text and id are emptied once timeout seconds passed.
void expireSuccess(SendFormState& form, double now, double timeout);
// Ids longer than threshold bytes keep keep bytes at each end around "...".
std::string shortTxid(std::string_view id, std::size_t threshold, std::size_t keep);

// ---- Recent sends ----
// Rows that fit in height at rowHeight each, at least four.
std::size_t recentRowLimit(float height, float rowHeight);
// Indices of the rows that paid someone else ("send"), in row order, at
// most limit: a move between own addresses (a shielding too) is no send.
std::vector<std::size_t> recentSendIndices(const std::vector<TransactionRow>& rows, std::size_t limit);
// A recent send's amount, "-%.4f QRVX" of its size; one that prints as zero
// (a chat message pays only its fee) has no sign.
std::string recentSendAmountText(double amount);

}  // namespace quorvex::ui::send_rules
