// One frame of the chat thread over a 2,000-message conversation in a
// headless ImGui (CPU only: measuring and building the draw lists), with
// plain bodies and with bodies holding the coin token (the word layout),
// each with and without a text selection. Reports the median and 95th
// percentile of its frames in milliseconds.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "ui/pages/chat/chat_page_state.h"
#include "ui/pages/chat/chat_thread.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 2000;

// Builds the whole scene once: schema and layout tokens, 2,000 messages in the App's chat context,
// the open conversation and, if asked, a selection. Then it draws a few frames so that only steady
// frames are measured.
struct ThreadBench {
    explicit ThreadBench(bool rich, bool selection) {
        ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "chat-thread-bench");
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        app.settings = std::make_unique<Settings>();
        for (int i = 0; i < kMessages; ++i) {
            chat::ChatMessage m;
            // Two of every three messages are outgoing; i divisible by 3 is incoming.
            m.direction = i % 3 ? chat::ChatDirection::Outgoing : chat::ChatDirection::Incoming;
            m.txid = "bench:" + std::to_string(i);
            m.cid = "bench";
            m.peerAddress = "zs1benchpeer";
            m.peerKey = std::string(64, 'c');
            m.body = "message " + std::to_string(i) +
                     (rich ? " paid :qrvx: for the coffee, thanks again and see you tomorrow"
                           : " about the payment that went through this morning, thanks again and see you tomorrow");
            // Messages are 200 seconds apart, starting from the same base time each run.
            m.timestamp = 1'700'000'000 + static_cast<std::int64_t>(i) * 200;
            // Every 50th message is marked failed: 40 of the 2,000.
            m.delivery = i % 50 == 0 ? chat::ChatDeliveryState::Failed : chat::ChatDeliveryState::Sent;
            app.chat.context.messages.add(m);
        }
        open.cid = "bench";
        open.displayName = "Bench peer";
        open.peerKey = std::string(64, 'c');
        if (selection) {
            // A selection on the newest message: its line table each frame.
            state.selectionCid = "bench";
            // The selection lies on index 1999, the newest message, from anchor 2 to caret 60.
            state.selectionMessage = kMessages - 1;
            state.selectionAnchor = 2;
            state.selectionCaret = 60;
        }
        // The lambda captures this, so a ThreadBench must stay where it was built; a copy's ui
        // would still draw the original's app, state and open conversation.
        ui = [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(harness.displaySize());
            ImGui::Begin("chat", nullptr, ImGuiWindowFlags_NoDecoration);
            ui::renderChatThread(&app, state, open);
            ImGui::End();
        };
        harness.runFrames(4, ui);  // the cache and the scroll settle
    }

    // Members are destroyed in reverse order, so app is destroyed before the harness.
    test::ImGuiHarness harness;
    App app;
    ui::ChatPageState state;
    ui::ChatConversationSummary open;
    test::ImGuiHarness::Ui ui;
};

void runFrames(benchmark::State& state, bool rich, bool selection) {
    // The setup, including the settling frames, happens before the timed loop, so only the frames
    // are measured.
    ThreadBench bench(rich, selection);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        bench.harness.runFrame(bench.ui);
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ms.push_back(t);
        // With UseManualTime, the reported time is this per-frame figure in seconds, not the
        // loop's wall time.
        state.SetIterationTime(t / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    // Index size * 95 / 100 is clamped to the last frame; e.g. 200 frames give index 190.
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    // The bubble count comes from the last frame drawn.
    state.counters["bubbles"] = static_cast<double>(ui::lastChatThreadFrame().bubbles.size());
}

void BM_ChatThreadPlain(benchmark::State& state) { runFrames(state, false, false); }
// Each case runs until at least 2 s of manual time has been recorded.
BENCHMARK(BM_ChatThreadPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChatThreadRich(benchmark::State& state) { runFrames(state, true, false); }
BENCHMARK(BM_ChatThreadRich)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChatThreadPlainWithSelection(benchmark::State& state) { runFrames(state, false, true); }
BENCHMARK(BM_ChatThreadPlainWithSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// The library's main runs every registered case.
BENCHMARK_MAIN();
