// The mining earnings panel: its rules by tables (local day bounds under
// TZ=UTC, classification, sums in base units, the recent list, the estimate,
// the shortened address, ages, the memory bar), then the panel in a headless
// ImGui: the filter pill, the copyable height and the recent card's states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "ui/pages/mining/mining_earnings.h"
#include "ui/pages/mining/mining_earnings_rules.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

namespace er = earnings_rules;

// A fixed instant and the start of its day, used with the TZ=UTC fixture so day boundaries do not
// depend on the machine's zone.
constexpr std::int64_t kNow = 1700000000;       // 2023-11-14 22:13:20 UTC
constexpr std::int64_t kMidnight = 1699920000;  // 2023-11-14 00:00:00 UTC

// Builds a transaction with only the fields the earnings rules read. The defaults are one
// confirmation, no memo and no id.
TransactionInfo tx(const char* type, double amount, std::int64_t time, const char* memo = "", int conf = 1,
                   const char* id = "") {
    TransactionInfo t;
    t.type = type;
    t.amount = amount;
    t.timestamp = time;
    t.memo = memo;
    t.confirmations = conf;
    t.txid = id;
    return t;
}

// Sets TZ to UTC for each test. Afterwards it restores the previous value, or removes TZ if it was
// unset. tzset() after each change makes the C library's local-time conversions pick it up.
class UtcZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

using EarningsRules = UtcZone;

// localMidnight returns the start of the local day. Midnight maps to itself, and one second
// earlier maps to the previous day's midnight, 86400 seconds back.
TEST_F(EarningsRules, LocalMidnight) {
    EXPECT_EQ(er::localMidnight(kNow), kMidnight);
    EXPECT_EQ(er::localMidnight(kMidnight), kMidnight);
    EXPECT_EQ(er::localMidnight(kMidnight - 1), kMidnight - 86400);
}

// One transaction per case goes through summarizeEarnings with the All filter and the fixed
// midnight. Times at or after midnight are today, future ones included. The 86400 seconds before
// midnight are yesterday, and anything older counts only in all time. Mined, generate and immature
// rewards count. A receive counts only with the pool payout memo, and sends and orphans never
// count, memo or not.
TEST_F(EarningsRules, PeriodsAndClassification) {
    struct Case {
        const char* name;
        TransactionInfo t;
        int today, yesterday, all;
    };
    const std::vector<Case> cases = {
        {"midnight is today", tx("mined", 1.0, kMidnight), 1, 0, 1},
        {"a future time is today", tx("generate", 1.0, kNow + 5000), 1, 0, 1},
        {"midnight - 86400 is yesterday", tx("mined", 1.0, kMidnight - 86400), 0, 1, 1},
        {"one second before midnight is yesterday", tx("mined", 1.0, kMidnight - 1), 0, 1, 1},
        {"older counts only in all time", tx("mined", 1.0, kMidnight - 86401), 0, 0, 1},
        {"an immature coinbase counts", tx("immature", 1.5625, kNow), 1, 0, 1},
        {"a pool payout counts", tx("receive", 0.25, kNow, "Mining Pool payout #12"), 1, 0, 1},
        {"a receive without the memo does not", tx("receive", 0.25, kNow, "thanks"), 0, 0, 0},
        {"a receive with an empty memo does not", tx("receive", 0.25, kNow), 0, 0, 0},
        {"a send does not", tx("send", -1.0, kNow, "Mining Pool payout"), 0, 0, 0},
        {"an orphan does not", tx("orphan", 1.0, kNow), 0, 0, 0},
    };
    for (const Case& c : cases) {
        const er::EarningsSummary s = er::summarizeEarnings({c.t}, er::All, false, kMidnight);
        EXPECT_EQ(s.today.count, c.today) << c.name;
        EXPECT_EQ(s.yesterday.count, c.yesterday) << c.name;
        EXPECT_EQ(s.allTime.count, c.all) << c.name;
    }
}

// 0.1 + 0.2 + 0.3 gives 60000000 base units, which is 0.6 coins at 10^8 units a coin. So the
// payout's -0.3 is added by its size, and the exact integer expected shows the sum is kept in
// units.
TEST_F(EarningsRules, SumsAreExactInBaseUnits) {
    const std::vector<TransactionInfo> txs = {tx("mined", 0.1, kNow), tx("mined", 0.2, kNow),
                                              tx("receive", -0.3, kNow, "Mining Pool payout")};
    const er::EarningsSummary s = er::summarizeEarnings(txs, er::All, false, kMidnight);
    EXPECT_EQ(s.today.units, 60000000);
    EXPECT_EQ(s.allTime.count, 3);
}

TEST_F(EarningsRules, FiltersAndTheRecentList) {
    std::vector<TransactionInfo> txs;
    // Five blocks one second apart, with 99 to 103 confirmations, plus one older payout. The
    // newest block comes first in recent with 99 confirmations and is not yet mature; the next, at
    // 100, is.
    for (int i = 0; i < 5; ++i) txs.push_back(tx("mined", 1.0, kNow - i, "", 99 + i, "b"));
    txs.push_back(tx("receive", 0.5, kNow - 10, "Mining Pool payout", 3, "p"));

    er::EarningsSummary s = er::summarizeEarnings(txs, er::All, false, kMidnight);
    EXPECT_EQ(s.allTime.count, 6);
    ASSERT_EQ(s.recent.size(), 4u) << "a fifth block never enters the list";
    EXPECT_FALSE(s.recent[0].mature) << "99 confirmations";
    EXPECT_TRUE(s.recent[1].mature) << "100 confirmations";
    EXPECT_FALSE(s.recent[0].fromPool);

    // Pool mode lists only payouts in recent. The Solo filter removes payouts from the sums and,
    // in pool mode, leaves recent empty. The Pool filter keeps the one payout in the sums, but
    // solo mode lists no payouts.
    s = er::summarizeEarnings(txs, er::All, true, kMidnight);
    ASSERT_EQ(s.recent.size(), 1u) << "pool mode lists payouts";
    EXPECT_TRUE(s.recent[0].fromPool);
    EXPECT_DOUBLE_EQ(s.recent[0].amount, 0.5);

    s = er::summarizeEarnings(txs, er::Solo, true, kMidnight);
    EXPECT_EQ(s.allTime.count, 5) << "the solo filter drops payouts everywhere";
    EXPECT_TRUE(s.recent.empty());

    s = er::summarizeEarnings(txs, er::Pool, false, kMidnight);
    EXPECT_EQ(s.allTime.count, 1);
    EXPECT_TRUE(s.recent.empty());
}

// earnedText rounds to the given decimals first and adds "+" only when the rounded value is above
// zero. So 0.00004 at 4 decimals and -0.00001 read "0.0000", while 0.00005 rounds up to "+0.0001".
TEST(EarningsRulesPure, AnEarningThatReadsZeroHasNoSign) {
    struct Case {
        double coins;
        int decimals;
        const char* text;
    };
    const Case cases[] = {{0.0, 4, "0.0000"},         {0.00004, 4, "0.0000"},     {0.00005, 4, "+0.0001"},
                          {2.0625, 4, "+2.0625"},     {-0.0, 4, "0.0000"},        {-0.00001, 4, "0.0000"},
                          {0.00000001, 8, "+0.00000001"}, {0.0, 8, "0.00000000"}, {1.5625, 8, "+1.56250000"}};
    for (const Case& c : cases) EXPECT_EQ(er::earnedText(c.coins, c.decimals), c.text) << c.coins;
}

// No estimate is given without a positive local and network hashrate. A zero network hashrate
// yields 0, and so does a zero or negative local rate.
TEST(EarningsRulesPure, DailyEstimate) {
    EXPECT_NEAR(er::estimateDailyCoins(1000.0, 100000.0, 1.5625), 9.0, 1e-9);
    EXPECT_EQ(er::estimateDailyCoins(1000.0, 0.0, 1.5625), 0.0);
    EXPECT_EQ(er::estimateDailyCoins(0.0, 100000.0, 1.5625), 0.0);
    EXPECT_EQ(er::estimateDailyCoins(-5.0, 100000.0, 1.5625), 0.0);
}

// shortenAddress keeps the head and tail with "..." between. A limit of 20 gives 8 + 3 + 8
// characters, and a limit above the length returns the address whole. addressCharsFitting divides
// width by character width (140 / 7 = 20). It uses 8 pixels when the width is 0 (160 / 8 = 20) and
// returns at least 8.
TEST(EarningsRulesPure, ShortenedAddress) {
    const std::string a35 = "R1234567abcdefghijklmnopqrsXYZWVUTS";
    ASSERT_EQ(a35.size(), 35u);
    EXPECT_EQ(er::shortenAddress(a35, 20), "R1234567...XYZWVUTS");
    EXPECT_EQ(er::shortenAddress(a35, 40), a35);
    EXPECT_EQ(er::shortenAddress(a35, 2), "R1...TS") << "never fewer than 8 characters";
    EXPECT_EQ(er::addressCharsFitting(140.0f, 7.0f), 20);
    EXPECT_EQ(er::addressCharsFitting(160.0f, 0.0f), 20) << "8 pixels a character when M has no width";
    EXPECT_EQ(er::addressCharsFitting(10.0f, 7.0f), 8);
}

// "Mining Addr" is the address that is paid.
TEST(EarningsRulesPure, PaidAddress) {
    AddressInfo z1("zs1first");
    z1.type = "shielded";
    AddressInfo z2("zs1second");
    z2.type = "shielded";
    AddressInfo t1("R1first");
    t1.type = "transparent";
    AddressInfo t2("R1second");
    t2.type = "transparent";
    AddressInfo empty("");
    empty.type = "transparent";
    TransactionInfo mined = tx("generate", 3.0, kNow);
    mined.address = "R1second";
    TransactionInfo older = tx("immature", 3.0, kNow - 10);
    older.address = "R1first";
    TransactionInfo received = tx("receive", 1.0, kNow + 5);
    received.address = "R1first";
    struct Case {
        const char* what;
        bool poolMode;
        std::string payout;
        std::vector<AddressInfo> addresses;
        std::vector<TransactionInfo> txs;
        const char* paid;
    };
    // Pool mode pays the trimmed typed payout. "x" or an empty payout falls back to the first
    // shielded address in list order, then to the first transparent one with a non-empty address.
    // Solo mode takes the address of the newest mined or generated block and ignores receives.
    // Without such an address it takes the first transparent address.
    const std::vector<Case> cases = {
        {"pool: the typed payout", true, "zs1typed", {z1, t1}, {mined}, "zs1typed"},
        {"pool: the typed payout, blanks trimmed", true, "  zs1typed\n", {z1, t1}, {}, "zs1typed"},
        {"pool: x pays the first shielded", true, "x", {t1, z2, z1}, {mined}, "zs1second"},
        {"pool: empty pays the first shielded", true, "", {t1, z1}, {}, "zs1first"},
        {"pool: no shielded address, the first transparent", true, "", {empty, t2, t1}, {}, "R1second"},
        {"pool: nothing at all", true, "x", {}, {}, ""},
        {"solo: the newest mined block's address", false, "zs1typed", {t1, t2}, {received, mined, older}, "R1second"},
        {"solo: no block yet, the first transparent", false, "", {z1, t1, t2}, {received}, "R1first"},
        {"solo: a block without an address", false, "", {t2}, {tx("generate", 3.0, kNow)}, "R1second"},
        {"solo: nothing", false, "", {z1}, {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(er::paidAddress(c.poolMode, c.payout, c.addresses, c.txs), c.paid) << c.what;
}

// ageText picks a key and a value by unit: seconds under 60, minutes under 3600, hours under
// 86400, then days. Values are whole units rounded down, so 119 s is one minute, with a "_one" key
// for exactly one. Negative ages read as 0 seconds.
TEST(EarningsRulesPure, Ages) {
    struct Case {
        std::int64_t seconds;
        const char* key;
        std::int64_t value;
    };
    for (const Case& c : std::vector<Case>{{-30, "time_seconds_ago", 0},
                                           {0, "time_seconds_ago", 0},
                                           {1, "time_seconds_ago_one", 1},
                                           {59, "time_seconds_ago", 59},
                                           {60, "time_minutes_ago_one", 1},
                                           {119, "time_minutes_ago_one", 1},
                                           {120, "time_minutes_ago", 2},
                                           {3599, "time_minutes_ago", 59},
                                           {3600, "time_hours_ago_one", 1},
                                           {7200, "time_hours_ago", 2},
                                           {86399, "time_hours_ago", 23},
                                           {86400, "time_days_ago_one", 1},
                                           {2 * 86400, "time_days_ago", 2}}) {
        const er::AgeText a = er::ageText(c.seconds);
        EXPECT_STREQ(a.key, c.key) << c.seconds;
        EXPECT_EQ(a.value, c.value) << c.seconds;
    }
}

// Memory labels switch to GB at 2048 MB with one decimal. The right label shows "--" when its
// first figure is zero and is empty without a total. For fills, system is 4096 / 16384 = 0.25, and
// app's 8192 / 16384 = 0.5 is capped to 0.25. A zero total gives empty fills.
TEST(EarningsRulesPure, MemoryBar) {
    EXPECT_EQ(er::memoryLeftLabel(812.4), "812 MB");
    EXPECT_EQ(er::memoryLeftLabel(2048.0), "2.0 GB");
    EXPECT_EQ(er::memoryRightLabel(8192.0, 16384.0), "8.0 / 16 GB");
    EXPECT_EQ(er::memoryRightLabel(0.0, 16384.0), "-- / 16 GB");
    EXPECT_EQ(er::memoryRightLabel(8192.0, 0.0), "");
    er::MemoryFills f = er::memoryFills(4096.0, 16384.0, 8192.0);
    EXPECT_FLOAT_EQ(f.system, 0.25f);
    EXPECT_FLOAT_EQ(f.app, 0.25f) << "the app fill never passes the system fill";
    f = er::memoryFills(0.0, 0.0, 500.0);
    EXPECT_FLOAT_EQ(f.system, 0.0f);
    EXPECT_FLOAT_EQ(f.app, 0.0f);

    // The left label inside a fill that holds it, else just after the fill.
    struct Case {
        float fill, label, want;
    } cases[] = {{200.0f, 40.0f, 104.0f}, {48.0f, 40.0f, 104.0f}, {47.0f, 40.0f, 151.0f},
                 {9.0f, 40.0f, 113.0f},   {0.0f, 40.0f, 104.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(er::memoryLeftLabelX(100.0f, c.fill, c.label, 4.0f), c.want) << c.fill;
}

// The panel in the harness.
class MiningEarningsPanel : public ::testing::Test {
protected:
    // Same schema and token setup as the controls tests. The filter is a process-wide value, reset
    // here and in TearDown. Two transactions are timed back from the real clock: a 0.5 pool payout
    // and a mature 1.5625 mined block.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "mining-earnings-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        NotificationManager::instance().clearHistory();
        miningEarningsFilter() = 0;
        app.settings = std::make_unique<Settings>();
        WalletState& w = app.walletState;
        w.difficulty = 412.5;
        w.miningBlocks = 3124310;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        w.transactions = {tx("receive", 0.5, now - 30, "Mining Pool payout", 3, "aa"),
                          tx("mined", 1.5625, now - 4000, "", 120, "bb")};
    }
    void TearDown() override {
        NotificationManager::instance().clearHistory();
        miningEarningsFilter() = 0;
    }
    // A 1000×600 window. v carries the draw list, the width and the fixture's mode and mining
    // flags, so tests can flip poolMode and miningActive between frames.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 600));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        MiningEarningsView v;
        v.drawList = ImGui::GetWindowDrawList();
        v.width = ImGui::GetContentRegionAvail().x;
        v.poolMode = poolMode;
        v.miningActive = miningActive;
        renderMiningEarnings(app, v);
        ImGui::End();
    }
    const MiningEarningsLayout& layout() const { return lastMiningEarningsLayout(); }
    static ImVec2 centre(ImVec2 a, ImVec2 b) { return ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); }
    // The sums come before the pill in a frame: the next frame shows the change.
    void clickFilter() {
        imgui.click(centre(layout().filterMin, layout().filterMax), ui);
        imgui.runFrame(ui);
    }

    test::ImGuiHarness imgui;
    App app;
    bool poolMode = false;
    bool miningActive = false;
    std::function<void()> ui = [this] { frame(); };
};

// Filter 0 sums both, 0.5 + 1.5625 = 2.0625. Filter 1 keeps the mined block, 1.5625, and filter 2
// the payout, 0.5000. A third press wraps back to 0.
TEST_F(MiningEarningsPanel, TheFilterCyclesAndNarrowsTheSums) {
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().allTimeText, "+2.0625");
    clickFilter();
    EXPECT_EQ(miningEarningsFilter(), 1);
    EXPECT_EQ(layout().allTimeText, "+1.5625");
    clickFilter();
    EXPECT_EQ(miningEarningsFilter(), 2);
    EXPECT_EQ(layout().allTimeText, "+0.5000");
    clickFilter();
    EXPECT_EQ(miningEarningsFilter(), 0);
}

// A wallet that has earned nothing: the sums read 0.0000 with no sign, on
// the drawn page as in the record.
TEST_F(MiningEarningsPanel, SumsOfNothingCarryNoSign) {
    // With no transactions each sum reads unsigned. The drawn runs are scanned so that "+0.0000"
    // appears nowhere, and the "0.0000 (0 txn)" line appears once for each of the three periods.
    app.walletState.transactions.clear();
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().todayText, "0.0000");
    EXPECT_EQ(layout().yesterdayText, "0.0000");
    EXPECT_EQ(layout().allTimeText, "0.0000");
    const std::vector<std::string> runs = test::drawnTextRuns();
    int zeros = 0;
    for (const std::string& run : runs) {
        EXPECT_EQ(run.find("+0.0000"), std::string::npos) << run;
        if (run.find("0.0000 (0 txn)") != std::string::npos) ++zeros;
    }
    EXPECT_EQ(zeros, 3) << "today, yesterday and all time";

    // Earnings still carry theirs.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // A single block is still shown signed, both in the sum and in the recent row at 8 decimals
    // with the unit.
    app.walletState.transactions = {tx("mined", 1.5625, now - 10, "", 3, "cc")};
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().allTimeText, "+1.5625");
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "+1.56250000QRVX")) << "the recent block";
}

// Solo mode lists the mined block and pool mode lists the payout. With filter 1 in pool mode the
// card stays, with no rows. In solo mode, once the mined block is popped from the back, there is
// no card.
TEST_F(MiningEarningsPanel, TheRecentCardFollowsTheModeAndTheFilter) {
    imgui.runFrames(2, ui);
    EXPECT_TRUE(layout().recentShown);
    EXPECT_EQ(layout().recentRows, 1) << "solo mode lists the mined block";

    poolMode = true;
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().recentRows, 1) << "pool mode lists the payout";

    miningEarningsFilter() = 1;
    imgui.runFrames(2, ui);
    EXPECT_TRUE(layout().recentShown) << "pool mode shows the empty card";
    EXPECT_EQ(layout().recentRows, 0);

    poolMode = false;
    app.walletState.transactions.pop_back();
    imgui.runFrames(2, ui);
    EXPECT_FALSE(layout().recentShown) << "no card in solo mode without a mined block";
}

// A machine where the wallet's part is a sliver (210 MB of 24 GB): the label
// stands after the fill's rounded end, not under it.
TEST_F(MiningEarningsPanel, ASliverOfAFillLeavesItsLabelWhole) {
    // At 210 of 24576 the fill is under 1% of the bar, so the label must start right of the fill.
    // At 2048 of 4096 the fill holds the label near the bar's left edge. The demo figures are
    // cleared afterwards so no later test draws them.
    miningPageState().demoMemory = MiningMemoryFigures{24576.0, 5324.0, 210.0, 0.0};
    imgui.runFrames(2, ui);
    const float bar = layout().ramMax.x - layout().ramMin.x;
    const float fill = bar * 210.0f / 24576.0f;
    EXPECT_GT(layout().ramLeftLabelX, layout().ramMin.x + fill) << "after the fill";
    miningPageState().demoMemory = MiningMemoryFigures{4096.0, 3800.0, 2048.0, 0.0};
    imgui.runFrames(2, ui);
    EXPECT_LT(layout().ramLeftLabelX, layout().ramMin.x + 20.0f) << "inside a fill that holds it";
    miningPageState().demoMemory.reset();
}

// The estimate needs mining to be active and a non-zero network hashrate. While mining is off it
// reads "N/A"; turned on, it gives ~9.0000, as in DailyEstimate. A zero network hashrate makes it
// "N/A" again.
TEST_F(MiningEarningsPanel, TheEstimateShowsOnlyWhileMining) {
    app.walletState.localHashrate = 1000.0;
    app.walletState.networkHashrate = 100000.0;
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().estimateText, "N/A");
    miningActive = true;
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().estimateText, "~9.0000");
    app.walletState.networkHashrate = 0.0;
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().estimateText, "N/A");
}

// Clicking the height puts miningBlocks on the clipboard as decimal text and posts a Success
// notice.
TEST_F(MiningEarningsPanel, TheHeightCopiesItselfAndSaysSo) {
    imgui.runFrames(2, ui);
    ASSERT_GT(layout().blockCopyMax.x, 0.0f);
    imgui.click(centre(layout().blockCopyMin, layout().blockCopyMax), ui);
    const char* clip = ImGui::GetClipboardText();
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip, "3124310");
    ASSERT_FALSE(NotificationManager::instance().history().empty());
    EXPECT_EQ(NotificationManager::instance().history().back().message, "Block height copied");
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Success);
}

// Without addresses the copy button has an empty rectangle. With one shielded and one transparent
// address, solo mode and a mined block without an address, the transparent address is shown,
// starting with "R".
TEST_F(MiningEarningsPanel, NoAddressNoCopyButton) {
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().addressCopyMax.x, 0.0f);
    AddressInfo z("zs1shielded");
    z.type = "shielded";
    AddressInfo t(std::string("R") + std::string(34, 'k'));
    app.walletState.addresses = {z, t};
    imgui.runFrames(2, ui);
    EXPECT_GT(layout().addressCopyMax.x, 0.0f);
    EXPECT_EQ(layout().addressText.substr(0, 1), "R");
}

}  // namespace
}  // namespace quorvex::ui
