#pragma once
// The send page: one payment built from a source address of the wallet, a
// recipient, an amount and a memo, checked as it is typed. The form lives in
// one process-wide SendFormState shared with the confirmation popup. Main
// thread only, inside the page window.
#include <cstddef>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/send/send_action_rules.h"
#include "ui/pages/send/send_rules.h"

namespace quorvex {
class App;
struct WalletState;
}  // namespace quorvex

namespace quorvex::ui {

// The form of the whole run.
SendFormState& sendForm();
// Snapshot for Undo Clear, then the form reset (fee and tier back to their
// defaults) with the automatic source choice re-armed.
void clearSendForm();
// The address list's "send from this address": the form uses the address
// while the closed picker shows its placeholder.
void setSendFromAddress(const std::string& address);
// The screenshot sweep's confirmation-popup surface: demo values and the
// popup open, or the popup closed and the form emptied.
void fillSendFormDemo(bool fill);
using send_rules::formatSourceBalance;

void RenderSendTab(App* app);

// ---- Sections the page places ----
void RenderSendSourcePicker(App* app, float width);
void RenderAddressSuggestions(const WalletState& state, float width);
void RenderAmountBar(ImDrawList* drawList, double available, float width, ImFont* font, double priceUsd);
// True when it drew the empty-wallet card; the page then draws nothing else.
bool RenderSendWalletEmpty(App* app, ImDrawList* drawList, float width);

// ---- Slots of the action row, the status card and the recent sends ----
void RenderSendActions(App* app, float width, float vScale, bool recipientValid, double sourceBalance);
// True when it showed its progress or success card. The App gives the UI
// clock the send result stamps its times with.
bool RenderSendProgressOverlay(App* app, ImDrawList* drawList, float x, float y, float width, ImFont* body2,
                               ImFont* caption, float cardBottom);
void RenderRecentSends(const WalletState& state, float width, ImFont* caption, App* app);

// Where the page put its parts in its latest frame (screen coordinates), for
// the screenshot sweep and for tests that click them.
struct SendPageRecord {
    bool syncBanner = false;
    bool walletEmptyCard = false;
    bool formCard = false;
    bool memoBlock = false;
    bool exceedsLine = false;
    bool suggestionList = false;
    send_rules::RecipientNote recipientNote = send_rules::RecipientNote::None;
    ImVec2 cardMin, cardMax;
    ImVec2 sourceComboMin, sourceComboMax;
    ImVec2 recipientMin, recipientMax;
    ImVec2 pasteMin, pasteMax;
    ImVec2 contactsMin, contactsMax;
    ImVec2 amountMin, amountMax;
    ImVec2 toggleMin, toggleMax;
    ImVec2 barMin, barMax;
    ImVec2 maxMin, maxMax;
    ImVec2 memoMin, memoMax;
    ImVec2 receiveButtonMin, receiveButtonMax;
    // Action row, status card and recent sends.
    send_rules::ReviewBlock reviewBlock = send_rules::ReviewBlock::None;
    ImVec2 reviewMin, reviewMax;
    ImVec2 cancelMin, cancelMax;
    bool clearPopup = false;
    ImVec2 yesClearMin, yesClearMax;
    ImVec2 keepMin, keepMax;
    bool undoButton = false;
    ImVec2 undoMin, undoMax;
    send_rules::StatusCard statusCard = send_rules::StatusCard::None;
    std::string txidLine;
    ImVec2 copyTxidMin, copyTxidMax;
    ImVec2 errorMin, errorMax;
    ImVec2 copyErrorMin, copyErrorMax;
    ImVec2 dismissMin, dismissMax;
    std::size_t recentRows = 0;
    // The recent sends as drawn: recipient and amount texts, newest first.
    std::vector<std::string> recentAddresses;
    std::vector<std::string> recentAmounts;
};
const SendPageRecord& lastSendPage();

// ---- Confirmation popup ----
// Drawn every frame in the App's dialog order; nothing unless the form's
// showConfirm is set. Confirm hands the payment to App::sendTransaction.
void RenderSendConfirmPopup(App* app);

// What the popup showed in its latest frame (screen coordinates).
struct SendConfirmRecord {
    bool open = false;
    std::string fromLine;  // the FROM card's text
    ImVec2 tierMin[send_rules::kFeeTierCount], tierMax[send_rules::kFeeTierCount];
    ImVec2 confirmMin, confirmMax;
    ImVec2 cancelMin, cancelMax;
    bool memoShown = false;
    bool usdShown = false;
    bool sendingLine = false;
    double total = 0.0;
};
const SendConfirmRecord& lastSendConfirm();

}  // namespace quorvex::ui
