// Every shipped theme on a real OpenGL context, with the images the program
// carries and its effects running: the window backdrop, a selected sidebar
// item, two glass cards and the window-wide effects. Writes one screenshot
// per theme (theme_<id>.png beside the test) for a look by eye, and checks
// that the picture moves while the theme animates and stands still with the
// effects off, and that both background modes find an image for every theme.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "gl_test_window.h"
#include "main/textures.h"
#include "main/theme_effects.h"
#include "main/theme_effects_hooks.h"
#include "shell_test_support.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/shipped_images.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/glass.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

// Window size used for the GL window, the backdrop rectangle and the PNG written by save. save
// assumes the read-back buffer holds kW × kH RGBA pixels, so change these together.
constexpr int kW = 1100;
constexpr int kH = 720;

ImU32 withOpacity(ImU32 c, float opacity) {
    const auto a = static_cast<ImU32>(std::clamp(static_cast<float>(c >> 24) * opacity, 0.0f, 255.0f));
    return (c & 0x00FFFFFFu) | (a << 24);
}

// The window backdrop of a theme with a background image, as the frame loop
// draws it at the default window opacity.
void drawBackdrop(const App& app, ImDrawList* dl) {
    ui::UISchema& schema = ui::UISchema::instance();
    // The same 0.9 that frameAt gives globalAlpha, so the backdrop and the effects are dimmed
    // alike.
    const float opacity = 0.9f;
    // resolveColor is handed a fallback colour for each gradient end. The result then gets the
    // window opacity, so the fallback top alpha of 200 becomes 180.
    const ImU32 top = withOpacity(schema.resolveColor(schema.get("backdrop", "base-color-top").color,
                                                      IM_COL32(18, 28, 65, 200)), opacity);
    const ImU32 bottom = withOpacity(schema.resolveColor(schema.get("backdrop", "base-color-bottom").color,
                                                         IM_COL32(8, 12, 35, 200)), opacity);
    dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(kW, kH), top, top, bottom, bottom);
    // A tint size below 1, including zero, is taken as unset and replaced by 140. The image is
    // then drawn at alpha 0.9 × 140 = 126.
    float tint = schema.get("backdrop", "texture-tint-alpha").size;
    if (tint < 1.0f) tint = 140.0f;
    // Stretches the theme image over the whole window with full UVs. The white tint keeps its
    // colours and sets only alpha. It relies on the skin image hook having filled
    // themeBackgroundTexture.
    dl->AddImage(app.themeBackgroundTexture, ImVec2(0, 0), ImVec2(kW, kH), ImVec2(0, 0), ImVec2(1, 1),
                 IM_COL32(255, 255, 255, static_cast<int>(opacity * tint)));
}

// What a page would show: a selected sidebar item with the sidebar's effects,
// two glass cards (with the glass panels' effects) and the window-wide ones.
void drawScene(const App& app, const std::string& title) {
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    // The backdrop goes first on the background list, so the panels and text added to it later lie
    // above it.
    drawBackdrop(app, bg);

    const ui::ThemeEffectsHooks& fx = ui::GetThemeEffectsHooks();
    // Effects go on the foreground list, so they cover everything on the background list whatever
    // the call order.
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    ui::GlassPanelSpec sidebar;
    sidebar.rounding = 10.0f;
    ui::DrawGlassPanel(bg, ImVec2(20, 60), ImVec2(220, 660), sidebar);
    const ImVec2 itemMin(36, 100), itemMax(204, 140);
    // A faint white rounded rectangle marks the selected item. Its 8-pixel rounding matches the
    // effect calls below.
    bg->AddRectFilled(itemMin, itemMax, IM_COL32(255, 255, 255, 24), 8.0f);
    // Item effects are drawn only while the hooks report effects on. The still-frame check in the
    // first test depends on this.
    if (fx.enabled()) {
        fx.drawGlowPulse(fg, itemMin, itemMax, 8.0f);
        fx.drawEdgeTrace(fg, itemMin, itemMax, 8.0f);
        fx.drawEmberRise(fg, itemMin, itemMax);
        fx.drawShimmer(fg, itemMin, itemMax, 8.0f);
        fx.drawGradientBorder(fg, itemMin, itemMax, 8.0f, 0.0f, 1.0f);
    }

    ui::GlassPanelSpec card;
    card.rounding = 12.0f;
    card.fillAlpha = 20;
    ui::DrawGlassPanel(bg, ImVec2(250, 60), ImVec2(1070, 360), card);
    ui::DrawGlassPanel(bg, ImVec2(250, 390), ImVec2(650, 660), card);
    bg->AddText(ImVec2(270, 80), ui::GetColorScheme().onSurface, title.c_str());

    // Called without the enabled check. The viewport tests show it draws nothing once
    // ThemeEffects::enabled is false.
    ui::ThemeEffects::instance().drawViewportEffects(fg);
}

class ThemeLooks : public ::testing::Test {
protected:
    void SetUp() override {
        // Both checks skip instead of failing, so the suite still passes without a display or a
        // 3.3 core context.
        if (test::XDisplay::instance().name().empty()) GTEST_SKIP() << "no X display and no Xvfb";
        if (!window_.open(kW, kH, "theme looks")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        // Home and the program directory point into the temporary root, so the theme writers
        // registered next write there. TearDown clears each of these.
        home_ = std::make_unique<test::ScopedHome>(root_.path() / "home");
        ui::SkinManager::setProgramDirOverride((root_.path() / "prog").string());
        ui::SkinManager::setBundledThemeWriters(
            {EmbeddedResources::updateStaleBundledThemes, EmbeddedResources::extractBundledThemes});
        ui::SetShippedImageSource(&App::carriedImage);
        // The built-in schema must load before the skin refresh and before drawBackdrop reads its
        // backdrop keys.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::installThemeEffects(app_.effects);
        ui::SetWindowTranslucent(true);

        // These loaders call the real GL texture functions, so they need the context opened above.
        app_.textures.loadFromMemory = [](const void* data, std::size_t size, ImTextureID& t, int& w, int& h) {
            return ui::LoadTextureFromMemory(static_cast<const unsigned char*>(data), size, &t, &w, &h);
        };
        app_.textures.release = [](ImTextureID t) { ui::ReleaseTexture(t); };
        // On each skin change the hook loads the background image into
        // app_.themeBackgroundTexture, which the tests assert is valid. The second argument is
        // ignored.
        app_.skinImageHook.install([this](const std::string& bg, const std::string&) { app_.loadThemeBackground(bg); });
        // Refresh comes last, once the writers, image source, schema, effects and hooks are all in
        // place.
        ui::SkinManager::instance().refresh();
    }
    void TearDown() override {
        // The hook is removed first, so no image loads while the globals set in SetUp are cleared.
        app_.skinImageHook.uninstall();
        ui::SetShippedImageSource({});
        ui::SkinManager::setBundledThemeWriters({});
        ui::SkinManager::setProgramDirOverride("");
        home_.reset();
    }

    Pixels frameAt(float seconds, const std::string& title) {
        window_.render([&] {
            ui::ThemeEffects& fx = ui::ThemeEffects::instance();
            // time is set after beginFrame, so each frame is drawn at exactly the requested
            // moment. With effects off, equal seconds should then give an equal picture.
            fx.beginFrame();
            fx.time = seconds;
            fx.globalAlpha = 0.9f;
            drawScene(app_, title);
        });
        return window_.readBackBuffer();
    }

    static void save(const Pixels& rgba, const std::string& name) {
        // Forces the alpha byte of every pixel (index 3, then every fourth byte) to 255. The
        // translucent window can leave partial alpha in the back buffer, which would make the PNG
        // look see-through.
        Pixels opaque = rgba;
        for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
        // Written to the working directory with a row stride of kW × 4 bytes.
        stbi_write_png((fs::current_path() / name).c_str(), kW, kH, 4, opaque.data(), kW * 4);
    }

    // Members are destroyed in reverse order, so app_ and its textures go before the GL window
    // closes.
    test::GlTestWindow window_;
    test::TempDir root_;
    std::unique_ptr<test::ScopedHome> home_;
    App app_;
};

TEST_F(ThemeLooks, EveryShippedThemeMovesWithItsEffects) {
    ui::SkinManager& skins = ui::SkinManager::instance();
    // Exactly ten shipped themes; adding or removing one means changing this count.
    ASSERT_EQ(skins.skins().size(), 10u);
    ui::ThemeEffects& fx = ui::ThemeEffects::instance();
    // Iterates over a copy, so any change the manager makes to its list while switching skins
    // cannot disturb the loop.
    for (const ui::SkinInfo& skin : std::vector<ui::SkinInfo>(skins.skins())) {
        SCOPED_TRACE(skin.id);
        ASSERT_TRUE(skins.setActiveSkin(skin.id));
        ASSERT_NE(app_.themeBackgroundTexture, ImTextureID_Invalid);
        fx.enabled = true;
        fx.suppressHighlights = false;
        // Two frames 0.6 s apart; any differing byte shows the effects move.
        const Pixels a = frameAt(2.0f, skin.name);
        const Pixels b = frameAt(2.6f, skin.name);
        save(a, "theme_" + skin.id + ".png");
        EXPECT_TRUE(fx.animates());
        EXPECT_NE(a, b) << "the effects move";

        // The singleton keeps this setting, and the next loop pass turns it back on at the top.
        fx.enabled = false;
        // With effects off, the two times must give identical buffers, so nothing outside the
        // effect calls may depend on time.
        EXPECT_EQ(frameAt(2.0f, skin.name), frameAt(2.6f, skin.name)) << "with the effects off nothing moves";
    }
}

TEST_F(ThemeLooks, GradientModeHasABackgroundForEveryTheme) {
    ui::SkinManager& skins = ui::SkinManager::instance();
    // Set before the loop, so every skin switch below happens in gradient mode.
    skins.setGradientMode(true);
    for (const ui::SkinInfo& skin : std::vector<ui::SkinInfo>(skins.skins())) {
        SCOPED_TRACE(skin.id);
        ASSERT_TRUE(skins.setActiveSkin(skin.id));
        EXPECT_NE(app_.themeBackgroundTexture, ImTextureID_Invalid);
        // Only two themes are saved in gradient mode, as theme_<id>_gradient.png.
        if (skin.id == "jade" || skin.id == "dune") {
            // Set explicitly because ThemeEffects::instance() keeps its state between tests, and
            // the first test ends with it off.
            ui::ThemeEffects::instance().enabled = true;
            save(frameAt(2.0f, skin.name + " (gradient)"), "theme_" + skin.id + "_gradient.png");
        }
    }
}

}  // namespace
}  // namespace quorvex
