// The settings page: its rules by tables, loading and saving the edit copy
// (values written elsewhere survive a page save), low-spec mode followed
// while the page is open, the Appearance tab's sliders and the tab bar's
// wrapping, in a headless ImGui.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "../harness/imgui_harness.h"
#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/settings/settings_appearance_tab.h"
#include "ui/pages/settings/settings_page.h"
#include "ui/pages/settings/settings_page_rules.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace rules = quorvex::ui::settings_rules;

// ---- rules ----

TEST(SettingsPageRules, SliderValuesSnapAndShowTheirText) {
    // Each case gives one input and what the two snaps return. The font-scale results fit steps of
    // 0.05 within 1.0..1.5 (1.23 goes to 1.25, 1.22 to 1.20, 0.9 up to 1.0, 1.7 down to 1.5). Blur
    // keeps its value within 0..1.25, clamps out-of-range input, and treats 0.03 as off while 0.05
    // stays.
    struct Case {
        float in;
        float fontScale;
        float blur;
    };
    const Case cases[] = {
        {1.23f, 1.25f, 1.23f}, {1.22f, 1.20f, 1.22f}, {0.9f, 1.0f, 0.9f}, {1.7f, 1.5f, 1.25f},
        {0.03f, 1.0f, 0.0f},   {0.05f, 1.0f, 0.05f},  {-0.2f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(rules::snapFontScale(c.in), c.fontScale) << c.in;
        EXPECT_FLOAT_EQ(rules::snapBlur(c.in), c.blur) << c.in;
    }
    // sliderText shows value as a percentage of max, rounded: 0.5 of 1.25 is 40%, and 0.426 of 1.0
    // is 43%. A value near zero shows the off text when one is given; with nullptr, zero reads
    // "0%".
    EXPECT_EQ(rules::sliderText(0.005f, 1.25f, "Off"), "Off");
    EXPECT_EQ(rules::sliderText(1.25f, 1.25f, "Off"), "100%");
    EXPECT_EQ(rules::sliderText(0.5f, 1.25f, "Off"), "40%");
    EXPECT_EQ(rules::sliderText(0.0f, 1.0f, nullptr), "0%") << "no off text for the opacities";
    EXPECT_EQ(rules::sliderText(0.426f, 1.0f, "Off"), "43%");
}

// The pills are laid out with height 30 and gap 6, so each row is 36 apart. In one row the x
// positions are 0, 100+6=106 and 106+80+6=192, and the last pill ends at 192+120=312. Any width
// under 312 pushes the third pill to the next row.
TEST(SettingsPageRules, PillsWrapWhenTheyWouldCrossTheEdge) {
    const std::vector<float> widths = {100, 80, 120};
    struct Case {
        float avail;
        int rows;
        std::vector<float> xs;
        std::vector<float> ys;
    };
    const Case cases[] = {
        {400, 1, {0, 106, 192}, {0, 0, 0}},
        {312, 1, {0, 106, 192}, {0, 0, 0}},  // the last pill ends exactly at the edge
        {311, 2, {0, 106, 0}, {0, 0, 36}},
        {150, 3, {0, 0, 0}, {0, 36, 72}},
        {50, 3, {0, 0, 0}, {0, 36, 72}},  // too wide pills get a row each
    };
    for (const Case& c : cases) {
        const rules::PillBar bar = rules::layoutPills(widths, 30, c.avail, 6);
        EXPECT_EQ(bar.rows, c.rows) << c.avail;
        ASSERT_EQ(bar.places.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(bar.places[i].x, c.xs[i]) << c.avail << " pill " << i;
            EXPECT_FLOAT_EQ(bar.places[i].y, c.ys[i]) << c.avail << " pill " << i;
        }
        // The bar's height is full rows of 36 plus one last pill of 30, with no trailing gap. For
        // example, 3 rows give 2*36+30=102.
        EXPECT_FLOAT_EQ(bar.height, static_cast<float>(c.rows - 1) * 36.0f + 30.0f) << c.avail;
    }
    // With no pills there are no rows.
    EXPECT_EQ(rules::layoutPills({}, 30, 100, 6).rows, 0);
}

// comboColumns(inner, gap 8, dp) uses two columns once inner reaches 460*dp, each (inner-8)/2
// wide: 800 gives 396 and 460 gives 226. At dp 1.5 the threshold is 690, so 600 stays one column.
// A single column is never narrower than 160, even inside a 100-wide area.
TEST(SettingsPageRules, ComboRowsTakeTwoColumnsFrom460Dp) {
    struct Case {
        float inner;
        float dp;
        int count;
        float width;
    };
    const Case cases[] = {
        {800, 1.0f, 2, 396}, {460, 1.0f, 2, 226}, {459, 1.0f, 1, 459}, {600, 1.5f, 1, 600}, {100, 1.0f, 1, 160},
    };
    for (const Case& c : cases) {
        const rules::ComboColumns cols = rules::comboColumns(c.inner, 8, c.dp);
        EXPECT_EQ(cols.count, c.count) << c.inner;
        EXPECT_FLOAT_EQ(cols.width, c.width) << c.inner;
    }
}

// The refresh button beside the Theme list: a theme's width of minus a
// window once widened the list past the window, one of a window's width left
// the list a pixel.
TEST(SettingsPageRules, TheRefreshButtonLeavesTheThemeListItsRoom) {
    // Per the cases, the button width is the wanted width held between the label width and a third
    // of the column (1280 gives 396/3=132, while -1280 and 0 give the label's 70). A negative
    // column gives 0.
    struct Case {
        float wanted, label, column, width;
    };
    const Case cases[] = {
        {90, 70, 396, 90},  // the built-in width
        {1280, 70, 396, 132}, {-1280, 70, 396, 70}, {0, 70, 396, 70}, {90, 70, -5, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(rules::refreshButtonWidth(c.wanted, c.label, c.column), c.width) << c.wanted << " " << c.column;
}

// ---- the edit copy ----

// What the page applies live, recorded.
struct FakeEffects {
    bool lowSpec = false;
    bool effects = true;
    std::vector<float> blur;
    std::vector<float> uiOpacity;
    std::vector<float> noise;

    // The lambdas capture this, so fx must outlive any frame that reaches app.effects.
    // effectsSuppressed is always the inverse of effects, and setEffects ignores its second flag.
    void install(App& app) {
        app.effects.lowSpecMode = [this] { return lowSpec; };
        app.effects.setLowSpecMode = [this](bool on) { lowSpec = on; };
        app.effects.effectsEnabled = [this] { return effects; };
        app.effects.effectsSuppressed = [this] { return !effects; };
        app.effects.setEffects = [this](bool on, bool) { effects = on; };
        app.effects.setBlurFromSlider = [this](float v) { blur.push_back(v); };
        app.effects.setUiOpacity = [this](float v) { uiOpacity.push_back(v); };
        app.effects.setNoiseOpacity = [this](float v) { noise.push_back(v); };
    }
};

// A fresh Settings loaded from storage, so a check sees only what was actually saved and not the
// in-memory app.settings.
Settings fromFile() {
    Settings s;
    s.load();
    return s;
}

class SettingsPage : public ::testing::Test {
protected:
    // SetUp loads the built-in schema and layout tokens at scale 1, then clears overlay, page and
    // font globals. It saves default Settings so that each test starts from a file that holds
    // default values.
    void SetUp() override {
        UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "settings-page-test");
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        resetSettingsPageState();
        userFontScale = 1.0f;
        atlasScale = 1.0f;
        fontAtlasRebuildRequested = false;
        app.settings = std::make_unique<Settings>();
        app.settings->save();
        fx.install(app);
    }
    // These are globals shared across tests, so a test that changed them cannot leak into the next
    // one.
    void TearDown() override {
        resetSettingsPageState();
        userFontScale = 1.0f;
        fontAtlasRebuildRequested = false;
    }

    // The page fills the harness display, so a change to the display size also resizes the page.
    void page() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(imgui.displaySize());
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration);
        RenderSettingsPage(&app);
        ImGui::End();
    }
    test::ImGuiHarness::Ui ui() {
        return [this] { page(); };
    }

    // Where a slider's grab centre sits for value in lo..hi.
    static ImVec2 sliderPoint(ImVec2 min, ImVec2 max, float value, float lo, float hi) {
        // The track is the slider's width less 2 px at each end and one grab width, and the
        // value's fraction of lo..hi is placed along it. For example, with a slider 0..204 wide
        // and a grab of 10, usable is 190, and 1.23 in 1..1.5 lands at 2+5+0.46*190 = 94.4.
        const float grab = ImGui::GetStyle().GrabMinSize;
        const float usable = max.x - min.x - 4.0f - grab;
        return ImVec2(min.x + 2.0f + grab * 0.5f + (value - lo) / (hi - lo) * usable, (min.y + max.y) * 0.5f);
    }

    test::ImGuiHarness imgui;
    App app;
    FakeEffects fx;
};

// The page's load step cleans each value: blur 3.0 is clamped to 1.25, the unknown language "xx"
// falls back to index 0, the 300-character URL is cut to 255 and font scale 1.7 is clamped to 1.5.
// The following save writes those cleaned values, with the language stored as the first available
// one.
TEST_F(SettingsPage, LoadCleansValuesAndTheNextSaveWritesThem) {
    Settings& s = *app.settings;
    s.blur_multiplier = 3.0f;
    s.language = "xx";
    s.tx_explorer_url = std::string(300, 'u');
    s.font_scale = 1.7f;
    s.fetch_prices = false;
    loadSettingsPageState(&s);
    const SettingsPageState& p = settingsPageState();
    EXPECT_TRUE(p.loaded);
    // The blur is clamped to 1.25, and acrylic reads as on with that non-zero blur.
    EXPECT_FLOAT_EQ(p.blur, 1.25f);
    EXPECT_TRUE(p.acrylicEnabled);
    EXPECT_EQ(p.languageIndex, 0);
    EXPECT_EQ(std::string(p.txExplorerUrl).size(), 255u);
    EXPECT_FLOAT_EQ(p.fontScale, 1.5f);
    EXPECT_FALSE(p.fetchPrices);

    saveSettingsPageState(&s);
    const Settings saved = fromFile();
    EXPECT_FLOAT_EQ(saved.blur_multiplier, 1.25f);
    EXPECT_EQ(saved.acrylic_quality, 1);
    EXPECT_EQ(saved.language, util::I18n::instance().getAvailableLanguages().front().first);
    EXPECT_EQ(saved.tx_explorer_url, std::string(255, 'u'));
    EXPECT_FLOAT_EQ(saved.font_scale, 1.5f);
    EXPECT_FALSE(saved.fetch_prices);
}

// The first frame that draws the page loads it and pushes each visual value to the effects once.
// The font scale goes straight into userFontScale and also requests an atlas rebuild.
TEST_F(SettingsPage, LoadAppliesTheVisualValuesLive) {
    Settings& s = *app.settings;
    s.blur_multiplier = 0.5f;
    s.ui_opacity = 0.7f;
    s.noise_opacity = 0.25f;
    s.theme_effects_enabled = false;
    s.font_scale = 1.2f;
    imgui.runFrame(ui());
    ASSERT_EQ(fx.blur.size(), 1u);
    EXPECT_FLOAT_EQ(fx.blur[0], 0.5f);
    EXPECT_EQ(fx.uiOpacity, std::vector<float>{0.7f});
    EXPECT_EQ(fx.noise, std::vector<float>{0.25f});
    EXPECT_FALSE(fx.effects);
    EXPECT_FLOAT_EQ(userFontScale, 1.2f);
    EXPECT_TRUE(fontAtlasRebuildRequested);
}

// The page's effects hook is set only around the load, so its live calls reach fx. It is set back
// to nullptr afterward, as it is outside a page frame.
TEST_F(SettingsPage, LoadingInLowSpecModeKeepsTheEffectsOff) {
    Settings& s = *app.settings;
    s.low_spec_mode = true;
    s.blur_multiplier = 0.5f;
    s.ui_opacity = 0.6f;
    s.theme_effects_enabled = true;
    setSettingsPageEffects(&app.effects);
    loadSettingsPageState(&s);
    setSettingsPageEffects(nullptr);
    // Live, the look stays plain; the copy holds what is stored, with no
    // backup, as the user has switched nothing.
    EXPECT_EQ(fx.blur, std::vector<float>{0.0f});
    EXPECT_EQ(fx.uiOpacity, std::vector<float>{1.0f});
    EXPECT_FALSE(fx.effects);
    const SettingsPageState& p = settingsPageState();
    EXPECT_FLOAT_EQ(p.blur, 0.5f);
    EXPECT_FLOAT_EQ(p.uiOpacity, 0.6f);
    EXPECT_TRUE(p.themeEffects);
    EXPECT_FALSE(p.lowSpecBackup.valid);
}

// Opened in low-spec mode, a save of an unrelated control writes none of the
// effect values, and after a restart they are all as stored; switching
// low-spec off then shows them.
TEST_F(SettingsPage, OpeningInLowSpecModeNeverRewritesTheStoredEffects) {
    // The values are saved first, so the file holds them before the page ever opens in low-spec
    // mode.
    Settings& s = *app.settings;
    s.low_spec_mode = true;
    s.blur_multiplier = 0.5f;
    s.ui_opacity = 0.6f;
    s.window_opacity = 0.7f;
    s.theme_effects_enabled = true;
    s.scanline_enabled = true;
    s.reduce_motion = false;
    s.save();

    imgui.runFrame(ui());
    SettingsPageState& p = settingsPageState();
    ASSERT_TRUE(p.lowSpecMode);
    // consoleScanlines is the live console flag, and low-spec keeps it off even though scanlines
    // are stored as on.
    EXPECT_FALSE(consoleScanlines);
    p.reduceMotion = true;
    saveSettingsPageState(&s);

    // The next start reads the file again.
    resetSettingsPageState();
    Settings restarted = fromFile();
    EXPECT_TRUE(restarted.reduce_motion);
    EXPECT_TRUE(restarted.low_spec_mode);
    EXPECT_FLOAT_EQ(restarted.blur_multiplier, 0.5f);
    EXPECT_FLOAT_EQ(restarted.ui_opacity, 0.6f);
    EXPECT_FLOAT_EQ(restarted.window_opacity, 0.7f);
    EXPECT_TRUE(restarted.theme_effects_enabled);
    EXPECT_TRUE(restarted.scanline_enabled);
    loadSettingsPageState(&restarted);
    EXPECT_FLOAT_EQ(p.blur, 0.5f);
    EXPECT_FLOAT_EQ(p.uiOpacity, 0.6f);
    EXPECT_FLOAT_EQ(p.windowOpacity, 0.7f);
    EXPECT_TRUE(p.themeEffects);
    EXPECT_TRUE(p.consoleScanline);

    setSettingsPageEffects(&app.effects);
    // Leaving low-spec both applies the stored look live and saves, as the reload from file below
    // shows.
    applySettingsLowSpecSwitch(false, &restarted);
    setSettingsPageEffects(nullptr);
    EXPECT_FALSE(fx.lowSpec);
    EXPECT_FLOAT_EQ(fx.blur.back(), 0.5f);
    EXPECT_FLOAT_EQ(fx.uiOpacity.back(), 0.6f);
    EXPECT_TRUE(fx.effects);
    EXPECT_TRUE(consoleScanlines);
    const Settings saved = fromFile();
    EXPECT_FALSE(saved.low_spec_mode);
    EXPECT_FLOAT_EQ(saved.blur_multiplier, 0.5f);
    EXPECT_FLOAT_EQ(saved.window_opacity, 0.7f);
}

// A page save writes only what the page changed. The page's copy still says fetch_prices is true,
// yet the other writer's false survives.
TEST_F(SettingsPage, ValuesWrittenElsewhereSurviveAPageSaveAndShowOnReentry) {
    Settings& s = *app.settings;
    s.fetch_prices = true;
    s.auto_shield = true;
    imgui.runFrame(ui());
    SettingsPageState& p = settingsPageState();
    ASSERT_TRUE(p.fetchPrices);

    // Held on the page, then another screen writes its own key.
    p.useTor = true;
    s.fetch_prices = false;
    s.save();
    saveSettingsPageState(&s);
    Settings saved = fromFile();
    EXPECT_FALSE(saved.fetch_prices) << "the other writer's value stays";
    EXPECT_TRUE(saved.use_tor) << "the page's held change is written";

    // Written elsewhere while another page is shown; re-entering reads it.
    imgui.runFrame();
    s.reduce_motion = true;
    s.save();
    imgui.runFrame();
    imgui.runFrame(ui());
    EXPECT_FALSE(p.fetchPrices);
    EXPECT_TRUE(p.reduceMotion);

    // A change made on the page is kept over a value written meanwhile.
    p.autoShield = false;
    imgui.runFrame();
    s.auto_shield = true;
    imgui.runFrame(ui());
    EXPECT_FALSE(p.autoShield);
    saveSettingsPageState(&s);
    saved = fromFile();
    EXPECT_FALSE(saved.auto_shield);
    EXPECT_FALSE(saved.fetch_prices);
}

// Blur, both opacities, scanlines and theme effects are given distinct non-default values, so that
// restoring them from the backup can be checked field by field.
TEST_F(SettingsPage, LowSpecSwitchedElsewhereIsFollowedAndUndone) {
    Settings& s = *app.settings;
    s.blur_multiplier = 0.6f;
    s.ui_opacity = 0.5f;
    s.window_opacity = 0.8f;
    s.scanline_enabled = true;
    s.theme_effects_enabled = true;
    imgui.runFrame(ui());
    SettingsPageState& p = settingsPageState();
    ASSERT_FALSE(p.lowSpecMode);

    // A hot key: the service switches, then the effects go off.
    fx.lowSpec = true;
    fx.effects = false;
    imgui.runFrame(ui());
    EXPECT_TRUE(p.lowSpecMode);
    EXPECT_FLOAT_EQ(p.blur, 0.0f);
    EXPECT_FALSE(p.acrylicEnabled);
    EXPECT_FLOAT_EQ(p.uiOpacity, 1.0f);
    EXPECT_FLOAT_EQ(p.windowOpacity, 1.0f);
    EXPECT_FALSE(p.consoleScanline);
    EXPECT_FALSE(p.themeEffects);

    // Switching back restores each value held before the switch.
    fx.lowSpec = false;
    fx.effects = true;
    imgui.runFrame(ui());
    EXPECT_FALSE(p.lowSpecMode);
    EXPECT_FLOAT_EQ(p.blur, 0.6f);
    EXPECT_TRUE(p.acrylicEnabled);
    EXPECT_FLOAT_EQ(p.uiOpacity, 0.5f);
    EXPECT_FLOAT_EQ(p.windowOpacity, 0.8f);
    EXPECT_TRUE(p.consoleScanline);
    EXPECT_TRUE(p.themeEffects);
}

// With no backup, the values come from the stored Settings after cleaning, so blur 2.0 is clamped
// to 1.25 and acrylic follows it.
TEST_F(SettingsPage, LowSpecLeftWithoutABackupTakesTheStoredValues) {
    SettingsPageState p;
    p.lowSpecMode = true;
    Settings s;
    s.blur_multiplier = 2.0f;
    s.ui_opacity = 0.4f;
    s.theme_effects_enabled = false;
    syncSettingsPageLowSpec(p, false, &s);
    EXPECT_FALSE(p.lowSpecMode);
    EXPECT_FLOAT_EQ(p.blur, 1.25f);
    EXPECT_TRUE(p.acrylicEnabled);
    EXPECT_FLOAT_EQ(p.uiOpacity, 0.4f);
    EXPECT_FALSE(p.themeEffects);
}

// The clear drops the value pushed by the first frame's load, so only the switch's own pushes are
// counted.
TEST_F(SettingsPage, LowSpecCheckboxSwitchesTheServiceAndSaves) {
    app.settings->blur_multiplier = 0.4f;
    imgui.runFrame(ui());
    fx.blur.clear();
    // As inside the page's frame.
    setSettingsPageEffects(&app.effects);
    // The switch saves at once and pushes blur 0. Switching off again pushes the stored 0.4 back.
    applySettingsLowSpecSwitch(true, app.settings.get());
    EXPECT_TRUE(fx.lowSpec);
    EXPECT_FALSE(fx.effects);
    EXPECT_EQ(fx.blur, std::vector<float>{0.0f});
    Settings saved = fromFile();
    EXPECT_TRUE(saved.low_spec_mode);

    applySettingsLowSpecSwitch(false, app.settings.get());
    EXPECT_FALSE(fx.lowSpec);
    EXPECT_TRUE(fx.effects);
    EXPECT_FLOAT_EQ(fx.blur.back(), 0.4f);
    saved = fromFile();
    EXPECT_FALSE(saved.low_spec_mode);
    EXPECT_FLOAT_EQ(saved.blur_multiplier, 0.4f);
    setSettingsPageEffects(nullptr);
}

// Two frames lay the page out and record the slider rect, and the rebuild request from the load is
// then cleared. Holding the mouse at 1.23 must show the snapped 1.25 live, with no rebuild and no
// save until release.
TEST_F(SettingsPage, TextScaleDragIsLiveAndReleaseSavesWithOneRebuild) {
    imgui.runFrames(2, ui());
    fontAtlasRebuildRequested = false;
    const SettingsAppearanceLayout& l = settingsAppearanceLayout();
    imgui.moveMouse(sliderPoint(l.fontScaleMin, l.fontScaleMax, 1.23f, 1.0f, 1.5f), ui());
    imgui.mouseDown(0, ui());
    imgui.runFrames(2, ui());
    EXPECT_FLOAT_EQ(userFontScale, 1.25f) << "snapped and live while held " << l.fontScaleMin.x << " " << l.fontScaleMax.x << " " << ImGui::GetStyle().GrabMinSize << " " << sliderPoint(l.fontScaleMin, l.fontScaleMax, 1.23f, 1.0f, 1.5f).x;
    EXPECT_FALSE(fontAtlasRebuildRequested) << "no rebuild while dragging";
    EXPECT_FLOAT_EQ(fromFile().font_scale, 1.0f) << "not saved while dragging";

    imgui.mouseUp(0, ui());
    // Release saves the scale and makes exactly one rebuild request; the later frames must not add
    // another.
    EXPECT_TRUE(fontAtlasRebuildRequested);
    EXPECT_FLOAT_EQ(fromFile().font_scale, 1.25f);
    fontAtlasRebuildRequested = false;
    imgui.runFrames(2, ui());
    EXPECT_FALSE(fontAtlasRebuildRequested) << "one request only";
}

// Advanced effects are opened and the display is made tall so that the blur slider is laid out at
// all, which the assert checks.
TEST_F(SettingsPage, BlurDraggedNearZeroIsOffAndSavedOnRelease) {
    app.settings->blur_multiplier = 0.8f;
    app.settings->save();
    settingsPageState().advancedEffectsOpen = true;
    imgui.setDisplaySize(ImVec2(1280, 1400));
    imgui.runFrames(2, ui());
    const SettingsAppearanceLayout& l = settingsAppearanceLayout();
    ASSERT_GT(l.blurMax.x, l.blurMin.x);
    fx.blur.clear();
    // 0.03 is inside the band that snapBlur turns into 0, so the held drag already reads as off.
    imgui.moveMouse(sliderPoint(l.blurMin, l.blurMax, 0.03f, 0.0f, 1.25f), ui());
    imgui.mouseDown(0, ui());
    imgui.runFrame(ui());
    const SettingsPageState& p = settingsPageState();
    EXPECT_FLOAT_EQ(p.blur, 0.0f);
    EXPECT_FALSE(p.acrylicEnabled);
    ASSERT_FALSE(fx.blur.empty());
    EXPECT_FLOAT_EQ(fx.blur.back(), 0.0f);
    EXPECT_EQ(rules::sliderText(p.blur, 1.25f, util::tr("slider_off")), "Off");
    EXPECT_FLOAT_EQ(fromFile().blur_multiplier, 0.8f) << "saved on release only";

    // Only the release saves, and it writes blur 0 with acrylic disabled and its quality at 0.
    imgui.mouseUp(0, ui());
    const Settings saved = fromFile();
    EXPECT_FLOAT_EQ(saved.blur_multiplier, 0.0f);
    EXPECT_FALSE(saved.acrylic_enabled);
    EXPECT_EQ(saved.acrylic_quality, 0);
}

// At the default size all tabs fit in one row, and the body starts below pill 6.
TEST_F(SettingsPage, NarrowWindowWrapsThePillsAndTheBodyStartsBelowThem) {
    imgui.runFrame(ui());
    const SettingsPageLayout& l = settingsPageLayout();
    EXPECT_EQ(l.pillRows, 1);
    EXPECT_GT(l.bodyMin.y, l.pillMax[6].y);

    // At 300 wide the pills wrap, and each one stays inside the window. The divider sits below the
    // lowest pill, and the body sits below the divider.
    imgui.setDisplaySize(ImVec2(300, 600));
    imgui.runFrame(ui());
    EXPECT_GE(l.pillRows, 2);
    float lastRowBottom = 0.0f;
    for (int i = 0; i < kSettingsTabCount; ++i) {
        EXPECT_LE(l.pillMax[i].x, 300.0f) << "pill " << i << " stays inside";
        lastRowBottom = std::max(lastRowBottom, l.pillMax[i].y);
    }
    EXPECT_GT(l.pillMin[6].y, l.pillMin[0].y);
    EXPECT_GT(l.dividerY, lastRowBottom);
    EXPECT_GT(l.bodyMin.y, l.dividerY);

    // A click on a pill of the second row makes its tab active.
    const ImVec2 c((l.pillMin[6].x + l.pillMax[6].x) * 0.5f, (l.pillMin[6].y + l.pillMax[6].y) * 0.5f);
    imgui.click(c, ui());
    EXPECT_EQ(settingsPageState().activeTab, 6);
}

// A 260-tall display forces the body to scroll, which the assert checks. maxAlpha scans the body's
// vertices within a y band and returns -1 if none fall in it.
TEST_F(SettingsPage, BodyFadesOutAtAnEdgeWithMoreBeyondIt) {
    imgui.setDisplaySize(ImVec2(1280, 260));
    imgui.runFrames(3, ui());
    ImGuiWindow* body = test::drawnWindow("SettingsPageScroll");
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->ScrollMax.y, 1.0f) << "the body must scroll for this test";
    const SettingsPageLayout& l = settingsPageLayout();
    const auto maxAlpha = [&](float fromY, float toY) {
        int most = -1;
        for (const ImDrawVert& v : body->DrawList->VtxBuffer)
            if (v.pos.y >= fromY && v.pos.y <= toY) most = std::max(most, static_cast<int>(v.col >> IM_COL32_A_SHIFT));
        return most;
    };
    const float zone = 24.0f;
    EXPECT_GT(maxAlpha(l.bodyMin.y, l.bodyMin.y + zone), 200) << "nothing above: the top stays sharp";
    const int nearBottom = maxAlpha(l.bodyMax.y - 2.0f, l.bodyMax.y);
    EXPECT_GE(nearBottom, 0);
    // The band checked is 2 px of a 24 px fade zone, so alpha stays at most 255*2/24+1 = 22. The
    // check for 0 or more makes sure something is drawn there.
    EXPECT_LE(nearBottom, 255 * 2 / 24 + 1) << "more below: the bottom fades";

    // Scrolled to the end: the top fades, the bottom no longer does.
    imgui.moveMouse(ImVec2(1200.0f, (l.bodyMin.y + l.bodyMax.y) * 0.5f), ui());
    // Repeated wheel steps then 30 frames move the body to its end before the scroll position is
    // asserted.
    for (int i = 0; i < 20; ++i) imgui.wheel(-5.0f, ui());
    imgui.runFrames(30, ui());
    ASSERT_GE(body->Scroll.y, body->ScrollMax.y - 1.0f);
    EXPECT_LE(maxAlpha(l.bodyMin.y, l.bodyMin.y + 2.0f), 255 * 2 / 24 + 1);
}

}  // namespace
