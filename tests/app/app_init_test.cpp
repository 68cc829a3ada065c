// App::init against scratch folders: the program folder (res/themes), the
// program data folder and the node data folder of a temporary home.
#include "app/app.h"
#include "mining/xmrig_manager.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "sim_web_harness.h"
#include "ui/pages/console/console_colors.h"
#include "test_support.h"
#include "test_wait.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/notifications.h"
#include "mining/known_pools.h"
#include "util/logger.h"
#include "util/outside_url.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// Init starts threads that log (the miner version detection): the sink locks.
class LogLines {
public:
    // Installs a sink on the process-wide Logger that stores every line. The sink runs on whatever
    // thread logs, so each access to the stored lines takes the mutex. The lambda captures this,
    // so the object must stay alive until the destructor removes the sink.
    LogLines() {
        util::Logger::instance().setSink([this](const std::string& l) {
            std::lock_guard<std::mutex> g(mutex_);
            lines.push_back(l);
        });
    }
    // Hands the Logger an empty function, so no thread calls into this object after it is gone.
    // Each test's LogLines is destroyed at the end of its scope, before the fixture's TearDown.
    ~LogLines() { util::Logger::instance().setSink({}); }
    // Exact match of a whole line, trailing newline included, which is why the expected strings
    // end in \n.
    bool has(const std::string& line) const {
        std::lock_guard<std::mutex> g(mutex_);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Substring match, for lines whose other text the test does not pin.
    bool any(const std::string& part) const {
        std::lock_guard<std::mutex> g(mutex_);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }
    // rfind(prefix, 0) only looks at position 0, so this counts lines that start with prefix. For
    // example, "Typography: Loading fonts" counts for the prefix "Typography: Loading", but "x
    // Typography: Loading" does not.
    int countPrefix(const std::string& prefix) const {
        std::lock_guard<std::mutex> g(mutex_);
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // Lets a test forget init's lines and then check what later frames log.
    void clear() {
        std::lock_guard<std::mutex> g(mutex_);
        lines.clear();
    }

private:
    // Guarded by mutex_; only the logger's threads append, and only the test thread reads.
    std::vector<std::string> lines;
    // Mutable, so the const query methods can still lock it.
    mutable std::mutex mutex_;
};

// The start-up's miner version detection logs from a thread of its own: a
// test that reads the log's order lets it finish first.
bool waitForMinerVersionDetection() {
    // Polls the manager's flag for up to 30 seconds and returns false on timeout, so callers
    // ASSERT on it instead of reading a log that may still grow.
    return test::pollUntil([] { return daemon::XmrigManager::versionDetectionDone(); }, std::chrono::seconds(30));
}

// Each test gets a fresh temporary root holding a home folder and a program folder (prog), and a
// new App that has not yet run init. Tests that loop over cases build a new App for each case.
class AppInit : public ::testing::Test {
protected:
    void SetUp() override {
        // Created first, because the path helpers below (app data, settings file, node folder) are
        // resolved on each call and must land under this home.
        home_ = std::make_unique<test::ScopedHome>(root.path() / "home");
        // Set before the App exists, so theme lookups search prog/res/themes instead of the real
        // program folder.
        ui::SkinManager::setProgramDirOverride(prog().string());
        fs::create_directories(prog() / "res" / "themes");
        // The notification manager is process-wide; clearing it keeps an earlier test's toasts out
        // of toasts().back().
        ui::NotificationManager::instance().clearHistory();
        app = std::make_unique<App>();
        // Replaces real texture creation. The hook counts loads, returns id 7 and reports the
        // data's size as both width and height. The embedded "BG" is 2 bytes, so the log reads
        // 2x2.
        app->textures.loadFromMemory = [this](const void*, std::size_t size, ImTextureID& t, int& w, int& h) {
            ++backgroundLoads;
            t = 7;
            w = h = static_cast<int>(size);
            return true;
        };
        // Release does nothing, since no real texture was made.
        app->textures.release = [](ImTextureID) {};
        // Only qrvx_bg.png exists as embedded data; any other name behaves as absent.
        app->textures.embeddedImage = [](const std::string& name) -> std::optional<std::string_view> {
            if (name == "qrvx_bg.png") return std::string_view("BG");
            return std::nullopt;
        };
    }
    // The App goes first so it removes its hooks from the shared services, then the override is
    // cleared, and only then is the home folder taken away.
    void TearDown() override {
        app.reset();  // takes its hooks out of the process-wide services
        ui::SkinManager::setProgramDirOverride("");
        home_.reset();
    }

    fs::path prog() const { return root.path() / "prog"; }
    // Read on every call, so it follows the ScopedHome installed in SetUp.
    fs::path appData() const { return util::Platform::getAppDataPath(); }
    fs::path uiToml() const { return prog() / "res" / "themes" / "ui.toml"; }
    fs::path settingsFile() const { return Settings::getDefaultPath(); }
    // Its existence (with a blocks folder) decides between the wizard and a connection attempt, as
    // the first-start and existing-chain tests show.
    fs::path nodeDir() const { return util::Platform::getDaemonDataDir(); }

    // A fresh home has no config folder, so the parent is created before the file is written.
    void writeSettings(const nlohmann::json& doc) {
        fs::create_directories(settingsFile().parent_path());
        test::writeFile(settingsFile(), doc.dump());
    }

    // Declared before home_, so it is destroyed after it, and both home and prog live inside it.
    test::TempDir root;
    // Declared before app, so the ImGui context outlives any App that tearDown has not already
    // reset; preFrame and the font tests use ImGui::GetIO through it.
    test::ImGuiHarness harness;
    std::unique_ptr<App> app;
    // Incremented by the loadFromMemory hook; the tests expect exactly one background load per
    // init.
    int backgroundLoads = 0;

private:
    std::unique_ptr<test::ScopedHome> home_;
};

// Older settings version, a wallet file that does not exist, an empty skin_id, and a ui.toml that
// differs from the built-in text.
TEST_F(AppInit, UpgradedSettingsMissingWalletAndStaleUiToml) {
    // 1.9.0 is older than kSettingsVersion, which makes init re-save the settings with new
    // defaults.
    writeSettings({{"settings_version", "1.9.0"}, {"active_wallet_file", "old.dat"}, {"skin_id", ""}});
    // The built-in text plus one extra line no longer matches, so init overwrites the file.
    test::writeFile(uiToml(), std::string(ui::builtinUiSchemaText()) + "# one more line\n");
    LogLines log;

    // ASSERT, because every later check reads members that only a successful init fills.
    ASSERT_TRUE(app->init());

    // settings.json: re-saved for this version, wallet fallen back to wallet.dat.
    const auto saved = nlohmann::json::parse(test::readFile(settingsFile()));
    EXPECT_EQ(saved.at("settings_version"), Settings::kSettingsVersion);
    EXPECT_EQ(saved.at("active_wallet_file"), "wallet.dat");
    EXPECT_EQ(app->settings->active_wallet_file, "wallet.dat");
    // The flag is cleared once the re-save has happened.
    EXPECT_FALSE(app->settings->needsResave);
    // The PIN vault follows the wallet actually opened.
    ASSERT_NE(app->vault, nullptr);
    // The default wallet.dat maps to the plain vault.dat in the config folder.
    EXPECT_EQ(app->vault->vaultPath(), util::Platform::getConfigDir() + "vault.dat");
    EXPECT_TRUE(log.has("[INFO] Wallet upgraded — re-saving settings with new defaults\n"));
    EXPECT_TRUE(log.has("[App] active wallet 'old.dat' not found at startup — falling back to wallet.dat\n"));
    const auto& toasts = ui::NotificationManager::instance().toasts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().type, ui::NotificationType::Warning);
    // The missing-wallet warning stays for 20 seconds.
    EXPECT_FLOAT_EQ(toasts.back().durationSec, 20.0f);
    EXPECT_EQ(toasts.back().message,
              "Your last-used wallet file (old.dat) was not found — opened the default wallet instead. If you moved "
              "it, restore it and switch back from the wallet list.");

    // res/themes/ui.toml: one line too long, so rewritten with the built-in text.
    EXPECT_EQ(test::readFile(uiToml()), std::string(ui::builtinUiSchemaText()));
    // Only the start of the line is fixed; the rest of that message is not checked.
    EXPECT_TRUE(log.any("[INFO] ui.toml on disk ("));
    EXPECT_EQ(ui::UISchema::instance().currentPath().empty(), false);

    // The user themes folder and the example theme.
    EXPECT_TRUE(fs::is_directory(appData() / "themes"));
    EXPECT_TRUE(fs::exists(appData() / "example" / "example_theme" / "theme.toml"));

    // An empty skin_id activates the base theme, whose background reached the App.
    EXPECT_EQ(ui::SkinManager::instance().activeSkinId(), "quorvex");
    EXPECT_EQ(backgroundLoads, 1);
    EXPECT_EQ(app->themeBackgroundTexture, ImTextureID{7});
    // The 2x2 comes from the hook above, which reports the 2-byte "BG" as width and height 2.
    EXPECT_TRUE(log.has("[App] Loaded theme background from embedded: qrvx_bg.png (2x2)\n"));

    // The main lane exists and runs; nothing connects.
    ASSERT_NE(app->rpcClient, nullptr);
    ASSERT_NE(app->rpcWorker, nullptr);
    // No node data folder exists here, so the client is created but never connects.
    EXPECT_FALSE(app->rpcClient->isConnected());
    EXPECT_EQ(app->connectionStatus, "Disconnected");
    EXPECT_TRUE(log.has("Initializing Corvalune...\n"));
    EXPECT_TRUE(log.has("Initialization complete\n"));
}

// No settings, no ui.toml and no node folder.
TEST_F(AppInit, FirstStartWithNothingOnDisk) {
    LogLines log;
    ASSERT_TRUE(app->init());

    EXPECT_TRUE(log.has("Warning: Could not load settings, using defaults\n"));
    // Defaults live only in memory until something saves them.
    EXPECT_FALSE(fs::exists(settingsFile())) << "defaults are not written at start-up";
    EXPECT_FALSE(fs::exists(uiToml())) << "a missing ui.toml is not created";
    // The built-in text, loaded from memory ("embedded", re-read by the skin activation).
    EXPECT_EQ(ui::UISchema::instance().currentPath().rfind("embedded", 0), 0u) << ui::UISchema::instance().currentPath();
    EXPECT_TRUE(ui::UISchema::instance().hasEmbeddedText());
    EXPECT_TRUE(fs::is_directory(appData() / "themes"));

    // No node data folder: the wizard starts and no connection is attempted.
    EXPECT_EQ(app->wizardPhase, WizardPhase::Appearance);
    EXPECT_TRUE(log.has("First run detected — starting wizard\n"));
    EXPECT_FALSE(app->connectInFlight);
    EXPECT_FALSE(log.any("[connect #"));
    // chat_emoji_color is on by default: the fonts are built in that style,
    // again only when they were already built in the other.
    const ui::Typography& typography = ui::Typography::instance();
    EXPECT_TRUE(typography.colorEmoji);
    // Typography is a process-wide singleton whose state earlier tests may have set. A rebuild is
    // only requested when the fonts are already loaded without colour emoji, hence the expression
    // instead of a constant.
    EXPECT_EQ(app->fontRebuildRequested, typography.isLoaded() && !typography.builtColorEmoji());
    EXPECT_FALSE(app->daemonUpdatePromptOpen);
}

// A blocks folder under the node folder, a wallet file that exists, current settings, and a
// ui.toml that matches the built-in text.
TEST_F(AppInit, ExistingChainAndPresentWalletFile) {
    // The blocks folder counts as an existing chain, so the wizard stays off.
    fs::create_directories(nodeDir() / "blocks");
    test::writeFile(nodeDir() / "mine.dat", "wallet");
    writeSettings({{"settings_version", Settings::kSettingsVersion},
                   {"active_wallet_file", "mine.dat"},
                   {"chat_emoji_color", false},
                   {"language", "de"},
                   {"verbose_logging", true}});
    test::writeFile(uiToml(), std::string(ui::builtinUiSchemaText()));
    // Taken before init, so an unchanged write time proves current settings are not rewritten.
    const auto before = fs::last_write_time(settingsFile());
    LogLines log;

    ASSERT_TRUE(app->init());
    // The connect attempt logs on the worker too: let it finish before the
    // lines are read.
    app->rpcWorker->stop();

    EXPECT_EQ(app->wizardPhase, WizardPhase::None);
    // The first connection attempt is under way (verbose: it is logged).
    EXPECT_TRUE(app->connectInFlight);
    // The counter tag before the bracket varies per attempt, so the match starts at its closing
    // bracket.
    EXPECT_TRUE(log.any("] Connecting to 127.0.0.1:21769 (user="));
    EXPECT_EQ(app->settings->active_wallet_file, "mine.dat");
    ASSERT_NE(app->vault, nullptr);
    // A wallet other than wallet.dat gets its own vault file instead of vault.dat.
    EXPECT_EQ(app->vault->vaultPath(), util::Platform::getConfigDir() + "vault-mine_dat-8cb7a76f.dat");
    EXPECT_EQ(fs::last_write_time(settingsFile()), before) << "nothing to save";
    EXPECT_FALSE(log.any("ui.toml on disk"));
    // A ui.toml equal to the built-in text is loaded from disk as it is, not replaced.
    EXPECT_EQ(ui::UISchema::instance().currentPath(), uiToml().string());
    EXPECT_FALSE(app->fontRebuildRequested);
    EXPECT_TRUE(util::Logger::instance().verbose);
    EXPECT_EQ(util::I18n::instance().getCurrentLanguage(), "de");

    // Verbose logging and the language are process-wide, so they are put back for the tests that
    // follow.
    util::Logger::instance().verbose = false;
    util::I18n::instance().loadLanguage("en");
}

// The file named by the relative path really exists, so the fallback proves the name itself is
// refused and not merely missing.
TEST_F(AppInit, WalletNameThatLeavesTheNodeFolderFallsBack) {
    fs::create_directories(nodeDir());
    // Two levels above the node folder is where "../escape.dat" would reach from the folder the
    // wallet name is resolved in.
    test::writeFile(nodeDir().parent_path().parent_path() / "escape.dat", "x");
    writeSettings({{"settings_version", Settings::kSettingsVersion}, {"active_wallet_file", "../escape.dat"}});
    LogLines log;
    ASSERT_TRUE(app->init());
    EXPECT_EQ(app->settings->active_wallet_file, "wallet.dat");
    EXPECT_TRUE(log.has("[App] active wallet '../escape.dat' is not a plain file name\n"));
}

// A saved scale other than 1.0 is applied at init, but the fonts are only built later.
TEST_F(AppInit, SavedFontScaleRebuildsTheFonts) {
    writeSettings({{"settings_version", Settings::kSettingsVersion}, {"font_scale", 1.3}});
    LogLines log;
    ASSERT_TRUE(app->init());
    EXPECT_FLOAT_EQ(ui::userFontScale, 1.3f);
    EXPECT_TRUE(log.has("App: Applied saved font scale 1.3x\n"));
    // Start-up builds nothing itself: the first frame's pre-frame step builds
    // the fonts once, at the saved scale and with the schema's sizes.
    EXPECT_FALSE(log.any("Typography: Loading"));
    // init only raises the request flag; the next line consumes it.
    EXPECT_TRUE(ui::fontAtlasRebuildRequested);
    app->preFrame();
    EXPECT_FALSE(ui::fontAtlasRebuildRequested);
    EXPECT_TRUE(ui::Typography::instance().builtWithSchemaFontSizes());
    EXPECT_FLOAT_EQ(ui::atlasScale, 1.3f);
    // Exactly one build, so no second build happens at the default scale.
    EXPECT_EQ(log.countPrefix("Typography: Loading"), 1);
    // The user scale is process-wide; it goes back to 1.0 for later tests.
    ui::SetUserFontScale(1.0f);
}

// As in the program: the fonts are built before any schema is loaded, so
// with the built-in sizes; the first frame must already show ui.toml's.
TEST_F(AppInit, FirstFrameHasTheSchemasFontSizes) {
    // Runs once with colour emoji on and once with it off, reusing the same Typography singleton.
    for (const bool colourEmoji : {true, false}) {
        SCOPED_TRACE(colourEmoji ? "colour emoji" : "monochrome emoji");
        // An empty schema makes the fonts use built-in sizes; H1 at 24 confirms that starting
        // state.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString("", "nothing yet"));
        ui::Typography& typography = ui::Typography::instance();
        // Fonts start monochrome, so with colour emoji on there are two reasons to rebuild, yet
        // only one rebuild is expected.
        typography.colorEmoji = false;
        ASSERT_TRUE(typography.reload(ImGui::GetIO(), 1.0f));
        ASSERT_FLOAT_EQ(typography.getFont(ui::TypeStyle::H1)->LegacySize, 24.0f);

        test::writeFile(uiToml(), std::string(ui::builtinUiSchemaText()));
        writeSettings({{"settings_version", Settings::kSettingsVersion}, {"chat_emoji_color", colourEmoji}});
        // Assigning destroys the previous iteration's App after the new one is made.
        app = std::make_unique<App>();
        LogLines log;
        ASSERT_TRUE(app->init());
        app->preFrame();

        EXPECT_EQ(typography.colorEmoji, colourEmoji);
        struct Size {
            ui::TypeStyle style;
            float px;
        };
        // ui.toml: h1 20, body2 15, button 12, caption 12.
        for (const Size& s : {Size{ui::TypeStyle::H1, 20.0f}, Size{ui::TypeStyle::Body2, 15.0f},
                              Size{ui::TypeStyle::Button, 12.0f}, Size{ui::TypeStyle::Caption, 12.0f}}) {
            // On failure, the style's enum value names which size was wrong.
            EXPECT_FLOAT_EQ(typography.getFont(s.style)->LegacySize, s.px) << static_cast<int>(s.style);
        }
        // The schema's sizes and, with colour emoji, the emoji style: one
        // rebuild serves both.
        EXPECT_EQ(log.countPrefix("Typography: Reloading fonts"), 1) << "one rebuild for every cause";
        // The built emoji style matches the setting in both iterations.
        EXPECT_EQ(typography.builtColorEmoji(), colourEmoji);
        // Later frames rebuild nothing.
        log.clear();
        // The rebuild request was used up, so this frame builds nothing.
        app->preFrame();
        EXPECT_FALSE(log.any("Typography: Reloading fonts"));
    }
}

// A saved scale of exactly 1.0 is neither applied nor logged.
TEST_F(AppInit, UnitFontScaleChangesNothing) {
    writeSettings({{"settings_version", Settings::kSettingsVersion}, {"font_scale", 1.0}});
    const float before = ui::userFontScale;
    LogLines log;
    ASSERT_TRUE(app->init());
    // Exact comparison, because the value must not be touched at all.
    EXPECT_EQ(ui::userFontScale, before);
    EXPECT_FALSE(log.any("Applied saved font scale"));
}

TEST_F(AppInit, EffectSwitchesFollowTheSettings) {
    struct Case {
        const char* what;
        bool effects;
        bool lowSpec;
        bool enabled;
    };
    const Case cases[] = {
        {"effects on", true, false, true},
        {"effects off", false, false, false},
        {"low-spec mode keeps them off", true, true, false},
    };
    for (const Case& c : cases) {
        writeSettings({{"settings_version", Settings::kSettingsVersion},
                       {"theme_effects_enabled", c.effects},
                       {"low_spec_mode", c.lowSpec}});
        app = std::make_unique<App>();
        // Each starts at the opposite of the expected value, so a hook that init never calls fails
        // the check.
        bool lowSpec = !c.lowSpec, enabled = !c.enabled, suppressed = c.enabled;
        app->effects.setLowSpecMode = [&](bool on) { lowSpec = on; };
        app->effects.setEffects = [&](bool on, bool suppress) {
            enabled = on;
            suppressed = suppress;
        };
        ASSERT_TRUE(app->init());
        EXPECT_EQ(lowSpec, c.lowSpec) << c.what;
        EXPECT_EQ(enabled, c.enabled) << c.what;
        // Effects that are switched off are also reported as suppressed; effects that are on are
        // not.
        EXPECT_EQ(suppressed, !c.enabled) << c.what;
    }
}

// The saved blur and opacities show from the first frame, before the settings
// page was ever opened.
TEST_F(AppInit, SavedLookIsAppliedAtStartUp) {
    struct Case {
        bool lowSpec;
        float blur, ui;
    };
    // Low-spec mode overrides the saved blur and ui opacity with 0 and 1, while the saved noise
    // opacity 0.2 still applies.
    for (const Case& c : {Case{false, 0.6f, 0.7f}, Case{true, 0.0f, 1.0f}}) {
        writeSettings({{"settings_version", Settings::kSettingsVersion},
                       {"low_spec_mode", c.lowSpec},
                       {"blur_multiplier", 0.6},
                       {"ui_opacity", 0.7},
                       {"noise_opacity", 0.2}});
        app = std::make_unique<App>();
        // A -1 start value cannot match any expected value, so a hook that is never called is
        // caught.
        float blur = -1.0f, ui = -1.0f, noise = -1.0f;
        app->effects.setBlurFromSlider = [&](float v) { blur = v; };
        app->effects.setUiOpacity = [&](float v) { ui = v; };
        app->effects.setNoiseOpacity = [&](float v) { noise = v; };
        ASSERT_TRUE(app->init());
        EXPECT_FLOAT_EQ(blur, c.blur) << c.lowSpec;
        EXPECT_FLOAT_EQ(ui, c.ui) << c.lowSpec;
        EXPECT_FLOAT_EQ(noise, 0.2f) << c.lowSpec;
    }
}

TEST_F(AppInit, ConsoleMirrorReachesTheReceiverUntilTheAppGoes) {
    ASSERT_TRUE(app->init());
    // Waits so the detection thread's log lines cannot land in lines after the mirror is
    // installed.
    ASSERT_TRUE(waitForMinerVersionDetection());
    std::vector<std::pair<std::string, LogChannel>> lines;
    app->installConsoleMirror([&](const std::string& l, LogChannel c) { lines.emplace_back(l, c); });
    // The receiver gets the line without its \r\n. This line, which carries no level tag, arrives
    // on the Error channel.
    QLOG("Sync failed\r\n");
    ui::NotificationManager::instance().warning("careful");
    // At least two lines, since one warning may reach the mirror as more than one line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), std::make_pair(std::string("Sync failed"), LogChannel::Error));
    EXPECT_EQ(lines.back().second, LogChannel::Warning);
    EXPECT_NE(lines.back().first.find("careful"), std::string::npos);

    // Destroying the App removes the mirror, so neither the log nor the notifications reach the
    // receiver any more.
    app.reset();
    const std::size_t count = lines.size();
    QLOG("after the App\n");
    ui::NotificationManager::instance().error("after the App");
    EXPECT_EQ(lines.size(), count);
}

TEST_F(AppInit, InitMirrorsTheLogAndTheToastsIntoTheConsole) {
    LogLines log;
    ASSERT_TRUE(app->init());
    ASSERT_TRUE(waitForMinerVersionDetection());
    ui::ConsoleOutputBuffer& store = app->console.output;
    // Takes in, then drops, everything init produced, so the store holds only this test's lines.
    store.drainPending();
    store.clear();
    QLOG("[WARN] slow peer\n");
    ui::NotificationManager::instance().error("broken");
    store.drainPending();
    std::vector<std::pair<std::string, ui::ConsoleChannel>> lines;
    for (std::size_t i = 0; i < store.lineCount(); ++i) lines.emplace_back(store.lineAt(i).text, store.lineAt(i).channel);
    // One error toast produces two console lines: a "Notification:" line and the plain error line.
    const std::vector<std::pair<std::string, ui::ConsoleChannel>> expected = {
        {"[WARN] slow peer", ui::ConsoleChannel::Warning},
        {"[ERROR] Notification: broken", ui::ConsoleChannel::Error},
        {"[ERROR] broken", ui::ConsoleChannel::Error},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(log.has("[WARN] slow peer\n"));  // the test's own sink still hears the log
}

TEST_F(AppInit, ConsoleDisplayOptionsFromSettings) {
    struct Case {
        nlohmann::json saved;
        bool scanlines, accents, textColors;
        float zoom;
    };
    // Empty settings give the defaults: everything on and zoom 1.
    const Case cases[] = {
        {nlohmann::json::object(), true, true, true, 1.0f},
        {{{"scanline_enabled", false}, {"console_line_accents", false}, {"console_text_color", false}, {"console_zoom", 1.7}},
         false, false, false, 1.7f},
        {{{"console_zoom", 9.0}}, true, true, true, 1.0f},  // outside 0.25..4 at load
    };
    for (const Case& c : cases) {
        nlohmann::json doc = c.saved;
        doc["settings_version"] = Settings::kSettingsVersion;
        writeSettings(doc);
        // The globals are set to the opposite of each case (zoom 0), so the checks prove init
        // wrote them.
        ui::consoleScanlines = !c.scanlines;
        ui::consoleLineAccents = !c.accents;
        ui::consoleTextColors = !c.textColors;
        ui::consoleZoom = 0.0f;
        // Resetting first destroys the old App before the new one is built, instead of after the
        // assignment.
        app.reset();
        app = std::make_unique<App>();
        ASSERT_TRUE(app->init()) << doc.dump();
        EXPECT_EQ(ui::consoleScanlines, c.scanlines) << doc.dump();
        EXPECT_EQ(ui::consoleLineAccents, c.accents) << doc.dump();
        EXPECT_EQ(ui::consoleTextColors, c.textColors) << doc.dump();
        EXPECT_FLOAT_EQ(ui::consoleZoom, c.zoom) << doc.dump();
    }
    // Puts the process-wide console options back to their defaults.
    ui::consoleScanlines = ui::consoleLineAccents = ui::consoleTextColors = true;
    ui::consoleZoom = 1.0f;
}

TEST_F(AppInit, StartUpReadsTheBuiltInPoolsStatistics) {
    test::simweb::SimWeb web;
    // Points web requests at the local simulated server for this test.
    util::setSimWebBaseForTesting(web.base());
    LogLines log;
    ASSERT_TRUE(app->init());
    EXPECT_FALSE(log.any("Pool statistics refresh")) << "the step is built";

    // Polls every 10 ms for up to 30 seconds until the refresh publishes data.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!app->mining.poolStats.snapshot().hasData && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const util::PoolStatsSnapshot snap = app->mining.poolStats.snapshot();
    ASSERT_TRUE(snap.hasData);
    // The first entry of the built-in pool list is the one checked.
    const std::string id = util::knownPools().front().id;
    ASSERT_EQ(snap.stats.count(id), 1u);
    EXPECT_TRUE(snap.stats.at(id).hashrateKnown);
    EXPECT_EQ(snap.stats.at(id).hashrate, 3250000.0) << "the stand-in pool's figure";
    EXPECT_EQ(snap.stats.at(id).feePercent, 1.0);
    // A single request proves that start-up made exactly one pass.
    EXPECT_EQ(web.requestsFor("pool.quorvex.example", "/api/stats").size(), 1u) << "one pass at start-up";

    app.reset();
    util::setSimWebBaseForTesting("http://127.0.0.1:9");
}

TEST_F(AppInit, StartUpDetectsTheMinerVersion) {
    LogLines log;
    ASSERT_TRUE(app->init());
    EXPECT_FALSE(log.any("Miner version detection")) << "the step is built";
    // The detection looks for the miner on a thread of its own.
    ASSERT_TRUE(waitForMinerVersionDetection());
    EXPECT_TRUE(log.any("getXmrigPath"));
    // No miner exists under this test's folders, so the detected version stays empty.
    EXPECT_EQ(App::minerVersion(), "") << "no miner in this test's folders";
}

}  // namespace
}  // namespace quorvex
