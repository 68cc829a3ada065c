// The compact settings window and the About dialog: their rules by tables,
// then both drawn in a headless ImGui against a simulated node, with the
// settings file in the test's own HOME.
#include "ui/pages/settings/about_dialog.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "sim_node_harness.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

namespace rules = settings_window_rules;
namespace fs = std::filesystem;
using json = nlohmann::json;

// ---- rules ----

TEST(SettingsWindowRules, BlurAndNoiseSliders) {
    // Each case holds the value typed into the slider, the blur it is stored as, whether acrylic
    // turns on, and the label shown.
    struct Case {
        float typed;
        float blur;
        bool enabled;
        const char* text;
    };
    // Values below a small floor become 0 and Off, and values above 4 clamp to 4. The label is
    // blur as a percent of 4, so 0.15 shows as 4% and 2 as 50%.
    const Case cases[] = {
        {0.1f, 0.0f, false, "Off"}, {0.15f, 0.15f, true, "4%"}, {4.0f, 4.0f, true, "100%"},
        {7.0f, 4.0f, true, "100%"}, {-1.0f, 0.0f, false, "Off"}, {2.0f, 2.0f, true, "50%"},
    };
    for (const Case& c : cases) {
        const rules::BlurValue v = rules::blurFromSlider(c.typed);
        EXPECT_FLOAT_EQ(v.blur, c.blur) << c.typed;
        EXPECT_EQ(v.acrylicEnabled, c.enabled) << c.typed;
        EXPECT_EQ(rules::blurText(v.blur), c.text) << c.typed;
    }
    // Noise uses the same Off floor and a 0..1 scale shown as a percent, so 3 clamps to 1.
    EXPECT_EQ(rules::noiseText(0.005f), "Off");
    EXPECT_EQ(rules::noiseText(0.5f), "50%");
    EXPECT_FLOAT_EQ(rules::clampNoise(3.0f), 1.0f);
}

TEST(SettingsWindowRules, SaveMapping) {
    const rules::LanguageList languages = {{"en", "English"}, {"de", "Deutsch"}};
    struct Case {
        const char* what;
        float blur;
        bool reduce;
        const char* storedLanguage;
        bool acrylic;
        int quality;
        float opacity;
        const char* language;
    };
    // Zero blur saves acrylic off with quality 0. Reduce transparency forces the opacity from 0.4
    // to 1.0. An unknown or empty stored language resolves to the list's first entry, en.
    const Case cases[] = {
        {"blur off", 0.0f, false, "de", false, 0, 0.4f, "de"},
        {"blur on", 2.0f, false, "de", true, 1, 0.4f, "de"},
        {"reduce transparency", 2.0f, true, "de", true, 1, 1.0f, "de"},
        {"unknown language", 2.0f, false, "xx", true, 1, 0.4f, "en"},
        {"empty language", 2.0f, false, "", true, 1, 0.4f, "en"},
    };
    for (const Case& c : cases) {
        SettingsWindowState st;
        st.blur = c.blur;
        // Follows the window's rule that acrylic is on only above a blur of 0.001.
        st.acrylicEnabled = c.blur > 0.001f;
        st.reduceTransparency = c.reduce;
        st.languageIndex = rules::languageIndexOf(c.storedLanguage, languages);
        Settings s;
        s.ui_opacity = 0.4f;
        s.skin_id = "jade";
        rules::applyToSettings(st, languages, s);
        EXPECT_EQ(s.acrylic_enabled, c.acrylic) << c.what;
        EXPECT_EQ(s.acrylic_quality, c.quality) << c.what;
        EXPECT_FLOAT_EQ(s.blur_multiplier, c.blur) << c.what;
        EXPECT_FLOAT_EQ(s.ui_opacity, c.opacity) << c.what;
        EXPECT_EQ(s.language, c.language) << c.what;
        // The theme is taken from the skin id already in the settings.
        EXPECT_EQ(s.theme, "jade") << c.what;
    }

    // A stored URL of 300 characters is cut to 255 in the field and stored cut.
    const std::string longUrl = "https://explorer.quorvex.example/tx/" + std::string(264, 'a');
    ASSERT_EQ(longUrl.size(), 300u);
    Settings s;
    s.tx_explorer_url = longUrl;
    // The window state is a shared static, so it is reset before loading and again afterwards. The
    // 255-character cut comes from loading into the window's field.
    resetSettingsWindowState();
    loadSettingsWindowState(&s);
    rules::applyToSettings(settingsWindowState(), languages, s);
    EXPECT_EQ(s.tx_explorer_url, longUrl.substr(0, 255));
    resetSettingsWindowState();
}

TEST(SettingsWindowRules, ReplyShapes) {
    // versionText turns a number into its decimal text and returns a string as it stands. A
    // missing key gives "unknown", while an array or a null reply throws.
    EXPECT_EQ(rules::versionText(json{{"version", 1030000}}), "1030000");
    EXPECT_EQ(rules::versionText(json{{"version", "v1.2"}}), "v1.2");
    EXPECT_EQ(rules::versionText(json{{"blocks", 3}}), "unknown");
    EXPECT_THROW(rules::versionText(json{{"version", json::array({1})}}), json::exception);
    EXPECT_THROW(rules::versionText(json(nullptr)), json::exception);

    struct Case {
        json reply;
        long long start;
        long long stop;
    };
    // A missing stop reads as 0, true reads as 1, and 7.9 is truncated to 7.
    const Case cases[] = {
        {{{"start_height", 0}, {"stop_height", 250}}, 0, 250},
        {{{"start_height", 5}}, 5, 0},
        {{{"start_height", true}, {"stop_height", 7.9}}, 1, 7},
    };
    for (const Case& c : cases) {
        const rules::RescanRange r = rules::rescanRange(c.reply);
        EXPECT_EQ(r.start, c.start) << c.reply.dump();
        EXPECT_EQ(r.stop, c.stop) << c.reply.dump();
    }
    // A null reply or a non-numeric stop height throws instead of giving a range.
    EXPECT_THROW(rules::rescanRange(json(nullptr)), json::exception);
    EXPECT_THROW(rules::rescanRange(json{{"stop_height", "x"}}), json::exception);
}

// ---- the window and the dialog in a headless ImGui ----

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "settings-window-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        NotificationManager::instance().clearHistory();
        resetSettingsWindowState();
        app.settings = std::make_unique<Settings>();
        app.settings->path = settingsPath();
        ASSERT_TRUE(app.settings->save());
        // Same observer as the tab tests: it marks items for clicking and records their names as
        // drawn.
        setSettingsItemObserverForTesting([this](const char* name) {
            imgui.markLastItem(name);
            drawn.insert(name);
        });
    }

    void TearDown() override {
        setSettingsItemObserverForTesting({});
        resetSettingsWindowState();
    }

    static std::string settingsPath() { return std::string(std::getenv("HOME")) + "/settings-window.json"; }
    static json fileJson() {
        std::ifstream in(settingsPath());
        return json::parse(in);
    }

    // Mines 6 blocks so the chain has height for the rescan test, then connects a client to the
    // node's port on localhost with its credentials.
    void startNode() {
        ASSERT_TRUE(node.start());
        node.call("sim_mine", {6});
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", std::to_string(node.port()), node.user, node.password));
    }

    void openWindow() {
        app.settingsWindowOpen = true;
        imgui.runFrames(4, frame);  // the overlay settles its size
    }
    // Waits three frames after the click, one more than the tab tests.
    void click(const std::string& item) {
        const ImVec2 at = imgui.itemCenter(item);
        ASSERT_GE(at.x, 0.0f) << item << " was never drawn";
        imgui.click(at, frame);
        imgui.runFrames(3, frame);
    }
    // Returns an empty string before any toast. lastToastType has no such guard, so it is called
    // only after a toast.
    std::string lastToast() const {
        const auto& history = NotificationManager::instance().history();
        return history.empty() ? std::string() : history.back().message;
    }
    NotificationType lastToastType() const { return NotificationManager::instance().history().back().type; }

    // Declared before node, so the temporary directory exists when the node is built from its
    // path; destruction runs in reverse order.
    test::TempDir tmp;
    test::simnode::SimNode node{tmp.path() / "node"};
    test::ImGuiHarness imgui;
    App app;
    std::set<std::string> drawn;
    // Draws an empty full-screen page, then whichever overlays are open on top of it.
    std::function<void()> frame = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::End();
        if (app.settingsWindowOpen) RenderSettingsWindow(&app, &app.settingsWindowOpen);
        if (app.aboutDialogOpen) RenderAboutDialog(&app, &app.aboutDialogOpen);
    };
};

TEST_F(SettingsWindow, ConnectionTestAgainstTheNode) {
    startNode();
    openWindow();
    click("swin_connection");
    click("test_connection");
    // The success toast carries the daemon version taken from the getinfo reply.
    EXPECT_EQ(lastToast(), "Connection successful!\nquorvexd version: 1000450");
    EXPECT_EQ(lastToastType(), NotificationType::Success);

    // A null getinfo reply makes the version read fail, and that failure is reported as an error
    // toast.
    node.call("sim_malformed", {"getinfo", "null"});
    click("test_connection");
    EXPECT_EQ(lastToast().rfind("Connection failed: ", 0), 0u) << lastToast();
    EXPECT_EQ(lastToastType(), NotificationType::Error);
}

// With no client the window shows its own message. A client that exists but never connected gives
// the client's "Not connected" error.
TEST_F(SettingsWindow, ConnectionTestWithoutAConnection) {
    openWindow();
    click("swin_connection");
    click("test_connection");
    EXPECT_EQ(lastToast(), util::tr("swin_rpc_client_not_initialized"));

    app.rpcClient = std::make_unique<rpc::RPCClient>();
    click("test_connection");
    EXPECT_EQ(lastToast(), "Connection failed: Not connected");
}

TEST_F(SettingsWindow, RescanReportsTheRangeOrTheFailure) {
    startNode();
    const int tip = node.call("getblockcount").get<int>();
    openWindow();
    click("swin_wallet");
    click("rescan");
    // The toast quotes the rescan reply's range, which here runs from 0 to the current block
    // count.
    EXPECT_EQ(lastToast(), "Rescan started from block 0 to " + std::to_string(tip));

    node.call("sim_malformed", {"rescan", "null"});
    click("rescan");
    EXPECT_EQ(lastToast().rfind("Rescan failed: ", 0), 0u) << lastToast();
    EXPECT_EQ(lastToastType(), NotificationType::Error);
}

TEST_F(SettingsWindow, WalletInfoNamesTheActiveWalletFile) {
    // The file name is appended straight onto this path, so the data directory string already ends
    // in a separator.
    const std::string dir = util::Platform::getDaemonDataDir();
    fs::create_directories(dir);
    std::ofstream(dir + "wallet-savings.dat") << std::string(2048, 'x');
    app.settings->active_wallet_file = "wallet-savings.dat";
    openWindow();
    click("swin_wallet");
    EXPECT_TRUE(drawn.count("wallet_size"));
    // The file size row only appears for a file that is there.
    app.settings->active_wallet_file = "missing.dat";
    imgui.runFrames(2, frame);
    EXPECT_TRUE(drawn.count("wallet_location"));
}

TEST_F(SettingsWindow, ClickOutsideKeepsEditsUnsavedForTheNextOpening) {
    openWindow();
    ASSERT_FALSE(settingsWindowState().useTor);
    settingsWindowState().useTor = true;
    std::strcpy(settingsWindowState().rpcPassword, "typed secret");
    // Clicking the scrim at (5, 5), outside the panel, closes the window without saving.
    imgui.click(ImVec2(5, 5), frame);  // on the scrim
    imgui.runFrames(2, frame);
    EXPECT_FALSE(app.settingsWindowOpen);
    EXPECT_EQ(settingsWindowState().rpcPassword[0], '\0') << "the password is wiped when the window closes";

    openWindow();
    EXPECT_TRUE(settingsWindowState().useTor) << "the edit waits for the next opening";
    // The file still holds false, so the held edit was never written; save then writes it and
    // closes the window.
    EXPECT_FALSE(fileJson().value("use_tor", true));
    click("swin_save");
    EXPECT_FALSE(app.settingsWindowOpen);
    EXPECT_TRUE(fileJson().value("use_tor", false));
    EXPECT_EQ(lastToast(), util::tr("swin_settings_saved"));
}

TEST_F(SettingsWindow, CancelReloadsTheSwitchesButKeepsTheChosenTheme) {
    openWindow();
    settingsWindowState().fetchPrices = false;
    // What choosing a theme does: stored at once, not in the saved id.
    app.settings->skin_id = "jade";
    ASSERT_TRUE(app.settings->save());
    click("swin_cancel");
    EXPECT_FALSE(app.settingsWindowOpen);
    // Cancel reloads the switches from the file, which undoes the fetchPrices edit.
    EXPECT_TRUE(settingsWindowState().fetchPrices);
    EXPECT_EQ(settingsWindowState().savedSkinId, "jade");
    EXPECT_EQ(fileJson().value("skin_id", std::string()), "jade");
}

TEST_F(SettingsWindow, SaveThatCannotWriteKeepsTheWindowOpen) {
    // A regular file in place of the folder makes writing the settings path fail.
    const fs::path blocker = fs::path(std::getenv("HOME")) / "not-a-folder";
    std::ofstream(blocker) << "x";
    app.settings->path = (blocker / "settings.json").string();
    openWindow();
    click("swin_save");
    // A failed save leaves the window open and names the path in an error toast.
    EXPECT_TRUE(app.settingsWindowOpen);
    EXPECT_EQ(lastToast(), std::string("Could not write ") + app.settings->path);
    EXPECT_EQ(lastToastType(), NotificationType::Error);
}

TEST_F(SettingsWindow, AboutShowsTheNodeRowsOnlyWhileConnected) {
    app.aboutDialogOpen = true;
    imgui.runFrames(4, frame);
    drawn.clear();
    imgui.runFrame(frame);
    EXPECT_TRUE(drawn.count("about_build_type"));
    EXPECT_FALSE(drawn.count("about_daemon")) << "disconnected goes straight to the credits";
    EXPECT_TRUE(drawn.count("about_credits"));

    startNode();
    // Six blocks from startNode plus 1228 gives the 1234 that the assert expects.
    node.call("sim_mine", {1228});
    node.call("sim_setpeers", {8});
    const json info = app.rpcClient->call("getinfo");
    // The dialog reads wallet state rather than calling the node, so these fields are filled by
    // hand from the RPC replies.
    app.walletState.connected = true;
    app.walletState.blocks = info.at("blocks").get<int>();
    app.walletState.peers.resize(app.rpcClient->call("getpeerinfo").size());
    ASSERT_EQ(app.walletState.blocks, 1234);
    drawn.clear();
    imgui.runFrames(4, frame);
    for (const char* row : {"about_daemon", "about_chain", "about_block_height", "about_connections"})
        EXPECT_TRUE(drawn.count(row)) << row;

    click("about_close");
    EXPECT_FALSE(app.aboutDialogOpen);
}

TEST(AboutDialog, BuildFactsComeFromTheBuild) {
    // The header's version macro must equal the version the linked library reports at run time.
    EXPECT_STREQ(IMGUI_VERSION, ImGui::GetVersion());
#ifdef NDEBUG
    EXPECT_STREQ(aboutBuildTypeKey(), "about_release");
#else
    EXPECT_STREQ(aboutBuildTypeKey(), "about_debug");
#endif
}

}  // namespace
}  // namespace quorvex::ui
