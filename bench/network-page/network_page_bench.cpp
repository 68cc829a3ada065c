// One frame of the network page in a headless ImGui, with the node's peer
// list of 1,000 and of 100,000 peers read through the peers refresh's parser
// (as the App stores it), at the top of the list and scrolled to its end;
// and the parse of such a reply itself.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "services/network_refresh_service.h"
#include "ui/pages/network/peers_tab.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace quorvex;
using json = nlohmann::json;

// Builds a getpeerinfo-style array. Every third peer (i % 3 == 2) is inbound, on port 51234, and
// the rest are on 21770; even peers carry a TLS cipher and are verified. The last two octets are
// (i / 250) % 250 and i % 250, so i = 1000 gives 203.0.4.0. Addresses repeat after 62,500 peers,
// so the 100,000 list has repeated addresses under distinct ids.
json peerReply(int count) {
    json peers = json::array();
    for (int i = 0; i < count; ++i) {
        const bool inbound = i % 3 == 2;
        peers.push_back({{"id", i},
                         {"addr", "203.0." + std::to_string((i / 250) % 250) + "." + std::to_string(i % 250) +
                                      (inbound ? ":51234" : ":21770")},
                         {"services", "0000000000000005"},
                         {"lastsend", 1700000000},
                         {"lastrecv", 1700000000},
                         {"bytessent", 1000 + i},
                         {"bytesrecv", 2000 + i},
                         {"conntime", 1700000000},
                         {"pingtime", 0.01 * (i % 70)},
                         {"version", 170010},
                         {"subver", "/MagicBean:1.0.4/"},
                         {"inbound", inbound},
                         {"startingheight", 3124000},
                         {"banscore", i % 60},
                         {"synced_headers", 3124322},
                         {"synced_blocks", 3124322},
                         {"tls_cipher", i % 2 == 0 ? "TLS_AES_256_GCM_SHA384" : ""},
                         {"tls_verified", i % 2 == 0}});
    }
    return peers;
}

struct Page {
    test::ImGuiHarness harness{test::ImGuiHarnessOptions{ImVec2(1280.0f, 760.0f)}};
    App app;
    explicit Page(int peers) {
        ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
        ui::Layout::refreshTokens();
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        WalletState& w = app.walletState;
        w.connected = true;
        w.blocks = 3124322;
        w.headers = 3124322;
        w.bestBlockHash = std::string(64, 'a');
        // The peers go through the same parse and apply steps that the refresh uses, with an empty
        // second array, so the page sees data in its stored form.
        w.applyPeers(services::NetworkRefreshService::parsePeers(peerReply(peers), json::array()), 0);
    }
    // When scrolledToEnd is false, only the top of the list is measured.
    void run(benchmark::State& state, bool scrolledToEnd) {
        auto ui = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(harness.displaySize());
            ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ui::RenderPeersTab(&app);
            ImGui::End();
        };
        // The warm-up frames also create the list's child window, which the search below needs.
        harness.runFrames(2, ui);
        if (scrolledToEnd) {
            // The list's own window, scrolled as far as it goes.
            ImGuiWindow* list = nullptr;
            // Every window is scanned, and the last one whose name contains "##PeersList" is kept.
            // If none matches, no scroll is set and the run measures the top of the list.
            for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
                if (std::string(window->Name).find("##PeersList") != std::string::npos) list = window;
            }
            // 1e9 exceeds any content height, so the scroll goes as far as the list allows. Two
            // more untimed frames then let it take effect before timing starts.
            if (list) ImGui::SetScrollY(list, 1e9f);
            harness.runFrames(2, ui);
        }
        for (auto _ : state) {
            harness.beginFrame();
            ui();
            harness.endFrame();
        }
    }
};

void BM_NetworkPage(benchmark::State& state) {
    Page p(static_cast<int>(state.range(0)));
    // range(1) is the atEnd flag; any nonzero value means scrolled to the end.
    p.run(state, state.range(1) != 0);
}
// The scrolled case runs only with 100,000 peers, where the end of the list is farthest from its
// top.
BENCHMARK(BM_NetworkPage)
    ->ArgNames({"peers", "atEnd"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

// The peers refresh's parse of such a reply (on the RPC worker).
void BM_ParsePeers(benchmark::State& state) {
    // The reply is built once outside the loop, so only parsePeers is timed. DoNotOptimize keeps
    // its result from being discarded.
    const json reply = peerReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(services::NetworkRefreshService::parsePeers(reply, json::array()));
    }
}
BENCHMARK(BM_ParsePeers)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
