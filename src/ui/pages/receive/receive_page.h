#pragma once
// The receive page: one of the wallet's addresses as a QR code, turned into
// a payment request (amount in coins or dollars, memo for shielded
// addresses), and the latest incoming transactions. Its state lives for the
// whole run. Main thread only.
#include <string>

#include <imgui.h>

#include "ui/pages/receive/receive_rules.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct PaymentRequestState {
    double amount = 0.0;     // coins, never negative
    double amountUsd = 0.0;  // the same in dollars while a price is known
    bool usdMode = false;
    char memo[512] = {};
    std::string qrPayload;  // the text qrTexture encodes
    ImTextureID qrTexture = ImTextureID_Invalid;
};

struct ReceiveSelectionState {
    int selectedIndex = -1;  // into WalletState::addresses
    int filter = receive::FilterAll;
    std::string pendingSelectAddress;
    bool generating = false;
    bool autoSelectedOnce = false;
    receive::FirstSeen firstSeen;
    std::string previewText;
};

// Where the last frame put things (tests).
struct ReceiveLayout {
    enum View : int { Nothing = 0, Waiting, Skeleton, Card, NoAddresses };
    int view = Nothing;
    // NoAddresses: the card's text and its two buttons.
    std::string emptyText;
    ImVec2 newZMin, newZMax, newTMin, newTMax;
    ImVec2 filterMin, filterMax;  // the three filter segments
    ImVec2 newMin, newMax;
    ImVec2 copyMin, copyMax;  // the picker's Copy
    ImVec2 explorerMin, explorerMax;
    // No address passes the picker's filter: the card shows none, and offers
    // to make one of that kind instead of a QR code.
    bool noAddressShown = false;
    ImVec2 offerMin, offerMax;
};
const ReceiveLayout& lastReceiveLayout();
ReceiveLayout& receiveLayoutRecord();

PaymentRequestState& paymentRequestState();
ReceiveSelectionState& receiveSelectionState();
// Back to the start state, the texture released (tests).
void resetReceivePage();

void RenderReceiveTab(App* app);
// The picker rows of the left column, width pixels wide.
void RenderAddressDropdown(App* app, float width);
// Asks the App for a new address of the kind (once at a time); the picker
// selects it when the lists show it.
void requestNewReceiveAddress(App* app, bool shielded);

// The width- and height-following factors without the UI scale.
float receiveHScale(float availWidth);
float receiveVScale(float availHeight);

// The open drop-down's text for the address at index (tests).
std::string receivePickerEntryText(App* app, int index, float width);

}  // namespace quorvex::ui
