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
#include "page_frames.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/balance_page.h"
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
        page_frames::useBuiltinLook();
        ui::addressListState() = ui::AddressListState{};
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
        ui = page_frames::fullWindow(harness, [this] { ui::RenderBalanceTab(&app); });
        harness.runFrames(3, ui);
    }
};

void measureFrames(benchmark::State& state, OverviewBench& bench, const std::function<void()>& change) {
    page_frames::measure(state, bench.harness, bench.ui, change);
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
