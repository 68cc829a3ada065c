/*
 * Pure decisions of the encrypt, passphrase-change and PIN forms. A passphrase is scored by its
 * length and by how many of four character classes it uses, and that grade is then mapped to a bar
 * fill, a translation key and a colour. Each form's facts struct is reduced to whether its button
 * may be pressed, and a Return press becomes either a submit or a focus move. Nothing is kept
 * between calls, so they may come in any order.
 */
#include "app/encrypt_rules.h"

#include "wallet/secure_vault.h"

#include <string>

namespace quorvex::encrypt_rules {

Strength passphraseStrength(std::string_view passphrase) {
    bool digit = false, lower = false, upper = false, other = false;
    for (const char c : passphrase) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c >= 'a' && c <= 'z') lower = true;
        else if (c >= 'A' && c <= 'Z') upper = true;
        else other = true;
    }
    const int classes = int(digit) + int(lower) + int(upper) + int(other);
    const std::size_t n = passphrase.size();
    // Each length band drops one grade when fewer than two classes appear: "password1234" (12
    // bytes, lower and digit) is Good, and "passwordpassword" (16 bytes, one class) is also Good.
    if (n > 15) return classes >= 2 ? Strength::Strong : Strength::Good;
    if (n >= 12) return classes >= 2 ? Strength::Good : Strength::Fair;
    if (n >= 8) return classes >= 2 ? Strength::Fair : Strength::Weak;
    return Strength::Weak;
}

float strengthFill(Strength s) {
    switch (s) {
    case Strength::Weak: return 0.25f;
    case Strength::Fair: return 0.5f;
    case Strength::Good: return 0.75f;
    case Strength::Strong: return 1.0f;
    }
    // Reached only for a value outside the four enumerators, which falls back to the weakest
    // grade.
    return 0.25f;
}

const char* strengthKey(Strength s) {
    switch (s) {
    case Strength::Weak: return "wiz_strength_weak";
    case Strength::Fair: return "wiz_strength_fair";
    case Strength::Good: return "wiz_strength_good";
    case Strength::Strong: return "wiz_strength_strong";
    }
    return "wiz_strength_weak";
}

unsigned strengthColor(Strength s) {
    // (0.9,0.2,0.2), (1.0,0.7,0.3), (0.3,0.9,0.5) in ImGui's byte order.
    switch (s) {
    case Strength::Weak: return 0xFF3333E6u;
    case Strength::Fair: return 0xFF4DB3FFu;
    case Strength::Good:
    case Strength::Strong: return 0xFF80E64Du;
    }
    return 0xFF3333E6u;
}

namespace {
bool formReady(const EncryptFormFacts& f) {
    // The length counts bytes, so a multi-byte character counts several times; because of the
    // length test, an empty confirmation can never match.
    return f.passphrase.size() >= kMinPassphraseBytes && f.passphrase == f.confirm && !f.busy;
}
bool validPin(std::string_view pin) { return SecureVault::isValidPin(std::string(pin)); }
}  // namespace

bool canEncrypt(const EncryptFormFacts& f) { return formReady(f) && f.connected; }

// True exactly when the connection is the only thing keeping canEncrypt false, so the caller can
// explain the disabled button.
bool encryptBlockedByConnection(const EncryptFormFacts& f) { return formReady(f) && !f.connected; }

bool canChangePassphrase(const ChangePassphraseFacts& f) {
    // Only a non-empty malformed PIN holds the button; whether next differs from current is not
    // checked.
    if (f.pinAsked && !f.pin.empty() && !validPin(f.pin)) return false;
    return !f.current.empty() && f.next.size() >= kMinPassphraseBytes && f.next == f.confirm && !f.busy;
}

bool canSetPin(const PinFormFacts& f) {
    return !f.passphrase.empty() && validPin(f.pin) && f.pin == f.confirm && !f.busy;
}

bool canChangePin(const PinFormFacts& f) {
    return f.current.size() >= kMinCurrentPinChars && validPin(f.pin) && f.pin == f.confirm && !f.busy;
}

// Removing a PIN checks only the length of the current one, not its format.
bool canRemovePin(const PinFormFacts& f) { return f.current.size() >= kMinCurrentPinChars && !f.busy; }

DeferredEncryptionStep deferredEncryptionStep(const DeferredEncryptionFacts& f) {
    if (!f.connected) return DeferredEncryptionStep::Connect;
    // The connection is tested first, so a disconnected node yields Connect even while busy or
    // warming up.
    if (f.warmingUp || f.busy) return DeferredEncryptionStep::Wait;
    return DeferredEncryptionStep::Send;
}

ReturnStep returnInForm(int field, int fieldCount, bool complete, int emptyAfter) {
    // A negative field or an empty form gives the default: no submit, focusField -1.
    if (field < 0 || fieldCount <= 0) return {};
    // An empty field after this one takes focus ahead of submitting: field 0 of 3 with emptyAfter
    // 2 gives {false, 2}, while an emptyAfter of -1 fails the first test.
    if (emptyAfter > field && emptyAfter < fieldCount) return {false, emptyAfter};
    if (complete) return {true, -1};
    // An incomplete form moves on one field and the last field keeps focus: field 2 of 3 gives
    // focus 2.
    return {false, field + 1 < fieldCount ? field + 1 : fieldCount - 1};
}

}  // namespace quorvex::encrypt_rules
