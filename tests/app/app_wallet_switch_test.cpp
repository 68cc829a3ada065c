// The wallet switch without a node: its rules by table, the requests the App
// refuses or parks before touching the node, and the revert of a switch
// whose node did not come up.
#include "app/app.h"
#include "app/wallet_switch_rules.h"

#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace ws = wallet_switch_rules;
using ui::NotificationType;

// Counts the notifications whose type and message both match exactly, summing one for each hit
// across the whole process-wide history, so the tests can assert that a request raised exactly one
// toast of that kind.
int toastCount(NotificationType type, const std::string& message) {
    int n = 0;
    for (const auto& e : ui::NotificationManager::instance().history()) n += e.type == type && e.message == message;
    return n;
}

// ---- Rules ----

ws::RequestFacts plainRequest() {
    // The baseline that every rule case starts from: a bare file name that differs from the active
    // one, settings present and the file found, with every other fact left at its default; the
    // "plain" row shows this baseline decides Switch.
    ws::RequestFacts f;
    f.walletFile = "wallet2.dat";
    f.activeWalletFile = "wallet.dat";
    f.haveSettings = true;
    f.fileFound = true;
    return f;
}

// Most rows set a second fact that a later rule would also catch, so the expected result pins down
// the order. For example, "empty name" is also restarting yet is ignored, "external node only"
// also has two pending sends yet asks for the embedded daemon, "pending operation ids" also lacks
// the file yet is refused for the send, and "missing file" is also on a connected node yet is not
// found rather than parked.
TEST(WalletSwitchRules, RequestDecisionFirstMatchWins) {
    using A = ws::RequestAction;
    // adjust edits the baseline in place; text is the expected message, nullptr where the decision
    // carries none, and EXPECT_STREQ treats two null pointers as equal.
    struct Case {
        const char* name;
        void (*adjust)(ws::RequestFacts&);
        A action;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"plain", [](ws::RequestFacts&) {}, A::Switch, nullptr},
        {"empty name", [](ws::RequestFacts& f) { f.walletFile.clear(); f.restartInProgress = true; }, A::Ignore, nullptr},
        {"no settings", [](ws::RequestFacts& f) { f.haveSettings = false; }, A::Ignore, nullptr},
        {"same file, even while busy",
         [](ws::RequestFacts& f) { f.walletFile = "wallet.dat"; f.restartInProgress = true; }, A::AlreadyOpen,
         ws::kAlreadyOpen},
        {"empty setting is wallet.dat", [](ws::RequestFacts& f) { f.walletFile = "wallet.dat"; f.activeWalletFile = ""; },
         A::AlreadyOpen, ws::kAlreadyOpen},
        {"byte-wise", [](ws::RequestFacts& f) { f.walletFile = "Wallet.dat"; }, A::Switch, nullptr},
        {"busy restarting beats everything after it",
         [](ws::RequestFacts& f) {
             // All four busy facts and the external node are set at once, so Refused with
             // kBusyRestarting shows the restart check runs before the rescan, migration,
             // embedded-node and send checks.
             f.restartInProgress = f.rescanRunning = f.migrationPending = f.sendSubmitting = true;
             f.usesEmbeddedNode = false;
         },
         A::Refused, ws::kBusyRestarting},
        {"rescan before migration",
         [](ws::RequestFacts& f) { f.rescanRunning = f.migrationDialogOpen = true; f.usesEmbeddedNode = false; },
         A::Refused, ws::kRescanRunning},
        {"migration dialog", [](ws::RequestFacts& f) { f.migrationDialogOpen = true; }, A::Refused, ws::kMigrationPending},
        {"migration pending, dialog closed",
         [](ws::RequestFacts& f) { f.migrationPending = true; f.usesEmbeddedNode = false; }, A::Refused,
         ws::kMigrationPending},
        {"external node only", [](ws::RequestFacts& f) { f.usesEmbeddedNode = false; f.pendingSends = 2; },
         A::Refused, ws::kNeedsEmbeddedNode},
        {"send submitting", [](ws::RequestFacts& f) { f.sendSubmitting = true; }, A::Refused, ws::kPendingSend},
        {"pending sends", [](ws::RequestFacts& f) { f.pendingSends = 1; }, A::Refused, ws::kPendingSend},
        {"pending operation ids", [](ws::RequestFacts& f) { f.pendingOperationIds = true; f.fileFound = false; },
         A::Refused, ws::kPendingSend},
        {"missing file", [](ws::RequestFacts& f) { f.fileFound = false; f.connected = true; }, A::NotFound, nullptr},
        {"missing file to be created", [](ws::RequestFacts& f) { f.fileFound = false; f.create = true; }, A::Switch,
         nullptr},
        {"created, but not a bare name", [](ws::RequestFacts& f) { f.walletFile = "../new.dat"; f.create = true; },
         A::NotFound, nullptr},
        {"created on someone else's node", [](ws::RequestFacts& f) { f.fileFound = false; f.create = f.connected = true; },
         A::Park, nullptr},
        {"a path is not a wallet name", [](ws::RequestFacts& f) { f.walletFile = "../other/wallet.dat"; }, A::NotFound,
         nullptr},
        {"a sub-folder neither", [](ws::RequestFacts& f) { f.walletFile = "dir/w.dat"; }, A::NotFound, nullptr},
        {"nor a Windows path", [](ws::RequestFacts& f) { f.walletFile = "..\\w.dat"; }, A::NotFound, nullptr},
        {"someone else's node", [](ws::RequestFacts& f) { f.connected = true; }, A::Park, nullptr},
        {"someone else's node, confirmed", [](ws::RequestFacts& f) { f.connected = f.confirmed = true; }, A::Switch,
         nullptr},
        {"our own node", [](ws::RequestFacts& f) { f.connected = f.ownNodeRunning = true; }, A::Switch, nullptr},
    };
    // Each row gets a fresh baseline, so one row's adjustments never reach the next.
    for (const auto& c : cases) {
        ws::RequestFacts f = plainRequest();
        c.adjust(f);
        const ws::RequestDecision d = ws::decideRequest(f);
        // The row name is streamed into the failure message to show which case broke.
        EXPECT_EQ(d.action, c.action) << c.name;
        EXPECT_STREQ(d.text, c.text) << c.name;
    }
}

// Pins the exact user-facing texts; the escaped bytes are a UTF-8 sequence written out so the
// source stays ASCII.
TEST(WalletSwitchRules, Texts) {
    EXPECT_EQ(ws::notFoundText("w2.dat"),
              "Wallet file not found (moved or deleted?): w2.dat \xE2\x80\x94 it was not opened.");
    EXPECT_STREQ(ws::kBusyRestarting, "The node is busy restarting \xE2\x80\x94 try again in a moment.");
    EXPECT_STREQ(ws::kRescanRunning, "A rescan or repair is in progress \xE2\x80\x94 try again once it finishes.");
    EXPECT_STREQ(ws::kNeedsEmbeddedNode,
                 "Switching wallets needs the embedded daemon \xE2\x80\x94 stop any external quorvexd first.");
}

// The table shows a rescan is needed unless the wallet is both indexed and synced here, salvage
// replaces a needed rescan, and rescanPending is set whenever either a rescan or a salvage is
// chosen; only the synced row without salvage starts as it is.
TEST(WalletSwitchRules, StartOptions) {
    struct Case {
        bool indexed, syncedHere, salvage;
        bool rescan, salvageOut, pending;
    };
    const std::vector<Case> cases = {
        {false, false, false, true, false, true},   // never seen: rescan
        {true, false, false, true, false, true},    // seen, not synced here: rescan
        {true, true, false, false, false, false},   // synced here: as it is
        {false, false, true, false, true, true},    // salvage wins over rescan
        {true, true, true, false, true, true},      // salvage alone
    };
    for (const auto& c : cases) {
        // needsRescan feeds startOptions directly, so one row checks both functions together.
        const ws::StartOptions o = ws::startOptions(c.salvage, ws::needsRescan(c.indexed, c.syncedHere));
        EXPECT_EQ(o.rescan, c.rescan) << c.indexed << c.syncedHere << c.salvage;
        EXPECT_EQ(o.salvage, c.salvageOut) << c.indexed << c.syncedHere << c.salvage;
        EXPECT_EQ(o.rescanPending, c.pending) << c.indexed << c.syncedHere << c.salvage;
        // Checked on every row: rescan and salvage are never both requested.
        EXPECT_FALSE(o.rescan && o.salvage);
    }
}

// Rename failures, salvage reports and "Wallet corrupted" load errors count as damage for any
// wallet name, while a newer-version error, a lock error and empty output do not. The two-line row
// shows that a rename failure still counts as damage when a newer-version error is also present.
TEST(WalletSwitchRules, OutputClassifier) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Error: Failed to rename wallet.dat to wallet.1700000000.bak", true},
        {"wallet.dat corrupt, salvage failed", true},
        {"CDBEnv::Salvage: wallet.dat corrupt, data salvaged", true},
        {"Error: Error loading wallet2.dat: Wallet corrupted (Invalid argument)", true},
        {"Error: Error loading savings.dat: Wallet corrupted (Invalid argument)", true},
        {"Error loading wallet.dat\n", true},
        {"Error: Error loading wallet3.dat: Wallet requires newer version of Quorvex", false},
        // A newer file that also failed a rename is still damaged.
        {"Error loading wallet3.dat: Wallet requires newer version\nFailed to rename wallet3.dat", true},
        {"Cannot obtain a lock on data directory", false},
        {"", false},
    };
    for (const auto& [output, corrupt] : cases) EXPECT_EQ(ws::outputShowsCorruptWallet(output), corrupt) << output;
}

// A release timeout outranks corruption; with neither flag the result is CouldNotOpen.
TEST(WalletSwitchRules, OutcomeMessage) {
    using M = ws::OutcomeMessage;
    EXPECT_EQ(ws::outcomeMessage(true, true), M::ReleaseTimeout);
    EXPECT_EQ(ws::outcomeMessage(false, true), M::Corrupt);
    EXPECT_EQ(ws::outcomeMessage(false, false), M::CouldNotOpen);
}

// ---- The App without a node ----

class WalletSwitchApp : public ::testing::Test {
protected:
    // The notification history is a singleton, so it is cleared here or earlier tests' toasts
    // would skew the counts. wallet2.dat is written into the node data folder so that requests for
    // it find the file; that folder is resolved after scopedHome_ is in place, since members are
    // built before SetUp runs.
    void SetUp() override {
        ui::NotificationManager::instance().clearHistory();
        app_.settings = std::make_unique<Settings>();
        fs::create_directories(nodeDir());
        qt::writeFile(nodeDir() / "wallet2.dat", "x");
    }

    static fs::path nodeDir() { return util::Platform::getDaemonDataDir(); }

    // Nothing happened to the node or the settings.
    void expectUntouched() {
        // "wallet.dat" is what a fresh Settings holds, so any change means a request got past the
        // rules. The remaining checks confirm that no controller was made, no "Switch wallet" task
        // started, and no switch flag or phase moved.
        EXPECT_EQ(app_.settings->active_wallet_file, "wallet.dat");
        EXPECT_FALSE(app_.daemonController);
        EXPECT_FALSE(app_.tasks.isRunning("Switch wallet"));
        EXPECT_FALSE(app_.daemonRestartInProgress.load());
        EXPECT_FALSE(app_.walletSwitchInProgress.load());
        EXPECT_EQ(app_.walletSwitchPhase.load(), 0);
        EXPECT_FALSE(app_.switchProgressVisible.load());
    }

    // Declaration order matters: the temp folder exists before the home points at it, and app_ is
    // destroyed first, while the scoped home is still in effect.
    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    App app_;
};

// Asking for the wallet that is already open gives a single Info toast and nothing more.
TEST_F(WalletSwitchApp, TheOpenWalletIsNotSwitchedTo) {
    app_.switchToWallet("wallet.dat", false, false);
    EXPECT_EQ(toastCount(NotificationType::Info, "That wallet is already open."), 1);
    EXPECT_EQ(ui::NotificationManager::instance().history().size(), 1u);
    expectUntouched();
}

// Each refusal clears its own cause before the next request, so every toast can be traced to a
// single fact.
TEST_F(WalletSwitchApp, RefusalsLeaveEverythingAsItWas) {
    // While a switch restarts the node, a second request is refused.
    app_.daemonRestartInProgress.store(true);
    app_.switchToWallet("wallet2.dat", false, false);
    EXPECT_EQ(toastCount(NotificationType::Warning, ws::kBusyRestarting), 1);
    app_.daemonRestartInProgress.store(false);

    // A pending seed migration refuses even with its dialog closed.
    app_.settings->seed_migration_pending = true;
    app_.switchToWallet("wallet2.dat", false, false);
    EXPECT_EQ(toastCount(NotificationType::Warning, ws::kMigrationPending), 1);
    app_.settings->seed_migration_pending = false;

    app_.pendingOperationIds.push_back("opid-1");
    app_.switchToWallet("wallet2.dat", false, false);
    EXPECT_EQ(toastCount(NotificationType::Warning, ws::kPendingSend), 1);
    app_.pendingOperationIds.clear();

    // A missing file, and a name that leaves the folder, for 15 s each.
    qt::writeFile(home_.path() / "outside.dat", "x");
    // outside.dat really exists in the home folder, but "../../outside.dat" is a path rather than
    // a bare name, so it is reported exactly like the missing gone.dat.
    for (const std::string name : {"gone.dat", "../../outside.dat"}) {
        app_.switchToWallet(name, false, false);
        const auto& last = ui::NotificationManager::instance().history().back();
        EXPECT_EQ(last.message, ws::notFoundText(name));
        EXPECT_EQ(last.type, NotificationType::Warning);
    }
    // There are three refusals plus two not-found warnings, which gives five entries: one toast
    // per request and no extras.
    EXPECT_EQ(ui::NotificationManager::instance().history().size(), 5u);
    expectUntouched();
}

// When the app is connected to a node it did not start, the request is held back. The stop-node
// confirmation opens with the target remembered, and no toast is shown.
TEST_F(WalletSwitchApp, SomeoneElsesNodeParksTheRequest) {
    app_.walletState.connected = true;  // and no node of ours runs
    app_.switchToWallet("wallet2.dat", false, false);
    EXPECT_TRUE(app_.switchStopNodeConfirmOpen);
    EXPECT_EQ(app_.pendingSwitchTarget, "wallet2.dat");
    EXPECT_TRUE(ui::NotificationManager::instance().history().empty());
    expectUntouched();
}

TEST_F(WalletSwitchApp, AParkedCreateKeepsItsMode) {
    app_.walletState.connected = true;
    // The fourth argument asks to create the file. Because a create does not need an existing
    // file, the missing wallet-new.dat raises no not-found toast, and the parked request keeps the
    // create mode.
    app_.switchToWallet("wallet-new.dat", false, false, true);
    EXPECT_TRUE(app_.switchStopNodeConfirmOpen);
    EXPECT_EQ(app_.pendingSwitchTarget, "wallet-new.dat");
    EXPECT_TRUE(app_.pendingSwitchCreate);
    EXPECT_TRUE(ui::NotificationManager::instance().history().empty()) << "no not-found toast";
    // The app is still connected, so this plain request is parked in turn and overwrites the
    // parked request, clearing its create mode.
    app_.switchToWallet("wallet2.dat", false, false);
    EXPECT_FALSE(app_.pendingSwitchCreate);
}

// A switch whose node did not come up, as the task leaves it.
class WalletSwitchRevert : public WalletSwitchApp {
protected:
    // Recreates what a failed switch task leaves behind: the vault and settings already point at
    // wallet2.dat, switchFromWallet holds the wallet to return to, and the busy flags are set at
    // phase 2.
    void SetUp() override {
        WalletSwitchApp::SetUp();
        app_.vault = std::make_unique<SecureVault>("wallet2.dat");
        app_.settings->active_wallet_file = "wallet2.dat";
        app_.switchFromWallet = "wallet.dat";
        app_.switchCorruptWalletPath = "wallet2.dat";
        app_.daemonRestartInProgress.store(true);
        app_.walletSwitchInProgress.store(true);
        app_.switchProgressVisible.store(true);
        app_.walletSwitchPhase.store(2);
    }

    void expectReverted() {
        EXPECT_EQ(app_.settings->active_wallet_file, "wallet.dat");
        EXPECT_EQ(app_.vault->vaultId(), SecureVault::vaultIdFor("wallet.dat"));
        // A fresh Settings read from disk must see the old wallet, which shows the revert was
        // saved as well as changed in memory.
        Settings saved;
        ASSERT_TRUE(saved.load());
        EXPECT_EQ(saved.active_wallet_file, "wallet.dat");
        EXPECT_FALSE(app_.walletSwitchInProgress.load());
        EXPECT_FALSE(app_.walletSwitchDone.load());
        EXPECT_FALSE(app_.daemonRestartInProgress.load());
    }
};

// Without walletSwitchDone, the handler leaves the task's state alone, even the busy flag and the
// phase.
TEST_F(WalletSwitchRevert, NothingToDoUntilTheTaskIsDone) {
    app_.handleWalletSwitchOutcome();
    EXPECT_EQ(app_.settings->active_wallet_file, "wallet2.dat");
    EXPECT_TRUE(app_.daemonRestartInProgress.load());
    EXPECT_EQ(app_.walletSwitchPhase.load(), 2);
}

TEST_F(WalletSwitchRevert, MessageByCause) {
    struct Case {
        bool releaseTimeout, corrupt;
        const char* message;
    };
    const std::vector<Case> cases = {
        {true, true, ws::kReleaseTimeout},
        {false, true, "This wallet appears corrupt \xE2\x80\x94 the node couldn't open it. Restore it from a backup, "
                      "re-create it, or try to repair it."},
        {false, false, ws::kCouldNotOpen},
    };
    for (const auto& c : cases) {
        // SetUp runs again for each row to restore the failed-switch state, including a new vault
        // and cleared history.
        SetUp();
        app_.walletSwitchReleaseTimeout.store(c.releaseTimeout);
        app_.switchCorruptWallet.store(c.corrupt);
        app_.walletSwitchDone.store(true);
        app_.handleWalletSwitchOutcome();
        expectReverted();
        EXPECT_EQ(app_.switchFailureText, c.message);
        // With the progress view visible, the failure is shown there at phase 4 instead of as a
        // toast. The timeout flag is reset, while the corrupt flag is kept.
        EXPECT_EQ(app_.walletSwitchPhase.load(), 4);
        EXPECT_TRUE(app_.switchProgressVisible.load());
        EXPECT_FALSE(app_.walletSwitchReleaseTimeout.load());
        EXPECT_EQ(app_.switchCorruptWallet.load(), c.corrupt);  // the repair stays offered
    }
    EXPECT_TRUE(ui::NotificationManager::instance().history().empty());
}

// When the progress view is hidden, the failure goes out as an Error toast instead, no failure
// text is kept, and the phase returns to 0.
TEST_F(WalletSwitchRevert, AHiddenProgressViewGetsAToast) {
    app_.switchProgressVisible.store(false);
    app_.walletSwitchDone.store(true);
    app_.handleWalletSwitchOutcome();
    expectReverted();
    EXPECT_EQ(toastCount(NotificationType::Error, ws::kCouldNotOpen), 1);
    EXPECT_TRUE(app_.switchFailureText.empty());
    EXPECT_EQ(app_.walletSwitchPhase.load(), 0);
}

}  // namespace
}  // namespace quorvex
