/*
 * Holds the gate's decisions and its worker-side checks as free functions over plain structs.
 * choosePath picks how a credential is checked, then checkPin or checkPassphrase runs that check
 * and wipes what it touched. recordAnswer feeds the result into the gate's Lockout, which
 * lockedOut and lockoutSecondsLeft read back. The dialog helpers decide what confirming does,
 * count down the error line, and map each secret dialog to its translation keys.
 */
#include "app/debug_gate.h"

#include "rpc/wipe.h"

namespace quorvex::debug_gate {

Path choosePath(const Facts& facts) {
    if (!facts.hasCallback) return Path::Nothing;
    // A lockout holds before anything else: no vault read, no node call.
    if (facts.lockedOut) return Path::Refuse;
    // A vault decides the path even on an unencrypted wallet; without a worker to open it, the
    // gate refuses rather than answering true.
    if (facts.vaultExists) return facts.hasWorker ? Path::Pin : Path::Refuse;
    if (!facts.encrypted) return Path::AnswerTrue;
    // Encrypted with no vault: the passphrase check needs both the worker and the client.
    return facts.hasWorker && facts.hasClient ? Path::Passphrase : Path::Refuse;
}

bool checkPin(std::string& pin, PinVaultReader* vault) {
    bool ok = false;
    // A null vault fails the check, and the PIN is still wiped.
    if (vault) {
        std::string passphrase;
        ok = vault->retrieve(pin, passphrase);
        rpc::wipeString(passphrase);
    }
    rpc::wipeString(pin);
    return ok;
}

bool checkPassphrase(std::string& passphrase, int timeoutSeconds, bool clientConnected,
                     services::WalletSecurityController::RpcGateway& node) {
    bool ok = false;
    // Without a connected client the node is not asked and the answer is false; the node's error
    // text is dropped either way.
    if (clientConnected) {
        std::string error;
        ok = node.unlockWallet(passphrase, timeoutSeconds, error);
    }
    rpc::wipeString(passphrase);
    return ok;
}

bool lockedOut(const Lockout& lockout, std::int64_t nowNs) { return nowNs < lockout.untilNs; }

void recordAnswer(Lockout& lockout, bool ok, std::int64_t nowNs, const lock_rules::LockoutPolicy& policy) {
    if (ok) {
        // A right answer resets both the failure count and any running lockout.
        lockout = Lockout{};
        return;
    }
    ++lockout.failures;
    // When the policy gives no duration, untilNs keeps its old value; otherwise the seconds are
    // turned into nanoseconds counted from now.
    if (const auto seconds = lock_rules::lockoutAfterFailure(policy, lockout.failures)) {
        lockout.untilNs = nowNs + static_cast<std::int64_t>(*seconds * 1.0e9);
    }
}

int lockoutSecondsLeft(const Lockout& lockout, std::int64_t nowNs) {
    if (!lockedOut(lockout, nowNs)) return 0;
    constexpr std::int64_t kSecond = 1000000000;
    // Rounds up: 1.2 s left (1200000000 ns) gives 2, so the shown count reaches 0 only once the
    // lockout has ended.
    return static_cast<int>((lockout.untilNs - nowNs + kSecond - 1) / kSecond);
}

Confirm confirm(bool canVerify, bool secretEmpty, bool verifying, bool lockedOut) {
    // A check under way blocks everything, even opening at once.
    if (verifying) return Confirm::Nothing;
    if (!canVerify) return Confirm::OpenAtOnce;
    if (lockedOut || secretEmpty) return Confirm::Nothing;
    return Confirm::Verify;
}

ErrorTick tickError(float timer, float dt) {
    // A timer already at or below zero returns clear false, so clear is true only on the frame the
    // timer runs out, e.g. 0.1 with dt 0.2 gives {0, true}.
    if (timer <= 0.0f) return {};
    const float left = timer - dt;
    if (left <= 0.0f) return {0.0f, true};
    return {left, false};
}

bool asksBeforeSecret(bool walletEncrypted) { return walletEncrypted; }

const char* secretTitleKey(Secret secret) {
    switch (secret) {
    case Secret::SeedPhrase: return "seed_backup_title";
    case Secret::PrivateKey: return "export_private_key";
    case Secret::AllKeys: return "export_keys_title";
    case Secret::KeyBackup: return "backup_title";
    case Secret::ViewingKey: return "export_viewing_key";
    case Secret::ConsoleCommand: return "console_secret_gate_title";
    }
    // Reached only for a value outside the enum.
    return "seed_backup_title";
}

SecretKind secretKindOf(Secret secret) { return secret == Secret::ViewingKey ? SecretKind::Viewing : SecretKind::Spending; }

const char* secretWarningKey(SecretKind kind) {
    return kind == SecretKind::Viewing ? "secret_gate_viewing_warning" : "secret_gate_warning";
}

}  // namespace quorvex::debug_gate
