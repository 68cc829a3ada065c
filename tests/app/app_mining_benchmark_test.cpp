// The thread benchmark's button on the App's mining page, against the
// simulated node (solo mining, setgenerate) and a stand-in pool miner (a
// script in the extraction folder), driven by the mouse in the headless
// harness with the shipped fonts. What the user reads is read back from the
// drawn frame; what was started from the node's calls and the miner manager.
#include "app_sim_fixture.h"
#include "rpc_trace_log.h"

#include "daemon/embedded_resources.h"
#include "harness/imgui_harness.h"
#include "mining/xmrig_manager.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const char* const kStartLabel = "Mining tab / Start mining";
const char* const kStopLabel = "Mining tab / Stop mining";
const char* const kStartingNotice = "Starting pool miner \xE2\x80\x94 connecting to the pool\xE2\x80\xA6";
const char* const kLeftThePage = "Benchmark cancelled \xE2\x80\x94 you left the Mining page";

ImVec2 centre(ImVec2 min, ImVec2 max) { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }

class MiningBenchmarkOnThePage : public ::testing::Test {
protected:
    void SetUp() override {
        ui::userFontScale = 1.0f;
        ASSERT_TRUE(ui::Typography::instance().reload(imgui.io(), 1.0f));
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(std::string(ui::builtinUiSchemaText()), "bench-test"));
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        ui::detail::ResetOverlayState();
        ui::miningPageState().~MiningPageState();
        new (&ui::miningPageState()) ui::MiningPageState();

        // A pool miner that runs until stopped, where the manager looks first.
        const fs::path miner = fs::path(EmbeddedResources::getDaemonDirectory()) / EmbeddedResources::kXmrigName;
        fs::create_directories(miner.parent_path());
        fs::create_directories(util::Platform::getConfigDir());
        test::writeFile(miner, "#!/bin/sh\nexec sleep 120\n");
        fs::permissions(miner, fs::perms::owner_all);

        ASSERT_TRUE(sim.startNode());
        payout = sim.node().call("z_getnewaddress").get<std::string>();
        ASSERT_TRUE(sim.connectOnce());
        ASSERT_TRUE(sim.pumpUntil([&] { return app().walletState.connected && !app().walletState.addresses.empty(); }));
        Settings& st = *app().settings;
        st.wizard_completed = true;
        st.pool_mode = true;
        st.pool_url = "127.0.0.1:1";  // never reached: the stand-in does not connect
        st.pool_worker = payout;
        st.pool_threads = 1;
        st.pool_hugepages = false;
        st.savesHeld = true;
        app().walletState.encryptionStateKnown = true;
        // The clocks the page and its notices read stand still: an armed
        // button waits for its second press however slow the machine, and
        // the newest notice is the one drawn, whenever it is read.
        app().setUiClockForTesting([] { return 1000.0; });
        const std::int64_t frozen = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
        ui::NotificationManager::instance().setClock({[frozen] { return frozen; }, {}});
        app().setCurrentPage(NavPage::Mining);
        run(3);
    }
    void TearDown() override {
        ui::NotificationManager::instance().setClock({});
        ui::miningPageState().benchmark.reset();
        if (app().isPoolMinerRunning()) app().stopPoolMining();
        sim.pumpUntil([&] { return !app().isPoolMinerRunning(); }, 90);
    }

    App& app() { return sim.app; }
    // The App's upkeep and one drawn frame of the whole window.
    void frame() {
        sim.frame();
        app().render();
    }
    void run(int frames) { imgui.runFrames(frames, ui); }
    // Bounds are generous: the stand-in miner runs at idle priority, and on a
    // busy machine even its end waits for a turn.
    bool runUntil(const std::function<bool()>& done, int seconds = 90) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            imgui.runFrame(ui);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    const ui::MiningControlsLayout& controls() const { return ui::lastMiningControlsLayout(); }
    ImVec2 benchButton() const { return centre(controls().benchButtonMin, controls().benchButtonMax); }
    void click(ImVec2 at) {
        imgui.click(at, ui);
        imgui.moveMouse(ImVec2(5.0f, 5.0f), ui);  // away, so no tooltip covers what follows
    }
    bool drawn(const std::string& text) { return test::textDrawn(imgui.drawData(), text); }
    std::string drawnAll() { return test::drawnText(imgui.drawData()); }
    bool settled() {
        return sim.pumpUntil([&] { return !app().soloRequestInFlight.load(); }, 60);
    }
    // The confirming press asks the node first; the run starts on its answer.
    bool runStarts() { return runUntil([] { return ui::isMiningBenchmarkRunning(); }); }
    // Everything posted to the mining-control worker so far has run, and what
    // it sent back through the main lane has been applied.
    bool miningControlDone() {
        std::atomic<bool> behind{false};
        app().postMiningControl([&] { behind = true; });
        if (!runUntil([&] { return behind.load(); })) return false;
        std::atomic<bool> relayed{false};
        app().rpcWorker->post([&]() -> rpc::RPCWorker::MainThreadCallback { return [&] { relayed = true; }; });
        return runUntil([&] { return relayed.load(); });
    }
    static int startNotices() { return test::toastCount(ui::NotificationType::Info, kStartingNotice); }
    json miningInfo() { return sim.node().call("getmininginfo"); }
    // The arming warning for a whole run on this machine.
    static std::string warning(const char* key) {
        ui::MiningBenchmark b;
        b.start(ui::hardwareThreadCount());
        return ui::benchmarkArmText(b, key);
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::ImGuiHarness imgui{test::ImGuiHarnessOptions{.displaySize = ImVec2(1280, 800), .defaultFont = false}};
    test::AppSim sim;
    test::TraceLog trace;
    std::string payout;
    std::function<void()> ui = [this] { frame(); };
};

// Armed while nothing mined, the button is pressed again after mining
// started: the press warns again, with the warning that fits mining now,
// and nothing starts: the node is not asked to stop, the miner keeps its
// process. The press after that warning starts the run.
TEST_F(MiningBenchmarkOnThePage, APressAfterMiningStartedWarnsAgainAndStartsNothing) {
    const std::string idle = warning("mining_benchmark_takes_secs_idle");
    const std::string interrupts = warning("grpc_benchmark_takes_secs");
    ASSERT_NE(idle, interrupts);
    struct Case {
        const char* name;
        bool pool;  // else solo
    };
    for (const Case& c : {Case{"pool mining started from the page", true}, Case{"solo mining started", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(app().walletState.generate || app().walletState.poolMining);
        click(benchButton());
        run(2);
        EXPECT_TRUE(drawn(idle)) << drawnAll();

        pid_t minerPid = 0;
        if (c.pool) {
            click(centre(controls().blockMin, controls().blockMax));  // Start, in the big block
            // Running, and the start's outcome (its notice) arrived.
            ASSERT_TRUE(runUntil([&] { return app().walletState.poolMining && app().mining.poolMinerAwaitingHash; }));
            minerPid = app().xmrigManager()->processIdForTesting();
        } else {
            app().startMining(1);
            ASSERT_TRUE(settled());
            ASSERT_TRUE(app().walletState.generate);
        }
        run(3);
        const int stops = trace.count(kStopLabel, "setgenerate");

        click(benchButton());
        run(3);
        EXPECT_TRUE(drawn(interrupts)) << drawnAll();
        EXPECT_FALSE(ui::isMiningBenchmarkRunning());
        run(10);
        EXPECT_EQ(trace.count(kStopLabel, "setgenerate"), stops) << "the node was not asked to stop";
        if (c.pool) {
            EXPECT_EQ(app().xmrigManager()->processIdForTesting(), minerPid) << "the miner was not replaced";
        } else {
            EXPECT_TRUE(miningInfo()["generate"].get<bool>());
            EXPECT_TRUE(app().xmrigManager() == nullptr || !app().isPoolMinerRunning()) << "no pool miner started";
        }

        // The warning that fits was seen: now the press starts the run.
        click(benchButton());
        EXPECT_TRUE(runStarts());

        // Back to nothing mining for the next case: the cancel button (where
        // the start button was drawn a frame ago) brings back what mined,
        // which is then stopped.
        click(benchButton());
        ASSERT_FALSE(ui::isMiningBenchmarkRunning());
        ASSERT_TRUE(settled());
        if (app().walletState.generate) {
            app().stopMining();
            ASSERT_TRUE(settled());
        }
        app().stopPoolMining();
        std::atomic<bool> behind{false};
        app().postMiningControl([&] { behind = true; });
        ASSERT_TRUE(runUntil([&] { return behind.load() && !app().walletState.poolMining; }));
        run(3);
    }
}

// Without a payout address the button says why it cannot run, on screen:
// as its tooltip and, when pressed, as a warning. Nothing starts.
TEST_F(MiningBenchmarkOnThePage, WithoutAPayoutThePressSaysWhy) {
    const std::string why = "The benchmark runs the pool miner: enter a payout address first (generate a Z address)";
    ui::MiningPageState& page = ui::miningPageState();
    page.payoutBuffer[0] = '\0';
    page.payoutDefaulted = true;
    run(3);
    imgui.moveMouse(benchButton(), ui);
    run(40);  // past the tooltip's delay
    EXPECT_TRUE(drawn(why)) << "the tooltip: " << drawnAll();
    for (int press = 0; press < 2; ++press) {
        click(benchButton());
        run(2);
        EXPECT_TRUE(drawn(why)) << "the notice: " << drawnAll();
        EXPECT_FALSE(page.benchmarkArm.armed);
        EXPECT_FALSE(ui::isMiningBenchmarkRunning());
    }
    run(10);
    EXPECT_EQ(app().xmrigManager(), nullptr) << "no pool start was asked for";
    EXPECT_EQ(trace.count("setgenerate"), 0);
}

// Solo mining that a run stopped comes back when the run ends, however it
// ends: with its result (with the best count, and the notice says so), by
// the cancel button, or by leaving the page (with the count from before, and
// the notice says so). Read back from the node's setgenerate calls.
TEST_F(MiningBenchmarkOnThePage, SoloMiningStoppedByARunComesBackAfterIt) {
    const int best = ui::hardwareThreadCount();
    struct Case {
        const char* name;
        std::function<void()> end;
        int threads;          // what solo mining goes on with
        const char* notice;   // drawn afterwards, or null
    };
    ui::MiningBenchmark& bench = ui::miningPageState().benchmark;
    const std::vector<Case> cases = {
        {"the run's result",
         [&] {
             // The last candidate measured at 500 H/s: the run ends with it.
             bench.index = static_cast<int>(bench.candidates.size()) - 1;
             bench.phase = ui::MiningBenchmark::Measure;
             bench.phaseElapsed = 30.0f;
             bench.measureSum = 500.0;
             bench.measureCount = 1;
             run(3);
         },
         best, "Solo mining goes on with them."},
        {"the cancel button", [&] { click(benchButton()); }, 1, nullptr},
        {"leaving the page",
         [&] {
             app().setCurrentPage(NavPage::Overview);
             run(3);
         },
         1, "Benchmark cancelled \xE2\x80\x94 you left the Mining page. Solo mining goes on with 1 threads."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().setCurrentPage(NavPage::Mining);
        app().settings->pool_threads = 1;
        ui::miningPageState().selectedThreads = 1;
        app().startMining(1);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(miningInfo()["generate"].get<bool>());
        run(3);
        const int starts = trace.count(kStartLabel, "setgenerate");
        const int stops = trace.count(kStopLabel, "setgenerate");

        const int notices = startNotices();

        click(benchButton());
        click(benchButton());
        ASSERT_TRUE(runStarts());
        ASSERT_TRUE(settled());
        EXPECT_EQ(trace.count(kStopLabel, "setgenerate"), stops + 1) << "the run stopped solo mining";
        EXPECT_FALSE(miningInfo()["generate"].get<bool>());
        // The run's own miner, and the outcome of its start (its own notice,
        // counted from here), so that what the end says comes after it.
        ASSERT_TRUE(runUntil([&] { return app().isPoolMinerRunning() && startNotices() > notices; }))
            << "the run's own miner";

        c.end();
        EXPECT_FALSE(ui::isMiningBenchmarkRunning());
        ASSERT_TRUE(runUntil([&] { return trace.count(kStartLabel, "setgenerate") > starts; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(trace.count(kStartLabel, "setgenerate"), starts + 1);
        const json info = miningInfo();
        EXPECT_TRUE(info["generate"].get<bool>());
        EXPECT_EQ(info["genproclimit"], c.threads);
        // Gone from the wallet's picture too (its next status tick): the next
        // case's presses read pool mining from there.
        ASSERT_TRUE(runUntil([&] { return !app().isPoolMinerRunning() && !app().walletState.poolMining; }))
            << "the run's miner went";
        if (c.notice) {
            run(2);
            EXPECT_TRUE(drawn(c.notice)) << drawnAll();
        }
        ui::miningPageState().benchmark.reset();
    }
}


// The run's start is held back (the mining-control worker is kept busy)
// until after the user left the page: the start's outcome comes after the
// cancel and says nothing, so the cancel's notice is the one drawn, and the
// run's miner does not outlive it.
TEST_F(MiningBenchmarkOnThePage, AStartThatComesBackAfterTheCancelSaysNothing) {
    // Let go however the test ends: the App's end waits for its worker.
    struct Gate {
        std::promise<void> promise;
        void open() {
            try {
                promise.set_value();
            } catch (const std::future_error&) {
            }
        }
        ~Gate() { open(); }
    } release;
    std::shared_future<void> held = release.promise.get_future().share();
    std::atomic<bool> holding{false};
    app().postMiningControl([held, &holding] {
        holding = true;
        held.wait();
    });
    ASSERT_TRUE(runUntil([&] { return holding.load(); }));
    const int notices = startNotices();

    click(benchButton());
    click(benchButton());
    ASSERT_TRUE(runStarts());
    ASSERT_TRUE(runUntil([] { return ui::miningPageState().benchmark.phase == ui::MiningBenchmark::Stabilize; }))
        << "the run asked for its miner";
    app().setCurrentPage(NavPage::Overview);
    run(3);
    ASSERT_FALSE(ui::isMiningBenchmarkRunning());
    EXPECT_TRUE(drawn(kLeftThePage)) << drawnAll();

    release.open();
    ASSERT_TRUE(miningControlDone()) << "the held start, its outcome and the cancel's stop";
    run(3);
    EXPECT_EQ(startNotices(), notices) << "no start notice after the cancel";
    EXPECT_TRUE(drawn(kLeftThePage)) << drawnAll();
    EXPECT_FALSE(drawn(kStartingNotice));
    EXPECT_FALSE(app().mining.poolMinerAwaitingHash) << "no \"connected\" notice to come either";
    ASSERT_NE(app().xmrigManager(), nullptr) << "the start did run";
    EXPECT_TRUE(runUntil([&] { return !app().isPoolMinerRunning(); })) << "the cancel's stop came after it";
}

// Solo mining switched through the node (as its CLI does) while the button is
// armed, before any refresh of the wallet has read it: the next press asks the
// node, warns as fits what mines now and starts nothing; the press after that
// starts a run that brings back only what it stopped. Read back from the
// node's mining state and setgenerate calls.
TEST_F(MiningBenchmarkOnThePage, MiningSwitchedOutsideWhileArmedIsFollowed) {
    const std::string idle = warning("mining_benchmark_takes_secs_idle");
    const std::string interrupts = warning("grpc_benchmark_takes_secs");
    struct Case {
        const char* name;
        bool soloBefore;     // at the first press
        const char* armed;   // its warning
        json outside;        // setgenerate from outside, after it
        const char* warned;  // the next press's warning
        bool soloAfterRun;   // what the node does once the run is cancelled
    };
    const std::vector<Case> cases = {
        {"solo stopped from outside", true, interrupts.c_str(), json::array({false}), idle.c_str(), false},
        {"solo started from outside", false, idle.c_str(), json::array({true, 1}), interrupts.c_str(), true},
    };
    ui::MiningPageState& page = ui::miningPageState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.runRefreshStep = true;
        page.selectedThreads = 1;
        if (c.soloBefore) {
            app().startMining(1);
            ASSERT_TRUE(settled());
        }
        ASSERT_TRUE(sim.pumpUntil([&] { return app().walletState.generate == c.soloBefore; }));
        ASSERT_EQ(miningInfo()["generate"].get<bool>(), c.soloBefore);
        run(3);
        click(benchButton());
        run(2);
        ASSERT_TRUE(page.benchmarkArm.armed);
        EXPECT_TRUE(drawn(c.armed)) << drawnAll();

        // From outside, where no refresh of the wallet looks before the press.
        sim.runRefreshStep = false;
        ASSERT_TRUE(sim.pumpUntil(
            [&] { return !app().refreshService.isInFlight(services::NetworkRefreshService::Job::Mining); }));
        sim.node().call("setgenerate", c.outside);
        run(3);
        ASSERT_EQ(app().walletState.generate, c.soloBefore) << "the wallet has not read the node since";
        const int starts = trace.count(kStartLabel, "setgenerate");
        const int stops = trace.count(kStopLabel, "setgenerate");

        click(benchButton());
        ASSERT_TRUE(runUntil([&] { return drawn(c.warned); })) << drawnAll();
        EXPECT_FALSE(ui::isMiningBenchmarkRunning());
        EXPECT_TRUE(page.benchmarkArm.armed) << "armed again, by the warning that fits";
        EXPECT_EQ(app().walletState.generate, !c.soloBefore) << "the node's answer";

        // The press after that warning starts the run; it stops solo mining
        // only when the node mines.
        click(benchButton());
        ASSERT_TRUE(runStarts());
        EXPECT_EQ(page.benchmark.wasSoloMining, c.soloAfterRun);
        ASSERT_TRUE(settled());
        EXPECT_EQ(trace.count(kStopLabel, "setgenerate"), stops + (c.soloAfterRun ? 1 : 0));
        EXPECT_FALSE(miningInfo()["generate"].get<bool>());

        click(benchButton());  // the cancel button, where the start button was
        ASSERT_FALSE(ui::isMiningBenchmarkRunning());
        ASSERT_TRUE(settled());
        ASSERT_TRUE(miningControlDone());
        EXPECT_EQ(trace.count(kStartLabel, "setgenerate"), starts + (c.soloAfterRun ? 1 : 0));
        const json info = miningInfo();
        EXPECT_EQ(info["generate"].get<bool>(), c.soloAfterRun) << info.dump();
        if (c.soloAfterRun) {
            EXPECT_EQ(info["genproclimit"], 1);
        }

        // Nothing mining for the next case.
        if (info["generate"].get<bool>()) {
            app().stopMining();
            ASSERT_TRUE(settled());
        }
        ASSERT_TRUE(runUntil([&] { return !app().isPoolMinerRunning() && !app().walletState.poolMining; }));
    }
}

}  // namespace
}  // namespace quorvex
