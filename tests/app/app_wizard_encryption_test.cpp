// The wizard's Encryption step in a headless ImGui: the form's messages and
// strength as typed, when Encrypt & Continue may be pressed, what it hands
// on and wipes (ImGui's own copies included), the two-click Skip and the
// already-encrypted view.
#include "imgui_secret_copies.h"
#include "ui/widgets/notifications.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;

// std::all_of returns true for an empty range, so a buffer of size zero counts as zeroed.
bool allZero(const char* buf, std::size_t size) {
    return std::all_of(buf, buf + size, [](char c) { return c == 0; });
}

class WizardEncryption : public qt::WizardHarnessTest {
public:
    // Disarms the two-click skip and clears the toast history, so toasts() counts only the
    // notifications raised in this test.
    void SetUp() override {
        WizardHarnessTest::SetUp();
        FirstRunWizardState& st = firstRunWizardState();
        st.skipArmed = false;
        st.nodeStartRequested = false;
        ui::NotificationManager::instance().clearHistory();
        // No node program here: the step's node start is the connection attempt only.
        app.useEmbeddedDaemon = false;
        app.wizardPhase = WizardPhase::Encryption;
        frames(2);
    }

    // Focuses the field by clicking it and then types through the harness, so the text passes
    // through ImGui's input filter and edit state, unlike fill().
    void type(const std::string& id, const std::string& text) {
        click(id);
        harness.typeText(text, ui);
        frames(1);
    }
    // Writes straight into the App's buffers, bypassing ImGui; snprintf truncates to the buffer
    // size and always adds a terminator. The two frames let the form check the new contents and
    // redraw.
    void fill(const char* pass, const char* confirm, const char* pin, const char* pinConfirm) {
        std::snprintf(app.encryptPassInput, sizeof app.encryptPassInput, "%s", pass);
        std::snprintf(app.encryptConfirmInput, sizeof app.encryptConfirmInput, "%s", confirm);
        std::snprintf(app.encryptPinInput, sizeof app.encryptPinInput, "%s", pin);
        std::snprintf(app.encryptPinConfirmInput, sizeof app.encryptPinConfirmInput, "%s", pinConfirm);
        frames(2);
    }
    // Counts the history entries whose message matches the given text exactly.
    int toasts(const std::string& message) const {
        int n = 0;
        for (const auto& e : ui::NotificationManager::instance().history()) n += e.message == message;
        return n;
    }
};

TEST_F(WizardEncryption, StrengthAndMessagesFollowWhatIsTyped) {
    struct Case {
        std::string pass;
        const char* strength;
        const char* message;  // null: no passphrase message
    };
    // Strength steps by length: 0 and 7 characters are Weak, 8 Fair, 12 Good and 16 Strong. Only a
    // passphrase that is non-empty and shorter than 8 characters gets the length message, with its
    // count as 7/8.
    const Case cases[] = {
        {"", "Strength: Weak", nullptr},
        {"abcdefg", "Strength: Weak", "Passphrase must be at least 8 characters (7/8)"},
        {"abcdefgh", "Strength: Fair", nullptr},
        {"abcdefghijkl", "Strength: Good", nullptr},
        {"abcdefghijklmnop", "Strength: Strong", nullptr},
    };
    for (const Case& c : cases) {
        fill(c.pass.c_str(), "", "", "");
        EXPECT_TRUE(shows(c.strength)) << c.pass.size();
        if (c.message) EXPECT_TRUE(shows(c.message)) << c.pass.size();
        else EXPECT_FALSE(showsPrefix("Passphrase must be")) << c.pass.size();
    }
    // Trailing spaces on an otherwise valid 8-character passphrase raise their own message. A
    // 3-digit PIN breaks the 4-to-8-digit rule even though its confirmation is empty.
    fill("abcdefgh ", "abcdefgh ", "123", "");
    EXPECT_TRUE(shows("Passphrase has leading/trailing spaces \xe2\x80\x94 remove them"));
    EXPECT_TRUE(shows("PIN must be 4-8 digits"));
    fill("abcdefgh", "abcdefgx", "1234", "4321");
    EXPECT_TRUE(shows("Passphrases do not match"));
    EXPECT_TRUE(shows("PINs do not match"));
    // The PIN fields take ImGui's decimal characters only: no letters, but
    // a "." gets through and is refused by the PIN rule.
    fill("", "", "", "");
    // The letter is dropped at entry, so the buffer holds "12.4", four characters that are still
    // refused because the dot is not a digit.
    type("##wiz_pin", "12a.4");
    EXPECT_STREQ(app.encryptPinInput, "12.4");
    EXPECT_TRUE(shows("PIN must be 4-8 digits"));
}

TEST_F(WizardEncryption, EncryptAndContinueIsPressedOnlyOnAValidForm) {
    struct Case {
        const char* what;
        const char* pass;
        const char* confirm;
        const char* pin;
        const char* pinConfirm;
        bool enabled;
    };
    const Case cases[] = {
        {"7 bytes", "abcdefg", "abcdefg", "", "", false},
        {"trailing space", "abcdefgh ", "abcdefgh ", "", "", false},
        {"trailing tab", "abcdefgh\t", "abcdefgh\t", "", "", false},
        {"mismatch", "abcdefgh", "abcdefgX", "", "", false},
        {"pin of 3 digits", "abcdefgh", "abcdefgh", "123", "123", false},
        {"pin with a dot", "abcdefgh", "abcdefgh", "12.4", "12.4", false},
        {"pin with a minus", "abcdefgh", "abcdefgh", "12-4", "12-4", false},
        {"8 bytes", "abcdefgh", "abcdefgh", "", "", true},
        {"empty pin with a confirmation", "abcdefgh", "abcdefgh", "", "1234", true},
    };
    // Each case resets the phase and any pending request, so an enabled case cannot leave state
    // that would make the next case look enabled.
    for (const Case& c : cases) {
        app.wizardPhase = WizardPhase::Encryption;
        app.securityController.clearPendingEncryption();
        fill(c.pass, c.confirm, c.pin, c.pinConfirm);
        click("wiz_encrypt_continue");
        EXPECT_EQ(app.wizardPhase == WizardPhase::Done, c.enabled) << c.what;
        EXPECT_EQ(app.securityController.hasPendingEncryption(), c.enabled) << c.what;
        if (c.enabled) {
            const services::EncryptRequest request = app.securityController.copyPendingEncryption();
            EXPECT_EQ(request.passphrase, c.pass) << c.what;
            EXPECT_EQ(request.pin, "") << c.what;  // an unconfirmed PIN is not kept
        }
    }
}

TEST_F(WizardEncryption, EncryptAndContinueHandsOnAndLeavesNoCopies) {
    const std::string pass = "correct horse battery";
    const std::string pin = "482913";
    // Typing through ImGui makes ImGui hold its own copies. The ASSERT below checks that it does,
    // so the later checks for no remaining copies have something to find.
    type("##wiz_pass", pass);
    type("##wiz_confirm", pass);
    type("##wiz_pin", pin);
    type("##wiz_pin_confirm", pin);  // the field keeps ImGui's edit state
    ASSERT_FALSE(qt::imguiCopiesHolding(pin).empty()) << "the check needs ImGui to hold the typed PIN";

    click("wiz_encrypt_continue");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Done);
    const services::EncryptRequest request = app.securityController.copyPendingEncryption();
    EXPECT_EQ(request.passphrase, pass);
    EXPECT_EQ(request.pin, pin);
    // After the hand-off, all four input buffers must be zeroed over their full size, not just up
    // to the first terminator.
    for (const auto& [buf, size] : {std::pair{app.encryptPassInput, sizeof app.encryptPassInput},
                                    std::pair{app.encryptConfirmInput, sizeof app.encryptConfirmInput},
                                    std::pair{app.encryptPinInput, sizeof app.encryptPinInput},
                                    std::pair{app.encryptPinConfirmInput, sizeof app.encryptPinConfirmInput}}) {
        EXPECT_TRUE(allZero(buf, size));
    }
    // ImGui's internal copies must be gone as well, not just the App's buffers.
    EXPECT_TRUE(qt::imguiCopiesHolding(pass).empty());
    EXPECT_TRUE(qt::imguiCopiesHolding(pin).empty());
    // The hand-off raises exactly one background-encryption toast.
    EXPECT_EQ(toasts("Encryption will complete in the background"), 1);

    // The settings are reloaded from disk, so the pending encryption and the completed wizard must
    // already have been saved.
    Settings saved;
    ASSERT_TRUE(saved.loadFrom(Settings::getDefaultPath()));
    EXPECT_TRUE(saved.encryption_pending);
    EXPECT_TRUE(saved.wizard_completed);
}

// The first Skip only arms a confirmation. The second Skip finishes without an encryption request
// and still wipes what was typed, including ImGui's copies.
TEST_F(WizardEncryption, SkipNeedsASecondClick) {
    const std::string pass = "typed but skipped";
    type("##wiz_pass", pass);
    click("wiz_encrypt_skip");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Encryption);
    frames(1);
    EXPECT_TRUE(shows("Continue WITHOUT encryption? Keys will be stored unencrypted \xe2\x80\x94 click Skip again to "
                      "confirm."));
    click("wiz_encrypt_skip");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Done);
    EXPECT_FALSE(app.securityController.hasPendingEncryption());
    EXPECT_TRUE(allZero(app.encryptPassInput, sizeof app.encryptPassInput));
    EXPECT_TRUE(qt::imguiCopiesHolding(pass).empty());
    Settings saved;
    ASSERT_TRUE(saved.loadFrom(Settings::getDefaultPath()));
    EXPECT_FALSE(saved.encryption_pending);
    EXPECT_TRUE(saved.wizard_completed);
}

TEST_F(WizardEncryption, AnEncryptedWalletOnlyNeedsContinue) {
    app.walletState.encrypted = true;
    // The rectangles are cleared first, so a button drawn before the wallet was marked encrypted
    // cannot make the count below nonzero.
    app.wizardControlRects.clear();
    frames(2);
    EXPECT_TRUE(shows("Wallet is already encrypted"));
    EXPECT_EQ(app.wizardControlRects.count("wiz_encrypt_continue"), 0u);
    click("wiz_encrypted_continue");
    EXPECT_EQ(app.wizardPhase, WizardPhase::Done);
    EXPECT_FALSE(app.securityController.hasPendingEncryption());
}

// While an earlier step is active, the Encryption card shows its description but not the form.
TEST_F(WizardEncryption, InactiveCardShowsOnlyItsDescription) {
    app.wizardPhase = WizardPhase::BootstrapOffer;
    firstRunWizardState().lastExternalCheck = 1e9;  // no port check here
    frames(2);
    EXPECT_TRUE(shows("Encrypt your wallet to protect private keys with a passphrase."));
    EXPECT_FALSE(shows("Passphrase:"));
}

}  // namespace
}  // namespace quorvex
