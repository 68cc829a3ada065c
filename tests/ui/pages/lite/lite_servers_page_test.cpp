// The light-wallet servers page in a headless ImGui, driven by clicks and
// typing: the probe starts with the first frame, an added local server shows
// up reachable and lands in settings.json, a card click picks it, the eye
// hides it. Servers are loopback listeners; outside ones go to the closed
// stand-in port the tests set.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "loopback_listener.h"
#include "test_support.h"
#include "ui/pages/lite/lite_servers_page.h"
#include "ui/pages/lite/lite_servers_rules.h"
#include "util/known_hosts.h"
#include "util/settings.h"

namespace quorvex {
namespace {

using Layout = ui::LiteServersPageLayout;

// The first built-in server's URL; the fixture lists it first and makes it the sticky server.
const std::string kOfficial(util::hosts::kBuiltinLiteServers.front().url);

// The kernel completes a connection before the listener's thread accepts it.
bool acceptedReaches(const test::LoopbackListener& listener, int n) {
    // Polls the accept count for up to five seconds. It returns true only when the count equals n
    // exactly, so an extra connection fails the check just as a missing one does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (listener.accepted() < n && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return listener.accepted() == n;
}

// Each test starts from a reset page and a Settings whose path points into a fresh temp dir. The
// settings list the built-in server and the first loopback listener, both enabled, with the
// built-in one sticky. The second listener stays unlisted so it can be added.
class LiteServersPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the settings are built, so a probe or layout left by an earlier
        // test does not carry over.
        ui::resetLiteServersPageForTesting();
        app.settings = std::make_unique<Settings>();
        app.settings->path = (dir.path() / "settings.json").string();
        Settings::LiteWalletSettings& lw = app.settings->lite_wallet;
        lw.servers = {{kOfficial, "Quorvex Lite", true}, {first.url(), "Local", true}};
        lw.sticky_server_url = kOfficial;
    }
    void TearDown() override { ui::resetLiteServersPageForTesting(); }

    // The window has a fixed place and size, so click positions taken from the recorded layout
    // land on the same spots from frame to frame.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1100, 700));
        ImGui::Begin("lite servers", nullptr, ImGuiWindowFlags_NoDecoration);
        ui::RenderLiteServersPage(&app);
        ImGui::End();
    }
    std::function<void()> ui() {
        return [this] { frame(); };
    }

    // Frames until the probe has finished its run.
    void probeToEnd() {
        // One frame starts the probe, then the loop polls the wall clock for up to 30 seconds. The
        // two extra frames let the page draw with the finished results.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        h.runFrame(ui());
        while (ui::liteServersProbe().isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(ui::liteServersProbe().isRunning());
        h.runFrames(2, ui());
    }

    // Finds a card by URL in the layout of the last frame. It returns null if that URL has no
    // card, for example a hidden server while the hidden section is closed.
    const Layout::Card* card(const std::string& url) {
        const auto& cards = ui::liteServersPageLayout().cards;
        const auto it = std::find_if(cards.begin(), cards.end(), [&](const Layout::Card& c) { return c.url == url; });
        return it == cards.end() ? nullptr : &*it;
    }

    // Loads the file into a fresh Settings, so the check sees what was written and not the
    // in-memory copy.
    Settings::LiteWalletSettings onDisk() {
        Settings fresh;
        EXPECT_TRUE(fresh.loadFrom(app.settings->path));
        return fresh.lite_wallet;
    }

    test::TempDir dir;
    test::LoopbackListener first;
    test::LoopbackListener second;
    test::ImGuiHarness h;
    App app;
};

TEST_F(LiteServersPage, ProbesOnTheFirstFrameAndShowsEveryServer) {
    EXPECT_FALSE(ui::liteServersProbe().isRunning());
    probeToEnd();
    const auto results = ui::liteServersProbe().results();
    ASSERT_EQ(results.count(first.url()), 1u);
    EXPECT_TRUE(results.at(first.url()).reachable);
    ASSERT_EQ(results.count(kOfficial), 1u);
    EXPECT_FALSE(results.at(kOfficial).reachable) << "the stand-in port of the tests is closed";
    // The first probe made exactly one connection to the local listener.
    EXPECT_TRUE(acceptedReaches(first, 1));
    ASSERT_EQ(ui::liteServersPageLayout().cards.size(), 2u);
    EXPECT_EQ(ui::liteServersPageLayout().cards[0].url, kOfficial);

    // Later frames do not probe again; the refresh button does.
    h.runFrames(5, ui());
    // Still one accept after five more frames, which shows that no new probe ran.
    EXPECT_TRUE(acceptedReaches(first, 1));
    h.click(ui::liteServersPageLayout().refreshButton.centre(), ui());
    probeToEnd();
    EXPECT_TRUE(acceptedReaches(first, 2));
}

TEST_F(LiteServersPage, AnAddedLocalServerIsSavedProbedAndCanBePicked) {
    probeToEnd();
    const std::string url = second.url();
    h.click(ui::liteServersPageLayout().urlField.centre(), ui());
    // The blanks around the URL check that the page trims the typed text before it stores it.
    h.typeText("  " + url + " ", ui());
    h.click(ui::liteServersPageLayout().addButton.centre(), ui());
    probeToEnd();

    const Settings::LiteWalletSettings file = onDisk();
    ASSERT_GE(file.servers.size(), 3u);
    // The label equals the URL because none was typed. Index 2 comes after the two servers the
    // fixture lists.
    EXPECT_EQ(file.servers[2], (Settings::LiteServer{url, url, true}));
    const auto results = ui::liteServersProbe().results();
    ASSERT_EQ(results.count(url), 1u);
    EXPECT_TRUE(results.at(url).reachable);
    EXPECT_TRUE(acceptedReaches(second, 1));
    const ui::lite_servers::ProbeLabel label = ui::lite_servers::probeLabel(results, url);
    EXPECT_NE(label.tone, ui::lite_servers::Tone::Disabled);
    EXPECT_NE(label.tone, ui::lite_servers::Tone::Error);
    EXPECT_EQ(label.text, std::to_string(results.at(url).latencyMs) + "ms");

    // Picked by a click on its card.
    const Layout::Card* added = card(url);
    ASSERT_NE(added, nullptr);
    h.click(added->body.centre(), ui());
    EXPECT_EQ(onDisk().sticky_server_url, url);
    // A card click sets selection mode 0 as well as the sticky URL.
    EXPECT_EQ(app.settings->lite_wallet.server_selection_mode, 0);

    // A second add of the same URL changes nothing.
    h.click(ui::liteServersPageLayout().urlField.centre(), ui());
    h.typeText(url, ui());
    h.click(ui::liteServersPageLayout().addButton.centre(), ui());
    // The count is read from memory, since a refused duplicate asks for no save.
    EXPECT_EQ(app.settings->lite_wallet.servers.size(), 3u);
}

TEST_F(LiteServersPage, HiddenCardsMoveToTheirSectionAndIgnoreClicks) {
    probeToEnd();
    const Layout::Card* local = card(first.url());
    ASSERT_NE(local, nullptr);
    // After hiding, the card leaves the layout because the hidden section starts closed. The
    // show-hidden checkbox still gets a real rectangle (max.x above zero).
    h.click(local->hide.centre(), ui());
    h.runFrame(ui());
    EXPECT_TRUE(onDisk().hidden_servers.count(first.url()));
    EXPECT_EQ(card(first.url()), nullptr) << "the hidden section starts closed";
    ASSERT_GT(ui::liteServersPageLayout().showHiddenCheckbox.max.x, 0.0f);

    h.click(ui::liteServersPageLayout().showHiddenCheckbox.centre(), ui());
    h.runFrame(ui());
    const Layout::Card* hidden = card(first.url());
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->hidden);
    h.click(hidden->body.centre(), ui());
    EXPECT_EQ(app.settings->lite_wallet.sticky_server_url, kOfficial) << "a hidden card ignores clicks";

    // The eye on the hidden card, now shown, unhides it. The card stays in the layout and is no
    // longer marked hidden.
    h.click(card(first.url())->hide.centre(), ui());
    h.runFrame(ui());
    EXPECT_FALSE(onDisk().hidden_servers.count(first.url()));
    EXPECT_FALSE(card(first.url())->hidden);
}

TEST_F(LiteServersPage, NothingWithoutSettingsAndNoCardsWithoutServers) {
    // No listed servers, and one hidden URL that matches none of them; the checkbox rectangle
    // stays zero, so no hidden section opens.
    app.settings->lite_wallet.servers.clear();
    app.settings->lite_wallet.hidden_servers = {"https://gone.example"};
    probeToEnd();
    EXPECT_TRUE(ui::liteServersPageLayout().cards.empty());
    EXPECT_EQ(ui::liteServersPageLayout().showHiddenCheckbox.max.x, 0.0f)
        << "a hidden URL nothing matches opens no section";

    // With the page reset and no Settings at all, a frame starts no probe and leaves no results.
    ui::resetLiteServersPageForTesting();
    app.settings.reset();
    h.runFrame(ui());
    EXPECT_FALSE(ui::liteServersProbe().isRunning());
    EXPECT_TRUE(ui::liteServersProbe().results().empty());
}

}  // namespace
}  // namespace quorvex
