// The built-in ui.toml and the nine shipped themes: counts, the values other
// parts of the program rely on, and each theme's fixed colours and effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "log_capture.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

namespace {

using quorvex::test::LogCapture;
using quorvex::test::readFile;
using namespace quorvex::ui;

// The shipped theme folder of the source tree this test was built from.
std::string themesDir() { return QUORVEX_TEST_THEMES_DIR; }

// Each test of this fixture parses the built-in text anew in SetUp, and the ASSERT there ends the
// test before any lookup if parsing fails.
class BuiltinSchema : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(schema.loadFromString(builtinUiSchemaText(), "embedded")); }
    UISchema schema;
};

// The element count and palette size are pinned, so an edit that drops or adds entries in the
// built-in text shows up here.
TEST(BuiltinText, LoadsAs999ElementsAnd89Colours) {
    LogCapture log;
    UISchema schema;
    ASSERT_TRUE(schema.loadFromString(builtinUiSchemaText(), "embedded"));
    EXPECT_EQ(schema.elementCount(), 999u);
    // The 89 colours declared in theme.palette plus the five elevation colours give 94, the size
    // the shipped-theme tests also expect.
    EXPECT_EQ(schema.palette().size(), 89u + 5u);  // palette plus the five elevation colours
    EXPECT_TRUE(log.has("[UISchema] Loaded from embedded (theme: Quorvex, dark, 999 elements)"));
    // The expected summary line must be the only captured line, so any warning while parsing fails
    // the test.
    EXPECT_EQ(log.lines().size(), 1u);  // no warnings
    EXPECT_EQ(schema.backgroundImage(), "backgrounds/texture/qrvx_bg.png");
    EXPECT_EQ(schema.logoImage(), "logos/logo_Corvalune_dark.png");
}

// The embedded text and ui.toml in the themes folder must match byte for byte, so editing one
// without the other fails here.
TEST(BuiltinText, MatchesTheFileBesideTheProgram) {
    const std::string text(builtinUiSchemaText());
    EXPECT_EQ(readFile(std::filesystem::path(themesDir()) / "ui.toml"), text);
    // rfind from position 0 only matches the header at the very start, acting as a prefix test.
    EXPECT_EQ(text.rfind("# === Quorvex Wallet Theme File ===\n", 0), 0u);
    // No carriage return anywhere and a final newline, the same text rules the shipped themes are
    // held to below.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// Splits the 89 palette entries by their text: a value starting with "#" counts as hexadecimal,
// anything else as functional.
TEST(BuiltinText, PaletteHas31HexadecimalAnd58FunctionalColours) {
    const toml::table doc = toml::parse(builtinUiSchemaText());
    const toml::table& palette = *doc["theme"]["palette"].as_table();
    int hex = 0, functional = 0;
    for (auto&& [k, v] : palette) {
        // A value that is not a string reads as empty text and so counts as functional.
        const std::string text = v.value_or(std::string());
        (text.rfind("#", 0) == 0 ? hex : functional)++;
    }
    EXPECT_EQ(hex, 31);
    EXPECT_EQ(functional, 58);
    EXPECT_EQ(doc["theme"]["name"].value_or(std::string()), "Quorvex");
    EXPECT_FALSE(doc["theme"]["author"].value_or(std::string()).empty());
}

// One expected resolved palette entry, packed with IM_COL32 from red, green, blue and alpha, each
// 0 to 255.
struct PaletteCase {
    const char* name;
    ImU32 color;
};

TEST_F(BuiltinSchema, SchemeColours) {
    // Includes entries whose alpha is below 255, and one whose alpha is 0, which must still exist
    // in the palette.
    const PaletteCase cases[] = {
        {"--primary", IM_COL32(0xD3, 0x2F, 0x2F, 255)},
        {"--secondary", IM_COL32(0xFF, 0x6D, 0x00, 255)},
        {"--background", IM_COL32(0x0C, 0x06, 0x06, 255)},
        {"--on-surface-medium", IM_COL32(240, 224, 216, 216)},
        {"--divider", IM_COL32(255, 180, 140, 33)},
        {"--scrim", IM_COL32(0, 0, 0, 140)},
        {"--tactile-bottom", IM_COL32(255, 180, 140, 0)},
        {"--sidebar-divider", IM_COL32(255, 180, 140, 15)},
        {"--text-shadow", IM_COL32(0, 0, 0, 127)},
        {"--accent-shielded", IM_COL32(0x81, 0xC7, 0x84, 255)},
        {"--toast-error-text", IM_COL32(255, 138, 128, 255)},
        {"--app-bar-shadow", IM_COL32(0, 0, 0, 56)},
        {"--elevation-4", IM_COL32(0x38, 0x2C, 0x22, 255)},
    };
    for (const auto& c : cases) {
        const ImU32* color = schema.palette().find(c.name);
        // find gives null for a missing name; the ASSERT stops the loop before that pointer is
        // dereferenced.
        ASSERT_NE(color, nullptr) << c.name;
        EXPECT_EQ(*color, c.color) << c.name;
    }
    // These names are absent from the built-in palette, so each lookup must give null.
    EXPECT_EQ(schema.palette().find("--progress-track"), nullptr);
    EXPECT_EQ(schema.palette().find("--mining-heat-glow"), nullptr);
    EXPECT_EQ(schema.palette().find("--row-hover"), nullptr);
}

// Values that other parts of the program read from the built-in schema.
struct ValueCase {
    // One number from the built-in text, named by section, key and field.
    const char* section;
    const char* key;
    const char* field;  // "size", "height", "radius", "opacity", or an extra number
    float value;
};

class BuiltinValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BuiltinValues, HoldsTheValue) {
    const ValueCase& c = GetParam();
    UISchema schema;
    ASSERT_TRUE(schema.loadFromString(builtinUiSchemaText(), "embedded"));
    // findTable is checked first so a missing key fails with its own name instead of comparing
    // whatever get returns for it.
    ASSERT_NE(schema.findTable(c.section, c.key), nullptr) << c.section << "." << c.key;
    const ElementStyle& s = schema.get(c.section, c.key);
    const std::string field = c.field;
    // The sentinel stays when the field is neither a fixed member nor in extraNumbers, so a
    // misspelt field fails with a visible wrong value.
    float actual = -12345.0f;
    if (field == "size") actual = s.size;
    else if (field == "height") actual = s.height;
    else if (field == "radius") actual = s.radius;
    else if (field == "opacity") actual = s.opacity;
    else if (s.extraNumbers.count(field)) actual = s.extraNumbers.at(field);
    EXPECT_FLOAT_EQ(actual, c.value) << c.section << "." << c.key << " " << c.field;
}

// Numbers that other parts of the program read; negative values such as -1 and -39 are checked
// exactly as written.
INSTANTIATE_TEST_SUITE_P(Table, BuiltinValues, ::testing::Values(
    ValueCase{"tabs.balance", "sparkline-height", "size", 30.0f},
    ValueCase{"tabs.balance", "balance-lerp-speed", "size", 8.0f},
    ValueCase{"tabs.balance", "sync-bar", "height", 3.0f},
    ValueCase{"tabs.balance", "recent-tx-reserve-ratio", "size", 0.18f},
    ValueCase{"tabs.balance", "recent-tx-row-height", "size", 22.0f},
    ValueCase{"tabs.balance", "recent-tx-icon-min-size", "size", 3.5f},
    ValueCase{"tabs.balance", "recent-tx-addr-offset", "size", 65.0f},
    ValueCase{"tabs.balance", "buttons-position", "size", 200.0f},
    ValueCase{"tabs.balance", "compact-hero-pad", "size", 8.0f},
    ValueCase{"tabs.balance.classic", "card-height", "size", 80.0f},
    ValueCase{"tabs.balance.classic", "logo-opacity", "size", 180.0f},
    ValueCase{"tabs.balance.classic", "address-table-height", "size", 340.0f},
    ValueCase{"tabs.balance.classic", "card-padding", "size", -1.0f},
    ValueCase{"tabs.balance.donut", "hero-pad-ratio", "size", 8.0f},
    ValueCase{"tabs.balance.consolidated", "bar-min-height", "size", 5.0f},
    ValueCase{"tabs.balance.dashboard", "card-height", "size", 60.0f},
    ValueCase{"tabs.balance.vertical-stack", "card-height", "size", 120.0f},
    ValueCase{"tabs.balance.vertical-2x2", "col-gap", "size", 8.0f},
    ValueCase{"tabs.balance.shield", "good-threshold", "size", 80.0f},
    ValueCase{"tabs.balance.timeline", "summary-card-height", "size", 46.0f},
    ValueCase{"tabs.balance.two-row", "address-table-height", "size", 348.0f},
    ValueCase{"tabs.balance.minimal", "address-table-height", "size", 370.0f},
    ValueCase{"tabs.send", "confirm-popup-max-width", "size", 560.0f},
    ValueCase{"tabs.send", "memo-base-height", "size", 41.0f},
    ValueCase{"tabs.send", "fee-tier-active-bg-alpha", "size", 25.0f},
    ValueCase{"tabs.send", "txid-trunc-len", "size", 14.0f},
    ValueCase{"tabs.send", "progress-threshold-warn", "size", 0.9f},
    ValueCase{"tabs.send", "suggestion-max-height", "size", 114.0f},
    ValueCase{"tabs.receive", "new-badge-timeout", "size", 10.0f},
    ValueCase{"tabs.receive", "qr-min-size", "size", 100.0f},
    ValueCase{"tabs.receive", "swap-icon-arrow-length-ratio", "size", 0.85f},
    ValueCase{"tabs.receive", "skeleton-text-bottom-offset", "size", 24.0f},
    ValueCase{"tabs.transactions", "rows-per-page", "size", 50.0f},
    ValueCase{"tabs.transactions", "filter-gap", "size", 20.0f},
    ValueCase{"tabs.mining", "cell-max-size", "size", 42.0f},
    ValueCase{"tabs.mining", "card-budget-min", "size", 200.0f},
    ValueCase{"tabs.mining", "mode-toggle-width", "size", 80.0f},
    ValueCase{"tabs.peers", "peer-panel-min-height", "size", 60.0f},
    ValueCase{"tabs.peers", "unban-btn-right-offset-multiplier", "size", 3.5f},
    ValueCase{"tabs.market", "chart", "height", 220.0f},
    ValueCase{"tabs.market", "pair-chip-radius", "radius", 12.0f},
    ValueCase{"tabs.market", "chart-hover-ring-min-radius", "size", 4.5f},
    ValueCase{"tabs.explorer", "detail-modal-width", "size", 700.0f},
    ValueCase{"tabs.explorer", "scroll-fade-zone", "size", 24.0f},
    ValueCase{"tabs.console", "scanline-line-alpha", "size", 10.0f},
    ValueCase{"tabs.console", "zoom-max", "size", 3.0f},
    ValueCase{"banners.node-status", "height", "size", 30.0f},
    ValueCase{"banners.node-status", "min-height", "size", 26.0f},
    ValueCase{"components.notifications", "duration-info", "size", 1.0f},
    ValueCase{"components.notifications", "duration-warning", "size", 3.5f},
    ValueCase{"components.notifications", "glass-border-alpha", "size", 35.0f},
    ValueCase{"components.modal-scrim", "fill-alpha", "size", 12.0f},
    ValueCase{"components.overlay-dialog", "confirm-btn-height", "size", 40.0f},
    ValueCase{"components.qr-code", "module-scale", "size", 4.0f},
    ValueCase{"components.sidebar", "width", "size", 140.0f},
    ValueCase{"components.sidebar", "item-height", "size", 36.0f},
    ValueCase{"components.sidebar", "cutout-glow-alpha", "size", 128.0f},
    ValueCase{"components.sidebar", "inset-shadow-fade-ratio", "size", 5.0f},
    ValueCase{"components.content-area", "margin-bottom", "size", -39.0f},
    ValueCase{"components.main-window", "header-title", "size", 12.0f},
    ValueCase{"components.main-window", "header-title", "offset-y", -2.0f},
    ValueCase{"components.main-window", "header-title", "opacity", 0.7f},
    ValueCase{"components.main-window", "page-fade-speed", "size", 8.0f},
    ValueCase{"components.shutdown", "panel-max-height", "size", 160.0f},
    ValueCase{"components.status-bar", "section-gap", "size", 16.0f},
    ValueCase{"components.status-bar", "text-style", "opacity", 0.6f},
    ValueCase{"components.settings-page", "idle-combo-width", "size", 64.0f},
    ValueCase{"screens.first-run", "logo", "size", 56.0f},
    ValueCase{"screens.lock-screen", "logo", "size", 64.0f},
    ValueCase{"screens.loading", "progress-width", "size", 260.0f},
    ValueCase{"spacing-tokens", "xxl", "size", 24.0f},
    ValueCase{"responsive", "ref-height", "size", 650.0f},
    ValueCase{"responsive", "compact-height", "size", 400.0f},
    ValueCase{"fonts", "body2", "size", 15.0f},
    ValueCase{"fonts", "button", "size", 12.0f},
    ValueCase{"typography", "overline", "line-height", 2.66f},
    ValueCase{"style", "border-radius", "window", 6.0f},
    ValueCase{"style", "border-width", "frame", 0.0f},
    ValueCase{"business", "block-reward", "size", 1.5625f},
    ValueCase{"business", "memo-max-length", "size", 512.0f},
    ValueCase{"business", "utxo-limit", "size", 50.0f},
    ValueCase{"animations", "heat-glow-phase-offset", "size", 0.4f},
    ValueCase{"backdrop", "texture-tint-alpha", "size", 135.0f},
    ValueCase{"backdrop", "background-inline-alpha", "size", 0.28f},
    ValueCase{"backdrop", "noise-max-alpha", "size", 6.0f},
    ValueCase{"inline-dialogs", "export-key", "close-button-font", -1.0f},
    ValueCase{"security", "max-attempts-before-lockout", "size", 5.0f},
    ValueCase{"effects", "ember-rise-count", "size", 7.0f},
    ValueCase{"effects", "viewport-vignette-alpha", "size", 0.15f}));

TEST_F(BuiltinSchema, TextsAndColoursOfElements) {
    // Colour values are kept as the text written in the file, not converted.
    EXPECT_EQ(schema.get("console", "color-daemon").color, "rgba(160,160,160,0.706)");
    EXPECT_EQ(schema.get("backdrop", "base-color-top").color, "rgba(30,14,10,210)");
    // The stored text carries alpha 210, but resolveColor with 0 as its second argument gives
    // alpha 255 for the same colour.
    EXPECT_EQ(schema.resolveColor(schema.get("backdrop", "base-color-top").color, 0), IM_COL32(30, 14, 10, 255));
    EXPECT_EQ(schema.get("tabs.send", "sync-banner-bg-color").color, "rgba(153,102,0,0.15)");
    EXPECT_EQ(schema.get("tabs.send", "suggestion-bg-color").color, "rgba(26,26,38,0.9)");
    // Keys that are not standard fields land in extraTexts and are read by name with at, which
    // throws if the key is missing.
    EXPECT_EQ(schema.get("typography", "button").extraTexts.at("text-transform"), "uppercase");
    EXPECT_EQ(schema.get("components.main-window", "coin-icon").extraTexts.at("icon"), "logos/logo_quorvex_128.png");
    EXPECT_EQ(schema.get("components.main-window", "header-icon").extraTexts.at("icon-light"),
              "logos/logo_Corvalune_light.png");
    EXPECT_EQ(schema.get("effects", "rainbow-border-stop-2").color, "#FFD54F");
    // The built-in text has no sandstorm switch; the shipped-theme test expects themes to write
    // that switch only when it is on.
    EXPECT_EQ(schema.findTable("effects", "sandstorm-enabled"), nullptr);
    EXPECT_EQ(schema.findTable("console", "color-rpc"), nullptr);
}

// Breakpoint limits, then the default style of each widget kind as parsed from the built-in text.
TEST_F(BuiltinSchema, GlobalsAndBreakpoints) {
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxWidth, 500.0f);
    EXPECT_FLOAT_EQ(schema.breakpoints().compact.maxHeight, 400.0f);
    EXPECT_FLOAT_EQ(schema.breakpoints().expanded.minWidth, 900.0f);
    EXPECT_FLOAT_EQ(schema.breakpoints().expanded.minHeight, 700.0f);
    const ButtonStyle& b = schema.buttonDefaults();
    EXPECT_EQ(b.font, "button");
    EXPECT_FLOAT_EQ(b.padding.x, 10.0f);
    EXPECT_FLOAT_EQ(b.minWidth, 0.0f);
    EXPECT_FLOAT_EQ(b.opacity, 1.0f);
    // Default colours stay as var() references in the style; resolving them against the palette is
    // a separate step.
    EXPECT_EQ(b.colors.color, "var(--on-primary)");
    EXPECT_EQ(schema.inputDefaults().placeholderColor, "var(--on-surface-disabled)");
    EXPECT_FLOAT_EQ(schema.inputDefaults().borderWidth, 1.0f);
    EXPECT_EQ(schema.labelDefaults().font, "body2");
    EXPECT_FLOAT_EQ(schema.tableDefaults().rowHeight, 22.0f);
    EXPECT_EQ(schema.checkboxDefaults().checkColor, "var(--primary)");
    EXPECT_FLOAT_EQ(schema.separatorDefaults().margin.y, 8.0f);
    EXPECT_FLOAT_EQ(schema.windowDefaults().borderRadius, 6.0f);
}

// Typed getters read an element into its widget's style struct; each value checked here is one a
// dialog, page or screen depends on.
TEST_F(BuiltinSchema, TypedStylesOfDialogsAndPages) {
    const ButtonStyle link = schema.button("dialogs.about", "link-button");
    EXPECT_FLOAT_EQ(link.width, 100.0f);
    EXPECT_EQ(link.font, "button-sm");
    EXPECT_EQ(schema.button("dialogs.about", "close-button").align, "center");
    EXPECT_FLOAT_EQ(schema.label("dialogs.about", "version-label").position, 120.0f);
    EXPECT_FLOAT_EQ(schema.window("dialogs.about", "window").width, 500.0f);
    // The QR popup's action buttons look like the defaults.
    const ButtonStyle qr = schema.button("dialogs.qr-popup", "action-button");
    EXPECT_EQ(qr.font, "button");
    EXPECT_FLOAT_EQ(qr.width, 0.0f);
    EXPECT_FLOAT_EQ(schema.window("dialogs.faq", "window").height, 660.0f);
    // A negative width of -80 is read back exactly as written.
    EXPECT_FLOAT_EQ(schema.input("dialogs.transaction-details", "txid-input").width, -80.0f);
    EXPECT_EQ(schema.label("dialogs.address-book", "address-back-label").truncate, 17);
    EXPECT_EQ(schema.label("dialogs.request-payment", "t-addr-front-label").truncate, 17);
    EXPECT_EQ(schema.button("dialogs.validate-address", "paste-button").font, "button-sm");
    EXPECT_FLOAT_EQ(schema.combo("dialogs.settings", "combo").width, 200.0f);
    EXPECT_EQ(schema.button("tabs.send", "send-button").font, "button-lg");
    EXPECT_EQ(schema.button("tabs.send", "paste-button").font, "button-sm");
    EXPECT_EQ(schema.button("tabs.balance", "address-button").font, "button-sm");
    EXPECT_FLOAT_EQ(schema.button("tabs.balance", "address-button").gap, 8.0f);
    EXPECT_FLOAT_EQ(schema.input("tabs.balance", "search-input").maxWidth, 250.0f);
    // Table columns are looked up by name with at, which throws if the column is missing.
    EXPECT_EQ(schema.table("tabs.balance", "address-table").columns.at("address").truncate, 32);
    EXPECT_FLOAT_EQ(schema.table("tabs.transactions", "transaction-table").bottomReserve, 30.0f);
    EXPECT_EQ(schema.table("tabs.transactions", "transaction-table").columns.at("amount").align, "right");
    EXPECT_EQ(schema.label("tabs.transactions", "address-label").truncate, 20);
    // Window padding is read as a pair, with x and y checked separately.
    const WindowStyle bar = schema.window("components.status-bar", "window");
    EXPECT_FLOAT_EQ(bar.height, 30.0f);
    EXPECT_FLOAT_EQ(bar.padding.x, 8.0f);
    EXPECT_FLOAT_EQ(bar.padding.y, 0.0f);
    const WindowStyle main = schema.window("components.main-window", "window");
    EXPECT_FLOAT_EQ(main.padding.x, 12.0f);
    EXPECT_FLOAT_EQ(main.padding.y, 36.0f);
    EXPECT_EQ(schema.label("components.main-window", "header-title").font, "subtitle1");
    EXPECT_EQ(schema.label("screens.first-run", "title").font, "h5");
    EXPECT_EQ(schema.label("screens.first-run", "subtitle").font, "body1");
    EXPECT_FLOAT_EQ(schema.label("screens.first-run", "trust-warning").opacity, 0.7f);
    EXPECT_FLOAT_EQ(schema.window("screens.lock-screen", "card").height, 400.0f);
    EXPECT_FLOAT_EQ(schema.button("screens.lock-screen", "unlock-button").height, 44.0f);
    EXPECT_FLOAT_EQ(schema.window("components.notifications", "window").width, 360.0f);
}

TEST_F(BuiltinSchema, BalanceLayoutList) {
    // findTable gives null when the key is missing, so this ASSERT guards the dereference below.
    const toml::table* layouts = schema.findTable("tabs.balance", "layouts");
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ((*layouts)["selected"].value_or(std::string()), "classic");
    EXPECT_EQ((*layouts)["default"].value_or(std::string()), "classic");
    // as_array gives null when options is missing or not an array.
    const toml::array* options = (*layouts)["options"].as_array();
    ASSERT_NE(options, nullptr);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"classic", true}, {"donut", false}, {"consolidated", true}, {"dashboard", true},
        {"vertical-stack", true}, {"vertical-2x2", true}, {"shield", false}, {"timeline", true},
        {"two-row", true}, {"minimal", true}};
    // Asserting the size first keeps the index loop from reading past the array.
    ASSERT_EQ(options->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const toml::table& o = *options->get(i)->as_table();
        EXPECT_EQ(o["id"].value_or(std::string()), expected[i].first);
        EXPECT_EQ(o["enabled"].value_or(false), expected[i].second);
    }
    EXPECT_EQ((*options->get(5)->as_table())["name"].value_or(std::string()), "Vertical 2\u00d72");
}

// --- the shipped themes -------------------------------------------------------

struct ThemeCase {
    // Expected values for one shipped theme. The colour fields are hex text parsed with
    // parseHexColor, while the two backdrop fields are raw colour text. tint is the backdrop
    // texture-tint-alpha size, and effectsOn lists the switches set to 1.
    const char* file;
    const char* name;
    bool dark;
    const char* background;
    const char* logo;
    const char* primary;
    const char* secondary;
    const char* backgroundColor;
    const char* surface;
    const char* onSurface;
    const char* backdropTop;
    const char* backdropBottom;
    float tint;
    std::vector<std::string> effectsOn;
};

// A function-local static built once and returned by reference, so ValuesIn reads the same nine
// cases each time it is used.
const std::vector<ThemeCase>& themeCases() {
    static const std::vector<ThemeCase> cases = {
        {"color-pop-dark.toml", "Color Pop Dark", true, "backgrounds/texture/pop-dark_bg.png",
         "logos/logo_Corvalune_dark.png", "#7C6CFF", "#FF6EC7", "#0E0E14", "#161620", "#E8E6F0",
         "rgba(16,16,24,210)", "rgba(10,10,16,210)", 100,
         {"hue-cycle", "rainbow-border", "viewport-wash", "viewport-vignette"}},
        {"color-pop-light.toml", "Color Pop Light", false, "backgrounds/texture/pop-light_bg.png",
         "logos/logo_Corvalune_light.png", "#6040E0", "#E040A0", "#F8F8FE", "#FFFFFF", "#1E1E2A",
         "rgba(252,252,255,255)", "rgba(244,244,252,255)", 80,
         {"hue-cycle", "rainbow-border", "viewport-wash", "viewport-vignette"}},
        {"dark.toml", "Dark", true, "backgrounds/texture/dark_bg.png", "logos/logo_Corvalune_dark.png",
         "#9AAFC8", "#7DABA3", "#141416", "#1A1A1C", "#D0D0D4", "rgba(20,22,28,200)",
         "rgba(10,11,16,200)", 120, {"glow-pulse", "viewport-vignette"}},
        {"dune.toml", "Dune", false, "backgrounds/texture/dune_bg.png", "logos/logo_Corvalune_light.png",
         "#B07840", "#8A9A6C", "#FAF5ED", "#FFFFF8", "#3A2E22", "rgba(253,248,240,255)",
         "rgba(240,228,208,255)", 100,
         {"shimmer", "glow-pulse", "sandstorm", "viewport-wash", "viewport-vignette"}},
        {"iridescent.toml", "Iridescent", false, "backgrounds/texture/iridescent_bg.png",
         "logos/logo_Corvalune_light.png", "#8E6BAF", "#4DB6AC", "#FAF8FF", "#FFFFFF", "#1C1525",
         "rgba(253,248,255,255)", "rgba(240,232,252,255)", 90,
         {"hue-cycle", "rainbow-border", "shimmer", "positional-hue", "viewport-wash", "viewport-vignette"}},
        {"jade.toml", "Jade", true, "backgrounds/texture/jade_bg.png", "logos/logo_Corvalune_dark.png",
         "#2FA07A", "#C9A24E", "#071210", "#0C1A16", "#DCEDE4", "rgba(14,32,26,210)",
         "rgba(6,18,14,210)", 120, {"gradient-border", "ember-rise", "viewport-wash", "viewport-vignette"}},
        {"light.toml", "Light", false, "backgrounds/texture/light_bg.png", "logos/logo_Corvalune_light.png",
         "#5A6A7A", "#607870", "#F6F7F8", "#FAFAFA", "#2A2C30", "rgba(250,250,252,255)",
         "rgba(240,241,245,255)", 80, {"glow-pulse", "viewport-vignette"}},
        {"marble.toml", "Marble", false, "backgrounds/texture/marble_bg.png",
         "logos/logo_Corvalune_light.png", "#6E7580", "#8A7D6C", "#F8F6F4", "#FEFEFE", "#2C2A28",
         "rgba(250,250,248,255)", "rgba(238,234,228,255)", 85,
         {"shimmer", "glow-pulse", "viewport-vignette"}},
        {"corva.toml", "Corva", true, "backgrounds/texture/corva_bg.png", "logos/logo_Corvalune_dark.png",
         "#9A6BA8", "#A898D8", "#0A0810", "#110E18", "#E8E0F0", "rgba(22,14,40,210)",
         "rgba(10,6,22,210)", 130, {"specular-glare", "gradient-border", "viewport-wash", "viewport-vignette"}},
    };
    return cases;
}

// gtest finds these overloads by argument lookup and uses them to print a parameter in failure
// messages.
void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.file; }
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.section << "." << c.key << " " << c.field; }

class ShippedTheme : public ::testing::TestWithParam<ThemeCase> {};

// Each theme is loaded on its own with loadFile, not merged over the base; base is parsed only to
// list the elements the theme must also contain.
TEST_P(ShippedTheme, FixedValues) {
    const ThemeCase& c = GetParam();
    const std::string path = themesDir() + "/" + c.file;
    UISchema base;
    ASSERT_TRUE(base.loadFromString(builtinUiSchemaText(), "embedded"));
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(path));

    EXPECT_EQ(schema.themeName(), c.name);
    EXPECT_EQ(schema.isDark(), c.dark);
    EXPECT_EQ(schema.backgroundImage(), c.background);
    EXPECT_EQ(schema.logoImage(), c.logo);

    // Parses the expected hex text with the same parser the program uses; a bad literal records a
    // failure and returns 0.
    auto hex = [](const char* text) {
        ImU32 out = 0;
        EXPECT_TRUE(parseHexColor(text, out)) << text;
        return out;
    };
    // Palette colours are compared after var() resolution, with 1 as the second argument of
    // resolveColor.
    EXPECT_EQ(schema.resolveColor("var(--primary)", 1), hex(c.primary));
    EXPECT_EQ(schema.resolveColor("var(--secondary)", 1), hex(c.secondary));
    EXPECT_EQ(schema.resolveColor("var(--background)", 1), hex(c.backgroundColor));
    EXPECT_EQ(schema.resolveColor("var(--surface)", 1), hex(c.surface));
    EXPECT_EQ(schema.resolveColor("var(--on-surface)", 1), hex(c.onSurface));
    // Backdrop colours are compared as raw text, not resolved.
    EXPECT_EQ(schema.get("backdrop", "base-color-top").color, c.backdropTop);
    EXPECT_EQ(schema.get("backdrop", "base-color-bottom").color, c.backdropBottom);
    EXPECT_FLOAT_EQ(schema.get("backdrop", "texture-tint-alpha").size, c.tint);

    // The same 89 palette names as the base, and five elevation colours.
    const toml::table doc = toml::parse(readFile(path), path);
    const toml::table& palette = *doc["theme"]["palette"].as_table();
    const toml::table baseDoc = toml::parse(builtinUiSchemaText());
    const toml::table& basePalette = *baseDoc["theme"]["palette"].as_table();
    std::vector<std::string> names, baseNames;
    for (auto&& [k, v] : palette) names.emplace_back(k.str());
    for (auto&& [k, v] : basePalette) baseNames.emplace_back(k.str());
    // Both name lists come from iterating the tables the same way, so the theme must declare
    // exactly the same 89 names as the base, no more and no fewer.
    EXPECT_EQ(names, baseNames);
    // 89 declared colours plus elevation-0 to elevation-4.
    EXPECT_EQ(schema.palette().size(), 94u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(schema.palette().find("--elevation-" + std::to_string(i)), nullptr) << i;
    // Every shipped theme names the same author, kShippedThemeAuthor.
    EXPECT_EQ(doc["theme"]["author"].value_or(std::string()), std::string(kShippedThemeAuthor));

    // Every switch of the base is written; the three extra ones only when on.
    const std::set<std::string> on(c.effectsOn.begin(), c.effectsOn.end());
    for (const char* effect : {"hue-cycle", "rainbow-border", "shimmer", "positional-hue", "glow-pulse",
                               "edge-trace", "ember-rise", "viewport-wash", "viewport-vignette"}) {
        const std::string key = std::string(effect) + "-enabled";
        ASSERT_NE(schema.findTable("effects", key), nullptr) << c.file << " " << key;
        EXPECT_FLOAT_EQ(schema.get("effects", key).size, on.count(effect) ? 1.0f : 0.0f) << c.file << " " << key;
    }
    // The three extra switches are absent from the base; a theme writes one only when it is on, so
    // an absent one means off.
    for (const char* effect : {"specular-glare", "gradient-border", "sandstorm"}) {
        const std::string key = std::string(effect) + "-enabled";
        if (on.count(effect)) {
            EXPECT_FLOAT_EQ(schema.get("effects", key).size, 1.0f) << c.file << " " << key;
        } else {
            EXPECT_EQ(schema.findTable("effects", key), nullptr) << c.file << " " << key;
        }
    }

    // A complete schema: every element of the base is there too.
    const std::vector<std::string> all = schema.elementNames();
    for (const std::string& name : base.elementNames())
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), name)) << c.file << " lacks " << name;

    // LF only, one final newline.
    const std::string text = readFile(path);
    // The same text rules as the built-in file: LF line ends and one final newline.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// Builds up in three steps: the embedded text, reloadBase, then the theme as an overlay. The test
// expects generation 3 after these three successful steps and no captured line containing
// "Warning".
TEST_P(ShippedTheme, MergesOverTheBase) {
    const ThemeCase& c = GetParam();
    LogCapture log;
    UISchema schema;
    ASSERT_TRUE(schema.loadFromString(builtinUiSchemaText(), "embedded"));
    ASSERT_TRUE(schema.reloadBase());
    ASSERT_TRUE(schema.mergeOverlay(themesDir() + "/" + c.file));
    EXPECT_EQ(schema.themeName(), c.name);
    EXPECT_EQ(schema.palette().size(), 94u);
    // The count may grow with an overlay but must not fall below the base's 999.
    EXPECT_GE(schema.elementCount(), 999u);
    EXPECT_EQ(schema.generation(), 3u);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
}

// Test names come from the file name: everything from the first dot is cut and dashes become
// underscores, since gtest parameter names allow only letters, digits and underscores. For
// example, "color-pop-dark.toml" becomes "color_pop_dark".
INSTANTIATE_TEST_SUITE_P(Themes, ShippedTheme, ::testing::ValuesIn(themeCases()),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             n = n.substr(0, n.find('.'));
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Stops are numbered from 0: the iridescent theme must have colour text for stops 0 to 3 and no
// stop 4.
TEST(ShippedThemes, IridescentHasFourRainbowStops) {
    UISchema schema;
    ASSERT_TRUE(schema.loadFile(themesDir() + "/iridescent.toml"));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(schema.get("effects", "rainbow-border-stop-" + std::to_string(i)).color.empty()) << i;
    EXPECT_EQ(schema.findTable("effects", "rainbow-border-stop-4"), nullptr);
}

// Only .toml files are compared, after sorting, because directory_iterator order is unspecified; a
// new theme file must be added here and to themeCases.
TEST(ShippedThemes, TheFolderHoldsExactlyTheNineThemesAndTheBase) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(themesDir()))
        if (entry.path().extension() == ".toml") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::vector<std::string> expected = {
        "color-pop-dark.toml", "color-pop-light.toml", "corva.toml", "dark.toml", "dune.toml",
        "iridescent.toml", "jade.toml", "light.toml", "marble.toml", "ui.toml"};
    EXPECT_EQ(files, expected);
}

}  // namespace
