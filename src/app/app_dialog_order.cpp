// The dialogs of the main window in their fixed order, the overlay latch that
// carries "an overlay is up" from one frame to the next, the History badge's
// count and the hand-over from the first-run wizard. A dialog that is not
// built yet has its place marked and joins there when it exists.
#include "app/app.h"

#include "app/main_window_rules.h"
#include "app/sidebar_rules.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/dialogs/validate_address_dialog.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "ui/pages/explorer/block_info_dialog.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/history/transaction_details_dialog.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/pages/receive/request_payment_dialog.h"
#include "ui/pages/send/send_page.h"
#include "ui/pages/settings/about_dialog.h"
#include "ui/pages/settings/faq_dialog.h"
#include "ui/pages/settings/settings_window.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/widgets/address_label_dialog.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex {

namespace mw = main_window_rules;

void App::renderDialogsInMainWindow() {
    // 1. While their flags are set: the settings window, About and FAQ
    //    (ui::RenderSettingsWindow, ui::RenderAboutDialog, ui::RenderFaqDialog,
    //    each with its flag as the open flag).
    if (settingsWindowOpen) ui::RenderSettingsWindow(this, &settingsWindowOpen);
    if (aboutDialogOpen) ui::RenderAboutDialog(this, &aboutDialogOpen);
    if (helpDialogOpen) ui::RenderFaqDialog(this, &helpDialogOpen);
    // 2. Every frame: App::renderLiteFirstRun, App::renderLiteUnlock.
    // 3. The key dialogs, every frame (closed, they still owe their wipes),
    //    then the seed backup and seed migration dialogs (each draws only
    //    while its flag is set), and, unless a screenshot sweep runs,
    //    renderDaemonUpdatePrompt.
    renderLiteFirstRun();
    renderLiteUnlock();
    renderImportKeyDialog();
    renderExportKeyDialog();
    renderBackupDialog();
    renderSeedBackupDialog();
    renderSeedMigrationDialog();
    if (!sweepDemoActive) renderDaemonUpdatePrompt();
    // 4. The send confirmation, then the console's command reference, whose
    //    executor may not exist yet.
    ui::RenderSendConfirmPopup(this);
    console.renderCommandReferencePopup(consoleExecutor.get());
    // 5. The page dialogs: ui::KeyExportDialog, TransactionDetailsDialog,
    //    QRPopupDialog, ValidateAddressDialog, ShieldDialog,
    //    RequestPaymentDialog, BlockInfoDialog and ExportAllKeysDialog
    //    before the transactions export; ui::AddressLabelDialog and
    //    ui::AddressTransferDialog after it.
    ui::KeyExportDialog::render(this);
    ui::TransactionDetailsDialog::render(this);
    ui::QRPopupDialog::render(this);
    ui::ValidateAddressDialog::render(this);
    ui::ShieldDialog::render(this);
    ui::RequestPaymentDialog::render(this);
    ui::BlockInfoDialog::render(this);
    ui::ExportAllKeysDialog::render(this);
    ui::ExportTransactionsDialog::render(this);
    ui::AddressLabelDialog::render();
    ui::AddressTransferDialog::render();
    // 6. The bootstrap dialog (ui::BootstrapDialog with its finished view).
    ui::BootstrapDialog::render(this);
    // 7. The update dialogs, the wallets dialog, then App::renderAntivirusHelp.
    ui::XmrigUpdateDialog::render();
    ui::DaemonUpdateDialog::render();
    ui::WalletsDialog::render();
    renderAntivirusHelp();
}

void App::renderDialogsAfterMainWindow() {
    renderEncryptWalletDialog();
    renderDecryptWalletDialog();
    renderPinDialogs();
    renderWalletSwitchDialogs();
    renderDaemonStopConfirm();
    renderReindexConfirm();
    renderWalletRecoveredDialog();
    renderEmptyWalletWarning();
}

void App::beginOverlayLatch() {
    const bool enabled = effects.effectsEnabled && effects.effectsEnabled();
    const mw::LatchStart start = mw::overlayLatchStart(overlayActive, enabled);
    overlayPausedEffects = start.switchEffectsOff && effects.setEffects;
    if (overlayPausedEffects) {
        // The page is hidden under the opaque scrim: nothing to animate.
        effects.setEffects(false, effects.effectsSuppressed && effects.effectsSuppressed());
    }
    ui::SetGlassOpaqueFrame(start.overlayThisFrame);
}

void App::endOverlayLatch() {
    const mw::LatchEnd end = mw::overlayLatchEnd(overlayActive, ui::BlurOverlayStands());
    if (end.invalidateCapture) ui::InvalidateAcrylicCapture();
    overlayActive = end.overlayActive;
    ui::ClearBlurOverlay();
    if (overlayPausedEffects) {
        effects.setEffects(true, effects.effectsSuppressed && effects.effectsSuppressed());
        overlayPausedEffects = false;
    }
    ui::SetGlassOpaqueFrame(false);
}

void App::refreshPendingTxCount() {
    const auto& list = walletState.transactions;
    const bool onHistory = currentPage == NavPage::History;
    const bool stale =
        mw::pendingCountStale(pendingTxStamp, pendingTxListSize, walletState.lastTransactionUpdate, list.size());
    // A visit to History counts as having seen what is pending.
    if (!stale && !(onHistory && !pendingTxCountedOnHistory)) return;
    const std::unordered_set<std::string> pending = sidebar_rules::pendingTransactionIds(list);
    if (onHistory) historySeenPending = pending;
    pendingTxCount = sidebar_rules::unseenPendingCount(pending, historySeenPending);
    pendingTxCountedOnHistory = onHistory;
    pendingTxStamp = walletState.lastTransactionUpdate;
    pendingTxListSize = list.size();
}

void App::handOverFromWizard() {
    wizardPhase = WizardPhase::None;
    mw::HandOverFacts f;
    f.connected = walletState.connected;
    f.usesEmbeddedNode = useEmbeddedDaemon;
    f.haveController = daemonController != nullptr;
    f.nodeRunning = isDaemonRunning();
    const mw::HandOverPlan plan = mw::planWizardHandOver(f);
    if (plan.startNode) (void)startEmbeddedDaemon();
    if (plan.tryConnect) tryConnect();
    if (settings) {
        settings->wizard_completed = true;
        (void)settings->save();
    }
}

}  // namespace quorvex
