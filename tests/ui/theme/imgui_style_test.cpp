/*
 * Checks how the theme functions fill the shared ImGui style from the UI schema: colours and sizes
 * from the built-in schema, default sizes when the schema lacks values or gives negative ones, the
 * light theme's frame border, theme ids, translucent window alphas, slots no theme writes, and the
 * fixed dark style. SetUp resets the colour scheme and material state and loads the built-in
 * schema. A test that needs another schema loads it with useSchema before applying a theme. This
 * order matters because the later re-apply in LightThemeFrameBorderDependsOnSchema shows a theme
 * reads the schema when it is applied. TearDown clears translucency and resets both states again,
 * since all of them are process-wide.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/theme_materials.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {
namespace {

using test::ImGuiHarness;
using test::ImGuiHarnessOptions;

// A style colour back as #RRGGBB text plus its alpha byte.
struct Rgba {
    // Red, green and blue bytes packed as 0xRRGGBB.
    unsigned rgb;
    unsigned alpha;
};

// Scales each channel to 0..255 and rounds half up by adding 0.5 before truncating. For example,
// alpha 0.95 gives 242.25 + 0.5 = 242.75, which becomes 242.
Rgba bytesOf(const ImVec4& v) {
    auto b = [](float f) { return static_cast<unsigned>(f * 255.0f + 0.5f); };
    return {(b(v.x) << 16) | (b(v.y) << 8) | b(v.z), b(v.w)};
}

// Compares whole bytes, so tiny float differences in the theme do not fail the check. std::hex
// makes a wrong rgb print in hex.
void expectColor(ImGuiCol slot, unsigned rgb, unsigned alpha, const char* what) {
    const Rgba got = bytesOf(ImGui::GetStyle().Colors[slot]);
    EXPECT_EQ(got.rgb, rgb) << what << std::hex << " got " << got.rgb;
    EXPECT_EQ(got.alpha, alpha) << what;
}

// Used where the exact float matters, such as alpha 0.15, which is 38.25 as a byte and has no
// exact byte value.
void expectFloats(ImGuiCol slot, float r, float g, float b, float a, const char* what) {
    const ImVec4 v = ImGui::GetStyle().Colors[slot];
    EXPECT_FLOAT_EQ(v.x, r) << what;
    EXPECT_FLOAT_EQ(v.y, g) << what;
    EXPECT_FLOAT_EQ(v.z, b) << what;
    EXPECT_FLOAT_EQ(v.w, a) << what;
}

class ImGuiStyleTest : public ::testing::Test {
protected:
    ImGuiStyleTest() : harness_(ImGuiHarnessOptions{.defaultFont = false}) {}

    void SetUp() override {
        detail::ResetColorSchemeState();
        detail::ResetThemeMaterialsState();
        useSchema(std::string(builtinUiSchemaText()));
    }
    void TearDown() override {
        SetWindowTranslucent(false);
        detail::ResetColorSchemeState();
        detail::ResetThemeMaterialsState();
    }

    // An ASSERT inside a void helper returns only from the helper, so a failed load does not stop
    // the calling test by itself.
    static void useSchema(const std::string& text) {
        ASSERT_TRUE(UISchema::instance().loadFromString(text, "test"));
    }

    ImGuiHarness harness_;
};

TEST_F(ImGuiStyleTest, QuorvexThemeColours) {
    ApplyDefaultTheme();
    EXPECT_TRUE(IsDarkTheme());
    expectColor(ImGuiCol_Text, 0xE2EDF8, 255, "Text");
    expectColor(ImGuiCol_WindowBg, 0x121420, 255, "WindowBg");
    expectColor(ImGuiCol_ChildBg, 0x262E3C, 255, "ChildBg");
    expectColor(ImGuiCol_PopupBg, 0x363E4A, 242, "PopupBg");
    expectColor(ImGuiCol_TitleBg, 0x2F3744, 255, "TitleBg");
    expectColor(ImGuiCol_Tab, 0x2F3744, 255, "Tab");
    expectColor(ImGuiCol_TabHovered, 0xF7625C, 255, "TabHovered");
    expectColor(ImGuiCol_TabDimmed, 0x252C36, 255, "TabDimmed");
    expectColor(ImGuiCol_TableHeaderBg, 0x2A3340, 255, "TableHeaderBg");
    expectColor(ImGuiCol_TitleBgActive, 0xF64740, 255, "TitleBgActive");
    expectColor(ImGuiCol_TitleBgCollapsed, 0x2F3744, 191, "TitleBgCollapsed");
    expectColor(ImGuiCol_Header, 0xF64740, 153, "Header");
    expectColor(ImGuiCol_ResizeGrip, 0xF64740, 63, "ResizeGrip");
    expectColor(ImGuiCol_TabSelectedOverline, 0xBFD1E5, 255, "TabSelectedOverline");
    expectColor(ImGuiCol_TabDimmedSelected, 0xF64740, 178, "TabDimmedSelected");
    // The alternate table row uses the text colour at alpha 7 of 255.
    expectColor(ImGuiCol_TableRowBgAlt, 0xE2EDF8, 7, "TableRowBgAlt");
    expectColor(ImGuiCol_DragDropTarget, 0xBFD1E5, 229, "DragDropTarget");
    expectColor(ImGuiCol_ModalWindowDimBg, 0x000000, 128, "ModalWindowDimBg");
    // These slots are checked as floats because their alphas, such as 0.15 or 15/255, are meant
    // exactly and not as rounded bytes.
    expectFloats(ImGuiCol_Border, 1, 1, 1, 0.15f, "Border");
    expectFloats(ImGuiCol_ScrollbarGrab, 1, 1, 1, 15.0f / 255.0f, "ScrollbarGrab");
    expectFloats(ImGuiCol_NavCursor, 0, 0, 0, 0, "NavCursor");
    expectFloats(ImGuiCol_NavWindowingDimBg, 0.8f, 0.8f, 0.8f, 0.2f, "NavWindowingDimBg");
}

TEST_F(ImGuiStyleTest, QuorvexThemeSizesFromBuiltInSchema) {
    ApplyDefaultTheme();
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(s.WindowRounding, 6);
    EXPECT_FLOAT_EQ(s.ChildRounding, 4);
    EXPECT_FLOAT_EQ(s.FrameRounding, 4);
    EXPECT_FLOAT_EQ(s.PopupRounding, 4);
    EXPECT_FLOAT_EQ(s.ScrollbarRounding, 4);
    EXPECT_FLOAT_EQ(s.GrabRounding, 4);
    EXPECT_FLOAT_EQ(s.TabRounding, 4);
    EXPECT_FLOAT_EQ(s.WindowTitleAlign.x, 0.0f);
    EXPECT_FLOAT_EQ(s.WindowTitleAlign.y, 0.5f);
    EXPECT_FLOAT_EQ(s.WindowPadding.x, 10);
    EXPECT_FLOAT_EQ(s.WindowPadding.y, 10);
    EXPECT_FLOAT_EQ(s.FramePadding.x, 8);
    EXPECT_FLOAT_EQ(s.FramePadding.y, 4);
    EXPECT_FLOAT_EQ(s.ItemSpacing.x, 8);
    EXPECT_FLOAT_EQ(s.ItemSpacing.y, 6);
    EXPECT_FLOAT_EQ(s.ItemInnerSpacing.x, 6);
    EXPECT_FLOAT_EQ(s.ItemInnerSpacing.y, 4);
    EXPECT_FLOAT_EQ(s.IndentSpacing, 20);
    EXPECT_FLOAT_EQ(s.ScrollbarSize, 6);
    EXPECT_FLOAT_EQ(s.GrabMinSize, 8);
    EXPECT_FLOAT_EQ(s.WindowBorderSize, 1);
    EXPECT_FLOAT_EQ(s.ChildBorderSize, 1);
    EXPECT_FLOAT_EQ(s.PopupBorderSize, 1);
    EXPECT_FLOAT_EQ(s.FrameBorderSize, 0);
    EXPECT_FLOAT_EQ(s.TabBorderSize, 0);
    EXPECT_TRUE(s.AntiAliasedLines);
    EXPECT_TRUE(s.AntiAliasedFill);
    EXPECT_FLOAT_EQ(GetThemeMaterials()[2].blurRadius, 20.0f);
}

TEST_F(ImGuiStyleTest, SchemaWithoutStyleSectionGivesDefaults) {
    // A schema with only a [fonts] section must still give the sizes the built-in schema produces,
    // so the code's own defaults match it.
    useSchema("[fonts]\nscale = 1.0\n");
    // Resetting the style first proves that the sizes come from ApplyDefaultTheme, not from values
    // the fixture left behind.
    ImGui::GetStyle() = ImGuiStyle();
    ApplyDefaultTheme();
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(s.WindowRounding, 6);
    EXPECT_FLOAT_EQ(s.TabRounding, 4);
    EXPECT_FLOAT_EQ(s.WindowPadding.x, 10);
    EXPECT_FLOAT_EQ(s.FramePadding.y, 4);
    EXPECT_FLOAT_EQ(s.ItemInnerSpacing.x, 6);
    EXPECT_FLOAT_EQ(s.IndentSpacing, 20);
    EXPECT_FLOAT_EQ(s.ScrollbarSize, 6);
    EXPECT_FLOAT_EQ(s.GrabMinSize, 8);
    EXPECT_FLOAT_EQ(s.WindowBorderSize, 1);
    EXPECT_FLOAT_EQ(s.FrameBorderSize, 0);
}

TEST_F(ImGuiStyleTest, SchemaSizesWinAndNegativeOnesFallBack) {
    // Sets only window padding x, window rounding and popup border width. The negative indent
    // spacing falls back to 20, and every member left out of the two inline tables keeps its
    // default.
    useSchema("[style]\nwindow-padding-x = 14.0\nindent-spacing = -1.0\n"
              "border-radius = { window = 10.0 }\nborder-width = { popup = 2.0 }\n");
    ApplyDefaultTheme();
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(s.WindowPadding.x, 14);
    EXPECT_FLOAT_EQ(s.WindowPadding.y, 10);
    EXPECT_FLOAT_EQ(s.IndentSpacing, 20);
    EXPECT_FLOAT_EQ(s.WindowRounding, 10);
    for (float r : {s.ChildRounding, s.FrameRounding, s.PopupRounding, s.ScrollbarRounding, s.GrabRounding,
                    s.TabRounding})
        EXPECT_FLOAT_EQ(r, 4);
    EXPECT_FLOAT_EQ(s.PopupBorderSize, 2);
    EXPECT_FLOAT_EQ(s.WindowBorderSize, 1);
}

TEST_F(ImGuiStyleTest, LightThemeFrameBorderDependsOnSchema) {
    useSchema("[fonts]\nscale = 1.0\n");
    // With no border-width entry in the schema, the light theme draws frame borders of width 1.
    EXPECT_TRUE(ApplyBuiltinTheme("light"));
    EXPECT_FALSE(IsDarkTheme());
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FrameBorderSize, 1);
    expectFloats(ImGuiCol_Border, 0, 0, 0, 0.22f, "Border");
    expectFloats(ImGuiCol_FrameBg, 0, 0, 0, 0.11f, "FrameBg");
    EXPECT_FLOAT_EQ(GetThemeMaterials()[1].blurRadius, 25.0f);

    useSchema(std::string(builtinUiSchemaText()));  // border-width frame = 0.0
    EXPECT_TRUE(ApplyBuiltinTheme("light"));
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FrameBorderSize, 0);
}

// Each id must report whether it is known and what scheme and materials follow. The rejected ids,
// a wrong-case "Dark" and the empty string, end with the quorvex primary and blur, so a failed
// lookup still applies the default theme.
TEST_F(ImGuiStyleTest, BuiltinThemeIds) {
    struct Case {
        const char* id;
        bool ok;
        ImU32 primary;
        float entry0Blur;
    };
    const Case cases[] = {
        {"quorvex", true, IM_COL32(0xF6, 0x47, 0x40, 255), 40.0f},
        {"dark", true, IM_COL32(0xBB, 0x86, 0xFC, 255), 35.0f},
        {"light", true, IM_COL32(0x62, 0x00, 0xEE, 255), 30.0f},
        {"Dark", false, IM_COL32(0xF6, 0x47, 0x40, 255), 40.0f},
        {"", false, IM_COL32(0xF6, 0x47, 0x40, 255), 40.0f},
    };
    for (const Case& c : cases) {
        // Setting the light materials before each call shows that every call, including a rejected
        // one, replaces material entry 0.
        SetThemeMaterials(MakeLightMaterials());
        EXPECT_EQ(ApplyBuiltinTheme(c.id), c.ok) << c.id;
        EXPECT_EQ(GetColorScheme().primary, c.primary) << c.id;
        EXPECT_FLOAT_EQ(GetThemeMaterials()[0].blurRadius, c.entry0Blur) << c.id;
    }
    ApplyDarkTheme();
    EXPECT_EQ(GetColorScheme().primary, IM_COL32(0xBB, 0x86, 0xFC, 255));
    ApplyLightTheme();
    EXPECT_FALSE(IsDarkTheme());
}

TEST_F(ImGuiStyleTest, TranslucentWindowUsesBackdropAlpha) {
    SetWindowTranslucent(true);
    // The window background alpha follows this backdrop value. Child, title and table header
    // backgrounds become fully clear.
    useSchema("[backdrop]\nbackground-alpha = 0.38\n");
    ApplyDefaultTheme();
    expectColor(ImGuiCol_WindowBg, 0x121420, 96, "WindowBg");
    for (ImGuiCol slot : {ImGuiCol_ChildBg, ImGuiCol_TitleBg, ImGuiCol_TableHeaderBg})
        EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[slot].w, 0.0f) << slot;
    expectColor(ImGuiCol_Tab, 0x2F3744, 191, "Tab");
    expectColor(ImGuiCol_TabDimmedSelected, 0xF64740, 133, "TabDimmedSelected");
    expectColor(ImGuiCol_TitleBgCollapsed, 0x2F3744, 191, "TitleBgCollapsed");

    // Without a [backdrop] section the window background gets a different alpha, so the backdrop
    // is read again on each apply.
    useSchema("[fonts]\nscale = 1.0\n");
    ApplyDefaultTheme();
    expectColor(ImGuiCol_WindowBg, 0x121420, 102, "WindowBg without backdrop");
}

// Marks four slots before applying the theme and expects them untouched afterwards. If the theme
// starts writing one of these slots, this list must change.
TEST_F(ImGuiStyleTest, UnwrittenSlotsKeepTheirValues) {
    ImVec4* c = ImGui::GetStyle().Colors;
    const ImVec4 marker(0.25f, 0.5f, 0.75f, 1.0f);
    for (ImGuiCol slot : {ImGuiCol_InputTextCursor, ImGuiCol_TabDimmedSelectedOverline, ImGuiCol_TextLink,
                          ImGuiCol_TreeLines})
        c[slot] = marker;
    ApplyDefaultTheme();
    for (ImGuiCol slot : {ImGuiCol_InputTextCursor, ImGuiCol_TabDimmedSelectedOverline, ImGuiCol_TextLink,
                          ImGuiCol_TreeLines}) {
        EXPECT_FLOAT_EQ(c[slot].x, marker.x) << slot;
        EXPECT_FLOAT_EQ(c[slot].w, marker.w) << slot;
    }
}

TEST_F(ImGuiStyleTest, FixedDarkStyle) {
    // Starting from the light scheme and light materials shows what ApplyFixedDarkStyle replaces:
    // style colours, style sizes and the material set, while the colour scheme and its primary
    // stay as they were.
    SetColorScheme(LightColorScheme());
    SetThemeMaterials(MakeLightMaterials());
    ApplyFixedDarkStyle();
    EXPECT_FALSE(IsDarkTheme());  // the scheme is left alone
    EXPECT_EQ(GetColorScheme().primary, IM_COL32(0x62, 0x00, 0xEE, 255));
    expectFloats(ImGuiCol_Text, 0.75f, 0.82f, 0.90f, 1, "Text");
    expectFloats(ImGuiCol_PlotHistogramHovered, 0.75f, 0.82f, 0.90f, 1, "PlotHistogramHovered");
    expectFloats(ImGuiCol_WindowBg, 0.07f, 0.08f, 0.13f, 1, "WindowBg");
    expectFloats(ImGuiCol_MenuBarBg, 0.11f, 0.14f, 0.20f, 1, "MenuBarBg");
    expectFloats(ImGuiCol_Button, 0.96f, 0.28f, 0.25f, 0.8f, "Button");
    expectFloats(ImGuiCol_ButtonHovered, 0.96f, 0.28f, 0.25f, 1, "ButtonHovered");
    expectFloats(ImGuiCol_TabDimmedSelected, 0.44f, 0.10f, 0.03f, 1, "TabDimmedSelected");
    expectFloats(ImGuiCol_TableRowBgAlt, 0.75f, 0.82f, 0.90f, 0.03f, "TableRowBgAlt");
    expectFloats(ImGuiCol_ModalWindowDimBg, 0, 0, 0, 0.6f, "ModalWindowDimBg");
    const ImGuiStyle& s = ImGui::GetStyle();
    // Unlike the default theme's left-aligned titles, this style centres window titles.
    EXPECT_FLOAT_EQ(s.WindowTitleAlign.x, 0.5f);
    EXPECT_FLOAT_EQ(s.FrameBorderSize, 0);
    EXPECT_FLOAT_EQ(s.WindowRounding, 6);
    EXPECT_FLOAT_EQ(GetThemeMaterials()[0].blurRadius, 40.0f);  // Quorvex set
}

}  // namespace
}  // namespace quorvex::ui
