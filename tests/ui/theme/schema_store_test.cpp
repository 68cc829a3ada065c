// The UI schema store: how documents become elements, loads, merges, reloads,
// generations, breakpoints and every log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "test_support.h"
#include "ui/theme/ui_schema.h"

namespace {

using quorvex::test::ImGuiHarness;
using quorvex::test::LogCapture;
using quorvex::test::TempDir;
using quorvex::test::writeFile;
using quorvex::ui::Breakpoint;
using quorvex::ui::ElementStyle;
using quorvex::ui::UISchema;

// Loads under the source name "test" and checks success with a non-fatal EXPECT, so the calling
// test goes on and can chain on the returned schema.
UISchema& loaded(UISchema& schema, const std::string& text) {
    EXPECT_TRUE(schema.loadFromString(text, "test"));
    return schema;
}

// --- flat sections -----------------------------------------------------------

struct FlatCase {
    const char* line;      // one key of [style]
    const char* element;   // dotted name that must exist, or "" for none
    const char* field;     // "size", "color", "font", "wh"
    float number;          // size, or width for "wh"
    float number2;         // height for "wh"
    const char* text;      // colour or font text
};

// Each case is a single key under [style]; an empty element name means the key must yield no
// element at all.
class FlatSection : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatSection, KeyBecomesElement) {
    const FlatCase& c = GetParam();
    UISchema schema;
    loaded(schema, std::string("[style]\n") + c.line + "\n");
    if (std::string(c.element).empty()) {
        EXPECT_EQ(schema.elementCount(), 0u) << c.line;
        return;
    }
    ASSERT_EQ(schema.elementCount(), 1u) << c.line;
    // substr(6) drops the six characters of "style.", so "style.k" is looked up as "k" in section
    // "style".
    const toml::table* t = schema.findTable("style", std::string(c.element).substr(6));
    ASSERT_NE(t, nullptr) << c.line;
    const std::string field = c.field;
    const ElementStyle& s = schema.get("style", std::string(c.element).substr(6));
    // field chooses which part of the style the case checks; the final branch covers "wh", a width
    // and height pair.
    if (field == "size") {
        EXPECT_FLOAT_EQ(s.size, c.number) << c.line;
    } else if (field == "color") {
        EXPECT_EQ(s.color, c.text) << c.line;
    } else if (field == "font") {
        EXPECT_EQ(s.extraTexts.at("font"), c.text) << c.line;
    } else {
        EXPECT_FLOAT_EQ(s.extraNumbers.at("width"), c.number) << c.line;
        EXPECT_FLOAT_EQ(s.height, c.number2) << c.line;
    }
}

// Whole numbers and floats become size. Texts starting with '#', "var(" or "rgba" become color,
// even "rgbafoo", while any other text, including " #abc" with its leading space, becomes the font
// extra. Arrays of two or more give width and height from their first two entries, with 0 for a
// non-number, so ["a", 4, 9] gives 0 and 4. One-entry arrays, booleans and dates give no element.
INSTANTIATE_TEST_SUITE_P(Table, FlatSection, ::testing::Values(
    FlatCase{"k = 20.0", "style.k", "size", 20.0f, 0, ""},
    FlatCase{"k = 7", "style.k", "size", 7.0f, 0, ""},
    FlatCase{"k = -39", "style.k", "size", -39.0f, 0, ""},
    // Beyond 2^53 a bare number gives size 0.
    FlatCase{"k = 9007199254740993", "style.k", "size", 0.0f, 0, ""},
    FlatCase{"k = \"#abc\"", "style.k", "color", 0, 0, "#abc"},
    FlatCase{"k = \"var(--x)\"", "style.k", "color", 0, 0, "var(--x)"},
    FlatCase{"k = \"rgba(1,2,3,1.0)\"", "style.k", "color", 0, 0, "rgba(1,2,3,1.0)"},
    FlatCase{"k = \"rgbafoo\"", "style.k", "color", 0, 0, "rgbafoo"},
    FlatCase{"k = \" #abc\"", "style.k", "font", 0, 0, " #abc"},
    FlatCase{"k = \"body2\"", "style.k", "font", 0, 0, "body2"},
    FlatCase{"k = [140, 36.5]", "style.k", "wh", 140.0f, 36.5f, ""},
    FlatCase{"k = [\"a\", 4, 9]", "style.k", "wh", 0.0f, 4.0f, ""},
    FlatCase{"k = [3]", "", "", 0, 0, ""},
    FlatCase{"k = true", "", "", 0, 0, ""},
    FlatCase{"k = 1979-05-27", "", "", 0, 0, ""}));

// A sub-table such as [style.border-radius] is one element whose numbers, integers too, go into
// extraNumbers. An inline table is an element, and its inner table is an element under the dotted
// section "style.outer". That makes three elements: border-radius, outer and inner.
TEST(FlatSection, TablesAndTheirInnerTablesAreElements) {
    UISchema schema;
    loaded(schema, R"toml(
[style.border-radius]
window = 6.0
frame = 4
[style]
outer = { inner = { size = 2.0 }, n = 1.0 }
)toml");
    EXPECT_EQ(schema.elementCount(), 3u);
    EXPECT_FLOAT_EQ(schema.get("style", "border-radius").extraNumbers.at("window"), 6.0f);
    EXPECT_FLOAT_EQ(schema.get("style", "border-radius").extraNumbers.at("frame"), 4.0f);
    EXPECT_FLOAT_EQ(schema.get("style.outer", "inner").size, 2.0f);
    EXPECT_NE(schema.findTable("style", "outer"), nullptr);
}

// [unknown] and [globals.menu] add no elements, so the count of two is fonts.h1 and
// effects.hue-cycle-enabled.
TEST(FlatSection, OnlyTheKnownSectionsAreRead) {
    LogCapture log;
    UISchema schema;
    loaded(schema, R"toml(
[unknown]
a = 1.0
[globals.menu]
font = "body2"
[fonts]
h1 = 20.0
[effects]
hue-cycle-enabled = { size = 1.0 }
)toml");
    EXPECT_EQ(schema.elementCount(), 2u);
    EXPECT_EQ(schema.findTable("unknown", "a"), nullptr);
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 20.0f);
    EXPECT_FLOAT_EQ(schema.get("effects", "hue-cycle-enabled").size, 1.0f);
    // No warning is logged for the unknown section.
    EXPECT_EQ(log.lines().size(), 1u);  // only the load line
}

// --- nested sections ---------------------------------------------------------

TEST(NestedSection, GroupsHoldElementsAndTheirInnerElements) {
    UISchema schema;
    // In a nested group a bare number such as address-trunc-len is not an element, unlike in a
    // flat section. The group tables themselves, such as tabs.balance, are not elements either.
    loaded(schema, R"toml(
[tabs.balance]
address-trunc-len = 32
sparkline-height = { size = 30.0 }
address-table = { columns = { address = { truncate = 32 } } }

[tabs.balance.classic]
top-margin = { size = 0.0 }
deep = { deeper = { size = 1.0 } }

[tabs.balance.layouts]
selected = "classic"
[[tabs.balance.layouts.options]]
id = "classic"

[tabs.send.send-button]
width = 160.0
"@compact" = { width = 140, height = 36 }

[banners.node-status]
height = { size = 30.0 }
)toml");
    const ElementStyle& spark = schema.get("tabs.balance", "sparkline-height");
    EXPECT_FLOAT_EQ(spark.size, 30.0f);
    // A style field that is absent reads as -1.
    EXPECT_FLOAT_EQ(spark.thickness, -1.0f);
    EXPECT_EQ(schema.findTable("tabs.balance", "address-trunc-len"), nullptr);
    EXPECT_EQ(schema.findTable("tabs", "balance"), nullptr);
    EXPECT_NE(schema.findTable("tabs.balance", "address-table"), nullptr);
    EXPECT_NE(schema.findTable("tabs.balance.address-table", "columns"), nullptr);
    EXPECT_FLOAT_EQ(schema.get("tabs.balance.classic", "top-margin").size, 0.0f);
    EXPECT_NE(schema.findTable("tabs.balance.classic", "deep"), nullptr);
    // Inside classic, deep is an element but deeper, two tables down, is not; address-table's
    // columns, one table down, is.
    EXPECT_EQ(schema.findTable("tabs.balance.classic.deep", "deeper"), nullptr);
    const toml::table* layouts = schema.findTable("tabs.balance", "layouts");
    ASSERT_NE(layouts, nullptr);
    // The array of tables stays reachable through its parent element's table, but the array itself
    // is not an element.
    EXPECT_TRUE(layouts->get("options")->is_array_of_tables());
    EXPECT_EQ(schema.findTable("tabs.balance.layouts", "options"), nullptr);
    EXPECT_NE(schema.findTable("tabs.send", "send-button"), nullptr);
    EXPECT_NE(schema.findTable("tabs.send.send-button", "@compact"), nullptr);
    EXPECT_FLOAT_EQ(schema.get("banners.node-status", "height").size, 30.0f);
    // sparkline-height, address-table, its columns, classic, top-margin, deep,
    // layouts, send-button, @compact and height.
    EXPECT_EQ(schema.elementCount(), 10u);
}

// --- the generic style ---------------------------------------------------------

TEST(ElementStyleRead, NamedFieldsAndExtras) {
    UISchema schema;
    // The named fields are color, background, thickness, radius, opacity, size and height;
    // integers are converted to float. Other texts go to extraTexts and other numbers to
    // extraNumbers. Booleans and arrays are dropped, and a whole number beyond 2^53 is stored as
    // 0.
    loaded(schema, R"toml(
[components.test]
e = { color = "var(--primary)", background = "#000000", thickness = 2, radius = 4.5, opacity = 0.7, size = 12, height = 30.0, font = "h1", pad-x = 8, flag = true, list = [1, 2], huge = 9007199254740993 }
odd = { color = 5, size = 9007199254740993, thickness = "wide" }
)toml");
    const ElementStyle& e = schema.get("components.test", "e");
    EXPECT_EQ(e.color, "var(--primary)");
    EXPECT_EQ(e.background, "#000000");
    EXPECT_FLOAT_EQ(e.thickness, 2.0f);
    EXPECT_FLOAT_EQ(e.radius, 4.5f);
    EXPECT_FLOAT_EQ(e.opacity, 0.7f);
    EXPECT_FLOAT_EQ(e.size, 12.0f);
    EXPECT_FLOAT_EQ(e.height, 30.0f);
    EXPECT_EQ(e.extraTexts.size(), 1u);
    EXPECT_EQ(e.extraTexts.at("font"), "h1");
    EXPECT_EQ(e.extraNumbers.size(), 2u);
    EXPECT_FLOAT_EQ(e.extraNumbers.at("pad-x"), 8.0f);
    EXPECT_FLOAT_EQ(e.extraNumbers.at("huge"), 0.0f);

    // A named field with the wrong type keeps its default, "" or -1, and is not moved into the
    // extras either.
    const ElementStyle& odd = schema.get("components.test", "odd");
    EXPECT_EQ(odd.color, "");
    EXPECT_FLOAT_EQ(odd.size, -1.0f);
    EXPECT_FLOAT_EQ(odd.thickness, -1.0f);
    EXPECT_TRUE(odd.extraTexts.empty());
    EXPECT_TRUE(odd.extraNumbers.empty());
}

TEST(ElementStyleRead, MissingElementsGiveTheSharedEmptyStyleAndAreNotCached) {
    UISchema schema;
    loaded(schema, "[fonts]\nh1 = 20.0\n");
    // Every missing element gives the same shared default style, so two different misses return
    // one address.
    const ElementStyle& a = schema.get("fonts", "h9");
    const ElementStyle& b = schema.get("tabs.balance", "nothing");
    EXPECT_EQ(&a, &b);
    EXPECT_FLOAT_EQ(a.size, -1.0f);
    EXPECT_FLOAT_EQ(a.thickness, -1.0f);
    EXPECT_TRUE(a.color.empty());
    EXPECT_EQ(schema.findTable("fonts", "h9"), nullptr);

    const ElementStyle& h1 = schema.get("fonts", "h1");
    // A found element is cached, so repeated gets return the same object.
    EXPECT_EQ(&h1, &schema.get("fonts", "h1"));  // cached

    TempDir dir;
    writeFile(dir / "t.toml", "[fonts]\nh9 = 11.0\n");
    ASSERT_TRUE(schema.mergeOverlay((dir / "t.toml").string()));
    // Because the earlier miss on h9 was not cached, the overlay's new h9 is found after the
    // merge.
    EXPECT_FLOAT_EQ(schema.get("fonts", "h9").size, 11.0f);
}

TEST(ElementStyleRead, LookupStyleFloat) {
    UISchema schema;
    loaded(schema, "[style]\nscrollbar-size = 6.0\nneg = -2.0\nzero = 0\n");
    // lookupStyleFloat reads a [style] number and uses it when it is zero or more; a negative or
    // missing value gives the fallback, so -2.0 and "absent" both return 14.0.
    EXPECT_FLOAT_EQ(schema.lookupStyleFloat("scrollbar-size", 14.0f), 6.0f);
    EXPECT_FLOAT_EQ(schema.lookupStyleFloat("zero", 14.0f), 0.0f);
    EXPECT_FLOAT_EQ(schema.lookupStyleFloat("neg", 14.0f), 14.0f);
    EXPECT_FLOAT_EQ(schema.lookupStyleFloat("absent", 14.0f), 14.0f);
}

// --- [theme] -------------------------------------------------------------------

TEST(ThemeTable, NameDarkAndImages) {
    struct Case {
        const char* dark;
        bool expected;
    };
    // dark takes booleans or integers, where any non-zero integer, even -3, means dark.
    const Case cases[] = {{"true", true}, {"false", false}, {"1", true}, {"0", false}, {"-3", true}};
    for (const Case& c : cases) {
        UISchema schema;
        loaded(schema, std::string("[theme]\nname = \"N\"\ndark = ") + c.dark + "\n");
        EXPECT_EQ(schema.isDark(), c.expected) << c.dark;
    }
    UISchema schema;
    loaded(schema, "[theme]\nname = \"First\"\ndark = false\nimages = { background_image = \"bg.png\", logo = \"logo.png\" }\n");
    EXPECT_EQ(schema.themeName(), "First");
    EXPECT_EQ(schema.backgroundImage(), "bg.png");
    EXPECT_EQ(schema.logoImage(), "logo.png");
    // A text for dark changes nothing; a missing name keeps the previous one;
    // a load clears the images.
    loaded(schema, "[theme]\ndark = \"yes\"\n");
    EXPECT_EQ(schema.themeName(), "First");
    EXPECT_FALSE(schema.isDark());
    EXPECT_EQ(schema.backgroundImage(), "");
    EXPECT_EQ(schema.logoImage(), "");
}

TEST(ThemeTable, FreshStoreDefaults) {
    // Before any load the store reports dark, generation 0, no elements, unset (-1) sizes and
    // breakpoints, and no kept text.
    UISchema schema;
    EXPECT_FALSE(schema.isLoaded());
    EXPECT_TRUE(schema.isDark());
    EXPECT_EQ(schema.generation(), 0u);
    EXPECT_EQ(schema.elementCount(), 0u);
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, -1.0f);
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxWidth, -1.0f);
    EXPECT_FALSE(schema.hasEmbeddedText());
}

// --- loading, merging, reloading ---------------------------------------------------

class SchemaFiles : public ::testing::Test {
protected:
    // Writes the file into the temp folder and returns its full path as a string for the load
    // calls.
    std::string write(const std::string& name, const std::string& text) {
        writeFile(dir_ / name, text);
        return (dir_ / name).string();
    }
    TempDir dir_;
    LogCapture log_;
};

// Three elements come from this text: send-button, fee-input and fonts.h1. [breakpoints],
// [globals.button] and [theme] feed typed values instead. The palette holds four entries: three
// colours plus one elevation.
const char* kBase = R"toml(
[theme]
name = "Base"
dark = true
palette = { --primary = "#D32F2F", --background = "#0C0606", --on-surface = "#F0E0D8" }
elevation = { --elevation-0 = "#120A08" }
images = { background_image = "base_bg.png", logo = "base_logo.png" }
[breakpoints]
compact = { max-width = 500.0, max-height = 400.0 }
expanded = { min-width = 900.0, min-height = 700.0 }
[globals.button]
font = "button"
padding = [10.0, 6.0]
[tabs.send.send-button]
width = 160.0
height = 40.0
font = "button-lg"
[tabs.send]
fee-input = { width = 150.0 }
[fonts]
h1 = 20.0
)toml";

TEST_F(SchemaFiles, LoadFileLogsAndRecords) {
    const std::string base = write("ui.toml", kBase);
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(base));
    // The log line gives theme name, "dark" or "light", element count and the generation, which
    // goes up by one on each successful load.
    EXPECT_TRUE(log_.has("[UISchema] Loaded: " + base + " (theme: Base, dark, 3 elements, gen=1)"));
    EXPECT_TRUE(schema.isLoaded());
    EXPECT_EQ(schema.currentPath(), base);
    EXPECT_EQ(schema.basePath(), base);
    EXPECT_EQ(schema.overlayPath(), "");
    EXPECT_EQ(schema.generation(), 1u);
    // Both recorded times come from the file just loaded, for later hot-reload comparison.
    EXPECT_EQ(schema.watch().currentFileTime, std::filesystem::last_write_time(base));
    EXPECT_EQ(schema.watch().baseFileTime, std::filesystem::last_write_time(base));
    EXPECT_EQ(schema.palette().size(), 4u);  // three colours and one elevation

    // The base path stays that of the first file.
    const std::string other = write("other.toml", "[theme]\nname = \"Other\"\ndark = 0\n");
    ASSERT_TRUE(schema.loadFile(other));
    EXPECT_EQ(schema.basePath(), base);
    EXPECT_EQ(schema.currentPath(), other);
    EXPECT_TRUE(log_.has("[UISchema] Loaded: " + other + " (theme: Other, light, 0 elements, gen=2)"));
}

TEST_F(SchemaFiles, FailedLoadsChangeNothing) {
    const std::string base = write("ui.toml", kBase);
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(base));
    const std::string broken = write("broken.toml", "[theme\nname = 1\n");
    const std::string missing = (dir_ / "missing.toml").string();
    EXPECT_FALSE(schema.loadFile(broken));
    EXPECT_FALSE(schema.loadFile(missing));
    // A missing file and a folder fail like a parse error, and the log names the path, as the
    // checks below show.
    EXPECT_FALSE(schema.loadFile(dir_.str()));  // a folder is no file
    EXPECT_FALSE(schema.loadFromString("a = = 1", "inline"));
    EXPECT_TRUE(log_.hasPrefix("[UISchema] TOML parse error in " + broken + ": "));
    EXPECT_TRUE(log_.hasPrefix("[UISchema] TOML parse error in " + missing + ": "));
    // A string load's error gives the source name in parentheses instead of a path.
    EXPECT_TRUE(log_.hasPrefix("[UISchema] TOML parse error (inline): "));
    // Each failure leaves generation, theme name, elements and current path exactly as the first
    // load set them.
    EXPECT_EQ(schema.generation(), 1u);
    EXPECT_EQ(schema.themeName(), "Base");
    EXPECT_EQ(schema.elementCount(), 3u);
    EXPECT_EQ(schema.currentPath(), base);
    EXPECT_FALSE(schema.hasEmbeddedText());
}

TEST_F(SchemaFiles, LoadFromStringKeepsTheTextAndSkipsAByteOrderMark) {
    UISchema schema;
    // The text starts with a UTF-8 byte order mark, which is skipped before parsing.
    const std::string text = std::string("\xEF\xBB\xBF") + "[theme]\nname = \"Bom\"\ndark = false\n[fonts]\nh1 = 2.0\n";
    ASSERT_TRUE(schema.loadFromString(text, "embedded"));
    EXPECT_TRUE(log_.has("[UISchema] Loaded from embedded (theme: Bom, light, 1 elements)"));
    // The kept text still includes the byte order mark; only parsing skips it.
    EXPECT_EQ(schema.embeddedText(), text);
    EXPECT_EQ(schema.currentPath(), "embedded");
    // A string load sets no base path, and its log line carries no generation.
    EXPECT_EQ(schema.basePath(), "");
    EXPECT_EQ(schema.generation(), 1u);
}

TEST_F(SchemaFiles, MergeReplacesNamedElementsWholeAndKeepsTheRest) {
    const std::string base = write("ui.toml", kBase);
    const std::string theme = write("theme.toml", R"toml(
[theme]
name = "Overlay"
dark = false
palette = { --primary = "#102030", --background = "#FFFFFF" }
elevation = { --elevation-1 = "#222222" }
[breakpoints]
compact = { max-width = 600.0 }
[globals.button]
font = "caption"
[tabs.send.send-button]
background = "var(--primary)"
)toml");
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(base));
    const ElementStyle* before = &schema.get("tabs.send", "fee-input");
    ASSERT_TRUE(schema.mergeOverlay(theme));
    EXPECT_TRUE(log_.has("[UISchema] Merged overlay: " + theme + " (theme: Overlay, light)"));
    // The merge counts as a new generation and makes the overlay the current path, while the base
    // path stays.
    EXPECT_EQ(schema.generation(), 2u);
    EXPECT_EQ(schema.overlayPath(), theme);
    EXPECT_EQ(schema.currentPath(), theme);
    EXPECT_EQ(schema.basePath(), base);

    // The overlay's element replaces the base's whole.
    const toml::table* button = schema.findTable("tabs.send", "send-button");
    ASSERT_NE(button, nullptr);
    // The overlay's send-button has no width, and the base's width is not carried over because the
    // element is replaced whole. button() then reports width 0.
    EXPECT_EQ(button->get("width"), nullptr);
    EXPECT_EQ(schema.button("tabs.send", "send-button").width, 0.0f);
    EXPECT_EQ(schema.get("tabs.send", "send-button").background, "var(--primary)");
    // Untouched elements stay; the cache was rebuilt.
    EXPECT_FLOAT_EQ(schema.get("tabs.send", "fee-input").extraNumbers.at("width"), 150.0f);
    (void)before;
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 20.0f);

    // The palette is replaced whole, then the elevation entries are added.
    EXPECT_EQ(schema.palette().size(), 3u);
    // --on-surface existed only in the base palette, so resolving it now falls back to the given
    // 7.
    EXPECT_EQ(schema.resolveColor("var(--on-surface)", 7u), 7u);
    // #102030 resolves to those three bytes with alpha 0xFF.
    EXPECT_EQ(schema.resolveColor("var(--primary)", 0), IM_COL32(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(schema.palette().find("--elevation-0"), nullptr);
    EXPECT_NE(schema.palette().find("--elevation-1"), nullptr);

    // Breakpoints and globals change key by key; images stay the base's.
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxWidth, 600.0f);
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxHeight, 400.0f);
    EXPECT_EQ(schema.buttonDefaults().font, "caption");
    EXPECT_FLOAT_EQ(schema.buttonDefaults().padding.x, 10.0f);
    EXPECT_EQ(schema.backgroundImage(), "base_bg.png");
    EXPECT_EQ(schema.logoImage(), "base_logo.png");
    EXPECT_FALSE(schema.isDark());
}

TEST_F(SchemaFiles, FailedMergesLeaveTheStoreAsItWas) {
    const std::string base = write("ui.toml", kBase);
    const std::string good = write("good.toml", "[theme]\nname = \"Good\"\n[fonts]\nh1 = 30.0\n");
    const std::string broken = write("broken.toml", "[theme]\nname = \"Broken\n");
    const std::string missing = (dir_ / "nope.toml").string();
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(base));
    ASSERT_TRUE(schema.mergeOverlay(good));
    // A broken overlay logs a parse error, whereas a missing one logs "Failed to open overlay".
    // Neither changes the generation, theme, overlay path or elements from the good merge.
    EXPECT_FALSE(schema.mergeOverlay(broken));
    EXPECT_FALSE(schema.mergeOverlay(missing));
    EXPECT_TRUE(log_.hasPrefix("[UISchema] TOML parse error in overlay " + broken + ": "));
    EXPECT_TRUE(log_.has("[UISchema] Failed to open overlay: " + missing));
    EXPECT_EQ(schema.generation(), 2u);
    EXPECT_EQ(schema.themeName(), "Good");
    EXPECT_EQ(schema.overlayPath(), good);
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 30.0f);
}

TEST_F(SchemaFiles, MergeBeforeAnyLoadIsAFullLoad) {
    const std::string theme = write("theme.toml", "[theme]\nname = \"Alone\"\n[fonts]\nh1 = 1.0\n");
    UISchema schema;
    ASSERT_TRUE(schema.mergeOverlay(theme));
    // With no base loaded, the overlay is loaded as the base, so it becomes basePath and no
    // overlay is recorded.
    EXPECT_TRUE(log_.has("[UISchema] mergeOverlay called before base load \u2014 falling back to full load"));
    EXPECT_TRUE(log_.has("[UISchema] Loaded: " + theme + " (theme: Alone, dark, 1 elements, gen=1)"));
    EXPECT_EQ(schema.basePath(), theme);
    EXPECT_EQ(schema.overlayPath(), "");
}

TEST_F(SchemaFiles, ReloadBaseDropsTheOverlay) {
    const std::string base = write("ui.toml", kBase);
    const std::string theme = write("theme.toml", "[theme]\nname = \"T\"\n[fonts]\nh1 = 30.0\nh9 = 1.0\n");
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(base));
    ASSERT_TRUE(schema.mergeOverlay(theme));
    // reloadBase loads the base path again as a full load and forgets the overlay. Generation
    // counts 1 for the load, 2 for the merge and 3 for the reload; h9, which only the overlay had,
    // is gone.
    ASSERT_TRUE(schema.reloadBase());
    EXPECT_EQ(schema.overlayPath(), "");
    EXPECT_EQ(schema.currentPath(), base);
    EXPECT_EQ(schema.themeName(), "Base");
    EXPECT_FLOAT_EQ(schema.get("fonts", "h1").size, 20.0f);
    EXPECT_EQ(schema.findTable("fonts", "h9"), nullptr);
    EXPECT_EQ(schema.generation(), 3u);
}

TEST_F(SchemaFiles, ReloadBaseFromTheKeptTextOrNothing) {
    UISchema schema;
    // With neither a base path nor kept text, reloadBase fails and logs why.
    EXPECT_FALSE(schema.reloadBase());
    EXPECT_TRUE(log_.has("[UISchema] reloadBase: no base path or embedded data available"));

    ASSERT_TRUE(schema.loadFromString(kBase, "embedded"));
    const std::string theme = write("theme.toml", "[theme]\nname = \"T\"\n");
    ASSERT_TRUE(schema.mergeOverlay(theme));
    // The base comes back from the kept text under the source name "embedded-reload".
    ASSERT_TRUE(schema.reloadBase());
    EXPECT_TRUE(log_.has("[UISchema] Loaded from embedded-reload (theme: Base, dark, 3 elements)"));
    EXPECT_EQ(schema.themeName(), "Base");
    EXPECT_EQ(schema.overlayPath(), "");
    EXPECT_EQ(schema.generation(), 3u);
}

// A full load replaces the elements but keeps the theme values, breakpoints
// and typed defaults in force where the new file does not name them.
TEST_F(SchemaFiles, FullLoadKeepsWhatTheFileDoesNotName) {
    const std::string first = write("first.toml", R"toml(
[theme]
name = "First"
dark = false
[theme.palette]
"--primary" = "#102030"
[breakpoints]
compact = { max-width = 640.0 }
[globals.button]
width = 99.0
[components.thing]
only-here = { size = 1.0 }
)toml");
    const std::string second = write("second.toml", "[globals.window]\nborder-radius = 3.0\n");
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(first));
    ASSERT_TRUE(schema.loadFile(second));
    // second.toml names no theme, palette, breakpoints or button width, so all of these keep
    // first.toml's values. Its window border radius is added.
    EXPECT_EQ(schema.themeName(), "First");
    EXPECT_FALSE(schema.isDark());
    EXPECT_EQ(schema.resolveColor("var(--primary)", 0), IM_COL32(0x10, 0x20, 0x30, 0xFF));
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxWidth, 640.0f);
    EXPECT_FLOAT_EQ(schema.buttonDefaults().width, 99.0f);
    EXPECT_FLOAT_EQ(schema.windowDefaults().borderRadius, 3.0f);
    // The elements, by contrast, come only from the new file, so first.toml's only-here reads as
    // missing (-1).
    EXPECT_LT(schema.get("components.thing", "only-here").size, 0.0f) << "the elements are the new file's alone";

    // The same through a theme switch: reloadBase is a full load too.
    const std::string base = write("ui.toml", kBase);
    UISchema switched;
    ASSERT_TRUE(switched.loadFile(base));
    ASSERT_TRUE(switched.mergeOverlay(first));
    ASSERT_TRUE(switched.reloadBase());
    // kBase's [globals.button] sets no width, so the 99 from the merged first.toml survives the
    // reload.
    EXPECT_FLOAT_EQ(switched.buttonDefaults().width, 99.0f);
}

// --- breakpoints --------------------------------------------------------------------

struct BreakpointCase {
    float w, h;
    Breakpoint expected;
};

class BaseBreakpoints : public ::testing::TestWithParam<BreakpointCase> {};

TEST_P(BaseBreakpoints, Classify) {
    const BreakpointCase& c = GetParam();
    UISchema schema;
    loaded(schema, "[breakpoints]\ncompact = { max-width = 500.0, max-height = 400.0 }\n"
                   "expanded = { min-width = 900, min-height = 700.0 }\n");
    // Compact needs both width and height at or under its maxima; expanded needs both at or over
    // its minima; anything else is Normal.
    EXPECT_EQ(schema.breakpointFor(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

// The limits are inclusive: 500x400 is Compact and 900x700 is Expanded. One side out of range is
// enough for Normal, as in 480x401 or 800x900.
INSTANTIATE_TEST_SUITE_P(Table, BaseBreakpoints, ::testing::Values(
    BreakpointCase{480, 380, Breakpoint::Compact},
    BreakpointCase{500, 400, Breakpoint::Compact},
    BreakpointCase{480, 401, Breakpoint::Normal},
    BreakpointCase{1000, 800, Breakpoint::Expanded},
    BreakpointCase{900, 700, Breakpoint::Expanded},
    BreakpointCase{1000, 600, Breakpoint::Normal},
    BreakpointCase{800, 900, Breakpoint::Normal}));

TEST(Breakpoints, UnsetValuesAndPartialLimits) {
    UISchema schema;
    // With every limit unset (-1), every size is Normal.
    EXPECT_EQ(schema.breakpointFor(100, 100), Breakpoint::Normal);
    EXPECT_EQ(schema.breakpointFor(5000, 5000), Breakpoint::Normal);

    // A 0 limit counts as unset, so compact tests width alone and expanded tests height alone.
    // That gives Compact at 600x5000 and Expanded at 601x1000.
    loaded(schema, "[breakpoints]\ncompact = { max-width = 600.0, max-height = 0 }\nexpanded = { min-height = 1000 }\n");
    EXPECT_EQ(schema.breakpointFor(600, 5000), Breakpoint::Compact);  // a 0 limit is not set
    EXPECT_EQ(schema.breakpointFor(601, 1000), Breakpoint::Expanded);
    EXPECT_EQ(schema.breakpointFor(601, 999), Breakpoint::Normal);
    // The other four values are kept but take no part.
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxHeight, 0.0f);
}

TEST(Breakpoints, CompactThatIsNoTableLeavesTheValues) {
    UISchema schema;
    loaded(schema, "[breakpoints]\ncompact = { max-width = 500.0 }\n");
    TempDir dir;
    // compact = 7 is not a table, so the previous compact values stay. The text min-width is
    // ignored and stays -1, while min-height is taken.
    writeFile(dir / "t.toml", "[breakpoints]\ncompact = 7\nexpanded = { min-width = \"wide\", min-height = 650 }\n");
    ASSERT_TRUE(schema.mergeOverlay((dir / "t.toml").string()));
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxWidth, 500.0f);
    EXPECT_FLOAT_EQ(schema.breakpoints().expanded.minWidth, -1.0f);
    EXPECT_FLOAT_EQ(schema.breakpoints().expanded.minHeight, 650.0f);
}

TEST(Breakpoints, CurrentBreakpointFollowsTheMainViewport) {
    UISchema schema;
    loaded(schema, "[breakpoints]\ncompact = { max-width = 500.0, max-height = 400.0 }\n"
                   "expanded = { min-width = 900.0, min-height = 700.0 }\n");
    // Without an ImGui context there is no viewport to measure, so Normal is returned.
    EXPECT_EQ(schema.currentBreakpoint(), Breakpoint::Normal);  // no ImGui context

    ImGuiHarness h;
    Breakpoint seen = Breakpoint::Normal;
    auto ui = [&] { seen = schema.currentBreakpoint(); };
    // Each frame classifies the main viewport size set on the harness.
    h.setDisplaySize(ImVec2(480, 380));
    h.runFrame(ui);
    EXPECT_EQ(seen, Breakpoint::Compact);
    h.setDisplaySize(ImVec2(1000, 800));
    h.runFrame(ui);
    EXPECT_EQ(seen, Breakpoint::Expanded);
    h.setDisplaySize(ImVec2(1000, 600));
    h.runFrame(ui);
    EXPECT_EQ(seen, Breakpoint::Normal);
}

// --- fonts ----------------------------------------------------------------------------

TEST(Fonts, RoleNamesMapToTypeStyles) {
    // Role names are matched exactly and case-sensitively to indices 0 to 14; anything else gives
    // -1.
    const std::pair<const char*, int> cases[] = {
        {"h1", 0}, {"h6", 5}, {"subtitle1", 6}, {"subtitle2", 7}, {"body1", 8}, {"body2", 9},
        {"button", 10}, {"caption", 11}, {"overline", 12}, {"button-sm", 13}, {"button-lg", 14},
        {"H1", -1}, {"h7", -1}, {"", -1}, {"mono", -1}};
    for (const auto& [name, index] : cases) EXPECT_EQ(UISchema::fontRoleIndex(name), index) << name;
}

TEST(Fonts, ResolveFontNeedsLoadedFontsAndWarnsOnUnknownNames) {
    LogCapture log;
    UISchema schema;
    // With no font hooks, every lookup gives null and no warning is logged.
    EXPECT_EQ(schema.resolveFont("h1"), nullptr);
    EXPECT_EQ(schema.resolveFont("nonsense"), nullptr);
    EXPECT_TRUE(log.lines().empty());  // no fonts yet: nothing to warn about

    // Fifteen fonts, one for each role index, with the hooks giving a readiness test and an
    // index-to-font getter.
    static ImFont fonts[15];
    bool ready = false;
    schema.setFontHooks({[&] { return ready; }, [](int i) { return &fonts[i]; }});
    // Until the readiness hook returns true, lookups still give null.
    EXPECT_EQ(schema.resolveFont("h1"), nullptr);
    ready = true;
    EXPECT_EQ(schema.resolveFont("h1"), &fonts[0]);
    EXPECT_EQ(schema.resolveFont("button-sm"), &fonts[13]);
    // An empty name gives null, as does an unknown one, and the unknown name is warned about in
    // the log.
    EXPECT_EQ(schema.resolveFont(""), nullptr);
    EXPECT_EQ(schema.resolveFont("nonsense"), nullptr);
    EXPECT_EQ(schema.resolveFont("nonsense"), nullptr);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.has("[UISchema] Warning: unknown font name 'nonsense'"));
}

TEST(Instance, IsOneStore) {
    // instance() returns the same object on every call.
    EXPECT_EQ(&UISchema::instance(), &UISchema::instance());
}

}  // namespace

// The rule a theme's numbers are held to, by the number's dotted place.
TEST(ThemeNumbers, UsableByTheirPlace) {
    struct Case {
        const char* where;
        double value;
        bool second;  // the second of a pair
        bool usable;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Each place has its own range: sidebar width accepts 1280 but not a negative or infinite
    // value, and sidebar min-height accepts 800 but not 801. For padding only the second of the
    // pair is held to the lower bound. fonts.h1 rejects 0, and an effect count without ".size" is
    // rejected at 700.
    const Case cases[] = {
        {"sidebar.width", 1280.0, false, true},
        {"sidebar.width", -1280.5, false, false},
        {"sidebar.width", inf, false, false},
        {"sidebar.min-height", 800.0, false, true},
        {"sidebar.min-height", 801.0, false, false},
        {"components.content-area.margin-top.size", 801.0, false, false},
        {"status-bar.padding", 801.0, true, false},
        {"status-bar.padding", 801.0, false, true},
        {"fonts.h1", 64.0, false, true},
        {"fonts.h1", 0.0, false, false},
        {"fonts.scale", 2.5, false, false},
        {"business.ram-dataset-mb", 99999.0, false, true},
        {"effects.ember-rise-count.size", 64.0, false, true},
        {"effects.ember-rise-count.size", 65.0, false, false},
        {"effects.ember-rise-count", 700.0, false, false},
        {"effects.ember-rise-particle-size.size", 16.5, false, false},
        {"effects.sandstorm-count.size", 400.0, false, true},
        {"effects.sandstorm-count.size", -401.0, false, false},
        {"effects.specular-glare-count.size", 5.0, false, false},
        {"effects.specular-glare-radius.size", 1.0, false, true},
        {"effects.glow-pulse-radius.size", 64.5, false, false},
        {"effects.edge-trace-thickness.size", 16.0, false, true},
        {"effects.gradient-border-thickness.size", 700.0, false, false},
        {"effects.shimmer-width.size", 1280.0, false, true},
        {"effects.hue-cycle-speed.size", 1281.0, false, false},
        {"backdrop.noise-texture-size", 700.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " = " + std::to_string(c.value));
        EXPECT_EQ(UISchema::themeNumberUsable(c.where, c.value, c.second), c.usable);
    }
    // Every entry in kEffectLimits accepts exactly its limit and rejects limit * 1.01 + 0.01. For
    // a limit of 64 that means 64.65 is rejected, and the +0.01 keeps the checked value strictly
    // above even a limit of 0.
    for (const UISchema::EffectLimit& e : UISchema::kEffectLimits) {
        const std::string where = "effects." + std::string(e.element) + ".size";
        EXPECT_TRUE(UISchema::themeNumberUsable(where, e.limit, false)) << where;
        EXPECT_FALSE(UISchema::themeNumberUsable(where, e.limit * 1.01 + 0.01, false)) << where;
    }
}
