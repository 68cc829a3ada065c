#pragma once
// The dialog that asks the node whether a typed address is valid and whether
// this wallet owns it. Opened by the settings page and the screenshot sweep;
// the App draws it every frame. Static state, main thread only.
#include <string>

#include <imgui.h>

#include "ui/pages/dialogs/validate_address_rules.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

class ValidateAddressDialog {
public:
    // Opens with an empty input and no result.
    static void show();
    static bool isOpen();
    // Closes; the input and any result stay until the next show().
    static void close();
    // Draws the dialog while open; Validate posts validateaddress on the
    // App's main worker.
    static void render(App* app);

    // For tests and the sweep.
    static const char* input();
    static void setInput(const std::string& text);
    static bool isValidating();
    static bool hasResult();
    // The result shown (meaningful while hasResult()) and its kind's text.
    static const validate_address::Reply& reply();
    static const std::string& typeText();
    // Applies a finished check as the worker's answer would.
    static void applyReply(const validate_address::Reply& reply, validate_address::AddressKind kind);

    // Where the last frame drew the field and the buttons, for tests.
    struct HitAreas {
        ImVec2 inputMin, inputMax;
        ImVec2 validateMin, validateMax;
        ImVec2 pasteMin, pasteMax;
        ImVec2 closeMin, closeMax;
    };
    static const HitAreas& hitAreas();
};

}  // namespace quorvex::ui
