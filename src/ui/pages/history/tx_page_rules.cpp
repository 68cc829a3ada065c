/*
 * Turns transaction rows and small facts into the texts, colour tones and list states that the
 * transactions page and its details dialog draw, without drawing anything itself. The sign rule is
 * shared by all of them: shownAmount snaps values smaller than half of 1e-8 to zero, sizeDigits
 * prints the absolute value, and figureSign drops the sign whenever those digits are all zeros.
 * That way list rows, summary cards and the dialog agree on one figure. transactionRowView builds
 * one row from the type label, the confirmation status, the chat badge and the amount and dollar
 * texts. The other functions pick footer text, filter toggles, explorer URLs and the chat sender
 * claim.
 */
#include "ui/pages/history/tx_page_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "i18n/i18n.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Prints one double through a format the caller chooses; snprintf cuts anything past 63
// characters.
std::string formatted(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

// The translated text for key is the format itself, so it must take exactly one int; at most 127
// characters are kept.
std::string formattedCount(const char* key, int n) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), tr(key), n);
    return buf;
}

// Both spellings count as mined, for the details header and for the late "mature" status in
// transactionRowView.
bool isMinedType(const std::string& type) { return type == "generate" || type == "mined"; }

// A move between own addresses in the details dialog: neither in nor out.
const ImVec4 kMoveBlue(0.4f, 0.6f, 0.95f, 1.0f);

// An amount that prints as zero is zero: -0.000000001 or -0.0 would read
// "+-0.00000000".
double shownAmount(double amount) { return std::fabs(amount) < 0.5e-8 ? 0.0 : amount; }

// "%.*f" of the size of a value.
std::string sizeDigits(double value, int decimals) {
    char digits[64];
    // Precision is clamped to 0..16 and the absolute value is printed, so the digits never carry a
    // sign; for example, -1.23456 at 4 decimals gives "1.2346".
    std::snprintf(digits, sizeof(digits), "%.*f", std::clamp(decimals, 0, 16), std::fabs(value));
    return digits;
}

}  // namespace

const char* figureSign(const char* sign, double value, int decimals) {
    const std::string digits = sizeDigits(value, decimals);
    // Decides by the printed digits, not by the value: 0.00004 at 4 decimals prints "0.0000",
    // which is all zeros and dots, so no sign is returned; a null sign also gives "".
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0' || c == '.'; });
    return zero || !sign ? "" : sign;
}

std::string signedFigureText(const char* sign, double value, int decimals) {
    return figureSign(sign, value, decimals) + sizeDigits(value, decimals);
}

std::string transactionAmountText(double amount) {
    const double v = shownAmount(amount);
    // The sign is taken from the snapped value, so -1e-9 becomes 0.0 and gets "+", which
    // figureSign then drops, giving "0.00000000".
    return signedFigureText(v >= 0.0 ? "+" : "-", v, 8);
}

bool isOwnMoveType(const std::string& type) { return type == "shield" || type == "move"; }

std::string transactionRowAmountText(const TransactionRow& row) {
    // An own move prints its size without a sign; the neutral colour in the row view carries its
    // meaning instead.
    if (row.ownMove) return formatted("%.8f", std::fabs(shownAmount(row.amount)));
    return transactionAmountText(row.amount);
}

TransactionInfo transactionRowEntry(const TransactionRow& row) {
    TransactionInfo t;
    t.txid = row.txid;
    t.type = row.type;
    t.amount = row.amount;
    t.timestamp = row.timestamp;
    t.confirmations = row.confirmations;
    t.address = row.address;
    t.from_address = row.from_address;
    t.memo = row.memo;
    t.fee = row.fee;
    return t;
}

const char* confirmationsKey(int confirmations) {
    // Only exactly 1 takes the singular key; 0 and negative counts take the plural one.
    return confirmations == 1 ? "tx_confirmations_one" : "tx_confirmations";
}

std::string transactionDollarText(double amount, double priceUsd) {
    // Written as a negated comparison so that a NaN price also gives no text.
    if (!(priceUsd > 0.0)) return {};
    const double v = std::fabs(amount) * priceUsd;
    // Three precisions keep small values readable: 0.5 at a price of 0.004 is 0.002, printed
    // "$0.002000"; 2 at 3.0 prints "$6.00".
    if (v >= 1.0) return formatted("$%.2f", v);
    if (v >= 0.01) return formatted("$%.4f", v);
    return formatted("$%.6f", v);
}

TransactionRowView transactionRowView(const TransactionRow& row, bool chatTx, double priceUsd) {
    TransactionRowView v;
    const std::string& type = row.type;
    // Any type not listed, including "generate", "mined" and "orphan", falls to the mined label in
    // the warning tone.
    if (type == "receive") {
        v.typeLabelKey = "recv_type";
        v.typeTone = TxTone::Success;
    } else if (type == "send") {
        v.typeLabelKey = "sent_type";
        v.typeTone = TxTone::Error;
    } else if (type == "shield") {
        v.typeLabelKey = "shielded_type";
        v.typeTone = TxTone::Primary;
    } else if (type == "move") {
        v.typeLabelKey = "moved_type";
        v.typeTone = TxTone::Primary;
    } else if (type == "immature") {
        v.typeLabelKey = "immature_type";
        v.typeTone = TxTone::Warning;
    } else {
        v.typeLabelKey = "mined_type";
        v.typeTone = TxTone::Warning;
    }
    v.glyphType = type;

    const int n = row.confirmations;
    // Order matters: orphan wins first, then zero confirmations, then immature before the count
    // thresholds, so an immature row never reads confirmed or mature.
    if (type == "orphan") {
        // A block the chain left: its reward never comes.
        v.statusText = tr("tx_orphaned");
        v.statusTone = TxTone::Error;
    } else if (n == 0) {
        v.statusText = tr("pending");
        v.statusTone = TxTone::Warning;
    } else if (type == "immature") {
        // Not spendable yet: the count tells how far it is, never "Confirmed".
        v.statusText = formattedCount("conf_count", n);
        v.statusTone = TxTone::Warning;
    } else if (n <= 9) {
        v.statusText = formattedCount("conf_count", n);
        v.statusTone = TxTone::Warning;
    } else if (n <= 99 || !isMinedType(type)) {
        v.statusText = tr("confirmed");
        v.statusTone = TxTone::Success;
    } else {
        v.statusText = tr("mature");
        v.statusTone = TxTone::Success;
    }

    // A move's label says what it was; a chat message gets its mark.
    if (chatTx) {
        v.badgeKey = "tx_chat_badge";
        v.badgeTone = TxTone::Secondary;
    }

    // Tested on the snapped amount, so a tiny negative is not coloured as money going out.
    v.amountNonNegative = shownAmount(row.amount) >= 0.0;
    v.amountNeutral = row.ownMove;
    v.amountText = transactionRowAmountText(row);
    v.dollarText = transactionDollarText(row.amount, priceUsd);
    return v;
}

const char* loadingDots(double seconds) {
    static constexpr const char* kDots[] = {"", ".", "..", "..."};
    // Negative times clamp to 0, and each third of a second moves one step, wrapping every four:
    // 1.0 s gives 3, so "..."; 1.5 s gives floor(4.5) = 4, fmod 4 = 0, so "".
    const double thirds = std::floor(std::max(seconds, 0.0) * 3.0);
    return kDots[static_cast<long long>(std::fmod(thirds, 4.0))];
}

TxListState transactionListState(bool connected, std::size_t rawCount, bool loadingTextShown, int filteredCount) {
    // Checked in priority order: no connection hides everything, then an empty raw list means
    // loading or no transactions by the caller's flag, and only then does the filtered count
    // matter.
    if (!connected) return TxListState::NotConnected;
    if (rawCount == 0) return loadingTextShown ? TxListState::Loading : TxListState::NoTransactions;
    if (filteredCount < 1) return TxListState::NoMatching;
    return TxListState::Rows;
}

std::string transactionsFooterText(int filteredCount, int begin, int end, std::size_t rowCount, bool narrowed,
                                   std::size_t leftOut) {
    char buf[256];
    // begin is zero-based and shown one-based: begin 0, end 50 with 120 filtered reads 1–50 of
    // 120; an empty result shows 0 as the first.
    const int first = filteredCount < 1 ? 0 : begin + 1;
    if (narrowed) {
        // The translated formats must take int arguments in this order, which is why the size_t
        // counts are cast.
        std::snprintf(buf, sizeof(buf), tr("showing_transactions_matching"), first, end, filteredCount,
                      static_cast<int>(rowCount));
    } else {
        std::snprintf(buf, sizeof(buf), tr("showing_transactions_all"), first, end, filteredCount);
    }
    std::string text = buf;
    if (leftOut > 0) {
        std::snprintf(buf, sizeof(buf), tr("transactions_left_out"), static_cast<int>(leftOut));
        text += buf;
    }
    return text;
}

std::string summaryCardCountText(int count) { return formattedCount("txs_count", count); }

std::string summaryCardTotalText(const char* sign, double total) {
    return signedFigureText(sign, total, 4) + " QRVX";
}

int toggledTypeFilter(int current, int cardFilter) {
    // Clicking the card whose filter is already on turns filtering off; any other card switches to
    // its own filter.
    return current == cardFilter ? static_cast<int>(TransactionFilterAll) : cardFilter;
}

int summaryCardForFilter(int typeFilter) {
    switch (typeFilter) {
        case TransactionFilterReceived: return 0;
        case TransactionFilterSent: return 1;
        case TransactionFilterMined: return 2;
        default: return -1;
    }
}

std::string expandedRowAfterClick(const std::string& expanded, const std::string& row) {
    // A click on the row that is already open collapses it to "" (none open); any other click
    // opens the clicked row.
    return expanded == row ? std::string() : row;
}

std::string transactionExplorerUrl(std::string_view prefix, std::string_view txid) {
    // Plain concatenation: no separator or encoding is added between the prefix and the txid.
    std::string url(prefix);
    url.append(txid);
    return url;
}

bool explorerSettingBlank(std::string_view prefix) {
    // True when no character other than space, tab, CR or LF is found, which includes an empty
    // prefix.
    return prefix.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// ---- the details dialog ----

TxDetailsLine transactionDetailsHeader(const std::string& type) {
    if (type == "receive") return {tr("tx_received"), ImVec4(0.3f, 0.8f, 0.3f, 1.0f)};
    if (type == "send") return {tr("tx_sent"), ImVec4(0.8f, 0.3f, 0.3f, 1.0f)};
    if (type == "shield") return {tr("tx_shielded"), kMoveBlue};
    if (type == "move") return {tr("tx_moved"), kMoveBlue};
    if (isMinedType(type)) return {tr("tx_mined"), ImVec4(0.3f, 0.6f, 0.9f, 1.0f)};
    if (type == "immature") return {tr("tx_immature"), ImVec4(0.8f, 0.8f, 0.3f, 1.0f)};
    // An unknown type shows its own raw string, untranslated, in grey.
    return {type, ImVec4(0.7f, 0.7f, 0.7f, 1.0f)};
}

TxDetailsLine transactionDetailsConfirmations(int confirmations) {
    if (confirmations == 0) return {tr("pending"), ImVec4(0.8f, 0.6f, 0.0f, 1.0f)};
    // Only 0 and counts of 10 or more are special, so negative counts get yellow as well.
    const ImVec4 colour = confirmations >= 10 ? ImVec4(0.3f, 0.8f, 0.3f, 1.0f) : ImVec4(0.8f, 0.8f, 0.3f, 1.0f);
    return {formattedCount(confirmationsKey(confirmations), confirmations), colour};
}

TxDetailsLine transactionDetailsAmount(double amount, const std::string& type) {
    const double v = shownAmount(amount);
    if (isOwnMoveType(type)) return {formatted("%.8f QRVX", std::fabs(v)), kMoveBlue};
    // A value snapped to zero takes this green branch and prints unsigned as "0.00000000 QRVX".
    if (v >= 0.0) return {signedFigureText("+", v, 8) + " QRVX", ImVec4(0.3f, 0.8f, 0.3f, 1.0f)};
    return {signedFigureText("-", v, 8) + " QRVX", ImVec4(0.8f, 0.3f, 0.3f, 1.0f)};
}

std::string transactionDetailsFee(double fee) {
    // A zero, negative or NaN fee gives empty text, which means no known fee.
    if (!(fee > 0.0)) return {};
    return formatted("%.8f QRVX", fee);
}

std::string transactionDetailsUsdNote(double amount, double priceUsd) {
    if (!(priceUsd > 0.0)) return {};
    // Always two decimals here, unlike the row's dollar text, so very small values print "$0.00".
    return formatted("(~$%.2f USD)", std::fabs(amount) * priceUsd);
}

bool detailsAddressMultiline(std::string_view address) {
    // An address of 51 or more characters goes in a box; one of 50 stays on a single line.
    return address.size() >= kDetailsSingleLineAddressLimit;
}

ChatClaim chatClaimOf(const TransactionRow& row, const chat::ChatMessage* message, const chat::ChatMessageList& messages,
                      const chat::ChatKeyPins& pins) {
    ChatClaim claim;
    // Only received rows that name a peer make a claim; otherwise the address stays empty.
    if (row.type != "receive" || row.chatPeer.empty()) return claim;
    claim.address = row.chatPeer;
    // Verified only when the chat holds the message, its peer is the address this row claims, and
    // chatSenderProven agrees; a null message stops the test before it is dereferenced.
    claim.verified = message && message->peerAddress == row.chatPeer && chat::chatSenderProven(*message, messages, pins);
    return claim;
}

}  // namespace quorvex::ui
