// The chat page's text routines, measured with the harness's built-in font.
#include <gtest/gtest.h>

#include "util/utf8_text.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include <imgui.h>

#include "harness/imgui_harness.h"
#include "ui/pages/chat/chat_text.h"

namespace {

using namespace quorvex;
using quorvex::test::ImGuiHarness;

// Vertical space added once for every newline in a body. The expectations below count one gap per
// newline, and none between wrapped lines within a paragraph.
constexpr float kGap = 5.0f;

class ChatTextTest : public ::testing::Test {
protected:
    // Runs body inside a frame with the font and its size set.
    template <typename Body>
    void inFrame(Body&& body) {
        // The font and its size are read inside the frame, so width() measures with exactly what
        // the layouts receive.
        h.runFrame([&] {
            font = ImGui::GetFont();
            size = ImGui::GetFontSize();
            body();
        });
    }
    float width(std::string_view piece) const {
        // A wrap width of 0 disables wrapping and FLT_MAX disables clipping, so this is the
        // piece's width on a single line.
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, piece.data(), piece.data() + piece.size()).x;
    }

    ImGuiHarness h;
    ImFont* font = nullptr;
    float size = 0.0f;
};

// A draw list of its own, ready for text in the font.
struct Canvas {
    // Builds a standalone draw list on the context's shared data: reset, clipped to the full
    // screen, with the font atlas texture pushed so AddText works outside a window. Two canvases
    // can then be compared vertex by vertex.
    explicit Canvas(ImFont* font) : list(ImGui::GetDrawListSharedData()) {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTexture(font->ContainerAtlas->TexRef);
    }
    ImDrawList list;
};

TEST_F(ChatTextTest, PlainLayoutCountsEveryParagraph) {
    inFrame([&] {
        const ImVec2 o(0.0f, 0.0f);
        // "a\n\nb" is three lines (a, empty, b) with two gaps; the width is that of the widest
        // line.
        const ImVec2 three = ui::layoutChatBodyPlain(nullptr, font, size, "a\n\nb", 400.0f, kGap, o, 0);
        EXPECT_FLOAT_EQ(three.y, 3.0f * size + 2.0f * kGap);
        EXPECT_FLOAT_EQ(three.x, std::max(width("a"), width("b")));

        const ImVec2 trailing = ui::layoutChatBodyPlain(nullptr, font, size, "ab\n", 400.0f, kGap, o, 0);
        // A trailing newline adds an empty paragraph, so there are two lines and one gap.
        EXPECT_FLOAT_EQ(trailing.y, 2.0f * size + kGap);

        const ImVec2 widest = ui::layoutChatBodyPlain(nullptr, font, size, "a\nlonger\nab", 400.0f, kGap, o, 0);
        EXPECT_FLOAT_EQ(widest.x, width("longer"));

        const ImVec2 empty = ui::layoutChatBodyPlain(nullptr, font, size, "", 400.0f, kGap, o, 0);
        // An empty body is still one line tall and zero wide.
        EXPECT_FLOAT_EQ(empty.y, size);
        EXPECT_FLOAT_EQ(empty.x, 0.0f);

        // A wrapped paragraph is as tall as its lines in the line table.
        const float wrap = width("hello w");
        const ImVec2 wrapped = ui::layoutChatBodyPlain(nullptr, font, size, "hello world", wrap, kGap, o, 0);
        // "hello world" breaks after "hello", giving two lines with no gap, since gaps come only
        // at newlines.
        EXPECT_FLOAT_EQ(wrapped.y, 2.0f * size);
        EXPECT_EQ(ui::wrapChatBodyLines(font, size, "hello world", wrap, kGap).size(), 2u);
    });
}

TEST_F(ChatTextTest, PlainLayoutDrawsOnlyTextAndMatchesImGui) {
    inFrame([&] {
        Canvas drawn(font);
        Canvas expected(font);
        const ImVec2 o(10.0f, 20.0f);
        ui::layoutChatBodyPlain(&drawn.list, font, size, "one\n\ntwo", 400.0f, kGap, o, IM_COL32_WHITE);
        expected.list.AddText(font, size, o, IM_COL32_WHITE, "one", nullptr, 400.0f);
        // "two" sits two lines and two gaps below the origin: the empty paragraph takes one line,
        // and each of the two newlines adds a gap.
        expected.list.AddText(font, size, ImVec2(o.x, o.y + 2.0f * size + 2.0f * kGap), IM_COL32_WHITE, "two",
                              nullptr, 400.0f);
        // Equal vertex counts and positions mean the layout emitted exactly these two AddText
        // calls and nothing else.
        ASSERT_EQ(drawn.list.VtxBuffer.Size, expected.list.VtxBuffer.Size);
        for (int i = 0; i < drawn.list.VtxBuffer.Size; ++i) {
            EXPECT_FLOAT_EQ(drawn.list.VtxBuffer[i].pos.x, expected.list.VtxBuffer[i].pos.x);
            EXPECT_FLOAT_EQ(drawn.list.VtxBuffer[i].pos.y, expected.list.VtxBuffer[i].pos.y);
        }
    });
}

// A body that fits on one line: its tokens in order (":qrvx:" the emoji).
struct RichCase {
    const char* name;
    const char* text;
    // The tokens the layout should place, in order; the expected width is built from these, not
    // from the text.
    std::vector<std::string> tokens;
};

// Gives gtest the case's name when printing a failing parameter.
void PrintTo(const RichCase& c, std::ostream* os) { *os << c.name; }

class RichOneLine : public ChatTextTest, public ::testing::WithParamInterface<RichCase> {};

TEST_P(RichOneLine, TokensOneSpaceApart) {
    const RichCase& c = GetParam();
    inFrame([&] {
        float expected = 0.0f;
        // An emoji token is a square one font size wide; every other token is its text width. For
        // "x:qrvx:y" that gives width(x) + size + width(y) plus two spaces.
        for (const std::string& token : c.tokens) expected += token == ":qrvx:" ? size : width(token);
        // The guard keeps the spaces_only case, with no tokens, from subtracting one from an
        // unsigned zero.
        if (!c.tokens.empty()) expected += width(" ") * static_cast<float>(c.tokens.size() - 1);
        const ImVec2 got =
            ui::layoutChatBodyRich(nullptr, font, size, c.text, 1000.0f, kGap, ImVec2(0, 0), 0, ImTextureID_Invalid);
        EXPECT_FLOAT_EQ(got.x, expected);
        EXPECT_FLOAT_EQ(got.y, size);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Table, RichOneLine,
    ::testing::Values(RichCase{"word_emoji_word", "x:qrvx:y", {"x", ":qrvx:", "y"}},
                      RichCase{"spaces_collapse_no_leading_gap", "  x   y", {"x", "y"}},
                      RichCase{"all_fit", "send me some coins", {"send", "me", "some", "coins"}},
                      RichCase{"tab_is_a_gap", "a\tb", {"a", "b"}},
                      RichCase{"two_emoji", ":qrvx::qrvx:", {":qrvx:", ":qrvx:"}},
                      RichCase{"colon_word_not_emoji", ":qrv x:", {":qrv", "x:"}},
                      RichCase{"spaces_only", "   ", {}}),
    [](const ::testing::TestParamInfo<RichCase>& info) { return std::string(info.param.name); });

TEST_F(ChatTextTest, RichLayoutNeverBreaksAWord) {
    inFrame([&] {
        // The line fits exactly "ab cd", so a third word must move to a new line.
        const float wrap = width("ab cd");
        const ImVec2 o(0.0f, 0.0f);
        // "ab cd" fits, "ef" moves down.
        const ImVec2 two = ui::layoutChatBodyRich(nullptr, font, size, "ab cd ef", wrap, kGap, o, 0, 0);
        EXPECT_FLOAT_EQ(two.y, 2.0f * size);
        EXPECT_FLOAT_EQ(two.x, wrap);
        // A word wider than the line stands alone and overflows.
        const ImVec2 alone = ui::layoutChatBodyRich(nullptr, font, size, "ab abcdefghij ab", wrap, kGap, o, 0, 0);
        // The 10-letter word takes a line of its own between the two "ab" lines, and the reported
        // width is that overflowing word.
        EXPECT_FLOAT_EQ(alone.y, 3.0f * size);
        EXPECT_FLOAT_EQ(alone.x, width("abcdefghij"));
        const ImVec2 first = ui::layoutChatBodyRich(nullptr, font, size, "abcdefghij ab", wrap, kGap, o, 0, 0);
        // A long first word opens the first line directly, with no empty line before it.
        EXPECT_FLOAT_EQ(first.y, 2.0f * size);
        // Paragraphs and an empty one, as in the plain layout.
        const ImVec2 paragraphs = ui::layoutChatBodyRich(nullptr, font, size, "a\n\n:qrvx:", wrap, kGap, o, 0, 0);
        EXPECT_FLOAT_EQ(paragraphs.y, 3.0f * size + 2.0f * kGap);
    });
}

TEST_F(ChatTextTest, RichLayoutDrawsTheEmojiAsImageOrText) {
    inFrame([&] {
        const ImVec2 o(10.0f, 20.0f);
        const float s = width(" ");
        // An arbitrary non-zero texture id, so image commands can be told apart from font-atlas
        // ones.
        const ImTextureID logo = 42;

        Canvas withLogo(font);
        ui::layoutChatBodyRich(&withLogo.list, font, size, "x:qrvx:y", 1000.0f, kGap, o, IM_COL32_WHITE, logo);
        int images = 0;
        for (const ImDrawCmd& cmd : withLogo.list.CmdBuffer) {
            // Only non-empty commands bound to the logo id are examined; text commands use the
            // font atlas.
            if (cmd.TexRef._TexData != nullptr || cmd.TexRef._TexID != logo || cmd.ElemCount == 0) continue;
            ++images;
            // Six indices make one quad, two triangles.
            ASSERT_EQ(cmd.ElemCount, 6u);
            const ImDrawVert* v = withLogo.list.VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* idx = withLogo.list.IdxBuffer.Data + cmd.IdxOffset;
            ImVec2 min(FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX), uvMin(FLT_MAX, FLT_MAX), uvMax(-FLT_MAX, -FLT_MAX);
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& p = v[idx[i]];
                min = ImVec2(std::min(min.x, p.pos.x), std::min(min.y, p.pos.y));
                max = ImVec2(std::max(max.x, p.pos.x), std::max(max.y, p.pos.y));
                uvMin = ImVec2(std::min(uvMin.x, p.uv.x), std::min(uvMin.y, p.uv.y));
                uvMax = ImVec2(std::max(uvMax.x, p.uv.x), std::max(uvMax.y, p.uv.y));
                EXPECT_EQ(p.col, IM_COL32_WHITE);
            }
            // The emoji's square starts after "x" and one space, spans one font size each way and
            // maps the whole texture, UV 0 to 1.
            EXPECT_FLOAT_EQ(min.x, o.x + width("x") + s);
            EXPECT_FLOAT_EQ(min.y, o.y);
            EXPECT_FLOAT_EQ(max.x, min.x + size);
            EXPECT_FLOAT_EQ(max.y, o.y + size);
            EXPECT_FLOAT_EQ(uvMin.x, 0.0f);
            EXPECT_FLOAT_EQ(uvMin.y, 0.0f);
            EXPECT_FLOAT_EQ(uvMax.x, 1.0f);
            EXPECT_FLOAT_EQ(uvMax.y, 1.0f);
        }
        // The emoji is drawn as exactly one image command.
        EXPECT_EQ(images, 1);

        // Without a texture the token's text stands in the emoji's place.
        Canvas plain(font);
        Canvas expected(font);
        const ImU32 red = IM_COL32(255, 0, 0, 255);
        ui::layoutChatBodyRich(&plain.list, font, size, "x:qrvx:y", 1000.0f, kGap, o, red, ImTextureID_Invalid);
        const float emojiX = o.x + width("x") + s;
        expected.list.AddText(font, size, o, red, "x");
        expected.list.AddText(font, size, ImVec2(emojiX, o.y), red, ":qrvx:");
        // "y" starts after a square one font size wide plus a space, not after the drawn width of
        // ":qrvx:", so the text fallback keeps the image layout.
        expected.list.AddText(font, size, ImVec2(emojiX + size + s, o.y), red, "y");
        // Without a valid texture, the logo id must never be bound.
        for (const ImDrawCmd& cmd : plain.list.CmdBuffer) EXPECT_NE(cmd.TexRef._TexID, logo);
        ASSERT_EQ(plain.list.VtxBuffer.Size, expected.list.VtxBuffer.Size);
        for (int i = 0; i < plain.list.VtxBuffer.Size; ++i) {
            EXPECT_FLOAT_EQ(plain.list.VtxBuffer[i].pos.x, expected.list.VtxBuffer[i].pos.x);
            EXPECT_FLOAT_EQ(plain.list.VtxBuffer[i].pos.y, expected.list.VtxBuffer[i].pos.y);
            EXPECT_EQ(plain.list.VtxBuffer[i].col, red);
        }
    });
}

TEST_F(ChatTextTest, LineTableSkipsTheBreakSpace) {
    inFrame([&] {
        const float wrap = width("hello w");
        const auto lines = ui::wrapChatBodyLines(font, size, "hello world", wrap, kGap);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].start, 0u);
        EXPECT_EQ(lines[0].end, 5u);
        EXPECT_FLOAT_EQ(lines[0].y, 0.0f);
        EXPECT_EQ(lines[1].start, 6u);
        EXPECT_EQ(lines[1].end, 11u);
        // Line tops are relative to the body; within one paragraph the second line is one font
        // size down, with no gap.
        EXPECT_FLOAT_EQ(lines[1].y, size);

        // Paragraphs, an empty one among them.
        const auto paragraphs = ui::wrapChatBodyLines(font, size, "ab\n\ncd", 400.0f, kGap);
        ASSERT_EQ(paragraphs.size(), 3u);
        EXPECT_EQ(paragraphs[1].start, 3u);
        EXPECT_EQ(paragraphs[1].end, 3u);
        // "ab\n\ncd": the empty paragraph is a zero-length line at byte 3, one line and one gap
        // down. The third line starts at byte 4, two lines and two gaps down.
        EXPECT_FLOAT_EQ(paragraphs[1].y, size + kGap);
        EXPECT_EQ(paragraphs[2].start, 4u);
        EXPECT_EQ(paragraphs[2].end, 6u);
        EXPECT_FLOAT_EQ(paragraphs[2].y, 2.0f * size + 2.0f * kGap);

        // Too narrow for anything: still at least one byte a line.
        const auto narrow = ui::wrapChatBodyLines(font, size, "abc", 0.5f, kGap);
        ASSERT_EQ(narrow.size(), 3u);
        for (std::size_t i = 0; i < narrow.size(); ++i) {
            EXPECT_EQ(narrow[i].start, i);
            EXPECT_EQ(narrow[i].end, i + 1);
        }

        // The empty body is one empty line.
        const auto empty = ui::wrapChatBodyLines(font, size, "", 400.0f, kGap);
        ASSERT_EQ(empty.size(), 1u);
        EXPECT_EQ(empty[0].end, 0u);
    });
}

TEST_F(ChatTextTest, HitTestFindsLineAndNearestCharacter) {
    inFrame([&] {
        const std::string text = "hello world";
        const float wrap = width("hello w");
        // The origin is offset so the test also checks that hit points are taken relative to it.
        const ImVec2 o(100.0f, 50.0f);
        auto at = [&](float x, float y) {
            return ui::chatBodyIndexAt(font, size, text, wrap, kGap, o, ImVec2(x, y));
        };
        EXPECT_EQ(at(0.0f, o.y + 1.0f), 0);
        // A point far to the right of a line gives that line's end: 5 for the first line, 11 for
        // the second.
        EXPECT_EQ(at(1000.0f, o.y + 1.0f), 5);
        EXPECT_EQ(at(0.0f, o.y + size + 1.0f), 6);
        EXPECT_EQ(at(1000.0f, o.y + size + 1.0f), 11);
        EXPECT_EQ(at(1000.0f, o.y + 40.0f * size), 11);  // below the last line
        // Points above the first line or below the last are clamped to those lines.
        EXPECT_EQ(at(1000.0f, 0.0f), 5);                 // above the first
        // Just short of halfway through the "e": the boundary before it;
        // exactly halfway through the "h": a tie, the earlier boundary.
        EXPECT_EQ(at(o.x + width("h") + width("e") * 0.5f - 0.01f, o.y), 1);
        EXPECT_EQ(at(o.x + width("h") * 0.5f, o.y), 0);

        // An empty body gives index 0 wherever the point is.
        EXPECT_EQ(ui::chatBodyIndexAt(font, size, "", wrap, kGap, o, ImVec2(500.0f, 500.0f)), 0);

        // Never inside a character: the e with an acute accent (bytes 1-2),
        // an emoji beyond U+FFFF (bytes 1-4).
        const struct {
            std::string text;
            std::vector<int> boundaries;
        } characters[] = {{"a\xc3\xa9" "b", {0, 1, 3, 4}}, {"a\xf0\x9f\x98\x80" "b", {0, 1, 5, 6}}};
        for (const auto& c : characters) {
            const float total = width(c.text);
            // Sweeps x from 2 left of the text to 2 right of it in quarter steps; every index must
            // fall on a character boundary.
            for (float x = -2.0f; x <= total + 2.0f; x += 0.25f) {
                const int index = ui::chatBodyIndexAt(font, size, c.text, 400.0f, kGap, ImVec2(0, 0), ImVec2(x, 1.0f));
                EXPECT_NE(std::find(c.boundaries.begin(), c.boundaries.end(), index), c.boundaries.end())
                    << "x = " << x << " gave " << index;
            }
        }
    });
}

// Bodies come from peers: any bytes are measured and hit without fault,
// and the line table stays inside the text, in order.
TEST_F(ChatTextTest, AnyBytesAreSafe) {
    // Explicit lengths keep the embedded NUL and the bytes after it in the string. The set also
    // covers long runs of spaces and newlines and bodies that end partway through a sequence.
    const std::string bodies[] = {std::string("\xff\xfe\x80\x80 \xc3", 5), std::string("a\0b\r\n\t:qrv", 10),
                                  std::string(300, ' '), std::string(500, 'w') + ":qrvx:" + std::string(40, '\n'),
                                  ":qrvx" , "\xf0\x9f"};
    inFrame([&] {
        for (const std::string& body : bodies) {
            Canvas canvas(font);
            // A wrap of 0 and of 0.5 are both narrower than any glyph; 60 wraps normally.
            for (const float wrap : {0.0f, 0.5f, 60.0f}) {
                const ImVec2 plain = ui::layoutChatBodyPlain(&canvas.list, font, size, body, wrap, kGap, ImVec2(0, 0), 0);
                const ImVec2 rich =
                    ui::layoutChatBodyRich(&canvas.list, font, size, body, wrap, kGap, ImVec2(0, 0), 0, 7);
                EXPECT_GE(plain.y, size);
                EXPECT_GE(rich.y, size);
                std::uint64_t previous = 0;
                for (const ui::ChatBodyLine& line : ui::wrapChatBodyLines(font, size, body, wrap, kGap)) {
                    EXPECT_GE(line.start, previous);
                    EXPECT_LE(line.start, line.end);
                    EXPECT_LE(line.end, body.size());
                    // Each line must start at or after the previous line's end, so lines never
                    // overlap or go backwards.
                    previous = line.end;
                }
                // Points above the body, inside its first line and far below it.
                for (const float y : {-10.0f, 5.0f, 1.0e6f}) {
                    const int index = ui::chatBodyIndexAt(font, size, body, wrap, kGap, ImVec2(0, 0), ImVec2(30.0f, y));
                    EXPECT_GE(index, 0);
                    EXPECT_LE(static_cast<std::size_t>(index), body.size());
                }
            }
        }
    });
}

TEST(ChatTextRules, ElideMiddleByBytes) {
    const std::string twentyOne = "zs1abcdefghijklmnopqr";
    ASSERT_EQ(twentyOne.size(), 21u);
    // 21 bytes fit a 12-byte head, the 3-byte "...", and a 6-byte tail, so the text is returned
    // whole.
    EXPECT_EQ(ui::elideMiddle(twentyOne, 12, 6), twentyOne);
    const std::string twentyTwo = twentyOne + "s";
    const std::string elided = ui::elideMiddle(twentyTwo, 12, 6);
    // At 22 bytes it is cut to the first 12 and the last 6 bytes around "...", for 21 in total.
    EXPECT_EQ(elided, "zs1abcdefghi...nopqrs");
    EXPECT_EQ(elided.size(), 21u);
    // An empty string stays empty.
    EXPECT_EQ(ui::elideMiddle("", 10, 6), "");
}

// A reply address comes from outside: its head and tail are cut on whole
// characters, so the result is always UTF-8 (a display name that was not
// once cost every later settings save).
TEST(ChatTextRules, ElideMiddleKeepsWholeCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::string elided;
    };
    const std::string e = "\xC3\xA9";          // é, two bytes
    const std::string cjk = "\xE8\xB3\x87";    // three bytes
    const std::string emoji = "\xF0\x9F\x91\x8D";  // four bytes
    // Each head and tail stops short of a character that would cross its byte limit. With é, 3 + 4
    // × 2 = 11 bytes fill the head, because a fifth é would reach 13; 3 × 2 = 6 fill the tail.
    // With three-byte characters, 4 fill the head and 2 the tail. With four-byte emoji, 3 fill the
    // head and 1 the tail.
    const std::vector<Case> cases = {
        {"two-byte letters", "zs1" + e + e + e + e + e + "abcdefghijk" + e + e + e,
         "zs1" + e + e + e + e + "..." + e + e + e},
        {"a cut inside the head drops that letter", "zs1abcdefgh" + e + "ijklmnopqrstuvwxyz", "zs1abcdefgh...uvwxyz"},
        {"three-byte characters", cjk + cjk + cjk + cjk + cjk + cjk + cjk + cjk + cjk,
         cjk + cjk + cjk + cjk + "..." + cjk + cjk},
        {"emoji", emoji + emoji + emoji + emoji + emoji + emoji + emoji, emoji + emoji + emoji + "..." + emoji},
    };
    for (const Case& k : cases) {
        const std::string elided = ui::elideMiddle(k.text, 12, 6);
        EXPECT_EQ(elided, k.elided) << k.name;
        EXPECT_TRUE(util::isValidUtf8(elided)) << k.name;
        // Dropping a partial character only shortens the result, so it never exceeds the 21 bytes
        // of plain ASCII.
        EXPECT_LE(elided.size(), 21u) << k.name;
    }
}

struct InitialCase {
    const char* name;
    const char* text;
    const char* expected;
};

void PrintTo(const InitialCase& c, std::ostream* os) { *os << c.name; }

class AvatarInitial : public ::testing::TestWithParam<InitialCase> {};

TEST_P(AvatarInitial, FirstVisibleCharacter) {
    // The table expects spaces and control characters to be skipped, an ASCII lowercase letter
    // upper-cased, and "?" when nothing is left. Multi-byte characters come back whole; bytes cut
    // short at the end come back as they are.
    EXPECT_EQ(ui::avatarInitial(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AvatarInitial,
    ::testing::Values(InitialCase{"two_byte_after_spaces", "  \xc3\xa9x", "\xc3\xa9"},
                      InitialCase{"lower_case_upper_cased", "zed", "Z"},
                      InitialCase{"digit_kept", "7 seas", "7"},
                      InitialCase{"empty", "", "?"},
                      InitialCase{"spaces_only", "   ", "?"},
                      InitialCase{"controls_skipped", "\t\nbob", "B"},
                      InitialCase{"four_byte_emoji", "\xf0\x9f\x98\x80 hi", "\xf0\x9f\x98\x80"},
                      InitialCase{"three_byte", "\xe2\x82\xac", "\xe2\x82\xac"},
                      InitialCase{"cut_short_at_end", " \xe2\x82", "\xe2\x82"}),
    [](const ::testing::TestParamInfo<InitialCase>& info) { return std::string(info.param.name); });

TEST(ChatTextRules, AvatarColourByFnv1a32) {
    // FNV-1a 32 of "" is the basis 0x811C9DC5 (index 5), of "a" 0xE40C292C
    // (index 4), of "foobar" 0xBF9CF968 (index 0).
    EXPECT_EQ(ui::chatAvatarColor(""), IM_COL32(0x66, 0xBB, 0x6A, 0xFF));
    EXPECT_EQ(ui::chatAvatarColor("a"), IM_COL32(0x26, 0xA6, 0x9A, 0xFF));
    EXPECT_EQ(ui::chatAvatarColor("foobar"), IM_COL32(0xEF, 0x53, 0x50, 0xFF));
}

// Runs the checks in a fixed zone five hours west of UTC, then restores TZ.
class LocalZone : public ::testing::Test {
protected:
    // The old TZ is saved first, so TearDown can put it back. EST5 is a fixed offset with no
    // daylight rule, and tzset makes the local-time functions see the change.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadZone_ = tz != nullptr;
        if (hadZone_) saved_ = tz;
        setenv("TZ", "EST5", 1);
        tzset();
    }
    void TearDown() override {
        // TZ is restored only if it was set before; otherwise it is removed, so no later test
        // inherits EST5.
        if (hadZone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Builds an instant from fields given in UTC. timegm reads them as UTC whatever TZ holds, so
    // the expected local times are UTC minus five hours.
    static std::int64_t utc(int year, int month, int day, int hour, int minute) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        return static_cast<std::int64_t>(timegm(&tm));
    }

private:
    bool hadZone_ = false;
    std::string saved_;
};

TEST_F(LocalZone, ChatTimeInLocalClock) {
    const std::int64_t fivePastOne = utc(2026, 6, 1, 18, 5);  // 13:05 local
    // false gives the 24-hour clock; true gives 12 hours with a zero-padded hour and AM or PM.
    EXPECT_EQ(ui::formatChatTime(fivePastOne, false), "13:05");
    EXPECT_EQ(ui::formatChatTime(fivePastOne, true), "01:05 PM");
    EXPECT_EQ(ui::formatChatTime(utc(2026, 6, 1, 14, 41), true), "09:41 AM");
    // Zero and negative timestamps format as an empty string.
    EXPECT_EQ(ui::formatChatTime(0, false), "");
    EXPECT_EQ(ui::formatChatTime(-5, true), "");
}

TEST_F(LocalZone, DateKeyTurnsAtLocalMidnight) {
    const std::int64_t midnight = utc(2026, 6, 2, 5, 0);  // 00:00 local
    // The key packs the local date as year × 10000 + month × 100 + day, and it changes exactly at
    // local midnight.
    EXPECT_EQ(ui::localDateKey(midnight), 20260602);
    EXPECT_EQ(ui::localDateKey(midnight - 1), 20260601);
    // 04:59 UTC on 1 January is 23:59 local time on the previous 31 December.
    EXPECT_EQ(ui::localDateKey(utc(2026, 1, 1, 4, 59)), 20251231);
}

}  // namespace
