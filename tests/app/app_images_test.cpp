// Theme background and header logo: what is loaded from where, what is
// released, and the fallbacks down to a text-only header.
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/ui_schema.h"
#include "util/logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// Stands in for the GPU: hands out numbered textures and records the calls.
struct FakeGpu {
    // Texture ids start at 100 and rise by one per successful load only, so every texture handed
    // out has its own id that tests can look for in released.
    ImTextureID next = 100;
    // Served by embeddedImage, keyed by bare file name; a name missing here means no carried
    // image.
    std::map<std::string, std::string> embedded;  // carried images by name
    // Setting any of these three to false makes the matching loader fail after it has still
    // recorded its call.
    bool memoryDecodes = true;
    bool svgRenders = true;
    bool filesLoad = true;
    // Every load attempt in call order, failed ones included; count() and the fallback test read
    // the last entries.
    std::vector<std::string> loads;  // "file:<path>", "mem:<bytes>", "svg:<width>"
    std::vector<ImTextureID> released;
    // Recorded for every SVG call, before the call can fail, so back() is always the latest colour
    // pair asked for.
    std::vector<std::pair<ImU32, ImU32>> svgColours;

    // Builds the texture callbacks, each capturing this, so the FakeGpu must outlive any App
    // holding them; in ThemeImages gpu is declared before app, so app is destroyed first.
    AppTextureApi api() {
        AppTextureApi a;
        // Records the bytes themselves, so "mem:DARKBG" shows which carried image was decoded;
        // success always reports 64x32, the size the log lines check.
        a.loadFromMemory = [this](const void* data, std::size_t size, ImTextureID& t, int& w, int& h) {
            loads.push_back("mem:" + std::string(static_cast<const char*>(data), size));
            if (!memoryDecodes) return false;
            t = next++;
            w = 64;
            h = 32;
            return true;
        };
        // Succeeds only for a path that exists on disk and always reports 200x50.
        a.loadFromFile = [this](const std::string& path, ImTextureID& t, int& w, int& h) {
            loads.push_back("file:" + path);
            std::error_code ec;
            if (!filesLoad || !fs::exists(path, ec)) return false;
            t = next++;
            w = 200;
            h = 50;
            return true;
        };
        // Renders only text containing the 128-unit viewBox and reports a square of the requested
        // width, e.g. 96 gives 96x96.
        a.loadFromSvg = [this](const std::string& svg, int width, ImU32 colourA, ImU32 colourB, ImTextureID& t, int& w,
                               int& h) {
            loads.push_back("svg:" + std::to_string(width));
            svgColours.emplace_back(colourA, colourB);
            if (!svgRenders || svg.find("viewBox=\"0 0 128 128\"") == std::string::npos) return false;
            t = next++;
            w = width;
            h = width;
            return true;
        };
        a.release = [this](ImTextureID t) { released.push_back(t); };
        // The view points into the map's string, so it stays valid only while that entry is
        // neither erased nor reassigned.
        a.embeddedImage = [this](const std::string& name) -> std::optional<std::string_view> {
            auto it = embedded.find(name);
            if (it == embedded.end()) return std::nullopt;
            return std::string_view(it->second);
        };
        return a;
    }
    // rfind(prefix, 0) == 0 is a starts-with test, so "svg:" counts SVG loads of any width.
    int count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(loads.begin(), loads.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// Swaps the logger's sink for its lifetime; as the fixture's last member it starts after the App
// is built and is torn down before it, so lines logged by App's destructor are not captured.
class LogLines {
public:
    LogLines() {
        util::Logger::instance().setSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogLines() { util::Logger::instance().setSink({}); }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::string> lines;
};

class ThemeImages : public ::testing::Test {
protected:
    // Points image lookups at a fresh temporary program folder and sets the built-in schema and
    // the dark scheme, so each test starts from a known theme.
    void SetUp() override {
        ui::SkinManager::setProgramDirOverride(prog().string());
        fs::create_directories(prog() / "res" / "img" / "logos");
        app.textures = gpu.api();
        ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded");
        ui::SetColorScheme(ui::DarkColorScheme());
    }
    // The override and colour scheme are process-wide, so they are reset for the tests that
    // follow.
    void TearDown() override {
        ui::SkinManager::setProgramDirOverride("");
        ui::SetColorScheme(ui::QuorvexColorScheme());
    }
    fs::path prog() const { return root.path() / "prog"; }
    fs::path img(const std::string& rel) const { return prog() / "res" / "img" / rel; }
    // The content is not an image; the fake file loader only checks that the path exists.
    void touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        test::writeFile(p, "png");
    }
    // A failed ASSERT here returns only from this helper, not from the calling test.
    static void setLight(ImU32 onSurface) {
        ui::ColorScheme s = ui::LightColorScheme();
        s.onSurface = onSurface;
        ui::SetColorScheme(s);
        ASSERT_FALSE(ui::IsDarkTheme());
    }

    test::TempDir root;
    FakeGpu gpu;
    App app;
    LogLines log;
};

TEST_F(ThemeImages, EmbeddedBackgroundWinsWhereverThePathPoints) {
    // The path points elsewhere, yet the carried image of the same file name is used and no file
    // is opened.
    gpu.embedded["dark_bg.png"] = "DARKBG";
    app.loadThemeBackground("/somewhere/else/dark_bg.png");
    EXPECT_NE(app.themeBackgroundTexture, ImTextureID_Invalid);
    EXPECT_EQ(gpu.loads, std::vector<std::string>{"mem:DARKBG"});
    EXPECT_TRUE(log.has("[App] Loaded theme background from embedded: dark_bg.png (64x32)\n"));
}

TEST_F(ThemeImages, BackgroundFromFile) {
    touch(img("backgrounds/mine.png"));
    app.loadThemeBackground(img("backgrounds/mine.png").string());
    EXPECT_NE(app.themeBackgroundTexture, ImTextureID_Invalid);
    EXPECT_TRUE(log.has("[App] Loaded theme background image: " + img("backgrounds/mine.png").string() + " (200x50)\n"));
}

TEST_F(ThemeImages, MissingBackgroundLeavesNoneAndInvalidatesLogos) {
    // Builds the logos first so there is a coin icon to watch being dropped.
    app.ensureHeaderLogo();
    ASSERT_TRUE(app.logoLoaded);
    const ImTextureID coin = app.coinIconTexture;
    ASSERT_NE(coin, ImTextureID_Invalid);

    app.loadThemeBackground("/nowhere/missing.png");
    EXPECT_EQ(app.themeBackgroundTexture, ImTextureID_Invalid);
    EXPECT_TRUE(log.has("[App] Warning: Failed to load theme background: /nowhere/missing.png\n"));
    // A failed background load also drops the built logos and releases the coin texture.
    EXPECT_FALSE(app.logoLoaded);
    EXPECT_EQ(app.coinIconTexture, ImTextureID_Invalid);
    EXPECT_EQ(app.coinIconWidth, 0);
    EXPECT_NE(std::find(gpu.released.begin(), gpu.released.end(), coin), gpu.released.end());

    // The next frame builds the logos again even though the theme is the same.
    const int svgBefore = gpu.count("svg:");
    app.ensureHeaderLogo();
    // Two SVG loads: the small logo and the coin icon.
    EXPECT_EQ(gpu.count("svg:"), svgBefore + 2);
    EXPECT_NE(app.coinIconTexture, ImTextureID_Invalid);
}

// What the skin manager hands over as a theme's own text (no such file in
// the theme's folder) names a carried image: it is never opened from the
// working folder, where it would name whatever lies there.
TEST_F(ThemeImages, ARelativeTextIsNeverOpenedBesideTheWorkingFolder) {
    const fs::path work = root.path() / "work";
    fs::create_directories(work / "Pictures");
    // This file really exists relative to the working folder, so the fake file loader would
    // succeed if it were ever asked.
    test::writeFile(work / "Pictures" / "private.jpg", "JPEG");
    test::ScopedCwd cwd(work);
    app.loadThemeBackground("Pictures/private.jpg");
    EXPECT_EQ(app.themeBackgroundTexture, ImTextureID_Invalid);
    EXPECT_EQ(gpu.count("file:"), 0);
    EXPECT_TRUE(log.has("[App] Warning: Failed to load theme background: Pictures/private.jpg\n"));

    // The same for the header logo of a theme whose logo is no file in its
    // folder: the skin keeps the text as it stands.
    test::ImGuiHarness harness;
    test::ScopedHome home(root.path() / "home");
    const fs::path theme = fs::path(ui::SkinManager::getUserThemesDir()) / "own" / "theme.toml";
    fs::create_directories(theme.parent_path());
    test::writeFile(theme, "[theme]\nname = \"Own\"\nimages = { logo = \"Pictures/private.jpg\" }\n"
                           "[theme.palette]\n--primary = \"#112233\"\n--background = \"#000000\"\n");
    ui::SkinManager& skins = ui::SkinManager::instance();
    skins.refresh();
    ASSERT_TRUE(skins.setActiveSkin("own"));
    ASSERT_EQ(skins.findById("own")->logoPath, "Pictures/private.jpg");
    // Clearing logoLoaded forces ensureHeaderLogo to build again.
    app.logoLoaded = false;
    app.ensureHeaderLogo();
    EXPECT_EQ(gpu.count("file:"), 0);
    // SkinManager is a singleton, so the base skin is restored for later tests.
    ASSERT_TRUE(skins.setActiveSkin(ui::SkinManager::kBaseSkinId));
}

TEST_F(ThemeImages, EverySwitchReleasesTheOldBackground) {
    gpu.embedded["a.png"] = "A";
    gpu.embedded["b.png"] = "B";
    app.loadThemeBackground("a.png");
    const ImTextureID first = app.themeBackgroundTexture;
    app.loadThemeBackground("b.png");
    const ImTextureID second = app.themeBackgroundTexture;
    // Ids only rise, so the second load gets a new texture and the first must show up in released.
    EXPECT_NE(second, first);
    EXPECT_NE(std::find(gpu.released.begin(), gpu.released.end(), first), gpu.released.end());

    // An empty path clears and releases the background without any file load.
    app.loadThemeBackground("");  // a theme without a background
    EXPECT_EQ(app.themeBackgroundTexture, ImTextureID_Invalid);
    EXPECT_NE(std::find(gpu.released.begin(), gpu.released.end(), second), gpu.released.end());
    EXPECT_EQ(gpu.count("file:"), 0);
}

TEST_F(ThemeImages, LogosRebuildOnlyWhenTheThemeChanges) {
    app.ensureHeaderLogo();
    const int svg = gpu.count("svg:");
    EXPECT_EQ(svg, 2);  // small logo and coin icon
    // Widths come from the fake SVG renderer, which echoes the requested width: 96 for the small
    // logo, 128 for the coin icon.
    EXPECT_EQ(app.smallLogoWidth, 96);
    EXPECT_EQ(app.coinIconWidth, 128);

    app.ensureHeaderLogo();
    EXPECT_EQ(gpu.count("svg:"), svg) << "same theme: nothing rebuilt";

    // Only the primary colour changes here, which is enough to rebuild both SVG logos.
    ui::ColorScheme s = ui::GetColorScheme();
    s.primary = IM_COL32(10, 200, 30, 255);
    ui::SetColorScheme(s);
    const std::size_t releasedBefore = gpu.released.size();
    app.ensureHeaderLogo();
    EXPECT_EQ(gpu.count("svg:"), svg + 2) << "primary colour changed";
    EXPECT_GE(gpu.released.size(), releasedBefore + 2) << "old small logo and coin icon released";

    // setLight builds a light scheme, and the primary is then copied back so that only dark versus
    // light differs.
    setLight(s.onSurface);
    ui::ColorScheme light = ui::GetColorScheme();
    light.primary = s.primary;
    ui::SetColorScheme(light);
    app.ensureHeaderLogo();
    EXPECT_EQ(gpu.count("svg:"), svg + 4) << "dark to light, same primary";
    EXPECT_FALSE(app.logoDarkTheme);
}

TEST_F(ThemeImages, LogoColoursFollowTheTheme) {
    app.ensureHeaderLogo();
    ASSERT_FALSE(gpu.svgColours.empty());
    EXPECT_EQ(gpu.svgColours.back().first, ui::GetColorScheme().primary);
    // On a dark theme the second SVG colour is white; on a light one it becomes the scheme's
    // onSurface.
    EXPECT_EQ(gpu.svgColours.back().second, IM_COL32_WHITE);

    setLight(IM_COL32(0, 0, 0, 255));
    app.ensureHeaderLogo();
    EXPECT_EQ(gpu.svgColours.back().second, IM_COL32(0, 0, 0, 255)) << "white shapes turn black";
}

// A light theme without a skin logo and without "icon-light" in the schema.
TEST_F(ThemeImages, HeaderLogoFallbackChain) {
    // A schema with no header icon, so the lookup goes straight to the default logo names.
    ui::UISchema::instance().loadFromString("[theme]\nname = \"Bare\"\n", "embedded");
    setLight(IM_COL32(20, 20, 20, 255));
    const fs::path defaultLight = img("logos/logo_Corvalune_light.png");

    struct Step {
        const char* name;
        bool file;
        bool embeddedLight;
        bool embeddedDark;
        std::string expectLoad;  // last load call, "" when none
        std::string expectLog;
    };
    // Each step removes one more source, so the expected load is the next fallback: program folder
    // file, carried light logo, carried dark logo, then none.
    const std::vector<Step> steps = {
        {"file in the program's image folder", true, true, true, "file:" + defaultLight.string(),
         "Loaded header logo from " + defaultLight.string() + " (200x50)\n"},
        {"embedded light logo", false, true, true, "mem:LIGHT",
         "Loaded header logo from embedded: logo_Corvalune_light.png (64x32)\n"},
        {"embedded dark logo", false, false, true, "mem:DARK",
         "Loaded header logo from embedded: logo_Corvalune_dark.png (64x32)\n"},
        {"nothing", false, false, false, "",
         "Note: Header logo not found at " + defaultLight.string() + " (text-only header)\n"},
    };
    for (const auto& s : steps) {
        if (s.file) {
            touch(defaultLight);
        } else {
            fs::remove(defaultLight);
        }
        // Sources, recorded loads and log lines are reset per step, so each check sees only that
        // step's call.
        gpu.embedded.clear();
        if (s.embeddedLight) gpu.embedded["logo_Corvalune_light.png"] = "LIGHT";
        if (s.embeddedDark) gpu.embedded["logo_Corvalune_dark.png"] = "DARK";
        gpu.loads.clear();
        log.lines.clear();
        app.logoLoaded = false;

        app.ensureHeaderLogo();
        std::string lastHeaderLoad;
        // SVG loads belong to the small logo and coin icon, so they are skipped to find the header
        // logo's load.
        for (const auto& l : gpu.loads)
            if (l.rfind("svg:", 0) != 0) lastHeaderLoad = l;
        EXPECT_EQ(lastHeaderLoad, s.expectLoad) << s.name;
        EXPECT_TRUE(log.has(s.expectLog)) << s.name;
        EXPECT_EQ(app.headerLogoTexture != ImTextureID_Invalid, !s.expectLoad.empty()) << s.name;
    }
}

TEST_F(ThemeImages, UndecodableEmbeddedLogoGivesTextOnlyHeader) {
    // The dark logo is carried but cannot be decoded, so the header falls to text only.
    gpu.embedded["logo_Corvalune_dark.png"] = "garbage";
    gpu.memoryDecodes = false;
    app.ensureHeaderLogo();
    EXPECT_EQ(app.headerLogoTexture, ImTextureID_Invalid);
    EXPECT_TRUE(log.has("Note: Failed to decode embedded logo (text-only header)\n"));
}

TEST_F(ThemeImages, SchemaNamesTheHeaderIconsAndCannotLeaveTheImageFolder) {
    // The dark icon lies inside the image folder; the light one climbs out of it with "..", and on
    // a light theme the default light logo is loaded instead.
    ui::UISchema::instance().loadFromString(
        "[theme]\nname = \"Named\"\n[components.main-window]\n"
        "header-icon = { icon-dark = \"brand/dark.png\", icon-light = \"../../../etc/light.png\" }\n",
        "embedded");
    touch(img("brand/dark.png"));
    app.ensureHeaderLogo();
    EXPECT_TRUE(log.has("Loaded header logo from " + img("brand/dark.png").string() + " (200x50)\n"));

    setLight(IM_COL32(0, 0, 0, 255));
    touch(img("logos/logo_Corvalune_light.png"));
    app.ensureHeaderLogo();
    EXPECT_TRUE(log.has("Loaded header logo from " + img("logos/logo_Corvalune_light.png").string() + " (200x50)\n"));
}

TEST_F(ThemeImages, CoinIconFallsBackWhenTheSvgCannotRender) {
    // With SVG rendering off, the small logo stays invalid and the coin icon comes from the
    // carried image.
    gpu.svgRenders = false;
    gpu.embedded["logo_quorvex_128.png"] = "COIN";
    app.ensureHeaderLogo();
    EXPECT_EQ(app.smallLogoTexture, ImTextureID_Invalid);
    EXPECT_NE(std::find(gpu.loads.begin(), gpu.loads.end(), "mem:COIN"), gpu.loads.end());
    EXPECT_NE(app.coinIconTexture, ImTextureID_Invalid);

    // Once a file exists in the program's logo folder, it is loaded in place of the carried image.
    touch(img("logos/logo_quorvex_128.png"));
    app.logoLoaded = false;
    gpu.loads.clear();
    app.ensureHeaderLogo();
    EXPECT_NE(std::find(gpu.loads.begin(), gpu.loads.end(), "file:" + img("logos/logo_quorvex_128.png").string()),
              gpu.loads.end());
    EXPECT_EQ(std::find(gpu.loads.begin(), gpu.loads.end(), "mem:COIN"), gpu.loads.end());
}

TEST_F(ThemeImages, WithoutATextureApiEverythingDegrades) {
    // An empty texture API: nothing loads, yet the logos still count as loaded.
    app.textures = {};
    app.loadThemeBackground("/x/dark_bg.png");
    app.ensureHeaderLogo();
    EXPECT_EQ(app.themeBackgroundTexture, ImTextureID_Invalid);
    EXPECT_EQ(app.coinIconTexture, ImTextureID_Invalid);
    EXPECT_TRUE(app.logoLoaded);
}

// The active skin's own logo goes before the schema's header icon.
TEST_F(ThemeImages, SkinLogoComesFirst) {
    test::ImGuiHarness harness;
    const fs::path themes = prog() / "res" / "themes";
    fs::create_directories(themes);
    // A dark skin in the program's themes folder whose logo names a file in the image folder.
    test::writeFile(themes / "mine.toml",
                    "[theme]\nname = \"Mine\"\ndark = true\nimages = { logo = \"mylogo.png\" }\n"
                    "[theme.palette]\n--primary = \"#336699\"\n--background = \"#000000\"\n");
    touch(img("mylogo.png"));
    ui::SkinManager& skins = ui::SkinManager::instance();
    skins.refresh();
    ASSERT_TRUE(skins.setActiveSkin("mine"));

    app.ensureHeaderLogo();
    EXPECT_TRUE(log.has("Loaded header logo from " + img("mylogo.png").string() + " (200x50)\n"));
    // Restores the stock skin, since the active skin is shared process-wide.
    skins.setActiveSkin("quorvex");
}

}  // namespace
}  // namespace quorvex
