// The node and miner update dialogs: their decisions by tables, then the
// dialogs in a headless ImGui against quorvex-sim-web's release server with
// its signing key pinned in the App's settings, installing into the
// scratch home's daemon directory.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "harness/imgui_harness.h"
#include "sim_web_harness.h"
#include "test_support.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/updates/update_dialog_rules.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/theme/color_scheme.h"
#include "updates/installed_updates.h"
#include "util/outside_url.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;
namespace rules = update_rules;
using rules::Kind;
using util::UpdaterState;

// ---- decisions ----

TEST(UpdateDialogRules, NotesStopAtTheChecksumSection) {
    // A run of 64 hex characters stands in the checksum lines, so each case can tell whether the
    // notes were cut above that section or kept it.
    const std::string digest(64, 'a');
    struct Case {
        std::string body;
        std::string notes;
    };
    // Each case pairs a release body with the notes expected from it. A body that opens with a
    // table yields empty notes. Trailing spaces and blank lines are trimmed, but leading
    // indentation and an inner \r are kept. An empty body gives empty notes. The third case keeps
    // its level-three heading and digest in full, while the fourth and fifth cases, with other
    // headings, are cut. The table, not a single heading rule, fixes the behaviour.
    const Case cases[] = {
        {"Fixes\n\n## Checksums\n" + digest + "  a.zip\n", "Fixes"},
        {"| file | sha |\n|---|---|\nFixes", ""},
        {"Fixes\n### Checksums\n" + digest, "Fixes\n### Checksums\n" + digest},
        {"A\n#### Checksum (SHA-256)\nx", "A"},
        {"A\n  ### SHA256SUMS\nx", "A"},
        {"A\nChecksums: below\nx", "A"},
        {"  - indented\r\nB  \n\n\n", "  - indented\r\nB"},
        {"", ""},
    };
    // The body is streamed with a failure so the failing case can be found among similar ones.
    for (const Case& c : cases) EXPECT_EQ(rules::releaseNotesText(c.body), c.notes) << c.body;
}

// A node row is marked only when the tag, with its leading "v", matches the installed string
// without its hash suffix. So "1.3.0" does not match "v1.3.0-4f9c2e1". A miner row needs exact
// equality, so "v6.25.3" against "6.25.3" is unmarked. An empty installed string never marks a
// row.
TEST(UpdateDialogRules, InstalledRowByKind) {
    struct Case {
        Kind kind;
        std::string tag, installed;
        bool marked;
    };
    const Case cases[] = {
        {Kind::Node, "v1.3.0", "v1.3.0-4f9c2e1", true},  {Kind::Node, "1.3.0", "v1.3.0-4f9c2e1", false},
        {Kind::Node, "v1.3.0", "", false},               {Kind::Miner, "v6.25.3", "6.25.3", false},
        {Kind::Miner, "v6.25.3", "v6.25.3", true},        {Kind::Miner, "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::isInstalledRelease(c.kind, c.tag, c.installed), c.marked) << c.tag << " / " << c.installed;
    }
    // For the miner any string counts as a known version, while an empty node version does not.
    EXPECT_TRUE(rules::installedVersionKnown(Kind::Miner, "anything"));
    EXPECT_FALSE(rules::installedVersionKnown(Kind::Node, ""));
}

// Badge precedence is pinned step by step: Installed over PreRelease, PreRelease over Latest.
// Latest goes only to index 0 in the two-argument form, and index 1 gets None.
TEST(UpdateDialogRules, BadgesLabelsAndViews) {
    rules::ReleaseRow row;
    row.installed = true;
    row.prerelease = true;
    EXPECT_EQ(rules::rowBadge(row, 0), rules::Badge::Installed);
    // An installed row at index 0 is offered as a reinstall. Once it is not installed, index 0
    // reads DownloadInstall and any other index reads InstallThis.
    EXPECT_EQ(rules::installLabel(0, row), rules::InstallLabel::Reinstall);
    row.installed = false;
    EXPECT_EQ(rules::rowBadge(row, 0), rules::Badge::PreRelease);
    row.prerelease = false;
    EXPECT_EQ(rules::rowBadge(row, 0), rules::Badge::Latest);
    EXPECT_EQ(rules::rowBadge(row, 1), rules::Badge::None);
    EXPECT_EQ(rules::installLabel(0, row), rules::InstallLabel::DownloadInstall);
    EXPECT_EQ(rules::installLabel(2, row), rules::InstallLabel::InstallThis);

    // The flag passed to viewFor is true in every pair. Only Idle and LoadingReleases show
    // Loading, only NoBuildForPlatform shows Unavailable, and the working and finished states all
    // stay in the body.
    const std::pair<UpdaterState, rules::View> views[] = {
        {UpdaterState::Idle, rules::View::Loading},          {UpdaterState::LoadingReleases, rules::View::Loading},
        {UpdaterState::NoBuildForPlatform, rules::View::Unavailable}, {UpdaterState::ReleasesLoaded, rules::View::Body},
        {UpdaterState::Downloading, rules::View::Body},      {UpdaterState::Installed, rules::View::Body},
    };
    for (const auto& [state, view] : views) EXPECT_EQ(rules::viewFor(state, true), view);
    // Failed maps to LoadFailed only when the flag is false. With the flag set, the failure is
    // shown inside the body instead.
    EXPECT_EQ(rules::viewFor(UpdaterState::Failed, false), rules::View::LoadFailed);
    EXPECT_EQ(rules::viewFor(UpdaterState::Failed, true), rules::View::Body);
    // Verifying counts as busy and Installed does not, which the dialog tests rely on when an
    // outside click may close the dialog.
    EXPECT_TRUE(rules::isBusy(UpdaterState::Verifying));
    EXPECT_FALSE(rules::isBusy(UpdaterState::Installed));
}

// Only a release below the installed version is older, whatever its place.
TEST(UpdateDialogRules, OlderMeansALowerVersion) {
    // Each case gives a tag at a list index, compared with the installed "v1.0.0". The expected
    // result says whether the tag is older and which status line is shown.
    struct Case {
        std::string tag;
        int index;
        bool older;
        rules::StatusLine status;
    };
    const std::string installed = "v1.0.0";
    // v1.2.0 at index 0 is the newest. v1.1.0 at index 1 is above the installed version, so it is
    // not older. v1.0.0 at index 3 equals the installed version, so it is not older despite being
    // last. "nightly" cannot be compared, so its position below index 0 makes it older.
    const Case cases[] = {
        {"v1.2.0", 0, false, rules::StatusLine::Newest},
        {"v1.1.0", 1, false, rules::StatusLine::Name},
        {"v0.9.0", 2, true, rules::StatusLine::Older},
        {"v1.0.0", 3, false, rules::StatusLine::Installed},
        // Without three-part versions the place decides.
        {"nightly", 1, true, rules::StatusLine::Older},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        util::Release r;
        r.tagName = c.tag;
        // The asset named as a linux64 zip gives the row a platform build, so noteFor reaches
        // Downgrade or Verify rather than NoBuild.
        r.assets.push_back({"q-" + c.tag + "-linux64.zip", "u", 1});
        const rules::ReleaseRow row = rules::makeRow(Kind::Node, r, installed);
        EXPECT_EQ(rules::rowIsOlder(Kind::Node, c.index, row, installed), c.older);
        EXPECT_EQ(rules::statusLine(Kind::Node, c.index, row, installed), c.status);
        // With the miner not running, an older row gets the Downgrade note with a warning. Every
        // other row gets Verify without one.
        const rules::NoteChoice note = rules::noteFor(Kind::Node, c.index, row, installed, false);
        EXPECT_EQ(note.note, c.older ? rules::Note::Downgrade : rules::Note::Verify);
        EXPECT_EQ(note.warning, c.older);
    }
    // Nothing known installed: the newest is "Latest version", nothing is older.
    rules::ReleaseRow plain;
    // A row with no platform build and no known installed version: index 0 reads NewestUnknown and
    // any lower index shows its name. For the miner, StopMiningFirst outranks NoBuild when mining
    // is on. The node passes the running flag but ignores it.
    plain.tag = "v0.1.0";
    plain.hasPlatformBuild = false;
    EXPECT_EQ(rules::statusLine(Kind::Miner, 0, plain, ""), rules::StatusLine::NewestUnknown);
    EXPECT_EQ(rules::statusLine(Kind::Miner, 2, plain, ""), rules::StatusLine::Name);
    EXPECT_EQ(rules::noteFor(Kind::Miner, 2, plain, "", false).note, rules::Note::NoBuild);
    EXPECT_EQ(rules::noteFor(Kind::Miner, 2, plain, "", true).note, rules::Note::StopMiningFirst);
    EXPECT_EQ(rules::noteFor(Kind::Node, 2, plain, "", true).note, rules::Note::NoBuild) << "the node ignores the miner";
}

// A dialog opens on the newest stable release; that row is the latest one,
// a pre-release above it keeps its own badge.
TEST(UpdateDialogRules, TheNewestStableReleaseIsLatestAndChosen) {
    // Builds a row with a platform build, so only the tag and the pre-release flag vary between
    // rows.
    auto row = [](const char* tag, bool pre) {
        rules::ReleaseRow r;
        r.tag = tag;
        r.prerelease = pre;
        r.hasPlatformBuild = true;
        return r;
    };
    // A pre-release sits above two stable releases, as in a newest-first list.
    const std::vector<rules::ReleaseRow> rows = {row("v1.1.0-rc1", true), row("v1.0.5", false), row("v1.0.4", false)};
    // newestStableIndex skips the pre-release at index 0 and returns 1. The three-argument forms
    // below take that index as "newest" instead of assuming index 0.
    const int newest = rules::newestStableIndex(rows);
    EXPECT_EQ(newest, 1);
    EXPECT_EQ(rules::rowBadge(rows[0], 0, newest), rules::Badge::PreRelease);
    EXPECT_EQ(rules::rowBadge(rows[1], 1, newest), rules::Badge::Latest);
    EXPECT_EQ(rules::rowBadge(rows[2], 2, newest), rules::Badge::None);
    // The newest stable row gets the main DownloadInstall label. The pre-release above it only
    // gets InstallThis.
    EXPECT_EQ(rules::installLabel(1, rows[1], newest), rules::InstallLabel::DownloadInstall);
    EXPECT_EQ(rules::installLabel(0, rows[0], newest), rules::InstallLabel::InstallThis);
    EXPECT_EQ(rules::statusLine(Kind::Node, 1, rows[1], "v1.0.4", newest), rules::StatusLine::Newest);
    EXPECT_EQ(rules::statusLine(Kind::Node, 0, rows[0], "v1.0.4", newest), rules::StatusLine::Name);
    EXPECT_FALSE(rules::rowIsOlder(Kind::Node, 0, rows[0], "v1.0.4", newest)) << "a pre-release above is not older";
    // With every row a pre-release, or with no rows at all, the result falls back to 0.
    EXPECT_EQ(rules::newestStableIndex(std::vector<rules::ReleaseRow>{row("a", true), row("b", true)}), 0);
    EXPECT_EQ(rules::newestStableIndex(std::vector<rules::ReleaseRow>{}), 0);
}

// Without a signing key nothing can be installed, and the note says so
// instead of describing a signature check.
TEST(UpdateDialogRules, WithoutAKeyTheInstallIsOffAndSaysWhy) {
    // One row is reused and only its build flag changes per case.
    rules::ReleaseRow row;
    row.tag = "v1.0.5";
    row.hasPlatformBuild = true;
    struct Case {
        Kind kind;
        bool hasBuild, running, key;
        rules::Note note;
        bool allowed;
    };
    // Order of checks shown by the cases: no build comes before a missing key, and for the miner,
    // mining comes before a missing key. An install is allowed only with a build, a key and, for
    // the miner, mining stopped.
    const Case cases[] = {
        {Kind::Node, true, false, true, rules::Note::Verify, true},
        {Kind::Node, true, false, false, rules::Note::NoSigningKey, false},
        {Kind::Node, false, false, false, rules::Note::NoBuild, false},
        {Kind::Miner, true, true, false, rules::Note::StopMiningFirst, false},
        {Kind::Miner, true, false, false, rules::Note::NoSigningKey, false},
        {Kind::Miner, true, false, true, rules::Note::Verify, true},
    };
    for (const Case& c : cases) {
        row.hasPlatformBuild = c.hasBuild;
        // The trailing 0 is the newest index and the last argument says whether a signing key is
        // set.
        const rules::NoteChoice note = rules::noteFor(c.kind, 0, row, "", c.running, 0, c.key);
        EXPECT_EQ(note.note, c.note);
        // Only the missing-key note is required to warn. The other notes' warning flags are not
        // checked here.
        if (c.note == rules::Note::NoSigningKey) {
            EXPECT_TRUE(note.warning);
        }
        EXPECT_EQ(rules::installAllowed(c.kind, row, c.running, c.key), c.allowed);
    }
}

// The node case strips the "-hash" suffix before comparing. An installed version newer than the
// newest release still reads UpToDate. An empty or non-numeric value on either side stays
// NotChecked even after a check. The miner compares "6.22.2" without a "v" against "v6.25.4" and
// reports an update.
TEST(UpdateDialogRules, UpToDateOnlyAfterACheck) {
    struct Case {
        Kind kind;
        bool checked;
        const char* newest;
        const char* installed;
        rules::CheckState state;
    };
    const Case cases[] = {
        {Kind::Node, false, "v1.0.5", "v1.0.5-0123abcd", rules::CheckState::NotChecked},
        {Kind::Node, true, "v1.0.5", "v1.0.5-0123abcd", rules::CheckState::UpToDate},
        {Kind::Node, true, "v1.0.5", "v1.0.4-0123abcd", rules::CheckState::UpdateAvailable},
        {Kind::Node, true, "v1.0.4", "v1.0.5-0123abcd", rules::CheckState::UpToDate},
        {Kind::Node, true, "v1.0.5", "", rules::CheckState::NotChecked},
        {Kind::Node, true, "", "v1.0.4-0123abcd", rules::CheckState::NotChecked},
        {Kind::Node, true, "nightly", "v1.0.4", rules::CheckState::NotChecked},
        {Kind::Miner, true, "v6.25.4", "v6.25.4", rules::CheckState::UpToDate},
        {Kind::Miner, true, "v6.25.4", "6.22.2", rules::CheckState::UpdateAvailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::checkState(c.kind, c.checked, c.newest, c.installed), c.state) << c.newest << " / " << c.installed;
    }
}

// ---- the dialogs ----

bool waitFor(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class UpdateDialogTest : public ::testing::Test {
protected:
    // URLs are pointed at the test server, and fresh Settings pin the server's release key for
    // both the node and the miner, so downloads pass signature checks. Both dialogs share one
    // observer and one pair of maps. An item name such as "install" therefore records whichever
    // dialog drew it last.
    UpdateDialogTest() {
        util::setSimWebBaseForTesting(web_.base());
        app_.settings = std::make_unique<Settings>();
        app_.settings->daemon_signing_key = web_.releaseKey();
        app_.settings->xmrig_signing_key = web_.releaseKey();
        auto observer = [this](const char* name) {
            imgui_.markLastItem(name);
            // The disabled flag is read from ImGui's last-item data while the observer runs, right
            // after the item is submitted.
            disabled_[name] = (GImGui->LastItemData.ItemFlags & ImGuiItemFlags_Disabled) != 0;
            drawn_[name] = ImGui::GetFrameCount();
        };
        DaemonUpdateDialog::setItemObserverForTesting(observer);
        XmrigUpdateDialog::setItemObserverForTesting(observer);
    }
    // The dialogs are used through static calls, so their state outlives a test. One frame lets
    // them notice they are closed, and draining the installed signal keeps it from reaching the
    // next test. joinAll runs in the body, before the members are destroyed, so background tasks
    // end while the server and the scratch home still exist.
    ~UpdateDialogTest() override {
        DaemonUpdateDialog::close();
        XmrigUpdateDialog::close();
        frames(1);
        (void)DaemonUpdateDialog::takeInstalledSignal();
        DaemonUpdateDialog::setItemObserverForTesting({});
        XmrigUpdateDialog::setItemObserverForTesting({});
        XmrigUpdateDialog::setMinerRunningForTesting({});
        app_.tasks.joinAll();
        util::setSimWebBaseForTesting("");
    }

    // Both dialogs render every frame, the miner first; a closed dialog presumably draws nothing.
    void frame() {
        XmrigUpdateDialog::render();
        DaemonUpdateDialog::render();
    }
    void frames(int n) { imgui_.runFrames(n, [this] { frame(); }); }
    // True only if the observer saw the item during the most recent frame, because it stores the
    // frame count at drawing time.
    bool drawnLastFrame(const std::string& name) {
        auto it = drawn_.find(name);
        return it != drawn_.end() && it->second == ImGui::GetFrameCount();
    }
    // Two frames settle the layout so the stored item position is current before clicking its
    // centre. A failed ASSERT here returns only from press, not from the calling test.
    void press(const std::string& name) {
        frames(2);
        ASSERT_TRUE(drawnLastFrame(name)) << name << " not drawn";
        imgui_.click(imgui_.itemCenter(name), [this] { frame(); });
    }
    // Frames until the dialog's updater reaches a state (bounded).
    bool frameUntil(util::ReleaseUpdater* (*updater)(), UpdaterState state, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            frames(1);
            if (updater() && updater()->getStatus().state == state) {
                frames(2);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    fs::path daemonDir() const { return EmbeddedResources::getDaemonDirectory(); }

    // Member order matters: the temp dir exists before ScopedHome points the home at it. The
    // server and harness are built before the App. Destruction runs in reverse.
    test::TempDir home_;
    test::ScopedHome scopedHome_{home_.path()};
    test::simweb::SimWeb web_;
    test::ImGuiHarness imgui_;
    App app_;
    // operator[] on an item that was never drawn inserts false. A disabled check should therefore
    // follow a drawnLastFrame check for the same name.
    std::map<std::string, bool> disabled_;
    std::map<std::string, int> drawn_;
};

TEST_F(UpdateDialogTest, NodeDialogLoadsListsAndInstalls) {
    // Loading starts inside show itself, since the state is already LoadingReleases before any
    // frame runs.
    DaemonUpdateDialog::show(&app_, "v1.0.4-0123abcd");
    ASSERT_NE(DaemonUpdateDialog::updaterForTesting(), nullptr);
    EXPECT_EQ(DaemonUpdateDialog::updaterForTesting()->getStatus().state, UpdaterState::LoadingReleases);
    ASSERT_TRUE(frameUntil(&DaemonUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    for (const char* row : {"row0", "row1", "row2", "row3"}) EXPECT_TRUE(drawnLastFrame(row)) << row;
    // The server offers a fifth, draft release; exactly four rows appear.
    EXPECT_FALSE(drawnLastFrame("row4")) << "the draft is not listed";
    EXPECT_TRUE(drawnLastFrame("install"));
    EXPECT_FALSE(disabled_["install"]);

    // The release without a Linux build cannot be installed.
    press("row3");
    // Row 3 is the release without a platform build, so selecting it turns the install button off.
    EXPECT_EQ(DaemonUpdateDialog::selectedForTesting(), 3);
    frames(2);
    EXPECT_TRUE(disabled_["install"]);

    press("row1");
    ASSERT_EQ(DaemonUpdateDialog::selectedForTesting(), 1);
    press("install");
    ASSERT_TRUE(frameUntil(&DaemonUpdateDialog::updaterForTesting, UpdaterState::Installed))
        << DaemonUpdateDialog::updaterForTesting()->getStatus().errorText;
    // The installed binary is expected to contain the release's version string, and the install is
    // recorded in the daemon directory.
    EXPECT_NE(test::readFile(daemonDir() / "quorvexd").find("v1.0.5-0123abcd"), std::string::npos);
    EXPECT_TRUE(util::installed_updates::holdsRecordedUpdate(daemonDir().string(), "quorvexd"));
    EXPECT_TRUE(drawnLastFrame("restart")) << "the App runs its own node";
    EXPECT_TRUE(drawnLastFrame("later"));
    // The installed signal is consumed by the first read: frames after it do not raise it again.
    EXPECT_TRUE(DaemonUpdateDialog::takeInstalledSignal());
    frames(3);
    EXPECT_FALSE(DaemonUpdateDialog::takeInstalledSignal()) << "once per install";

    // "later" closes the dialog, and the updater is released on the next frame, once render finds
    // the dialog closed.
    press("later");
    EXPECT_FALSE(DaemonUpdateDialog::isOpen());
    frames(1);
    EXPECT_EQ(DaemonUpdateDialog::updaterForTesting(), nullptr) << "gone once found closed";
}

TEST_F(UpdateDialogTest, OpensOnTheNewestStableReleaseAndCountsAsACheck) {
    // Before any list has loaded, checkState reports NotChecked. Loading the list in the dialog
    // counts as the check.
    EXPECT_EQ(DaemonUpdateDialog::checkState("v1.0.4-0123abcd"), rules::CheckState::NotChecked);
    DaemonUpdateDialog::show(&app_, "v1.0.4-0123abcd");
    ASSERT_TRUE(frameUntil(&DaemonUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    EXPECT_EQ(DaemonUpdateDialog::selectedForTesting(), 1) << "v1.0.5, not the pre-release above it";
    EXPECT_EQ(DaemonUpdateDialog::checkState("v1.0.4-0123abcd"), rules::CheckState::UpdateAvailable);
    EXPECT_EQ(DaemonUpdateDialog::checkState("v1.0.5-0123abcd"), rules::CheckState::UpToDate);
}

// With no key set anywhere nothing is fetched: the button is off with the
// reason, a request is refused before the download, Retry stays off.
TEST_F(UpdateDialogTest, WithoutASigningKeyNothingIsDownloaded) {
    // Only the node key is cleared. Requests are cleared after the list loads, so only later
    // traffic is counted.
    app_.settings->daemon_signing_key.clear();
    DaemonUpdateDialog::show(&app_, "v1.0.4-0123abcd");
    ASSERT_TRUE(frameUntil(&DaemonUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    web_.clearRequests();
    EXPECT_TRUE(disabled_["install"]);
    press("install");
    frames(3);
    // Pressing the disabled button leaves the updater in ReleasesLoaded.
    EXPECT_EQ(DaemonUpdateDialog::updaterForTesting()->getStatus().state, UpdaterState::ReleasesLoaded);

    // Even a request that reaches the updater fetches nothing.
    util::ReleaseUpdater* u = DaemonUpdateDialog::updaterForTesting();
    // Calling the updater directly skips the button check, to show the refusal happens before any
    // download.
    u->startInstallRelease(daemonDir().string(), u->getReleases().at(1));
    ASSERT_TRUE(frameUntil(&DaemonUpdateDialog::updaterForTesting, UpdaterState::Failed));
    EXPECT_TRUE(u->getStatus().signingKeyMissing);
    EXPECT_TRUE(drawnLastFrame("retry"));
    EXPECT_TRUE(disabled_["retry"]) << "a retry would only be refused again";
    int downloads = 0;
    // Requests without a path count as empty. Any path containing /releases/download/ is a
    // download.
    for (const auto& entry : web_.requests()) {
        if (entry.value("path", "").find("/releases/download/") != std::string::npos) ++downloads;
    }
    EXPECT_EQ(downloads, 0);
    EXPECT_FALSE(fs::exists(daemonDir() / ".quorvex-daemon-download.zip"));
}

// The miner dialog's "Installed" reads what the Mining page calls current.
TEST_F(UpdateDialogTest, MinerInstalledAgreesWithTheMiningPage) {
    // The settings' miner version is empty, so what the dialog shows as installed must come from
    // walletState.minerVersion, the same value shownMinerVersion gives the Mining page.
    app_.walletState.minerVersion = "6.22.2";
    app_.settings->xmrig_version.clear();
    XmrigUpdateDialog::show(&app_, app_.settings->xmrig_version);
    ASSERT_TRUE(frameUntil(&XmrigUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    EXPECT_EQ(XmrigUpdateDialog::installedShownForTesting(), shownMinerVersion(app_));
    EXPECT_EQ(XmrigUpdateDialog::installedShownForTesting(), "6.22.2");
}

TEST_F(UpdateDialogTest, MinerInstallRecordsTheVersionInTheSettings) {
    // Row 1 is v6.25.4 and row 2 is the installed v6.25.3, as the installed-row checks below
    // confirm.
    XmrigUpdateDialog::show(&app_, "v6.25.3");
    ASSERT_TRUE(frameUntil(&XmrigUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    press("row1");
    press("install");
    ASSERT_TRUE(frameUntil(&XmrigUpdateDialog::updaterForTesting, UpdaterState::Installed))
        << XmrigUpdateDialog::updaterForTesting()->getStatus().errorText;
    EXPECT_EQ(app_.settings->xmrig_version, "v6.25.4");
    Settings saved;
    // A fresh Settings loaded from the scratch home proves the version was written to disk, not
    // only kept in memory.
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.xmrig_version, "v6.25.4") << "saved at once";
    // The list at once ticks the release just installed, no longer the old one.
    frames(2);
    EXPECT_TRUE(drawnLastFrame("installed-row1"));
    EXPECT_FALSE(drawnLastFrame("installed-row2"));
    // The miner dialog offers close rather than restart after an install.
    EXPECT_TRUE(drawnLastFrame("close"));
    EXPECT_FALSE(drawnLastFrame("restart"));
    press("close");
    EXPECT_FALSE(XmrigUpdateDialog::isOpen());

    // The next opening marks that release installed.
    XmrigUpdateDialog::show(&app_, app_.settings->xmrig_version);
    ASSERT_TRUE(frameUntil(&XmrigUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    // makeRows is fed the saved version to check that the next opening marks row 1 as installed.
    const auto rows = rules::makeRows(Kind::Miner, XmrigUpdateDialog::updaterForTesting()->getReleases(), "v6.25.4");
    EXPECT_TRUE(rows.at(1).installed);
}

TEST_F(UpdateDialogTest, BusyDialogOnlyClosesByCancelWhichStopsTheDownload) {
    // The server is slowed so the download is still running when cancel is pressed.
    web_.steerReleases("quorvex", "slow", {{"rate", 20000}});
    DaemonUpdateDialog::show(&app_, "");
    ASSERT_TRUE(frameUntil(&DaemonUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    press("row1");
    press("install");
    // Waiting for the first bytes needs no frames, since the download runs on a task.
    ASSERT_TRUE(waitFor([] { return DaemonUpdateDialog::updaterForTesting()->getStatus().downloadedBytes > 0; }));
    frames(2);
    EXPECT_TRUE(drawnLastFrame("cancel"));
    // The point (3, 3) is assumed to lie outside the dialog. A busy dialog ignores a click there.
    imgui_.click(ImVec2(3.0f, 3.0f), [this] { frame(); });
    EXPECT_TRUE(DaemonUpdateDialog::isOpen()) << "an outside click does not close a busy dialog";

    press("cancel");
    EXPECT_FALSE(DaemonUpdateDialog::isOpen());
    frames(1);
    // joinAll waits for the cancelled task to finish, so the checks that follow see its final
    // state: no partial zip, no binary and no signal.
    app_.tasks.joinAll();
    EXPECT_FALSE(fs::exists(daemonDir() / ".quorvex-daemon-download.zip"));
    EXPECT_FALSE(fs::exists(daemonDir() / "quorvexd"));
    EXPECT_FALSE(DaemonUpdateDialog::takeInstalledSignal());

    // Not busy: a click outside closes it.
    web_.steerReleases("quorvex", "none");
    DaemonUpdateDialog::show(&app_, "");
    ASSERT_TRUE(frameUntil(&DaemonUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    imgui_.click(ImVec2(3.0f, 3.0f), [this] { frame(); });
    EXPECT_FALSE(DaemonUpdateDialog::isOpen());
}

TEST_F(UpdateDialogTest, ListThatCannotLoadOffersRetry) {
    // The miner's release list returns HTTP 500, so the load fails and Retry is offered with no
    // rows. Restoring the server before Retry lets the reload reach row3.
    web_.steerReleases("qrv-xmrig", "http_500");
    XmrigUpdateDialog::show(&app_, "");
    ASSERT_TRUE(frameUntil(&XmrigUpdateDialog::updaterForTesting, UpdaterState::Failed));
    EXPECT_TRUE(drawnLastFrame("retry"));
    EXPECT_FALSE(drawnLastFrame("row0"));
    web_.steerReleases("qrv-xmrig", "none");
    press("retry");
    ASSERT_TRUE(frameUntil(&XmrigUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    EXPECT_TRUE(drawnLastFrame("row3"));
}

// The bar's fill in the primary colour against its track, in the frame's draw data.
struct BarExtent {
    float track = 0.0f;
    float fill = 0.0f;
};

// The track is the bounding box of all vertices in the fixed translucent white colour. The fill is
// the horizontal span of primary-colour vertices inside that box, with 1 px of slack in x. For
// example, a track spanning x 100 to 400 with fill vertices spanning 100 to 250 gives track 300
// and fill 150. With no matching vertices the min and max never cross, so the width is 0. If the
// bar's track colour changes, the track reads 0.
BarExtent barExtent(ImDrawData* data, ImU32 primary) {
    const ImU32 track = IM_COL32(255, 255, 255, 30);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (ImDrawList* list : data->CmdLists) {
        for (const ImDrawVert& v : list->VtxBuffer) {
            if (v.col != track) continue;
            x0 = std::min(x0, v.pos.x), x1 = std::max(x1, v.pos.x);
            y0 = std::min(y0, v.pos.y), y1 = std::max(y1, v.pos.y);
        }
    }
    float f0 = 1e9f, f1 = -1e9f;
    for (ImDrawList* list : data->CmdLists) {
        for (const ImDrawVert& v : list->VtxBuffer) {
            // Within the track: the list beside it has primary glyphs of its own.
            if (v.col != primary || v.pos.y < y0 || v.pos.y > y1 || v.pos.x < x0 - 1.0f || v.pos.x > x1 + 1.0f) continue;
            f0 = std::min(f0, v.pos.x), f1 = std::max(f1, v.pos.x);
        }
    }
    return {x1 > x0 ? x1 - x0 : 0.0f, f1 > f0 ? f1 - f0 : 0.0f};
}

TEST_F(UpdateDialogTest, PreviewShowsEveryViewAndInstallsNothing) {
    // A preview draws the dialog from demo releases without an updater, so pressing install
    // creates nothing on disk.
    DaemonUpdateDialog::showPreview(&app_, demoDaemonReleases(), kDemoDaemonVersion);
    frames(4);
    EXPECT_EQ(DaemonUpdateDialog::updaterForTesting(), nullptr);
    EXPECT_TRUE(drawnLastFrame("row3"));
    press("install");
    frames(2);
    EXPECT_FALSE(fs::exists(daemonDir()));

    util::UpdaterStatus status;
    status.state = UpdaterState::Downloading;
    status.statusText = "Downloading quorvex-1.0.5-linux64.zip…";
    const ImU32 primary = GetColorScheme().primary;
    // 150 percent must fill exactly the track and -10 percent must leave no fill, so the bar
    // clamps its input at both ends.
    for (const auto& [percent, full] : {std::pair{150.0f, true}, std::pair{-10.0f, false}}) {
        SCOPED_TRACE(percent);
        status.percent = percent;
        DaemonUpdateDialog::setPreviewStatus(status);
        frames(2);
        EXPECT_TRUE(drawnLastFrame("cancel"));
        const BarExtent bar = barExtent(imgui_.drawData(), primary);
        ASSERT_GT(bar.track, 100.0f);
        if (full) EXPECT_NEAR(bar.fill, bar.track, 1.0f);
        else EXPECT_EQ(bar.fill, 0.0f);
    }

    status.state = UpdaterState::Installed;
    status.latestVersion = "v1.0.5";
    DaemonUpdateDialog::setPreviewStatus(status);
    frames(2);
    EXPECT_TRUE(drawnLastFrame("restart"));
    press("restart");
    EXPECT_FALSE(DaemonUpdateDialog::isOpen());
    // Restart in a preview only closes the dialog: it raises no installed signal and starts no
    // node restart.
    EXPECT_FALSE(DaemonUpdateDialog::takeInstalledSignal()) << "a preview installs nothing";
    EXPECT_FALSE(app_.daemonRestartInProgress.load());
}

TEST_F(UpdateDialogTest, RunningMinerDisablesInstallAndRetry) {
    // The running-miner hook replaces the real check, and the dialog consults it while drawing.
    XmrigUpdateDialog::setMinerRunningForTesting([] { return true; });
    XmrigUpdateDialog::show(&app_, "v6.25.3");
    ASSERT_TRUE(frameUntil(&XmrigUpdateDialog::updaterForTesting, UpdaterState::ReleasesLoaded));
    EXPECT_TRUE(disabled_["install"]);
    // A click on it does nothing.
    press("install");
    frames(2);
    EXPECT_EQ(XmrigUpdateDialog::updaterForTesting()->getStatus().state, UpdaterState::ReleasesLoaded);

    // A preview with a failed status shows Retry without a real failure. Retry stays off while the
    // miner runs.
    XmrigUpdateDialog::showPreview(&app_, demoXmrigReleases(), kDemoXmrigVersion);
    util::UpdaterStatus failed;
    failed.state = UpdaterState::Failed;
    failed.errorText = "Download failed.";
    XmrigUpdateDialog::setPreviewStatus(failed);
    frames(3);
    EXPECT_TRUE(drawnLastFrame("retry"));
    EXPECT_TRUE(disabled_["retry"]);

    // Two frames after the hook reports the miner stopped, Retry is enabled again, so the hook is
    // read on every frame.
    XmrigUpdateDialog::setMinerRunningForTesting([] { return false; });
    frames(2);
    EXPECT_FALSE(disabled_["retry"]);
}

}  // namespace
}  // namespace quorvex::ui
