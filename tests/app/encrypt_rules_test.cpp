// Passphrase strength, the buttons of the encrypt, change-passphrase and PIN
// forms, and the restart after encryption with the node stop and start
// stood in.
#include "app/encrypt_rules.h"
#include "app/encrypt_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using encrypt_rules::Strength;

// The table shows strength rising with the length in bytes and with the number of character
// classes. Seven bytes are always Weak, 8 bytes of one class are Weak, and 12 bytes give Fair with
// one class and Good with two. Sixteen bytes give Good with one class and Strong with two. A UTF-8
// é adds two bytes to the length and counts as the "other" class.
TEST(EncryptRules, Strength) {
    struct Case {
        const char* passphrase;
        Strength expected;
    };
    const Case cases[] = {
        {"", Strength::Weak},
        {"abc1234", Strength::Weak},                       // 7 bytes, two classes
        {"abcdefgh", Strength::Weak},                      // 8 lower-case
        {"abcdefg123", Strength::Fair},                    // 10, letters and digits
        {"abcdefghijkl", Strength::Fair},                  // 12, one class
        {"abcdefghij12", Strength::Good},                  // 12, two classes
        {"abcdefghijklm123", Strength::Strong},            // 16, two classes
        {"abcdefghijklmnop", Strength::Good},              // 16 lower-case only
        {"abcdefg\xc3\xa9", Strength::Fair},               // 9 bytes: é counts as "other"
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", Strength::Weak},  // 8 bytes, one class
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encrypt_rules::passphraseStrength(c.passphrase), c.expected) << c.passphrase;
    }
    // The bar fill runs from 0.25 for Weak up to 1.0 for Strong.
    EXPECT_FLOAT_EQ(encrypt_rules::strengthFill(Strength::Weak), 0.25f);
    EXPECT_FLOAT_EQ(encrypt_rules::strengthFill(Strength::Strong), 1.0f);
    // The returned key names the label text to look up.
    EXPECT_STREQ(encrypt_rules::strengthKey(Strength::Good), "wiz_strength_good");
}

// Encrypt needs at least 8 bytes, a matching confirmation, no running task and a connection. The
// connection is blamed only when it is the sole thing missing, so a short passphrase while
// disconnected is not blocked by the connection.
TEST(EncryptRules, EncryptButton) {
    struct Case {
        const char* name;
        const char* pass;
        const char* confirm;
        bool busy, connected;
        bool enabled, blockedByConnection;
    };
    const Case cases[] = {
        {"7 bytes", "abcdefg", "abcdefg", false, true, false, false},
        {"8 bytes", "abcdefgh", "abcdefgh", false, true, true, false},
        {"mismatch", "abcdefgh", "abcdefgx", false, true, false, false},
        {"busy", "abcdefgh", "abcdefgh", true, true, false, false},
        {"disconnected", "abcdefgh", "abcdefgh", false, false, false, true},
        {"disconnected and short", "abc", "abc", false, false, false, false},
    };
    for (const Case& c : cases) {
        // The aggregate order is passphrase, confirmation, busy, connected.
        encrypt_rules::EncryptFormFacts f{c.pass, c.confirm, c.busy, c.connected};
        EXPECT_EQ(encrypt_rules::canEncrypt(f), c.enabled) << c.name;
        EXPECT_EQ(encrypt_rules::encryptBlockedByConnection(f), c.blockedByConnection) << c.name;
    }
}

// Change needs a non-empty current passphrase and a new one of at least 8 bytes that matches its
// confirmation, with no task running.
TEST(EncryptRules, ChangePassphraseButton) {
    struct Case {
        const char* name;
        const char* current;
        const char* next;
        const char* confirm;
        bool busy, enabled;
    };
    const Case cases[] = {
        {"ready", "old", "abcdefgh", "abcdefgh", false, true},
        {"no current", "", "abcdefgh", "abcdefgh", false, false},
        {"7-byte new", "old", "abcdefg", "abcdefg", false, false},
        {"mismatch", "old", "abcdefgh", "abcdefgi", false, false},
        {"busy", "old", "abcdefgh", "abcdefgh", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encrypt_rules::canChangePassphrase({c.current, c.next, c.confirm, c.busy}), c.enabled) << c.name;
    }
}

// Set needs a passphrase and a new PIN of 4 to 8 digits that matches its confirmation. Change
// needs no passphrase, but it does need a current PIN of at least 4 characters and a valid
// matching new PIN. Remove needs only that current PIN. Busy disables all three.
TEST(EncryptRules, PinButtons) {
    struct Case {
        const char* name;
        const char* passphrase;
        const char* current;
        const char* pin;
        const char* confirm;
        bool busy;
        bool set, change, remove;
    };
    const Case cases[] = {
        {"4 digits", "pass", "1234", "1234", "1234", false, true, true, true},
        {"8 digits", "pass", "1234", "12345678", "12345678", false, true, true, true},
        {"3 digits", "pass", "1234", "123", "123", false, false, false, true},
        {"9 digits", "pass", "1234", "123456789", "123456789", false, false, false, true},
        {"letters", "pass", "1234", "12a4", "12a4", false, false, false, true},
        {"mismatch", "pass", "1234", "1234", "1235", false, false, false, true},
        {"no passphrase", "", "1234", "1234", "1234", false, false, true, true},
        {"3-char current", "pass", "123", "1234", "1234", false, true, false, false},
        {"busy", "pass", "1234", "1234", "1234", true, false, false, false},
    };
    for (const Case& c : cases) {
        // The field order is passphrase, current PIN, new PIN, confirmation, busy.
        encrypt_rules::PinFormFacts f{c.passphrase, c.current, c.pin, c.confirm, c.busy};
        EXPECT_EQ(encrypt_rules::canSetPin(f), c.set) << c.name;
        EXPECT_EQ(encrypt_rules::canChangePin(f), c.change) << c.name;
        EXPECT_EQ(encrypt_rules::canRemovePin(f), c.remove) << c.name;
    }
}

// ---- Restart after encryption ----

TEST(EncryptRules, DeferredEncryptionWaitsForAWarmNode) {
    using Step = encrypt_rules::DeferredEncryptionStep;
    // A client that is not connected is told to connect, even when busy or warming up. A connected
    // client waits while the node is warming up or a task is running, and sends otherwise.
    struct Case {
        bool connected, warmingUp, busy;
        Step step;
    };
    const Case cases[] = {
        {false, false, false, Step::Connect},
        {false, true, true, Step::Connect},
        {true, true, false, Step::Wait},  // a warming node would refuse it for good
        {true, false, true, Step::Wait},
        {true, false, false, Step::Send},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encrypt_rules::deferredEncryptionStep({c.connected, c.warmingUp, c.busy}), c.step)
            << c.connected << c.warmingUp << c.busy;
    }
}

// The expectations show the order: the full wait comes first, then stop, then start. Cancelling at
// the fifth sleep leaves both steps out. Shutting down after stop still lets every wait step run,
// but it skips start. busy ends false in every case.
TEST(EncryptionRestart, GivesWayToCancelAndShutdown) {
    struct Case {
        const char* name;
        int cancelAtSleep;    // -1 never
        bool shutdownAfterStop;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"runs through", -1, false, {"stop", "start"}},
        {"cancelled during the wait", 5, false, {}},
        {"shutting down between stop and start", -1, true, {"stop"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        int sleeps = 0;
        bool cancelled = false, shutting = false;
        std::atomic<bool> busy{true};
        EncryptionRestartSteps steps;
        steps.cancelled = [&] { return cancelled; };
        steps.shuttingDown = [&] { return shutting; };
        steps.sleepMs = [&](int ms) {
            EXPECT_EQ(ms, kRestartWaitStepMs);
            // Pre-incrementing counts the sleeps from 1. A cancelAtSleep of -1 never matches, so
            // that case runs through.
            if (++sleeps == c.cancelAtSleep) cancelled = true;
        };
        steps.stopNode = [&] {
            seen.push_back("stop");
            if (c.shutdownAfterStop) shutting = true;
        };
        steps.startNode = [&] { seen.push_back("start"); };
        runEncryptionRestart(steps, busy);
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_FALSE(busy.load()) << c.name;
        // The expected count is the sleep at which cancelling began, otherwise the full
        // kRestartWaitSteps.
        EXPECT_EQ(sleeps, c.cancelAtSleep > 0 ? c.cancelAtSleep : kRestartWaitSteps) << c.name;
    }
}

// busy is cleared even when stopNode throws, and the exception still reaches the caller.
TEST(EncryptionRestart, FlagClearedWhenAStepThrows) {
    std::atomic<bool> busy{true};
    EncryptionRestartSteps steps;
    steps.cancelled = [] { return false; };
    steps.shuttingDown = [] { return false; };
    steps.sleepMs = [](int) {};
    steps.stopNode = [] { throw std::runtime_error("node gone"); };
    steps.startNode = [] {};
    EXPECT_THROW(runEncryptionRestart(steps, busy), std::runtime_error);
    EXPECT_FALSE(busy.load());
}

// ---- PIN tasks ----

class FakeNode final : public PinSetupNode {
public:
    bool accept = true;
    std::vector<std::string> calls;
    // The timeout is recorded with each unlock, so tests see the 5-second proof.
    bool unlock(const std::string&, int seconds) override {
        calls.push_back("unlock " + std::to_string(seconds));
        return accept;
    }
    void lock() override { calls.push_back("lock"); }
};

// An in-memory vault. The PIN starts as "1234", store writes only when storeOk is set, and
// changePin and retrieve both require the current PIN to match.
class FakeVault final : public PinVaultWriter {
public:
    bool storeOk = true;
    std::string pin = "1234", passphrase;
    bool store(const std::string& p, const std::string& pass) override {
        if (storeOk) {
            pin = p;
            passphrase = pass;
        }
        return storeOk;
    }
    bool changePin(const std::string& oldPin, const std::string& newPin) override {
        if (oldPin != pin) return false;
        pin = newPin;
        return true;
    }
    bool retrieve(const std::string& p, std::string& out) override {
        if (p != pin) return false;
        out = passphrase;
        return true;
    }
};

// Setup first proves the passphrase with a 5-second unlock. A refused unlock gives WrongPassphrase
// with no lock. Otherwise the node is locked again, and the result is NotStored when the vault is
// missing or refuses the write.
TEST(PinTasks, SetupProvesStoresAndLocks) {
    struct Case {
        const char* name;
        bool nodeAccepts, haveVault, storeOk;
        PinSetupResult result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"stored", true, true, true, PinSetupResult::Stored, {"unlock 5", "lock"}},
        {"wrong passphrase", false, true, true, PinSetupResult::WrongPassphrase, {"unlock 5"}},
        {"vault write fails", true, true, false, PinSetupResult::NotStored, {"unlock 5", "lock"}},
        {"no vault", true, false, true, PinSetupResult::NotStored, {"unlock 5", "lock"}},
    };
    for (const Case& c : cases) {
        FakeNode node;
        node.accept = c.nodeAccepts;
        FakeVault vault;
        vault.storeOk = c.storeOk;
        std::string pin = "4821", pass = "river stone lamp";
        EXPECT_EQ(runPinSetup(pin, pass, node, c.haveVault ? &vault : nullptr), c.result) << c.name;
        EXPECT_EQ(node.calls, c.calls) << c.name;
        // Both inputs end up emptied in every case, whatever the result.
        EXPECT_TRUE(pin.empty() && pass.empty()) << c.name;
    }
}

TEST(PinTasks, ChangeAndProofWipeWhatTheyAreGiven) {
    FakeVault vault;
    vault.passphrase = "river stone lamp";
    std::string wrongOld = "9999", newPin = "5678";
    // A wrong old PIN fails, leaves the vault at "1234" and still wipes both inputs.
    EXPECT_FALSE(runPinChange(wrongOld, newPin, vault));
    EXPECT_TRUE(wrongOld.empty() && newPin.empty());
    EXPECT_EQ(vault.pin, "1234");
    std::string old = "1234", next = "5678";
    EXPECT_TRUE(runPinChange(old, next, vault));
    EXPECT_EQ(vault.pin, "5678");

    std::string wrong = "1234", right = "5678";
    // After the change, only "5678" proves the PIN.
    EXPECT_FALSE(runPinProof(wrong, vault));
    EXPECT_TRUE(runPinProof(right, vault));
    EXPECT_TRUE(wrong.empty() && right.empty());

    std::string pin = "4321", pass = "kept";
    // With no vault, the store fails and still wipes both strings.
    EXPECT_FALSE(runPinStore(pin, pass, nullptr));
    EXPECT_TRUE(pin.empty() && pass.empty());
}

// A field of -1 means no Return this frame, and a count of 0 means an empty form; neither submits
// or moves focus. A complete form submits unless an empty field lies after the current one, and
// then focus goes to that field. An incomplete form moves focus to the first empty field after the
// current one, or else to the next field, staying on the last field of the form.
TEST(EncryptRules, ReturnSubmitsACompleteFormElseMovesOn) {
    struct Case {
        int field, count;
        bool complete;
        int emptyAfter;
        bool submit;
        int focus;
    };
    const Case cases[] = {
        {0, 2, true, -1, true, -1},   // complete: submitted from any field
        {1, 2, true, -1, true, -1},
        {0, 2, false, -1, false, 1},  // on to the next field
        {1, 2, false, -1, false, 1},  // the last keeps the keys
        {0, 1, false, -1, false, 0},  // a one-field form
        {2, 3, false, -1, false, 2},
        {2, 4, true, 3, false, 3},    // complete, but an optional field after it is still empty
        {3, 4, true, -1, true, -1},   // Return in that empty field itself: submitted
        {0, 4, false, 2, false, 2},   // the first empty field after it, not merely the next
        {-1, 3, true, -1, false, -1},  // no Return this frame
        {0, 0, true, -1, false, -1},
    };
    for (const Case& c : cases) {
        const encrypt_rules::ReturnStep step = encrypt_rules::returnInForm(c.field, c.count, c.complete, c.emptyAfter);
        EXPECT_EQ(step.submit, c.submit) << c.field << "/" << c.count;
        EXPECT_EQ(step.focusField, c.focus) << c.field << "/" << c.count;
    }
}

}  // namespace
}  // namespace quorvex
