/*
 * Implements the send page's decisions on a SendFormState and wallet records: form edits that
 * snapshot before they overwrite, coin and dollar conversions rounded to whole base units,
 * recipient classification, source choice and balance, a cached suggestion list, and the
 * amount-bar arithmetic. Money comparisons and subtractions go through toBaseUnits, so fee plus
 * amount is weighed as integers rather than as doubles. The page calls these each frame with what
 * it reads from WalletState. The only state kept lives in the form passed in, such as the undo
 * fields and the suggestion key.
 */
#include "ui/pages/send/send_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "i18n/i18n.h"
#include "services/record_display.h"
#include "util/address_book.h"
#include "util/amount_address.h"
#include "util/time_format.h"

namespace quorvex::ui::send_rules {

namespace {

constexpr const char* kTicker = "QRVX";
constexpr const char* kDash = "\xE2\x80\x94";  // em dash

using util::fromBaseUnits;
using util::toBaseUnits;

// Formats one double and one string into a 128-byte buffer; snprintf cuts longer output rather
// than overrun it.
std::string printf128(const char* format, double a, const char* b) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

}  // namespace

// ---- Form changes ----

void takeUndoSnapshot(SendFormState& form, double now) {
    copyToBuffer(form.undoFrom, form.fromAddress);
    copyToBuffer(form.undoTo, form.toAddress);
    copyToBuffer(form.undoMemo, form.memo);
    form.undoAmount = form.amount;
    form.undoAmountIsMax = form.amountIsMax;
    form.undoFee = form.fee;
    form.undoFeeTier = form.feeTier;
    form.undoSourceIndex = form.sourceIndex;
    // A stamp of 0 would read as no undo offered, since undoTime uses 0 for that.
    form.undoTime = now;
}

void clearForm(SendFormState& form, double now) {
    // The snapshot comes first so Undo can bring back every value wiped below.
    takeUndoSnapshot(form, now);
    form.fromAddress[0] = '\0';
    form.toAddress[0] = '\0';
    form.memo[0] = '\0';
    form.amount = 0.0;
    form.fee = kDefaultSendFee;
    form.amountIsMax = false;
    // Index -1 with sourceAutoSelected false lets the source picker make its automatic choice
    // again on its next frame.
    form.sourceIndex = -1;
    form.sourceAutoSelected = false;
    form.statusText.clear();
    // Tier 1 and kDefaultSendFee match the defaults SendFormState starts with.
    form.feeTier = 1;
}

void takePaymentRequest(SendFormState& form, std::string_view address, double amount, std::string_view memo,
                        double now) {
    // Snapshots only when something would be lost; a request into an empty form keeps any earlier
    // undo rather than overwrite it with blanks. Source and fee are not checked because nothing
    // here overwrites them.
    if (form.amount > 0.0 || form.toAddress[0] != '\0' || form.memo[0] != '\0') takeUndoSnapshot(form, now);
    copyToBuffer(form.toAddress, address);
    form.amount = amount;
    form.amountIsMax = false;
    copyToBuffer(form.memo, memo);
}

void setFromAddress(SendFormState& form, std::string_view address) {
    copyToBuffer(form.fromAddress, address);
    // Dropping the index makes followSource find the row again from the address instead of keeping
    // a previous source's index.
    form.sourceIndex = -1;
}

void followSource(SendFormState& form, const std::vector<AddressInfo>& addresses, bool listKnown) {
    // Matching is by exact address text; the first matching row gives the index.
    const std::string_view from = form.fromAddress;
    if (from.empty()) {
        form.sourceIndex = -1;
        return;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (addresses[i].address == from) {
            form.sourceIndex = static_cast<int>(i);
            return;
        }
    }
    // The index is unknown from here on, whether the address is kept or dropped below.
    form.sourceIndex = -1;
    // No list of the wallet's own yet: the address may still turn up.
    if (listKnown && !addresses.empty()) form.fromAddress[0] = '\0';
}

void typeAmount(SendFormState& form, double coins, double price) {
    // Example: 0.123456789 coins becomes 0.12345679.
    form.amount = roundCoinAmount(coins);
    form.amountIsMax = false;
    // Without a price the dollar figure keeps its old value rather than being zeroed.
    if (price > 0.0) form.amountUsd = price * form.amount;
}

void typeUsdAmount(SendFormState& form, double usd, double price) {
    form.amountUsd = usd;
    // With no price coinsFromUsd gives 0, so the coin amount is reset.
    form.amount = coinsFromUsd(usd, price);
    form.amountIsMax = false;
}

// ---- Amounts ----

double roundCoinAmount(double coins) {
    // The negated test also sends NaN to 0, since NaN > 0 is false.
    if (!(coins > 0.0)) return 0.0;
    return util::roundToBaseUnits(coins);
}

double coinsFromUsd(double usd, double price) {
    // Example: $10 at a price of 4 gives 2.5 coins; an infinite or NaN dollar value gives 0.
    if (!(price > 0.0) || !std::isfinite(usd)) return 0.0;
    return util::roundToBaseUnits(usd / price);
}

std::string coinOverlayText(double amount, double price) {
    if (!(price > 0.0) || !(amount > 0.0)) return {};
    const double usd = price * amount;
    char buf[64];
    // Below a cent two decimals would print 0.00, so six are used: 0.0004 coins at $5 is $0.002.
    std::snprintf(buf, sizeof buf, usd < 0.01 ? "\xE2\x89\x88 $%.6f" : "\xE2\x89\x88 $%.2f", usd);
    return buf;
}

std::string usdOverlayText(double amount) { return printf128("\xE2\x89\x88 %.8f %s", amount, kTicker); }

bool exceedsAvailable(double amount, double fee, double available) {
    // A zero amount or a balance of 0 or less reports nothing, so an empty field or an unloaded
    // source never warns.
    return amount > 0.0 && available > 0.0 && !coversAmountAndFee(available, amount, fee);
}

bool showsExceedsLine(double amount, double fee, double available, bool submitting, bool succeededShown) {
    if (submitting || succeededShown) return false;
    return exceedsAvailable(amount, fee, available);
}

bool coversAmountAndFee(double balance, double amount, double fee) {
    // Each term is converted before adding: balance 1.0001, amount 1 and fee 0.0001 become
    // 100010000 against 100000000 + 10000, equal, so the send is covered.
    return toBaseUnits(balance) >= toBaseUnits(amount) + toBaseUnits(fee);
}

// ---- Recipient ----

RecipientKind recipientKind(std::string_view text) {
    if (text.empty()) return RecipientKind::Empty;
    // Shielded is tested first, so a text both checks accept counts as shielded.
    if (util::isShieldedAddress(text)) return RecipientKind::Shielded;
    if (util::isTransparentAddress(text)) return RecipientKind::Transparent;
    return RecipientKind::Invalid;
}

RecipientNote recipientNote(std::string_view tested, bool previewActive) {
    switch (recipientKind(tested)) {
        case RecipientKind::Empty: return RecipientNote::None;
        case RecipientKind::Shielded: return RecipientNote::ValidShielded;
        case RecipientKind::Transparent: return RecipientNote::ValidTransparent;
        case RecipientKind::Invalid: break;
    }
    // An invalid text is flagged only when it is not the faded paste preview.
    return previewActive ? RecipientNote::None : RecipientNote::Invalid;
}

bool showsMemoBlock(std::string_view recipient) {
    const RecipientKind kind = recipientKind(recipient);
    // Transparent and invalid recipients hide the memo block.
    return kind == RecipientKind::Empty || kind == RecipientKind::Shielded;
}

std::string trimClipboardText(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlank);
    // All-blank text gives an empty string; otherwise last is at least first, so the kept length
    // is at least 1.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlank);
    return std::string(text.substr(first, last - first + 1));
}

bool offersPastePreview(std::string_view trimmed, bool recipientEmpty) {
    // Only an empty field gets a preview, so a typed recipient is never shadowed by the clipboard.
    return recipientEmpty && util::isValidAddress(trimmed);
}

// ---- Source ----

int autoSourceIndex(const std::vector<AddressInfo>& addresses) {
    // The shared preselection weighs whatever balance it is given; here only
    // confirmed funds count, so an address with unconfirmed funds alone waits.
    std::vector<AddressInfo> confirmed = addresses;
    // The copy lets confirmedBalance stand in as balance without touching the caller's records.
    for (AddressInfo& a : confirmed) a.balance = a.confirmedBalance;
    return indexOfLargestSpendableAddress(confirmed);
}

std::vector<std::size_t> sourceComboIndices(const std::vector<AddressInfo>& addresses) {
    return sortedSpendableAddressIndices(addresses, true);
}

double sourceBalance(const std::vector<AddressInfo>& addresses, std::string_view fromAddress, int sourceIndex) {
    // A set fromAddress wins over sourceIndex; when it matches no row the result is 0, never the
    // balance of the row at sourceIndex.
    if (!fromAddress.empty()) {
        for (const AddressInfo& a : addresses) {
            if (a.address == fromAddress) return a.confirmedBalance;
        }
        return 0.0;
    }
    // The bounds check covers -1 and an index left from a longer list.
    if (sourceIndex >= 0 && static_cast<std::size_t>(sourceIndex) < addresses.size())
        return addresses[static_cast<std::size_t>(sourceIndex)].confirmedBalance;
    return 0.0;
}

std::string formatSourceBalance(double balance, double confirmedBalance) {
    char buf[128];
    // The 1e-9 margin keeps float noise from adding the note; only a real unconfirmed surplus
    // shows it.
    if (balance - confirmedBalance > 1e-9) {
        std::snprintf(buf, sizeof buf, "%.8f %s  (%.8f %s)", balance, kTicker, confirmedBalance,
                      util::tr("send_available_note"));
    } else {
        std::snprintf(buf, sizeof buf, "%.8f %s", balance, kTicker);
    }
    return buf;
}

int addressTruncLength(float width, float divisor, float minimum) {
    // Example: width 400, divisor 8, minimum 20 gives 50; width 100 gives 12.5, raised to 20; the
    // cast drops any fraction.
    const float byWidth = divisor > 0.0f ? width / divisor : minimum;
    return static_cast<int>(std::max(byWidth, minimum));
}

std::string sourceRowLabel(const AddressInfo& entry, int truncLength) {
    char buf[256];
    // Only a type of exactly "shielded" gets [Z]; any other type string shows [T].
    std::snprintf(buf, sizeof buf, "%s %s  %s  %s", entry.type == "shielded" ? "[Z]" : "[T]",
                  util::truncateMiddle(entry.address, truncLength).c_str(), kDash,
                  formatSourceBalance(entry.balance, entry.confirmedBalance).c_str());
    return buf;
}

std::string contactRowLabel(const AddressBookEntry& entry) {
    // Contacts have no type field here, so the tag follows a leading 'z' in the address.
    std::string label = !entry.address.empty() && entry.address[0] == 'z' ? "[Z] " : "[T] ";
    label += entry.label;
    label += "  ";
    label += util::truncateMiddle(entry.address, 24);
    return label;
}

// ---- Suggestions ----

bool wantsSuggestions(std::string_view recipient) {
    // Once the text is a whole address there is nothing to complete, so suggestions stop.
    return recipient.size() >= 2 && !util::isShieldedAddress(recipient) && !util::isTransparentAddress(recipient);
}

std::string suggestionKey(std::string_view recipient, std::size_t transactionCount) {
    // The count in the key makes a new transaction invalidate the cache with the text unchanged,
    // e.g. "ab#12" then "ab#13".
    std::string key(recipient);
    key += '#';
    key += std::to_string(transactionCount);
    return key;
}

std::vector<std::string> findSuggestions(const std::vector<TransactionInfo>& transactions, std::string_view text,
                                         std::size_t max) {
    std::vector<std::string> found;
    for (const TransactionInfo& tx : transactions) {
        // The cap is checked before each row, so scanning stops at max unique addresses; a max of
        // 0 gives none.
        if (found.size() >= max) break;
        if (tx.type != "send" || tx.address.empty()) continue;
        if (tx.address.find(text) == std::string::npos) continue;
        // Duplicates are dropped by a search of the found list, keeping first-seen order.
        if (std::find(found.begin(), found.end(), tx.address) == found.end()) found.push_back(tx.address);
    }
    return found;
}

bool refreshSuggestions(SendFormState& form, const std::vector<TransactionInfo>& transactions, std::size_t max) {
    std::string key = suggestionKey(form.toAddress, transactions.size());
    // An equal key means the cached list still holds; false tells the caller nothing was rebuilt.
    if (key == form.suggestionKey) return false;
    form.suggestionKey = std::move(key);
    form.suggestions = findSuggestions(transactions, form.toAddress, max);
    return true;
}

// ---- Amount bar ----

double amountBarFraction(double amount, double fee, double available) {
    if (!(available > 0.0)) return 0.0;
    // Example: amount 0.5, fee 0.0001, available 1 gives 0.5001; the fee counts, so the Max amount
    // fills the bar.
    const double f = (fee + amount) / available;
    // NaN from a NaN amount or fee is caught here; infinities are left to the clamp.
    if (std::isnan(f)) return 0.0;
    return std::clamp(f, 0.0, 1.0);
}

double maxSendable(double available, double fee) {
    // Integer subtraction floored at 0, so a fee above the balance gives 0.
    return fromBaseUnits(std::max<std::int64_t>(0, toBaseUnits(available) - toBaseUnits(fee)));
}

BarPick amountFromBar(double t, double available, double fee) {
    const double max = maxSendable(available, fee);
    // A drag past the left end gives 0, past the right end exactly the Max; t of exactly 1 also
    // counts as the Max.
    if (t < 0.0) return {0.0, false};
    if (t > 1.0) return {max, true};
    return {util::roundToBaseUnits(t * max), t >= 1.0};
}

BarTone barTone(double fraction, double okBelow, double warnBelow) {
    // Both limits are half-open: a fraction equal to okBelow is Warn, one equal to warnBelow is
    // Over.
    if (fraction < okBelow) return BarTone::Ok;
    if (fraction < warnBelow) return BarTone::Warn;
    return BarTone::Over;
}

// ---- Page ----

bool walletIsEmpty(bool connected, const std::vector<AddressInfo>& addresses) {
    // Disconnected or without addresses the wallet is not called empty, so the card waits for real
    // data; the sum uses total balances, unconfirmed included.
    if (!connected || addresses.empty()) return false;
    std::int64_t sum = 0;
    for (const AddressInfo& a : addresses) sum += toBaseUnits(a.balance);
    return sum <= 0;
}

double syncPercent(double verificationProgress) {
    // NaN fails every comparison, so it is tested by name before the range checks.
    if (std::isnan(verificationProgress) || verificationProgress < 0.0) return 0.0;
    if (verificationProgress > 1.0) return 100.0;
    return verificationProgress * 100.0;
}

// Example: with limit 512 it warns from 511 bytes on, the most the form's buffers hold.
bool memoCounterWarns(std::size_t length, std::size_t limit) { return !(length + 1 < limit); }

std::size_t schemaCount(float value, std::size_t fallback) {
    // The negated test also sends NaN to fallback; the cast truncates, so 4.7 gives 4.
    if (!(value >= 0.0f)) return fallback;
    return static_cast<std::size_t>(value);
}

float minCardHeight(float width, float lg, float md, float d, float v, float s) {
    // About 35% of the width inside the lg margins, less the md padding, clamped to 0..280·s then
    // raised to at least 100·s; the padding, three lg gaps and the larger of 30·v or 26·s are
    // added back.
    float r = 0.35f * (width - 2.0f * lg * d) - 2.0f * md * d;
    r = std::min(std::max(r, 0.0f), 280.0f * s);
    r = std::max(r, 100.0f * s);
    return r + 2.0f * md * d + 3.0f * lg * d + std::max(30.0f * v, 26.0f * s);
}

}  // namespace quorvex::ui::send_rules
