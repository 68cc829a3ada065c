// The Node & Security tab against simulated nodes: the connection test's
// toasts, the rescan from a snapshot's lowest block, the debug gate on an
// encrypted wallet (the wallet ends locked as it was), and a changed debug
// category reaching the node's command line through the restart. Drawn in a
// headless ImGui.
#include "../../../app/app_own_node_fixture.h"
#include "../../../app/app_sim_fixture.h"
#include "../../../app/rpc_trace_log.h"

#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/settings_node_tab.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvex::ui {
namespace {

using json = nlohmann::json;
namespace qt = quorvex::test;

// The wallet is encrypted with this passphrase in the gate test. The other phrase typed in that
// test differs from it, which is what produces the wrong-credential error.
constexpr const char* kPassphrase = "tumbled orchard lantern";

// The tab and its confirmations in a window of the harness, with the item
// observer marking what they draw.
class TabDriver {
public:
    // Layout tokens are refreshed at scale 1 so item positions are stable. Page state is reset
    // with activeTab 3 and the tab's own state is cleared. Three frames then run so that every
    // item is drawn and marked before the first click.
    TabDriver(qt::ImGuiHarness& imgui, App& app) : imgui_(imgui), app_(app) {
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        settingsPageState() = SettingsPageState{};
        settingsPageState().activeTab = 3;
        resetSettingsNodeTabState();
        loadSettingsPageState(app_.settings.get());
        // The observer passes each named item to the harness, which is how itemCenter can later
        // find that item by name.
        setSettingsItemObserverForTesting([this](const char* name) { imgui_.markLastItem(name); });
        imgui_.runFrames(3, frame);
    }
    ~TabDriver() {
        // The observer is cleared when the driver goes, so no later frame calls back into a
        // harness that no longer exists.
        setSettingsItemObserverForTesting({});
        resetSettingsNodeTabState();
    }
    TabDriver(const TabDriver&) = delete;
    TabDriver& operator=(const TabDriver&) = delete;

    void click(const std::string& item) {
        const ImVec2 at = imgui_.itemCenter(item);
        // itemCenter gives a negative x for an item that was never marked, so this assert fails
        // the test with the item's name.
        ASSERT_GE(at.x, 0.0f) << item << " was never drawn";
        imgui_.click(at, frame);
        // Two more frames let the click's effect, such as an opened confirmation, be drawn before
        // the caller checks it.
        imgui_.runFrames(2, frame);
    }

    std::function<void()> frame = [this] {
        // The worker's results are drained at the start of each frame. This is how node answers to
        // a click reach app while the test runs frames.
        if (app_.rpcWorker) app_.rpcWorker->drainResults();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 700));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        renderSettingsNodeTab(&app_, settingsPageState());
        ImGui::End();
        // Confirmations are drawn outside the settings window, after it, on every frame.
        renderNodeConfirmations(&app_, settingsPageState());
    };

private:
    qt::ImGuiHarness& imgui_;
    App& app_;
};

std::string lastToast() {
    const auto& history = NotificationManager::instance().history();
    // An empty string when no toast has been shown, so the comparisons fail cleanly instead of
    // reading an empty history.
    return history.empty() ? std::string() : history.back().message;
}

TEST(SettingsNodeSim, TestConnectionReportsTheNodesAnswer) {
    ASSERT_TRUE(UISchema::instance().loadFromString(builtinUiSchemaText(), "embedded"));
    qt::AppSim sim;
    ASSERT_TRUE(sim.startNode());
    ASSERT_TRUE(sim.connectOnce());
    ASSERT_TRUE(sim.app.walletState.connected);
    qt::ImGuiHarness imgui;
    TabDriver tab(imgui, sim.app);
    // The trace counts RPC calls by their source and method. It is made after the driver's first
    // frames, so the single getinfo it expects comes from the click.
    qt::TraceLog trace;

    tab.click("##dtest");
    // pumpUntil runs the simulation until a toast appears. A healthy node must give a Success
    // toast with the translated OK text.
    ASSERT_TRUE(sim.pumpUntil([] { return !NotificationManager::instance().history().empty(); }));
    EXPECT_EQ(lastToast(), util::tr("settings_rpc_ok"));
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Success);
    EXPECT_EQ(trace.count("Settings / Test connection", "getinfo"), 1);

    // The history is cleared so the next pumpUntil waits for a new toast rather than finding the
    // first one.
    NotificationManager::instance().clearHistory();
    // The simulated node is told to fail getinfo with code -28 and a message. The tab must then
    // show an Error toast that starts with "RPC error: " and contains that message.
    sim.node().call("sim_fail", json::array({"getinfo", -28, "Loading block index..."}));
    tab.click("##dtest");
    ASSERT_TRUE(sim.pumpUntil([] { return !NotificationManager::instance().history().empty(); }));
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Error);
    EXPECT_EQ(lastToast().rfind("RPC error: ", 0), 0u) << lastToast();
    EXPECT_NE(lastToast().find("Loading block index..."), std::string::npos) << lastToast();
}

// A node restored from a snapshot holds blocks from some height on: the
// rescan dialog offers that height and rescans the running node from it.
TEST(SettingsNodeSim, RescanFromTheLowestBlockOfASnapshot) {
    ASSERT_TRUE(UISchema::instance().loadFromString(builtinUiSchemaText(), "embedded"));
    qt::AppSim sim;
    ASSERT_TRUE(sim.startNode());
    // 120 blocks are mined and then pruned at 50, so the node's lowest block is 50 and a full
    // rescan is not possible. The dialog must therefore offer height 50.
    sim.node().call("sim_mine", {120});
    sim.node().call("sim_prune", {50});
    ASSERT_TRUE(sim.connectOnce());
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && sim.app.walletState.blocks >= 120; }));
    qt::ImGuiHarness imgui;
    TabDriver tab(imgui, sim.app);
    const SettingsNodeTabState& state = settingsNodeTabState();

    tab.click("##drescan");
    ASSERT_TRUE(settingsPageState().confirmRescan);
    // Frames run until the tab's lowest-block search has answered. Only then are the height and
    // the full-rescan flag read.
    ASSERT_TRUE(qt::waitUntil([&] {
        imgui.runFrame(tab.frame);
        return state.rescanDetected;
    }));
    EXPECT_FALSE(state.rescanFullPossible);
    EXPECT_EQ(state.rescanHeight, 50);
    // Extra frames draw the dialog with its answer, so rescan_confirm is marked before it is
    // clicked.
    imgui.runFrames(4, tab.frame);
    tab.click("rescan_confirm");
    EXPECT_FALSE(settingsPageState().confirmRescan);
    // The confirm sets the runtime rescan flag at once. Once the flag clears, the node's log must
    // show the rescan from height 50.
    EXPECT_TRUE(sim.app.runtimeRescanRunning);
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.runtimeRescanRunning; }));
    EXPECT_NE(sim.node().readLog().find("Rescanning from height 50"), std::string::npos);
}

class SettingsNodeOwnNode : public qt::AppOwnNode {};

TEST_F(SettingsNodeOwnNode, GateOnAnEncryptedWalletLeavesItLocked) {
    ASSERT_NO_FATAL_FAILURE(startNode());
    ASSERT_NO_FATAL_FAILURE(encryptWallet(kPassphrase));
    // The state is read again after encrypting, so walletState shows encrypted and locked before
    // the tab is first drawn.
    readEncryptionState();
    ASSERT_TRUE(app.walletState.encrypted);
    ASSERT_TRUE(app.walletState.locked);
    TabDriver tab(harness, app);
    const SettingsNodeTabState& state = settingsNodeTabState();

    // On an encrypted wallet that has not been verified, the header click opens the gate instead
    // of expanding the section.
    tab.click("##DebugToggle");
    ASSERT_TRUE(state.gate.open);
    harness.runFrames(4, tab.frame);
    tab.click("gate_secret");
    // This phrase differs from kPassphrase, so the check fails, sets the error, wipes the field
    // and leaves the section closed.
    harness.typeText("marble quarry whisper", tab.frame);
    harness.pressKey(ImGuiKey_Enter, tab.frame);
    // The answer arrives over later frames, so frames run until verifying clears.
    ASSERT_TRUE(qt::waitUntil([&] {
        harness.runFrame(tab.frame);
        return !state.gate.verifying;
    }));
    EXPECT_EQ(state.gate.error, "Incorrect PIN or passphrase.");
    EXPECT_EQ(state.gate.secret[0], '\0');
    EXPECT_FALSE(state.debugExpanded);

    tab.click("gate_secret");
    harness.typeText(kPassphrase, tab.frame);
    tab.click("gate_confirm");
    // The wait also covers lockUnlockBusy, so the lock state and the unlock time read below are
    // final.
    ASSERT_TRUE(qt::waitUntil([&] {
        harness.runFrame(tab.frame);
        return !state.gate.verifying && !app.lockUnlockBusy;
    }));
    EXPECT_TRUE(state.debugExpanded);
    EXPECT_FALSE(state.gate.open);
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_EQ(nodeUnlockedUntil(), 0) << "the wallet was locked before the check";

    // Collapsing and then expanding again does not reopen the gate, because the check was passed
    // once in this run.
    tab.click("##DebugToggle");
    tab.click("##DebugToggle");
    EXPECT_TRUE(state.debugExpanded);
    EXPECT_FALSE(state.gate.open) << "verified for the run";
}

TEST_F(SettingsNodeOwnNode, ChangedCategoryReachesTheNodeThroughTheRestart) {
    ASSERT_NO_FATAL_FAILURE(startNode());
    TabDriver tab(harness, app);
    // With the debug unlock set, the gate confirms without a secret, so the section opens with one
    // click.
    setSettingsDebugUnlocked(true);
    harness.runFrames(4, tab.frame);
    tab.click("gate_confirm");
    ASSERT_TRUE(settingsNodeTabState().debugExpanded);
    harness.runFrames(2, tab.frame);
    // Clicking the net category saves it into settings straight away, before any restart.
    tab.click("net");
    EXPECT_EQ(app.settings->debug_categories, std::set<std::string>{"net"});
    tab.click("dbg_restart");
    harness.runFrames(4, tab.frame);
    // This is the daemon's process id before the restart; a different id afterwards shows that the
    // node was started again.
    const pid_t before = app.daemonController->daemon()->processId();
    tab.click("restartd_confirm");
    // categoriesChanged clears at the confirm itself, before the restart has finished.
    EXPECT_FALSE(settingsNodeTabState().categoriesChanged);
    // A longer limit of 90 is passed here, since a real node has to stop and start.
    ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }, 90));
    ASSERT_TRUE(app.daemonController->isRunning()) << app.daemonStatusText();
    EXPECT_NE(app.daemonController->daemon()->processId(), before);
    // The new process's command line must carry -debug=net. The leading space makes sure it is a
    // separate argument.
    EXPECT_NE(app.daemonController->daemon()->lastCommandLine().find(" -debug=net"), std::string::npos)
        << app.daemonController->daemon()->lastCommandLine();
}

}  // namespace
}  // namespace quorvex::ui
