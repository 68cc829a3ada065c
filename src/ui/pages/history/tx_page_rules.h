#pragma once
// What the transactions page, its rows and the details dialog decide, apart
// from drawing: a row's labels, status, badge and amount texts; the list's
// empty states and footer; the summary cards' filter toggle; the details
// dialog's header, confirmation colour and field rules. Pure functions over
// small facts (the texts go through the translation table).
#include <cstddef>
#include <string>
#include <string_view>

#include <imgui.h>

#include "chat/chat_messages.h"
#include "ui/pages/history/tx_model.h"

namespace quorvex::ui {

// Colour roles of the scheme a row uses.
enum class TxTone { Success, Error, Warning, Primary, Secondary };

// One row as the list shows it.
struct TransactionRowView {
    const char* typeLabelKey = "mined_type";
    TxTone typeTone = TxTone::Warning;
    // The glyph's type: "send" (also for "shield"), "receive" or the row's own.
    std::string glyphType;
    std::string statusText;
    TxTone statusTone = TxTone::Warning;
    const char* badgeKey = nullptr;  // null: no badge
    TxTone badgeTone = TxTone::Primary;
    std::string amountText;          // "+%.8f" above 0, else "%.8f"; unsigned for a move or zero
    bool amountNonNegative = true;
    bool amountNeutral = false;      // a move between own addresses: neither in nor out
    std::string dollarText;          // empty while no price is known
};

// sign + "%.*f" of the size of value, the sign left off when the figure
// prints as zero: nothing is no money in or out (0.0000, never -0.0000).
std::string signedFigureText(const char* sign, double value, int decimals);
// The sign that text starts with: sign, or "" for a figure that prints as zero.
const char* figureSign(const char* sign, double value, int decimals);

// The row's view; chatTx: its txid is one of the chat's messages.
TransactionRowView transactionRowView(const TransactionRow& row, bool chatTx, double priceUsd);
// "+%.8f" above 0, "%.8f" below; an amount that prints as zero has no sign
// (never "+0.00000000" or "-0.00000000").
std::string transactionAmountText(double amount);
// A row's amount: a move between own addresses shows what moved, "%.8f"
// without a sign (no money came or went but its fee); others as above.
std::string transactionRowAmountText(const TransactionRow& row);
// The wallet entry the details dialog shows for a row: the row itself, so
// the dialog and the list tell one amount with one sign.
TransactionInfo transactionRowEntry(const TransactionRow& row);
// The confirmations text's key: the singular one for 1.
const char* confirmationsKey(int confirmations);
// |amount| x price as "$%.2f" from 1, "$%.4f" from 0.01, else "$%.6f";
// empty when the price is 0 or less.
std::string transactionDollarText(double amount, double priceUsd);

// The dots after the loading text: "", ".", "..", "..." by whole thirds of a
// second of UI time.
const char* loadingDots(double seconds);

// What the list region shows.
enum class TxListState { NotConnected, Loading, NoTransactions, NoMatching, Rows };
TxListState transactionListState(bool connected, std::size_t rawCount, bool loadingTextShown, int filteredCount);

// "Showing a–b of n transactions" over all rows, or "Showing a–b of n
// matching transactions (m in all)" while a filter or search narrows them;
// 0–0 when nothing passes. Rows left out for impossible amounts are told
// after it.
std::string transactionsFooterText(int filteredCount, int begin, int end, std::size_t rowCount, bool narrowed,
                                   std::size_t leftOut);

// A summary card's count line and total: "%d txs" and "%s%.4f QRVX", the
// sign left off a total that prints as zero.
std::string summaryCardCountText(int count);
std::string summaryCardTotalText(const char* sign, double total);

// A summary card's click: its filter, or All when that filter is already on.
int toggledTypeFilter(int current, int cardFilter);
// The card (0 RECEIVED, 1 SENT, 2 MINED) whose accent bar a filter shows;
// -1 for All, Chat and anything else.
int summaryCardForFilter(int typeFilter);

// A row click: collapses the expanded row, else expands this one. Rows are
// known by their identity (transactionRowIdentity), so an open detail stays
// with its transaction when new rows arrive; "" is none.
std::string expandedRowAfterClick(const std::string& expanded, const std::string& row);

// The explorer page of a transaction: the setting's prefix and the txid.
std::string transactionExplorerUrl(std::string_view prefix, std::string_view txid);
// A setting of only spaces, tabs, CR and LF (or nothing) counts as unset.
bool explorerSettingBlank(std::string_view prefix);

// ---- the details dialog ----

struct TxDetailsLine {
    std::string text;
    ImVec4 colour;
};
// "RECEIVED", "SENT", "SHIELDED", "MOVED", "MINED", "IMMATURE" or the type
// itself, in their colours.
TxDetailsLine transactionDetailsHeader(const std::string& type);
// "Pending" (orange) at 0; "%d confirmations" in yellow below 10 (and for a
// negative count), in green from 10.
TxDetailsLine transactionDetailsConfirmations(int confirmations);
// "+%.8f QRVX" in green from 0 ("%.8f" without a sign for what prints as
// zero), "%.8f QRVX" in red below; for a move between own addresses
// ("shield", "move") "%.8f QRVX" unsigned in blue.
TxDetailsLine transactionDetailsAmount(double amount, const std::string& type = {});
// "%.8f QRVX" of a known fee; empty when none is known.
std::string transactionDetailsFee(double fee);
// The moves between own addresses.
bool isOwnMoveType(const std::string& type);
// "(~$%.2f USD)" of |amount| x price; empty when no price is known.
std::string transactionDetailsUsdNote(double amount, double priceUsd);

// ---- a received chat message's sender ----

// The sender a received chat row names: the reply address its header claims,
// and whether the chat proved it (chat::chatSenderProven, the chat page's
// rule). A message the chat does not hold (message null) proves nothing.
struct ChatClaim {
    std::string address;  // empty: the row names no sender
    bool verified = false;
};
ChatClaim chatClaimOf(const TransactionRow& row, const chat::ChatMessage* message, const chat::ChatMessageList& messages,
                      const chat::ChatKeyPins& pins);

// Addresses shorter than this stay on one line; longer ones get a box.
inline constexpr std::size_t kDetailsSingleLineAddressLimit = 51;
bool detailsAddressMultiline(std::string_view address);

}  // namespace quorvex::ui
