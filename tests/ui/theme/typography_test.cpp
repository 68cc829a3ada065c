// Typography on a headless ImGui: which fonts the build makes, their sizes,
// sharing, merged sources and glyphs, the text helpers and every log line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/embedded_fonts.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {
namespace {

using test::ImGuiHarness;
using test::ImGuiHarnessOptions;
using test::LogCapture;

// The harness is built without ImGui's default font, so the atlas holds only what Typography adds;
// the exact Fonts.Size counts and Fonts[0] being H1 depend on this.
class TypographyTest : public ::testing::Test {
protected:
    TypographyTest() : harness_(ImGuiHarnessOptions{.defaultFont = false}) {}

    void SetUp() override {
        // userFontScale, atlasScale and fontAtlasRebuildRequested are globals shared by every
        // test, so each test starts at scale 1 with no rebuild pending; sizes and metrics are read
        // from UISchema::instance(), so the built-in schema is reloaded too.
        userFontScale = 1.0f;
        atlasScale = 1.0f;
        fontAtlasRebuildRequested = false;
        useSchema(std::string(builtinUiSchemaText()));
    }
    // Several tests raise userFontScale, so it is set back here as well as in SetUp.
    void TearDown() override { userFontScale = 1.0f; }

    static void useSchema(const std::string& text) {
        ASSERT_TRUE(UISchema::instance().loadFromString(text, "test"));
    }

    ImFont* font(TypeStyle s) const { return typo_.getFont(s); }
    // Every style's font and the mono face, named for the failure messages.
    std::vector<std::pair<std::string, ImFont*>> everyFace() const {
        std::vector<std::pair<std::string, ImFont*>> fonts;
        // Walks every TypeStyle from 0 to kTypeStyleCount - 1 and adds the mono face as the last
        // entry.
        for (int i = 0; i < kTypeStyleCount; ++i) fonts.push_back({"style " + std::to_string(i), font(static_cast<TypeStyle>(i))});
        fonts.push_back({"mono", typo_.monoFont()});
        return fonts;
    }

    // What text() and friends hand to ImGui, through ImGui's text capture.
    std::string drawn(const std::function<void()>& draw) {
        std::string out;
        // Logging to a buffer inside a window records the text the helpers submit, after any case
        // change, exactly as ImGui would draw it.
        harness_.runFrame([&] {
            ImGui::Begin("capture");
            ImGui::LogToBuffer();
            draw();
            // The buffer is copied before LogFinish, because LogFinish ends the capture.
            out = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        });
        return out;
    }

    ImGuiHarness harness_;
    Typography typo_;
};

TEST_F(TypographyTest, BuiltInSchemaGivesEveryRoleItsOwnSizedFont) {
    // Loading at display scale 1.0 means each LegacySize equals the schema's pixel size unchanged.
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    EXPECT_TRUE(typo_.isLoaded());
    struct Case {
        TypeStyle style;
        float size;
        const char* name;
    };
    // ui.toml sizes.
    const Case cases[] = {
        {TypeStyle::H1, 20, "Roboto Light 20px"},       {TypeStyle::H2, 18, "Roboto Light 18px"},
        {TypeStyle::H3, 16, "Roboto Regular 16px"},     {TypeStyle::H6, 14, "Roboto Medium 14px"},
        {TypeStyle::Subtitle1, 16, "Roboto Regular 16px"}, {TypeStyle::Subtitle2, 14, "Roboto Medium 14px"},
        {TypeStyle::Body1, 14, "Roboto Regular 14px"},  {TypeStyle::Body2, 15, "Roboto Regular 15px"},
        {TypeStyle::Button, 12, "Roboto Medium 12px"},  {TypeStyle::Caption, 12, "Roboto Regular 12px"},
        {TypeStyle::Overline, 14, "Roboto Regular 14px"}, {TypeStyle::ButtonSm, 10, "Roboto Medium 10px"},
        {TypeStyle::ButtonLg, 14, "Roboto Medium 14px"},
    };
    for (const Case& c : cases) {
        ImFont* f = font(c.style);
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->LegacySize, c.size) << c.name;
        // Debug names follow the pattern face, weight, then whole pixels, for example "Roboto
        // Light 20px".
        EXPECT_STREQ(f->GetDebugName(), c.name);
    }
    // Body1 (14) differs from Subtitle1 (16), Button (12) from Subtitle2 (14).
    EXPECT_NE(font(TypeStyle::Body1), font(TypeStyle::Subtitle1));
    EXPECT_NE(font(TypeStyle::Button), font(TypeStyle::Subtitle2));
    ASSERT_NE(typo_.monoFont(), nullptr);
    EXPECT_STREQ(typo_.monoFont()->GetDebugName(), "DejaVu Sans Mono 12px");
    // Body1 becomes ImGui's default font, which is what every untyped widget draws with.
    EXPECT_EQ(harness_.io().FontDefault, font(TypeStyle::Body1));
    // 15 styles (13 fonts, two shared would be fewer) + mono + 4 icons + 4 pickaxes.
    EXPECT_EQ(harness_.io().Fonts->Fonts.Size, 15 + 1 + 4 + 4);
}

TEST_F(TypographyTest, EqualSizesShareOneFont) {
    // Body1 and Subtitle1 are both set to 16 and Button and Subtitle2 both to 14, so each pair
    // shares one ImFont and the atlas holds 13 style fonts instead of 15.
    useSchema("[fonts]\nbody1 = 16.0\nsubtitle1 = 16.0\nbutton = 14.0\nsubtitle2 = 14.0\n");
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    EXPECT_EQ(font(TypeStyle::Body1), font(TypeStyle::Subtitle1));
    EXPECT_EQ(font(TypeStyle::Button), font(TypeStyle::Subtitle2));
    EXPECT_EQ(harness_.io().Fonts->Fonts.Size, 13 + 1 + 4 + 4);
    // Subtitle1's font is the one Body1 shares, so this still points at Body1's face.
    EXPECT_EQ(harness_.io().FontDefault, font(TypeStyle::Subtitle1));
}

TEST_F(TypographyTest, SizesScaleByDisplayAndUserScale) {
    useSchema("[style]\nindent-spacing = 20.0\n");  // no [fonts] at all
    userFontScale = 1.2f;
    // The display scale of 1.5 and the user scale of 1.2 multiply to 1.8. H1's built-in default of
    // 24 becomes 43.2 and is named 43px, Body1's 14 becomes 25.2, and the 40 px icon becomes 72.
    ASSERT_TRUE(typo_.load(harness_.io(), 1.5f));
    // dpiScale holds only the display factor passed in, not the product with the user scale.
    EXPECT_FLOAT_EQ(typo_.dpiScale, 1.5f);
    ImFont* h1 = font(TypeStyle::H1);
    EXPECT_NEAR(h1->LegacySize, 24.0f * 1.5f * 1.2f, 1e-4f);  // 43.2
    EXPECT_STREQ(h1->GetDebugName(), "Roboto Light 43px");
    EXPECT_NEAR(font(TypeStyle::Body1)->LegacySize, 14.0f * 1.8f, 1e-4f);
    EXPECT_NEAR(typo_.iconFont(IconSize::ExtraLarge)->LegacySize, 40.0f * 1.8f, 1e-4f);
    // atlasScale follows the user scale alone, 1.2, and not the 1.8 product.
    EXPECT_FLOAT_EQ(atlasScale, 1.2f);
}

TEST_F(TypographyTest, FontsScaleMultipliesSizes) {
    useSchema("[fonts]\nscale = 2.0\nh1 = 10.0\n");
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    // The schema's scale of 2.0 doubles every size: H1's 10 becomes 20, and the Small pickaxe
    // comes out at 28.
    EXPECT_FLOAT_EQ(font(TypeStyle::H1)->LegacySize, 20.0f);
    EXPECT_FLOAT_EQ(typo_.pickaxeSlot(IconSize::Small)->LegacySize, 28.0f);
}

TEST_F(TypographyTest, OutOfRangeStylesGiveTheFirstFont) {
    // Before any load the atlas is empty, so even an in-range style has no font to return.
    EXPECT_EQ(typo_.getFont(TypeStyle::Body1), nullptr);  // nothing in the atlas yet
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    ImFont* first = harness_.io().Fonts->Fonts[0];
    EXPECT_EQ(first, font(TypeStyle::H1));
    // Styles outside the range, such as 15 and -1, fall back to Fonts[0], which is H1, and never
    // to the mono face.
    EXPECT_EQ(typo_.getFont(static_cast<TypeStyle>(15)), first);
    EXPECT_EQ(typo_.getFont(static_cast<TypeStyle>(-1)), first);
    EXPECT_NE(typo_.getFont(static_cast<TypeStyle>(15)), typo_.monoFont());
}

TEST_F(TypographyTest, PickaxeBuckets) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    // The sizes checked fall into buckets: 15 gives Small, 15.5 and 20 give Medium, 32 gives Large
    // and 33 gives ExtraLarge.
    EXPECT_EQ(typo_.pickaxeFont(15.0f), typo_.pickaxeSlot(IconSize::Small));
    EXPECT_EQ(typo_.pickaxeFont(15.5f), typo_.pickaxeSlot(IconSize::Medium));
    EXPECT_EQ(typo_.pickaxeFont(20.0f), typo_.pickaxeSlot(IconSize::Medium));
    EXPECT_EQ(typo_.pickaxeFont(32.0f), typo_.pickaxeSlot(IconSize::Large));
    EXPECT_EQ(typo_.pickaxeFont(33.0f), typo_.pickaxeSlot(IconSize::ExtraLarge));
    EXPECT_STREQ(typo_.pickaxeSlot(IconSize::Medium)->GetDebugName(), "MDIPickaxe 18px");
    EXPECT_STREQ(typo_.iconFont(IconSize::Large)->GetDebugName(), "MDIcons 24px");
}

TEST_F(TypographyTest, MergedSourcesPerRole) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    ImFont* body1 = font(TypeStyle::Body1);
    // Body1 has four sources: its own text face first, then CJK, emoji (Symbola under
    // stb_truetype) and the symbols face. Each merged source is named with its size and "(merge)".
    ASSERT_EQ(body1->Sources.Size, 4);
    EXPECT_STREQ(body1->Sources[1]->Name, "NotoSansCJK 14px (merge)");
    EXPECT_STREQ(body1->Sources[2]->Name, "Symbola 14px (merge)");
    EXPECT_TRUE(body1->Sources[2]->MergeMode);
    EXPECT_STREQ(body1->Sources[3]->Name, "Symbols 14px (merge)");
    EXPECT_TRUE(body1->Sources[3]->MergeMode);
    // Headings and the large button carry CJK and the symbols but no emoji.
    for (TypeStyle s : {TypeStyle::H1, TypeStyle::H6, TypeStyle::ButtonLg}) {
        // The symbols source's name uses the font's size cut to whole pixels, so it matches
        // however large the heading is.
        ASSERT_EQ(font(s)->Sources.Size, 3) << static_cast<int>(s);
        EXPECT_STREQ(font(s)->Sources[2]->Name, (std::string("Symbols ") + std::to_string(static_cast<int>(font(s)->LegacySize)) + "px (merge)").c_str());
    }
    // Mono merges two faces into its own, while an icon font stays a single unmerged source.
    EXPECT_EQ(typo_.monoFont()->Sources.Size, 3);
    EXPECT_EQ(typo_.iconFont(IconSize::Small)->Sources.Size, 1);
    for (TypeStyle s : {TypeStyle::Subtitle1, TypeStyle::Subtitle2, TypeStyle::Body2, TypeStyle::Button,
                        TypeStyle::Caption, TypeStyle::Overline, TypeStyle::ButtonSm})
        EXPECT_EQ(font(s)->Sources.Size, 4) << static_cast<int>(s);
}

TEST_F(TypographyTest, GlyphCoverageFollowsTheRanges) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    ImFont* body1 = font(TypeStyle::Body1);
    ImFont* h1 = font(TypeStyle::H1);
    struct Case {
        ImFont* font;
        ImWchar cp;
        bool present;
        const char* what;
    };
    // 0xE001 is the pickaxe glyph, so it must appear only in the pickaxe font, while 0x1E00 lies
    // in a block left out of the text ranges.
    const Case cases[] = {
        {body1, 'A', true, "Latin"},
        {body1, 0x00E9, true, "e acute"},
        {body1, 0x0416, true, "Cyrillic Zhe"},
        {body1, 0x03A9, true, "Greek Omega"},
        {body1, 0x2192, true, "arrow (filled in from DejaVu Sans)"},
        {body1, 0x2202, true, "partial differential"},
        {body1, 0x4E2D, true, "CJK zhong"},
        {body1, 0x3042, true, "hiragana a"},
        {body1, 0xFF01, true, "fullwidth !"},
        {body1, 0x1F600, true, "emoji above U+FFFF"},
        {body1, 0x2764, true, "heavy heart"},
        {h1, 0x4E2D, true, "CJK in a heading"},
        {h1, 0x1F600, false, "no emoji in a heading"},
        {body1, 0x1E00, false, "Latin Extended Additional is cut"},
        {body1, 0xE001, false, "icons are not merged into text"},
        {typo_.iconFont(IconSize::Small), 0xEA70, true, "volunteer_activism"},
        {typo_.iconFont(IconSize::Small), 0xE8B8, true, "settings icon"},
        {typo_.iconFont(IconSize::Small), 'A', false, "icons only"},
        {typo_.pickaxeSlot(IconSize::Small), 0xE001, true, "pickaxe"},
        {typo_.pickaxeSlot(IconSize::Small), 0xE000, false, "one glyph only"},
        {typo_.monoFont(), '0', true, "mono digit"},
        {typo_.monoFont(), 0x1F600, false, "no emoji in mono"},
    };
    // IsGlyphInFont looks across all merged sources, so a hit may come from any face in the stack.
    for (const Case& c : cases) EXPECT_EQ(c.font->IsGlyphInFont(c.cp), c.present) << c.what;
}

TEST_F(TypographyTest, EveryCharacterOfTheInterfaceTextsIsDrawable) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    // The non-ASCII characters the translated texts use.
    const ImWchar used[] = {0x2014, 0x2026, 0x2192, 0x00B7, 0x201C, 0x201D, 0x2013,
                            0x203A, 0x25B8, 0x26A0, 0x1F642, 0x2705, 0x1F44D};
    for (TypeStyle s : {TypeStyle::Body1, TypeStyle::Body2, TypeStyle::Caption, TypeStyle::Button}) {
        for (ImWchar cp : used)
            EXPECT_TRUE(font(s)->IsGlyphInFont(cp)) << std::hex << cp << " style " << static_cast<int>(s);
    }
    // Headings take the punctuation and arrows from the text face itself.
    for (ImWchar cp : {0x2014, 0x2026, 0x2192, 0x203A, 0x25B8}) EXPECT_TRUE(font(TypeStyle::H1)->IsGlyphInFont(cp));
}

// What users type in contact names and memos draws in every face the program
// carries (Roboto Light, Regular and Medium, DejaVu Sans Mono) under either
// font loader (colour emoji on or off): a visible glyph, not the box.
TEST_F(TypographyTest, CurrencySignsAndLatinLettersHaveGlyphsInEveryFontSet) {
    const ImWchar typed[] = {0x20AC /* € */, 0x00DF /* ß */, 0x00E9 /* é */, 0x00A3 /* £ */,
                             0x20BD /* ₽ */, 0x20A9 /* ₩ */, 0x00A5 /* ¥ */};
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour emoji (FreeType)" : "monochrome emoji (stb_truetype)");
        // Both loaders are covered by flipping colorEmoji and reloading. reload builds from
        // scratch when nothing is loaded and replaces the fonts otherwise.
        typo_.colorEmoji = colour;
        ASSERT_TRUE(typo_.reload(harness_.io(), 1.0f));
        for (const auto& [name, f] : everyFace()) {
            ASSERT_NE(f, nullptr) << name;
            // Baking at LegacySize rasterizes the glyphs at the size the face was loaded for.
            ImFontBaked* baked = f->GetFontBaked(f->LegacySize);
            for (ImWchar cp : typed) {
                EXPECT_TRUE(f->IsGlyphInFont(cp)) << name << " U+" << std::hex << cp;
                // FindGlyphNoFallback returns null instead of the fallback glyph, so a hit proves
                // the face stack has the character. Visible and a positive advance rule out an
                // empty placeholder.
                const ImFontGlyph* g = baked->FindGlyphNoFallback(cp);
                ASSERT_NE(g, nullptr) << name << " U+" << std::hex << cp;
                EXPECT_TRUE(g->Visible) << name << " U+" << std::hex << cp;
                EXPECT_GT(g->AdvanceX, 0.0f) << name << " U+" << std::hex << cp;
            }
        }
    }
}

// The symbols people type in memos and chats (check marks, arrows, bullets,
// stars, dingbats, punctuation) are drawn in every style and the mono face
// under either font loader: the glyph itself, never the fallback. What no
// source has draws as the replacement character everywhere, not as "?".
TEST_F(TypographyTest, SymbolsPeopleTypeAreDrawnInEveryFontAndTheRestAsTheReplacement) {
    const ImWchar typed[] = {0x2713 /* ✓ */, 0x2714 /* ✔ */, 0x2717 /* ✗ */, 0x2192 /* → */, 0x21D2 /* ⇒ */,
                             0x2022 /* • */, 0x2026 /* … */, 0x2605 /* ★ */, 0x2606 /* ☆ */, 0x2764 /* ❤ */,
                             0x27A4 /* ➤ */, 0x2B50 /* ⭐ */, 0x203C /* ‼ */, 0x2030 /* ‰ */, 0x2661 /* ♡ */,
                             0x2610 /* ☐ */, 0x2611 /* ☑ */, 0x261B /* ☛ */, 0x2702 /* ✂ */};
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour emoji (FreeType)" : "monochrome emoji (stb_truetype)");
        typo_.colorEmoji = colour;
        ASSERT_TRUE(typo_.reload(harness_.io(), 1.0f));
        for (const auto& [name, f] : everyFace()) {
            ASSERT_NE(f, nullptr) << name;
            // Every face, mono included, must fall back to U+FFFD and not ImGui's '?'.
            EXPECT_EQ(static_cast<unsigned>(f->FallbackChar), 0xFFFDu) << name << ": the replacement character, not '?'";
            ImFontBaked* baked = f->GetFontBaked(f->LegacySize);
            for (ImWchar cp : typed) {
                const ImFontGlyph* g = baked->FindGlyphNoFallback(cp);
                ASSERT_NE(g, nullptr) << name << " U+" << std::hex << cp;
                EXPECT_TRUE(g->Visible) << name << " U+" << std::hex << cp;
                EXPECT_GT(g->AdvanceX, 0.0f) << name << " U+" << std::hex << cp;
            }
            // Nothing carries this one: the replacement is what is drawn.
            const ImFontGlyph* missing = baked->FindGlyph(0x1E00);
            ASSERT_NE(missing, nullptr) << name;
            EXPECT_EQ(static_cast<unsigned>(missing->Codepoint), 0xFFFDu) << name;
            EXPECT_TRUE(missing->Visible) << name;
        }
    }
    // Puts the flag back to off, the state a fresh Typography loads with, as the monochrome test
    // shows.
    typo_.colorEmoji = false;
}

// The letterlike symbols (the trademark sign, numero, degrees Celsius, the
// rest of U+2100-U+214F) are drawn in every style and the mono face under
// either font loader, never as the replacement. The trademark sign is the
// face's own where the face has one: raised to the capitals' top and smaller
// than they are, as the face draws it beside its text.
TEST_F(TypographyTest, LetterlikeSymbolsAreDrawnInEveryFont) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour emoji (FreeType)" : "monochrome emoji (stb_truetype)");
        typo_.colorEmoji = colour;
        ASSERT_TRUE(typo_.reload(harness_.io(), 1.0f));
        for (const auto& [name, f] : everyFace()) {
            ASSERT_NE(f, nullptr) << name;
            ImFontBaked* baked = f->GetFontBaked(f->LegacySize);
            for (ImWchar cp = 0x2100; cp <= 0x214F; ++cp) {
                // FindGlyph would quietly return the fallback, so the Codepoint comparison below
                // is what proves each letterlike symbol is drawn as itself.
                const ImFontGlyph* g = baked->FindGlyph(cp);
                ASSERT_NE(g, nullptr) << name << " U+" << std::hex << cp;
                EXPECT_EQ(static_cast<unsigned>(g->Codepoint), static_cast<unsigned>(cp))
                    << name << " U+" << std::hex << cp << " is drawn as U+" << g->Codepoint;
                EXPECT_TRUE(g->Visible) << name << " U+" << std::hex << cp;
                EXPECT_GT(g->AdvanceX, 0.0f) << name << " U+" << std::hex << cp;
            }
            const ImFontGlyph* capital = baked->FindGlyphNoFallback('H');
            const ImFontGlyph* tm = baked->FindGlyphNoFallback(0x2122);
            ASSERT_NE(capital, nullptr) << name;
            ASSERT_NE(tm, nullptr) << name;
            // Take a capital H running from Y0 = 3 to Y1 = 13, 10 px tall: the sign's top must lie
            // within 1 px of 3, its height must stay under 6, and its bottom must sit above 10.
            EXPECT_NEAR(tm->Y0, capital->Y0, 1.0f) << name << ": the sign stands at the capitals' top";
            EXPECT_LT(tm->Y1 - tm->Y0, 0.6f * (capital->Y1 - capital->Y0)) << name << ": smaller than a capital";
            EXPECT_LT(tm->Y1, capital->Y1 - 0.3f * (capital->Y1 - capital->Y0)) << name << ": raised off the line";
        }
    }
    typo_.colorEmoji = false;
}

// No translation shows a missing-glyph box: every character of every
// carried language file is in the text fonts (Latin and Cyrillic faces, the
// CJK face cut from these same files).
TEST_F(TypographyTest, EveryCharacterOfTheCarriedTranslationsIsDrawable) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    for (const char* code : {"es", "zh", "ru", "de", "fr", "pt", "ja", "ko"}) {
        // Each language file is read from the source tree's res/lang directory; an empty read
        // means the file is missing and fails at once.
        const std::string bytes = test::readFile(test::sourceDir() / "res/lang" / (std::string(code) + ".json"));
        ASSERT_FALSE(bytes.empty()) << code;
        std::set<unsigned> missing;
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        while (p < end) {
            unsigned cp = 0;
            // ImTextCharFromUtf8 decodes one character and returns how many bytes it used.
            // Stepping at least one byte keeps the loop moving on bad input.
            const int n = ImTextCharFromUtf8(&cp, p, end);
            p += n > 0 ? n : 1;
            if (cp < 0x80 || cp == 0xFE0F) continue;  // ASCII; the emoji presentation selector draws nothing
            for (TypeStyle st : {TypeStyle::Body1, TypeStyle::Caption, TypeStyle::Button, TypeStyle::Subtitle1})
                if (!font(st)->IsGlyphInFont(static_cast<ImWchar>(cp))) missing.insert(cp);
        }
        std::string list;
        // std::set keeps the missing code points sorted and unique, and each one is printed as U+
        // and four or more hex digits.
        for (unsigned cp : missing) list += " U+" + [cp] { char b[8]; std::snprintf(b, sizeof b, "%04X", cp); return std::string(b); }();
        EXPECT_TRUE(missing.empty()) << code << " lacks" << list;
    }
}

// Japanese, Chinese and Korean at the small steps read beside Latin text of
// the same step: their glyphs are drawn at least as tall as its capitals, and
// still inside the line (the Latin face's ascent and descent).
TEST_F(TypographyTest, CjkGlyphsAtTheSmallStepsAreAsTallAsLatinCapitals) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    // Ideographs, full-height kana and Hangul syllables from the translations.
    const ImWchar cjk[] = {0x8A2D, 0x5B9A, 0x65E5, 0x672C, 0x53E3, 0x4E2D, 0x3042, 0x30AF,
                           0x30D7, 0x30C1, 0xC124, 0xC815, 0xCC44};
    for (TypeStyle s : {TypeStyle::Caption, TypeStyle::Overline, TypeStyle::ButtonSm, TypeStyle::Button,
                        TypeStyle::Body2}) {
        // getBakedFont gives the style's font already baked at its own size, so the cap height is
        // measured at that step.
        ImFontBaked* baked = typo_.getBakedFont(s);
        ASSERT_NE(baked, nullptr);
        const ImFontGlyph* capital = baked->FindGlyphNoFallback('H');
        ASSERT_NE(capital, nullptr);
        const float capHeight = capital->Y1 - capital->Y0;
        for (ImWchar cp : cjk) {
            const ImFontGlyph* g = baked->FindGlyphNoFallback(cp);
            ASSERT_NE(g, nullptr) << std::hex << cp;
            EXPECT_GE(g->Y1 - g->Y0, capHeight) << "U+" << std::hex << cp << " style " << std::dec
                                                << static_cast<int>(s) << " at " << baked->Size << " px";
            EXPECT_GE(g->Y0, 0.0f) << std::hex << cp;
            // ImGui stores Descent as a negative number, so Ascent - Descent is the full line
            // height the glyph must fit inside.
            EXPECT_LE(g->Y1, baked->Ascent - baked->Descent) << std::hex << cp;
        }
    }
}

TEST_F(TypographyTest, PickaxeGlyphRastersWithMinimumAdvance) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    ImFont* pickaxe = typo_.pickaxeSlot(IconSize::Large);
    ImFontBaked* baked = pickaxe->GetFontBaked(pickaxe->LegacySize);
    const ImFontGlyph* g = baked->FindGlyphNoFallback(0xE001);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Visible);
    // The Large pickaxe must advance at least 24 px, and its ink must be more than 12 px both wide
    // and tall.
    EXPECT_GE(g->AdvanceX, 24.0f);
    EXPECT_GT(g->X1 - g->X0, 12.0f);
    EXPECT_GT(g->Y1 - g->Y0, 12.0f);
}

TEST_F(TypographyTest, ColourEmojiAboveBmpIsAColouredGlyph) {
    // colorEmoji has to be set before load, because it selects the FreeType loader and the colour
    // emoji source.
    typo_.colorEmoji = true;
    LogCapture log;
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    EXPECT_TRUE(log.has("Typography: font loader = FreeType (color emoji)\n"));
    const auto colour = embeddedFontData(EmbeddedFont::EmojiColor);
    // The log reports the embedded font's exact byte count, so the expected line is built from the
    // same data.
    EXPECT_TRUE(log.has("Typography: Merged color emoji (" + std::to_string(colour.size()) +
                             " bytes) into Body1 OK\n"));
    ImFont* body1 = font(TypeStyle::Body1);
    ASSERT_EQ(body1->Sources.Size, 4);
    EXPECT_STREQ(body1->Sources[2]->Name, "NotoColorEmoji 14px (merge)");
    EXPECT_TRUE(body1->IsGlyphInFont(0x1F680));  // rocket

    ImFontBaked* baked = typo_.getBakedFont(TypeStyle::Body1);
    ASSERT_NE(baked, nullptr);
    EXPECT_FLOAT_EQ(baked->Size, 14.0f);
    const ImFontGlyph* emoji = baked->FindGlyphNoFallback(0x1F680);
    ASSERT_NE(emoji, nullptr);
    EXPECT_TRUE(emoji->Colored);
    EXPECT_TRUE(emoji->Visible);
    // Scaled from the 128 px strike to about the text size.
    EXPECT_NEAR(emoji->Y1 - emoji->Y0, 14.0f, 1.5f);
    // At 14 px the advance comes to 14 × 136 / 128 ≈ 14.9.
    EXPECT_NEAR(emoji->AdvanceX, 14.0f * 136.0f / 128.0f, 1.0f);
    const ImFontGlyph* letter = baked->FindGlyphNoFallback('A');
    ASSERT_NE(letter, nullptr);
    // Colour applies only to emoji glyphs; letters from the text face stay monochrome.
    EXPECT_FALSE(letter->Colored);
}

TEST_F(TypographyTest, MonochromeEmojiWithoutColourFlag) {
    LogCapture log;
    // With the flag left off, load uses stb_truetype and merges the monochrome emoji face.
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    const auto mono = embeddedFontData(EmbeddedFont::EmojiMono);
    EXPECT_TRUE(log.has("Typography: Merged mono emoji (" + std::to_string(mono.size()) +
                             " bytes) into Body1 OK\n"));
    ImFontBaked* baked = typo_.getBakedFont(TypeStyle::Body1);
    const ImFontGlyph* emoji = baked->FindGlyphNoFallback(0x1F600);
    ASSERT_NE(emoji, nullptr);
    EXPECT_FALSE(emoji->Colored);
}

TEST_F(TypographyTest, LogLinesOfALoad) {
    LogCapture log;
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    const std::string cjk = std::to_string(embeddedFontData(EmbeddedFont::Cjk).size());
    // Scales are printed with two decimals, and font names carry whole pixels.
    const char* expected[] = {
        "Typography: Loading Material Design type scale (DPI: 1.00, fontScale: 1.00, userFontScale: 1.00, "
        "combined: 1.00)\n",
        "Typography: font loader = stb_truetype\n",
        "Typography: Loaded H1 (20px) as 'Roboto Light 20px'\n",
        "Typography: Loaded Mono (12px) as 'DejaVu Sans Mono 12px'\n",
        "Typography: Loaded icon font IconSmall (14px)\n",
        "Typography: Loaded icon font IconXL (40px)\n",
        "Typography: Loaded pickaxe font PickaxeMed (18px)\n",
        "Typography: Loaded 15 font styles (default=Body1, atlasScale=1.00)\n",
    };
    for (const char* line : expected) EXPECT_TRUE(log.has(line)) << line;
    EXPECT_TRUE(log.has("Typography: Merged CJK (" + cjk + " bytes) into H1 OK\n"));
    EXPECT_TRUE(log.has("Typography: Merged CJK (" + cjk + " bytes) into Mono OK\n"));
    EXPECT_FALSE(log.hasPrefix("Typography: Warning"));
    EXPECT_FALSE(log.hasPrefix("Typography: Reloading"));
    // The loading header is the first line and the summary of 15 styles is the last, with nothing
    // logged outside them.
    EXPECT_EQ(log.lines().front(), expected[0]);
    EXPECT_EQ(log.lines().back(), expected[7]);

    log.clear();
    // A second load is a no-op: it returns true, logs only "Already loaded" and keeps the old
    // display scale of 1.0. A new scale needs reload.
    EXPECT_TRUE(typo_.load(harness_.io(), 2.0f));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Typography: Already loaded\n"});
    EXPECT_FLOAT_EQ(typo_.dpiScale, 1.0f);
}

TEST_F(TypographyTest, ReloadReplacesEveryFont) {
    LogCapture log;
    // reload on a Typography that has never loaded simply builds, without logging the "Reloading"
    // header.
    EXPECT_TRUE(typo_.reload(harness_.io(), 1.0f));  // unloaded: a plain build
    EXPECT_FALSE(log.hasPrefix("Typography: Reloading"));
    ASSERT_TRUE(typo_.isLoaded());
    const int fontCount = harness_.io().Fonts->Fonts.Size;
    // Drawing once with the old fonts puts them in use before they are replaced.
    harness_.runFrame([&] { typo_.text(TypeStyle::Body1, "before"); });

    typo_.colorEmoji = true;
    userFontScale = 1.25f;
    log.clear();
    // The reload keeps the colorEmoji change and picks up the user scale of 1.25, so Body1 comes
    // out at 17.5. The font count stays the same, so the old fonts are replaced rather than added
    // to.
    EXPECT_TRUE(typo_.reload(harness_.io(), 1.0f));
    EXPECT_EQ(log.lines().front(), "Typography: Reloading fonts for DPI scale 1.00\n");
    EXPECT_TRUE(typo_.colorEmoji);
    EXPECT_EQ(harness_.io().Fonts->Fonts.Size, fontCount);
    EXPECT_FLOAT_EQ(font(TypeStyle::Body1)->LegacySize, 14.0f * 1.25f);
    EXPECT_EQ(harness_.io().FontDefault, font(TypeStyle::Body1));
    EXPECT_FLOAT_EQ(atlasScale, 1.25f);
    EXPECT_TRUE(log.has("Typography: Loaded 15 font styles (default=Body1, atlasScale=1.25)\n"));
    // The string ends with the UTF-8 bytes of the rocket emoji, which now draws through the colour
    // source of the rebuilt fonts.
    harness_.runFrame([&] { typo_.text(TypeStyle::Body1, "after \xF0\x9F\x9A\x80"); });
}

TEST_F(TypographyTest, SchemaFontHooksReachTheInstance) {
    Typography& typo = Typography::instance();
    // The schema resolves font names only through the shared instance, so it returns null until
    // Typography::instance() itself has loaded. The fixture's typo_ is never consulted.
    EXPECT_EQ(UISchema::instance().resolveFont("body1"), nullptr);
    ASSERT_TRUE(typo.load(harness_.io(), 1.0f));
    EXPECT_EQ(UISchema::instance().resolveFont("body1"), typo.getFont(TypeStyle::Body1));
    EXPECT_EQ(UISchema::instance().resolveFont("button-lg"), typo.getFont(TypeStyle::ButtonLg));
}

TEST_F(TypographyTest, MetricsFromSchemaAndDefaults) {
    // Metrics need no load; they come from the schema and the built-in defaults.
    const auto& m = typo_.getMetrics();
    EXPECT_FLOAT_EQ(m[static_cast<int>(TypeStyle::Body1)].size, 14.0f);
    EXPECT_FLOAT_EQ(m[static_cast<int>(TypeStyle::Body1)].letterSpacing, 0.5f);
    EXPECT_FLOAT_EQ(m[static_cast<int>(TypeStyle::H1)].lineHeight, 1.167f);
    EXPECT_TRUE(m[static_cast<int>(TypeStyle::Button)].uppercase);
    EXPECT_TRUE(m[static_cast<int>(TypeStyle::Overline)].uppercase);
    EXPECT_FALSE(m[static_cast<int>(TypeStyle::Caption)].uppercase);
    const TypeStyleMetrics sm = typo_.getStyleMetrics(TypeStyle::ButtonSm);
    EXPECT_FLOAT_EQ(sm.size, 10.0f);
    EXPECT_FLOAT_EQ(sm.letterSpacing, 1.25f);
    EXPECT_TRUE(sm.uppercase);
    // A style outside the range gets Body1's metrics, 14 px.
    EXPECT_FLOAT_EQ(typo_.getStyleMetrics(static_cast<TypeStyle>(99)).size, 14.0f);  // Body1's

    // Re-read on every call: a new schema shows at once.
    useSchema("[typography]\nh2 = { letter-spacing = 3.0 }\n");
    // The new schema sets only H2's letter spacing, so its line height and size fall back to the
    // built-in defaults: 20 px, not the built-in schema's 18.
    const TypeStyleMetrics h2 = typo_.getStyleMetrics(TypeStyle::H2);
    EXPECT_FLOAT_EQ(h2.letterSpacing, 3.0f);
    EXPECT_FLOAT_EQ(h2.lineHeight, 1.2f);
    EXPECT_FLOAT_EQ(h2.size, 20.0f);
    EXPECT_FLOAT_EQ(typo_.getStyleMetrics(TypeStyle::Overline).lineHeight, 2.66f);
    EXPECT_TRUE(typo_.getStyleMetrics(TypeStyle::Overline).uppercase);
}

TEST_F(TypographyTest, TextUpperCasesWhenTheStyleSaysSo) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    const std::string mixed = "send caf\xC3\xA9 %s";  // an accented letter and a format sign
    // The accented letter too: a translated label is never half in capitals.
    EXPECT_EQ(drawn([&] { typo_.text(TypeStyle::Button, mixed); }), "SEND CAF\xC3\x89 %S");
    EXPECT_EQ(drawn([&] { typo_.text(TypeStyle::Body1, mixed); }), mixed);
    // textColored applies the Overline style's uppercasing the same way text does.
    EXPECT_EQ(drawn([&] { typo_.textColored(TypeStyle::Overline, IM_COL32(255, 0, 0, 255), "total %d"); }),
              "TOTAL %D");
    // Caption does not uppercase, and textWrapped leaves the lone percent sign exactly as it was
    // given.
    EXPECT_EQ(drawn([&] { typo_.textWrapped(TypeStyle::Caption, "100% sure"); }), "100% sure");
}

TEST_F(TypographyTest, TextTransformIsCaseSensitive) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    useSchema("[typography]\nbody1 = { text-transform = \"uppercase\" }\n");
    EXPECT_EQ(drawn([&] { typo_.text(TypeStyle::Body1, "abc"); }), "ABC");
    useSchema("[typography]\nbody1 = { text-transform = \"Uppercase\" }\n");
    // Only the exact lowercase value "uppercase" switches the transform on; any other spelling
    // leaves the text as it is.
    EXPECT_EQ(drawn([&] { typo_.text(TypeStyle::Body1, "abc"); }), "abc");
}

TEST_F(TypographyTest, TextPushesTheStyleFontAtItsSize) {
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    ImFont* seen = nullptr;
    float size = 0.0f;
    harness_.runFrame([&] {
        ImGui::Begin("w");
        ImGui::PushFont(font(TypeStyle::H2), font(TypeStyle::H2)->LegacySize);
        ImGui::PopFont();
        typo_.text(TypeStyle::H2, "x");
        // These are read after text returns, so Body1 at 14 px here shows that text popped the H2
        // font it had pushed.
        seen = ImGui::GetFont();
        size = ImGui::GetFontSize();
        ImGui::End();
    });
    EXPECT_EQ(seen, font(TypeStyle::Body1));  // popped again
    EXPECT_FLOAT_EQ(size, 14.0f);
}

TEST_F(TypographyTest, AtlasStaysWithinTheTextureLimit) {
    // The limit is rounded down to a power of two and capped at 8192: 1000 becomes 512 and 16384
    // becomes 8192.
    typo_.setMaxTextureSize(1000);  // rounded down to a power of two
    EXPECT_EQ(typo_.maxTextureSize(), 512);
    typo_.setMaxTextureSize(16384);
    EXPECT_EQ(typo_.maxTextureSize(), 8192);
    typo_.setMaxTextureSize(2048);
    ASSERT_TRUE(typo_.load(harness_.io(), 1.0f));
    // Draw every role with Latin, CJK and emoji text.
    harness_.runFrames(2, [&] {
        ImGui::Begin("all");
        for (int i = 0; i < kTypeStyleCount; ++i)
            typo_.text(static_cast<TypeStyle>(i), "Quorvex \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 0123456789");
        ImGui::End();
    });
    const ImTextureData* tex = harness_.io().Fonts->TexData;
    EXPECT_LE(tex->Width, 2048);
    EXPECT_LE(tex->Height, 2048);
}

TEST(UserFontScale, ClampsAndRequestsRebuildOnChange) {
    // The test expects a rebuild request only when the clamped scale differs from atlasScale,
    // which is set to 1.0 here. 1.0 and 0.5 (clamped up to 1.0) request none, while 3.0 (clamped
    // down to 1.5) does. The test leaves userFontScale back at 1.0.
    atlasScale = 1.0f;
    fontAtlasRebuildRequested = false;
    SetUserFontScale(1.0f);
    EXPECT_FALSE(fontAtlasRebuildRequested);
    SetUserFontScale(3.0f);
    EXPECT_FLOAT_EQ(userFontScale, 1.5f);
    EXPECT_TRUE(fontAtlasRebuildRequested);
    fontAtlasRebuildRequested = false;
    SetUserFontScale(0.5f);
    EXPECT_FLOAT_EQ(userFontScale, 1.0f);
    EXPECT_FALSE(fontAtlasRebuildRequested);
}

}  // namespace
}  // namespace quorvex::ui
