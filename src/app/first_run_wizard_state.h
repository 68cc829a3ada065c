#pragma once
// Working state of the first-run wizard, one per process and never reset: a
// restarted wizard continues with the values of its previous run. Main thread
// except where atomic.
#include <atomic>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include <imgui.h>

namespace quorvex {

struct FirstRunWizardState {
    // Window layout, in pixels.
    float scrollOffset = 0.0f;
    float contentHeight = 0.0f;  // measured in the previous frame
    float appearanceCardMinHeight = 0.0f;
    float bootstrapCardMinHeight = 0.0f;

    // Appearance step.
    bool initialised = false;  // the values were read from the settings
    float acrylicLevel = 0.0f;
    bool themeEffects = true;
    float uiOpacity = 1.0f;
    bool lowSpec = false;
    bool scanline = true;
    std::string balanceLayoutId;
    int languageIndex = 0;
    // Put aside while low-spec mode is on.
    bool lowSpecSaved = false;
    float savedAcrylicLevel = 0.0f;
    bool savedThemeEffects = true;
    float savedUiOpacity = 1.0f;
    bool savedScanline = true;

    // Bootstrap and Encryption steps.
    std::atomic<bool> externalCheckRunning{false};
    std::atomic<bool> externalNodeDetected{false};
    double lastExternalCheck = 0.0;
    bool nodeStartRequested = false;
    bool skipArmed = false;
    // The stop's final text stays under the warning until this UI time.
    bool externalStopSeen = false;
    double externalStopResultUntil = 0.0;
    // The failure view's text, taken from the failed download.
    std::string bootstrapFailureText;
    // Told every text the step cards draw (tests).
    std::function<void(const char*)> textObserver;
};

// The process-wide instance, created on first use.
FirstRunWizardState& firstRunWizardState();

// Fonts of every wizard card: the schema's first-run labels with their
// Typography fallbacks.
struct WizardFonts {
    ImFont* title = nullptr;
    ImFont* subtitle = nullptr;
    ImFont* caption = nullptr;
    ImFont* icon = nullptr;
};
WizardFonts wizardFonts();

// ---- Drawing helpers of the step cards (app_wizard.cpp) ----

// What the step cards draw with.
struct WizardCardStyle {
    float u = 1.0f;  // the layout unit
    WizardFonts fonts;
    float subtitle = 0.0f;  // the subtitle and caption fonts' sizes
    float caption = 0.0f;
    ImU32 text = 0;       // onSurface
    ImU32 secondary = 0;  // onSurface at alpha 180
};
WizardCardStyle wizardCardStyle();

ImU32 wizardAlpha(ImU32 colour, int alpha);
// Text on the window draw list, wrapped at wrapWidth (0: one line); returns its height.
float wizardText(ImFont* font, ImVec2 pos, ImU32 colour, const char* text, float wrapWidth = 0.0f);

struct WizardButtonStyle {
    bool custom = false;  // false: the toolkit's default colours
    ImU32 button = 0, hovered = 0, text = 0;
};
WizardButtonStyle wizardPrimaryButtonStyle();  // primary, primaryVariant, onPrimary

// Where the wizard drew its controls in the last frame, by id.
using WizardControlRects = std::unordered_map<std::string, std::pair<ImVec2, ImVec2>>;
// A button in the Button font, rounding 8u, with the toolkit's surface over
// it; recorded under id. A disabled one is grey at half alpha and never pressed.
bool wizardButton(WizardControlRects& rects, const char* label, const char* id, ImVec2 pos, ImVec2 size,
                  const WizardButtonStyle& style, bool enabled = true);

}  // namespace quorvex
