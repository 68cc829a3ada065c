#pragma once
// What the remove-encryption dialog shows while a run is under way: each
// step row's state and timer text, and where the moving segment of its bar
// lies; and whether the fresh wallet file came out with a recovery phrase
// other than the one the wallet had. Pure functions; the App acts on them.
#include <cstdint>
#include <string>

namespace quorvex::decrypt_rules {

enum class RowState { Done, Current, Pending };

// Row (0..4) against the state's current step, clamped first.
RowState rowState(int currentStep, int row);

// Whole seconds from sinceNs to nowNs; 0 when the clock is behind.
int elapsedSeconds(std::int64_t nowNs, std::int64_t sinceNs);

// "Label... (42s)" under a minute, "Label... (1m 05s)" from then on.
std::string currentRowText(const char* label, int seconds);

// The bar's moving segment, already clipped to [x0, x0 + width]; visible is
// false when nothing of it lies on the bar.
struct Segment {
    float left = 0.0f;
    float right = 0.0f;
    bool visible = false;
};
Segment barSegment(float x0, float width, double time);

// What the node said of the wallet's recovery phrase, once.
struct SeedReading {
    enum class Kind : int {
        Unknown = 0,  // no answer, or an error that tells nothing
        None = 1,     // no phrase: a wallet made before phrases, or a node without them
        Phrase = 2,
    };
    Kind kind = Kind::Unknown;
    std::string fingerprint;  // a digest of the phrase (never the phrase), with Phrase
};
// The reading from one z_exportmnemonic: the phrase's digest (empty when no
// phrase came back), else the node's error text.
SeedReading seedReading(const std::string& phraseDigest, const std::string& error);
// The re-import ended with a wallet whose phrase the user's written one does
// not cover: the node made the fresh file with a phrase of its own. A wallet
// that reads no phrase afterwards (a node without phrases) has nothing new,
// and one that reads the same phrase as before kept it.
bool seedPhraseChanged(const SeedReading& before, const SeedReading& after);

}  // namespace quorvex::decrypt_rules
