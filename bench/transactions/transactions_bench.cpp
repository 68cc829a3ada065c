// One frame of the transactions page over 100,000 wallet entries, drawn in a
// headless ImGui (CPU only: building the draw lists): steady state, with a
// search typed, the frame after the search text changed, and the frame after
// a new entry arrives, which rebuilds the summary and the row cache. Each
// reports the median and 95th percentile of its frames in milliseconds, and
// the row cache's memory. BM_HistoryAppFrameSteady times the App's whole
// steady frame (App::update and App::render: header, sidebar, status bar and
// the History page) at 100,000 entries: the frame loop's App time.
#include "app/app.h"
#include "app/app_types.h"
#include "harness/imgui_harness.h"
#include "page_frames.h"
#include "ui/pages/history/transactions_page.h"
#include "ui/pages/history/tx_model.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quorvex;

constexpr int kEntries = 100'000;

std::string hex64(unsigned n) {
    char id[65];
    std::snprintf(id, sizeof(id), "%016x%016x%016x%016x", n * 2654435761u, n, ~n, n ^ 0x5bd1e995u);
    return id;
}

// Send/z-receive pairs (one merged row each), receives, mined rewards and a
// few pending sends, newest first as the refresh orders them.
std::vector<TransactionInfo> wallet(int n) {
    std::vector<TransactionInfo> list;
    list.reserve(static_cast<std::size_t>(n));
    for (unsigned i = 0; static_cast<int>(list.size()) < n; ++i) {
        TransactionInfo t;
        t.txid = hex64(i);
        t.timestamp = 1'700'000'000 - static_cast<std::int64_t>(i) * 600;
        t.confirmations = static_cast<int>(i) + 1;
        t.amount = 0.001 * (i % 997 + 1);
        t.address = i % 3 ? "zs1qv8exampleshieldedpaymentaddress0f3k9qv8exampleshieldedpaymentaddr7w" : "t1ExampleAddr9x";
        t.memo = i % 5 ? "" : "thanks for the coffee";
        if (i % 50 == 0) {
            t.type = "send";
            t.amount = -t.amount;
            t.timestamp = 0;
            t.confirmations = 0;
            t.txid = "opid-" + t.txid.substr(0, 32);
        } else if (i % 10 == 0) {
            t.type = "send";
            t.amount = -t.amount;
            t.address = "zs1ownshieldedsavings0q8v5w2x7y9z3a4b6c8d0e2f4g6h8j0k2m4n6p8q0r2s4";
            list.push_back(t);
            t.type = "receive";
            t.amount = -t.amount;
        } else {
            t.type = i % 7 ? "receive" : "mined";
        }
        list.push_back(t);
    }
    list.resize(static_cast<std::size_t>(n));
    return list;
}

// Heap and inline bytes of the cached rows.
std::size_t rowCacheBytes(const std::vector<ui::TransactionRow>& rows) {
    const auto heap = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    std::size_t bytes = rows.capacity() * sizeof(ui::TransactionRow);
    for (const auto& r : rows) {
        bytes += heap(r.txid) + heap(r.type) + heap(r.address) + heap(r.from_address) + heap(r.memo);
    }
    return bytes;
}

struct PageBench {
    test::ImGuiHarness harness;
    App app;
    std::function<void()> ui;

    PageBench() {
        page_frames::useBuiltinLook();
        ui::transactionsPageState() = ui::TransactionsPageState{};
        app.walletState.connected = true;
        app.walletState.market.usd = 0.0834;
        app.walletState.transactions = wallet(kEntries);
        app.walletState.lastTransactionUpdate = 1'700'000'000;
        ui = page_frames::fullWindow(harness, [this] { ui::RenderTransactionsTab(&app); });
        harness.runFrames(3, ui);  // builds the caches
    }
};

// Times one page frame per iteration, after `change` (outside the frame),
// and reports the median and 95th percentile with the row cache's size.
void measureFrames(benchmark::State& state, PageBench& bench, const std::function<void()>& change) {
    page_frames::measure(state, bench.harness, bench.ui, change);
    state.counters["row_cache_MiB"] =
        static_cast<double>(rowCacheBytes(ui::transactionModelCache().cachedRows())) / (1024.0 * 1024.0);
    state.counters["rows"] = static_cast<double>(ui::transactionModelCache().cachedRows().size());
    state.counters["entries"] = static_cast<double>(bench.app.walletState.transactions.size());
}

void BM_TransactionsPageSteady(benchmark::State& state) {
    PageBench bench;
    measureFrames(state, bench, {});
}
BENCHMARK(BM_TransactionsPageSteady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TransactionsPageSearching(benchmark::State& state) {
    PageBench bench;
    std::snprintf(ui::transactionsPageState().searchText, 128, "%s", "coffee");
    bench.harness.runFrames(2, bench.ui);
    measureFrames(state, bench, {});
}
BENCHMARK(BM_TransactionsPageSearching)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each frame follows a change of the search text (one more or one less
// letter): the filter and search pass over every row runs again.
void BM_TransactionsPageTyping(benchmark::State& state) {
    PageBench bench;
    bool longer = false;
    measureFrames(state, bench, [&] {
        std::snprintf(ui::transactionsPageState().searchText, 128, "%s", longer ? "coffee" : "coffe");
        longer = !longer;
    });
}
BENCHMARK(BM_TransactionsPageTyping)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each frame follows one new entry at the top of the list: the summary and
// the rows are built again.
void BM_TransactionsPageAfterNewEntry(benchmark::State& state) {
    PageBench bench;
    unsigned next = kEntries + 1;
    measureFrames(state, bench, [&] {
        WalletState& w = bench.app.walletState;
        TransactionInfo t = w.transactions[1];
        t.txid = hex64(next++);
        w.transactions.insert(w.transactions.begin(), std::move(t));
        w.lastTransactionUpdate += 1;
    });
}
BENCHMARK(BM_TransactionsPageAfterNewEntry)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The main window on the History page, as the frame loop runs it.
void BM_HistoryAppFrameSteady(benchmark::State& state) {
    PageBench bench;
    App& app = bench.app;
    app.settings = std::make_unique<Settings>();
    app.walletState.encryptionStateKnown = true;
    app.currentPage = NavPage::History;
    const auto frame = [&] {
        app.update();
        app.render();
    };
    bench.harness.runFrames(3, frame);
    bench.ui = frame;
    measureFrames(state, bench, {});
    // The page was drawn, one page of rows.
    state.counters["visible_rows"] = static_cast<double>(ui::lastTransactionsPageLayout().visibleRows.size());
}
BENCHMARK(BM_HistoryAppFrameSteady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
