// The wallet-switch dialog: the question before someone else's node is
// stopped, the switch's progress by phase with the time it has taken, and
// its failure with the salvage repair of a damaged file. The switch task
// writes only the phase and the flags (atomics); the failure texts are set
// on the main thread before the phase turns Failed.
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "app/wallet_dialog_rules.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

#include <imgui.h>

#include <string>

namespace quorvex {

namespace {

using util::tr;
namespace ad = app_dialog;
namespace wd = wallet_dialog_rules;

// A zero-width dummy item, so it adds only vertical space to the layout.
void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// Called right after each watched item is drawn, so an installed hook can match the name to that
// item; with no hook it does nothing.
void observe(const App& app, const char* name) {
    if (app.walletDialogItemObserver) app.walletDialogItemObserver(name);
}

// Uses the walletDialogActions override when one is installed, else App::switchToWallet. Confirmed
// is always passed as true because the user has already answered in this dialog.
void startSwitch(App& app, const std::string& walletFile, bool salvage, bool create = false) {
    if (app.walletDialogActions.switchToWallet) {
        app.walletDialogActions.switchToWallet(walletFile, true, salvage, create);
    } else {
        app.switchToWallet(walletFile, true, salvage, create);
    }
}

}  // namespace

// The view comes from the parked-question flag, the progress visibility and the phase. None
// returns before any dialog is begun, so nothing is drawn.
void App::renderWalletSwitchDialogs() {
    const int phase = walletSwitchPhase.load();
    const wd::SwitchView view = wd::switchView(switchStopNodeConfirmOpen, switchProgressVisible.load(), phase);
    if (view == wd::SwitchView::None) return;

    const std::string activeFile = settings ? settings->active_wallet_file : std::string();
    std::string title;
    switch (view) {
    case wd::SwitchView::Confirm: title = tr("switch_stopnode_title"); break;
    case wd::SwitchView::Failed: title = tr("switch_progress_failed_title"); break;
    // The progress title shows the active file's display name. switchToWallet writes the target
    // into active_wallet_file before the task starts, so this is the wallet being switched to.
    default: title = std::string(tr("switch_progress_title")) + " \xE2\x80\x94 " + wd::walletDisplayName(activeFile); break;
    }
    // Only the question may be dismissed by a click outside.
    const ui::OverlayDialogSpec spec = ad::dialogSpec(
        title.c_str(), view == wd::SwitchView::Confirm ? &switchStopNodeConfirmOpen : nullptr, 520.0f, "switchstopnode");
    if (ui::BeginOverlayDialog(spec)) {
        const ui::ColorScheme& scheme = ui::GetColorScheme();
        const float d = ui::Layout::densityScale();
        const float sm = ui::LayoutTokens::spacingSm * d;
        const float md = ui::LayoutTokens::spacingMd * d;
        switch (view) {
        case wd::SwitchView::Confirm: {
            ui::WarningLabel(tr("switch_stopnode_warn"), scheme.warning);
            gap(sm);
            ImGui::TextWrapped("%s", tr("switch_stopnode_body"));
            gap(md);
            const bool confirm = ui::DialogButton(tr("switch_stopnode_confirm"), ImVec2(ad::dp(200.0f), 0.0f));
            observe(*this, "confirm");
            ImGui::SameLine();
            const bool cancel = ui::DialogButton(tr("cancel"), ImVec2(ad::dp(110.0f), 0.0f));
            observe(*this, "cancel");
            if (confirm) {
                // Copied before the pending fields are cleared below; clearing first would hand
                // startSwitch an empty target.
                const std::string target = pendingSwitchTarget;
                // A parked Create still has no file: the switch must make it.
                const bool create = pendingSwitchCreate;
                pendingSwitchTarget.clear();
                pendingSwitchCreate = false;
                switchStopNodeConfirmOpen = false;
                // A parked request always starts without salvage. switchToWallet judges it again,
                // now with confirmed set.
                startSwitch(*this, target, false, create);
            } else if (cancel) {
                pendingSwitchTarget.clear();
                pendingSwitchCreate = false;
                switchStopNodeConfirmOpen = false;
            }
            break;
        }
        case wd::SwitchView::Failed: {
            ui::WarningLabel(switchFailureText.c_str(), scheme.warning);
            gap(md);
            // The repair button appears only when the failed attempt flagged the file as damaged.
            // It reruns the switch on that same path with salvage set.
            if (switchCorruptWallet.load()) {
                if (ui::DialogButton(tr("switch_corrupt_repair"), ImVec2(ad::dp(240.0f), 0.0f))) {
                    startSwitch(*this, switchCorruptWalletPath, true);
                }
                observe(*this, "salvage");
                ImGui::SameLine();
            }
            if (ui::DialogButton(tr("close"), ImVec2(ad::dp(110.0f), 0.0f))) {
                // Close hides the dialog, stores phase 0 and drops the failure text, so the next
                // frame's switchView has nothing to show from this attempt.
                switchProgressVisible.store(false);
                walletSwitchPhase.store(0);
                switchFailureText.clear();
            }
            observe(*this, "close");
            break;
        }
        case wd::SwitchView::Progress: {
            const double now = uiTime();
            // switchToWallet zeroes switchStartTime, so the clock starts on the first progress
            // frame drawn after that.
            if (switchStartTime <= 0.0) switchStartTime = now;
            {
                ui::FontScope caption(ui::TypeStyle::Caption);
                ImGui::TextDisabled("%s %s", tr("switch_progress_from_label"),
                                    wd::walletDisplayName(switchFromWallet).c_str());
            }
            gap(md);
            // The status line is built from the phase together with the node's warmup status and
            // detail. The hint is drawn only when it is non-empty.
            const wd::ProgressLine line =
                wd::progressLine(phase, walletState.warmupStatus, walletState.warmupDetail);
            {
                ui::FontScope subtitle(ui::TypeStyle::Subtitle1);
                ad::busyText(line.status.c_str(), now, scheme.onSurface);
            }
            if (!line.hint.empty()) {
                gap(sm);
                ui::FontScope body(ui::TypeStyle::Body2);
                ImGui::TextWrapped("%s", line.hint.c_str());
            }
            gap(sm);
            {
                ui::FontScope caption(ui::TypeStyle::Caption);
                // Elapsed time since the first progress frame, formatted by elapsedText.
                const std::string elapsed = wd::elapsedText(now - switchStartTime);
                ImGui::TextDisabled("%s", elapsed.c_str());
                observe(*this, "elapsed");
            }
            gap(md);
            // Only hides the dialog; the task keeps running. If the switch then fails,
            // handleWalletSwitchOutcome finds the dialog hidden, sets the phase to Idle and shows
            // an error toast instead.
            if (ui::DialogButton(tr("switch_progress_background"), ImVec2(ad::dp(220.0f), 0.0f))) {
                switchProgressVisible.store(false);
            }
            observe(*this, "background");
            break;
        }
        case wd::SwitchView::None: break;
        }
        ui::EndOverlayDialog();
    }
    // The question dismissed from outside: nothing waits for it any more.
    if (view == wd::SwitchView::Confirm && !switchStopNodeConfirmOpen) pendingSwitchTarget.clear();
}

}  // namespace quorvex
