// One frame of the Overview over a wallet of 100,000 addresses (each with a
// balance, so every one is a row of "Your Addresses"), drawn in a headless
// ImGui (CPU only: building the draw lists): steady state, and the frame
// after one address's balance changed, which orders the rows again. Each
// reports the median and 95th percentile of its frames in milliseconds.
// BM_OverviewAppFrameSteady times the App's whole steady frame (App::update
// and App::render: header, sidebar, status bar and the Overview).
#include "app/app.h"
#include "app/app_types.h"
#include "harness/imgui_harness.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/scroll_fade.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

constexpr int kAddresses = 100'000;

// A shielded-looking address text of the usual length, one per n.
std::string address(unsigned n) {
    char text[96];
    std::snprintf(text, sizeof text, "zs1%08x%016x%016x%016x%016xqv8exa", n, n * 2654435761u, ~n, n ^ 0x5bd1e995u,
                  n * 40503u);
    return text;
}

struct OverviewBench {
    test::ImGuiHarness harness;
    App app;
    std::function<void()> ui;

    OverviewBench() {
        ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
        ui::Layout::refreshTokens();
        ui::addressListState() = ui::AddressListState{};
        ui::ScrollFadeHooks hooks;
        hooks.create = [](ui::ScrollFadeShader&) { return false; };
        ui::SetScrollFadeHooks(hooks);
        app.settings = std::make_unique<Settings>();
        app.settings->balance_layout = "classic";
        app.walletState.connected = true;
        app.walletState.market.usd = 0.0834;
        app.walletState.zAddresses.reserve(kAddresses / 2);
        app.walletState.tAddresses.reserve(kAddresses / 2);
        for (int i = 0; i < kAddresses; ++i) {
            AddressInfo info(address(static_cast<unsigned>(i)));
            const bool shielded = i % 2 == 0;
            info.type = shielded ? "shielded" : "transparent";
            info.balance = 0.001 * static_cast<double>(i % 9973 + 1);
            info.confirmedBalance = info.balance;
            (shielded ? app.walletState.zAddresses : app.walletState.tAddresses).push_back(std::move(info));
        }
        app.walletState.totalBalance = 1000.0;
        ui = [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(harness.displaySize());
            ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
            ui::RenderBalanceTab(&app);
            ImGui::End();
        };
        harness.runFrames(3, ui);
    }

    double frameMs() {
        const auto start = Clock::now();
        harness.beginFrame();
        ui();
        harness.endFrame();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

void measureFrames(benchmark::State& state, OverviewBench& bench, const std::function<void()>& change) {
    std::vector<double> ms;
    for (auto _ : state) {
        if (change) change();
        const double t = bench.frameMs();
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["addresses"] = static_cast<double>(kAddresses);
    state.counters["rows_listed"] = static_cast<double>(ui::lastAddressList().rows.size());
}

void BM_OverviewSteady(benchmark::State& state) {
    OverviewBench bench;
    measureFrames(state, bench, {});
}
BENCHMARK(BM_OverviewSteady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each frame follows a new balance of one address: the rows are ordered again.
void BM_OverviewAfterBalanceChange(benchmark::State& state) {
    OverviewBench bench;
    unsigned n = 0;
    measureFrames(state, bench, [&] {
        AddressInfo& a = bench.app.walletState.tAddresses[n++ % bench.app.walletState.tAddresses.size()];
        a.balance += 0.001;
    });
}
BENCHMARK(BM_OverviewAfterBalanceChange)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The main window on the Overview, as the frame loop runs it.
void BM_OverviewAppFrameSteady(benchmark::State& state) {
    OverviewBench bench;
    App& app = bench.app;
    app.walletState.encryptionStateKnown = true;
    app.currentPage = NavPage::Overview;
    const auto frame = [&] {
        app.update();
        app.render();
    };
    bench.harness.runFrames(3, frame);
    bench.ui = frame;
    measureFrames(state, bench, {});
}
BENCHMARK(BM_OverviewAppFrameSteady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
