// The light-wallet controller over the fake backend: the worker's hand-over
// of the newest picture, destruction's one save, broadcasts, sync and
// rescan, console lines, and applying open and lifecycle outcomes. Waits are
// polls with a limit, never fixed sleeps.
#include "wallet/lite_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "lite_fake_backend.h"
#include "test_wait.h"
#include "wallet/activity_log.h"

namespace quorvex::wallet {

// Gives tests direct reach into the controller's open-outcome slot, worker thread id, pending
// passphrase and pending post-open step, so they can plant an open outcome and inspect state the
// public methods do not return.
struct LiteControllerTestAccess {
    static void storeOpenOutcome(LiteWalletController& c, LiteWalletController::OpenOutcome o) {
        c.openSlot->put(std::move(o));
    }
    static std::thread::id workerId(const LiteWalletController& c) { return c.workerThread.get_id(); }
    static const std::string& pendingPassphrase(const LiteWalletController& c) { return c.pendingPassphrase; }
    static int pendingStep(const LiteWalletController& c) { return c.pendingPostOpenStep; }
};

namespace {

using test::lite::FakeLiteBackend;
using Access = LiteControllerTestAccess;
using namespace std::chrono_literals;

constexpr LiteBuildInfo kLiteBuild{1, true};

// Scans all recorded calls, so execute calls whose command is save are counted.
std::size_t saves() { return FakeLiteBackend::callsTo("save").size(); }

// Lines of the process-wide activity log whose text (after the time) is text.
int logCount(const std::string& text) {
    // The log is shared by the whole process, so callers compare against a count taken beforehand
    // rather than an absolute number.
    const auto lines = ActivityLog::instance().lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        // A line matches if it ends with text and has at most ten characters before it, room for
        // the time prefix; a longer line that merely ends the same way is not counted.
        return l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0 &&
               l.size() <= text.size() + 10;
    }));
}

LiteWalletLifecycleResult readyResult(LiteLifecycleOperation op) {
    LiteWalletLifecycleResult r;
    r.operation = op;
    // All four flags true describes a successful call whose wallet is ready, which is what makes
    // applyLifecycleResult open the wallet and start the background sync.
    r.succeeded = r.bridgeCalled = r.bridgeCallOk = r.walletReady = true;
    return r;
}

class LiteController : public ::testing::Test {
protected:
    // Declared before the controller, so by member destruction order it outlives it.
    test::lite::LiteFakeBackendScope scope;
    std::unique_ptr<LiteWalletController> controller;
    // Observes the controller's bridge without keeping it alive; it expires only once the
    // controller and every thread holding a copy have released it.
    std::weak_ptr<LiteClientBridge> bridgeAlive;

    void SetUp() override {
        // Unscripted calls get an empty JSON object at once instead of the backend's error
        // fallback.
        FakeLiteBackend::defaultReply({"{}", false, 0});
        controller = std::make_unique<LiteWalletController>(kLiteBuild, defaultLiteServerConfig(),
                                                            LiteClientBridge(FakeLiteBackend::api()),
                                                            LiteControllerGate{}, 10ms);
        // Taken right after construction so destroy can tell when the last holder is gone.
        bridgeAlive = controller->bridge;
    }
    // Destroys the controller and waits for every thread that still holds the bridge.
    void destroy() {
        controller.reset();
        // The poll is bounded at 20, so a thread that never lets go fails the test instead of
        // hanging it.
        ASSERT_TRUE(test::waitUntil([&] { return bridgeAlive.expired(); }, 20));
    }
    void TearDown() override {
        // Tests that already called destroy leave controller empty, so this skips a second wait.
        if (controller) destroy();
    }
    void openAndSync() {
        // A ready OpenExisting result opens the wallet and starts the background sync; syncDone
        // then marks the sync's end.
        controller->applyLifecycleResult(readyResult(LiteLifecycleOperation::OpenExisting));
        ASSERT_TRUE(test::waitUntil([&] { return controller->syncDone(); }, 20));
    }
};

TEST_F(LiteController, OnlyTheNewestPictureIsHandedOver) {
    std::atomic<int> passes{0};
    // Passes one and two yield pictures with heights 1 and 2; every later pass yields none.
    controller->setRefreshPass([&]() -> std::optional<LiteWalletModel> {
        const int n = ++passes;
        if (n > 2) return std::nullopt;  // a pass without a picture keeps the waiting one
        LiteWalletModel m;
        m.height = n;
        return m;
    });
    LiteWalletModel got;
    got.height = -7;
    // With nothing pending, take returns false and leaves got untouched.
    EXPECT_FALSE(controller->takeRefreshUpdate(got));
    EXPECT_EQ(got.height, -7) << "nothing pending leaves the caller's model alone";
    controller->startWorker();
    // Gives a wrongly started worker a chance to run a pass before the count is checked.
    std::this_thread::yield();
    EXPECT_EQ(passes.load(), 0) << "no pass while no wallet is open";
    openAndSync();
    const auto worker = Access::workerId(*controller);
    controller->startWorker();
    EXPECT_EQ(Access::workerId(*controller), worker) << "a second start starts no second worker";
    // By pass three both pictures have been offered and an empty pass has run; the take must give
    // height 2, the newer one, and the empty pass must not have cleared it.
    ASSERT_TRUE(test::waitUntil([&] { return passes.load() >= 3; }, 20));
    ASSERT_TRUE(controller->takeRefreshUpdate(got));
    EXPECT_EQ(got.height, 2);
    // A taken picture is gone, so a second take finds nothing.
    EXPECT_FALSE(controller->takeRefreshUpdate(got));
    controller->stopWorker();
    controller->stopWorker();  // already stopped: nothing to do
}

TEST_F(LiteController, DestructionSavesOnceOnlyWhenOpenSyncedAndIdle) {
    // Never opened: no backend command at all.
    destroy();
    EXPECT_TRUE(FakeLiteBackend::callsTo("execute").empty());

    // SetUp is called by hand to build a fresh controller after destroy; the fixture's TearDown
    // cleans up the last one.
    SetUp();
    openAndSync();
    const std::size_t before = saves();
    EXPECT_EQ(before, 1u) << "the sync thread saved once";
    destroy();
    EXPECT_EQ(saves(), before + 1) << "one save of the destructor's own";

    // A broadcast in flight: only the broadcast's own save.
    FakeLiteBackend::reset();
    FakeLiteBackend::defaultReply({"{}", false, 0});
    SetUp();
    openAndSync();
    // A 300 ms delay keeps the shield broadcast running while the controller is destroyed.
    FakeLiteBackend::replyWith("shield", {R"({"txid":"ab12"})", false, 300});
    ASSERT_TRUE(controller->shieldFunds("zs1target"));
    destroy();
    EXPECT_EQ(saves(), 2u) << "the sync's and the shield's, none of the destructor's";
    EXPECT_EQ(FakeLiteBackend::callsTo("shield").at(0).arguments, "zs1target");

    // A sync in flight: only the sync thread's save.
    FakeLiteBackend::reset();
    FakeLiteBackend::defaultReply({"{}", false, 0});
    // Delaying only sync means the CreateNew result's sync is still running at destruction, so the
    // destructor adds no save.
    FakeLiteBackend::replyWith("sync", {"{}", false, 300});
    SetUp();
    controller->applyLifecycleResult(readyResult(LiteLifecycleOperation::CreateNew));
    destroy();
    EXPECT_EQ(saves(), 1u);
}

TEST_F(LiteController, TheProgramsControllerHasNoBackend) {
    // Built by the program's factory rather than over the fake, so it has no backend: no wallet
    // exists, save fails and the lifecycle reports the bridge unavailable.
    auto c = makeLiteWalletController(kLiteBuild, defaultLiteServerConfig(), LiteRolloutResult{true, {}, {}});
    EXPECT_FALSE(c->walletExists());
    EXPECT_FALSE(c->save());
    EXPECT_EQ(c->lifecycle.availability(), LiteServiceAvailability::BridgeUnavailable);
    c.reset();
    // A disabled rollout is recorded with its fixed message; neither controller made any call to
    // the fake.
    LiteRolloutResult off = LiteRolloutResult::disabled(LiteRolloutDecision::DisabledByManifest, "");
    auto d = makeLiteWalletController(kLiteBuild, defaultLiteServerConfig(), off);
    EXPECT_TRUE(d->rolloutDisabled);
    EXPECT_EQ(d->rolloutMessage, "The lite wallet is currently disabled by the rollout policy.");
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
}

TEST_F(LiteController, BroadcastsOneAtATime) {
    EXPECT_FALSE(controller->shieldFunds("zs1a")) << "no wallet open";
    openAndSync();
    // 200 ms keeps the first shield running while the second is refused.
    FakeLiteBackend::replyWith("shield", {R"({"txid":"ab12"})", false, 200});
    ASSERT_TRUE(controller->shieldFunds("zs1a"));
    EXPECT_FALSE(controller->shieldFunds("zs1b")) << "one broadcast runs";
    LiteBroadcastResult r;
    ASSERT_TRUE(test::waitUntil([&] { return controller->takeBroadcastResult(r); }, 20));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.txid, "ab12");
    // An outcome is handed over once.
    EXPECT_FALSE(controller->takeBroadcastResult(r));
    // Waits for the broadcast slot to free up; taking the result alone does not prove the thread
    // has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !controller->broadcasting(); }, 20));
    // A new broadcast discards an untaken outcome.
    ASSERT_TRUE(controller->startBroadcast([] { return LiteBroadcastResult{false, "", "first"}; }));
    ASSERT_TRUE(test::waitUntil([&] { return !controller->broadcasting(); }, 20));
    // Starting the second broadcast drops the first's untaken outcome, so the take below sees
    // second, never first.
    ASSERT_TRUE(controller->startBroadcast([] { return LiteBroadcastResult{true, "second", ""}; }));
    ASSERT_TRUE(test::waitUntil([&] { return controller->takeBroadcastResult(r); }, 20));
    EXPECT_EQ(r.txid, "second");
}

TEST_F(LiteController, SyncOnceThenRescanOnlyWhenSynced) {
    // A 200 ms sync keeps the initial sync running for the rescan and duplicate-start checks.
    FakeLiteBackend::replyWith("sync", {"{}", false, 200});
    EXPECT_FALSE(controller->startRescan()) << "no wallet open";
    const int started = logCount("Background sync started");
    controller->applyLifecycleResult(readyResult(LiteLifecycleOperation::OpenExisting));
    // The lifecycle result already started the sync, so this call adds no log line and no second
    // sync command.
    controller->startSync();
    EXPECT_EQ(logCount("Background sync started"), started + 1);
    EXPECT_FALSE(controller->startRescan()) << "the initial sync still runs";
    ASSERT_TRUE(test::waitUntil([&] { return controller->syncDone(); }, 20));
    EXPECT_EQ(FakeLiteBackend::callsTo("sync").size(), 1u);
    FakeLiteBackend::replyWith("rescan", {"{}", false, 200});
    // A rescan starts only when synced, and blocks another until syncDone reports it over.
    EXPECT_TRUE(controller->startRescan());
    EXPECT_FALSE(controller->startRescan()) << "until the rescan has ended";
    ASSERT_TRUE(test::waitUntil([&] { return controller->syncDone(); }, 20));
    EXPECT_TRUE(controller->startRescan());
}

TEST_F(LiteController, SaveFailuresAreLoggedAndSyncStillCompletes) {
    // A single queued reply stays in place, so every save in this test fails.
    FakeLiteBackend::reply("save", "Error: disk full");
    const int syncLine = logCount("save failed after sync — the next launch will re-scan from the checkpoint");
    const int sendLine = logCount("save failed after send/shield — the wallet will re-derive it on the next sync");
    openAndSync();
    EXPECT_EQ(logCount("save failed after sync — the next launch will re-scan from the checkpoint"), syncLine + 1);
    const std::size_t before = saves();
    // Called directly with the controller's own bridge and log; a failed save is tried a second
    // time, giving two save calls and one log line.
    LiteWalletController::saveAfterStateChange(controller->bridge.get(), controller->log);
    EXPECT_EQ(saves(), before + 2) << "two attempts";
    EXPECT_EQ(logCount("save failed after send/shield — the wallet will re-derive it on the next sync"), sendLine + 1);
}

TEST_F(LiteController, ConsoleLines) {
    struct Case {
        std::string line;
        bool started;
        std::string command;    // what the backend received
        std::string arguments;  // what the backend received
        std::string stored;     // the result's command text
        std::string reply;      // scripted reply
        bool ok;
        std::string output;
        std::size_t saves;  // saves after the command
    };
    // Leading whitespace is trimmed and the first word is the command, with the rest after the
    // following spaces kept as arguments, trailing spaces included; blank lines start nothing;
    // case is not folded; timport and unlock arguments are redacted in the stored text; only send
    // and timport are followed by a save.
    const std::vector<Case> cases = {
        {"  send  {\"to\":1}  ", true, "send", "{\"to\":1}  ", "  send  {\"to\":1}  ", R"({"txid":"x"})", true,
         R"({"txid":"x"})", 1},
        {"balance", true, "balance", "", "balance", "{\"zbalance\":1}", true, "{\"zbalance\":1}", 0},
        {" \t ", false, "", "", "", "", false, "", 0},
        {"", false, "", "", "", "", false, "", 0},
        {"Send x", true, "Send", "x", "Send x", "{}", true, "{}", 0},
        {"timport L1key", true, "timport", "L1key", "timport <redacted>", "{}", true, "{}", 1},
        {"unlock hunter2", true, "unlock", "hunter2", "unlock <redacted>", "Error: wrong passphrase", false,
         "Error: wrong passphrase", 0},
        {"unlock", true, "unlock", "", "unlock", "{}", true, "{}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Reset for each row, so call lists and save counts start at zero every time.
        FakeLiteBackend::reset();
        if (!c.command.empty()) FakeLiteBackend::reply(c.command, c.reply);
        // save is scripted so rows that save get a successful reply.
        FakeLiteBackend::reply("save", "{}");
        EXPECT_EQ(controller->runConsoleCommand(c.line), c.started);
        LiteConsoleResult r;
        if (!c.started) {
            EXPECT_FALSE(controller->consoleRunning());
            EXPECT_FALSE(controller->takeConsoleResult(r));
            continue;
        }
        ASSERT_TRUE(test::waitUntil([&] { return controller->takeConsoleResult(r); }, 20));
        // Only the first execute call is compared; a following save shows up later in the list.
        const auto calls = FakeLiteBackend::callsTo("execute");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].command, c.command);
        EXPECT_EQ(calls[0].arguments, c.arguments);
        EXPECT_EQ(r.command, c.stored);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(saves(), c.saves);
        // The passphrase never appears in the stored command, for any row.
        EXPECT_EQ(r.command.find("hunter2"), std::string::npos);
    }
}

TEST_F(LiteController, ASecondConsoleCommandDiscardsAnUntakenOutcome) {
    ASSERT_TRUE(controller->runConsoleCommand("balance"));
    ASSERT_TRUE(test::waitUntil([&] { return !controller->consoleRunning(); }, 20));
    // 200 ms keeps height running while info is refused and the take is polled.
    FakeLiteBackend::replyWith("height", {"{\"height\":5}", false, 200});
    ASSERT_TRUE(controller->runConsoleCommand("height"));
    EXPECT_FALSE(controller->runConsoleCommand("info")) << "one command at a time";
    LiteConsoleResult r;
    // take does not wait for the running command, and the earlier balance outcome was discarded
    // when height started.
    EXPECT_FALSE(controller->takeConsoleResult(r)) << "nothing pending; the running command is not joined";
    EXPECT_TRUE(controller->consoleRunning());
    ASSERT_TRUE(test::waitUntil([&] { return controller->takeConsoleResult(r); }, 20));
    EXPECT_EQ(r.command, "height");
    EXPECT_FALSE(controller->takeConsoleResult(r));
}

TEST_F(LiteController, LifecycleAndOpenOutcomes) {
    const std::string ready = "OpenExisting: wallet ready";
    const int readyBefore = logCount(ready);
    const int syncBefore = logCount("Background sync started");

    LiteWalletLifecycleResult refused;
    refused.operation = LiteLifecycleOperation::CreateNew;
    refused.detail = "lite lifecycle server URL is not usable";
    const auto lines = ActivityLog::instance().lineCounter();
    // bridgeCalled is false here, so applying it logs nothing and opens nothing.
    controller->applyLifecycleResult(refused);
    EXPECT_EQ(ActivityLog::instance().lineCounter(), lines) << "no call, nothing logged";
    EXPECT_FALSE(controller->walletOpen());

    LiteWalletLifecycleResult failed;
    failed.operation = LiteLifecycleOperation::RestoreFromSeed;
    failed.bridgeCalled = true;
    failed.status.message = "lite wallet lifecycle bridge call failed";
    // With bridgeCalled set and no detail, the log line carries status.message.
    controller->applyLifecycleResult(failed);
    EXPECT_EQ(logCount("RestoreFromSeed failed: lite wallet lifecycle bridge call failed"), 1);
    // Once detail is set it replaces status.message in the log line.
    failed.detail = "the detail";
    controller->applyLifecycleResult(failed);
    EXPECT_EQ(logCount("RestoreFromSeed failed: the detail"), 1);
    EXPECT_FALSE(controller->walletOpen());

    // Plants a failed outcome flagged as warm-up, as a finished open would leave it.
    Access::storeOpenOutcome(*controller, {false, true, "", "connection refused"});
    controller->handleOpenResult();
    EXPECT_EQ(controller->openError(), "connection refused");
    EXPECT_TRUE(controller->openErrorIsWarmup());
    EXPECT_EQ(logCount("Open failed: connection refused  (a server is warming up — will retry shortly)"), 1);
    // The slot is empty after the first handle, so this changes nothing.
    controller->handleOpenResult();  // nothing waiting
    EXPECT_FALSE(controller->walletOpen());

    // A successful outcome opens the wallet, clears the previous error and warm-up flag, and logs
    // only the host of the URL.
    Access::storeOpenOutcome(*controller, {true, false, "https://lite.example", ""});
    controller->handleOpenResult();
    EXPECT_TRUE(controller->walletOpen());
    EXPECT_EQ(controller->openError(), "");
    EXPECT_FALSE(controller->openErrorIsWarmup());
    EXPECT_EQ(logCount("Wallet ready via lite.example"), 1) << "host and port only";

    controller->applyLifecycleResult(readyResult(LiteLifecycleOperation::OpenExisting));
    EXPECT_EQ(logCount(ready), readyBefore + 1);
    // The earlier refused and failed results never started the sync, so this ready result starts
    // it exactly once.
    EXPECT_EQ(logCount("Background sync started"), syncBefore + 1) << "the sync starts once per controller";
    EXPECT_EQ(controller->lastLifecycle().operation, LiteLifecycleOperation::OpenExisting);
}

TEST_F(LiteController, PendingPassphraseIsWipedBeforeItIsReplaced) {
    // Long enough that bytes past the replacement's length can be checked after the text shrinks.
    const std::string first(40, 'p');
    controller->setPendingPassphrase(first, 2);
    const std::string& held = Access::pendingPassphrase(*controller);
    const char* buffer = held.data();
    EXPECT_EQ(Access::pendingStep(*controller), 2);
    controller->setPendingPassphrase("q", 1);
    // Replacing must overwrite in place: the data pointer stays the same.
    ASSERT_EQ(held.data(), buffer) << "the buffer is reused";
    EXPECT_EQ(held, "q");
    // Index 0 holds q and index 1 its terminator; every later byte of the old passphrase must be
    // zero.
    for (std::size_t i = 2; i < first.size(); ++i) EXPECT_EQ(buffer[i], '\0') << i;
    controller->clearPendingPassphrase();
    EXPECT_EQ(Access::pendingStep(*controller), 0);
    // Clearing zeroes the remaining text and resets the step to 0.
    EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
}  // namespace quorvex::wallet
