// The App's seed-migration steps, the seed-status probe and the backup
// reminder against a scripted node: the answers are set per method, the
// calls counted.
#include "app/app.h"

#include "../rpc/test_node.h"
#include "daemon/isolated_seed.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace rules = seed_migration_rules;
using json = nlohmann::json;
using Step = SeedMigrationStep;

// Destination address the tests feed in. Resumed migrations must restore it as
// seedMigrationAddress, and the sweep must send to it, with parameters equal to
// rules::sweepParams(kDest).
const std::string kDest = "zs1newseedwallet";
// Error text that goes with code -4. The case table and the precheck test show the App reads this
// answer as a legacy wallet, one without a seed phrase.
const char* kNoSeedText = "Error: this wallet is not derived from a mnemonic seed phrase";

// One scripted reply. When code is 0, result is sent as a normal answer. Otherwise the reply is a
// JSON-RPC error made from code and message, and result is ignored.
struct Answer {
    json result;
    int code = 0;  // not 0: an error with this code and message
    std::string message;
};

Answer ok(json result) { return {std::move(result), 0, ""}; }
Answer error(int code, std::string message) { return {nullptr, code, std::move(message)}; }

// A node whose answers the test sets per method.
class ScriptedNode {
public:
    // The handler runs on the test node's server thread. It copies the method's answer while
    // holding the lock and writes the HTTP reply after releasing it. Any method without a script
    // gets TestNode::getinfo()'s result, so connecting and unrelated calls still succeed.
    ScriptedNode()
        : node_([this](const rpc::test::SeenRequest& req, httplib::Response& res) {
              Answer a;
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  const auto it = answers_.find(req.method);
                  a = it != answers_.end() ? it->second : ok(rpc::test::TestNode::getinfo());
              }
              if (a.code == 0) {
                  rpc::test::TestNode::reply(res, a.result);
              } else {
                  // Errors go out as HTTP 500 with a JSON-RPC body: a null result, an error object
                  // holding the scripted code and message, and id 1.
                  rpc::test::TestNode::replyRaw(
                      res, 500,
                      json{{"result", nullptr}, {"error", {{"code", a.code}, {"message", a.message}}}, {"id", 1}}.dump());
              }
          }) {}

    // Replaces the answer for one method. Later requests for that method get the new reply, which
    // lets one test switch answers between cases.
    void set(const std::string& method, Answer a) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[method] = std::move(a);
    }
    // Counts how many requests for this method the node has seen since it started. Counts build up
    // across cases, so tests compare against a value taken earlier.
    int calls(const std::string& method) const {
        const auto m = node_.methods();
        return static_cast<int>(std::count(m.begin(), m.end(), method));
    }
    std::vector<rpc::test::SeenRequest> requests() const { return node_.requests(); }
    std::string port() const { return node_.port(); }

private:
    // Guards answers_ only. It is mutable so that const members can lock it too.
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    // Declared after mutex_ and answers_, so it is built after them and destroyed before them. The
    // handler it holds uses both.
    rpc::test::TestNode node_;
};

// Wires a real App to the scripted node through a real RPC worker. It marks the wallet as
// connected with a known encryption state, which the seed probes wait for.
class SeedMigration : public ::testing::Test {
protected:
    SeedMigration() {
        // The notification manager is a single shared instance. reminderToasts counts its whole
        // history, so each test starts with that history empty.
        ui::NotificationManager::instance().clearHistory();
        app_.settings = std::make_unique<Settings>();
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.rpcWorker->start();
        // Dummy credentials. The scripted node answers every request whatever they are.
        EXPECT_TRUE(app_.rpcClient->connect("127.0.0.1", node_.port(), "u", "p"));
        app_.walletState.connected = true;
        app_.walletState.encryptionStateKnown = true;
    }
    // Runs before the members are destroyed, so the worker stops while app_ and node_ still exist.
    ~SeedMigration() override { app_.rpcWorker->stop(); }

    // Runs the main lane's callbacks up to those of every task posted so far
    // (the worker keeps order).
    void settle() {
        // Posts a marker task whose main-thread callback sets reached. Because the worker keeps
        // order, once the marker's callback has run, every earlier task's callback has run too.
        // The flag is a local captured by reference, which is valid because the loop does not
        // return until it is set.
        bool reached = false;
        app_.rpcWorker->post([&reached]() -> rpc::RPCWorker::MainThreadCallback { return [&reached] { reached = true; }; });
        while (!reached) {
            // Callbacks run here, on the test thread, as they would on the App's main lane. The
            // short sleep keeps the wait from spinning.
            app_.rpcWorker->drainResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Frames of the two per-frame seed probes.
    void probeFrames(int n) {
        // Each frame runs the status probe, then the reminder, then settles, so the next frame
        // sees the answers to this frame's calls.
        for (int i = 0; i < n; ++i) {
            app_.probeWalletSeedStatus();
            app_.maybeRemindSeedBackup();
            settle();
        }
    }

    static int reminderToasts() {
        const auto& history = ui::NotificationManager::instance().history();
        // Only Info toasts whose text matches the translated seed_backup_reminder string count.
        // Other notifications are ignored.
        return static_cast<int>(std::count_if(history.begin(), history.end(), [](const auto& e) {
            return e.type == ui::NotificationType::Info && e.message == util::tr("seed_backup_reminder");
        }));
    }

    // Writes into the settings the state a previous run would leave behind for an unfinished
    // migration. The temp dir sits under the test's home folder.
    void pendingMigration(const std::string& txid, const std::string& opid, bool submitted) {
        Settings& s = *app_.settings;
        s.seed_migration_pending = true;
        s.seed_migration_dest = kDest;
        s.seed_migration_temp_dir = (home_ / "seed-migrate").string();
        s.seed_migration_sweep_txid = txid;
        s.seed_migration_sweep_opid = opid;
        s.seed_migration_sweep_submitted = submitted;
    }

    // home_ is declared before scopedHome_, which is built from home_.path(). node_ is declared
    // before app_, so app_ is destroyed before the node it talks to.
    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    ScriptedNode node_;
    App app_;
};

TEST_F(SeedMigration, SeedStatusAndReminderByAnswer) {
    struct Case {
        const char* what;
        Answer answer;
        WalletSeedStatus status;
        bool reminded;
        int toasts;
    };
    // A seed wallet is reminded with exactly one toast. A legacy wallet is marked reminded but
    // gets no toast. Method-not-found, and a -28 error repeated over ten frames, both end as
    // Unsupported with no reminder.
    const std::vector<Case> cases = {
        {"seed wallet", ok({{"mnemonic", "word word word"}}), WalletSeedStatus::Seed, true, 1},
        {"legacy wallet: no toast", error(-4, kNoSeedText), WalletSeedStatus::Legacy, true, 0},
        {"old node", error(-32601, "Method not found"), WalletSeedStatus::Unsupported, false, 0},
        {"three failures", error(-28, "Loading wallet..."), WalletSeedStatus::Unsupported, false, 0},
    };
    for (const Case& c : cases) {
        ui::NotificationManager::instance().clearHistory();
        // Clears the reminder flag and the connection state from the previous case. Both readiness
        // flags are then set again, because the probes need them.
        app_.settings->seed_backup_reminded = false;
        app_.resetConnectionState("next case");
        app_.walletState.connected = true;
        app_.walletState.encryptionStateKnown = true;
        node_.set("z_exportmnemonic", c.answer);
        probeFrames(10);
        EXPECT_EQ(app_.walletSeedStatus, c.status) << c.what;
        EXPECT_EQ(app_.settings->seed_backup_reminded, c.reminded) << c.what;
        EXPECT_EQ(reminderToasts(), c.toasts) << c.what;
    }
}

TEST_F(SeedMigration, AFailingNodeIsAskedABoundedNumberOfTimesUntilTheNextConnection) {
    // Both errors are failures that repeat on every call: a method the node lacks and a generic
    // busy error. Each must end Unsupported, with no reminder.
    for (const Answer& a : {error(-32601, "Method not found"), error(-1, "busy")}) {
        const int before = node_.calls("z_exportmnemonic");
        app_.resetConnectionState("fresh connection");
        app_.walletState.connected = true;
        app_.walletState.encryptionStateKnown = true;
        node_.set("z_exportmnemonic", a);
        probeFrames(300);
        // Even over 300 frames, the node is asked at least twice (once per probe) and at most 2 *
        // kMaxProbeFailures times. So the probes stop asking after repeated failures instead of
        // calling every frame.
        const int asked = node_.calls("z_exportmnemonic") - before;
        EXPECT_GE(asked, 2) << a.message;
        EXPECT_LE(asked, 2 * rules::kMaxProbeFailures) << a.message;
        EXPECT_FALSE(app_.settings->seed_backup_reminded);
        EXPECT_EQ(app_.walletSeedStatus, WalletSeedStatus::Unsupported);
    }
    // A new connection asks again.
    const int before = node_.calls("z_exportmnemonic");
    // A fresh connection clears the stopped state. One frame then asks twice, once from each of
    // the two probes.
    app_.resetConnectionState("reconnected");
    app_.walletState.connected = true;
    app_.walletState.encryptionStateKnown = true;
    probeFrames(1);
    EXPECT_EQ(node_.calls("z_exportmnemonic") - before, 2);
}

// While encryption is unknown, and while the wallet is encrypted and locked, no probe calls the
// node. After unlocking, three frames give two calls, not six, so a successful answer is asked for
// once per probe and then kept.
TEST_F(SeedMigration, ProbesWaitForAnUnlockedWalletAndKnownEncryption) {
    node_.set("z_exportmnemonic", ok({{"mnemonic", "w"}}));
    app_.walletState.encryptionStateKnown = false;
    probeFrames(3);
    app_.walletState.encryptionStateKnown = true;
    app_.walletState.encrypted = app_.walletState.locked = true;
    probeFrames(3);
    EXPECT_EQ(node_.calls("z_exportmnemonic"), 0);
    app_.walletState.locked = false;
    probeFrames(3);
    EXPECT_EQ(node_.calls("z_exportmnemonic"), 2);
}

TEST_F(SeedMigration, PrecheckVerdictFromTheNode) {
    node_.set("z_exportmnemonic", error(-4, kNoSeedText));
    // The call sets Started and Checking before returning. The verdict comes only when settle
    // drains the worker's callback.
    app_.beginSeedMigrationPrecheck();
    EXPECT_TRUE(app_.seedMigrationPrecheckStarted);
    EXPECT_EQ(app_.seedMigrationPrecheck, SeedMigrationPrecheck::Checking);
    settle();
    EXPECT_EQ(app_.seedMigrationPrecheck, SeedMigrationPrecheck::Legacy);
}

TEST_F(SeedMigration, BalanceAndConfirmationReadTotalAsTextOrNumber) {
    struct Case {
        const char* what;
        json total;
        double balance, remaining;
    };
    // The total field may come as a string or a number. When it is missing, the balance reads 0.0
    // and the remaining amount stays at -1.0, the value that means not known. confirmations comes
    // from gettransaction in every case.
    const std::vector<Case> cases = {
        {"text", {{"total", "0.00010000"}}, 0.0001, 0.0001},
        {"number", {{"total", 2.5}}, 2.5, 2.5},
        {"absent", json::object(), 0.0, -1.0},
    };
    // pollSweepStatus needs a sweep txid to look up with gettransaction.
    app_.seedMigrationSweepTxid = "tx1";
    node_.set("gettransaction", ok({{"confirmations", 2}}));
    for (const Case& c : cases) {
        node_.set("z_gettotalbalance", ok(c.total));
        app_.seedMigrationBalanceKnown = false;
        app_.refreshSeedMigrationBalance();
        app_.pollSweepStatus();
        // The poll marks itself in flight until its callback runs, which stops a second poll from
        // overlapping it.
        EXPECT_TRUE(app_.seedMigrationPollInFlight);
        settle();
        EXPECT_TRUE(app_.seedMigrationBalanceKnown) << c.what;
        EXPECT_DOUBLE_EQ(app_.seedMigrationBalance, c.balance) << c.what;
        EXPECT_DOUBLE_EQ(app_.seedMigrationRemaining, c.remaining) << c.what;
        EXPECT_EQ(app_.seedMigrationConfirmations, 2) << c.what;
        EXPECT_FALSE(app_.seedMigrationPollInFlight) << c.what;
    }
    // The empty threshold is inclusive: a balance of exactly 0.0001 counts as no funds left to
    // sweep.
    EXPECT_TRUE(rules::isEmptyBalance(cases[0].balance)) << "exactly 0.0001 is empty";
    // A failed balance call changes nothing.
    node_.set("z_gettotalbalance", error(-1, "busy"));
    app_.refreshSeedMigrationBalance();
    settle();
    EXPECT_DOUBLE_EQ(app_.seedMigrationBalance, 0.0);
}

TEST_F(SeedMigration, TheSweepIsFollowedToItsTransaction) {
    app_.seedMigrationAddress = kDest;
    node_.set("z_mergetoaddress", ok({{"opid", "opid-sweep"}}));
    // Sweeping and sweep_submitted are set before the node answers. After a restart, the settings
    // therefore show that a sweep may exist on chain even if no opid was ever stored.
    app_.beginSweepToSeedWallet();
    EXPECT_EQ(app_.seedMigrationStep, Step::Sweeping);
    EXPECT_TRUE(app_.settings->seed_migration_sweep_submitted);
    settle();
    const auto reqs = node_.requests();
    const auto merge = std::find_if(reqs.begin(), reqs.end(), [](const auto& r) { return r.method == "z_mergetoaddress"; });
    ASSERT_NE(merge, reqs.end());
    EXPECT_EQ(merge->params, rules::sweepParams(kDest));
    EXPECT_EQ(app_.settings->seed_migration_sweep_opid, "opid-sweep");
    // Once z_mergetoaddress returns an opid, the opid is saved to settings and added to
    // pendingOperationIds. finishPendingSend then stands in for the operation completing.
    EXPECT_EQ(app_.seedMigrationMessage, rules::kWaitingAccept);
    EXPECT_EQ(app_.pendingOperationIds, std::vector<std::string>{"opid-sweep"});
    ASSERT_TRUE(app_.finishPendingSend("opid-sweep", true, "txid-sweep"));
    // Completion moves to Confirming. It stores the txid in memory and in settings, clears the
    // stored opid, and resets remaining to -1.0 until a poll reads the balance.
    EXPECT_EQ(app_.seedMigrationStep, Step::Confirming);
    EXPECT_EQ(app_.seedMigrationSweepTxid, "txid-sweep");
    EXPECT_EQ(app_.settings->seed_migration_sweep_txid, "txid-sweep");
    EXPECT_EQ(app_.settings->seed_migration_sweep_opid, "");
    EXPECT_EQ(app_.seedMigrationRemaining, -1.0);

    // The poll runs on the first frame of Confirming, then every 5 s.
    node_.set("gettransaction", ok({{"confirmations", 1}}));
    node_.set("z_gettotalbalance", ok({{"total", "0.00000000"}}));
    app_.seedMigrationDialogOpen = true;
    // With the dialog open, the first Confirming frame polls straight away. Another 4.0 s, 4.0 in
    // total, is under the 5 s interval, so there is no call. One more second reaches 5.0 s, so the
    // second poll runs.
    app_.stepSeedMigrationPoll(0.016f);
    settle();
    EXPECT_EQ(node_.calls("gettransaction"), 1);
    app_.stepSeedMigrationPoll(4.0f);
    settle();
    EXPECT_EQ(node_.calls("gettransaction"), 1);
    app_.stepSeedMigrationPoll(1.0f);
    settle();
    EXPECT_EQ(node_.calls("gettransaction"), 2);
    EXPECT_EQ(app_.seedMigrationConfirmations, 1);
    // A total of "0.00000000" gives a remaining of exactly 0.0, the state in which the dialog lets
    // the user adopt the new wallet.
    EXPECT_DOUBLE_EQ(app_.seedMigrationRemaining, 0.0);
}

TEST_F(SeedMigration, SweepFailures) {
    app_.seedMigrationAddress = kDest;
    struct Case {
        const char* what;
        Answer merge;
        std::string message;
    };
    // A node error keeps the node's message word for word. A reply without an opid reports
    // kNoOperationId. Both end in Error with sweep_submitted set back to false, since nothing is
    // running on the node.
    const std::vector<Case> cases = {
        {"node error", error(-6, "Insufficient funds"), "Insufficient funds"},
        {"no opid", ok(json::object()), rules::kNoOperationId},
    };
    for (const Case& c : cases) {
        node_.set("z_mergetoaddress", c.merge);
        app_.beginSweepToSeedWallet();
        settle();
        EXPECT_EQ(app_.seedMigrationStep, Step::Error) << c.what;
        EXPECT_EQ(app_.seedMigrationMessage, c.message) << c.what;
        EXPECT_FALSE(app_.settings->seed_migration_sweep_submitted) << c.what;
    }
    // With no destination, and then with no connection, the guard messages are set before any RPC
    // is made. That is why the node still counts only the two earlier z_mergetoaddress calls.
    app_.seedMigrationAddress.clear();
    app_.beginSweepToSeedWallet();
    EXPECT_EQ(app_.seedMigrationMessage, rules::kNoDestination);
    app_.walletState.connected = false;
    app_.beginSweepToSeedWallet();
    EXPECT_EQ(app_.seedMigrationMessage, rules::kNotConnected);
    EXPECT_EQ(node_.calls("z_mergetoaddress"), 2);
}

TEST_F(SeedMigration, CompletionOutcomes) {
    app_.settings->seed_migration_sweep_submitted = true;
    app_.settings->seed_migration_sweep_opid = "op";
    node_.set("z_gettotalbalance", ok({{"total", "4.00000000"}}));

    // The argument is false, so this is a sweep started in this run. Its failure goes to Error and
    // clears the opid, but keeps sweep_submitted, so reopening the dialog checks the chain.
    app_.makeSweepCompletionCallback(false)(false, "Transaction failed");
    EXPECT_EQ(app_.seedMigrationStep, Step::Error);
    EXPECT_EQ(app_.seedMigrationMessage, "Transaction failed");
    EXPECT_EQ(app_.settings->seed_migration_sweep_opid, "");
    EXPECT_TRUE(app_.settings->seed_migration_sweep_submitted) << "a reopened dialog looks on the chain";

    app_.seedMigrationSweepTxid = "stale";
    app_.seedMigrationBalanceKnown = app_.seedMigrationNoFundsConfirmed = true;
    // The argument is true, so this is a resumed sweep. Its failure returns to Sweep with
    // kResumedFailure, drops the stale txid and the no-funds flag, and asks for a new balance.
    // That is why settle yields 4.0.
    app_.makeSweepCompletionCallback(true)(false, "gone");
    EXPECT_EQ(app_.seedMigrationStep, Step::Sweep);
    EXPECT_EQ(app_.seedMigrationMessage, rules::kResumedFailure);
    EXPECT_EQ(app_.seedMigrationSweepTxid, "");
    EXPECT_FALSE(app_.seedMigrationNoFundsConfirmed);
    settle();
    EXPECT_TRUE(app_.seedMigrationBalanceKnown);
    EXPECT_DOUBLE_EQ(app_.seedMigrationBalance, 4.0);
}

TEST_F(SeedMigration, ResumeAfterARestart) {
    // A sent transaction to kDest with txid found-tx. The on-chain lookup in the
    // submitted-but-no-id case matches it.
    const json sent = json::array({{{"txid", "found-tx"}, {"sends", {{"saplingSends", json::array({{{"address", kDest}}})}}}}});
    node_.set("z_listsentbyaddress", ok(sent));
    node_.set("z_gettotalbalance", ok({{"total", "0.00000000"}}));
    struct Case {
        const char* what;
        bool pending;
        std::string txid, opid;
        bool submitted, connected;
        Step step;
        std::string sweepTxid;
        bool awaited;  // the opid is followed again, resumed
        int lookups;
    };
    // A known txid goes straight to Confirming without a lookup. An opid alone is followed again
    // in Sweeping. With neither, a submitted sweep is looked up once and found. With neither and
    // nothing submitted, the flow returns to Sweep. Nothing pending gives Intro with the precheck
    // reset.
    const std::vector<Case> cases = {
        {"nothing pending", false, "", "", false, true, Step::Intro, "", false, 0},
        {"txid", true, "tx-known", "op", true, true, Step::Confirming, "tx-known", false, 0},
        {"opid, connected", true, "", "op-1", true, true, Step::Sweeping, "", true, 0},
        {"neither, submitted: the lookup finds it", true, "", "", true, true, Step::Confirming, "found-tx", false, 1},
        {"neither, not submitted", true, "", "", false, true, Step::Sweep, "", false, 0},
    };
    for (const Case& c : cases) {
        app_.pendingOperationIds.clear();
        app_.sendCallbacks.clear();
        app_.seedMigrationSweepTxid.clear();
        // Each case starts from Error with the precheck marked started, so every asserted value
        // must come from resumePendingSweepCheck itself.
        app_.seedMigrationStep = Step::Error;
        app_.seedMigrationPrecheckStarted = true;
        app_.seedMigrationDialogOpen = false;
        pendingMigration(c.txid, c.opid, c.submitted);
        app_.settings->seed_migration_pending = c.pending;
        app_.walletState.connected = c.connected;
        const int lookupsBefore = node_.calls("z_listsentbyaddress");
        app_.resumePendingSweepCheck();
        settle();
        // In every case, including nothing pending, the resume check leaves the migration dialog
        // open.
        EXPECT_TRUE(app_.seedMigrationDialogOpen) << c.what;
        EXPECT_EQ(app_.seedMigrationStep, c.step) << c.what;
        EXPECT_EQ(app_.seedMigrationSweepTxid, c.sweepTxid) << c.what;
        // An awaited case has a completion callback registered under its non-empty opid and an
        // entry in pendingOperationIds. The other cases have neither.
        EXPECT_EQ(app_.sendCallbacks.count(c.opid) == 1 && !c.opid.empty(), c.awaited) << c.what;
        EXPECT_EQ(!app_.pendingOperationIds.empty(), c.awaited) << c.what;
        EXPECT_EQ(node_.calls("z_listsentbyaddress") - lookupsBefore, c.lookups) << c.what;
        if (c.pending) EXPECT_EQ(app_.seedMigrationAddress, kDest) << c.what;
        else EXPECT_FALSE(app_.seedMigrationPrecheckStarted) << c.what;
        if (c.awaited) {
            // The node no longer knows the operation: back to Sweep, with a warning.
            EXPECT_EQ(app_.seedMigrationMessage, rules::kCheckingPrevious);
            // Failing the re-followed operation takes the resumed-failure path: back to Sweep with
            // kResumedFailure.
            ASSERT_TRUE(app_.finishPendingSend(c.opid, false, "unknown operation"));
            EXPECT_EQ(app_.seedMigrationStep, Step::Sweep);
            EXPECT_EQ(app_.seedMigrationMessage, rules::kResumedFailure);
        }
    }
}

TEST_F(SeedMigration, CreationAndAdoptionResultsAreTaken) {
    // Created at the isolated node's temp path, so the later removal checks have a real folder to
    // delete.
    const fs::path temp = daemon::isolatedSeedTempFolder();  // where the isolated node puts it
    fs::create_directories(temp / "QUORVEX");
    app_.seedMigrationCreateStarted = true;
    {
        // Results cross from worker threads under seedMigrationMutex. processSeedMigrationResults,
        // on the main thread, copies the progress text into seedMigrationMessage.
        std::lock_guard<std::mutex> lock(app_.seedMigrationMutex);
        app_.seedMigrationProgress = "Creating your new seed wallet\xE2\x80\xA6";
    }
    app_.processSeedMigrationResults();
    EXPECT_EQ(app_.seedMigrationMessage, "Creating your new seed wallet\xE2\x80\xA6");
    {
        std::lock_guard<std::mutex> lock(app_.seedMigrationMutex);
        // The Ready flag hands the result over. Taking it moves to ShowSeed, moves the phrase out
        // of the shared result, and records pending, dest and temp dir in the settings.
        app_.seedMigrationCreateOk = true;
        app_.seedMigrationCreateResult = {"alpha beta gamma", kDest, temp.string(), ""};
        app_.seedMigrationCreateReady = true;
    }
    app_.processSeedMigrationResults();
    EXPECT_FALSE(app_.seedMigrationCreateStarted);
    EXPECT_EQ(app_.seedMigrationStep, Step::ShowSeed);
    EXPECT_EQ(app_.seedMigrationPhrase, "alpha beta gamma");
    EXPECT_TRUE(app_.seedMigrationCreateResult.seedPhrase.empty()) << "the shared copy is gone";
    EXPECT_TRUE(app_.settings->seed_migration_pending);
    EXPECT_EQ(app_.settings->seed_migration_dest, kDest);
    EXPECT_EQ(app_.settings->seed_migration_temp_dir, temp.string());

    // Leaving ShowSeed wipes the phrase; continuing needs the backed-up box.
    app_.continueSeedMigrationToSweep();
    // Without the backed-up box ticked, continuing leaves the step unchanged. With it ticked, the
    // step moves to Sweep and the phrase is wiped.
    EXPECT_EQ(app_.seedMigrationStep, Step::ShowSeed);
    app_.seedMigrationBackedUp = true;
    app_.continueSeedMigrationToSweep();
    EXPECT_EQ(app_.seedMigrationStep, Step::Sweep);
    EXPECT_TRUE(app_.seedMigrationPhrase.empty());

    // A good adoption from an encrypted wallet says the new one is not encrypted.
    app_.seedMigrationTempDir = temp.string();
    // Success after leaving an encrypted wallet ends in Done with the translated not-encrypted
    // notice. It removes the temp folder and clears the pending settings.
    app_.seedMigrationAdoptFromEncrypted = true;
    {
        std::lock_guard<std::mutex> lock(app_.seedMigrationMutex);
        app_.seedMigrationAdoptOk = true;
        app_.seedMigrationAdoptMessage = "";
        app_.seedMigrationAdoptReady = true;
    }
    app_.processSeedMigrationResults();
    EXPECT_EQ(app_.seedMigrationStep, Step::Done);
    EXPECT_EQ(app_.seedMigrationMessage, util::tr(rules::kNotEncryptedKey));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(app_.settings->seed_migration_pending);
    EXPECT_EQ(app_.settings->seed_migration_dest, "");

    {
        std::lock_guard<std::mutex> lock(app_.seedMigrationMutex);
        // A failure with an empty message falls back to kAdoptFailed.
        app_.seedMigrationAdoptOk = false;
        app_.seedMigrationAdoptMessage = "";
        app_.seedMigrationAdoptReady = true;
    }
    app_.processSeedMigrationResults();
    EXPECT_EQ(app_.seedMigrationStep, Step::Error);
    EXPECT_EQ(app_.seedMigrationMessage, rules::kAdoptFailed);
}

TEST_F(SeedMigration, AdoptionWaitsForAnotherNodeRestart) {
    app_.seedMigrationStep = Step::Confirming;
    app_.daemonRestartInProgress.store(true);
    // While another node restart is in progress, adoption does nothing: the step, the connection
    // and the task list stay as they were. The flag is cleared again afterwards.
    app_.beginAdoptSeedWallet();
    EXPECT_EQ(app_.seedMigrationStep, Step::Confirming);
    EXPECT_TRUE(app_.walletState.connected) << "nothing was torn down";
    EXPECT_FALSE(app_.tasks.isRunning(rules::kTaskAdopt));
    app_.daemonRestartInProgress.store(false);
}

TEST_F(SeedMigration, DiscardForgetsTheNewWallet) {
    const fs::path temp = daemon::isolatedSeedTempFolder();  // where the isolated node puts it
    fs::create_directories(temp / "QUORVEX");
    pendingMigration("", "", false);
    app_.seedMigrationTempDir = temp.string();
    app_.seedMigrationAddress = kDest;
    app_.seedMigrationPhrase = "alpha beta";
    app_.seedMigrationStep = Step::ShowSeed;
    app_.seedMigrationDialogOpen = true;
    // Discarding deletes the new wallet's temp folder, clears the pending settings, wipes the
    // phrase and address held in memory, and closes the dialog.
    app_.discardSeedMigration();
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(app_.settings->seed_migration_pending);
    EXPECT_EQ(app_.settings->seed_migration_dest, "");
    EXPECT_EQ(app_.settings->seed_migration_temp_dir, "");
    EXPECT_TRUE(app_.seedMigrationPhrase.empty());
    EXPECT_TRUE(app_.seedMigrationAddress.empty());
    EXPECT_FALSE(app_.seedMigrationDialogOpen);
}

}  // namespace
}  // namespace quorvex
