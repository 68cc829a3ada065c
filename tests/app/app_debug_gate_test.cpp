// The credential gate: its path and lockout by tables, the worker checks
// with fake gateways, and App::verifyDebugCredential against a stand-in node
// and a real PIN vault: the answers, the lockout that keeps the vault and the
// node untouched, and the encryption-state refresh after a right passphrase.
// Then the gate in front of the secrets, drawn in a headless ImGui and used
// with the keyboard alone: asked first on an encrypted wallet, a wrong PIN
// counted toward the lockout, an unencrypted wallet let through at once.
#include "app/app.h"
#include "app/debug_gate.h"

#include "../rpc/test_node.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/overlay_dialog.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using json = nlohmann::json;
using debug_gate::Path;

constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kPin = "305917";
// One second in nanoseconds, the unit of the lockout's `untilNs` and of the injected steady clock.
constexpr std::int64_t kSecond = 1000000000;

// ---- Path and lockout ----

TEST(DebugGateRules, Path) {
    struct Case {
        const char* what;
        debug_gate::Facts facts;
        Path path;
    };
    // hasCallback, lockedOut, vaultExists, encrypted, hasWorker, hasClient
    const Case cases[] = {
        {"no callback", {false, false, true, true, true, true}, Path::Nothing},
        {"no callback, locked out", {false, true, false, true, true, true}, Path::Nothing},
        {"locked out", {true, true, true, true, true, true}, Path::Refuse},
        {"locked out, unencrypted", {true, true, false, false, true, true}, Path::Refuse},
        {"vault", {true, false, true, true, true, true}, Path::Pin},
        {"stale vault of an unencrypted wallet", {true, false, true, false, true, false}, Path::Pin},
        {"vault without worker", {true, false, true, true, false, true}, Path::Refuse},
        {"unencrypted, no vault", {true, false, false, false, false, false}, Path::AnswerTrue},
        {"encrypted", {true, false, false, true, true, true}, Path::Passphrase},
        {"encrypted, no worker", {true, false, false, true, false, true}, Path::Refuse},
        {"encrypted, no client", {true, false, false, true, true, false}, Path::Refuse},
    };
    // The rows fix the order of precedence. No callback means Nothing, even when locked out. A
    // lockout refuses, even on an unencrypted wallet. An existing vault means the PIN path
    // whatever the encryption, and it needs a worker but no client. An unencrypted wallet without
    // a vault answers true with neither worker nor client. An encrypted wallet needs both a worker
    // and a client.
    for (const Case& c : cases) EXPECT_EQ(debug_gate::choosePath(c.facts), c.path) << c.what;
}

// Four failures leave the gate open. The fifth locks it for 2 s, and a sixth at the moment that
// lock ends locks it for 4 s (until t0+6 s). The end instant itself is no longer locked. A right
// answer resets the count, so the next failure counts as the first again.
TEST(DebugGateRules, LockoutDoublesFromTheLimitAndARightAnswerClearsIt) {
    const lock_rules::LockoutPolicy policy;  // 5 attempts, 2 s
    debug_gate::Lockout lockout;
    const std::int64_t t0 = 100 * kSecond;
    for (int i = 1; i <= 4; ++i) {
        debug_gate::recordAnswer(lockout, false, t0, policy);
        EXPECT_FALSE(debug_gate::lockedOut(lockout, t0)) << i;
    }
    debug_gate::recordAnswer(lockout, false, t0, policy);  // fifth: 2 s
    EXPECT_TRUE(debug_gate::lockedOut(lockout, t0 + 2 * kSecond - 1));
    EXPECT_FALSE(debug_gate::lockedOut(lockout, t0 + 2 * kSecond));
    debug_gate::recordAnswer(lockout, false, t0 + 2 * kSecond, policy);  // sixth: 4 s
    EXPECT_TRUE(debug_gate::lockedOut(lockout, t0 + 6 * kSecond - 1));
    EXPECT_FALSE(debug_gate::lockedOut(lockout, t0 + 6 * kSecond));
    debug_gate::recordAnswer(lockout, true, t0 + 6 * kSecond, policy);
    EXPECT_EQ(lockout.failures, 0);
    debug_gate::recordAnswer(lockout, false, t0 + 7 * kSecond, policy);
    EXPECT_FALSE(debug_gate::lockedOut(lockout, t0 + 7 * kSecond));
}

TEST(DebugGateRules, SecretsAskOnAnEncryptedWalletAndTheLockoutCountsWholeSeconds) {
    // Only an encrypted wallet asks before a secret; the gate follows the wallet's encryption, not
    // which secret is asked for.
    EXPECT_TRUE(debug_gate::asksBeforeSecret(true));
    EXPECT_FALSE(debug_gate::asksBeforeSecret(false));
    EXPECT_STREQ(debug_gate::secretTitleKey(debug_gate::Secret::SeedPhrase), "seed_backup_title");
    EXPECT_STREQ(debug_gate::secretTitleKey(debug_gate::Secret::PrivateKey), "export_private_key");
    EXPECT_STREQ(debug_gate::secretTitleKey(debug_gate::Secret::AllKeys), "export_keys_title");
    EXPECT_STREQ(debug_gate::secretTitleKey(debug_gate::Secret::KeyBackup), "backup_title");
    // The warning follows what the secret allows: only a viewing key's is
    // that it shows without spending.
    using debug_gate::Secret;
    using debug_gate::SecretKind;
    // Every secret except `ViewingKey` must map to a spending kind, including `ConsoleCommand`.
    for (const Secret secret : {Secret::SeedPhrase, Secret::PrivateKey, Secret::AllKeys, Secret::KeyBackup,
                                Secret::ViewingKey, Secret::ConsoleCommand}) {
        const SecretKind kind = debug_gate::secretKindOf(secret);
        EXPECT_EQ(kind == SecretKind::Viewing, secret == Secret::ViewingKey) << static_cast<int>(secret);
    }
    EXPECT_STREQ(debug_gate::secretWarningKey(SecretKind::Spending), "secret_gate_warning");
    EXPECT_STREQ(debug_gate::secretWarningKey(SecretKind::Viewing), "secret_gate_viewing_warning");

    debug_gate::Lockout lockout;
    const std::int64_t t0 = 100 * kSecond;
    // With no lockout set, zero seconds are left.
    EXPECT_EQ(debug_gate::lockoutSecondsLeft(lockout, t0), 0);
    lockout.untilNs = t0 + 2 * kSecond;
    EXPECT_EQ(debug_gate::lockoutSecondsLeft(lockout, t0), 2);
    // 2 s minus (1 s + 1 ns) leaves 1 s − 1 ns, which is reported as 1: partial seconds count up.
    EXPECT_EQ(debug_gate::lockoutSecondsLeft(lockout, t0 + kSecond + 1), 1) << "rounded up";
    EXPECT_EQ(debug_gate::lockoutSecondsLeft(lockout, t0 + 2 * kSecond), 0);
}

// ---- Worker checks with fakes ----

class FakeVault final : public PinVaultReader {
public:
    // Always reports that a vault exists, so `checkPin` reaches `retrieve`; `reads` counts every
    // attempt to read it.
    bool exists() override { return true; }
    bool retrieve(const std::string& pin, std::string& passphrase) override {
        ++reads;
        if (pin != kPin) return false;
        passphrase = kPassphrase;
        return true;
    }
    int reads = 0;
};

// Only `unlockWallet` is real: it counts calls, keeps the timeout it was given and accepts only
// `kPassphrase`. The other gateway calls always fail.
class FakeNode final : public services::WalletSecurityController::RpcGateway {
public:
    bool unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) override {
        ++calls;
        seenTimeout = timeoutSeconds;
        if (passphrase == kPassphrase) return true;
        error = "Error: The wallet passphrase entered was incorrect.";
        return false;
    }
    bool encryptWallet(const std::string&, std::string&) override { return false; }
    bool exportWallet(const std::string&, int, std::string&) override { return false; }
    bool importWallet(const std::string&, int, std::string&) override { return false; }
    int calls = 0;
    int seenTimeout = 0;
};

// One fake vault and one fake node serve every row, so the counts checked after the loop add up
// across all rows.
TEST(DebugGateChecks, AnswerAndWipeTheCredential) {
    FakeVault vault;
    FakeNode node;
    struct Case {
        const char* what;
        bool pinPath;
        const char* credential;
        bool connected;
        bool answer;
    };
    const Case cases[] = {
        {"right PIN", true, kPin, true, true},
        {"wrong PIN", true, "111111", true, false},
        {"passphrase typed as the PIN", true, kPassphrase, true, false},
        {"right passphrase", false, kPassphrase, true, true},
        {"wrong passphrase", false, "marble quarry whisper", true, false},
        {"right passphrase, not connected", false, kPassphrase, false, false},
    };
    for (const Case& c : cases) {
        std::string credential = c.credential;
        const bool answer = c.pinPath ? debug_gate::checkPin(credential, &vault)
                                      : debug_gate::checkPassphrase(credential, 1800, c.connected, node);
        EXPECT_EQ(answer, c.answer) << c.what;
        // Both checks wipe the caller's credential string whether the answer is right or wrong.
        EXPECT_TRUE(credential.empty()) << c.what;
    }
    // Three PIN rows, three reads: a passphrase typed as the PIN still costs one read. Two node
    // calls come from the two connected passphrase rows; the unconnected row never calls the node.
    EXPECT_EQ(vault.reads, 3);
    EXPECT_EQ(node.calls, 2);  // none without a connection
    EXPECT_EQ(node.seenTimeout, 1800);
    std::string pin = kPin;
    // A null vault answers false.
    EXPECT_FALSE(debug_gate::checkPin(pin, nullptr));
}

// ---- The App ----

// A stand-in node that accepts one passphrase and counts what it is asked.
class GateNode {
public:
    // Wraps a `TestNode` whose handler is `answer`, so every request is recorded by the `TestNode`
    // and answered here.
    GateNode()
        : node_([this](const rpc::test::SeenRequest& request, httplib::Response& res) { answer(request, res); }) {}

    int count(const std::string& method) const {
        int n = 0;
        for (const auto& m : node_.methods()) n += m == method ? 1 : 0;
        return n;
    }
    // Returns the params of the last request with this method, or nothing if that method was never
    // called.
    std::optional<json> lastParams(const std::string& method) const {
        std::optional<json> found;
        for (const auto& r : node_.requests()) {
            if (r.method == method) found = r.params;
        }
        return found;
    }
    std::string port() const { return node_.port(); }

private:
    void answer(const rpc::test::SeenRequest& request, httplib::Response& res) {
        if (request.method == "walletpassphrase") {
            // Accepts only when the first param is the fixture passphrase; anything else gets HTTP
            // 500 with a JSON-RPC error body carrying the node's incorrect-passphrase message.
            if (request.params.is_array() && !request.params.empty() && request.params[0] == kPassphrase) {
                rpc::test::TestNode::reply(res, nullptr);
            } else {
                rpc::test::TestNode::replyRaw(res, 500,
                                              json{{"result", nullptr},
                                                   {"error", {{"code", -14}, {"message", "Error: The wallet passphrase entered was incorrect."}}},
                                                   {"id", "x"}}
                                                  .dump());
            }
            return;
        }
        if (request.method == "getwalletinfo") {
            // A wallet-info reply with an `unlocked_until` value, for the App to read after an
            // unlock.
            rpc::test::TestNode::reply(res, json{{"walletversion", 60000}, {"unlocked_until", 1999999999}});
            return;
        }
        // Every other method, `walletlock` included, gets the generic getinfo reply, which is
        // enough for the calls to succeed.
        rpc::test::TestNode::reply(res, rpc::test::TestNode::getinfo());
    }

    rpc::test::TestNode node_;
};

class DebugGate : public ::testing::Test {
protected:
    // Each test starts with fresh settings and a vault on the active wallet file inside the
    // temporary home.
    void SetUp() override {
        app.settings = std::make_unique<Settings>();
        app.settings->auto_lock_timeout = 900;
        app.vault = std::make_unique<SecureVault>(app.settings->active_wallet_file);
        // The App's steady clock reads `now`, so tests move through a lockout by changing `now`
        // instead of sleeping.
        app.setSteadyClockForTesting([this] { return now; });
    }
    void TearDown() override {
        // Stops the worker thread only if a test created one.
        if (app.rpcWorker) app.rpcWorker->stop();
    }

    void connect(GateNode& node) {
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", node.port(), "u", "p"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        app.walletState.connected = true;
    }

    // The answer of one check, carried to its end; nothing when no answer came.
    std::optional<bool> verify(const std::string& credential) {
        // The callback may run at once or later from a drained worker result; the loop drains
        // results on this thread until an answer arrives or 60 s pass.
        std::optional<bool> answer;
        app.verifyDebugCredential(credential, [&answer](bool ok) { answer = ok; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            if (app.rpcWorker) app.rpcWorker->drainResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return answer;
    }

    // Declared before `app`, so the temporary home is in place before the App and its settings are
    // built.
    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    std::int64_t now = 1000 * kSecond;

public:
    App app;
};

TEST_F(DebugGate, UnencryptedWithoutVaultAnswersTrueAtOnce) {
    // A posted task would remain in `pendingTaskCount`; the zero below shows the answer came
    // without the worker.
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();  // never started: a posted task would stay
    bool answered = false;
    app.verifyDebugCredential("anything at all", [&](bool ok) { answered = ok; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
}

TEST_F(DebugGate, EmptyCallbackDoesNothing) {
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.walletState.encrypted = true;
    // An empty callback posts nothing on the passphrase path, nor, once a vault exists, on the PIN
    // path.
    app.verifyDebugCredential(kPassphrase, {});
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    app.verifyDebugCredential(kPin, {});
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
}

TEST_F(DebugGate, PinPathWithAVaultEvenWhenUnencrypted) {
    GateNode node;
    connect(node);
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    app.walletState.encrypted = false;  // a stale vault still takes the PIN path
    EXPECT_EQ(verify(kPin), true);
    EXPECT_EQ(verify(kPassphrase), false);  // the passphrase in place of the PIN
    // The PIN path answers from the vault alone: the node sees neither an unlock nor a wallet-info
    // read.
    EXPECT_EQ(node.count("walletpassphrase"), 0);
    EXPECT_EQ(node.count("getwalletinfo"), 0);
}

TEST_F(DebugGate, WrongPassphrasesLockTheGateOutWithoutReachingTheNode) {
    GateNode node;
    connect(node);
    app.walletState.encrypted = true;
    app.walletState.locked = true;
    // Each of the five wrong passphrases reaches the node, which has the final say.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(verify("marble quarry whisper"), false) << i;
    EXPECT_EQ(node.count("walletpassphrase"), 5);

    // Fifth failure: 2 s in which even the right passphrase is refused at once.
    bool answered = true;
    app.verifyDebugCredential(kPassphrase, [&](bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    now += 2 * kSecond - 1;
    // One nanosecond before the lock ends, the right passphrase is still refused. `value_or(true)`
    // makes a missing answer fail the check, and the unchanged node count shows the node was not
    // asked.
    EXPECT_EQ(verify(kPassphrase).value_or(true), false);
    EXPECT_EQ(node.count("walletpassphrase"), 5);

    // Sixth failure: 4 s.
    now += 1;
    EXPECT_EQ(verify("marble quarry whisper"), false);
    EXPECT_EQ(node.count("walletpassphrase"), 6);
    now += 4 * kSecond - 1;
    EXPECT_EQ(verify(kPassphrase), false);
    EXPECT_EQ(node.count("walletpassphrase"), 6);

    now += 1;
    // No wallet-info read so far: on a locked wallet the right answer does not lead to one.
    EXPECT_EQ(node.count("getwalletinfo"), 0);
    EXPECT_EQ(verify(kPassphrase), true);
    EXPECT_EQ(app.debugGateLockout.failures, 0);
    const std::optional<json> params = node.lastParams("walletpassphrase");
    ASSERT_TRUE(params);
    EXPECT_EQ((*params)[1], 1800);  // the unlock duration rule

    // The wallet was locked before the check: the right answer locks it again
    // at once instead of leaving it unlocked for the unlock duration.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The relock is posted after the answer, so the test waits, within 30 s, first for
    // `walletlock` to reach the node and then for `lockUnlockBusy` to clear.
    while (node.count("walletlock") == 0 && std::chrono::steady_clock::now() < deadline) {
        app.rpcWorker->drainResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    while (app.lockUnlockBusy && std::chrono::steady_clock::now() < deadline) {
        app.rpcWorker->drainResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(node.count("walletlock"), 1);
    EXPECT_TRUE(app.walletState.locked);

    // An unlocked wallet stays unlocked; the App reads its state so the idle
    // auto-lock covers the new unlock time.
    app.walletState.locked = false;
    EXPECT_EQ(verify(kPassphrase), true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (node.count("getwalletinfo") == 0 && std::chrono::steady_clock::now() < until) {
        app.rpcWorker->drainResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(node.count("getwalletinfo"), 1);
    // Still one `walletlock`: a wallet that was unlocked before the check is not locked again.
    EXPECT_EQ(node.count("walletlock"), 1);
}

TEST_F(DebugGate, PinPathWithoutWorkerRefusesWithoutCounting) {
    // No worker: the PIN path refuses without reading, and that is no failure.
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    // With no worker the callback still answers, with false.
    app.verifyDebugCredential(kPin, [](bool ok) { EXPECT_FALSE(ok); });
    EXPECT_EQ(app.debugGateLockout.failures, 0);
}

// ---- The gate in front of the secrets ----

class SecretGate : public DebugGate {
protected:
    void SetUp() override {
        DebugGate::SetUp();
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::detail::ResetOverlayState();
        app.walletState.connected = true;
        app.walletState.encryptionStateKnown = true;
        // The seed dialog asks a stand-in; nothing reaches a node.
        app.seedDialogActions.exportSeedPhrase = [this](auto done) {
            ++seedRequests;
            done(true, false, "able baker charlie", "");
        };
        app.securityDialogItemObserver = [this](const char* name) { imgui.markLastItem(name); };
        // A PIN vault: the PIN path needs the worker only.
        ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
        // The SecretGate fixture starts the worker itself, because the PIN path refuses without
        // one.
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
    }
    void TearDown() override {
        // The export dialog and overlay state persist between tests, so they are cleared before
        // the base fixture stops the worker.
        ui::ExportAllKeysDialog::close();
        ui::detail::ResetOverlayState();
        DebugGate::TearDown();
    }

    // Frames until the gate's check is over (bounded).
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Runs at least one frame, keeps going while the check is in flight (bounded at 60 s),
        // then two more frames so the outcome, such as a dialog opening, is drawn.
        do {
            imgui.runFrame(ui);
        } while (app.secretGate.verifying && std::chrono::steady_clock::now() < deadline);
        imgui.runFrames(2, ui);
    }
    // Typed with the keyboard alone: the field has the keys from the start.
    void answer(const std::string& pin) {
        // A few frames first, so the gate is drawn before any key is sent.
        imgui.runFrames(4, ui);
        imgui.typeText(pin, ui);
        imgui.pressKey(ImGuiKey_Enter, ui);
        settle();
    }

    int seedRequests = 0;
    qt::ImGuiHarness imgui;
    qt::ImGuiHarness::Ui ui = [this] {
        // Draining worker results each frame delivers the gate's answer during the frame loop; the
        // gate is drawn after the dialogs it guards.
        app.rpcWorker->drainResults();
        app.renderSeedBackupDialog();
        ui::ExportAllKeysDialog::render(&app);
        app.renderSecretGate();
    };
};

TEST_F(SecretGate, OnAnEncryptedWalletTheSeedAsksFirstAndAWrongPinCounts) {
    app.walletState.encrypted = true;
    app.openSeedBackupDialog();
    EXPECT_TRUE(app.secretGate.open);
    EXPECT_FALSE(app.seedBackupDialogOpen);
    // Frames with the gate open fetch nothing from the seed action.
    imgui.runFrames(4, ui);
    EXPECT_EQ(seedRequests, 0) << "nothing fetched before the check";

    answer("111111");
    EXPECT_TRUE(app.secretGate.open);
    EXPECT_FALSE(app.seedBackupDialogOpen);
    EXPECT_EQ(app.secretGate.error, util::tr("debug_gate_incorrect"));
    // The typed PIN buffer is wiped after a wrong answer.
    EXPECT_EQ(app.secretGate.secret[0], '\0');
    EXPECT_EQ(app.debugGateLockout.failures, 1) << "the gate's own lockout counts it";
    EXPECT_EQ(seedRequests, 0);

    // The field has the keys again after the failure.
    imgui.typeText(kPin, ui);
    imgui.pressKey(ImGuiKey_Enter, ui);
    settle();
    EXPECT_FALSE(app.secretGate.open);
    EXPECT_TRUE(app.seedBackupDialogOpen);
    EXPECT_EQ(app.debugGateLockout.failures, 0);
    EXPECT_EQ(seedRequests, 1);
    EXPECT_EQ(app.seedPhrase, "able baker charlie");

    // Each opening asks again.
    app.closeSeedBackupDialog();
    app.openSeedBackupDialog();
    EXPECT_TRUE(app.secretGate.open);
    EXPECT_FALSE(app.seedBackupDialogOpen);
}

TEST_F(SecretGate, AllKeysAskFirstAndTheLockoutRefusesEvenTheRightPin) {
    app.walletState.encrypted = true;
    app.openGuardedSecret(debug_gate::Secret::AllKeys, [] { ui::ExportAllKeysDialog::show(); });
    EXPECT_TRUE(app.secretGate.open);
    EXPECT_FALSE(ui::ExportAllKeysDialog::isOpen());
    // Five wrong PINs reach the lockout threshold of the policy tested above.
    for (int i = 1; i <= 5; ++i) answer("111111");
    EXPECT_EQ(app.debugGateLockout.failures, 5);
    ASSERT_TRUE(debug_gate::lockedOut(app.debugGateLockout, now));

    // Locked out: the gate says so and takes no answer, the right one neither.
    imgui.typeText(kPin, ui);
    imgui.pressKey(ImGuiKey_Enter, ui);
    settle();
    ImVec2 min, max;
    // The lockout notice is drawn, and the right PIN opened nothing.
    EXPECT_TRUE(imgui.itemRect("gate_lockout", min, max));
    EXPECT_FALSE(ui::ExportAllKeysDialog::isOpen());
    EXPECT_TRUE(app.secretGate.open);

    // Once the lock has ended, Enter alone opens the dialog: the PIN typed during the lockout was
    // still in the field.
    now += 2 * kSecond;
    imgui.pressKey(ImGuiKey_Enter, ui);
    settle();
    EXPECT_TRUE(ui::ExportAllKeysDialog::isOpen());
    EXPECT_FALSE(app.secretGate.open);

    // Cancelled, the gate opens nothing.
    ui::ExportAllKeysDialog::close();
    app.openGuardedSecret(debug_gate::Secret::AllKeys, [] { ui::ExportAllKeysDialog::show(); });
    imgui.runFrames(4, ui);
    // Escape cancels the gate; the guarded action never runs.
    imgui.pressKey(ImGuiKey_Escape, ui);
    imgui.runFrames(2, ui);
    EXPECT_FALSE(app.secretGate.open);
    EXPECT_FALSE(ui::ExportAllKeysDialog::isOpen());
}

TEST_F(SecretGate, AnUnencryptedWalletOpensDirectly) {
    // On an unencrypted wallet each guarded dialog opens at the call, and no gate opens at any
    // point.
    app.walletState.encrypted = false;
    app.openSeedBackupDialog();
    EXPECT_TRUE(app.seedBackupDialogOpen);
    app.openGuardedSecret(debug_gate::Secret::AllKeys, [] { ui::ExportAllKeysDialog::show(); });
    EXPECT_TRUE(ui::ExportAllKeysDialog::isOpen());
    app.openExportKeyDialog();
    EXPECT_TRUE(app.exportKeyDialogOpen);
    app.openBackupDialog();
    EXPECT_TRUE(app.backupDialogOpen);
    EXPECT_FALSE(app.secretGate.open);
}

}  // namespace
}  // namespace quorvex
