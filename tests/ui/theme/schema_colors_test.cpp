// Colour grammars of the UI schema: the palette forms and the element forms.
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "ui/theme/ui_schema.h"

namespace {

using quorvex::test::LogCapture;
using quorvex::ui::parseHexColor;
using quorvex::ui::parseRgbaColor;
using quorvex::ui::UISchema;

// A non-zero sentinel makes the second check catch any parser that writes its output even when it
// fails.
constexpr ImU32 kFallback = IM_COL32(1, 2, 3, 4);

struct ColorCase {
    const char* text;
    bool ok;
    ImU32 color;
};

class HexColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(HexColor, Parses) {
    const ColorCase& c = GetParam();
    ImU32 out = kFallback;
    EXPECT_EQ(parseHexColor(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.color : kFallback) << c.text;
}

// The rows fit this rule: an optional '#', '0x' or '0X', then exactly six hex digits for an opaque
// colour or eight with alpha last. Three, four or seven digits fail, as do any inner space or a
// second '#'.
INSTANTIATE_TEST_SUITE_P(Table, HexColor, ::testing::Values(
    ColorCase{"#D32F2F", true, IM_COL32(0xD3, 0x2F, 0x2F, 0xFF)},
    ColorCase{"D32F2F", true, IM_COL32(0xD3, 0x2F, 0x2F, 0xFF)},
    ColorCase{"#d32f2f", true, IM_COL32(0xD3, 0x2F, 0x2F, 0xFF)},
    ColorCase{"0xD32F2F", true, IM_COL32(0xD3, 0x2F, 0x2F, 0xFF)},
    ColorCase{"0X11223344", true, IM_COL32(0x11, 0x22, 0x33, 0x44)},
    ColorCase{"#00000000", true, 0},
    ColorCase{"#FFF", false, 0},
    ColorCase{"#FFFF", false, 0},
    ColorCase{"#D32F2F0", false, 0},
    ColorCase{"#GG0000", false, 0},
    ColorCase{"# D32F2F", false, 0},
    ColorCase{"##D32F2F", false, 0},
    ColorCase{"0x", false, 0},
    ColorCase{"#", false, 0},
    ColorCase{"", false, 0}));

class RgbaColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(RgbaColor, Parses) {
    const ColorCase& c = GetParam();
    ImU32 out = kFallback;
    EXPECT_EQ(parseRgbaColor(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.color : kFallback) << c.text;
}

// The rows fit these rules: the first four numbers are read, with commas or whitespace between
// them. Channels are clamped to 0..255 and truncated, so 12.9 becomes 12. An alpha up to 1 is
// multiplied by 255 and truncated, so 0.13 gives 33 and 0.706 gives 180. Extra numbers, trailing
// text and the name before '(' are not checked.
INSTANTIATE_TEST_SUITE_P(Table, RgbaColor, ::testing::Values(
    ColorCase{"rgba(255,180,140,0.13)", true, IM_COL32(255, 180, 140, 33)},
    // Alpha above 1 is fully opaque: the backdrop colours are written so.
    ColorCase{"rgba(30,14,10,210)", true, IM_COL32(30, 14, 10, 255)},
    ColorCase{"rgba(300,-5,12.9,0.5)", true, IM_COL32(255, 0, 12, 127)},
    ColorCase{"rgba(1, 2\t3  4)", true, IM_COL32(1, 2, 3, 255)},
    ColorCase{"rgba( 10 ,20 , 30 , -1 )", true, IM_COL32(10, 20, 30, 0)},
    ColorCase{"rgba(1,2,3,4,5)", true, IM_COL32(1, 2, 3, 255)},
    ColorCase{"hsla(1,2,3,1.0)", true, IM_COL32(1, 2, 3, 255)},
    ColorCase{"rgba(1,2,3,1.0) trailing", true, IM_COL32(1, 2, 3, 255)},
    ColorCase{"rgba(160,160,160,0.706)", true, IM_COL32(160, 160, 160, 180)},
    ColorCase{"rgba(1,2,3)", false, 0},
    ColorCase{"rgba(1,2,3,x)", false, 0},
    ColorCase{"rgba(1,2,3,1", false, 0},
    ColorCase{")rgba(1,2,3,1(", false, 0},
    ColorCase{"(1,2,3,4)", false, 0},
    ColorCase{"rgba(1,2,3", false, 0}));

class ElementColor : public ::testing::TestWithParam<ColorCase> {};

// The element grammar resolves through a palette holding --primary.
TEST_P(ElementColor, Resolves) {
    const ColorCase& c = GetParam();
    UISchema schema;
    ASSERT_TRUE(schema.loadFromString("[theme.palette]\n--primary = \"#D32F2F\"\n", "palette"));
    EXPECT_EQ(schema.resolveColor(c.text, kFallback), c.ok ? c.color : kFallback) << c.text;
}

// This grammar is stricter than the palette's. It takes 'transparent', var() with spaces around
// the name, 'rgba(' only, and '#' or '0x' hex of six or eight digits, but not bare digits.
INSTANTIATE_TEST_SUITE_P(Table, ElementColor, ::testing::Values(
    ColorCase{"", false, 0},
    ColorCase{"transparent", true, 0},
    ColorCase{"var(--primary)", true, IM_COL32(0xD3, 0x2F, 0x2F, 0xFF)},
    ColorCase{"var(  --primary )", true, IM_COL32(0xD3, 0x2F, 0x2F, 0xFF)},
    ColorCase{"var(\t--primary)", false, 0},        // only spaces are trimmed
    ColorCase{"var(--primary, #fff)", false, 0},    // no fallback argument
    ColorCase{"var(--primary", false, 0},
    ColorCase{"var(--missing)", false, 0},
    ColorCase{"var()", false, 0},
    ColorCase{"rgba(10,20,30,0.5)", true, IM_COL32(10, 20, 30, 127)},
    ColorCase{"rgba(10,20,30)", false, 0},
    ColorCase{"hsla(1,2,3,1.0)", false, 0},         // only "rgba(" in elements
    ColorCase{"#102030", true, IM_COL32(0x10, 0x20, 0x30, 0xFF)},
    ColorCase{"#10203040", true, IM_COL32(0x10, 0x20, 0x30, 0x40)},
    ColorCase{"0x102030", true, IM_COL32(0x10, 0x20, 0x30, 0xFF)},
    ColorCase{"0x1", false, 0},
    ColorCase{"102030", false, 0},                  // bare digits are no colour here
    ColorCase{"#abc", false, 0},
    ColorCase{"red", false, 0}));

// The palette keeps six of the ten entries. Hex forms, including bare digits, any functional name
// and transparent are accepted. var(), three-number lists and short hex are dropped with a
// warning, while the non-string number is dropped silently.
TEST(PaletteGrammar, TakesHexFunctionalAndTransparentAndWarnsOnTheRest) {
    LogCapture log;
    UISchema schema;
    ASSERT_TRUE(schema.loadFromString(R"toml(
[theme.palette]
--hex = "#D32F2F"
--bare = "D32F2F"
--prefixed = "0x11223344"
--opaque = "rgba(30,14,10,210)"
--word = "color(1, 2, 3, 0.5)"
--clear = "transparent"
--ref = "var(--hex)"
--three = "rgba(1,2,3)"
--short = "#FFF"
--number = 12
)toml", "palette"));
    const auto& p = schema.palette();
    EXPECT_EQ(p.size(), 6u);
    EXPECT_EQ(*p.find("--hex"), IM_COL32(0xD3, 0x2F, 0x2F, 0xFF));
    EXPECT_EQ(*p.find("--bare"), IM_COL32(0xD3, 0x2F, 0x2F, 0xFF));
    EXPECT_EQ(*p.find("--prefixed"), IM_COL32(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(*p.find("--opaque"), IM_COL32(30, 14, 10, 255));
    EXPECT_EQ(*p.find("--word"), IM_COL32(1, 2, 3, 127));
    EXPECT_EQ(*p.find("--clear"), 0u);
    EXPECT_EQ(p.find("--ref"), nullptr);
    EXPECT_EQ(p.find("--number"), nullptr);
    EXPECT_TRUE(log.has("[UISchema] Warning: unparseable palette color '--ref': var(--hex)"));
    EXPECT_TRUE(log.has("[UISchema] Warning: unparseable palette color '--three': rgba(1,2,3)"));
    EXPECT_TRUE(log.has("[UISchema] Warning: unparseable palette color '--short': #FFF"));
    EXPECT_FALSE(log.hasPrefix("[UISchema] Warning: unparseable palette color '--number'"));
}

TEST(PaletteGrammar, ElevationAddsHexadecimalEntriesOnly) {
    UISchema schema;
    // Elevation is read from the inline tables under [theme] alongside the palette. Only its hex
    // values are kept, so the rgba entry never reaches the palette.
    ASSERT_TRUE(schema.loadFromString(R"toml(
[theme]
palette = { --primary = "#D32F2F" }
elevation = { --elevation-0 = "#120A08", --elevation-1 = "rgba(1,2,3,1.0)", --primary = "#000000" }
)toml", "elevation"));
    EXPECT_EQ(*schema.palette().find("--elevation-0"), IM_COL32(0x12, 0x0A, 0x08, 0xFF));
    EXPECT_EQ(schema.palette().find("--elevation-1"), nullptr);
    // Elevation entries are added after the palette and win over it.
    EXPECT_EQ(*schema.palette().find("--primary"), IM_COL32(0, 0, 0, 0xFF));
}

}  // namespace
