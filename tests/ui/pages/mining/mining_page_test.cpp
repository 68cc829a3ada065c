// The mining page frame: its decisions as tables (start and followed thread
// counts, the commit rule, the foreign payout warning, the pool status line)
// and the whole page in the headless harness: first-frame loads, the default
// payout, one save and one miner restart after typing, the benchmark's action
// order, and a panel that throws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_mode_config.h"
#include "ui/pages/mining/mining_page.h"
#include "ui/pages/mining/mining_page_rules.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

namespace rules = mining_page_rules;

AddressInfo address(const std::string& text, const char* type) {
    AddressInfo a(text);
    a.type = type;
    return a;
}

// startThreads takes the node's genProcLimit when solo and the saved pool count otherwise, then
// holds it between 1 and the hardware count, so 20 on 8 threads gives 8 and 0 gives 1.
TEST(MiningPageRules, StartThreads) {
    struct Case {
        bool solo;
        int genProcLimit, poolThreads, hardware, expected;
    } cases[] = {
        {true, 6, 2, 8, 6},    // the node's count while it mines
        {true, 20, 2, 8, 8},   // clamped to the machine
        {true, 0, 2, 8, 1},    // a node that reports no limit
        {false, 6, 3, 8, 3},   // the saved pool count
        {false, 6, 30, 8, 8},
        {false, 6, 0, 8, 1},   // nothing known
    };
    for (const Case& c : cases) {
        // The braces fill ThreadStartFacts in field order (solo, genProcLimit, poolThreads,
        // hardware), so the Case members must keep that same order.
        rules::ThreadStartFacts f{c.solo, c.genProcLimit, c.poolThreads, c.hardware};
        EXPECT_EQ(rules::startThreads(f), c.expected) << c.solo << " " << c.genProcLimit << " " << c.poolThreads;
    }
}

// idleFollowThreads gives a count only while both idle flags are on and no grid drag or benchmark
// is running. For a running pool miner it prefers managerThreads, then reportedThreads. Solo
// mining takes genProcLimit. The result is clamped to the hardware count, and below 1 it gives
// nullopt.
TEST(MiningPageRules, IdleScalingIsFollowedOnlyWhenNothingElseDecides) {
    rules::IdleFollowFacts base;
    base.mineWhenIdle = true;
    base.idleThreadScaling = true;
    base.poolMode = true;
    base.poolMinerRunning = true;
    base.managerThreads = 6;
    base.reportedThreads = 5;
    base.genProcLimit = 3;
    base.hardwareThreads = 8;
    EXPECT_EQ(rules::idleFollowThreads(base), 6) << "the count the miner was started with";

    auto f = base;
    f.managerThreads = 0;
    // f is not reset here, so the next step has both managerThreads and reportedThreads at 0.
    EXPECT_EQ(rules::idleFollowThreads(f), 5) << "else what the miner reports";
    f.reportedThreads = 0;
    EXPECT_EQ(rules::idleFollowThreads(f), std::nullopt) << "nothing below 1";
    f = base;
    f.managerThreads = 64;
    EXPECT_EQ(rules::idleFollowThreads(f), 8);
    f = base;
    f.poolMinerRunning = false;
    f.soloMining = true;
    EXPECT_EQ(rules::idleFollowThreads(f), 3) << "solo: the node's limit";
    f.soloMining = false;
    EXPECT_EQ(rules::idleFollowThreads(f), std::nullopt);

    // Each call of off copies base and changes one flag, so each expectation checks a single gate
    // with every other fact still set to allow following.
    const auto off = [&](auto change) {
        auto g = base;
        change(g);
        return rules::idleFollowThreads(g);
    };
    EXPECT_EQ(off([](auto& g) { g.mineWhenIdle = false; }), std::nullopt);
    EXPECT_EQ(off([](auto& g) { g.idleThreadScaling = false; }), std::nullopt);
    EXPECT_EQ(off([](auto& g) { g.gridDragActive = true; }), std::nullopt);
    EXPECT_EQ(off([](auto& g) { g.benchmarkRunning = true; }), std::nullopt);
}

// commitPlan commits only a dirty state whose field is no longer active. It restarts only when
// that commit happens while the miner runs, so a clean or still-active state never triggers a
// restart.
TEST(MiningPageRules, CommitWaitsForTheUserToStopTyping) {
    struct Case {
        bool dirty, active, running, commit, restart;
    } cases[] = {
        {false, false, true, false, false},
        {true, true, true, false, false},
        {true, false, false, true, false},
        {true, false, true, true, true},
    };
    for (const Case& c : cases) {
        const rules::CommitPlan p = rules::commitPlan({c.dirty, c.active, c.running});
        EXPECT_EQ(p.commit, c.commit);
        EXPECT_EQ(p.restart, c.restart);
    }
    // Only leading and trailing spaces, tabs, CR and LF are stripped; an inner blank stays, and an
    // all-blank text becomes empty.
    EXPECT_EQ(rules::trimPoolText(" \t pool.example:3333 \r\n"), "pool.example:3333");
    EXPECT_EQ(rules::trimPoolText(" \t\r\n"), "");
    EXPECT_EQ(rules::trimPoolText("a b"), "a b");
}

// A payout counts as foreign only if the wallet list is known and the trimmed text is
// address-shaped for this coin but matches none of the wallet's addresses. Short text, "x" and
// another coin's "t1" form never count as foreign.
TEST(MiningPageRules, ForeignPayout) {
    const std::vector<AddressInfo> wallet = {address("zs1ownedshieldedaddress", "shielded"),
                                             address("RownedTransparent1", "transparent")};
    struct Case {
        const char* payout;
        bool withWallet;
        bool foreign;
    } cases[] = {
        {"zs12345678", true, false},            // ten characters: not an address
        {"R1234567890", true, true},            // eleven, starting with R
        {"zs1someoneelsesaddress", true, true},
        {"zs1ownedshieldedaddress", true, false},
        {"  zs1ownedshieldedaddress \n", true, false},  // compared trimmed
        {"RownedTransparent1", true, false},
        {"t1notourcoinsaddress", true, false},  // another coin's form
        {"x", true, false},
        {"R1234567890", false, false},          // no wallet list yet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::payoutIsForeign(c.payout, c.withWallet ? wallet : std::vector<AddressInfo>{}), c.foreign)
            << c.payout;
    }
}

// The line is shown only in pool mode, with the pool miner running and no miner output yet. Its
// key moves from connecting to connected. Once a URL is known, the plain text carries the URL and
// textKey is null.
TEST(MiningPageRules, PoolStatusLine) {
    rules::PoolStatusFacts f;
    f.poolMode = true;
    f.poolMinerRunning = true;
    rules::PoolStatusLine line = rules::poolStatusLine(f);
    EXPECT_TRUE(line.shown);
    EXPECT_FALSE(line.connected);
    EXPECT_STREQ(line.textKey, "mining_connecting");
    f.connected = true;
    line = rules::poolStatusLine(f);
    EXPECT_STREQ(line.textKey, "mining_connected");
    f.poolUrl = "pool.example:3333";
    line = rules::poolStatusLine(f);
    EXPECT_EQ(line.textKey, nullptr);
    EXPECT_EQ(line.text, "pool.example:3333");
    f.minerOutputEmpty = false;
    EXPECT_FALSE(rules::poolStatusLine(f).shown) << "the log takes over once the miner prints";
    f.minerOutputEmpty = true;
    f.poolMode = false;
    EXPECT_FALSE(rules::poolStatusLine(f).shown);
    f.poolMode = true;
    f.poolMinerRunning = false;
    EXPECT_FALSE(rules::poolStatusLine(f).shown);
}

// ---- the page in the harness ----

class MiningPage : public ::testing::Test {
protected:
    // Each test starts from fresh globals: the built-in schema, reset layout tokens, and a page
    // state destroyed and rebuilt in place. The in-place rebuild keeps the object that
    // miningPageState() returns at the same address.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "mining-page-test"));
        Layout::resetTokens();
        miningPageState().~MiningPageState();
        new (&miningPageState()) MiningPageState();
        resetMiningModeConfigDeletes();
        NotificationManager::instance().clearHistory();
        calls.clear();
        // Each injected action records its call as text. The start actions also read pool_threads
        // back from the settings file at that moment, so a test can check that saving came before
        // starting. They record -1 when the app has no settings.
        MiningActions actions;
        actions.startPool = [this](App& a, int n) {
            calls.push_back("start " + std::to_string(n) + " saved " +
                            std::to_string(a.settings ? stored().pool_threads : -1));
        };
        actions.startPoolQuietly = [this](App& a, int n) {
            calls.push_back("quiet start " + std::to_string(n) + " saved " +
                            std::to_string(a.settings ? stored().pool_threads : -1));
        };
        actions.stopPool = [this](App&) { calls.push_back("stop"); };
        actions.startSolo = [this](App&, int n) { calls.push_back("solo " + std::to_string(n)); };
        actions.stopSolo = [this](App&) { calls.push_back("solo stop"); };
        setMiningActionsForTesting(actions);
        // The settings file lives at one path under HOME for every test, so it is removed first
        // and stored() sees nothing left by an earlier test.
        std::remove(settingsPath().c_str());
        app.settings = std::make_unique<Settings>();
        app.settings->path = settingsPath();
    }
    // Actions and the page hook are process-wide, so they are cleared here and leave later tests
    // unaffected.
    void TearDown() override {
        setMiningActionsForTesting({});
        setMiningPageHookForTesting({});
    }

    static std::string settingsPath() { return std::string(std::getenv("HOME")) + "/mining-page.json"; }
    // stored() loads the file anew each time, so it shows what was written to disk rather than the
    // in-memory app.settings.
    static Settings stored() {
        Settings s;
        s.loadFrom(settingsPath());
        return s;
    }

    // The window fills the harness display (1200 x 760) at the origin, so page coordinates such as
    // (1150, 740) used for clicks fall inside it.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200.0f, 760.0f));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderMiningTab(&app);
        ImGui::End();
    }

    test::ImGuiHarness imgui{test::ImGuiHarnessOptions{ImVec2(1200.0f, 760.0f)}};
    App app;
    std::vector<std::string> calls;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(MiningPage, FirstFrameLoadsSettingsAndDefaultsThePayoutOnce) {
    app.settings->pool_mode = true;
    // A 300-character URL is longer than the page buffer holds, which the strlen check below
    // relies on.
    app.settings->pool_url = std::string(300, 'p');
    app.settings->pool_worker = "x";
    // The transparent address comes first, yet the expected default is the shielded one, so the
    // default picks the shielded address rather than the first in the list.
    app.walletState.addresses = {address("RtransparentFirst12345", "transparent"),
                                 address("zs1firstshieldedaddressofthewallet", "shielded")};
    imgui.runFrames(2, ui);
    MiningPageState& st = miningPageState();
    EXPECT_TRUE(st.initialised);
    EXPECT_TRUE(st.poolMode);
    EXPECT_EQ(std::strlen(st.poolUrlBuffer), 255u) << "cut to the buffer";
    EXPECT_STREQ(st.payoutBuffer, "zs1firstshieldedaddressofthewallet");
    EXPECT_FALSE(st.settingsDirty);
    EXPECT_EQ(stored().pool_worker, "zs1firstshieldedaddressofthewallet") << "the default is saved";
    EXPECT_TRUE(st.releaseCheckStarted) << "pool mode checks for a newer miner once";
    EXPECT_TRUE(calls.empty()) << "no miner ran, so none restarts";

    // The user may go back to "x"; it is not replaced a second time.
    std::strcpy(st.payoutBuffer, "x");
    // Marking the state dirty makes the next frames commit "x". With initialised already set, the
    // first-frame default does not replace it again.
    st.settingsDirty = true;
    imgui.runFrames(2, ui);
    EXPECT_STREQ(st.payoutBuffer, "x");
    EXPECT_EQ(stored().pool_worker, "x");
}

// Typing trace: End puts the caret after "pool.one:3333" and two blanks are added. Three
// backspaces then remove both blanks and the last '3', and "4 " gives "pool.one:3334 ", which
// still ends in a blank.
TEST_F(MiningPage, TypingSavesOnceAfterTheFieldIsLeftAndRestartsARunningMinerOnce) {
    app.settings->pool_mode = true;
    app.settings->pool_url = "pool.one:3333";
    app.settings->pool_worker = "zs1payoutaddressofthisuser";
    app.settings->pool_threads = 3;
    // With poolMining set, the page treats the miner as running, so a commit must stop and restart
    // it.
    app.walletState.poolMining = true;
    imgui.runFrames(2, ui);
    const MiningModeConfigLayout& row = lastMiningModeConfigLayout();
    ASSERT_TRUE(row.fieldsShown);
    // The click goes to the centre of the pool field's rectangle, as the page recorded it on the
    // last frame.
    const ImVec2 field((row.poolFieldMin.x + row.poolFieldMax.x) * 0.5f, (row.poolFieldMin.y + row.poolFieldMax.y) * 0.5f);
    imgui.click(field, ui);
    imgui.pressKey(ImGuiKey_End, ui);
    imgui.typeText("  ", ui);
    imgui.pressKey(ImGuiKey_Backspace, ui);
    imgui.pressKey(ImGuiKey_Backspace, ui);
    imgui.pressKey(ImGuiKey_Backspace, ui);
    imgui.typeText("4 ", ui);
    // The field still holds focus during these frames, so the change stays dirty and unsaved.
    imgui.runFrames(3, ui);
    EXPECT_TRUE(miningPageState().settingsDirty) << "still typing";
    EXPECT_STREQ(miningPageState().poolUrlBuffer, "pool.one:3334 ");
    EXPECT_NE(stored().pool_url, "pool.one:3334") << "nothing saved while the field is active";
    EXPECT_TRUE(calls.empty());

    imgui.click(ImVec2(1150.0f, 740.0f), ui);  // somewhere else on the page
    // Leaving the field commits once: the text is trimmed in the buffer and saved. Then comes one
    // stop and one start, with the saved thread count of 3 already on disk when start runs.
    imgui.runFrames(3, ui);
    EXPECT_FALSE(miningPageState().settingsDirty);
    EXPECT_STREQ(miningPageState().poolUrlBuffer, "pool.one:3334") << "trimmed in the buffer too";
    EXPECT_EQ(stored().pool_url, "pool.one:3334");
    ASSERT_EQ(calls.size(), 2u) << "one restart";
    EXPECT_EQ(calls[0], "stop");
    EXPECT_EQ(calls[1], "start 3 saved 3");
}

// applyMiningBenchmarkAction stops first, saves the best count and then starts quietly, which is
// why the start records "saved 6". The 2412.5 H/s best rate appears as 2.41 KH/s in the single
// success notice.
TEST_F(MiningPage, BenchmarkActionsStopSaveStartThenWarn) {
    MiningPageState& st = miningPageState();
    st.selectedThreads = 2;
    MiningBenchmark::Action a;
    a.stopMiner = true;
    a.saveBest = true;
    a.bestThreads = 6;
    a.startMiner = true;
    a.startThreads = 6;
    st.benchmark.bestThreads = 6;
    st.benchmark.bestHashrate = 2412.5;
    applyMiningBenchmarkAction(app, st, a);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "stop");
    EXPECT_EQ(calls[1], "quiet start 6 saved 6") << "the best count is saved before the miner starts with it";
    EXPECT_EQ(st.selectedThreads, 6);
    // The run ends with its result, which also says that mining goes on: the
    // restart adds no notice that would cover it.
    ASSERT_EQ(NotificationManager::instance().history().size(), 1u);
    EXPECT_EQ(NotificationManager::instance().history().back().message,
              "Benchmark done: 6 threads are fastest on this computer (2.41 KH/s). Pool mining goes on with them.");
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Success);

    // A run started while nothing mined leaves the miner stopped and says so.
    calls.clear();
    NotificationManager::instance().clearHistory();
    // The same action without startMiner only stops, and its notice reports the saved count
    // instead of continued mining.
    MiningBenchmark::Action stopped = a;
    stopped.startMiner = false;
    applyMiningBenchmarkAction(app, st, stopped);
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    ASSERT_EQ(NotificationManager::instance().history().size(), 1u);
    EXPECT_EQ(NotificationManager::instance().history().back().message,
              "Benchmark done: 6 threads are fastest on this computer (2.41 KH/s) and are now the thread count.");
    NotificationManager::instance().clearHistory();

    calls.clear();
    // An inconclusive action only stops the miner. pool_threads stays at the 6 saved by the first
    // run, and a single notice asks for a retry.
    MiningBenchmark::Action none;
    none.stopMiner = true;
    none.inconclusive = true;
    applyMiningBenchmarkAction(app, st, none);
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(stored().pool_threads, 6) << "an inconclusive run changes no setting";
    ASSERT_EQ(NotificationManager::instance().history().size(), 1u);
    EXPECT_EQ(NotificationManager::instance().history().front().message,
              "Benchmark inconclusive: no hashrate samples were recorded. Check the pool connection and try again.");
}

// The hook leaves a child window, a style colour and an ID pushed when it throws. The first throw
// is a std::exception, logged with its text; the second is an int, which hits the
// unknown-exception path. Once throws reaches 2 the hook returns, so the last two frames draw
// normally.
TEST_F(MiningPage, APanelThatThrowsIsLoggedAndTheNextFrameIsBalanced) {
    test::LogCapture log;
    int throws = 0;
    setMiningPageHookForTesting([&](App&) {
        if (throws >= 2) return;
        ImGui::BeginChild("##deep", ImVec2(100, 100));
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
        ImGui::PushID("inner");
        ++throws;
        if (throws == 1) throw std::runtime_error("panel broke");
        throw 42;
    });
    imgui.runFrame(ui);
    EXPECT_TRUE(log.has("[MiningTab] Exception: panel broke\n"));
    imgui.runFrame(ui);
    EXPECT_TRUE(log.has("[MiningTab] Unknown exception\n"));
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // An empty colour stack after the failing frames shows that the pushes left open by the throw
    // were unwound.
    EXPECT_EQ(g.ColorStack.Size, 0);
    imgui.runFrames(2, ui);
    EXPECT_EQ(throws, 2);
    EXPECT_TRUE(lastMiningModeConfigLayout().soloMax.x > 0.0f) << "the page draws again";
}

}  // namespace
}  // namespace quorvex::ui
