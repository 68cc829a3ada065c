#pragma once
// The dialog that moves funds between two of the wallet's own addresses,
// opened by dropping one address list row on the centre of another. It
// previews both balances, sends through App::sendTransaction with a fixed
// fee and no memo, and shows the outcome in place. Static state, main thread.
#include <string>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct TransferFundsRequest {
    std::string fromAddress;
    std::string toAddress;
    double fromBalance = 0.0;  // confirmed
    double toBalance = 0.0;
    bool fromShielded = false;
    bool toShielded = false;
};

// The form's sums, pure, decided in whole base units.
struct TransferPreview {
    double value = 0.0;  // the number at the start of the amount text, in whole base units
    bool valid = false;  // value > 0 and the source covers value and fee
    double senderAfter = 0.0;
    double recipientAfter = 0.0;
    bool fullBalance = false;   // valid and the source ends at zero
    bool insufficient = false;  // a positive amount the source can't cover
};
TransferPreview transferPreview(const TransferFundsRequest& request, const char* amountText, double fee);
// The Max amount as the field shows it: the source less the fee, 8 decimals.
std::string maxTransferText(double fromBalance, double fee);
// 0: none, 1: de-shielding warning, 2: shielding notice.
int transferNotice(bool fromShielded, bool toShielded);
// An operation id above 40 characters as its first 20, "..." and its last 10.
std::string shortOperationId(const std::string& id);

class AddressTransferDialog {
public:
    static constexpr double kFee = 0.0001;
    static inline bool open = false;
    static inline App* app = nullptr;
    static inline TransferFundsRequest request;
    static inline double fee = kFee;
    static inline char amountText[64] = {};
    static inline bool sending = false;
    static inline std::string resultText;
    static inline bool succeeded = false;
    // Counts the calls of show: a late answer to an earlier opening's
    // transfer must not show as this form's result.
    static inline unsigned opening = 0;
    // Where the last frame drew Confirm, for tests.
    static inline ImVec2 confirmMin{}, confirmMax{};

    static void show(App* app, const TransferFundsRequest& request);
    static void render();
    static void renderResult();
    static void renderBalanceRow(const std::string& address, double balance, bool shielded, float scale);
    // The send's answer as App::sendTransaction reports it, for the transfer
    // confirmed in opening forOpening (the value of `opening` then).
    static void applyResult(bool ok, const std::string& text, unsigned forOpening);
};

}  // namespace quorvex::ui
