#pragma once
// What the App's own dialogs share: the overlay spec they open with (the
// page-like variant, dismissable through its open flag), Escape to close,
// the busy dots, the error colour, icon rows and the centred pair of dialog
// buttons. Lengths given in dp are multiplied by the effective scale. Main
// thread only, inside an ImGui frame.
#include "ui/widgets/overlay_dialog.h"

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace quorvex::app_dialog {

// The dialogs' error texts.
inline constexpr ImVec4 kErrorColour(0.8f, 0.3f, 0.3f, 1.0f);
// Keys of the other kind and unknown texts.
inline constexpr ImVec4 kAmberColour(0.8f, 0.6f, 0.0f, 1.0f);

// Called with a control's name right after it was drawn (tests aim at it).
using ItemObserver = std::function<void(const char*)>;

// Overlay variant 1 with the title, the open flag (null: cannot be
// dismissed), the width at 100 % and the id suffix; the rest as defaults.
ui::OverlayDialogSpec dialogSpec(const char* title, bool* open, float maxWidth, const char* idSuffix);

// Escape (with key repeat) clears open.
void closeOnEscape(bool& open);

// v dp in pixels.
float dp(float v);

// Busy texts end in "", ".", "..", "..." by floor(3 x UI time) mod 4.
const char* busyDots(double uiTime);
// The text with the busy dots, in colour.
void busyText(const char* text, double uiTime, ImU32 colour);

// The text wrapped at the window's edge in the error colour; nothing when empty.
void errorText(const std::string& text);

// A Material icon (medium icon font) and the text beside it, both in colour.
void iconText(std::uint32_t icon, ImU32 colour, const char* text, bool wrap);

// Two dialog buttons of 130 dp centred on the line; the first may be
// disabled. Each is reported to observe under its name.
struct PairClicks {
    bool first = false;
    bool second = false;
};
PairClicks buttonPair(const char* firstLabel, bool firstEnabled, const char* secondLabel, const ItemObserver& observe,
                      const char* firstName, const char* secondName);

// One button of a row: width at 100 %, enabled, and the name it is reported under.
struct RowButton {
    const char* label;
    float widthDp;
    bool enabled;
    const char* name;
};
// Buttons side by side on one line, centred when asked; the index of the one
// clicked (an enabled one), or -1. Each is reported to observe under its name.
int buttonRow(std::initializer_list<RowButton> buttons, bool centred, const ItemObserver& observe);

// ImU32 colour with its alpha replaced.
ImU32 withAlpha(ImU32 colour, int alpha);

}  // namespace quorvex::app_dialog
