// The seed backup and seed migration dialogs in a headless ImGui with the
// App's members set directly and stand-ins for the operations they start:
// the word grid, one request per opening (none while locked), late answers
// dropped, the body of every step and the buttons it enables, the wipes of
// every close path, Copy's clipboard auto-clear, the saved file, and the
// migration's discard that removes only the isolated node's folder.
#include "app/app.h"

#include "app_dialog_harness.h"
#include "daemon/isolated_seed.h"
#include "i18n/i18n.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

#include <imgui.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using Step = SeedMigrationStep;
using Precheck = SeedMigrationPrecheck;
using qt::allZero;

using ExportDone = std::function<void(bool, bool, const std::string&, const std::string&)>;

// 24 words, two of them apart by two spaces, a tab and a line end inside and
// a line end after the last.
constexpr const char* kPhrase =
    "able baker  charlie delta echo foxtrot golf hotel india juliet kilo lima\tmike november oscar papa\nquebec "
    "romeo sierra tango uniform victor whiskey xray\n";
// Set as the migration's new address by openMigration, and expected after "Address: " in the
// migration's saved file.
constexpr const char* kAddress = "zs1seeddialogtestaddressqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq";

// Runs both dialogs in the headless harness with App members set by hand; every action the dialogs
// can start only records its name in calls, so a test checks which operations a button or frame
// started.
class SeedDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ui::NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        // The UI clock reads now, so clipboardClearAt can be compared with a fixed time of 100.0.
        app.setUiClockForTesting([this] { return now; });
        app.walletState.connected = true;
        app.walletState.encryptionStateKnown = true;
        app.seedDialogItemObserver = dialogs.observer();
        App::SeedDialogActions& a = app.seedDialogActions;
        // Each export request stores its completion in answers instead of answering, so a test
        // decides when, and to which opening, an answer arrives; answers.size() is the number of
        // requests made.
        a.exportSeedPhrase = [this](ExportDone done) {
            calls.push_back("export");
            answers.push_back(std::move(done));
        };
        a.precheck = [this] { calls.push_back("precheck"); };
        a.createSeedWallet = [this] { calls.push_back("create"); };
        a.refreshBalance = [this] { calls.push_back("refresh"); };
        a.sweep = [this] { calls.push_back("sweep"); };
        a.locateSweep = [this] { calls.push_back("locate"); };
        a.pollSweep = [this] { calls.push_back("poll"); };
        a.adopt = [this] { calls.push_back("adopt"); };
    }

    int requests() const { return static_cast<int>(answers.size()); }
    // The completion's arguments are ok, noSeed, phrase and error, so this answers request number
    // which with a successful kPhrase.
    void answerPhrase(std::size_t which) { answers.at(which)(true, false, kPhrase, ""); }
    // Two frames let the open dialog send its request; only the latest request is answered, since
    // answers to earlier openings are dropped.
    void openBackupWithPhrase() {
        app.seedBackupDialogOpen = true;
        dialogs.frames(2);
        answerPhrase(answers.size() - 1);
        ASSERT_EQ(app.seedPhrase, kPhrase);
    }
    // The migration dialog open at a step with the precheck already answered.
    void openMigration(Step step, Precheck precheck = Precheck::Legacy) {
        app.seedMigrationStep = step;
        app.seedMigrationPrecheck = precheck;
        app.seedMigrationPrecheckStarted = true;
        app.seedMigrationAddress = kAddress;
        app.seedMigrationDialogOpen = true;
    }
    // Which of names the dialog draws in a settled frame.
    std::set<std::string> drawnOf(const std::vector<std::string>& names) {
        std::set<std::string> drawn;
        for (const std::string& n : names) {
            if (dialogs.shown(n)) drawn.insert(n);
        }
        return drawn;
    }
    // The word labels' centres, in order, while the grid is shown.
    std::vector<ImVec2> wordCentres() {
        dialogs.shown("word1");
        std::vector<ImVec2> centres;
        for (int k = 1; k <= 30; ++k) {
            const std::string name = "word" + std::to_string(k);
            if (!dialogs.shown(name)) break;
            centres.push_back(dialogs.imgui.itemCenter(name));
        }
        return centres;
    }

    // UI time fed to the App; a clipboard auto-clear armed by Copy has to lie after it.
    double now = 100.0;
    std::vector<std::string> calls;
    std::vector<ExportDone> answers;
    // The renderer captures this and only touches app when frames are drawn, so its place before
    // app in the member list does not matter.
    qt::AppDialogHarness dialogs{[this] {
        app.renderSeedBackupDialog();
        app.renderSeedMigrationDialog();
    }};
    App app;
};

// The button names the tests look for across both dialogs; drawnOf reports which of them a frame
// drew.
const std::vector<std::string> kAllControls = {
    "copy",     "save",      "close",     "backupinstead", "recheck",  "create",         "cancel",
    "copyseed", "backedup",  "continue",  "discard",       "later",    "checksweep",     "refresh",
    "adoptnow", "nofundsconfirm", "sweepall", "adopt",     "sweepremaining", "done"};

std::set<std::string> names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// ---- Seed backup ----

TEST_F(SeedDialogs, TheBackupGridShowsTwentyFourWordsFourToARow) {
    // The phrase's two spaces, tab and line ends must still split into exactly 24 labels.
    openBackupWithPhrase();
    const std::vector<ImVec2> centres = wordCentres();
    ASSERT_EQ(centres.size(), 24u);
    std::set<float> rows;
    for (std::size_t k = 0; k < centres.size(); ++k) {
        rows.insert(centres[k].y);
        // Same row as the first word of its four, same column as the word four before.
        EXPECT_FLOAT_EQ(centres[k].y, centres[k - k % 4].y) << k;
        if (k >= 4) {
            EXPECT_NEAR(centres[k].x, centres[k - 4].x, 40.0f) << k;
        }
        if (k % 4 != 0) {
            EXPECT_GT(centres[k].x, centres[k - 1].x) << k;
        }
    }
    // Six distinct row heights with four words each account for all 24 words.
    EXPECT_EQ(rows.size(), 6u);
}

TEST_F(SeedDialogs, TheBackupAsksOncePerOpeningAndNotWhileLocked) {
    // An encrypted, locked wallet must neither send the export nor draw any control.
    app.walletState.encrypted = true;
    app.walletState.locked = true;
    app.seedBackupDialogOpen = true;
    dialogs.frames(5);
    EXPECT_EQ(requests(), 0) << "locked";
    EXPECT_TRUE(drawnOf(kAllControls).empty());

    app.walletState.locked = false;
    // Unlocking is enough: the request goes out on the very next frame, and further frames of the
    // same opening send no second one.
    dialogs.frames(1);
    EXPECT_EQ(requests(), 1) << "unlocked: asked on the next frame";
    dialogs.frames(5);
    EXPECT_EQ(requests(), 1) << "once per opening";
    EXPECT_TRUE(app.seedLoading);

    // Closed while loading and opened again: a new request; the first answer is dropped.
    dialogs.key(ImGuiKey_Escape);
    EXPECT_FALSE(app.seedBackupDialogOpen);
    EXPECT_FALSE(app.seedLoading);
    app.seedBackupDialogOpen = true;
    dialogs.frames(1);
    EXPECT_EQ(requests(), 2);
    // Request 0 belongs to the closed opening, so its phrase is ignored and loading continues;
    // only request 1 fills seedPhrase.
    answerPhrase(0);
    EXPECT_TRUE(app.seedPhrase.empty()) << "an answer of an earlier opening";
    EXPECT_TRUE(app.seedLoading);
    answerPhrase(1);
    EXPECT_EQ(app.seedPhrase, kPhrase);
    EXPECT_FALSE(app.seedLoading);

    // An answer after the close is dropped too.
    dialogs.press("close");
    EXPECT_FALSE(app.seedBackupDialogOpen);
    // Answering request 1 again after Close must not refill the phrase either.
    answerPhrase(1);
    EXPECT_TRUE(app.seedPhrase.empty());
}

TEST_F(SeedDialogs, TheBackupBodyFollowsTheAnswer) {
    // One case per kind of answer: the controls the body then offers and the status text it keeps.
    struct Case {
        const char* name;
        bool ok;
        bool noSeed;
        const char* error;
        std::set<std::string> controls;
        std::string status;
    };
    const Case cases[] = {
        {"phrase", true, false, "", names({"copy", "save", "close"}), ""},
        {"no phrase in this wallet", false, true, "not derived from a mnemonic", {}, ""},
        {"node error", false, false, "Not connected to the daemon.", names({"close"}),
         "Not connected to the daemon."},
        {"empty error", false, false, "", names({"close"}), util::tr("seed_backup_load_failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.seedBackupDialogOpen = true;
        dialogs.frames(2);
        // Each opening adds one request, so the last stored completion is the one of this opening.
        answers.back()(c.ok, c.noSeed, c.ok ? kPhrase : "", c.error);
        EXPECT_EQ(app.seedNoMnemonic, c.noSeed);
        EXPECT_EQ(app.seedBackupStatus, c.status);
        EXPECT_EQ(drawnOf(kAllControls), c.controls);
        // Closing between cases makes the next opening send a fresh request.
        dialogs.key(ImGuiKey_Escape);
        EXPECT_FALSE(app.seedBackupDialogOpen);
    }
}

TEST_F(SeedDialogs, EveryWayOfClosingTheBackupWipesThePhrase) {
    const std::function<void()> closes[] = {
        [this] { dialogs.press("close"); },
        [this] { dialogs.key(ImGuiKey_Escape); },
        [this] { dialogs.clickOutside(); },
    };
    for (std::size_t i = 0; i < std::size(closes); ++i) {
        SCOPED_TRACE("close path " + std::to_string(i));
        openBackupWithPhrase();
        // The old buffer and length are kept so allZero can check that closing overwrote the
        // phrase's bytes, not only emptied the string.
        const char* buffer = app.seedPhrase.data();
        const std::size_t length = app.seedPhrase.size();
        closes[i]();
        dialogs.frames(1);
        EXPECT_FALSE(app.seedBackupDialogOpen);
        EXPECT_TRUE(app.seedPhrase.empty());
        EXPECT_TRUE(allZero(buffer, length));
        // seedRequested goes back to false so the next opening asks the node again.
        EXPECT_FALSE(app.seedRequested);
        EXPECT_TRUE(app.seedBackupStatus.empty());
    }
}

TEST_F(SeedDialogs, CopyArmsTheClipboardAutoClear) {
    openBackupWithPhrase();
    dialogs.press("copy");
    EXPECT_STREQ(ImGui::GetClipboardText(), kPhrase);
    // Copy puts the whole phrase, line ends included, on the clipboard and schedules its clearing
    // for a time after now.
    EXPECT_GT(app.clipboardClearAt, now);
}

TEST_F(SeedDialogs, SaveWritesThePhraseForTheOwnerOnly) {
    qt::TempDir home;
    // ScopedHome points the config dir into a temporary home, so the file is written there.
    qt::ScopedHome scoped(home.path());
    openBackupWithPhrase();
    dialogs.press("save");
    const fs::path file = fs::path(util::Platform::getConfigDir()) / "quorvex-seed-backup.txt";
    EXPECT_EQ(qt::readFile(file), std::string(kPhrase) + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No .tmp file may remain beside the saved file once Save has finished.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    // The status is the translated seed_backup_saved text followed directly by the full path, and
    // it is not marked as an error.
    EXPECT_EQ(app.seedBackupStatus, std::string(util::tr("seed_backup_saved")) + file.string());
    EXPECT_FALSE(app.seedBackupStatusIsError);
}

// ---- Seed migration ----

TEST_F(SeedDialogs, EachMigrationStepOffersItsButtons) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::set<std::string> controls;
        std::set<std::string> disabled;
    };
    // Each case opens the migration at one state; the expected controls are all that may be drawn,
    // and disabled names the drawn ones that must be greyed out.
    const Case cases[] = {
        {"not connected", [&] { openMigration(Step::Intro); app.walletState.connected = false; }, names({"close"}), {}},
        {"locked", [&] { openMigration(Step::Intro); app.walletState.encrypted = app.walletState.locked = true; },
         names({"close"}), {}},
        {"checking", [&] { openMigration(Step::Intro, Precheck::Checking); }, {}, {}},
        {"eligible", [&] { openMigration(Step::Intro); }, names({"create", "cancel"}), {}},
        {"already a seed wallet", [&] { openMigration(Step::Intro, Precheck::AlreadySeed); },
         names({"backupinstead", "close"}), {}},
        {"node too old", [&] { openMigration(Step::Intro, Precheck::NodeTooOld); }, names({"close"}), {}},
        {"check failed", [&] { openMigration(Step::Intro, Precheck::CheckFailed); }, names({"recheck", "close"}), {}},
        {"creating", [&] { openMigration(Step::Creating); }, {}, {}},
        {"show seed", [&] { openMigration(Step::ShowSeed); app.seedMigrationPhrase = kPhrase; },
         names({"copyseed", "save", "backedup", "continue", "discard"}), names({"continue"})},
        {"show seed, backed up",
         [&] {
             openMigration(Step::ShowSeed);
             app.seedMigrationPhrase = kPhrase;
             app.seedMigrationBackedUp = true;
         },
         names({"copyseed", "save", "backedup", "continue", "discard"}), {}},
        {"balance unknown", [&] { openMigration(Step::Sweep); }, names({"later"}), {}},
        {"balance exactly the fee",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = true;
             // A balance of 0.0001 is handled like no funds: the no-funds box is offered, and
             // Adopt now stays disabled until it is ticked.
             app.seedMigrationBalance = 0.0001;
         },
         names({"nofundsconfirm", "adoptnow", "refresh", "later"}), names({"adoptnow"})},
        {"no funds, confirmed",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = true;
             app.seedMigrationNoFundsConfirmed = true;
         },
         names({"nofundsconfirm", "adoptnow", "refresh", "later"}), {}},
        {"no funds, sweep already sent",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = true;
             // Once a sweep has been recorded as submitted, an empty balance offers Check for the
             // sweep instead of the no-funds choice.
             app.settings->seed_migration_sweep_submitted = true;
         },
         names({"checksweep", "refresh", "later"}), {}},
        {"funds",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = true;
             app.seedMigrationBalance = 2.5;
         },
         names({"sweepall", "refresh", "later"}), {}},
        {"funds, wallet locked",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = true;
             app.seedMigrationBalance = 2.5;
             // With funds but a locked wallet, Sweep all is drawn but disabled.
             app.walletState.encrypted = app.walletState.locked = true;
         },
         names({"sweepall", "refresh", "later"}), names({"sweepall"})},
        {"sweeping", [&] { openMigration(Step::Sweeping); }, {}, {}},
        {"adopting", [&] { openMigration(Step::Adopting); }, {}, {}},
        {"done", [&] { openMigration(Step::Done); }, names({"done"}), {}},
        {"error", [&] { openMigration(Step::Error); app.seedMigrationMessage = "boom"; }, names({"close"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        EXPECT_EQ(drawnOf(kAllControls), c.controls);
        std::set<std::string> disabled;
        for (const std::string& n : c.controls) {
            if (dialogs.disabled(n)) disabled.insert(n);
        }
        EXPECT_EQ(disabled, c.disabled);
        // Drawing any step must not start an operation by itself.
        EXPECT_TRUE(calls.empty()) << calls.front();
        // Reset for the next case.
        app.seedMigrationDialogOpen = false;
        dialogs.frames(1);
        app.walletState.connected = true;
        app.walletState.encrypted = app.walletState.locked = false;
        app.seedMigrationBackedUp = app.seedMigrationBalanceKnown = app.seedMigrationNoFundsConfirmed = false;
        app.seedMigrationBalance = 0.0;
        app.settings->seed_migration_sweep_submitted = false;
    }
}

TEST_F(SeedDialogs, ConfirmingOffersAdoptionOnlyOnceTheRestIsKnownAndEmpty) {
    struct Case {
        double rest;
        int confirmations;
        std::set<std::string> controls;
    };
    // A rest of -1 means it is not known yet; Adopt needs a rest of exactly 0 and at least one
    // confirmation, and a positive rest with a confirmation offers Sweep remaining instead.
    const Case cases[] = {
        {-1.0, 0, names({"refresh", "later"})},
        // Confirmed with the rest still unknown: no "Sweep remaining" yet.
        {-1.0, 1, names({"refresh", "later"})},
        {0.0, 0, names({"refresh", "later"})},
        {0.0, 1, names({"adopt", "refresh", "later"})},
        {0.5, 0, names({"refresh", "later"})},
        {0.5, 1, names({"sweepremaining", "refresh", "later"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rest " + std::to_string(c.rest) + ", confirmations " + std::to_string(c.confirmations));
        openMigration(Step::Confirming);
        // A 64-character txid so the confirming step has a sweep transaction set.
        app.seedMigrationSweepTxid = std::string(64, 'a');
        app.seedMigrationRemaining = c.rest;
        app.seedMigrationConfirmations = c.confirmations;
        EXPECT_EQ(drawnOf(kAllControls), c.controls);
    }
}

TEST_F(SeedDialogs, MigrationButtonsStartTheirOperations) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        const char* button;
        std::vector<std::string> calls;
    };
    // Each case opens a state, presses one button, and expects exactly the listed operations in
    // that order.
    const Case cases[] = {
        {"create", [&] { openMigration(Step::Intro); }, "create", {"create"}},
        {"re-check", [&] { openMigration(Step::Intro, Precheck::CheckFailed); }, "recheck", {"precheck"}},
        {"adopt an empty wallet",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = app.seedMigrationNoFundsConfirmed = true;
         },
         "adoptnow", {"adopt"}},
        {"refresh the balance",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = true;
         },
         "refresh", {"refresh"}},
        {"sweep",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = true;
             app.seedMigrationBalance = 2.0;
         },
         "sweepall", {"sweep"}},
        {"look for the sweep",
         [&] {
             openMigration(Step::Sweep);
             app.seedMigrationBalanceKnown = app.settings->seed_migration_sweep_submitted = true;
         },
         "checksweep", {"locate"}},
        {"refresh with a sweep sent",
         [&] {
             openMigration(Step::Sweep);
             // With a sweep already submitted, Refresh also looks for that sweep after refreshing
             // the balance.
             app.seedMigrationBalanceKnown = app.settings->seed_migration_sweep_submitted = true;
         },
         "refresh", {"refresh", "locate"}},
        {"poll the sweep",
         [&] {
             openMigration(Step::Confirming);
             app.seedMigrationRemaining = 0.0;
             app.seedMigrationConfirmations = 1;
         },
         "refresh", {"poll"}},
        {"poll the sweep while waiting", [&] { openMigration(Step::Confirming); }, "refresh", {"poll"}},
        {"adopt the swept wallet",
         [&] {
             openMigration(Step::Confirming);
             app.seedMigrationRemaining = 0.0;
             app.seedMigrationConfirmations = 1;
         },
         "adopt", {"adopt"}},
        {"sweep the rest",
         [&] {
             openMigration(Step::Confirming);
             app.seedMigrationRemaining = 0.5;
             app.seedMigrationConfirmations = 1;
         },
         "sweepremaining", {"sweep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // calls is cleared per case, so only the operations of this press are compared.
        calls.clear();
        c.setup();
        dialogs.press(c.button);
        EXPECT_EQ(calls, c.calls);
        app.seedMigrationDialogOpen = false;
        app.seedMigrationBalanceKnown = app.seedMigrationNoFundsConfirmed = false;
        app.seedMigrationBalance = 0.0;
        app.settings->seed_migration_sweep_submitted = false;
    }
}

TEST_F(SeedDialogs, ThePrecheckGoesOutOncePerOpening) {
    openMigration(Step::Intro, Precheck::Checking);
    // Started is cleared so the dialog itself must send the precheck; five frames then must yield
    // exactly one call, and the flag is set.
    app.seedMigrationPrecheckStarted = false;
    dialogs.frames(5);
    EXPECT_EQ(calls, std::vector<std::string>{"precheck"});
    EXPECT_TRUE(app.seedMigrationPrecheckStarted);
}

TEST_F(SeedDialogs, BackUpInsteadOpensTheSeedBackup) {
    openMigration(Step::Intro, Precheck::AlreadySeed);
    // For a wallet that already has a seed phrase, Back up instead closes the migration and opens
    // the backup dialog.
    dialogs.press("backupinstead");
    EXPECT_FALSE(app.seedMigrationDialogOpen);
    EXPECT_TRUE(app.seedBackupDialogOpen);
}

TEST_F(SeedDialogs, ContinueNeedsTheBackedUpBoxAndWipesThePhrase) {
    openMigration(Step::ShowSeed);
    app.seedMigrationPhrase = kPhrase;
    EXPECT_EQ(wordCentres().size(), 24u);
    // Continue is pressed while still disabled and must leave the step unchanged.
    dialogs.press("continue");
    EXPECT_EQ(app.seedMigrationStep, Step::ShowSeed) << "disabled";
    const char* buffer = app.seedMigrationPhrase.data();
    const std::size_t length = app.seedMigrationPhrase.size();
    dialogs.press("backedup");
    EXPECT_TRUE(app.seedMigrationBackedUp);
    // BalanceKnown is set before Continue to check that moving to the sweep step clears it, so the
    // balance is fetched again there.
    app.seedMigrationBalanceKnown = true;
    dialogs.press("continue");
    EXPECT_EQ(app.seedMigrationStep, Step::Sweep);
    EXPECT_FALSE(app.seedMigrationBalanceKnown);
    EXPECT_TRUE(app.seedMigrationPhrase.empty());
    // Continue wipes the new phrase in place and keeps the dialog open at the sweep step.
    EXPECT_TRUE(allZero(buffer, length));
    EXPECT_TRUE(app.seedMigrationDialogOpen);
}

TEST_F(SeedDialogs, EveryClosePathWipesTheNewPhraseExceptWhileAnOperationRuns) {
    struct Case {
        const char* name;
        Step step;
        Precheck precheck;
        const char* button;  // null: a click outside the card
        bool creating;
        bool wipes;
    };
    // A null button means a click outside the card; the last three cases close while an operation
    // runs, and then the new phrase is kept.
    const Case cases[] = {
        {"Cancel", Step::Intro, Precheck::Legacy, "cancel", false, true},
        {"Close", Step::Intro, Precheck::NodeTooOld, "close", false, true},
        {"Later", Step::Sweep, Precheck::Legacy, "later", false, true},
        {"Later while confirming", Step::Confirming, Precheck::Legacy, "later", false, true},
        {"Done", Step::Done, Precheck::Legacy, "done", false, true},
        {"Close after an error", Step::Error, Precheck::Legacy, "close", false, true},
        {"Discard", Step::ShowSeed, Precheck::Legacy, "discard", false, true},
        {"outside, showing the seed", Step::ShowSeed, Precheck::Legacy, nullptr, false, true},
        {"outside, sweep step", Step::Sweep, Precheck::Legacy, nullptr, false, true},
        {"outside while creating", Step::Creating, Precheck::Legacy, nullptr, true, false},
        {"outside while sweeping", Step::Sweeping, Precheck::Legacy, nullptr, false, false},
        {"outside while adopting", Step::Adopting, Precheck::Legacy, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openMigration(c.step, c.precheck);
        // The create-started flag matters for the Creating case, where an outside click must not
        // wipe the phrase of a running creation.
        app.seedMigrationCreateStarted = c.creating;
        app.seedMigrationPhrase = kPhrase;
        const char* buffer = app.seedMigrationPhrase.data();
        const std::size_t length = app.seedMigrationPhrase.size();
        if (c.button) {
            dialogs.press(c.button);
        } else {
            dialogs.clickOutside();
        }
        // One more frame so a close applied on the following frame is also covered.
        dialogs.frames(1);
        EXPECT_FALSE(app.seedMigrationDialogOpen);
        // Closing never changes the step, so reopening resumes where the migration stood.
        EXPECT_EQ(app.seedMigrationStep, c.step) << "closing keeps the step";
        if (c.wipes) {
            EXPECT_TRUE(app.seedMigrationPhrase.empty());
            EXPECT_TRUE(allZero(buffer, length));
        } else {
            EXPECT_EQ(app.seedMigrationPhrase, kPhrase) << "the running operation keeps its data";
        }
        app.seedMigrationCreateStarted = false;
    }
    // No close path may start an operation.
    EXPECT_TRUE(calls.empty());
}

TEST_F(SeedDialogs, DiscardRemovesOnlyTheIsolatedNodesFolder) {
    qt::TempDir home;
    qt::ScopedHome scoped(home.path());
    // Only this folder, the isolated node's temporary one, may be deleted; the other cases give
    // paths outside it, one written through .. from inside it.
    const fs::path seedFolder = daemon::isolatedSeedTempFolder();
    const fs::path outside = home.path() / "precious";
    struct Case {
        const char* name;
        fs::path folder;
        bool removed;
    };
    const Case cases[] = {
        {"the seed-migrate folder", seedFolder, true},
        {"a folder outside it", outside, false},
        {"outside through ..", seedFolder / ".." / "precious", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each folder gets a QUORVEX subfolder with a wallet.dat, whose survival shows whether
        // Discard deleted the folder.
        fs::create_directories(c.folder / "QUORVEX");
        qt::writeFile(c.folder / "QUORVEX" / "wallet.dat", "wallet");
        app.settings->seed_migration_pending = true;
        app.settings->seed_migration_dest = kAddress;
        // The settings and the App both name the case's folder as the migration's temp dir, so
        // Discard acts on that path.
        app.settings->seed_migration_temp_dir = c.folder.string();
        openMigration(Step::ShowSeed);
        app.seedMigrationTempDir = c.folder.string();
        app.seedMigrationPhrase = kPhrase;
        dialogs.press("discard");
        EXPECT_FALSE(app.seedMigrationDialogOpen);
        EXPECT_EQ(fs::exists(c.folder / "QUORVEX" / "wallet.dat"), !c.removed);
        // Whether or not the folder was removed, Discard clears the pending migration, its
        // destination and temp dir in the settings, and the App's temp dir and address.
        EXPECT_FALSE(app.settings->seed_migration_pending);
        EXPECT_TRUE(app.settings->seed_migration_dest.empty());
        EXPECT_TRUE(app.settings->seed_migration_temp_dir.empty());
        EXPECT_TRUE(app.seedMigrationTempDir.empty());
        EXPECT_TRUE(app.seedMigrationAddress.empty());
    }
}

TEST_F(SeedDialogs, SaveWritesTheNewWalletsPhraseAndAddress) {
    qt::TempDir home;
    qt::ScopedHome scoped(home.path());
    openMigration(Step::ShowSeed);
    app.seedMigrationPhrase = kPhrase;
    dialogs.press("save");
    // The migration saves to its own file name, separate from the backup dialog's file.
    const fs::path file = fs::path(util::Platform::getConfigDir()) / "quorvex-seed-wallet-backup.txt";
    // The file holds the phrase, a line end, then "Address: " with the new address and a final
    // line end.
    EXPECT_EQ(qt::readFile(file), std::string(kPhrase) + "\nAddress: " + kAddress + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The saved message goes to seedMigrationMessage, not to the backup dialog's status.
    EXPECT_EQ(app.seedMigrationMessage, std::string(util::tr("seed_backup_saved")) + file.string());
    // Copy seed puts the phrase on the clipboard and arms the same auto-clear as the backup
    // dialog's Copy.
    dialogs.press("copyseed");
    EXPECT_STREQ(ImGui::GetClipboardText(), kPhrase);
    EXPECT_GT(app.clipboardClearAt, now);
}

}  // namespace
}  // namespace quorvex
