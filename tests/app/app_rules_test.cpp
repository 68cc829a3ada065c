// The small rules behind start-up, the clipboard auto-clear, the shortcut
// table and the diagnostics report.
#include "app/app.h"
#include "app/app_rules.h"
#include "app/app_hooks.h"
#include "test_support.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// The cases pin down classifyLogLine. An error word outranks a warning word, as the "[App]
// Warning: Failed" line shows. Matching is case-sensitive and tied to particular spellings:
// "[ERROR]" and "Error:" count as errors but "ERROR in capitals" does not, and "[WARN]" and
// "warns" count as warnings but "[WARNING]" does not. An empty line goes to App.
TEST(AppRules, LogLineChannels) {
    struct Case {
        const char* line;
        LogChannel expected;
    };
    const std::vector<Case> cases = {
        {"[ERROR] RPC call failed\n", LogChannel::Error},
        {"Connection failed\r\n", LogChannel::Error},
        {"Failed to open file", LogChannel::Error},
        {"parse error at line 3", LogChannel::Error},
        {"Error: disk full", LogChannel::Error},
        {"[App] Warning: Failed to load theme background: x.png\n", LogChannel::Error},
        {"[WARN] peers low", LogChannel::Warning},
        {"node warns about clock", LogChannel::Warning},
        // Case-sensitive: a capitalised "Warning" without an error word stays on App.
        {"Warning: Could not load settings, using defaults\n", LogChannel::App},
        {"[WARNING] only upper case", LogChannel::App},
        {"ERROR in capitals", LogChannel::App},
        {"Initialization complete\n", LogChannel::App},
        {"", LogChannel::App},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyLogLine(c.line), c.expected) << c.line;
}

TEST(AppRules, TrimLineEnd) {
    // Only trailing '\r' and '\n' are stripped, in any mix and any count. A newline inside the
    // text stays, and a line made only of line ends becomes empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"done\r\n", "done"}, {"done\n\n\r", "done"}, {"\r\n\r\n", ""}, {"a\nb\n", "a\nb"}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trimLineEnd(in), out) << in;
}

// The mirror's sinks, with a receiver that records what the console would get.
TEST(AppRules, ConsoleMirrorForwarding) {
    std::vector<std::pair<std::string, LogChannel>> got;
    ConsoleMirror::Receiver receiver = [&](const std::string& line, LogChannel ch) { got.emplace_back(line, ch); };

    // forwardLogLine trims the line end and classifies the line. The all-newline line and the
    // "[Sweep]" line never reach the receiver, which is why only three log lines appear in the
    // expected list.
    ConsoleMirror::forwardLogLine(receiver, "sync failed\r\n");
    ConsoleMirror::forwardLogLine(receiver, "[WARN] slow peer");
    ConsoleMirror::forwardLogLine(receiver, "hello");
    ConsoleMirror::forwardLogLine(receiver, "\r\n\n");
    ConsoleMirror::forwardLogLine(receiver, "[Sweep] overview/dark: shown 15.75000000\n");  // the log's only
    // forwardNotification keeps the text as given, trailing newline included. With true it arrives
    // on Error, and the false call arrives on Warning.
    ConsoleMirror::forwardNotification(receiver, "[ERROR] boom\n", true);
    ConsoleMirror::forwardNotification(receiver, "[WARN] careful", false);

    const std::vector<std::pair<std::string, LogChannel>> expected = {
        {"sync failed", LogChannel::Error},      {"[WARN] slow peer", LogChannel::Warning},
        {"hello", LogChannel::App},              {"[ERROR] boom\n", LogChannel::Error},
        {"[WARN] careful", LogChannel::Warning},
    };
    EXPECT_EQ(got, expected);
}

TEST(AppRules, SavedFontScale) {
    struct Case {
        float saved;
        std::optional<float> applied;
    };
    // savedFontScaleToApply returns nullopt for 1.0, anything below it, negatives and NaN. Values
    // above 1.0 apply, even 1.0001, and are capped at 1.5, so 2.0 and infinity both give 1.5.
    const std::vector<Case> cases = {
        {1.0f, std::nullopt}, {0.8f, std::nullopt},  {-2.0f, std::nullopt},
        {1.3f, 1.3f},         {1.5f, 1.5f},          {2.0f, 1.5f},
        {1.0001f, 1.0001f},   {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<float>::infinity(), 1.5f},
    };
    for (const auto& c : cases) EXPECT_EQ(savedFontScaleToApply(c.saved), c.applied) << c.saved;
}

TEST(AppRules, SavedLookAtStartUp) {
    struct Case {
        const char* what;
        bool lowSpec;
        float blur, ui, noise;
        SavedLook look;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Blur is clamped to [0, 1.25], ui to [0.3, 1] and noise to [0, 1], and NaN takes the lower
    // bound. Low-spec forces blur to 0 and ui to 1 but keeps noise.
    const std::vector<Case> cases = {
        {"as saved", false, 0.6f, 0.8f, 0.25f, {0.6f, 0.8f, 0.25f}},
        {"blur off", false, 0.0f, 1.0f, 0.0f, {0.0f, 1.0f, 0.0f}},
        {"outside the sliders", false, 9.0f, 0.1f, 2.0f, {1.25f, 0.3f, 1.0f}},
        {"below the sliders", false, -1.0f, -1.0f, -1.0f, {0.0f, 0.3f, 0.0f}},
        {"not numbers", false, nan, nan, nan, {0.0f, 0.3f, 0.0f}},
        {"low-spec: no blur, opaque glass", true, 0.6f, 0.5f, 0.25f, {0.0f, 1.0f, 0.25f}},
    };
    for (const auto& c : cases) EXPECT_EQ(savedLookToApply(c.lowSpec, c.blur, c.ui, c.noise), c.look) << c.what;
}

// refreshUiTomlOnDisk decides by size alone. A file of the built-in's size is kept even with other
// content, and any other size is rewritten with the built-in text. The out parameter reports the
// size found on disk before any rewrite.
TEST(AppRules, UiTomlSizeRule) {
    test::TempDir dir;
    const std::string builtin = "[theme]\nname = \"Built in\"\n";
    const fs::path file = dir / "ui.toml";

    struct Case {
        const char* name;
        std::optional<std::string> onDisk;  // nullopt: no file
        UiTomlRefresh outcome;
        std::string after;  // expected content afterwards
    };
    // Filler of exactly the built-in text's length, so only the content differs.
    std::string sameSizeOther(builtin.size(), 'x');
    const std::vector<Case> cases = {
        {"same size, other content", sameSizeOther, UiTomlRefresh::Kept, sameSizeOther},
        {"one byte longer", builtin + "#", UiTomlRefresh::Rewritten, builtin},
        {"shorter", std::string("[theme]\n"), UiTomlRefresh::Rewritten, builtin},
        {"empty", std::string(), UiTomlRefresh::Rewritten, builtin},
        {"identical", builtin, UiTomlRefresh::Kept, builtin},
    };
    for (const auto& c : cases) {
        test::writeFile(file, *c.onDisk);
        // 99 is a sentinel, so a size the function never wrote would show.
        std::uintmax_t size = 99;
        EXPECT_EQ(refreshUiTomlOnDisk(file.string(), builtin, &size), c.outcome) << c.name;
        EXPECT_EQ(size, c.onDisk->size()) << c.name;
        EXPECT_EQ(test::readFile(file), c.after) << c.name;
    }

    fs::remove(file);
    std::uintmax_t size = 99;
    EXPECT_EQ(refreshUiTomlOnDisk(file.string(), builtin, &size), UiTomlRefresh::Missing);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(fs::exists(file)) << "a missing ui.toml is not created";
}

TEST(AppRules, UiTomlRewriteFailureLeavesFile) {
    test::TempDir dir;
    const fs::path file = dir / "ui.toml";
    test::writeFile(file, "short");
    // Files may not grow beyond 8 bytes (this holds for root too): the
    // rewrite's temporary file cannot take the new text.
    struct rlimit before{};
    // The limit is lowered to 8 bytes. Writing past it raises SIGXFSZ, which by default ends the
    // process, so the signal is ignored and the write fails instead. The limit and the handler are
    // both restored before the result is checked, so later tests run unaffected.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*const previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The new text is 20 bytes against a 5-byte file, so the sizes differ and a rewrite is
    // attempted.
    const UiTomlRefresh outcome = refreshUiTomlOnDisk(file.string(), "longer built-in text");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(outcome, UiTomlRefresh::WriteFailed);
    EXPECT_EQ(test::readFile(file), "short");
}

// isBareFileName rejects empty names, "." and "..", any '/' or '\\', an embedded NUL, and any ".."
// even inside a name such as "x..y".
TEST(AppRules, BareFileNames) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"wallet.dat", true},       {"old-wallet_2.dat", true}, {"w", true},
        {"", false},                {".", false},               {"..", false},
        {"../wallet.dat", false},   {"a/b.dat", false},         {"/etc/passwd", false},
        {"a\\b.dat", false},        {"x..y", false},            {std::string("a\0b", 3), false},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(isBareFileName(name), ok) << name;
}

TEST(AppRules, JoinFolderAndName) {
    // Trailing separators on the folder collapse to exactly one before the name is appended, and
    // "/" stays the root.
    EXPECT_EQ(joinFolderAndName("/data/QUORVEX/", "wallet.dat"), "/data/QUORVEX/wallet.dat");
    EXPECT_EQ(joinFolderAndName("/data/QUORVEX", "wallet.dat"), "/data/QUORVEX/wallet.dat");
    EXPECT_EQ(joinFolderAndName("/data//", "x"), "/data/x");
    EXPECT_EQ(joinFolderAndName("/", "x"), "/x");
}

TEST(AppRules, ClipboardHashUsesItsOwnStartValue) {
    // The start value is checked on its own first, and the empty text hashes to exactly that
    // value. The remaining cases pin the result byte by byte.
    EXPECT_EQ(kClipboardHashStart, 0x14650fb0739d0383ULL);
    struct Case {
        std::string text;
        std::uint64_t hash;
    };
    const std::vector<Case> cases = {
        {"", 0x14650fb0739d0383ULL},
        {"a", 0x44bd8ad473cd9906ULL},
        {"abc", 0xe16801510db89efdULL},
        {"seed words here", 0xd29f13f7d4bfe84bULL},
        {"Copied \xe2\x80\x94 x", 0x177288bf788ea6bdULL},  // bytes, not characters
    };
    for (const auto& c : cases) EXPECT_EQ(clipboardHash(c.text), c.hash) << c.text;
    // The usual offset basis gives other values: stored hashes would not match.
    EXPECT_NE(clipboardHash("a"), 0xaf63dc4c8601ec8cULL);
}

TEST(AppRules, ShortcutTable) {
    struct Case {
        const char* name;
        ShortcutKeys keys;
        ShortcutActions expected;
    };
    // Builds a ShortcutKeys with each listed bool member set through its member pointer.
    auto keys = [](std::initializer_list<bool ShortcutKeys::*> on) {
        ShortcutKeys k;
        for (auto m : on) k.*m = true;
        return k;
    };
    using K = ShortcutKeys;
    // One expected action set per shortcut, each default-constructed apart from its one field.
    // none leaves everything at its defaults.
    ShortcutActions settings;
    settings.openSettings = true;
    ShortcutActions prev;
    prev.skinStep = -1;
    ShortcutActions next;
    next.skinStep = 1;
    ShortcutActions refresh;
    refresh.refreshAll = true;
    ShortcutActions lowSpec;
    lowSpec.toggleLowSpec = true;
    ShortcutActions fx;
    fx.toggleEffects = true;
    ShortcutActions gradient;
    gradient.toggleGradient = true;
    const ShortcutActions none;

    // The table shows that text input blocks the arrow shortcuts but not Ctrl+Comma or F5. Left
    // wins over Right, and Shift does not stop Ctrl+Right. Ctrl+Shift+Down toggles low-spec,
    // Ctrl+Down effects and Ctrl+Up the gradient, while Ctrl+Shift+Up does nothing.
    const std::vector<Case> cases = {
        {"Ctrl+Comma", keys({&K::ctrl, &K::comma}), settings},
        {"Ctrl+Comma while typing", keys({&K::ctrl, &K::comma, &K::textInput}), settings},
        {"Comma alone", keys({&K::comma}), none},
        {"Ctrl+Left", keys({&K::ctrl, &K::left}), prev},
        {"Ctrl+Right", keys({&K::ctrl, &K::right}), next},
        {"Ctrl+Left+Right: Left wins", keys({&K::ctrl, &K::left, &K::right}), prev},
        {"Ctrl+Shift+Right still cycles", keys({&K::ctrl, &K::shift, &K::right}), next},
        {"Ctrl+Left while typing", keys({&K::ctrl, &K::left, &K::textInput}), none},
        {"Left alone", keys({&K::left}), none},
        {"F5", keys({&K::f5}), refresh},
        {"F5 while typing", keys({&K::f5, &K::textInput}), refresh},
        {"Ctrl+Shift+F5", keys({&K::f5, &K::ctrl, &K::shift}), refresh},
        {"Ctrl+Shift+Down", keys({&K::ctrl, &K::shift, &K::down}), lowSpec},
        {"Ctrl+Shift+Down while typing", keys({&K::ctrl, &K::shift, &K::down, &K::textInput}), none},
        {"Ctrl+Shift+Up", keys({&K::ctrl, &K::shift, &K::up}), none},
        {"Ctrl+Down", keys({&K::ctrl, &K::down}), fx},
        {"Ctrl+Down while typing", keys({&K::ctrl, &K::down, &K::textInput}), none},
        {"Ctrl+Up", keys({&K::ctrl, &K::up}), gradient},
        {"Ctrl+Up while typing", keys({&K::ctrl, &K::up, &K::textInput}), none},
        {"Down alone", keys({&K::down}), none},
        {"Shift+Down", keys({&K::shift, &K::down}), none},
    };
    // The actions are compared field by field, so a failure names the exact field and case.
    for (const auto& c : cases) {
        const ShortcutActions a = decideShortcuts(c.keys);
        EXPECT_EQ(a.openSettings, c.expected.openSettings) << c.name;
        EXPECT_EQ(a.skinStep, c.expected.skinStep) << c.name;
        EXPECT_EQ(a.refreshAll, c.expected.refreshAll) << c.name;
        EXPECT_EQ(a.toggleLowSpec, c.expected.toggleLowSpec) << c.name;
        EXPECT_EQ(a.toggleEffects, c.expected.toggleEffects) << c.name;
        EXPECT_EQ(a.toggleGradient, c.expected.toggleGradient) << c.name;
    }
}

// Arguments are the skin count, the current index and the step. The result wraps around both ends,
// so with one skin it is always 0.
TEST(AppRules, SkinIndexWraps) {
    // Three skins, the second active.
    EXPECT_EQ(stepSkinIndex(3, 1, -1), 0u);
    EXPECT_EQ(stepSkinIndex(3, 1, +1), 2u);
    EXPECT_EQ(stepSkinIndex(3, 2, +1), 0u);
    EXPECT_EQ(stepSkinIndex(3, 0, -1), 2u);
    EXPECT_EQ(stepSkinIndex(1, 0, -1), 0u);
    EXPECT_EQ(stepSkinIndex(1, 0, +1), 0u);
}

// Only identity and path fields are set; connection, sync, encryption and daemon fields keep their
// defaults.
DiagnosticsFacts freshFacts() {
    DiagnosticsFacts f;
    f.version = "2.0.2";
    f.connectionStatus = "Disconnected";
    f.haveSettings = true;
    f.activeWalletFile = "wallet.dat";
    f.walletPath = "/home/u/.config/Velmora/QUORVEX/wallet.dat";
    f.logFolder = "/home/u/.config/Corvalune";
    return f;
}

// A fresh start shows the wallet as [MISSING], encryption as unknown, sync as 0 / 0 and an empty
// daemon status. There is no daemon running line without a controller. The two log files are
// listed under the log folder.
TEST(AppRules, DiagnosticsTextOfAFreshStart) {
    const std::string expected =
        "=== Corvalune diagnostics ===\n"
        "version: 2.0.2\n"
        "variant: Full-node\n"
        "platform: linux\n"
        "connected: no\n"
        "status: Disconnected\n"
        "active wallet: wallet.dat\n"
        "  path: /home/u/.config/Velmora/QUORVEX/wallet.dat  [MISSING]\n"
        "encryption: unknown\n"
        "sync: block 0 / 0\n"
        "daemon status: \n"
        "log folder: /home/u/.config/Corvalune\n"
        "  /home/u/.config/Corvalune/quorvex-debug.log\n"
        "  /home/u/.config/Corvalune/quorvex-crash.log\n";
    EXPECT_EQ(formatDiagnosticsReport(freshFacts()), expected);
}

TEST(AppRules, DiagnosticsLines) {
    struct Case {
        const char* name;
        std::function<void(DiagnosticsFacts&)> set;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"present wallet of 1 MiB",
         [](DiagnosticsFacts& f) {
             // A present wallet shows its byte count. The next case leaves the size at 0 and gets
             // a bare "[present]".
             f.walletPresent = true;
             f.walletSize = 1048576;
         },
         {"  path: /home/u/.config/Velmora/QUORVEX/wallet.dat  [present, 1048576 bytes]\n"},
         {"MISSING"}},
        {"present wallet, size unreadable", [](DiagnosticsFacts& f) { f.walletPresent = true; },
         {"wallet.dat  [present]\n"}, {"bytes"}},
        {"no settings", [](DiagnosticsFacts& f) { f.haveSettings = false; }, {"active wallet: (none)\n"}, {}},
        {"connected, syncing, warming up",
         [](DiagnosticsFacts& f) {
             f.connected = true;
             f.connectionStatus = "Connected";
             f.blocks = 120;
             f.headers = 3000;
             f.syncing = true;
             f.warmingUp = true;
         },
         {"connected: yes\n", "status: Connected\n", "sync: block 120 / 3000  (syncing)  (warming up)\n"}, {}},
        {"warming up only", [](DiagnosticsFacts& f) { f.warmingUp = true; }, {"sync: block 0 / 0  (warming up)\n"},
         {"(syncing)"}},
        {"unencrypted",
         [](DiagnosticsFacts& f) { f.encryptionKnown = true; },
         {"encryption: unencrypted\n"}, {}},
        {"encrypted, locked",
         [](DiagnosticsFacts& f) {
             f.encryptionKnown = true;
             f.encrypted = true;
             f.locked = true;
         },
         {"encryption: encrypted, locked\n"}, {}},
        {"encrypted, unlocked",
         [](DiagnosticsFacts& f) {
             f.encryptionKnown = true;
             f.encrypted = true;
         },
         {"encryption: encrypted, unlocked\n"}, {}},
        {"node controller without error",
         [](DiagnosticsFacts& f) {
             // The daemon running line appears only with a controller, and the lastError line only
             // when the error is non-empty.
             f.haveDaemonController = true;
             f.crashCount = 2;
             f.daemonStatus = "Starting";
         },
         {"daemon status: Starting\ndaemon running: no, crashes: 2\nlog folder: "}, {"lastError"}},
        {"node controller with error",
         [](DiagnosticsFacts& f) {
             f.haveDaemonController = true;
             f.daemonRunning = true;
             f.lastError = "exit code 1";
         },
         {"daemon running: yes, crashes: 0\ndaemon lastError: exit code 1\n"}, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from freshFacts, applies its one change, then checks the substrings
        // that must and must not appear.
        DiagnosticsFacts f = freshFacts();
        c.set(f);
        const std::string text = formatDiagnosticsReport(f);
        for (const auto& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << c.name << ": " << s;
        for (const auto& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << c.name << ": " << s;
    }
}

TEST(AppRules, ConsolePages) {
    // Across -1 to 14, only 8 and 9 count as console pages.
    for (int page = -1; page <= 14; ++page) EXPECT_EQ(isConsolePage(page), page == 8 || page == 9) << page;
}

TEST(AppRules, ConsoleDisplayWriteBack) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        ConsoleDisplayFacts facts;
        bool save;
    };
    // consoleDisplayNeedsSave compares each current value with its saved one. A NaN zoom never
    // compares equal, even to NaN, so those cases ask for a save.
    const Case cases[] = {
        {{true, true, 1.0f, true, true, 1.0f}, false},
        {{false, true, 1.0f, true, true, 1.0f}, true},
        {{true, false, 1.0f, true, true, 1.0f}, true},
        {{true, true, 1.1f, true, true, 1.0f}, true},
        {{true, true, 1.0f, true, true, nan}, true},  // unordered counts as different
        {{true, true, nan, true, true, nan}, true},
        {{false, false, 0.5f, false, false, 0.5f}, false},
    };
    for (const Case& c : cases) {
        const ConsoleDisplayFacts& f = c.facts;
        EXPECT_EQ(consoleDisplayNeedsSave(f), c.save)
            << f.accents << f.textColors << f.zoom << " vs " << f.savedAccents << f.savedTextColors << f.savedZoom;
    }
}

// The App's own report, against the real folders of the test's scratch home.
TEST(AppDiagnostics, ReportOfTheApp) {
    App app;
    // An empty name yields the data folder with one trailing separator, from which the expected
    // wallet paths are built.
    const std::string dataDir = joinFolderAndName(util::Platform::getDaemonDataDir(), "");
    {
        const std::string text = app.buildDiagnosticsReport();
        EXPECT_NE(text.find("platform: linux\n"), std::string::npos);
        EXPECT_NE(text.find("active wallet: (none)\n"), std::string::npos);
        // Without settings, the path line is the data folder followed by "(none)".
        EXPECT_NE(text.find("  path: " + dataDir + "(none)  [MISSING]\n"), std::string::npos) << text;
        EXPECT_NE(text.find("status: Disconnected\n"), std::string::npos);
        EXPECT_NE(text.find("log folder: " + util::Platform::getAppDataPath() + "\n"), std::string::npos);
        // No daemon controller is set on a bare App, so no daemon running line is printed.
        EXPECT_EQ(text.find("daemon running"), std::string::npos);
    }

    app.settings = std::make_unique<Settings>();
    app.settings->active_wallet_file = "big.dat";
    fs::create_directories(dataDir);
    // A 1 MiB file, so the report shows the exact byte count for a present wallet.
    test::writeFile(fs::path(dataDir) / "big.dat", std::string(1048576, 'w'));
    app.setDaemonStatusText("Running");
    {
        const std::string text = app.buildDiagnosticsReport();
        EXPECT_NE(text.find("active wallet: big.dat\n"), std::string::npos);
        EXPECT_NE(text.find("  path: " + dataDir + "big.dat  [present, 1048576 bytes]\n"), std::string::npos) << text;
        EXPECT_NE(text.find("daemon status: Running\n"), std::string::npos);
    }

    // A name that would leave the node's folder is not looked up.
    test::writeFile(fs::path(dataDir).parent_path().parent_path() / "outside.dat", "x");
    // dataDir ends in a separator, so two parent_path calls reach its parent, where
    // "../outside.dat" really exists. The name is still reported missing because it is not a bare
    // file name.
    app.settings->active_wallet_file = "../outside.dat";
    EXPECT_NE(app.buildDiagnosticsReport().find("outside.dat  [MISSING]\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvex
