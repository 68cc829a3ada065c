// The lock screen drawn on a real OpenGL context (Xvfb + llvmpipe) in both
// modes: saved as lock-screen.png (passphrase) and lock-screen-pin.png in the
// test's HOME, or in the folder QUORVEX_LOCK_SCREEN_SHOTS names, for a person
// to look at, and checked for its main parts.
#include "app/app.h"

#include "../main/gl_shot_support.h"
#include "main/textures.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

constexpr int kWidth = 1024;
constexpr int kHeight = 720;

using test::Pixel;

class LockScreenGui : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "lock screen")) {
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        }
        ASSERT_TRUE(test::loadProgramUi(window_, "test"));
        // The program's own style and logo, as main sets them up.
        ui::ApplyThemeImGuiStyle(ui::GetColorScheme());
        app_.textures.loadFromMemory = [](const void* data, std::size_t size, ImTextureID& texture, int& width,
                                          int& height) {
            return ui::LoadTextureFromMemory(static_cast<const unsigned char*>(data), size, &texture, &width,
                                             &height);
        };
        app_.textures.loadFromFile = [](const std::string& path, ImTextureID& texture, int& width, int& height) {
            return ui::LoadTextureFromFile(path, &texture, &width, &height);
        };
        app_.textures.loadFromSvg = [](const std::string& svg, int widthPx, ImU32 colourA, ImU32 colourB,
                                       ImTextureID& texture, int& width, int& height) {
            return ui::LoadTextureFromSvg(svg.c_str(), widthPx, colourA, colourB, &texture, &width, &height);
        };
        app_.textures.release = [](ImTextureID texture) { ui::ReleaseTexture(texture); };
        app_.ensureHeaderLogo();
        app_.settings = std::make_unique<Settings>();
        app_.vault = std::make_unique<SecureVault>("wallet.dat");
        app_.walletState.encrypted = true;
        app_.walletState.locked = true;
    }

    std::vector<std::uint8_t> shoot(const char* name) {
        for (int i = 0; i < 4; ++i) window_.render([&] { app_.renderLockScreen(); });
        std::vector<std::uint8_t> rgba = window_.readBackBuffer();
        fs::path dir = home_.path();
        if (const char* env = std::getenv("QUORVEX_LOCK_SCREEN_SHOTS"); env && *env) dir = env;
        const std::string shot = (dir / name).string();
        EXPECT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "lock screen: " << shot << "\n";
        return rgba;
    }

    static Pixel at(const std::vector<std::uint8_t>& rgba, int x, int y) { return test::pixelAt(rgba, kWidth, x, y); }
    static Pixel rgb(ImU32 c) { return test::pixelOf(c); }
    static bool near(const Pixel& p, const Pixel& q, int tolerance) { return test::nearPixel(p, q, tolerance); }

    // Pixels of the colour inside a rectangle of the window.
    static int countNear(const std::vector<std::uint8_t>& rgba, ImVec2 min, ImVec2 max, Pixel colour, int tolerance) {
        int n = 0;
        for (int y = static_cast<int>(min.y); y < static_cast<int>(max.y); ++y)
            for (int x = static_cast<int>(min.x); x < static_cast<int>(max.x); ++x)
                n += near(at(rgba, x, y), colour, tolerance) ? 1 : 0;
        return n;
    }

    void checkCommonParts(const std::vector<std::uint8_t>& rgba) {
        const App::LockScreenHitAreas& areas = app_.lockScreenHitAreas;
        // The opaque backdrop in the scheme's background everywhere outside the card.
        EXPECT_TRUE(near(at(rgba, 3, 3), rgb(ui::GetColorScheme().background), 6));
        EXPECT_TRUE(near(at(rgba, kWidth - 3, kHeight - 3), rgb(ui::GetColorScheme().background), 6));
        // The Unlock button centred under the input.
        EXPECT_NEAR((areas.buttonMin.x + areas.buttonMax.x) * 0.5f, kWidth * 0.5f, 1.0f);
        EXPECT_NEAR(areas.inputMax.x - areas.inputMin.x, 320.0f, 1.0f);
        EXPECT_LT(areas.inputMax.y, areas.buttonMin.y);
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    test::GlTestWindow window_;
    App app_;
};

TEST_F(LockScreenGui, PassphraseMode) {
    app_.unlockErrorText = "Incorrect passphrase";
    app_.unlockErrorTimer = 100.0f;
    std::strcpy(app_.lockPassphraseInput, "hunter2 hunter2");
    const std::vector<std::uint8_t> rgba = shoot("lock-screen.png");
    checkCommonParts(rgba);
    EXPECT_EQ(app_.lockScreenHitAreas.modeLinkMax.x, 0.0f) << "no vault, no mode line";
    const App::LockScreenHitAreas& areas = app_.lockScreenHitAreas;
    // The enabled button filled with the primary colour.
    const float buttonArea = (areas.buttonMax.x - areas.buttonMin.x) * (areas.buttonMax.y - areas.buttonMin.y);
    EXPECT_GT(countNear(rgba, areas.buttonMin, areas.buttonMax, rgb(ui::GetColorScheme().primary), 40),
              buttonArea / 2);
    // The error line in the error colour between input and button.
    EXPECT_GT(countNear(rgba, ImVec2(areas.inputMin.x, areas.inputMax.y), ImVec2(areas.inputMax.x, areas.buttonMin.y),
                        rgb(ui::GetColorScheme().error), 60),
              10);
}

TEST_F(LockScreenGui, PinModeWithALockout) {
    qt::writeFile(app_.vault->vaultPath(), "vault bytes");
    app_.unlockLockoutRemaining = 30.0f;
    std::strcpy(app_.lockPinInput, "3059");
    const std::vector<std::uint8_t> rgba = shoot("lock-screen-pin.png");
    checkCommonParts(rgba);
    const App::LockScreenHitAreas& areas = app_.lockScreenHitAreas;
    EXPECT_GT(areas.modeLinkMax.x, areas.modeLinkMin.x);
    // The link in the primary colour.
    EXPECT_GT(countNear(rgba, areas.modeLinkMin, areas.modeLinkMax, rgb(ui::GetColorScheme().primary), 60), 10);
    // The countdown above the mode line, in the warning colour.
    EXPECT_GT(countNear(rgba, ImVec2(0, areas.modeLinkMin.y - 120), ImVec2(kWidth, areas.modeLinkMin.y),
                        rgb(ui::GetColorScheme().warning), 60),
              10);
}

// A send the node turned away while locked waits for the unlock: the card
// grows to tell of it, in the warning colour, with its Cancel in the error
// colour above the input; the rest stays in place and centred.
TEST_F(LockScreenGui, AWaitingSendAndItsCancel) {
    qt::writeFile(app_.vault->vaultPath(), "vault bytes");
    App::ZSendManyRequest waiting;
    waiting.amount = 1.25;
    app_.sendsAwaitingUnlock.push_back(waiting);
    const std::vector<std::uint8_t> rgba = shoot("lock-screen-waiting-send.png");
    checkCommonParts(rgba);
    const App::LockScreenHitAreas& areas = app_.lockScreenHitAreas;
    ASSERT_GT(areas.cancelSendMax.x, areas.cancelSendMin.x);
    EXPECT_NEAR((areas.cancelSendMin.x + areas.cancelSendMax.x) * 0.5f, kWidth * 0.5f, 1.0f);
    EXPECT_LT(areas.cancelSendMax.y, areas.modeLinkMin.y);
    EXPECT_GT(countNear(rgba, areas.cancelSendMin, areas.cancelSendMax, rgb(ui::GetColorScheme().error), 60), 10);
    // The line about the send, above its Cancel, in the warning colour.
    EXPECT_GT(countNear(rgba, ImVec2(0, areas.cancelSendMin.y - 40), ImVec2(kWidth, areas.cancelSendMin.y),
                        rgb(ui::GetColorScheme().warning), 60),
              10);
    app_.sendsAwaitingUnlock.clear();
}

}  // namespace
}  // namespace quorvex
