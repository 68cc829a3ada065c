// The recovered-wallet, empty-wallet and wallet-switch dialogs: their
// decisions by tables, then the dialogs in a headless ImGui with the App's
// state set directly and the actions they start replaced by spies.
#include "app/app.h"
#include "app/wallet_dialog_rules.h"

#include "app_dialog_harness.h"
#include "test_support.h"
#include "util/platform.h"
#include "util/settings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace wd = wallet_dialog_rules;
using json = nlohmann::json;

// ---- Rules ----

TEST(WalletDialogRules, DisplayNames) {
    // "" and wallet.dat map to the default name, and the "wallet-" prefix and ".dat" suffix are
    // stripped. "wallet-ip-" files show as external, a bare ".dat" stays as it is, and wallet-old
    // loses only its prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Default wallet"},
        {"wallet.dat", "Default wallet"},
        {"wallet-savings.dat", "savings"},
        {"wallet-ip-1a2b3c4d.dat", "External wallet"},
        {"mywallet.dat", "mywallet"},
        {"a.dat", "a"},
        {".dat", ".dat"},
        {"wallet-old", "old"},
    };
    for (const auto& [file, shown] : cases) EXPECT_EQ(wd::walletDisplayName(file), shown) << "\"" << file << "\"";
}

TEST(WalletDialogRules, SwitchViewAndProgressLine) {
    // A true first argument gives Confirm and a false second one gives None. Otherwise phase 4
    // gives Failed and other phases give Progress.
    EXPECT_EQ(wd::switchView(true, true, 4), wd::SwitchView::Confirm);
    EXPECT_EQ(wd::switchView(false, false, 1), wd::SwitchView::None);
    EXPECT_EQ(wd::switchView(false, true, 4), wd::SwitchView::Failed);
    EXPECT_EQ(wd::switchView(false, true, 1), wd::SwitchView::Progress);

    struct Case {
        int phase;
        const char* warmupStatus;
        const char* status;
        const char* hint;
    };
    // Phase 1 shows stopping with a shutdown hint and phase 2 shows starting. Phase 3 shows the
    // warmup status with the detail as hint, or "Reconnecting" when the status is empty.
    const Case cases[] = {
        {1, "Loading block index", "Stopping the current node", "A graceful shutdown can take up to a minute."},
        {2, "Loading block index", "Starting the node on the new wallet", ""},
        {3, "Loading block index", "Loading block index", "detail"},
        {3, "", "Reconnecting", ""},
    };
    for (const Case& c : cases) {
        const wd::ProgressLine line = wd::progressLine(c.phase, c.warmupStatus, "detail");
        EXPECT_EQ(line.status, c.status) << c.phase;
        EXPECT_EQ(line.hint, c.hint) << c.phase;
    }
    // Minutes and seconds: 65.4 gives 1:05, negatives clamp to 0:00, and minutes never roll into
    // hours, so 3600 gives 60:00.
    EXPECT_EQ(wd::elapsedText(65.4), "Elapsed 1:05");
    EXPECT_EQ(wd::elapsedText(0.0), "Elapsed 0:00");
    EXPECT_EQ(wd::elapsedText(-3.0), "Elapsed 0:00");
    EXPECT_EQ(wd::elapsedText(3600.0), "Elapsed 60:00");
}

TEST(WalletDialogRules, RecoveryChoices) {
    // A true first flag always gives Restore, the second flag alone gives Rebuild, and neither
    // gives None. Only outcome 0 clears the recovered link.
    EXPECT_EQ(wd::otherOption(true, false), wd::OtherOption::Restore);
    EXPECT_EQ(wd::otherOption(true, true), wd::OtherOption::Restore);
    EXPECT_EQ(wd::otherOption(false, true), wd::OtherOption::Rebuild);
    EXPECT_EQ(wd::otherOption(false, false), wd::OtherOption::None);
    EXPECT_TRUE(wd::doneClearsRecoveredLink(0));
    EXPECT_FALSE(wd::doneClearsRecoveredLink(1));
    wd::CardParts p;
    p.xs = 4;
    p.sm = 8;
    p.md = 16;
    p.iconHeight = 24;
    p.titleHeight = 20;
    p.captionLine = 14;
    p.descriptionHeight = 42;
    p.buttonHeight = 36;
    // The card height is the plain sum of these parts: 188.
    EXPECT_FLOAT_EQ(wd::optionCardHeight(p), 32 + 24 + 4 + 20 + 14 + 4 + 42 + 8 + 36 + 4);
    // Small content falls back to the 96 floor. The second call comes out above it, at 172.
    EXPECT_FLOAT_EQ(wd::dialogButtonWidth(40.0f, 8.0f, 1.0f, 96.0f), 96.0f);
    EXPECT_FLOAT_EQ(wd::dialogButtonWidth(100.0f, 8.0f, 2.0f, 96.0f), 100.0f + 16.0f + 56.0f);
}

// ---- Dialogs ----

class WalletDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        app.settings = std::make_unique<Settings>();
        // The UI clock reads the fixture's now, so the test controls the time stamps.
        app.setUiClockForTesting([this] { return now; });
        app.walletDialogItemObserver = dialogs.observer();
        // Spies record each action instead of running it: switches keep their four arguments, and
        // the other actions keep a label.
        app.walletDialogActions.switchToWallet = [this](const std::string& file, bool confirmed, bool salvage, bool create) {
            switches.emplace_back(file, confirmed, salvage, create);
        };
        app.walletDialogActions.restoreOriginalWallet = [this] { calls.push_back("restore"); };
        app.walletDialogActions.rebuildWalletDatabase = [this] { calls.push_back("rebuild"); };
        app.walletDialogActions.openFolder = [this](const std::string& folder) { calls.push_back("open " + folder); };
    }

    void frames(int n) { dialogs.frames(n); }
    bool shown(const char* name) { return dialogs.shown(name); }
    void press(const char* name) { dialogs.press(name); }
    void clickOutside() { dialogs.clickOutside(); }

    double now = 100.0;
    std::vector<std::tuple<std::string, bool, bool, bool>> switches;
    std::vector<std::string> calls;
    // All three dialogs render every frame, so one press can reach an item in any of them.
    qt::AppDialogHarness dialogs{[this] {
        app.renderWalletSwitchDialogs();
        app.renderWalletRecoveredDialog();
        app.renderEmptyWalletWarning();
    }};
    App app;
};

TEST_F(WalletDialogs, WorkingCannotBeDismissedAndTheOtherStatesCan) {
    app.walletRecoveredDialogOpen = true;
    // State 1 is the working view. A click outside must neither close it nor change its state.
    app.walletRecoveryState = 1;
    clickOutside();
    EXPECT_TRUE(app.walletRecoveredDialogOpen);
    EXPECT_EQ(app.walletRecoveryState, 1);

    app.walletRecoveryState = 0;
    clickOutside();
    EXPECT_FALSE(app.walletRecoveredDialogOpen);
    EXPECT_TRUE(calls.empty()) << "a click outside starts nothing";
}

TEST_F(WalletDialogs, DoneKeepsTheRepairLinkOnlyAfterACaveat) {
    // Outcome 1, a caveat, keeps walletRecovered set after Done. Outcome 0 clears it.
    for (const int outcome : {1, 0}) {
        app.walletRecovered = true;
        app.walletRecoveredDialogOpen = true;
        app.walletRecoveryState = 2;
        app.walletRecoveryOutcome = outcome;
        app.walletRecoveryDetail = outcome == 1 ? "The node restarted without its rescan." : "";
        press("done");
        EXPECT_FALSE(app.walletRecoveredDialogOpen) << outcome;
        EXPECT_EQ(app.walletRecoveryState, 0) << outcome;
        EXPECT_EQ(app.walletRecovered, outcome == 1) << outcome;
    }
}

TEST_F(WalletDialogs, ChoicesWithAndWithoutTheRebuildTool) {
    const fs::path tool = fs::path(util::Platform::getHomeDir()) / "quorvex-wallet-rebuild";
    // A helper path makes the rebuild tool count as present, which shows the repair and restore
    // cards.
    app.walletRebuildHelperForTesting = tool.string();
    app.walletRecoveredDialogOpen = true;
    EXPECT_TRUE(shown("repair"));
    EXPECT_TRUE(shown("restore"));
    EXPECT_FALSE(shown("restoreonly"));
    press("repair");
    press("restore");
    press("openfolder");
    // Open folder opens the daemon data directory.
    EXPECT_EQ(calls, (std::vector<std::string>{"rebuild", "restore", "open " + util::Platform::getDaemonDataDir()}));
    press("decidelater");
    EXPECT_FALSE(app.walletRecoveredDialogOpen);

    // Without the tool: one recommended restore card.
    calls.clear();
    app.walletRebuildHelperForTesting = "";
    app.walletRecoveredDialogOpen = true;
    EXPECT_TRUE(shown("restoreonly"));
    EXPECT_FALSE(shown("repair"));
    press("restoreonly");
    EXPECT_EQ(calls, std::vector<std::string>{"restore"});

    // A failed restore offers no second option without the tool, the rebuild with it.
    calls.clear();
    // State 3 is a failed attempt. "tryother" offers the option not yet tried (rebuild after a
    // restore, restore after a rebuild) and only when the tool exists.
    app.walletRecoveryState = 3;
    app.walletRecoveryWasRebuild = false;
    EXPECT_FALSE(shown("tryother"));
    app.walletRebuildHelperForTesting = tool.string();
    press("tryother");
    app.walletRecoveryWasRebuild = true;
    press("tryother");
    EXPECT_EQ(calls, (std::vector<std::string>{"rebuild", "restore"}));
    press("close");
    EXPECT_FALSE(app.walletRecoveredDialogOpen);
    EXPECT_EQ(app.walletRecoveryState, 0);
}

TEST_F(WalletDialogs, DismissingTheEmptyWalletWarningCountsForThatFileOnly) {
    app.settings->active_wallet_file = "wallet-a.dat";
    app.emptyWalletWarningOpen = true;
    app.fundedSiblingWallets = {{"wallet-b.dat", 2, 3}};
    press("dismiss");
    EXPECT_FALSE(app.emptyWalletWarningOpen);
    // The acknowledgement reaches the settings file on disk and lists only the active wallet file.
    const json saved = json::parse(qt::readFile(Settings::getDefaultPath()));
    EXPECT_EQ(saved["empty_wallet_warning_acked"], json::array({"wallet-a.dat"}));
    EXPECT_EQ(app.settings->empty_wallet_warning_acked.count("wallet-b.dat"), 0u);

    // The salvage variant's button restores; the other one opens the wallet manager.
    app.emptyWalletSalvage = true;
    app.emptyWalletWarningOpen = true;
    press("emptyaction");
    EXPECT_FALSE(app.emptyWalletWarningOpen);
    EXPECT_EQ(calls, std::vector<std::string>{"restore"});
    bool managerOpened = false;
    app.walletsDialogOpener = [&] { managerOpened = true; };
    app.emptyWalletSalvage = false;
    app.emptyWalletWarningOpen = true;
    press("emptyaction");
    EXPECT_TRUE(managerOpened);
}

TEST_F(WalletDialogs, StopNodeQuestionAndSalvage) {
    app.switchStopNodeConfirmOpen = true;
    app.pendingSwitchTarget = "wallet-b.dat";
    // Confirm calls switchToWallet with confirmed true, salvage false and create false, then
    // clears the parked target.
    press("confirm");
    EXPECT_FALSE(app.switchStopNodeConfirmOpen);
    EXPECT_EQ(app.pendingSwitchTarget, "");
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0], std::make_tuple(std::string("wallet-b.dat"), true, false, false));

    // A parked Create keeps its create mode through the question.
    app.switchStopNodeConfirmOpen = true;
    app.pendingSwitchTarget = "wallet-new.dat";
    // A parked create is passed on as create true, then cleared.
    app.pendingSwitchCreate = true;
    press("confirm");
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[1], std::make_tuple(std::string("wallet-new.dat"), true, false, true));
    EXPECT_FALSE(app.pendingSwitchCreate);

    // Dismissed from outside, nothing waits any more.
    app.switchStopNodeConfirmOpen = true;
    app.pendingSwitchTarget = "wallet-b.dat";
    // Dismissing closes the question and drops the target without any switch.
    clickOutside();
    EXPECT_FALSE(app.switchStopNodeConfirmOpen);
    EXPECT_EQ(app.pendingSwitchTarget, "");
    EXPECT_EQ(switches.size(), 2u);

    // The failed view: the salvage of the damaged file, then Close.
    app.switchProgressVisible.store(true);
    // A visible progress dialog at phase 4 shows the failed view, with salvage offered for the
    // corrupt file.
    app.walletSwitchPhase.store(4);
    app.switchFailureText = "This wallet appears corrupt.";
    app.switchCorruptWallet.store(true);
    app.switchCorruptWalletPath = "wallet-c.dat";
    clickOutside();
    EXPECT_TRUE(app.switchProgressVisible.load()) << "only the question is dismissed from outside";
    press("salvage");
    ASSERT_EQ(switches.size(), 3u);
    // Salvage switches to the corrupt file's path with confirmed and salvage both true.
    EXPECT_EQ(switches[2], std::make_tuple(std::string("wallet-c.dat"), true, true, false));
    // Close hides the dialog and resets the phase to 0 and the failure text to empty.
    press("close");
    EXPECT_FALSE(app.switchProgressVisible.load());
    EXPECT_EQ(app.walletSwitchPhase.load(), 0);
    EXPECT_EQ(app.switchFailureText, "");
}

TEST_F(WalletDialogs, ProgressStampsItsStartAndCanGoToTheBackground) {
    app.switchProgressVisible.store(true);
    app.walletSwitchPhase.store(1);
    // A start time of 0 means not yet stamped. The first frame stamps it with the clock's 100.
    app.switchStartTime = 0.0;
    frames(1);
    EXPECT_DOUBLE_EQ(app.switchStartTime, 100.0);
    now = 165.0;
    frames(1);
    EXPECT_DOUBLE_EQ(app.switchStartTime, 100.0) << "stamped once";
    EXPECT_TRUE(shown("elapsed"));
    // Background only hides the dialog; the phase is left as it is.
    press("background");
    EXPECT_FALSE(app.switchProgressVisible.load());
    EXPECT_EQ(app.walletSwitchPhase.load(), 1) << "the switch goes on";
}

}  // namespace
}  // namespace quorvex
