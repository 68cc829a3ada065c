// Cost of one App::update of an idle, connected wallet: both lanes exist, the
// main client is connected (to a stand-in node on 127.0.0.1), the wallet is
// warmed up, and no timer is due. This is what the idle frame loop pays once
// per wake-up. Each call is timed on its own; prints mean, median, 99th
// percentile and maximum in microseconds.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_node.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

using namespace quorvex;

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 200000L;

    rpc::test::TestNode node([](const rpc::test::SeenRequest&, httplib::Response& res) {
        rpc::test::TestNode::reply(res, rpc::test::TestNode::getinfo());
    });
    test::ImGuiHarness harness;
    App app;
    app.rpcClient = std::make_unique<rpc::RPCClient>();
    if (!app.rpcClient->connect("127.0.0.1", node.port(), "u", "p")) {
        std::fprintf(stderr, "cannot reach the stand-in node\n");
        return 1;
    }
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.rpcWorker->start();
    app.fastRpcWorker = std::make_unique<rpc::RPCWorker>();
    app.fastRpcWorker->start();
    app.walletState.connected = true;
    app.walletState.blocks = 250000;
    app.walletState.longestChain = 250000;
    for (int i = 0; i < 40; ++i) app.walletState.zAddresses.emplace_back("zs1address" + std::to_string(i));
    app.walletState.rebuildAddressList();

    harness.beginFrame();
    // A zero delta: the timers stay where they are, so nothing becomes due.
    ImGui::GetIO().DeltaTime = 0.0f;
    for (int i = 0; i < 1000; ++i) app.update();

    std::vector<double> us(static_cast<std::size_t>(calls));
    for (double& sample : us) {
        const auto start = std::chrono::steady_clock::now();
        app.update();
        sample = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    harness.endFrame();

    const double mean = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    std::printf("App::update, idle and connected, %ld calls\n", calls);
    std::printf("  mean %.3f us  median %.3f us  p99 %.3f us  max %.3f us\n", mean, at(0.5), at(0.99), us.back());
    return 0;
}
