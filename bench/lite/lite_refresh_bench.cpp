// One light-wallet refresh pass and the snapshot into the wallet state, on a
// long history served by the stand-in backend: a `list` of N sends and a
// `notes` reply of N notes. Figures: pass time, snapshot time (best and
// median of the rounds) and the peak resident set before and after.
//   lite_refresh_bench [entries=20000] [rounds=5]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lite_fake_backend.h"
#include "lite_replies_fixture.h"
#include "services/lite_wallet_snapshot.h"
#include "wallet/lite_controller.h"

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

double peakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    using test::lite::FakeLiteBackend;
    test::lite::LiteFakeBackendScope scope;
    FakeLiteBackend::defaultReply({"{}", false, 0});
    FakeLiteBackend::reply("syncstatus", R"({"syncing":"false"})");
    FakeLiteBackend::reply("encryptionstatus", R"({"encrypted":false,"locked":false})");
    FakeLiteBackend::reply("list", lite_bench::listReply(n));
    FakeLiteBackend::reply("notes", lite_bench::notesReply(n));
    FakeLiteBackend::reply("addresses", R"({"z_addresses":[")" + lite_bench::shielded(0) + R"("],"t_addresses":[]})");
    FakeLiteBackend::reply("balance", R"({"tbalance":1,"zbalance":2,"unconfirmed":0,"verified_zbalance":2,"spendable_zbalance":2})");
    FakeLiteBackend::reply("height", R"({"height":120000})");
    const double before = peakMiB();
    {
        // The worker waits an hour after its first pass, so the rounds below are alone.
        wallet::LiteWalletController c(wallet::LiteBuildInfo{1, true}, wallet::defaultLiteServerConfig(),
                                       wallet::LiteClientBridge(FakeLiteBackend::api()), wallet::LiteControllerGate{},
                                       std::chrono::hours(1));
        wallet::LiteWalletLifecycleResult ready;
        ready.walletReady = ready.bridgeCalled = ready.succeeded = true;
        c.applyLifecycleResult(ready);
        while (!c.syncDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        wallet::LiteWalletModel first;
        while (!c.takeRefreshUpdate(first)) std::this_thread::sleep_for(std::chrono::milliseconds(5));

        std::vector<double> pass, snap;
        std::size_t txs = 0, notes = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = Clock::now();
            std::optional<wallet::LiteWalletModel> m = c.refreshOnce();
            const auto t1 = Clock::now();
            if (!m) {
                std::printf("refresh pass gave no model\n");
                return 1;
            }
            WalletState state;
            services::buildWalletSnapshot(*m, state);
            const auto t2 = Clock::now();
            pass.push_back(ms(t0, t1));
            snap.push_back(ms(t1, t2));
            txs = state.transactions.size();
            notes = m->notes.size();
        }
        std::sort(pass.begin(), pass.end());
        std::sort(snap.begin(), snap.end());
        std::printf("%d entries: %zu transactions, %zu notes\n", n, txs, notes);
        std::printf("refresh pass  best %7.1f ms  median %7.1f ms\n", pass.front(), pass[pass.size() / 2]);
        std::printf("snapshot      best %7.1f ms  median %7.1f ms\n", snap.front(), snap[snap.size() / 2]);
    }
    std::printf("peak RSS %6.1f -> %6.1f MiB\n", before, peakMiB());
    return 0;
}
