// The key dialogs on a real OpenGL context (Xvfb + llvmpipe) with the wallet's
// fonts, theme and the shell's textures: a revealed shielded key with its QR
// code, and the export-all-keys dialog after a complete export. Saved as
// key-export-dialog.png and export-all-keys.png in the test's HOME for a
// person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "../../main/gl_shot_save.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "main/textures.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/dialogs/key_export_dialog.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

const std::string kZ = "zs1qv8exampleshieldedpaymentaddress0f3k9xw7m2d5c8hq4tn6yl0ra3se9vu2jkp7abcdefg";

// Shaped like a shielded spending key; no wallet ever held it.
std::string demoKey() {
    static const char kLetters[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    std::string key = "secret-extended-key-main1";
    for (int i = 0; i < 260; ++i) key += kLetters[(i * 11 + i / 3) % 32];
    return key;
}

class KeyExportScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "key dialogs")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::InstallWidgetTextureHooks();
        app.walletState.connected = true;
    }
    void TearDown() override {
        ui::KeyExportDialog::close();
        ui::ExportAllKeysDialog::close();
        for (int i = 0; i < 2; ++i) window.render([] {});
        ui::SetTextureHooks({});
    }
    std::vector<std::uint8_t> shoot(const char* name) {
        const auto frame = [&] {
            test::drawShotBackdrop(kWidth, kHeight);
            ui::KeyExportDialog::render(&app);
            ui::ExportAllKeysDialog::render(&app);
        };
        return test::renderAndSaveShot(window, 10, name, frame);
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(KeyExportScreenshot, RevealedKeyWithQr) {
    ui::KeyExportDialog::show(kZ, 0);
    std::string key = demoKey();
    ui::KeyExportDialog::applyFetchResult(ui::KeyExportDialog::currentFetch(), key, "");
    ui::KeyExportDialog::setRevealed(true);
    const std::vector<std::uint8_t> rgba = shoot("key-export-dialog.png");
    EXPECT_NE(ui::KeyExportDialog::qrTexture(), ImTextureID_Invalid);
    // The QR code's white square stands right of the key box.
    const auto& hits = ui::KeyExportDialog::hitAreas();
    const int row = static_cast<int>((hits.keyMin.y + hits.keyMax.y) * 0.5f);
    int white = 0;
    for (int x = static_cast<int>(hits.keyMax.x); x < kWidth; ++x) {
        if (test::shotLuma(rgba, kWidth, x, row) > 240) ++white;
    }
    EXPECT_GT(white, 40);
}

TEST_F(KeyExportScreenshot, ExportAllKeysAfterACompleteExport) {
    ui::ExportAllKeysDialog::show();
    ui::ExportAllKeysDialog::Outcome outcome;
    outcome.exported = 5;
    outcome.total = 5;
    outcome.written = true;
    // A path of fixed length, so the card's width does not follow the test's scratch home.
    outcome.path = std::string("/media/alice/backup-drive/Corvalune/") + ui::ExportAllKeysDialog::fileName();
    ui::ExportAllKeysDialog::applyOutcome(outcome);
    ui::NotificationManager::instance().clearHistory();
    const std::vector<std::uint8_t> rgba = shoot("export-all-keys.png");
    // The path box spans about the dialog's width.
    const auto& hits = ui::ExportAllKeysDialog::hitAreas();
    const int row = static_cast<int>((hits.pathMin.y + hits.pathMax.y) * 0.5f);
    const int box = test::middleRowCardWidth(rgba, kWidth, kHeight, row);
    EXPECT_GT(box, 400);
    EXPECT_LE(box, 640);
}

}  // namespace
