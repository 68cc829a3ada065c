#pragma once
// How a parse of the node's output moves the shown rescan and witness
// progress: two witness phases whose progress only rises, a phase that never
// falls back from the witness cache (2) to building witnesses (1), and the
// end of a rescan that no output can report any more.
#include "services/refresh_results.h"

#include <string>
#include <unordered_set>

namespace quorvex::services {

// The shown rescan state (WalletState's members) with the App's bookkeeping
// of the current witness phase.
struct RescanProgressState {
    bool rescanning = false;
    float rescanProgress = 0.0f;
    std::string rescanStatus;
    bool rescanTracked = false;
    bool witnessBuild = false;
    int witnessPhase = 0;  // 1 building witnesses, 2 the witness cache
    float witnessProgress = 0.0f;
    int witnessRemaining = 0;
    int witnessMaxRemaining = 0;
    std::unordered_set<std::string> witnessSeenNotes;
    int witnessNoteTotal = 0;
};

enum class RescanOutputOutcome : int {
    Unchanged = 0,  // nothing in the output concerned a rescan
    Applied,        // the state was updated
    Finished,       // the rescan ended: the caller resets its rescan state
};

// Applies one parse of new node output. A finished rescan changes nothing
// here: the caller announces it (when it was shown) and resets.
RescanOutputOutcome applyRescanOutput(RescanProgressState& s, const RescanOutputInfo& info);

// Without a node process no output can report the end: a rescan shown at
// 99 % or more ends (true: s changed).
bool endRescanWithoutNode(RescanProgressState& s);

}  // namespace quorvex::services
