#pragma once
// The dialog that moves the wallet's own funds into one of its shielded
// addresses: coinbase shielding (z_shieldcoinbase) or merging inputs
// (z_mergetoaddress), the latter also as "consolidate". Opened by the
// settings page, the large-wallet toast and the screenshot sweep; the App
// draws it every frame. Static state, main thread only.
#include <string>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "ui/pages/dialogs/shield_rules.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

class ShieldDialog {
public:
    // Resets the form and opens in mode 0 (shield) or 1 (merge).
    static void open(int mode);
    static void openShieldFrom(const std::string& fromAddress);
    static void openMerge();
    static void openConsolidate();
    // Closes and forgets the status and operation; the form stays until the next open.
    static void close();
    static void render(App* app);

    // For tests and the sweep.
    static bool isOpen();
    static int mode();
    static bool consolidate();
    static int source();
    static void setSource(int source);
    static const char* fromAddress();
    static const char* toAddress();
    static double fee();
    static int inputLimit();
    static void setInputLimit(int limit);
    static const std::string& statusText();
    static const std::string& operationId();
    static bool isSubmitting();
    static bool isDone();
    static bool inConfirmStep();
    static bool isCreatingAddress();
    static bool scopeLoaded();
    static bool scopeLoading();
    // Worker answers, applied as their main-thread callbacks would.
    static void applyScopeResult(const shield::InputTally& tally);
    static void applySubmission(const nlohmann::json& result, const std::string& error);
    static void applyPollResult(const nlohmann::json& result, const std::string& error);
    static void applyNewAddress(const std::string& address, const std::string& error);

    // Where the last frame drew the controls, for tests.
    struct HitAreas {
        ImVec2 mainMin, mainMax;
        ImVec2 secondMin, secondMax;
        ImVec2 createMin, createMax;  // zero while not drawn
        ImVec2 advancedMin, advancedMax;
        ImVec2 feeMin, feeMax;        // zero while collapsed
        ImVec2 limitMin, limitMax;
        bool mainEnabled = false;
        bool noAddressHint = false;
        bool batchWarning = false;
        std::string tooltip;  // the main button's tooltip shown this frame, else empty
    };
    static const HitAreas& hitAreas();
};

}  // namespace quorvex::ui
