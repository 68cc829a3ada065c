// The status bar's decisions and one headless frame of the main window's
// chrome: bar, banner and loading overlay, with a full alert history.
#include "app/app.h"
#include "app/status_rules.h"
#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace quorvex;

status_rules::StatusFacts syncingFacts() {
    status_rules::StatusFacts f;
    f.connected = true;
    f.syncing = true;
    f.blocks = 120000;
    f.longestChain = 250000;
    f.verificationProgress = 0.48;
    f.peers = 8;
    f.networkHashrate = 3.2e6;
    f.soloMining = true;
    f.localHashrate = 812.0;
    return f;
}

// The left side of a syncing, mining wallet, as each frame works it out.
void BM_LeftSegmentsSyncing(benchmark::State& state) {
    const auto facts = syncingFacts();
    status_rules::SyncSpeedEstimator estimator;
    double now = 1.0;
    for (auto _ : state) {
        now += 0.016;
        auto segments = status_rules::leftSegments(facts, estimator, now);
        benchmark::DoNotOptimize(segments);
    }
}
BENCHMARK(BM_LeftSegmentsSyncing);

// The unread dot over a full history of unseen warnings (no early error).
void BM_UnreadDotFullHistory(benchmark::State& state) {
    std::deque<ui::NotificationHistoryEntry> history;
    for (int i = 0; i < 100; ++i) history.push_back({"warning", ui::NotificationType::Warning, 0, {}, {}});
    for (auto _ : state) benchmark::DoNotOptimize(status_rules::unreadDot(history, 1000, 0));
}
BENCHMARK(BM_UnreadDotFullHistory);

// One frame of the chrome: offline banner, loading overlay and status bar.
void BM_ChromeFrameHeadless(benchmark::State& state) {
    test::ImGuiHarness harness;
    ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
    ui::Layout::refreshTokens();
    auto& alerts = ui::NotificationManager::instance();
    for (int i = 0; i < 100; ++i) alerts.push("Alert " + std::to_string(i), ui::NotificationType::Info, 1.0f);
    App app;
    app.connectionStatus = "Connection refused";
    auto frame = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(harness.displaySize());
        ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoDecoration);
        app.renderNodeStatusBanner();
        ImGui::BeginChild("##Content", ImVec2(0.0f, -40.0f));
        app.renderBlockingOverlays();
        ImGui::EndChild();
        app.renderStatusBar();
        ImGui::End();
    };
    for (auto _ : state) harness.runFrame(frame);
}
BENCHMARK(BM_ChromeFrameHeadless);

}  // namespace

BENCHMARK_MAIN();
