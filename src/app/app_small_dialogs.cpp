// Three short prompts of the App: replace the installed node with the newer
// one this build carries, rebuild an unreadable block database, and the
// light wallet's passphrase.
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "util/settings.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

#include <imgui.h>

#include <cstdint>
#include <limits>

namespace quorvex {

namespace {

namespace ad = app_dialog;

// Shorthand for the translation lookup. Every prompt string below is fetched by key on each frame
// it is drawn.
const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// A zero-width Dummy moves the cursor down by height without drawing anything; callers pass token
// spacing already multiplied by the density scale.
void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

constexpr std::uint32_t kWarningIcon = 0xE002;

}  // namespace

// Runs every frame but returns at once while daemonUpdatePromptOpen is false. The spec holds a
// pointer to the same flag, so the dialog's own close control clears it too.
void App::renderDaemonUpdatePrompt() {
    if (!daemonUpdatePromptOpen) return;
    const ui::OverlayDialogSpec spec =
        ad::dialogSpec(tr("daemon_update_prompt_title"), &daemonUpdatePromptOpen, 520.0f, "daemonupdprompt");
    if (ui::BeginOverlayDialog(spec)) {
        ad::closeOnEscape(daemonUpdatePromptOpen);
        ImGui::TextWrapped("%s", tr("daemon_update_body"));
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, ui::GetColorScheme().onSurfaceMedium);
        ImGui::TextWrapped("%s", tr("daemon_update_safe"));
        ImGui::PopStyleColor();
        ImGui::Spacing();
        // buttonRow returns the index of the button clicked this frame (0 update now, 1 keep), or
        // a value below 0 when none was clicked.
        const int clicked = ad::buttonRow({{tr("daemon_update_now"), 170.0f, true, "update-now"},
                                           {tr("daemon_update_keep"), 150.0f, true, "keep"}},
                                          true, appDialogItemObserver);
        if (clicked >= 0) daemonUpdatePromptOpen = false;
        // The flag is cleared before the reinstall starts, so the block below records the size in
        // this same frame.
        if (clicked == 0) reinstallBundledDaemon();
        ui::EndOverlayDialog();
    }
    // However it closed (either button, Escape or a click outside), this
    // carried node is not offered again.
    if (!daemonUpdatePromptOpen && settings) {
        // The bundled size is unsigned 64-bit but the setting is signed. Clamping to the int64
        // maximum keeps the cast from wrapping: a size of 2^63 would otherwise become negative, so
        // it is stored as 2^63-1.
        const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        settings->daemon_update_prompted_size =
            static_cast<std::int64_t>(daemonUpdateBundledSize > limit ? limit : daemonUpdateBundledSize);
        // Because of the early return at the top, this block runs only in the frame the flag turns
        // false, so the setting is saved once for each closing.
        settings->save();
    }
}

void App::renderReindexConfirm() {
    if (!reindexPromptOpen) return;
    const ui::OverlayDialogSpec spec =
        ad::dialogSpec(tr("block_db_reindex_title"), &reindexPromptOpen, 540.0f, "blockdbreindex");
    // EndOverlayDialog is called only when BeginOverlayDialog returned true, as in the update
    // prompt.
    if (!ui::BeginOverlayDialog(spec)) return;
    ad::closeOnEscape(reindexPromptOpen);
    const float density = ui::Layout::densityScale();
    ad::iconText(kWarningIcon, ui::GetColorScheme().warning, tr("block_db_reindex_warn"), true);
    gap(ui::LayoutTokens::spacingSm * density);
    ImGui::TextWrapped("%s", tr("block_db_reindex_body"));
    gap(ui::LayoutTokens::spacingMd * density);
    const int clicked = ad::buttonRow({{tr("block_db_reindex_confirm"), 260.0f, true, "rebuild"},
                                       {tr("cancel"), 110.0f, true, "cancel"}},
                                      true, appDialogItemObserver);
    // Choosing rebuild does not clear reindexPromptOpen here; only Cancel, Escape or the dialog's
    // own close do.
    if (clicked == 0) requestBlockDatabaseReindex();
    if (clicked == 1) reindexPromptOpen = false;
    ui::EndOverlayDialog();
}

void App::renderLiteUnlock() {
    if (!liteController) return;
    // pass points into the session's own buffer. kSize is the whole array, so the input and both
    // wipes cover every byte, terminator included.
    char* pass = liteSession.unlockPass;
    constexpr std::size_t kSize = sizeof(liteSession.unlockPass);
    // The IsPopupOpen check keeps OpenPopup from being called again on each frame while the modal
    // is already up.
    if (liteUnlockRequested && !ImGui::IsPopupOpen("##LiteUnlock")) ImGui::OpenPopup("##LiteUnlock");
    // The pivot of (0.5, 0.5) centres the modal on the viewport. ImGuiCond_Appearing applies this
    // only when the modal appears, so the user can still move it.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // EndPopup must be paired only with a BeginPopupModal that returned true, so the early return
    // skips it.
    if (!ImGui::BeginPopupModal("##LiteUnlock", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    ui::Typography::instance().text(ui::TypeStyle::Subtitle1, tr("lite_unlock_title"));
    ImGui::Spacing();
    ImGui::TextUnformatted(tr("lite_unlock_msg"));
    ImGui::Spacing();
    ImGui::SetNextItemWidth(ad::dp(280.0f));
    // EnterReturnsTrue makes enter true only in the frame Enter is pressed in the field, so Enter
    // submits the same way the button does.
    const bool enter = ui::SecretInputText("##LiteUnlockPassModal", pass, kSize,
                                           ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
    // Each widget is reported by name right after it is drawn.
    if (appDialogItemObserver) appDialogItemObserver("passphrase");
    ImGui::Spacing();
    const bool unlock = ui::DialogButton(tr("lite_unlock_btn"), ImVec2(ad::dp(130.0f), 0.0f));
    if (appDialogItemObserver) appDialogItemObserver("unlock");
    ImGui::SameLine();
    const bool cancel = ui::DialogButton(tr("cancel"), ImVec2(ad::dp(130.0f), 0.0f));
    if (appDialogItemObserver) appDialogItemObserver("cancel");
    if (unlock || enter) {
        bool ok = false;
        {
            // The copy is wiped however this scope ends; unlock wipes its own.
            rpc::SecretString copy(pass);
            // The field is wiped before unlock runs, so it is empty afterwards whether the unlock
            // succeeds or fails.
            ui::WipeSecretInput(pass, kSize);
            ok = liteController->unlock(copy.text);
        }
        if (ok) {
            ui::NotificationManager::instance().success(tr("lite_unlock_ok"), 5.0f);
        } else {
            // A failure goes both to the controller's activity log and to an error toast. The
            // modal closes either way.
            liteController->log.append(std::string("Unlock failed: ") + tr("lite_unlock_failed"));
            ui::NotificationManager::instance().error(tr("lite_unlock_failed"));
        }
        liteUnlockRequested = false;
        ImGui::CloseCurrentPopup();
    } else if (cancel) {
        // Cancel also wipes whatever was typed before closing.
        ui::WipeSecretInput(pass, kSize);
        liteUnlockRequested = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace quorvex
