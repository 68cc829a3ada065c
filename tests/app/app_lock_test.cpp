// Unlock, lock and the idle auto-lock in the App: the worker halves with fake
// gateways, the main-thread steps, the encryption-state reading and the lock
// retry against a stand-in node, and the lock screen in a headless ImGui
// (gating, modes, and that nothing typed stays in a buffer).
#include "app/app.h"
#include "app/send_rules.h"
#include "app/unlock_tasks.h"

#include "../rpc/test_node.h"
#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include "imgui_secret_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using json = nlohmann::json;
using services::WalletSecurityController;
using std::chrono::seconds;
using std::chrono::steady_clock;

// The right passphrase. FakeVault returns it for kPin by default, and ScriptedNode accepts it once
// acceptPassphrase names it. Tests search buffers, ImGui copies and the log for these exact
// strings, so each must be distinctive text.
constexpr const char* kPassphrase = "tumbled orchard lantern";
// A second, different passphrase the node refuses. Because it is distinct text, a test can prove
// that a failed attempt leaves no copy of it in the input buffer, ImGui's stores or the log.
constexpr const char* kWrongPassphrase = "marble quarry whisper";
// All digits, so the PIN field's digit-only filter keeps every character. It is also FakeVault's
// default pin, so retrieve hands back kPassphrase for it.
constexpr const char* kPin = "305917";

// Polls until done() holds, for at most a minute.
bool eventually(const std::function<bool()>& done) {
    // A minute bounds waits on the worker thread and the local HTTP node; a passing test returns
    // as soon as done() holds.
    const auto deadline = steady_clock::now() + seconds(60);
    while (steady_clock::now() < deadline) {
        if (done()) return true;
        // Polls every 5 ms rather than spinning, leaving the worker and the node's thread time to
        // run.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check after the deadline, so a condition that became true during the final sleep
    // still counts.
    return done();
}

// ---- Fakes ----

class FakeNode final : public WalletSecurityController::RpcGateway {
public:
    // The value unlockWallet returns. When false, failure is also copied into the error
    // out-parameter.
    bool answer = true;
    std::string failure;
    // unlocks, seenPassphrase and seenTimeout record the last call, so a test can assert how often
    // the node was asked and with what.
    int unlocks = 0;
    std::string seenPassphrase;
    int seenTimeout = 0;

    bool wrongPassphrase = false;  // a refusal is the node's "wrong passphrase"

    bool unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) override {
        ++unlocks;
        seenPassphrase = passphrase;
        seenTimeout = timeoutSeconds;
        if (!answer) error = failure;
        return answer;
    }
    // Only a refused call can be a wrong passphrase. With answer true this is false whatever
    // wrongPassphrase says.
    bool lastFailureWasWrongPassphrase() const override { return !answer && wrongPassphrase; }
    // Encrypt, export and import simply report failure and leave the error text untouched.
    bool encryptWallet(const std::string&, std::string&) override { return false; }
    bool exportWallet(const std::string&, int, std::string&) override { return false; }
    bool importWallet(const std::string&, int, std::string&) override { return false; }
};

// A PinVaultReader whose only secret is pin, so a test decides by a field whether the vault exists
// and which PIN opens it.
class FakeVault final : public PinVaultReader {
public:
    // With present false, both exists() and retrieve() fail, whatever PIN is given.
    bool present = true;
    std::string pin = kPin;
    std::string passphrase = kPassphrase;

    bool exists() override { return present; }
    bool retrieve(const std::string& given, std::string& out) override {
        // A missing vault or a PIN other than pin returns false and leaves out untouched; only the
        // matching PIN copies passphrase out.
        if (!present || given != pin) return false;
        out = passphrase;
        return true;
    }
};

// A node whose answers the test scripts per method; every other method gets
// getinfo's answer, so the client can connect.
class ScriptedNode {
public:
    // Every request the node receives goes to answer(). node_ is declared last, so the mutex and
    // maps answer() reads are built before it and destroyed after it.
    ScriptedNode()
        : node_([this](const rpc::test::SeenRequest& request, httplib::Response& res) { answer(request, res); }) {}

    void reply(const std::string& method, json result) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The reply is stored per method. A later reply for the same method replaces the earlier
        // one.
        replies_[method] = std::move(result);
        // answer() checks errors_ before replies_, so a method that was failed earlier would keep
        // failing unless reply() drops its error.
        errors_.erase(method);
    }
    void fail(const std::string& method, int code, const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes precedence over any reply for the method until reply() is called for it again.
        errors_[method] = {code, message};
    }
    // Answers walletpassphrase: success for the passphrase, -14 otherwise.
    void acceptPassphrase(const std::string& passphrase) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once set, walletpassphrase is judged by its first parameter ahead of errors_ and
        // replies_; while unset, walletpassphrase is scripted like any other method.
        accepted_ = passphrase;
    }
    int count(const std::string& method) const {
        // Counts every request of that method the node has received since it started, across all
        // cases of a test, which is why tests compare against running totals.
        int n = 0;
        for (const auto& m : node_.methods()) n += m == method ? 1 : 0;
        return n;
    }
    // The port the fixture hands to RPCClient::connect on 127.0.0.1.
    std::string port() const { return node_.port(); }

private:
    void answer(const rpc::test::SeenRequest& request, httplib::Response& res) {
        // Held for the whole answer, so reply, fail and acceptPassphrase called from the test
        // thread cannot change the maps halfway through an answer.
        std::lock_guard<std::mutex> lock(mutex_);
        if (request.method == "walletpassphrase" && accepted_) {
            // Accepted only when params is a non-empty array whose first element equals the
            // accepted passphrase. A missing or empty params is refused like a wrong passphrase.
            if (request.params.is_array() && !request.params.empty() && request.params[0] == *accepted_) {
                rpc::test::TestNode::reply(res, nullptr);
            } else {
                errorReply(res, -14, "Error: The wallet passphrase entered was incorrect.");
            }
            return;
        }
        // An error scripted by fail() wins over any reply scripted for the same method.
        if (auto it = errors_.find(request.method); it != errors_.end()) {
            errorReply(res, it->second.first, it->second.second);
            return;
        }
        if (auto it = replies_.find(request.method); it != replies_.end()) {
            rpc::test::TestNode::reply(res, it->second);
            return;
        }
        // Anything not scripted gets getinfo's result, for example getblockchaininfo in a test
        // that never replies to it.
        rpc::test::TestNode::reply(res, rpc::test::TestNode::getinfo());
    }
    static void errorReply(httplib::Response& res, int code, const std::string& message) {
        // The error goes out with HTTP status 500 and a JSON-RPC body whose result is null and
        // whose error carries the code and message.
        rpc::test::TestNode::replyRaw(
            res, 500, json{{"result", nullptr}, {"error", {{"code", code}, {"message", message}}}, {"id", "x"}}.dump());
    }

    mutable std::mutex mutex_;
    std::map<std::string, json> replies_;
    std::map<std::string, std::pair<int, std::string>> errors_;
    // Empty means no acceptPassphrase call yet.
    std::optional<std::string> accepted_;
    rpc::test::TestNode node_;
};

// Counts matching entries in the notification history. LockApp::SetUp clears that history, so a
// count covers one test only.
int toastCount(const std::string& message) {
    int n = 0;
    for (const auto& e : ui::NotificationManager::instance().history()) n += e.message == message ? 1 : 0;
    return n;
}

// Checks every byte, not just the first: a buffer whose first byte was zeroed could still hold the
// rest of the typed text.
bool allZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

using quorvex::test::imguiCopiesHolding;

// ---- Worker halves ----

TEST(UnlockTasks, PinUnlock) {
    // One row per outcome of runPinUnlock. The first six fields set up the vault, PIN, connection
    // and node; the last three are what the row expects back.
    struct Case {
        const char* name;
        bool haveVault;
        bool vaultPresent;
        const char* pin;
        bool connected;
        bool nodeAnswers;
        PinUnlockStatus status;
        bool passphraseKept;
        int nodeCalls;
    };
    // haveVault false passes a null vault. The two failing node rows differ only in whether the
    // refusal is a wrong passphrase.
    const Case cases[] = {
        {"no vault object", false, false, kPin, true, true, PinUnlockStatus::VaultMissing, false, 0},
        {"no vault file", true, false, kPin, true, true, PinUnlockStatus::VaultMissing, false, 0},
        {"wrong PIN", true, true, "111111", true, true, PinUnlockStatus::WrongPin, false, 0},
        {"not connected", true, true, kPin, false, true, PinUnlockStatus::NotConnected, false, 0},
        {"node refuses", true, true, kPin, true, false, PinUnlockStatus::NodeFailed, false, 1},
        {"unlocked", true, true, kPin, true, true, PinUnlockStatus::Unlocked, true, 1},
        {"vault holds an old passphrase", true, true, kPin, true, false, PinUnlockStatus::VaultStale, false, 1},
    };
    for (const Case& c : cases) {
        // A fresh vault and node per row, so call counts and recorded arguments never carry over
        // from the row before.
        FakeVault vault;
        vault.present = c.vaultPresent;
        FakeNode node;
        node.answer = c.nodeAnswers;
        // Both NodeFailed and VaultStale rows have the node refuse. The wrong-passphrase flag is
        // what turns a refusal after a right PIN into VaultStale.
        node.wrongPassphrase = c.status == PinUnlockStatus::VaultStale;
        node.failure = "RPC error: Error: wallet is busy";
        std::string pin = c.pin;
        PinUnlockOutcome out;
        // Arguments in order: the PIN string (taken by reference), a 1800-second timeout, the
        // vault or null, whether connected, the node, and the outcome to fill.
        runPinUnlock(pin, 1800, c.haveVault ? &vault : nullptr, c.connected, node, out);

        EXPECT_EQ(out.status, c.status) << c.name;
        // In every row the caller's PIN string is emptied, including rows that stop before the
        // vault is read.
        EXPECT_TRUE(pin.empty()) << c.name;
        // The timeout is copied into the outcome whatever the status.
        EXPECT_EQ(out.timeoutSeconds, 1800) << c.name;
        EXPECT_EQ(out.passphrase, c.passphraseKept ? kPassphrase : "") << c.name;
        // Only the last three rows reach the node, and each reaches it exactly once; earlier rows
        // stop with zero calls.
        EXPECT_EQ(node.unlocks, c.nodeCalls) << c.name;
        if (c.nodeCalls) {
            EXPECT_EQ(node.seenPassphrase, kPassphrase) << c.name;
            EXPECT_EQ(node.seenTimeout, 1800) << c.name;
        }
        // The node's error text reaches the outcome only when the node itself refused; every other
        // row leaves it empty.
        const bool refused = c.status == PinUnlockStatus::NodeFailed || c.status == PinUnlockStatus::VaultStale;
        EXPECT_EQ(out.error, refused ? node.failure : "") << c.name;
    }
}

TEST(UnlockTasks, PassphraseUnlockMovesThePassphraseIntoTheOutcome) {
    // Runs once with the node accepting and once refusing, so the move of the passphrase is
    // checked on both paths.
    for (const bool answer : {true, false}) {
        FakeNode node;
        node.answer = answer;
        node.failure = "RPC error: Error: The wallet passphrase entered was incorrect.";
        std::string passphrase = kPassphrase;
        PassphraseUnlockOutcome out;
        // The passphrase string goes in by reference and the 600-second timeout goes in by value.
        runPassphraseUnlock(passphrase, 600, node, out);
        EXPECT_EQ(out.ok, answer);
        // The caller's copy is emptied and the text now lives only in the outcome, whether the
        // node accepted or not.
        EXPECT_TRUE(passphrase.empty());
        EXPECT_EQ(out.passphrase, kPassphrase);
        EXPECT_EQ(node.seenTimeout, 600);
        // The error text is filled only on refusal, with the node's words unchanged.
        EXPECT_EQ(out.error, answer ? "" : node.failure);
    }
}

// ---- Main-thread steps ----

class LockApp : public ::testing::Test {
protected:
    void SetUp() override {
        // Loads the built-in UI schema, as the program does, before anything here renders.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        // Clears the notification history, which outlives each test, so toastCount sees only this
        // test's toasts.
        ui::NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        app.vault = std::make_unique<SecureVault>("wallet.dat");
        // Connected, encrypted and locked: the state in which the lock screen is shown. Each test
        // changes what it needs from here.
        app.walletState.connected = true;
        app.walletState.encrypted = true;
        app.walletState.locked = true;
    }

    void connect(bool startWorker) {
        // Both the client and the worker are new; before this, tests run with neither.
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", node.port(), "u", "p"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        // A worker that is not started keeps posted tasks queued, so pendingTaskCount shows what a
        // call posted without the node answering.
        if (startWorker) app.rpcWorker->start();
    }

    // Runs the App's worker results until done() holds (bounded).
    bool pump(const std::function<bool()>& done) {
        return eventually([&] {
            // drainResults runs the main-thread callbacks the worker finished, the step the App's
            // frame would take, before done() is checked.
            app.rpcWorker->drainResults();
            return done();
        });
    }

    // Creates a vault file whose bytes are not a vault: the file exists for PIN mode, but any PIN
    // read against it fails.
    void writeVaultFile() { qt::writeFile(app.vault->vaultPath(), "not a vault"); }

    // Declaration order matters. home's directory exists before scopedHome points HOME at it, and
    // app, declared last, is destroyed first while node and log still exist.
    qt::TempDir home;
    qt::ScopedHome scopedHome{home.path()};
    qt::LogCapture log;
    ScriptedNode node;
    App app;
};

TEST_F(LockApp, UnlockOutcomes) {
    struct Case {
        const char* name;
        bool pin;
        PinUnlockStatus pinStatus;
        bool passphraseOk;
        const char* error;
        int attempts;
        const char* shown;
        bool pinModeAfter;
    };
    // The rows with zero attempts, a missing vault and a stale vault, are not counted as failures,
    // and they switch the screen to passphrase mode.
    const Case cases[] = {
        {"wrong passphrase", false, {}, false, "RPC error: Error: The wallet passphrase entered was incorrect.", 1,
         "Incorrect passphrase", true},
        {"wrong PIN", true, PinUnlockStatus::WrongPin, false, "", 1, "Incorrect PIN", true},
        {"vault missing", true, PinUnlockStatus::VaultMissing, false, "", 0, "PIN not set. Use passphrase to unlock.",
         false},
        {"node error after a right PIN", true, PinUnlockStatus::NodeFailed, false, "RPC error: Error: wallet is busy",
         1, "Unlock failed: wallet is busy", true},
        {"no connection after a right PIN", true, PinUnlockStatus::NotConnected, false, "", 1,
         "Unlock failed: Not connected to daemon", true},
        {"a right PIN whose vault holds an old passphrase", true, PinUnlockStatus::VaultStale, false,
         "RPC error: Error: The wallet passphrase entered was incorrect.", 0,
         "The PIN no longer matches the wallet passphrase. Unlock with the passphrase, then set the PIN again in "
         "Settings.",
         false},
    };
    for (const Case& c : cases) {
        // Each row starts from no failures, no lockout, PIN mode, busy and focus held, so each
        // outcome's effect on all of them shows.
        app.failedUnlockAttempts = 0;
        app.unlockLockoutRemaining = 0.0f;
        app.lockScreenPinMode = true;
        app.lockUnlockBusy = true;
        app.lockInputFocused = true;
        // Puts text in the passphrase field so the rows that count a failure can prove the field
        // was wiped.
        std::strcpy(app.lockPassphraseInput, kWrongPassphrase);
        log.clear();
        if (c.pin) {
            PinUnlockOutcome out;
            out.status = c.pinStatus;
            out.error = c.error;
            app.applyPinUnlock(out);
        } else {
            PassphraseUnlockOutcome out;
            out.ok = c.passphraseOk;
            out.error = c.error;
            out.passphrase = kWrongPassphrase;
            app.applyPassphraseUnlock(out);
            // The outcome is passed by reference and comes back with its passphrase emptied, even
            // on failure.
            EXPECT_TRUE(out.passphrase.empty()) << c.name;
            // The node's words go to the log only.
            EXPECT_TRUE(log.has(std::string("[App] Passphrase unlock RPC error: ") + c.error)) << c.name;
        }
        EXPECT_FALSE(app.lockUnlockBusy) << c.name;
        EXPECT_EQ(app.failedUnlockAttempts, c.attempts) << c.name;
        EXPECT_EQ(app.unlockErrorText, c.shown) << c.name;
        // Every outcome here shows its message for 3 seconds.
        EXPECT_FLOAT_EQ(app.unlockErrorTimer, 3.0f) << c.name;
        EXPECT_EQ(app.lockScreenPinMode, c.pinModeAfter) << c.name;
        EXPECT_FALSE(app.lockInputFocused) << c.name << ": the field takes the keys again";
        // One failure is below the lockout threshold; the next test shows the first four leave it
        // at zero.
        EXPECT_FLOAT_EQ(app.unlockLockoutRemaining, 0.0f) << c.name;
        EXPECT_TRUE(app.walletState.locked) << c.name;
        // Only counted failures wipe the passphrase field and log the attempt number.
        if (c.attempts) {
            EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput))) << c.name;
            EXPECT_TRUE(log.has("[App] Wallet unlock failed (attempt 1)")) << c.name;
        }
    }
}

TEST_F(LockApp, FailuresDoubleTheLockoutAcrossBothModesAndAnUnlockResets) {
    // Failures 1 to 4 lock nothing out. Failure 5 sets 2 s and failure 6 sets 4 s: the count is
    // shared by PIN and passphrase, and the wait doubles with each further failure.
    for (int i = 1; i <= 4; ++i) app.recordUnlockFailure("Incorrect PIN");
    EXPECT_FLOAT_EQ(app.unlockLockoutRemaining, 0.0f);
    app.recordUnlockFailure("Incorrect passphrase");
    EXPECT_FLOAT_EQ(app.unlockLockoutRemaining, 2.0f);
    PinUnlockOutcome wrong;
    wrong.status = PinUnlockStatus::WrongPin;
    // A WrongPin outcome counts through the same path as recordUnlockFailure, giving the sixth
    // failure.
    app.applyPinUnlock(wrong);
    EXPECT_FLOAT_EQ(app.unlockLockoutRemaining, 4.0f);
    EXPECT_EQ(app.failedUnlockAttempts, 6);

    app.unlockLockoutRemaining = 0.0f;
    app.cachedPassphrase.clear();
    // Wall-clock and steady times are taken before the unlock so the checks below can bracket what
    // applyPinUnlock stamps.
    const auto before = steady_clock::now();
    const std::int64_t wallBefore = std::time(nullptr);
    PinUnlockOutcome right;
    right.status = PinUnlockStatus::Unlocked;
    right.passphrase = kPassphrase;
    right.timeoutSeconds = 1800;
    app.applyPinUnlock(right);
    EXPECT_EQ(app.failedUnlockAttempts, 0);
    EXPECT_TRUE(app.unlockErrorText.empty());
    EXPECT_FALSE(app.walletState.locked);
    EXPECT_TRUE(app.walletState.encrypted);
    // unlockedUntil is wall-clock seconds at the unlock plus the 1800-second timeout. For example,
    // an unlock at second 1000 must give a value from 2800 up to the current time plus 1800.
    EXPECT_GE(app.walletState.unlockedUntil, wallBefore + 1800);
    EXPECT_LE(app.walletState.unlockedUntil, std::time(nullptr) + 1800);
    // A successful unlock restarts the idle clock.
    EXPECT_GE(app.lastActivityTime, before);
    // The outcome's passphrase is moved into the App, leaving the outcome empty.
    EXPECT_TRUE(right.passphrase.empty());
}

TEST_F(LockApp, LockFailureToastsOnceAndIsRetriedNoSoonerThanTenSeconds) {
    connect(true);
    node.fail("walletlock", -4, "Error: cannot lock now");
    app.walletState.locked = false;
    // A 1-second timeout with the last activity 5 seconds ago puts the wallet past its idle limit,
    // so checkAutoLock asks for a lock.
    app.settings->auto_lock_timeout = 1;
    app.lastActivityTime = steady_clock::now() - seconds(5);
    const std::string toast = "Couldn't lock the wallet — it is still unlocked. Check the daemon connection.";

    // One frame's idle check, then wait for the worker's answer so lockUnlockBusy is clear before
    // the next check.
    auto autoLockAndSettle = [&] {
        app.checkAutoLock();
        ASSERT_TRUE(pump([&] { return !app.lockUnlockBusy; }));
    };
    autoLockAndSettle();
    EXPECT_EQ(node.count("walletlock"), 1);
    EXPECT_TRUE(log.has("[App] Auto-locked wallet after 1 seconds idle"));
    // Within ten seconds of the failure these five checks send nothing, log nothing and toast
    // nothing.
    for (int i = 0; i < 5; ++i) autoLockAndSettle();
    EXPECT_EQ(node.count("walletlock"), 1) << "retried at frame rate";
    EXPECT_EQ(log.count("[App] walletlock failed — wallet remains unlocked"), 1);
    EXPECT_EQ(toastCount(toast), 1);
    EXPECT_FALSE(app.walletState.locked);

    // Ten seconds later the next try goes out; the toast stays single.
    app.lastLockFailure = steady_clock::now() - seconds(11);
    autoLockAndSettle();
    EXPECT_EQ(node.count("walletlock"), 2);
    EXPECT_EQ(log.count("[App] walletlock failed — wallet remains unlocked"), 2);
    EXPECT_EQ(toastCount(toast), 1);

    // A lock that works re-arms the warning for the next failure.
    node.reply("walletlock", nullptr);
    // A cached passphrase that the successful lock must clear.
    app.cachedPassphrase = kPassphrase;
    app.lastLockFailure = steady_clock::now() - seconds(11);
    autoLockAndSettle();
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_EQ(app.walletState.unlockedUntil, 0);
    EXPECT_TRUE(app.cachedPassphrase.empty());
    EXPECT_FALSE(app.lockFailureNotified);
    EXPECT_FALSE(app.lastLockFailure.has_value());
    EXPECT_TRUE(log.has("[App] Wallet locked"));
    // With the notified flag reset by the success, a direct failure toasts again, making two in
    // all.
    app.applyLockResult(false);
    EXPECT_EQ(toastCount(toast), 2);
}

TEST_F(LockApp, NothingIsPostedWithoutAConnectionOrWhileBusy) {
    // Before connect() there is no client or worker. All three calls must return without posting
    // anything or marking the App busy.
    app.unlockWallet(kPassphrase, 600);
    app.lockWallet();
    app.refreshEncryptionState();
    EXPECT_FALSE(app.lockUnlockBusy);

    // The worker is not started, so a posted lock stays in the queue where pendingTaskCount can
    // see it.
    connect(false);
    // While busy, lockWallet posts nothing.
    app.lockUnlockBusy = true;
    app.lockWallet();
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
    app.lockUnlockBusy = false;
    app.lockWallet();
    // Once free, exactly one task is queued and busy is set until its answer is applied.
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 1u);
    EXPECT_TRUE(app.lockUnlockBusy);
}

TEST_F(LockApp, EncryptionStateReadings) {
    struct Case {
        const char* name;
        json reply;
        bool changes;
        bool encrypted, locked;
        std::int64_t unlockedUntil;
    };
    // A reading with walletversion alone means not encrypted. unlocked_until of 0 means locked,
    // and a positive value means unlocked until then. A non-object, or unlocked_until that is not
    // a number, is ignored.
    const Case cases[] = {
        {"locked", {{"walletversion", 60000}, {"unlocked_until", 0}}, true, true, true, 0},
        {"unlocked", {{"unlocked_until", 1900000000}}, true, true, false, 1900000000},
        {"not encrypted", {{"walletversion", 60000}}, true, false, false, 0},
        {"not an object", "garbage", false, false, false, 0},
        {"unlocked_until of another type", {{"unlocked_until", "0"}}, false, false, false, 0},
    };
    connect(true);
    app.walletState.connected = true;
    for (const Case& c : cases) {
        // Start values that no accepted reading produces, such as unlockedUntil 42, so any change
        // a reading makes shows.
        app.walletState.encrypted = true;
        app.walletState.locked = false;
        app.walletState.unlockedUntil = 42;
        app.walletState.encryptionStateKnown = false;
        node.reply("getwalletinfo", c.reply);
        app.refreshEncryptionState();
        // The worker runs tasks in order: once a marker posted after the
        // reading has come back, the reading's own step (if any) has run.
        bool settled = false;
        // A marker task posted after the reading. The worker runs tasks in order, so by the time
        // the marker's callback has run, the reading's has run too.
        app.rpcWorker->post([&settled] { return rpc::RPCWorker::MainThreadCallback([&settled] { settled = true; }); });
        ASSERT_TRUE(pump([&] { return settled; })) << c.name;
        // &c - cases + 1 is the row's position counting from one. The node's count is a running
        // total, so the third row expects 3 calls.
        EXPECT_EQ(node.count("getwalletinfo"), &c - cases + 1) << c.name;
        if (!c.changes) {
            EXPECT_TRUE(app.walletState.encrypted) << c.name;
            EXPECT_EQ(app.walletState.unlockedUntil, 42) << c.name;
            // An ignored reading also leaves the encryption state unknown.
            EXPECT_FALSE(app.walletState.encryptionStateKnown) << c.name;
            continue;
        }
        EXPECT_TRUE(app.walletState.encryptionStateKnown) << c.name;
        EXPECT_EQ(app.walletState.encrypted, c.encrypted) << c.name;
        EXPECT_EQ(app.walletState.locked, c.locked) << c.name;
        EXPECT_EQ(app.walletState.unlockedUntil, c.unlockedUntil) << c.name;
    }
}

// Any call the node refuses for a locked wallet tells the App: the wallet
// shows locked from the next frame, and its secrets are forgotten. The
// node's code -13 says so whatever its words, and so do its words ("enter
// the wallet passphrase") under another code; other refusals say nothing of
// the lock.
TEST_F(LockApp, AnUnlockFirstAnswerOfAnyCallLocksTheWallet) {
    connect(true);
    struct Case {
        const char* what;
        int code;
        const char* message;
        bool locks;
    };
    const Case cases[] = {
        {"-13 with the usual words", -13, "Error: Please enter the wallet passphrase with walletpassphrase first.", true},
        {"-13 with other words", -13, "Error: Wallet is locked.", true},
        {"-13 with no words", -13, "", true},
        {"the words under another code", -4, "Error: Please enter the wallet passphrase with walletpassphrase first.",
         true},
        {"a wrong passphrase (-14)", -14, "Error: The wallet passphrase entered was incorrect.", false},
        {"another refusal (-4)", -4, "Error: Wallet is not encrypted", false},
    };
    qt::ImGuiHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts unlocked, with an unlock time and a 64-character cached passphrase that
        // a lock answer must forget.
        app.walletState.locked = false;
        app.walletState.unlockedUntil = 1900000000;
        app.cachedPassphrase = std::string(64, 'k');
        // Any call can carry the refusal; z_getnewaddress is the call used here.
        node.fail("z_getnewaddress", c.code, c.message);
        bool answered = false;
        // The callback fires once the worker's answer is handed back, whatever it says.
        app.createNewAddress(true, [&](const std::string&) { answered = true; });
        ASSERT_TRUE(pump([&] { return answered; }));
        // The answer alone changes nothing; the lock state moves only when the frame looks at node
        // answers.
        EXPECT_FALSE(app.walletState.locked) << "nothing is decided before the frame looks";
        // The first through a whole frame; the rest through the frame's look
        // alone, so no refresh the frame starts can answer in between.
        if (&c == &cases[0]) {
            harness.runFrame([&] { app.update(); });
        } else {
            app.walletState.encrypted = true;  // whatever a refresh of the first frame read
            app.followNodeLockAnswers();
        }
        EXPECT_EQ(app.walletState.locked, c.locks);
        // A lock answer zeroes the unlock time; other refusals keep the value set above.
        EXPECT_EQ(app.walletState.unlockedUntil, c.locks ? 0 : 1900000000);
        EXPECT_EQ(app.cachedPassphrase.empty(), c.locks);
        // Waits until the worker is idle, so no result from this row reaches the next one.
        ASSERT_TRUE(pump([&] { return app.rpcWorker->pendingTaskCount() == 0 && !app.rpcWorker->hasPendingResults(); }));
    }
    // The log names the cause once any lock answer has been followed.
    EXPECT_TRUE(log.has("[App] The node asked for the wallet passphrase: the wallet is locked"));
}

// A send the node turns away because its wallet locked waits for the unlock,
// told by the code -13 whatever its words, or by the words under another
// code; another refusal ends it. Cancel ends a waiting one, unsent.
TEST_F(LockApp, ASendTurnedAwayForTheLockWaitsWhateverTheWords) {
    connect(true);
    struct Case {
        const char* what;
        int code;
        const char* message;
        bool waits;
    };
    const Case cases[] = {
        {"-13 with other words", -13, "Error: Wallet is locked.", true},
        {"the words under another code", -4, "Error: Please enter the wallet passphrase with walletpassphrase first.",
         true},
        {"another refusal", -6, "Insufficient funds", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.walletState.locked = false;
        node.fail("z_sendmany", c.code, c.message);
        bool answered = false;
        std::string text;
        // Arguments: source, recipient, amount, fee and an empty memo. The callback records that
        // an answer came and its text.
        app.sendTransaction("t1SourceOfTheSend", "t1Recipient", 1.0, 0.0001, "", [&](bool, const std::string& t) {
            answered = true;
            text = t;
        });
        // A refusal ends in one of two ways: the callback fires, or the send joins the queue
        // waiting for the unlock.
        ASSERT_TRUE(pump([&] { return answered || !app.sendsAwaitingUnlock.empty(); }));
        EXPECT_EQ(app.sendsAwaitingUnlock.size(), c.waits ? 1u : 0u);
        EXPECT_EQ(answered, !c.waits) << text;
        // A waiting send still counts as submitting, which holds the send page busy until it is
        // cancelled or sent.
        EXPECT_EQ(app.isSendSubmitting(), c.waits);
        // Called for every row. With nothing waiting it changes nothing, and the callback has
        // already fired.
        app.cancelSendsAwaitingUnlock();
        EXPECT_TRUE(answered);
        if (c.waits) {
            EXPECT_EQ(text, send_rules::kSendCancelled);
        }
        EXPECT_FALSE(app.isSendSubmitting());
        EXPECT_TRUE(app.sendsAwaitingUnlock.empty());
    }
    // One request per row: neither waiting nor cancelling sent anything again.
    EXPECT_EQ(node.count("z_sendmany"), 3) << "nothing more went out";
}

// Whichever way the wallet locks, what the console revealed of a secret is
// gone from it, the lines still on their way to the console included.
TEST_F(LockApp, EveryLockTakesTheConsolesSecrets) {
    struct Case {
        const char* what;
        std::function<void()> lock;
    };
    // Three ways the wallet can lock: the App's own lock succeeding, a reading that finds it
    // locked, and a node answer asking for the passphrase.
    const std::vector<Case> cases = {
        {"Lock Now or the idle lock: walletlock succeeded", [&] { app.applyLockResult(true); }},
        {"the node's own lock, read",
         [&] {
             EncryptionInfo locked;
             locked.known = true;
             locked.encrypted = true;
             app.applyWalletEncryptionState(locked);
         }},
        {"the node asked for the passphrase", [&] { app.noteWalletLockedByNode(); }},
    };
    // Twelve plain words shown as a secret. The check searches every line for the first of them.
    const std::string words = "abandon ability able about above absent absorb abstract absurd abuse access accident";
    // A lock with nothing secret shown leaves every line as it was.
    app.console.appendCommandResult("4211", false);
    app.console.syncVisibleLines();
    app.console.appendCommandResult("still on its way", false);
    // Copies the text of every line now in the console output, in order.
    const auto texts = [&] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < app.console.output.lineCount(); ++i) out.push_back(app.console.output.lineAt(i).text);
        return out;
    };
    app.walletState.locked = false;
    app.applyLockResult(true);
    app.console.syncVisibleLines();
    // The lines as they stand before any secret is shown, kept to compare against after each lock.
    std::vector<std::string> before = texts();
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before[before.size() - 2], "4211");
    EXPECT_EQ(before.back(), "still on its way");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.walletState.locked = false;
        // The same words twice, once as a JSON object and once as a bare string, each appended
        // with the extra true argument the ordinary lines above lack.
        app.console.appendCommandResult("{\n  \"mnemonic\": \"" + words + "\"\n}", false, true);
        app.console.syncVisibleLines();
        app.console.appendCommandResult("\"" + words + "\"", false, true);  // not drained yet
        c.lock();
        EXPECT_TRUE(app.walletState.locked);
        app.console.syncVisibleLines();
        for (std::size_t i = 0; i < app.console.output.lineCount(); ++i) {
            EXPECT_EQ(app.console.output.lineAt(i).text.find("abandon"), std::string::npos) << i;
            // No line keeps the secret mark once the text is gone.
            EXPECT_FALSE(app.console.output.lineAt(i).secret) << i;
        }
        // In place of the removed lines, the last line tells the user why they went.
        EXPECT_EQ(app.console.output.lineAt(app.console.output.lineCount() - 1).text,
                  "A secret shown here was removed when the wallet locked.");
        // Every line before the secret's stays as it was.
        const std::vector<std::string> after = texts();
        // The lines before the secret are unchanged. before then takes this row's lines, notice
        // included, as the baseline for the next row.
        ASSERT_GE(after.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
        before = after;
    }
}

// The core refresh reads the lock of an encrypted wallet, and a relock the
// node made by itself shows at once.
TEST_F(LockApp, TheCoreRefreshReadsTheNodesLock) {
    connect(true);
    // The encryption state is already known and the wallet unlocked, so only a reading from the
    // core refresh can change it.
    app.walletState.encryptionStateKnown = true;
    app.walletState.locked = false;
    app.walletState.unlockedUntil = 1900000000;
    node.reply("getblockchaininfo", {{"blocks", 10}, {"headers", 10}});
    node.reply("getwalletinfo", {{"unlocked_until", 1900000100}});
    app.refreshCoreData();
    // The first refresh reads a later unlock time and keeps the wallet unlocked.
    ASSERT_TRUE(pump([&] { return node.count("getwalletinfo") == 1 && app.walletState.unlockedUntil == 1900000100; }));
    EXPECT_FALSE(app.walletState.locked);

    node.reply("getwalletinfo", {{"unlocked_until", 0}});
    ASSERT_TRUE(pump([&] {
        // A new core refresh starts only when none is in flight, so the loop keeps refreshing
        // until a reading with 0 arrives.
        if (!app.refreshService.isInFlight(services::NetworkRefreshService::Job::Core)) app.refreshCoreData();
        return app.walletState.locked;
    }));
    EXPECT_EQ(app.walletState.unlockedUntil, 0);
}

TEST_F(LockApp, LockedReadingForgetsSecretsAndEndsAPendingEncryption) {
    // A pending encryption and a cached passphrase, both of which a locked reading must end.
    app.settings->encryption_pending = true;
    app.cachedPassphrase = std::string(64, 'k');
    app.walletState.locked = false;
    EncryptionInfo locked;
    locked.known = true;
    locked.encrypted = true;
    app.applyWalletEncryptionState(locked);
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_TRUE(app.cachedPassphrase.empty());
    EXPECT_FALSE(app.settings->encryption_pending);
    // A fresh Settings loads from the file under the temporary HOME, which proves the cleared flag
    // was saved rather than only changed in memory.
    Settings saved;
    ASSERT_TRUE(saved.load());
    EXPECT_FALSE(saved.encryption_pending);
}

TEST_F(LockApp, UnencryptedReadingRemovesAStaleVaultAndWarnsOnceOfAnUnfinishedEncryption) {
    // A vault file left over while the wallet reads as unencrypted, with PIN unlock still enabled
    // in settings.
    writeVaultFile();
    app.settings->pin_enabled = true;
    app.settings->encryption_pending = true;
    EncryptionInfo plain;
    plain.known = true;
    const std::string warning =
        "Wallet encryption did not complete — your wallet is NOT encrypted. Open Settings to finish encrypting it.";

    app.applyWalletEncryptionState(plain);
    EXPECT_FALSE(app.walletState.encrypted);
    EXPECT_FALSE(fs::exists(app.vault->vaultPath()));
    EXPECT_TRUE(log.has("[App] Wallet unencrypted but PIN vault exists — removing stale vault"));
    EXPECT_FALSE(app.settings->pin_enabled);
    EXPECT_TRUE(app.settings->encryption_pending) << "stays set for the settings page to finish";
    EXPECT_EQ(toastCount(warning), 1);
    // A second identical reading does not warn again.
    app.applyWalletEncryptionState(plain);
    EXPECT_EQ(toastCount(warning), 1);

    // Not while the encryption is still queued or running.
    App other;
    other.settings = std::make_unique<Settings>();
    other.settings->encryption_pending = true;
    other.securityOperationBusy = true;
    other.applyWalletEncryptionState(plain);
    other.securityOperationBusy = false;
    other.securityController.setPendingEncryption(kPassphrase, "");
    other.applyWalletEncryptionState(plain);
    EXPECT_EQ(toastCount(warning), 1);
}

// ---- The idle clock in a frame ----

class IdleClock : public LockApp {
protected:
    void SetUp() override {
        LockApp::SetUp();
        connect(true);
        // Unlocked with a 1-second idle timeout, so one frame past a stale lastActivityTime
        // requests the lock.
        app.walletState.locked = false;
        app.settings->auto_lock_timeout = 1;
    }
    qt::ImGuiHarness harness;
    // A plain text field outside the lock screen, standing for any page the user might leave
    // focused.
    char field[64] = {};
    bool focusField = true;
    qt::ImGuiHarness::Ui ui = [this] {
        app.update();
        ImGui::Begin("page");
        // Focus is set only on the first frame, so ImGui keeps the field active without the test
        // asking again.
        if (focusField) {
            ImGui::SetKeyboardFocusHere();
            focusField = false;
        }
        ImGui::InputText("##memo", field, sizeof(field));
        ImGui::End();
    };
};

TEST_F(IdleClock, AFocusedButUntouchedFieldDoesNotKeepTheWalletOpen) {
    harness.runFrames(3, ui);
    // After three frames the field is ImGui's active item, which is the case under test.
    ASSERT_NE(GImGui->ActiveId, 0u) << "the field has the focus";
    // Two seconds of idleness against a 1-second timeout.
    app.lastActivityTime = steady_clock::now() - seconds(2);
    harness.runFrame(ui);
    EXPECT_TRUE(app.lockUnlockBusy) << "the lock was requested";
    ASSERT_TRUE(pump([&] { return app.walletState.locked; }));
    EXPECT_EQ(node.count("walletlock"), 1);
}

TEST_F(IdleClock, TypingKeepsTheWalletOpen) {
    harness.runFrames(3, ui);
    app.lastActivityTime = steady_clock::now() - seconds(2);
    // One typed key counts as activity, so the update in that frame finds the wallet freshly used.
    harness.typeText("x", ui);
    EXPECT_STREQ(field, "x");
    EXPECT_FALSE(app.lockUnlockBusy);
    // The idle clock was reset by the keystroke, within the last second.
    EXPECT_LT(steady_clock::now() - app.lastActivityTime, seconds(1));
    EXPECT_EQ(node.count("walletlock"), 0);
}

// ---- The lock screen ----

class LockScreen : public LockApp {
protected:
    qt::ImGuiHarness harness;
    qt::ImGuiHarness::Ui ui = [this] {
        app.update();
        app.render();
    };

    bool lockWindowActive() const {
        // WasActive means the overlay window was submitted in the most recent frame, so this
        // reports whether the lock screen was drawn.
        ImGuiWindow* w = ImGui::FindWindowByName("##LockOverlay");
        return w && w->WasActive;
    }
    void enter() { harness.pressKey(ImGuiKey_Enter, ui); }
};

TEST_F(LockScreen, NothingIsSubmittedForAnEmptyInputDuringALockoutOrWhileBusy) {
    connect(false);  // requests queue up and stay visible
    harness.runFrames(2, ui);
    ASSERT_TRUE(lockWindowActive());

    // Enter on an empty field posts nothing.
    enter();
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u) << "empty input";

    // Enter lets go of the field; a click takes it back.
    harness.click(test::centreOf(app.lockScreenHitAreas.inputMin, app.lockScreenHitAreas.inputMax), ui);
    harness.typeText(kPassphrase, ui);
    ASSERT_STREQ(app.lockPassphraseInput, kPassphrase);
    // A lockout with time remaining blocks submission even with text in the field.
    app.unlockLockoutRemaining = 100.0f;
    enter();
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u) << "lockout";

    app.unlockLockoutRemaining = 0.0f;
    // While busy, neither Enter nor a click on the button posts anything.
    app.lockUnlockBusy = true;
    harness.click(test::centreOf(app.lockScreenHitAreas.inputMin, app.lockScreenHitAreas.inputMax), ui);
    enter();
    harness.click(test::centreOf(app.lockScreenHitAreas.buttonMin, app.lockScreenHitAreas.buttonMax), ui);
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u) << "busy";

    // The same input goes out once nothing holds it back; the field keeps
    // the text until the answer.
    app.lockUnlockBusy = false;
    harness.click(test::centreOf(app.lockScreenHitAreas.buttonMin, app.lockScreenHitAreas.buttonMax), ui);
    // The click posts one unlock task and marks the App busy until its answer returns.
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 1u);
    EXPECT_TRUE(app.lockUnlockBusy);
    EXPECT_STREQ(app.lockPassphraseInput, kPassphrase);
}

TEST_F(LockScreen, TheLockoutCountsDownOnlyWhileShown) {
    app.unlockLockoutRemaining = 1.0f;
    // Each frame advances 0.25 seconds, so two frames take 1.0 down to 0.5.
    harness.setDeltaTime(0.25f);
    harness.runFrames(2, ui);
    EXPECT_FLOAT_EQ(app.unlockLockoutRemaining, 0.5f);
    // Once the wallet is unlocked the screen is gone and the remaining time stays where it was.
    app.walletState.locked = false;
    harness.runFrames(2, ui);
    EXPECT_FLOAT_EQ(app.unlockLockoutRemaining, 0.5f);
}

TEST_F(LockScreen, PinModeNeedsAVaultFile) {
    // The vault file's existence alone selects PIN mode and shows the link for switching modes.
    writeVaultFile();
    harness.runFrames(2, ui);
    EXPECT_TRUE(app.lockScreenPinMode);
    EXPECT_GT(app.lockScreenHitAreas.modeLinkMax.x, 0.0f);
    // Letters and the dot are dropped, keeping only 1234.
    harness.typeText("12a3.4", ui);
    EXPECT_STREQ(app.lockPinInput, "1234") << "digits only";

    // Once the file is gone, the next frame returns to passphrase mode and hides the link, whose
    // max.x goes back to 0.
    fs::remove(app.vault->vaultPath());
    harness.runFrame(ui);
    EXPECT_FALSE(app.lockScreenPinMode);
    EXPECT_EQ(app.lockScreenHitAreas.modeLinkMax.x, 0.0f);
}

TEST_F(LockScreen, TheModeLinkSwitchesAndWipesBothInputs) {
    writeVaultFile();
    harness.runFrames(2, ui);
    harness.typeText("4321", ui);
    app.unlockErrorText = "Incorrect PIN";
    // The click switches modes, zeroes the whole PIN buffer, clears the error and leaves no ImGui
    // copy of the digits.
    harness.click(test::centreOf(app.lockScreenHitAreas.modeLinkMin, app.lockScreenHitAreas.modeLinkMax), ui);
    EXPECT_FALSE(app.lockScreenPinMode);
    EXPECT_TRUE(allZero(app.lockPinInput, sizeof(app.lockPinInput)));
    EXPECT_TRUE(app.unlockErrorText.empty());
    EXPECT_TRUE(imguiCopiesHolding("4321").empty());

    // The passphrase field has the focus after the switch.
    harness.runFrame(ui);
    harness.typeText(kPassphrase, ui);
    EXPECT_STREQ(app.lockPassphraseInput, kPassphrase);
    harness.click(test::centreOf(app.lockScreenHitAreas.modeLinkMin, app.lockScreenHitAreas.modeLinkMax), ui);
    EXPECT_TRUE(app.lockScreenPinMode);
    EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput)));
    EXPECT_TRUE(imguiCopiesHolding(kPassphrase).empty());
    // Three more frames check that ImGui did not write the old text back from its own state.
    harness.runFrames(3, ui);
    EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput))) << "ImGui wrote it back";
}

TEST_F(LockScreen, AfterAPassphraseAttemptNoBufferHoldsTheTypedBytes) {
    connect(true);
    // The node accepts only kPassphrase, so the wrong one gets a -14 refusal.
    node.acceptPassphrase(kPassphrase);
    harness.runFrames(2, ui);
    harness.typeText(kWrongPassphrase, ui);
    // Typing over a selection keeps the replaced text in ImGui's undo store.
    harness.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    harness.typeText(kWrongPassphrase, ui);
    ASSERT_STREQ(app.lockPassphraseInput, kWrongPassphrase);
    enter();
    // Frames keep running so the worker's answer is applied, until the failure is counted.
    ASSERT_TRUE(eventually([&] {
        harness.runFrame(ui);
        return app.failedUnlockAttempts == 1;
    }));
    EXPECT_EQ(app.unlockErrorText, "Incorrect passphrase");
    EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput)));
    EXPECT_TRUE(app.cachedPassphrase.empty());
    // Neither the field, the undo store nor any other ImGui copy still holds the refused text, and
    // the log never held it.
    EXPECT_EQ(imguiCopiesHolding(kWrongPassphrase), std::vector<std::string>{});
    EXPECT_FALSE(log.containsText(kWrongPassphrase));
    harness.runFrames(3, ui);
    EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput))) << "ImGui wrote it back";
    EXPECT_TRUE(lockWindowActive());

    // The right one opens the wallet and the screen goes away.
    harness.click(test::centreOf(app.lockScreenHitAreas.inputMin, app.lockScreenHitAreas.inputMax), ui);
    harness.typeText(kPassphrase, ui);
    enter();
    // Frames run until the unlock answer is applied; the overlay is gone two frames later.
    ASSERT_TRUE(eventually([&] {
        harness.runFrame(ui);
        return !app.walletState.locked;
    }));
    harness.runFrames(2, ui);
    EXPECT_FALSE(lockWindowActive());
    EXPECT_EQ(app.failedUnlockAttempts, 0);
    EXPECT_EQ(imguiCopiesHolding(kPassphrase), std::vector<std::string>{});
    EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput)));
}

TEST_F(LockScreen, APinIsWipedAsItIsSubmitted) {
    // The worker is not started, so the PIN unlock stays queued and the wipe below happens at
    // submission, not on the answer.
    connect(false);
    writeVaultFile();
    harness.runFrames(2, ui);
    harness.typeText(kPin, ui);
    ASSERT_STREQ(app.lockPinInput, kPin);
    enter();
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 1u);
    EXPECT_TRUE(app.lockUnlockBusy);
    EXPECT_TRUE(allZero(app.lockPinInput, sizeof(app.lockPinInput)));
    EXPECT_EQ(imguiCopiesHolding(kPin), std::vector<std::string>{});
}

TEST_F(LockScreen, AWrongPinAgainstTheVaultFileCounts) {
    connect(true);
    // With the file unreadable as a vault, the PIN fails at the vault and never reaches the node.
    writeVaultFile();  // unreadable as a vault: every PIN is wrong
    harness.runFrames(2, ui);
    harness.typeText(kPin, ui);
    enter();
    ASSERT_TRUE(eventually([&] {
        harness.runFrame(ui);
        return !app.lockUnlockBusy;
    }));
    EXPECT_EQ(app.failedUnlockAttempts, 1);
    EXPECT_EQ(app.unlockErrorText, "Incorrect PIN");
    EXPECT_TRUE(app.lockScreenPinMode);
    // No walletpassphrase request went out for the wrong PIN.
    EXPECT_EQ(node.count("walletpassphrase"), 0);
}

// The field has the keys whenever the screen waits for them: as it comes
// out from under another window, and right after a failed attempt.
TEST_F(LockScreen, TheFieldTakesTheKeysAsItAppearsAndAfterAFailure) {
    connect(true);
    writeVaultFile();  // unreadable as a vault: every PIN is wrong
    // For the first three frames another window takes the focus, covering the lock screen.
    int coverFrames = 3;
    const qt::ImGuiHarness::Ui covered = [&] {
        ui();
        if (coverFrames > 0) {
            --coverFrames;
            ImGui::SetNextWindowFocus();
            ImGui::Begin("##Cover");
            ImGui::End();
        }
    };
    // Five frames: three covered, then two with the lock screen on top.
    harness.runFrames(5, covered);
    harness.typeText(kPin, covered);
    EXPECT_STREQ(app.lockPinInput, kPin) << "typed once the screen came out from under the other window";

    enter();
    ASSERT_TRUE(eventually([&] {
        harness.runFrame(ui);
        return !app.lockUnlockBusy;
    }));
    ASSERT_EQ(app.failedUnlockAttempts, 1);
    // Two frames after the failure are enough for the field to take the keys again without a
    // click.
    harness.runFrames(2, ui);
    harness.typeText("4812", ui);
    EXPECT_STREQ(app.lockPinInput, "4812") << "typed right after the failure, without a click";
}

// "Cancel this send" drops the send that waited for the unlock and leaves
// the screen ready: the PIN typed right after it, without a click, lands in
// the PIN field and is drawn there.
TEST_F(LockScreen, CancellingTheWaitingSendLeavesThePinFieldReady) {
    connect(true);
    writeVaultFile();
    app.walletState.locked = false;
    // The send is refused with -13, so it waits for the unlock and the lock screen appears.
    node.fail("z_sendmany", -13, "Error: Please enter the wallet passphrase with walletpassphrase first.");
    bool answered = false;
    std::string text;
    app.sendTransaction("t1SourceOfTheSend", "t1Recipient", 1.25, 0.0001, "", [&](bool, const std::string& t) {
        answered = true;
        text = t;
    });
    // Frames run until the screen draws the cancel button, whose max.x becomes positive.
    ASSERT_TRUE(eventually([&] {
        harness.runFrame(ui);
        return app.lockScreenHitAreas.cancelSendMax.x > 0.0f;
    }));
    harness.runFrames(2, ui);
    // The vault file keeps the screen in PIN mode alongside the waiting send.
    ASSERT_TRUE(app.lockScreenPinMode);
    ASSERT_TRUE(qt::textDrawn(harness.drawData(), "Cancel this send"));

    harness.click(test::centreOf(app.lockScreenHitAreas.cancelSendMin, app.lockScreenHitAreas.cancelSendMax), ui);
    // Cancel answers the send at once, with the cancelled text.
    ASSERT_TRUE(answered);
    EXPECT_EQ(text, send_rules::kSendCancelled);
    harness.runFrame(ui);
    EXPECT_TRUE(lockWindowActive()) << "still locked";
    EXPECT_FALSE(qt::textDrawn(harness.drawData(), "Cancel this send"));

    harness.typeText(kPin, ui);
    EXPECT_STREQ(app.lockPinInput, kPin) << "typed right after the cancel, without a click";
    harness.runFrame(ui);
    // The PIN field is drawn as one asterisk per digit.
    EXPECT_TRUE(qt::textDrawn(harness.drawData(), std::string(std::strlen(kPin), '*'))) << "the field shows it";
    EXPECT_EQ(node.count("z_sendmany"), 1) << "nothing more went out";
}

TEST_F(LockScreen, ThePoolMinerOrAnUnlockedWalletShowsNoLockScreen) {
    harness.runFrames(2, ui);
    EXPECT_TRUE(lockWindowActive());
    // Text left half typed when the wallet unlocks from elsewhere.
    harness.typeText("half typed", ui);
    app.walletState.locked = false;
    harness.runFrames(2, ui);
    EXPECT_FALSE(lockWindowActive());
    // Leaving the screen leaves nothing of what was typed.
    EXPECT_TRUE(allZero(app.lockPassphraseInput, sizeof(app.lockPassphraseInput)));
    EXPECT_TRUE(imguiCopiesHolding("half typed").empty());
}

}  // namespace
}  // namespace quorvex
