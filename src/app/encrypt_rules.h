#pragma once
// The decisions of the encrypt, change-passphrase and PIN dialogs: the
// advisory passphrase strength and when each form's button may be pressed.
// Lengths are bytes, as typed into the fixed buffers.
#include <cstddef>
#include <string_view>

namespace quorvex::encrypt_rules {

// ---- Passphrase strength ----

enum class Strength { Weak, Fair, Good, Strong };

// Classes: digit, lower-case ASCII, upper-case ASCII, any other byte (the
// bytes of a UTF-8 sequence included). Advisory only.
Strength passphraseStrength(std::string_view passphrase);
float strengthFill(Strength s);              // share of the bar: 0.25 .. 1.0
const char* strengthKey(Strength s);         // wiz_strength_weak ...
unsigned strengthColor(Strength s);          // 0xAABBGGRR

// ---- Buttons ----

inline constexpr std::size_t kMinPassphraseBytes = 8;
inline constexpr std::size_t kMinCurrentPinChars = 4;

// Encrypt needs a node to talk to: without one the dialog would sit at its
// encrypting step with nothing running and no way to close it.
struct EncryptFormFacts {
    std::string_view passphrase, confirm;
    bool busy = false;       // an encryption or passphrase change runs
    bool connected = false;  // WalletState and the main client both connected
};
bool canEncrypt(const EncryptFormFacts& f);
// The form alone is fine but the node is not there: the tooltip case.
bool encryptBlockedByConnection(const EncryptFormFacts& f);

struct ChangePassphraseFacts {
    std::string_view current, next, confirm;
    bool busy = false;
    // With a PIN vault the current PIN may be given to keep the PIN; an
    // empty one lets the vault go, a malformed one holds the button.
    bool pinAsked = false;
    std::string_view pin;
};
bool canChangePassphrase(const ChangePassphraseFacts& f);

struct PinFormFacts {
    std::string_view passphrase;  // set dialog: the wallet passphrase; encrypt step: the kept one
    std::string_view current;     // change and remove: the current PIN
    std::string_view pin, confirm;
    bool busy = false;  // pinOperationBusy
};
bool canSetPin(const PinFormFacts& f);     // set dialog and the encrypt dialog's PIN step
bool canChangePin(const PinFormFacts& f);
bool canRemovePin(const PinFormFacts& f);

// Return pressed in field number field (from 0) of a form of fieldCount
// fields. An empty field after it takes the keys first (an optional field,
// such as the PIN of the passphrase change, is not skipped by accident);
// otherwise a complete form is submitted, and an incomplete one hands the
// keys to the next field (the last keeps them). emptyAfter: the first empty
// field after field, -1 when none.
struct ReturnStep {
    bool submit = false;
    int focusField = -1;  // -1: no field asked for
};
ReturnStep returnInForm(int field, int fieldCount, bool complete, int emptyAfter);

// ---- Deferred encryption ----

// The wizard's queued encryption goes to the node once it answers and has
// finished warming up: a warming node refuses every call, and a refusal
// would drop the request. Until it answers the App keeps connecting.
enum class DeferredEncryptionStep { Send, Wait, Connect };
struct DeferredEncryptionFacts {
    bool connected = false;  // WalletState and the main client both connected
    bool warmingUp = false;  // the node still loads (it answers -28)
    bool busy = false;       // an encryption or passphrase change runs, or no worker
};
DeferredEncryptionStep deferredEncryptionStep(const DeferredEncryptionFacts& f);

// ---- Restart after encryption ----

// What the background restart may still do; checked after the wait and
// again between the stop and the start.
inline bool restartMayProceed(bool cancelled, bool shuttingDown) { return !cancelled && !shuttingDown; }

}  // namespace quorvex::encrypt_rules
