// Clipboard auto-clear, payment URIs and the window shortcuts driven by
// simulated keys in a headless ImGui.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "../util/text_rules_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// Gathers the message of every entry in the singleton's notification history, so tests compare the
// whole sequence of toasts and not only the last one. The history outlives each test unless it is
// cleared, which is why SetUp clears it.
std::vector<std::string> toastTexts() {
    std::vector<std::string> out;
    for (const auto& h : ui::NotificationManager::instance().history()) out.push_back(h.message);
    return out;
}

// Each test gets a fresh App on a headless ImGui harness, with a UI clock that reads `now`.
// Deadlines therefore come from a value the test moves by hand, not from wall time.
class AppInFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ui::NotificationManager::instance().clearHistory();
        // The lambda captures this and reads now on every call, so later assignments to now take
        // effect without installing it again. now starts at 100.0, which is why a 45-second
        // deadline shows up as 145.0.
        app.setUiClockForTesting([this] { return now; });
    }
    // ImGui may return a null clipboard pointer. Mapping it to "" lets tests compare against an
    // empty string after a clear.
    std::string clipboard() const {
        const char* t = ImGui::GetClipboardText();
        return t ? t : "";
    }

    // Member order means the harness is built before app and destroyed after it.
    test::ImGuiHarness harness;
    double now = 100.0;
    App app;
};

// ---- Clipboard ----

TEST_F(AppInFrame, SecretIsClearedAfter45Seconds) {
    // Copying at now = 100 sets the deadline to 100 + 45 = 145 and stores a hash of the text. The
    // later check compares that hash against the live clipboard.
    app.copyToClipboardWithAutoClear("abandon ability able");
    EXPECT_EQ(clipboard(), "abandon ability able");
    EXPECT_EQ(app.clipboardHash, clipboardHash("abandon ability able"));
    EXPECT_DOUBLE_EQ(app.clipboardClearAt, 145.0);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Copied — clipboard auto-clears in 45s"});
    // The confirmation toast is checked for its 4-second lifetime as well as its text.
    EXPECT_FLOAT_EQ(ui::NotificationManager::instance().toasts().back().durationSec, 4.0f);

    // At 144.9 the deadline is not yet reached and the text stays. At exactly 145.0 it is cleared,
    // so reaching the deadline counts as expiry.
    now = 144.9;
    app.checkClipboardAutoClear();
    EXPECT_EQ(clipboard(), "abandon ability able");
    now = 145.0;
    app.checkClipboardAutoClear();
    EXPECT_EQ(clipboard(), "");
    // After a clear, both the hash and the deadline are back to zero, the state in which nothing
    // is pending.
    EXPECT_EQ(app.clipboardHash, 0u);
    EXPECT_EQ(app.clipboardClearAt, 0.0);
}

TEST_F(AppInFrame, TextCopiedByTheUserSinceIsLeftAlone) {
    app.copyToClipboardWithAutoClear("secret seed");
    // The user overwrites the clipboard before the deadline. The hash no longer matches, so the
    // check at 200 must keep the user's text while still dropping the pending clear.
    ImGui::SetClipboardText("zs1someaddress");
    now = 200.0;
    app.checkClipboardAutoClear();
    EXPECT_EQ(clipboard(), "zs1someaddress");
    EXPECT_EQ(app.clipboardHash, 0u) << "the pending clear is forgotten all the same";
    EXPECT_EQ(app.clipboardClearAt, 0.0);
}

TEST_F(AppInFrame, EmptyCopyCancelsAPendingClearSilently) {
    app.copyToClipboardWithAutoClear("secret");
    // History is cleared after the first copy so that only toasts raised by the empty copy would
    // be seen.
    ui::NotificationManager::instance().clearHistory();
    app.copyToClipboardWithAutoClear("");
    EXPECT_EQ(app.clipboardHash, 0u);
    EXPECT_EQ(app.clipboardClearAt, 0.0);
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(AppInFrame, SecondCopyReplacesHashAndDeadline) {
    app.copyToClipboardWithAutoClear("first");
    // The second copy at 120 moves the deadline to 120 + 45 = 165. The check at 150, which is past
    // the old 145, shows that the first deadline is gone.
    now = 120.0;
    app.copyToClipboardWithAutoClear("second");
    EXPECT_EQ(app.clipboardHash, clipboardHash("second"));
    EXPECT_DOUBLE_EQ(app.clipboardClearAt, 165.0);
    now = 150.0;
    app.checkClipboardAutoClear();
    EXPECT_EQ(clipboard(), "second");
    now = 165.0;
    app.checkClipboardAutoClear();
    EXPECT_EQ(clipboard(), "");
}

TEST_F(AppInFrame, ShutdownClearNeedsNoDeadline) {
    app.copyToClipboardWithAutoClear("secret");
    // The text is cleared at once, without waiting for clipboardClearAt, because the clipboard
    // still holds the copied text. The second call has nothing pending and leaves the user's text
    // alone.
    app.clearClipboardIfUnchanged();
    EXPECT_EQ(clipboard(), "");
    ImGui::SetClipboardText("kept");
    app.clearClipboardIfUnchanged();  // nothing pending
    EXPECT_EQ(clipboard(), "kept");
}

// ---- Payment URI ----

TEST_F(AppInFrame, PaymentUris) {
    // z is an address the URI parser accepts, as the first two cases prove by loading.
    const std::string z = test::saplingLike("zs");
    // For refused URIs, toast is only a required prefix of the message; only the loaded cases
    // match the whole text.
    struct Case {
        std::string uri;
        bool loaded;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {"qrvx:" + z, true, "Payment request loaded"},
        {"qrvx:" + z + "?amount=1.5&memo=rent&label=Bob", true, "Payment request loaded for 1.50000000 QRVX"},
        {"qrvx:notanaddress", false, "Invalid payment URI: Invalid address format"},
        {"bitcoin:1abc", false, "Invalid payment URI: "},
    };
    for (const auto& c : cases) {
        // Notifications, the pending request and the page are reset for each case, so each URI is
        // judged on its own. Starting on Overview makes a switch to Send visible.
        ui::NotificationManager::instance().clearHistory();
        app.pendingPaymentRequest = {};
        app.currentPage = NavPage::Overview;
        app.handlePaymentUri(c.uri);
        const auto& h = ui::NotificationManager::instance().history();
        // Every URI, loaded or refused, must raise exactly one notification.
        ASSERT_EQ(h.size(), 1u) << c.uri;
        if (c.loaded) {
            EXPECT_EQ(h.back().message, c.toast) << c.uri;
        } else {
            // rfind(text, 0) == 0 is a starts-with test.
            EXPECT_EQ(h.back().message.rfind(c.toast, 0), 0u) << c.uri << " -> " << h.back().message;
        }
        EXPECT_EQ(h.back().type, c.loaded ? ui::NotificationType::Info : ui::NotificationType::Error) << c.uri;
        EXPECT_EQ(app.pendingPaymentRequest.present, c.loaded) << c.uri;
        EXPECT_EQ(app.currentPage, c.loaded ? NavPage::Send : NavPage::Overview) << c.uri;
    }
    // The URI is loaded again after the loop to inspect the parsed fields. The toast showed the
    // amount with eight decimals, while the request stores 1.5 as a double.
    app.handlePaymentUri("qrvx:" + z + "?amount=1.5&memo=rent&label=Bob");
    EXPECT_EQ(app.pendingPaymentRequest.address, z);
    EXPECT_DOUBLE_EQ(app.pendingPaymentRequest.amount, 1.5);
    EXPECT_EQ(app.pendingPaymentRequest.memo, "rent");
    EXPECT_EQ(app.pendingPaymentRequest.label, "Bob");

    // A refused URI leaves the pending request as it was.
    app.handlePaymentUri("nonsense");
    EXPECT_TRUE(app.pendingPaymentRequest.present);
    EXPECT_EQ(app.pendingPaymentRequest.address, z);
}

// ---- Shortcuts ----

// Records the effects switches the shortcuts flip.
struct FakeEffects {
    bool lowSpec = false;
    bool enabled = true;
    bool suppressed = false;
    float blur = -1.0f;
    float opacity = -1.0f;
    // Builds an AppEffectsControl whose callbacks capture this and read or write the fields above.
    // Each call from the App can then be checked after a key press.
    AppEffectsControl control() {
        AppEffectsControl c;
        c.lowSpecMode = [this] { return lowSpec; };
        c.setLowSpecMode = [this](bool on) { lowSpec = on; };
        c.effectsEnabled = [this] { return enabled; };
        // The two flags are kept separately, so tests can see the effects both turned off and
        // marked suppressed.
        c.setEffects = [this](bool e, bool s) {
            enabled = e;
            suppressed = s;
        };
        c.setBlurFromSlider = [this](float v) { blur = v; };
        c.setUiOpacity = [this](float v) { opacity = v; };
        return c;
    }
};

// Each frame draws a window, optionally with a text field, and then calls handleGlobalShortcuts.
// Simulated keys therefore reach the shortcuts through ImGui's normal input handling.
class Shortcuts : public AppInFrame {
protected:
    void SetUp() override {
        AppInFrame::SetUp();
        app.effects = fx.control();
        app.settings = std::make_unique<Settings>();
        // ui_ is stored so that press and startTyping replay the same frame function the setup
        // ran.
        ui_ = [this] {
            ImGui::Begin("main");
            if (typing) {
                // Keyboard focus is requested only on the first frame the field is drawn; focused
                // records that it was done.
                if (!focused) ImGui::SetKeyboardFocusHere();
                focused = true;
                ImGui::InputText("field", buf, sizeof(buf));
            }
            ImGui::End();
            app.handleGlobalShortcuts();
        };
        harness.runFrames(2, ui_);
    }
    void press(ImGuiKey key, ImGuiKeyChord mods = 0) { harness.pressKey(key, ui_, mods); }
    void startTyping() {
        typing = true;
        // After three frames with the focused field, ImGui must report WantTextInput. The typing
        // tests depend on that state.
        harness.runFrames(3, ui_);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    }

    FakeEffects fx;
    bool typing = false;
    bool focused = false;
    char buf[32] = {};
    test::ImGuiHarness::Ui ui_;
};

// Ctrl+Comma opens Settings both with no field focused and while text is being typed.
TEST_F(Shortcuts, CtrlCommaOpensSettingsEvenWhileTyping) {
    press(ImGuiKey_Comma, ImGuiMod_Ctrl);
    EXPECT_EQ(app.currentPage, NavPage::Settings);
    app.currentPage = NavPage::Overview;
    startTyping();
    press(ImGuiKey_Comma, ImGuiMod_Ctrl);
    EXPECT_EQ(app.currentPage, NavPage::Settings);
}

TEST_F(Shortcuts, F5RefreshesWithAnyModifiers) {
    // Loops over no modifiers, Ctrl, and Ctrl+Shift. The cast gives the braced list one element
    // type, since Ctrl|Shift is already an int.
    for (ImGuiKeyChord mods : {0, static_cast<int>(ImGuiMod_Ctrl), ImGuiMod_Ctrl | ImGuiMod_Shift}) {
        app.addressRefreshRequested = false;
        app.fullTransactionRefreshRequested = false;
        // lastTransactionCount is set to 7 so that F5 resetting it to -1 can be seen.
        app.lastTransactionCount = 7;
        press(ImGuiKey_F5, mods);
        EXPECT_TRUE(app.addressRefreshRequested) << mods;
        EXPECT_TRUE(app.fullTransactionRefreshRequested) << mods;
        EXPECT_EQ(app.lastTransactionCount, -1) << mods;
    }
    // F5 still triggers a full refresh while a field has focus, unlike the arrow shortcuts.
    startTyping();
    app.fullTransactionRefreshRequested = false;
    press(ImGuiKey_F5);
    EXPECT_TRUE(app.fullTransactionRefreshRequested);
}

TEST_F(Shortcuts, CtrlDownTogglesThemeEffects) {
    // The first Ctrl+Down turns effects off with suppressed set, stores false in settings and
    // toasts. The second press reverses all three, and the settings file must then exist at the
    // default path.
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl);
    EXPECT_FALSE(fx.enabled);
    EXPECT_TRUE(fx.suppressed);
    EXPECT_FALSE(app.settings->theme_effects_enabled);
    EXPECT_EQ(toastTexts().back(), "Theme effects disabled");
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl);
    EXPECT_TRUE(fx.enabled);
    EXPECT_FALSE(fx.suppressed);
    EXPECT_TRUE(app.settings->theme_effects_enabled);
    EXPECT_EQ(toastTexts().back(), "Theme effects enabled");
    EXPECT_TRUE(fs::exists(Settings::getDefaultPath())) << "saved";
}

TEST_F(Shortcuts, CtrlShiftDownTogglesLowSpecOnly) {
    // Values other than the defaults let the second press prove it restores blur, opacity and
    // effects from settings.
    app.settings->blur_multiplier = 0.7f;
    app.settings->ui_opacity = 0.6f;
    app.settings->theme_effects_enabled = true;

    // Turning low-spec on forces blur 0, opacity 1, effects off and suppressed, and window_opacity
    // 1, and raises only the low-spec toast.
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
    EXPECT_TRUE(fx.lowSpec);
    EXPECT_EQ(fx.blur, 0.0f);
    EXPECT_EQ(fx.opacity, 1.0f);
    EXPECT_FALSE(fx.enabled);
    EXPECT_TRUE(fx.suppressed);
    EXPECT_TRUE(app.settings->low_spec_mode);
    EXPECT_EQ(app.settings->window_opacity, 1.0f);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Low-spec mode enabled"}) << "theme effects not toggled as well";

    // Turning low-spec off restores blur 0.7 and opacity 0.6 from settings and re-enables effects
    // because theme_effects_enabled is true.
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
    EXPECT_FALSE(fx.lowSpec);
    EXPECT_FLOAT_EQ(fx.blur, 0.7f);
    EXPECT_FLOAT_EQ(fx.opacity, 0.6f);
    EXPECT_TRUE(fx.enabled);
    EXPECT_FALSE(fx.suppressed);
    EXPECT_FALSE(app.settings->low_spec_mode);
    EXPECT_EQ(toastTexts().back(), "Low-spec mode disabled");
}

TEST_F(Shortcuts, LowSpecWorksWithoutSettings) {
    // With settings gone, the low-spec toggle must still flip the effects switch in both
    // directions.
    app.settings.reset();
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
    EXPECT_TRUE(fx.lowSpec);
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
    EXPECT_FALSE(fx.lowSpec);
}

TEST_F(Shortcuts, ArrowsChangeNothingWhileTyping) {
    // While a field has focus, none of the Ctrl+arrow chords change effects, low-spec or the
    // background, and no toast appears.
    startTyping();
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl);
    press(ImGuiKey_DownArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
    press(ImGuiKey_UpArrow, ImGuiMod_Ctrl);
    press(ImGuiKey_RightArrow, ImGuiMod_Ctrl);
    EXPECT_TRUE(fx.enabled);
    EXPECT_FALSE(fx.lowSpec);
    EXPECT_FALSE(app.settings->gradient_background);
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(Shortcuts, PlainArrowsDoNothing) {
    // Arrows without Ctrl raise no toast and leave the page on Overview.
    press(ImGuiKey_DownArrow);
    press(ImGuiKey_UpArrow);
    press(ImGuiKey_LeftArrow);
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(app.currentPage, NavPage::Overview);
}

// A small skin catalogue in a scratch program folder.
class SkinShortcuts : public Shortcuts {
protected:
    // Writes alpha.toml and beta.toml under res/themes in a temporary folder, then points the skin
    // manager at that folder. It loads the built-in UI schema, refreshes the catalogue, and
    // records every background the image callback receives.
    void SetUp() override {
        Shortcuts::SetUp();
        const fs::path themes = root.path() / "res" / "themes";
        fs::create_directories(themes);
        for (const char* id : {"alpha", "beta"}) {
            test::writeFile(themes / (std::string(id) + ".toml"),
                            std::string("[theme]\nname = \"") + id +
                                "\"\ndark = true\n[theme.palette]\n--primary = \"#336699\"\n--background = \"#000000\"\n");
        }
        ui::SkinManager::setProgramDirOverride(root.str());
        ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
        skins().refresh();
        images.clear();
        skins().setImageCallback([this](const std::string& bg, const std::string&) { images.push_back(bg); });
    }
    // The skin manager is process-wide, so its callback, active skin and folder override are put
    // back for later tests.
    void TearDown() override {
        skins().setImageCallback({});
        skins().setActiveSkin("quorvex");
        ui::SkinManager::setProgramDirOverride("");
    }
    static ui::SkinManager& skins() { return ui::SkinManager::instance(); }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& s : skins().skins()) out.push_back(s.id);
        return out;
    }

    test::TempDir root;
    std::vector<std::string> images;
};

TEST_F(SkinShortcuts, CtrlArrowsCycleTheSkinsAndWrap) {
    const std::vector<std::string> list = ids();
    ASSERT_EQ(list.size(), 3u);  // the base theme and the two files
    // Starting from the middle entry lets both directions be checked before wrapping.
    ASSERT_TRUE(skins().setActiveSkin(list[1]));

    press(ImGuiKey_LeftArrow, ImGuiMod_Ctrl);
    EXPECT_EQ(skins().activeSkinId(), list[0]);
    EXPECT_EQ(app.settings->skin_id, list[0]);
    EXPECT_EQ(toastTexts().back(), "Theme: " + skins().findById(list[0])->name);

    ASSERT_TRUE(skins().setActiveSkin(list[1]));
    // From index 1, Right goes to 2, a second Right wraps to 0, and Left then wraps back to 2.
    press(ImGuiKey_RightArrow, ImGuiMod_Ctrl);
    EXPECT_EQ(skins().activeSkinId(), list[2]);
    press(ImGuiKey_RightArrow, ImGuiMod_Ctrl);
    EXPECT_EQ(skins().activeSkinId(), list[0]) << "wraps to the first";
    press(ImGuiKey_LeftArrow, ImGuiMod_Ctrl);
    EXPECT_EQ(skins().activeSkinId(), list[2]) << "wraps to the last";

    // A fresh Settings read from disk must hold the last skin, so each switch was saved.
    Settings stored;
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.skin_id, list[2]);
}

TEST_F(SkinShortcuts, CtrlUpTogglesTheSimpleBackground) {
    ASSERT_TRUE(skins().setActiveSkin("alpha"));
    // The list is cleared after activating alpha, so only callbacks caused by the toggle are
    // counted.
    images.clear();
    press(ImGuiKey_UpArrow, ImGuiMod_Ctrl);
    EXPECT_TRUE(app.settings->gradient_background);
    EXPECT_TRUE(skins().gradientMode());
    EXPECT_EQ(images.size(), 1u) << "the skin's images were applied again";
    EXPECT_EQ(toastTexts().back(), "Simple background enabled");
    press(ImGuiKey_UpArrow, ImGuiMod_Ctrl);
    EXPECT_FALSE(app.settings->gradient_background);
    EXPECT_FALSE(skins().gradientMode());
    EXPECT_EQ(toastTexts().back(), "Simple background disabled");
}

}  // namespace
}  // namespace quorvex
