// The screenshot sweep's catalogue: the twelve pages, and for a full sweep
// the named surfaces (dialogs, overlays, wizard steps, page variants) whose
// screens exist, in the order of the surface table.
#include "app/app.h"

#include "app/sweep_demo_data.h"
#include "app/sweep_rules.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/dialogs/validate_address_dialog.h"
#include "ui/pages/explorer/explorer_demo.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/history/transaction_details_dialog.h"
#include "ui/pages/receive/qr_code.h"
#include "ui/pages/receive/request_payment_dialog.h"
#include "ui/pages/send/send_page.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/widgets/address_label_dialog.h"
#include "util/settings.h"

#include <cstring>

namespace quorvex {

namespace {

// What the overlay surfaces leave behind: a connected, unlocked wallet, so
// the next surfaces show the ordinary pages.
void installReadyState(App& app) {
    WalletState& w = app.walletState;
    w.connected = true;
    w.warmingUp = false;
    w.nodeStarting = false;
    w.encryptionStateKnown = true;
    w.encrypted = false;
    w.locked = false;
    w.warmupStatus.clear();
    w.warmupDetail.clear();
    app.wizardPhase = WizardPhase::None;
}

// The contact editor over the list view, on its Badge (0), Icon (1) or Image
// (2) tab, with demonstration values.
SweepSurfaceActions sweepContactEditorSurface(const char* id, int avatarKind) {
    return {id,
            [avatarKind](App& app) {
                app.installSweepDemoContacts();
                if (app.settings) app.settings->contacts_view_mode = 1;
                ui::fillContactsDemo(avatarKind);
            },
            [](App& app) {
                ui::resetContactsDemo();
                app.restoreSweepContacts();
            }};
}

// A home page layout chosen for the shot; the user's choice comes back after.
// The set-up runs every frame, so only its first run keeps the choice.
SweepSurfaceActions sweepLayoutSurface(const char* id, const char* layout) {
    struct Saved {
        bool held = false;
        std::string layout;
    };
    static Saved saved;
    return {id,
            [layout](App& app) {
                if (!app.settings) return;
                if (!saved.held) saved = {true, app.settings->balance_layout};
                app.settings->balance_layout = layout;
            },
            [](App& app) {
                if (app.settings && saved.held) app.settings->balance_layout = saved.layout;
                saved = {};
            }};
}

constexpr const char* kSweepDemoZAddress =
    "zs1demo9x7k2m4p6r8t0v3w5y7a9c2e4g6j8l0n3q5s7u9w2y4a6c8e0g3j5l7n9q2s4u6w8y0a3c5e7g";

// Shaped like a shielded spending key, from a fixed pattern of bech32 letters.
std::string sweepDemoSpendingKey() {
    static const char kLetters[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    std::string key = "secret-extended-key-main1";
    for (int i = 0; i < 260; ++i) key += kLetters[(i * 7 + i / 5) % 32];
    return key;
}

// The import dialog with a placeholder key typed (shown masked) and a
// rescan height, so its classification row and scan card show.
void showImportKeyDemo(App& app, int kind) {
    app.importKeyKind = kind;
    app.importKeyDialogOpen = true;
    app.importKeyDialogShown = true;  // else the opening's resets would wipe the demo height
    std::strncpy(app.importKeyInput,
                 kind == 1 ? "zivks19smx3u8jagn7f5l24qtkpvhzdcrwey069smx3u8jagn7f5l24qtkeqfh22"
                           : "secret-extended-key-main1demo",
                 sizeof(app.importKeyInput) - 1);
    std::strncpy(app.importScanHeight, "100000", sizeof(app.importScanHeight) - 1);
}

// The migration dialog at one step (set by step) on a wallet without a seed
// phrase; the precheck counts as sent, so nothing asks the node.
SweepSurfaceActions sweepMigrationSurface(const char* id, std::function<void(App&)> step) {
    return {id,
            [step = std::move(step)](App& app) {
                app.seedMigrationDialogOpen = true;
                app.seedMigrationPrecheckStarted = true;
                app.seedMigrationStep = SeedMigrationStep::Intro;
                app.seedMigrationAddress = sweep_demo::seedWalletAddress();
                step(app);
            },
            [](App& app) {
                app.closeSeedMigrationDialog();
                app.seedMigrationStep = SeedMigrationStep::Intro;
                app.seedMigrationPrecheck = SeedMigrationPrecheck::Checking;
                app.seedMigrationPrecheckStarted = false;
                app.seedMigrationBalanceKnown = false;
                app.seedMigrationBalance = 0.0;
                app.seedMigrationSweepTxid.clear();
                app.seedMigrationConfirmations = 0;
                app.seedMigrationRemaining = -1.0;
                app.seedMigrationAddress.clear();
                app.seedMigrationMessage.clear();
            }};
}

}  // namespace

void App::showDecryptRunning(App& app) {
    // A run 95 s old, 12 s into the node restart.
    const std::int64_t now = app.steadyNowNs();
    constexpr std::int64_t kSecond = 1000000000LL;
    app.securityController.resetDecryptState();
    app.securityController.beginDecrypt(now - 95 * kSecond);
    app.securityController.setDecryptStep(services::DecryptStep::RestartDaemon,
                                          services::decryptStepProgressText(4), now - 12 * kSecond);
    app.decryptDialogOpen = true;
}

SweepSurfaceActions App::sweepWizardSurface(const char* id, WizardPhase phase) {
    return {id, [phase](App& app) { app.wizardPhase = phase; },
            [](App& app) { app.wizardPhase = WizardPhase::None; }};
}

SweepSurfaceActions App::sweepContactsSurface(const char* id, int viewMode) {
    return {id,
            [viewMode](App& app) {
                app.installSweepDemoContacts();
                if (app.settings) app.settings->contacts_view_mode = viewMode;
            },
            [](App& app) { app.restoreSweepContacts(); }};
}

const std::vector<SweepSurfaceActions>& App::namedSweepSurfaces() {
    static const std::vector<SweepSurfaceActions> surfaces = {
        {"modal-export-transactions", [](App&) { ui::ExportTransactionsDialog::show(); },
         [](App&) { ui::ExportTransactionsDialog::close(); }},
        {"modal-tx-details",
         [](App& app) {
             const auto& list = app.walletState.transactions;
             if (!list.empty()) ui::TransactionDetailsDialog::show(list.front());
         },
         [](App&) { ui::TransactionDetailsDialog::close(); }},
        {"modal-bootstrap", [](App& app) { ui::BootstrapDialog::show(&app); },
         [](App&) { ui::BootstrapDialog::close(); }},
        {"modal-validate-address",
         [](App& app) {
             ui::ValidateAddressDialog::show();
             const std::string address =
                 app.walletState.zAddresses.empty() ? std::string("zs1demo") : app.walletState.zAddresses.front().address;
             ui::ValidateAddressDialog::setInput(address);
             ui::ValidateAddressDialog::applyReply({true, true, {}}, ui::validate_address::AddressKind::Shielded);
         },
         [](App&) { ui::ValidateAddressDialog::close(); }},
        {"modal-shield", [](App&) { ui::ShieldDialog::openShieldFrom("*"); }, [](App&) { ui::ShieldDialog::close(); }},
        {"modal-merge", [](App&) { ui::ShieldDialog::openMerge(); }, [](App&) { ui::ShieldDialog::close(); }},
        {"modal-encrypt",
         [](App& app) {
             app.encryptDialogOpen = true;
             app.encryptDialogStep = 0;
         },
         [](App& app) { app.encryptDialogOpen = false; }},
        {"modal-change-passphrase", [](App& app) { app.changePassDialogOpen = true; },
         [](App& app) { app.changePassDialogOpen = false; }},
        {"modal-pin-setup", [](App& app) { app.pinSetupDialogOpen = true; },
         [](App& app) { app.pinSetupDialogOpen = false; }},
        {"modal-pin-change", [](App& app) { app.pinChangeDialogOpen = true; },
         [](App& app) { app.pinChangeDialogOpen = false; }},
        {"modal-pin-remove", [](App& app) { app.pinRemoveDialogOpen = true; },
         [](App& app) { app.pinRemoveDialogOpen = false; }},
        sweepWizardSurface("wizard-appearance", WizardPhase::Appearance),
        sweepWizardSurface("wizard-bootstrap", WizardPhase::BootstrapOffer),
        sweepWizardSurface("wizard-encrypt", WizardPhase::Encryption),
        sweepWizardSurface("wizard-pin", WizardPhase::PinSetup),
        {"overlay-lock",
         [](App& app) {
             app.walletState.encrypted = true;
             app.walletState.locked = true;
         },
         installReadyState},
        {"overlay-warmup",
         [](App& app) {
             app.walletState.warmingUp = true;
             app.walletState.warmupStatus = "Processing blocks\xE2\x80\xA6";
             app.walletState.warmupDetail = "The node is loading the block index.";
         },
         installReadyState},
        {"overlay-not-ready",
         [](App& app) {
             app.walletState.connected = false;
             app.walletState.encryptionStateKnown = false;
         },
         installReadyState},
        {"modal-decrypt", [](App& app) { showDecryptRunning(app); },
         [](App& app) {
             app.decryptDialogOpen = false;
             app.securityController.resetDecryptState();
         }},
        {"modal-qr-popup",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             ui::QRPopupDialog::show(list.empty() ? std::string("zs1demo") : list.front().address,
                                     list.empty() ? std::string() : list.front().label);
         },
         [](App&) { ui::QRPopupDialog::close(); }},
        {"modal-request-payment",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             ui::RequestPaymentDialog::show(list.empty() ? std::string("zs1demo") : list.front().address);
         },
         [](App&) { ui::RequestPaymentDialog::close(); }},
        sweepContactsSurface("contacts-cards", 0),
        sweepContactsSurface("contacts-list", 1),
        sweepContactsSurface("contacts-table", 2),
        sweepContactEditorSurface("contacts-edit-icon", 1),
        sweepContactEditorSurface("contacts-edit-badge", 0),
        sweepContactEditorSurface("contacts-edit-image", 2),
        sweepLayoutSurface("overview-donut", "donut"),
        sweepLayoutSurface("overview-consolidated", "consolidated"),
        sweepLayoutSurface("overview-dashboard", "dashboard"),
        sweepLayoutSurface("overview-vertical-stack", "vertical-stack"),
        sweepLayoutSurface("overview-vertical-2x2", "vertical-2x2"),
        sweepLayoutSurface("overview-shield", "shield"),
        sweepLayoutSurface("overview-timeline", "timeline"),
        sweepLayoutSurface("overview-two-row", "two-row"),
        sweepLayoutSurface("overview-minimal", "minimal"),
        {"modal-key-export",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             ui::KeyExportDialog::show(list.empty() ? std::string(kSweepDemoZAddress) : list.front().address, 0);
             // A made-up key: the sweep never asks the node for a real one.
             std::string key = sweepDemoSpendingKey();
             ui::KeyExportDialog::applyFetchResult(ui::KeyExportDialog::currentFetch(), key, "");
             ui::KeyExportDialog::setRevealed(true);
         },
         [](App&) { ui::KeyExportDialog::close(); }},
        {"modal-export-all-keys", [](App&) { ui::ExportAllKeysDialog::show(); },
         [](App&) { ui::ExportAllKeysDialog::close(); }},
        {"modal-address-label",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             ui::AddressLabelDialog::show(&app, list.empty() ? std::string(kSweepDemoZAddress) : list.front().address,
                                          true);
         },
         [](App&) { ui::AddressLabelDialog::open = false; }},
        {"modal-transfer",
         [](App& app) {
             ui::TransferFundsRequest request;
             request.fromAddress = kSweepDemoZAddress;
             request.toAddress = "RDemo7kq2m9x4v8p3t6w1y5z0a2c4e6g8j";
             request.fromBalance = 12.5;
             request.toBalance = 3.25;
             request.fromShielded = true;
             request.toShielded = false;
             ui::AddressTransferDialog::show(&app, request);
         },
         [](App&) { ui::AddressTransferDialog::open = false; }},
        {"modal-wallets",
         [](App& app) {
             app.installSweepDemoWallets(false);
             ui::WalletsDialog::show(&app);
         },
         [](App&) { ui::WalletsDialog::close(); }},
        {"modal-wallets-many",
         [](App& app) {
             app.installSweepDemoWallets(true);
             ui::WalletsDialog::show(&app);
         },
         [](App& app) {
             ui::WalletsDialog::close();
             app.removeSweepDemoWalletsMany();
         }},
        {"popup-send-confirm", [](App&) { ui::fillSendFormDemo(true); }, [](App&) { ui::fillSendFormDemo(false); }},
        {"modal-import-key", [](App& app) { showImportKeyDemo(app, 0); },
         [](App& app) { app.importKeyDialogOpen = false; }},
        {"modal-import-viewkey", [](App& app) { showImportKeyDemo(app, 1); },
         [](App& app) { app.importKeyDialogOpen = false; }},
        {"modal-export-key",
         [](App& app) {
             const auto& list = app.walletState.zAddresses;
             app.exportKeyDialogOpen = true;
             app.exportKeyAddress = list.empty() ? std::string() : list.front().address;
         },
         [](App& app) { app.exportKeyDialogOpen = false; }},
        {"modal-backup", [](App& app) { app.backupDialogOpen = true; }, [](App& app) { app.backupDialogOpen = false; }},
        {"modal-switch-stopnode",
         [](App& app) {
             app.pendingSwitchTarget = "wallet-savings.dat";
             app.switchStopNodeConfirmOpen = true;
         },
         [](App& app) {
             app.switchStopNodeConfirmOpen = false;
             app.pendingSwitchTarget.clear();
         }},
        {"modal-switch-progress",
         [](App& app) {
             app.switchFromWallet = "wallet.dat";
             app.switchStartTime = 0.0;
             app.walletSwitchPhase.store(1);
             app.switchProgressVisible.store(true);
         },
         [](App& app) {
             app.switchProgressVisible.store(false);
             app.walletSwitchPhase.store(0);
             app.switchFromWallet.clear();
         }},
        {"settings-wallet", [](App&) { ui::settingsPageState().activeTab = 1; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"settings-backup", [](App&) { ui::settingsPageState().activeTab = 2; },
         [](App&) { ui::settingsPageState().activeTab = 0; }},
        {"modal-seed-backup",
         [](App& app) {
             app.seedBackupDialogOpen = true;
             sweep_demo::showDemoSeedPhrase(app.seedPhrase);
         },
         [](App& app) { app.closeSeedBackupDialog(); }},
        sweepMigrationSurface("modal-migrate-intro",
                              [](App& app) { app.seedMigrationPrecheck = SeedMigrationPrecheck::Legacy; }),
        sweepMigrationSurface("modal-migrate-intro-seeded",
                              [](App& app) { app.seedMigrationPrecheck = SeedMigrationPrecheck::AlreadySeed; }),
        sweepMigrationSurface("modal-migrate-intro-oldnode",
                              [](App& app) { app.seedMigrationPrecheck = SeedMigrationPrecheck::NodeTooOld; }),
        sweepMigrationSurface("modal-migrate-showseed",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::ShowSeed;
                                  sweep_demo::showDemoSeedPhrase(app.seedMigrationPhrase);
                              }),
        sweepMigrationSurface("modal-migrate-sweep",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::Sweep;
                                  app.seedMigrationBalanceKnown = true;
                                  app.seedMigrationBalance = 12.5;
                              }),
        sweepMigrationSurface("modal-migrate-nofunds",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::Sweep;
                                  app.seedMigrationBalanceKnown = true;
                                  app.seedMigrationBalance = 0.0;
                              }),
        sweepMigrationSurface("modal-migrate-confirming",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::Confirming;
                                  app.seedMigrationSweepTxid = sweep_demo::demoHash();
                                  app.seedMigrationConfirmations = 1;
                                  app.seedMigrationRemaining = 0.0;
                              }),
        sweepMigrationSurface("modal-migrate-done",
                              [](App& app) { app.seedMigrationStep = SeedMigrationStep::Done; }),
        sweepMigrationSurface("modal-migrate-error",
                              [](App& app) {
                                  app.seedMigrationStep = SeedMigrationStep::Error;
                                  app.seedMigrationMessage = seed_migration_rules::kCreateFailed;
                              }),
        // The explorer over its demonstration blocks (see explorerCacheFor).
        {"explorer-block-detail", [](App& app) { ui::showExplorerDetailDemo(app.walletState.blocks); },
         [](App&) { ui::endExplorerDemo(); }},
        {"explorer-filter", [](App&) { ui::showExplorerFilterDemo(); }, [](App&) { ui::endExplorerDemo(); }},
    };
    return surfaces;
}

void App::buildSweepCatalog() {
    sweepCatalog.clear();
    if (sweepCatalogOverride) {
        sweepCatalog = sweepCatalogOverride(sweepFull);
        return;
    }
    for (std::size_t i = 0; i < sweep_rules::kSurfaceTable.size(); ++i) {
        const sweep_rules::SurfaceRow& row = sweep_rules::kSurfaceTable[i];
        if (i < sweep_rules::kPageSurfaceCount) {
            sweepCatalog.push_back({row.id, row.page, {}, {}, row.settleFrames});
            continue;
        }
        if (!sweepFull) break;
        for (const SweepSurfaceActions& named : namedSweepSurfaces()) {
            if (std::string_view(row.id) == named.id) {
                sweepCatalog.push_back({row.id, row.page, named.setup, named.teardown, row.settleFrames});
                break;
            }
        }
    }
}

}  // namespace quorvex
