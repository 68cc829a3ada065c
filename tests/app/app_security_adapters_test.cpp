// The App's security adapters against a started simulated node: encryption
// with the PIN vault, unlock, export and import (on a connection of its own),
// the stop, the texts of their failures, the file moves, the daemon adapter's
// flags and sleep, and the App's vault accessors. No secret reaches the log.
#include "app/app_security_adapters.h"

#include "app/app.h"
#include "log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc_trace_log.h"
#include "sim_node_harness.h"
#include "test_support.h"
#include "util/platform.h"
#include "wallet/secure_clear.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace sim = test::simnode;
using services::WalletSecurityController;

// The passphrase behind every encryption and unlock below; the fixture's TearDown checks that
// neither it nor the PIN ever shows up in the captured log.
constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kPin = "305917";

using test::TraceLog;

// Prepares a node for the wallet tests: sets the simulated rescan variable to 50, turns on the
// switches that let it encrypt, and points exports at the node's own directory, which is why
// exported files are looked for under node.dir().
void walletNode(sim::SimNode& node) {
    node.env["QUORVEX_SIM_RESCAN_MS"] = "50";
    node.args.push_back("-experimentalfeatures");
    node.args.push_back("-developerencryptwallet");
    node.args.push_back("-exportdir=" + node.dir().string());
}

// Builds loopback connection settings from the node's port and credentials; both connectTo and the
// import adapter, which opens a connection of its own, use it.
rpc::ConnectionConfig configFor(const sim::SimNode& node) {
    rpc::ConnectionConfig config;
    config.host = "127.0.0.1";
    config.port = std::to_string(node.port());
    config.rpcuser = node.user;
    config.rpcpassword = node.password;
    return config;
}

// Returns null instead of an unconnected client when connect fails, so callers check the result
// with ASSERT_NE against nullptr.
std::unique_ptr<rpc::RPCClient> connectTo(const sim::SimNode& node) {
    auto client = std::make_unique<rpc::RPCClient>();
    const rpc::ConnectionConfig config = configFor(node);
    if (!client->connect(config.host, config.port, config.rpcuser, config.rpcpassword)) return nullptr;
    return client;
}

// Each test gets a temporary home, a log capture, a trace log and a started wallet node with a
// connected client. Members are built in declaration order, so home must come before scopedHome
// and node, which take its path.
class SecurityAdapters : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, so no test runs against a node that did not start
    // or connect.
    void SetUp() override {
        walletNode(node);
        ASSERT_TRUE(node.start());
        client = connectTo(node);
        ASSERT_NE(client, nullptr);
    }

    // Runs after every fixture test, passed or failed, so each one also proves neither secret
    // reached the log.
    void TearDown() override {
        for (const char* secret : {kPassphrase, kPin}) EXPECT_FALSE(log.containsText(secret)) << secret;
    }

    // Encrypts with a PIN through the controller, the settings adapter and a
    // gateway over vault; the request is consumed either way.
    services::EncryptResult encryptWithPin(SecureVault& vault) {
        WalletSecurityController controller;
        services::EncryptRequest request(kPassphrase, kPin);
        WalletSecurityRpcAdapter rpc(client.get(), security_tags::kSettings);
        WalletSecurityVaultAdapter vaultGateway(&vault);
        services::EncryptResult r = controller.encryptWallet(request, rpc, &vaultGateway);
        // Both secrets must be emptied whether encryption worked or not;
        // RefusedEncryptionLeavesNoVault runs the failing path through this check.
        EXPECT_TRUE(request.passphrase.empty());
        EXPECT_TRUE(request.pin.empty());
        return r;
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::LogCapture log;
    TraceLog trace;
    // The node lives under home/node and goes away with the temporary directory.
    sim::SimNode node{home.path() / "node"};
    // Replaced after each restart, because the earlier connection belonged to the process that
    // exited.
    std::unique_ptr<rpc::RPCClient> client;
};

// ---- Encryption, vault and unlock ----

TEST_F(SecurityAdapters, EncryptStoresTheVaultAndTheStoredPassphraseUnlocks) {
    // The vault is tied to the wallet file name; AppVault shows another name gets a different
    // vault file.
    SecureVault vault("wallet.dat");
    const services::EncryptResult r = encryptWithPin(vault);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.pinRequested);
    EXPECT_TRUE(r.pinStored);
    EXPECT_TRUE(trace.saw(security_tags::kSettings, "encryptwallet"));
    // The vault file is written only on success; the refused case expects it absent.
    ASSERT_TRUE(vault.exists());

    // The node stops to finish the encryption; it comes back locked.
    const int status = node.waitExit();
    // A normal exit, not death by a signal, confirms the node shut itself down after encrypting.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(node.start());
    client = connectTo(node);
    ASSERT_NE(client, nullptr);
    // These tests read unlocked_until 0 as locked and a positive value as unlocked.
    ASSERT_EQ(node.call("getwalletinfo")["unlocked_until"], 0);

    WalletSecurityRpcAdapter rpc(client.get(), security_tags::kSettings);
    std::string error;
    // A wrong passphrase fails with a message and, as checked next, leaves the wallet locked.
    EXPECT_FALSE(rpc.unlockWallet("not the passphrase", 60, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(node.call("getwalletinfo")["unlocked_until"], 0);

    std::string stored;
    // The vault returns the stored passphrase only for the PIN it was stored under.
    ASSERT_TRUE(vault.retrieve(kPin, stored));
    // A sentinel value: if it survives, the successful call did not write to the error.
    error = "untouched";
    EXPECT_TRUE(rpc.unlockWallet(stored, 60, error));
    EXPECT_EQ(error, "untouched") << "success leaves the error alone";
    EXPECT_GT(node.call("getwalletinfo")["unlocked_until"].get<long long>(), 0);
    EXPECT_TRUE(trace.saw(security_tags::kSettings, "walletpassphrase"));

    // The decrypt workflow's adapter unlocks the same way under its own tag.
    WalletSecurityDecryptRpcAdapter decrypt(client.get(), nullptr, security_tags::kDecryptWorkflow);
    EXPECT_TRUE(decrypt.unlockWallet(stored, 600, error));
    EXPECT_TRUE(trace.saw(security_tags::kDecryptWorkflow, "walletpassphrase"));
    EXPECT_FALSE(decrypt.unlockWallet("not the passphrase", 600, error));
    // Wipes the local copy of the passphrase once the test is done with it.
    wallet::secureClear(stored);
}

// Setting args replaces every flag walletNode added, including the encryption switch, so the
// restarted node refuses; the node is stopped first so the new args take effect on start.
TEST_F(SecurityAdapters, RefusedEncryptionLeavesNoVault) {
    // Without the developer switch the node refuses to encrypt.
    node.stop();
    node.args = {"-simcontrol=1"};
    ASSERT_TRUE(node.start());
    client = connectTo(node);
    ASSERT_NE(client, nullptr);

    SecureVault vault("wallet.dat");
    const services::EncryptResult r = encryptWithPin(vault);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.pinStored);
    // The node's refusal text is carried into the result's error.
    EXPECT_NE(r.error.find("wallet encryption is disabled"), std::string::npos) << r.error;
    EXPECT_FALSE(vault.exists());
}

// The node is made to answer encryptwallet and walletpassphrase with code -4 and a message that
// quotes the passphrase; the adapters must keep that text out of their errors.
TEST_F(SecurityAdapters, ANodeMessageRepeatingThePassphraseIsWithheld) {
    node.call("sim_fail", {"encryptwallet", -4, std::string("cannot use '") + kPassphrase + "'"});
    node.call("sim_fail", {"walletpassphrase", -4, std::string("no such passphrase: ") + kPassphrase});
    WalletSecurityRpcAdapter rpc(client.get(), security_tags::kSettings);
    std::string error;
    EXPECT_FALSE(rpc.encryptWallet(kPassphrase, error));
    EXPECT_EQ(error.find(kPassphrase), std::string::npos) << error;
    // rfind at position 0 is a prefix test: the error must start with "encryptwallet failed".
    EXPECT_EQ(error.rfind("encryptwallet failed", 0), 0u) << error;

    WalletSecurityDecryptRpcAdapter decrypt(client.get(), nullptr, security_tags::kDecryptWorkflow);
    error.clear();
    EXPECT_FALSE(decrypt.unlockWallet(kPassphrase, 600, error));
    EXPECT_EQ(error.find(kPassphrase), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
}

// ---- Export and import ----

TEST_F(SecurityAdapters, ExportThenImportOnAConnectionOfItsOwn) {
    // An address made before the export; the importing node must list it first.
    const std::string z = node.call("z_getnewaddress");
    std::string error;

    WalletSecurityRpcAdapter rpc(client.get(), security_tags::kSettings);
    ASSERT_TRUE(rpc.exportWallet("corvaexport1", 60, error)) << error;
    EXPECT_TRUE(trace.saw(security_tags::kSettings, "z_exportwallet"));
    WalletSecurityDecryptRpcAdapter decrypt(client.get(), nullptr, security_tags::kDecryptWorkflow);
    ASSERT_TRUE(decrypt.exportWallet("corvaexport2", 60, error)) << error;
    EXPECT_TRUE(trace.saw(security_tags::kDecryptWorkflow, "z_exportwallet"));
    // A second export under an existing name fails, and the error is filled.
    EXPECT_FALSE(decrypt.exportWallet("corvaexport2", 60, error)) << "the node never overwrites an export";
    EXPECT_FALSE(error.empty());
    const fs::path first = node.dir() / "corvaexport1";
    const fs::path second = node.dir() / "corvaexport2";
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));

    // A second node with the same wallet setup, under home/other, receives the imports.
    sim::SimNode other(home.path() / "other");
    walletNode(other);
    ASSERT_TRUE(other.start());

    // Its own connection, no fallback needed.
    WalletSecurityImportRpcAdapter import(nullptr, configFor(other));
    error = "untouched";
    ASSERT_TRUE(import.importWallet(first.string(), 120, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(other.call("z_listaddresses")[0], z);
    EXPECT_TRUE(trace.saw(security_tags::kImportWorkflow, "z_importwallet"));

    // A connection that cannot be made falls back to the main client.
    auto otherClient = connectTo(other);
    ASSERT_NE(otherClient, nullptr);
    // Same credentials but a port from freePort, where nothing listens, so the adapter's own
    // connection fails and otherClient is used instead.
    rpc::ConnectionConfig nowhere = configFor(other);
    nowhere.port = std::to_string(sim::freePort());
    WalletSecurityImportRpcAdapter viaFallback(otherClient.get(), nowhere);
    EXPECT_TRUE(viaFallback.importWallet(second.string(), 120, error)) << error;

    // A node error comes back as the error text.
    EXPECT_FALSE(viaFallback.importWallet((home.path() / "missing").string(), 120, error));
    EXPECT_FALSE(error.empty());

    // No connection and no fallback.
    WalletSecurityImportRpcAdapter stranded(nullptr, nowhere);
    EXPECT_FALSE(stranded.importWallet(second.string(), 120, error));
    EXPECT_EQ(error, kRpcClientUnavailable);

    // The controller gateway's import uses the given client.
    EXPECT_TRUE(WalletSecurityRpcAdapter(otherClient.get(), security_tags::kSettings)
                    .importWallet(first.string(), 120, error));
    // The second node is stopped explicitly before the fixture's node.
    other.stop();
}

// ---- Ping and stop ----

TEST_F(SecurityAdapters, PingAndTheStopThroughTheAppsStopFunction) {
    App app;
    trace.listen();
    std::string error;
    // A null stop function: ping works, but stopDaemon reports kStopRpcFailed.
    WalletSecurityDecryptRpcAdapter withoutStop(client.get(), nullptr, security_tags::kDecryptWorkflow);
    EXPECT_TRUE(withoutStop.ping(error)) << error;
    EXPECT_FALSE(withoutStop.lastPingWarmingUp());
    EXPECT_TRUE(trace.saw(security_tags::kDecryptWorkflow, "getinfo"));
    // A node warming up is alive but not ready.
    node.call("sim_setwarmup", rpc::json::array({60000, "Loading block index..."}));
    EXPECT_FALSE(withoutStop.ping(error));
    EXPECT_TRUE(withoutStop.lastPingWarmingUp());
    node.call("sim_setwarmup", rpc::json::array({0}));
    EXPECT_TRUE(withoutStop.ping(error)) << error;
    EXPECT_FALSE(withoutStop.lastPingWarmingUp());
    EXPECT_FALSE(withoutStop.stopDaemon(error));
    EXPECT_EQ(error, kStopRpcFailed);

    // A stop function that returns false yields kStopRpcFailed, and the node keeps running.
    WalletSecurityDecryptRpcAdapter refusing(client.get(), [](rpc::RPCClient*, const char*) { return false; },
                                             security_tags::kDecryptWorkflow);
    error.clear();
    EXPECT_FALSE(refusing.stopDaemon(error));
    EXPECT_EQ(error, kStopRpcFailed);
    EXPECT_TRUE(node.running());

    // Stopping goes through App::sendDaemonStop; the log line and trace entry asserted below are
    // what this path leaves behind.
    WalletSecurityDecryptRpcAdapter stopping(
        client.get(), [&app](rpc::RPCClient* c, const char* label) { return app.sendDaemonStop(c, label); },
        security_tags::kDecryptWorkflow);
    EXPECT_TRUE(stopping.stopDaemon(error));
    EXPECT_TRUE(log.has("[Decrypt export daemon stop] Stop command sent\n"));
    EXPECT_TRUE(trace.saw("Daemon lifecycle / Stop command", "stop"));
    // waitExit returns the exit status, which must show a normal exit.
    const int status = node.waitExit();
    EXPECT_TRUE(WIFEXITED(status));

    error.clear();
    // Once the node is gone, ping fails with a non-empty error.
    EXPECT_FALSE(stopping.ping(error));
    EXPECT_FALSE(error.empty());
}

// ---- Without a client ----

TEST(SecurityAdaptersOffline, EveryNodeCallNeedsAClient) {
    test::LogCapture log;
    App app;
    WalletSecurityRpcAdapter rpc(nullptr, security_tags::kSettings);
    WalletSecurityDecryptRpcAdapter decrypt(
        nullptr, [&app](rpc::RPCClient* c, const char* label) { return app.sendDaemonStop(c, label); },
        security_tags::kDecryptWorkflow);
    struct Case {
        const char* name;
        std::function<bool(std::string&)> call;
        const char* error;
    } cases[] = {
        {"encrypt", [&](std::string& e) { return rpc.encryptWallet(kPassphrase, e); }, kRpcClientUnavailable},
        {"unlock", [&](std::string& e) { return rpc.unlockWallet(kPassphrase, 60, e); }, kRpcClientUnavailable},
        {"export", [&](std::string& e) { return rpc.exportWallet("corvaexport1", 60, e); }, kRpcClientUnavailable},
        {"import", [&](std::string& e) { return rpc.importWallet("/tmp/x", 60, e); }, kRpcClientUnavailable},
        {"decrypt unlock", [&](std::string& e) { return decrypt.unlockWallet(kPassphrase, 600, e); },
         kRpcClientUnavailable},
        {"decrypt export", [&](std::string& e) { return decrypt.exportWallet("corvaexport1", 300, e); },
         kRpcClientUnavailable},
        {"decrypt ping", [&](std::string& e) { return decrypt.ping(e); }, kRpcClientUnavailable},
        {"decrypt stop", [&](std::string& e) { return decrypt.stopDaemon(e); }, kStopRpcFailed},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(c.call(error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // A client that never connected answers with its own text.
    rpc::RPCClient idle;
    std::string error;
    EXPECT_FALSE(WalletSecurityRpcAdapter(&idle, security_tags::kSettings).unlockWallet(kPassphrase, 60, error));
    EXPECT_EQ(error, "Not connected");

    // A vault adapter without a vault refuses to store, and the passphrase still stays out of the
    // log.
    EXPECT_FALSE(WalletSecurityVaultAdapter(nullptr).storePassphrase(kPin, kPassphrase));
    EXPECT_FALSE(log.containsText(kPassphrase));
}

// ---- Files ----

TEST(SecurityFileAdapter, MovesTheWalletAsideButNeverOverAnotherFile) {
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    WalletSecurityFileAdapter files;
    // The data directory must equal the platform's daemon data directory and end with '/', which
    // is why the paths below append file names without a separator.
    const std::string dir = files.dataDirectory();
    EXPECT_EQ(dir, util::Platform::getDaemonDataDir());
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');

    const fs::path folder = home.path() / "node";
    fs::create_directories(folder);
    services::DecryptPaths paths;
    paths.dataDir = folder.string() + "/";
    paths.walletPath = paths.dataDir + "wallet.dat";
    paths.backupPath = paths.dataDir + "wallet.dat.encrypted.bak";

    // In each case an error of "untouched" means renameFile did not write it.
    struct Case {
        const char* name;
        bool wallet, backup;
        bool ok;
        const char* error;
        // afterwards
        const char* walletAfter;  // null: absent
        const char* backupAfter;
    } cases[] = {
        {"nothing to move", false, false, true, "untouched", nullptr, nullptr},
        {"moved aside", true, false, true, "untouched", nullptr, "wallet"},
        {"an older backup is kept", true, true, false, "File exists", "wallet", "older backup"},
        {"only a backup", false, true, true, "untouched", nullptr, "older backup"},
    };
    // Both files are removed first, so no case inherits the previous case's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(paths.walletPath);
        fs::remove(paths.backupPath);
        if (c.wallet) test::writeFile(paths.walletPath, "wallet");
        if (c.backup) test::writeFile(paths.backupPath, "older backup");
        std::string error = "untouched";
        EXPECT_EQ(files.renameFile(paths, error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(fs::exists(paths.walletPath), c.walletAfter != nullptr);
        if (c.walletAfter) {
            EXPECT_EQ(test::readFile(paths.walletPath), c.walletAfter);
        }
        EXPECT_EQ(fs::exists(paths.backupPath), c.backupAfter != nullptr);
        if (c.backupAfter) {
            EXPECT_EQ(test::readFile(paths.backupPath), c.backupAfter);
        }
    }
}

// Putting the encrypted wallet back: a wallet file the node made meanwhile is
// set aside (a taken set-aside name gets a counter), never deleted; without
// a backup nothing moves.
TEST(SecurityFileAdapter, PutsTheEncryptedWalletBackAndSetsTheFreshOneAside) {
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    WalletSecurityFileAdapter files;
    const fs::path folder = home.path() / "node";
    fs::create_directories(folder);
    // The wallet, backup and set-aside paths all come from makeDecryptPaths for this folder.
    const services::DecryptPaths paths = services::makeDecryptPaths(folder.string() + "/", 1700000000ULL);

    struct Case {
        const char* name;
        bool fresh, backup, asideTaken;
        const char* walletAfter;
        std::vector<std::string> aside;  // contents of the set-aside files, in name order
    } cases[] = {
        {"fresh file set aside, backup back", true, true, false, "encrypted", {"fresh"}},
        {"no fresh file", false, true, false, "encrypted", {}},
        {"set-aside name taken", true, true, true, "encrypted", {"earlier", "fresh"}},
        {"no backup: nothing moves", true, false, false, "fresh", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder between cases, including set-aside files with a counter in their
        // names.
        for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        if (c.fresh) test::writeFile(paths.walletPath, "fresh");
        if (c.backup) test::writeFile(paths.backupPath, "encrypted");
        if (c.asideTaken) test::writeFile(paths.setAsidePath, "earlier");
        std::string error;
        EXPECT_TRUE(files.restoreFile(paths, error)) << error;
        EXPECT_EQ(test::readFile(paths.walletPath), c.walletAfter);
        // Fails only if a backup was written and is still there afterwards, meaning it was not
        // moved back.
        EXPECT_FALSE(fs::exists(paths.backupPath) && c.backup);
        std::vector<std::string> aside;
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("wallet.dat.fresh-", 0) == 0) names.push_back(e.path());
        std::sort(names.begin(), names.end());
        for (const auto& n : names) aside.push_back(test::readFile(n));
        EXPECT_EQ(aside, c.aside);
    }
}

// ---- Daemon adapter ----

TEST(SecurityDaemonAdapter, FlagsFollowTheAppAndTheTaskToken) {
    App app;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // The adapter reads the App as it stands at each call, so changes made after construction are
    // seen.
    WalletSecurityDaemonAdapter daemon(app, util::AsyncTaskManager::Token(flag));
    EXPECT_TRUE(daemon.usesEmbeddedDaemon());
    app.useEmbeddedDaemon = false;
    EXPECT_FALSE(daemon.usesEmbeddedDaemon());

    EXPECT_FALSE(daemon.isCancelled());
    flag->store(true);
    EXPECT_TRUE(daemon.isCancelled());
    // A default Token carries no flag and reports not cancelled.
    EXPECT_FALSE(WalletSecurityDaemonAdapter(app, util::AsyncTaskManager::Token()).isCancelled())
        << "a token without a flag is never cancelled";

    EXPECT_FALSE(daemon.isShuttingDown());
    app.shuttingDown = true;
    EXPECT_TRUE(daemon.isShuttingDown());

    // Nothing to wait for (a wait here would run into the test's time limit).
    daemon.sleepMs(0);
    daemon.sleepMs(-5);
}

// Counts deliveries of SIGUSR1 so the test can prove the sleep was really interrupted.
std::atomic<int> gSignals{0};
void countSignal(int) { gSignals.fetch_add(1); }

TEST(SecurityDaemonAdapter, AnInterruptedSleepSleepsTheRest) {
    App app;
    WalletSecurityDaemonAdapter daemon(app, util::AsyncTaskManager::Token());
    struct sigaction action {};
    // Without SA_RESTART an interrupted sleep returns early, so the adapter itself must sleep the
    // time that is left.
    action.sa_handler = countSignal;  // no SA_RESTART: the sleep is cut short
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    constexpr int kSleepMs = 400;
    std::atomic<bool> started{false}, done{false};
    std::chrono::steady_clock::duration slept{};
    std::thread sleeper([&] {
        started = true;
        const auto t0 = std::chrono::steady_clock::now();
        daemon.sleepMs(kSleepMs);
        slept = std::chrono::steady_clock::now() - t0;
        done = true;
    });
    while (!started) std::this_thread::yield();
    // Signals only the sleeper thread, about every 20 ms, until it finishes; a 400 ms sleep thus
    // sees many interruptions.
    while (!done) {
        ::pthread_kill(sleeper.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sleeper.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    // More than one delivery shows the sleep was cut short more than once.
    EXPECT_GT(gSignals.load(), 1) << "the sleep was interrupted";
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(slept).count(), kSleepMs)
        << "and still lasted its whole time";
}

// ---- The App's vault accessors ----

TEST(AppVault, PresenceAndCredentialChecks) {
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    App app;
    // Without a vault object neither the vault nor a credential check is available.
    EXPECT_FALSE(app.hasPinVault()) << "no vault object before init";
    EXPECT_FALSE(app.canVerifyCredential());

    app.vault = std::make_unique<SecureVault>("wallet2.dat");
    // A vault object alone is not enough; its file must exist on disk.
    EXPECT_FALSE(app.hasPinVault());
    // Any non-empty contents make the vault count as present here.
    test::writeFile(app.vault->vaultPath(), std::string(70, '\1'));
    EXPECT_TRUE(app.hasPinVault());
    EXPECT_TRUE(app.canVerifyCredential());

    // Another wallet file has no vault of its own yet.
    app.vault->setWalletFile("wallet.dat");
    EXPECT_FALSE(app.hasPinVault());
    EXPECT_FALSE(app.canVerifyCredential());
    // An encrypted wallet allows credential checks even without a vault file.
    app.walletState.encrypted = true;
    EXPECT_TRUE(app.canVerifyCredential());
}

}  // namespace
}  // namespace quorvex
