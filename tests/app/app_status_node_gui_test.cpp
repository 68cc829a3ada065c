// The status bar, node banner and loading overlay on a real OpenGL context
// (Xvfb + llvmpipe) against the simulated node: a node that syncs to a longer
// chain, the App's own node crashing three times and coming back through the
// banner's Restart, the overlay while the node warms up, and the wallet-repair
// screen. The wallet picture is filled from the node's answers by the test,
// the way the refresh fills it. Screenshots go to QUORVEX_STATUS_SHOT_DIR, or
// to the test's HOME: status_bar_syncing.png, loading_overlay.png,
// repair_screen.png, node_banner_crashed.png and alerts_popup.png.
#include "app/app.h"
#include "app/status_rules.h"

#include "../daemon/node_test_support.h"
#include "../main/gl_shot_support.h"
#include "daemon/daemon_controller.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "sim_node_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using status_rules::BannerAction;
using status_rules::BannerKind;

constexpr int kWidth = 1100;
constexpr int kHeight = 680;

using qt::Pixel;

class StatusNodeGui : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        if (!window_.open(kWidth, kHeight, "status and overlays")) {
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        }
        ASSERT_TRUE(qt::loadProgramUi(window_, "test"));
        ui::ApplyDefaultTheme();
        ui::Layout::refreshTokens();
        ui::NotificationManager::instance().clearHistory();
        app_.settings = std::make_unique<Settings>();
    }

    void TearDown() override {
        // Nothing of ours stays on the port for the next test.
        if (app_.daemonController && app_.daemonController->isRunning()) {
            app_.settings->keep_daemon_running = false;
            app_.daemonController->stop(0);
        }
    }

    // The main window as its frame lays it out: banner on top, the content
    // area (with the loading overlay when asked), the status bar at the foot.
    void frame(bool overlay) {
        window_.render([&] {
            const ImGuiViewport* viewport = ImGui::GetMainViewport();
            ImGui::SetNextWindowPos(viewport->Pos);
            ImGui::SetNextWindowSize(viewport->Size);
            ImGui::Begin("Main", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoScrollWithMouse);
            app_.renderNodeStatusBanner();
            const float bar = 30.0f * ui::Layout::currentEffectiveScale() + ImGui::GetStyle().ItemSpacing.y;
            ImGui::BeginChild("##Content", ImVec2(0.0f, -bar));
            if (overlay) app_.renderBlockingOverlays();
            ImGui::EndChild();
            app_.renderStatusBar();
            ImGui::End();
        });
    }
    void frames(int n, bool overlay) {
        for (int i = 0; i < n; ++i) frame(overlay);
    }

    std::string shotPath(const char* name) const {
        const char* dir = std::getenv("QUORVEX_STATUS_SHOT_DIR");
        return ((dir && *dir) ? fs::path(dir) : home_.path()) / name;
    }
    std::vector<std::uint8_t> screenshot(const char* name) {
        std::vector<std::uint8_t> rgba = window_.readBackBuffer();
        const std::string path = shotPath(name);
        EXPECT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0) << path;
        std::cout << name << ": " << path << "\n";
        return rgba;
    }

    // Rows [y0, y1) with at least one pixel within tolerance of the colour.
    static int rowsWith(const std::vector<std::uint8_t>& rgba, int y0, int y1, Pixel colour, int tolerance) {
        return qt::rowsWith(rgba, kWidth, y0, y1, [&](const Pixel& p) { return qt::nearPixel(p, colour, tolerance); });
    }
    static Pixel rgb(ImU32 c) { return qt::pixelOf(c); }

    // The activity segment of the bar as it was last drawn.
    std::string barActivity() {
        status_rules::SyncSpeedEstimator copy = status_rules::processSyncSpeedEstimator();
        return status_rules::leftSegments(app_.statusBarFacts(), copy, app_.uiTime())[2].text;
    }

    // Moves the pointer along the middle of a window until the item is under
    // it; its position then.
    std::optional<ImVec2> findItem(const char* windowPart, const char* label, bool overlay) {
        ImGuiWindow* target = nullptr;
        for (ImGuiWindow* w : GImGui->Windows) {
            if (std::strstr(w->Name, windowPart) && w->Active) target = w;
        }
        if (!target) return std::nullopt;
        const ImGuiID id = ImHashStr(label, 0, target->ID);
        const float y = target->Pos.y + target->Size.y * 0.5f;
        for (float x = target->Pos.x + target->Size.x - 2.0f; x > target->Pos.x; x -= 4.0f) {
            ImGui::GetIO().AddMousePosEvent(x, y);
            frame(overlay);
            if (GImGui->HoveredId == id) return ImVec2(x, y);
        }
        return std::nullopt;
    }
    void clickAt(ImVec2 pos, bool overlay) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(pos.x, pos.y);
        frame(overlay);
        io.AddMouseButtonEvent(0, true);
        frame(overlay);
        io.AddMouseButtonEvent(0, false);
        frame(overlay);
    }

    // The App's own node answers a fresh client and has finished warming up.
    static bool ownNodeAnswers() {
        const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
        rpc::RPCClient client;
        if (!client.connect(config.host, config.port, config.rpcuser, config.rpcpassword)) return false;
        return !client.isWarmingUp();
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    test::GlTestWindow window_;
    App app_;
};

// Chain and peers of a node as the core and peer refreshes read them.
void applyNodeAnswers(WalletState& ws, test::simnode::SimNode& node) {
    const auto info = node.call("getblockchaininfo");
    CoreRefreshResult core;
    core.chainValid = true;
    core.blocks = info.at("blocks").get<int>();
    core.headers = info.at("headers").get<int>();
    core.verificationprogress = info.at("verificationprogress").get<double>();
    core.longestchain = info.at("longestchain").get<int>();
    ws.applyCoreRefresh(core, static_cast<std::int64_t>(std::time(nullptr)));
    PeerRefreshResult peers;
    peers.peers.resize(node.call("getpeerinfo").size());
    ws.applyPeers(std::move(peers), static_cast<std::int64_t>(std::time(nullptr)));
    ws.connected = true;
}

TEST_F(StatusNodeGui, SyncingToALongerChainShowsProgressThenThePeers) {
    qt::TempDir dir;
    test::simnode::SimNode node(dir.path());
    node.env["QUORVEX_SIM_INIT_BLOCKS"] = "20";
    node.env["QUORVEX_SIM_LONGEST_CHAIN"] = "140";
    node.env["QUORVEX_SIM_MINE_MS"] = "100";
    ASSERT_TRUE(node.start()) << node.stderrText();
    app_.connectionStatus = "Connected";
    applyNodeAnswers(app_.walletState, node);
    ASSERT_TRUE(app_.walletState.syncing);
    node.call("setgenerate", {true, 1});

    bool sawBasic = false, sawEta = false, sawPeers = false;
    std::vector<std::uint8_t> shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && !sawPeers) {
        applyNodeAnswers(app_.walletState, node);
        frame(false);
        const std::string text = barActivity();
        if (text.rfind("Syncing ", 0) == 0) {
            EXPECT_NE(text.find(" left"), std::string::npos) << text;
            if (text.find("blk/s, ~") != std::string::npos) {
                EXPECT_TRUE(sawBasic) << "the basic text shows until a rate is known";
                if (!sawEta) shot = screenshot("status_bar_syncing.png");
                sawEta = true;
            } else if (!sawEta) {
                sawBasic = true;
            }
        } else if (text == "Peers: 3") {
            sawPeers = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(sawBasic);
    EXPECT_TRUE(sawEta);
    EXPECT_TRUE(sawPeers) << "once caught up the bar shows the peers";
    EXPECT_FALSE(app_.walletState.syncing);
    node.call("setgenerate", {false});

    // The sync text is amber in the bar at the foot of the window.
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(rowsWith(shot, kHeight - 40, kHeight, Pixel{255, 204, 0}, 60), 3);
}

TEST_F(StatusNodeGui, AThirdCrashOffersRestartWhichBringsTheNodeBack) {
    ASSERT_FALSE(daemon::EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
    app_.connectionStatus = "Disconnected";
    {
        qt::ScopedEnv crash("QUORVEX_SIM_CRASH_MS", "400");
        qt::ScopedEnv crashLog("QUORVEX_SIM_CRASH_LOG", "Fatal: simulated failure");
        for (int crashes = 1; crashes <= 3; ++crashes) {
            ASSERT_TRUE(app_.startEmbeddedDaemon()) << app_.daemonStatusText();
            ASSERT_TRUE(qt::waitUntil([&] { return app_.daemonController->getCrashCount() == crashes; }));
            ASSERT_TRUE(qt::waitUntil([&] { return !app_.daemonController->isRunning(); }));
            const auto banner = status_rules::classifyBanner(app_.nodeBannerFacts());
            if (crashes < 3) {
                EXPECT_EQ(banner.kind, BannerKind::Offline) << crashes;
                EXPECT_EQ(banner.action, BannerAction::Reconnect) << crashes;
            } else {
                EXPECT_EQ(banner.kind, BannerKind::Crashed);
                EXPECT_EQ(banner.action, BannerAction::Restart);
                EXPECT_NE(banner.detail.find("exited unexpectedly"), std::string::npos) << banner.detail;
                EXPECT_EQ(banner.detail.find('\n'), std::string::npos) << "one line of the error";
            }
        }
    }

    frames(3, true);
    const auto rgba = screenshot("node_banner_crashed.png");
    // The banner's title in the error colour across the top.
    EXPECT_GT(rowsWith(rgba, 0, 60, rgb(ui::GetColorScheme().error), 50), 5);

    // Restart, pressed in the banner, starts the node again (without the crash).
    const auto restart = findItem("##NodeStatusBanner", "Restart node", true);
    ASSERT_TRUE(restart) << "the banner has a Restart button";
    clickAt(*restart, true);
    EXPECT_EQ(status_rules::classifyBanner(app_.nodeBannerFacts()).kind, BannerKind::None)
        << "no banner while the node restarts";
    ASSERT_TRUE(qt::waitUntil([&] {
        return !app_.daemonRestartInProgress.load() && app_.daemonController->isRunning() && ownNodeAnswers();
    }));
    EXPECT_EQ(app_.daemonController->getCrashCount(), 0);
}

TEST_F(StatusNodeGui, LoadingOverlayWhileTheNodeWarmsUp) {
    ASSERT_FALSE(daemon::EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
    qt::ScopedEnv warmup("QUORVEX_SIM_WARMUP_MS", "120000");
    qt::ScopedEnv phrase("QUORVEX_SIM_WARMUP_PHRASE", "Verifying blocks...");
    ASSERT_TRUE(app_.startEmbeddedDaemon()) << app_.daemonStatusText();
    ASSERT_TRUE(qt::waitUntil([&] { return app_.daemonController->getRecentLines(8).size() >= 4; }));

    // What a connect attempt learns from a node that answers -28.
    WalletState& ws = app_.walletState;
    ws.warmingUp = true;
    ws.warmupStatus = "Verifying blocks...";
    ws.warmupDetail = "The node is checking its recent blocks. This can take a few minutes after an unclean stop.";
    app_.connectionStatus = ws.warmupStatus;
    app_.securityController.setPendingEncryption("correct horse battery staple", "");

    EXPECT_EQ(status_rules::classifyBanner(app_.nodeBannerFacts()).kind, BannerKind::None) << "no banner while warming";
    frames(6, true);
    const auto rgba = screenshot("loading_overlay.png");
    EXPECT_GT(app_.loadingSpinnerTime, 0.0f);
    // Spinner arc and encryption notice in amber, node output in green.
    EXPECT_GT(rowsWith(rgba, 0, kHeight, rgb(ui::UISchema::instance().resolveColor("var(--spinner-active)", 0)), 40),
              10);
    EXPECT_GT(rowsWith(rgba, kHeight / 3, kHeight, Pixel{102, 199, 102}, 45), 8);
}

TEST_F(StatusNodeGui, RepairScreenCountsFromZeroAndTurnsPatient) {
    const fs::path dataDir = util::Platform::getDaemonDataDir();
    fs::create_directories(dataDir);
    qt::writeFile(dataDir / "wallet.dat", std::string(3 * 1024 * 1024 + 4096, 'w'));
    double now = 1000.0;
    app_.setUiClockForTesting([&] { return now; });
    app_.finishingRepair = true;
    app_.connectionStatus = "Rescanning...";

    frame(true);
    EXPECT_DOUBLE_EQ(app_.recoveryRescanStartTime, 1000.0) << "the first frame starts the count at 0:00";
    now = 1605.0;  // 10:05: the slow hint shows
    frames(3, true);
    const auto rgba = screenshot("repair_screen.png");
    EXPECT_GT(rowsWith(rgba, 0, kHeight, Pixel{230, 210, 90}, 50), 6) << "the repair title";
    EXPECT_DOUBLE_EQ(app_.recoveryRescanStartTime, 1000.0);

    // The recovered-wallet dialog hides the overlay altogether.
    app_.walletRecoveredDialogOpen = true;
    const float spinner = app_.loadingSpinnerTime;
    frame(true);
    EXPECT_EQ(app_.loadingSpinnerTime, spinner);
}

TEST_F(StatusNodeGui, AlertHistoryPopupAboveTheBell) {
    auto& alerts = ui::NotificationManager::instance();
    alerts.success("Transaction sent");
    alerts.push("Your transaction failed: the wallet may need a rescan to find its notes again.",
                ui::NotificationType::Error, 5.0f, [] {}, "Rescan now");
    alerts.warning("Node memory above 2 GB");
    app_.connectionStatus = "Connected";
    app_.walletState.connected = true;
    frames(2, false);
    const auto bell = findItem("##StatusBar", "##AlertBell", false);
    ASSERT_TRUE(bell);
    clickAt(*bell, false);
    frames(4, false);
    EXPECT_EQ(app_.alertsSeenCount, alerts.totalPushed());
    const auto rgba = screenshot("alerts_popup.png");
    // The error row's icon in the error colour, above the bar.
    EXPECT_GT(rowsWith(rgba, kHeight / 2, kHeight - 40, rgb(ui::GetColorScheme().error), 40), 4);
}

}  // namespace
}  // namespace quorvex
