// The refresh bookkeeping of an idle frame and of applying results.
#include "services/network_refresh_service.h"
#include "services/refresh_cadence.h"
#include "services/wallet_state.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace {

using namespace quorvex;
using namespace quorvex::services;

// One frame of a connected wallet on the Overview page where nothing is due.
void BM_RefreshStepIdleFrame(benchmark::State& state) {
    RefreshStepInputs in;
    in.timers.setIntervals(RefreshTimers::intervalsForPage(0));
    in.mainClientConnected = true;
    in.dt = 0.0f;
    in.tx.lastTransactionTip = in.tx.blocks = 100;
    in.tx.transactionListEmpty = false;
    for (auto _ : state) {
        RefreshStepPlan plan = decideRefreshStep(in);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_RefreshStepIdleFrame);

// A frame in which every timer fires.
void BM_RefreshStepBusyFrame(benchmark::State& state) {
    RefreshStepInputs in;
    in.timers.setIntervals(RefreshTimers::intervalsForPage(3));
    in.mainClientConnected = true;
    in.pollWorkerExists = true;
    in.fetchPrices = true;
    in.dt = 100.0f;
    in.tx.page = 3;
    in.tx.addressesDirty = in.tx.transactionsDirty = true;
    in.tx.pendingOperations = 1;
    for (auto _ : state) {
        RefreshStepPlan plan = decideRefreshStep(in);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_RefreshStepBusyFrame);

void BM_TicketBeginComplete(benchmark::State& state) {
    NetworkRefreshService service;
    for (auto _ : state) {
        const auto ticket = service.tryBegin(NetworkRefreshService::Job::Core, 1, 3);
        benchmark::DoNotOptimize(service.complete(ticket));
    }
}
BENCHMARK(BM_TicketBeginComplete);

// A mining result once the hash-rate history is full (drops the oldest).
void BM_ApplyMiningInfoAtCap(benchmark::State& state) {
    WalletState s;
    MiningInfoResult r;
    r.localHashrate = 1234.0;
    r.hasMiningInfo = true;
    r.difficulty = 1.0;
    for (int i = 0; i < 300; ++i) s.applyMiningInfo(r, 1);
    for (auto _ : state) s.applyMiningInfo(r, 2);
}
BENCHMARK(BM_ApplyMiningInfoAtCap);

// An address result of n addresses, half shielded.
void BM_ApplyAddressRefresh(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    AddressRefreshResult source;
    for (std::size_t i = 0; i < n / 2; ++i) {
        source.zAddresses.emplace_back("zs1" + std::string(75, 'q') + std::to_string(i));
        source.tAddresses.emplace_back("R" + std::string(33, 'x') + std::to_string(i));
    }
    WalletState s;
    for (auto _ : state) {
        state.PauseTiming();
        AddressRefreshResult r = source;
        state.ResumeTiming();
        s.applyAddressRefresh(std::move(r));
    }
}
BENCHMARK(BM_ApplyAddressRefresh)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
