// The console page's rules without drawing: contrast darkening, channel
// colours and accents, zoom steps, history, completion, result lines and
// their fold spans.
#include "ui/pages/console/console_colors.h"
#include "ui/pages/console/console_input.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

// Contrast ratio against white as WCAG defines it: each sRGB channel is linearised, relative
// luminance is weighted 0.2126, 0.7152 and 0.0722, and the ratio is 1.05 / (L + 0.05). Alpha is
// ignored, and black on white gives the maximum of 21.
double contrastWithWhite(ImU32 c) {
    const auto lin = [](ImU32 v) {
        // Reads the low byte after the caller's shift, so one lambda serves the red, green and
        // blue channels.
        const double x = static_cast<double>(v & 0xFFu) / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * lin(c >> IM_COL32_R_SHIFT) + 0.7152 * lin(c >> IM_COL32_G_SHIFT) +
                     0.0722 * lin(c >> IM_COL32_B_SHIFT);
    return 1.05 / (l + 0.05);
}

TEST(ConsoleColors, DarkenForContrast) {
    struct Case {
        ImU32 in;
        float target;
        ImU32 out;
    };
    // Red-only example: 255 x 0.9^3 = 186 gives a ratio near 6.8, while 255 x 0.9^4 = 167 (0xa7)
    // gives about 7.9, so four steps reach the target of 7. Alpha is carried through unchanged, as
    // the 0x80 case shows.
    const Case cases[] = {
        // 255 x 0.9^8 = 109.8: the first step to reach 4.5 against white.
        {0xffffffff, 4.5f, 0xff6e6e6e},
        {0x80ffffff, 4.5f, 0x806e6e6e},
        // A ratio white can never give: 40 steps, 255 x 0.9^40 = 3.8.
        {0xffffffff, 30.0f, 0xff040404},
        // Already readable: unchanged.
        {0xff333333, 4.5f, 0xff333333},
        {0xff000000, 7.0f, 0xff000000},
        // Channels scale together; red stays the strongest.
        {0xff0000ff, 7.0f, 0xff0000a7},
    };
    for (const Case& c : cases) {
        const ImU32 out = darkenForContrast(c.in, c.target);
        EXPECT_EQ(out, c.out) << std::hex << c.in << " target " << c.target;
        // Contrast is checked only for targets that white can reach; 21 is the black-on-white
        // maximum, so the 30 case only checks the step cap.
        if (c.target <= 21.0f) {
            EXPECT_GE(contrastWithWhite(out), c.target) << std::hex << c.in;
        }
    }
}

// Each field has its own value, so every expected colour below shows which field it came from.
ColorScheme testScheme() {
    ColorScheme s;
    s.primary = 0xff0000f0;
    s.secondary = 0x80f00000;
    s.onSurface = 0xffe0e0e0;
    s.onSurfaceMedium = 0x99e0e0e0;
    s.onSurfaceDisabled = 0x61e0e0e0;
    s.error = 0xff3030ff;
    s.success = 0x8000ff00;
    s.warning = 0x7000ffff;
    return s;
}

TEST(ConsoleColors, LightSlotsComeFromTheScheme) {
    const ColorScheme s = testScheme();
    const ConsoleColorSlots slots = lightConsoleSlots(s);
    EXPECT_EQ(slots.command, darkenForContrast(s.primary, 4.5f));
    EXPECT_EQ(slots.info, slots.command);
    EXPECT_EQ(slots.result, darkenForContrast(s.onSurface, 7.0f));
    EXPECT_EQ(slots.error, darkenForContrast(s.error, 4.5f));
    EXPECT_EQ(slots.rpc, darkenForContrast(s.secondary, 4.5f));
    // The daemon colour takes its RGB from onSurfaceMedium darkened to 4.5, but its alpha is fixed
    // at 0xeb instead of the scheme's 0x99.
    EXPECT_EQ(slots.daemon >> IM_COL32_A_SHIFT, 0xebu);
    EXPECT_EQ(slots.daemon & 0x00ffffffu, darkenForContrast(s.onSurfaceMedium, 4.5f) & 0x00ffffffu);
}

TEST(ConsoleColors, DarkSlotsFromTheConsoleSection) {
    UISchema schema;
    // One readable colour and one unreadable one, so a single load tests both the parsed path and
    // the fallback.
    ASSERT_TRUE(schema.loadFromString("[console]\n"
                                      "color-command = { color = \"#102030\" }\n"
                                      "color-rpc = { color = \"not a colour\" }\n",
                                      "test"));
    const ConsoleColorSlots slots = darkConsoleSlots(schema);
    const ConsoleColorSlots defaults;
    // "#102030" is read as red 0x10, green 0x20 and blue 0x30, with full alpha added.
    EXPECT_EQ(slots.command, IM_COL32(0x10, 0x20, 0x30, 0xff));
    EXPECT_EQ(slots.rpc, defaults.rpc);  // unreadable: the built-in value
    EXPECT_EQ(slots.result, defaults.result);
    EXPECT_EQ(slots.error, defaults.error);
    EXPECT_EQ(slots.daemon, defaults.daemon);
    EXPECT_EQ(slots.info, defaults.info);
}

TEST(ConsoleColors, LineColourByChannel) {
    const ColorScheme s = testScheme();
    ConsolePalette dark;
    // Slot values 1 to 6 in order (command, result, error, daemon, info, rpc) make each expected
    // value name the slot it came from.
    dark.slots = {0xff000001, 0xff000002, 0xff000003, 0xff000004, 0xff000005, 0xff000006};
    ConsolePalette light = dark;
    light.light = true;
    struct Case {
        ConsoleChannel channel;
        const ConsolePalette* palette;
        bool textColors;
        ImU32 expected;
    };
    const auto darker = [](ImU32 c) { return darkenForContrast(c, 4.5f); };
    // Dark cases: Success and JsonString take the scheme's success colour with full alpha, Warning
    // keeps its 0x70 alpha, JsonKey uses secondary and JsonNumber uses warning, both at full
    // alpha, and JsonPunct is a fixed grey in each theme. In light, only the colours taken from
    // the scheme are darkened to 4.5; palette slots such as Command are used as they are. Channel
    // 42, which is outside the enum, falls back to the result slot.
    const Case cases[] = {
        {ConsoleChannel::Plain, &dark, true, 0xff000002},
        {ConsoleChannel::Command, &dark, true, 0xff000001},
        {ConsoleChannel::Info, &dark, true, 0xff000005},
        {ConsoleChannel::App, &dark, true, 0xff000005},
        {ConsoleChannel::Success, &dark, true, 0xff00ff00},
        {ConsoleChannel::JsonString, &dark, true, 0xff00ff00},
        {ConsoleChannel::Warning, &dark, true, 0x7000ffff},
        {ConsoleChannel::Error, &dark, true, 0xff000003},
        {ConsoleChannel::RpcTrace, &dark, true, 0xff000006},
        {ConsoleChannel::Daemon, &dark, true, 0xff000004},
        {ConsoleChannel::Miner, &dark, true, 0xff000004},
        {ConsoleChannel::JsonKey, &dark, true, 0xfff00000},
        {ConsoleChannel::JsonNumber, &dark, true, 0xff00ffff},
        {ConsoleChannel::JsonPunct, &dark, true, 0x96c8c8c8},
        {ConsoleChannel::JsonPunct, &light, true, 0xb45a5a5a},
        {ConsoleChannel::Success, &light, true, darker(0xff00ff00)},
        {ConsoleChannel::Warning, &light, true, darker(0x7000ffff)},
        {ConsoleChannel::JsonKey, &light, true, darker(0xfff00000)},
        {ConsoleChannel::JsonNumber, &light, true, darker(0xff00ffff)},
        {ConsoleChannel::Command, &light, true, 0xff000001},
        {static_cast<ConsoleChannel>(42), &dark, true, 0xff000002},
        // Text colours off: everything in the result slot.
        {ConsoleChannel::Error, &dark, false, 0xff000002},
        {ConsoleChannel::JsonPunct, &light, false, 0xff000002},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(consoleLineColor(c.channel, *c.palette, s, c.textColors), c.expected)
            << "channel " << static_cast<int>(c.channel) << (c.palette->light ? " light" : " dark")
            << (c.textColors ? "" : " plain");
    }
}

TEST(ConsoleColors, AccentByChannel) {
    const ColorScheme s = testScheme();
    // Daemon and App accents are fixed constants that do not depend on the scheme; Plain and the
    // four JSON channels have accent 0.
    const std::pair<ConsoleChannel, ImU32> cases[] = {
        {ConsoleChannel::Command, s.primary},   {ConsoleChannel::Info, s.onSurfaceDisabled},
        {ConsoleChannel::Success, s.success},   {ConsoleChannel::Warning, s.warning},
        {ConsoleChannel::Miner, s.warning},     {ConsoleChannel::Error, s.error},
        {ConsoleChannel::RpcTrace, s.secondary}, {ConsoleChannel::Daemon, 0xd2be825a},
        {ConsoleChannel::App, 0xd2a0be78},      {ConsoleChannel::Plain, 0},
        {ConsoleChannel::JsonKey, 0},           {ConsoleChannel::JsonString, 0},
        {ConsoleChannel::JsonNumber, 0},        {ConsoleChannel::JsonPunct, 0},
    };
    for (const auto& [channel, accent] : cases) {
        EXPECT_EQ(consoleAccentColor(channel, s), accent) << "channel " << static_cast<int>(channel);
    }
}

TEST(ConsoleZoom, StepsStayInRange) {
    const ConsoleZoomLimits limits;
    struct Case {
        float zoom;
        bool in;
        float expected;
    };
    // Steps of 0.1 are clamped to [0.5, 3.0]: 2.95 + 0.1 = 3.05 ends at 3.0, and 0.55 - 0.1 = 0.45
    // ends at 0.5.
    const Case cases[] = {
        {3.0f, true, 3.0f}, {2.95f, true, 3.0f}, {1.0f, true, 1.1f},
        {0.55f, false, 0.5f}, {0.5f, false, 0.5f}, {1.0f, false, 0.9f},
    };
    for (const Case& c : cases) {
        const float out = c.in ? consoleZoomIn(c.zoom, limits) : consoleZoomOut(c.zoom, limits);
        EXPECT_NEAR(out, c.expected, 1e-6f) << c.zoom << (c.in ? " in" : " out");
    }
}

TEST(ConsoleZoom, LimitsFromTheSchema) {
    struct Case {
        const char* toml;
        float step, min, max;
    };
    // Empty TOML gives the defaults 0.1, 0.5 and 3.0. In the last case the negative step is
    // rejected and falls back to 0.1, the valid max of 4.0 is used, and the unset min stays at
    // 0.5.
    const Case cases[] = {
        {"", 0.1f, 0.5f, 3.0f},
        {"[tabs.console]\nzoom-step = { size = 0.25 }\nzoom-min = { size = 0.75 }\nzoom-max = { size = 2.0 }\n", 0.25f,
         0.75f, 2.0f},
        {"[tabs.console]\nzoom-step = { size = -1.0 }\nzoom-max = { size = 4.0 }\n", 0.1f, 0.5f, 4.0f},
    };
    for (const Case& c : cases) {
        UISchema schema;
        ASSERT_TRUE(schema.loadFromString(c.toml, "test"));
        const ConsoleZoomLimits limits = consoleZoomLimits(schema);
        EXPECT_FLOAT_EQ(limits.step, c.step) << c.toml;
        EXPECT_FLOAT_EQ(limits.min, c.min) << c.toml;
        EXPECT_FLOAT_EQ(limits.max, c.max) << c.toml;
    }
}

TEST(ConsoleHistoryRules, Push) {
    std::vector<std::string> history;
    // Empty input is dropped, and a push equal to the newest entry adds nothing.
    ConsoleHistory::push(history, "");
    EXPECT_TRUE(history.empty());
    for (int i = 0; i < 3; ++i) ConsoleHistory::push(history, "getinfo");
    EXPECT_EQ(history, std::vector<std::string>{"getinfo"});
    ConsoleHistory::push(history, "help");
    ConsoleHistory::push(history, "getinfo");  // equal to an older entry, not the newest
    EXPECT_EQ(history, (std::vector<std::string>{"getinfo", "help", "getinfo"}));

    std::vector<std::string> many;
    // The history holds at most 100 entries and drops the oldest first, so 101 pushes leave cmd1
    // through cmd100.
    for (int i = 0; i < 101; ++i) ConsoleHistory::push(many, "cmd" + std::to_string(i));
    ASSERT_EQ(many.size(), 100u);
    EXPECT_EQ(many.front(), "cmd1");
    EXPECT_EQ(many.back(), "cmd100");
}

TEST(ConsoleHistoryRules, Step) {
    struct Case {
        std::int32_t current;
        std::size_t count;
        bool up;
        std::int32_t expected;
    };
    // Index -1 stands for the new, unsent line. Up moves toward 0 and stays there; Down moves
    // toward count - 1, and past it returns to -1.
    const Case cases[] = {
        {-1, 0, true, -1},  // empty history: nothing moves
        {-1, 0, false, -1},
        {-1, 3, true, 2},  // Up from the new line: the newest
        {2, 3, true, 1},
        {0, 3, true, 0},  // the oldest stays
        {-1, 3, false, -1},  // Down on the new line stays
        {1, 3, false, 2},
        {2, 3, false, -1},  // past the newest: back to the new line
        {0, 1, false, -1},
        {-1, 1, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsoleHistory::step(c.current, c.count, c.up), c.expected)
            << c.current << "/" << c.count << (c.up ? " up" : " down");
    }
}

TEST(ConsoleCompletion, WordsAndPrefix) {
    // The word list has 58 entries, beginning with "help" and ending with "clear".
    ASSERT_EQ(consoleCompletionWords().size(), 58u);
    EXPECT_EQ(consoleCompletionWords().front(), "help");
    EXPECT_EQ(consoleCompletionWords().back(), "clear");

    struct Case {
        std::string typed;
        std::vector<std::string> matches;
        std::string prefix;
    };
    // Matching is a case-sensitive prefix test, so "GETINFO" finds nothing. Matches keep the word
    // list's order rather than being sorted, and commonPrefix is the longest prefix all matches
    // share: the whole word for one match, "getb" for the eight getb matches, and empty when
    // nothing matches.
    const Case cases[] = {
        {"getb",
         {"getblockchaininfo", "getblockcount", "getbestblockhash", "getblock", "getblockhash", "getblockheader",
          "getblocksubsidy", "getbalance"},
         "getb"},
        {"getblockco", {"getblockcount"}, "getblockcount"},
        {"getblockc", {"getblockchaininfo", "getblockcount"}, "getblockc"},
        {"GETINFO", {}, ""},
        {"z_getop", {"z_getoperationstatus", "z_getoperationresult"}, "z_getoperation"},
        {"getinfox", {}, ""},
    };
    for (const Case& c : cases) {
        const ConsoleCompletion out = completeConsoleInput(c.typed);
        EXPECT_EQ(out.matches, c.matches) << c.typed;
        EXPECT_EQ(out.commonPrefix, c.prefix) << c.typed;
    }
}

TEST(ConsoleCompletion, Lines) {
    const std::vector<std::string> getb = completeConsoleInput("getb").matches;
    const std::vector<std::string> lines = formatCompletionLines(getb);
    ASSERT_EQ(lines.size(), 2u);
    // The eight matches wrap onto two lines: the first is indented by two spaces, the continuation
    // by four, with two spaces between words.
    EXPECT_EQ(lines[0], "  getblockchaininfo  getblockcount  getbestblockhash  getblock");
    EXPECT_EQ(lines[1], "    getblockhash  getblockheader  getblocksubsidy  getbalance");

    EXPECT_EQ(formatCompletionLines({"a", "b"}), std::vector<std::string>{"  a  b"});
    EXPECT_TRUE(formatCompletionLines({}).empty());
    // A line cut right at its last word leaves nothing more to emit.
    EXPECT_EQ(formatCompletionLines({std::string(60, 'x')}), std::vector<std::string>{"  " + std::string(60, 'x')});
}

TEST(ConsoleResult, LinesAndKinds) {
    using K = ConsoleResultKind;
    struct Case {
        std::string text;
        bool error;
        std::vector<ConsoleResultLine> lines;
    };
    // "null" becomes "(no result)". Empty text that is not an error gives no lines, and a trailing
    // newline adds no empty line. An error is one line prefixed "Error: " once, with any newlines
    // kept inside it, and the "RPC error: " label is replaced by that prefix. In the bracketed
    // cases, opener and closer lines are Bracket, quoted keys with a colon are Key, a bare quoted
    // string is String, numbers and true/false/null are Literal with or without a comma, and
    // anything else, such as "nullish", stays Plain.
    const Case cases[] = {
        {"null", false, {{"(no result)", K::Plain}}},
        {"4211", false, {{"4211", K::Plain}}},
        {"", false, {}},
        {"two\nlines\n", false, {{"two", K::Plain}, {"lines", K::Plain}}},
        {"boom\nmore", true, {{"Error: boom\nmore", K::Error}}},
        {"", true, {{"Error: ", K::Error}}},
        {"{\n    \"blocks\": 4211,\n    \"name\":\"x\",\n    \"list\": [],\n    \"quoted\"\n}",
         false,
         {{"{", K::Bracket},
          {"    \"blocks\": 4211,", K::Key},
          {"    \"name\":\"x\",", K::Key},
          {"    \"list\": [],", K::Key},
          {"    \"quoted\"", K::String},
          {"}", K::Bracket}}},
        {"[\n  -1,\n  0.5,\n  true,\n  false\n  null,\n  nullish,\n  \t\n]\n",
         false,
         {{"[", K::Bracket},
          {"  -1,", K::Literal},
          {"  0.5,", K::Literal},
          {"  true,", K::Literal},
          {"  false", K::Literal},
          {"  null,", K::Literal},
          {"  nullish,", K::Plain},
          {"  \t", K::Plain},
          {"]", K::Bracket}}},
        // Not JSON-shaped: every line plain, brackets or not.
        {"ok\n{\n}", false, {{"ok", K::Plain}, {"{", K::Plain}, {"}", K::Plain}}},
        // The node's own "Error: " and the executor's refusals carry their
        // label already: one prefix only.
        {"Error: Please enter the wallet passphrase with walletpassphrase first.",
         true,
         {{"Error: Please enter the wallet passphrase with walletpassphrase first.", K::Error}}},
        {"Error: Not connected to daemon", true, {{"Error: Not connected to daemon", K::Error}}},
        {"RPC error: code -1, no message", true, {{"Error: code -1, no message", K::Error}}},
    };
    for (const Case& c : cases) {
        const std::vector<ConsoleResultLine> out = formatConsoleResult(c.text, c.error);
        ASSERT_EQ(out.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].text, c.lines[i].text) << c.text << " line " << i;
            EXPECT_EQ(out[i].kind, c.lines[i].kind) << c.text << " line " << i;
        }
    }
}

TEST(ConsoleResult, KindChannels) {
    EXPECT_EQ(consoleChannelFor(ConsoleResultKind::Plain), ConsoleChannel::Plain);
    EXPECT_EQ(consoleChannelFor(ConsoleResultKind::Error), ConsoleChannel::Error);
    EXPECT_EQ(consoleChannelFor(ConsoleResultKind::Key), ConsoleChannel::JsonKey);
    EXPECT_EQ(consoleChannelFor(ConsoleResultKind::String), ConsoleChannel::JsonString);
    // Literal maps to the JsonNumber channel, so true, false and null share the number colour.
    EXPECT_EQ(consoleChannelFor(ConsoleResultKind::Literal), ConsoleChannel::JsonNumber);
    EXPECT_EQ(consoleChannelFor(ConsoleResultKind::Bracket), ConsoleChannel::JsonPunct);
}

TEST(ConsoleResult, FoldSpans) {
    const auto spans = [](const std::vector<std::string>& texts) {
        std::vector<ConsoleResultLine> lines;
        // Every line is given kind Plain, which shows that the spans depend on the text alone.
        for (const std::string& t : texts) lines.push_back({t, ConsoleResultKind::Plain});
        return computeJsonFoldSpans(lines);
    };
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        // Nested object and array, each closed at its own indent.
        {{"{", "    \"a\": [", "        1,", "        2", "    ],", "    \"b\": {", "        \"c\": 1", "    }", "}"},
         {8, 3, 0, 0, 0, 2, 0, 0, 0}},
        // An empty array on one line ends in a closer: no span.
        {{"{", "    \"list\": [],", "    \"n\": 1", "}"}, {3, 0, 0, 0}},
        // Open and close on adjacent lines: no span; blank lines are skipped.
        {{"{", "}"}, {0, 0}},
        {{"[", "", "  \t", "]"}, {3, 0, 0, 0}},
        // A closer of the other kind or another indent does not close.
        {{"[", "}", "  ]", "    x", "]"}, {4, 0, 0, 0, 0}},
        // No closer: no span. Trailing blanks after the opener count as nothing.
        {{"{  \t", "  x"}, {0, 0}},
        // "}, {" closes the first object and opens the next.
        {{"[", "  {", "    1", "  }, {", "    2", "  }", "]"}, {6, 2, 0, 2, 0, 0, 0}},
        // Text that is not JSON folds when it has the shape.
        {{"list [", "  item", "]"}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spans(c.lines), c.expected) << c.lines.front();
    }
}

}  // namespace
}  // namespace quorvex::ui
