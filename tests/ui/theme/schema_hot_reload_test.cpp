// Hot reload of the UI schema: the file watch on a driven clock with explicit
// file times, the re-read, the font-size check and the palette push.
#include <gtest/gtest.h>

#include <chrono>

#include "harness/imgui_harness.h"
#include "skin_fixture.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_materials.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::test {
namespace {

using namespace std::chrono_literals;
using ui::SkinManager;
using ui::UISchema;

constexpr ImU32 rgb(unsigned v) { return IM_COL32((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, 0xFF); }

// baseText builds the base schema document with three parts swappable: the primary colour, the h1
// font size and the background image. A test can change one of them, save under a new file time
// and see only that difference. The [sidebar] width of 100 is what the overlay's 200 must beat.
std::string baseText(const std::string& primary = "#D32F2F", const std::string& h1 = "20.0",
                     const std::string& bg = "backgrounds/texture/qrvx_bg.png") {
    return "[theme]\nname = \"Quorvex\"\ndark = true\nimages = { background_image = \"" + bg +
           "\", logo = \"logos/logo_Corvalune_dark.png\" }\n[theme.palette]\n--primary = \"" + primary +
           "\"\n--background = \"#0C0606\"\n[fonts]\nh1 = " + h1 + "\nbody2 = 12.0\n[sidebar]\nwidth = 100.0\n";
}

// overlayText builds a theme overlay named "Over" with sidebar width 200. The images line and the
// --scrim line are written only when their arguments are non-empty. A default call therefore
// leaves the base's images in force and the scrim unset.
std::string overlayText(const std::string& primary = "#123456", const std::string& bg = "",
                        const std::string& scrim = "") {
    std::string t = "[theme]\nname = \"Over\"\ndark = true\n";
    if (!bg.empty()) t += "images = { background_image = \"" + bg + "\" }\n";
    t += "[theme.palette]\n--primary = \"" + primary + "\"\n--background = \"#0A0A0A\"\n";
    if (!scrim.empty()) t += "--scrim = \"" + scrim + "\"\n";
    return t + "[sidebar]\nwidth = 200.0\n";
}

// Watches one base file, ui.toml, and one overlay path, over.toml, inside the SkinWorld temp root.
// Every save gives an explicit time, so a change is seen because the recorded time differs,
// whatever the file system's timestamp resolution.
class HotReload : public SkinWorld {
protected:
    void SetUp() override {
        SkinWorld::SetUp();
        // Starting an hour back keeps every t0 plus or minus a few seconds or minutes a distinct
        // time that is also earlier than the real clock.
        t0 = fs::file_time_type::clock::now() - 1h;
        base = root.path() / "ui.toml";
        theme = root.path() / "over.toml";
        save(base, baseText(), t0);
        // Records each background image the manager publishes so tests can count republishes; the
        // logo argument is ignored.
        manager.setImageCallback([this](const std::string& bg, const std::string&) { published.push_back(bg); });
    }
    // Writes a file and gives it an explicit last-write time.
    void save(const fs::path& p, const std::string& text, fs::file_time_type t) {
        writeFile(p, text);
        fs::last_write_time(p, t);
    }
    // One pre-frame step at a driven time.
    void frame(double now) {
        // Polling must come first: it may mark a reload pending, and applyPendingReload then
        // carries it out in the same step. The driven time `now` is in seconds.
        ui::pollFileChanges(schema, now);
        ui::applyPendingReload(schema, manager);
    }
    int reparses() const {
        int n = 0;
        // rfind with a start position of 0 is a starts-with test, so only lines that begin with
        // the prefix are counted.
        for (const auto& l : log.lines()) n += l.rfind("[UISchema] Hot-reload: re-parsing ", 0) == 0 ? 1 : 0;
        return n;
    }

    ImGuiHarness imgui;
    UISchema schema;
    // Members are built in declaration order, so schema already exists when manager is given a
    // reference to it.
    SkinManager manager{schema};
    fs::file_time_type t0;
    fs::path base, theme;
    std::vector<std::string> published;
};

TEST_F(HotReload, ThemeColourEditRestylesWithinTheInterval) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    save(theme, overlayText(), t0);
    ASSERT_TRUE(schema.mergeOverlay(theme.string()));
    log.clear();

    // The overlay was merged at time t0 and is now saved at t0 + 1s with a green primary.
    save(theme, overlayText("#00FF00"), t0 + 1s);
    frame(0.2);  // before the first interval: not even looked at
    EXPECT_EQ(reparses(), 0);
    // At 0.5 the first poll interval is reached, so the change is seen and applied in this single
    // frame.
    frame(0.5);
    EXPECT_TRUE(log.has("[UISchema] Hot-reload: re-parsing " + theme.string()));
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x00FF00));
    EXPECT_EQ(schema.themeName(), "Over");
    EXPECT_FLOAT_EQ(schema.get("sidebar", "width").size, 200.0f) << "the theme still wins";
    // A colour-only edit leaves the fonts-changed flag clear and publishes no images; only the
    // palette is pushed to ImGui.
    EXPECT_FALSE(ui::takeFontsChanged(schema));
    EXPECT_TRUE(log.has("[UISchema] Hot-reload: re-applied colors to ImGui"));
    EXPECT_TRUE(published.empty()) << "colours only: the images are left alone";
    EXPECT_GE(captureInvalidations, 1);
}

TEST_F(HotReload, OlderFileTimeAlsoCounts) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    // The file time is compared for difference, not for being newer, so moving it ten minutes back
    // still triggers a reload.
    save(base, baseText("#0000FF"), t0 - 10min);
    frame(1.0);
    EXPECT_EQ(reparses(), 1);
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x0000FF));
}

TEST_F(HotReload, FontSizeChangeAsksForOneAtlasRebuild) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    // h1 goes from 20.0 to 22.0.
    save(base, baseText("#D32F2F", "22.0"), t0 + 1s);
    frame(0.6);
    int fontLines = 0;
    for (const auto& l : log.lines()) fontLines += l == "[UISchema] Font sizes changed, atlas rebuild needed" ? 1 : 0;
    EXPECT_EQ(fontLines, 1);
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 22.0f);
    // Stays flagged until someone asks, then clears.
    frame(1.2);
    // The flag survives the extra frame at 1.2; the first take returns true and clears it, so the
    // second returns false.
    EXPECT_TRUE(ui::takeFontsChanged(schema));
    EXPECT_FALSE(ui::takeFontsChanged(schema));
}

TEST_F(HotReload, OnlyWatchedFontSizesCount) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    std::string wider = baseText();
    // 13 is the length of "width = 100.0", so only the number is replaced, giving 120.0.
    wider.replace(wider.find("width = 100.0"), 13, "width = 120.0");
    save(base, wider, t0 + 1s);
    frame(0.6);
    EXPECT_EQ(reparses(), 1);
    EXPECT_FALSE(ui::takeFontsChanged(schema)) << "not a [fonts] size";

    std::string withCaption = wider;
    // caption had no size before (-1), so the new 11.0 counts as a watched font size change.
    withCaption.insert(withCaption.find("body2"), "caption = 11.0\n");
    save(base, withCaption, t0 + 2s);
    frame(1.2);
    EXPECT_TRUE(ui::takeFontsChanged(schema)) << "-1 before, 11 after";
}

TEST_F(HotReload, TouchingTheBaseReloadsItAndMergesTheThemeAgain) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    save(theme, overlayText(), t0);
    // The base is then saved at t0 + 5s with a new [panels] key, while the overlay keeps time t0.
    ASSERT_TRUE(schema.mergeOverlay(theme.string()));
    std::string extended = baseText();
    extended += "[panels]\nnew-key = 7.0\n";
    save(base, extended, t0 + 5s);
    log.clear();

    // A base change reparses the base once and merges the theme again. The new panel key arrives,
    // the overlay's sidebar width still overrides and the overlay path is kept.
    frame(0.5);
    EXPECT_EQ(reparses(), 1);
    EXPECT_FLOAT_EQ(schema.get("panels", "new-key").size, 7.0f);
    EXPECT_FLOAT_EQ(schema.get("sidebar", "width").size, 200.0f) << "the theme's elements still win";
    EXPECT_EQ(schema.overlayPath(), theme.string());
    // No second reparse at 1.0, because the reload stored the files' new times.
    frame(1.0);
    EXPECT_EQ(reparses(), 1) << "the new times were recorded";
}

TEST_F(HotReload, TwoSavesWithinOneIntervalGiveOneReload) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    // This first poll records the unchanged times and sets lastPollTime to 0.5.
    frame(0.5);  // checked, unchanged
    save(base, baseText("#010101"), t0 + 1s);
    save(base, baseText("#020202"), t0 + 2s);
    // 0.8 - 0.5 = 0.3 is under the 0.5 interval, so both saves are not yet looked at.
    frame(0.8);  // inside the interval
    EXPECT_EQ(reparses(), 0);
    frame(1.0);
    frame(1.2);
    frame(1.6);
    // Across the later frames only one reparse happens, and it picks up the last save's colour,
    // #020202.
    EXPECT_EQ(reparses(), 1);
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x020202));
}

TEST_F(HotReload, EmbeddedTextIsNotWatched) {
    // Text loaded from a string has no file, so no poll can find a time for it.
    ASSERT_TRUE(schema.loadFromString(baseText(), "embedded"));
    log.clear();
    // Nine frames, from 0.5 to 4.5, all reach the interval.
    for (double t = 0.5; t < 5.0; t += 0.5) frame(t);
    EXPECT_EQ(reparses(), 0);
    EXPECT_FALSE(schema.watch().reloadPending);
    EXPECT_TRUE(log.lines().empty()) << "no file-time error is logged";
}

TEST_F(HotReload, EmbeddedBaseWithThemeReloadsFromTheKeptText) {
    ASSERT_TRUE(schema.loadFromString(baseText("#D32F2F"), "embedded"));
    // The base is embedded text, while the theme is a real file.
    save(theme, overlayText("#123456"), t0);
    ASSERT_TRUE(schema.mergeOverlay(theme.string()));
    save(theme, overlayText("#654321"), t0 + 1s);
    // The overlay's change makes the base be rebuilt from the kept embedded text before the
    // overlay is merged again. That is why h1 is back at the base's 20.0 and the overlay path is
    // unchanged.
    frame(0.5);
    EXPECT_EQ(reparses(), 1);
    EXPECT_EQ(schema.overlayPath(), theme.string());
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x654321));
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 20.0f) << "the base came back from the kept text";
}

TEST_F(HotReload, MissingFileIsSimplyNotSeenAsChanged) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    // A vanished file gives no time to compare, so it is not treated as changed, and the schema
    // loaded earlier stays.
    fs::remove(base);
    frame(0.5);
    frame(1.0);
    EXPECT_EQ(reparses(), 0);
    EXPECT_EQ(schema.themeName(), "Quorvex");
}

TEST_F(HotReload, BrokenBaseKeepsThePreviousSchema) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    save(theme, overlayText("#123456"), t0);
    ASSERT_TRUE(schema.mergeOverlay(theme.string()));
    // "[theme" without its closing bracket cannot be parsed.
    save(base, "[theme\n", t0 + 1s);
    frame(0.5);
    EXPECT_TRUE(log.hasPrefix("[UISchema] TOML parse error in " + base.string()));
    // The failed reparse leaves the previous merged state whole, overlay name included.
    EXPECT_EQ(schema.themeName(), "Over");
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 20.0f);
}

TEST_F(HotReload, BrokenThemeLeavesTheBaseAlone) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    save(theme, overlayText("#123456"), t0);
    ASSERT_TRUE(schema.mergeOverlay(theme.string()));
    // Only the overlay is broken; the base is reloaded on its own and the overlay is dropped.
    save(theme, "[theme\n", t0 + 1s);
    frame(0.5);
    EXPECT_TRUE(log.hasPrefix("[UISchema] TOML parse error in overlay " + theme.string()));
    EXPECT_EQ(schema.themeName(), "Quorvex");
    EXPECT_EQ(schema.overlayPath(), "");
    // From now on only the base is watched: fixing the theme does not bring it back.
    save(theme, overlayText("#123456"), t0 + 2s);
    frame(1.0);
    EXPECT_EQ(schema.themeName(), "Quorvex");
}

TEST_F(HotReload, ImageChangeRepublishesTheActiveSkinsImages) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    save(theme, overlayText("#123456", "backgrounds/texture/one.png"), t0);
    ASSERT_TRUE(schema.mergeOverlay(theme.string()));
    // Only the background image differs between the two overlay saves.
    save(theme, overlayText("#123456", "backgrounds/texture/two.png"), t0 + 1s);
    frame(0.5);
    // The log names both old and new paths for bg and logo, even though the logo did not change.
    EXPECT_TRUE(log.has("[UISchema] Hot-reload: image paths changed (bg: 'backgrounds/texture/one.png' \u2192 "
                             "'backgrounds/texture/two.png', logo: 'logos/logo_Corvalune_dark.png' \u2192 "
                             "'logos/logo_Corvalune_dark.png')"));
    // The image callback runs once per reload, with the new background.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0], "backgrounds/texture/two.png");
}

TEST_F(HotReload, PollIntervalIsHalfASecondOfTheDrivenClock) {
    ASSERT_TRUE(schema.loadFile(base.string()));
    EXPECT_FLOAT_EQ(schema.watch().pollInterval, 0.5f);
    // The poll time advances only when at least pollInterval has passed since the last poll. 0.9 -
    // 0.5 = 0.4 leaves it at 0.5, while 1.0 - 0.5 = 0.5 moves it to 1.0.
    frame(0.5);
    EXPECT_DOUBLE_EQ(schema.watch().lastPollTime, 0.5);
    frame(0.9);
    EXPECT_DOUBLE_EQ(schema.watch().lastPollTime, 0.5);
    frame(1.0);
    EXPECT_DOUBLE_EQ(schema.watch().lastPollTime, 1.0);
}

// --- the palette push ------------------------------------------------------------

TEST(PalettePush, TwentyFourRolesComeFromThePalette) {
    ImGuiHarness imgui;
    // Pairs each palette key with a pointer to the ColorScheme member it must fill, so one loop
    // can write the document and another can check it.
    struct Role {
        const char* key;
        ImU32 ui::ColorScheme::*field;
    };
    const Role roles[] = {
        {"--primary", &ui::ColorScheme::primary},
        {"--primary-variant", &ui::ColorScheme::primaryVariant},
        {"--primary-light", &ui::ColorScheme::primaryLight},
        {"--secondary", &ui::ColorScheme::secondary},
        {"--secondary-variant", &ui::ColorScheme::secondaryVariant},
        {"--secondary-light", &ui::ColorScheme::secondaryLight},
        {"--background", &ui::ColorScheme::background},
        {"--surface", &ui::ColorScheme::surface},
        {"--surface-variant", &ui::ColorScheme::surfaceVariant},
        {"--on-primary", &ui::ColorScheme::onPrimary},
        {"--on-secondary", &ui::ColorScheme::onSecondary},
        {"--on-background", &ui::ColorScheme::onBackground},
        {"--on-surface", &ui::ColorScheme::onSurface},
        {"--on-surface-medium", &ui::ColorScheme::onSurfaceMedium},
        {"--on-surface-disabled", &ui::ColorScheme::onSurfaceDisabled},
        {"--error", &ui::ColorScheme::error},
        {"--on-error", &ui::ColorScheme::onError},
        {"--success", &ui::ColorScheme::success},
        {"--on-success", &ui::ColorScheme::onSuccess},
        {"--warning", &ui::ColorScheme::warning},
        {"--on-warning", &ui::ColorScheme::onWarning},
        {"--divider", &ui::ColorScheme::divider},
        {"--outline", &ui::ColorScheme::outline},
        {"--scrim", &ui::ColorScheme::scrim},
    };
    std::string text = "[theme]\nname = \"P\"\ndark = true\n[theme.palette]\n";
    for (std::size_t i = 0; i < std::size(roles); ++i) {
        char colour[16];
        // Role i gets #(i+1)40(80+i), which is distinct for each role. For example, i = 0 gives
        // "#014080" and i = 23 gives "#184097".
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", static_cast<unsigned>(i + 1), 0x40u,
                      static_cast<unsigned>(0x80 + i));
        text += std::string(roles[i].key) + " = \"" + colour + "\"\n";
    }
    text += "--hover-overlay = \"#FFFFFF\"\n";  // not a palette role: the overlays are completed
    UISchema schema;
    ASSERT_TRUE(schema.loadFromString(text, "test"));
    // The schema is loaded and the colours pushed with no hot-reload state involved; the test
    // reads the result through GetColorScheme.
    ui::applyColorsToImGui(schema);

    const ui::ColorScheme& s = ui::GetColorScheme();
    for (std::size_t i = 0; i < std::size(roles); ++i) {
        // IM_COL32 rebuilds the same bytes the loop wrote, with alpha 0xFF.
        EXPECT_EQ(s.*(roles[i].field), IM_COL32(i + 1, 0x40, 0x80 + i, 0xFF)) << roles[i].key;
    }
    // Expected overlays are completed from the 24 pushed roles alone, as a dark scheme. Equal
    // hover and selected overlays show they are derived from the roles, not taken from
    // --hover-overlay.
    ui::ColorScheme expected;
    for (const Role& r : roles) expected.*(r.field) = s.*(r.field);
    ui::CompleteColorScheme(expected, true);
    EXPECT_EQ(s.hoverOverlay, expected.hoverOverlay);
    EXPECT_EQ(s.selectedOverlay, expected.selectedOverlay);
    // Alpha is masked off, so only the RGB of ImGui's text colour must match onSurface.
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_Text) & 0x00FFFFFFu, s.onSurface & 0x00FFFFFFu);
    const ui::ThemeMaterials derived = ui::DeriveThemeMaterials(s);
    // The stored materials must match those derived again from the pushed scheme, checked through
    // entry 2's tint x.
    EXPECT_FLOAT_EQ(ui::GetThemeMaterials()[2].tint.x, derived[2].tint.x);
}

TEST(PalettePush, TransparentScrimIsCompletedNotTransparent) {
    ImGuiHarness imgui;
    UISchema schema;
    // --scrim is given as "transparent".
    ASSERT_TRUE(schema.loadFromString(overlayText("#123456", "", "transparent"), "test"));
    ui::applyColorsToImGui(schema);
    ui::ColorScheme expected;
    expected.primary = rgb(0x123456);
    expected.background = rgb(0x0A0A0A);
    // Completing a scheme that has only primary and background, as dark, gives the scrim value
    // that must appear. This shows "transparent" is treated like a missing scrim rather than
    // stored as zero.
    ui::CompleteColorScheme(expected, true);
    EXPECT_NE(ui::GetColorScheme().scrim, 0u);
    EXPECT_EQ(ui::GetColorScheme().scrim, expected.scrim);
}

}  // namespace
}  // namespace quorvex::test
