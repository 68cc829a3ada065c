// The lock screen: one full-window window in place of the pages while the
// wallet is encrypted and locked. It only collects the passphrase or the PIN
// and shows where an attempt stands; app_lock.cpp does the unlocking, the
// counting and the lockout.
#include "app/app.h"

#include "app/lock_rules.h"
#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/widget_fonts.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace quorvex {

namespace {

using util::tr;

constexpr const char* kSection = "screens.lock-screen";
constexpr const char* kPinGlyph = "\xee\x82\xbc";         // U+E0BC
constexpr const char* kPassphraseGlyph = "\xef\x81\x82";  // U+F042

float extraNumber(const ui::ElementStyle& style, const char* key) {
    const auto it = style.extraNumbers.find(key);
    return it == style.extraNumbers.end() ? -1.0f : it->second;
}

float positiveOr(float value, float fallback) { return value > 0.0f ? value : fallback; }

ImFont* labelFont(const char* key, ui::TypeStyle fallback) {
    ui::UISchema& schema = ui::UISchema::instance();
    ImFont* font = schema.resolveFont(schema.label(kSection, key).font);
    return font ? font : ui::Typography::instance().getFont(fallback);
}


// Text centred across the window at height y, in the font at its own size.
ImVec2 textCentred(ImDrawList* dl, ImFont* font, float y, ImU32 colour, const char* text) {
    const ImVec2 size = ui::CalcTextSizeIn(font, text);
    const ImVec2 pos(ImGui::GetWindowPos().x + (ImGui::GetWindowWidth() - size.x) * 0.5f, y);
    dl->AddText(font, ui::FontDrawSize(font), pos, colour, text);
    return size;
}

// Text wrapped to wrap, each line centred across the window from height y;
// returns the height taken. With draw false it only measures.
float wrappedCentred(ImDrawList* dl, ImFont* font, float y, ImU32 colour, const std::string& text, float wrap,
                     bool draw) {
    const float size = ui::FontDrawSize(font);
    const float lineHeight = ui::CalcTextSizeIn(font, "Ag").y;
    const char* p = text.c_str();
    const char* const end = p + text.size();
    float height = 0.0f;
    while (p < end) {
        const char* lineEnd = font->CalcWordWrapPosition(size, p, end, wrap);
        if (lineEnd <= p) lineEnd = p + 1;  // one byte at least: the loop always moves on
        if (draw) {
            const ImVec2 lineSize = ui::CalcTextSizeIn(font, p, lineEnd);
            dl->AddText(font, size, ImVec2(ImGui::GetWindowPos().x + (ImGui::GetWindowWidth() - lineSize.x) * 0.5f, y + height),
                        colour, p, lineEnd);
        }
        height += lineHeight;
        p = lineEnd;
        while (p < end && (*p == ' ' || *p == '\n')) ++p;
    }
    return height;
}

// Only digits reach the PIN field.
int digitsOnly(ImGuiInputTextCallbackData* data) { return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1; }

}  // namespace

void App::renderLockScreen() {
    const float s = ui::Layout::currentEffectiveScale();
    const float dt = ImGui::GetIO().DeltaTime;
    ui::UISchema& schema = ui::UISchema::instance();
    const ui::ColorScheme& scheme = ui::GetColorScheme();

    // 1. The window over the work area; its blocker swallows the clicks that
    // were meant for the page underneath, yet lets the controls above it hover.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    // The encrypt dialog's PIN step comes right after the wallet locks and is
    // drawn over the screen: it keeps the focus, or the two would take it from
    // each other every frame and no field or button of the step would work.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) && !encryptDialogOpen)
        ImGui::SetNextWindowFocus();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    const bool visible = ImGui::Begin("##LockOverlay", nullptr, kFlags);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    if (!visible) {
        ImGui::End();
        return;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 winPos = ImGui::GetWindowPos();
    const ImVec2 winSize = ImGui::GetWindowSize();
    ImGui::SetCursorScreenPos(winPos);
    ImGui::SetNextItemAllowOverlap();
    ImGui::InvisibleButton("##LockInputBlocker", winSize,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);

    // 2. Backdrop: opaque, blurred once the back end has a capture.
    ui::DrawModalBackdrop(dl, "##LockScreen");

    // 3. Card, taller by the lines about sends that wait for the unlock.
    const ui::ElementStyle& card = schema.get(kSection, "card");
    const float cardW = positiveOr(extraNumber(card, "width"), 400.0f) * s;
    ImFont* smallFont = labelFont("error-text", ui::TypeStyle::Caption);
    const float smallSize = ui::FontDrawSize(smallFont);
    std::vector<double> waitingAmounts;
    waitingAmounts.reserve(sendsAwaitingUnlock.size());
    for (const ZSendManyRequest& request : sendsAwaitingUnlock) waitingAmounts.push_back(request.amount);
    const std::string waiting = lock_rules::waitingSendsText(
        lock_rules::waitingSends(waitingAmounts), tr("sec_send_waits_for_unlock"), tr("sec_sends_wait_for_unlock"));
    const char* cancelLabel = tr(waitingAmounts.size() > 1 ? "sec_cancel_waiting_sends" : "sec_cancel_waiting_send");
    const float waitingWrap = cardW - 48.0f * s;
    float waitingHeight = 0.0f;
    if (!waiting.empty()) {
        waitingHeight = wrappedCentred(dl, smallFont, 0.0f, 0, waiting, waitingWrap, false) + 8.0f * s +
                        ui::CalcTextSizeIn(smallFont, cancelLabel).y + 16.0f * s;
    }
    const float cardH = positiveOr(card.height, 320.0f) * s + waitingHeight;
    const ImVec2 cardMin(winPos.x + (winSize.x - cardW) * 0.5f, winPos.y + (winSize.y - cardH) * 0.5f);
    ui::GlassPanelSpec panel;
    panel.rounding = 16.0f * s;
    panel.fillAlpha = 35;
    panel.borderAlpha = 50;
    panel.borderWidth = 1.0f;
    ui::DrawGlassPanel(dl, cardMin, ImVec2(cardMin.x + cardW, cardMin.y + cardH), panel);

    // 4. Logo.
    float y = cardMin.y + 24.0f * s;
    const float logoSize = (schema.get(kSection, "logo").size < 0.0f ? 64.0f : schema.get(kSection, "logo").size) * s;
    // The theme's header logo, else the program's own drawn from its SVG.
    const bool header = headerLogoTexture != ImTextureID_Invalid;
    const ImTextureID logo = header ? headerLogoTexture : smallLogoTexture;
    const int logoW = header ? headerLogoWidth : smallLogoWidth;
    const int logoH = header ? headerLogoHeight : smallLogoHeight;
    if (logo != ImTextureID_Invalid) {
        const float w = logoH < 1 ? logoSize : logoSize * static_cast<float>(logoW) / static_cast<float>(logoH);
        const ImVec2 min(winPos.x + (winSize.x - w) * 0.5f, y);
        dl->AddImage(ImTextureRef(logo), min, ImVec2(min.x + w, min.y + logoSize));
    }
    y += logoSize + 16.0f * s;

    // 5. Title.
    ImFont* titleFont = labelFont("title", ui::TypeStyle::H5);
    y += textCentred(dl, titleFont, y, scheme.onSurface, tr("sec_wallet_locked_title")).y + 20.0f * s;

    // The user's send that the node turned away while locked goes out after
    // the unlock: said here, with a way to drop it instead.
    lockScreenHitAreas.cancelSendMin = lockScreenHitAreas.cancelSendMax = ImVec2(0.0f, 0.0f);
    if (!waiting.empty()) {
        y += wrappedCentred(dl, smallFont, y, scheme.warning, waiting, waitingWrap, true) + 8.0f * s;
        const ImVec2 linkSize = ui::CalcTextSizeIn(smallFont, cancelLabel);
        const ImVec2 linkPos(winPos.x + (winSize.x - linkSize.x) * 0.5f, y);
        dl->AddText(smallFont, smallSize, linkPos, scheme.error, cancelLabel);
        ImGui::SetCursorScreenPos(linkPos);
        if (ImGui::InvisibleButton("##cancel_waiting_send",
                                   ImVec2(std::max(linkSize.x, 1.0f), std::max(linkSize.y, 1.0f)))) {
            cancelSendsAwaitingUnlock();
            // The click took the keys from the field; the screen still waits for them.
            lockInputFocused = false;
        }
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        lockScreenHitAreas.cancelSendMin = ImGui::GetItemRectMin();
        lockScreenHitAreas.cancelSendMax = ImGui::GetItemRectMax();
        y += linkSize.y + 16.0f * s;
    }

    // 6. Lockout countdown, running only while the screen is drawn.
    if (unlockLockoutRemaining > 0.0f) {
        unlockLockoutRemaining = std::max(0.0f, unlockLockoutRemaining - dt);
        char line[128];
        std::snprintf(line, sizeof(line), tr("sec_too_many_attempts_wait"), static_cast<double>(unlockLockoutRemaining));
        textCentred(dl, smallFont, y, scheme.warning, line);
        y += smallSize + 12.0f * s;
    }

    // 7. Mode line and the link that switches modes, only with a PIN vault.
    const bool vaultPresent = hasPinVault();
    if (!vaultPresent) lockScreenPinMode = false;
    const bool pinMode = vaultPresent && lockScreenPinMode;
    lockScreenHitAreas.modeLinkMin = lockScreenHitAreas.modeLinkMax = ImVec2(0.0f, 0.0f);
    if (vaultPresent) {
        ImFont* glyphFont = ui::IconFont(ui::IconSize::Small);
        const char* glyph = pinMode ? kPinGlyph : kPassphraseGlyph;
        const char* label = pinMode ? " PIN" : tr("sec_mode_passphrase");
        const ImVec2 glyphSize = ui::CalcTextSizeIn(glyphFont, glyph);
        const ImVec2 labelSize = ui::CalcTextSizeIn(smallFont, label);
        const float lineH = std::max(glyphSize.y, labelSize.y);
        const float x0 = winPos.x + (winSize.x - glyphSize.x - labelSize.x) * 0.5f;
        const ImU32 dim = IM_COL32(255, 255, 255, 120);
        dl->AddText(glyphFont, ui::FontDrawSize(glyphFont), ImVec2(x0, y + (lineH - glyphSize.y) * 0.5f), dim, glyph);
        dl->AddText(smallFont, smallSize, ImVec2(x0 + glyphSize.x, y + (lineH - labelSize.y) * 0.5f), dim, label);

        const float linkTop = y + lineH + 8.0f * s;
        const char* link = pinMode ? tr("sec_use_passphrase_instead") : tr("sec_use_pin_instead");
        const ImVec2 linkSize = ui::CalcTextSizeIn(smallFont, link);
        const ImVec2 linkPos(winPos.x + (winSize.x - linkSize.x) * 0.5f, linkTop);
        dl->AddText(smallFont, smallSize, linkPos, scheme.primary, link);
        ImGui::SetCursorScreenPos(linkPos);
        if (ImGui::InvisibleButton("##switch_mode", ImVec2(std::max(linkSize.x, 1.0f), std::max(linkSize.y, 1.0f)))) {
            lockScreenPinMode = !lockScreenPinMode;
            wipeLockInputs();
            unlockErrorText.clear();
            lockInputFocused = false;
        }
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        lockScreenHitAreas.modeLinkMin = ImGui::GetItemRectMin();
        lockScreenHitAreas.modeLinkMax = ImGui::GetItemRectMax();
        y = linkTop + smallSize + 12.0f * s;
    }

    // 8. Whether Enter and the button act.
    const bool allowed = lock_rules::submissionAllowed(unlockLockoutRemaining, lockUnlockBusy);

    // 9. The input.
    const float inputW = positiveOr(extraNumber(schema.get(kSection, "input"), "width"), 320.0f) * s;
    ImGui::SetCursorScreenPos(ImVec2(winPos.x + (winSize.x - inputW) * 0.5f, y));
    ImGui::SetNextItemWidth(inputW);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f * s);
    // Asked while the screen is on top, until the field really holds the
    // keys: a screen that appears under another window gets them once it is
    // uncovered.
    if (!lockInputFocused && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
        ImGui::SetKeyboardFocusHere();
    // The link may have switched the mode above.
    const bool usePin = vaultPresent && lockScreenPinMode;
    const bool enter =
        usePin ? ui::SecretInputText("##lock_pin", lockPinInput, sizeof(lockPinInput),
                                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_CharsDecimal |
                                         ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_EnterReturnsTrue,
                                     digitsOnly)
               : ui::SecretInputText("##lock_pass", lockPassphraseInput, sizeof(lockPassphraseInput),
                                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopStyleVar();
    if (ImGui::IsItemActive()) lockInputFocused = true;
    lockScreenHitAreas.inputMin = ImGui::GetItemRectMin();
    lockScreenHitAreas.inputMax = ImGui::GetItemRectMax();
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
        dl->AddRect(lockScreenHitAreas.inputMin, lockScreenHitAreas.inputMax, scheme.primary, 6.0f * s, 0, 2.0f);
    }
    y += 52.0f * s;

    // 10. The last failure, for as long as its timer runs.
    const float gap = smallSize + 8.0f * s;
    if (!unlockErrorText.empty() && unlockErrorTimer > 0.0f) {
        unlockErrorTimer -= dt;
        textCentred(dl, smallFont, y, scheme.error, unlockErrorText.c_str());
        y += gap;
    }

    // 11. Busy dots.
    if (lockUnlockBusy) {
        char line[64];
        std::snprintf(line, sizeof(line), tr("sec_unlocking_fmt"), lock_rules::unlockingDots(ImGui::GetTime()));
        textCentred(dl, smallFont, y, scheme.primary, line);
    }

    // 12. The button.
    const ui::ElementStyle& buttonStyle = schema.get(kSection, "unlock-button");
    const ImVec2 buttonSize(positiveOr(extraNumber(buttonStyle, "width"), 320.0f) * s,
                            positiveOr(buttonStyle.height, 44.0f) * s);
    ImGui::SetCursorScreenPos(ImVec2(winPos.x + (winSize.x - buttonSize.x) * 0.5f, y + gap));
    ImGui::PushStyleColor(ImGuiCol_Button, scheme.primary);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, scheme.primaryVariant);
    ImGui::PushStyleColor(ImGuiCol_Text, scheme.onPrimary);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f * s);
    ImGui::BeginDisabled(!allowed);
    const bool clicked = ui::GlassButton(tr("sec_unlock_button"), buttonSize);
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    lockScreenHitAreas.buttonMin = ImGui::GetItemRectMin();
    lockScreenHitAreas.buttonMax = ImGui::GetItemRectMax();

    // 13. Submit.
    if (enter || clicked) {
        lock_rules::SubmitFacts facts;
        facts.allowed = allowed;
        facts.pinMode = usePin;
        facts.pinEmpty = lockPinInput[0] == '\0';
        facts.passphraseEmpty = lockPassphraseInput[0] == '\0';
        switch (lock_rules::decideLockSubmit(facts)) {
        case lock_rules::LockSubmit::Pin:
            startPinUnlock(unlockDurationSeconds());
            break;
        case lock_rules::LockSubmit::Passphrase: {
            // The field keeps its text until the node answers; ImGui's copies go now.
            std::string passphrase(lockPassphraseInput, strnlen(lockPassphraseInput, sizeof(lockPassphraseInput)));
            unlockWallet(passphrase, unlockDurationSeconds());
            rpc::wipeString(passphrase);
            ui::WipeSecretFieldCopies();
            break;
        }
        case lock_rules::LockSubmit::Nothing:
            break;
        }
    }
    ImGui::End();
}

}  // namespace quorvex
