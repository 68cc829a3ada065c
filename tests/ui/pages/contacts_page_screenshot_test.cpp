// The contacts page in its cards view with a badge, an icon and a picture
// avatar, on a real OpenGL context (Xvfb + llvmpipe) with the wallet's fonts,
// theme and the shell's textures. Saved as contacts_cards.png (and the list
// and table views beside it, and contacts_loading.png while the book is
// read) in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "../../main/gl_shot_save.h"
#include "address_book_gate.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "main/textures.h"
#include "ui/pages/contacts/contact_avatars.h"
#include "ui/pages/contacts/contacts_page.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1000;
constexpr int kHeight = 640;

// A 64 x 64 picture: a warm diagonal gradient with a light disc in the middle.
void writePicture(const std::string& path) {
    std::vector<unsigned char> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &px[(y * 64 + x) * 4];
            const int dx = x - 32, dy = y - 32;
            const bool disc = dx * dx + dy * dy < 14 * 14;
            p[0] = static_cast<unsigned char>(disc ? 250 : 200 + x / 2);
            p[1] = static_cast<unsigned char>(disc ? 240 : 60 + y * 2);
            p[2] = static_cast<unsigned char>(disc ? 200 : 90);
            p[3] = 255;
        }
    }
    ASSERT_NE(stbi_write_png(path.c_str(), 64, 64, 4, px.data(), 64 * 4), 0);
}

class ContactsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "contacts page"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::InstallWidgetTextureHooks();
        ui::resetContactsPage();
        std::filesystem::create_directories(ui::contactAvatarFolder());
        writePicture(ui::contactAvatarFolder() + "/sunset-1f258f65.png");
        app.settings = std::make_unique<Settings>();
        app.addressBook.savesHeld = true;
        app.addressBook.entries = {
            {"Alice Moreau", "zs1alice7xq3k9m2v8w4c6n0p5r1t7y3u9h2j4l6a8s0d2f4g6k8z0x2c4v6b8n0", "coffee club", "global",
             ""},
            {"Mining pool payouts", "t1PoolPayout4x9c2v7b1n8m3q6w5e0r7t", "weekly", "global", "icon:account_balance"},
            {"Sunset Studio", "zs1sunset0q8w7e6r5t4y3u2i1o0p9a8s7d6f5g4h3j2k1l0z9x8c7v6b5n4m3q", "prints", "global",
             "img:sunset-1f258f65.png"},
            {"Bob", "t1Bob9x8c7v6b5n4m3q2w1e0r9t8y7u6i5o4", "", "global", ""},
        };
        ui::contactsPageState().selectedIndex = 3;
    }
    void TearDown() override {
        ui::resetContactsPage();
        ui::evictAllAvatarTextures();
    }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("contacts", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderContactsTab(&app);
        ImGui::End();
    }

    std::vector<std::uint8_t> shoot(const char* name) {
        return test::renderAndSaveShot(window, 8, name, [&] { frame(); });
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(ContactsScreenshot, CardsWithBadgeIconAndPictureAvatars) {
    shoot("contacts_cards.png");
    const std::string picture = ui::contactAvatarFolder() + "/sunset-1f258f65.png";
    ASSERT_TRUE(ui::avatarTextureCached(picture));
    const ui::AvatarTexture* tex = ui::getAvatarTexture(picture);
    ASSERT_NE(tex, nullptr) << "the picture decoded and uploaded";
    EXPECT_EQ(tex->width, 64);

    // The picture's light disc shows in the Sunset row's avatar.
    const ui::ContactsLayout& l = ui::lastContactsLayout();
    const auto rgba = window.readBackBuffer();
    bool found = false;
    for (const auto& row : l.rows) {
        if (row.index != 2) continue;
        found = true;
        const float r = 15.0f;
        const int cx = static_cast<int>(row.min.x + 12.0f + r);
        const int cy = static_cast<int>((row.min.y + row.max.y) * 0.5f);
        const test::Pixel p = test::pixelAt(rgba, kWidth, cx, cy);
        EXPECT_GT(p.r, 200) << "the disc";
        EXPECT_GT(p.g, 200);
    }
    EXPECT_TRUE(found);

    app.settings->contacts_view_mode = ui::ContactsList;
    app.settings->contacts_avatar_shape = ui::AvatarLeftTab;
    shoot("contacts_list.png");
    app.settings->contacts_view_mode = ui::ContactsTable;
    app.settings->contacts_avatar_shape = ui::AvatarSquare;
    shoot("contacts_table.png");
}

// While the book is read on its worker (held here), the page says so in its
// empty state and its count line.
TEST_F(ContactsScreenshot, WhileTheBookLoads) {
    app.addressBook.entries.clear();
    ui::contactsPageState().selectedIndex = -1;
    test::AddressBookGate gate("load");
    app.addressBook.loadInBackground();
    ASSERT_TRUE(gate.waitUntilHeld());
    shoot("contacts_loading.png");
    EXPECT_TRUE(ui::lastContactsLayout().emptyState);
}

}  // namespace
