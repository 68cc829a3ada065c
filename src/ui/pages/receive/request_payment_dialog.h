#pragma once
// The request-payment dialog: pick one of the wallet's addresses, add an
// amount, a label and (shielded only) a memo, and get the payment URI as text
// and QR code. Static state, main thread only.
#include <string>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

class RequestPaymentDialog {
public:
    // Opens and resets: no amount, label or memo; address preselected when given.
    static void show(const std::string& address);
    static bool isOpen();
    static void close();
    static void render(App* app);

    // For tests and the sweep.
    static const std::string& uri();
    static std::string address();
    static std::string memo();
    static ImTextureID texture();
    static void setAmount(double amount);
    static void setMemo(const std::string& memo);
    static void selectAddress(const std::string& address);
};

}  // namespace quorvex::ui
