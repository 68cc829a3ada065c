// The encrypt dialog (form with a typed passphrase and its strength bar, and
// its PIN step), the set-PIN dialog, the check in front of a secret and the
// seed backup that follows a decryption on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts and the "dark" theme. Saved as PNGs in
// the test's HOME (or QUORVEX_ENCRYPT_SHOT_DIR) for a person to look at, and
// checked for their strength bar, card and controls.
#include "app/app.h"

#include "../main/gl_test_window.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "i18n/i18n.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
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

constexpr int kWidth = 760;
constexpr int kHeight = 640;

class EncryptScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "encrypt")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        const char* source = std::getenv("QUORVEX_SOURCE_DIR");
        ASSERT_TRUE(source && *source);
        ui::UISchema& schema = ui::UISchema::instance();
        ASSERT_TRUE(schema.loadFromString(std::string(ui::builtinUiSchemaText()), "embedded"));
        ASSERT_TRUE(schema.mergeOverlay((fs::path(source) / "res/themes/dark.toml").string()));
        GLint maxTexture = 0;
        window_.gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        ui::Typography::instance().setMaxTextureSize(maxTexture);
        ASSERT_TRUE(ui::Typography::instance().load(ImGui::GetIO(), 1.0f));
        ui::applyColorsToImGui(schema);
        ui::Layout::refreshTokens();
        ui::detail::ResetOverlayState();
        app_.settings = std::make_unique<Settings>();
    }

    std::vector<std::uint8_t> shoot(const char* name) {
        auto ui = [&] {
            const ImU32 background = ui::GetColorScheme().background;
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), background);
            app_.renderSeedBackupDialog();
            app_.renderSecretGate();
            app_.renderEncryptWalletDialog();
            app_.renderPinDialogs();
            ui::NotificationManager::instance().render();
        };
        for (int i = 0; i < 8; ++i) window_.render(ui);
        std::vector<std::uint8_t> rgba = window_.readBackBuffer();
        std::string dir = home_;
        if (const char* env = std::getenv("QUORVEX_ENCRYPT_SHOT_DIR"); env && *env) dir = env;
        const std::string shot = (fs::path(dir) / name).string();
        EXPECT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "encrypt: " << shot << "\n";
        return rgba;
    }

    // Pixels close to the strength bar's Fair colour (1.0, 0.7, 0.3).
    static int fairPixels(const std::vector<std::uint8_t>& rgba) {
        int n = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            if (rgba[i] > 230 && rgba[i + 1] > 160 && rgba[i + 1] < 200 && rgba[i + 2] > 60 && rgba[i + 2] < 100) ++n;
        }
        return n;
    }

    std::string home_ = std::getenv("HOME") ? std::getenv("HOME") : ".";
    test::GlTestWindow window_;
    App app_;
};

TEST_F(EncryptScreenshot, EncryptDialogWithItsStrengthBar) {
    app_.encryptDialogOpen = true;
    app_.encryptDialogStep = 0;
    std::strcpy(app_.encryptPassInput, "abcdefg123");  // Fair
    std::strcpy(app_.encryptConfirmInput, "abcdefg123");
    const auto rgba = shoot("encrypt-dialog.png");
    EXPECT_GT(fairPixels(rgba), 100) << "the strength bar's fill";
}

TEST_F(EncryptScreenshot, PinSetupDialog) {
    app_.pinSetupDialogOpen = true;
    const auto rgba = shoot("pin-setup.png");
    EXPECT_EQ(fairPixels(rgba), 0);
    // The dialog's card differs from the plain background somewhere mid-window.
    const std::size_t mid = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
    const std::size_t corner = (static_cast<std::size_t>(5) * kWidth + 5) * 4;
    EXPECT_NE(rgba[mid] + rgba[mid + 1] + rgba[mid + 2], rgba[corner] + rgba[corner + 1] + rgba[corner + 2]);
}

// With a PIN vault the change-passphrase dialog asks for the current PIN too.
TEST_F(EncryptScreenshot, ChangePassphraseDialogWithThePinField) {
    app_.vault = std::make_unique<SecureVault>("wallet.dat");
    fs::create_directories(fs::path(app_.vault->vaultPath()).parent_path());
    test::writeFile(app_.vault->vaultPath(), std::string(80, '\x01'));  // only its presence counts here
    std::vector<std::string> items;
    app_.securityDialogItemObserver = [&](const char* name) { items.emplace_back(name); };
    app_.changePassDialogOpen = true;
    std::strcpy(app_.changeOldInput, "tumbled orchard lantern");
    std::strcpy(app_.changePinInput, "3059");
    shoot("change-passphrase-pin.png");
    EXPECT_NE(std::find(items.begin(), items.end(), "chg_pin"), items.end());
}

TEST_F(EncryptScreenshot, PinStepAfterEncryption) {
    std::vector<std::string> items;
    app_.securityDialogItemObserver = [&](const char* name) { items.emplace_back(name); };
    app_.encryptDialogOpen = true;
    app_.encryptDialogStep = 2;
    app_.encryptKeptPassphrase = "tumbled orchard lantern";
    std::strcpy(app_.encryptPinInput, "3059");
    shoot("encrypt-pin-step.png");
    EXPECT_NE(std::find(items.begin(), items.end(), "enc_pin_confirm"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "skip"), items.end());
}

// An encrypted wallet with a PIN: the seed phrase asks for the PIN first;
// shown after a wrong answer.
TEST_F(EncryptScreenshot, CheckInFrontOfTheSeedPhrase) {
    app_.vault = std::make_unique<SecureVault>("wallet.dat");
    fs::create_directories(fs::path(app_.vault->vaultPath()).parent_path());
    test::writeFile(app_.vault->vaultPath(), std::string(80, '\x01'));
    app_.walletState.encrypted = true;
    std::vector<std::string> items;
    app_.securityDialogItemObserver = [&](const char* name) { items.emplace_back(name); };
    app_.openSeedBackupDialog();
    app_.secretGate.error = util::tr("debug_gate_incorrect");
    app_.secretGate.errorTimer = 60.0f;
    shoot("secret-gate.png");
    EXPECT_FALSE(app_.seedBackupDialogOpen);
    EXPECT_NE(std::find(items.begin(), items.end(), "gate_secret"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "gate_error"), items.end());
}

// The check in front of a viewing key says what that key allows: seeing, not
// spending.
TEST_F(EncryptScreenshot, CheckInFrontOfAViewingKey) {
    app_.walletState.encrypted = true;
    bool opened = false;
    app_.openGuardedSecret(debug_gate::Secret::ViewingKey, [&] { opened = true; });
    shoot("secret-gate-viewing-key.png");
    EXPECT_FALSE(opened);
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), util::tr("secret_gate_viewing_warning")));
}

// After a decryption that left the wallet a new phrase: the seed backup open
// with the notice above the words, under the success toast.
TEST_F(EncryptScreenshot, SeedBackupAfterADecryptionWithANewPhrase) {
    ui::NotificationManager::instance().clearHistory();
    app_.walletState.connected = true;
    app_.walletState.encryptionStateKnown = true;
    app_.seedDialogActions.exportSeedPhrase = [](auto done) {
        done(true, false,
             "able baker charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa "
             "quebec romeo sierra tango uniform victor whiskey xray",
             "");
    };
    ui::NotificationManager::instance().success(util::tr("sec_wallet_decrypted_all_keys_imported"), 8.0f);
    app_.seedBackupNotice = util::tr("sec_decrypt_new_seed_phrase");
    app_.seedBackupDialogOpen = true;
    shoot("decrypt-new-phrase.png");
    EXPECT_FALSE(app_.seedPhrase.empty());
    // The notice and the words are on screen, not only in the App.
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), util::tr("sec_decrypt_new_seed_phrase")));
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "charlie"));
}

}  // namespace
}  // namespace quorvex
