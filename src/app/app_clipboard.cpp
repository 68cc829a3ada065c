// Clipboard auto-clear for copied secrets, payment URIs from the command
// line and the main window's keyboard shortcuts.
#include "app/app.h"

#include "i18n/i18n.h"
#include "ui/theme/skin_manager.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/payment_uri.h"
#include "util/settings.h"

#include <imgui.h>

#include <cstdio>

namespace quorvex {

namespace {

// Copies text to the clipboard and wipes it later only if the clipboard still holds that copy,
// turns a payment URI into a pending send request, and maps each frame's keys to shortcut actions.
// copyToClipboardWithAutoClear records clipboardHash and a clipboardClearAt deadline.
// checkClipboardAutoClear compares that deadline with uiTime and then calls
// clearClipboardIfUnchanged, which resets both fields; a hash of zero means no clear is pending.
// For shortcuts, handleGlobalShortcuts reads ImGui key state into ShortcutKeys, the pure
// decideShortcuts turns it into ShortcutActions, and runShortcutActions applies them to skins,
// effects and settings.
constexpr float kCopiedToastSeconds = 4.0f;

using util::tr;

ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

}  // namespace

// ---- Rules ----

std::uint64_t clipboardHash(std::string_view text) { return util::fnv1a64(text); }

// Ctrl+comma opens Settings even while a text field has focus. Ctrl+Left or Ctrl+Right steps the
// skin only outside text input, and with both arrows pressed Left wins (step -1). F5 refreshes
// with or without modifiers or text input. The arrow toggles need Ctrl and no text input: with
// Shift, Down toggles low-spec mode; without Shift, Down toggles effects and Up toggles the
// gradient. Example: Ctrl+Shift+Up sets nothing.
ShortcutActions decideShortcuts(const ShortcutKeys& k) {
    ShortcutActions a;
    if (k.ctrl) {
        a.openSettings = k.comma;
        if (!k.textInput && (k.left || k.right)) a.skinStep = k.left ? -1 : 1;
    }
    a.refreshAll = k.f5;
    if (!k.ctrl || k.textInput) return a;
    if (k.shift) {
        a.toggleLowSpec = k.down;
    } else {
        a.toggleEffects = k.down;
        a.toggleGradient = k.up;
    }
    return a;
}

// Moves one place with wrap-around; only the sign of step counts, and zero moves forward. An
// out-of-range i is first reduced modulo n. Example: n=3, i=0, step=-1 gives (0+3-1)%3 = 2, and
// i=2, step=1 gives 0. With no skins the result is 0.
std::size_t stepSkinIndex(std::size_t n, std::size_t i, int step) {
    if (n == 0) return 0;
    i %= n;
    return step < 0 ? (i + n - 1) % n : (i + 1) % n;
}

// ---- Clipboard auto-clear ----

void App::copyToClipboardWithAutoClear(const std::string& text) {
    // Without an ImGui context nothing is copied, yet the hash and deadline below are still
    // recorded.
    if (ImGui::GetCurrentContext()) ImGui::SetClipboardText(text.c_str());
    // Empty text stores 0, the no-pending value, and cancels any clear scheduled by an earlier
    // copy.
    clipboardHash = text.empty() ? 0 : quorvex::clipboardHash(text);
    if (text.empty()) {
        clipboardClearAt = 0.0;
        return;
    }
    clipboardClearAt = uiTime() + kClipboardClearSeconds;
    toasts().info(tr("appx_copied_clipboard_autoclears"), kCopiedToastSeconds);
}

void App::checkClipboardAutoClear() {
    if (clipboardClearAt > 0.0 && uiTime() >= clipboardClearAt && clipboardHash != 0) clearClipboardIfUnchanged();
}

void App::clearClipboardIfUnchanged() {
    if (clipboardHash == 0) return;
    if (ImGui::GetCurrentContext()) {
        const char* current = ImGui::GetClipboardText();
        // Only our own copy is wiped; anything the user copied since stays.
        if (current && quorvex::clipboardHash(current) == clipboardHash) ImGui::SetClipboardText("");
    }
    // Both fields reset even when the clipboard no longer matched, so a clipboard the user
    // replaced is not checked again.
    clipboardClearAt = 0.0;
    clipboardHash = 0;
}

// ---- Payment URI ----

void App::handlePaymentUri(const std::string& uri) {
    const util::PaymentURI parsed = util::parsePaymentUri(uri);
    if (!parsed.valid) {
        // An invalid URI only shows the parser's error after the translated prefix; the pending
        // request and the current page stay as they were.
        toasts().error(std::string(tr("appx_invalid_payment_uri_prefix")) + parsed.error);
        return;
    }
    // Replaces any earlier pending request before switching to the Send page.
    pendingPaymentRequest = PaymentRequest{true, parsed.address, parsed.amount, parsed.memo, parsed.label};
    setCurrentPage(NavPage::Send);
    std::string message = tr("appx_payment_request_loaded");
    // The amount is appended with eight decimals only when positive. For example, 1.5 becomes "
    // for 1.50000000" followed by the coin's ticker.
    if (parsed.amount > 0.0) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), " for %.8f QRVX", parsed.amount);
        message += buf;
    }
    toasts().info(message);
}

// ---- Shortcuts ----

void App::handleGlobalShortcuts() {
    if (!ImGui::GetCurrentContext()) return;
    const ImGuiIO& io = ImGui::GetIO();
    ShortcutKeys k;
    k.ctrl = io.KeyCtrl;
    k.shift = io.KeyShift;
    k.textInput = io.WantTextInput;
    // The repeat flag makes a held key fire again at the key-repeat rate, so holding Ctrl+Right
    // keeps cycling skins.
    k.comma = ImGui::IsKeyPressed(ImGuiKey_Comma, true);
    k.left = ImGui::IsKeyPressed(ImGuiKey_LeftArrow, true);
    k.right = ImGui::IsKeyPressed(ImGuiKey_RightArrow, true);
    k.f5 = ImGui::IsKeyPressed(ImGuiKey_F5, true);
    k.down = ImGui::IsKeyPressed(ImGuiKey_DownArrow, true);
    k.up = ImGui::IsKeyPressed(ImGuiKey_UpArrow, true);
    const ShortcutActions actions = decideShortcuts(k);
    if (actions.any()) runShortcutActions(actions);
}

// Applies actions in a fixed order, and several can run in one frame, such as F5 together with
// Ctrl+Down.
void App::runShortcutActions(const ShortcutActions& a) {
    if (a.openSettings) setCurrentPage(NavPage::Settings);

    if (a.skinStep != 0) {
        ui::SkinManager& skins = ui::SkinManager::instance();
        const auto& list = skins.skins();
        if (!list.empty()) {
            // If the active skin id is not in the list, the step starts from index 0: Right goes
            // to the second skin and Left to the last.
            std::size_t i = 0;
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (list[k].id == skins.activeSkinId()) {
                    i = k;
                    break;
                }
            }
            const std::size_t j = stepSkinIndex(list.size(), i, a.skinStep);
            const std::string id = list[j].id;
            const std::string name = list[j].name;
            (void)skins.setActiveSkin(id);
            // The result of setActiveSkin is ignored: the chosen id is saved and the toast is
            // shown either way.
            if (settings) {
                settings->skin_id = id;
                settings->save();
            }
            toasts().info(std::string(tr("appx_theme_prefix")) + name);
        }
    }

    if (a.refreshAll) refreshAllNow();

    if (a.toggleLowSpec) {
        // Both callbacks are required; without them the shortcut only logs, with no toast and no
        // settings change.
        if (!effects.lowSpecMode || !effects.setLowSpecMode) {
            QLOG("[App] Low-spec mode: the effects control is not installed\n");
        } else {
            const bool on = !effects.lowSpecMode();
            effects.setLowSpecMode(on);
            // Enabling forces blur 0, opacity 1 and effects off, but saves only low_spec_mode and
            // window_opacity. blur_multiplier, ui_opacity and theme_effects_enabled therefore keep
            // the values that disabling restores.
            if (on) {
                if (effects.setBlurFromSlider) effects.setBlurFromSlider(0.0f);
                if (effects.setUiOpacity) effects.setUiOpacity(1.0f);
                if (effects.setEffects) effects.setEffects(false, true);
                if (settings) {
                    settings->low_spec_mode = true;
                    settings->window_opacity = 1.0f;
                    settings->save();
                }
                toasts().info(tr("appx_low_spec_mode_enabled"));
            } else {
                // Without settings, disabling only flips the mode and restores no blur, opacity or
                // effects.
                if (settings) {
                    settings->low_spec_mode = false;
                    settings->save();
                    if (effects.setBlurFromSlider) effects.setBlurFromSlider(settings->blur_multiplier);
                    if (effects.setUiOpacity) effects.setUiOpacity(settings->ui_opacity);
                    if (effects.setEffects) {
                        effects.setEffects(settings->theme_effects_enabled, !settings->theme_effects_enabled);
                    }
                }
                toasts().info(tr("appx_low_spec_mode_disabled"));
            }
        }
    }

    if (a.toggleEffects) {
        if (!effects.effectsEnabled || !effects.setEffects) {
            QLOG("[App] Theme effects: the effects control is not installed\n");
        } else {
            const bool old = effects.effectsEnabled();
            // The new state is the negation of the one read from effectsEnabled, and it is
            // persisted to theme_effects_enabled.
            effects.setEffects(!old, old);
            if (settings) {
                settings->theme_effects_enabled = !old;
                settings->save();
            }
            toasts().info(tr(!old ? "appx_theme_effects_enabled" : "appx_theme_effects_disabled"));
        }
    }

    // Without settings nothing happens here, not even a toast.
    if (a.toggleGradient && settings) {
        const bool on = !settings->gradient_background;
        settings->gradient_background = on;
        // Re-applies the skin's images, which reloads the background.
        ui::SkinManager::instance().setGradientMode(on);
        settings->save();
        toasts().info(tr(on ? "appx_simple_background_enabled" : "appx_simple_background_disabled"));
    }
}

void App::refreshAllNow() {
    refreshService.markPageTimersDue();
    fullTransactionRefreshRequested = true;
    addressRefreshRequested = true;
    // -1 differs from any real transaction count, so the next count read cannot equal it.
    lastTransactionCount = -1;
    storeTransactionHistoryCacheNow(true);
}

}  // namespace quorvex
