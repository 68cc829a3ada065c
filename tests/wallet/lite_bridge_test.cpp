// The light-wallet bridge over the fake backend: what it calls, what it hands
// back to freeString, how replies become results, and shutdown at most once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lite_fake_backend.h"
#include "wallet/lite_bridge.h"

namespace quorvex::wallet {
namespace {

using test::lite::FakeLiteBackend;

class LiteBridge : public ::testing::Test {
protected:
    test::lite::LiteFakeBackendScope fake;
};

// Every call that returns a result, on one bridge.
std::vector<std::pair<const char*, std::function<LiteBridgeResult(const LiteClientBridge&)>>> resultCalls() {
    // The four calls that return a LiteBridgeResult, named so that a failing case shows which call
    // it was.
    return {
        {"create", [](const LiteClientBridge& b) { return b.create(true, "https://lite.quorvex.example"); }},
        {"restore",
         [](const LiteClientBridge& b) { return b.restore(false, "https://lite.quorvex.example", "seed", 10, 0, false); }},
        {"open", [](const LiteClientBridge& b) { return b.open(true, "https://lite.quorvex.example"); }},
        {"execute", [](const LiteClientBridge& b) { return b.execute("info", ""); }},
    };
}

// Covers a default bridge, a bridge built from a message (an empty message gets a default text)
// and eight tables that each lack one entry. None is usable: the integer calls return 0, the
// result calls return the bridge's message, and nothing reaches the backend, not even shutdown.
TEST_F(LiteBridge, WithoutACompleteTableNothingIsCalledAndEveryCallFails) {
    struct Case {
        std::string what;
        std::function<LiteClientBridge()> make;
        std::string message;
    };
    std::vector<Case> cases = {
        {"default", [] { return LiteClientBridge(); }, "lite backend is not linked"},
        {"message", [] { return LiteClientBridge(std::string("no library here")); }, "no library here"},
        {"empty message", [] { return LiteClientBridge(std::string()); }, "lite backend is unavailable"},
    };
    // Each index from 0 to 7 leaves out a different table entry; lacking any one makes the whole
    // table refused.
    for (int missing = 0; missing < 8; ++missing) {
        cases.push_back({"without entry " + std::to_string(missing),
                         [missing] { return LiteClientBridge(FakeLiteBackend::apiWithout(missing)); },
                         "lite client bridge API is incomplete"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLiteBackend::reset();
        {
            LiteClientBridge bridge = c.make();
            EXPECT_FALSE(bridge.isUsable());
            EXPECT_EQ(bridge.walletExists("main"), 0);
            EXPECT_EQ(bridge.probeServer("https://lite.quorvex.example"), 0);
            for (const auto& [name, call] : resultCalls()) {
                const LiteBridgeResult r = call(bridge);
                EXPECT_FALSE(r.ok) << name;
                EXPECT_EQ(r.error, c.message) << name;
                EXPECT_TRUE(r.output.empty()) << name;
            }
            bridge.shutdown();
        }
        EXPECT_TRUE(FakeLiteBackend::calls().empty()) << "shutdown included";
        EXPECT_EQ(FakeLiteBackend::shutdownCount(), 0);
    }
}

TEST_F(LiteBridge, ATableMissingOneEntryKeepsNone) {
    const LiteClientBridge bridge(FakeLiteBackend::apiWithout(5));
    EXPECT_EQ(bridge.message(), "lite client bridge API is incomplete");
    // Even handed a text, it has no freeString to give it back with.
    EXPECT_EQ(bridge.adoptString(nullptr).error, "lite bridge returned a null string");
}

TEST_F(LiteBridge, RepliesBecomeResultsAndEveryTextGoesBackOnce) {
    struct Case {
        const char* what;
        test::lite::FakeReply reply;
        bool ok;
        std::string output;
        std::string error;
    };
    // A reply fails only when it starts with "Error:" at its very first byte, in exactly that
    // case. A leading blank, lower case or empty text count as success, and a null reply fails
    // without being passed to freeString.
    const std::vector<Case> cases = {
        {"json", {"{\"height\":5}"}, true, "{\"height\":5}", ""},
        {"error alone", {"Error:"}, false, "", "Error:"},
        {"error with text", {"Error: wallet is locked"}, false, "", "Error: wallet is locked"},
        {"blank before Error", {" Error: x"}, true, " Error: x", ""},
        {"lower case", {"error: x"}, true, "error: x", ""},
        {"empty", {""}, true, "", ""},
        {"null", {"", true}, false, "", "lite bridge returned a null string"},
    };
    // One bridge serves every case; the fake is reset and rescripted before each call.
    const LiteClientBridge bridge(FakeLiteBackend::api());
    ASSERT_TRUE(bridge.isUsable());
    EXPECT_TRUE(bridge.message().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLiteBackend::reset();
        FakeLiteBackend::replyWith("info", c.reply);
        const LiteBridgeResult r = bridge.execute("info", "");
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.error, c.error);
        const auto calls = FakeLiteBackend::callsTo("execute");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].command, "info");
        EXPECT_EQ(calls[0].arguments, "");
        // The text handed out went back once, and a null was never "freed".
        EXPECT_EQ(FakeLiteBackend::freed(), FakeLiteBackend::handedOut());
        EXPECT_EQ(FakeLiteBackend::freeStringCount(), c.reply.null ? 0 : 1);
        EXPECT_EQ(FakeLiteBackend::outstandingStrings(), 0);
        EXPECT_EQ(FakeLiteBackend::badFrees(), 0);
    }
}

// An empty command fails before any call reaches the backend.
TEST_F(LiteBridge, AnEmptyCommandIsRefusedWithoutACall) {
    const LiteClientBridge bridge(FakeLiteBackend::api());
    const LiteBridgeResult r = bridge.execute("", "x");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "lite command is empty");
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
}

TEST_F(LiteBridge, CallsPassTheirArgumentsThrough) {
    FakeLiteBackend::reply("restore", "{\"seed\":\"ok\"}");
    // The first open reply answers only the named server; the second, given no server, answers any
    // other. Calls nobody scripted get the fake's error text.
    FakeLiteBackend::reply("open", "opened", "https://lite2.quorvex.example");
    FakeLiteBackend::reply("open", "elsewhere");
    FakeLiteBackend::walletExists("test", true);
    FakeLiteBackend::probeResult("http://127.0.0.1:9067", 1);
    const LiteClientBridge bridge(FakeLiteBackend::api());

    EXPECT_TRUE(bridge.restore(true, "https://lite.quorvex.example", "abandon ability", 123456, 0, true).ok);
    EXPECT_EQ(bridge.open(false, "https://lite2.quorvex.example").output, "opened");
    EXPECT_EQ(bridge.open(false, "https://lite3.quorvex.example").output, "elsewhere");
    EXPECT_EQ(bridge.walletExists("test"), 1);
    EXPECT_EQ(bridge.walletExists("main"), 0);
    EXPECT_EQ(bridge.probeServer("http://127.0.0.1:9067"), 1);
    EXPECT_EQ(bridge.create(true, "x").error, "Error: unscripted");

    // The fake records each argument as passed, so the restore flags, seed phrase, birthday and
    // number can be checked one by one.
    const auto restores = FakeLiteBackend::callsTo("restore");
    ASSERT_EQ(restores.size(), 1u);
    EXPECT_TRUE(restores[0].flag);
    EXPECT_EQ(restores[0].serverUrl, "https://lite.quorvex.example");
    EXPECT_EQ(restores[0].seedPhrase, "abandon ability");
    EXPECT_EQ(restores[0].birthday, 123456u);
    EXPECT_EQ(restores[0].number, 0u);
    EXPECT_TRUE(restores[0].existsFlag);
    EXPECT_EQ(FakeLiteBackend::callsTo("walletExists")[0].chainName, "test");
    EXPECT_EQ(FakeLiteBackend::outstandingStrings(), 0);
}

// A LiteBridgeString holds one backend text until it is converted, released or destroyed. Each
// path must hand the text back through freeString exactly once, which the closing counts confirm.
TEST_F(LiteBridge, ABridgeStringConvertsOnce) {
    FakeLiteBackend::reply("info", "secret reply");
    const LiteClientBridge bridge(FakeLiteBackend::api());
    const LiteBackendApi api = FakeLiteBackend::api();

    // Moved from: already consumed; the target converts as usual.
    LiteBridgeString first(api.execute("info", ""), api.freeString);
    LiteBridgeString second(std::move(first));
    EXPECT_TRUE(first.consumed());
    EXPECT_FALSE(first.hadText());
    EXPECT_TRUE(first.text().empty());
    EXPECT_EQ(first.toResult().error, "lite bridge string result already consumed");
    const LiteBridgeResult r = second.toResult();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "secret reply");
    EXPECT_TRUE(second.released());
    EXPECT_TRUE(second.text().empty()) << "the bridge's copy is wiped once handed over";
    EXPECT_EQ(second.toResult().error, "lite bridge string result already consumed");

    // Released before conversion.
    LiteBridgeString released(api.execute("info", ""), api.freeString);
    // release hands the text back without converting it, so a later conversion reports that it was
    // released.
    released.release();
    EXPECT_EQ(released.toResult().error, "lite bridge string was already released");

    // No freeString: the text is left to its owner.
    char* raw = api.execute("info", "");
    // With no freeString the text cannot be returned, so it is refused and stays outstanding until
    // the test frees it.
    EXPECT_EQ(takeBridgeText(raw, nullptr).error, "lite bridge freeString function is unavailable");
    EXPECT_EQ(FakeLiteBackend::outstandingStrings(), 1);
    api.freeString(raw);

    // Dropped unconverted: copied, then given back.
    { LiteBridgeString dropped(api.execute("info", ""), api.freeString); }
    // Moved over a value still holding a text: that text goes back first.
    LiteBridgeString target(api.execute("info", ""), api.freeString);
    target = LiteBridgeString(api.execute("info", ""), api.freeString);
    EXPECT_TRUE(target.toResult().ok);

    // Adopted by the bridge.
    EXPECT_EQ(bridge.adoptString(api.execute("info", "")).output, "secret reply");

    // Every text handed out went back exactly once, and freeString was never given a pointer the
    // fake did not hand out.
    EXPECT_EQ(FakeLiteBackend::outstandingStrings(), 0);
    EXPECT_EQ(FakeLiteBackend::badFrees(), 0);
    EXPECT_EQ(FakeLiteBackend::freed().size(), FakeLiteBackend::handedOut().size());
}

// A second shutdown does nothing, and destroying a closed bridge does not shut it down again.
TEST_F(LiteBridge, ShutdownRunsAtMostOncePerBridge) {
    {
        LiteClientBridge bridge(FakeLiteBackend::api());
        bridge.shutdown();
        bridge.shutdown();
        EXPECT_TRUE(bridge.closed());
    }
    EXPECT_EQ(FakeLiteBackend::shutdownCount(), 1) << "twice, then destroyed";

    FakeLiteBackend::reset();
    {
        LiteClientBridge source(FakeLiteBackend::api());
        // Moving leaves the source closed, unusable and without a message, so only the target
        // shuts the backend down.
        LiteClientBridge target(std::move(source));
        EXPECT_FALSE(source.isUsable());
        EXPECT_TRUE(source.closed());
        EXPECT_TRUE(source.message().empty());
        EXPECT_TRUE(target.isUsable());
    }
    EXPECT_EQ(FakeLiteBackend::shutdownCount(), 1) << "the moved-from bridge never shuts down";

    FakeLiteBackend::reset();
    {
        LiteClientBridge a(FakeLiteBackend::api());
        LiteClientBridge b(FakeLiteBackend::api());
        a = std::move(b);  // a's own backend is shut down first
        EXPECT_EQ(FakeLiteBackend::shutdownCount(), 1);
    }
    // Leaving the scope adds the shutdown for the backend a took over from b.
    EXPECT_EQ(FakeLiteBackend::shutdownCount(), 2);
}

// Six threads share one const bridge, alternating between two scripted commands. Every one of the
// 300 calls must succeed with text, and each returned text must be freed once.
TEST_F(LiteBridge, ManyThreadsShareOneBridge) {
    FakeLiteBackend::reply("height", "{\"height\":7}");
    FakeLiteBackend::replyWith("sync", {"{\"result\":\"success\"}", false, 1});
    const LiteClientBridge bridge(FakeLiteBackend::api());
    constexpr int kThreads = 6;
    constexpr int kCalls = 50;
    std::vector<std::thread> threads;
    std::vector<int> good(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const LiteBridgeResult r = bridge.execute(t % 2 ? "height" : "sync", "");
                if (r.ok && !r.output.empty()) ++good[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int n : good) EXPECT_EQ(n, kCalls);
    EXPECT_EQ(FakeLiteBackend::callsTo("execute").size(), static_cast<std::size_t>(kThreads * kCalls));
    EXPECT_EQ(FakeLiteBackend::freeStringCount(), kThreads * kCalls);
    EXPECT_EQ(FakeLiteBackend::outstandingStrings(), 0);
    EXPECT_EQ(FakeLiteBackend::badFrees(), 0);
}

// Space, tab, newline, vertical tab, form feed and carriage return are trimmed at both ends. Inner
// blanks and other control bytes such as 0x01 stay.
TEST(LiteTrim, DropsWhiteSpaceAtBothEnds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"  https://a b \r\n", "https://a b"},
        {"main", "main"},
        {"\x01x", "\x01x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trimCopy(in), out) << in;
}

}  // namespace
}  // namespace quorvex::wallet
