// The user themes folder and the example theme kept at every start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <toml++/toml.h>

#include "log_capture.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/shipped_images.h"
#include "ui/theme/user_themes.h"

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Fixture giving each test a fresh temporary root, with a program folder and a data folder under
// it, plus a capture of the log lines written during the test.
class UserThemes : public ::testing::Test {
protected:
    fs::path program() const { return root.path() / "prog"; }
    // ensureUserThemes receives this path as the data folder and builds "themes" and
    // "example/example_theme" inside it.
    fs::path data() const { return root.path() / "data" / "Corvalune"; }
    fs::path example() const { return data() / "example" / "example_theme"; }
    fs::path themeFile() const { return example() / "theme.toml"; }
    // Runs the setup with both folders passed as strings.
    void run() { ui::ensureUserThemes(program().string(), data().string()); }
    // Only this file's modification time matters to later runs, which compare it with the example
    // theme's time.
    void writeProgram() { writeFile(program() / "corvalune", "binary"); }
    void setTime(const fs::path& p, fs::file_time_type t) { fs::last_write_time(p, t); }
    // Counts captured log lines that begin with prefix. rfind(prefix, 0) only tests position 0, so
    // a line that holds the prefix further in is not counted. The result is 0 when nothing was
    // logged.
    int countLines(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : log.lines()) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    TempDir root;
    LogCapture log;
};

// Starts from an empty program folder with no program file, then checks the folders, both log
// lines and the exact theme text.
TEST_F(UserThemes, FirstStartCreatesFoldersAndExample) {
    fs::create_directories(program());
    run();
    EXPECT_TRUE(fs::is_directory(data() / "themes"));
    EXPECT_TRUE(fs::is_directory(example() / "img"));
    ASSERT_TRUE(fs::exists(themeFile()));
    EXPECT_TRUE(log.has("Corvalune: Config directory: " + data().string()));
    EXPECT_TRUE(log.has("Corvalune: Created example theme: " + themeFile().string()));

    const std::string text = readFile(themeFile());
    // rfind at position 0 returning 0 means the file starts with these two header lines.
    EXPECT_EQ(text.rfind("# === Quorvex Wallet Theme File ===\n"
                         "# Copy this entire folder into the 'themes' folder to use it.\n",
                         0),
              0u);
    // The header ends with the palette line and a blank line. The built-in schema text must begin
    // right after it, which is checked on its first 12 characters.
    const std::string header_end = "# Palette variables can be referenced elsewhere with var(--name)\n\n";
    const auto at = text.find(header_end);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at + header_end.size(), 12), std::string(ui::builtinUiSchemaText()).substr(0, 12))
        << "the built-in text's own comment block follows the header";

    // Parsing the whole output shows that the header and the replaced values still form valid
    // TOML.
    toml::table doc = toml::parse(text);
    EXPECT_EQ(doc["theme"]["name"].value_or(std::string()), "Example Theme");
    EXPECT_EQ(doc["theme"]["author"].value_or(std::string()), "Your Name");
    EXPECT_EQ(doc["theme"]["images"]["background_image"].value_or(std::string()), "backgrounds/texture/qrvx_bg.png");
    // Nothing else of the built-in text changed.
    std::string expected(ui::builtinUiSchemaText());
    // The author is read from the built-in schema, so the test follows whatever author the schema
    // names. It must not be empty, or the search below would match any empty quoted pair.
    const std::string author = toml::parse(expected)["theme"]["author"].value_or(std::string());
    ASSERT_FALSE(author.empty());
    // The comment block names "Quorvex" too; only the value after `name = ` changes.
    expected.replace(expected.find("\"Quorvex\"", expected.find("name = ")), 9, "\"Example Theme\"");
    // author.size() + 2 covers the value plus its two quotes.
    expected.replace(expected.find("\"" + author + "\"", expected.find("author = ")), author.size() + 2,
                     "\"Your Name\"");
    EXPECT_NE(text.find("theme \"Quorvex\". A theme only"), std::string::npos);
    // Whole-file check: the header from exampleThemeText("") followed by the schema with exactly
    // those two values swapped.
    EXPECT_EQ(text, ui::exampleThemeText("") + expected);
}

// On a second start the theme file is an hour newer than the program file, so the user's edit must
// survive. Only the config directory line is logged.
TEST_F(UserThemes, SecondStartWithTheSameProgramWritesNothing) {
    writeProgram();
    run();
    const auto t0 = fs::last_write_time(themeFile());
    // Setting the program's time an hour before the theme's makes the program older. Resetting the
    // theme's time to t0 after the write keeps that one-hour gap.
    setTime(program() / "corvalune", t0 - 1h);
    writeFile(themeFile(), "# my edits\n");
    setTime(themeFile(), t0);
    log.clear();
    run();
    EXPECT_EQ(readFile(themeFile()), "# my edits\n");
    EXPECT_TRUE(log.has("Corvalune: Config directory: " + data().string()));
    EXPECT_EQ(countLines("Corvalune: Created example theme"), 0);
}

// The theme file is two hours old and the program one hour old. The program is newer, so the
// example is rewritten and logged exactly once.
TEST_F(UserThemes, NewerProgramRefreshesTheExampleOnce) {
    writeProgram();
    fs::create_directories(example());
    writeFile(themeFile(), "# my edits\n");
    const auto t = fs::file_time_type::clock::now();
    setTime(themeFile(), t - 2h);
    setTime(program() / "corvalune", t - 1h);
    run();
    EXPECT_NE(readFile(themeFile()), "# my edits\n");
    EXPECT_EQ(countLines("Corvalune: Created example theme: "), 1);

    // The rewritten file is newer than the program now: edits stay.
    writeFile(themeFile(), "# edited again\n");
    log.clear();
    run();
    EXPECT_EQ(readFile(themeFile()), "# edited again\n");
}

// The program folder holds only a file under another name. Without the expected program file, the
// day-old example is left as it is.
TEST_F(UserThemes, WithoutTheProgramFileAnExistingExampleStays) {
    fs::create_directories(example());
    writeFile(themeFile(), "# mine\n");
    setTime(themeFile(), fs::file_time_type::clock::now() - 24h);
    writeFile(program() / "Corvalune.exe", "other name");
    run();
    EXPECT_EQ(readFile(themeFile()), "# mine\n");
}

// Three shipped images under the program's res/img tree map to flat names in the example's img
// folder. One target already exists and one source is removed before the run.
TEST_F(UserThemes, ImagesAreCopiedOnceWhenTheyShip) {
    const struct {
        const char* source;
        const char* target;
    } images[] = {{"backgrounds/gradient/dark_gradient.png", "dark_gradient.png"},
                  {"logos/logo_Corvalune_dark.png", "logo_Corvalune_dark.png"},
                  {"logos/logo_Corvalune_light.png", "logo_Corvalune_light.png"}};
    // Each source holds "src:" plus its target name, so a copied file shows which source it came
    // from.
    for (const auto& i : images) writeFile(program() / "res" / "img" / i.source, std::string("src:") + i.target);
    writeFile(example() / "img" / "logo_Corvalune_light.png", "user picture");
    fs::remove(program() / "res" / "img" / "logos" / "logo_Corvalune_dark.png");

    run();
    EXPECT_EQ(readFile(example() / "img" / "dark_gradient.png"), "src:dark_gradient.png");
    EXPECT_TRUE(log.has("Corvalune: Copied dark_gradient.png to example theme"));
    // A removed source produces no target and no log line.
    EXPECT_FALSE(fs::exists(example() / "img" / "logo_Corvalune_dark.png")) << "missing source: skipped";
    // An existing target is kept even when its source is present.
    EXPECT_EQ(readFile(example() / "img" / "logo_Corvalune_light.png"), "user picture") << "never replaced";
    // Only dark_gradient.png is actually copied, so there is exactly one "Copied" line.
    EXPECT_EQ(countLines("Corvalune: Copied "), 1);

    log.clear();
    run();  // every start tries again; nothing new to copy
    // All targets that can be made already exist, so the second run logs no copies.
    EXPECT_EQ(countLines("Corvalune: Copied "), 0);
}

// With no res/img folder and no image source installed, the img folder is still created but stays
// empty.
TEST_F(UserThemes, NoImageFolderBesideTheProgramIsQuiet) {
    fs::create_directories(program());
    run();
    EXPECT_EQ(countLines("Corvalune: Copied "), 0);
    EXPECT_TRUE(fs::is_empty(example() / "img"));
}

// A file beside the program is used first. An in-memory image source, returning "carried:" plus
// the requested name, supplies the other two images.
TEST_F(UserThemes, CarriedImagesStandInForAMissingImageFolder) {
    std::string bytes;
    // The returned view points into bytes, which the next call overwrites.
    ui::SetShippedImageSource([&](const std::string& name) -> std::optional<std::string_view> {
        bytes = "carried:" + name;
        return std::string_view(bytes);
    });
    writeFile(program() / "res" / "img" / "backgrounds" / "gradient" / "dark_gradient.png", "on disk");
    run();
    // Resetting to an empty function keeps the source from reaching later tests.
    ui::SetShippedImageSource({});
    EXPECT_EQ(readFile(example() / "img" / "dark_gradient.png"), "on disk") << "a file beside the program first";
    EXPECT_EQ(readFile(example() / "img" / "logo_Corvalune_dark.png"), "carried:logo_Corvalune_dark.png");
    EXPECT_EQ(readFile(example() / "img" / "logo_Corvalune_light.png"), "carried:logo_Corvalune_light.png");
    // One image is copied from disk and two from the source.
    EXPECT_EQ(countLines("Corvalune: Copied "), 3);
}

// A regular file at the data path blocks directory creation. Setup warns and stops before it logs
// the config directory.
TEST_F(UserThemes, FoldersThatCannotBeCreatedStopTheSetup) {
    writeFile(data(), "a file in the way");
    run();
    EXPECT_TRUE(log.hasPrefix("Warning: Could not create Corvalune directories: "));
    EXPECT_FALSE(log.hasPrefix("Corvalune: Config directory"));
}

// Empty input yields the header alone, which ends with a blank line.
TEST(ExampleThemeText, HeaderLines) {
    EXPECT_EQ(ui::exampleThemeText(""),
              "# === Quorvex Wallet Theme File ===\n"
              "# Copy this entire folder into the 'themes' folder to use it.\n"
              "# The folder name becomes the theme ID.\n"
              "#\n"
              "# === Images ===\n"
              "# Place image files in the 'img' subfolder.\n"
              "# Specify custom filenames below, or use the defaults:\n"
              "#   backgrounds/gradient/dark_gradient.png    - background gradient overlay\n"
              "#   logos/logo_Corvalune_dark.png - sidebar logo (128x128 recommended)\n"
              "#\n"
              "# === Colors ===\n"
              "# Colors use CSS-style formats: #RRGGBB, #RRGGBBAA, or rgba(r,g,b,a)\n"
              "# Palette variables can be referenced elsewhere with var(--name)\n"
              "\n");
}

// Table cases checking that the built-in name and author are replaced only when they follow their
// own keys closely.
TEST(ExampleThemeText, ReplacementsOnlyNearTheirKeys) {
    // The author replaced is the one the built-in schema names.
    const std::string author = toml::parse(ui::builtinUiSchemaText())["theme"]["author"].value_or(std::string());
    // Up to 72 characters between "name = " and the quoted value still allow the swap. 73
    // characters put the value out of reach.
    const std::string pad72(72, 'x');
    const std::string pad73(73, 'x');
    const struct {
        const char* label;
        std::string input;
        std::string output;  // after the header
    } table[] = {
        {"both", "[theme]\nname = \"Quorvex\"\nauthor = \"" + author + "\"\n",
         "[theme]\nname = \"Example Theme\"\nauthor = \"Your Name\"\n"},
        {"at the limit", "name = " + pad72 + "\"Quorvex\"", "name = " + pad72 + "\"Example Theme\""},
        {"too far", "name = " + pad73 + "\"Quorvex\"", "name = " + pad73 + "\"Quorvex\""},
        {"only the first name", "name = 1\nname = \"Quorvex\"", "name = 1\nname = \"Example Theme\""},
        {"no key", "title = \"Quorvex\"", "title = \"Quorvex\""},
        {"other author", "author = \"Someone\"", "author = \"Someone\""},
    };
    // Every output must start with the header, and only the text after it is compared.
    const std::string header = ui::exampleThemeText("");
    for (const auto& c : table) {
        const std::string out = ui::exampleThemeText(c.input);
        ASSERT_EQ(out.rfind(header, 0), 0u) << c.label;
        EXPECT_EQ(out.substr(header.size()), c.output) << c.label;
    }
}

}  // namespace
}  // namespace quorvex::test
