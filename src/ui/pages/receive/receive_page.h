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
    enum View : int { Nothing = 0, Waiting, Skeleton, Card };
    int view = Nothing;
    ImVec2 filterMin, filterMax;  // the three filter segments
    ImVec2 newMin, newMax;
    ImVec2 explorerMin, explorerMax;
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

// The width- and height-following factors without the UI scale.
float receiveHScale(float availWidth);
float receiveVScale(float availHeight);

// The open drop-down's text for the address at index (tests).
std::string receivePickerEntryText(App* app, int index, float width);

}  // namespace quorvex::ui
