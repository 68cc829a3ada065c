// The skin catalogue: where shipped themes come from, how theme files are
// validated, scanned, described and ordered.
#include <gtest/gtest.h>

#include "skin_fixture.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::test {
namespace {

using ui::SkinInfo;
using ui::SkinManager;
using ui::UISchema;

// Shares SkinWorld's scratch folders, fake shipped-theme writers and captured log. Each test
// builds its own SkinManager on the UISchema singleton and calls refresh before reading the list.
class SkinCatalogue : public SkinWorld {};

// --- shipped themes folder ---------------------------------------------------

struct FolderCase {
    const char* label;
    bool besideProgram;   // res/themes beside the program
    bool inWorkingDir;    // res/themes in the working folder
    bool extractWrites;   // the carried copies can be written
    const char* expected; // "program", "working", "data", "program-missing"
    // Empty means no logged line may start with "[SkinManager]". Otherwise some line must start
    // with this text.
    const char* logPrefix;
};

class BundledFolder : public SkinWorld, public ::testing::WithParamInterface<FolderCase> {};

// Per case: if res/themes exists beside the program, it wins, and fakeUpdateStale fills the empty
// folder, logging 9 updates. If only the working copy exists, it is used untouched. If neither
// exists, fakeExtract writes the nine files into the data folder's bundled-themes. If extraction
// writes nothing, the program path is still returned although it does not exist.
TEST_P(BundledFolder, FallsBackInOrder) {
    const FolderCase& c = GetParam();
    if (c.besideProgram) fs::create_directories(shippedDir());
    if (c.inWorkingDir) fs::create_directories(workDir() / "res" / "themes");
    // Keeps the update writer but swaps the extractor for one that writes nothing and reports 0,
    // so no fallback folder gets filled.
    if (!c.extractWrites) SkinManager::setBundledThemeWriters({fakeUpdateStale, [](const std::string&) { return 0; }});

    const std::string dir = SkinManager::getBundledThemesDir();
    const std::string expected = c.expected;
    if (expected == "program" || expected == "program-missing") {
        EXPECT_EQ(dir, shippedDir().string()) << c.label;
    } else if (expected == "working") {
        EXPECT_EQ(dir, (workDir() / "res" / "themes").string()) << c.label;
        // The absence of dark.toml shows that neither writer ran on the working folder.
        EXPECT_FALSE(fs::exists(workDir() / "res" / "themes" / "dark.toml")) << "the working copy is never rewritten";
    } else {
        EXPECT_EQ(dir, (appData() / "bundled-themes").string()) << c.label;
        EXPECT_TRUE(fs::exists(appData() / "bundled-themes" / "jade.toml"));
    }
    if (*c.logPrefix) {
        EXPECT_TRUE(log.hasPrefix(c.logPrefix)) << c.label;
    } else {
        EXPECT_FALSE(log.hasPrefix("[SkinManager]")) << c.label;
    }
}

// The last lambda turns each label into the test name, so labels must be distinct identifiers.
INSTANTIATE_TEST_SUITE_P(
    Folders, BundledFolder,
    ::testing::Values(
        FolderCase{"BesideProgram", true, true, true, "program", "[SkinManager] Updated 9 stale theme(s) in "},
        FolderCase{"WorkingFolder", false, true, true, "working", ""},
        FolderCase{"DataFolder", false, false, true, "data", "[SkinManager] Extracted 9 embedded bundled themes to "},
        FolderCase{"NothingWritable", false, false, false, "program-missing", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Refresh runs the update writer over the program folder, which rewrites a file only when it is
// missing or of another size. Here dark.toml (shorter) and jade.toml (missing) give the count 2,
// while marble.toml keeps its edit.
TEST_F(SkinCatalogue, StaleShippedFilesAreRewrittenAtRefresh) {
    installShipped();
    writeFile(shippedDir() / "dark.toml", "[theme]\nname = \"Dark\"\n");  // shortened
    fs::remove(shippedDir() / "jade.toml");                                // deleted
    // Edited without changing the size: left alone (only sizes are compared).
    std::string marble = readFile(shippedDir() / "marble.toml");
    // Offset 8 from the start of `name = "Marble"` is the M (n, a, m, e, space, =, space and quote
    // take 0 to 7), so the name becomes "Narble" at the same byte count.
    marble[marble.find("name = \"Marble\"") + 8] = 'N';
    writeFile(shippedDir() / "marble.toml", marble);

    SkinManager m(UISchema::instance());
    m.refresh();

    EXPECT_TRUE(log.has("[SkinManager] Updated 2 stale theme(s) in " + shippedDir().string()));
    EXPECT_EQ(readFile(shippedDir() / "dark.toml"), readFile(shippedSource("dark.toml")));
    EXPECT_TRUE(fs::exists(shippedDir() / "jade.toml"));
    ASSERT_NE(m.findById("marble"), nullptr);
    EXPECT_EQ(m.findById("marble")->name, "Narble");
    // Nine shipped files plus the injected base entry make 10.
    EXPECT_EQ(m.skins().size(), 10u);
}

TEST_F(SkinCatalogue, UserThemesFolderIsBesideTheProgramData) {
    // Asking for the path computes it but does not create the folder.
    EXPECT_EQ(SkinManager::getUserThemesDir(), userDir().string());
    EXPECT_FALSE(fs::exists(userDir()));
}

// --- validation --------------------------------------------------------------

struct ValidationCase {
    const char* label;
    const char* text;
    const char* error;  // "" when valid; a prefix for "Invalid TOML: "
};

// Needs no scratch world: validateTheme is static and reads only the file it is given.
class Validation : public ::testing::TestWithParam<ValidationCase> {};

// Only a prefix of the error is compared (rfind at 0), so the parser text after "Invalid TOML: "
// may vary.
TEST_P(Validation, FirstFailingCheckNamesTheError) {
    const ValidationCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "t.toml";
    writeFile(file, c.text);
    const ui::ValidationResult r = SkinManager::validateTheme(file.string());
    if (!*c.error) {
        EXPECT_TRUE(r.valid) << c.label << ": " << r.error;
        EXPECT_EQ(r.error, "") << c.label;
        return;
    }
    EXPECT_FALSE(r.valid) << c.label;
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.label << " got: " << r.error;
}

// The first failing check is reported, in this order: TOML parse, a 'theme' table, a non-empty
// string name, a palette table, '--primary', '--background', then 'globals'. The globals case
// carries a full palette so its own error can surface. Palette values are not type-checked, and
// unknown tables pass.
INSTANTIATE_TEST_SUITE_P(
    Themes, Validation,
    ::testing::Values(
        ValidationCase{"broken", "[theme\nname=", "Invalid TOML: "},
        ValidationCase{"no theme", "[fonts]\nh1 = 20.0\n", "Missing or invalid 'theme' section"},
        ValidationCase{"theme not a table", "theme = 5\n", "Missing or invalid 'theme' section"},
        ValidationCase{"name missing", "[theme]\ndark = true\n", "theme.name must be a non-empty string"},
        ValidationCase{"name empty", "[theme]\nname = \"\"\n", "theme.name must be a non-empty string"},
        ValidationCase{"name a number", "[theme]\nname = 42\n", "theme.name must be a non-empty string"},
        ValidationCase{"no palette", "[theme]\nname = \"A\"\n", "Missing theme.palette table"},
        ValidationCase{"palette a text", "[theme]\nname = \"A\"\npalette = \"x\"\n", "Missing theme.palette table"},
        ValidationCase{"no primary", "[theme]\nname = \"A\"\n[theme.palette]\n--background = \"#000\"\n",
                       "Palette missing required '--primary' color"},
        ValidationCase{"no background", "[theme]\nname = \"A\"\n[theme.palette]\n--primary = \"#000\"\n",
                       "Palette missing required '--background' color"},
        ValidationCase{"globals not a table",
                       "globals = 3\n[theme]\nname = \"A\"\n[theme.palette]\n--primary = 1\n--background = 2\n",
                       "'globals' must be a table"},
        ValidationCase{"minimal, values unchecked",
                       "[theme]\nname = \"A\"\n[theme.palette]\n--primary = 1\n--background = \"nonsense\"\n", ""},
        ValidationCase{"with globals", "[globals]\n[theme]\nname = \"A\"\n[theme.palette]\n--primary = \"#1\"\n"
                                       "--background = \"#2\"\n[unknown]\nx = 1\n",
                       ""}));

// A missing file goes through the parser path, so the error has the "Invalid TOML: " prefix plus
// some parser text, not a separate not-found message.
TEST(SkinValidation, MissingFileIsInvalidToml) {
    TempDir dir;
    const ui::ValidationResult r = SkinManager::validateTheme((dir / "nope.toml").string());
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.error.rfind("Invalid TOML: ", 0), 0u) << r.error;
    EXPECT_GT(r.error.size(), std::string("Invalid TOML: ").size());
}

// Validates the theme sources in the source tree, not the scratch copies.
TEST(SkinValidation, ShippedThemesAreValid) {
    for (const char* f : kShippedThemeFiles) {
        const ui::ValidationResult r = SkinManager::validateTheme(shippedSource(f).string());
        EXPECT_TRUE(r.valid) << f << ": " << r.error;
    }
}

// --- scanning ---------------------------------------------------------------

TEST_F(SkinCatalogue, ShippedThemesAndInjectedBase) {
    // installShipped also writes ui.toml, which becomes the base entry's path.
    installShipped();
    // Only the background image is put on disk; dune's logo is left absent, so its logo path stays
    // empty.
    touchImage(shippedImages() / "backgrounds/texture/dune_bg.png");
    SkinManager m(UISchema::instance());
    m.refresh();

    // The base comes first, then the shipped dark themes, then the shipped light ones, each group
    // sorted by name.
    const std::vector<std::string> expected = {"quorvex",         "color-pop-dark", "corva", "dark", "jade",
                                               "color-pop-light", "dune",           "iridescent", "light", "marble"};
    EXPECT_EQ(ids(m), expected);
    const SkinInfo& base = m.skins().front();
    EXPECT_EQ(base.name, "Quorvex");
    EXPECT_EQ(base.author, std::string(ui::kShippedThemeAuthor));
    EXPECT_EQ(base.path, (shippedDir() / "ui.toml").string());
    EXPECT_TRUE(base.shipped && base.valid && base.dark);
    EXPECT_TRUE(log.has("[SkinManager] Injected base theme: quorvex"));
    EXPECT_TRUE(log.has("[SkinManager] Found 10 skins"));
    EXPECT_TRUE(log.has("[SkinManager] Scanning bundled directory: " + shippedDir().string()));

    const SkinInfo* dune = m.findById("dune");
    ASSERT_NE(dune, nullptr);
    EXPECT_EQ(dune->name, "Dune");
    EXPECT_EQ(dune->author, std::string(ui::kShippedThemeAuthor));
    EXPECT_FALSE(dune->dark);
    EXPECT_EQ(dune->path, (shippedDir() / "dune.toml").string());
    EXPECT_EQ(dune->backgroundPath, (shippedImages() / "backgrounds/texture/dune_bg.png").string());
    EXPECT_EQ(dune->logoPath, "") << "a logo missing on disk stays empty at scan time";
    // Shipped single files leave directory empty; it is set for folder themes.
    EXPECT_EQ(dune->directory, "");
}

// Without ui.toml the base entry is still injected, only with an empty path. The empty folder also
// lets the update writer add the nine files.
TEST_F(SkinCatalogue, BaseWithoutUiTomlHasNoPath) {
    fs::create_directories(shippedDir());
    SkinManager m(UISchema::instance());
    m.refresh();
    ASSERT_NE(m.findById("quorvex"), nullptr);
    EXPECT_EQ(m.findById("quorvex")->path, "");
}

TEST_F(SkinCatalogue, ShippedFolderSkipsWhatIsNotATheme) {
    fs::create_directories(shippedDir() / "subfolder");
    writeFile(shippedDir() / "subfolder" / "theme.toml", themeText("Sub"));
    writeFile(shippedDir() / "ui.toml", themeText("Base file"));
    writeFile(shippedDir() / "broken.toml", "[theme\n");
    writeFile(shippedDir() / "plain.toml", "[fonts]\nh1 = 1.0\n");
    writeFile(shippedDir() / "Upper.TOML", themeText("Upper"));
    writeFile(shippedDir() / "unchecked.toml", "[theme]\nname = 42\ndark = \"no\"\n");
    // Makes the update writer add nothing and leaves no extractor, so only the files written here
    // are scanned.
    SkinManager::setBundledThemeWriters({[](const std::string&) { return 0; }, {}});

    SkinManager m(UISchema::instance());
    m.refresh();
    EXPECT_EQ(ids(m), (std::vector<std::string>{"quorvex", "unchecked"}));
    EXPECT_TRUE(log.has("[SkinManager] Skipping 'broken.toml': invalid TOML"));
    EXPECT_TRUE(log.has("[SkinManager] Skipping 'plain.toml': no [theme] section"));
    const SkinInfo* u = m.findById("unchecked");
    EXPECT_TRUE(u->valid) << "shipped entries are not validated";
    EXPECT_EQ(u->name, "unchecked") << "a name of the wrong type shows the id";
    EXPECT_TRUE(u->dark) << "dark of the wrong type counts as dark";
}

// User entries are kept even when invalid and carry validationError. A single file with broken
// TOML or no [theme] section is skipped. A folder with broken TOML or no theme section is still
// listed under the folder's name.
TEST_F(SkinCatalogue, UserThemesAreScannedAndChecked) {
    installShipped();
    fs::create_directories(userDir());
    // Folder themes.
    writeFile(userDir() / "good" / "theme.toml",
              themeText("Good", false, "background_image = \"bg.png\", logo = \"/abs/missing.png\""));
    // A folder theme's background is found under its img subfolder, not beside theme.toml.
    touchImage(userDir() / "good" / "img" / "bg.png");
    writeFile(userDir() / "broken" / "theme.toml", "[theme\n");
    writeFile(userDir() / "bare" / "theme.toml", "[fonts]\nh1 = 1.0\n");
    fs::create_directories(userDir() / "empty");
    // Single files.
    writeFile(userDir() / "single.toml", themeText("Single", true, "background_image = \"s.png\""));
    // A single file's background is looked up beside the file itself.
    touchImage(userDir() / "s.png");
    writeFile(userDir() / "nopalette.toml", "[theme]\nname = \"No Palette\"\n");
    writeFile(userDir() / "broken2.toml", "[theme\n");
    writeFile(userDir() / "plain.toml", "[fonts]\nh1 = 1.0\n");
    // Unlike in the shipped folder, a user ui.toml is an ordinary theme with id "ui".
    writeFile(userDir() / "ui.toml", themeText("User UI"));
    writeFile(userDir() / "Theme.TOML", themeText("Caps"));
    // name and dark have the wrong types, but the palette is complete, so validation stops at the
    // name check.
    writeFile(userDir() / "odd.toml", "[theme]\nname = 42\ndark = \"no\"\n[theme.palette]\n--primary = 1\n--background = 1\n");

    SkinManager m(UISchema::instance());
    m.refresh();

    EXPECT_TRUE(log.has("[SkinManager] Skipping folder 'empty': no theme.toml found"));
    EXPECT_TRUE(log.has("[SkinManager] Found theme folder: good (theme.toml exists)"));
    EXPECT_TRUE(log.has("[SkinManager] Skipping 'broken2.toml': invalid TOML"));
    EXPECT_TRUE(log.has("[SkinManager] Skipping 'plain.toml': unrecognized TOML format"));
    EXPECT_TRUE(log.has("[SkinManager] Scanning user directory: " + userDir().string()));
    EXPECT_EQ(m.findById("Theme"), nullptr) << "the extension must be .toml exactly";
    EXPECT_EQ(m.findById("broken2"), nullptr);

    struct Expect {
        const char* id;
        const char* name;
        bool valid;
        const char* error;
    };
    // Ids come from the folder name or file stem. Where no string name is read (broken, bare,
    // odd), the id shows as the name. The stored error for broken TOML is exactly "Invalid TOML",
    // without parser text.
    const Expect table[] = {
        {"good", "Good", true, ""},
        {"broken", "broken", false, "Invalid TOML"},
        {"bare", "bare", false, "Missing or invalid 'theme' section"},
        {"single", "Single", true, ""},
        {"nopalette", "No Palette", false, "Missing theme.palette table"},
        {"ui", "User UI", true, ""},
        {"odd", "odd", false, "theme.name must be a non-empty string"},
    };
    for (const Expect& e : table) {
        const SkinInfo* s = m.findById(e.id);
        ASSERT_NE(s, nullptr) << e.id;
        EXPECT_EQ(s->name, e.name) << e.id;
        EXPECT_EQ(s->valid, e.valid) << e.id;
        EXPECT_EQ(s->validationError, e.error) << e.id;
        EXPECT_FALSE(s->shipped) << e.id;
    }
    const SkinInfo* good = m.findById("good");
    EXPECT_EQ(good->directory, (userDir() / "good").string());
    EXPECT_EQ(good->path, (userDir() / "good" / "theme.toml").string());
    EXPECT_EQ(good->backgroundPath, (userDir() / "good" / "img" / "bg.png").string());
    // The absolute logo path does not exist, so the logo path stays empty.
    EXPECT_EQ(good->logoPath, "");
    EXPECT_FALSE(good->dark);
    const SkinInfo* single = m.findById("single");
    EXPECT_EQ(single->directory, "");
    EXPECT_EQ(single->backgroundPath, (userDir() / "s.png").string());
    EXPECT_TRUE(m.findById("odd")->dark);
    // A theme whose file cannot be parsed counts as dark.
    EXPECT_TRUE(m.findById("broken")->dark);
}

// There are five groups: base, shipped dark, shipped light, user dark, user light. Each is sorted
// by name as raw bytes, so upper case precedes lower case and a prefix precedes its longer forms.
// The user dark.toml repeats a shipped id, and both are listed.
TEST_F(SkinCatalogue, OrderWithDuplicateIds) {
    installShipped();
    fs::create_directories(userDir());
    writeFile(userDir() / "dark.toml", themeText("Aaa user dark"));
    writeFile(userDir() / "zeta" / "theme.toml", themeText("Zeta", true));
    writeFile(userDir() / "alpha.toml", themeText("alpha", true));
    writeFile(userDir() / "Beta.toml", themeText("Beta", true));
    writeFile(userDir() / "sun.toml", themeText("Sun", false));
    writeFile(userDir() / "ab.toml", themeText("Ab", false));
    writeFile(userDir() / "abc.toml", themeText("Abc", false));

    SkinManager m(UISchema::instance());
    m.refresh();
    const std::vector<std::string> expected = {
        "quorvex",
        // shipped dark, then shipped light, by name
        "color-pop-dark", "corva", "dark", "jade", "color-pop-light", "dune", "iridescent", "light", "marble",
        // user dark: "Aaa user dark" < "Beta" < "Zeta" < "alpha" (bytes: upper case first)
        "dark*", "Beta*", "zeta*", "alpha*",
        // user light: a prefix sorts first
        "ab*", "abc*", "sun*"};
    EXPECT_EQ(ids(m), expected);
    ASSERT_NE(m.findById("dark"), nullptr);
    EXPECT_TRUE(m.findById("dark")->shipped) << "the first entry in catalogue order wins";
}

// A user theme with id quorvex replaces the injected base and stays first, although it is a light
// user theme.
TEST_F(SkinCatalogue, UserQuorvexTakesTheBasePlace) {
    installShipped();
    writeFile(userDir() / "quorvex" / "theme.toml", themeText("My Quorvex", false));
    SkinManager m(UISchema::instance());
    m.refresh();
    EXPECT_FALSE(log.has("[SkinManager] Injected base theme: quorvex"));
    ASSERT_FALSE(m.skins().empty());
    EXPECT_EQ(m.skins().front().id, "quorvex");
    EXPECT_EQ(m.skins().front().name, "My Quorvex");
    EXPECT_FALSE(m.skins().front().shipped);
}

// Before any refresh, the list is empty, but the active id already defaults to "quorvex" and
// gradient mode is off.
TEST_F(SkinCatalogue, RefreshReplacesTheListAndKeepsState) {
    installShipped();
    SkinManager m(UISchema::instance());
    EXPECT_TRUE(m.skins().empty()) << "empty until the first refresh";
    EXPECT_EQ(m.activeSkinId(), "quorvex");
    EXPECT_FALSE(m.gradientMode());
    m.refresh();
    writeFile(userDir() / "late.toml", themeText("Late"));
    m.refresh();
    // The first refresh gives 10, and late.toml makes 11. The second refresh rebuilds the list
    // rather than appending, which would give 21.
    EXPECT_EQ(m.skins().size(), 11u);
    EXPECT_EQ(m.findById("missing"), nullptr);
}

// IsSafeThemeId returns false for an empty id, exactly "." or "..", or any '/' or '\\'. Dots
// elsewhere, as in "..x", and spaces pass.
TEST(SkinIds, SafeIdsHaveNoPathParts) {
    const struct {
        const char* id;
        bool safe;
    } table[] = {{"dark", true}, {"my theme", true}, {"..x", true}, {"", false}, {".", false},
                 {"..", false},  {"a/b", false},     {"a\\b", false}, {"/", false}};
    for (const auto& c : table) EXPECT_EQ(ui::IsSafeThemeId(c.id), c.safe) << c.id;
}

}  // namespace
}  // namespace quorvex::test
