// Push and drain of the console's line store.
#include "ui/pages/console/console_store.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorvex::ui::ConsoleChannel;
using quorvex::ui::ConsoleOutputBuffer;

// The total is split evenly across the producers: 100000 for one producer, 25000 each for four.
constexpr int kTotalLines = 100000;

// A node log line of typical length.
std::string sampleLine(int producer, int i) {
    return "2025-01-01 12:00:00 UpdateTip: new best=00000000a1b2c3d4e5f6 height=" + std::to_string(i) +
           " producer=" + std::to_string(producer);
}

// Producers push their share while the main thread drains in a loop.
void BM_PushDrainFromThreads(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const int perProducer = kTotalLines / producers;
    std::size_t drains = 0;
    for (auto _ : state) {
        ConsoleOutputBuffer store;
        // Counts producers still pushing; each one decrements it when done, and the main thread
        // keeps draining until it reaches zero.
        std::atomic<int> running{producers};
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(producers));
        for (int p = 0; p < producers; ++p) {
            // The store and the counter are shared by reference; p is copied so each thread tags
            // its own lines.
            threads.emplace_back([&, p] {
                for (int i = 0; i < perProducer; ++i) store.push(sampleLine(p, i), ConsoleChannel::Daemon);
                running.fetch_sub(1);
            });
        }
        std::size_t added = 0;
        while (running.load() > 0) {
            added += store.drainPending().added;
            ++drains;
        }
        for (auto& t : threads) t.join();
        // Lines pushed after the loop's last drain are collected here, once every thread has
        // joined.
        added += store.drainPending().added;
        benchmark::DoNotOptimize(added);
        // The check uses producers * perProducer, so every pushed line must come back out through
        // the drains.
        if (added != static_cast<std::size_t>(producers * perProducer)) state.SkipWithError("lines lost");
    }
    state.SetItemsProcessed(state.iterations() * kTotalLines);
    // kAvgIterations divides the drain count summed over all iterations by the number of
    // iterations.
    state.counters["drains/iter"] =
        benchmark::Counter(static_cast<double>(drains), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PushDrainFromThreads)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// Everything arrives between two frames (a hidden page): the pending bound
// and one drain of the newest 10,000.
void BM_PushThenOneDrain(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh store each iteration, so every round starts empty.
        ConsoleOutputBuffer store;
        for (int i = 0; i < kTotalLines; ++i) store.push(sampleLine(0, i), ConsoleChannel::Daemon);
        const auto counts = store.drainPending();
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * kTotalLines);
}
BENCHMARK(BM_PushThenOneDrain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
