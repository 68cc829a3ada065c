// The screenshot sweep: the driver over a test catalogue and two themes, the
// surface table and index file, the theme and filter rules, and the full
// sweep's demonstration data round trip on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "mining/known_pools.h"
#include "app/seed_migration_rules.h"
#include "app/sweep_demo_data.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/chat/chat_page_state.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "explorer/explorer_block_cache.h"
#include "ui/pages/explorer/explorer_demo.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/pages/history/tx_model.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/mining/mining_controls_rules.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/settings/settings_node_rules.h"
#include "ui/pages/updates/update_dialog_rules.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/widgets/folder_picker.h"
#include "app/sweep_rules.h"
#include "services/market_series.h"
#include "log_capture.h"
#include "test_support.h"
#include "util/platform.h"
#include "util/exchange_data.h"
#include "util/settings.h"

namespace quorvex {

// Field by field, for the round trip below.
bool operator==(const AddressBookEntry& a, const AddressBookEntry& b) {
    // Compares all five of label, address, notes, scope and avatar. The round trip below compares
    // whole vectors of entries with EXPECT_EQ, so a field left out here would let a changed
    // contact pass unnoticed.
    return a.label == b.label && a.address == b.address && a.notes == b.notes && a.scope == b.scope &&
           a.avatar == b.avatar;
}
// Equal only when all nine compared fields match, including lastOpened and size. A restore that
// restamped the open time or rewrote a file's size would therefore fail the index comparison in
// the round trip.
bool operator==(const WalletIndexEntry& a, const WalletIndexEntry& b) {
    return a.file == b.file && a.name == b.name && a.identity == b.identity && a.scopeId == b.scopeId &&
           a.balance == b.balance && a.addresses == b.addresses && a.lastOpened == b.lastOpened &&
           a.size == b.size && a.syncedHere == b.syncedHere;
}

namespace {

namespace fs = std::filesystem;
using sweep_rules::SkinEntry;

// One image the driver's run loop records: where it would be written, how many frames it took, and
// which page was current when it became ready.
struct Capture {
    // The value of sweepCapturePath at the moment the frame was ready, for example the dark image
    // of page-a under the screenshots folder.
    std::string path;
    // Counts applyCurrentSweepSurface calls from 1 and is reset after each capture. A surface with
    // 4 settle frames is therefore recorded as 5.
    int frame;  // frames drawn since the surface began
    // The page the surface switched to. The test reads it to check that a named surface moves to
    // its own base page.
    NavPage page;
};

// An App with two valid themes and one broken one, and a catalogue of one
// page surface and one named surface that counts its set-up and tear-down.
class SweepDriver : public ::testing::Test {
protected:
    // A fresh temporary folder for each test, so screenshot folders and index files from one test
    // are not seen by the next.
    test::TempDir home;
    // Points the home at the temporary folder for the whole test. It is declared before App so
    // that it is already in place when the App is built.
    test::ScopedHome scoped{home.path()};
    // The filter variable is held under a scoped guard with no value. Tests that need a filter set
    // their own guard over it.
    test::ScopedEnv only{"QUORVEX_SWEEP_ONLY", nullptr};
    App app;
    // The theme the fake source reports as active. Starting at "light" is why every tab sweep ends
    // by activating "light" again.
    std::string activeSkin = "light";
    // Each id passed to activate, in call order. This includes the final call that puts the user's
    // theme back.
    std::vector<std::string> activated;
    int setups = 0;
    int teardowns = 0;
    // The order and validity decide the sweep's theme order. "broken" is invalid and skipped, so
    // the sweep runs dark and then light, and "light" comes second even though it is active.
    std::vector<SkinEntry> skins = {{"dark", true}, {"broken", false}, {"light", true}};

    // Installs the fake theme source and the two-surface catalogue before any sweep starts. Each
    // test then starts whichever sweep it needs.
    void SetUp() override {
        SweepSkinSource source;
        // Returns the member by value at call time, so a test that reassigns skins before starting
        // sees its own list.
        source.catalogue = [this] { return skins; };
        source.activeId = [this] { return activeSkin; };
        // Records the call and makes the id active, so activeId reflects the switch, as a real
        // theme change would.
        source.activate = [this](const std::string& id) {
            activated.push_back(id);
            activeSkin = id;
        };
        app.setSweepSkinSourceForTesting(source);
        // The catalogue builder ignores its argument and gives both kinds of sweep the same two
        // surfaces.
        app.setSweepCatalogForTesting([this](bool) {
            std::vector<SweepSurface> c;
            // A page surface with no set-up or tear-down and 4 settle frames. It is captured on
            // its fifth frame.
            c.push_back({"page-a", NavPage::Send, {}, {}, 4});
            // The set-up runs when the surface begins and again on every frame. That is why setups
            // reaches 10 per theme for a surface that takes 9 frames.
            c.push_back({"named-b", NavPage::Settings, [this](App& a) {
                             ++setups;
                             a.aboutDialogOpen = true;
                         },
                         [this](App& a) {
                             ++teardowns;
                             a.aboutDialogOpen = false;
                         },
                         8});
            return c;
        });
        // A page other than Send or Settings, so the test can tell the sweep put the user's page
        // back.
        app.currentPage = NavPage::History;
    }

    // The frame loop's part: render applies the surface, a ready frame is
    // captured and the sweep advanced.
    std::vector<Capture> run(int maxFrames = 200) {
        std::vector<Capture> captures;
        // Frames since the current surface began. It is reset after each capture so every Capture
        // holds a per-surface count.
        int frame = 0;
        for (int i = 0; i < maxFrames && app.sweepRunning; ++i) {
            app.applyCurrentSweepSurface();
            ++frame;
            // The capture is recorded before advancing. Advancing first would move
            // sweepCapturePath and currentPage on to the next surface.
            if (app.sweepCaptureReady) {
                captures.push_back({app.sweepCapturePath, frame, app.currentPage});
                app.advanceScreenshotSweep();
                frame = 0;
            }
        }
        // At most one Capture per surface and theme pair, in the order the sweep took them.
        return captures;
    }

    // The expected image path: the screenshots folder, then a folder per surface, then the skin
    // with ".png". For example "page-a" and "dark" give page-a/dark.png.
    std::string shot(const char* surface, const char* skin) const {
        return (fs::path(App::sweepScreenshotsDir()) / surface / (std::string(skin) + ".png")).string();
    }
};

// 2 surfaces times 2 valid themes gives 4 captures. They come skin-major: every surface in dark,
// then every surface in light.
TEST_F(SweepDriver, CapturesSkinMajorAfterTheSettleFramesAndPutsThemeAndPageBack) {
    app.startTabsSweep();
    ASSERT_TRUE(app.sweepRunning);
    // The start alone has not run named-b's set-up, because page-a is first in the catalogue.
    EXPECT_EQ(setups, 0);  // the page surface comes first
    const std::vector<Capture> captures = run();
    ASSERT_EQ(captures.size(), 4u);
    const std::vector<std::string> order = {shot("page-a", "dark"), shot("named-b", "dark"), shot("page-a", "light"),
                                            shot("named-b", "light")};
    for (std::size_t i = 0; i < captures.size(); ++i) EXPECT_EQ(captures[i].path, order[i]) << i;
    // The fifth frame of a page surface, the ninth of a named one.
    EXPECT_EQ(captures[0].frame, 5);
    EXPECT_EQ(captures[1].frame, 9);
    EXPECT_EQ(captures[0].page, NavPage::Send);
    EXPECT_EQ(captures[1].page, NavPage::Settings);
    // Per theme: once when the surface began, once in each of its 9 frames;
    // one tear-down after its capture.
    EXPECT_EQ(setups, 2 * 10);
    EXPECT_EQ(teardowns, 2);
    EXPECT_FALSE(app.aboutDialogOpen);

    EXPECT_FALSE(app.sweepRunning);
    EXPECT_FALSE(app.sweepCaptureReady);
    // Two activations for the two themes, then a third that restores "light", the theme that was
    // active before the sweep.
    EXPECT_EQ(activated, (std::vector<std::string>{"dark", "light", "light"}));
    EXPECT_EQ(activeSkin, "light");
    EXPECT_EQ(app.currentPage, NavPage::History);
    // A tab sweep writes no index.md. The index belongs to the full sweep, as the full-sweep test
    // shows.
    EXPECT_FALSE(fs::exists(fs::path(App::sweepScreenshotsDir()) / "index.md"));
    EXPECT_EQ(app.sweepCatalog.size(), 2u);  // kept after the sweep
}

// After 6 frames, page-a's dark capture has been taken on frame 5 and named-b has begun. A
// full-sweep start at that point must not reset or convert the running tab sweep.
TEST_F(SweepDriver, ASecondStartWhileRunningChangesNothing) {
    app.startTabsSweep();
    for (int i = 0; i < 6; ++i) {
        app.applyCurrentSweepSurface();
        if (app.sweepCaptureReady) app.advanceScreenshotSweep();
    }
    // The position, settle count and path are kept so the second start can be shown to leave every
    // one unchanged.
    const int surface = app.sweepSurfaceIndex;
    const int settle = app.sweepSettleLeft;
    const std::string path = app.sweepCapturePath;
    app.startFullUiSweep();
    EXPECT_EQ(app.sweepSurfaceIndex, surface);
    EXPECT_EQ(app.sweepSettleLeft, settle);
    EXPECT_EQ(app.sweepCapturePath, path);
    // Neither full-sweep flag turned on, so the running tab sweep did not pick up demonstration
    // data.
    EXPECT_FALSE(app.sweepFull);
    EXPECT_FALSE(app.sweepDemoActive);
    // Three captures remain: named-b in dark, then page-a and named-b in light.
    EXPECT_EQ(run().size(), 3u);
}

// With only an invalid theme there is nothing to capture. The start gives up before it installs
// demonstration data or switches any theme.
TEST_F(SweepDriver, NoValidThemeMeansNoSweep) {
    skins = {{"broken", false}};
    app.startFullUiSweep();
    EXPECT_FALSE(app.sweepRunning);
    EXPECT_FALSE(app.sweepDemoActive);
    EXPECT_TRUE(activated.empty());
}

// With the active theme "light", the sweep activates light for its captures and light again on
// restore, which gives two entries.
TEST_F(SweepDriver, CurrentThemeOnlyAndTheFilterPickTheThemes) {
    app.sweepCurrentThemeOnly = true;
    app.startTabsSweep();
    run();
    EXPECT_EQ(activated, (std::vector<std::string>{"light", "light"}));

    // Any filter value means "dark" only, whatever the option says.
    activated.clear();
    // The value "named-b" keeps only that surface. A filter also forces "dark" even though
    // sweepCurrentThemeOnly is still true from above, so one dark capture is taken.
    const test::ScopedEnv filter("QUORVEX_SWEEP_ONLY", "named-b");
    app.startTabsSweep();
    const std::vector<Capture> captures = run();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].path, shot("named-b", "dark"));
}

// A filter that keeps no surface must undo what a full start installs. That covers the wallet
// state, the portfolio style and the hold on settings saves.
TEST_F(SweepDriver, AFilterThatKeepsNothingPutsTheDemonstrationStateBack) {
    app.settings = std::make_unique<Settings>();
    // A non-default style, so a leftover demonstration style would be visible in the check.
    app.settings->portfolio_style = 2;
    app.walletState.blocks = 7;
    app.walletState.connected = false;
    const WalletState before = app.walletState;
    const test::ScopedEnv filter("QUORVEX_SWEEP_ONLY", "nothing-here");
    app.startFullUiSweep();
    EXPECT_FALSE(app.sweepRunning);
    EXPECT_FALSE(app.sweepFull);
    EXPECT_FALSE(app.sweepDemoActive);
    EXPECT_EQ(app.walletState, before);
    EXPECT_EQ(app.settings->portfolio_style, 2);
    // The hold placed on settings saves during a full sweep is released again, although no frame
    // ran.
    EXPECT_FALSE(app.settings->savesHeld);
    EXPECT_TRUE(activated.empty());
}

// A full start installs demonstration data at once, runs to the end, writes index.md, and restores
// the wallet state the user had.
TEST_F(SweepDriver, AFullSweepWritesItsIndexAndEndsWithoutDemonstrationData) {
    app.settings = std::make_unique<Settings>();
    app.walletState.blocks = 7;
    const WalletState before = app.walletState;
    app.startFullUiSweep();
    ASSERT_TRUE(app.sweepRunning);
    EXPECT_TRUE(app.sweepDemoActive);
    // The demonstration block height has replaced the user's 7 while the sweep runs.
    EXPECT_EQ(app.walletState.blocks, 3124322);
    run();
    EXPECT_FALSE(app.sweepDemoActive);
    EXPECT_EQ(app.walletState, before);
    const std::string index = test::readFile(fs::path(App::sweepFullScreenshotsDir()) / "index.md");
    // rfind at position 0 checks a prefix. The heading counts the test catalogue's 2 surfaces and
    // 2 valid themes, and page-a's base page is named "send".
    EXPECT_EQ(index.rfind("# Full UI sweep\n\n2 surfaces x 2 skins\n\n## page-a  (base: send)\n\n", 0), 0u) << index;
}

// ---- rules and the surface table ----

TEST(SweepRules, FilterKeepsEveryIdThatOccursInTheValue) {
    // One filter value and every table id it keeps, in table order.
    struct Case {
        const char* value;
        std::vector<std::string> kept;
    };
    // An id is kept when it occurs inside the value. "popup-send-confirm" therefore keeps "send"
    // as well, while "overview,settings" does not keep "overview-donut", because that id is not
    // inside the value.
    const Case cases[] = {
        {"popup-send-confirm", {"send", "popup-send-confirm"}},
        {"contacts-cards", {"contacts", "contacts-cards"}},
        {"overview,settings", {"overview", "settings"}},
        {"modal-wallets-many", {"modal-wallets", "modal-wallets-many"}},
        {"no-such-surface", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> kept;
        // Runs the whole surface table, so each case also proves that no other row is kept.
        for (const auto& row : sweep_rules::kSurfaceTable) {
            if (sweep_rules::keepsSurface(row.id, c.value)) kept.emplace_back(row.id);
        }
        EXPECT_EQ(kept, c.kept) << c.value;
    }
}

// Each case passes "jade" as the active theme. The rules are: valid themes in catalogue order;
// only the active one when asked; only "dark" whenever the filter is non-empty; nothing when no
// theme is valid.
TEST(SweepRules, ThemesOfASweep) {
    const std::vector<SkinEntry> catalogue = {{"quorvex", true}, {"bad", false}, {"dark", true}, {"jade", true}};
    struct Case {
        const char* name;
        std::vector<SkinEntry> catalogue;
        bool currentOnly;
        const char* filter;
        std::vector<std::string> skins;
    };
    // The "no valid theme" case has a filter but no valid "dark" entry, and its result is empty.
    const Case cases[] = {
        {"valid ones in order", catalogue, false, "", {"quorvex", "dark", "jade"}},
        {"current only", catalogue, true, "", {"jade"}},
        {"filter means dark", catalogue, true, "overview", {"dark"}},
        {"no valid theme", {{"bad", false}}, false, "overview", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sweep_rules::chooseSkins(c.catalogue, c.currentOnly, "jade", c.filter), c.skins) << c.name;
    }
}

// Both separators and dots are replaced. In "../../etc/x" each of the six leading characters and
// the later "/" becomes "_", so the image cannot leave the surface's folder. An empty skin name
// becomes "default".
TEST(SweepRules, ImagePathsStayInsideTheOutputFolder) {
    EXPECT_EQ(sweep_rules::imagePath("/out", "overview", "dark"), "/out/overview/dark.png");
    EXPECT_EQ(sweep_rules::imagePath("/out", "overview", "../../etc/x"), "/out/overview/______etc_x.png");
    EXPECT_EQ(sweep_rules::imagePath("/out", "overview", ""), "/out/overview/default.png");
}

// The table's ids in their exact order. The catalogue and index follow this order, and the first
// 12 rows are the pages.
TEST(SweepRules, SurfaceTableIdsAndSettleFrames) {
    const std::vector<std::string> expected = {
        "overview", "send", "receive", "history", "contacts", "chat", "mining", "market", "console", "network",
        "explorer", "settings", "modal-import-key", "modal-import-viewkey", "modal-export-key",
        "modal-export-transactions", "modal-tx-details", "modal-export-all-keys", "modal-bootstrap",
        "modal-bootstrap-progress", "modal-bootstrap-success", "modal-bootstrap-failed", "modal-backup", "modal-faq",
        "modal-encrypt", "modal-change-passphrase", "modal-decrypt", "modal-pin-setup", "modal-pin-change",
        "modal-pin-remove", "modal-qr-popup", "modal-request-payment", "modal-validate-address",
        "modal-address-label", "modal-antivirus", "modal-switch-stopnode", "modal-switch-progress", "modal-shield",
        "modal-merge", "modal-transfer", "modal-key-export", "contacts-cards", "contacts-list", "contacts-table",
        "contacts-edit-icon", "contacts-edit-badge", "contacts-edit-image", "modal-about", "modal-settings",
        "modal-seed-backup", "modal-migrate-intro", "modal-migrate-intro-seeded", "modal-migrate-intro-oldnode",
        "modal-migrate-showseed", "modal-migrate-sweep", "modal-migrate-nofunds", "modal-migrate-confirming",
        "modal-migrate-done", "modal-migrate-error", "modal-wallets", "modal-wallets-many", "wizard-appearance",
        "wizard-bootstrap", "wizard-encrypt", "wizard-pin", "overlay-lock", "overlay-warmup", "overlay-not-ready",
        "popup-send-confirm", "market-rows-compact", "market-rows-detailed", "market-rows-featured",
        "modal-console-commands", "modal-debug-gate", "modal-daemon-update", "modal-xmrig-update",
        "modal-daemon-update-installing", "modal-daemon-update-installed", "modal-xmrig-update-installing",
        "modal-xmrig-update-installed", "modal-folder-picker", "overview-donut", "overview-consolidated",
        "overview-dashboard",
        "overview-vertical-stack", "overview-vertical-2x2", "overview-shield", "overview-timeline", "overview-two-row",
        "overview-minimal", "settings-wallet", "settings-backup", "settings-node", "modal-portfolio-manager",
        "network-banned", "modal-block-info", "explorer-block-detail", "explorer-filter", "lite-servers",
        "modal-block-db-reindex", "modal-chat-new", "modal-chat-blocked", "modal-chat-delete", "modal-chat-trust", "settings-explorer", "settings-about", "settings-chat",
        "mining-solo", "mining-pool", "mining-benchmark"};
    // The count is checked first, so a row added to or dropped from the table fails here before
    // the per-row messages.
    ASSERT_EQ(sweep_rules::kSurfaceTable.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = sweep_rules::kSurfaceTable[i];
        EXPECT_EQ(row.id, expected[i]) << i;
        // The 12 page rows settle for 4 frames and every later row for 8, which matches the frame
        // counts the driver test measures.
        EXPECT_EQ(row.settleFrames, i < 12 ? 4 : 8) << row.id;
    }
}

// Each surface gets its own section, whose base page is named from the page number: 0 gives
// overview and 6 gives mining. Each section lists one line per skin.
TEST(SweepRules, IndexGolden) {
    const std::string golden =
        "# Full UI sweep\n"
        "\n"
        "2 surfaces x 1 skins\n"
        "\n"
        "## overview  (base: overview)\n"
        "\n"
        "- dark: `overview/dark.png`\n"
        "\n"
        "## modal-antivirus  (base: mining)\n"
        "\n"
        "- dark: `modal-antivirus/dark.png`\n"
        "\n";
    // Each surface is given as a pair of id and page number.
    EXPECT_EQ(sweep_rules::indexMarkdown({{"overview", 0}, {"modal-antivirus", 6}}, {"dark"}), golden);
    EXPECT_STREQ(sweep_rules::pageName(9), "console");
    EXPECT_STREQ(sweep_rules::pageName(11), "network");
    // 14 gives the plain word "page" rather than a page name.
    EXPECT_STREQ(sweep_rules::pageName(14), "page");
}

// The moving-frame count carries over between frames. Holding adds 1, and reaching
// kMaxMovingFrames gives up and captures the frame as it is.
TEST(SweepRules, AMovingFrameIsHeldBackForAWhile) {
    struct Case {
        const char* what;
        bool moving;
        int before;
        sweep_rules::MovingHold expected;
    };
    const int cap = sweep_rules::kMaxMovingFrames;
    // A still frame passes its count through unchanged (4 stays 4). A moving frame at 0 holds and
    // counts 1. A moving frame already at the cap sets gaveUp without holding and keeps the cap.
    const Case cases[] = {
        {"still: captured", false, 0, {false, false, 0}},
        {"still after moving: captured", false, 4, {false, false, 4}},
        {"moving: drawn again", true, 0, {true, false, 1}},
        {"moving at the cap: captured as it is", true, cap, {false, true, cap}},
    };
    for (const Case& c : cases) {
        const sweep_rules::MovingHold h = sweep_rules::holdWhileMoving(c.moving, c.before);
        EXPECT_EQ(h.hold, c.expected.hold) << c.what;
        EXPECT_EQ(h.gaveUp, c.expected.gaveUp) << c.what;
        EXPECT_EQ(h.movingFrames, c.expected.movingFrames) << c.what;
    }
}

// Balances are written with eight decimals, so 12.5 becomes "12.50000000". An unset status text is
// written as "-".
TEST(SweepRules, CaptureRecordNamesTheShownBalancesAndBothConnectionSides) {
    sweep_rules::CaptureFacts f;
    f.shownTotal = 15.75;
    f.shownShielded = 12.5;
    f.shownTransparent = 3.25;
    f.connectionText = "Connected";
    EXPECT_EQ(sweep_rules::captureRecord(f),
              "shown 15.75000000 / 12.50000000 / 3.25000000; connection Connected; status -");
    // With a status text, both sides of the status bar appear in the record, which lets a mismatch
    // between them be seen.
    f.statusText = "Disconnected";
    EXPECT_EQ(sweep_rules::captureRecord(f),
              "shown 15.75000000 / 12.50000000 / 3.25000000; connection Connected; status Disconnected");
}

// Window cases on a 1280 by 800 display. Each gives a name, corners, the flag the cases mark as a
// card, and a scroll amount.
TEST(SweepRules, AWindowPastTheDisplayOrADialogThatMustScrollIsNamed) {
    struct Case {
        sweep_rules::DrawnWindow window;
        bool past;
    };
    // Half a pixel past an edge still counts as inside, but 830 or 1300 is past. A card with a
    // scroll amount is named even inside the display, while a page list that scrolls 900 is not.
    const Case cases[] = {
        {{"whole window", 0, 0, 1280, 800, false, 0}, false},
        {{"within a pixel", -0.5f, 0, 1280.5f, 800.8f, false, 0}, false},
        {{"cut by the bottom", 340, 60, 940, 830, false, 0}, true},
        {{"cut on the right", 900, 100, 1300, 400, false, 0}, true},
        {{"above the top", 300, -20, 900, 500, false, 0}, true},
        {{"card that fits", 340, 100, 940, 700, true, 0}, false},
        {{"card that scrolls", 340, 16, 940, 784, true, 212}, true},
        {{"page list that scrolls", 0, 60, 1280, 770, false, 900}, false},
    };
    std::vector<sweep_rules::DrawnWindow> all;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        all.push_back(c.window);
        if (c.past) expected.push_back(c.window.name);
    }
    // The names come back in input order, since expected was filled in the order of the cases.
    EXPECT_EQ(sweep_rules::windowsPastTheDisplay(all, 1280, 800), expected);
}

// ---- the catalogue ----

// Every named row of the table either has its set-up or is listed as not
// built yet, never both; a screen that gets built leaves the list.
TEST(SweepCatalog, EveryRowWithoutASetUpIsOnTheNotBuiltList) {
    // Rows from kPageSurfaceCount on are named surfaces. EXPECT_NE on two bools requires exactly
    // one of "has a set-up" and "listed as not built".
    for (std::size_t i = sweep_rules::kPageSurfaceCount; i < sweep_rules::kSurfaceTable.size(); ++i) {
        const char* id = sweep_rules::kSurfaceTable[i].id;
        const bool hasSetUp = App::namedSweepSurface(id) != nullptr;
        EXPECT_NE(hasSetUp, sweep_rules::surfaceNotBuiltYet(id))
            << id << (hasSetUp ? ": built, take it off the not-built list" : ": no set-up and not on the not-built list");
    }
    // Guards the list itself: every not-built id must still have a table row.
    for (const std::string_view id : sweep_rules::kNotBuiltSurfaces) {
        EXPECT_NE(sweep_rules::findSurfaceRow(id), nullptr) << id << " is listed but has no row";
    }
    // Every registered set-up must have a row, and that row must lie past the page rows. The
    // pointer difference from the table's start gives the row's index.
    for (const SweepSurfaceActions& named : App::namedSweepSurfaces()) {
        const sweep_rules::SurfaceRow* row = sweep_rules::findSurfaceRow(named.id);
        ASSERT_NE(row, nullptr) << named.id << " has a set-up but no row in the table";
        EXPECT_GE(row - sweep_rules::kSurfaceTable.data(), static_cast<std::ptrdiff_t>(sweep_rules::kPageSurfaceCount))
            << named.id;
    }
}

// A full catalogue drops exactly the not-built rows and logs one line for each. The listed
// surfaces must be present in it.
TEST(SweepCatalog, AFullSweepLogsEachRowItSkips) {
    test::LogCapture log;
    App app;
    app.sweepFull = true;
    app.buildSweepCatalog();
    // The table size minus the not-built list size, which holds only if no named row is dropped
    // for any other reason.
    EXPECT_EQ(app.sweepCatalog.size(), sweep_rules::kSurfaceTable.size() - sweep_rules::kNotBuiltSurfaces.size());
    for (const std::string_view id : sweep_rules::kNotBuiltSurfaces) {
        EXPECT_TRUE(log.containsText("[Sweep] " + std::string(id) + " skipped: its screen is not built yet")) << id;
    }
    for (const char* id : {"modal-folder-picker", "modal-console-commands", "modal-bootstrap-progress",
                           "modal-bootstrap-success", "modal-bootstrap-failed"}) {
        EXPECT_TRUE(std::any_of(app.sweepCatalog.begin(), app.sweepCatalog.end(),
                                [&](const SweepSurface& s) { return s.id == id; }))
            << id;
    }
}

// A tab catalogue is the 12 page rows with 4 settle frames and no set-up. ConsoleAlias and
// LiteServers do not appear as the page of any of them.
TEST(SweepCatalog, TabsAreTheTwelvePagesAndAFullSweepAddsNamedSurfacesInTableOrder) {
    App app;
    app.buildSweepCatalog();
    ASSERT_EQ(app.sweepCatalog.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(app.sweepCatalog[i].id, sweep_rules::kSurfaceTable[i].id);
        EXPECT_EQ(app.sweepCatalog[i].settleFrames, 4);
        EXPECT_FALSE(app.sweepCatalog[i].setup);
        EXPECT_NE(app.sweepCatalog[i].page, NavPage::ConsoleAlias);
        EXPECT_NE(app.sweepCatalog[i].page, NavPage::LiteServers);
    }

    app.sweepFull = true;
    app.buildSweepCatalog();
    ASSERT_EQ(app.sweepCatalog.size(), 12u + App::namedSweepSurfaces().size());
    // Only the contacts page sets something up: the demonstration contacts.
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(static_cast<bool>(app.sweepCatalog[i].setup), app.sweepCatalog[i].page == NavPage::Contacts) << i;
    // Row only moves forward. An id that appears out of table order runs it off the end and fails
    // the ASSERT.
    std::size_t row = 12;
    for (std::size_t i = 12; i < app.sweepCatalog.size(); ++i) {
        const SweepSurface& s = app.sweepCatalog[i];
        while (row < sweep_rules::kSurfaceTable.size() && s.id != sweep_rules::kSurfaceTable[row].id) ++row;
        ASSERT_LT(row, sweep_rules::kSurfaceTable.size()) << s.id << " out of table order";
        EXPECT_EQ(s.page, sweep_rules::kSurfaceTable[row].page) << s.id;
        EXPECT_EQ(s.settleFrames, 8) << s.id;
    }
}

// Each overlay set-up, run twice, leaves the wallet disconnected, warming up or locked. Its
// tear-down gives back a connected, unlocked wallet with a known encryption state and no warm-up
// text.
TEST(SweepCatalog, OverlaySurfacesLeaveAReadyWalletAndTheWizardBuilderSetsItsPhase) {
    App app;
    app.sweepFull = true;
    app.buildSweepCatalog();
    for (const char* id : {"overlay-lock", "overlay-warmup", "overlay-not-ready"}) {
        const auto it = std::find_if(app.sweepCatalog.begin(), app.sweepCatalog.end(),
                                     [&](const SweepSurface& s) { return s.id == id; });
        ASSERT_NE(it, app.sweepCatalog.end()) << id;
        it->setup(app);
        it->setup(app);  // re-run every frame: same state
        EXPECT_TRUE(!app.walletState.connected || app.walletState.warmingUp || app.walletState.locked) << id;
        it->teardown(app);
        EXPECT_TRUE(app.walletState.connected);
        EXPECT_FALSE(app.walletState.warmingUp);
        EXPECT_TRUE(app.walletState.encryptionStateKnown);
        EXPECT_FALSE(app.walletState.locked);
        EXPECT_TRUE(app.walletState.warmupStatus.empty());
    }

    // A wizard surface built on its own sets the given phase, and its tear-down sets the phase
    // back to None.
    const SweepSurfaceActions pin = App::sweepWizardSurface("wizard-pin", WizardPhase::PinSetup);
    pin.setup(app);
    EXPECT_EQ(app.wizardPhase, WizardPhase::PinSetup);
    pin.teardown(app);
    EXPECT_EQ(app.wizardPhase, WizardPhase::None);
}

// The user's layout is "minimal". Each layout surface shows its own layout on the Overview page
// and puts "minimal" back, including the minimal surface itself.
TEST(SweepCatalog, LayoutSurfacesShowTheirLayoutAndGiveTheUsersChoiceBack) {
    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->balance_layout = "minimal";
    app.sweepFull = true;
    app.buildSweepCatalog();
    for (const auto& [id, layout] : std::vector<std::pair<std::string, std::string>>{
             {"overview-donut", "donut"}, {"overview-consolidated", "consolidated"}, {"overview-dashboard", "dashboard"},
             {"overview-vertical-stack", "vertical-stack"}, {"overview-vertical-2x2", "vertical-2x2"},
             {"overview-shield", "shield"}, {"overview-timeline", "timeline"}, {"overview-two-row", "two-row"},
             {"overview-minimal", "minimal"}}) {
        const auto it = std::find_if(app.sweepCatalog.begin(), app.sweepCatalog.end(),
                                     [&](const SweepSurface& s) { return s.id == id; });
        ASSERT_NE(it, app.sweepCatalog.end()) << id;
        EXPECT_EQ(it->page, NavPage::Overview);
        it->setup(app);
        it->setup(app);  // re-run every frame
        EXPECT_EQ(app.settings->balance_layout, layout);
        it->teardown(app);
        EXPECT_EQ(app.settings->balance_layout, "minimal") << id;
    }
}

// The surface of this id in a full sweep's catalogue.
const SweepSurface& surface(const App& app, const char* id) {
    const auto it = std::find_if(app.sweepCatalog.begin(), app.sweepCatalog.end(),
                                 [&](const SweepSurface& s) { return s.id == id; });
    if (it == app.sweepCatalog.end()) throw std::runtime_error(std::string("no surface ") + id);
    return *it;
}

// Set-up twice (it runs every frame), check, tear-down, check.
void runSurface(App& app, const char* id, const std::function<void()>& shown, const std::function<void()>& after) {
    const SweepSurface& s = surface(app, id);
    s.setup(app);
    s.setup(app);
    // Placed after the set-ups so that failures inside shown and after carry the surface id.
    SCOPED_TRACE(id);
    shown();
    s.teardown(app);
    after();
}

class SweepSurfaces : public ::testing::Test {
protected:
    void SetUp() override {
        app.settings = std::make_unique<Settings>();
        // A wallet file name different from the demonstration's "wallet.dat". TearDown checks that
        // it comes back after surfaces switch wallets.
        app.settings->active_wallet_file = "wallet-mine.dat";
        // A value the demonstration data replaces with "Connected", so the overlay test can tell
        // that the replacement happened.
        app.connectionStatus = "Disconnected";
        // Installed before the catalogue is built and surfaces run, the way a full sweep starts.
        app.installSweepDemoData();
        app.sweepFull = true;
        app.buildSweepCatalog();
    }
    // The restore runs after each test, and the checks confirm that demonstration memory, the
    // wallet file and the chat buffer state are the user's again.
    void TearDown() override {
        app.restoreSweepState();
        EXPECT_FALSE(ui::miningPageState().demoMemory.has_value()) << "the machine's own memory again";
        EXPECT_EQ(app.settings->active_wallet_file, "wallet-mine.dat");
        EXPECT_FALSE(app.chat.budgetKnown) << "the user's chat buffer comes back unread";
        EXPECT_EQ(app.chat.verifiedNotes, 0);
    }

    test::TempDir home;
    test::ScopedHome scoped{home.path()};
    App app;
};

// The demonstration wallet tells one story: the history adds up to the
// balances, the mined entries to the mining address, the wallets dialog
// names the open wallet as the overview shows it, no contact is one of the
// wallet's addresses, and the explorer's list, detail and block dialog give
// each block the same figures.
TEST_F(SweepSurfaces, TheDemonstrationWalletAddsUpOnEverySurface) {
    const WalletState& w = app.walletState;
    // Converts to integer units of 1e-8 with rounding, so sums compare exactly. For example 15.75
    // becomes 1575000000 and 12.5 becomes 1250000000.
    const auto units = [](double qrvx) { return static_cast<std::int64_t>(std::llround(qrvx * 1e8)); };
    EXPECT_EQ(units(w.totalBalance), units(w.shieldedBalance) + units(w.transparentBalance));
    std::int64_t shielded = 0, transparent = 0;
    for (const AddressInfo& a : w.zAddresses) shielded += units(a.balance);
    for (const AddressInfo& a : w.tAddresses) transparent += units(a.balance);
    EXPECT_EQ(shielded, units(w.shieldedBalance));
    EXPECT_EQ(transparent, units(w.transparentBalance));

    // Per address: the confirmed history is its balance; the pending entries
    // are the unconfirmed balance.
    std::map<std::string, std::int64_t> byAddress;
    std::int64_t pending = 0, mined = 0, received = 0, sent = 0;
    // Unconfirmed entries count only towards the pending total. Confirmed entries build the
    // per-address sums and the totals by type.
    for (const TransactionInfo& t : w.transactions) {
        if (t.confirmations == 0) {
            pending += units(t.amount);
            continue;
        }
        if (t.type == "mined") mined += units(t.amount);
        if (t.type == "receive") received += units(t.amount);
        // Sends carry negative amounts, so negating them adds to sent, and the negative amount is
        // charged to the primary shielded address.
        if (t.type == "send") {
            sent += units(-t.amount);
            // A send leaves the primary address, where the wallet sends from.
            byAddress[sweep_demo::primaryShielded()] += units(t.amount);
        } else {
            byAddress[t.address] += units(t.amount);
        }
    }
    // Each address's confirmed history must sum to its listed balance. For the primary address
    // that includes the sends subtracted above.
    for (const AddressInfo& a : w.addresses) EXPECT_EQ(byAddress[a.address], units(a.balance)) << a.address;
    EXPECT_EQ(pending, units(w.unconfirmedBalance));
    // Confirmed receipts minus sends plus mined rewards must equal the total, with pending
    // receipts left out.
    EXPECT_EQ(received - sent + mined, units(w.totalBalance));
    EXPECT_EQ(mined, units(w.tAddresses.front().balance)) << "every mined reward on the mining address";
    EXPECT_EQ(app.getAddressLabel(sweep_demo::transparentAddress()), app.settings->portfolio_entries[1].label);

    // The history page's cards over the same list.
    const ui::TransactionSummary cards = ui::computeTransactionSummary(w.transactions);
    EXPECT_EQ(units(cards.receivedTotal) - units(cards.sentTotal) + units(cards.minedTotal),
              units(w.totalBalance) + units(w.unconfirmedBalance));
    EXPECT_EQ(units(cards.minedTotal), mined);

    // The wallets dialog, in both variants: the open wallet as the overview.
    for (const bool many : {false, true}) {
        app.installSweepDemoWallets(many);
        const WalletIndexEntry* open = nullptr;
        for (const WalletIndexEntry& e : app.walletIndex.entries)
            if (e.file == app.settings->active_wallet_file) open = &e;
        ASSERT_NE(open, nullptr) << many;
        EXPECT_EQ(units(open->balance), units(w.totalBalance)) << many;
        EXPECT_EQ(open->addresses, static_cast<std::int64_t>(w.addresses.size())) << many;
        // Opened in this session, and its file is the one the node settings weigh.
        EXPECT_LT(static_cast<std::int64_t>(std::time(nullptr)) - open->lastOpened, 3600) << many;
        const fs::path file = fs::path(util::Platform::getDaemonDataDir()) / open->file;
        // The demonstration wallet file on disk has the size the node settings page reads for it.
        EXPECT_EQ(ui::settings_node::walletFileBytes(file.string()), 122880u) << many;
    }

    // The network page's bans are still running and its peers joined before now.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    ASSERT_FALSE(w.bannedPeers.empty());
    for (const BannedPeer& b : w.bannedPeers) EXPECT_GT(b.banned_until, now) << b.address;
    for (const PeerInfo& p : w.peers) EXPECT_LT(p.conntime, now) << p.addr;

    // The chat page's status reads a settled buffer, not one still loading.
    EXPECT_EQ(app.chatBufferStatusText(), "Chat buffer: 10/10 ready");

    // Demonstration contacts are installed and then restored, and no contact's address equals any
    // address of the wallet.
    app.installSweepDemoContacts();
    for (const AddressBookEntry& c : app.addressBook.entries) {
        for (const AddressInfo& a : w.addresses) EXPECT_NE(c.address, a.address) << c.label;
    }
    app.restoreSweepContacts();

    // The explorer: the list's row, the block dialog's lookup and the detail.
    const std::map<int, ui::ExplorerCachedBlock> rows =
        ui::explorerDemoCache(w.blocks).loadRange(w.blocks - 89, w.blocks);
    ASSERT_EQ(rows.size(), 90u);
    // Three heights are checked: the tip, 2 below it and 40 below it. Each block reply must match
    // its list row in hash, size, time, difficulty and transaction count.
    for (const int height : {w.blocks, w.blocks - 2, w.blocks - 40}) {
        const ui::ExplorerCachedBlock& row = rows.at(height);
        const nlohmann::json reply = sweep_demo::tipBlock(height);
        const nlohmann::json block = ui::explorerDemoBlockReply(height, w.blocks);
        EXPECT_EQ(block["hash"], row.hash) << height;
        EXPECT_EQ(block["size"], row.size) << height;
        EXPECT_EQ(block["time"], row.time) << height;
        EXPECT_EQ(block["difficulty"], row.difficulty) << height;
        EXPECT_EQ(block["tx"].size(), static_cast<std::size_t>(row.tx_count)) << height;
        // Only at the tip must the tip block reply equal the block dialog's reply in full.
        if (height == w.blocks) {
            EXPECT_EQ(reply, block);
        }
    }
    // The detail view must show the same figures as the list row at its height.
    ui::showExplorerDetailDemo(w.blocks);
    const ui::ExplorerBlockDetail& detail = ui::explorerPageState().detail.block;
    const ui::ExplorerCachedBlock& shown = rows.at(detail.height);
    EXPECT_EQ(detail.hash, shown.hash);
    EXPECT_EQ(detail.time, shown.time);
    EXPECT_EQ(detail.size, shown.size);
    EXPECT_EQ(detail.txids.size(), static_cast<std::size_t>(shown.tx_count));
    // Ends the explorer demonstration so later tests see no demonstration detail.
    ui::endExplorerDemo();
}

// The demonstration data has set "Connected" over the fixture's "Disconnected". Each overlay must
// make the status text agree with the wallet state it sets.
TEST_F(SweepSurfaces, TheStatusBarsTwoSidesReadOneStateOnEveryOverlay) {
    EXPECT_EQ(app.connectionStatus, "Connected");
    runSurface(
        app, "overlay-warmup",
        [&] {
            EXPECT_TRUE(app.walletState.warmingUp);
            EXPECT_EQ(app.connectionStatus, app.walletState.warmupStatus);
            EXPECT_EQ(app.connectionStatus, sweep_demo::warmupStatusText());
        },
        [&] { EXPECT_EQ(app.connectionStatus, "Connected"); });
    runSurface(
        app, "overlay-not-ready",
        [&] {
            EXPECT_FALSE(app.walletState.connected);
            EXPECT_EQ(app.connectionStatus, "Disconnected");
        },
        [&] {
            EXPECT_TRUE(app.walletState.connected);
            EXPECT_EQ(app.connectionStatus, "Connected");
        });
}

// The user's one blocked conversation is replaced by two demonstration entries while the surface
// shows. After two set-ups and one tear-down the list equals the user's own again.
TEST_F(SweepSurfaces, ChatDialogsOpenOverTheDemonstrationAndGiveTheBlockedListBack) {
    const std::vector<Settings::BlockedConversation> mine = {{"real-cid", "Eve"}};
    app.settings->blocked_chat_convs = mine;
    const ui::ChatPageState& st = ui::chatPageState();
    runSurface(
        app, "modal-chat-blocked",
        [&] {
            EXPECT_TRUE(st.blockedOpen);
            EXPECT_EQ(app.settings->blocked_chat_convs.size(), 2u) << "the demonstration entries";
        },
        [&] {
            EXPECT_FALSE(st.blockedOpen);
            EXPECT_EQ(app.settings->blocked_chat_convs, mine) << "set up twice, given back once";
        });
    runSurface(
        app, "modal-chat-delete",
        [&] {
            EXPECT_TRUE(st.deleteOpen);
            // Of the three demonstration conversations, the delete dialog targets "demo-3".
            EXPECT_EQ(st.deleteCid, "demo-3") << "the oldest demonstration conversation";
            EXPECT_EQ(app.chat.context.messages.conversations().size(), 3u);
        },
        [&] { EXPECT_FALSE(st.deleteOpen || !st.deleteCid.empty()); });
    runSurface(app, "modal-chat-new", [&] { EXPECT_TRUE(st.newChatOpen); }, [&] { EXPECT_FALSE(st.newChatOpen); });
    runSurface(
        app, "modal-chat-trust",
        [&] {
            EXPECT_TRUE(st.trustOpen);
            // Both keys are set and differ, so the trust dialog has a change to show.
            EXPECT_FALSE(st.trustOldKey.empty());
            EXPECT_FALSE(st.trustNewKey.empty());
            EXPECT_NE(st.trustOldKey, st.trustNewKey);
        },
        [&] { EXPECT_FALSE(st.trustOpen || !st.trustAddress.empty()); });
}

TEST_F(SweepSurfaces, SetUpsShowTheDemonstrationValues) {
    runSurface(
        app, "modal-transfer",
        [&] {
            using ui::AddressTransferDialog;
            // The transfer dialog is open with the primary shielded address as source and the
            // first transparent address as target, each with the balance the overview lists.
            EXPECT_TRUE(AddressTransferDialog::open);
            // Two addresses the overview lists, at the balances it shows.
            EXPECT_EQ(AddressTransferDialog::request.fromAddress, sweep_demo::primaryShielded());
            EXPECT_EQ(AddressTransferDialog::request.toAddress, sweep_demo::transparentAddress());
            EXPECT_EQ(AddressTransferDialog::request.fromBalance, app.walletState.zAddresses[0].balance);
            EXPECT_EQ(AddressTransferDialog::request.toBalance, app.walletState.tAddresses[0].balance);
            EXPECT_TRUE(AddressTransferDialog::request.fromShielded);
            EXPECT_FALSE(AddressTransferDialog::request.toShielded);
            EXPECT_STREQ(AddressTransferDialog::amountText, "11.99990000");
            // Sets a result text as a finished transfer would leave it, to prove the tear-down
            // clears it.
            AddressTransferDialog::resultText = "sent";  // as a result would
        },
        [&] {
            EXPECT_FALSE(ui::AddressTransferDialog::open);
            EXPECT_TRUE(ui::AddressTransferDialog::resultText.empty());
        });
    // The migration sweep shows 15.75, which is the demonstration total.
    runSurface(
        app, "modal-migrate-sweep", [&] { EXPECT_EQ(app.seedMigrationBalance, 15.75); },
        [&] { EXPECT_FALSE(app.seedMigrationDialogOpen); });
    runSurface(
        app, "modal-migrate-error",
        [&] { EXPECT_EQ(app.seedMigrationMessage, seed_migration_rules::kCreateFailed); },
        [&] { EXPECT_TRUE(app.seedMigrationMessage.empty()); });
    runSurface(
        app, "modal-decrypt",
        [&] {
            EXPECT_TRUE(app.decryptDialogOpen);
            EXPECT_EQ(app.securityController.decryptState().status, services::DecryptWorkflowState::kPrompt);
            EXPECT_FALSE(app.securityController.decryptState().active);
        },
        [&] { EXPECT_FALSE(app.decryptDialogOpen); });
    // The switch is shown in phase 1 from "wallet.dat" to "wallet-savings.dat". The tear-down goes
    // back to the demonstration's "wallet.dat", and the user's file returns in TearDown.
    runSurface(
        app, "modal-switch-progress",
        [&] {
            EXPECT_TRUE(app.switchProgressVisible.load());
            EXPECT_EQ(app.walletSwitchPhase.load(), 1);
            EXPECT_EQ(app.switchFromWallet, "wallet.dat");
            EXPECT_EQ(app.settings->active_wallet_file, "wallet-savings.dat");
        },
        [&] {
            EXPECT_FALSE(app.switchProgressVisible.load());
            EXPECT_EQ(app.walletSwitchPhase.load(), 0);
            // The demonstration's open wallet; the user's comes back when the sweep ends.
            EXPECT_EQ(app.settings->active_wallet_file, "wallet.dat");
        });
    runSurface(
        app, "contacts-cards",
        [&] {
            // Three demonstration contacts, with the second, "Alice", scoped to the current
            // wallet's key, which begins with "w:".
            ASSERT_EQ(app.addressBook.entries.size(), 3u);
            EXPECT_EQ(app.addressBook.entries[1].label, "Alice");
            EXPECT_EQ(app.addressBook.entries[1].scope, app.walletScopeKey());
            EXPECT_EQ(app.addressBook.entries[1].scope.rfind("w:", 0), 0u);
        },
        [&] { EXPECT_TRUE(app.addressBook.entries.empty()); });
    // Each editor surface opens the first contact in edit mode with its label, address and notes.
    // Only the icon variant sets an avatar spec.
    for (const char* id : {"contacts-edit-icon", "contacts-edit-badge", "contacts-edit-image"}) {
        runSurface(
            app, id,
            [&] {
                const ui::ContactEditorState& s = ui::contactEditorState();
                EXPECT_TRUE(s.editMode) << id;
                // The first contact of the list, as the list shows it.
                EXPECT_EQ(std::string(s.label), app.addressBook.entries[0].label) << id;
                EXPECT_EQ(std::string(s.address), app.addressBook.entries[0].address) << id;
                EXPECT_EQ(std::string(s.notes), app.addressBook.entries[0].notes) << id;
                EXPECT_EQ(s.avatarSpec, std::string(id) == "contacts-edit-icon" ? "icon:account_balance" : "") << id;
            },
            [&] { EXPECT_FALSE(ui::contactEditorState().editMode) << id; });
    }
    // The console command reference is open while the surface shows and closed after.
    runSurface(
        app, "modal-console-commands", [&] { EXPECT_TRUE(app.console.refOpen); },
        [&] { EXPECT_FALSE(app.console.refOpen); });
}

// The miner the update dialogs call installed is the one the mining page
// runs, beside the newest stable release of the same list; the data folders
// show in their usual form, not as the sweep's own home.
TEST_F(SweepSurfaces, MinerVersionsAndFoldersAgreeWithTheUpdateDialogs) {
    // The data folder shows in its usual home-relative form even though the home is a temporary
    // folder.
    EXPECT_EQ(util::Platform::shownPath(util::Platform::getDaemonDataDir()), "~/.config/Velmora/QUORVEX/");
    // The tag of the release that newestStableIndex picks. at() throws if the index is out of
    // range.
    const auto newestStable = [](const std::vector<util::Release>& releases) {
        return releases.at(static_cast<std::size_t>(ui::update_rules::newestStableIndex(releases))).tagName;
    };
    EXPECT_EQ(newestStable(ui::demoXmrigReleases()), ui::kDemoXmrigLatestStable);
    EXPECT_EQ(newestStable(ui::demoDaemonReleases()), ui::kDemoDaemonLatestStable);
    for (const char* id : {"mining-solo", "mining-pool"}) {
        runSurface(
            app, id,
            [&] {
                // The shown version has no leading "v", so "v" is added before comparing it with
                // the demonstration constant.
                EXPECT_EQ("v" + ui::shownMinerVersion(app), ui::kDemoXmrigVersion);
                EXPECT_EQ(ui::miningPageState().latestMinerVersion, ui::kDemoXmrigLatestStable);
                EXPECT_EQ(ui::controls_rules::minerUpdateState(ui::shownMinerVersion(app),
                                                                     ui::miningPageState().latestMinerVersion),
                          ui::controls_rules::MinerUpdate::Available);
            },
            [&] {
                // The tear-down clears the miner version, so the shown version is no longer the
                // demonstration one.
                EXPECT_TRUE(app.walletState.minerVersion.empty());
                EXPECT_NE(ui::shownMinerVersion(app), std::string(ui::kDemoXmrigVersion).substr(1));
            });
    }
}

// The mining pictures add up: every surface that shows the mining page has
// one machine, whose memory holds the wallet, the node and the miner; a pool
// that takes shares has a hashrate of its own, which the pool list and the
// pool's figure read from the pool statistics; the chart's samples swing
// around the figure shown beside it.
TEST_F(SweepSurfaces, MiningFiguresAddUp) {
    // The plain mining page (a page surface without a set-up of its own)
    // shows the sweep's machine too.
    ASSERT_TRUE(ui::miningPageState().demoMemory.has_value());
    // 16384 MB of total memory is present before any mining surface runs, so the plain mining page
    // shows the same machine.
    EXPECT_EQ(ui::miningPageState().demoMemory->total, 16384.0);
    for (const char* id : {"mining-solo", "mining-pool"}) {
        runSurface(
            app, id,
            [&] {
                const WalletState& w = app.walletState;
                ASSERT_TRUE(ui::miningPageState().demoMemory.has_value());
                const ui::MiningMemoryFigures m = *ui::miningPageState().demoMemory;
                // Converts bytes to MB so it adds up with the other figures. For example
                // 2147483648 bytes becomes 2048.0.
                const double miner = static_cast<double>(w.minerMemoryBytes) / 1048576.0;
                EXPECT_EQ(m.total, 16384.0) << "the same machine on every mining surface";
                // Used memory must cover the wallet, the node and the miner together, and must not
                // exceed the total.
                EXPECT_GE(m.used, m.wallet + m.node + miner);
                EXPECT_LE(m.used, m.total);
                EXPECT_EQ(m.node, w.nodeMemoryMB) << "as the network page shows it";
                const bool pool = std::string(id) == "mining-pool";
                const double rate = pool ? w.poolHashrate10s : w.localHashrate;
                const std::vector<double>& samples = pool ? w.poolHashrateHistory : w.hashrateHistory;
                ASSERT_GE(samples.size(), 60u);
                // Every sample lies within 5% of the figure shown beside the chart, whether the
                // local rate or the pool's 10 second rate.
                for (const double v : samples) EXPECT_NEAR(v, rate, rate * 0.05);
                if (pool) {
                    EXPECT_GT(w.sharesAccepted, 0);
                    // The pool's own hashrate exceeds this machine's share of it and stays below
                    // the network's.
                    EXPECT_GT(w.poolTotalHashrate, w.poolHashrate10s);
                    EXPECT_LT(w.poolTotalHashrate, w.networkHashrate);
                    const util::KnownPool* builtin = util::findKnownPoolByUrl(w.poolUrl);
                    ASSERT_NE(builtin, nullptr);
                    // The statistics entry of the built-in pool found by URL must carry the same
                    // hashrate as the wallet state.
                    const util::PoolStatsSnapshot stats = app.mining.poolStats.snapshot();
                    ASSERT_TRUE(stats.stats.count(builtin->id));
                    EXPECT_EQ(stats.stats.at(builtin->id).hashrate, w.poolTotalHashrate);
                }
            },
            [&] {
                // Demonstration memory stays until the sweep ends. The pool figure and statistics
                // return to the user's empty ones at tear-down.
                EXPECT_TRUE(ui::miningPageState().demoMemory.has_value()) << "until the sweep ends";
                EXPECT_EQ(app.walletState.poolTotalHashrate, 0.0);
                EXPECT_TRUE(app.mining.poolStats.snapshot().stats.empty()) << "the user's statistics are back";
            });
    }
}

TEST_F(SweepSurfaces, TearDownsClearTheTextsAndFieldsTheDialogsLeft) {
    runSurface(
        app, "modal-backup",
        [&] {
            EXPECT_TRUE(app.backupDialogOpen);
            // Simulates a finished backup so the tear-down's clearing of the message and flag can
            // be seen.
            app.backupResultMessage = "Backup written";
            app.backupResultOk = true;
        },
        [&] {
            EXPECT_FALSE(app.backupDialogOpen);
            EXPECT_TRUE(app.backupResultMessage.empty());
            EXPECT_FALSE(app.backupResultOk);
        });
    // Each security dialog: a status text and a typed field that its
    // tear-down must not leave behind.
    struct SecurityCase {
        // The surface id, then pointers to the status string member, to an accessor for the typed
        // text buffer, and to the dialog's open flag.
        const char* id;
        std::string App::*status;
        char* (*field)(App&);
        bool App::*open;
    };
    const SecurityCase security[] = {
        {"modal-encrypt", &App::securityStatusText, [](App& a) { return a.encryptPassInput; }, &App::encryptDialogOpen},
        {"modal-change-passphrase", &App::securityStatusText, [](App& a) { return a.changeOldInput; },
         &App::changePassDialogOpen},
        {"modal-pin-setup", &App::pinDialogStatusText, [](App& a) { return a.pinPassphraseInput; },
         &App::pinSetupDialogOpen},
        {"modal-pin-change", &App::pinDialogStatusText, [](App& a) { return a.pinCurrentInput; },
         &App::pinChangeDialogOpen},
        {"modal-pin-remove", &App::pinDialogStatusText, [](App& a) { return a.pinCurrentInput; },
         &App::pinRemoveDialogOpen},
    };
    // Each dialog gets a status text and typed digits as a failed attempt would leave them. The
    // tear-down must close the dialog, empty the status and leave the buffer's first byte zero.
    for (const SecurityCase& c : security) {
        runSurface(
            app, c.id,
            [&] {
                EXPECT_TRUE(app.*c.open);
                app.*c.status = "as a failed attempt leaves it";
                std::strcpy(c.field(app), "1234");
            },
            [&] {
                EXPECT_FALSE(app.*c.open);
                EXPECT_TRUE((app.*c.status).empty());
                EXPECT_EQ(c.field(app)[0], '\0');
            });
    }
    // The view-key variant sets kind 1. The tear-down closes the dialog and sets kind back to 0.
    runSurface(
        app, "modal-import-viewkey", [&] { EXPECT_EQ(app.importKeyKind, 1); },
        [&] {
            EXPECT_FALSE(app.importKeyDialogOpen);
            EXPECT_EQ(app.importKeyKind, 0);
        });
}

// Each bootstrap screen is shown as a demonstration: the dialog is open on that screen and hasRun
// is true only for Progress. No real bootstrap is in progress, and the tear-down returns the
// dialog to a closed Intro.
TEST_F(SweepSurfaces, TheBootstrapScreensNeverTouchTheRealDialog) {
    using ui::BootstrapDialog;
    struct Case {
        const char* id;
        BootstrapDialog::Screen screen;
    };
    const Case cases[] = {{"modal-bootstrap", BootstrapDialog::Screen::Intro},
                          {"modal-bootstrap-progress", BootstrapDialog::Screen::Progress},
                          {"modal-bootstrap-success", BootstrapDialog::Screen::Success},
                          {"modal-bootstrap-failed", BootstrapDialog::Screen::Failed}};
    for (const Case& c : cases) {
        runSurface(
            app, c.id,
            [&] {
                EXPECT_TRUE(BootstrapDialog::demoShown());
                EXPECT_TRUE(BootstrapDialog::isOpen());
                EXPECT_EQ(BootstrapDialog::screen(), c.screen);
                EXPECT_EQ(BootstrapDialog::hasRun(), c.screen == BootstrapDialog::Screen::Progress);
                EXPECT_FALSE(BootstrapDialog::runFinished());
                EXPECT_FALSE(app.bootstrapInProgress);
            },
            [&] {
                EXPECT_FALSE(BootstrapDialog::demoShown());
                EXPECT_FALSE(BootstrapDialog::isOpen());
                EXPECT_EQ(BootstrapDialog::screen(), BootstrapDialog::Screen::Intro);
                EXPECT_FALSE(BootstrapDialog::hasRun());
            });
    }
}

// The picker opens inside the demonstration "wallet-files" folder on top of the wallets dialog,
// and one tear-down closes both.
TEST_F(SweepSurfaces, TheFolderPickerOpensOverTheWalletsDialogAndBothClose) {
    runSurface(
        app, "modal-folder-picker",
        [&] {
            EXPECT_TRUE(ui::WalletsDialog::isOpen());
            EXPECT_TRUE(ui::FolderPicker::isOpen());
            EXPECT_EQ(fs::path(ui::FolderPicker::currentDir).filename(), "wallet-files");
        },
        [&] {
            EXPECT_FALSE(ui::FolderPicker::isOpen());
            EXPECT_FALSE(ui::WalletsDialog::isOpen());
        });
}

// ---- demonstration data ----

TEST(SweepDemo, FixedValuesHaveTheirForm) {
    // Addresses of the real form: no padding, no word a placeholder would show.
    for (const std::string& a : {sweep_demo::seedWalletAddress(), sweep_demo::primaryShielded(),
                                 sweep_demo::secondaryShielded(), sweep_demo::peerAddress(),
                                 sweep_demo::coldSavingsAddress()}) {
        // Shielded demonstration addresses are 78 characters starting "zs1". After the prefix they
        // use only characters from the given alphabet and never contain "000".
        EXPECT_EQ(a.size(), 78u) << a;
        EXPECT_EQ(a.rfind("zs1", 0), 0u) << a;
        EXPECT_EQ(a.find_first_not_of("qpzry9x8gf2tvdw0s3jn54khce6mua7l", 3), std::string::npos) << a;
        EXPECT_EQ(a.find("000"), std::string::npos) << a;
    }
    for (const std::string& a : {sweep_demo::transferDestination(), sweep_demo::transparentAddress(),
                                 sweep_demo::secondTransparent(), sweep_demo::exchangeDeposit()}) {
        EXPECT_EQ(a.size(), 35u) << a;
        EXPECT_EQ(a.rfind("t1", 0), 0u) << a;
        EXPECT_EQ(a.find_first_of("0OIl", 2), std::string::npos) << a;
    }
    EXPECT_NE(sweep_demo::primaryShielded(), sweep_demo::secondaryShielded());
    EXPECT_NE(sweep_demo::transparentAddress(), sweep_demo::secondTransparent());
    // A demonstration txid is 64 lowercase hex characters, for example the one built from
    // "c0ffee".
    EXPECT_EQ(sweep_demo::txid("c0ffee").size(), 64u);
    EXPECT_EQ(sweep_demo::txid("c0ffee").find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::string phrase = sweep_demo::seedPhrase();
    // 166 characters with 23 spaces, which makes 24 words.
    EXPECT_EQ(phrase.size(), 166u);
    EXPECT_EQ(std::count(phrase.begin(), phrase.end(), ' '), 23);
    const std::vector<double> prices = sweep_demo::priceHistory();
    ASSERT_EQ(prices.size(), 48u);
    EXPECT_DOUBLE_EQ(prices[0], 0.0125);
}

TEST(SweepDemo, MarketCandlesEndAtNowOnThePrice) {
    MarketInfo m;
    // A time 123 seconds past the base, so the flooring below is exercised.
    const std::int64_t now = 1751286000 + 123;
    sweep_demo::fillMarket(m, now);
    ASSERT_EQ(m.exchangeCandles5m.size(), 288u);
    ASSERT_EQ(m.exchangeCandlesDaily.size(), 60u);
    EXPECT_TRUE(m.exchangeChartLoaded);
    EXPECT_EQ(m.exchangeCloses5m.size(), 288u);
    EXPECT_EQ(m.exchangeCloses5m.back().price, m.exchangeCandles5m.back().close);
    // Integer division floors to the candle boundary: 1000 / 300 * 300 gives 900. The last
    // five-minute candle starts at the current interval, and the daily one at the current day.
    EXPECT_EQ(m.exchangeCandles5m.back().time, now / 300 * 300);
    EXPECT_EQ(m.exchangeCandlesDaily.back().time, now / 86400 * 86400);
    EXPECT_EQ(m.exchangeCandlesDaily[1].time - m.exchangeCandlesDaily[0].time, 86400);
    // Every daily candle's high and low bracket both its open and its close.
    for (const PriceCandle& k : m.exchangeCandlesDaily) {
        EXPECT_GE(k.high, std::max(k.open, k.close));
        EXPECT_LE(k.low, std::min(k.open, k.close));
    }
    // The running candles close on the price of now.
    EXPECT_NEAR(m.exchangeCandles5m.back().close, sweep_demo::kPrice, 1e-9);
    EXPECT_NEAR(m.exchangeCandlesDaily.back().close, sweep_demo::kPrice, 1e-9);
    EXPECT_EQ(m.chartDay.size(), 288u);
    EXPECT_EQ(m.chartYear.size(), 365u);
    EXPECT_TRUE(m.chartLoaded);
    EXPECT_GT(m.marketCap, 0.0);
    EXPECT_GT(m.volume24h, 0.0);
    EXPECT_EQ(m.lastUpdated, "2025-06-30 12:22:03");
}

// The trend lines beside "+5.24%" rise: the day's series by that change, and
// the portfolio cards' monthly trend over the year.
TEST(SweepDemo, ChartsAndTrendLinesRiseWithTheDaysChange) {
    MarketInfo m;
    sweep_demo::fillMarket(m, 1751286000 + 123);
    // The percentage change from the first to the last day point. For example 1.0524 against 1.0
    // gives 5.24.
    const double dayChange = (m.chartDay.back().price / m.chartDay.front().price - 1.0) * 100.0;
    // The 288 five-minute points span a few minutes less than the day.
    EXPECT_NEAR(dayChange, sweep_demo::kChange24h, 0.25);
    EXPECT_GT(m.exchangeCandles5m.back().close, m.exchangeCandles5m.front().open);
    EXPECT_GT(m.exchangeCandlesDaily.back().close, m.exchangeCandlesDaily.front().open);
    // The portfolio's first entry's sparkline interval picks the series. It must have at least 12
    // values and rise both over the whole range and in its last step.
    const std::vector<double> monthly = MarketSeries::valuesForRange(m, sweep_demo::portfolio().front().sparkline_interval);
    ASSERT_GE(monthly.size(), 12u);
    EXPECT_GT(monthly.back(), monthly.front());
    EXPECT_GT(monthly.back(), monthly[monthly.size() - 2]);
}

TEST(SweepDemo, ASeedSurfaceNeverShowsARealPhrase) {
    // Any text, the user's included, is replaced by the demonstration phrase. Calling again keeps
    // it, and an empty string is filled too.
    std::string text = "real words of the user";
    sweep_demo::showDemoSeedPhrase(text);
    EXPECT_EQ(text, sweep_demo::seedPhrase());
    sweep_demo::showDemoSeedPhrase(text);  // every frame: stays
    EXPECT_EQ(text, sweep_demo::seedPhrase());
    std::string empty;
    sweep_demo::showDemoSeedPhrase(empty);
    EXPECT_EQ(empty, sweep_demo::seedPhrase());
}

class SweepDemoFiles : public ::testing::Test {
protected:
    test::TempDir home;
    test::ScopedHome scoped{home.path()};
    // The settings folder under the temporary home, where settings, the address book and the
    // wallet index are written.
    fs::path config() const { return home.path() / ".config" / "Corvalune"; }
    // The node data folder under the temporary home, where the wallet files lie.
    fs::path node() const { return home.path() / ".config" / "Velmora" / "QUORVEX"; }
};

TEST_F(SweepDemoFiles, RoundTripLeavesTheUsersStateAndFilesAsTheyWere) {
    // The user's own files.
    const std::string walletBytes(5000, 'w');
    // The user's own wallet file, 5000 bytes. It must survive the whole sweep unchanged.
    test::writeFile(node() / "wallet.dat", walletBytes);
    test::writeFile(node() / "wallet-cold.dat", "cold");
    {
        Settings s;
        s.active_wallet_file = "wallet-main.dat";
        s.contacts_view_mode = 2;
        s.portfolio_style = 7;  // out of range: comes back as 0
        Settings::PortfolioEntry p;
        p.label = "Mine";
        s.portfolio_entries = {p};
        s.address_meta["zs1real"].label = "Spending";
        ASSERT_TRUE(s.save());
        AddressBook book;
        book.entries = {{"friend", "zs1friend", "", "global", ""}};
        ASSERT_TRUE(book.save());
        WalletIndex index;
        index.entries = {WalletIndexEntry{"wallet-main.dat", "Main", "", "", 1.5, 3, 1700000000, 0, true}};
        index.extraFolders = {"/mnt/wallets"};
        ASSERT_TRUE(index.save());
    }
    // The bytes of the user's wallet file and the three settings files. The snapshot is compared
    // before, during and after the sweep.
    const auto snapshot = [&] {
        return std::vector<std::string>{test::readFile(node() / "wallet.dat"), test::readFile(config() / "settings.json"),
                                        test::readFile(config() / "addressbook.json"),
                                        test::readFile(config() / "wallets.json")};
    };
    const std::vector<std::string> filesBefore = snapshot();

    App app;
    app.settings = std::make_unique<Settings>();
    ASSERT_TRUE(app.settings->load());
    ASSERT_TRUE(app.addressBook.load());
    ASSERT_TRUE(app.walletIndex.load());
    app.walletState.connected = false;
    app.walletState.blocks = 12;
    app.walletState.bestBlockHash = "beef";
    app.walletState.market.usd = 0.5;
    app.walletState.market.priceHistory = {0.4, 0.5};
    app.walletState.market.exchanges = exchangeRegistry();  // the fetched tickers come back too
    app.walletState.market.priceError = "HTTP 503";
    app.walletState.zAddresses = {AddressInfo("zs1real")};
    app.walletState.rebuildAddressList();
    app.walletState.peers = {PeerInfo{}};
    // The state, settings, contacts and index are copied before the install, so the restore can be
    // compared with them field by field.
    const WalletState stateBefore = app.walletState;
    const Settings settingsBefore = *app.settings;
    const std::vector<AddressBookEntry> bookBefore = app.addressBook.entries;
    const std::vector<WalletIndexEntry> indexBefore = app.walletIndex.entries;

    // Values the install replaces, "Connected" and Legacy, that the restore must bring back.
    app.connectionStatus = "Connecting to daemon...";
    app.walletSeedStatus = WalletSeedStatus::Seed;
    app.installSweepDemoData();
    EXPECT_EQ(app.walletState.totalBalance, 15.75);
    EXPECT_EQ(app.walletState.addresses.size(), 4u);
    // Seven demonstration transactions, newest first.
    ASSERT_EQ(app.walletState.transactions.size(), 7u);
    // Newest first, as a refresh keeps the list: the pending receive leads
    // the home page's recent rows.
    EXPECT_EQ(app.walletState.transactions[0].txid, sweep_demo::txid("invoice-1042"));
    EXPECT_EQ(app.walletState.transactions[0].confirmations, 0);
    EXPECT_EQ(app.walletState.transactions[0].amount, 0.5);
    for (std::size_t i = 1; i < app.walletState.transactions.size(); ++i)
        EXPECT_GE(app.walletState.transactions[i - 1].timestamp, app.walletState.transactions[i].timestamp) << i;
    // A send as the node reports one: a negative amount.
    EXPECT_EQ(app.walletState.transactions[4].type, "send");
    // The fifth entry is the send of 2.5, stored as a negative amount.
    EXPECT_EQ(app.walletState.transactions[4].amount, -2.5);
    EXPECT_EQ(app.connectionStatus, "Connected");
    EXPECT_EQ(app.walletSeedStatus, WalletSeedStatus::Legacy);
    EXPECT_EQ(app.walletState.market.priceHistory.size(), 48u);
    EXPECT_TRUE(app.walletState.market.exchangeChartLoaded);
    // The user's exchange tickers and price error are gone while the demonstration shows.
    EXPECT_TRUE(app.walletState.market.exchanges.empty()) << "none of the user's market data shows";
    EXPECT_TRUE(app.walletState.market.priceError.empty());
    EXPECT_EQ(app.settings->portfolio_entries.size(), 3u);
    // The demonstration labels are read where every label is read.
    EXPECT_EQ(app.getAddressLabel(sweep_demo::primaryShielded()), "Savings");
    EXPECT_EQ(app.getAddressLabel(sweep_demo::transparentAddress()), "Mining rewards");
    EXPECT_EQ(app.getAddressLabel(sweep_demo::secondaryShielded()), "Spending");
    // The chat page has the demonstration conversations.
    EXPECT_EQ(app.chat.context.messages.conversations().size(), 3u);
    EXPECT_TRUE(app.chat.context.identity.ready);
    // Installed on three frames in a row, the contacts are still three entries and not nine.
    for (int frame = 0; frame < 3; ++frame) app.installSweepDemoContacts();
    EXPECT_EQ(app.addressBook.entries.size(), 3u);
    // A view mode changed during the sweep. The restore must put the user's 2 back.
    app.settings->contacts_view_mode = 1;
    app.restoreSweepContacts();
    EXPECT_EQ(app.addressBook.entries, bookBefore);
    app.installSweepDemoContacts();  // a later contacts surface
    // The plain wallets set installed twice, then the many set, writes demonstration wallet files
    // of fixed sizes and makes "wallet.dat" active without rewriting the user's "wallet.dat".
    for (int frame = 0; frame < 2; ++frame) app.installSweepDemoWallets(false);
    app.installSweepDemoWallets(true);
    EXPECT_EQ(fs::file_size(node() / "wallet-payroll.dat"), 92672u);
    EXPECT_EQ(fs::file_size(node() / "wallet-savings.dat"), 65536u);
    EXPECT_EQ(test::readFile(node() / "wallet.dat"), walletBytes);  // never rewritten
    EXPECT_EQ(app.settings->active_wallet_file, "wallet.dat");
    // Removes only the many variant's extra file. The savings file and the user's cold wallet
    // stay.
    app.removeSweepDemoWalletsMany();
    EXPECT_FALSE(fs::exists(node() / "wallet-payroll.dat"));
    EXPECT_EQ(test::readFile(node() / "wallet-cold.dat"), "cold");  // the user's stays
    EXPECT_TRUE(fs::exists(node() / "wallet-savings.dat"));
    // Creates the picker's demonstration folders and an extra wallet under the settings folder.
    app.installSweepDemoFolders();
    EXPECT_TRUE(fs::is_directory(config() / "wallet-files" / "wallet-archive"));
    EXPECT_TRUE(fs::exists(config() / "extra-wallets" / "my-wallet.dat"));

    // Nothing of it reaches the user's files, whoever asks for a save.
    EXPECT_FALSE(app.settings->save());
    EXPECT_FALSE(app.addressBook.save());
    EXPECT_FALSE(app.walletIndex.save());
    EXPECT_EQ(snapshot(), filesBefore);

    // One restore brings back the state, the chat, the contacts, the index, the settings and the
    // user's files, and removes the demonstration files and folders.
    app.restoreSweepState();
    EXPECT_EQ(app.walletState, stateBefore);
    EXPECT_TRUE(app.chat.context.messages.messages().empty()) << "the demonstration chat went";
    EXPECT_FALSE(app.chat.context.identity.ready) << "with its throwaway identity";
    EXPECT_EQ(app.connectionStatus, "Connecting to daemon...");
    // The seed status goes to NotProbed rather than back to Seed, so the wallet is probed again.
    EXPECT_EQ(app.walletSeedStatus, WalletSeedStatus::NotProbed);  // probed again
    EXPECT_EQ(app.addressBook.entries, bookBefore);
    EXPECT_EQ(app.walletIndex.entries, indexBefore);
    EXPECT_EQ(app.walletIndex.extraFolders, std::vector<std::string>{"/mnt/wallets"});
    EXPECT_EQ(app.settings->portfolio_entries, settingsBefore.portfolio_entries);
    // The user's out-of-range 7 comes back as 0.
    EXPECT_EQ(app.settings->portfolio_style, 0);
    EXPECT_EQ(app.settings->address_meta, settingsBefore.address_meta);
    EXPECT_EQ(app.getAddressLabel("zs1real"), "Spending");
    EXPECT_EQ(app.getAddressLabel(sweep_demo::primaryShielded()), "");
    EXPECT_EQ(app.settings->active_wallet_file, "wallet-main.dat");
    EXPECT_EQ(app.settings->contacts_view_mode, 2);
    // The demonstration folders and the savings wallet file are gone, and the user's files are
    // byte for byte as before.
    EXPECT_FALSE(fs::exists(config() / "wallet-files"));
    EXPECT_FALSE(fs::exists(config() / "extra-wallets"));
    EXPECT_FALSE(fs::exists(node() / "wallet-savings.dat"));
    EXPECT_EQ(snapshot(), filesBefore);
    EXPECT_EQ(test::readFile(node() / "wallet-cold.dat"), "cold");

    // Saves go through again.
    EXPECT_TRUE(app.settings->save());
    EXPECT_TRUE(app.addressBook.save());
}

// With no contacts at the start, three installs and one restore still leave the book empty.
TEST_F(SweepDemoFiles, AnEmptyAddressBookComesBackEmpty) {
    App app;
    for (int frame = 0; frame < 3; ++frame) app.installSweepDemoContacts();
    app.restoreSweepContacts();
    EXPECT_TRUE(app.addressBook.entries.empty());
}

// A file the user put inside a sweep folder keeps that folder. Folders and files only the sweep
// made are removed.
TEST_F(SweepDemoFiles, FoldersTheSweepCreatedGoButOnesTheUserFilledStay) {
    App app;
    app.installSweepDemoData();
    app.installSweepDemoFolders();
    test::writeFile(config() / "wallet-files" / "Documents" / "mine.txt", "keep");
    app.restoreSweepState();
    EXPECT_EQ(test::readFile(config() / "wallet-files" / "Documents" / "mine.txt"), "keep");
    EXPECT_FALSE(fs::exists(config() / "wallet-files" / "Backups"));
    EXPECT_FALSE(fs::exists(config() / "wallet-files" / "wallet-cold.dat"));
}

}  // namespace
}  // namespace quorvex
