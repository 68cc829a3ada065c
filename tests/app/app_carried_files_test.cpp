// What the App takes from the files carried in the program: the node update
// prompt and the images decoded straight from memory. Linked with the small
// test set of carried files.
#include "app/app.h"
#include "daemon/embedded_resources.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/shipped_images.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/ui_schema.h"
#include "updates/installed_updates.h"
#include "util/settings.h"
#include "util/sha256_hex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace res = EmbeddedResources;

// Fixture for the carried-file checks: each test gets its own temporary home folder, the size of
// the node carried in the program, and an App that has settings.
class CarriedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the home folder at the temporary root until the fixture is destroyed.
        home_ = std::make_unique<test::ScopedHome>(root.path());
        // The update-prompt cases are all offsets of the carried node's size, so a build without a
        // carried node cannot run them.
        ASSERT_TRUE(res::getBundledDaemonInfo().available);
        carriedSize = res::getBundledDaemonInfo().size;
        app.settings = std::make_unique<Settings>();
    }
    // Writes a node file made of `size` '#' bytes where the App looks for its node, so only its
    // size (and its digest, for the record cases) differs between cases.
    void installNode(std::uint64_t size) {
        const fs::path p = fs::path(res::getDaemonDirectory()) / res::kDaemonName;
        fs::create_directories(p.parent_path());
        test::writeFile(p, std::string(size, '#'));
    }

    // Image decoding that records the bytes it was given.
    void decodeInto(std::string& decoded) {
        // Replaces texture decoding: keeps a copy of the bytes it is handed and reports a 1x1
        // texture with id 1, so a test can check both which image was decoded and that a texture
        // was set; the caller's string must stay alive while this loader is installed.
        app.textures.loadFromMemory = [&decoded](const void* data, std::size_t size, ImTextureID& t, int& w, int& h) {
            decoded.assign(static_cast<const char*>(data), size);
            t = 1;
            w = h = 1;
            return true;
        };
    }

    test::TempDir root;
    std::uint64_t carriedSize = 0;
    App app;

private:
    std::unique_ptr<test::ScopedHome> home_;
};

// Table of cases for checkBundledDaemonUpdate: each sets up the installed node, the size already
// offered, demo mode, settings and the updaters' record, then checks whether the prompt opens.
TEST_F(CarriedFiles, NodeUpdatePromptRule) {
    // What the updaters' record says of the installed node.
    enum class Record { None, ThisFile, AnotherFile };
    struct Case {
        const char* name;
        // A negative size writes no node file at all.
        std::int64_t installed;  // -1: none installed
        // The carried size the user was already offered; only an offer of exactly the carried size
        // suppresses the prompt, as the c versus c + 1 cases show.
        std::int64_t promptedSize;
        bool demo;
        bool settings;
        bool prompt;
        Record record = Record::None;
    };
    // Sizes are written relative to the carried size c: an installed node of c + 10 differs from
    // c, so a prompt is due unless another row of the case suppresses it.
    const auto c = static_cast<std::int64_t>(carriedSize);
    const Case cases[] = {
        {"other size", c + 10, 0, false, true, true},
        {"same size", c, 0, false, true, false},
        {"this size was offered before", c + 10, c, false, true, false},
        {"an older offer does not count", c + 10, c + 1, false, true, true},
        {"nothing installed", -1, 0, false, true, false},
        {"demo data installed", c + 10, 0, true, true, false},
        {"no settings", c + 10, 0, false, false, false},
        // A node update the user installed is not offered a downgrade.
        {"a recorded update", c + 10, 0, false, true, false, Record::ThisFile},
        {"a record of another file", c + 10, 0, false, true, true, Record::AnotherFile},
    };
    for (const auto& k : cases) {
        // Each case starts from an empty daemon folder so an earlier case's node file or update
        // record cannot leak into it.
        fs::remove_all(res::getDaemonDirectory());
        if (k.installed >= 0) installNode(static_cast<std::uint64_t>(k.installed));
        if (k.record != Record::None) {
            const std::string node = res::getDaemonDirectory() + "/" + res::kDaemonName;
            // ThisFile records the installed node's own digest, which marks it as an update the
            // user installed; AnotherFile records the digest of five unrelated bytes, which
            // matches no installed file, so the prompt still opens.
            const std::string digest =
                k.record == Record::ThisFile ? util::sha256OfFile(node) : util::sha256FileHex("other", 5);
            util::installed_updates::write(res::getDaemonDirectory(), {{res::kDaemonName, {digest, "v1.0.5", false}}});
        }
        // Clears the prompt's outputs so each expectation reflects only this case's call.
        app.daemonUpdatePromptOpen = false;
        app.daemonUpdateBundledSize = 0;
        app.sweepDemoActive = k.demo;
        if (k.settings) {
            app.settings = std::make_unique<Settings>();
            app.settings->daemon_update_prompted_size = k.promptedSize;
        } else {
            app.settings.reset();
        }
        app.checkBundledDaemonUpdate();
        EXPECT_EQ(app.daemonUpdatePromptOpen, k.prompt) << k.name;
        // The carried size is handed to the prompt only when it opens; otherwise it stays 0.
        EXPECT_EQ(app.daemonUpdateBundledSize, k.prompt ? carriedSize : 0u) << k.name;
    }
}

// The background path's folder is not used: the file name alone picks the bytes carried in the
// program, and a name with nothing carried decodes nothing and leaves no texture.
TEST_F(CarriedFiles, ImagesComeFromTheProgramByDefault) {
    std::string decoded;
    decodeInto(decoded);
    app.loadThemeBackground("/any/folder/dark_bg.png");
    EXPECT_EQ(decoded, "image stand-in: dark_bg.png\n");
    EXPECT_EQ(app.themeBackgroundTexture, ImTextureID{1});

    decoded.clear();
    app.loadThemeBackground("/any/folder/not_carried.png");
    EXPECT_TRUE(decoded.empty());
    EXPECT_EQ(app.themeBackgroundTexture, ImTextureID_Invalid);
}

// No image folder beside the program: the carried images stand in for it,
// in either background mode and for every theme (jade has no gradient of its
// own and takes the dark one).
TEST_F(CarriedFiles, EveryThemeHasABackgroundInBothModes) {
    test::ImGuiHarness imgui;
    test::TempDir prog;
    // An empty program folder, so there is no image folder beside the program and every background
    // must come from the carried images.
    ui::SkinManager::setProgramDirOverride(prog.str());
    ui::SkinManager::setBundledThemeWriters({res::updateStaleBundledThemes, res::extractBundledThemes});
    ui::SetShippedImageSource(&App::carriedImage);
    ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));

    std::string decoded;
    decodeInto(decoded);
    // Textures here are only ids, so releasing one does nothing.
    app.textures.release = [](ImTextureID) {};
    // Each skin switch then calls loadThemeBackground with that skin's background, so every
    // setActiveSkin below runs a decode into `decoded`.
    app.skinImageHook.install([this](const std::string& bg, const std::string&) { app.loadThemeBackground(bg); });

    ui::SkinManager& skins = ui::SkinManager::instance();
    skins.refresh();
    // The theme count this test set is linked with; a different count means the carried themes
    // were not all written.
    ASSERT_EQ(skins.skins().size(), 10u);
    for (const bool gradient : {false, true}) {
        skins.setGradientMode(gradient);
        for (const ui::SkinInfo& skin : std::vector<ui::SkinInfo>(skins.skins())) {
            SCOPED_TRACE(skin.id + (gradient ? " gradient" : " texture"));
            decoded.clear();
            ASSERT_TRUE(skins.setActiveSkin(skin.id));
            EXPECT_NE(app.themeBackgroundTexture, ImTextureID_Invalid);
            // The decoded bytes must start with the prefix shared by every carried image in this
            // set, which proves they came from memory and not from a file.
            ASSERT_EQ(decoded.rfind("image stand-in: ", 0), 0u) << decoded;
            // Gradient mode must pick a file with "gradient" in its name and texture mode one
            // without.
            EXPECT_EQ(decoded.find("gradient") != std::string::npos, gradient) << decoded;
            if (gradient && skin.id == "jade") {
                EXPECT_EQ(decoded, "image stand-in: dark_gradient.png\n");
            }
        }
    }
    // Resets the process-wide overrides so later tests see the defaults.
    app.skinImageHook.uninstall();
    ui::SetShippedImageSource({});
    ui::SkinManager::setBundledThemeWriters({});
    ui::SkinManager::setProgramDirOverride("");
}

}  // namespace
}  // namespace quorvex
