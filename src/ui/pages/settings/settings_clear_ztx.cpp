// The confirmation before the locally saved shielded history is deleted.
#include <filesystem>
#include <string>
#include <system_error>

#include <imgui.h>

#include "i18n/i18n.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;

constexpr ImU32 kWarningOrange = IM_COL32(255, 153, 0, 255);

}  // namespace

// This returns true only when ztx_history.json in dataDir was a regular file and deleteFile
// reported success. A missing path, a directory or a filesystem error (caught in ec) returns false
// without an attempt to delete.
bool clearShieldedHistoryFile(const std::string& dataDir) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::path(dataDir) / "ztx_history.json";
    // A missing file also counts as deleted there, so look first.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    return util::Platform::deleteFile(path.string());
}

// The page's own confirmation is bound to state.confirmClearZtx with the suffix "clear_ztx". A
// failed delete also shows the "not found" message.
void renderClearZtxConfirm(App* /*app*/, SettingsPageState& state) {
    bool confirmed = false;
    renderClearZtxConfirm(&state.confirmClearZtx, "clear_ztx", &confirmed);
    if (!confirmed) return;
    if (clearShieldedHistoryFile(util::Platform::getDaemonDataDir())) {
        NotificationManager::instance().success(tr("settings_ztx_cleared"));
    } else {
        NotificationManager::instance().info(tr("settings_ztx_not_found"));
    }
}

// confirmed is only ever set to true, so the caller has to start it at false. Escape closes the
// dialog, but its body is still drawn for the rest of this frame.
void renderClearZtxConfirm(bool* open, const char* idSuffix, bool* confirmed) {
    if (!*open) return;
    OverlayDialogSpec spec;
    spec.title = tr("confirm_clear_ztx_title");
    spec.open = open;
    spec.maxWidth = 480.0f;
    spec.idSuffix = idSuffix;
    if (!BeginOverlayDialog(spec)) return;
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) *open = false;

    const float sm = LayoutTokens::spacingSm * Layout::densityScale();
    WarningLabel(tr("warning"), kWarningOrange);
    ImGui::Dummy(ImVec2(0.0f, sm));
    ImGui::TextWrapped("%s", tr("confirm_clear_ztx_warning1"));
    ImGui::Dummy(ImVec2(0.0f, sm));
    ImGui::TextWrapped("%s", tr("confirm_clear_ztx_warning2"));
    ImGui::Dummy(ImVec2(0.0f, sm));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, sm));

    bool cancel = false;
    bool confirm = false;
    // The "##clear_ztx_btn" suffix keeps the button's identifier the same in every language.
    const std::string confirmLabel = std::string(tr("clear_anyway")) + "##clear_ztx_btn";
    OverlayConfirmButtons(tr("cancel"), confirmLabel.c_str(), true, &cancel, &confirm);
    observeSettingsItem("clear_ztx_btn");
    // Both buttons close the dialog, and only the confirm button also reports confirmation.
    if (cancel) *open = false;
    if (confirm) {
        *open = false;
        *confirmed = true;
    }
    EndOverlayDialog();
}

}  // namespace quorvex::ui
