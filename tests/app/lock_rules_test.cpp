// The decisions of unlocking, locking and the idle auto-lock, by tables.
#include "app/app.h"
#include "app/lock_rules.h"

#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using namespace lock_rules;

// The unlock lasts twice the auto-lock setting, never under 600 s. The 300 s setting lands on that
// floor and 301 s gives 602. A setting of zero or below unlocks for 86400 s. No settings object
// gives the floor. INT_MAX is returned as it is, because doubling it would overflow an int.
TEST(LockRules, UnlockDuration) {
    struct Case {
        std::optional<int> autoLock;
        int seconds;
    };
    const Case cases[] = {
        {900, 1800},           // twice the idle time
        {200, 600},            // at least ten minutes
        {300, 600},            // exactly at the floor
        {301, 602},            //
        {0, 86400},            // no auto-lock: a day
        {-5, 86400},           //
        {std::nullopt, 600},   // no settings object
        {INT_MAX, INT_MAX},    // twice would not fit
    };
    for (const Case& c : cases) {
        // A case with no settings object prints as -999 in the failure message, so it can be told
        // apart from the numeric settings.
        EXPECT_EQ(unlockDurationSeconds(c.autoLock), c.seconds) << (c.autoLock ? *c.autoLock : -999);
    }
}

// The lockout policy is read from the process-wide UI schema, so the built-in schema text is
// loaded first. That schema allows 5 failures and has a 2 s base delay.
TEST(LockRules, LockoutPerAttemptWithTheBuiltInSchema) {
    ui::UISchema& schema = ui::UISchema::instance();
    // The schema is a shared singleton that other tests overwrite, so this test cannot rely on
    // whatever was loaded before it.
    ASSERT_TRUE(schema.loadFromString(ui::builtinUiSchemaText(), "embedded"));
    const LockoutPolicy policy = App::lockoutPolicy();
    EXPECT_EQ(policy.attemptsBeforeLockout, 5);
    EXPECT_FLOAT_EQ(policy.baseDelaySeconds, 2.0f);

    // Index attempt-1 holds the delay after that failure, and 0 means no lockout. Failures 1 to 4
    // are free. From the fifth the delay is 2 × 2^(attempt−5): the 5th gives 2 and the 12th gives
    // 256. From the 13th it stays at 512.
    const float expected[] = {0, 0, 0, 0, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512, 512};
    for (int attempt = 1; attempt <= 15; ++attempt) {
        const std::optional<float> lockout = lockoutAfterFailure(policy, attempt);
        if (expected[attempt - 1] == 0) {
            EXPECT_FALSE(lockout.has_value()) << attempt;
        } else {
            ASSERT_TRUE(lockout.has_value()) << attempt;
            EXPECT_FLOAT_EQ(*lockout, expected[attempt - 1]) << attempt;
        }
    }
}

// Each row loads its own schema text before the policy is read, so no value carries over from the
// row before. A missing key falls back to 5 attempts and a 2 s base.
TEST(LockRules, LockoutFromOtherSchemaValues) {
    struct Case {
        const char* toml;
        int failures;
        std::optional<float> lockout;
    };
    const Case cases[] = {
        // A limit of 0 locks out from the first failure, at twice the base.
        {"[security]\nmax-attempts-before-lockout = 0.0\nlockout-base-delay = 2.0\n", 1, 4.0f},
        {"[security]\nmax-attempts-before-lockout = 0.0\nlockout-base-delay = 2.0\n", 9, 512.0f},
        // A base of 0 counts failures but never delays.
        {"[security]\nmax-attempts-before-lockout = 5.0\nlockout-base-delay = 0.0\n", 7, 0.0f},
        // The limit is truncated; absent values keep 5 and 2 s.
        {"[security]\nmax-attempts-before-lockout = 3.9\n", 2, std::nullopt},
        {"[security]\nmax-attempts-before-lockout = 3.9\n", 3, 2.0f},
        {"[security]\nlockout-base-delay = 1.5\n", 6, 3.0f},
        {"[other]\nx = 1.0\n", 4, std::nullopt},
        {"[other]\nx = 1.0\n", 5, 2.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(c.toml, "test")) << c.toml;
        const std::optional<float> lockout = lockoutAfterFailure(App::lockoutPolicy(), c.failures);
        // Presence is asserted first so that *c.lockout is dereferenced only when both sides hold
        // a value.
        ASSERT_EQ(lockout.has_value(), c.lockout.has_value()) << c.toml << c.failures;
        if (lockout) {
            EXPECT_FLOAT_EQ(*lockout, *c.lockout) << c.toml << c.failures;
        }
    }
}

// In these rows each half of the choice follows its own pair of facts. The worker half is on only
// when the first two facts are true, and the client half only when the last two are.
TEST(LockRules, SecurityLane) {
    struct Case {
        LaneFacts facts;
        bool fastWorker, fastClient;
    };
    const Case cases[] = {
        {{false, false, false, false}, false, false},
        {{true, true, true, true}, true, true},
        {{true, false, true, true}, false, true},   // stopped fast worker
        {{true, true, true, false}, true, false},   // fast client not connected
        {{false, false, true, true}, false, true},  // each half falls back on its own
    };
    for (const Case& c : cases) {
        const LaneChoice choice = chooseSecurityLane(c.facts);
        EXPECT_EQ(choice.fastWorker, c.fastWorker);
        EXPECT_EQ(choice.fastClient, c.fastClient);
    }
}

TEST(LockRules, WhatCountsAsUserInput) {
    struct Case {
        const char* name;
        ActivityFacts facts;
        bool active;
    };
    // Starts from a default ActivityFacts, so each row differs from "nothing" only in the field
    // its setter turns on.
    auto with = [](auto set) {
        ActivityFacts f;
        set(f);
        return f;
    };
    // Any single input counts as activity. The one exception is an active item that is a text
    // field with nothing typed into it. Typing into that field counts again.
    const Case cases[] = {
        {"nothing", {}, false},
        {"mouse moved", with([](ActivityFacts& f) { f.mouseMoved = true; }), true},
        {"click", with([](ActivityFacts& f) { f.mouseClicked = true; }), true},
        {"wheel", with([](ActivityFacts& f) { f.wheelTurned = true; }), true},
        {"typing", with([](ActivityFacts& f) { f.charactersTyped = true; }), true},
        {"key", with([](ActivityFacts& f) { f.keyPressed = true; }), true},
        {"ctrl held", with([](ActivityFacts& f) { f.modifierHeld = true; }), true},
        {"slider dragged", with([](ActivityFacts& f) { f.itemActive = true; }), true},
        {"focused but untouched text field", with([](ActivityFacts& f) {
             f.itemActive = true;
             f.activeItemIsTextField = true;
         }),
         false},
        {"typing into the field", with([](ActivityFacts& f) {
             f.itemActive = f.activeItemIsTextField = f.charactersTyped = true;
         }),
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(showsUserActivity(c.facts), c.active) << c.name;
}

TEST(LockRules, AutoLockDecision) {
    // Builds an encrypted wallet with a 900 s auto-lock that has been idle for the given time. The
    // other fields keep their defaults.
    auto idleFor = [](float seconds) {
        AutoLockFacts f;
        f.encrypted = true;
        f.autoLockTimeout = 900;
        f.idleSeconds = seconds;
        return f;
    };
    struct Case {
        const char* name;
        AutoLockFacts facts;
        AutoLockStep step;
    };
    // Takes the facts by value, so `due` stays the same for every row that edits a copy of it.
    auto edit = [](AutoLockFacts f, auto change) {
        change(f);
        return f;
    };
    const AutoLockFacts due = idleFor(900.0f);
    // Locking happens once the idle time reaches the timeout: 900 s locks and 899.9 s does not.
    // Mining in either form keeps the wallet awake instead. Demo data, a plain or already locked
    // wallet, a timeout of 0 or below, or a request already in flight all do nothing. With no
    // timeout set, 300 s applies. A failed lock holds the next try off for a while: 3 s after the
    // failure nothing happens, 10 s after it the wallet locks.
    const Case cases[] = {
        {"timeout reached", due, AutoLockStep::Lock},
        {"just short of it", idleFor(899.9f), AutoLockStep::Nothing},
        {"solo mining", edit(due, [](AutoLockFacts& f) { f.soloMining = true; }), AutoLockStep::KeepAwake},
        {"pool miner", edit(due, [](AutoLockFacts& f) { f.poolMinerRunning = true; }), AutoLockStep::KeepAwake},
        {"demo data", edit(due, [](AutoLockFacts& f) { f.demoData = true; }), AutoLockStep::Nothing},
        {"not encrypted", edit(due, [](AutoLockFacts& f) { f.encrypted = false; }), AutoLockStep::Nothing},
        {"already locked", edit(due, [](AutoLockFacts& f) { f.locked = true; }), AutoLockStep::Nothing},
        {"auto-lock off", edit(due, [](AutoLockFacts& f) { f.autoLockTimeout = 0; }), AutoLockStep::Nothing},
        {"negative setting", edit(due, [](AutoLockFacts& f) { f.autoLockTimeout = -1; }), AutoLockStep::Nothing},
        {"no settings: 300 s", edit(idleFor(300.0f), [](AutoLockFacts& f) { f.autoLockTimeout.reset(); }),
         AutoLockStep::Lock},
        {"no settings, 299 s", edit(idleFor(299.0f), [](AutoLockFacts& f) { f.autoLockTimeout.reset(); }),
         AutoLockStep::Nothing},
        {"request on its way", edit(due, [](AutoLockFacts& f) { f.requestInFlight = true; }), AutoLockStep::Nothing},
        {"lock failed 3 s ago", edit(due, [](AutoLockFacts& f) { f.sinceLockFailure = 3.0f; }),
         AutoLockStep::Nothing},
        {"lock failed 10 s ago", edit(due, [](AutoLockFacts& f) { f.sinceLockFailure = 10.0f; }),
         AutoLockStep::Lock},
    };
    for (const Case& c : cases) EXPECT_EQ(decideAutoLock(c.facts), c.step) << c.name;
}

// A reading taken with the core refresh: applied in full only when it turns
// the wallet encrypted or not, locked or not.
TEST(LockRules, ALockReadingChangesTheStateOnlyWhenEncryptionOrLockDiffers) {
    struct Case {
        const char* name;
        bool encrypted, locked;
        bool readEncrypted;
        std::int64_t readUntil;
        bool changes;
    };
    // A readUntil of 0 reads as locked and a non-zero one as unlocked. The state changes when the
    // encryption flag or the locked state differs. When the wallet was plain and is still plain,
    // readUntil makes no difference.
    const Case cases[] = {
        {"unlocked, still unlocked", true, false, true, 1900000000, false},
        {"unlocked, the node relocked", true, false, true, 0, true},
        {"locked, still locked", true, true, true, 0, false},
        {"locked, unlocked elsewhere", true, true, true, 1900000000, true},
        {"encrypted, now plain", true, false, false, 0, true},
        {"plain, now encrypted", false, false, true, 0, true},
        {"plain, still plain", false, false, false, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lockReadingChangesState(c.encrypted, c.locked, c.readEncrypted, c.readUntil), c.changes) << c.name;
    }
}

TEST(LockRules, LockScreenAndSubmission) {
    // The lock screen shows only with the first two facts true and the third false.
    EXPECT_TRUE(lockScreenShown(true, true, false));
    EXPECT_FALSE(lockScreenShown(true, true, true));
    EXPECT_FALSE(lockScreenShown(true, false, false));
    EXPECT_FALSE(lockScreenShown(false, false, false));

    // A submission needs a first value of 0 and the flag false. Any remaining value, such as 0.5,
    // or the flag set blocks it.
    EXPECT_TRUE(submissionAllowed(0.0f, false));
    EXPECT_FALSE(submissionAllowed(0.5f, false));
    EXPECT_FALSE(submissionAllowed(0.0f, true));

    struct Case {
        SubmitFacts facts;
        LockSubmit submit;
    };
    // No submission happens without the first fact. In these rows a passphrase is sent only when
    // the second and fourth facts are false and the third is true. A PIN is sent when the second
    // fact is true and the third is false.
    const Case cases[] = {
        {{true, false, true, false}, LockSubmit::Passphrase},
        {{true, false, true, true}, LockSubmit::Nothing},    // empty input
        {{false, false, true, false}, LockSubmit::Nothing},  // lockout or busy
        {{true, true, false, true}, LockSubmit::Pin},
        {{true, true, true, true}, LockSubmit::Nothing},
        {{false, true, false, true}, LockSubmit::Nothing},
        {{true, false, false, true}, LockSubmit::Nothing},  // a PIN typed before the vault went away
    };
    for (const Case& c : cases) EXPECT_EQ(decideLockSubmit(c.facts), c.submit);

    const std::string dots[] = {"", ".", "..", "...", ""};
    // The dots step once every third of a second through "", ".", "..", "...", and wrap to "" at
    // 4/3 s. The 0.01 offset keeps each sample away from a step boundary.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(unlockingDots(i / 3.0 + 0.01), dots[i]) << i;
}

// What the lock screen says of the sends that wait for the unlock: their
// number and their amounts added in whole base units, nothing without one.
TEST(LockRules, WaitingSendsAreToldByCountAndSum) {
    const char* one = "A send of %s waits.";
    const char* many = "%d sends of %s wait.";
    struct Case {
        std::vector<double> amounts;
        std::size_t count;
        std::int64_t units;
        std::string text;
    };
    // Amounts are counted in base units of 10^8 per coin, and a negative amount counts by its
    // size. Each amount is capped at 21000000 coins: the 1e300 entry counts as 21000000, so the
    // three sum to 63000000. With no sends the text is empty.
    const Case cases[] = {
        {{}, 0, 0, ""},
        {{1.25}, 1, 125000000, "A send of 1.25000000 QRVX waits."},
        {{0.00000001}, 1, 1, "A send of 0.00000001 QRVX waits."},
        {{-2.5}, 1, 250000000, "A send of 2.50000000 QRVX waits."},
        // 0.1 + 0.2 is not 0.3 in doubles: the sum is taken in base units.
        {{0.1, 0.2}, 2, 30000000, "2 sends of 0.30000000 QRVX wait."},
        {{21000000.0, 21000000.0, 1e300}, 3, 6300000000000000, "3 sends of 63000000.00000000 QRVX wait."},
    };
    for (const Case& c : cases) {
        const WaitingSends sends = waitingSends(c.amounts);
        EXPECT_EQ(sends.count, c.count) << c.text;
        EXPECT_EQ(sends.units, c.units) << c.text;
        EXPECT_EQ(waitingSendsText(sends, one, many), c.text);
    }
}

}  // namespace
}  // namespace quorvex
