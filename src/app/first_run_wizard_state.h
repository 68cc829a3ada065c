#pragma once
// Working state of the first-run wizard, one per process and never reset: a
// restarted wizard continues with the values of its previous run. Main thread
// except where atomic.
#include <atomic>
#include <string>

struct ImFont;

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

}  // namespace quorvex
