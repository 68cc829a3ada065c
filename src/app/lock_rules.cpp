/*
 * Implements the pure lock decisions: unlock time-outs, failed-attempt lockouts, the lane choice,
 * idle detection, auto-lock steps, lock-screen submission and the waiting-sends line. Each
 * function reads only its arguments, so callers gather facts from App state and act on the value
 * returned.
 */
#include "app/lock_rules.h"

#include "util/amount_address.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quorvex::lock_rules {

int unlockDurationSeconds(std::optional<int> autoLockTimeout) {
    if (!autoLockTimeout) return kUnlockSecondsWithoutSettings;
    if (*autoLockTimeout <= 0) return kUnlockSecondsWithoutAutoLock;
    // Twice the idle time, so the node does not relock a wallet in use
    // before the auto-lock would; a huge setting stays within int.
    const long long twice = 2LL * *autoLockTimeout;
    // For example, a setting of 120 gives 240, which is raised to 600; a setting of 2000000000
    // gives 4000000000, which is cut to the int maximum.
    return static_cast<int>(std::clamp<long long>(twice, kUnlockSecondsMinimum, std::numeric_limits<int>::max()));
}

LockoutPolicy lockoutPolicyFromSchema(float maxAttemptsSize, float baseDelaySize) {
    LockoutPolicy policy;
    // The count is capped at one million before the cast so a huge float cannot overflow int. A
    // size of exactly 0 gives 0 attempts, so the very first failure already locks the user out.
    if (maxAttemptsSize >= 0.0f) policy.attemptsBeforeLockout = static_cast<int>(std::min(maxAttemptsSize, 1.0e6f));
    if (baseDelaySize >= 0.0f) policy.baseDelaySeconds = baseDelaySize;
    return policy;
}

std::optional<float> lockoutAfterFailure(const LockoutPolicy& policy, int failedAttempts) {
    if (failedAttempts < policy.attemptsBeforeLockout) return std::nullopt;
    // With the defaults of 5 attempts and 2 s, the 5th failure gives 2 s and the 6th gives 4 s.
    // The 13th and every later failure give 512 s, because the exponent stops at 8.
    const int exponent = std::min(failedAttempts - policy.attemptsBeforeLockout, 8);
    return policy.baseDelaySeconds * static_cast<float>(1 << exponent);
}

LaneChoice chooseSecurityLane(const LaneFacts& facts) {
    LaneChoice choice;
    choice.fastWorker = facts.fastWorkerExists && facts.fastWorkerRunning;
    choice.fastClient = facts.fastClientExists && facts.fastClientConnected;
    return choice;
}

bool showsUserActivity(const ActivityFacts& facts) {
    if (facts.mouseMoved || facts.mouseClicked || facts.wheelTurned || facts.charactersTyped || facts.keyPressed ||
        facts.modifierHeld)
        return true;
    return facts.itemActive && !facts.activeItemIsTextField;
}

int autoLockTimeoutSeconds(std::optional<int> autoLockTimeout) {
    return autoLockTimeout ? *autoLockTimeout : kAutoLockSecondsWithoutSettings;
}

AutoLockStep decideAutoLock(const AutoLockFacts& facts) {
    // These checks come first, so a demo, an unencrypted wallet or an already locked wallet does
    // nothing even while mining.
    if (facts.demoData || !facts.encrypted || facts.locked) return AutoLockStep::Nothing;
    if (facts.soloMining || facts.poolMinerRunning) return AutoLockStep::KeepAwake;
    const int timeout = autoLockTimeoutSeconds(facts.autoLockTimeout);
    if (timeout <= 0) return AutoLockStep::Nothing;
    if (facts.idleSeconds < static_cast<float>(timeout)) return AutoLockStep::Nothing;
    // One request at a time, and a node that refused to lock is asked again
    // only after a pause rather than on every frame.
    if (facts.requestInFlight) return AutoLockStep::Nothing;
    // A negative value means no failure, so the pause applies only after a real failed lock. For
    // example, 4 s after a failure gives Nothing, and at 10 s it gives Lock.
    if (facts.sinceLockFailure >= 0.0f && facts.sinceLockFailure < kLockRetrySeconds) return AutoLockStep::Nothing;
    return AutoLockStep::Lock;
}

bool lockScreenShown(bool encrypted, bool locked, bool poolMinerRunning) {
    return encrypted && locked && !poolMinerRunning;
}

bool submissionAllowed(float lockoutRemaining, bool busy) { return lockoutRemaining <= 0.0f && !busy; }

LockSubmit decideLockSubmit(const SubmitFacts& facts) {
    if (!facts.allowed) return LockSubmit::Nothing;
    if (facts.pinMode && !facts.pinEmpty) return LockSubmit::Pin;
    if (!facts.passphraseEmpty) return LockSubmit::Passphrase;
    return LockSubmit::Nothing;
}

bool lockReadingChangesState(bool encrypted, bool locked, bool readEncrypted, std::int64_t readUnlockedUntil) {
    if (encrypted != readEncrypted) return true;
    // For an unencrypted reading the lock state is not compared at all.
    return readEncrypted && locked != (readUnlockedUntil == 0);
}

const char* unlockingDots(double seconds) {
    static const char* const kDots[4] = {"", ".", "..", "..."};
    const double step = std::floor(std::max(0.0, seconds) * 3.0);
    // For example, 1.0 s gives step 3 and "...", while 1.5 s gives step 4 and "". Negative seconds
    // count as 0.
    return kDots[static_cast<long long>(std::fmod(step, 4.0))];
}

WaitingSends waitingSends(const std::vector<double>& amounts) {
    WaitingSends sends;
    for (const double amount : amounts) {
        ++sends.count;
        // Amounts are kept positive; a sum beyond the money range stops there.
        sends.units = std::min(sends.units + std::min(util::toBaseUnits(std::fabs(amount)), util::kMaxMoneyTandrels),
                               std::numeric_limits<std::int64_t>::max() / 2);
    }
    return sends;
}

std::string waitingSendsText(const WaitingSends& sends, const char* oneFormat, const char* manyFormat) {
    if (sends.count == 0 || !oneFormat || !manyFormat) return {};
    // The 512-byte buffer cuts off longer text. The count is capped at one million so the int cast
    // for %d cannot overflow.
    const std::string amount = util::formatBaseUnits(sends.units) + " QRVX";
    char text[512];
    if (sends.count == 1) {
        std::snprintf(text, sizeof(text), oneFormat, amount.c_str());
    } else {
        std::snprintf(text, sizeof(text), manyFormat, static_cast<int>(std::min<std::size_t>(sends.count, 1000000)),
                      amount.c_str());
    }
    return text;
}

}  // namespace quorvex::lock_rules
