#pragma once
// The debug-options gate: which way a typed credential is checked, the two
// worker-thread checks, and the gate's own failed-attempt lockout. Free of
// App and ImGui state so each step can be checked on its own.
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

}  // namespace quorvex::debug_gate
