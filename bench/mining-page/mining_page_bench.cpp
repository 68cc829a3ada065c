// One frame of the mining page's earnings panel, and of the whole page, in a
// headless ImGui over a wallet of 1,000 and of 100,000 transactions: a twentieth of them
// mined blocks or pool payouts, spread over the last year.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "ui/pages/mining/mining_earnings.h"
#include "ui/pages/mining/mining_page.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace quorvex;

// Rebuilds the wallet's transaction list from scratch, since it is cleared first. Every run of
// twenty has one "mined", one "immature" and one "receive" carrying the pool memo. Kinds 3 to 11
// are sends and 12 to 19 are plain receives, so both "one in twenty" groups are exact when count
// is a multiple of 20.
void fillWallet(App& app, int count) {
    const std::int64_t now = std::time(nullptr);
    WalletState& w = app.walletState;
    w.transactions.clear();
    w.transactions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TransactionInfo t;
        const int kind = i % 20;
        // For example i = 41 gives kind 1 ("immature"), i = 47 gives kind 7 ("send") and i = 55
        // gives kind 15 ("receive").
        t.type = kind == 0 ? "mined" : kind == 1 ? "immature" : kind == 2 ? "receive" : kind < 12 ? "send" : "receive";
        if (kind == 2) t.memo = "Mining Pool payout 12345";
        // The amount cycles through seven values, from 0.25 (i % 7 == 0) up to 1.0 (i % 7 == 6),
        // in steps of 0.125.
        t.amount = 0.25 + (i % 7) * 0.125;
        // Entry i lies i × 315 s in the past. The 100,000 case spans 31,500,000 s, about 365 days,
        // while the 1,000 case spans only 315,000 s, under four days.
        t.timestamp = now - static_cast<std::int64_t>(i) * 315;  // about a year
        // Confirmations grow with age, so the newest entry (i = 0) has none.
        t.confirmations = i;
        t.txid = std::to_string(1000000 + i);
        t.address = "zs1benchaddress";
        w.transactions.push_back(std::move(t));
    }
    // Fixed chain and hashrate figures, so each frame draws the same numbers whatever the wallet
    // size.
    w.networkHashrate = 1.5e6;
    w.localHashrate = 1800.0;
    w.difficulty = 18642.39;
    w.blocks = 3124322;
}

// The page's fixture: a 1280×760 headless ImGui and an App that the constructor prepares. The UI
// schema is loaded before the layout tokens are refreshed, and settings and transactions are set
// before any frame is drawn.
struct Page {
    test::ImGuiHarness harness{test::ImGuiHarnessOptions{ImVec2(1280.0f, 760.0f)}};
    App app;
    explicit Page(int transactions) {
        ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
        ui::Layout::refreshTokens();
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        fillWallet(app, transactions);
    }
    // Draws body inside a full-screen, undecorated, transparent window. Two untimed frames run
    // first, so work done only on the earliest frames stays outside the measurement. After that,
    // each benchmark iteration is exactly one begin, draw and end frame.
    void run(benchmark::State& state, const std::function<void()>& body) {
        auto ui = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(harness.displaySize());
            ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            body();
            ImGui::End();
        };
        harness.runFrames(2, ui);
        for (auto _ : state) {
            harness.beginFrame();
            ui();
            harness.endFrame();
        }
    }
};

void BM_EarningsPanel(benchmark::State& state) {
    // range(0) is the transaction count, 1,000 or 100,000.
    Page p(static_cast<int>(state.range(0)));
    const ui::Typography& typo = ui::Typography::instance();
    p.run(state, [&] {
        // The view is rebuilt each frame from that frame's window draw list, fonts and available
        // width, as it would be when drawn inside the page.
        ui::MiningEarningsView v;
        v.drawList = ImGui::GetWindowDrawList();
        v.caption = typo.getFont(ui::TypeStyle::Caption);
        v.subtitle1 = typo.getFont(ui::TypeStyle::Subtitle1);
        v.overline = typo.getFont(ui::TypeStyle::Overline);
        v.width = ImGui::GetContentRegionAvail().x;
        v.miningActive = true;
        ui::renderMiningEarnings(p.app, v);
    });
}
BENCHMARK(BM_EarningsPanel)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MiningPage(benchmark::State& state) {
    Page p(static_cast<int>(state.range(0)));
    // The page state is obtained once, and its flags are set before the first frame is run.
    ui::MiningPageState& st = ui::miningPageState();
    st.initialised = true;  // no settings to load, no release check
    st.payoutDefaulted = true;
    p.run(state, [&] { ui::RenderMiningTab(&p.app); });
}
BENCHMARK(BM_MiningPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// An empty frame of the same harness, for reference.
void BM_EmptyFrame(benchmark::State& state) {
    // Uses default harness options and draws no window, so it measures only the harness's own
    // frame cost.
    test::ImGuiHarness harness;
    for (auto _ : state) {
        harness.beginFrame();
        harness.endFrame();
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
