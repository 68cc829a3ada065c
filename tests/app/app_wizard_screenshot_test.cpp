// The first-run wizard on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme: the Appearance step at 1280x800 as
// wizard_appearance.png, a 900x560 window scrolled by the wheel as
// wizard_scrolled.png, and the Bootstrap offer, the external-node warning and
// the Encryption form as wizard_bootstrap_offer.png,
// wizard_bootstrap_external.png and wizard_encryption.png, all in the test's
// HOME for a person to look at.
#include "app/app.h"

#include "../main/gl_wallet_look.h"
#include "../ui/pages/dialog_shot_support.h"
#include "app/first_run_wizard_state.h"
#include "test_support.h"
#include "ui/widgets/secret_input.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

// Reads back the frame last rendered into the back buffer and writes it as a four-channel PNG. The
// row stride is width * 4 bytes, so a 1280-wide shot has 5120 bytes per row. stbi_write_png
// returns 0 on failure, which fails the test here.
void shoot(test::GlTestWindow& window, App& app, int width, int height, const std::string& path) {
    const std::vector<std::uint8_t> rgba = window.readBackBuffer();
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
    // Prints the path so a person can find the image after the run.
    std::cout << "wizard: " << path << "\n";
    (void)app;
}

TEST(WizardScreenshot, Appearance) {
    constexpr int kWidth = 1280;
    constexpr int kHeight = 800;
    // The path is worked out before ScopedHome swaps HOME below.
    const std::string path = test::screenshotPath("wizard_appearance.png", "QUORVEX_WIZARD_SHOT");
    test::GlTestWindow window;
    // A machine without an OpenGL 3.3 core context skips this test rather than failing it.
    if (!window.open(kWidth, kHeight, "wizard")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    // Fonts and theme must be loaded before the first frame, or the shot shows the default look.
    ASSERT_TRUE(test::loadWalletLook(window));
    test::TempDir home;
    test::ScopedHome scopedHome(home.path());

    App app;
    app.settings = std::make_unique<Settings>();
    // Starts the wizard straight at the Appearance step.
    app.wizardPhase = WizardPhase::Appearance;
    // Six frames let ImGui settle sizes that it measures in one frame and uses in the next. The
    // rects checked below come from the last of these frames.
    for (int i = 0; i < 6; ++i) {
        window.render([&] {
            test::drawShotBackdrop(kWidth, kHeight);
            app.renderFirstRunWizard();
        });
    }
    // The image is written before the layout checks, so it exists even when a check fails.
    shoot(window, app, kWidth, kHeight, path);
    // Every control of the step was laid out inside the window.
    for (const char* id : {"##wiz_theme", "##wiz_layout", "##wiz_lang", "##wiz_lowspec", "##wiz_blur", "##wiz_fx",
                           "##wiz_ui_opacity", "##wiz_scanline", "wiz_continue"}) {
        // Each id must have a recorded rect. The pair is (min, max), so second.y is the control's
        // bottom edge, and that edge must lie above the window's bottom.
        ASSERT_TRUE(app.wizardControlRects.count(id)) << id;
        EXPECT_LT(app.wizardControlRects[id].second.y, static_cast<float>(kHeight)) << id;
    }
}

TEST(WizardScreenshot, ScrolledInASmallWindow) {
    constexpr int kWidth = 900;
    constexpr int kHeight = 560;
    // Unlike the Appearance shot, no second argument is passed here.
    const std::string path = test::screenshotPath("wizard_scrolled.png");
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "wizard")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    test::TempDir home;
    test::ScopedHome scopedHome(home.path());

    App app;
    app.settings = std::make_unique<Settings>();
    app.wizardPhase = WizardPhase::Appearance;
    auto frame = [&] {
        window.render([&] {
            test::drawShotBackdrop(kWidth, kHeight);
            app.renderFirstRunWizard();
        });
    };
    // The warm-up frames let the wizard measure contentHeight before it is read.
    for (int i = 0; i < 4; ++i) frame();
    // The wizard state is process-wide, so it is read through firstRunWizardState() and not
    // through the App.
    const float content = firstRunWizardState().contentHeight;
    // Precondition: the content must be taller than 560 px, or there is nothing to scroll.
    ASSERT_GT(content, static_cast<float>(kHeight)) << "the content overflows the small window";
    for (int i = 0; i < 3; ++i) {
        // The mouse is placed over the window centre so the wheel reaches the wizard. In ImGui a
        // negative vertical wheel value scrolls down, one notch per frame.
        ImGui::GetIO().AddMousePosEvent(kWidth * 0.5f, kHeight * 0.5f);
        ImGui::GetIO().AddMouseWheelEvent(0.0f, -1.0f);
        frame();
    }
    // Frames without input let the offset settle before it is checked.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_GT(firstRunWizardState().scrollOffset, 0.0f);
    // The upper bound is the largest offset that still fills the window; for example, content of
    // 900 px gives 900 - 560 = 340.
    EXPECT_LE(firstRunWizardState().scrollOffset, content - kHeight);
    shoot(window, app, kWidth, kHeight, path);
}

TEST(WizardScreenshot, BootstrapAndEncryptionSteps) {
    constexpr int kWidth = 1280;
    constexpr int kHeight = 860;
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "wizard")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    struct Shot {
        const char* file;
        WizardPhase phase;
        bool external;
        std::string path;  // in the test's own HOME
    };
    // The two BootstrapOffer shots differ only in the external-node flag.
    Shot shots[] = {
        {"wizard_bootstrap_offer.png", WizardPhase::BootstrapOffer, false, {}},
        {"wizard_bootstrap_external.png", WizardPhase::BootstrapOffer, true, {}},
        {"wizard_encryption.png", WizardPhase::Encryption, false, {}},
    };
    // The paths are worked out before ScopedHome replaces HOME.
    for (Shot& shot : shots) shot.path = test::screenshotPath(shot.file);
    test::TempDir home;
    test::ScopedHome scopedHome(home.path());
    for (const Shot& shot : shots) {
        // The wizard state is a single process-wide object, so each shot sets the fields it
        // depends on instead of inheriting them from the previous shot or test.
        FirstRunWizardState& st = firstRunWizardState();
        st.lastExternalCheck = 1e12;  // the shot shows the state set here, no port check
        // Whether the external-node warning is drawn is decided by this flag alone.
        st.externalNodeDetected = shot.external;
        st.nodeStartRequested = true;  // and starts no node
        // Zeroing the measured heights keeps the previous shot's layout from sizing this one.
        st.bootstrapCardMinHeight = 0.0f;
        st.contentHeight = 0.0f;
        // Each shot gets a fresh App with default settings.
        App app;
        app.settings = std::make_unique<Settings>();
        app.useEmbeddedDaemon = false;
        app.wizardPhase = shot.phase;
        // Both passphrase fields hold the same text, so the Encryption form is shown filled and
        // matching. snprintf truncates to the buffer and always ends it with a nul.
        std::snprintf(app.encryptPassInput, sizeof app.encryptPassInput, "%s", "correct horse");
        std::snprintf(app.encryptConfirmInput, sizeof app.encryptConfirmInput, "%s", "correct horse");
        for (int i = 0; i < 6; ++i) {
            window.render([&] {
                test::drawShotBackdrop(kWidth, kHeight);
                app.renderFirstRunWizard();
            });
        }
        shoot(window, app, kWidth, kHeight, shot.path);
        // Rendering alone, with no input, must not move the wizard to another step.
        EXPECT_EQ(app.wizardPhase, shot.phase) << shot.file;
        // Every recorded control's bottom edge must lie inside the 860 px window, whatever the
        // step.
        for (const auto& [id, rect] : app.wizardControlRects) {
            EXPECT_LT(rect.second.y, static_cast<float>(kHeight)) << shot.file << " " << id;
        }
        // The passphrase buffers are wiped after each shot.
        ui::WipeSecretInput(app.encryptPassInput, sizeof app.encryptPassInput);
        ui::WipeSecretInput(app.encryptConfirmInput, sizeof app.encryptConfirmInput);
    }
    // The flag is reset so later tests in the same process do not see an external node.
    firstRunWizardState().externalNodeDetected = false;
}

}  // namespace
}  // namespace quorvex
