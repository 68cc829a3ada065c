#pragma once
// The send form's record and the decisions behind the send page: amounts in
// coins and dollars, the recipient checks and the paste preview, the source
// choice, the suggestions, the amount bar and the empty-wallet test. Pure:
// no ImGui, no App; the page feeds them what it reads each frame.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/wallet_records.h"
#include "util/utf8_text.h"

namespace quorvex {
struct AddressBookEntry;
}

namespace quorvex::ui {

inline constexpr std::size_t kSendBufferSize = 512;
inline constexpr double kDefaultSendFee = 0.0001;

// The one send form of the process, shared by the page, its sections and the
// confirmation popup. Buffers hold at most 511 bytes and a NUL.
struct SendFormState {
    char fromAddress[kSendBufferSize] = {};
    int sourceIndex = -1;  // into WalletState::addresses; -1 unknown
    bool sourceAutoSelected = false;
    std::string sourcePreview;

    char toAddress[kSendBufferSize] = {};
    double amount = 0.0;  // coins
    double amountUsd = 0.0;
    bool usdInputMode = false;
    bool amountIsMax = false;
    char memo[kSendBufferSize] = {};
    double fee = kDefaultSendFee;
    int feeTier = 1;

    bool showConfirm = false;
    bool clearConfirmRequested = false;
    bool submitting = false;
    double submitStartTime = 0.0;
    std::string statusText;
    bool lastSucceeded = false;
    bool lastCancelled = false;  // the send waited for the unlock and was cancelled
    double resultTime = 0.0;
    std::string lastTxid;

    char undoFrom[kSendBufferSize] = {};
    char undoTo[kSendBufferSize] = {};
    char undoMemo[kSendBufferSize] = {};
    double undoAmount = 0.0;
    double undoFee = 0.0;
    int undoFeeTier = 1;
    bool undoAmountIsMax = false;
    int undoSourceIndex = 0;
    double undoTime = 0.0;  // 0: no undo offered

    std::string pastePreview;
    bool pastePreviewActive = false;

    std::string suggestionKey;
    std::vector<std::string> suggestions;
};

namespace send_rules {

// At most size - 1 bytes of text, cut back to a whole UTF-8 character, and a
// NUL.
using util::copyToBuffer;

// ---- Form changes ----
// Snapshot of source, recipient, amount, memo, max flag, fee with its tier
// and source index, stamped now (UI seconds).
void takeUndoSnapshot(SendFormState& form, double now);
// The reset behind Cancel and "Yes, Clear": snapshot, then the form empty,
// the fee and tier back to their defaults, the automatic source re-armed.
void clearForm(SendFormState& form, double now);
// A payment request from a URI: a form with content is first snapshotted;
// source, fee and status stay, and its amount is no longer the Max.
void takePaymentRequest(SendFormState& form, std::string_view address, double amount, std::string_view memo,
                        double now);
// The address list's "send from this address".
void setFromAddress(SendFormState& form, std::string_view address);
// Keeps the closed picker on the source the form sends from: the index is
// found again from fromAddress whenever the list changes. When the list is
// the wallet's own (listKnown: connected, not demo data) and not empty, a
// source that is not among them (another wallet's) is cleared, never
// swapped for the row at its old index.
void followSource(SendFormState& form, const std::vector<AddressInfo>& addresses, bool listKnown);
// An amount typed in coins (or in dollars at a price): rounded to whole base
// units, and no longer the Max.
void typeAmount(SendFormState& form, double coins, double price);
void typeUsdAmount(SendFormState& form, double usd, double price);

// ---- Amounts ----
// A typed coin amount: eight decimals, half away from zero; negative (or not
// a number) gives 0.
double roundCoinAmount(double coins);
// Dollars to coins at a price, eight decimals, sign kept; 0 without a price.
double coinsFromUsd(double usd, double price);
// "≈ $%.2f", or "≈ $%.6f" below a cent; empty unless price and amount are
// both above 0.
std::string coinOverlayText(double amount, double price);
// "≈ %.8f QRVX".
std::string usdOverlayText(double amount);
// Amount plus fee above a known positive balance, in whole base units.
bool exceedsAvailable(double amount, double fee, double available);
// The page's "exceeds" line: never while the form's send is submitted, nor
// after its success while the result shows (the balance already lacks the
// amount then); otherwise as exceedsAvailable.
bool showsExceedsLine(double amount, double fee, double available, bool submitting, bool succeededShown);
// Amount plus fee within the balance, in whole base units.
bool coversAmountAndFee(double balance, double amount, double fee);

// ---- Recipient ----
enum class RecipientKind { Empty, Shielded, Transparent, Invalid };
RecipientKind recipientKind(std::string_view text);
// The line beside RECIPIENT: nothing for an empty text, and no complaint
// about a text that is only a paste preview.
enum class RecipientNote { None, ValidShielded, ValidTransparent, Invalid };
RecipientNote recipientNote(std::string_view tested, bool previewActive);
// The memo block shows for a shielded or an empty recipient.
bool showsMemoBlock(std::string_view recipient);
// Clipboard text without leading and trailing spaces, tabs, CR and LF.
std::string trimClipboardText(std::string_view text);
// A trimmed clipboard text that is an address becomes the faded preview of
// an empty recipient field.
bool offersPastePreview(std::string_view trimmed, bool recipientEmpty);

// ---- Source ----
// The automatic source: the spendable address with the largest confirmed
// balance above 0 (the first of equals); -1 when none.
int autoSourceIndex(const std::vector<AddressInfo>& addresses);
// The combo's rows: spendable entries with a balance above 0, largest first.
std::vector<std::size_t> sourceComboIndices(const std::vector<AddressInfo>& addresses);
// The confirmed balance the form may spend: the entry of fromAddress; with
// no source, the one at sourceIndex; else 0. A fromAddress missing from the
// list has no balance here: another row's would decide for it.
double sourceBalance(const std::vector<AddressInfo>& addresses, std::string_view fromAddress, int sourceIndex);
// "%.8f QRVX", with "  (%.8f QRVX available)" when unconfirmed funds exist.
std::string formatSourceBalance(double balance, double confirmedBalance);
// Address characters kept in a source text: max(width / divisor, minimum),
// whole; the minimum alone for a divisor of 0 or less.
int addressTruncLength(float width, float divisor, float minimum);
// "[Z] addr  —  balance" ("[T]" for a transparent entry).
std::string sourceRowLabel(const AddressInfo& entry, int truncLength);
// A contact picker row: "[Z] " or "[T] ", the label, two spaces, the address
// cut to 24.
std::string contactRowLabel(const AddressBookEntry& entry);

// ---- Suggestions ----
// At least two bytes and no address yet.
bool wantsSuggestions(std::string_view recipient);
std::string suggestionKey(std::string_view recipient, std::size_t transactionCount);
// Past send addresses holding the text, in list order, unique, at most max.
std::vector<std::string> findSuggestions(const std::vector<TransactionInfo>& transactions, std::string_view text,
                                         std::size_t max);
// Rebuilds the cached list when the recipient text or the transaction count
// changed; true when it did.
bool refreshSuggestions(SendFormState& form, const std::vector<TransactionInfo>& transactions, std::size_t max);

// ---- Amount bar ----
// (fee + amount) / available in 0..1; 0 without a positive balance.
double amountBarFraction(double amount, double fee, double available);
// The most the source can send: available minus the fee, never below 0,
// in whole base units.
double maxSendable(double available, double fee);
struct BarPick {
    double amount = 0.0;
    bool isMax = false;
};
// Where a drag at t (0 left end, 1 right end) puts the amount, in whole
// base units (so it never exceeds the Max).
BarPick amountFromBar(double t, double available, double fee);
enum class BarTone { Ok, Warn, Over };
BarTone barTone(double fraction, double okBelow, double warnBelow);

// ---- Page ----
// Connected, addresses known, and their balances sum to 0 or less.
bool walletIsEmpty(bool connected, const std::vector<AddressInfo>& addresses);
// The sync banner's percent: 0 below 0 or not a number, 100 above 1.
double syncPercent(double verificationProgress);
// The byte counter turns to the warning colour from limit - 1 bytes on.
bool memoCounterWarns(std::size_t length, std::size_t limit);
// Schema counts taken as unsigned: a negative (unset) value gives fallback.
std::size_t schemaCount(float value, std::size_t fallback);

// The form card's minimum height. W content width; lg, md spacing tokens;
// d density, v vertical scale, s layout scale.
float minCardHeight(float width, float lg, float md, float d, float v, float s);

}  // namespace send_rules

}  // namespace quorvex::ui
