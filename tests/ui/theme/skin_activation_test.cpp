// Skin activation, the built-in fallback, image resolution and the gradient
// background.
#include <gtest/gtest.h>

#include <utility>

#include "harness/imgui_harness.h"
#include "skin_fixture.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/shipped_images.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::test {
namespace {

using ui::SkinInfo;
using ui::SkinManager;
using ui::UISchema;

// Packs a 0xRRGGBB literal into an opaque ImGui color so palette hex texts can be compared with
// the live scheme, e.g. rgb(0xD32F2F) gives components 0xD3, 0x2F, 0x2F with alpha 0xFF.
constexpr ImU32 rgb(unsigned v) { return IM_COL32((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, 0xFF); }

// Base schema installed as the shipped ui.toml: its h1 of 20 and sidebar only-base of 5 are the
// values tests expect to survive when a theme omits or spoils them, and its two image texts are
// what is published when a theme names no images.
const char* const kBaseText = R"(
[theme]
name = "Quorvex"
dark = true
images = { background_image = "backgrounds/texture/qrvx_bg.png", logo = "logos/logo_Corvalune_dark.png" }
[theme.palette]
--primary = "#D32F2F"
--background = "#0C0606"
[fonts]
h1 = 20.0
[sidebar]
only-base = 5.0
)";

// Fixture that installs and loads the base schema, then records every (background, logo) pair the
// manager publishes, in call order.
class SkinActivation : public SkinWorld {
protected:
    // The base must be loaded into the schema before any activation, because themes merge over it;
    // a failed load aborts the test here.
    void SetUp() override {
        SkinWorld::SetUp();
        installShipped(kBaseText);
        ASSERT_TRUE(schema.loadFile((shippedDir() / "ui.toml").string()));
        // Appends each publication, so tests read the latest one with published.back() and count
        // publications with size().
        manager.setImageCallback([this](const std::string& bg, const std::string& logo) {
            published.emplace_back(bg, logo);
        });
    }
    // Rescans the catalogue, then drops the scan's log lines so later log checks see only what
    // activation wrote.
    void refresh() {
        manager.refresh();
        log.clear();
    }
    // Absolute path below the shipped image folder; an image that exists on disk is published in
    // this form, a missing one as its relative text.
    std::string img(const std::string& rel) const { return (shippedImages() / rel).string(); }

    // Declared before schema and manager, so it is built before them and destroyed after them.
    ImGuiHarness imgui;
    UISchema schema;
    // Built from schema, which is declared just above and so already exists when the manager is
    // constructed.
    SkinManager manager{schema};
    std::vector<std::pair<std::string, std::string>> published;
};

// Going from an overlay skin back to the base skin drops the overlay and reloads only ui.toml: no
// merge is logged, yet colors are still re-applied.
TEST_F(SkinActivation, BaseThemeOnlyReloadsTheBase) {
    refresh();
    ASSERT_TRUE(manager.setActiveSkin("dark"));
    // Precondition: the shipped dark skin is applied as an overlay on top of ui.toml.
    ASSERT_EQ(schema.overlayPath(), (shippedDir() / "dark.toml").string());

    // Cleared so the checks below see only the switch to the base skin.
    log.clear();
    ASSERT_TRUE(manager.setActiveSkin("quorvex"));
    EXPECT_EQ(schema.overlayPath(), "");
    EXPECT_EQ(schema.currentPath(), (shippedDir() / "ui.toml").string());
    EXPECT_EQ(schema.themeName(), "Quorvex");
    EXPECT_FALSE(log.hasPrefix("[UISchema] Merged overlay"));
    EXPECT_TRUE(log.has("[UISchema] Hot-reload: re-applied colors to ImGui"));
    EXPECT_TRUE(log.has("[SkinManager] Activated skin: quorvex (Quorvex)"));
    // The primary color now comes from the base palette's --primary of #D32F2F.
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0xD32F2F));
    EXPECT_EQ(manager.activeSkinId(), "quorvex");
}

// Two user themes activated in turn: the second merges over a freshly reloaded base, not over the
// first theme's result.
TEST_F(SkinActivation, ThemeMergesOverAFreshBase) {
    writeFile(userDir() / "first.toml", themeText("First", true, "", "#010203", "[sidebar]\nfirst-only = 1.0\n"));
    writeFile(userDir() / "partial.toml", themeText("Partial", false, "", "#123456", "[fonts]\nh1 = 30.0\n"));
    refresh();

    ASSERT_TRUE(manager.setActiveSkin("first"));
    // Proves the first theme's key was present before the switch, so its absence afterwards means
    // something.
    EXPECT_FLOAT_EQ(schema.get("sidebar", "first-only").size, 1.0f);
    ASSERT_TRUE(manager.setActiveSkin("partial"));

    EXPECT_EQ(schema.themeName(), "Partial");
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 30.0f);
    EXPECT_FLOAT_EQ(schema.get("sidebar", "only-base").size, 5.0f) << "what the theme leaves out comes from the base";
    // A negative size is how an absent key reads back; first-only existed only in the first theme.
    EXPECT_LT(schema.get("sidebar", "first-only").size, 0.0f) << "the previous theme is gone";
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x123456));
    // One effect reload per activation, two activations here; capture invalidations may be more
    // than two.
    EXPECT_EQ(effectReloads, 2);
    EXPECT_GE(captureInvalidations, 2);
    // No images of its own: the base schema's texts are published.
    ASSERT_EQ(published.size(), 2u);
    // The base's image texts come out exactly as written in kBaseText, not turned into absolute
    // paths.
    EXPECT_EQ(published.back(),
              std::make_pair(std::string("backgrounds/texture/qrvx_bg.png"), std::string("logos/logo_Corvalune_dark.png")));
}

// A downloaded theme cannot lock the user out: numbers no screen can use
// (not finite, absurdly large, a type scale of 1e30) leave the base theme's
// values in force, with one warning whose theme name has no control
// character in it.
TEST_F(SkinActivation, UnusableNumbersOfAThemeLeaveTheBaseValues) {
    // Extends the base with a style value, a typography extra number and an element table, so each
    // kind of value can be seen falling back to the base.
    writeFile(shippedDir() / "ui.toml", std::string(kBaseText) + "[style]\nwindow-padding = 8.0\n"
                                                                "[typography]\nbody1 = { line-height = 1.5 }\n"
                                                                "[tabs.balance.classic]\ncard = 40.0\nother = 2.0\n");
    // Reloaded because ui.toml was rewritten after SetUp had already loaded it.
    ASSERT_TRUE(schema.loadFile((shippedDir() / "ui.toml").string()));
    // Nine numbers here are unusable: scale 1e30, h1 nan, h2 0.0, only-base inf, width 1e308, the
    // sizes array, window-padding -inf, line-height 1e300 and card 1e308; the name carries an
    // escape and a bell character.
    writeFile(userDir() / "evil.toml",
              "[theme]\nname = \"Evil\\u001b[31m Theme\\u0007\"\ndark = true\n"
              "[theme.palette]\n--primary = \"#112233\"\n--background = \"#000000\"\n"
              "[fonts]\nscale = 1e30\nh1 = nan\nh2 = 0.0\nh3 = 22.0\n"
              "[sidebar]\nonly-base = inf\nwidth = 1e308\nsizes = [1e308, 10.0]\nfine = 3.0\n"
              "[style]\nwindow-padding = -inf\n"
              "[typography]\nbody1 = { line-height = 1e300 }\n"
              "[tabs.balance.classic]\ncard = 1e308\nother = 3.0\n[tabs.balance.donut]\nring = 4.0\n");
    refresh();
    ASSERT_TRUE(manager.setActiveSkin("evil"));

    // h1 was nan, so the base's 20 stands.
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 20.0f) << "the base's";
    // The refused scale has no base value to fall back on, so the key reads as absent.
    EXPECT_LT(schema.get("fonts", "scale").size, 0.0f) << "the base has none: the default applies";
    EXPECT_LT(schema.get("fonts", "h2").size, 0.0f);
    // 22 is within the type-size bound of 64, so the theme's value is kept next to refused
    // siblings.
    EXPECT_FLOAT_EQ(schema.get("fonts", "h3").size, 22.0f) << "a usable size of the theme stays";
    EXPECT_FLOAT_EQ(schema.get("sidebar", "only-base").size, 5.0f);
    EXPECT_LT(schema.get("sidebar", "width").size, 0.0f);
    // One bad element (1e308) drops the whole array, leaving the key absent, not an array holding
    // only 10.0.
    EXPECT_LT(schema.get("sidebar", "sizes").height, 0.0f) << "an array with an unusable number goes whole";
    EXPECT_FLOAT_EQ(schema.get("sidebar", "fine").size, 3.0f);
    EXPECT_FLOAT_EQ(schema.get("style", "window-padding").size, 8.0f);
    EXPECT_FLOAT_EQ(schema.get("typography", "body1").extraNumbers.at("line-height"), 1.5f);
    // An element with an unusable number is the base's whole; its sibling
    // is the theme's.
    const ui::ElementStyle& classic = schema.get("tabs.balance", "classic");
    ASSERT_TRUE(classic.extraNumbers.count("card") && classic.extraNumbers.count("other"));
    EXPECT_FLOAT_EQ(classic.extraNumbers.at("card"), 40.0f);
    EXPECT_FLOAT_EQ(classic.extraNumbers.at("other"), 2.0f);
    ASSERT_TRUE(schema.get("tabs.balance", "donut").extraNumbers.count("ring"));
    EXPECT_FLOAT_EQ(schema.get("tabs.balance", "donut").extraNumbers.at("ring"), 4.0f);
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x112233)) << "the rest of the theme applies";

    // Every log line must be free of ESC and BEL, and all nine refusals together must yield
    // exactly one warning.
    int warnings = 0;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
        if (line.rfind("[UISchema] Warning: theme ", 0) == 0) ++warnings;
    }
    EXPECT_EQ(warnings, 1);
    // The single warning carries the total of 9 and one example value, under the name with its
    // control characters removed.
    EXPECT_TRUE(log.has("[UISchema] Warning: theme 'Evil[31m Theme' has 9 unusable number(s) (first: fonts.h1 = "
                        "nan); the base theme's values stand"));
    // The same stripped name is used in the activation log and stored as the schema's theme name.
    EXPECT_TRUE(log.has("[SkinManager] Activated skin: evil (Evil[31m Theme)"));
    EXPECT_EQ(schema.themeName(), "Evil[31m Theme");
}

// The bounds are what a 1280 x 800 window holds: a size up to the window in
// its direction (a height, a top, a bottom or a y up to its 800, anything
// else up to its 1280), a type size up to 64 and a type scale up to 2 stay
// the theme's; one beyond takes the base theme's value with the one warning.
// The figures of [business] and [security] are no sizes. Effects whose
// drawing grows with a number (particles, glare discs, glow rings, line
// widths) have their own, smaller bound; any other effect number is bounded
// as a size.
TEST_F(SkinActivation, ThemeNumbersUpToWhatAWindowHoldsStand) {
    // One theme line and the verdict expected for it; theme is read only when stands is true.
    struct Case {
        const char* section;
        const char* line;  // key = value
        const char* key;
        float theme;  // the value read back when it stands
        bool stands;
    };
    // Pairs on each side of a bound: 1280 for widths and x, 800 for heights, tops, bottoms and y
    // (so margin-top 1280 is refused but padding-x 1000 stands), 64 for h1, 2 for scale; business
    // and security figures pass unbounded; effect counts, particle sizes, radii and thicknesses
    // have their own limits, while shimmer-width, hue-cycle-speed and sandstorm-speed are bounded
    // like sizes, so 1281 is refused.
    const Case cases[] = {
        {"sidebar", "width = 1280.0", "width", 1280.0f, true},
        {"sidebar", "width = 1280.5", "width", 0.0f, false},
        {"sidebar", "width = -1280.0", "width", -1280.0f, true},
        {"sidebar", "width = -1281.0", "width", 0.0f, false},
        {"sidebar", "width = 99999.0", "width", 0.0f, false},
        {"sidebar", "min-height = 800.0", "min-height", 800.0f, true},
        {"sidebar", "min-height = 800.5", "min-height", 0.0f, false},
        {"sidebar", "min-height = -800.0", "min-height", -800.0f, true},
        {"sidebar", "min-height = -801.0", "min-height", 0.0f, false},
        {"content-area", "margin-top = 1280.0", "margin-top", 0.0f, false},
        {"content-area", "margin-top = 700.0", "margin-top", 700.0f, true},
        {"content-area", "margin-bottom = { size = -1280.0 }", "margin-bottom", 0.0f, false},
        {"status-bar", "padding-y = 801.0", "padding-y", 0.0f, false},
        {"status-bar", "padding-x = 1000.0", "padding-x", 1000.0f, true},
        {"fonts", "h1 = 64.0", "h1", 64.0f, true},
        {"fonts", "h1 = 64.5", "h1", 0.0f, false},
        {"fonts", "h1 = 200.0", "h1", 0.0f, false},
        {"fonts", "scale = 2.0", "scale", 2.0f, true},
        {"fonts", "scale = 2.5", "scale", 0.0f, false},
        {"fonts", "scale = 4.0", "scale", 0.0f, false},
        {"business", "ram-dataset-mb = 2080.0", "ram-dataset-mb", 2080.0f, true},
        {"security", "unlock-duration = 3600.0", "unlock-duration", 3600.0f, true},
        {"effects", "ember-rise-count = { size = 64.0 }", "ember-rise-count", 64.0f, true},
        {"effects", "ember-rise-count = { size = 64.5 }", "ember-rise-count", 0.0f, false},
        {"effects", "ember-rise-count = { size = 700.0 }", "ember-rise-count", 0.0f, false},
        {"effects", "ember-rise-particle-size = { size = 16.0 }", "ember-rise-particle-size", 16.0f, true},
        {"effects", "ember-rise-particle-size = { size = 700.0 }", "ember-rise-particle-size", 0.0f, false},
        {"effects", "sandstorm-count = { size = 400.0 }", "sandstorm-count", 400.0f, true},
        {"effects", "sandstorm-count = { size = 401.0 }", "sandstorm-count", 0.0f, false},
        {"effects", "sandstorm-particle-size = { size = 16.0 }", "sandstorm-particle-size", 16.0f, true},
        {"effects", "sandstorm-particle-size = { size = 17.0 }", "sandstorm-particle-size", 0.0f, false},
        {"effects", "sandstorm-streak-length = { size = 16.0 }", "sandstorm-streak-length", 16.0f, true},
        {"effects", "sandstorm-streak-length = { size = 17.0 }", "sandstorm-streak-length", 0.0f, false},
        {"effects", "specular-glare-count = { size = 4.0 }", "specular-glare-count", 4.0f, true},
        {"effects", "specular-glare-count = { size = 5.0 }", "specular-glare-count", 0.0f, false},
        {"effects", "specular-glare-radius = { size = 1.0 }", "specular-glare-radius", 1.0f, true},
        {"effects", "specular-glare-radius = { size = 1.5 }", "specular-glare-radius", 0.0f, false},
        {"effects", "glow-pulse-radius = { size = 64.0 }", "glow-pulse-radius", 64.0f, true},
        {"effects", "glow-pulse-radius = { size = 65.0 }", "glow-pulse-radius", 0.0f, false},
        {"effects", "edge-trace-thickness = { size = 16.0 }", "edge-trace-thickness", 16.0f, true},
        {"effects", "edge-trace-thickness = { size = 17.0 }", "edge-trace-thickness", 0.0f, false},
        {"effects", "gradient-border-thickness = { size = 16.0 }", "gradient-border-thickness", 16.0f, true},
        {"effects", "gradient-border-thickness = { size = -17.0 }", "gradient-border-thickness", 0.0f, false},
        {"effects", "shimmer-width = { size = 700.0 }", "shimmer-width", 700.0f, true},
        {"effects", "hue-cycle-speed = { size = 700.0 }", "hue-cycle-speed", 700.0f, true},
        {"effects", "sandstorm-speed = { size = 1281.0 }", "sandstorm-speed", 0.0f, false},
    };
    // Each case rewrites edge.toml and rescans, so the catalogue holds that case's theme.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + ": " + c.line);
        writeFile(userDir() / "edge.toml",
                  themeText("Edge", true, "", "#112233", "[" + std::string(c.section) + "]\n" + c.line + "\n"));
        refresh();
        // The base skin is activated first to read the key's base value (negative if absent),
        // which is what a refused theme value must leave.
        ASSERT_TRUE(manager.setActiveSkin("quorvex"));
        const float base = schema.get(c.section, c.key).size;
        // Cleared so only warnings from activating edge are counted.
        log.clear();
        ASSERT_TRUE(manager.setActiveSkin("edge"));
        EXPECT_FLOAT_EQ(schema.get(c.section, c.key).size, c.stands ? c.theme : base);
        int warnings = 0;
        // Adds one per line beginning with the warning prefix; the comparison yields 0 or 1.
        for (const std::string& line : log.lines()) warnings += line.rfind("[UISchema] Warning: theme 'Edge'", 0) == 0;
        EXPECT_EQ(warnings, c.stands ? 0 : 1);
    }
}

// Images resolve against each entry's own image folder: shipped, a theme folder's img subfolder,
// or a single file's directory.
TEST_F(SkinActivation, ImagesResolveAgainstTheImageFolder) {
    // The shipped dune texture exists and so resolves to an absolute path; its logo has no file
    // and stays as text.
    touchImage(shippedImages() / "backgrounds/texture/dune_bg.png");
    // A folder theme's images live in pics/img: bg/a.png exists there, while the absolute logo
    // elsewhere is refused and published as empty.
    writeFile(userDir() / "pics" / "theme.toml",
              themeText("Pics", true, "background_image = \"bg/a.png\", logo = \"/nowhere/logo.png\""));
    touchImage(userDir() / "pics" / "img" / "bg" / "a.png");
    // A single-file theme resolves against the user theme folder itself: b.png is missing and
    // stays as text, l.png exists and becomes absolute.
    writeFile(userDir() / "single.toml", themeText("Single", true, "background_image = \"b.png\", logo = \"l.png\""));
    touchImage(userDir() / "l.png");
    refresh();

    ASSERT_TRUE(manager.setActiveSkin("dune"));
    EXPECT_EQ(published.back(), std::make_pair(img("backgrounds/texture/dune_bg.png"),
                                               std::string("logos/logo_Corvalune_light.png")));
    // The catalogue entry keeps the same resolved paths that were published.
    EXPECT_EQ(manager.findById("dune")->backgroundPath, img("backgrounds/texture/dune_bg.png"));
    EXPECT_EQ(manager.findById("dune")->logoPath, "logos/logo_Corvalune_light.png");
    // The resolution log names the gradient mode along with both results.
    EXPECT_TRUE(log.has("[SkinManager] Resolved images (gradient=off): bg='" +
                             img("backgrounds/texture/dune_bg.png") + "', logo='logos/logo_Corvalune_light.png'"));

    // A logo from outside the theme's folder is refused.
    ASSERT_TRUE(manager.setActiveSkin("pics"));
    EXPECT_EQ(published.back(), std::make_pair((userDir() / "pics" / "img" / "bg" / "a.png").string(), std::string()));
    ASSERT_TRUE(manager.setActiveSkin("single"));
    EXPECT_EQ(published.back(), std::make_pair(std::string("b.png"), (userDir() / "l.png").string()));
}

// A theme's images come from its own image folder: a path that leads out of
// it, however written (absolute, "../", a link inside the folder), is
// refused with one warning and nothing is published for it; a path that stays
// inside resolves as before, whatever "." and ".." it takes on the way.
TEST_F(SkinActivation, ImagesFromOutsideTheThemesFolderAreRefused) {
    // A picture outside the whole app data tree, the kind of file a theme must not reach.
    const fs::path secret = appData().parent_path().parent_path() / "Pictures" / "private.jpg";
    touchImage(secret);
    const fs::path images = userDir() / "t" / "img";
    touchImage(images / "inside.png");
    // A file link and a folder link that point outside, plus alias.png, a link that stays inside.
    fs::create_directories(images / "sub");
    fs::create_symlink(secret, images / "link.jpg");
    fs::create_symlink(secret.parent_path(), images / "linked-folder");
    touchImage(images / "sub" / "near.png");
    fs::create_symlink(images / "inside.png", images / "alias.png");
    struct Case {
        const char* name;
        std::string background;
        std::string published;  // "" for refused
    };
    // The image folder's way to the secret written as "../" steps, the relative form of an escape.
    const std::string climb = secret.lexically_relative(images).string();
    // Refused cases expect an empty result; the folder itself ("." ) is refused too; inside paths
    // are published joined to the folder but not normalized, so "sub/../sub/near.png" keeps its
    // dots; a missing inside file is published as its bare text.
    const Case cases[] = {
        {"an absolute path elsewhere", secret.string(), ""},
        {"a way out with ../", climb, ""},
        {"a way out and back in", "sub/../" + climb, ""},
        {"a link to a file outside", "link.jpg", ""},
        {"a file below a linked folder outside", "linked-folder/private.jpg", ""},
        {"the folder itself", ".", ""},
        {"inside", "inside.png", (images / "inside.png").string()},
        {"inside by a detour", "sub/../sub/near.png", (images / "sub/../sub/near.png").string()},
        {"an absolute path inside", (images / "inside.png").string(), (images / "inside.png").string()},
        {"a link inside to a file inside", "alias.png", (images / "alias.png").string()},
        {"missing but inside: the text as it stands", "later.png", "later.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder theme named T, whose image folder is t/img.
        writeFile(userDir() / "t" / "theme.toml", themeText("T", true, "background_image = \"" + c.background + "\""));
        refresh();
        ASSERT_TRUE(manager.setActiveSkin("t"));
        EXPECT_EQ(published.back().first, c.published);
        EXPECT_EQ(manager.findById("t")->backgroundPath, c.published);
        int warnings = 0;
        for (const std::string& line : log.lines()) warnings += line.rfind("[SkinManager] Warning: theme 'T'", 0) == 0;
        // A refused path yields exactly one warning for the theme, an accepted one none.
        EXPECT_EQ(warnings, c.published.empty() ? 1 : 0);
        if (c.published.empty()) {
            // The warning names the image folder, the count and the path exactly as the theme
            // wrote it.
            EXPECT_TRUE(log.has("[SkinManager] Warning: theme 'T' names 1 image(s) outside " + images.string() +
                                " (first: background_image = '" + c.background + "'); they are not loaded"));
        }
    }
}

// Shipped entries, with or without a path, and a null entry use the shipped image folder; a folder
// theme uses its directory plus img; a single-file theme uses the file's parent folder.
TEST_F(SkinActivation, ImageFolderOfEachKindOfEntry) {
    SkinInfo shipped;
    shipped.shipped = true;
    shipped.path = (shippedDir() / "dark.toml").string();
    SkinInfo pathless;
    pathless.shipped = true;
    SkinInfo folder;
    folder.path = "/u/themes/x/theme.toml";
    folder.directory = "/u/themes/x";
    SkinInfo file;
    file.path = "/u/themes/y.toml";
    EXPECT_EQ(SkinManager::imageDirFor(&shipped), shippedImages());
    EXPECT_EQ(SkinManager::imageDirFor(&pathless), shippedImages());
    EXPECT_EQ(SkinManager::imageDirFor(nullptr), shippedImages());
    EXPECT_EQ(SkinManager::imageDirFor(&folder), fs::path("/u/themes/x/img"));
    EXPECT_EQ(SkinManager::imageDirFor(&file), fs::path("/u/themes"));
}

// --- gradient ---------------------------------------------------------------

struct GradientCase {
    const char* label;
    const char* background;
    bool dark;
    std::vector<const char*> files;  // below the image folder
    const char* expected;            // below the image folder when "@"-prefixed, else a bare text
};

// Each GradientCase builds its own temporary folder, so cases share no files.
class GradientResolution : public ::testing::TestWithParam<GradientCase> {};

// Tries the gradient_<name> variant first, then the light or dark generic by the dark flag, and
// otherwise returns the variant's relative text.
TEST_P(GradientResolution, VariantThenGenericThenText) {
    const GradientCase& c = GetParam();
    TempDir dir;
    for (const char* f : c.files) {
        fs::create_directories((dir / f).parent_path());
        writeFile(dir / f, "png");
    }
    const std::string got = SkinManager::resolveGradientBackground(c.background, dir.path(), c.dark);
    // An expected value with a leading "@" means a path below the temporary folder; anything else
    // is compared as bare text.
    const std::string want = c.expected[0] == '@' ? (dir.path() / (c.expected + 1)).string() : c.expected;
    EXPECT_EQ(got, want) << c.label;
}

// Light with only the dark generic on disk falls back to the variant text, never the dark generic;
// with nothing on disk, any/where/pic.jpg becomes backgrounds/gradient/gradient_pic.jpg, keeping
// only the file name.
INSTANTIATE_TEST_SUITE_P(
    Backgrounds, GradientResolution,
    ::testing::Values(
        GradientCase{"variant", "backgrounds/texture/dune_bg.png", false,
                     {"backgrounds/gradient/gradient_dune_bg.png", "backgrounds/gradient/light_gradient.png"},
                     "@backgrounds/gradient/gradient_dune_bg.png"},
        GradientCase{"light generic", "backgrounds/texture/dune_bg.png", false,
                     {"backgrounds/gradient/light_gradient.png", "backgrounds/gradient/dark_gradient.png"},
                     "@backgrounds/gradient/light_gradient.png"},
        GradientCase{"jade has no variant", "backgrounds/texture/jade_bg.png", true,
                     {"backgrounds/gradient/dark_gradient.png"}, "@backgrounds/gradient/dark_gradient.png"},
        GradientCase{"light without light generic", "backgrounds/texture/dune_bg.png", false,
                     {"backgrounds/gradient/dark_gradient.png"}, "backgrounds/gradient/gradient_dune_bg.png"},
        GradientCase{"nothing on disk", "any/where/pic.jpg", true, {}, "backgrounds/gradient/gradient_pic.jpg"}));

// The images the program carries, by the names of the shipped image table.
const std::vector<std::string> kCarriedImages = {
    "dark_bg.png", "qrvx_bg.png", "dune_bg.png", "iridescent_bg.png", "jade_bg.png", "light_bg.png", "marble_bg.png",
    "corva_bg.png", "pop-dark_bg.png", "pop-light_bg.png", "dark_gradient.png", "light_gradient.png",
    "gradient_dark_bg.png", "gradient_qrvx_bg.png", "gradient_dune_bg.png", "gradient_iridescent_bg.png",
    "gradient_light_bg.png", "gradient_marble_bg.png", "gradient_corva_bg.png", "gradient_pop-dark_bg.png",
    "gradient_pop-light_bg.png", "logo_Corvalune.png", "logo_Corvalune_dark.png", "logo_Corvalune_light.png",
    "logo_quorvex_128.png"};

// While alive, makes the shipped image source answer for the names in kCarriedImages, so
// resolution can succeed with no file on disk.
class CarriedImages {
public:
    CarriedImages() {
        // Any listed name gets the placeholder bytes "png"; any other name gets nullopt.
        ui::SetShippedImageSource([](const std::string& name) -> std::optional<std::string_view> {
            for (const std::string& n : kCarriedImages)
                if (n == name) return std::string_view("png");
            return std::nullopt;
        });
    }
    // Clears the source on destruction so later tests see no carried images.
    ~CarriedImages() { ui::SetShippedImageSource({}); }
};

// Carried images count only when the shipped flag is set; a user folder with the same names falls
// back to text.
TEST(CarriedGradient, ImagesStandForTheShippedFolderOnly) {
    const CarriedImages carried;
    TempDir dir;
    struct Case {
        const char* what;
        const char* background;
        bool dark;
        bool shipped;
        std::string expected;
    };
    // dir stays empty on disk, so the two shipped cases resolve only through the carried image
    // source.
    const Case cases[] = {
        {"the variant", "backgrounds/texture/dune_bg.png", false, true,
         (dir.path() / "backgrounds/gradient/gradient_dune_bg.png").string()},
        {"jade falls back to the dark gradient", "backgrounds/texture/jade_bg.png", true, true,
         (dir.path() / "backgrounds/gradient/dark_gradient.png").string()},
        {"a user's folder is not the shipped one", "backgrounds/texture/jade_bg.png", true, false,
         "backgrounds/gradient/gradient_jade_bg.png"},
    };
    for (const Case& c : cases) {
        // The shipped flag is passed explicitly here, unlike the three-argument calls above.
        EXPECT_EQ(SkinManager::resolveGradientBackground(c.background, dir.path(), c.dark, c.shipped), c.expected)
            << c.what;
    }
}

// With the real shipped ui.toml and no image folder on disk, every skin in both modes must publish
// a background under the shipped folder that the carried source knows.
TEST_F(SkinActivation, EveryShippedThemeHasABackgroundWithoutAnImageFolder) {
    const CarriedImages carried;
    installShipped(readFile(shippedSource("ui.toml")));
    ASSERT_TRUE(schema.loadFile((shippedDir() / "ui.toml").string()));
    // Precondition that makes any successful resolution rest on carried images alone.
    ASSERT_FALSE(fs::exists(shippedImages()));
    refresh();
    for (const bool gradient : {false, true}) {
        manager.setGradientMode(gradient);
        for (const SkinInfo& skin : std::vector<SkinInfo>(manager.skins())) {
            SCOPED_TRACE(skin.id + (gradient ? " gradient" : " texture"));
            ASSERT_TRUE(manager.setActiveSkin(skin.id));
            const std::string& bg = published.back().first;
            // rfind at position 0 is a prefix test: the published background must begin with the
            // shipped image folder.
            ASSERT_EQ(bg.rfind(shippedImages().string(), 0), 0u) << bg;
            EXPECT_TRUE(ui::ShippedImage(ui::ImageFileName(bg))) << bg;
            // The background lies under /gradient/ exactly when gradient mode is on.
            EXPECT_EQ(bg.find("/gradient/") != std::string::npos, gradient) << bg;
            // jade has no gradient variant among the carried images, so the dark generic is used.
            if (gradient && skin.id == "jade") {
                EXPECT_EQ(ui::ImageFileName(bg), "dark_gradient.png");
            }
        }
    }
    // The catalogue lists the carried images as present, too.
    EXPECT_EQ(manager.findById("dune")->logoPath, img("logos/logo_Corvalune_light.png"));
}

// Toggling gradient mode republishes the active skin's images once and invalidates capture once,
// without touching the schema.
TEST_F(SkinActivation, GradientSwitchRepublishesTheActiveImages) {
    touchImage(shippedImages() / "backgrounds/gradient/gradient_dark_bg.png");
    refresh();
    ASSERT_TRUE(manager.setActiveSkin("dark"));
    published.clear();
    log.clear();
    // Counters snapshotted after activation, so only the toggles below are measured.
    const int invalidationsBefore = captureInvalidations;
    const auto generation = schema.generation();

    // Setting the mode already in force does nothing: no publication and no log line.
    manager.setGradientMode(false);  // no change: nothing happens
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(log.lines().empty());

    manager.setGradientMode(true);
    EXPECT_TRUE(manager.gradientMode());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].first, img("backgrounds/gradient/gradient_dark_bg.png"));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Resolved images (gradient=on): bg='"));
    EXPECT_EQ(captureInvalidations, invalidationsBefore + 1);
    EXPECT_EQ(schema.generation(), generation) << "the schema is not touched";

    manager.setGradientMode(false);
    // Back in texture mode dark_bg.png has no file, so its relative text is published.
    EXPECT_EQ(published.back().first, "backgrounds/texture/dark_bg.png") << "texture missing: relative text";
}

// With no refresh the catalogue is empty, so there is no entry to republish for; only the flag
// changes.
TEST_F(SkinActivation, GradientSwitchWithoutActiveEntryOnlyStoresTheFlag) {
    manager.setGradientMode(true);  // catalogue empty
    EXPECT_TRUE(manager.gradientMode());
    EXPECT_TRUE(published.empty());
}

// reapplyImages publishes again without bumping the schema generation or reloading effects.
TEST_F(SkinActivation, ReapplyImagesLeavesTheSchemaAlone) {
    refresh();
    ASSERT_TRUE(manager.setActiveSkin("jade"));
    const auto generation = schema.generation();
    const int effects = effectReloads;
    published.clear();
    manager.reapplyImages("jade");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].first, "backgrounds/texture/jade_bg.png");
    EXPECT_EQ(schema.generation(), generation);
    EXPECT_EQ(effectReloads, effects);
    // An unknown id still publishes, resolving against the shipped image folder.
    manager.reapplyImages("gone");  // no entry: the shipped image folder, still published
    EXPECT_EQ(published.size(), 2u);
}

// --- refusals and fallbacks ----------------------------------------------------

TEST_F(SkinActivation, UnknownAndInvalidSkinsChangeNothing) {
    // A theme without a [theme.palette] table, which activation rejects as invalid.
    writeFile(userDir() / "nopal.toml", "[theme]\nname = \"No Palette\"\n");
    refresh();
    ASSERT_TRUE(manager.setActiveSkin("dark"));
    const auto generation = schema.generation();
    const ImU32 primary = ui::GetColorScheme().primary;
    published.clear();
    log.clear();

    // Unknown and invalid ids both return false, and the checks below confirm the active skin,
    // schema, colors and publications are unchanged.
    EXPECT_FALSE(manager.setActiveSkin("nope"));
    EXPECT_TRUE(log.has("[SkinManager] Skin not found: nope"));
    EXPECT_FALSE(manager.setActiveSkin("nopal"));
    EXPECT_TRUE(log.has("[SkinManager] Skin is invalid: nopal (Missing theme.palette table)"));

    EXPECT_EQ(manager.activeSkinId(), "dark");
    EXPECT_EQ(schema.generation(), generation);
    EXPECT_EQ(ui::GetColorScheme().primary, primary);
    EXPECT_TRUE(published.empty());
}

// A shipped theme that no longer parses activates through its built-in color scheme, with the base
// reloaded into the schema and the base images published.
TEST_F(SkinActivation, BrokenShippedThemeActivatesThroughTheBuiltinLook) {
    refresh();
    // Broken after the scan, so the catalogue still lists dark and activation is attempted.
    writeFile(shippedDir() / "dark.toml", "[theme\nname = ");
    ASSERT_TRUE(manager.setActiveSkin("dark"));
    EXPECT_TRUE(log.has("[SkinManager] Loaded via built-in theme fallback: dark"));
    EXPECT_TRUE(log.has("[SkinManager] Activated skin: dark (Dark)"));
    EXPECT_EQ(manager.activeSkinId(), "dark");
    EXPECT_EQ(ui::GetColorScheme().primary, ui::DarkColorScheme().primary);
    EXPECT_EQ(schema.themeName(), "Quorvex") << "the reloaded base stays in the schema";
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back().first, "backgrounds/texture/qrvx_bg.png");
}

// A user theme broken after the scan fails to load, and the previous skin stays whole: overlay,
// name, colors, no publication and no effect reload.
TEST_F(SkinActivation, FailedActivationKeepsThePreviousSkinOnScreen) {
    writeFile(userDir() / "prev.toml", themeText("Prev", true, "", "#123456"));
    writeFile(userDir() / "mine.toml", themeText("Mine", true, "", "#654321"));
    refresh();
    ASSERT_TRUE(manager.setActiveSkin("prev"));
    writeFile(userDir() / "mine.toml", "[theme\n");  // broken after the scan
    published.clear();
    log.clear();
    const int effects = effectReloads;

    EXPECT_FALSE(manager.setActiveSkin("mine"));
    EXPECT_TRUE(log.has("[SkinManager] Failed to load skin: mine"));
    EXPECT_TRUE(log.has("[SkinManager] Kept previous skin: prev"));
    EXPECT_EQ(manager.activeSkinId(), "prev");
    EXPECT_EQ(schema.overlayPath(), (userDir() / "prev.toml").string());
    EXPECT_EQ(schema.themeName(), "Prev");
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x123456)) << "look and active id agree";
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(effectReloads, effects);
}

// When the previous skin was itself shown through a built-in look, a failed switch restores that
// built-in look, not the base's colors.
TEST_F(SkinActivation, FailedActivationRestoresABuiltinFallbackLook) {
    writeFile(userDir() / "mine.toml", themeText("Mine"));
    refresh();
    writeFile(shippedDir() / "light.toml", "[theme\n");
    ASSERT_TRUE(manager.setActiveSkin("light"));  // through the built-in light look
    writeFile(userDir() / "mine.toml", "[theme\n");

    EXPECT_FALSE(manager.setActiveSkin("mine"));
    EXPECT_EQ(manager.activeSkinId(), "light");
    EXPECT_EQ(ui::GetColorScheme().primary, ui::LightColorScheme().primary);
}

// An empty schema has no base to merge over, so the theme becomes the current file with no
// overlay.
TEST_F(SkinActivation, WithoutABaseTheThemeIsLoadedWhole) {
    UISchema empty;
    SkinManager fresh(empty);
    writeFile(userDir() / "solo.toml", themeText("Solo", true, "", "#0A0B0C"));
    fresh.refresh();
    ASSERT_TRUE(fresh.setActiveSkin("solo"));
    EXPECT_EQ(empty.currentPath(), (userDir() / "solo.toml").string());
    EXPECT_EQ(empty.overlayPath(), "");
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0x0A0B0C));
}

// Without ui.toml the base entry has no path and the schema holds nothing, so activation uses the
// built-in base look.
TEST_F(SkinActivation, PathlessBaseWithoutSchemaUsesTheBuiltinLook) {
    fs::remove(shippedDir() / "ui.toml");
    UISchema empty;
    SkinManager fresh(empty);
    fresh.refresh();
    ASSERT_EQ(fresh.findById("quorvex")->path, "");
    ASSERT_TRUE(fresh.setActiveSkin("quorvex"));
    EXPECT_TRUE(log.has("[SkinManager] Loaded via built-in theme fallback: quorvex"));
    EXPECT_EQ(ui::GetColorScheme().primary, ui::QuorvexColorScheme().primary);
}

// A base schema loaded from a string has no file, yet switching back to the base skin reloads it
// and drops the overlay.
TEST_F(SkinActivation, PathlessBaseWithEmbeddedSchemaReloadsIt) {
    fs::remove(shippedDir() / "ui.toml");
    UISchema embedded;
    ASSERT_TRUE(embedded.loadFromString(kBaseText, "embedded"));
    SkinManager fresh(embedded);
    fresh.refresh();
    ASSERT_TRUE(fresh.setActiveSkin("dark"));
    ASSERT_TRUE(fresh.setActiveSkin("quorvex"));
    EXPECT_EQ(embedded.overlayPath(), "");
    EXPECT_EQ(embedded.themeName(), "Quorvex");
    EXPECT_EQ(ui::GetColorScheme().primary, rgb(0xD32F2F));
}

}  // namespace
}  // namespace quorvex::test
