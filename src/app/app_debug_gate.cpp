// The credential gate: the typed PIN opens the vault, or the typed
// passphrase unlocks the node's wallet, on the main worker, and the answer is
// a plain yes or no. Its dialog stands in front of the debug options and, on
// an encrypted wallet, of every dialog that reveals a secret.
#include "app/app.h"

#include "app/app_security_adapters.h"
#include "app/debug_gate.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/widget_fonts.h"
#include "wallet/secure_vault.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace quorvex {

// Builds the facts for debug_gate::choosePath and acts on the path it picks. The Pin and
// Passphrase paths check the credential on the worker, then answer on the main thread through
// applyDebugCredentialAnswer.
void App::verifyDebugCredential(const std::string& credential, std::function<void(bool)> callback) {
    debug_gate::Facts facts;
    facts.hasCallback = static_cast<bool>(callback);
    facts.lockedOut = debug_gate::lockedOut(debugGateLockout, steadyNowNs());
    facts.vaultExists = vault && vault->exists();
    facts.encrypted = walletState.encrypted;
    facts.hasWorker = rpcWorker != nullptr;
    facts.hasClient = rpcClient != nullptr;

    switch (debug_gate::choosePath(facts)) {
    case debug_gate::Path::Nothing:
        // On this path the callback is never called.
        return;
    case debug_gate::Path::Refuse:
        callback(false);
        return;
    case debug_gate::Path::AnswerTrue:
        callback(true);
        return;
    case debug_gate::Path::Pin: {
        // The credential is copied into one shared SecretString that the posted task keeps alive.
        // The caller's string is not kept.
        auto secret = std::make_shared<rpc::SecretString>();
        secret->text = credential;
        // The worker reads through its own copy of the vault, so a wallet
        // switch meanwhile cannot change the file under it.
        auto reader = std::make_shared<SecureVaultReader>(*vault);
        rpcWorker->post([this, secret, reader, callback = std::move(callback)]() -> rpc::RPCWorker::MainThreadCallback {
            const bool ok = debug_gate::checkPin(secret->text, reader.get());
            return [this, ok, callback] { applyDebugCredentialAnswer(ok, false, callback); };
        });
        return;
    }
    case debug_gate::Path::Passphrase: {
        auto secret = std::make_shared<rpc::SecretString>();
        secret->text = credential;
        rpc::RPCClient* client = rpcClient.get();
        // The unlock timeout and the wallet's locked flag are read on the main thread before
        // posting, so the worker task does not read walletState.
        const int timeout = unlockDurationSeconds();
        const bool wasLocked = walletState.locked;
        rpcWorker->post([this, secret, client, timeout, wasLocked,
                         callback = std::move(callback)]() -> rpc::RPCWorker::MainThreadCallback {
            // No call-source label of its own: the trace shows the caller's.
            WalletSecurityRpcAdapter node(client, "");
            // Whether the client is connected is checked on the worker when the task runs, not
            // when it was posted.
            const bool ok = debug_gate::checkPassphrase(secret->text, timeout, client && client->isConnected(), node);
            return [this, ok, wasLocked, callback] { applyDebugCredentialAnswer(ok, true, callback, wasLocked); };
        });
        return;
    }
    }
}

void App::applyDebugCredentialAnswer(bool ok, bool passphrasePath, const std::function<void(bool)>& callback,
                                     bool lockAgain) {
    // Every answer, right or wrong, is recorded against the lockout before anything else happens,
    // including before the callback runs.
    debug_gate::recordAnswer(debugGateLockout, ok, steadyNowNs(), lockoutPolicy());
    // A right passphrase left the node's wallet unlocked for a long time. A
    // wallet that was locked before the check is locked again at once; when a
    // lock cannot be sent now, the state is read so the idle auto-lock covers it.
    if (ok && passphrasePath) {
        // A lock is sent only if one was held before the check, the client is connected, a worker
        // exists, and no other lock or unlock is under way.
        const bool canLock = lockAgain && rpcClient && rpcClient->isConnected() && rpcWorker && !lockUnlockBusy;
        if (canLock) lockWallet();
        else refreshEncryptionState();
    }
    callback(ok);
}

// ---- The gate's dialog ----

namespace {

// Opening and closing both start from a wiped, settled form; an open one
// puts the keyboard in its field.
void resetCredentialGate(debug_gate::Form& form, bool open) {
    // The secret buffer is wiped on both open and close. The opening counter goes up each time, so
    // an answer that arrives for an earlier opening no longer matches and is dropped.
    ui::WipeSecretInput(form.secret, sizeof(form.secret));
    form.error.clear();
    form.errorTimer = 0.0f;
    form.verifying = false;
    form.passed = false;
    form.focusField = open ? 0 : -1;
    ++form.opening;
    form.open = open;
}

}  // namespace

void App::openCredentialGate(debug_gate::Form& form) { resetCredentialGate(form, true); }

void App::closeCredentialGate(debug_gate::Form& form) { resetCredentialGate(form, false); }

void App::applyCredentialGateAnswer(debug_gate::Form& form, std::uint64_t opening, bool ok) {
    // Closed or opened again meanwhile: the answer belongs to nobody.
    if (form.opening != opening || !form.open) return;
    // Only a matching, still open gate gets here; its spinner stops whatever the answer was.
    form.verifying = false;
    if (ok) {
        // A pass is only marked here. The next drawCredentialGate closes and wipes the form and
        // returns true for that one frame.
        form.passed = true;
        return;
    }
    form.error = util::tr("debug_gate_incorrect");
    form.errorTimer = debug_gate::kErrorSeconds;
    // On a wrong answer the field is emptied and focused again for retyping, and the error shows
    // for kErrorSeconds.
    ui::WipeSecretInput(form.secret, sizeof(form.secret));
    form.focusField = 0;
}

// Returns true only in the frame the gate passes, after closing it. observe, when given, hears the
// name of each item just after it is drawn.
bool App::drawCredentialGate(debug_gate::Form& form, const CredentialGateTexts& texts,
                             const std::function<void(const char*)>& observe) {
    using util::tr;
    auto mark = [&observe](const char* name) {
        if (observe) observe(name);
    };
    if (!form.open) return false;
    // A pass that arrived from the worker between frames is reported before anything is drawn.
    if (form.passed) {
        closeCredentialGate(form);
        return true;
    }
    // The error timer counts down by the frame's time, and tickError says when the message is to
    // be cleared.
    const debug_gate::ErrorTick tick = debug_gate::tickError(form.errorTimer, ImGui::GetIO().DeltaTime);
    form.errorTimer = tick.timer;
    if (tick.clear) form.error.clear();

    const bool canVerify = canVerifyCredential();
    const bool hasPin = hasPinVault();
    const int lockoutLeft = debug_gate::lockoutSecondsLeft(debugGateLockout, steadyNowNs());

    ui::OverlayDialogSpec spec;
    spec.title = texts.title;
    spec.open = &form.open;
    spec.maxWidth = 480.0f;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = texts.idSuffix;
    // While the dialog is not drawn, a close made through its own controls still wipes the form.
    if (!ui::BeginOverlayDialog(spec)) {
        if (!form.open) closeCredentialGate(form);
        return false;
    }
    // Escape only clears the open flag; the form is wiped at the end of the frame, after the
    // dialog has ended.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) form.open = false;
    const float dp = ui::Layout::currentEffectiveScale();
    const float sm = ui::LayoutTokens::spacingSm * ui::Layout::densityScale();

    ImGui::TextWrapped("%s", texts.warning);
    ImGui::Dummy(ImVec2(0.0f, sm));
    bool submit = false;
    bool entered = false;
    if (canVerify) {
        {
            ui::FontScope caption(ui::TypeStyle::Caption);
            ImGui::TextUnformatted(tr(hasPin ? "debug_gate_pin_prompt" : "debug_gate_pass_prompt"));
        }
        ImGui::SetNextItemWidth(-1.0f);
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue;
        // With a PIN vault the field accepts only decimal digits.
        if (hasPin) flags |= ImGuiInputTextFlags_CharsDecimal;
        ui::FocusFieldWhenAsked(form.focusField, 0);
        entered = ui::SecretInputText("##gate_secret", form.secret, sizeof(form.secret), flags);
        mark("gate_secret");
        // Return in the field counts as a submit, the same as the confirm button.
        submit = entered;
        if (lockoutLeft > 0) {
            // The gate refuses every answer now, the right one too: say so.
            char line[128];
            std::snprintf(line, sizeof(line), tr("sec_too_many_attempts_wait"), static_cast<double>(lockoutLeft));
            ui::FontScope caption(ui::TypeStyle::Caption);
            ImGui::PushStyleColor(ImGuiCol_Text, ui::readableErrorColor());
            ImGui::TextWrapped("%s", line);
            ImGui::PopStyleColor();
            mark("gate_lockout");
        } else if (!form.error.empty()) {
            ui::FontScope caption(ui::TypeStyle::Caption);
            ImGui::PushStyleColor(ImGuiCol_Text, ui::readableErrorColor());
            ImGui::TextUnformatted(form.error.c_str());
            ImGui::PopStyleColor();
            mark("gate_error");
        }
        ImGui::Dummy(ImVec2(0.0f, sm));
    }

    // Confirm is disabled while a check runs or, when a credential can be checked, during a
    // lockout. Cancel always stays enabled.
    ImGui::BeginDisabled(form.verifying || (canVerify && lockoutLeft > 0));
    const std::string confirm = std::string(texts.confirm) + "##gate_confirm";
    submit |= ui::DialogButton(confirm.c_str(), ImVec2(170.0f * dp, 0.0f));
    ImGui::EndDisabled();
    mark("gate_confirm");
    ImGui::SameLine();
    const std::string cancel = std::string(tr("cancel")) + "##gate_cancel";
    const bool cancelled = ui::DialogButton(cancel.c_str(), ImVec2(120.0f * dp, 0.0f));
    mark("gate_cancel");
    if (form.verifying) {
        ui::FontScope caption(ui::TypeStyle::Caption);
        ImGui::TextDisabled("%s", tr("debug_gate_verifying"));
    }
    // Cancel wins over a submit in the same frame, and Escape in that frame also stops the submit
    // through form.open.
    if (cancelled) {
        form.open = false;
    } else if (submit && form.open) {
        const bool empty = form.secret[0] == '\0';
        switch (debug_gate::confirm(canVerify, empty, form.verifying, lockoutLeft > 0)) {
        case debug_gate::Confirm::Nothing:
            // Return in the field keeps the keys there.
            if (entered) form.focusField = 0;
            break;
        case debug_gate::Confirm::OpenAtOnce:
            form.passed = true;
            break;
        case debug_gate::Confirm::Verify: {
            form.verifying = true;
            // strnlen keeps the copy inside the buffer. The field is wiped at once, and the local
            // copy is wiped once verifyDebugCredential has made its own.
            std::string secret(form.secret, strnlen(form.secret, sizeof(form.secret)));
            ui::WipeSecretInput(form.secret, sizeof(form.secret));
            // The opening number travels with the answer so a late reply is ignored. The form is
            // reached through a raw pointer, so it must still exist when the answer arrives.
            const std::uint64_t opening = form.opening;
            debug_gate::Form* target = &form;
            verifyDebugCredential(secret, [this, target, opening](bool ok) {
                applyCredentialGateAnswer(*target, opening, ok);
            });
            rpc::wipeString(secret);
            break;
        }
        }
    }
    ui::EndOverlayDialog();
    // A pass set in this frame by OpenAtOnce closes the gate and is reported now.
    if (form.passed) {
        closeCredentialGate(form);
        return true;
    }
    // Every other way of closing the gate ends in the same wipe.
    if (!form.open) closeCredentialGate(form);
    return false;
}

// ---- Secrets behind the gate ----

void App::openGuardedSecret(debug_gate::Secret secret, std::function<void()> open, std::function<void()> givenUp) {
    // The kind of warning is derived from the secret with secretKindOf.
    openGuardedSecret(secret, debug_gate::secretKindOf(secret), std::move(open), std::move(givenUp));
}

void App::openGuardedSecret(debug_gate::Secret secret, debug_gate::SecretKind kind, std::function<void()> open,
                            std::function<void()> givenUp) {
    // Without an open action nothing happens, and givenUp is not called.
    if (!open) return;
    // When no credential is asked for, the secret opens at once and givenUp is never kept.
    if (!debug_gate::asksBeforeSecret(walletState.encrypted)) {
        open();
        return;
    }
    // One gate at a time: an asker still waiting hears that it lost it.
    std::function<void()> previous = std::exchange(secretGateGivenUp, std::move(givenUp));
    secretGateTarget = secret;
    secretGateKind = kind;
    secretGateOpens = std::move(open);
    openCredentialGate(secretGate);
    // The earlier asker is told it lost the gate only after the new target, kind, action and form
    // are all in place.
    if (previous) previous();
}

void App::openSeedBackupDialog() {
    // The dialog flag is set only by the open action, so it turns on once the gate passes or when
    // no gate is needed.
    openGuardedSecret(debug_gate::Secret::SeedPhrase, [this] { seedBackupDialogOpen = true; });
}

void App::openExportKeyDialog() {
    openGuardedSecret(debug_gate::Secret::PrivateKey, [this] { exportKeyDialogOpen = true; });
}

void App::openBackupDialog() {
    openGuardedSecret(debug_gate::Secret::KeyBackup, [this] { backupDialogOpen = true; });
}

void App::renderSecretGate() {
    // A closed gate drops its pending open action. The exchange empties givenUp, so on this path
    // it is called once, even though this check runs every frame.
    if (!secretGate.open) {
        secretGateOpens = nullptr;
        if (std::function<void()> givenUp = std::exchange(secretGateGivenUp, nullptr)) givenUp();
        return;
    }
    CredentialGateTexts texts;
    texts.title = util::tr(debug_gate::secretTitleKey(secretGateTarget));
    texts.warning = util::tr(debug_gate::secretWarningKey(secretGateKind));
    texts.confirm = util::tr("secret_gate_confirm");
    texts.idSuffix = "secretgate";
    // On a pass, givenUp is cleared so it never fires. The open action is moved out and cleared
    // first, so an open that starts another gate is not overwritten.
    if (drawCredentialGate(secretGate, texts, securityDialogItemObserver)) {
        std::function<void()> open = std::move(secretGateOpens);
        secretGateOpens = nullptr;
        secretGateGivenUp = nullptr;
        if (open) open();
    }
}

}  // namespace quorvex
