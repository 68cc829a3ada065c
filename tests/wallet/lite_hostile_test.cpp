// Hostile replies for a future light-wallet backend, built with the
// sanitizers: output values at INT64_MIN through the parser and the
// snapshot bundle (where a send's amount is negated), and a std::bad_alloc
// thrown by the backend (as a reply too large to hold would) on every thread
// of the controller. Each thread ends in order, says what failed once and
// leaves the program running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "test_wait.h"
#include "wallet/activity_log.h"
#include "wallet/lite_bundle.h"
#include "wallet/lite_controller.h"
#include "wallet/lite_parse.h"

namespace quorvex::wallet {
namespace {

using namespace std::chrono_literals;
// Negating this value has no int64 result (2^63 is one above INT64_MAX), so the tests below use it
// to reach the overflow edge of both the parser's sum and the bundle's sign flip.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// ---- the parser and the bundle ----

TEST(LiteHostileReplies, Int64MinIsNoOutputValue) {
    // Each case is a reply holding one transaction with outgoing outputs; ok says whether the
    // parser must accept it, and amount is the sum it must report.
    struct Case {
        const char* name;
        const char* reply;
        bool ok;
        std::int64_t amount;  // of the one transaction, when ok
    };
    // Worked sums: -9223372036854775807 + -1 lands exactly on INT64_MIN and is rejected like the
    // value itself; 9223372036854775807 + 1 passes INT64_MAX and is rejected; 3 + 4 gives one
    // amount of 7, so outputs add up into a single transaction.
    const Case cases[] = {
        {"output of INT64_MIN", R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"zs1b","value":-9223372036854775808}]}])",
         false, 0},
        {"INT64_MIN given as text", R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"zs1b","value":"-9223372036854775808"}]}])",
         false, 0},
        {"outputs summing to INT64_MIN",
         R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"zs1b","value":-9223372036854775807},{"address":"zs1c","value":-1}]}])",
         false, 0},
        {"outputs beyond 64 bits",
         R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"zs1b","value":9223372036854775807},{"address":"zs1c","value":1}]}])",
         false, 0},
        {"one above INT64_MIN", R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"zs1b","value":-9223372036854775807}]}])",
         true, kMin + 1},
        {"the largest output", R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"zs1b","value":9223372036854775807}]}])",
         true, std::numeric_limits<std::int64_t>::max()},
        {"three and four", R"([{"txid":"a","datetime":1,"outgoing_metadata":[{"address":"zs1b","value":3},{"address":"zs1c","value":4}]}])",
         true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser takes the raw reply text and reports acceptance, transactions and issues in
        // one result.
        const LiteTransactionsResult r = parseLiteTransactions(c.reply);
        ASSERT_EQ(r.ok, c.ok);
        // A rejected reply yields no transactions at all and exactly one issue pointing at the
        // value field, even in the sum cases where every single output fits in 64 bits.
        if (!c.ok) {
            EXPECT_EQ(r.error.code, LiteParseErrorCode::InvalidFieldValue);
            EXPECT_EQ(r.error.path, "$.'value'");
            EXPECT_EQ(r.error.message, "expected a signed integer-compatible value");
            ASSERT_EQ(r.issues.size(), 1u);
            EXPECT_TRUE(r.transactions.empty());
            continue;
        }
        ASSERT_EQ(r.transactions.size(), 1u);
        EXPECT_EQ(r.transactions[0].amount, c.amount);
        // Through the bundle, where the amount is negated for a send.
        LiteSyncSnapshot snapshot;
        snapshot.hasTransactions = true;
        snapshot.transactions = r.transactions;
        const LiteSnapshotBundle b = mapLiteRefreshData(snapshot);
        ASSERT_EQ(b.model.transactions.size(), 1u);
        // Worked signs: for "one above INT64_MIN" the amount is kMin + 1 and the negation is
        // INT64_MAX, which fits; for the largest output the negation is kMin + 1; so every
        // accepted case negates without overflow.
        EXPECT_EQ(b.model.transactions[0].signedAmount, -c.amount);
    }
}

TEST(LiteHostileReplies, TheBundleNeverNegatesInt64Min) {
    // Should a send with that amount reach the bundle anyway (another
    // parser, a future change), it stays as it is.
    LiteTransaction tx;
    // The kind is set to Send by hand so the bundle takes its negating path with an amount that
    // parsing would have refused.
    tx.txid = "a";
    tx.kind = LiteTxKind::Send;
    tx.amount = kMin;
    LiteSyncSnapshot snapshot;
    snapshot.hasTransactions = true;
    snapshot.transactions = {tx};
    const LiteSnapshotBundle b = mapLiteRefreshData(snapshot);
    ASSERT_EQ(b.model.transactions.size(), 1u);
    // Both fields come out as kMin: the signed amount is left unnegated and the plain amount is
    // passed through.
    EXPECT_EQ(b.model.transactions[0].signedAmount, kMin);
    EXPECT_EQ(b.model.transactions[0].amount, kMin);
}

// ---- a backend that throws ----

// Which calls throw std::bad_alloc: execute command words, and "create",
// "open", "restore".
struct Thrower {
    // The mutex guards the set because the test changes it while the controller's threads ask
    // about it; thrown is atomic so the test can read it without the lock.
    std::mutex lock;
    std::set<std::string> throwing;
    std::atomic<int> thrown{0};
    bool throws(const std::string& what) {
        std::lock_guard<std::mutex> g(lock);
        return throwing.count(what) != 0;
    }
    void set(std::set<std::string> words) {
        std::lock_guard<std::mutex> g(lock);
        throwing = std::move(words);
    }
};
// The lambdas in throwingApi capture nothing, so they reach this shared state through one
// function-local static.
Thrower& thrower() {
    static Thrower t;
    return t;
}

// The copy is made with malloc because the table's freeString entry gives texts back with
// std::free; the two must stay paired.
char* reply(const char* text) {
    char* out = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(out, text);
    return out;
}

// The throw comes before any allocation, so a throwing call leaves nothing to free. For execute,
// what is the command word, so the thrower's keys are command words there and entry names for
// create, open and restore.
char* maybeThrow(const std::string& what, const char* text) {
    if (thrower().throws(what)) {
        ++thrower().thrown;
        throw std::bad_alloc();
    }
    return reply(text);
}

// walletExists and probeServer always answer 1 and shutdown does nothing; only create, restore,
// open and execute can throw.
LiteBackendApi throwingApi() {
    LiteBackendApi api;
    api.walletExists = [](const char*) -> std::uint8_t { return 1; };
    api.create = [](bool, const char*) { return maybeThrow("create", R"({"seed":"alpha beta"})"); };
    api.restore = [](bool, const char*, const char*, std::uint64_t, std::uint64_t, bool) {
        return maybeThrow("restore", "{}");
    };
    api.open = [](bool, const char*) { return maybeThrow("open", "{}"); };
    api.execute = [](const char* command, const char*) {
        return maybeThrow(command, R"({"txid":"ab12","result":"success"})");
    };
    api.freeString = [](char* text) { std::free(text); };
    api.probeServer = [](const char*) { return 1; };
    api.shutdown = [] {};
    return api;
}

// Counts log lines ending with the text, so the time stamp in front of each line does not matter.
// The log is process-wide and keeps lines from earlier tests, so callers compare a count taken
// before with one taken after.
int logLines(const std::string& text) {
    const auto lines = ActivityLog::instance().lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0;
    }));
}

// Each test gets a fresh controller over the throwing table with nothing set to throw.
class LiteThrowingBackend : public ::testing::Test {
protected:
    void SetUp() override {
        thrower().set({});
        thrower().thrown = 0;
        controller = std::make_unique<LiteWalletController>(LiteBuildInfo{1, true}, defaultLiteServerConfig(),
                                                            LiteClientBridge(throwingApi()), LiteControllerGate{},
                                                            10ms);
        // bridgeAlive watches the controller's shared bridge so TearDown can tell when every
        // thread holding it has let go.
        bridgeAlive = controller->bridge;
    }
    void TearDown() override {
        // The controller is destroyed first; the wait then fails the test if any of its threads
        // still holds the bridge. The thrower is cleared afterwards so nothing throws into the
        // next test.
        controller.reset();
        ASSERT_TRUE(test::waitUntil([&] { return bridgeAlive.expired(); }, 20));
        thrower().set({});
    }
    // Hands the controller a successful OpenExisting result directly, so no backend open call is
    // made, then waits for the first sync to finish.
    void openAndSync() {
        LiteWalletLifecycleResult ready;
        ready.operation = LiteLifecycleOperation::OpenExisting;
        ready.succeeded = ready.bridgeCalled = ready.bridgeCallOk = ready.walletReady = true;
        controller->applyLifecycleResult(ready);
        ASSERT_TRUE(test::waitUntil([&] { return controller->syncDone(); }, 20));
    }

    std::unique_ptr<LiteWalletController> controller;
    std::weak_ptr<LiteClientBridge> bridgeAlive;
};

TEST_F(LiteThrowingBackend, EveryThreadEndsInOrder) {
    struct Case {
        const char* thread;
        const char* throwingCall;
        // Drives one thread into the throwing call and returns true only when that thread's
        // reported failure matches what the case expects.
        std::function<bool(LiteWalletController&)> outcome;  // true once the thread reported
        // Null when the case checks its result object instead of the log.
        const char* line;  // the one activity-log line it leaves
    };
    // throwingCall is the command word or entry the case's thread reaches: "sync" for the sync
    // thread, "balance" for the console and "shield" for a shield broadcast.
    const Case cases[] = {
        {"sync", "sync",
         [](LiteWalletController& c) {
             LiteWalletLifecycleResult ready;
             ready.operation = LiteLifecycleOperation::OpenExisting;
             ready.succeeded = ready.bridgeCalled = ready.bridgeCallOk = ready.walletReady = true;
             c.applyLifecycleResult(ready);
             return test::waitUntil([&] { return c.syncDone(); }, 20);
         },
         "sync failed: out of memory"},
        {"console", "balance",
         [](LiteWalletController& c) {
             if (!c.runConsoleCommand("balance")) return false;
             LiteConsoleResult r;
             if (!test::waitUntil([&] { return c.takeConsoleResult(r); }, 20)) return false;
             // The console result keeps the command it ran and carries the out-of-memory text.
             return !r.ok && r.output == "command failed: out of memory" && r.command == "balance";
         },
         nullptr},
        {"broadcast", "shield",
         [](LiteWalletController& c) {
             LiteWalletLifecycleResult ready;
             ready.operation = LiteLifecycleOperation::OpenExisting;
             ready.succeeded = ready.bridgeCalled = ready.bridgeCallOk = ready.walletReady = true;
             c.applyLifecycleResult(ready);
             // Shielding needs an open wallet, so the case first applies a ready result; its
             // failure is reported as a generic backend error, not as out of memory.
             if (!c.shieldFunds("zs1target")) return false;
             LiteBroadcastResult r;
             if (!test::waitUntil([&] { return c.takeBroadcastResult(r); }, 20)) return false;
             return !r.ok && r.error == "backend call failed";
         },
         nullptr},
        {"open", "open",
         [](LiteWalletController& c) {
             if (!c.beginOpenLifecycle()) return false;
             if (!test::waitUntil([&] { return !c.opening(); }, 20)) return false;
             // handleOpenResult applies the finished open path's outcome on the calling thread;
             // before it, walletOpen and openError do not reflect the attempt.
             c.handleOpenResult();
             return !c.walletOpen() && c.openError() == "out of memory";
         },
         "Open failed: out of memory"},
        {"create", "create",
         [](LiteWalletController& c) {
             if (!c.beginCreateLifecycle()) return false;
             if (!test::waitUntil([&] { return !c.opening(); }, 20)) return false;
             c.handleOpenResult();
             return !c.walletOpen() && c.openError() == "out of memory";
         },
         "Open failed: out of memory"},
        {"restore request", "restore",
         [](LiteWalletController& c) {
             LiteWalletRestoreRequest request;
             request.seedPhrase = std::string(200, 's');
             request.passphrase = std::string(40, 'p');
             if (!c.beginRestoreWalletAsync(std::move(request))) return false;
             if (!test::waitUntil([&] { return !c.requesting(); }, 20)) return false;
             c.applyPendingLifecycleResult();
             // Unlike open and create, the restore path's error already carries its "Restore
             // failed:" prefix.
             return !c.walletOpen() && c.openError() == "Restore failed: out of memory";
         },
         "Restore failed: out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread);
        // TearDown then SetUp gives each case its own controller; the first TearDown disposes of
        // the fixture's own controller, and the framework's TearDown disposes of the last one.
        TearDown();
        SetUp();
        // Set after SetUp, since SetUp empties the throwing set.
        thrower().set({c.throwingCall});
        const int before = c.line ? logLines(c.line) : 0;
        EXPECT_TRUE(c.outcome(*controller));
        // At least one throw shows the failure came from the backend and not from some other path.
        EXPECT_GE(thrower().thrown.load(), 1) << "the backend threw";
        if (c.line) {
            EXPECT_EQ(logLines(c.line), before + 1);
        }
    }
}

TEST_F(LiteThrowingBackend, AFailingRefreshIsLoggedOnceAndTheWorkerCarriesOn) {
    const int before = logLines("refresh failed: out of memory");
    std::atomic<int> passes{0};
    std::atomic<bool> failing{true};
    // The test's own pass replaces the controller's refresh pass; it throws on every pass while
    // failing is set.
    controller->setRefreshPass([&]() -> std::optional<LiteWalletModel> {
        ++passes;
        if (failing.load()) throw std::bad_alloc();
        LiteWalletModel m;
        m.height = 42;
        return m;
    });
    openAndSync();  // starts the worker
    // Five passes show the worker kept looping after repeated throws.
    ASSERT_TRUE(test::waitUntil([&] { return passes.load() >= 5; }, 20));
    EXPECT_EQ(logLines("refresh failed: out of memory"), before + 1) << "one line, not one a pass";
    // Once the pass stops throwing, its model must reach takeRefreshUpdate, proving the worker
    // still delivers results.
    failing = false;
    LiteWalletModel got;
    ASSERT_TRUE(test::waitUntil([&] { return controller->takeRefreshUpdate(got); }, 20));
    EXPECT_EQ(got.height, 42);
    // Stopped here so no pass runs against the test's locals after the test returns.
    controller->stopWorker();
}

TEST_F(LiteThrowingBackend, TheRefreshPassOverTheBackendToo) {
    // The controller's own pass, its commands throwing in the bridge.
    thrower().set({"info", "height", "balance", "addresses", "notes", "list", "syncstatus"});
    const int before = logLines("refresh failed: out of memory");
    openAndSync();
    controller->startWorker();
    // Three throws cover at least three failing calls, yet the log must hold only one new line.
    ASSERT_TRUE(test::waitUntil([&] { return thrower().thrown.load() >= 3; }, 20));
    controller->stopWorker();
    EXPECT_EQ(logLines("refresh failed: out of memory"), before + 1);
}

}  // namespace
}  // namespace quorvex::wallet
