// Typed element styles: globals defaults, the element's own keys with each
// kind's overlay tests, and the buttons' breakpoint sub-tables.
#include <gtest/gtest.h>

#include <string>

#include "harness/imgui_harness.h"
#include "ui/theme/ui_schema.h"

namespace {

using quorvex::test::ImGuiHarness;
using namespace quorvex::ui;

// This stylesheet is prepended to every test's element tables. It holds two breakpoints and one
// globals entry per element kind, and refused element keys fall back to these values. The input's
// background-hover and the table's two columns let later tests tell a kept default from an
// override.
const char* kGlobals = R"toml(
[breakpoints]
compact = { max-width = 500.0, max-height = 400.0 }
expanded = { min-width = 900.0, min-height = 700.0 }
[globals]
label = { font = "body2", color = "var(--on-surface)", opacity = 0.9 }
checkbox = { font = "body2", check-color = "var(--primary)" }
table = { header-font = "caption", cell-font = "body2", row-height = 22, columns = { amount = { width = 90.0, truncate = 8 }, date = { width = 120.0 } } }
combo = { width = 180.0, truncate = 12 }
slider = { width = 200.0, thumb-radius = 6.0 }
menu = { font = "h1" }
[globals.button]
font = "button"
padding = [10.0, 6.0]
background = "var(--primary)"
border-radius = 8
opacity = 1.0
min-width = 0
width = 120.0
height = 30.0
[globals.input]
font = "body1"
width = 200.0
padding = [10.0, 6.0]
background = "var(--surface-variant)"
background-hover = "#111111"
[globals.separator]
color = "var(--divider)"
thickness = 1
margin = [0.0, 8.0]
[globals.window]
background = "var(--surface)"
border-radius = 6.0
padding = [12.0, 12.0]
)toml";

// Loads the globals and the element tables as one document. EXPECT, not ASSERT, lets the test go
// on to report its own checks if the load fails.
UISchema& schemaWith(UISchema& schema, const std::string& elements) {
    EXPECT_TRUE(schema.loadFromString(std::string(kGlobals) + elements, "styles"));
    return schema;
}

// Globals are taken as written, so values an element overlay would refuse still appear in the
// defaults.
TEST(TypedStyles, GlobalsAreReadWithoutOverlayTests) {
    UISchema schema;
    schemaWith(schema, "");
    const ButtonStyle& b = schema.buttonDefaults();
    EXPECT_EQ(b.font, "button");
    EXPECT_FLOAT_EQ(b.padding.x, 10.0f);
    EXPECT_FLOAT_EQ(b.padding.y, 6.0f);
    EXPECT_FLOAT_EQ(b.minWidth, 0.0f);  // 0 is kept in a default
    EXPECT_FLOAT_EQ(b.borderRadius, 8.0f);
    EXPECT_EQ(b.colors.background, "var(--primary)");
    EXPECT_EQ(schema.labelDefaults().color, "var(--on-surface)");
    EXPECT_EQ(schema.checkboxDefaults().checkColor, "var(--primary)");
    EXPECT_FLOAT_EQ(schema.tableDefaults().rowHeight, 22.0f);
    EXPECT_EQ(schema.tableDefaults().columns.size(), 2u);
    EXPECT_FLOAT_EQ(schema.separatorDefaults().margin.y, 8.0f);
    EXPECT_FLOAT_EQ(schema.windowDefaults().padding.x, 12.0f);
}

// A schema that has loaded nothing returns a blank record. Its unset numbers use per-field
// sentinels: 0 for width and truncate, -1 for opacity, width-ratio and window border-radius. Once
// a stylesheet is loaded, an element with no table gets its kind's globals.
TEST(TypedStyles, BlankBeforeAnyLoadAndDefaultsForMissingElements) {
    UISchema fresh;
    const ButtonStyle b = fresh.button("tabs.send", "send-button");
    EXPECT_FLOAT_EQ(b.width, 0.0f);
    EXPECT_FLOAT_EQ(b.opacity, -1.0f);
    EXPECT_TRUE(b.font.empty());
    EXPECT_FLOAT_EQ(fresh.input("a", "b").widthRatio, -1.0f);
    EXPECT_EQ(fresh.label("a", "b").truncate, 0);
    EXPECT_TRUE(fresh.table("a", "b").columns.empty());

    UISchema schema;
    schemaWith(schema, "");
    const ButtonStyle d = schema.button("tabs.send", "missing");
    EXPECT_EQ(d.font, "button");
    EXPECT_FLOAT_EQ(d.width, 120.0f);
    EXPECT_EQ(schema.combo("x", "y").truncate, 12);
    EXPECT_FLOAT_EQ(schema.slider("x", "y").thumbRadius, 6.0f);
    EXPECT_EQ(schema.window("x", "y").background, "var(--surface)");
    // Kinds without a globals entry give the blank record.
    EXPECT_FLOAT_EQ(UISchema().window("x", "y").borderRadius, -1.0f);
}

// An element key replaces the default only if it passes that field's test. A key that fails leaves
// the globals value in place rather than clearing it.
TEST(TypedStyles, ButtonOverlayTests) {
    UISchema schema;
    schemaWith(schema, R"toml(
[tabs.t]
zero = { width = 0, height = -5, opacity = -0.5, font = "", border-width = 2 }
taken = { width = 140.0, height = 36, opacity = 0, font = "button-lg", align = "center", gap = 8, min-width = 60, color = "#fff", background-hover = "#333333" }
pad-six = { padding = 6 }
pad-zero-x = { padding = [0, 4] }
pad-short = { padding = [8] }
font-number = { font = 12 }
huge = { width = 1152921504606846976 }
)toml");
    // Width and height that are not positive, negative opacity and an empty font are refused.
    // Border-width has no globals value but is still taken.
    const ButtonStyle zero = schema.button("tabs.t", "zero");
    EXPECT_FLOAT_EQ(zero.width, 120.0f);
    EXPECT_FLOAT_EQ(zero.height, 30.0f);
    EXPECT_FLOAT_EQ(zero.opacity, 1.0f);
    EXPECT_EQ(zero.font, "button");
    EXPECT_FLOAT_EQ(zero.borderWidth, 2.0f);

    // Opacity 0 is accepted where width 0 is not. Colour keys are taken one at a time, so the
    // unset background still comes from the defaults.
    const ButtonStyle taken = schema.button("tabs.t", "taken");
    EXPECT_FLOAT_EQ(taken.width, 140.0f);
    EXPECT_FLOAT_EQ(taken.height, 36.0f);
    EXPECT_FLOAT_EQ(taken.opacity, 0.0f);
    EXPECT_EQ(taken.font, "button-lg");
    EXPECT_EQ(taken.align, "center");
    EXPECT_FLOAT_EQ(taken.gap, 8.0f);
    EXPECT_FLOAT_EQ(taken.minWidth, 60.0f);
    EXPECT_EQ(taken.colors.color, "#fff");
    EXPECT_EQ(taken.colors.background, "var(--primary)");
    EXPECT_EQ(taken.colors.backgroundHover, "#333333");

    // A single number sets both padding values. A pair whose x is not above 0, or an array with
    // one entry, is refused whole, so both defaults stay.
    const ButtonStyle six = schema.button("tabs.t", "pad-six");
    EXPECT_FLOAT_EQ(six.padding.x, 6.0f);
    EXPECT_FLOAT_EQ(six.padding.y, 6.0f);
    const ButtonStyle zeroX = schema.button("tabs.t", "pad-zero-x");
    EXPECT_FLOAT_EQ(zeroX.padding.x, 10.0f);
    EXPECT_FLOAT_EQ(zeroX.padding.y, 6.0f);
    const ButtonStyle shortPad = schema.button("tabs.t", "pad-short");
    EXPECT_FLOAT_EQ(shortPad.padding.x, 10.0f);
    // A numeric font is not a string, so the default font stays.
    EXPECT_EQ(schema.button("tabs.t", "font-number").font, "button");
    EXPECT_FLOAT_EQ(schema.button("tabs.t", "huge").width, 120.0f);  // 2^60 counts as missing
}

// Sub-tables keyed "@name" override only width, height, font and padding, and only for the
// breakpoint active when the style is looked up.
TEST(TypedStyles, ButtonBreakpointSubTables) {
    UISchema schema;
    schemaWith(schema, R"toml(
[tabs.send.send-button]
width = 160.0
height = 40.0
font = "button-lg"
"@compact" = { width = 140, height = 36, background = "#ff0000", padding = [0, 2] }
"@expanded" = { width = 200.0, font = "h6", padding = [14, 9] }
[tabs.send]
label = { font = "h1", "@compact" = { font = "caption" } }
odd = { width = 100.0, "@compact" = 5 }
)toml");
    ImGuiHarness h;
    ButtonStyle b;
    LabelStyle l;
    ButtonStyle odd;
    // The lookups run inside the harness frame, so each one sees the display size set just before
    // it.
    auto ui = [&] {
        b = schema.button("tabs.send", "send-button");
        l = schema.label("tabs.send", "label");
        odd = schema.button("tabs.send", "odd");
    };

    // 480 by 380 fits compact's 500 by 400 limits. Compact's background is ignored, and its
    // padding [0, 2] fails the x-above-0 test. The non-table "@compact" on odd is skipped.
    h.setDisplaySize(ImVec2(480, 380));
    h.runFrame(ui);
    EXPECT_FLOAT_EQ(b.width, 140.0f);
    EXPECT_FLOAT_EQ(b.height, 36.0f);
    EXPECT_EQ(b.font, "button-lg");
    EXPECT_EQ(b.colors.background, "var(--primary)");  // only size, font and padding
    EXPECT_FLOAT_EQ(b.padding.x, 10.0f);
    EXPECT_EQ(l.font, "h1");  // labels have no breakpoint tables
    EXPECT_FLOAT_EQ(odd.width, 100.0f);

    // 1000 by 600 meets expanded's minimum width but not its 700 minimum height, so no sub-table
    // applies and the element's own values return.
    h.setDisplaySize(ImVec2(1000, 600));
    h.runFrame(ui);
    EXPECT_FLOAT_EQ(b.width, 160.0f);
    EXPECT_FLOAT_EQ(b.height, 40.0f);

    // Expanded now applies: it sets width, font and padding, and height keeps the element's own
    // 40.
    h.setDisplaySize(ImVec2(1000, 800));
    h.runFrame(ui);
    EXPECT_FLOAT_EQ(b.width, 200.0f);
    EXPECT_FLOAT_EQ(b.height, 40.0f);
    EXPECT_EQ(b.font, "h6");
    EXPECT_FLOAT_EQ(b.padding.x, 14.0f);
    EXPECT_FLOAT_EQ(b.padding.y, 9.0f);
}

// Inputs accept a negative width, unlike buttons, but a width of 0 is still refused and falls back
// to the default 200.
TEST(TypedStyles, InputWidthsAndColours) {
    UISchema schema;
    schemaWith(schema, R"toml(
[tabs.t]
neg = { width = -80, lines = 3, background = "#101010", background-hover = "#202020", border-color = "#303030", width-ratio = 0.3, max-width = 250 }
zero = { width = 0, lines = 0, "@compact" = { width = 10 } }
)toml");
    const InputStyle neg = schema.input("tabs.t", "neg");
    EXPECT_FLOAT_EQ(neg.width, -80.0f);
    EXPECT_EQ(neg.lines, 3);
    EXPECT_EQ(neg.colors.background, "#101010");
    EXPECT_EQ(neg.colors.backgroundHover, "#111111");  // inputs keep the default's hover fill
    EXPECT_EQ(neg.colors.borderColor, "#303030");
    EXPECT_FLOAT_EQ(neg.widthRatio, 0.3f);
    EXPECT_FLOAT_EQ(neg.maxWidth, 250.0f);
    const InputStyle zero = schema.input("tabs.t", "zero");
    EXPECT_FLOAT_EQ(zero.width, 200.0f);
    EXPECT_EQ(zero.lines, 0);
}

// No globals are loaded, so a refused truncate leaves the blank 0. Integral floats and booleans
// convert; fractions, strings, values beyond int range and nan are refused.
TEST(TypedStyles, IntegerFieldsTakeIntegralFloatsAndBooleans) {
    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {{"32", 32}, {"32.0", 32}, {"32.5", 0}, {"true", 1}, {"false", 0},
                          {"\"32\"", 0}, {"-4", 0}, {"4294967296", 0}, {"nan", 0}};
    for (const Case& c : cases) {
        UISchema schema;
        ASSERT_TRUE(schema.loadFromString(std::string("[tabs.t]\nl = { truncate = ") + c.value + " }\n", "t"));
        EXPECT_EQ(schema.label("tabs.t", "l").truncate, c.expected) << c.value;
        LabelStyle raw;
        // parseLabelStyle reads the raw table without the overlay tests. It keeps -4, which
        // label() does not take.
        parseLabelStyle(*schema.findTable("tabs.t", "l"), raw);
        if (std::string(c.value) == "-4") {
            EXPECT_EQ(raw.truncate, -4);  // read, then not taken
        }
    }
}

// Label opacity and position accept 0 but not negative values. Position has no globals value, so a
// refused position stays at the blank -1.
TEST(TypedStyles, LabelOpacityAndPosition) {
    UISchema schema;
    schemaWith(schema, R"toml(
[tabs.t]
zero = { opacity = 0, position = 0, font = "" }
neg = { opacity = -1, position = -3 }
)toml");
    const LabelStyle zero = schema.label("tabs.t", "zero");
    EXPECT_FLOAT_EQ(zero.opacity, 0.0f);
    EXPECT_FLOAT_EQ(zero.position, 0.0f);
    EXPECT_EQ(zero.font, "body2");
    const LabelStyle neg = schema.label("tabs.t", "neg");
    EXPECT_FLOAT_EQ(neg.opacity, 0.9f);
    EXPECT_FLOAT_EQ(neg.position, -1.0f);
}

// Window height and border-width accept 0, but window padding needs x above 0.
TEST(TypedStyles, WindowAndSeparatorPairs) {
    UISchema schema;
    schemaWith(schema, R"toml(
[dialogs.d]
window = { width = 500, height = 0, padding = [0, 4], title-font = "h5", border-width = 0 }
sep = { margin = [0, 8.5], thickness = 0 }
sep-none = { margin = [0, 0], thickness = -2 }
)toml");
    const WindowStyle w = schema.window("dialogs.d", "window");
    EXPECT_FLOAT_EQ(w.width, 500.0f);
    EXPECT_FLOAT_EQ(w.height, 0.0f);
    EXPECT_FLOAT_EQ(w.padding.x, 12.0f);  // x not above 0: the pair is not taken
    EXPECT_FLOAT_EQ(w.padding.y, 12.0f);
    EXPECT_EQ(w.titleFont, "h5");
    EXPECT_FLOAT_EQ(w.borderWidth, 0.0f);
    // A separator margin of [0, 8.5] is taken, [0, 0] is not, and a negative thickness falls back
    // to the default 1.
    const SeparatorStyle s = schema.separator("dialogs.d", "sep");
    EXPECT_FLOAT_EQ(s.margin.x, 0.0f);
    EXPECT_FLOAT_EQ(s.margin.y, 8.5f);
    EXPECT_FLOAT_EQ(s.thickness, 0.0f);
    const SeparatorStyle none = schema.separator("dialogs.d", "sep-none");
    EXPECT_FLOAT_EQ(none.margin.y, 8.0f);
    EXPECT_FLOAT_EQ(none.thickness, 1.0f);
}

// A given column replaces the default column of the same name whole, so amount loses its width and
// truncate. Columns found only in the defaults, like date, are kept. A non-table entry is dropped,
// and truncate 32.0 converts to 32.
TEST(TypedStyles, TableColumnsReplaceByNameAndKeepTheOthers) {
    UISchema schema;
    schemaWith(schema, R"toml(
[tabs.t]
list = { row-height = 0, min-height = 150, stripe-color = "#010101", columns = { amount = { align = "right" }, address = { truncate = 32.0, width = 300 }, junk = 5 } }
)toml");
    const TableStyle t = schema.table("tabs.t", "list");
    EXPECT_FLOAT_EQ(t.rowHeight, 0.0f);
    EXPECT_FLOAT_EQ(t.minHeight, 150.0f);
    EXPECT_EQ(t.headerFont, "caption");
    EXPECT_EQ(t.stripeColor, "#010101");
    ASSERT_EQ(t.columns.size(), 3u);
    EXPECT_FLOAT_EQ(t.columns.at("amount").width, -1.0f);  // replaced whole
    EXPECT_EQ(t.columns.at("amount").truncate, 0);
    EXPECT_EQ(t.columns.at("amount").align, "right");
    EXPECT_EQ(t.columns.at("address").truncate, 32);
    EXPECT_FLOAT_EQ(t.columns.at("date").width, 120.0f);  // kept from the defaults
    EXPECT_EQ(t.columns.count("junk"), 0u);
    EXPECT_EQ(t.columns.begin()->first, "address");  // ordered by name
}

// An empty check-color, a combo width of -1 and a thumb radius of -1 are refused and keep their
// globals values. Combo border-radius 0 is accepted.
TEST(TypedStyles, CheckboxComboSlider) {
    UISchema schema;
    schemaWith(schema, R"toml(
[tabs.t]
cb = { color = "#111111", check-color = "", background = "#222222" }
co = { width = -1, border-radius = 0, truncate = 3, font = "caption" }
sl = { width = 150, track-color = "#333333", thumb-radius = -1 }
)toml");
    const CheckboxStyle cb = schema.checkbox("tabs.t", "cb");
    EXPECT_EQ(cb.font, "body2");
    EXPECT_EQ(cb.color, "#111111");
    EXPECT_EQ(cb.checkColor, "var(--primary)");
    EXPECT_EQ(cb.background, "#222222");
    const ComboStyle co = schema.combo("tabs.t", "co");
    EXPECT_FLOAT_EQ(co.width, 180.0f);
    EXPECT_FLOAT_EQ(co.borderRadius, 0.0f);
    EXPECT_EQ(co.truncate, 3);
    EXPECT_EQ(co.font, "caption");
    const SliderStyle sl = schema.slider("tabs.t", "sl");
    EXPECT_FLOAT_EQ(sl.width, 150.0f);
    EXPECT_EQ(sl.trackColor, "#333333");
    EXPECT_FLOAT_EQ(sl.thumbRadius, 6.0f);
}

// The style is held by value, so loading another document afterwards leaves the earlier record's
// values in place.
TEST(TypedStyles, RecordsOutliveTheStoreContents) {
    UISchema schema;
    schemaWith(schema, "[tabs.t]\nb = { width = 77.0, font = \"h2\" }\n");
    const ButtonStyle b = schema.button("tabs.t", "b");
    ASSERT_TRUE(schema.loadFromString("[theme]\nname = \"x\"\n", "other"));
    EXPECT_FLOAT_EQ(b.width, 77.0f);
    EXPECT_EQ(b.font, "h2");
}

}  // namespace
