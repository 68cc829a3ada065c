// The encrypt, change-passphrase and PIN dialogs in a headless ImGui with a
// stand-in node and a worker the test runs by hand: which buttons a form
// allows, what a click sends and wipes, the results' texts and flags, that
// the kept passphrase is zero before its memory goes back, and that every
// form is filled and sent with the keyboard alone.
#include "app/app.h"
#include "app/encrypt_tasks.h"

#include "../rpc/test_node.h"
#include "app_wipe_alloc.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using json = nlohmann::json;

// The node accepts this passphrase until a test reassigns acceptedPassphrase; until then
// kNewPassphrase is the wrong one, so a form sent with it gets the node's -14 error.
constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kNewPassphrase = "marble quarry whisper";

// Checks all n bytes, not just up to the terminator, so a buffer cleared only at its first byte
// still fails: "1234" with only index 0 zeroed keeps '2' at index 1 and returns false.
bool allZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Lets unsigned byte buffers go through the same byte-by-byte loop.
bool allZero(const unsigned char* p, std::size_t n) { return allZero(reinterpret_cast<const char*>(p), n); }

// Exact match against the whole notification history; SetUp and the table-driven loops clear that
// history, so a hit comes from the current test or case, and a message with anything added or
// missing does not count.
bool hasToast(const std::string& message) {
    for (const auto& e : ui::NotificationManager::instance().history()) {
        if (e.message == message) return true;
    }
    return false;
}

// Each test gets a fresh App, node, harness and scratch HOME; no test shares state with another
// except the singletons, which SetUp resets.
class SecurityDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialogs are drawn from the UI schema, so it has to be loaded before any frame;
        // ASSERT here ends SetUp and the test body does not run.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::NotificationManager::instance().clearHistory();
        ui::detail::ResetOverlayState();
        app.settings = std::make_unique<Settings>();
        // A vault exists from the start; the wrong-passphrase PIN test checks that its vaultPath
        // file is never written, and a test that resets it sees the "Internal error" path.
        app.vault = std::make_unique<SecureVault>("wallet.dat");
        app.useEmbeddedDaemon = false;  // no restart task: the user is asked instead
        app.walletState.connected = true;
        app.walletState.encrypted = true;
        // Every named control the security dialogs draw is recorded by rectangle and disabled
        // flag; press() finds items through the first, enabled() reads the second.
        app.securityDialogItemObserver = [this](const char* name) {
            imgui.markLastItem(name);
            disabled[name] = (GImGui->LastItemData.ItemFlags & ImGuiItemFlags_Disabled) != 0;
        };
    }
    // Cleared again on the way out so an open overlay cannot reach the next test.
    void TearDown() override { ui::detail::ResetOverlayState(); }

    // A connected main client; the worker runs only when the test pumps it.
    void connect() {
        // The client talks to the local TestNode; the worker is created but not started, so a sent
        // form leaves its task counted in pendingTaskCount until runWorker() starts it.
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", node.port(), "u", "p"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    }
    // Runs the queued tasks and their main-thread steps.
    void runWorker() {
        // Drains until the queue is empty and both busy flags are down, giving up after 30 seconds
        // so a stuck task ends the loop and the expectations that follow fail instead of hanging.
        app.rpcWorker->start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            app.rpcWorker->drainResults();
            // Waiting on the busy flags as well as the queue covers a task that has left the queue
            // but whose main-thread step has not yet been applied by drainResults.
            if (app.rpcWorker->pendingTaskCount() == 0 && !app.securityOperationBusy && !app.pinOperationBusy) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last drain picks up a result posted after the final check inside the loop.
        app.rpcWorker->drainResults();
    }

    void frames(int n) { imgui.runFrames(n, ui); }
    // The card settles its height over a few frames, and again when its
    // content changes: the item is found where it has come to rest.
    void press(const char* name) {
        // Ten frames let the card settle before the item's centre is taken; a negative x means the
        // item was not drawn, and the ASSERT then returns from this helper only.
        frames(10);
        const ImVec2 at = imgui.itemCenter(name);
        ASSERT_GE(at.x, 0.0f) << name << " not drawn";
        imgui.click(at, ui);
    }
    // Clicking focuses the field and typing appends to what it already holds, so a later type()
    // into the same field extends the text rather than replacing it.
    void type(const char* field, const std::string& text) {
        press(field);
        imgui.typeText(text, ui);
    }
    // Two frames so the observer has fresh flags; a button never drawn counts as not enabled, but
    // the map is never cleared, so a button that stops being drawn keeps its last recorded flag.
    bool enabled(const char* button) {
        frames(2);
        return disabled.count(button) && !disabled[button];
    }
    // The top-left corner lies outside the dialog card; unlike press(), no settling frames run
    // first.
    void clickOutside() { imgui.click(ImVec2(4.0f, 4.0f), ui); }

    qt::TempDir home;
    qt::ScopedHome scopedHome{home.path()};
    std::mutex nodeMutex;
    std::string acceptedPassphrase = kPassphrase;  // by walletpassphrase and walletpassphrasechange
    // Counted per RPC method under nodeMutex because the handler runs on the node's thread; tests
    // read it only after runWorker() has finished.
    std::map<std::string, int> calls;
    rpc::test::TestNode node{[this](const rpc::test::SeenRequest& request, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(nodeMutex);
        ++calls[request.method];
        const bool takesPassphrase =
            request.method == "walletpassphrase" || request.method == "walletpassphrasechange";
        // params[0] is the passphrase for walletpassphrase and the old one for
        // walletpassphrasechange; a mismatch gets HTTP 500 with code -14 and the node's message,
        // which the status texts below are checked against.
        if (takesPassphrase && request.params[0] != acceptedPassphrase) {
            rpc::test::TestNode::replyRaw(
                res, 500,
                json{{"result", nullptr},
                     {"error", {{"code", -14}, {"message", "Error: The wallet passphrase entered was incorrect."}}},
                     {"id", "x"}}
                    .dump());
            return;
        }
        // Every other call succeeds with an empty result, except getinfo, which gets the node's
        // canned info.
        rpc::test::TestNode::reply(res, request.method == "getinfo" ? rpc::test::TestNode::getinfo() : json());
    }};
    qt::ImGuiHarness imgui;
    std::map<std::string, bool> disabled;
    // Declared after the node and the harness, so it is destroyed before either of them.
    App app;
    // Both dialog families are drawn every frame; each renders only when its own open flag is set.
    qt::ImGuiHarness::Ui ui = [this] {
        app.renderEncryptWalletDialog();
        app.renderPinDialogs();
    };
};

// ---- Encrypt ----

TEST_F(SecurityDialogs, EncryptNeedsMatchingInputsAndANodeAndKeepsWhatWasTyped) {
    // No connect(): rpcClient is null, which alone must keep Encrypt disabled.
    app.encryptDialogOpen = true;
    type("enc_pass", kPassphrase);
    type("enc_confirm", kPassphrase);
    EXPECT_FALSE(enabled("encrypt")) << "no client to talk to";

    connect();
    EXPECT_TRUE(enabled("encrypt"));
    app.walletState.connected = false;
    EXPECT_FALSE(enabled("encrypt")) << "the wallet state says disconnected";
    app.walletState.connected = true;

    // Appends to the confirmation, giving kPassphrase + "x".
    type("enc_confirm", "x");
    EXPECT_FALSE(enabled("encrypt")) << "mismatch";
    // Pressing the disabled button changes nothing: still step 0, no task queued, and both inputs
    // keep what was typed.
    press("encrypt");
    EXPECT_EQ(app.encryptDialogStep, 0);
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
    EXPECT_STREQ(app.encryptPassInput, kPassphrase);
    EXPECT_EQ(std::string(app.encryptConfirmInput), std::string(kPassphrase) + "x");

    // While busy the field still takes keys: Backspace removes the "x", so the inputs match again
    // and only the busy flag disables Encrypt.
    app.securityOperationBusy = true;
    press("enc_confirm");
    imgui.pressKey(ImGuiKey_Backspace, ui);
    EXPECT_STREQ(app.encryptConfirmInput, kPassphrase);
    EXPECT_FALSE(enabled("encrypt")) << "busy";
    app.securityOperationBusy = false;
    EXPECT_TRUE(enabled("encrypt"));
}

TEST_F(SecurityDialogs, EncryptFailureReturnsToTheFormAndSuccessGoesToThePinStep) {
    connect();
    app.encryptDialogOpen = true;
    type("enc_pass", kPassphrase);
    type("enc_confirm", kPassphrase);
    // A send moves the passphrase into encryptKeptPassphrase and zeroes both input buffers to
    // their full size before the worker runs.
    press("encrypt");
    EXPECT_EQ(app.encryptDialogStep, 1);
    EXPECT_TRUE(app.securityOperationBusy);
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 1u);
    EXPECT_EQ(app.encryptKeptPassphrase, kPassphrase);
    EXPECT_TRUE(allZero(app.encryptPassInput, sizeof(app.encryptPassInput)));
    EXPECT_TRUE(allZero(app.encryptConfirmInput, sizeof(app.encryptConfirmInput)));
    // At step 1 a click outside does not close the dialog.
    clickOutside();
    EXPECT_TRUE(app.encryptDialogOpen) << "no way out while encrypting";

    // Results are applied directly, without running the worker, to check the texts and steps they
    // produce.
    app.applyEncryptResult(false, "Error: wallet busy");
    EXPECT_EQ(app.encryptDialogStep, 0);
    EXPECT_FALSE(app.securityOperationBusy);
    // One prefix: the node's own "Error: " comes off.
    EXPECT_EQ(app.securityStatusText, "Encryption failed: wallet busy");
    EXPECT_TRUE(hasToast("Encryption failed: wallet busy"));

    // Back to step 1, as during a new encryption run.
    app.encryptDialogStep = 1;
    app.applyEncryptResult(true, "");
    EXPECT_EQ(app.encryptDialogStep, 2);
    // After a successful encryption the App marks the wallet locked with no unlock time.
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_EQ(app.walletState.unlockedUntil, 0);
    EXPECT_TRUE(hasToast("Please restart your daemon for encryption to take effect.")) << "a node the App did not start";
    frames(2);
    EXPECT_FALSE(enabled("enc_set_pin"));
    // Letters are dropped from the PIN field, so "12ab34" leaves "1234".
    type("enc_pin", "12ab34");
    EXPECT_STREQ(app.encryptPinInput, "1234") << "digits only";
    type("enc_pin_confirm", "1234");
    EXPECT_TRUE(enabled("enc_set_pin"));
}

TEST_F(SecurityDialogs, SkipAndCloseAtThePinStepWipeTheKeptPassphrase) {
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool skippedToast;
    };
    const Case cases[] = {
        {"skip", [this] { press("skip"); }, true},
        {"click outside", [this] { clickOutside(); }, false},
        {"set PIN", [this] { app.applyEncryptPinStore(true); }, false},
    };
    for (const Case& c : cases) {
        ui::NotificationManager::instance().clearHistory();
        app.encryptDialogOpen = true;
        app.encryptDialogStep = 2;
        // Recorded before watching so the check after release covers the whole block, spare
        // capacity included.
        app.encryptKeptPassphrase = kPassphrase;  // longer than the in-place buffer: its own block
        std::strcpy(app.encryptPinInput, "1234");
        const std::size_t size = app.encryptKeptPassphrase.capacity();
        // Slot 0 follows the string's heap block; freed(0) reports its release and copyOf(0) gives
        // its bytes at that moment, as the checks below use them.
        ASSERT_TRUE(wipe_watch::watch(0, app.encryptKeptPassphrase.data(), size));
        frames(2);
        c.leave();
        frames(1);
        EXPECT_FALSE(app.encryptDialogOpen) << c.name;
        EXPECT_TRUE(app.encryptKeptPassphrase.empty()) << c.name;
        EXPECT_TRUE(allZero(app.encryptPinInput, sizeof(app.encryptPinInput))) << c.name;
        EXPECT_EQ(hasToast("PIN skipped. You can set one later in Settings."), c.skippedToast) << c.name;
        // The string is already empty; asking it to drop its block makes the release observable so
        // its last bytes can be checked.
        app.encryptKeptPassphrase.shrink_to_fit();
        ASSERT_TRUE(wipe_watch::freed(0)) << c.name;
        // All zero at release means the App overwrote the kept passphrase before clearing it, on
        // every one of the three exits.
        EXPECT_TRUE(allZero(wipe_watch::copyOf(0), size)) << c.name;
    }
}

// ---- Change passphrase ----

TEST_F(SecurityDialogs, PassphraseChangeKeepsTheInputsUntilTheNodeAccepts) {
    connect();
    app.changePassDialogOpen = true;
    // The old-passphrase field gets kNewPassphrase, which the node rejects, so the first try
    // fails.
    type("chg_old", kNewPassphrase);  // the wrong one
    type("chg_new", kNewPassphrase);
    type("chg_confirm", "marble quarry");
    EXPECT_FALSE(enabled("change")) << "mismatch";
    // Appended to "marble quarry", the confirmation now matches kNewPassphrase.
    type("chg_confirm", " whisper");
    ASSERT_TRUE(enabled("change"));

    press("change");
    EXPECT_EQ(app.securityStatusText, "Changing passphrase...");
    runWorker();
    EXPECT_EQ(calls["walletpassphrasechange"], 1);
    EXPECT_TRUE(app.changePassDialogOpen);
    // rfind from position 0 returning 0 means the status starts with "Failed: ".
    EXPECT_EQ(app.securityStatusText.rfind("Failed: ", 0), 0u) << app.securityStatusText;
    EXPECT_NE(app.securityStatusText.find("passphrase entered was incorrect"), std::string::npos);
    EXPECT_STREQ(app.changeOldInput, kNewPassphrase) << "kept for correction";
    EXPECT_STREQ(app.changeNewInput, kNewPassphrase);
    EXPECT_STREQ(app.changeConfirmInput, kNewPassphrase);

    // The node now accepts exactly what chg_old still holds, so pressing again with the kept
    // inputs succeeds.
    acceptedPassphrase = kNewPassphrase;
    press("change");
    runWorker();
    EXPECT_EQ(calls["walletpassphrasechange"], 2);
    EXPECT_FALSE(app.changePassDialogOpen);
    EXPECT_TRUE(app.securityStatusText.empty());
    EXPECT_TRUE(allZero(app.changeOldInput, sizeof(app.changeOldInput)));
    EXPECT_TRUE(allZero(app.changeNewInput, sizeof(app.changeNewInput)));
    EXPECT_TRUE(allZero(app.changeConfirmInput, sizeof(app.changeConfirmInput)));
    EXPECT_TRUE(hasToast("Passphrase changed successfully"));
}

// ---- PIN dialogs ----

TEST_F(SecurityDialogs, SetPinRulesAndNoConnection) {
    // Not connected: the send below must fail locally.
    app.pinSetupDialogOpen = true;
    type("pin_passphrase", kPassphrase);
    type("pin_new", "123");
    type("pin_confirm", "123");
    EXPECT_FALSE(enabled("set_pin")) << "3 digits";
    // Appended to "123", both fields hold nine digits.
    type("pin_new", "456789");
    type("pin_confirm", "456789");
    EXPECT_STREQ(app.pinNewInput, "123456789");
    EXPECT_FALSE(enabled("set_pin")) << "9 digits";
    // Backspace goes to pin_confirm, which has focus, then pin_new loses one too: eight digits
    // each, the top of the accepted range that starts at four.
    imgui.pressKey(ImGuiKey_Backspace, ui);
    press("pin_new");
    imgui.pressKey(ImGuiKey_Backspace, ui);
    EXPECT_TRUE(enabled("set_pin")) << "8 digits";
    app.pinOperationBusy = true;
    EXPECT_FALSE(enabled("set_pin")) << "busy";
    app.pinOperationBusy = false;

    // Even a local failure wipes all three inputs, keeps the dialog open and leaves pin_enabled
    // off.
    press("set_pin");
    EXPECT_TRUE(app.pinSetupDialogOpen);
    EXPECT_FALSE(app.pinOperationBusy);
    EXPECT_EQ(app.pinDialogStatusText, "Not connected to daemon");
    EXPECT_TRUE(allZero(app.pinPassphraseInput, sizeof(app.pinPassphraseInput)));
    EXPECT_TRUE(allZero(app.pinNewInput, sizeof(app.pinNewInput)));
    EXPECT_TRUE(allZero(app.pinConfirmInput, sizeof(app.pinConfirmInput)));
    EXPECT_FALSE(app.settings->pin_enabled);

    // Cancelling after typing leaves nothing behind.
    type("pin_passphrase", kPassphrase);
    type("pin_new", "2468");
    // Dismissing by a click outside wipes the partly filled inputs.
    clickOutside();
    EXPECT_FALSE(app.pinSetupDialogOpen);
    EXPECT_TRUE(allZero(app.pinPassphraseInput, sizeof(app.pinPassphraseInput)));
    EXPECT_TRUE(allZero(app.pinNewInput, sizeof(app.pinNewInput)));
}

TEST_F(SecurityDialogs, SetPinWithAWrongPassphraseStoresNothing) {
    // The wrong passphrase reaches the node once; walletlock is never called and no vault file is
    // written.
    connect();
    app.pinSetupDialogOpen = true;
    type("pin_passphrase", kNewPassphrase);
    type("pin_new", "2468");
    type("pin_confirm", "2468");
    press("set_pin");
    EXPECT_TRUE(app.pinOperationBusy);
    EXPECT_EQ(app.pinDialogStatusText, "Verifying passphrase...");
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 1u);
    EXPECT_TRUE(allZero(app.pinPassphraseInput, sizeof(app.pinPassphraseInput)));
    EXPECT_TRUE(allZero(app.pinNewInput, sizeof(app.pinNewInput)));
    EXPECT_FALSE(enabled("set_pin")) << "busy, and the inputs are empty";

    runWorker();
    EXPECT_EQ(calls["walletpassphrase"], 1);
    EXPECT_EQ(calls["walletlock"], 0);
    EXPECT_EQ(app.pinDialogStatusText, "Incorrect passphrase");
    EXPECT_TRUE(app.pinSetupDialogOpen);
    EXPECT_FALSE(fs::exists(app.vault->vaultPath()));
    EXPECT_FALSE(app.settings->pin_enabled);
}

TEST_F(SecurityDialogs, PinResults) {
    using R = PinSetupResult;
    struct Case {
        const char* name;
        std::function<void()> apply;
        bool* open;
        bool pinEnabledBefore, pinEnabledAfter, closed;
        const char* status;
        const char* toast;
    };
    const Case cases[] = {
        {"set: wrong passphrase", [this] { app.applyPinSetupResult(R::WrongPassphrase); }, &app.pinSetupDialogOpen,
         false, false, false, "Incorrect passphrase", nullptr},
        {"set: vault not written", [this] { app.applyPinSetupResult(R::NotStored); }, &app.pinSetupDialogOpen, false,
         false, false, "Failed to create vault", nullptr},
        {"set: stored", [this] { app.applyPinSetupResult(R::Stored); }, &app.pinSetupDialogOpen, false, true, true, "",
         "PIN set successfully"},
        {"change: wrong PIN", [this] { app.applyPinChangeResult(false); }, &app.pinChangeDialogOpen, true, true, false,
         "Incorrect current PIN", nullptr},
        {"change: keeps pin_enabled on", [this] { app.applyPinChangeResult(true); }, &app.pinChangeDialogOpen, true,
         true, true, "", "PIN changed successfully"},
        {"change: keeps pin_enabled off", [this] { app.applyPinChangeResult(true); }, &app.pinChangeDialogOpen, false,
         false, true, "", "PIN changed successfully"},
        {"remove: wrong PIN", [this] { app.applyPinRemoveResult(false); }, &app.pinRemoveDialogOpen, true, true, false,
         "Incorrect PIN", nullptr},
        {"remove: proved", [this] { app.applyPinRemoveResult(true); }, &app.pinRemoveDialogOpen, true, false, true, "",
         "PIN removed"},
    };
    for (const Case& c : cases) {
        ui::NotificationManager::instance().clearHistory();
        // Each row starts from its own pin_enabled value and opens only the dialog its result
        // belongs to.
        app.settings->pin_enabled = c.pinEnabledBefore;
        *c.open = true;
        app.pinOperationBusy = true;
        app.pinDialogStatusText = "working";
        app.lockScreenPinMode = false;  // as after a lock screen drawn without a vault
        c.apply();
        EXPECT_FALSE(app.pinOperationBusy) << c.name;
        // Only a newly set PIN turns the lock screen to the PIN.
        EXPECT_EQ(app.lockScreenPinMode, !c.pinEnabledBefore && c.pinEnabledAfter) << c.name;
        EXPECT_EQ(app.settings->pin_enabled, c.pinEnabledAfter) << c.name;
        EXPECT_EQ(*c.open, !c.closed) << c.name;
        EXPECT_EQ(app.pinDialogStatusText, c.status) << c.name;
        if (c.toast) {
            EXPECT_TRUE(hasToast(c.toast)) << c.name;
        }
        // Only rows that flip pin_enabled are read back from disk, proving the change was saved
        // right away.
        if (c.pinEnabledBefore != c.pinEnabledAfter) {
            Settings saved;  // saved at once
            ASSERT_TRUE(saved.load()) << c.name;
            EXPECT_EQ(saved.pin_enabled, c.pinEnabledAfter) << c.name;
        }
        *c.open = false;
    }
}

TEST_F(SecurityDialogs, ChangeAndRemovePinButtonsAndAMissingVault) {
    // Without a vault, both the remove and change forms stop with "Internal error" and still wipe
    // their inputs.
    app.vault.reset();
    app.pinRemoveDialogOpen = true;
    // Three characters; "4" appended below makes "1234", the first length that enables Remove.
    type("pin_remove", "123");
    EXPECT_FALSE(enabled("remove_pin"));
    type("pin_remove", "4");
    EXPECT_TRUE(enabled("remove_pin")) << "from 4 characters";
    press("remove_pin");
    EXPECT_EQ(app.pinDialogStatusText, "Internal error");
    EXPECT_FALSE(app.pinOperationBusy);
    EXPECT_TRUE(allZero(app.pinCurrentInput, sizeof(app.pinCurrentInput)));
    app.pinRemoveDialogOpen = false;

    app.pinChangeDialogOpen = true;
    type("pin_old", "1234");
    // "8" is appended to the new PIN alone, giving "5678" against "567", so the next check is a
    // mismatch.
    type("pin_change_new", "567");
    type("pin_change_confirm", "567");
    EXPECT_FALSE(enabled("change_pin")) << "3 digits";
    type("pin_change_new", "8");
    EXPECT_FALSE(enabled("change_pin")) << "mismatch";
    type("pin_change_confirm", "8");
    EXPECT_TRUE(enabled("change_pin"));
    press("change_pin");
    EXPECT_EQ(app.pinDialogStatusText, "Internal error");
    EXPECT_TRUE(app.pinChangeDialogOpen);
    EXPECT_TRUE(allZero(app.pinCurrentInput, sizeof(app.pinCurrentInput)));
    EXPECT_TRUE(allZero(app.pinNewInput, sizeof(app.pinNewInput)));
    EXPECT_TRUE(allZero(app.pinConfirmInput, sizeof(app.pinConfirmInput)));
}

// ---- The keyboard alone ----

// Each form opened, filled without a click (the first field has the keys,
// Return moves to the next one while the form is incomplete, Tab too) and
// sent with Return; a failure hands the keys back to the first field.
TEST_F(SecurityDialogs, EveryFormIsFilledAndSentWithTheKeyboardAlone) {
    connect();  // the worker is not started: a sent form leaves one task queued
    // Stores PIN 1234 with kPassphrase in the vault the change and remove forms use.
    ASSERT_TRUE(app.vault->store("1234", kPassphrase));
    struct Case {
        const char* name;
        std::function<void()> open;
        std::vector<std::string> fields;
        bool tab;  // Tab between the fields instead of Return
        std::function<bool()> sent;
        std::function<void()> fail;  // a failed answer, then what the first field holds
        char* first;
    };
    const Case cases[] = {
        {"encrypt",
         [this] {
             app.encryptDialogStep = 0;
             app.encryptDialogOpen = true;
         },
         {kPassphrase, kPassphrase}, false, [this] { return app.encryptDialogStep == 1 && app.securityOperationBusy; },
         [this] { app.applyEncryptResult(false, "Error: wallet busy"); }, app.encryptPassInput},
        {"encrypt's PIN step",
         [this] {
             // The PIN step is reached through a successful encrypt result, as in the real flow.
             app.encryptDialogStep = 1;
             app.encryptDialogOpen = true;
             app.encryptKeptPassphrase = kPassphrase;
             app.applyEncryptResult(true, "");
         },
         {"2468", "2468"}, true, [this] { return app.pinOperationBusy; },
         [this] { app.applyEncryptPinStore(false); }, app.encryptPinInput},
        {"change passphrase", [this] { app.changePassDialogOpen = true; },
         {kPassphrase, kNewPassphrase, kNewPassphrase, "1234"}, false, [this] { return app.securityOperationBusy; },
         [this] {
             PassphraseChangeOutcome outcome;
             outcome.error = "Error: The wallet passphrase entered was incorrect.";
             app.applyPassphraseChange(outcome);
         },
         app.changeOldInput},
        {"set PIN", [this] { app.pinSetupDialogOpen = true; }, {kPassphrase, "2468", "2468"}, true,
         [this] { return app.pinOperationBusy; }, [this] { app.applyPinSetupResult(PinSetupResult::WrongPassphrase); },
         app.pinPassphraseInput},
        {"change PIN", [this] { app.pinChangeDialogOpen = true; }, {"1234", "2468", "2468"}, false,
         [this] { return app.pinOperationBusy; }, [this] { app.applyPinChangeResult(false); }, app.pinCurrentInput},
        {"remove PIN", [this] { app.pinRemoveDialogOpen = true; }, {"1234"}, false,
         [this] { return app.pinOperationBusy; }, [this] { app.applyPinRemoveResult(false); }, app.pinCurrentInput},
    };
    for (const Case& c : cases) {
        c.open();
        frames(4);
        // The worker is never started, so tasks pile up across cases; each case compares against
        // the count before its own send.
        const std::size_t tasks = app.rpcWorker->pendingTaskCount();
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            imgui.typeText(c.fields[i], ui);
            const bool last = i + 1 == c.fields.size();
            // Tab between fields where the case asks for it; the last field always gets Return,
            // which must send the form.
            imgui.pressKey(c.tab && !last ? ImGuiKey_Tab : ImGuiKey_Enter, ui);
            frames(2);
            // A Return or Tab on an incomplete form must only move on, never queue a task.
            if (!last) {
                EXPECT_EQ(app.rpcWorker->pendingTaskCount(), tasks) << c.name << ": sent before it was complete";
            }
        }
        EXPECT_TRUE(c.sent()) << c.name;
        EXPECT_EQ(app.rpcWorker->pendingTaskCount(), tasks + 1) << c.name;

        // Both busy flags are cleared by hand so the sent form is not left blocked before its
        // failure result is applied.
        app.securityOperationBusy = false;
        app.pinOperationBusy = false;
        c.fail();
        frames(4);
        // Only the suffix is checked because some forms keep their old input after a failure;
        // "1357" landing there proves the keys went back to the first field.
        imgui.typeText("1357", ui);
        frames(1);
        const std::string first(c.first);
        EXPECT_TRUE(first.size() >= 4 && first.compare(first.size() - 4, 4, "1357") == 0)
            << c.name << ": the first field has the keys again, it holds \"" << first << "\"";

        // Escape closes every one of them.
        imgui.pressKey(ImGuiKey_Escape, ui);
        frames(2);
        EXPECT_FALSE(app.encryptDialogOpen || app.changePassDialogOpen || app.pinSetupDialogOpen ||
                     app.pinChangeDialogOpen || app.pinRemoveDialogOpen)
            << c.name;
    }
}

}  // namespace
}  // namespace quorvex
