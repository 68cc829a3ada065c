// The encrypt, change-passphrase and PIN dialogs. Every passphrase and PIN
// field draws through the secret-field helper and is wiped on every way out.
#include "app/app.h"

#include "app/encrypt_rules.h"
#include "app/encrypt_tasks.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <imgui.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace quorvex {

namespace {

using util::tr;
namespace er = encrypt_rules;

// Label passed to rpc::ScopedCallSource around every RPC call made by PinSetupClient, so those
// calls are tagged with the PIN setup origin.
constexpr const char* kPinSetupSource = "Security / PIN setup";
// Text colour used by statusLine for status and error messages in all five dialogs.
constexpr ImVec4 kStatusColour(1.0f, 0.7f, 0.0f, 1.0f);
// Colour of the success line and its icon at the top of the encrypt dialog's PIN step.
constexpr ImVec4 kSuccessColour(0.3f, 0.9f, 0.5f, 1.0f);
// Unscaled button height; buttonHeight multiplies it by the layout scale, so a scale of 1.5 gives
// 60 pixels.
constexpr float kButtonHeight = 40.0f;


// Any byte left in a secret buffer (also past its terminator).
bool dirty(const char* buf, std::size_t size) {
    // Scans the whole buffer rather than stopping at the first NUL, so "ab\0c" still counts as
    // dirty after the field was shortened to "ab".
    for (std::size_t i = 0; i < size; ++i) {
        if (buf[i]) return true;
    }
    return false;
}

// strnlen is bounded by size, so a buffer without a terminator yields exactly size bytes. The view
// aliases the buffer and is only valid until the buffer is edited or wiped.
std::string_view view(const char* buf, std::size_t size) { return {buf, strnlen(buf, size)}; }

// Builds the spec shared by every dialog here; open is the flag the overlay's close control
// clears, and the encrypt dialog passes null while encryption is running.
ui::OverlayDialogSpec dialogSpec(const char* title, bool* open, float width, const char* id) {
    ui::OverlayDialogSpec spec;
    spec.title = title;
    spec.open = open;
    spec.maxWidth = width;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = id;
    return spec;
}

// One form's fields, each under its label: the field asked for takes the
// keys, and Return in a field is remembered by its number.
class SecretForm {
public:
    // focus_ refers to a per-dialog counter in App that outlives this form, which is rebuilt every
    // frame. On the first frame of a dialog it is reset, so focus lands on field 0.
    explicit SecretForm(int& focus) : focus_(focus) {
        // A dialog that has just opened starts in its first field.
        if (ImGui::IsWindowAppearing()) focus_ = 0;
    }
    // Fields must be drawn in order: count_ is this field's index, used both to decide whether it
    // takes focus and to record Return. Digit-only fields add CharsDecimal to the password and
    // Enter flags.
    void field(const char* label, const char* id, char* buf, std::size_t size, bool digits) {
        ImGui::TextUnformatted(label);
        ImGui::SetNextItemWidth(-1.0f);
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue;
        if (digits) flags |= ImGuiInputTextFlags_CharsDecimal;
        ui::FocusFieldWhenAsked(focus_, count_);
        if (ui::SecretInputText(id, buf, size, flags)) entered_ = count_;
        // Only fields drawn after the one Return was pressed in, within the same frame, can set
        // emptyAfter_. The first such empty field wins, e.g. Return in field 0 with field 2 empty
        // gives emptyAfter_ = 2.
        if (buf[0] == '\0' && entered_ >= 0 && count_ > entered_ && emptyAfter_ < 0) emptyAfter_ = count_;
        ++count_;
    }
    // Return submits a complete form; otherwise the next field takes the keys.
    bool submitByReturn(bool complete) {
        // Must be called after every field is drawn, so count_ is the field total.
        // er::returnInForm decides whether to submit and where focus goes next; a negative
        // focusField leaves focus alone.
        const er::ReturnStep step = er::returnInForm(entered_, count_, complete, emptyAfter_);
        if (step.focusField >= 0) focus_ = step.focusField;
        return step.submit;
    }

private:
    int& focus_;
    // Number of fields drawn so far this frame; it is the index of the next field.
    int count_ = 0;
    // Index of the field Return was pressed in this frame, or -1 if none.
    int entered_ = -1;
    int emptyAfter_ = -1;  // the first empty field after the one Return was pressed in
};

// Escape closes a dialog that may be closed (with repeat, as every dialog).
void closeOnEscape(bool& open) {
    // Repeat is on, so holding Escape also closes the dialog. Callers skip this for a dialog that
    // must stay open.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) open = false;
}

void statusLine(const std::string& text) {
    // An empty status draws nothing, so the layout does not reserve a blank line.
    if (text.empty()) return;
    ImGui::PushStyleColor(ImGuiCol_Text, kStatusColour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// Width for two buttons on one row, leaving one item spacing between them. For example, 400
// available and spacing 8 gives 196 each.
float halfButtonWidth() { return (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f; }

float buttonHeight() { return kButtonHeight * ui::Layout::currentEffectiveScale(); }

// BeginDisabled and EndDisabled always pair. The result is masked with enabled, so a disabled
// button never reports a click to the caller.
bool button(const char* label, bool enabled, float width) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ui::GlassButton(label, ImVec2(width, buttonHeight()));
    ImGui::EndDisabled();
    return clicked && enabled;
}

// Draws a thin track across the full width, then a fill whose fraction and colour come from the
// strength rules. With an empty passphrase only the track is drawn, while the label still shows.
void strengthBar(std::string_view passphrase) {
    const er::Strength s = er::passphraseStrength(passphrase);
    const float scale = ui::Layout::currentEffectiveScale();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = 4.0f * scale;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + width, p.y + height), 0x1EFFFFFFu, 2.0f);
    if (!passphrase.empty()) {
        dl->AddRectFilled(p, ImVec2(p.x + width * er::strengthFill(s), p.y + height), er::strengthColor(s), 2.0f);
    }
    // Draw-list rectangles do not move the cursor, so the Dummy reserves the bar's space before
    // the label below.
    ImGui::Dummy(ImVec2(width, height));
    ImGui::Text(tr("wiz_strength"), tr(er::strengthKey(s)));
}

// A segment 0.3 of the width wide slides back and forth over a dim track. It is used while
// encryption runs, since that has no measurable progress.
void indeterminateBar() {
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = 6.0f;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + width, p.y + height), 0x19FFFFFFu, 3.0f);
    // The sine is mapped to 0..1 and then to 0..0.7 of the width. The segment's right end
    // therefore stays within the track: with width 300, left runs 0..210 and the segment spans 90.
    const float left = (std::sin(2.0 * ImGui::GetTime()) * 0.5f + 0.5f) * 0.7f * width;
    dl->AddRectFilled(ImVec2(p.x + left, p.y), ImVec2(p.x + left + 0.3f * width, p.y + height),
                      ImGui::GetColorU32(ImGuiCol_ButtonActive), 3.0f);
    ImGui::Dummy(ImVec2(width, height));
}

// SecureVault as the PIN tasks see it; a copy, so a wallet switch on the
// main thread never races the worker for the file name.
class PinSetupClient final : public PinSetupNode {
public:
    // client_ is not owned; submitPinSetup passes rpcClient.get() and builds this object inside
    // the worker task.
    explicit PinSetupClient(rpc::RPCClient* client) : client_(client) {}
    bool unlock(const std::string& passphrase, int seconds) override {
        // The sensitive path wipes its copy of the passphrase.
        rpc::ScopedCallSource source(kPinSetupSource);
        bool ok = false;
        // ok becomes true only if the success callback runs. The error text is dropped, so any
        // failure comes back as false.
        client_->walletPassphrase(
            passphrase, seconds, [&ok](const rpc::json&) { ok = true; }, [](const std::string&) {});
        return ok;
    }
    // Best-effort relock: any std::exception from the call is swallowed, so the PIN task always
    // continues.
    void lock() override {
        try {
            rpc::ScopedCallSource source(kPinSetupSource);
            client_->call("walletlock", rpc::json::array());
        } catch (const std::exception&) {
        }
    }

private:
    rpc::RPCClient* client_;
};

void setPinEnabled(Settings* settings, bool enabled) {
    // A null Settings is a no-op; the save result is ignored, so the in-memory flag may differ
    // from the stored one.
    if (!settings) return;
    settings->pin_enabled = enabled;
    (void)settings->save();
}

}  // namespace

// ---- Wipes ----

void App::wipeEncryptDialogSecrets() {
    // Also clears the passphrase kept for the PIN step, so after this nothing from the encrypt
    // flow remains in App.
    ui::WipeSecretInput(encryptPassInput, sizeof(encryptPassInput));
    ui::WipeSecretInput(encryptConfirmInput, sizeof(encryptConfirmInput));
    ui::WipeSecretInput(encryptPinInput, sizeof(encryptPinInput));
    ui::WipeSecretInput(encryptPinConfirmInput, sizeof(encryptPinConfirmInput));
    rpc::wipeString(encryptKeptPassphrase);
}

void App::wipeChangePassInputs() {
    // Covers all four fields, including the PIN field that is drawn only when a PIN vault exists.
    ui::WipeSecretInput(changeOldInput, sizeof(changeOldInput));
    ui::WipeSecretInput(changeNewInput, sizeof(changeNewInput));
    ui::WipeSecretInput(changeConfirmInput, sizeof(changeConfirmInput));
    ui::WipeSecretInput(changePinInput, sizeof(changePinInput));
}

void App::openChangePassphraseDialog() {
    // Clears stale status text and wipes the fields before showing, so the dialog never opens with
    // a previous attempt's text.
    securityStatusText.clear();
    wipeChangePassInputs();
    changePassDialogOpen = true;
}

void App::wipePinDialogInputs() {
    // Wipes the fields shared by the set, change and remove dialogs; the wipe blocks at the end of
    // renderPinDialogs clear the same buffers per dialog.
    ui::WipeSecretInput(pinNewInput, sizeof(pinNewInput));
    ui::WipeSecretInput(pinConfirmInput, sizeof(pinConfirmInput));
    ui::WipeSecretInput(pinCurrentInput, sizeof(pinCurrentInput));
    ui::WipeSecretInput(pinPassphraseInput, sizeof(pinPassphraseInput));
}

// ---- Encrypt and change-passphrase dialogs ----

void App::applyEncryptPinStore(bool stored) {
    // Runs as the main-thread callback queued by submitEncryptPin. It clears busy first so the
    // form is usable again on either outcome.
    pinOperationBusy = false;
    if (!stored) {
        // On failure the dialog stays open with the kept passphrase and PIN fields intact, so Set
        // PIN can be retried; focus returns to the first PIN field.
        encryptPinStatusText = tr("enc_pin_vault_fail");
        securityDialogFocus.encrypt = 0;
        return;
    }
    setPinEnabled(settings.get(), true);
    // A PIN set now is what the lock screen asks for next, even if it was
    // shown (in passphrase mode) before the vault existed.
    lockScreenPinMode = true;
    ui::NotificationManager::instance().info(tr("enc_pin_set_ok"));
    // On success the dialog is closed and wiped here, not in submitEncryptPin, because the store
    // only finishes now.
    encryptDialogOpen = false;
    wipeEncryptDialogSecrets();
}

void App::renderEncryptWalletDialog() {
    // Tests find the inputs and buttons through the observer.
    auto markItem = [this](const char* name) {
        if (securityDialogItemObserver) securityDialogItemObserver(name);
    };
    if (encryptDialogOpen) {
        // Three steps: 0 is the passphrase form, 1 shows progress while encrypting, and 2 offers
        // to set a PIN. In step 1 the spec gets no open flag and Escape is ignored, so the dialog
        // cannot be closed mid-encryption.
        const bool step1 = encryptDialogStep == 1;
        const ui::OverlayDialogSpec spec =
            dialogSpec(tr(encryptDialogStep == 2 ? "wiz_pin_title" : "settings_encrypt_wallet"),
                       step1 ? nullptr : &encryptDialogOpen, 480.0f, "encrypt");
        if (ui::BeginOverlayDialog(spec)) {
            if (!step1) closeOnEscape(encryptDialogOpen);
            if (encryptDialogStep == 0) {
                ui::WarningLabel(tr("wiz_encrypt_warning"), ui::GetColorScheme().warning);
                ImGui::TextWrapped("%s", tr("enc_desc"));
                SecretForm form(securityDialogFocus.encrypt);
                form.field(tr("wiz_passphrase"), "##enc_pass", encryptPassInput, sizeof(encryptPassInput), false);
                markItem("enc_pass");
                form.field(tr("enc_confirm"), "##enc_confirm", encryptConfirmInput, sizeof(encryptConfirmInput), false);
                markItem("enc_confirm");
                strengthBar(view(encryptPassInput, sizeof(encryptPassInput)));
                statusLine(securityStatusText);
                er::EncryptFormFacts f;
                f.passphrase = view(encryptPassInput, sizeof(encryptPassInput));
                f.confirm = view(encryptConfirmInput, sizeof(encryptConfirmInput));
                f.busy = securityOperationBusy;
                // Encrypting needs a wallet that reports connected and a live RPC client;
                // canEncrypt uses this together with the match and busy facts.
                f.connected = walletState.connected && rpcClient && rpcClient->isConnected();
                const float w = halfButtonWidth();
                // Called before the button so that Return and the click share one gate,
                // canEncrypt, and either starts encryption.
                const bool returned = form.submitByReturn(er::canEncrypt(f));
                const bool encryptClicked = button(tr("settings_encrypt_wallet"), er::canEncrypt(f), w) || returned;
                markItem("encrypt");
                if (encryptClicked) {
                    // The passphrase is kept for step 2, where it seals the PIN vault. A separate
                    // copy goes to the encrypt call and is wiped right after, while both fields
                    // are wiped before the call.
                    encryptKeptPassphrase.assign(f.passphrase);
                    std::string copy = encryptKeptPassphrase;
                    ui::WipeSecretInput(encryptPassInput, sizeof(encryptPassInput));
                    ui::WipeSecretInput(encryptConfirmInput, sizeof(encryptConfirmInput));
                    // The step moves to 1 before the call, so the next frame shows the progress
                    // view rather than the form.
                    encryptDialogStep = 1;
                    encryptWalletWithPassphrase(copy);
                    rpc::wipeString(copy);
                }
                // IsItemHovered refers to the encrypt button; AllowWhenDisabled is needed because
                // the button is disabled exactly when this tooltip applies.
                if (er::encryptBlockedByConnection(f) &&
                    ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
                    ui::Tooltip("%s", tr("sec_not_connected_to_daemon"));
                }
                ImGui::SameLine();
                if (button(tr("cancel"), true, w)) encryptDialogOpen = false;
            } else if (step1) {
                // While busy a fixed message shows; once busy clears, the status text (e.g. an
                // error from the encrypt call) takes its place.
                ImGui::TextUnformatted(securityOperationBusy ? tr("enc_encrypting") : securityStatusText.c_str());
                indeterminateBar();
                if (!securityStatusText.empty()) {
                    ImGui::TextColored(ImVec4(1, 1, 1, 0.6f), "%s", securityStatusText.c_str());
                }
                ImGui::TextColored(ImVec4(1, 1, 1, 0.4f), "%s", tr("enc_wait"));
            } else {
                {
                    ImGui::PushStyleColor(ImGuiCol_Text, kSuccessColour);
                    {
                        ui::FontScope icon(ui::IconFont(ui::IconSize::Medium));
                        ImGui::TextUnformatted("\xee\xa1\xac");  // U+E86C
                    }
                    ImGui::SameLine();
                    ImGui::TextUnformatted(tr("enc_success"));
                    ImGui::PopStyleColor();
                }
                ImGui::TextWrapped("%s", tr("enc_pin_desc"));
                // The step 2 form reuses the encrypt focus counter; applyEncryptPinStore resets it
                // to 0 when the store fails.
                SecretForm form(securityDialogFocus.encrypt);
                form.field(tr("wiz_pin_label"), "##enc_dlg_pin", encryptPinInput, sizeof(encryptPinInput), true);
                markItem("enc_pin");
                form.field(tr("wiz_pin_confirm"), "##enc_dlg_pin_confirm", encryptPinConfirmInput,
                           sizeof(encryptPinConfirmInput), true);
                markItem("enc_pin_confirm");
                statusLine(encryptPinStatusText);
                er::PinFormFacts f;
                // This step has no passphrase field, so the rule check uses the passphrase kept
                // from step 0; an empty kept passphrase is passed to canSetPin as is.
                f.passphrase = encryptKeptPassphrase;
                f.pin = view(encryptPinInput, sizeof(encryptPinInput));
                f.confirm = view(encryptPinConfirmInput, sizeof(encryptPinConfirmInput));
                f.busy = pinOperationBusy;
                const float w = halfButtonWidth();
                const bool returned = form.submitByReturn(er::canSetPin(f));
                const bool setPinClicked = button(tr("settings_set_pin"), er::canSetPin(f), w) || returned;
                markItem("enc_set_pin");
                // This only queues the store; the dialog stays open until applyEncryptPinStore
                // reports back.
                if (setPinClicked) submitEncryptPin();
                ImGui::SameLine();
                const bool skipClicked = button(tr("wiz_skip"), true, w);
                markItem("skip");
                if (skipClicked) {
                    // Skipping only clears the flag; the wipe check below runs in the same frame
                    // and clears the kept passphrase.
                    encryptDialogOpen = false;
                    ui::NotificationManager::instance().info(tr("enc_pin_skipped"));
                }
            }
            ui::EndOverlayDialog();
        }
    }
    // Every way out of the dialog (buttons, close control, a click outside).
    if (!encryptDialogOpen && (!encryptKeptPassphrase.empty() || dirty(encryptPassInput, sizeof(encryptPassInput)) ||
                               dirty(encryptConfirmInput, sizeof(encryptConfirmInput)) ||
                               dirty(encryptPinInput, sizeof(encryptPinInput)) ||
                               dirty(encryptPinConfirmInput, sizeof(encryptPinConfirmInput)))) {
        // The check runs after the dialog body in the same frame, so Cancel, Skip or a close from
        // outside wipes everything before the frame ends. When nothing is left it is skipped.
        wipeEncryptDialogSecrets();
    }

    if (changePassDialogOpen) {
        const ui::OverlayDialogSpec spec =
            dialogSpec(tr("change_pass_title"), &changePassDialogOpen, 460.0f, "changepass");
        if (ui::BeginOverlayDialog(spec)) {
            closeOnEscape(changePassDialogOpen);
            ui::WarningLabel(tr("wiz_encrypt_warning"), ui::GetColorScheme().warning);
            SecretForm form(securityDialogFocus.changePass);
            form.field(tr("change_pass_current"), "##chg_old", changeOldInput, sizeof(changeOldInput), false);
            markItem("chg_old");
            form.field(tr("change_pass_new"), "##chg_new", changeNewInput, sizeof(changeNewInput), false);
            markItem("chg_new");
            form.field(tr("change_pass_confirm"), "##chg_confirm", changeConfirmInput, sizeof(changeConfirmInput),
                       false);
            markItem("chg_confirm");
            // The PIN vault holds the passphrase: with the PIN it is sealed
            // again for the new one, without it it goes.
            const bool pinAsked = hasPinVault();
            if (pinAsked) {
                form.field(tr("change_pass_pin"), "##chg_pin", changePinInput, sizeof(changePinInput), true);
                markItem("chg_pin");
            }
            statusLine(securityStatusText);
            er::ChangePassphraseFacts f;
            f.current = view(changeOldInput, sizeof(changeOldInput));
            f.next = view(changeNewInput, sizeof(changeNewInput));
            f.confirm = view(changeConfirmInput, sizeof(changeConfirmInput));
            f.busy = securityOperationBusy;
            // With pinAsked false the PIN view is still filled but, per the comment above, the
            // vault is dropped instead of resealed.
            f.pinAsked = pinAsked;
            f.pin = view(changePinInput, sizeof(changePinInput));
            const float w = halfButtonWidth();
            const bool returned = form.submitByReturn(er::canChangePassphrase(f));
            const bool changeClicked = button(tr("change_pass_title"), er::canChangePassphrase(f), w) || returned;
            markItem("change");
            if (changeClicked) {
                // Owned copies are taken because f's views alias the input buffers; pinCopy stays
                // empty when no PIN is asked. All three are wiped once changePassphrase returns.
                std::string oldCopy(f.current), newCopy(f.next), pinCopy(pinAsked ? f.pin : std::string_view());
                // The inputs keep their text until the node accepts the change.
                ui::WipeSecretFieldCopies();
                changePassphrase(oldCopy, newCopy, pinCopy);
                rpc::wipeString(oldCopy);
                rpc::wipeString(newCopy);
                rpc::wipeString(pinCopy);
            }
            ImGui::SameLine();
            // Cancel only clears the flag; the dirty check below then wipes all four fields.
            if (button(tr("cancel"), true, w)) changePassDialogOpen = false;
            ui::EndOverlayDialog();
        }
    }
    if (!changePassDialogOpen &&
        (dirty(changeOldInput, sizeof(changeOldInput)) || dirty(changeNewInput, sizeof(changeNewInput)) ||
         dirty(changeConfirmInput, sizeof(changeConfirmInput)) || dirty(changePinInput, sizeof(changePinInput)))) {
        // Runs on any close path, including the close control and Escape, but only when some byte
        // is left.
        wipeChangePassInputs();
    }
}

// ---- PIN dialogs ----

void App::submitEncryptPin() {
    // Busy is set first, so canSetPin sees it and blocks a second submit. The PIN fields are not
    // wiped here, so a failed store leaves them in place for a retry.
    pinOperationBusy = true;
    encryptPinStatusText.clear();
    if (rpcWorker && vault) {
        // The PIN and kept passphrase are copied into shared SecretStrings owned by the task
        // lambda, so they outlive this frame and the dialog's buffers.
        auto pin = std::make_shared<rpc::SecretString>(view(encryptPinInput, sizeof(encryptPinInput)));
        auto pass = std::make_shared<rpc::SecretString>(encryptKeptPassphrase);
        auto writer = std::make_shared<SecureVaultWriter>(*vault);
        // The task runs on the worker and returns a callback that applies the result. this is
        // captured, so the App must outlive pending tasks.
        rpcWorker->post([this, pin, pass, writer]() -> rpc::RPCWorker::MainThreadCallback {
            const bool stored = runPinStore(pin->text, pass->text, writer.get());
            return [this, stored] { applyEncryptPinStore(stored); };
        });
    } else {
        // Without a worker or vault, the failure is reported at once and busy is cleared, so the
        // form stays usable.
        encryptPinStatusText = tr("enc_pin_vault_fail");
        pinOperationBusy = false;
    }
}

// The passphrase and new PIN are captured and the three fields wiped before the connection check.
// A retry, even after "not connected", needs them typed again.
void App::submitPinSetup() {
    pinOperationBusy = true;
    pinDialogStatusText = tr("sec_verifying_passphrase");
    auto pass = std::make_shared<rpc::SecretString>(view(pinPassphraseInput, sizeof(pinPassphraseInput)));
    auto pin = std::make_shared<rpc::SecretString>(view(pinNewInput, sizeof(pinNewInput)));
    ui::WipeSecretInput(pinPassphraseInput, sizeof(pinPassphraseInput));
    ui::WipeSecretInput(pinNewInput, sizeof(pinNewInput));
    ui::WipeSecretInput(pinConfirmInput, sizeof(pinConfirmInput));
    if (rpcClient && rpcClient->isConnected() && rpcWorker) {
        rpc::RPCClient* client = rpcClient.get();
        // With no vault a null writer is passed to runPinSetup; that result is then handled in
        // applyPinSetupResult.
        std::shared_ptr<SecureVaultWriter> writer = vault ? std::make_shared<SecureVaultWriter>(*vault) : nullptr;
        rpcWorker->post([this, client, pass, pin, writer]() -> rpc::RPCWorker::MainThreadCallback {
            // The node is built on the worker from the raw client pointer, and its unlock and lock
            // calls carry kPinSetupSource.
            PinSetupClient node(client);
            const PinSetupResult r = runPinSetup(pin->text, pass->text, node, writer.get());
            return [this, r] { applyPinSetupResult(r); };
        });
    } else {
        pinDialogStatusText = tr("sec_not_connected_to_daemon_pin");
        pinOperationBusy = false;
    }
}

// Same pattern as setup: capture into SecretStrings, wipe the current, new and confirm fields,
// then post the task only if a worker and vault exist.
void App::submitPinChange() {
    pinOperationBusy = true;
    pinDialogStatusText = tr("sec_changing_pin");
    auto oldPin = std::make_shared<rpc::SecretString>(view(pinCurrentInput, sizeof(pinCurrentInput)));
    auto newPin = std::make_shared<rpc::SecretString>(view(pinNewInput, sizeof(pinNewInput)));
    ui::WipeSecretInput(pinCurrentInput, sizeof(pinCurrentInput));
    ui::WipeSecretInput(pinNewInput, sizeof(pinNewInput));
    ui::WipeSecretInput(pinConfirmInput, sizeof(pinConfirmInput));
    if (rpcWorker && vault) {
        auto writer = std::make_shared<SecureVaultWriter>(*vault);
        rpcWorker->post([this, oldPin, newPin, writer]() -> rpc::RPCWorker::MainThreadCallback {
            const bool changed = runPinChange(oldPin->text, newPin->text, *writer);
            return [this, changed] { applyPinChangeResult(changed); };
        });
    } else {
        pinDialogStatusText = tr("sec_internal_error_change_pin");
        pinOperationBusy = false;
    }
}

// The worker only proves the PIN; the vault is removed on the main thread in applyPinRemoveResult,
// and only if the proof succeeds.
void App::submitPinRemove() {
    pinOperationBusy = true;
    pinDialogStatusText = tr("sec_verifying_pin");
    auto pin = std::make_shared<rpc::SecretString>(view(pinCurrentInput, sizeof(pinCurrentInput)));
    ui::WipeSecretInput(pinCurrentInput, sizeof(pinCurrentInput));
    if (rpcWorker && vault) {
        auto writer = std::make_shared<SecureVaultWriter>(*vault);
        rpcWorker->post([this, pin, writer]() -> rpc::RPCWorker::MainThreadCallback {
            const bool proved = runPinProof(pin->text, *writer);
            return [this, proved] { applyPinRemoveResult(proved); };
        });
    } else {
        pinDialogStatusText = tr("sec_internal_error_remove_pin");
        pinOperationBusy = false;
    }
}
// Every outcome clears busy. A wrong passphrase returns before the state refresh and puts focus
// back on the passphrase field.
void App::applyPinSetupResult(PinSetupResult r) {
    pinOperationBusy = false;
    if (r == PinSetupResult::WrongPassphrase) {
        pinDialogStatusText = tr("sec_incorrect_passphrase_pin_setup");
        securityDialogFocus.pin = 0;
        return;
    }
    // The task ended with walletlock: read the state again so actions do not
    // run against a stale "unlocked".
    (void)refreshEncryptionState();
    // Stored turns the PIN on in settings, switches the lock screen to PIN mode and closes the
    // dialog. Any other non-wrong-passphrase result reports a vault failure and keeps the dialog
    // open.
    if (r == PinSetupResult::Stored) {
        setPinEnabled(settings.get(), true);
        lockScreenPinMode = true;
        pinDialogStatusText.clear();
        pinSetupDialogOpen = false;
        ui::NotificationManager::instance().info(tr("sec_pin_set_successfully"));
    } else {
        pinDialogStatusText = tr("sec_failed_to_create_vault");
        securityDialogFocus.pin = 0;
    }
}

void App::applyPinChangeResult(bool changed) {
    pinOperationBusy = false;
    // A false result is reported as a wrong current PIN, and focus returns to field 0.
    if (!changed) {
        pinDialogStatusText = tr("sec_incorrect_current_pin");
        securityDialogFocus.pin = 0;
        return;
    }
    pinDialogStatusText.clear();
    pinChangeDialogOpen = false;
    ui::NotificationManager::instance().info(tr("sec_pin_changed_successfully"));
}

void App::applyPinRemoveResult(bool proved) {
    pinOperationBusy = false;
    if (!proved) {
        pinDialogStatusText = tr("sec_incorrect_pin_remove");
        securityDialogFocus.pin = 0;
        return;
    }
    // The remove result is ignored, so the setting is turned off even if the vault file could not
    // be deleted.
    if (vault) (void)vault->remove();
    setPinEnabled(settings.get(), false);
    pinDialogStatusText.clear();
    pinRemoveDialogOpen = false;
    ui::NotificationManager::instance().info(tr("sec_pin_removed"));
}

// The three PIN dialogs share one focus counter, one status text and one busy flag, and they also
// share input buffers, which is why each wipe below checks every dialog that uses that buffer.
void App::renderPinDialogs() {
    // Tests find the inputs and buttons through the observer.
    auto markItem = [this](const char* name) {
        if (securityDialogItemObserver) securityDialogItemObserver(name);
    };
    if (pinSetupDialogOpen) {
        if (ui::BeginOverlayDialog(dialogSpec(tr("settings_set_pin"), &pinSetupDialogOpen, 420.0f, "pinsetup"))) {
            closeOnEscape(pinSetupDialogOpen);
            ImGui::TextWrapped("%s", tr("pin_setup_desc"));
            SecretForm form(securityDialogFocus.pin);
            form.field(tr("pin_wallet_passphrase"), "##pin_passphrase", pinPassphraseInput, sizeof(pinPassphraseInput),
                       false);
            markItem("pin_passphrase");
            form.field(tr("pin_new_label"), "##pin_new", pinNewInput, sizeof(pinNewInput), true);
            markItem("pin_new");
            form.field(tr("wiz_pin_confirm"), "##pin_confirm", pinConfirmInput, sizeof(pinConfirmInput), true);
            markItem("pin_confirm");
            statusLine(pinDialogStatusText);
            er::PinFormFacts f;
            f.passphrase = view(pinPassphraseInput, sizeof(pinPassphraseInput));
            f.pin = view(pinNewInput, sizeof(pinNewInput));
            f.confirm = view(pinConfirmInput, sizeof(pinConfirmInput));
            f.busy = pinOperationBusy;
            const float w = halfButtonWidth();
            const bool returned = form.submitByReturn(er::canSetPin(f));
            const bool setPinClicked = button(tr("settings_set_pin"), er::canSetPin(f), w) || returned;
            markItem("set_pin");
            // submitPinSetup wipes the fields at once; the dialog is closed later by
            // applyPinSetupResult on success.
            if (setPinClicked) submitPinSetup();
            ImGui::SameLine();
            if (button(tr("cancel"), true, w)) pinSetupDialogOpen = false;
            ui::EndOverlayDialog();
        }
    }
    // Only the setup dialog uses the passphrase buffer, so its own flag decides the wipe.
    if (!pinSetupDialogOpen && dirty(pinPassphraseInput, sizeof(pinPassphraseInput))) {
        ui::WipeSecretInput(pinPassphraseInput, sizeof(pinPassphraseInput));
    }

    if (pinChangeDialogOpen) {
        if (ui::BeginOverlayDialog(dialogSpec(tr("settings_change_pin"), &pinChangeDialogOpen, 420.0f, "pinchange"))) {
            closeOnEscape(pinChangeDialogOpen);
            ImGui::TextWrapped("%s", tr("pin_change_desc"));
            SecretForm form(securityDialogFocus.pin);
            form.field(tr("pin_current_label"), "##pin_old", pinCurrentInput, sizeof(pinCurrentInput), true);
            markItem("pin_old");
            form.field(tr("pin_new_label"), "##pin_change_new", pinNewInput, sizeof(pinNewInput), true);
            markItem("pin_change_new");
            form.field(tr("pin_confirm_new_label"), "##pin_change_confirm", pinConfirmInput, sizeof(pinConfirmInput),
                       true);
            markItem("pin_change_confirm");
            statusLine(pinDialogStatusText);
            er::PinFormFacts f;
            // The change form sets current instead of passphrase, and canChangePin is the gate for
            // Return and the button.
            f.current = view(pinCurrentInput, sizeof(pinCurrentInput));
            f.pin = view(pinNewInput, sizeof(pinNewInput));
            f.confirm = view(pinConfirmInput, sizeof(pinConfirmInput));
            f.busy = pinOperationBusy;
            const bool returned = form.submitByReturn(er::canChangePin(f));
            // Width -1 makes the single button fill the row; this dialog has no Cancel and closes
            // through Escape or the close control.
            const bool changePinClicked = button(tr("settings_change_pin"), er::canChangePin(f), -1.0f) || returned;
            markItem("change_pin");
            if (changePinClicked) submitPinChange();
            ui::EndOverlayDialog();
        }
    }
    // The set and change dialogs share the new-PIN fields.
    if (!pinChangeDialogOpen && !pinSetupDialogOpen &&
        (dirty(pinNewInput, sizeof(pinNewInput)) || dirty(pinConfirmInput, sizeof(pinConfirmInput)))) {
        // Wiped only when neither dialog that draws these fields is open, so a change dialog does
        // not lose text while setup shares the buffers.
        ui::WipeSecretInput(pinNewInput, sizeof(pinNewInput));
        ui::WipeSecretInput(pinConfirmInput, sizeof(pinConfirmInput));
    }

    if (pinRemoveDialogOpen) {
        if (ui::BeginOverlayDialog(dialogSpec(tr("settings_remove_pin"), &pinRemoveDialogOpen, 400.0f, "pinremove"))) {
            closeOnEscape(pinRemoveDialogOpen);
            ImGui::TextWrapped("%s", tr("pin_remove_desc"));
            SecretForm form(securityDialogFocus.pin);
            form.field(tr("pin_current_label"), "##pin_remove", pinCurrentInput, sizeof(pinCurrentInput), true);
            markItem("pin_remove");
            statusLine(pinDialogStatusText);
            er::PinFormFacts f;
            f.current = view(pinCurrentInput, sizeof(pinCurrentInput));
            f.busy = pinOperationBusy;
            // A one-field form: Return in the PIN field submits when canRemovePin allows it.
            const bool returned = form.submitByReturn(er::canRemovePin(f));
            const bool removePinClicked = button(tr("settings_remove_pin"), er::canRemovePin(f), -1.0f) || returned;
            markItem("remove_pin");
            if (removePinClicked) submitPinRemove();
            ui::EndOverlayDialog();
        }
    }
    // The change and remove dialogs share the current-PIN field.
    if (!pinRemoveDialogOpen && !pinChangeDialogOpen && dirty(pinCurrentInput, sizeof(pinCurrentInput))) {
        // Wiped only when neither the change nor the remove dialog is open, since both draw this
        // buffer.
        ui::WipeSecretInput(pinCurrentInput, sizeof(pinCurrentInput));
    }
}

}  // namespace quorvex
