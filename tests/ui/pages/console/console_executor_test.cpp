// The full-node executor against a stand-in for the App: node state and
// connection lines, node and miner output cursors, the activity-log catch-up,
// status and help, and commands run on a simulated node on a free port.
#include "app/debug_gate.h"
#include "ui/pages/console/console_command_line.h"
#include "ui/pages/console/console_executor.h"
#include "ui/pages/console/console_tab.h"

#include "../../../daemon/node_test_support.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "sim_node_harness.h"
#include "test_support.h"
#include "ui/theme/color_scheme.h"
#include "wallet/activity_log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex::ui {
namespace {

using State = daemon::EmbeddedDaemon::State;
using Lines = std::vector<std::pair<std::string, ConsoleChannel>>;

// What the stand-in App shows the executor; the test changes it between drains.
struct FakeFacts {
    // Null client and worker pointers stand for an App that has neither.
    rpc::RPCClient* client = nullptr;
    rpc::RPCWorker* worker = nullptr;
    // When the test sets no flag, the base class's answer is used instead.
    std::optional<bool> connected;
    // An empty value means the App has no node object at all, so no node output is read either.
    std::optional<State> node;
    std::string lastError;
    std::string nodeOutput;
    // The miner's buffer is read only while this is true.
    bool minerRunning = false;
    std::string minerOutput;
    wallet::ActivityLog activity;
    bool walletConnected = false;
    // The wallet asks for its PIN or passphrase before a secret; the answers
    // the test gives later wait here.
    bool secretCheck = false;
    // Answers the executor is waiting for. The test calls one with true to pass the check or false
    // to give it up.
    std::vector<std::function<void(bool)>> checks;
    std::vector<debug_gate::SecretKind> checkKinds;  // what each check warns of
};

// Each query the executor makes of its source is answered from one field of the shared FakeFacts,
// so a test steers the executor by editing those fields between drains.
class FakeSource final : public FullNodeConsoleSource {
public:
    explicit FakeSource(FakeFacts& facts) : f_(facts) {}
    rpc::RPCClient* client() override { return f_.client; }
    rpc::RPCWorker* worker() override { return f_.worker; }
    std::optional<bool> clientConnected() override {
        if (f_.connected) return f_.connected;
        return FullNodeConsoleSource::clientConnected();
    }
    std::optional<State> nodeState() override { return f_.node; }
    std::string nodeLastError() override { return f_.lastError; }
    void readNodeOutput(const OutputReader& reader) override {
        // Node output is offered to the reader only while a node state is set, as with an App that
        // has a node.
        if (f_.node) reader(f_.nodeOutput);
    }
    bool minerRunning() override { return f_.minerRunning; }
    void readMinerOutput(const OutputReader& reader) override { reader(f_.minerOutput); }
    wallet::ActivityLog& activityLog() override { return f_.activity; }
    bool walletConnected() override { return f_.walletConnected; }
    bool secretCheckNeeded() override { return f_.secretCheck; }
    // The answer is stored and not called, so the executor stays waiting until the test decides.
    void askSecretCheck(debug_gate::SecretKind kind, std::function<void(bool)> answer) override {
        f_.checks.push_back(std::move(answer));
        f_.checkKinds.push_back(kind);
    }

private:
    FakeFacts& f_;
};

// facts is declared before exec, so it is built before the FakeSource inside exec refers to it.
class ConsoleExecutor : public ::testing::Test {
protected:
    Lines drain() {
        Lines out;
        exec.drainOutput([&](const std::string& text, ConsoleChannel ch) { out.emplace_back(text, ch); });
        return out;
    }

    FakeFacts facts;
    FullNodeConsoleExecutor exec{std::make_unique<FakeSource>(facts)};
};

// Builds a time value with only hour, minute and second set. Activity lines print it as "HH:MM:SS"
// followed by two spaces.
std::tm at(int h, int m, int s) {
    std::tm t{};
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

// ---- Rules ----

TEST(ConsoleExecutorRules, NodeStateChanges) {
    // Stopped to Starting prints a blank-framed pair of info lines. Running to Stopped prints a
    // blank line and then "Daemon stopped".
    const Lines starting = {{"", ConsoleChannel::Plain},
                            {"Starting node...", ConsoleChannel::Info},
                            {"Capturing daemon output...", ConsoleChannel::Info},
                            {"", ConsoleChannel::Plain}};
    const Lines started = {{"Daemon started", ConsoleChannel::Info}};
    const Lines stopped = {{"", ConsoleChannel::Plain}, {"Daemon stopped", ConsoleChannel::Info}};
    // A failure line joins "Daemon error!", the node's last error and " ===".
    const Lines failed = {{"Daemon error!port in use ===", ConsoleChannel::Error}};
    // last is the previously seen state as an int, or -1 when none has been seen yet.
    struct Case {
        int last;
        State now;
        Lines lines;
    };
    // With no previous state, only Running and Error print anything. A state that follows Error or
    // Stopping prints nothing, and neither does a repeated state.
    const std::vector<Case> cases = {
        {-1, State::Stopped, {}},          {-1, State::Starting, {}},        {-1, State::Running, started},
        {-1, State::Error, failed},        {0, State::Starting, starting},   {0, State::Stopped, {}},
        {1, State::Running, started},      {2, State::Running, {}},          {2, State::Stopped, stopped},
        {3, State::Stopped, {}},           {3, State::Starting, {}},         {4, State::Starting, {}},
        {4, State::Error, {}},             {1, State::Error, failed},        {2, State::Stopping, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nodeStateChangeLines(c.last, c.now, "port in use"), c.lines)
            << c.last << " -> " << static_cast<int>(c.now);
    }
}

// takeNewOutput returns the buffer past the cursor and always moves the cursor to the buffer's
// size. A cursor beyond the end means the buffer was trimmed: nothing is returned, and reading
// picks up again from the new end.
TEST(ConsoleExecutorRules, OutputCursor) {
    struct Case {
        std::string buffer;
        std::uint64_t cursor;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"", 0, ""},
        {"abc\n", 0, "abc\n"},
        {"abc\ndef", 4, "def"},
        {"abc", 3, ""},
        {"ab", 10, ""},  // trimmed below the cursor: resynchronise, emit nothing
    };
    for (const Case& c : cases) {
        std::uint64_t cursor = c.cursor;
        EXPECT_EQ(takeNewOutput(c.buffer, cursor), c.tail) << c.buffer;
        EXPECT_EQ(cursor, c.buffer.size());
    }
}

TEST(ConsoleExecutorRules, LineClassifiers) {
    struct Case {
        std::string line;
        ConsoleChannel node, miner, lite;
    };
    using C = ConsoleChannel;
    // The three classifiers disagree on purpose. For example, "Error: cannot bind" is Error for
    // node and lite output but plain Miner for the miner, while "no error here" is Error for the
    // miner and the lite wallet yet Daemon for the node.
    const std::vector<Case> cases = {
        {"UpdateTip: new best=00ab height=5", C::Daemon, C::Miner, C::App},
        {"[ERROR] disk full", C::Error, C::Error, C::App},
        {"Error: cannot bind", C::Error, C::Miner, C::Error},
        {"socket error: reset", C::Error, C::Error, C::Error},
        {"no error here", C::Daemon, C::Error, C::Error},
        {"net  connect failed", C::Daemon, C::Error, C::Error},
        {"cpu  accepted (1/0) diff 1000", C::Daemon, C::Success, C::App},
        {"cpu  accepted, then failed", C::Daemon, C::Error, C::Error},
        {"12:00:00  server: wallet ready", C::Daemon, C::Miner, C::Success},
        {"12:00:00  lightd: connected", C::Daemon, C::Miner, C::Success},
        {"12:00:00  Wallet ready via lightd", C::Daemon, C::Miner, C::App},
        {"12:00:00  server: ready", C::Daemon, C::Miner, C::App},
        {"12:00:00  wallet opened after error", C::Daemon, C::Error, C::Error},
        {"12:00:00  host unreachable", C::Daemon, C::Miner, C::Error},
        {"12:00:00  host-unreachable", C::Daemon, C::Miner, C::App},
        {"12:00:00  Ready", C::Daemon, C::Miner, C::Success},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyNodeOutputLine(c.line), c.node) << c.line;
        EXPECT_EQ(classifyMinerOutputLine(c.line), c.miner) << c.line;
        EXPECT_EQ(classifyLiteLine(c.line), c.lite) << c.line;
    }
}

TEST(ConsoleExecutorRules, FirstActivityLine) {
    struct Case {
        std::int64_t cursor;
        std::uint64_t counter;
        std::size_t retained;
        std::size_t first;
    };
    // The result is the index into the retained lines. Worked case {500,503,500}: the oldest kept
    // line is number 503-500=3, so cursor 500 maps to index 497. A cursor of -1, or one older than
    // the oldest kept line (2 against 400 when counter is 900), gives 0.
    const std::vector<Case> cases = {
        {-1, 0, 0, 0}, {-1, 503, 500, 0}, {10, 12, 12, 10}, {500, 503, 500, 497}, {2, 900, 500, 0}, {3, 503, 500, 0},
        {10, 700, 500, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstActivityLineToEmit(c.cursor, c.counter, c.retained), c.first) << c.cursor << " " << c.counter;
    }
}

TEST(ConsoleExecutorRules, Status) {
    ColorScheme scheme;
    // Only these three scheme colours are set. The grey Stopped colour and the colour used with no
    // status are fixed values that do not come from the scheme.
    scheme.success = 0xff00ff00;
    scheme.warning = 0xff00ffff;
    scheme.error = 0xff0000ff;
    struct Case {
        std::optional<State> node;
        bool walletConnected;
        std::string text;
        std::uint32_t colour;
        bool pulse;
    };
    // Starting and Stopping pulse. A missing node state falls back to the wallet flag: "Running"
    // when the wallet is connected, empty text otherwise.
    const std::vector<Case> cases = {
        {State::Stopped, true, "Stopped", 0xff969696, false},  {State::Starting, false, "Starting", scheme.warning, true},
        {State::Running, false, "Running", scheme.success, false}, {State::Stopping, false, "Stopping", scheme.warning, true},
        {State::Error, false, "Error", scheme.error, false},     {std::nullopt, true, "Running", scheme.success, false},
        {std::nullopt, false, "", 0xffc8c8c8, false},
    };
    for (const Case& c : cases) {
        const ConsoleStatusLine line = consoleNodeStatus(c.node, c.walletConnected, scheme);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.colour, c.colour) << c.text;
        EXPECT_EQ(line.pulse, c.pulse) << c.text;
    }
}

// ---- Output forwarding ----

TEST_F(ConsoleExecutor, EachNodeTransitionIsPrintedOnce) {
    struct Step {
        std::optional<State> node;
        std::string lastError;
        std::vector<std::string> texts;
    };
    const std::vector<Step> steps = {
        {std::nullopt, "", {}},
        {State::Stopped, "", {}},
        {State::Starting, "", {"", "Starting node...", "Capturing daemon output...", ""}},
        {State::Starting, "", {}},
        {State::Running, "", {"Daemon started"}},
        {State::Running, "", {}},
        {State::Error, "crashed", {"Daemon error!crashed ==="}},
        {State::Error, "crashed", {}},
        {State::Error, "crashed again", {}},
        {State::Starting, "", {}},  // after Error: nothing
        {State::Stopping, "", {}},
        {State::Stopped, "", {}},  // after Stopping: nothing
        {State::Starting, "", {"", "Starting node...", "Capturing daemon output...", ""}},
    };
    // Each drain sees the facts set for its step, so every step checks one transition against the
    // one before it.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        facts.node = steps[i].node;
        facts.lastError = steps[i].lastError;
        std::vector<std::string> texts;
        for (const auto& [text, ch] : drain()) texts.push_back(text);
        EXPECT_EQ(texts, steps[i].texts) << "step " << i;
    }
}

TEST_F(ConsoleExecutor, ConnectionChangesArePrintedOnce) {
    struct Step {
        std::optional<bool> connected;
        Lines lines;
    };
    // An empty connected value falls back to the base class here, and the executor keeps its last
    // flag, so true after it is not printed again.
    const std::vector<Step> steps = {
        {false, {}},
        {true, {{"Connected to daemon", ConsoleChannel::Info}}},
        {true, {}},
        {std::nullopt, {}},  // no client: the flag is kept
        {true, {}},
        {false, {{"Disconnected from daemon", ConsoleChannel::Error}}},
        {false, {}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        facts.connected = steps[i].connected;
        EXPECT_EQ(drain(), steps[i].lines) << "step " << i;
    }
}

TEST_F(ConsoleExecutor, NodeOutputFollowsTheCursorAndResynchronises) {
    facts.node = State::Running;
    // The node output is split on newlines and empty lines are dropped. The unterminated "part" at
    // the end is emitted as a piece of its own.
    facts.nodeOutput = "2025-01-01 00:00:00 init message: Done loading\nError: bad\n\npart";
    const Lines first = drain();
    // "Daemon started" comes first: the state change is reported before the node's output is
    // forwarded.
    const Lines expected = {{"Daemon started", ConsoleChannel::Info},
                            {"2025-01-01 00:00:00 init message: Done loading", ConsoleChannel::Daemon},
                            {"Error: bad", ConsoleChannel::Error},
                            {"part", ConsoleChannel::Daemon}};
    EXPECT_EQ(first, expected);
    // The rest of the cut line arrives as its own piece.
    facts.nodeOutput += "ial line\nnext\n";
    // Only the text past the cursor is emitted, so the rest of the cut line arrives as "ial line".
    EXPECT_EQ(drain(), (Lines{{"ial line", ConsoleChannel::Daemon}, {"next", ConsoleChannel::Daemon}}));
    EXPECT_EQ(drain(), Lines{});
    // Trimmed from the front below the cursor: nothing is emitted, and what
    // is appended afterwards follows.
    facts.nodeOutput = "tail\n";
    // The new buffer is shorter than the cursor, so the executor resynchronises and prints
    // nothing, not even "tail".
    EXPECT_EQ(drain(), Lines{});
    facts.nodeOutput += "fresh [ERROR] x\n";
    EXPECT_EQ(drain(), (Lines{{"fresh [ERROR] x", ConsoleChannel::Error}}));
    // Without a node object nothing is read.
    facts.node.reset();
    facts.nodeOutput += "unseen\n";
    EXPECT_EQ(drain(), Lines{});
}

// The miner cursor starts again at zero on each new run, so a new and shorter buffer is read from
// its beginning.
TEST_F(ConsoleExecutor, MinerOutputIsReadFromTheStartOfEachRun) {
    facts.minerRunning = true;
    facts.minerOutput = "net  use pool x\ncpu  accepted (1/0)\n";
    EXPECT_EQ(drain(), (Lines{{"net  use pool x", ConsoleChannel::Miner}, {"cpu  accepted (1/0)", ConsoleChannel::Success}}));
    facts.minerOutput += "net  login failed\n";
    EXPECT_EQ(drain(), (Lines{{"net  login failed", ConsoleChannel::Error}}));
    facts.minerRunning = false;
    facts.minerOutput += "not read while stopped\n";
    EXPECT_EQ(drain(), Lines{});
    // A new run starts a new, shorter buffer.
    facts.minerRunning = true;
    facts.minerOutput = "new run\n";
    EXPECT_EQ(drain(), (Lines{{"new run", ConsoleChannel::Miner}}));
}

TEST_F(ConsoleExecutor, ActivityLogCatchUp) {
    for (int i = 0; i < 503; ++i) facts.activity.appendAt(at(1, 2, 3), "line " + std::to_string(i));
    Lines first = drain();
    ASSERT_EQ(first.size(), wallet::ActivityLog::kMaxLines);  // everything still retained
    EXPECT_EQ(first.front().first, "01:02:03  line 3");
    EXPECT_EQ(first.back().first, "01:02:03  line 502");
    EXPECT_EQ(drain(), Lines{});

    facts.activity.appendAt(at(1, 2, 4), "server: wallet ready");
    facts.activity.appendAt(at(1, 2, 5), "sync failed");
    // Activity lines are classified with the lite-wallet rules: a wallet-ready line is Success and
    // a failed line is Error.
    EXPECT_EQ(drain(), (Lines{{"01:02:04  server: wallet ready", ConsoleChannel::Success},
                              {"01:02:05  sync failed", ConsoleChannel::Error}}));
    // More new lines than the log keeps: all retained lines, once.
    for (int i = 0; i < 600; ++i) facts.activity.appendAt(at(2, 0, 0), "burst " + std::to_string(i));
    // 600 new lines overflow the 500 kept, so the catch-up starts at burst 600-500=100 and each
    // line is shown once.
    const Lines burst = drain();
    ASSERT_EQ(burst.size(), wallet::ActivityLog::kMaxLines);
    EXPECT_EQ(burst.front().first, "02:00:00  burst 100");
    EXPECT_EQ(drain(), Lines{});
}

TEST_F(ConsoleExecutor, EmptyActivityLogOnFirstCall) { EXPECT_EQ(drain(), Lines{}); }

TEST_F(ConsoleExecutor, HelpStatusAndOffers) {
    Lines help;
    exec.printHelp([&](const std::string& t, ConsoleChannel c) { help.emplace_back(t, c); });
    // The help is a fixed 16 lines: an Info heading, command lines, a blank Plain line and a
    // closing Info hint.
    ASSERT_EQ(help.size(), 16u);
    EXPECT_EQ(help[0], (std::pair<std::string, ConsoleChannel>{"Available commands:", ConsoleChannel::Info}));
    EXPECT_EQ(help[3], (std::pair<std::string, ConsoleChannel>{"", ConsoleChannel::Plain}));
    EXPECT_EQ(help[5].first, "  getinfo       - Show node information");
    EXPECT_EQ(help[15], (std::pair<std::string, ConsoleChannel>{"Tab for completion", ConsoleChannel::Info}));

    EXPECT_TRUE(exec.isFullNode());
    const ConsoleOutputFilters filters = exec.outputFilters();
    // The full-node executor offers all four output filters.
    EXPECT_TRUE(filters.daemonOutput && filters.errorsOnly && filters.rpcTrace && filters.appOutput);
    EXPECT_TRUE(exec.statusDetails().empty());
    EXPECT_EQ(exec.status().text, "");
    facts.walletConnected = true;
    EXPECT_EQ(exec.status().text, "Running");
    facts.node = State::Stopped;
    EXPECT_EQ(exec.status().text, "Stopped");
}

// ---- Submitting ----

TEST_F(ConsoleExecutor, RefusesWithoutAConnectedClientAndReportsBadArguments) {
    // Nothing is queued before a submit, so the first poll is false.
    std::string text;
    bool isError = false;
    EXPECT_FALSE(exec.pollResult(text, isError));
    EXPECT_FALSE(exec.isConnected());
    exec.submit("getinfo");
    // With no client, the refusal is queued synchronously by submit.
    ASSERT_TRUE(exec.pollResult(text, isError));
    EXPECT_EQ(text, "Error: Not connected to daemon");
    EXPECT_TRUE(isError);

    // A client that exists but never connected is refused the same way. Exactly one result is
    // queued.
    rpc::RPCClient client;  // never connected
    facts.client = &client;
    exec.submit("getinfo");
    ASSERT_TRUE(exec.pollResult(text, isError));
    EXPECT_EQ(text, "Error: Not connected to daemon");
    EXPECT_FALSE(exec.pollResult(text, isError));

    // With a client that says connected, bad input never reaches it.
    facts.connected = true;
    // The arguments are checked before any call is made, so the JSON error is the result and the
    // client is never called.
    exec.submit("getblock [1, 2");
    ASSERT_TRUE(exec.pollResult(text, isError));
    EXPECT_EQ(text, "Argument 1 is not valid JSON: [1, 2");
    EXPECT_TRUE(isError);
    // A blank line queues no result and leaves the executor idle.
    exec.submit("   ");
    EXPECT_FALSE(exec.pollResult(text, isError));
    EXPECT_FALSE(exec.isBusy());
}

// A simulated node on a free port behind a real client and worker.
class ConsoleExecutorOnSimNode : public ConsoleExecutor {
protected:
    // The simulated node runs on its own free port. The worker is handed to the executor but not
    // started, so a test can queue commands before any of them run.
    void SetUp() override {
        ASSERT_TRUE(node.start()) << node.stderrText();
        ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(node.port()), node.user, node.password));
        facts.client = &client;
        facts.worker = &worker;
    }
    void TearDown() override { worker.stop(); }

    // Runs the worker's callbacks until a result is there.
    std::pair<std::string, bool> nextResult() {
        // Polls, draining the worker each time, until the executor hands out its next result. A
        // timeout fails the test and returns an empty pair.
        std::pair<std::string, bool> r;
        const bool got = test::waitUntil([&] {
            worker.drainResults();
            return exec.pollResult(r.first, r.second);
        });
        EXPECT_TRUE(got) << "no result";
        return r;
    }

    test::TempDir dir;
    test::simnode::SimNode node{dir.path()};
    rpc::RPCClient client;
    rpc::RPCWorker worker;
};

TEST_F(ConsoleExecutorOnSimNode, CommandsRunInOrderOnTheWorker) {
    EXPECT_TRUE(exec.isConnected());
    exec.submit("getblockcount");
    exec.submit("nosuchmethod 1");
    exec.submit("getblockhash 0");
    // Queued calls keep the executor busy, and no result exists until the worker runs them.
    EXPECT_TRUE(exec.isBusy());  // the worker has not started
    std::string text;
    bool isError = false;
    EXPECT_FALSE(exec.pollResult(text, isError));
    worker.start();

    // Results come back in submission order, each paired with its error flag.
    const auto count = nextResult();
    EXPECT_EQ(count, (std::pair<std::string, bool>{node.call("getblockcount").dump(), false}));
    const auto unknown = nextResult();
    EXPECT_TRUE(unknown.second);
    // An unknown method yields the node's error message as the result text, flagged as an error.
    EXPECT_EQ(unknown.first, "Method not found");
    const auto hash = nextResult();
    // A string result is printed without JSON quotes, which is why it is compared with
    // get<std::string>().
    EXPECT_EQ(hash, (std::pair<std::string, bool>{node.call("getblockhash", {0}).get<std::string>(), false}));
    EXPECT_FALSE(exec.isBusy());
}

TEST_F(ConsoleExecutorOnSimNode, WithoutAWorkerTheCallRunsAtOnce) {
    // With no worker, submit makes the call synchronously, so the result can be polled at once.
    facts.worker = nullptr;
    exec.submit("getinfo");
    std::string text;
    bool isError = true;
    ASSERT_TRUE(exec.pollResult(text, isError));
    EXPECT_FALSE(isError);
    const auto doc = nlohmann::ordered_json::parse(text);
    // The node's key order is kept, and the result is pretty-printed with four-space indentation.
    EXPECT_EQ(doc.begin().key(), "version");
    EXPECT_NE(text.find("\n    \""), std::string::npos);  // four-space indentation
    EXPECT_FALSE(exec.isBusy());
}

TEST_F(ConsoleExecutorOnSimNode, AResultArrivingAfterTheExecutorIsGoneIsDropped) {
    auto own = std::make_unique<FullNodeConsoleExecutor>(std::make_unique<FakeSource>(facts));
    own->submit("getblockcount");
    // The executor is destroyed while its call is still queued. The worker still finishes the
    // call, and draining runs its callback without handing the result to anyone.
    own.reset();
    worker.start();
    ASSERT_TRUE(test::waitUntil([&] { return worker.hasPendingResults(); }));
    EXPECT_EQ(worker.drainResults(), 1u);
}

// Every command that reveals a secret waits for the wallet's check on an
// encrypted wallet, which warns of what the secret allows (a viewing key
// only shows): nothing reaches the node before it was passed, a check given
// up leaves it unrun, and an unencrypted wallet runs it as before.
TEST_F(ConsoleExecutorOnSimNode, SecretRevealingCommandsPassTheCheckFirst) {
    std::vector<std::string> sent;
    std::mutex sentMutex;
    rpc::RPCClient::setTraceCallback([&](const std::string&, const std::string& method) {
        std::lock_guard<std::mutex> lock(sentMutex);
        sent.push_back(method);
    });
    rpc::RPCClient::setTraceEnabled(true);
    const auto sentCount = [&](const std::string& method) {
        std::lock_guard<std::mutex> lock(sentMutex);
        return std::count(sent.begin(), sent.end(), method);
    };
    worker.start();
    // The addresses are created directly on the node, so they are real arguments for the export
    // commands.
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string t = node.call("getnewaddress").get<std::string>();

    enum class Check { None, Given, Refused };
    using Kind = debug_gate::SecretKind;
    struct Case {
        std::string line;
        std::string method;
        bool encrypted;
        Check answer;
        bool runs;
        Kind kind;
    };
    struct Secret {
        std::string line;
        std::string method;
        Kind kind;
    };
    std::vector<Case> cases;
    const std::vector<Secret> secrets = {
        {"z_exportmnemonic", "z_exportmnemonic", Kind::Spending},
        {"z_exportkey " + z, "z_exportkey", Kind::Spending},
        {"dumpprivkey " + t, "dumpprivkey", Kind::Spending},
        {"z_exportviewingkey " + z, "z_exportviewingkey", Kind::Viewing},
        {"z_exportwallet keysone", "z_exportwallet", Kind::Spending},
        {"dumpwallet keystwo", "dumpwallet", Kind::Spending},
        // Typed another way: quoted, in capitals, after blanks.
        {"  \"Z_EXPORTKEY\" " + z, "Z_EXPORTKEY", Kind::Spending},
        {" \"Z_ExportViewingKey\" " + z, "Z_ExportViewingKey", Kind::Viewing},
    };
    // Each secret command gets three cases: encrypted and refused (not run), encrypted and passed
    // (run), and unencrypted (run with no check).
    for (const Secret& s : secrets) {
        cases.push_back({s.line, s.method, true, Check::Refused, false, s.kind});
        cases.push_back({s.line, s.method, true, Check::Given, true, s.kind});
        cases.push_back({s.line, s.method, false, Check::None, true, s.kind});
    }
    // An ordinary command on an encrypted wallet must run without a check. Its kind is not read
    // because no check is asked for.
    cases.push_back({"getblockcount", "getblockcount", true, Check::None, true, Kind::Spending});
    // Every command the catalogue lists as revealing a secret is in the table.
    for (std::string_view name : secretRevealingConsoleCommands()) {
        EXPECT_TRUE(std::any_of(secrets.begin(), secrets.end(), [&](const Secret& s) { return s.method == name; })) << name;
    }

    for (const Case& c : cases) {
        const std::string label = c.line + (c.encrypted ? " (encrypted)" : " (plain)");
        // Each case starts with no pending check and sets the wallet's encryption flag afresh.
        facts.secretCheck = c.encrypted;
        facts.checks.clear();
        facts.checkKinds.clear();
        const auto before = sentCount(c.method);
        exec.submit(c.line);
        if (c.answer != Check::None) {
            ASSERT_EQ(facts.checks.size(), 1u) << label;
            EXPECT_EQ(facts.checkKinds, std::vector<Kind>{c.kind}) << label;
            // While the check is pending, the executor reports busy and has no result, and the
            // node has received nothing.
            EXPECT_TRUE(exec.isBusy()) << label << ": the input waits for the check";
            std::string text;
            bool isError = false;
            EXPECT_FALSE(exec.pollResult(text, isError)) << label;
            EXPECT_EQ(sentCount(c.method), before) << label << ": sent before the check";
            // The stored answer is called here, from the test thread, just as the wallet's dialog
            // would call it.
            facts.checks.front()(c.answer == Check::Given);
        } else {
            EXPECT_TRUE(facts.checks.empty()) << label << ": asked for no reason";
        }
        // Every case ends in a result: the refusal text, or the node's answer.
        const auto [text, isError] = nextResult();
        EXPECT_EQ(sentCount(c.method), before + (c.runs ? 1 : 0)) << label;
        if (!c.runs) {
            EXPECT_TRUE(isError) << label;
            // The executor's own refusal text carries no "Error: " prefix; the error flag marks it
            // instead.
            EXPECT_EQ(text, "This command reveals a secret and was not run: it needs your PIN or passphrase first.") << label;
        } else {
            EXPECT_NE(text, "This command reveals a secret and was not run: it needs your PIN or passphrase first.") << label;
        }
        EXPECT_FALSE(exec.isBusy()) << label;
    }
    rpc::RPCClient::setTraceEnabled(false);
    rpc::RPCClient::setTraceCallback({});
}

// The node's answer to a command that reveals a secret comes marked as
// secret; once the wallet locked, one still waiting to be taken and one
// still on its way are never handed out: a notice comes instead.
TEST_F(ConsoleExecutorOnSimNode, ASecretAnswerIsMarkedAndNeverHandedOutAfterALock) {
    worker.start();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string key = node.call("z_exportkey", {z}).get<std::string>();
    const std::string notice = "A secret shown here was removed when the wallet locked.";
    // takeResult hands out the whole result, including its secret flag, which pollResult's text
    // and flag do not show.
    const auto take = [&] {
        ConsoleResult r;
        EXPECT_TRUE(test::waitUntil([&] {
            worker.drainResults();
            return exec.takeResult(r);
        })) << "no result";
        return r;
    };

    exec.submit("z_exportkey " + z);
    ConsoleResult shown = take();
    EXPECT_EQ(shown.text, key);
    // The answer to a secret-revealing command comes marked secret. An ordinary command's answer
    // does not.
    EXPECT_TRUE(shown.secret);
    exec.submit("getblockcount");
    EXPECT_FALSE(take().secret);

    // Answered and queued, then the lock.
    exec.submit("z_exportkey " + z);
    // Waiting until the executor is no longer busy means the answer has reached it and sits
    // queued, waiting to be taken.
    ASSERT_TRUE(test::waitUntil([&] {
        worker.drainResults();
        return !exec.isBusy();
    }));
    // forgetSecrets replaces a queued secret answer with the notice. The notice is neither secret
    // nor an error.
    exec.forgetSecrets();
    ConsoleResult queued = take();
    EXPECT_EQ(queued.text, notice);
    EXPECT_FALSE(queued.secret);
    EXPECT_FALSE(queued.isError);

    // On its way back from the node when the wallet locked.
    exec.submit("z_exportkey " + z);
    // Here the answer is still in the worker, not yet drained, when the lock happens. Its later
    // arrival is replaced just the same.
    ASSERT_TRUE(test::waitUntil([&] { return worker.hasPendingResults(); }));
    exec.forgetSecrets();
    ConsoleResult late = take();
    EXPECT_EQ(late.text, notice);
    EXPECT_FALSE(late.secret);

    // A lock before the call was made takes nothing from its answer.
    exec.submit("z_exportkey " + z);
    // forgetSecrets affects only answers that are already queued or on their way, so a command
    // sent after it gets the key.
    ConsoleResult after = take();
    EXPECT_EQ(after.text, key);
    EXPECT_TRUE(after.secret);
}

// Secrets typed after a sensitive command reach the node but no log, trace,
// result or error text.
TEST_F(ConsoleExecutorOnSimNode, SensitiveArgumentsAreNeverLoggedOrShown) {
    // Each line is paired with the piece of it that must never appear in any text. The pw77 entry
    // covers both passphrases of walletpassphrasechange.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"walletpassphrase hunter2x 600", "hunter2x"},
        {"  WalletPassphrase hunter3x 600", "hunter3x"},
        {"walletpassphrase\thunter4x", "hunter4x"},
        {"\"walletpassphrase\" hunter5x 600", "hunter5x"},
        {"'z_importkey' secret-extended-key-main1zzz yes", "secret-extended-key-main1zzz"},
        {"walletpassphrasechange oldpw77 newpw77", "pw77"},
        {"encryptwallet crypt0pw", "crypt0pw"},
        {"importprivkey Kwif5ecret", "Kwif5ecret"},
        {"importwallet /tmp/s3cretfile", "s3cretfile"},
        {"importmulti [{\"keys\":[\"Kmulti5ecret\"]}]", "Kmulti5ecret"},
        {"importmulti [{\"keys\":[\"Kbroken5ecret\"", "Kbroken5ecret"},
        {"z_importviewingkey zivks1v1ewkey", "zivks1v1ewkey"},
        {"z_importwallet /tmp/zs3cretfile", "zs3cretfile"},
        {"signrawtransaction 00ff [] [\"Ksign5ecret\"]", "Ksign5ecret"},
        {"magicrecoverkey m4gicsecret", "m4gicsecret"},
        {"sethdseed true Khdseed5ecret", "Khdseed5ecret"},
        {"importmnemonic \"word1 word2 s3edword\"", "s3edword"},
    };
    // Tracing is on so that every sent command also produces an RpcTrace line, and those lines are
    // searched for the secrets too.
    consoleShowRpcTrace = true;
    ConsoleTab tab;
    test::LogCapture log;
    worker.start();
    for (const auto& [line, secret] : lines) {
        // The tab echoes each line through redactConsoleCommand, as the console page does, so the
        // echo is searched together with the results.
        tab.addLine("> " + redactConsoleCommand(line), ConsoleChannel::Command);
        exec.submit(line);
        const auto [text, isError] = nextResult();
        tab.addLine(text, isError ? ConsoleChannel::Error : ConsoleChannel::Plain);
        EXPECT_EQ(text.find(secret), std::string::npos) << line << " -> " << text;
    }
    consoleShowRpcTrace = false;
    // Pending lines are moved into the tab's store before it is read.
    tab.output.drainPending();
    std::size_t traced = 0;
    for (std::size_t i = 0; i < tab.output.lineCount(); ++i) {
        const std::string& text = tab.output.lineAt(i).text;
        if (tab.output.lineAt(i).channel == ConsoleChannel::RpcTrace) ++traced;
        for (const auto& [line, secret] : lines) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
    // The unclosed importmulti fails argument parsing and is never sent, so there is one trace
    // line fewer than there are inputs.
    EXPECT_EQ(traced, lines.size() - 1);  // the malformed one is never sent
    // Every captured log line is searched as well, so a secret cannot leak through logging either.
    for (const std::string& logged : log.lines()) {
        for (const auto& [line, secret] : lines) EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
    }
}

}  // namespace
}  // namespace quorvex::ui
