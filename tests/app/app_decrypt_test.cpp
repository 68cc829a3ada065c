// Removing the encryption without a node: the secure delete of a plain-text
// export, the start-up sweep of exports an earlier run left behind, and the
// dialog's prompt (typing, refusals before any node call, wipes on close, no
// way out while a run is under way, and the keyboard alone).
#include "app/app.h"

#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "util/platform.h"
#include "util/settings.h"

#include "test_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

using quorvex::test::waitUntil;

bool allZero(const char* buf, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (buf[i]) return false;
    return true;
}

TEST(SecureDeleteFile, OverwritesInPlaceThenDeletes) {
    qt::TempDir dir;
    // Empty path and missing file: nothing happens, nothing throws.
    EXPECT_FALSE(App::secureDeleteFile(""));
    EXPECT_FALSE(App::secureDeleteFile((dir.path() / "missing").string()));

    const fs::path empty = dir.path() / "empty";
    qt::writeFile(empty, "");
    EXPECT_TRUE(App::secureDeleteFile(empty.string()));
    EXPECT_FALSE(fs::exists(empty));

    // A second hard link sees the same blocks: they must read as zeros, at
    // the full length (overwritten, not truncated).
    const fs::path keys = dir.path() / "corvadecryptexport1700000000";
    const fs::path link = dir.path() / "second-link";
    qt::writeFile(keys, std::string(10 * 1024, 'K'));
    ASSERT_EQ(::link(keys.c_str(), link.c_str()), 0);
    EXPECT_TRUE(App::secureDeleteFile(keys.string()));
    EXPECT_FALSE(fs::exists(keys));
    const std::string left = qt::readFile(link);
    EXPECT_EQ(left.size(), 10u * 1024u);
    EXPECT_EQ(left, std::string(10 * 1024, '\0'));
}

TEST(StalePlaintextExports, AreSweptWhenTheAppIsConstructed) {
    qt::TempDir home;
    qt::ScopedHome scopedHome(home.path());
    const fs::path node = util::Platform::getDaemonDataDir();
    fs::create_directories(node);
    qt::writeFile(node / "corvadecryptexport1700000000", "secret-extended-key-main1aaa");
    qt::writeFile(node / "corvadecryptexport1700000123", "L1bbb");
    qt::writeFile(node / "Corvadecryptexport1", "not ours: the prefix is case-sensitive");
    qt::writeFile(node / "wallet.dat", "wallet");

    qt::LogCapture log;
    { App app; }
    EXPECT_FALSE(fs::exists(node / "corvadecryptexport1700000000"));
    EXPECT_FALSE(fs::exists(node / "corvadecryptexport1700000123"));
    EXPECT_TRUE(fs::exists(node / "Corvadecryptexport1"));
    EXPECT_TRUE(fs::exists(node / "wallet.dat"));
    EXPECT_TRUE(log.containsText("[decrypt] swept stale plaintext key export: corvadecryptexport1700000000"));
    EXPECT_TRUE(log.containsText("[decrypt] swept stale plaintext key export: corvadecryptexport1700000123"));
    EXPECT_FALSE(log.containsText("L1bbb"));
}

class DecryptDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        app.settings = std::make_unique<Settings>();
        // A lane to a node that is not there: any step posted would fail.
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
    }

    void type(const char* text) {
        std::memset(app.decryptPassInput, 0, sizeof(app.decryptPassInput));
        std::strncpy(app.decryptPassInput, text, sizeof(app.decryptPassInput) - 1);
    }

    qt::TempDir home;
    qt::ScopedHome scopedHome{home.path()};
    qt::ImGuiHarness harness;
    App app;
    qt::ImGuiHarness::Ui ui = [this] { app.renderDecryptWalletDialog(); };
};

TEST_F(DecryptDialog, ALinkedOutsideWalletIsRefusedAtThePrompt) {
    app.settings->active_wallet_file = "wallet-ip-0a1b2c3d.dat";
    app.openDecryptWalletDialog();
    type("tumbled orchard lantern");
    app.startDecryptWorkflow();
    const auto& s = app.securityController.decryptState();
    EXPECT_EQ(s.status, services::DecryptWorkflowState::kPrompt);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.message, util::tr("decrypt_linked_wallet_refused"));
    EXPECT_TRUE(allZero(app.decryptPassInput, sizeof(app.decryptPassInput)));
    harness.runFrames(3, ui);
    EXPECT_EQ(app.securityController.decryptState().status, services::DecryptWorkflowState::kPrompt);
}

TEST_F(DecryptDialog, AnEmptyFieldStartsNothingAndAFailedUnlockAsksAgain) {
    app.openDecryptWalletDialog();
    harness.runFrames(2, ui);
    app.startDecryptWorkflow();
    EXPECT_EQ(app.securityController.decryptState().status, services::DecryptWorkflowState::kPrompt);
    harness.pressKey(ImGuiKey_Enter, ui);
    EXPECT_EQ(app.securityController.decryptState().status, services::DecryptWorkflowState::kPrompt);

    type("tumbled orchard lantern");
    app.startDecryptWorkflow();
    EXPECT_EQ(app.securityController.decryptState().status, services::DecryptWorkflowState::kRunning);
    EXPECT_TRUE(app.securityController.decryptState().active);
    EXPECT_TRUE(allZero(app.decryptPassInput, sizeof(app.decryptPassInput))) << "copied out, then wiped";
    // Not connected: the unlock fails and the prompt asks again.
    ASSERT_TRUE(waitUntil([&] {
        app.rpcWorker->drainResults();
        return app.securityController.decryptState().status == services::DecryptWorkflowState::kPrompt;
    }));
    EXPECT_EQ(app.securityController.decryptState().message, util::tr("sec_incorrect_passphrase_decrypt"));
}

TEST_F(DecryptDialog, ARunningWorkflowCannotBeDismissedAndAClosedDialogKeepsNoText) {
    App::showDecryptRunning(app);
    harness.runFrames(2, ui);
    // A click on the scrim, outside the card, and Escape.
    harness.click(ImVec2(4.0f, 4.0f), ui);
    harness.pressKey(ImGuiKey_Escape, ui);
    EXPECT_TRUE(app.decryptDialogOpen);

    app.openDecryptWalletDialog();
    harness.runFrame(ui);
    type("typed then closed");
    app.decryptDialogOpen = false;
    harness.runFrame(ui);
    EXPECT_TRUE(allZero(app.decryptPassInput, sizeof(app.decryptPassInput)));
    // Whatever lands in the buffer while closed is gone by the next frame.
    type("stray");
    harness.runFrame(ui);
    EXPECT_TRUE(allZero(app.decryptPassInput, sizeof(app.decryptPassInput)));
}

TEST_F(DecryptDialog, TheKeyboardAloneStartsTheRunAndAFailureHandsTheFieldBackTheKeys) {
    app.openDecryptWalletDialog();
    harness.runFrames(4, ui);
    harness.pressKey(ImGuiKey_Enter, ui);  // empty: nothing, and the field keeps the keys
    EXPECT_EQ(app.securityController.decryptState().status, services::DecryptWorkflowState::kPrompt);
    harness.runFrames(2, ui);
    harness.typeText("tumbled orchard lantern", ui);
    harness.pressKey(ImGuiKey_Enter, ui);
    EXPECT_EQ(app.securityController.decryptState().status, services::DecryptWorkflowState::kRunning);
    ASSERT_TRUE(waitUntil([&] {
        app.rpcWorker->drainResults();
        harness.runFrame(ui);
        return app.securityController.decryptState().status == services::DecryptWorkflowState::kPrompt;
    }));
    harness.runFrames(4, ui);
    harness.typeText("second try", ui);
    harness.runFrame(ui);
    EXPECT_STREQ(app.decryptPassInput, "second try");
    // Escape closes the prompt and the field is wiped.
    harness.pressKey(ImGuiKey_Escape, ui);
    harness.runFrame(ui);
    EXPECT_FALSE(app.decryptDialogOpen);
    EXPECT_TRUE(allZero(app.decryptPassInput, sizeof(app.decryptPassInput)));
}

}  // namespace
}  // namespace quorvex
