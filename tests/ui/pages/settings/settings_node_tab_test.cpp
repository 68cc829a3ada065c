// The settings page's Node & Security tab: its rules by tables, then the tab,
// its confirmations and the debug gate drawn in a headless ImGui and clicked
// through, with the settings file in the test's own HOME and no node.
#include "ui/pages/settings/settings_node_rules.h"
#include "ui/pages/settings/settings_node_tab.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "i18n/i18n.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace quorvex::ui {
namespace {

namespace sn = settings_node;
namespace fs = std::filesystem;

// ---- rules ----

TEST(SettingsNodeRules, WalletSizeWarnsAbove500MiBAndReadsSparseFiles) {
    // The files live under the test's HOME. folder.dat is made a directory so the test can check
    // that a directory reads as 0 bytes.
    const fs::path dir = fs::path(std::getenv("HOME")) / "size-rules";
    fs::create_directories(dir / "folder.dat");
    struct Case {
        std::uint64_t bytes;
        bool warns;
    };
    // These are boundary cases: 524288000 is exactly 500 × 1024 × 1024 and does not warn, while
    // one byte more does. 0 and 1 cover the low end.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{524288000, false}, Case{524288001, true}}) {
        const fs::path file = dir / "sparse.dat";
        { std::ofstream(file, std::ios::trunc); }
        fs::resize_file(file, c.bytes);  // sparse: nothing is written
        // walletFileBytes must report the logical size, so the sparse file counts at its full
        // length even though no data was written.
        EXPECT_EQ(sn::walletFileBytes(file.string()), c.bytes);
        EXPECT_EQ(sn::walletSizeWarns(sn::walletFileBytes(file.string())), c.warns) << c.bytes;
    }
    // A missing file and a directory both read as 0, which does not warn.
    EXPECT_EQ(sn::walletFileBytes((dir / "missing.dat").string()), 0u);
    EXPECT_EQ(sn::walletFileBytes((dir / "folder.dat").string()), 0u);
    // An empty name falls back to wallet.dat; any other name is used as it is.
    EXPECT_EQ(sn::walletFileName(""), "wallet.dat");
    EXPECT_EQ(sn::walletFileName("alt.dat"), "alt.dat");
}

TEST(SettingsNodeRules, AutoLockShowsTheMatchingItemElseOff) {
    // Only the six listed timeouts map to items 0 to 5. 120, a negative value and a day all give
    // item 0, the same item as a timeout of 0.
    const std::pair<int, int> cases[] = {{0, 0}, {60, 1}, {300, 2}, {900, 3}, {1800, 4}, {3600, 5},
                                         {120, 0}, {-5, 0}, {86400, 0}};
    for (const auto& [seconds, index] : cases) EXPECT_EQ(sn::autoLockIndex(seconds), index) << seconds;
}

TEST(SettingsNodeRules, PoolHostingCardAndItsExposureWarning) {
    // The card shows from version 1030000 upwards. 1029999 and below hide it, and so does 0.
    EXPECT_FALSE(sn::showsPoolHosting(0));
    EXPECT_FALSE(sn::showsPoolHosting(1020000));
    EXPECT_FALSE(sn::showsPoolHosting(1029999));
    EXPECT_TRUE(sn::showsPoolHosting(1030000));
    EXPECT_TRUE(sn::showsPoolHosting(1040000));
    // The exposure warning needs both conditions: hosting switched on and a non-empty allow list.
    EXPECT_FALSE(sn::showsPoolExposureWarning(true, ""));
    EXPECT_FALSE(sn::showsPoolExposureWarning(false, "10.0.0.0/8"));
    EXPECT_TRUE(sn::showsPoolExposureWarning(true, "10.0.0.0/8"));
}

TEST(SettingsNodeRules, RescanCaseFromTheLowestBlockSearch) {
    struct Case {
        bool found;
        int lowest;
        bool fromGenesis;
        bool full;
        int height;
    };
    // A found lowest block above genesis gives a runtime rescan from that block. A lowest block at
    // genesis, or no answer at all, gives the full rescan at height 0, whatever lowest was passed
    // (500 in the last row).
    const Case cases[] = {
        {true, 1200000, false, false, 1200000},  // a snapshot: runtime rescan from its first block
        {true, 0, true, true, 0},                // the whole chain
        {false, 0, false, true, 0},              // the node could not be asked
        {false, 500, false, true, 0},
    };
    for (const Case& c : cases) {
        const sn::RescanChoice choice = sn::rescanFromDetection(c.found, c.lowest, c.fromGenesis);
        EXPECT_EQ(choice.fullRescan, c.full) << c.lowest;
        EXPECT_EQ(choice.height, c.height) << c.lowest;
    }
}

TEST(SettingsNodeRules, MaintenanceEnablementAndStatusWord) {
    struct Case {
        sn::MaintenanceFacts facts;
        bool test, rescan, repair, del, install;
    };
    // In these rows, test and rescan follow the first two facts. Repair and delete are enabled
    // only when the fourth fact is set, and install needs both the fourth and the fifth.
    const Case cases[] = {
        {{false, false, false, false, false}, false, false, false, false, false},
        {{true, true, true, false, true}, true, true, false, false, false},   // someone else's node
        {{false, false, true, true, true}, false, false, true, true, true},   // our node, not connected
        {{true, true, true, true, false}, true, true, true, true, false},     // nothing bundled
    };
    for (const Case& c : cases) {
        const sn::MaintenanceEnabled e = sn::maintenanceEnabled(c.facts);
        EXPECT_EQ(e.testConnection, c.test);
        EXPECT_EQ(e.rescan, c.rescan);
        EXPECT_EQ(e.repair, c.repair);
        EXPECT_EQ(e.deleteChain, c.del);
        EXPECT_EQ(e.installBundled, c.install);
    }
    // A false first flag hides the word. A false second flag gives None. Otherwise equal numbers
    // give Same, and 11 against 10 gives Different.
    EXPECT_EQ(sn::daemonStatus(false, true, 10, 10), sn::DaemonStatus::Hidden);
    EXPECT_EQ(sn::daemonStatus(true, false, 0, 10), sn::DaemonStatus::None);
    EXPECT_EQ(sn::daemonStatus(true, true, 10, 10), sn::DaemonStatus::Same);
    EXPECT_EQ(sn::daemonStatus(true, true, 11, 10), sn::DaemonStatus::Different);
}

// "UP TO DATE" only once a release check of this run found no newer release.
TEST(SettingsNodeRules, StatusWordWaitsForACheck) {
    using C = update_rules::CheckState;
    struct Case {
        sn::DaemonStatus status;
        C check;
        const char* key;
    };
    // Hidden gives no key at all. None and Different keep their words whatever the check state.
    // Same reads as OK only after a check found no newer release; otherwise it reads as not
    // checked or as an update.
    const Case cases[] = {
        {sn::DaemonStatus::Hidden, C::UpToDate, nullptr},
        {sn::DaemonStatus::None, C::UpToDate, "daemon_status_none"},
        {sn::DaemonStatus::Different, C::NotChecked, "daemon_status_diff"},
        {sn::DaemonStatus::Same, C::NotChecked, "daemon_status_not_checked"},
        {sn::DaemonStatus::Same, C::UpToDate, "daemon_status_ok"},
        {sn::DaemonStatus::Same, C::UpdateAvailable, "daemon_status_update"},
    };
    for (const Case& c : cases) {
        const char* key = sn::daemonStatusKey(c.status, c.check);
        if (!c.key) {
            EXPECT_EQ(key, nullptr);
        } else {
            // The assert comes first so that a null key never reaches EXPECT_STREQ.
            ASSERT_NE(key, nullptr);
            EXPECT_STREQ(key, c.key);
        }
    }
}

TEST(SettingsNodeRules, DebugHeaderGateAndErrorClock) {
    // With the section open, the click collapses it. With the section closed, the second flag
    // chooses between expanding and opening the gate.
    EXPECT_EQ(sn::debugHeaderClick(true, true), sn::HeaderClick::Collapse);
    EXPECT_EQ(sn::debugHeaderClick(false, true), sn::HeaderClick::Expand);
    EXPECT_EQ(sn::debugHeaderClick(false, false), sn::HeaderClick::OpenGate);

    using debug_gate::Confirm;
    // When the first flag is false, the gate opens at once. When it is true, only the case with
    // the other three flags false asks for a check; any of them set does nothing, the last one
    // being the lockout.
    EXPECT_EQ(debug_gate::confirm(false, true, false, false), Confirm::OpenAtOnce);
    EXPECT_EQ(debug_gate::confirm(true, true, false, false), Confirm::Nothing);
    EXPECT_EQ(debug_gate::confirm(true, false, false, false), Confirm::Verify);
    EXPECT_EQ(debug_gate::confirm(true, false, true, false), Confirm::Nothing);
    EXPECT_EQ(debug_gate::confirm(true, false, false, true), Confirm::Nothing) << "locked out";

    // tickError counts the timer down by the frame time. 4 less 1 leaves 3 and keeps the error;
    // 0.5 less 1 passes zero and clears it; a timer already at 0 does not report clear.
    EXPECT_FALSE(debug_gate::tickError(4.0f, 1.0f).clear);
    EXPECT_FLOAT_EQ(debug_gate::tickError(4.0f, 1.0f).timer, 3.0f);
    EXPECT_TRUE(debug_gate::tickError(0.5f, 1.0f).clear);
    EXPECT_FALSE(debug_gate::tickError(0.0f, 1.0f).clear);

    // The category list is checked at both ends and at index 10, the net category that the tab
    // tests click by name.
    EXPECT_EQ(sn::kDebugCategories.front().name, std::string("addrman"));
    EXPECT_EQ(sn::kDebugCategories[10].name, std::string("net"));
    EXPECT_EQ(sn::kDebugCategories.back().name, std::string("zrpc"));
    std::set<std::string> set;
    // toggleDebugCategory returns true when it adds a name and false when it removes one, so a
    // second toggle leaves the set empty.
    EXPECT_TRUE(sn::toggleDebugCategory(set, "net"));
    EXPECT_EQ(set, std::set<std::string>{"net"});
    EXPECT_FALSE(sn::toggleDebugCategory(set, "net"));
    EXPECT_TRUE(set.empty());
}

// ---- the tab in a headless ImGui ----

class SettingsNodeTab : public ::testing::Test {
protected:
    // The built-in schema is loaded and layout tokens refreshed at scale 1, so item positions
    // match what the clicks expect.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "settings-node-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        app.settings->path = std::string(std::getenv("HOME")) + "/settings-node.json";
        // Saving first gives fileJson() a file to read even before the tab has saved anything.
        ASSERT_TRUE(app.settings->save());
        // The vault is tied to the active wallet file, so the PIN tests can store a PIN in it and
        // the tab sees it.
        app.vault = std::make_unique<SecureVault>(app.settings->active_wallet_file);
        settingsPageState() = SettingsPageState{};
        settingsPageState().activeTab = 3;
        resetSettingsNodeTabState();
        loadSettingsPageState(app.settings.get());
        // The observer both marks items for clicking and collects their names into drawn, which
        // drawnNow() reads for a single frame.
        setSettingsItemObserverForTesting([this](const char* name) {
            imgui.markLastItem(name);
            drawn.insert(name);
        });
        imgui.runFrames(3, frame);
    }

    void TearDown() override {
        setSettingsItemObserverForTesting({});
        resetSettingsNodeTabState();
        // The shield and update dialogs are opened through static calls, so they are closed here
        // to keep one test's dialog out of the next.
        ShieldDialog::close();
        DaemonUpdateDialog::close();
    }

    nlohmann::json fileJson() const {
        // This reads the file on disk, so the checks see what was actually saved, not just the
        // settings in memory.
        std::ifstream in(app.settings->path);
        return nlohmann::json::parse(in);
    }

    std::set<std::string> drawnNow() {
        // drawn is cleared and one frame is run, so the returned set holds only the items that
        // this frame drew.
        drawn.clear();
        imgui.runFrame(frame);
        return drawn;
    }

    // The item where this frame draws it, then a click on it.
    void click(const std::string& item) {
        imgui.runFrame(frame);
        const ImVec2 at = imgui.itemCenter(item);
        ASSERT_GE(at.x, 0.0f) << item << " was never drawn";
        imgui.click(at, frame);
        // Two more frames let the click's effect, such as an opened popup or confirmation, be
        // drawn before the test checks it.
        imgui.runFrames(2, frame);
    }

    bool lastToastIs(const std::string& text) const {
        const auto& history = NotificationManager::instance().history();
        // Returns false on an empty history, so a missing toast fails the check.
        return !history.empty() && history.back().message == text;
    }

    // Leaves the tab for a frame, so the next draw counts as entering it.
    void reenter() {
        imgui.runFrame();
        // The first of these frames counts as entering the tab; the wallet size test relies on
        // that to read the file again.
        imgui.runFrames(2, frame);
    }

    // Each test its own HOME: a PIN vault or wallet file of one is never seen by the next.
    test::TempDir home_;
    // This is declared after home_, so the directory exists before HOME points at it; members are
    // built in declaration order.
    test::ScopedHome scopedHome_{home_.path()};
    // 1280 by 900 leaves room around the 1200 by 880 settings window that frame() draws.
    test::ImGuiHarness imgui{test::ImGuiHarnessOptions{ImVec2(1280.0f, 900.0f)}};
    App app;
    std::set<std::string> drawn;
    // Unlike the simulation driver, no worker is drained here, since these tests run with no node.
    std::function<void()> frame = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 880));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        renderSettingsNodeTab(&app, settingsPageState());
        ImGui::End();
        renderNodeConfirmations(&app, settingsPageState());
    };
};

TEST_F(SettingsNodeTab, WalletSizeIsTheActiveWalletFilesAndWarnsAbove500MiB) {
    // The wallet files go into this HOME's daemon data directory with 1000 and 3000 bytes, so the
    // reported size shows which file is active.
    const fs::path dir = util::Platform::getDaemonDataDir();
    fs::create_directories(dir);
    { std::ofstream(dir / "wallet.dat") << std::string(1000, 'w'); }
    { std::ofstream(dir / "alt.dat") << std::string(3000, 'a'); }
    // The size is read on entering the tab, so reenter runs after each change to the files or to
    // the active name.
    reenter();
    EXPECT_EQ(settingsNodeTabState().walletBytes, 1000u);

    app.settings->active_wallet_file = "alt.dat";
    reenter();
    EXPECT_EQ(settingsNodeTabState().walletBytes, 3000u);
    // 3000 bytes is far below 500 MiB, so no warning is drawn.
    EXPECT_FALSE(drawnNow().count("wallet_size_warn"));

    // Growing the file past 500 MiB is only seen after the refresh button re-reads the size.
    fs::resize_file(dir / "alt.dat", 524288001);
    click("##drefresh");
    EXPECT_EQ(settingsNodeTabState().walletBytes, 524288001u);
    EXPECT_TRUE(drawnNow().count("wallet_size_warn"));
    // With the warning shown, the consolidate button opens the shield dialog in its consolidate
    // mode.
    click("##walletconsolidate");
    EXPECT_TRUE(ShieldDialog::isOpen());
    EXPECT_TRUE(ShieldDialog::consolidate());
}

TEST_F(SettingsNodeTab, AutoLockKeepsAnUnknownValueUntilPicked) {
    // 120 matches no item. The frames must leave the stored value as it is rather than change it
    // to match a shown item.
    app.settings->auto_lock_timeout = 120;
    imgui.runFrames(3, frame);
    EXPECT_EQ(app.settings->auto_lock_timeout, 120);
    click("##autolock");
    // Picking five minutes writes 300 both to settings and to the file.
    click("timeout_5min");
    EXPECT_EQ(app.settings->auto_lock_timeout, 300);
    EXPECT_EQ(fileJson().value("auto_lock_timeout", 0), 300);
}

TEST_F(SettingsNodeTab, SecurityButtonsOpenTheirDialogs) {
    // Not encrypted: encrypt, the PIN row only says to encrypt first.
    app.encryptDialogStep = 2;
    app.securityStatusText = "old error";
    std::snprintf(app.encryptPassInput, sizeof app.encryptPassInput, "left over");
    std::set<std::string> now = drawnNow();
    EXPECT_FALSE(now.count("sec_change"));
    EXPECT_FALSE(now.count("sec_pin_set"));
    click("sec_encrypt");
    EXPECT_TRUE(app.encryptDialogOpen);
    EXPECT_EQ(app.encryptDialogStep, 0);
    EXPECT_TRUE(app.securityStatusText.empty());
    EXPECT_EQ(app.encryptPassInput[0], '\0');
    app.encryptDialogOpen = false;
    click("sec_seed");
    EXPECT_TRUE(app.seedBackupDialogOpen);

    // Encrypted and unlocked, no PIN yet.
    app.walletState.encrypted = true;
    app.walletState.locked = false;
    now = drawnNow();
    EXPECT_TRUE(now.count("sec_lock"));
    EXPECT_FALSE(now.count("sec_encrypt"));
    // The encryption's restart line is over by now: the dialog opens without it.
    app.securityStatusText = util::tr("sec_wallet_encrypted_restarting_daemon");
    // A leftover old passphrase, which opening the change dialog must wipe.
    std::snprintf(app.changeOldInput, sizeof app.changeOldInput, "left over");
    click("sec_change");
    EXPECT_TRUE(app.changePassDialogOpen);
    EXPECT_TRUE(app.securityStatusText.empty()) << app.securityStatusText;
    EXPECT_EQ(app.changeOldInput[0], '\0');
    click("sec_decrypt");
    EXPECT_TRUE(app.decryptDialogOpen);
    // An old PIN status that opening the PIN setup must clear.
    app.pinDialogStatusText = "old";
    click("sec_pin_set");
    EXPECT_TRUE(app.pinSetupDialogOpen);
    EXPECT_TRUE(app.pinDialogStatusText.empty());

    // Locked: no lock button. With a PIN vault: change and remove.
    app.walletState.locked = true;
    // A stored PIN vault swaps the set button for change and remove.
    ASSERT_TRUE(app.vault->store("4321", "a passphrase"));
    now = drawnNow();
    EXPECT_FALSE(now.count("sec_lock"));
    EXPECT_FALSE(now.count("sec_pin_set"));
    click("sec_pin_change");
    EXPECT_TRUE(app.pinChangeDialogOpen);
    click("sec_pin_remove");
    EXPECT_TRUE(app.pinRemoveDialogOpen);
}

TEST_F(SettingsNodeTab, WithoutANodeTheConnectionActionsWaitAndTheTestWarns) {
    // Not connected: test and rescan are disabled; someone else's node or
    // none: repair, delete and install are not offered either.
    app.useEmbeddedDaemon = false;
    imgui.runFrames(2, frame);
    for (const char* id : {"##dtest", "##drescan", "##drepair", "##ddelete", "##dinst"}) click(id);
    const SettingsPageState& st = settingsPageState();
    EXPECT_FALSE(st.confirmRescan || st.confirmRepairWallet || st.confirmDeleteBlockchain || st.confirmReinstallNode);
    EXPECT_TRUE(NotificationManager::instance().history().empty());

    // The wallet state says connected but no client answers: a warning.
    app.walletState.connected = true;
    // The connected flag alone now lets the test button act, and with no client to answer it gives
    // a Warning toast.
    imgui.runFrames(2, frame);
    click("##dtest");
    EXPECT_TRUE(lastToastIs(util::tr("settings_not_connected")));
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Warning);
}

TEST_F(SettingsNodeTab, RescanWithoutANodeAnswerOffersTheFullRescan) {
    app.walletState.connected = true;
    imgui.runFrames(2, frame);
    click("##drescan");
    ASSERT_TRUE(settingsPageState().confirmRescan);
    // Four frames give the lowest-block search time to answer. Without a client it answers "not
    // found", so the full rescan is offered.
    imgui.runFrames(4, frame);
    // No client: the search answers "not found" at once.
    EXPECT_TRUE(settingsNodeTabState().rescanDetected);
    EXPECT_TRUE(settingsNodeTabState().rescanFullPossible);
    // drawn has collected names since SetUp, so the missing height field means it was never drawn
    // while the dialog was open.
    EXPECT_FALSE(drawn.count("##rescanHeight"));
    click("rescan_cancel");
    EXPECT_FALSE(settingsPageState().confirmRescan);
}

TEST_F(SettingsNodeTab, PoolHostingCardFromNodeVersion1030000) {
    app.walletState.version = 1020000;
    // Below 1030000 the card's switch is not drawn at all.
    EXPECT_FALSE(drawnNow().count("stratum_host"));
    app.walletState.version = 1030000;
    EXPECT_TRUE(drawnNow().count("stratum_host"));
    // Turning hosting on saves it to the file and shows the allow-list field. With that list still
    // empty, no exposure warning is drawn.
    click("stratum_host");
    EXPECT_TRUE(fileJson().value("stratum_host_enabled", false));
    std::set<std::string> now = drawnNow();
    EXPECT_TRUE(now.count("##stratumallowip"));
    EXPECT_FALSE(now.count("stratum_expose_warn"));
    click("##stratumallowip");
    imgui.typeText("10.0.0.0/8", frame);
    // After the typed frames the file holds the allow list, and the now non-empty list together
    // with hosting brings the warning.
    imgui.runFrames(2, frame);
    EXPECT_EQ(fileJson().value("stratum_allowip", std::string()), "10.0.0.0/8");
    EXPECT_TRUE(drawnNow().count("stratum_expose_warn"));
}

TEST_F(SettingsNodeTab, RpcPasswordIsInThePageOnlyWhileItsFieldIsDrawn) {
    // A host other than this machine, reached over plain HTTP, makes the plaintext warning show
    // next to the fields.
    app.connectionConfig.host = "10.1.2.3";
    app.connectionConfig.port = "21769";
    app.connectionConfig.rpcuser = "alice";
    app.connectionConfig.rpcpassword = "hunter2-secret";
    EXPECT_FALSE(drawnNow().count("##RPCPassword"));
    click("##RpcToggle");
    const std::set<std::string> now = drawnNow();
    EXPECT_TRUE(now.count("##RPCPassword"));
    EXPECT_TRUE(now.count("rpc_plaintext_warning"));  // plain HTTP to another host
    const SettingsPageState& st = settingsPageState();
    EXPECT_EQ(std::string(st.rpcHost), "10.1.2.3");
    EXPECT_EQ(std::string(st.rpcUser), "alice");
    // The password is copied into the page state for its field and wiped right after it, so the
    // state never holds it between frames.
    EXPECT_EQ(st.rpcPassword[0], '\0') << "wiped right after its field";
    click("##RpcToggle");
    EXPECT_FALSE(drawnNow().count("##RPCPassword"));
}

// ---- the debug section and its gate ----

TEST_F(SettingsNodeTab, UnencryptedWithoutPinTheGateOpensAtOnceAndStaysOpenForTheRun) {
    // The wallet is unencrypted and has no PIN, so the gate opens without a secret field and its
    // confirm opens the section.
    click("##DebugToggle");
    ASSERT_TRUE(settingsNodeTabState().gate.open);
    imgui.runFrames(4, frame);
    EXPECT_FALSE(drawn.count("gate_secret")) << "nothing to prove, nothing to type";
    click("gate_confirm");
    EXPECT_FALSE(settingsNodeTabState().gate.open);
    EXPECT_TRUE(settingsNodeTabState().debugExpanded);
    // With the section open, the category items such as net are drawn.
    EXPECT_TRUE(drawnNow().count("net"));

    click("##DebugToggle");  // collapse
    EXPECT_FALSE(settingsNodeTabState().debugExpanded);
    click("##DebugToggle");  // verified this run: no gate
    EXPECT_TRUE(settingsNodeTabState().debugExpanded);
    EXPECT_FALSE(settingsNodeTabState().gate.open);
}

TEST_F(SettingsNodeTab, PinFieldRefusesLettersAndEscapeClosesWithoutVerifying) {
    app.walletState.encrypted = true;
    // With an encrypted wallet and a stored vault, the gate asks for a secret before it opens the
    // section.
    ASSERT_TRUE(app.vault->store("1234", "a passphrase"));
    click("##DebugToggle");
    imgui.runFrames(4, frame);
    click("gate_secret");
    // The letters are dropped by the field, leaving only the digits 1234.
    imgui.typeText("12ab34", frame);
    imgui.runFrames(1, frame);
    EXPECT_EQ(std::string(settingsNodeTabState().gate.secret), "1234");

    // Escape closes the gate without starting a check, wipes the secret and leaves the section
    // shut.
    imgui.pressKey(ImGuiKey_Escape, frame);
    imgui.runFrames(2, frame);
    EXPECT_FALSE(settingsNodeTabState().gate.open);
    EXPECT_FALSE(settingsNodeTabState().gate.verifying);
    EXPECT_FALSE(settingsNodeTabState().debugExpanded);
    EXPECT_EQ(settingsNodeTabState().gate.secret[0], '\0') << "closing wipes the secret";
}

TEST_F(SettingsNodeTab, WrongCredentialShowsTheErrorForFourSecondsWithAnEmptyField) {
    // A vault but no worker: the check answers "no" at once.
    app.walletState.encrypted = true;
    ASSERT_TRUE(app.vault->store("1234", "a passphrase"));
    click("##DebugToggle");
    imgui.runFrames(4, frame);
    click("gate_secret");
    // 9999 is not the stored PIN, so the check fails.
    imgui.typeText("9999", frame);
    imgui.pressKey(ImGuiKey_Enter, frame);
    imgui.runFrames(2, frame);
    const SettingsNodeTabState& tab = settingsNodeTabState();
    EXPECT_TRUE(tab.gate.open);
    EXPECT_FALSE(tab.debugExpanded);
    EXPECT_EQ(tab.gate.error, "Incorrect PIN or passphrase.");
    EXPECT_EQ(tab.gate.secret[0], '\0');
    EXPECT_TRUE(drawnNow().count("gate_error"));

    // With the frame time at 1 s, three frames leave part of the 4 s error timer; two more pass
    // zero and clear the error.
    imgui.setDeltaTime(1.0f);
    imgui.runFrames(3, frame);
    EXPECT_FALSE(tab.gate.error.empty()) << "still within 4 s";
    imgui.runFrames(2, frame);
    EXPECT_TRUE(tab.gate.error.empty());
}

TEST_F(SettingsNodeTab, ToggledCategoryIsSavedAndOffersTheRestart) {
    // The unlock lets gate_confirm open the section without a secret.
    setSettingsDebugUnlocked(true);
    imgui.runFrames(4, frame);
    click("gate_confirm");
    ASSERT_TRUE(settingsNodeTabState().debugExpanded);
    imgui.runFrames(2, frame);
    // The restart line is drawn only once a category has changed.
    EXPECT_FALSE(drawn.count("debug_changed"));
    click("net");
    const auto saved = fileJson().value("debug_categories", std::vector<std::string>{});
    // The file holds the categories as a list, here just net.
    EXPECT_EQ(saved, std::vector<std::string>{"net"});
    EXPECT_TRUE(app.settings->debug_categories.count("net"));
    EXPECT_TRUE(drawnNow().count("debug_changed"));

    click("dbg_restart");
    ASSERT_TRUE(settingsPageState().confirmRestartNode);
    imgui.runFrames(4, frame);
    click("restartd_confirm");  // no node of ours: the restart refuses by itself
    EXPECT_FALSE(settingsPageState().confirmRestartNode);
    // categoriesChanged clears even though the restart refused, so the restart line is no longer
    // drawn.
    EXPECT_FALSE(settingsNodeTabState().categoriesChanged);
    EXPECT_FALSE(drawnNow().count("debug_changed"));
}

TEST_F(SettingsNodeTab, CheckForUpdatesOpensTheNodeUpdateDialog) {
    // The node update button opens the update dialog with no node present.
    click("##dupd");
    EXPECT_TRUE(DaemonUpdateDialog::isOpen());
}

}  // namespace
}  // namespace quorvex::ui
