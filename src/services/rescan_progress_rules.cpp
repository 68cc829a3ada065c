/*
 * Folds one parse of the node's console output into RescanProgressState. A finished rescan returns
 * at once, and witness output takes precedence over plain rescan output. In phase 2, progress
 * comes from remaining against a total (the one given, or the largest remaining seen). In phase 1,
 * it comes from distinct txids seen against the note total. resetPhase zeroes the counters when a
 * phase is entered, and raise keeps progress rising and capped at 1.
 */
#include "services/rescan_progress_rules.h"

#include <algorithm>

namespace quorvex::services {

namespace {

void resetPhase(RescanProgressState& s, int phase) {
    s.witnessPhase = phase;
    s.witnessProgress = 0.0f;
    s.witnessRemaining = 0;
    s.witnessMaxRemaining = 0;
    s.witnessSeenNotes.clear();
    s.witnessNoteTotal = 0;
}

// Progress only rises within a phase; values below 0 are no figure.
void raise(RescanProgressState& s, float progress) {
    if (progress < 0.0f) return;
    progress = std::min(progress, 1.0f);
    if (progress > s.witnessProgress) s.witnessProgress = progress;
}

// With a total, total 200 and remaining 50 give 0.75. Without one, the largest remaining seen is
// the base: 80 then 20 gives 0, then 0.75.
void updateWitnessCache(RescanProgressState& s, const RescanOutputInfo& info) {
    const int remaining = info.witnessRemaining;
    s.witnessRemaining = remaining;
    if (info.witnessComplete()) {
        s.witnessRemaining = 0;
        raise(s, 1.0f);
    } else if (info.witnessTotal > 0) {
        const float total = static_cast<float>(info.witnessTotal);
        raise(s, (total - static_cast<float>(std::max(remaining, 0))) / total);
    } else if (remaining >= 0) {
        s.witnessMaxRemaining = std::max(s.witnessMaxRemaining, remaining);
        if (s.witnessMaxRemaining > 0) {
            raise(s, 1.0f - static_cast<float>(remaining) / static_cast<float>(s.witnessMaxRemaining));
        }
    }
}

void updateBuildingWitnesses(RescanProgressState& s, const RescanOutputInfo& info) {
    // The total only grows, and the set counts each txid once across parses: total 10 with ids a,
    // b and then b, c gives 3/10 = 0.3. A total of -1 leaves it at 0 and skips the ratio.
    s.witnessNoteTotal = std::max(s.witnessNoteTotal, static_cast<int>(info.initialWitnessTotal));
    for (const std::string& id : info.initialWitnessTxids) s.witnessSeenNotes.insert(id);
    if (s.witnessNoteTotal > 0 && !s.witnessSeenNotes.empty()) {
        raise(s, static_cast<float>(s.witnessSeenNotes.size()) / static_cast<float>(s.witnessNoteTotal));
    }
}

}  // namespace

RescanOutputOutcome applyRescanOutput(RescanProgressState& s, const RescanOutputInfo& info) {
    if (info.finished) return RescanOutputOutcome::Finished;
    if (info.witnessActive) {
        s.rescanning = true;
        s.rescanTracked = true;
        s.witnessBuild = true;
        if (info.witnessRemaining >= 0 || info.witnessComplete()) {
            // Counts or completion put the state in phase 2; entering it from phase 0 or 1 resets
            // the counters.
            if (s.witnessPhase != 2) resetPhase(s, 2);
            updateWitnessCache(s, info);
        } else {
            // Without counts, txids open phase 1 only from phase 0 or below. Phase 2 stays put,
            // and phase 0 without txids sets only the flags.
            if (!info.initialWitnessTxids.empty() && s.witnessPhase <= 0) resetPhase(s, 1);
            if (s.witnessPhase == 2) {
                updateWitnessCache(s, info);
            } else if (s.witnessPhase == 1) {
                updateBuildingWitnesses(s, info);
            }
        }
    } else if (info.rescanning) {
        s.rescanning = true;
        s.rescanTracked = true;
        // A percent of 42.5 gives 0.425; a percent of 0 or less keeps the earlier progress.
        if (info.rescanPercent > 0.0f) s.rescanProgress = info.rescanPercent / 100.0f;
    } else {
        return RescanOutputOutcome::Unchanged;
    }
    if (!info.statusLine.empty()) s.rescanStatus = info.statusLine;
    return RescanOutputOutcome::Applied;
}

bool endRescanWithoutNode(RescanProgressState& s) {
    // Only the flag and the status change; rescanProgress keeps its value.
    if (!s.rescanning || s.rescanProgress < 0.99f) return false;
    s.rescanning = false;
    s.rescanStatus.clear();
    return true;
}

}  // namespace quorvex::services
