/*
 * Checks the theme material sets that the theme code builds and installs. Fixture tests reset the
 * shared state before and after each test, so the set installed lazily by GetThemeMaterials or
 * replaced by SetThemeMaterials never leaks into another test. The plain TEST cases call only
 * builders that return values: the built-in sets, ThemeMaterialBase and DeriveThemeMaterials. The
 * derive tests tell the light column from the dark one by blur radius and noise, with 18 against
 * 20 for entry 2 serving as the marker.
 */
#include <gtest/gtest.h>

#include "ui/theme/theme_materials.h"

namespace quorvex::ui {
namespace {

// ImVec4 has no equality that gtest can print, so each component is compared within 1e-5 and
// tagged with `what` to name the failing entry.
void expectVec(const ImVec4& v, float x, float y, float z, float w, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
    EXPECT_NEAR(v.w, w, 1e-5f) << what;
}

class ThemeMaterialsTest : public ::testing::Test {
protected:
    // Resetting in both SetUp and TearDown means neither this test nor the next one sees a set
    // installed by another.
    void SetUp() override { detail::ResetThemeMaterialsState(); }
    void TearDown() override { detail::ResetThemeMaterialsState(); }
};

TEST_F(ThemeMaterialsTest, FirstUseInstallsQuorvexSet) {
    const ThemeMaterials& m = GetThemeMaterials();
    EXPECT_FLOAT_EQ(m[2].blurRadius, 20.0f);
    expectVec(m[2].tint, 0.10f, 0.13f, 0.18f, 1.0f, "panel tint");
    // A second call yields the same address, so the getter hands back the stored set instead of
    // building a fresh one.
    EXPECT_EQ(&m, &GetThemeMaterials());
}

TEST_F(ThemeMaterialsTest, SetReplacesAllEntries) {
    SetThemeMaterials(MakeLightMaterials());
    const ThemeMaterials& m = GetThemeMaterials();
    expectVec(m[1].tint, 1.0f, 1.0f, 1.0f, 1.0f, "light entry 1");
    EXPECT_FLOAT_EQ(m[4].blurRadius, 12.0f);
}

TEST(ThemeMaterials, BuiltInSetsStartFromTheThemeBase) {
    // Each built-in set keeps the base's opaque tint alpha, relative radius and enabled flag in
    // every entry.
    for (const ThemeMaterials& set : {MakeQuorvexMaterials(), MakeDarkMaterials(), MakeLightMaterials()}) {
        for (const AcrylicMaterial& m : set) {
            EXPECT_FLOAT_EQ(m.tint.w, 1.0f);
            EXPECT_FALSE(m.absoluteRadius);
            EXPECT_TRUE(m.enabled);
        }
    }
    const ThemeMaterials q = MakeQuorvexMaterials();
    expectVec(q[0].fallbackColor, 0.07f, 0.08f, 0.13f, 0.85f, "quorvex 0 fallback");
    EXPECT_FLOAT_EQ(q[3].tintOpacity, 0.88f);
    EXPECT_FLOAT_EQ(q[3].luminosityOpacity, 0.45f);
    const ThemeMaterials d = MakeDarkMaterials();
    EXPECT_FLOAT_EQ(d[0].blurRadius, 35.0f);
    EXPECT_FLOAT_EQ(d[2].noiseOpacity, 0.015f);
    const AcrylicMaterial base = ThemeMaterialBase();
    EXPECT_FLOAT_EQ(base.luminosityOpacity, 0.5f);
    expectVec(base.fallbackColor, 0.15f, 0.15f, 0.18f, 0.5f, "base fallback");
}

TEST(ThemeMaterials, DeriveLightColumnForWhiteBackground) {
    ColorScheme s = LightColorScheme();
    // A white background has luminance 1.0 and so takes the light column; the green primary leaves
    // no trace in entry 1's tint, which stays pure white.
    s.background = IM_COL32(255, 255, 255, 255);
    s.primary = IM_COL32(10, 200, 30, 255);
    const ThemeMaterials m = DeriveThemeMaterials(s);
    expectVec(m[1].tint, 1.0f, 1.0f, 1.0f, 1.0f, "entry 1 tint");
    expectVec(m[4].tint, 0.98f, 0.98f, 0.98f, 1.0f, "entry 4 tint");
    expectVec(m[4].fallbackColor, 0.98f, 0.98f, 0.98f, 0.95f, "entry 4 fallback");
    EXPECT_FLOAT_EQ(m[0].blurRadius, 30.0f);
    EXPECT_FLOAT_EQ(m[0].noiseOpacity, 0.015f);
    EXPECT_FLOAT_EQ(m[2].blurRadius, 18.0f);
}

TEST(ThemeMaterials, DeriveDarkColumnForBlackBackgroundRedPrimary) {
    ColorScheme s = QuorvexColorScheme();
    s.background = IM_COL32(0, 0, 0, 255);
    s.primary = IM_COL32(255, 0, 0, 255);
    const ThemeMaterials m = DeriveThemeMaterials(s);
    // With the primary's red at 1.0 and a black background, entry 0's tint red is 0.5 and entry
    // 1's is 0.2, while the fallbacks come out near black.
    expectVec(m[0].tint, 0.5f, 0.0f, 0.0f, 1.0f, "entry 0 tint");
    expectVec(m[0].fallbackColor, 0.0f, 0.0f, 0.0f, 1.0f, "entry 0 fallback");
    expectVec(m[2].fallbackColor, 0.05f, 0.05f, 0.05f, 1.0f, "entry 2 fallback");
    expectVec(m[1].tint, 0.2f, 0.0f, 0.0f, 1.0f, "entry 1 tint");
    EXPECT_FLOAT_EQ(m[1].luminosityOpacity, 0.5f);
    EXPECT_FLOAT_EQ(m[0].blurRadius, 40.0f);
    EXPECT_FLOAT_EQ(m[4].noiseOpacity, 0.01f);
    EXPECT_FLOAT_EQ(m[3].noiseOpacity, 0.02f);
}

TEST(ThemeMaterials, DeriveDoesNotClampChannels) {
    // Pure red is dark by relative luminance (0.2126); its entry 2 fallback
    // red is 1.05.
    ColorScheme s = QuorvexColorScheme();
    s.background = IM_COL32(255, 0, 0, 255);
    const ThemeMaterials m = DeriveThemeMaterials(s);
    EXPECT_NEAR(m[2].fallbackColor.x, 1.05f, 1e-5f);
    EXPECT_FLOAT_EQ(m[2].blurRadius, 20.0f);  // dark column
}

TEST(ThemeMaterials, LuminanceOfOneHalfIsLight) {
    // #BCBCBC has a relative luminance just above 0.5.
    ColorScheme s = QuorvexColorScheme();
    s.background = IM_COL32(0xBC, 0xBC, 0xBC, 255);
    ASSERT_GE(RelativeLuminance(s.background), 0.5f);
    EXPECT_FLOAT_EQ(DeriveThemeMaterials(s)[2].blurRadius, 18.0f);
    // One step darker than #BCBCBC drops below 0.5 and returns the dark column's 20, so the two
    // neighbouring grays bracket the boundary.
    s.background = IM_COL32(0xBB, 0xBB, 0xBB, 255);
    ASSERT_LT(RelativeLuminance(s.background), 0.5f);
    EXPECT_FLOAT_EQ(DeriveThemeMaterials(s)[2].blurRadius, 20.0f);
}

}  // namespace
}  // namespace quorvex::ui
