// Importing themes into the user themes folder and removing them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "harness/imgui_harness.h"
#include "skin_fixture.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::test {
namespace {

using ui::SkinManager;
using ui::UISchema;

// Each test starts from an installed shipped folder and a catalogue refreshed to 10 entries, so
// later counts are measured against that.
class SkinImport : public SkinWorld {
protected:
    void SetUp() override {
        SkinWorld::SetUp();
        installShipped();
        manager.refresh();
    }
    fs::path outside(const std::string& rel) const { return root.path() / "outside" / rel; }

    // The schema must be declared before manager, because members are initialized in declaration
    // order and manager binds to schema during fixture construction, before SetUp runs.
    UISchema schema;
    SkinManager manager{schema};
};

struct ImportCase {
    const char* label;
    // Files below "outside/" before the import ("path=content"; content "@"
    // means a valid theme, "!big" a file above the theme size cap;
    // "path->target" is a symbolic link).
    std::vector<const char*> files;
    const char* source;  // below "outside/"
    bool ok;
    const char* logLine;      // exact, "%" stands for the outside folder
    const char* listedId;     // id that must be in the catalogue afterwards, or ""
    std::vector<const char*> created;  // below the user themes folder
    std::vector<const char*> absent = {};  // below the user themes folder
};

class ImportOutcomes : public SkinImport, public ::testing::WithParamInterface<ImportCase> {};

// Builds the outside tree from the case and imports it. It then checks the log line, the created
// and absent paths, the catalogue size, and that the active theme is unchanged.
TEST_P(ImportOutcomes, CopyValidateAndRefresh) {
    const ImportCase& c = GetParam();
    for (const char* f : c.files) {
        const std::string entry = f;
        // Link entries are handled first. The target is stored as written, so a relative target
        // resolves from the link's own folder.
        if (const auto arrow = entry.find("->"); arrow != std::string::npos) {
            const fs::path link = outside(entry.substr(0, arrow));
            fs::create_directories(link.parent_path());
            fs::create_symlink(entry.substr(arrow + 2), link);
            continue;
        }
        const auto eq = entry.find('=');
        const std::string content = entry.substr(eq + 1);
        // "!big" writes 5 * 1024 * 1024 = 5242880 bytes, above the 4194304-byte limit named in the
        // expected log line.
        writeFile(outside(entry.substr(0, eq)), content == "@"      ? themeText("Imported")
                                                : content == "!big" ? std::string(5 * 1024 * 1024, '#')
                                                                    : content);
    }
    const std::size_t before = manager.skins().size();
    // Drops the lines logged by SetUp's refresh, so hasPrefix sees only what the import logs.
    log.clear();

    EXPECT_EQ(manager.importSkin(outside(c.source).string()), c.ok) << c.label;

    std::string expectedLine = c.logLine;
    // Only the first '%' and the first '#' are replaced: '%' by the outside folder, '#' by the
    // user themes folder.
    if (auto at = expectedLine.find('%'); at != std::string::npos)
        expectedLine.replace(at, 1, (root.path() / "outside").string());
    if (auto at = expectedLine.find('#'); at != std::string::npos) expectedLine.replace(at, 1, userDir().string());
    EXPECT_TRUE(log.hasPrefix(expectedLine)) << c.label << "\nwanted: " << expectedLine;
    for (const char* f : c.created) EXPECT_TRUE(fs::exists(userDir() / f)) << c.label << ": " << f;
    // symlink_status inspects the link itself, so a copied link would count as present even if its
    // target were missing.
    for (const char* f : c.absent)
        EXPECT_FALSE(fs::exists(fs::symlink_status(userDir() / f))) << c.label << ": " << f;
    // A success adds exactly one entry. It has a directory because single files are imported as
    // folders, so mytheme.toml becomes mytheme/theme.toml.
    if (*c.listedId) {
        ASSERT_NE(manager.findById(c.listedId), nullptr) << c.label;
        EXPECT_FALSE(manager.findById(c.listedId)->directory.empty()) << "listed as a folder theme";
        EXPECT_EQ(manager.skins().size(), before + 1) << c.label;
    } else {
        EXPECT_EQ(manager.skins().size(), before) << c.label;
        // With an error code, is_empty returns false instead of throwing when the folder cannot be
        // read, so this passes only if the themes folder exists and is empty.
        std::error_code ec;
        EXPECT_TRUE(fs::is_empty(userDir(), ec)) << c.label << ": nothing copied";
    }
    EXPECT_EQ(manager.activeSkinId(), "quorvex") << "import never activates";
}

// The log lines show each stage: links refused, oversized files not read, a folder without a
// regular theme.toml, validation errors, and an id from the file stem that IsSafeThemeId refuses
// ("..toml" gives "."). For folders, links inside are left out while the rest is copied.
INSTANTIATE_TEST_SUITE_P(
    Imports, ImportOutcomes,
    ::testing::Values(
        ImportCase{"SingleFile", {"mytheme.toml=@"}, "mytheme.toml", true,
                   "[SkinManager] Imported skin file as folder: %/mytheme.toml \u2192 #/mytheme", "mytheme",
                   {"mytheme/theme.toml"}},
        ImportCase{"Folder", {"pack/theme.toml=@", "pack/img/bg.png=png", "pack/img/deep/x.png=x"}, "pack", true,
                   "[SkinManager] Imported theme folder: %/pack \u2192 #/pack", "pack",
                   {"pack/theme.toml", "pack/img/bg.png", "pack/img/deep/x.png"}},
        ImportCase{"FolderWithTrailingSlash", {"slash/theme.toml=@"}, "slash/", true,
                   "[SkinManager] Imported theme folder: %/slash/ \u2192 #/slash", "slash", {"slash/theme.toml"}},
        ImportCase{"FolderWithoutThemeToml", {"nothing/readme.txt=hi"}, "nothing", false,
                   "[SkinManager] Import folder has no theme.toml: %/nothing", "", {}},
        ImportCase{"FolderFailingValidation", {"bad/theme.toml=[theme]\nname = \"B\"\n"}, "bad", false,
                   "[SkinManager] Import validation failed: Missing theme.palette table", "", {}},
        ImportCase{"FileWithoutBackground",
                   {"nobg.toml=[theme]\nname = \"N\"\n[theme.palette]\n--primary = \"#fff\"\n"}, "nobg.toml", false,
                   "[SkinManager] Import validation failed: Palette missing required '--background' color", "", {}},
        ImportCase{"FileBrokenToml", {"broken.toml=[theme\n"}, "broken.toml", false,
                   "[SkinManager] Import validation failed: Invalid TOML: ", "", {}},
        ImportCase{"NothingThere", {}, "ghost.toml", false, "[SkinManager] Import validation failed: Invalid TOML: ",
                   "", {}},
        ImportCase{"DotStem", {"..toml=@"}, "..toml", false,
                   "[SkinManager] Failed to import skin file: '.' cannot be a theme id", "", {}},
        ImportCase{"BackslashStem", {"a\\b.toml=@"}, "a\\b.toml", false,
                   "[SkinManager] Failed to import skin file: 'a\\b' cannot be a theme id", "", {}},
        ImportCase{"LinksInsideAFolderAreLeftOut",
                   {"pack/theme.toml=@", "pack/img/bg.png=png", "secret.txt=not for themes", "elsewhere/x.png=x",
                    "pack/stolen.txt->../secret.txt", "pack/img/linked->../../elsewhere"},
                   "pack", true, "[SkinManager] Import leaves out %/pack/", "pack",
                   {"pack/theme.toml", "pack/img/bg.png"}, {"pack/stolen.txt", "pack/img/linked"}},
        ImportCase{"LinkedFileIsRefused", {"real.toml=@", "link.toml->real.toml"}, "link.toml", false,
                   "[SkinManager] Import refused: %/link.toml is a symbolic link", "", {}},
        ImportCase{"LinkedFolderIsRefused", {"real/theme.toml=@", "linked->real"}, "linked", false,
                   "[SkinManager] Import refused: %/linked is a symbolic link", "", {}},
        ImportCase{"LinkedThemeTomlCountsAsMissing", {"t.toml=@", "pack/theme.toml->../t.toml"}, "pack", false,
                   "[SkinManager] Import folder has no theme.toml: %/pack", "", {}},
        ImportCase{"OversizedFileIsNotRead", {"big.toml=!big"}, "big.toml", false,
                   "[SkinManager] Not reading %/big.toml is larger than 4194304 bytes", "", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// A missing path gets no separate message; it goes through validation and logs the parser text.
TEST_F(SkinImport, NothingAtThePathFailsValidationWithTheParserText) {
    EXPECT_FALSE(manager.importSkin(outside("ghost.toml").string()));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Import validation failed: Invalid TOML: "));
}

// Importing over an existing folder does not clear it first: notes.txt survives, theme.toml is
// replaced, and the refresh shows the new name.
TEST_F(SkinImport, FolderOverAnExistingThemeKeepsItsOtherFiles) {
    writeFile(userDir() / "pack" / "theme.toml", themeText("Old"));
    writeFile(userDir() / "pack" / "notes.txt", "mine");
    writeFile(outside("pack/theme.toml"), themeText("New"));
    ASSERT_TRUE(manager.importSkin(outside("pack").string()));
    EXPECT_EQ(readFile(userDir() / "pack" / "notes.txt"), "mine");
    EXPECT_EQ(manager.findById("pack")->name, "New");
}

// "." is resolved to the real folder, so the id is that folder's name, "outside", and no "." entry
// appears.
TEST_F(SkinImport, RelativeFolderTakesItsRealName) {
    writeFile(outside("theme.toml"), themeText("Here"));
    ScopedCwd cwd(outside(""));
    EXPECT_TRUE(manager.importSkin("."));
    EXPECT_NE(manager.findById("outside"), nullptr);
    EXPECT_FALSE(fs::exists(userDir() / "."  / "theme.toml"));
}

// appData holds the themes folder, so copying it into themes/Corvalune would copy it into itself.
// The copy fails and leaves no Corvalune folder.
TEST_F(SkinImport, AFolderHoldingTheThemesFolderIsNotCopiedIntoItself) {
    writeFile(appData() / "theme.toml", themeText("Data"));
    log.clear();
    EXPECT_FALSE(manager.importSkin(appData().string()));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Failed to copy theme folder: "));
    EXPECT_FALSE(fs::exists(userDir() / "Corvalune"));
}

// A plain file at the data folder path makes creating the themes folder below it fail.
TEST_F(SkinImport, ThemesFolderThatCannotBeCreated) {
    writeFile(appData(), "a file where the folder should be");
    writeFile(outside("x.toml"), themeText("X"));
    EXPECT_FALSE(manager.importSkin(outside("x.toml").string()));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Failed to create themes directory: "));
}

// Neither import overwrites what is in the way. The first finds a file where the single-file
// theme's folder goes; the second finds a folder where the source has a file.
TEST_F(SkinImport, BlockedDestinationReportsTheCopyFailure) {
    writeFile(userDir() / "blocked", "a file where the theme folder goes");
    writeFile(outside("blocked.toml"), themeText("Blocked"));
    EXPECT_FALSE(manager.importSkin(outside("blocked.toml").string()));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Failed to import skin file: "));
    EXPECT_EQ(readFile(userDir() / "blocked"), "a file where the theme folder goes");

    writeFile(outside("pack/theme.toml"), themeText("Pack"));
    writeFile(outside("pack/img"), "a file");
    writeFile(userDir() / "pack" / "img" / "keep.png", "png");  // a folder where the source has a file
    EXPECT_FALSE(manager.importSkin(outside("pack").string()));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Failed to copy theme folder: "));
    EXPECT_EQ(readFile(userDir() / "pack" / "img" / "keep.png"), "png");
}

// --- removal -----------------------------------------------------------------

struct RemoveCase {
    const char* label;
    const char* id;
    bool ok;
    const char* logLine;
};

class RemoveOutcomes : public SkinImport, public ::testing::WithParamInterface<RemoveCase> {};

// Only user themes can be removed, and an id resolves to the first catalogue entry. So "dark"
// finds the shipped theme and is refused, although a user dark.toml exists. A success drops
// exactly one entry after the rebuild.
TEST_P(RemoveOutcomes, OnlyUserThemesGo) {
    const RemoveCase& c = GetParam();
    writeFile(userDir() / "folder" / "theme.toml", themeText("Folder"));
    writeFile(userDir() / "folder" / "img" / "bg.png", "png");
    writeFile(userDir() / "file.toml", themeText("File"));
    writeFile(userDir() / "dark.toml", themeText("User Dark"));
    manager.refresh();
    const std::size_t before = manager.skins().size();
    log.clear();

    EXPECT_EQ(manager.removeSkin(c.id), c.ok) << c.label;
    EXPECT_TRUE(log.has(c.logLine)) << c.label;
    EXPECT_EQ(manager.skins().size(), c.ok ? before - 1 : before) << c.label;
    EXPECT_TRUE(fs::exists(userDir() / "dark.toml")) << "a user file shadowed by a shipped id stays";
    EXPECT_TRUE(fs::exists(shippedDir() / "dark.toml"));
}

INSTANTIATE_TEST_SUITE_P(
    Removals, RemoveOutcomes,
    ::testing::Values(RemoveCase{"FolderTheme", "folder", true, "[SkinManager] Removed skin: folder"},
                      RemoveCase{"FileTheme", "file", true, "[SkinManager] Removed skin: file"},
                      RemoveCase{"Unknown", "nope", false, "[SkinManager] Skin not found: nope"},
                      RemoveCase{"Shipped", "jade", false, "[SkinManager] Cannot remove bundled skin: jade"},
                      RemoveCase{"ShippedFirstOfTwo", "dark", false, "[SkinManager] Cannot remove bundled skin: dark"},
                      RemoveCase{"Base", "quorvex", false, "[SkinManager] Cannot remove bundled skin: quorvex"}),
    [](const auto& info) { return std::string(info.param.label); });

// The whole folder goes, subfolders included, while the themes folder itself stays.
TEST_F(SkinImport, RemovingAFolderThemeDeletesEverythingInIt) {
    writeFile(userDir() / "folder" / "theme.toml", themeText("Folder"));
    writeFile(userDir() / "folder" / "img" / "bg.png", "png");
    manager.refresh();
    ASSERT_TRUE(manager.removeSkin("folder"));
    EXPECT_FALSE(fs::exists(userDir() / "folder"));
    EXPECT_TRUE(fs::exists(userDir()));
}

// A file deleted since the scan still counts as a success, and the rebuild drops its entry.
TEST_F(SkinImport, RemovingAFileAlreadyGoneIsNoError) {
    writeFile(userDir() / "file.toml", themeText("File"));
    manager.refresh();
    fs::remove(userDir() / "file.toml");
    EXPECT_TRUE(manager.removeSkin("file"));
    EXPECT_EQ(manager.findById("file"), nullptr);
}

// Loads the shipped ui.toml into the fixture's schema so there is a base to return to. After
// removal the overlay path is cleared.
TEST_F(SkinImport, RemovingTheActiveThemeSwitchesToTheBaseFirst) {
    ImGuiHarness imgui;
    ASSERT_TRUE(schema.loadFile((shippedDir() / "ui.toml").string()));
    writeFile(userDir() / "mine.toml", themeText("Mine"));
    manager.refresh();
    ASSERT_TRUE(manager.setActiveSkin("mine"));
    log.clear();

    ASSERT_TRUE(manager.removeSkin("mine"));
    EXPECT_EQ(manager.activeSkinId(), "quorvex");
    EXPECT_EQ(schema.overlayPath(), "");
    // Removal, then the base activation, then the rebuilt catalogue.
    std::vector<std::string> order;
    // "[SkinManager] " is 14 characters, so substr(14, 5) keeps the first five letters of each
    // message: "Remov", "Activ", "Found".
    for (const auto& l : log.lines()) {
        if (l == "[SkinManager] Removed skin: mine" || l.rfind("[SkinManager] Activated skin: quorvex", 0) == 0 ||
            l.rfind("[SkinManager] Found ", 0) == 0)
            order.push_back(l.substr(14, 5));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Remov", "Activ", "Found"}));
}

// Giving sub read and execute but no write stops its theme.toml from being unlinked, so the
// recursive removal fails partway. No "Found" line means the catalogue was not rebuilt.
TEST_F(SkinImport, FailedDeletionKeepsTheCatalogue) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    writeFile(userDir() / "folder" / "sub" / "theme.toml", themeText("Sub"));
    writeFile(userDir() / "folder" / "theme.toml", themeText("Folder"));
    manager.refresh();
    fs::permissions(userDir() / "folder" / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    log.clear();
    EXPECT_FALSE(manager.removeSkin("folder"));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Failed to remove skin: "));
    EXPECT_FALSE(log.hasPrefix("[SkinManager] Found "));
    EXPECT_NE(manager.findById("folder"), nullptr);
    // Restores write permission so the temporary folder can be deleted afterwards.
    fs::permissions(userDir() / "folder" / "sub", fs::perms::owner_all);
}

// Once the data folder moves, the scanned path lies outside the current themes folder, so removal
// is refused and the file stays.
TEST_F(SkinImport, EntriesOutsideTheThemesFolderAreNeverDeleted) {
    writeFile(userDir() / "elsewhere.toml", themeText("Elsewhere"));
    manager.refresh();
    // The program data folder moved since the scan.
    ScopedEnv xdg("XDG_CONFIG_HOME", (root.path() / "other").c_str());
    EXPECT_FALSE(manager.removeSkin("elsewhere"));
    EXPECT_TRUE(fs::exists(userDir() / "elsewhere.toml"));
    EXPECT_TRUE(log.hasPrefix("[SkinManager] Failed to remove skin: "));
}

}  // namespace
}  // namespace quorvex::test
