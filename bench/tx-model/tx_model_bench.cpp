// The transactions page's model: what every frame pays (fingerprint, cache
// hits, filter and search) and what a new list or another sort costs.
#include "ui/pages/history/tx_csv.h"
#include "ui/pages/history/tx_model.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace quorvex;
using namespace quorvex::ui;

// A wallet of n entries; every tenth transaction a send to one of our own
// shielded addresses (two entries of one txid).
std::vector<TransactionInfo> wallet(int n) {
    std::vector<TransactionInfo> list;
    list.reserve(static_cast<std::size_t>(n));
    char id[65];
    for (int i = 0; static_cast<int>(list.size()) < n; ++i) {
        std::snprintf(id, sizeof(id), "%064x", i * 2654435761u);
        TransactionInfo t;
        t.txid = id;
        t.timestamp = 1700000000 - i * 600;
        t.confirmations = i;
        t.amount = 0.001 * (i % 997 + 1);
        t.address = i % 3 ? "zs1qv8exampleshieldedpaymentaddress0f3k9qv8exampleshieldedpayment" : "t1ExampleAddr9x";
        t.memo = i % 5 ? "" : "thanks for the coffee";
        if (i % 10 == 0) {
            t.type = "send";
            t.amount = -t.amount;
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

void BM_Fingerprint(benchmark::State& state) {
    const auto list = wallet(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(transactionListFingerprint(list, 1700000000));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Fingerprint)->Arg(100)->Arg(1000)->Arg(10000);

// An idle frame: fingerprint, two cache hits and the filter pass with a search.
void BM_IdleFrame(benchmark::State& state) {
    const auto list = wallet(static_cast<int>(state.range(0)));
    TransactionModelCache cache;
    const ChatTxidSet chat;
    for (auto _ : state) {
        const std::uint64_t fp = transactionListFingerprint(list, 1700000000);
        benchmark::DoNotOptimize(cache.summary(fp, list));
        const auto& rows = cache.rows(fp, TransactionSortDateNewest, list);
        auto passing = filterTransactionRows(rows, TransactionFilterAll, "coffee", chat);
        benchmark::DoNotOptimize(passing.data());
    }
}
BENCHMARK(BM_IdleFrame)->Arg(100)->Arg(1000)->Arg(10000);

// A new list or another sort: summary plus merge and sort.
void BM_Rebuild(benchmark::State& state) {
    const auto list = wallet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(computeTransactionSummary(list));
        auto rows = buildTransactionRows(list, TransactionSortAmountLow);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_Rebuild)->Arg(100)->Arg(1000)->Arg(10000);

void BM_CsvText(benchmark::State& state) {
    const auto list = wallet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto text = transactionsCsvText(list);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_CsvText)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
