// The bootstrap dialog against quorvex-sim-web as both hosts, with an App
// that runs no node: its screens, the App's flags, resuming a run after the
// dialog was closed, retry, cancel and a data folder that cannot be created.
// Nothing may listen on the node's RPC port (CTest lock rpcport21769).
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "../../util/bootstrap_fixture.h"
#include "sim_web_harness.h"
#include "test_support.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "ui/pages/downloads/bootstrap_rules.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"
#include "util/platform.h"

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;
using Screen = BootstrapDialog::Screen;

// ---- The node line ----

TEST(BootstrapRules, NodeLineByRunningAndStopping) {
    // Each row pairs the running and stopping flags with the text key and dot colour that nodeLine
    // must return; the four rows cover every combination of the two flags.
    struct Case {
        bool running, stopping;
        const char* key;
        std::uint32_t colour;
    };
    // Stopping outranks running for the text. With stopping set but the process gone, the text
    // says stopped while the dot keeps the stopping colour.
    const Case cases[] = {
        {true, true, "bootstrap_daemon_stopping", IM_COL32(255, 167, 38, 200)},
        {true, false, "bootstrap_daemon_running", IM_COL32(76, 175, 80, 200)},
        // A status text that still says "Stopping" after the process ended.
        {false, true, "bootstrap_daemon_stopped", IM_COL32(255, 167, 38, 200)},
        {false, false, "bootstrap_daemon_stopped", IM_COL32(120, 120, 120, 160)},
    };
    for (const Case& c : cases) {
        const auto line = bootstrap_rules::nodeLine(c.running, c.stopping);
        // Both flags are streamed so that a failing row names its own combination.
        EXPECT_STREQ(line.textKey, c.key) << c.running << c.stopping;
        EXPECT_EQ(line.dotColour, c.colour) << c.running << c.stopping;
    }
}

// barFraction divides the percent by a hundred and clamps to zero and one: -5 gives 0, 42.5 gives
// 0.425, and 130 gives 1.
TEST(BootstrapRules, BarFractionIsEmptyAtZeroAndFullFromAHundred) {
    const std::pair<float, float> cases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f}, {42.5f, 0.425f}, {100.0f, 1.0f}, {130.0f, 1.0f}};
    for (const auto& [percent, fraction] : cases) EXPECT_FLOAT_EQ(bootstrap_rules::barFraction(percent), fraction) << percent;
}

// ---- The dialog ----

using test::bootstrap::noise;
using test::bootstrap::writeZip;

// Polls every 10 ms and returns false once the deadline passes, so callers assert on it instead of
// hanging. It renders no frames, so it only suits conditions that the background run changes by
// itself.
bool waitFor(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Members are built in declaration order, so HOME already points at the temporary folder when
// zip_, the sim server and the App are constructed.
class BootstrapDialogTest : public ::testing::Test {
protected:
    // Routes outside URLs to the sim server. It also records every named dialog item in the
    // harness so that itemCenter and click can find it. The archive holds one block file of 200000
    // noise bytes.
    BootstrapDialogTest() {
        util::setSimWebBaseForTesting(web_.base());
        BootstrapDialog::setItemObserverForTesting([this](const char* name) {
            imgui_.markLastItem(name);
            // The flags are read while the dialog reports the item, which is just after the item
            // was drawn, so they belong to that item.
            disabled_[name] = (GImGui->LastItemData.ItemFlags & ImGuiItemFlags_Disabled) != 0;
        });
        writeZip(zip_, {{"blocks/", ""}, {"blocks/blk00000.dat", noise(200000)}});
    }
    // The observer captures this fixture and must be removed before the fixture is gone. The URL
    // base is reset so that later tests never reach this server.
    ~BootstrapDialogTest() override {
        // Leave the process-wide dialog closed and without a run.
        app_.bootstrapInProgress = false;
        BootstrapDialog::show(nullptr);
        BootstrapDialog::render(nullptr);
        BootstrapDialog::setItemObserverForTesting({});
        util::setSimWebBaseForTesting("");
    }

    void frame() { BootstrapDialog::render(&app_); }
    // Each harness frame renders the dialog once against the fixture's App.
    void frames(int n) { imgui_.runFrames(n, [this] { frame(); }); }
    // Opens the dialog and lets the overlay settle its size.
    void open() {
        BootstrapDialog::show(&app_);
        frames(8);
    }
    // Two frames first make sure the item's position has been recorded and is current. itemCenter
    // gives a negative x for an item that was not drawn.
    void press(const char* name) {
        frames(2);
        const ImVec2 at = imgui_.itemCenter(name);
        ASSERT_GE(at.x, 0.0f) << name << " not drawn";
        imgui_.click(at, [this] { frame(); });
    }
    // Frames until the screen leaves Progress (bounded).
    bool runToResult(int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (BootstrapDialog::screen() == Screen::Progress && std::chrono::steady_clock::now() < deadline) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return BootstrapDialog::screen() != Screen::Progress;
    }
    // The spec goes to the sim server unchanged. A "rate" slows the transfer so that the run is
    // still in Progress when the test acts.
    void serve(nlohmann::json spec = nlohmann::json::object()) { web_.serveBootstrap(zip_.string(), std::move(spec)); }
    // The sim server logs requests per host, so this tells which host a run actually used.
    std::size_t requestsTo(std::string_view host) {
        return web_.requestsFor(std::string(host), "/QUORVEX.zip").size();
    }
    // The path follows HOME and, as the folder-failure test shows, XDG_CONFIG_HOME, so it lies
    // inside the temporary home.
    fs::path dataDir() const { return util::Platform::getDaemonDataDir(); }

    test::TempDir home_;
    test::ScopedHome scopedHome_{home_.path()};
    fs::path zip_ = home_.path() / "QUORVEX.zip";
    test::simweb::SimWeb web_;
    test::ImGuiHarness imgui_;
    // Holds the last disabled state seen for each item name. operator[] reads false for a name
    // that has not been seen.
    std::map<std::string, bool> disabled_;
    App app_;
};

TEST_F(BootstrapDialogTest, DownloadRunsToSuccessAndCloseClearsTheFlag) {
    serve();
    open();
    EXPECT_TRUE(BootstrapDialog::isOpen());
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Intro);
    EXPECT_FALSE(app_.bootstrapInProgress);

    press("download");
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Progress);
    EXPECT_TRUE(app_.bootstrapInProgress);
    EXPECT_FALSE(BootstrapDialog::nodeWasRunning());  // the App runs no node

    ASSERT_TRUE(runToResult());
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Success);
    // A success marks the App for reconciling, and the mark survives closing the dialog.
    EXPECT_TRUE(app_.bootstrapReconcilePending);
    // The run is released once its result has been taken, so closing afterwards leaves nothing to
    // resume.
    EXPECT_FALSE(BootstrapDialog::hasRun());
    EXPECT_TRUE(fs::exists(dataDir() / "blocks" / "blk00000.dat"));
    // A plain download only ever asks the main host.
    EXPECT_GE(requestsTo(util::hosts::kBootstrapHost), 1u);
    EXPECT_EQ(requestsTo(util::hosts::kBootstrapMirrorHost), 0u);

    // No node was running: nothing to restart.
    frames(2);
    // With no node running before the download, the success screen draws no restart button.
    EXPECT_LT(imgui_.itemCenter("restart").x, 0.0f);
    // The flag stays set on a result screen until the dialog is closed.
    EXPECT_TRUE(app_.bootstrapInProgress);
    press("close");
    EXPECT_FALSE(BootstrapDialog::isOpen());
    EXPECT_FALSE(app_.bootstrapInProgress);
    EXPECT_TRUE(app_.bootstrapReconcilePending);

    // Opening again without a run starts afresh.
    open();
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Intro);
}

TEST_F(BootstrapDialogTest, ClosingDuringTheRunKeepsItAndReopeningResumesIt) {
    // The slowed transfer keeps the run alive across both closes and the reopening.
    serve({{"rate", 40000}});
    open();
    press("download");
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Progress);

    // A click outside the card closes the overlay; the run and the flag stay.
    imgui_.click(ImVec2(4.0f, 4.0f), [this] { frame(); });
    EXPECT_FALSE(BootstrapDialog::isOpen());
    frames(3);
    EXPECT_TRUE(app_.bootstrapInProgress);
    EXPECT_TRUE(BootstrapDialog::hasRun());

    // Reopening shows the run's Progress screen, not the Intro, because the run still exists.
    open();
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Progress);
    EXPECT_TRUE(BootstrapDialog::hasRun());

    // Closed again; the run ends meanwhile and the first frame after show takes its result.
    BootstrapDialog::show(&app_);
    imgui_.click(ImVec2(4.0f, 4.0f), [this] { frame(); });
    ASSERT_FALSE(BootstrapDialog::isOpen());
    ASSERT_TRUE(waitFor([] { return BootstrapDialog::runFinished(); }));
    // waitFor drew no frames, so the finished result has not been taken yet.
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Progress);
    BootstrapDialog::show(&app_);
    frames(1);
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Success);
    EXPECT_TRUE(app_.bootstrapReconcilePending);

    // Closing the overlay on a result clears the flag.
    imgui_.click(ImVec2(4.0f, 4.0f), [this] { frame(); });
    frames(1);
    EXPECT_FALSE(BootstrapDialog::isOpen());
    EXPECT_FALSE(app_.bootstrapInProgress);
}

// The mirror answers 500, so the run fails there. Retry then goes to the main host rather than
// repeating the mirror, as the request counts show.
TEST_F(BootstrapDialogTest, RetryAfterAFailedMirrorDownloadUsesTheMainHost) {
    serve();
    web_.route("/" + std::string(util::hosts::kBootstrapMirrorHost) + "/QUORVEX.zip", {{"status", 500}});
    open();
    press("mirror");
    ASSERT_TRUE(runToResult());
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Failed);
    EXPECT_FALSE(BootstrapDialog::errorText().empty());
    // A failure keeps the flag set until the dialog is closed.
    EXPECT_TRUE(app_.bootstrapInProgress);
    EXPECT_GE(requestsTo(util::hosts::kBootstrapMirrorHost), 1u);
    EXPECT_EQ(requestsTo(util::hosts::kBootstrapHost), 0u);

    // Cleared so that the counts below only reflect the retry.
    web_.clearRequests();
    press("retry");
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Progress);
    ASSERT_TRUE(runToResult());
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Success);
    EXPECT_GE(requestsTo(util::hosts::kBootstrapHost), 1u);
    EXPECT_EQ(requestsTo(util::hosts::kBootstrapMirrorHost), 0u);
}

TEST_F(BootstrapDialogTest, CancelDisablesTheButtonAndEndsOnTheCancellation) {
    serve({{"rate", 20000}});
    open();
    press("download");
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Progress);
    frames(2);
    EXPECT_FALSE(disabled_["cancel"]);
    press("cancel");
    // The run may already end within the click's frame, so these checks only apply while it is
    // still in Progress. A recorded request disables the button on the next frame.
    if (BootstrapDialog::screen() == Screen::Progress) {
        EXPECT_TRUE(BootstrapDialog::cancelRequested());
        frames(1);
        if (BootstrapDialog::screen() == Screen::Progress) {
            EXPECT_TRUE(disabled_["cancel"]);
        }
    }
    ASSERT_TRUE(runToResult());
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Failed);
    EXPECT_EQ(BootstrapDialog::errorText(), "Download cancelled");
    // The request is cleared once the cancelled result has been taken.
    EXPECT_FALSE(BootstrapDialog::cancelRequested());

    press("close");
    EXPECT_FALSE(BootstrapDialog::isOpen());
    EXPECT_FALSE(app_.bootstrapInProgress);
}

TEST_F(BootstrapDialogTest, ADataFolderThatCannotBeCreatedShowsTheFailure) {
    serve();
    const fs::path blocker = home_.path() / "not-a-folder";
    // A plain file stands where the configuration folder should be, so the data folder beneath it
    // cannot be created.
    test::writeFile(blocker, "x");
    test::ScopedEnv xdg("XDG_CONFIG_HOME", blocker.c_str());
    open();
    press("download");
    // The failure shows on the click's own frame. No run is started, the flag stays clear, and no
    // request reaches the host.
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Failed);
    EXPECT_FALSE(BootstrapDialog::errorText().empty());
    EXPECT_FALSE(app_.bootstrapInProgress);
    EXPECT_FALSE(BootstrapDialog::hasRun());
    EXPECT_EQ(requestsTo(util::hosts::kBootstrapHost), 0u);
}

TEST_F(BootstrapDialogTest, EscapeClosesItLikeEveryOtherDialog) {
    open();
    imgui_.pressKey(ImGuiKey_Escape, [this] { frame(); });
    EXPECT_FALSE(BootstrapDialog::isOpen());
    EXPECT_FALSE(app_.bootstrapInProgress);
}

TEST_F(BootstrapDialogTest, TheSweepsScreensLeaveARealRunAlone) {
    serve({{"rate", 40000}});
    open();
    press("download");
    ASSERT_EQ(BootstrapDialog::screen(), Screen::Progress);

    // showDemo swaps the displayed screen while the real run goes on underneath; endDemo returns
    // to it.
    for (const Screen shown : {Screen::Intro, Screen::Progress, Screen::Success, Screen::Failed}) {
        BootstrapDialog::showDemo(&app_, shown);
        frames(3);
        EXPECT_TRUE(BootstrapDialog::demoShown());
        EXPECT_EQ(BootstrapDialog::screen(), shown);
        // Its buttons start nothing.
        if (shown == Screen::Intro) press("download");
        if (shown == Screen::Failed) press("retry");
        EXPECT_EQ(BootstrapDialog::screen(), shown);
        BootstrapDialog::endDemo();
    }
    EXPECT_FALSE(BootstrapDialog::demoShown());
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Progress);
    EXPECT_TRUE(BootstrapDialog::isOpen());
    EXPECT_TRUE(BootstrapDialog::hasRun());
    EXPECT_TRUE(app_.bootstrapInProgress);
    // Neither demo button reached the mirror, and the real run still finishes on its own.
    EXPECT_EQ(requestsTo(util::hosts::kBootstrapMirrorHost), 0u);
    ASSERT_TRUE(runToResult());
    EXPECT_EQ(BootstrapDialog::screen(), Screen::Success);
}

TEST_F(BootstrapDialogTest, CancelOnTheIntroOnlyCloses) {
    open();
    // On the Intro, cancel only closes the dialog and starts no run.
    press("cancel");
    EXPECT_FALSE(BootstrapDialog::isOpen());
    EXPECT_FALSE(app_.bootstrapInProgress);
    EXPECT_FALSE(BootstrapDialog::hasRun());
}

}  // namespace
}  // namespace quorvex::ui
