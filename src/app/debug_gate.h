#pragma once
// The credential gate in front of the debug options and, on an encrypted
// wallet, of every dialog that reveals a secret: which way a typed credential
// is checked, the two worker-thread checks, the gate's own failed-attempt
// lockout and its dialog's form and decisions. Free of App and ImGui state so
// each step can be checked on its own.
#include "app/lock_rules.h"
#include "app/unlock_tasks.h"
#include "services/wallet_security_controller.h"

#include <cstdint>
#include <string>

namespace quorvex::debug_gate {

struct Facts {
    bool hasCallback = false;
    bool lockedOut = false;    // the gate's own lockout still runs
    bool vaultExists = false;  // a PIN vault file for the active wallet
    bool encrypted = false;    // WalletState says so
    bool hasWorker = false;    // the main RPC worker
    bool hasClient = false;    // the main RPC client
};

enum class Path : int {
    Nothing = 0,     // no callback: no answer, no task
    Refuse = 1,      // false at once, nothing read or called
    AnswerTrue = 2,  // an unencrypted wallet without a vault: nothing to prove
    Pin = 3,         // open the vault with the credential on the worker
    Passphrase = 4,  // walletpassphrase with the credential on the worker
};

Path choosePath(const Facts& facts);

// Worker halves. Each wipes the credential, and the PIN check the passphrase
// it found in the vault, whatever the answer.
bool checkPin(std::string& pin, PinVaultReader* vault);
bool checkPassphrase(std::string& passphrase, int timeoutSeconds, bool clientConnected,
                     services::WalletSecurityController::RpcGateway& node);

// The gate counts its own failures, apart from the lock screen's.
struct Lockout {
    int failures = 0;
    std::int64_t untilNs = 0;  // steady-clock nanoseconds; no lockout at or after it
};

bool lockedOut(const Lockout& lockout, std::int64_t nowNs);
// A right answer clears the count; a wrong one counts and, from the policy's
// limit on, starts the doubling lockout from now.
void recordAnswer(Lockout& lockout, bool ok, std::int64_t nowNs, const lock_rules::LockoutPolicy& policy);
// Whole seconds the lockout still runs, rounded up; 0 when none runs.
int lockoutSecondsLeft(const Lockout& lockout, std::int64_t nowNs);

// ---- The gate's dialog ----

// One asker's gate (the debug options have one, the guarded secrets another).
struct Form {
    bool open = false;
    bool verifying = false;
    bool passed = false;  // proved; the asker takes it on the next frame
    int focusField = -1;  // 0: the field takes the keys on the next frame that shows it
    // Counts openings and closings: an answer for an earlier one is dropped.
    std::uint64_t opening = 0;
    char secret[256] = {};  // secret, wiped after every attempt and on close
    std::string error;
    float errorTimer = 0.0f;  // seconds the error still shows
};

enum class Confirm : int {
    Nothing = 0,     // nothing typed yet, a check under way, or locked out
    OpenAtOnce = 1,  // nothing to prove (no vault, not encrypted)
    Verify = 2,      // check what was typed
};
Confirm confirm(bool canVerify, bool secretEmpty, bool verifying, bool lockedOut);

// The error line's clock.
struct ErrorTick {
    float timer = 0.0f;
    bool clear = false;  // the line goes this frame
};
ErrorTick tickError(float timer, float dt);
inline constexpr float kErrorSeconds = 4.0f;

// The dialogs that reveal a secret of the wallet.
enum class Secret : int { SeedPhrase = 0, PrivateKey = 1, AllKeys = 2, KeyBackup = 3, ViewingKey = 4, ConsoleCommand = 5 };
// An encrypted wallet asks for its PIN or passphrase first; an unencrypted
// one has no credential to ask for.
bool asksBeforeSecret(bool walletEncrypted);
// The translation key of the gate's title for the secret: the dialog it opens.
const char* secretTitleKey(Secret secret);
// What a revealed secret lets whoever holds it do: spend the wallet's funds,
// or only see an address's transactions and amounts (a viewing key).
enum class SecretKind : int { Spending = 0, Viewing = 1 };
// The kind a dialog reveals: a viewing key's dialog Viewing, every other one
// Spending. The console names the kind of each command itself.
SecretKind secretKindOf(Secret secret);
// The translation key of the gate's warning: what a holder of that kind of
// secret can do with it.
const char* secretWarningKey(SecretKind kind);

}  // namespace quorvex::debug_gate
