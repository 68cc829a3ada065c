// The contact editor on its Image tab with two imported pictures, one of
// them chosen, over the contacts page, on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts, theme and the shell's textures. Saved as
// contact_editor_image.png (and the Icon tab as contact_editor_icon.png) in
// the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "main/textures.h"
#include "ui/pages/contacts/contact_avatars.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/contacts/contacts_page.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

// The window and the page's render area share this size, so the read-back buffer maps one to one
// onto the saved PNG.
constexpr int kWidth = 1100;
constexpr int kHeight = 800;

// A 48 x 48 picture in two colours split along the diagonal.
void writePicture(const std::string& path, unsigned char r, unsigned char g, unsigned char b) {
    // RGBA, four bytes per pixel. Pixels with x > y take the full colour and the rest take half of
    // it, so every picture shows a visible diagonal split.
    std::vector<unsigned char> px(48 * 48 * 4);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            unsigned char* p = &px[(y * 48 + x) * 4];
            const bool upper = x > y;
            p[0] = upper ? r : static_cast<unsigned char>(r / 2);
            p[1] = upper ? g : static_cast<unsigned char>(g / 2);
            p[2] = upper ? b : static_cast<unsigned char>(b / 2);
            p[3] = 255;
        }
    }
    ASSERT_NE(stbi_write_png(path.c_str(), 48, 48, 4, px.data(), 48 * 4), 0);
}

class ContactEditorScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping instead of failing lets the suite pass on machines that cannot create the
        // context.
        if (!window.open(kWidth, kHeight, "contact editor"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::InstallWidgetTextureHooks();
        ui::resetContactsPage();
        // Emptied first so that only the two pictures written below show up in the editor's list.
        std::filesystem::remove_all(ui::contactAvatarFolder());
        std::filesystem::create_directories(ui::contactAvatarFolder());
        writePicture(ui::contactAvatarFolder() + "/lagoon-0a1b2c3d.png", 40, 170, 220);
        writePicture(ui::contactAvatarFolder() + "/sunset-1f258f65.png", 240, 120, 60);
        app.settings = std::make_unique<Settings>();
        app.addressBook.savesHeld = true;
        app.addressBook.entries = {
            {"QRVX pool payout address", "zs1demo7xq3k9m2v8w4c6n0p5r1t7y3u9h2j4l6a8s0d2f4g6k8z0x2c4v6b8n0m2q4wer",
             "", "global", ""},
        };
        app.settings->contacts_view_mode = ui::ContactsList;
    }
    void TearDown() override {
        // Page, demo and texture state are globals, so they are reset here to keep them out of the
        // next test.
        ui::resetContactsDemo();
        ui::resetContactsPage();
        ui::evictAllAvatarTextures();
    }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("contacts", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderContactsTab(&app);
        ImGui::End();
    }

    void shoot(const char* name) {
        // Several frames are rendered before the read-back, so state the page builds over frames,
        // such as loaded textures, is in place.
        for (int i = 0; i < 10; ++i) window.render([&] { frame(); });
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = test::screenshotPath(name);
        EXPECT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << name << ": " << path << "\n";
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(ContactEditorScreenshot, ImageTabWithAChosenPicture) {
    ui::fillContactsDemo(2);
    ui::contactEditorState().avatarSpec = "img:sunset-1f258f65.png";
    shoot("contact_editor_image.png");
    // Checked after shooting, because the file list and the texture are filled while frames
    // render.
    EXPECT_EQ(ui::contactEditorState().avatarFiles.size(), 2u);
    EXPECT_NE(ui::getAvatarTexture(ui::contactAvatarFolder() + "/sunset-1f258f65.png"), nullptr);

    ui::fillContactsDemo(1);
    shoot("contact_editor_icon.png");
    ui::fillContactsDemo(0);
    shoot("contact_editor_badge.png");
}

}  // namespace
