#pragma once
// The decisions behind unlocking, locking and the idle auto-lock: how long an
// unlock lasts, how long failures lock the user out, which RPC lane the
// interactive wallet calls take, what counts as user input, when the idle
// wallet locks and what the lock screen may submit. Free of App and ImGui
// state so each can be checked on its own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::lock_rules {

// ---- Unlock duration ----

inline constexpr int kUnlockSecondsWithoutSettings = 600;
inline constexpr int kUnlockSecondsMinimum = 600;
inline constexpr int kUnlockSecondsWithoutAutoLock = 86400;

// The time-out handed to walletpassphrase. autoLockTimeout is the setting, or
// nothing without a settings object: 600 s then; a day when the auto-lock is
// off (0 or less); else twice the auto-lock time, at least 600 s.
int unlockDurationSeconds(std::optional<int> autoLockTimeout);

// ---- Failed attempts ----

struct LockoutPolicy {
    int attemptsBeforeLockout = 5;
    float baseDelaySeconds = 2.0f;
};

// From the schema's security.max-attempts-before-lockout and
// security.lockout-base-delay sizes: a negative size (absent) keeps the
// default; the attempt count is truncated to an integer.
LockoutPolicy lockoutPolicyFromSchema(float maxAttemptsSize, float baseDelaySize);

// The lockout that starts with the failedAttempts-th failure: base x 2 to the
// power min(failures - limit, 8) once the limit is reached; nothing below it
// (a running lockout is left as it is).
std::optional<float> lockoutAfterFailure(const LockoutPolicy& policy, int failedAttempts);

// ---- RPC lane of unlock, PIN unlock and lock ----

struct LaneFacts {
    bool fastWorkerExists = false;
    bool fastWorkerRunning = false;
    bool fastClientExists = false;
    bool fastClientConnected = false;
};

struct LaneChoice {
    bool fastWorker = false;  // else the main worker
    bool fastClient = false;  // else the main client
};

// The fast worker while it exists and runs; the fast client while it exists
// and is connected. Each falls back to the main lane on its own.
LaneChoice chooseSecurityLane(const LaneFacts& facts);

// ---- User activity ----

// One frame's input as the idle clock sees it.
struct ActivityFacts {
    bool mouseMoved = false;
    bool mouseClicked = false;
    bool wheelTurned = false;
    bool charactersTyped = false;
    bool keyPressed = false;
    bool modifierHeld = false;  // Ctrl or Shift
    bool itemActive = false;
    // The active item is a text field that merely keeps the keyboard focus.
    bool activeItemIsTextField = false;
};

// Any real input. A text field that stays active only because it has the
// focus is not input: a wallet left with the cursor in a field still locks.
bool showsUserActivity(const ActivityFacts& facts);

// ---- Idle auto-lock ----

inline constexpr int kAutoLockSecondsWithoutSettings = 300;
// A failed walletlock is tried again no sooner than this.
inline constexpr float kLockRetrySeconds = 10.0f;

struct AutoLockFacts {
    bool demoData = false;  // the screenshot sweep shows its demo data
    bool encrypted = false;
    bool locked = false;
    bool soloMining = false;
    bool poolMinerRunning = false;
    std::optional<int> autoLockTimeout;  // the setting; nothing without settings
    float idleSeconds = 0.0f;
    bool requestInFlight = false;  // an unlock or lock is on its way
    // Seconds since the last failed walletlock; negative when none failed
    // since the last successful lock.
    float sinceLockFailure = -1.0f;
};

enum class AutoLockStep : int {
    Nothing = 0,
    KeepAwake = 1,  // mining: the idle period starts when it stops
    Lock = 2,
};

AutoLockStep decideAutoLock(const AutoLockFacts& facts);
// The setting, or 300 s without a settings object.
int autoLockTimeoutSeconds(std::optional<int> autoLockTimeout);

// ---- The node's own lock ----

// A getwalletinfo reading taken with the core refresh changes what the App
// shows when it turns the wallet encrypted or not, or locked or not (an
// unlock time of 0 is locked); otherwise it only moves the unlock time.
bool lockReadingChangesState(bool encrypted, bool locked, bool readEncrypted, std::int64_t readUnlockedUntil);

// ---- Lock screen ----

// Drawn in place of the pages while the wallet is encrypted and locked,
// except while the pool miner runs.
bool lockScreenShown(bool encrypted, bool locked, bool poolMinerRunning);

// Enter and the button act only outside a lockout and with no request on
// its way.
bool submissionAllowed(float lockoutRemaining, bool busy);

struct SubmitFacts {
    bool allowed = false;
    bool pinMode = false;     // PIN mode with a vault file present
    bool pinEmpty = true;
    bool passphraseEmpty = true;
};

enum class LockSubmit : int { Nothing = 0, Pin = 1, Passphrase = 2 };

LockSubmit decideLockSubmit(const SubmitFacts& facts);

// The busy line's dots: "", ".", ".." or "..." by the whole part of
// (seconds x 3) modulo 4.
const char* unlockingDots(double seconds);

// ---- Sends waiting for the unlock ----

// The user's sends the node turned away while it was locked, as the lock
// screen tells them: how many, and their amounts (coins each) added up in
// whole base units.
struct WaitingSends {
    std::size_t count = 0;
    std::int64_t units = 0;
};
WaitingSends waitingSends(const std::vector<double>& amounts);

// The lock screen's line about them: nothing without a waiting send; one
// fills oneFormat's %s with the amount ("1.25000000 QRVX"), more fill
// manyFormat's %d with the count and its %s with the sum.
std::string waitingSendsText(const WaitingSends& sends, const char* oneFormat, const char* manyFormat);

}  // namespace quorvex::lock_rules
