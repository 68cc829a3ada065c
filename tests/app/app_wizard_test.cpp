// The first-run wizard in a headless ImGui: the Appearance step's controls
// against the settings file they write, the theme list, and the restart.
#include "app/app.h"

#include "app/first_run_wizard_state.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "test_support.h"
#include "wizard_test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;

// The appearance values a case starts from, as read from the settings.
struct Start {
    // The defaults make up the case `{}`: low-spec off, blur 2, quality 2, effects on, opacity 0.8
    // and scanline on.
    bool lowSpec = false;
    float blur = 2.0f;
    int quality = 2;
    bool effects = true;
    float opacity = 0.8f;
    bool scanline = true;
};

// Each case gets a temporary HOME, an App and a headless ImGui harness. The App's effect hooks are
// replaced by recorders, so a test can see what the wizard applied live, apart from what it wrote
// to disk.
class WizardAppearance : public ::testing::Test {
public:
    void SetUp() override {
        // The built-in UI schema is loaded into its singleton before the wizard draws.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        // The state lives for the process; each case starts it afresh.
        FirstRunWizardState& st = firstRunWizardState();
        st.initialised = false;
        st.lowSpecSaved = false;
        // Scroll and measured heights are zeroed so that a previous case's layout does not size
        // this one.
        st.scrollOffset = 0.0f;
        st.contentHeight = 0.0f;
        st.appearanceCardMinHeight = 0.0f;
        st.bootstrapCardMinHeight = 0.0f;
        // Each hook appends its argument, so tests check the last value with back().
        app.effects.setLowSpecMode = [this](bool on) { lowSpecCalls.push_back(on); };
        app.effects.setBlurFromSlider = [this](float v) { blurCalls.push_back(v); };
        app.effects.setUiOpacity = [this](float v) { opacityCalls.push_back(v); };
        // Only the latest pair of arguments is kept.
        app.effects.setEffects = [this](bool enabled, bool suppressed) {
            effectsEnabled = enabled;
            effectsSuppressed = suppressed;
        };
        // The display is 1280x800, the same size as the Appearance screenshot.
        harness.setDisplaySize(ImVec2(1280.0f, 800.0f));
    }

    // Writes the start values to the settings file in the temporary HOME, so saved() later
    // compares against a known baseline. It then runs three frames so the controls are laid out
    // and their rects recorded before any click.
    void start(const Start& s) {
        app.settings = std::make_unique<Settings>();
        Settings& set = *app.settings;
        set.low_spec_mode = s.lowSpec;
        set.blur_multiplier = s.blur;
        set.acrylic_quality = s.quality;
        set.theme_effects_enabled = s.effects;
        set.ui_opacity = s.opacity;
        set.scanline_enabled = s.scanline;
        // window_opacity starts at 0.9 so that low-spec mode can be seen moving it to 1.0.
        set.window_opacity = 0.9f;
        ASSERT_TRUE(set.save());
        app.wizardPhase = WizardPhase::Appearance;
        harness.runFrames(3, ui);
    }

    ImVec2 centreOf(const std::string& id) const { return qt::wizardControlCentre(app, id); }
    void click(const std::string& id) {
        harness.click(centreOf(id), ui);
        // Two frames after the click let the wizard act on it and write the file.
        harness.runFrames(2, ui);
    }
    // Grabs the slider in the middle, drags to a fraction of its width, lets go.
    void drag(const std::string& id, float fraction) {
        // r is (min, max). The release point is min.x + width * fraction; for a slider spanning
        // 400 to 800, fraction 0 gives 400, and -0.2 gives 320, left of the slider.
        const auto& r = app.wizardControlRects.at(id);
        harness.moveMouse(centreOf(id), ui);
        harness.mouseDown(0, ui);
        harness.moveMouse(ImVec2(r.first.x + (r.second.x - r.first.x) * fraction, centreOf(id).y), ui);
        // One frame with the button held lets the drag take effect. The release is followed by two
        // frames, because the file is written on release.
        harness.runFrame(ui);
        harness.mouseUp(0, ui);
        harness.runFrames(2, ui);
    }
    // Reads the file at the default path, that is, what the wizard wrote, not the in-memory
    // app.settings.
    Settings saved() const {
        Settings s;
        EXPECT_TRUE(s.loadFrom(Settings::getDefaultPath()));
        return s;
    }

    // home and scopedHome are declared before app, so HOME points at the temporary directory
    // before App is built and is still set when App is destroyed.
    qt::TempDir home;
    qt::ScopedHome scopedHome{home.path()};
    App app;
    qt::ImGuiHarness harness;
    qt::ImGuiHarness::Ui ui = [this] { app.renderFirstRunWizard(); };
    std::vector<bool> lowSpecCalls;
    std::vector<float> blurCalls;
    std::vector<float> opacityCalls;
    bool effectsEnabled = false;
    // These start opposite to what a first frame with effects on should apply, so the first checks
    // of the low-spec test prove that setEffects was called.
    bool effectsSuppressed = true;
};

TEST_F(WizardAppearance, ActionsWriteTheSettingsFile) {
    struct Expect {
        bool lowSpec;
        float blur;
        bool acrylicEnabled;
        int quality;
        bool effects;
        float opacity;
        bool scanline;
    };
    struct Case {
        const char* what;
        Start start;
        std::function<void(WizardAppearance&)> act;
        Expect expect;
        WizardPhase phase;
    };
    // The expectations show that the wizard writes quality 1 whenever acrylic stays on, even from
    // a start of 2. It writes quality 0 with acrylic off when blur ends at 0. Opacity is kept
    // within 0.3 to 1.0, so a start of 1.4 is written as 1.0 and 0.1 as 0.3.
    const Case cases[] = {
        {"low-spec on then off brings the values back", {},
         [](WizardAppearance& t) {
             t.click("##wiz_lowspec");
             t.click("##wiz_lowspec");
         },
         {false, 2.0f, true, 1, true, 0.8f, true}, WizardPhase::Appearance},
        {"low-spec on puts everything off", {},
         [](WizardAppearance& t) { t.click("##wiz_lowspec"); },
         {true, 0.0f, false, 0, false, 1.0f, false}, WizardPhase::Appearance},
        {"low-spec off when it was on at start restores nothing", {true, 2.0f, 2, true, 0.8f, true},
         [](WizardAppearance& t) { t.click("##wiz_lowspec"); },
         {false, 2.0f, true, 1, true, 0.8f, true}, WizardPhase::Appearance},
        {"acrylic slider released at the left end is off", {},
         [](WizardAppearance& t) { t.drag("##wiz_blur", 0.0f); },
         {false, 0.0f, false, 0, true, 0.8f, true}, WizardPhase::Appearance},
        {"opacity slider released at the left end", {},
         [](WizardAppearance& t) { t.drag("##wiz_ui_opacity", -0.2f); },
         {false, 2.0f, true, 2, true, 0.3f, true}, WizardPhase::Appearance},
        {"untouched Continue writes quality 1 and a clamped opacity", {false, 2.0f, 2, true, 1.4f, true},
         [](WizardAppearance& t) { t.click("wiz_continue"); },
         {false, 2.0f, true, 1, true, 1.0f, true}, WizardPhase::BootstrapOffer},
        {"untouched Continue at level 0 writes quality 0", {false, 0.0f, 2, false, 0.1f, false},
         [](WizardAppearance& t) { t.click("wiz_continue"); },
         {false, 0.0f, false, 0, false, 0.3f, false}, WizardPhase::BootstrapOffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again for each case to reset the wizard state and rebind the hooks. The
        // recorded vectors are not cleared between cases, and this test does not read them.
        SetUp();
        start(c.start);
        c.act(*this);
        // The values are read back from disk, not from app.settings.
        const Settings s = saved();
        EXPECT_EQ(s.low_spec_mode, c.expect.lowSpec);
        EXPECT_NEAR(s.blur_multiplier, c.expect.blur, 1e-4);
        EXPECT_EQ(s.acrylic_enabled, c.expect.acrylicEnabled);
        EXPECT_EQ(s.acrylic_quality, c.expect.quality);
        EXPECT_EQ(s.theme_effects_enabled, c.expect.effects);
        EXPECT_NEAR(s.ui_opacity, c.expect.opacity, 1e-4);
        EXPECT_EQ(s.scanline_enabled, c.expect.scanline);
        // Only Continue moves the wizard on to BootstrapOffer; every other action leaves it on
        // Appearance.
        EXPECT_EQ(app.wizardPhase, c.phase);
    }
}

TEST_F(WizardAppearance, LowSpecSwitchesTheEffectsLiveAndSetsWindowOpacity) {
    start({});
    EXPECT_TRUE(effectsEnabled);  // applied from the settings in the first frame
    EXPECT_FALSE(effectsSuppressed);
    click("##wiz_lowspec");
    // The vector must not be empty before back() is read.
    ASSERT_FALSE(lowSpecCalls.empty());
    EXPECT_TRUE(lowSpecCalls.back());
    EXPECT_FALSE(effectsEnabled);
    EXPECT_TRUE(effectsSuppressed);
    ASSERT_FALSE(blurCalls.empty());
    // Low-spec mode sets blur to 0 and UI opacity to 1 live. It also raises the saved
    // window_opacity from 0.9 to 1.0.
    EXPECT_FLOAT_EQ(blurCalls.back(), 0.0f);
    EXPECT_FLOAT_EQ(opacityCalls.back(), 1.0f);
    EXPECT_FLOAT_EQ(saved().window_opacity, 1.0f);
}

TEST_F(WizardAppearance, DraggingOpacityIsLiveButWrittenOnRelease) {
    start({});
    const auto& r = app.wizardControlRects.at("##wiz_ui_opacity");
    harness.moveMouse(centreOf("##wiz_ui_opacity"), ui);
    harness.mouseDown(0, ui);
    // Moves the pointer to 2 px inside the slider's left edge, where the value is the lower bound
    // of 0.3 seen in the cases above.
    harness.moveMouse(ImVec2(r.first.x + 2.0f, centreOf("##wiz_ui_opacity").y), ui);
    harness.runFrame(ui);
    // The live hook already holds 0.3 while the button is still down.
    EXPECT_NEAR(opacityCalls.back(), 0.3f, 1e-4);
    EXPECT_NEAR(saved().ui_opacity, 0.8f, 1e-4);  // not yet
    harness.mouseUp(0, ui);
    harness.runFrames(2, ui);
    // After the release and two frames, the file holds the new value.
    EXPECT_NEAR(saved().ui_opacity, 0.3f, 1e-4);
}

TEST_F(WizardAppearance, RestartKeepsThePreviousAppearanceValues) {
    start({});
    // Low-spec mode is turned on, then Continue moves the wizard to BootstrapOffer.
    click("##wiz_lowspec");
    click("wiz_continue");
    ASSERT_EQ(app.wizardPhase, WizardPhase::BootstrapOffer);
    // Settings changed since: the restarted wizard still shows its own values.
    app.settings->low_spec_mode = false;
    // The restart puts the wizard back at Appearance and leaves the wallet not connected.
    app.restartWizard();
    EXPECT_EQ(app.wizardPhase, WizardPhase::Appearance);
    EXPECT_FALSE(app.walletState.connected);
    harness.runFrames(2, ui);
    // The wizard state still says low-spec, although the settings were set back to false before
    // the restart.
    EXPECT_TRUE(firstRunWizardState().lowSpec);
}

}  // namespace
}  // namespace quorvex
