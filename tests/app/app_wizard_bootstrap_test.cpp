// The wizard's Bootstrap step in a headless ImGui: the offer, the running
// view fed with util::Bootstrap progress values, the ends of a download, and
// real downloads from quorvex-sim-web that are cancelled, retried from the
// primary host and skipped.
#include "sim_web_harness.h"
#include "updates/bootstrap.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using State = util::Bootstrap::State;

// The fixture opens the wizard at the Bootstrap offer with the embedded daemon off. Its two frames
// lay out the controls, so wizardControlRects has the rectangles that click() needs.
class WizardBootstrap : public qt::WizardHarnessTest {
public:
    void SetUp() override {
        WizardHarnessTest::SetUp();
        FirstRunWizardState& st = firstRunWizardState();
        // A last-check time this far ahead keeps the periodic port check from coming due while
        // these tests run.
        st.lastExternalCheck = 1e9;  // the port watch has tests of its own
        st.externalNodeDetected = false;
        st.bootstrapFailureText.clear();
        st.nodeStartRequested = true;  // the Encryption step starts no node here
        app.useEmbeddedDaemon = false;
        app.wizardPhase = WizardPhase::BootstrapOffer;
        frames(2);
    }
    void TearDown() override {
        WizardHarnessTest::TearDown();
        // Runs after the base teardown and resets the web base, so later tests reach the default
        // hosts again.
        util::setSimWebBaseForTesting("");
    }

    // A download object standing at the given progress.
    void feed(State state, float percent, const std::string& status, const std::string& error = {}) {
        // A downloader is created only when none exists, so successive calls change the progress
        // of the same object, as the running-view cases need.
        if (!app.activeBootstrap) app.activeBootstrap = std::make_unique<util::Bootstrap>();
        util::Bootstrap::Progress p;
        p.state = state;
        p.percent = percent;
        p.status = status;
        p.error = error;
        // The progress set here replaces a real download; each wizard frame reads it to choose the
        // view and the next phase.
        app.activeBootstrap->setProgressForTesting(p);
    }
    // Frames until the phase leaves BootstrapRunning (bounded).
    bool runUntilDownloadEnds() {
        // The 60-second cap makes a stuck download fail the test instead of hanging it. The 10 ms
        // sleep gives the download thread time between frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (app.wizardPhase == WizardPhase::BootstrapRunning && std::chrono::steady_clock::now() < deadline) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // This is false only when the deadline passed while the phase was still BootstrapRunning.
        return app.wizardPhase != WizardPhase::BootstrapRunning;
    }
};

TEST_F(WizardBootstrap, OfferShowsTheNodeStatusAndItsButtons) {
    EXPECT_TRUE(shows("Daemon stopped"));
    for (const char* id : {"wiz_download", "wiz_mirror", "wiz_bootstrap_skip"}) {
        EXPECT_EQ(app.wizardControlRects.count(id), 1u) << id;
    }
    // Skipping from the offer goes straight to Encryption and never creates a downloader.
    click("wiz_bootstrap_skip");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Encryption);
    EXPECT_FALSE(app.activeBootstrap);
}

TEST_F(WizardBootstrap, RunningViewShowsTheDownloadsProgress) {
    struct Case {
        State state;
        const char* headline;
        bool walletLine;
    };
    // Idle uses the same headline as Extracting, but only Extracting adds the line about
    // wallet.dat.
    const Case cases[] = {
        {State::Idle, "Extracting blockchain data...", false},
        {State::Downloading, "Downloading bootstrap...", false},
        {State::Verifying, "Verifying checksums...", false},
        {State::Extracting, "Extracting blockchain data...", true},
    };
    app.wizardPhase = WizardPhase::BootstrapRunning;
    for (const Case& c : cases) {
        // Every case uses the same percent and status, so only the headline and the wallet line
        // differ between cases; 42.5 must show as "42.5%".
        feed(c.state, 42.5f, "12.00 MB / 40.00 MB");
        frames(1);
        EXPECT_EQ(app.wizardPhase, WizardPhase::BootstrapRunning);
        EXPECT_TRUE(shows(c.headline)) << c.headline;
        EXPECT_TRUE(shows("42.5%")) << c.headline;
        EXPECT_TRUE(shows("12.00 MB / 40.00 MB")) << c.headline;
        EXPECT_EQ(shows("(wallet.dat is protected)"), c.walletLine) << c.headline;
    }
    EXPECT_EQ(app.wizardControlRects.count("wiz_bootstrap_cancel"), 1u);
}

// A completed download hands over to Encryption, releases the downloader and flags a reconcile.
// The second half resets that flag to show that a running phase without a downloader moves on
// without setting it again.
TEST_F(WizardBootstrap, CompletedDownloadMovesOnToEncryption) {
    app.wizardPhase = WizardPhase::BootstrapRunning;
    feed(State::Completed, 100.0f, "Bootstrap complete!");
    frames(1);
    EXPECT_EQ(app.wizardPhase, WizardPhase::Encryption);
    EXPECT_FALSE(app.activeBootstrap);
    EXPECT_TRUE(app.bootstrapReconcilePending);

    // Without a download object the running view has nothing to show.
    app.bootstrapReconcilePending = false;
    app.wizardPhase = WizardPhase::BootstrapRunning;
    frames(1);
    EXPECT_EQ(app.wizardPhase, WizardPhase::Encryption);
    EXPECT_FALSE(app.bootstrapReconcilePending);
}

// The error text must outlive the downloader, which is gone within three frames. Once the stored
// text is cleared, the failure view falls back to its generic message.
TEST_F(WizardBootstrap, FailureViewKeepsTheErrorAfterTheDownloaderIsGone) {
    app.wizardPhase = WizardPhase::BootstrapRunning;
    feed(State::Failed, 0.0f, "SHA-256 verification error", "SHA-256 verification error");
    frames(1);
    EXPECT_EQ(app.wizardPhase, WizardPhase::BootstrapFailed);
    frames(3);
    EXPECT_FALSE(app.activeBootstrap);
    EXPECT_TRUE(shows("Download Failed"));
    EXPECT_TRUE(shows("SHA-256 verification error"));

    // Entered without a download: the generic text.
    firstRunWizardState().bootstrapFailureText.clear();
    frames(1);
    EXPECT_TRUE(shows("Bootstrap failed"));
    click("wiz_bootstrap_skip");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Encryption);
}

// A one-megabyte file served at a throttled rate keeps the download running long enough to be
// cancelled after its first request arrives.
TEST_F(WizardBootstrap, CancelledMirrorDownloadIsRetriedFromThePrimaryHost) {
    qt::simweb::SimWeb web;
    util::setSimWebBaseForTesting(web.base());
    const std::string zip = (home.path() / "QUORVEX.zip").string();
    {
        std::ofstream out(zip, std::ios::binary);
        out << std::string(1 << 20, 'z');
    }
    web.serveBootstrap(zip, {{"rate", 4096}});
    // Counts the requests for the zip at one host in the simulated web server.
    auto requestsTo = [&](std::string_view host) {
        return web.requestsFor(std::string(host), "/QUORVEX.zip").size();
    };
    // Runs frames for up to 30 seconds until the host has seen a request, then reports whether one
    // arrived.
    auto waitForRequest = [&](std::string_view host) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (requestsTo(host) == 0 && std::chrono::steady_clock::now() < deadline) frames(1);
        return requestsTo(host) > 0;
    };

    click("wiz_mirror");
    EXPECT_EQ(app.wizardPhase, WizardPhase::BootstrapRunning);
    ASSERT_TRUE(waitForRequest(util::hosts::kBootstrapMirrorHost));
    // The mirror button sends requests only to the mirror host, never to the primary host.
    EXPECT_EQ(requestsTo(util::hosts::kBootstrapHost), 0u);
    click("wiz_bootstrap_cancel");
    ASSERT_TRUE(runUntilDownloadEnds());
    EXPECT_EQ(app.wizardPhase, WizardPhase::BootstrapFailed);
    frames(2);
    EXPECT_FALSE(app.activeBootstrap);
    EXPECT_TRUE(shows("Download cancelled"));

    // The request log is cleared so the retry's requests are counted from zero. The retry must
    // reach the primary host even though the cancelled attempt used the mirror.
    web.clearRequests();
    click("wiz_bootstrap_retry");
    EXPECT_EQ(app.wizardPhase, WizardPhase::BootstrapRunning);
    ASSERT_TRUE(waitForRequest(util::hosts::kBootstrapHost));
    EXPECT_EQ(requestsTo(util::hosts::kBootstrapMirrorHost), 0u);
    click("wiz_bootstrap_cancel");
    ASSERT_TRUE(runUntilDownloadEnds());
    frames(2);
    EXPECT_TRUE(shows("Download cancelled"));
    click("wiz_bootstrap_skip");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Encryption);
}

}  // namespace
}  // namespace quorvex
