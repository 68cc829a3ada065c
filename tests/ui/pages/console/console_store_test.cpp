// The console's line store, the tab's registration and trace hook, and the
// program log and notifications arriving through the App's console mirror.
#include "app/app.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "ui/pages/console/console_store.h"
#include "ui/pages/console/console_tab.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex::ui {
namespace {

// Copies the text and channel of each stored line, oldest first, so a whole store can be compared
// with one vector; lines still pending are not included until drained, and fold spans and flags
// are checked separately.
std::vector<std::pair<std::string, ConsoleChannel>> storedLines(const ConsoleOutputBuffer& store) {
    std::vector<std::pair<std::string, ConsoleChannel>> out;
    for (std::size_t i = 0; i < store.lineCount(); ++i) out.emplace_back(store.lineAt(i).text, store.lineAt(i).channel);
    return out;
}

// Keeps the process-wide toggles and trace flag as the test found them.
class ConsoleGlobals : public ::testing::Test {
protected:
    // Both are reset to off, not to what they held before, so each test here must start with them
    // off; a test that left tracing on would fail the first isTraceEnabled check in
    // TabWelcomesAndRegisters.
    void TearDown() override {
        consoleShowRpcTrace = false;
        rpc::RPCClient::setTraceEnabled(false);
    }
};

TEST(ConsoleStore, DrainCountsAndTrim) {
    struct Case {
        std::size_t storedBefore;
        std::size_t pushed;
        std::size_t added;
        std::size_t dropped;
        std::string oldest;
    };
    // The cases imply a cap of 10000 stored lines and 10000 pending ones. In the last, 25000
    // pushes keep only the newest 10000 pending, losing new 0 to new 14999; added still reports
    // 25000, and dropped 15500 counts those 15000 plus all 500 old lines, leaving 10000 lines from
    // new 15000. With 9999 stored and 2 pushed, 10001 exceeds the cap by one, so old 0 goes and
    // old 1 is oldest.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, ""},
        {0, 3, 3, 0, "new 0"},
        {0, 10005, 10005, 5, "new 5"},
        {9999, 2, 2, 1, "old 1"},
        {10000, 10000, 10000, 10000, "new 0"},
        // More than the pending bound: the oldest waiting lines never arrive.
        {500, 25000, 25000, 15500, "new 15000"},
    };
    for (const Case& c : cases) {
        // A fresh store for each case keeps generation and cap effects from carrying over.
        ConsoleOutputBuffer store;
        for (std::size_t i = 0; i < c.storedBefore; ++i) store.push("old " + std::to_string(i), ConsoleChannel::Plain);
        // This first drain moves the old lines into the store, so the counts from the second drain
        // describe only the new pushes.
        store.drainPending();
        const std::uint64_t generation = store.generation;
        for (std::size_t i = 0; i < c.pushed; ++i) store.push("new " + std::to_string(i), ConsoleChannel::Daemon);
        // The pending bound must hold before any drain, however many lines were pushed.
        EXPECT_LE(store.pendingCount(), ConsoleOutputBuffer::kMaxPending);
        const ConsoleDrainCounts counts = store.drainPending();
        EXPECT_EQ(counts.added, c.added) << c.pushed;
        EXPECT_EQ(counts.dropped, c.dropped) << c.pushed;
        // Stored count after a drain is the count before, plus added, minus dropped.
        EXPECT_EQ(store.lineCount(), c.storedBefore + counts.added - counts.dropped);
        EXPECT_LE(store.lineCount(), store.maxLines);
        // Generation rises once per drain that brought lines, not once per line; a drain with
        // nothing pending leaves it unchanged.
        EXPECT_EQ(store.generation, generation + (c.pushed > 0 ? 1 : 0));
        if (store.lineCount() > 0) {
            EXPECT_EQ(store.lineAt(0).text, c.oldest) << c.pushed;
            if (c.pushed > 0) {
                EXPECT_EQ(store.lineAt(store.lineCount() - 1).text, "new " + std::to_string(c.pushed - 1));
            }
        }
    }
}

TEST(ConsoleStore, ClearKeepsPendingLinesForTheNextDrain) {
    // Clear empties only stored lines: b, pushed after the first drain, survives and arrives with
    // its channel, fold span 3 and collapsed off.
    ConsoleOutputBuffer store;
    store.push("a", ConsoleChannel::Plain);
    store.drainPending();
    // The third argument is the fold span, read back as foldSpan below.
    store.push("b", ConsoleChannel::Info, 3);
    const std::uint64_t generation = store.generation;
    store.clear();
    EXPECT_EQ(store.lineCount(), 0u);
    EXPECT_EQ(store.generation, generation + 1);
    const ConsoleDrainCounts counts = store.drainPending();
    EXPECT_EQ(counts.added, 1u);
    ASSERT_EQ(store.lineCount(), 1u);
    EXPECT_EQ(store.lineAt(0).text, "b");
    EXPECT_EQ(store.lineAt(0).channel, ConsoleChannel::Info);
    EXPECT_EQ(store.lineAt(0).foldSpan, 3);
    EXPECT_FALSE(store.lineAt(0).collapsed);
}

// Each line arrives exactly once and in its producer's order, whichever
// drain picks it up.
TEST(ConsoleStore, PushesFromThreadsDuringDrains) {
    // 4 threads of 2000 lines make 8000, under the 10000 cap, so nothing may be dropped and every
    // line must appear.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    ConsoleOutputBuffer store;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) store.push(std::to_string(t) + ":" + std::to_string(i), ConsoleChannel::Plain);
            running.fetch_sub(1);
        });
    }
    // Draining while producers still push races the two; a producer may finish its pushes after
    // the last loop drain, which is why one more drain follows the joins.
    std::size_t added = 0;
    while (running.load() > 0) added += store.drainPending().added;
    for (auto& p : producers) p.join();
    added += store.drainPending().added;

    EXPECT_EQ(added, static_cast<std::size_t>(kThreads * kPerThread));
    ASSERT_EQ(store.lineCount(), static_cast<std::size_t>(kThreads * kPerThread));
    // next[t] is the index expected next from thread t; each line's number must equal it, which
    // proves each line came once and in its thread's order while lines of different threads may
    // interleave.
    std::vector<int> next(kThreads, 0);
    for (std::size_t i = 0; i < store.lineCount(); ++i) {
        const std::string& text = store.lineAt(i).text;
        const int t = std::stoi(text.substr(0, text.find(':')));
        EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[t]++) << text;
    }
}

// With daemon output off, Miner lines hide too while Plain stays. errorsOnly goes by channel, not
// text: a Daemon line reading error is hidden, and trace and warnings are hidden even with trace
// on. GETINFO matches a lower-case command, but lower-case u-umlaut does not match the upper-case
// one, so case folding does not cover those bytes. An empty line never passes a text filter.
TEST(ConsoleStore, FilterRules) {
    struct Case {
        ConsoleChannel channel;
        std::string text;
        ConsoleLineFilter filter;
        bool shown;
    };
    const ConsoleLineFilter defaults;
    ConsoleLineFilter noDaemon;
    noDaemon.showDaemonOutput = false;
    ConsoleLineFilter trace;
    trace.showRpcTrace = true;
    ConsoleLineFilter noApp;
    noApp.showAppOutput = false;
    ConsoleLineFilter errors;
    errors.errorsOnly = true;
    errors.showRpcTrace = true;
    ConsoleLineFilter getinfo;
    getinfo.text = "GETINFO";
    ConsoleLineFilter umlaut;
    umlaut.text = "\xc3\xbc";  // u with diaeresis
    const std::vector<Case> cases = {
        {ConsoleChannel::Daemon, "x", defaults, true},
        {ConsoleChannel::Daemon, "x", noDaemon, false},
        {ConsoleChannel::Miner, "x", noDaemon, false},
        {ConsoleChannel::Plain, "x", noDaemon, true},
        {ConsoleChannel::RpcTrace, "x", defaults, false},
        {ConsoleChannel::RpcTrace, "x", trace, true},
        {ConsoleChannel::App, "x", defaults, true},
        {ConsoleChannel::App, "x", noApp, false},
        {ConsoleChannel::Error, "x", errors, true},
        {ConsoleChannel::Warning, "x", errors, false},
        {ConsoleChannel::RpcTrace, "x", errors, false},
        {ConsoleChannel::Daemon, "error: bad block", errors, false},
        {ConsoleChannel::Command, "> getinfo", getinfo, true},
        {ConsoleChannel::Command, "> getblockcount", getinfo, false},
        {ConsoleChannel::Plain, "\xc3\xbc" "ber", umlaut, true},
        {ConsoleChannel::Plain, "\xc3\x9c" "ber", umlaut, false},
        {ConsoleChannel::Plain, "", getinfo, false},
    };
    for (const Case& c : cases) {
        // Built with fold span 0 and not collapsed, so only channel and text decide.
        ConsoleLine line{c.text, c.channel, 0, false};
        EXPECT_EQ(ConsoleOutputBuffer::passesFilter(line, c.filter), c.shown)
            << static_cast<int>(c.channel) << " " << c.text << " / " << c.filter.text;
    }
}

TEST_F(ConsoleGlobals, FilterFollowsTheProcessWideToggles) {
    // The search text is passed through, and the other fields come from process-wide settings; of
    // those, only consoleShowRpcTrace is changed here.
    const ConsoleLineFilter before = currentConsoleFilter("x");
    EXPECT_EQ(before.text, "x");
    EXPECT_TRUE(before.showDaemonOutput);
    EXPECT_FALSE(before.errorsOnly);
    EXPECT_FALSE(before.showRpcTrace);
    EXPECT_TRUE(before.showAppOutput);
    consoleShowRpcTrace = true;
    EXPECT_TRUE(currentConsoleFilter("").showRpcTrace);
}

TEST_F(ConsoleGlobals, TabWelcomesAndRegisters) {
    {
        // Constructing a tab registers it as ConsoleTab::instance and its destruction clears it;
        // the welcome lines wait as pending until drained.
        ConsoleTab tab;
        EXPECT_EQ(ConsoleTab::instance, &tab);
        EXPECT_FALSE(rpc::RPCClient::isTraceEnabled());
        tab.output.drainPending();
        const std::vector<std::pair<std::string, ConsoleChannel>> expected = {
            {"Welcome to Corvalune Console", ConsoleChannel::Info},
            {"Type 'help' for available commands", ConsoleChannel::Info},
            {"", ConsoleChannel::Plain},
        };
        EXPECT_EQ(storedLines(tab.output), expected);
    }
    EXPECT_EQ(ConsoleTab::instance, nullptr);
    // A tab built with the toggle on enables RPC tracing.
    consoleShowRpcTrace = true;
    ConsoleTab traced;
    EXPECT_TRUE(rpc::RPCClient::isTraceEnabled());
}

TEST_F(ConsoleGlobals, TraceLinesNameTheCallingThreadsSource) {
    consoleShowRpcTrace = true;
    // Trace lines arrive only while a tab exists and the toggle is on; the drain and clear drop
    // the welcome lines so the two traces sit at indexes 0 and 1.
    ConsoleTab tab;
    tab.output.drainPending();
    tab.output.clear();
    std::thread worker([] {
        rpc::RPCClient::notifyTrace("getinfo");
        // The label is set on the worker after its first call, so the two lines differ only in the
        // source: App without a label, the label text within it.
        rpc::ScopedCallSource label("Console tab / User command");
        rpc::RPCClient::notifyTrace("getblockcount");
    });
    worker.join();
    tab.output.drainPending();
    ASSERT_EQ(tab.output.lineCount(), 2u);
    EXPECT_EQ(tab.output.lineAt(0).channel, ConsoleChannel::RpcTrace);
    EXPECT_TRUE(std::regex_match(tab.output.lineAt(0).text, std::regex(R"(\[\d\d:\d\d:\d\d\] \[App\] getinfo)")))
        << tab.output.lineAt(0).text;
    EXPECT_TRUE(std::regex_match(tab.output.lineAt(1).text,
                                 std::regex(R"(\[\d\d:\d\d:\d\d\] \[Console tab / User command\] getblockcount)")))
        << tab.output.lineAt(1).text;
    // The time part is checked by pattern above since it comes from the clock; the fixed-time call
    // pins the exact layout.
    EXPECT_EQ(formatRpcTraceLine("14:02:07", "App", "getinfo"), "[14:02:07] [App] getinfo");
}

TEST_F(ConsoleGlobals, NoTraceOnceTheTabIsGone) {
    consoleShowRpcTrace = true;
    // A worker traces calls all the while tabs come and go.
    std::atomic<bool> stop{false};
    // The worker turns tracing on before every call so traces keep arriving whatever each tab's
    // construction or destruction set, racing the hook against 200 tabs coming and going; the test
    // passes by not crashing.
    std::thread worker([&] {
        while (!stop.load()) {
            rpc::RPCClient::setTraceEnabled(true);
            rpc::RPCClient::notifyTrace("getinfo");
        }
    });
    for (int i = 0; i < 200; ++i) {
        ConsoleTab tab;
        tab.output.drainPending();
    }
    stop.store(true);
    worker.join();
    EXPECT_EQ(ConsoleTab::instance, nullptr);
    rpc::RPCClient::setTraceEnabled(true);
    rpc::RPCClient::notifyTrace("getinfo");  // no hook, no tab: nothing happens
}

// The wallet locked: every line of a revealed secret goes, stored or still
// pending, each run of them leaving one notice; the other lines, their fold
// spans and their order stay.
TEST(ConsoleStore, SecretsGoWithTheLockAndLeaveANotice) {
    ConsoleOutputBuffer store;
    // A command, a secret result of four lines folded under its first, then a plain result folded
    // over three lines.
    store.push("> z_exportmnemonic", ConsoleChannel::Command);
    // The fields are text, channel, fold span and two flags, the last of which marks the line
    // secret.
    store.pushLines({{"{", ConsoleChannel::JsonPunct, 3, false, true},
                     {"  \"mnemonic\": \"abandon ability able\",", ConsoleChannel::JsonKey, 0, false, true},
                     {"  \"seedfp\": \"00ff\"", ConsoleChannel::JsonKey, 0, false, true},
                     {"}", ConsoleChannel::JsonPunct, 0, false, true}});
    store.push("{", ConsoleChannel::JsonPunct, 2);
    store.push("  \"blocks\": 7", ConsoleChannel::JsonKey);
    store.push("}", ConsoleChannel::JsonPunct);
    store.drainPending();
    // The fourth argument marks this pending line secret.
    store.push("Ky1secretkey", ConsoleChannel::Plain, 0, true);  // still pending
    const std::uint64_t generation = store.generation;

    // Two runs are counted: the four stored secret lines and the pending one, each replaced by one
    // Info notice, the pending one's after the next drain.
    EXPECT_EQ(store.forgetSecrets("gone"), 2u);
    EXPECT_GT(store.generation, generation);
    store.drainPending();
    const std::vector<std::pair<std::string, ConsoleChannel>> expected = {
        {"> z_exportmnemonic", ConsoleChannel::Command}, {"gone", ConsoleChannel::Info},
        {"{", ConsoleChannel::JsonPunct},                {"  \"blocks\": 7", ConsoleChannel::JsonKey},
        {"}", ConsoleChannel::JsonPunct},                {"gone", ConsoleChannel::Info},
    };
    EXPECT_EQ(storedLines(store), expected);
    // The plain block's opener moved from index 5 to 2 and keeps its fold span 2.
    EXPECT_EQ(store.lineAt(2).foldSpan, 2);
    for (std::size_t i = 0; i < store.lineCount(); ++i) EXPECT_FALSE(store.lineAt(i).secret) << i;

    // Nothing secret left: nothing changes, no line loses its text.
    const std::uint64_t after = store.generation;
    // With no secret left, generation stays put and the pending plain line keeps its text.
    EXPECT_EQ(store.forgetSecrets("gone"), 0u);
    EXPECT_EQ(store.generation, after);
    store.push("pending, no secret", ConsoleChannel::Plain);
    EXPECT_EQ(store.forgetSecrets("gone"), 0u);
    store.drainPending();
    std::vector<std::pair<std::string, ConsoleChannel>> withPending = expected;
    withPending.emplace_back("pending, no secret", ConsoleChannel::Plain);
    EXPECT_EQ(storedLines(store), withPending);
}

// A result marked secret arrives as secret lines in one piece; the tab
// forgets them with its selection, and tells whether a copy holds one.
TEST_F(ConsoleGlobals, TheTabForgetsASecretResultAndItsSelection) {
    ConsoleTab tab;
    // The third argument marks the result secret; its three JSON lines are stored as secret lines.
    tab.appendCommandResult("{\n  \"mnemonic\": \"abandon ability able\"\n}", false, true);
    tab.appendCommandResult("42", false);
    tab.syncVisibleLines();
    tab.rebuildVisibleLines();
    const std::size_t count = tab.output.lineCount();
    // Indexes 3 to 5 hold the secret lines, so 4 is secret and 6 is the 42.
    ASSERT_EQ(count, 7u);  // welcome, help, blank, three secret lines, 42
    EXPECT_TRUE(tab.output.lineAt(4).secret);
    EXPECT_FALSE(tab.output.lineAt(6).secret);
    EXPECT_TRUE(tab.copyTextHoldsSecret()) << "Copy without a selection takes every line";
    tab.selection = {{6, 0}, {6, 2}, true, false};
    EXPECT_FALSE(tab.copyTextHoldsSecret()) << "the selection holds only 42";
    tab.selection = {{2, 0}, {6, 2}, true, false};
    EXPECT_TRUE(tab.selectionHoldsSecret());
    tab.contextWord = "abandon";

    // Selection and context word are cleared along with the lines, as both may hold secret text.
    tab.forgetSecrets();
    EXPECT_FALSE(tab.selection.active);
    EXPECT_TRUE(tab.contextWord.empty());
    tab.syncVisibleLines();
    tab.rebuildVisibleLines();
    // Welcome, help, blank, one notice in place of the three secret lines, and 42.
    ASSERT_EQ(tab.output.lineCount(), 5u);
    EXPECT_EQ(tab.output.lineAt(3).text, "A secret shown here was removed when the wallet locked.");
    EXPECT_EQ(tab.output.lineAt(4).text, "42");
    EXPECT_EQ(tab.visibleLines.size(), 5u);
    EXPECT_FALSE(tab.copyTextHoldsSecret());
}

TEST(ConsoleStore, LogChannelsMapOntoConsoleChannels) {
    EXPECT_EQ(consoleChannelFor(LogChannel::App), ConsoleChannel::App);
    EXPECT_EQ(consoleChannelFor(LogChannel::Warning), ConsoleChannel::Warning);
    EXPECT_EQ(consoleChannelFor(LogChannel::Error), ConsoleChannel::Error);
}

// The App's mirror hands the log and the toasts to its console.
TEST(ConsoleStore, LogAndNotificationSinksReachTheAppsConsole) {
    App app;
    // Draining and clearing removes the welcome lines so only mirrored lines remain to compare.
    app.console.output.drainPending();
    app.console.output.clear();
    // Log and notification output reaches the console only once this receiver is installed.
    app.installConsoleMirror(app.console.logReceiver());
    QLOG("Block download failed\r\n");
    QLOG("[WARN] slow peer\n");
    QLOG("[INFO] synced\n");
    QLOG("\r\n");
    ui::NotificationManager::instance().warning("careful");
    ui::NotificationManager::instance().error("broken");
    std::thread([] { QLOG("from a worker\n"); }).join();
    app.console.output.drainPending();

    // Trailing line ends are cut and a log of only a line end adds nothing. The first line lands
    // on Error with no tag, while an INFO tag stays on App. Each notification gives two lines, one
    // naming it a Notification. The worker's line comes last because the thread is joined before
    // the drain.
    const std::vector<std::pair<std::string, ConsoleChannel>> expected = {
        {"Block download failed", ConsoleChannel::Error},
        {"[WARN] slow peer", ConsoleChannel::Warning},
        {"[INFO] synced", ConsoleChannel::App},
        {"[WARN] Notification: careful", ConsoleChannel::Warning},
        {"[WARN] careful", ConsoleChannel::Warning},
        {"[ERROR] Notification: broken", ConsoleChannel::Error},
        {"[ERROR] broken", ConsoleChannel::Error},
        {"from a worker", ConsoleChannel::App},
    };
    std::vector<std::pair<std::string, ConsoleChannel>> got = storedLines(app.console.output);
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace quorvex::ui
