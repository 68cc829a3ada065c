// The Node & Security tab's confirmations, drawn after the page body while
// their flags are set: delete blockchain, rescan (with the search for the
// lowest block the node holds), repair wallet, reinstall node and restart
// node.
#include <algorithm>
#include <cstdint>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/settings_node_rules.h"
#include "ui/pages/settings/settings_node_tab.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace rules = settings_node;

// Red marks the destructive delete dialog; yellow marks the recoverable ones.
constexpr ImU32 kRed = IM_COL32(255, 77, 77, 255);
constexpr ImU32 kYellow = IM_COL32(255, 204, 51, 255);
constexpr ImVec4 kSafeGreen(0.3f, 0.8f, 0.3f, 1.0f);

// The frame every confirmation shares; false when it is not drawn.
bool beginConfirm(const char* titleKey, bool* open, const char* idSuffix, ImU32 warningColour) {
    OverlayDialogSpec spec;
    spec.title = tr(titleKey);
    spec.open = open;
    spec.maxWidth = 500.0f;
    spec.idSuffix = idSuffix;
    // When the overlay is not drawn the caller must skip EndOverlayDialog, which is why every
    // caller returns early on false.
    if (!BeginOverlayDialog(spec)) return false;
    // Escape only clears the flag; the dialog still finishes this frame and is gone on the next.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) *open = false;
    WarningLabel(tr("warning"), warningColour);
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * Layout::densityScale()));
    return true;
}

void safeText(const char* key) {
    ImGui::PushStyleColor(ImGuiCol_Text, kSafeGreen);
    ImGui::TextWrapped("%s", tr(key));
    ImGui::PopStyleColor();
}

void separatorGap() {
    const float sm = LayoutTokens::spacingSm * Layout::densityScale();
    ImGui::Dummy(ImVec2(0.0f, sm));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, sm));
}

// Cancel and confirm; true when confirmed. Either closes the dialog.
bool confirmButtons(bool* open, const char* confirmKey, const char* cancelId, const char* confirmId,
                    bool destructive) {
    // OverlayConfirmButtons reports each press through these out flags.
    bool cancel = false;
    bool confirm = false;
    const std::string cancelLabel = std::string(tr("cancel")) + "##" + cancelId;
    const std::string confirmLabel = std::string(tr(confirmKey)) + "##" + confirmId;
    OverlayConfirmButtons(cancelLabel.c_str(), confirmLabel.c_str(), destructive, &cancel, &confirm);
    observeSettingsItem(confirmId);
    // Either button clears the caller's flag, so the dialog closes on the next frame.
    if (cancel || confirm) *open = false;
    return confirm;
}

// flag is a pointer to a member of SettingsPageState, letting one drawer serve several dialogs
// that differ only in texts, ids and colour.
struct SimpleConfirm {
    bool SettingsPageState::*flag;
    const char* title;
    ImU32 colour;
    const char* message;
    const char* safe;
    const char* confirmKey;
    const char* cancelId;
    const char* confirmId;
    bool destructive;
};

// The only entry with destructive set, which is passed on to the confirm button.
constexpr SimpleConfirm kDelete = {&SettingsPageState::confirmDeleteBlockchain,
                                   "confirm_delete_blockchain_title",
                                   kRed,
                                   "confirm_delete_blockchain_msg",
                                   "confirm_delete_blockchain_safe",
                                   "delete_blockchain_confirm",
                                   "del_bc_cancel",
                                   "del_bc_btn",
                                   true};
constexpr SimpleConfirm kRepair = {&SettingsPageState::confirmRepairWallet,
                                   "confirm_repair_wallet_title",
                                   kYellow,
                                   "confirm_repair_wallet_msg",
                                   "confirm_repair_wallet_safe",
                                   "repair_wallet",
                                   "repair_wallet_cancel",
                                   "repair_wallet_confirm",
                                   false};
constexpr SimpleConfirm kReinstall = {&SettingsPageState::confirmReinstallNode,
                                      "confirm_reinstall_daemon_title",
                                      kYellow,
                                      "confirm_reinstall_daemon_msg",
                                      "confirm_reinstall_daemon_safe",
                                      "daemon_install_bundled",
                                      "reinstall_daemon_cancel",
                                      "reinstall_daemon_confirm",
                                      false};

// True when confirmed.
bool drawSimpleConfirm(SettingsPageState& st, const SimpleConfirm& c) {
    // A reference to the page state's own flag, so Escape and both buttons close the dialog by
    // writing through it.
    bool& open = st.*c.flag;
    if (!open) return false;
    // confirmId doubles as the overlay's id suffix, so each dialog has its own ImGui id scope.
    if (!beginConfirm(c.title, &open, c.confirmId, c.colour)) return false;
    ImGui::TextWrapped("%s", tr(c.message));
    safeText(c.safe);
    separatorGap();
    const bool confirmed = confirmButtons(&open, c.confirmKey, c.cancelId, c.confirmId, c.destructive);
    EndOverlayDialog();
    return confirmed;
}

void startDetection(App* app, SettingsNodeTabState& tab) {
    // Each search gets a new number; the callback drops its result when a newer search started,
    // such as when the dialog was closed and reopened before the answer came.
    tab.rescanDetecting = true;
    const std::uint64_t search = ++tab.rescanSearch;
    // Only the search number is captured; the tab state is fetched again inside the callback,
    // since it is one static shared by every caller.
    app->detectLowestAvailableBlockHeight([search](bool found, int lowestHeight, bool fromGenesis) {
        SettingsNodeTabState& t = settingsNodeTabState();
        if (t.rescanSearch != search) return;  // the dialog was opened again meanwhile
        // Example: found=true, lowestHeight=250000, fromGenesis=false gives a rescan from 250000;
        // found=false gives a full rescan.
        const rules::RescanChoice choice = rules::rescanFromDetection(found, lowestHeight, fromGenesis);
        t.rescanDetecting = false;
        t.rescanDetected = true;
        t.rescanFullPossible = choice.fullRescan;
        t.rescanHeight = choice.height;
    });
}

void drawRescanConfirm(App* app, SettingsPageState& st) {
    if (!st.confirmRescan) return;
    SettingsNodeTabState& tab = settingsNodeTabState();
    // Starts at most once per opening: the maintenance Rescan pill clears both flags before
    // raising the dialog, and they stay set until the next opening.
    if (!tab.rescanDetecting && !tab.rescanDetected) startDetection(app, tab);
    if (!beginConfirm("confirm_rescan_title", &st.confirmRescan, "rescan_confirm", kYellow)) return;

    // Height entry appears only once the search finished and a full rescan is not possible; while
    // searching or for full rescans the plain message shows.
    const bool fromHeight = tab.rescanDetected && !tab.rescanFullPossible;
    if (!fromHeight) {
        if (tab.rescanDetecting) {
            ImGui::TextWrapped("%s", tr("rescan_detecting"));
        } else {
            ImGui::TextWrapped("%s", tr("confirm_rescan_msg"));
            safeText("confirm_rescan_safe");
        }
    } else {
        ImGui::TextWrapped("%s", tr("rescan_bootstrapped_msg"));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(tr("rescan_from_height"));
        ImGui::SameLine();
        ImGui::SetNextItemWidth(160.0f * Layout::currentEffectiveScale());
        ImGui::InputInt("##rescanHeight", &tab.rescanHeight, 1, 100);
        observeSettingsItem("##rescanHeight");
        // Typed or stepped negative heights are lifted back to 0 after every edit.
        tab.rescanHeight = std::max(tab.rescanHeight, 0);
    }
    separatorGap();

    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // Two equal buttons split the width left after the gap between them.
    const float half = (ImGui::GetContentRegionAvail().x - gap) * 0.5f;
    const float height = 40.0f * Layout::currentEffectiveScale();
    const std::string cancel = std::string(tr("cancel")) + "##rescan_cancel";
    if (ImGui::Button(cancel.c_str(), ImVec2(half, height))) st.confirmRescan = false;
    observeSettingsItem("rescan_cancel");
    ImGui::SameLine(0.0f, gap);
    // Confirming is disabled while the search runs; the check below repeats the condition so a
    // click that still arrives does nothing.
    ImGui::BeginDisabled(tab.rescanDetecting);
    const std::string go = std::string(tr("rescan")) + "##rescan_confirm";
    const bool confirmed = ImGui::Button(go.c_str(), ImVec2(half, height));
    ImGui::EndDisabled();
    observeSettingsItem("rescan_confirm");
    if (confirmed && !tab.rescanDetecting) {
        st.confirmRescan = false;
        // A height rescan goes through runtimeRescan with the user's value; otherwise
        // rescanBlockchain.
        if (fromHeight) app->runtimeRescan(tab.rescanHeight);
        else app->rescanBlockchain();
    }
    EndOverlayDialog();
}

void drawRestartConfirm(App* app, SettingsPageState& st) {
    if (!st.confirmRestartNode) return;
    if (!beginConfirm("confirm_restart_daemon_title", &st.confirmRestartNode, "restartd_confirm", kYellow)) return;
    ImGui::TextWrapped("%s", tr("confirm_restart_daemon_msg"));
    separatorGap();
    if (confirmButtons(&st.confirmRestartNode, "settings_restart_daemon", "restartd_cancel", "restartd_confirm",
                       false)) {
        // Clears the debug section's restart notice, since the restart it asks for is about to
        // happen.
        settingsNodeTabState().categoriesChanged = false;
        app->restartDaemon();
    }
    EndOverlayDialog();
}

}  // namespace

void renderNodeConfirmations(App* app, SettingsPageState& st) {
    // Without an App no dialog is drawn, and the flags stay set until one exists.
    if (!app) return;
    // Each dialog draws only while its flag is set; the action runs on the frame its confirm is
    // pressed, and that press has already cleared the flag.
    if (drawSimpleConfirm(st, kDelete)) app->deleteBlockchainData();
    drawRescanConfirm(app, st);
    if (drawSimpleConfirm(st, kRepair)) app->repairWallet();
    if (drawSimpleConfirm(st, kReinstall)) {
        // The comment below marks the cached binary info stale so renderSettingsNodeTab reads both
        // binaries again.
        app->reinstallBundledDaemon();
        // Read again on the tab's next draw.
        settingsNodeTabState().binaryInfoLoaded = false;
    }
    drawRestartConfirm(app, st);
}

}  // namespace quorvex::ui
