// The settings page's Wallet and Backup & Data tabs and the clear-history
// confirmation: their rules by tables, then each tab drawn in a headless
// ImGui window and clicked through, with the settings file in the test's
// own HOME.
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tab_rules.h"
#include "ui/pages/settings/settings_tabs.h"

#include "app/app.h"
#include "app/debug_gate.h"
#include "harness/imgui_harness.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/dialogs/validate_address_dialog.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/receive/request_payment_dialog.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "i18n/i18n.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numbers>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace quorvex::ui {
namespace {

namespace st = settings_tabs;
namespace fs = std::filesystem;

// ---- rules ----

TEST(SettingsTabRules, AutoShieldLine) {
    struct Case {
        const char* what;
        st::AutoShieldFacts facts;
        st::AutoShieldLine line;
        const char* addressLine;
        const char* tooltip;
    };
    // Read down the rows: with the first flag false the line is None whatever else is set; with
    // the second flag true it is ByNode, and any address comes back indented by four spaces; with
    // the second flag false, an empty fourth text gives None, otherwise that text becomes the
    // tooltip and the last flag picks OffGeneric when true or OffBackupSeed when false.
    const Case cases[] = {
        {"never received", {false, true, "zs1a", "", true}, st::AutoShieldLine::None, "", ""},
        {"never received, off", {false, false, "", "no seed", false}, st::AutoShieldLine::None, "", ""},
        {"on with address", {true, true, "zs1a", "", true}, st::AutoShieldLine::ByNode, "    zs1a", ""},
        {"on without address", {true, true, "", "", false}, st::AutoShieldLine::ByNode, "", ""},
        {"off, no reason", {true, false, "", "", true}, st::AutoShieldLine::None, "", ""},
        {"off, seed recoverable", {true, false, "", "busy", true}, st::AutoShieldLine::OffGeneric, "", "busy"},
        {"off, back up seed", {true, false, "", "no seed", false}, st::AutoShieldLine::OffBackupSeed, "", "no seed"},
    };
    // Each row's label is streamed into every expectation so a failing row names itself.
    for (const Case& c : cases) {
        const st::AutoShieldView view = st::autoShieldView(c.facts);
        EXPECT_EQ(view.line, c.line) << c.what;
        EXPECT_EQ(view.addressLine, c.addressLine) << c.what;
        EXPECT_EQ(view.tooltip, c.tooltip) << c.what;
    }
}

TEST(SettingsTabRules, MigrationHintPulse) {
    // Only status 2 shows the hint; the values on either side of it do not.
    for (int status : {0, 1, 3}) EXPECT_FALSE(st::showsMigrationHint(status)) << status;
    EXPECT_TRUE(st::showsMigrationHint(2));

    // The phase is divided by 3.2 so that the sine inside the pulse reaches exactly 1 here and
    // exactly -1 at the trough, the two ends of the pulse.
    const double peak = (std::numbers::pi / 2.0) / 3.2;  // sin = 1
    const double trough = (3.0 * std::numbers::pi / 2.0) / 3.2;  // sin = -1
    const auto high = st::migrationHintOutlines(peak, 2.0f);
    const auto low = st::migrationHintOutlines(trough, 2.0f);
    // The three outlines come outermost first, each 4.4 inside the one before, for the 2.0 passed
    // in.
    const float grows[] = {13.2f, 8.8f, 4.4f};  // n = 3, 2, 1 at 2 dp
    const int highAlpha[] = {55, 83, 165};
    // At the trough each alpha is about 0.42 of its peak (23 of 55, 70 of 165), and the innermost
    // outline is about three times as opaque as the outermost.
    const int lowAlpha[] = {23, 35, 70};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(high[i].grow, grows[i], 1e-4f) << i;
        EXPECT_NEAR(high[i].rounding, 12.0f + grows[i], 1e-4f) << i;
        EXPECT_NEAR(high[i].thickness, 3.2f, 1e-4f) << i;
        EXPECT_EQ(high[i].alpha, highAlpha[i]) << i;
        EXPECT_EQ(low[i].alpha, lowAlpha[i]) << i;
    }
}

TEST(SettingsTabRules, ClearHistoryNeedsAnExistingFile) {
    const fs::path dir = fs::path(std::getenv("HOME")) / "ztx-rules";
    // This makes ztx_history.json itself a folder, so the call sees a path that exists but is not
    // a file; it must return false and leave the folder in place.
    fs::create_directories(dir / "ztx_history.json");  // a folder by that name is left alone
    EXPECT_FALSE(clearShieldedHistoryFile(dir.string()));
    EXPECT_TRUE(fs::exists(dir / "ztx_history.json"));
    EXPECT_FALSE(clearShieldedHistoryFile((dir / "missing").string()));
}

// ---- the tabs in a headless ImGui ----

class SettingsTabs : public ::testing::Test {
protected:
    void SetUp() override {
        // The built-in schema has to load before the layout tokens are reset and refreshed at
        // scale 1, so the tokens the tabs read have values.
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "settings-tabs-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        // Notifications are a process-wide singleton; clearing the history lets lastToastIs and
        // the empty-history check see only this test's toasts.
        NotificationManager::instance().clearHistory();
        // A fresh Settings is saved once to the test's HOME, so the file exists and fileJson can
        // read it before any switch has been clicked.
        app.settings = std::make_unique<Settings>();
        app.settings->path = settingsPath();
        ASSERT_TRUE(app.settings->save());
        // The page state is shared and static: it is reset and then loaded from those settings, so
        // held values start out matching the file.
        settingsPageState() = SettingsPageState{};
        loadSettingsPageState(app.settings.get());
        // Each item the tabs report is marked in the harness, which is how click finds its centre,
        // and is added to drawn for drawnNow.
        setSettingsItemObserverForTesting([this](const char* name) {
            imgui.markLastItem(name);
            drawn.insert(name);
        });
        // Three frames run before any test, so every item already has a recorded position when the
        // first click asks for it.
        imgui.runFrames(3, frame);
    }

    void TearDown() override {
        // The observer captures this fixture, so it is cleared before the fixture goes. The logger
        // flag and the dialogs are process-wide, and tests here turn the flag on and open dialogs,
        // so both are put back for the next test.
        setSettingsItemObserverForTesting({});
        util::Logger::instance().verbose = false;
        for (void (*close)() : {&ValidateAddressDialog::close, &RequestPaymentDialog::close, &ShieldDialog::close,
                                &ExportAllKeysDialog::close, &ExportTransactionsDialog::close,
                                &BootstrapDialog::close, &WalletsDialog::close}) {
            close();
        }
    }

    static std::string settingsPath() { return std::string(std::getenv("HOME")) + "/settings-tabs.json"; }
    // The file is parsed afresh on each call, so assertions see what was written to disk, not what
    // the page holds in memory.
    static nlohmann::json fileJson() {
        std::ifstream in(settingsPath());
        return nlohmann::json::parse(in);
    }

    // Draws one frame and reports which observed items it drew.
    std::set<std::string> drawnNow() {
        drawn.clear();
        imgui.runFrame(frame);
        return drawn;
    }
    void click(const std::string& item) {
        const ImVec2 at = imgui.itemCenter(item);
        // A name that was never marked gives a negative x; asserting here reports it by name
        // instead of clicking in the wrong place.
        ASSERT_GE(at.x, 0.0f) << item << " was never drawn";
        imgui.click(at, frame);
        // Two more frames let whatever the click set off, such as a save, a dialog or a toast,
        // happen before the test looks.
        imgui.runFrames(2, frame);
    }
    bool lastToastIs(const char* key) const {
        const auto& history = NotificationManager::instance().history();
        // An empty history gives false; otherwise the last entry is compared with the translated
        // text for key, not with the key itself.
        return !history.empty() && history.back().message == util::tr(key);
    }

    int tab = 1;  // 1 Wallet, 2 Backup & Data
    test::ImGuiHarness imgui;
    App app;
    std::set<std::string> drawn;
    // The window is pinned at the origin at a fixed size and cannot move, so item positions stay
    // the same from frame to frame. The clear-history confirmation is drawn after End, outside the
    // settings window, on every frame.
    std::function<void()> frame = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1100, 700));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        if (tab == 1) renderSettingsWalletTab(&app, settingsPageState());
        else renderSettingsBackupTab(&app, settingsPageState());
        ImGui::End();
        renderClearZtxConfirm(&app, settingsPageState());
    };
};

// Tor is a held switch: clicking it changes only the page state. The verbose-logging switch saves
// the whole page, so the held Tor value reaches the file along with it, and it also switches the
// logger's verbose flag.
TEST_F(SettingsTabs, HeldTorWaitsForVerboseLoggingWhichSavesAndSwitchesTheLogger) {
    ASSERT_FALSE(fileJson().value("use_tor", true));
    click("tor");
    EXPECT_TRUE(settingsPageState().useTor);
    EXPECT_FALSE(fileJson().value("use_tor", true)) << "a held switch writes nothing";
    EXPECT_FALSE(app.settings->use_tor);

    ASSERT_FALSE(util::Logger::instance().verbose);
    click("verbose");
    EXPECT_TRUE(util::Logger::instance().verbose);
    const nlohmann::json saved = fileJson();
    EXPECT_TRUE(saved.value("verbose_logging", false));
    EXPECT_TRUE(saved.value("use_tor", false)) << "the page save carries the held change";

    click("verbose");
    EXPECT_FALSE(util::Logger::instance().verbose);
    EXPECT_FALSE(fileJson().value("verbose_logging", true));
}

TEST_F(SettingsTabs, NodeSwitchesSaveAtOnce) {
    // These two switches write to the file on the click itself. save_ztx starts on and is held, so
    // clicking it changes only the page state.
    click("keep_dmn");
    EXPECT_TRUE(fileJson().value("keep_daemon_running", false));
    click("stop_ext");
    EXPECT_TRUE(fileJson().value("stop_external_daemon", false));
    click("save_ztx");
    EXPECT_FALSE(settingsPageState().saveZtxs);
    EXPECT_TRUE(fileJson().value("save_ztxs", false)) << "held";
}

TEST_F(SettingsTabs, AutoShieldLineOnlyOnceTheStatusIsKnown) {
    app.nodeAutoShield = true;
    app.nodeAutoShieldAddress = "zs1autoshieldtarget";
    // Auto-shield is on and has an address, yet nothing is drawn until the status is known.
    EXPECT_FALSE(drawnNow().count("autoshield_line"));
    app.autoShieldStatusKnown = true;
    std::set<std::string> now = drawnNow();
    EXPECT_TRUE(now.count("autoshield_line"));
    EXPECT_TRUE(now.count("autoshield_address"));
    app.nodeAutoShield = false;
    app.nodeAutoShieldDisabledReason = "wallet has no seed";
    now = drawnNow();
    EXPECT_TRUE(now.count("autoshield_line"));
    EXPECT_FALSE(now.count("autoshield_address"));
}

TEST_F(SettingsTabs, WalletToolTilesOpenTheirDialogs) {
    click("##waddr");
    EXPECT_EQ(app.currentPage, NavPage::Contacts);
    click("##wval");
    EXPECT_TRUE(ValidateAddressDialog::isOpen());
    click("##wreq");
    EXPECT_TRUE(RequestPaymentDialog::isOpen());
    click("##wshield");
    EXPECT_TRUE(ShieldDialog::isOpen());
    EXPECT_EQ(ShieldDialog::mode(), 0);
    // Closing the dialog here lets the merge tile open it afresh, in mode 1 where the shield tile
    // gave mode 0.
    ShieldDialog::close();
    click("##wmerge");
    EXPECT_TRUE(ShieldDialog::isOpen());
    EXPECT_EQ(ShieldDialog::mode(), 1);

    // The diagnostics tile copies the report to the clipboard and shows a toast that lasts four
    // seconds.
    click("##wdiag");
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), app.buildDiagnosticsReport());
    EXPECT_TRUE(lastToastIs("settings_diagnostics_copied"));
    EXPECT_FLOAT_EQ(NotificationManager::instance().toasts().back().durationSec, 4.0f);
}

TEST_F(SettingsTabs, ClearHistoryTwiceClearsThenFindsNothing) {
    // An empty history file in the node's data folder gives the first clear something to remove.
    const std::string file = util::Platform::getDaemonDataDir() + "ztx_history.json";
    fs::create_directories(util::Platform::getDaemonDataDir());
    std::ofstream(file) << "[]";

    // The first pass deletes the file and raises a Success toast; the second finds no file and
    // raises an Info toast instead.
    click("##wclear");
    ASSERT_TRUE(settingsPageState().confirmClearZtx);
    imgui.runFrames(4, frame);  // the overlay settles its size
    click("clear_ztx_btn");
    EXPECT_FALSE(settingsPageState().confirmClearZtx);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(lastToastIs("settings_ztx_cleared"));
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Success);

    click("##wclear");
    imgui.runFrames(4, frame);
    click("clear_ztx_btn");
    EXPECT_TRUE(lastToastIs("settings_ztx_not_found"));
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Info);
}

TEST_F(SettingsTabs, ClearHistoryCancelKeepsTheFile) {
    const std::string file = util::Platform::getDaemonDataDir() + "ztx_history.json";
    fs::create_directories(util::Platform::getDaemonDataDir());
    std::ofstream(file) << "[]";
    click("##wclear");
    imgui.runFrames(4, frame);
    imgui.pressKey(ImGuiKey_Escape, frame);
    imgui.runFrames(2, frame);
    EXPECT_FALSE(settingsPageState().confirmClearZtx);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(NotificationManager::instance().history().empty());
}

TEST_F(SettingsTabs, BackupTilesOpenTheirDialogs) {
    tab = 2;
    imgui.runFrames(2, frame);
    click("##imp_key");
    EXPECT_TRUE(app.importKeyDialogOpen);
    EXPECT_EQ(app.importKeyKind, 0);
    // This is reset so the second import tile's effect can be seen; that tile sets the kind to 1,
    // where the first set 0.
    app.importKeyDialogOpen = false;
    click("##imp_vk");
    EXPECT_TRUE(app.importKeyDialogOpen);
    EXPECT_EQ(app.importKeyKind, 1);
    click("##wallets");
    EXPECT_TRUE(WalletsDialog::isOpen());
    click("##seed");
    EXPECT_TRUE(app.seedBackupDialogOpen);
    click("##backup");
    EXPECT_TRUE(app.backupDialogOpen);
    click("##migrate");
    EXPECT_TRUE(app.seedMigrationDialogOpen);
    click("##exp_key");
    EXPECT_TRUE(app.exportKeyDialogOpen);
    click("##exp_all");
    EXPECT_TRUE(ExportAllKeysDialog::isOpen());
    click("##exp_csv");
    EXPECT_TRUE(ExportTransactionsDialog::isOpen());
    click("##wizard");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Appearance);
}

// On an encrypted wallet every tile that reveals a secret opens the PIN or
// passphrase check, never its dialog: the dialog waits until it is passed.
TEST_F(SettingsTabs, SecretTilesAskForThePinOrPassphraseFirstOnAnEncryptedWallet) {
    app.walletState.encryptionStateKnown = true;
    app.walletState.encrypted = true;
    tab = 2;
    imgui.runFrames(2, frame);
    struct Case {
        const char* tile;
        debug_gate::Secret secret;
        std::function<bool()> dialogOpen;
    };
    const Case cases[] = {
        {"##seed", debug_gate::Secret::SeedPhrase, [&] { return app.seedBackupDialogOpen; }},
        {"##backup", debug_gate::Secret::KeyBackup, [&] { return app.backupDialogOpen; }},
        {"##exp_key", debug_gate::Secret::PrivateKey, [&] { return app.exportKeyDialogOpen; }},
        {"##exp_all", debug_gate::Secret::AllKeys, [] { return ExportAllKeysDialog::isOpen(); }},
    };
    for (const Case& c : cases) {
        // The gate is closed before each click, so a gate found open afterwards was opened by this
        // tile alone.
        App::closeCredentialGate(app.secretGate);
        click(c.tile);
        EXPECT_TRUE(app.secretGate.open) << c.tile;
        EXPECT_EQ(app.secretGateTarget, c.secret) << c.tile;
        EXPECT_FALSE(c.dialogOpen()) << c.tile << " opened without the check";
        // Passing the check is what opens it.
        ASSERT_TRUE(app.secretGateOpens) << c.tile;
        app.secretGateOpens();
        EXPECT_TRUE(c.dialogOpen()) << c.tile;
    }
    App::closeCredentialGate(app.secretGate);
}

TEST_F(SettingsTabs, BootstrapTileResumesARunInProgress) {
    tab = 2;
    imgui.runFrames(2, frame);
    // With no run in progress the tile opens on the intro screen; with one in progress it opens
    // straight on the progress screen.
    click("##bootstrap");
    EXPECT_TRUE(BootstrapDialog::isOpen());
    EXPECT_EQ(BootstrapDialog::screen(), BootstrapDialog::Screen::Intro);
    BootstrapDialog::close();

    app.bootstrapInProgress = true;
    click("##bootstrap");
    EXPECT_TRUE(BootstrapDialog::isOpen());
    EXPECT_EQ(BootstrapDialog::screen(), BootstrapDialog::Screen::Progress);
    BootstrapDialog::close();
    app.bootstrapInProgress = false;
    BootstrapDialog::show(&app);  // back to the intro for the next test
}

TEST_F(SettingsTabs, MigrationHintPulsesOnlyWithoutASeedPhrase) {
    tab = 2;
    // Draws a frame of the Backup & Data tab and returns the vertex count, so the hint's outlines
    // show up as extra vertices.
    const auto vertices = [this] {
        drawnNow();
        return imgui.drawData()->TotalVtxCount;
    };
    ClearAnimationFlag();
    app.walletSeedStatus = WalletSeedStatus::Seed;
    const int plain = vertices();
    EXPECT_FALSE(drawn.count("migrate_hint"));
    EXPECT_FALSE(AnimationFlagSet());
    app.walletSeedStatus = WalletSeedStatus::Unsupported;
    // An unsupported seed status draws exactly what a wallet with a seed draws: no hint and no
    // extra vertices.
    EXPECT_EQ(vertices(), plain);
    EXPECT_FALSE(drawn.count("migrate_hint"));
    app.walletSeedStatus = WalletSeedStatus::Legacy;
    // Only a legacy wallet gets the pulsing outlines; they add vertices and ask for more frames.
    EXPECT_GT(vertices(), plain);
    EXPECT_TRUE(drawn.count("migrate_hint"));
    EXPECT_TRUE(AnimationFlagSet()) << "the pulse keeps frames coming";
}

}  // namespace
}  // namespace quorvex::ui
