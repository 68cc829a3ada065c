/*
 * Pure helpers for the remove-encryption dialog. They give each step's row state and timer text,
 * the sweeping segment of its bar, and a comparison of the recovery-phrase readings taken before
 * and after the run.
 */
#include "app/decrypt_rules.h"

#include "app/key_rules.h"
#include "app/seed_migration_rules.h"
#include "services/wallet_security_workflow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::decrypt_rules {

RowState rowState(int currentStep, int row) {
    // Clamping first means an out-of-range step still marks rows against a valid step.
    const int current = services::clampDecryptStep(currentStep);
    if (services::isDecryptStepDone(current, row)) return RowState::Done;
    return row == current ? RowState::Current : RowState::Pending;
}

int elapsedSeconds(std::int64_t nowNs, std::int64_t sinceNs) {
    if (nowNs <= sinceNs) return 0;
    return static_cast<int>((nowNs - sinceNs) / 1000000000LL);
}

std::string currentRowText(const char* label, int seconds) {
    char buffer[160];
    // 65 seconds gives "Label... (1m 05s)"; a label too long for the 160-byte buffer is cut short.
    if (seconds < 60) std::snprintf(buffer, sizeof(buffer), "%s... (%ds)", label, seconds);
    else std::snprintf(buffer, sizeof(buffer), "%s... (%dm %02ds)", label, seconds / 60, seconds % 60);
    return buffer;
}

Segment barSegment(float x0, float width, double time) {
    // phase swings between 0 and 1. The segment, 0.3 of the width, lies wholly left of the bar at
    // 0 and wholly right of it at 1, so it is clipped at both ends and sometimes not visible at
    // all.
    const float phase = static_cast<float>(std::sin(2.0 * time) * 0.5 + 0.5);
    const float left = x0 - 0.3f * width + phase * 1.3f * width;
    Segment s;
    s.left = std::max(left, x0);
    s.right = std::min(left + 0.3f * width, x0 + width);
    s.visible = s.right > s.left;
    return s;
}

SeedReading seedReading(const std::string& phraseDigest, const std::string& error) {
    SeedReading r;
    if (!phraseDigest.empty()) {
        r.kind = SeedReading::Kind::Phrase;
        r.fingerprint = phraseDigest;
    } else if (key_rules::isNoSeedError(error) || seed_migration_rules::isMethodMissing(error)) {
        r.kind = SeedReading::Kind::None;
    }
    return r;
}

bool seedPhraseChanged(const SeedReading& before, const SeedReading& after) {
    if (after.kind != SeedReading::Kind::Phrase) return false;
    return before.kind != SeedReading::Kind::Phrase || before.fingerprint != after.fingerprint;
}

}  // namespace quorvex::decrypt_rules
