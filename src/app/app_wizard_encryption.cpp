// The wizard's Encryption step. The node is rarely connected yet, so the
// step encrypts nothing itself: it starts the node once, hands passphrase and
// PIN to the deferred encryption and ends the wizard. The form shares its
// buffers with the encryption dialog; every way out wipes them together with
// ImGui's own copies of what was typed.
#include "app/app.h"

#include "app/first_run_wizard_state.h"
#include "app/wizard_step_rules.h"
#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvex {

namespace {

using util::tr;
namespace wr = wizard_rules;

constexpr const char* kWarningIcon = "\xee\x80\x82";  // U+E002
constexpr const char* kShieldIcon = "\xee\xa3\xa8";   // U+E8E8

// The length runs to the first NUL but never past size, so a buffer without a terminator still
// gives a bounded view. The view points into the buffer, so a wipe changes what it shows.
std::string_view view(const char* buf, std::size_t size) { return {buf, strnlen(buf, size)}; }

}  // namespace

// Called on both exits that end the wizard from the form: Encrypt and a confirmed skip.
void App::wipeWizardEntries() {
    ui::WipeSecretInput(encryptPassInput, sizeof(encryptPassInput));
    ui::WipeSecretInput(encryptConfirmInput, sizeof(encryptConfirmInput));
    ui::WipeSecretInput(encryptPinInput, sizeof(encryptPinInput));
    ui::WipeSecretInput(encryptPinConfirmInput, sizeof(encryptPinConfirmInput));
}

// When inactive, returns just below the description. Otherwise it draws the already-encrypted view
// or the form and returns the bottom of its buttons.
float App::renderWizardEncryption(float left, float top, float width, bool active) {
    FirstRunWizardState& st = firstRunWizardState();
    const auto [u, fonts, subtitle, caption, text, secondary] = wizardCardStyle();
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float N = left;
    const float H = width;

    if (!active) return top + wizardText(fonts.subtitle, ImVec2(N, top), secondary, tr("wiz_encrypt_desc"), H);

    // The node, once per process (never during a screenshot sweep).
    if (!sweepRunning) {
        // wr::encryptionNodeStart turns these facts into a plan. Recording nodeStartRequested from
        // the plan lets later frames see that a start was already requested.
        wr::NodeStartFacts facts;
        facts.requested = st.nodeStartRequested;
        facts.connected = walletState.connected;
        facts.usesEmbeddedNode = useEmbeddedDaemon;
        facts.nodeRunning = isDaemonRunning();
        facts.connectInProgress = connectInFlight;
        const wr::NodeStartPlan plan = wr::encryptionNodeStart(facts);
        if (plan.markRequested) st.nodeStartRequested = true;
        if (plan.startNode) (void)startEmbeddedDaemon();
        // A connect is tried only when the plan asks for one and the wallet is not yet connected.
        if (plan.tryConnect && !walletState.connected) tryConnect();
    }

    // Ends the wizard and stores wizard_completed, saving at once; without settings, only the
    // phase changes.
    auto finish = [this] {
        wizardPhase = WizardPhase::Done;
        if (settings) {
            settings->wizard_completed = true;
            (void)settings->save();
        }
    };
    // Start the node for the hand-over; a failure is only announced, the
    // connection attempts retry it.
    auto startNodeForHandOver = [this] {
        // Starts the node only when none is running and the embedded node is in use; the warning
        // shows only if that start returns false.
        if (!isDaemonRunning() && useEmbeddedDaemon && !startEmbeddedDaemon()) {
            ui::NotificationManager::instance().push(tr("wizard_daemon_start_failed"), ui::NotificationType::Warning,
                                                     ui::notificationDuration("duration-warning", 3.5f));
        }
    };
    auto centredRow = [&](float rowWidth) { return N + (H - rowWidth) * 0.5f; };

    // An already encrypted wallet gets just a Continue button, which ends the wizard without
    // touching the input buffers.
    if (walletState.encrypted) {
        float y = top;
        wizardText(fonts.icon, ImVec2(N, y), scheme.secondary, kShieldIcon);
        const float iconW = ui::CalcTextSizeIn(fonts.icon, kShieldIcon).x;
        wizardText(fonts.subtitle, ImVec2(N + iconW + 6.0f * u, y), scheme.secondary, tr("wiz_already_encrypted"));
        y += 12.0f * u + subtitle;
        y += wizardText(fonts.subtitle, ImVec2(N, y), text, tr("wiz_already_encrypted_desc"), H);
        y += 20.0f * u;
        const ImVec2 size(140.0f * u, 40.0f * u);
        if (wizardButton(wizardControlRects, tr("wiz_continue"), "wiz_encrypted_continue", ImVec2(centredRow(size.x), y),
                         size, wizardPrimaryButtonStyle())) {
            finish();
        }
        return y + size.y;
    }

    // A label and its masked field; returns the field's top.
    const float fieldH = 36.0f * u;
    // A masked field, limited to decimal characters when digits is true. The vertical padding
    // centres the font in fieldH: 36 with a 16-pixel font gives 10 above and below, and it is
    // never negative.
    auto field = [&](float y, const char* labelKey, const char* id, char* buf, std::size_t size, bool digits) {
        wizardText(fonts.caption, ImVec2(N, y), secondary, tr(labelKey));
        const float fieldTop = y + 4.0f * u + caption;
        ImGui::SetCursorScreenPos(ImVec2(N, fieldTop));
        ImGui::SetNextItemWidth(H);
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_Password;
        if (digits) flags |= ImGuiInputTextFlags_CharsDecimal;
        const float padY = std::max(0.0f, (fieldH - ImGui::GetFontSize()) * 0.5f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f * u);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, padY));
        ui::SecretInputText(id, buf, size, flags);
        ImGui::PopStyleVar(2);
        wizardControlRects[id] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        return fieldTop;
    };
    auto message = [&](float& y, ImU32 colour, const char* line) {
        y += wizardText(fonts.caption, ImVec2(N, y), colour, line, H);
        y += 6.0f * u;
    };

    // 1-2. Description and warning.
    float y = top;
    y += wizardText(fonts.subtitle, ImVec2(N, y), text, tr("wiz_encrypt_desc"), H);
    y += 6.0f * u;
    wizardText(fonts.icon, ImVec2(N, y), scheme.warning, kWarningIcon);
    const float iconW = ui::CalcTextSizeIn(fonts.icon, kWarningIcon).x;
    y += wizardText(fonts.subtitle, ImVec2(N + iconW + 4.0f * u, y), scheme.warning, tr("wiz_encrypt_warning"),
                    H - iconW - 4.0f * u);
    y += 8.0f * u;

    // 3-4. Passphrase and confirmation.
    float fieldTop = field(y, "wiz_passphrase", "##wiz_pass", encryptPassInput, sizeof(encryptPassInput), false);
    y = fieldTop + 6.0f * u + fieldH;
    fieldTop = field(y, "wiz_confirm", "##wiz_confirm", encryptConfirmInput, sizeof(encryptConfirmInput), false);
    // The views are taken after the fields are drawn, so they include this frame's edits.
    const std::string_view pass = view(encryptPassInput, sizeof(encryptPassInput));
    const std::string_view confirm = view(encryptConfirmInput, sizeof(encryptConfirmInput));

    // 5-6. Strength.
    y = fieldTop + 6.0f * u + fieldH;
    // Strength depends only on the passphrase length. The bar maps the rule's colour to a scheme
    // colour and is H times fill wide.
    const wr::WizardStrength strength = wr::wizardStrength(pass.size());
    dl->AddRectFilled(ImVec2(N, y), ImVec2(N + H, y + 4.0f * u), IM_COL32(255, 255, 255, 30), 2.0f * u);
    if (!pass.empty()) {
        const ImU32 colour = strength.colour == wr::StrengthColour::Secondary ? scheme.secondary
                             : strength.colour == wr::StrengthColour::Warning ? scheme.warning
                                                                               : scheme.error;
        dl->AddRectFilled(ImVec2(N, y), ImVec2(N + H * strength.fill, y + 4.0f * u), colour, 2.0f * u);
    }
    y += 8.0f * u;
    char line[80];
    // The translated template is filled with the translated strength word.
    std::snprintf(line, 64, tr("wiz_strength"), tr(strength.key));
    wizardText(fonts.caption, ImVec2(N, y), secondary, line);

    // 7. At most one passphrase message.
    y += 10.0f * u + caption;
    // At most one message is shown; TooShort formats the current length into its template.
    switch (wr::passphraseMessage(pass, confirm)) {
        case wr::PassMessage::TooShort:
            std::snprintf(line, sizeof line, tr("wiz_pass_too_short"), pass.size());
            message(y, scheme.error, line);
            break;
        case wr::PassMessage::Mismatch:
            message(y, scheme.error, tr("wiz_pass_mismatch"));
            break;
        case wr::PassMessage::None:
            break;
    }

    // 8. Rule and the PIN heading.
    y += 4.0f * u;
    dl->AddRectFilled(ImVec2(N, y), ImVec2(N + H, y + 1.0f * u), wizardAlpha(text, 40));
    y += 8.0f * u;
    y += wizardText(fonts.caption, ImVec2(N, y), text, tr("wiz_pin_optional")) + 6.0f * u;

    // 9. PIN and its confirmation.
    fieldTop = field(y, "wiz_pin_label", "##wiz_pin", encryptPinInput, sizeof(encryptPinInput), true);
    y = fieldTop + 6.0f * u + fieldH;
    fieldTop = field(y, "wiz_pin_confirm", "##wiz_pin_confirm", encryptPinConfirmInput, sizeof(encryptPinConfirmInput),
                     true);
    const std::string_view pin = view(encryptPinInput, sizeof(encryptPinInput));
    const std::string_view pinConfirm = view(encryptPinConfirmInput, sizeof(encryptPinConfirmInput));

    // 10. Messages.
    y = fieldTop + 6.0f * u + fieldH;
    // The PIN rules give at most one of Invalid or Mismatch.
    switch (wr::pinMessage(pin, pinConfirm)) {
        case wr::PinMessage::Invalid: message(y, scheme.error, tr("wiz_pin_invalid")); break;
        case wr::PinMessage::Mismatch: message(y, scheme.error, tr("wiz_pin_mismatch")); break;
        case wr::PinMessage::None: break;
    }
    // securityStatusText also carries the skip confirmation set below, so that prompt appears here
    // on the next frame.
    if (!securityStatusText.empty()) message(y, scheme.warning, securityStatusText.c_str());
    if (wr::hasEdgeBlank(pass)) message(y, scheme.error, tr("wiz_pass_spaces"));

    // 11. Buttons.
    wr::EncryptStepFacts facts;
    facts.passphrase = pass;
    facts.confirm = confirm;
    facts.pin = pin;
    facts.pinConfirm = pinConfirm;
    facts.encryptionBusy = securityOperationBusy;
    // Whether the button is enabled is judged by wr::canEncryptAndContinue from the four texts and
    // the busy flag.
    const bool enabled = wr::canEncryptAndContinue(facts);
    const ImVec2 encryptSize(180.0f * u, 40.0f * u);
    const ImVec2 skipSize(80.0f * u, 40.0f * u);
    const float x = centredRow(encryptSize.x + 12.0f * u + skipSize.x);
    const bool encrypt = wizardButton(wizardControlRects, tr("wiz_encrypt_continue"), "wiz_encrypt_continue",
                                      ImVec2(x, y), encryptSize, wizardPrimaryButtonStyle(), enabled);
    const bool skip = wizardButton(wizardControlRects, tr("wiz_skip"), "wiz_encrypt_skip",
                                   ImVec2(x + encryptSize.x + 12.0f * u, y), skipSize, {});
    const float bottom = y + encryptSize.y;

    // The passphrase and the PIN chosen by wr::pinToKeep go to the deferred encryption, and
    // encryption_pending is stored when finish saves. The buffers are wiped before the node start,
    // the connect and finish.
    if (encrypt) {
        std::string passphrase(pass);
        std::string keptPin = wr::pinToKeep(pin, pinConfirm);
        securityController.setPendingEncryption(std::move(passphrase), std::move(keptPin));
        rpc::wipeString(passphrase);  // what a move leaves behind in a short string
        rpc::wipeString(keptPin);
        if (settings) settings->encryption_pending = true;
        wipeWizardEntries();
        startNodeForHandOver();
        tryConnect();
        finish();
        ui::NotificationManager::instance().push(tr("wiz_encrypt_bg"), ui::NotificationType::Info,
                                                 ui::notificationDuration("duration-info", 1.0f));
    } else if (skip) {
        // Skip needs two presses. The first arms it and shows the confirmation; skipArmed stays
        // set across frames, and the second press wipes the buffers, finishes and starts the node.
        if (!st.skipArmed) {
            st.skipArmed = true;
            securityStatusText = tr("wiz_skip_confirm");
        } else {
            st.skipArmed = false;
            wipeWizardEntries();
            finish();
            startNodeForHandOver();
            tryConnect();
        }
    }
    return bottom;
}

}  // namespace quorvex
