// The debug-options gate: its path and lockout by tables, the worker checks
// with fake gateways, and App::verifyDebugCredential against a stand-in node
// and a real PIN vault: the answers, the lockout that keeps the vault and the
// node untouched, and the encryption-state refresh after a right passphrase.
#include "app/app.h"
#include "app/debug_gate.h"

#include "../rpc/test_node.h"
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
    for (const Case& c : cases) EXPECT_EQ(debug_gate::choosePath(c.facts), c.path) << c.what;
}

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

// ---- Worker checks with fakes ----

class FakeVault final : public PinVaultReader {
public:
    bool exists() override { return true; }
    bool retrieve(const std::string& pin, std::string& passphrase) override {
        ++reads;
        if (pin != kPin) return false;
        passphrase = kPassphrase;
        return true;
    }
    int reads = 0;
};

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
        EXPECT_TRUE(credential.empty()) << c.what;
    }
    EXPECT_EQ(vault.reads, 3);
    EXPECT_EQ(node.calls, 2);  // none without a connection
    EXPECT_EQ(node.seenTimeout, 1800);
    std::string pin = kPin;
    EXPECT_FALSE(debug_gate::checkPin(pin, nullptr));
}

// ---- The App ----

// A stand-in node that accepts one passphrase and counts what it is asked.
class GateNode {
public:
    GateNode()
        : node_([this](const rpc::test::SeenRequest& request, httplib::Response& res) { answer(request, res); }) {}

    int count(const std::string& method) const {
        int n = 0;
        for (const auto& m : node_.methods()) n += m == method ? 1 : 0;
        return n;
    }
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
            rpc::test::TestNode::reply(res, json{{"walletversion", 60000}, {"unlocked_until", 1999999999}});
            return;
        }
        rpc::test::TestNode::reply(res, rpc::test::TestNode::getinfo());
    }

    rpc::test::TestNode node_;
};

class DebugGate : public ::testing::Test {
protected:
    void SetUp() override {
        app.settings = std::make_unique<Settings>();
        app.settings->auto_lock_timeout = 900;
        app.vault = std::make_unique<SecureVault>(app.settings->active_wallet_file);
        app.setSteadyClockForTesting([this] { return now; });
    }
    void TearDown() override {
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
        std::optional<bool> answer;
        app.verifyDebugCredential(credential, [&answer](bool ok) { answer = ok; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            if (app.rpcWorker) app.rpcWorker->drainResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return answer;
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    std::int64_t now = 1000 * kSecond;

public:
    App app;
};

TEST_F(DebugGate, UnencryptedWithoutVaultAnswersTrueAtOnce) {
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();  // never started: a posted task would stay
    bool answered = false;
    app.verifyDebugCredential("anything at all", [&](bool ok) { answered = ok; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
}

TEST_F(DebugGate, EmptyCallbackDoesNothing) {
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.walletState.encrypted = true;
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
    EXPECT_EQ(node.count("walletpassphrase"), 0);
    EXPECT_EQ(node.count("getwalletinfo"), 0);
}

TEST_F(DebugGate, WrongPassphrasesLockTheGateOutWithoutReachingTheNode) {
    GateNode node;
    connect(node);
    app.walletState.encrypted = true;
    app.walletState.locked = true;
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(verify("marble quarry whisper"), false) << i;
    EXPECT_EQ(node.count("walletpassphrase"), 5);

    // Fifth failure: 2 s in which even the right passphrase is refused at once.
    bool answered = true;
    app.verifyDebugCredential(kPassphrase, [&](bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    now += 2 * kSecond - 1;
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
    EXPECT_EQ(node.count("getwalletinfo"), 0);
    EXPECT_EQ(verify(kPassphrase), true);
    EXPECT_EQ(app.debugGateLockout.failures, 0);
    const std::optional<json> params = node.lastParams("walletpassphrase");
    ASSERT_TRUE(params);
    EXPECT_EQ((*params)[1], 1800);  // the unlock duration rule

    // The wallet was locked before the check: the right answer locks it again
    // at once instead of leaving it unlocked for the unlock duration.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
    EXPECT_EQ(node.count("walletlock"), 1);
}

TEST_F(DebugGate, PinPathWithoutWorkerRefusesWithoutCounting) {
    // No worker: the PIN path refuses without reading, and that is no failure.
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    app.verifyDebugCredential(kPin, [](bool ok) { EXPECT_FALSE(ok); });
    EXPECT_EQ(app.debugGateLockout.failures, 0);
}

}  // namespace
}  // namespace quorvex
